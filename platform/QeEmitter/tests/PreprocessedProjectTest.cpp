#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "TinyFixtures.h"
#include "GoldenCode.h"

namespace {

// The fixtures of the module preprocessor's tests.
std::wstring PreprocFixture(const char* name)
{
    return (std::filesystem::path(QE_TEST_DATA) / "../../../QeTranslator/tests/data/preproc" / name).wstring();
}

} // namespace

// A project within the tiny back end's reach (IL and ST POUs, globals in groups, retain and constant
// sections, a structure, a block with two instances, a function): read, preprocessed, generated; code
// and listing are kept as a golden file.
TEST(PreprocessedProject, GeneratesTheGoldenCodeAndListing)
{
    const bool savedRule = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(true);
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module(L"main");
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    std::wstring text;
    ASSERT_TRUE(reader.PreProcessLoadFile(PreprocFixture("tiny_project.plc"), text));
    ASSERT_TRUE(reader.PreProcessModule(text, L"tiny_project.plc")) << tinytest::ErrorText(errors);
    CPlcModulePreprocessor pre(&module, &errors, {});
    ASSERT_TRUE(pre.Execute()) << tinytest::ErrorText(errors);

    CImgFile image = tinytest::TinyImage(0x1000, 0x200);
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    CCompilerOptions options;
    options.SetGenerateListing(true);
    ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(errors);
    CPlcObject::SetCaseSensitivity(savedRule);

    const CPlcCodeBuffer* code = module.GetMainCodeBuffer(false);
    ASSERT_NE(code, nullptr);
    std::wstring result = L"; ---- code ----\n" + HexDump(code->bytes, code->loadAddress) + L"; ---- listing ----\n";
    for (const std::wstring& line : generator.GetListing().GetLines())
        result += line + L"\n";
    ExpectGolden(PreprocFixture("tiny_project.golden"), result);
}
