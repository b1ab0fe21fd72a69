#pragma once
// Shared pieces of the tests that compile with the test back end: its image and the IL compiler.
#include <gtest/gtest.h>

#include <string>

#include "QeEmitter/ImgFile.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTinyBackEnd/TinyBackEnd.h"

namespace tinytest {

// Code at 0x1000, data at 0x20000000, retained data at 0x20010000.
inline CImgFile TinyImage(unsigned long codeSize = 0x400, unsigned long dataSize = 0x100)
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.addrCode = 0x1000;
    info.t.dimCode = codeSize;
    info.t.addrAutoVar = 0x20000000;
    info.t.dimData = dataSize;
    info.t.addrRitVar = 0x20010000;
    info.t.dimRitData = 0x40;
    image.SetTargetInfo(info);
    return image;
}

// All messages of the list, one a line.
inline std::string ErrorText(CPlcErrors& errors)
{
    std::wstring all;
    errors.GoTop();
    for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
        all += line + L"\n";
    return std::string(all.begin(), all.end());
}

// Compiles IL bodies with the compiler core; the test fails on any compile error.
inline void CompileIl(CPlcModule& module)
{
    CPlcErrors errors;
    CIlCompiler compiler(&errors, &module);
    const bool ok = compiler.CompileModule();
    ASSERT_TRUE(ok) << ErrorText(errors);
}

// The test image, an address generator bound to it and an error list.
struct TinyRig {
    CImgFile image;
    tiny::CTinyAddressGen addressGen;
    CPlcErrors errors;
    explicit TinyRig(unsigned long codeSize = 0x400) : image(TinyImage(codeSize)) { Bind(); }
    // Hands the image (after changes) to the address generator, with the data blocks it has.
    void Bind()
    {
        addressGen.SetTargetAddrs(image);
        for (const _DATABLOCKREC_EXT& block : image.GetDataBlocks())
            addressGen.AddDataBlockRec(block, true);
    }
};

} // namespace tinytest
