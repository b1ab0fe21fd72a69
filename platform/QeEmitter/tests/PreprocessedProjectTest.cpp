#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <sstream>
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

// The module's code as a hex dump, then the generator's listing.
std::wstring CodeAndListing(CPlcModule& module, tiny::CTinyCodeGen& generator)
{
    const CPlcCodeBuffer* code = module.GetMainCodeBuffer(false);
    if (code == nullptr)
        return L"no code";
    std::wstring result = L"; ---- code ----\n" + HexDump(code->bytes, code->loadAddress) + L"; ---- listing ----\n";
    for (const std::wstring& line : generator.GetListing().GetLines())
        result += line + L"\n";
    return result;
}

// The listing part upper-cased, without the task names' bytes: what an upper-cased build must repeat.
std::wstring UpperListing(const std::wstring& result)
{
    std::wistringstream in(result.substr(result.find(L"; ---- listing")));
    std::wstring out;
    for (std::wstring line; std::getline(in, line);) {
        if (line.find(L"\tDB \"") != std::wstring::npos)
            continue;
        for (wchar_t& c : line)
            c = wchar_t(std::towupper(wint_t(c)));
        out += line + L"\n";
    }
    return out;
}

// Generates the module with the tiny back end (firmware routines at the addresses given): its code and
// listing, empty when the generation failed.
std::wstring Generate(CPlcModule& build, CPlcErrors& errors, const std::vector<_PLCIEC_FCNREC>& firmware)
{
    CImgFile image = tinytest::TinyImage(0x1000, 0x200);
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    for (const _PLCIEC_FCNREC& routine : firmware)
        addressGen.AddFunctionRec(routine);
    tiny::CTinyCodeGen generator(&build, &addressGen, &image);
    generator.SetErrorManager(&errors);
    CCompilerOptions options;
    options.SetGenerateListing(true);
    bool ok = generator.GenerateCode(options);
    EXPECT_TRUE(ok) << tinytest::ErrorText(errors);
    return ok ? CodeAndListing(build, generator) : std::wstring();
}

struct Source {
    const char* file;
    const wchar_t* name;
    bool library;
};

struct Project {
    const char* what;
    std::vector<Source> sources;
    std::vector<_PLCIEC_FCNREC> firmware; // routines the image lists
    const char* golden;
};

} // namespace

// Projects read, preprocessed and generated as a build does: the objects of every source module
// gathered in one build module that allocates the sources; firmware functions are called at the
// addresses the image lists for them. Code and listing are kept as golden files; the upper-cased build
// of the same sources gives the same listing but for the case of names.
// - one module within the tiny back end's reach: IL and ST POUs, globals in groups, retain and constant
//   sections, a structure, a block with two instances, a function;
// - four modules: the main module, the target (two firmware functions, two tasks), an auxiliary source
//   and a library; besides the above an enumeration, NOT and MIN of the standard table, a macro;
// - six languages: an IL function, an LD2 block, an LD and an ST program, an SFC program whose actions are
//   FBD and ST, with a variable and an expression condition.
TEST(PreprocessedProject, GeneratesTheGoldenCodeAndListing)
{
    const Project projects[] = {
        {"one module", {{"tiny_project.plc", L"main", false}}, {}, "tiny_project.golden"},
        {"four modules",
         {{"project_main.plc", L"main", false},
          {"project_target.plc", L"TGT", false},
          {"project_aux.plc", L"aux", false},
          {"project_library.pll", L"lib", true}},
         {{"fwGetTick", 0x8000}, {"fwLed", 0x8040}},
         "four_modules.golden"},
        {"six languages", {{"graphic_project.plc", L"main", false}}, {}, "graphic_project.golden"},
    };
    const bool savedRule = CPlcObject::GetCaseSensitivity();
    for (const Project& project : projects) {
        std::wstring sensitiveCode;
        for (bool sensitive : {true, false}) {
            SCOPED_TRACE(std::string(project.what) + (sensitive ? " (case-sensitive)" : " (upper-cased)"));
            CPlcObject::SetCaseSensitivity(true);
            CPlcErrors errors;
            CPlcResource resource;
            CPlcModule build(L"Demo");
            std::vector<std::unique_ptr<CPlcModule>> modules;
            for (const Source& s : project.sources) {
                modules.push_back(std::make_unique<CPlcModule>(s.name));
                CPlcModule& m = *modules.back();
                m.SetLibrary(s.library);
                CPPlcModule reader(&m, modules.size() == 1 ? &resource : nullptr, nullptr, &errors);
                std::wstring text;
                ASSERT_TRUE(reader.PreProcessLoadFile(PreprocFixture(s.file), text));
                ASSERT_TRUE(reader.PreProcessModule(text, s.name)) << tinytest::ErrorText(errors);
                build.Merge(m);
                build.AddForcedAllocation(&m);
            }
            CPlcObject::SetCaseSensitivity(sensitive);
            CPlcModulePreprocessor pre(&build, &errors, {});
            ASSERT_TRUE(pre.Execute()) << tinytest::ErrorText(errors);

            const std::wstring result = Generate(build, errors, project.firmware);
            ASSERT_FALSE(result.empty());
            if (sensitive) {
                ExpectGolden(PreprocFixture(project.golden), result);
                sensitiveCode = UpperListing(result);
            } else {
                EXPECT_EQ(UpperListing(result), sensitiveCode);
            }
        }
    }
    CPlcObject::SetCaseSensitivity(savedRule);
}

// The six-language project preprocessed twice on the same module: the graphic timers count, and the code
// generated after the second pass is the golden code of the first.
TEST(PreprocessedProject, SecondExecuteOfTheGraphicProjectGivesTheSameCode)
{
    const bool savedRule = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(true);
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule build(L"Demo");
    CPlcModule main(L"main");
    CPPlcModule reader(&main, &resource, nullptr, &errors);
    std::wstring text;
    ASSERT_TRUE(reader.PreProcessLoadFile(PreprocFixture("graphic_project.plc"), text));
    ASSERT_TRUE(reader.PreProcessModule(text, L"main")) << tinytest::ErrorText(errors);
    build.Merge(main);
    build.AddForcedAllocation(&main);
    for (int pass = 0; pass < 2; ++pass) {
        CPlcModulePreprocessor pre(&build, &errors, {});
        ASSERT_TRUE(pre.Execute()) << tinytest::ErrorText(errors);
        for (int timer : {PPT_LD, PPT_LD2, PPT_FBD, PPT_SFC})
            EXPECT_GE(pre.GetTimers()[timer], 0.0) << timer;
    }
    std::wstring golden;
    ASSERT_TRUE(CFileManager::ReadFullFile(PreprocFixture("graphic_project.golden"), golden));
    EXPECT_EQ(Generate(build, errors, {}), golden);
    CPlcObject::SetCaseSensitivity(savedRule);
}
