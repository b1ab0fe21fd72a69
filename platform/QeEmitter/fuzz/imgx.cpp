// Image descriptions (".imgx"): load, write, load again to the same content.
#include <cstdint>
#include <string>

#include "QeEmitter/ImgFile.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("in.imgx", qefuzz::Bytes(data, size)));
    CImgFile first;
    // Arbitrary bytes are mostly no image description, so a refused load is a normal end; the
    // checks below bind accepted input only.
    if (!first.LoadFile(path))
        return 0;
    const std::wstring copy = qe::WideFromPath(qefuzz::ScratchFolder::Path() / "copy.imgx");
    QEFUZZ_CHECK(first.CreateFile(copy), "image description does not write");
    // A fresh object, so that content lost in writing cannot be masked by what the first load left
    // behind.
    CImgFile second;
    QEFUZZ_CHECK(second.LoadFile(copy), "written image description does not load");
    QEFUZZ_CHECK(second.HasEqualContent(first), "written image description loads other content");
    return 0;
}
