#include <gtest/gtest.h>

#include <string>

#include "../../QeTranslator/tests/graph/SfcLoweringFixtures.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcInstr.h"
#include "TinyFixtures.h"

// An SFC POU through the preprocessor and the framework's walk with the tiny back end: every step and
// transition has a listing position of its own, and the code of an action is filed under its path.

namespace {

const wchar_t* const g_program = L"PROGRAM Main\nVAR\n level : INT;\n go : BOOL;\nEND_VAR\n{CODE:SFC}\nEND_PROGRAM\n";

CPlcInstr* FirstWithPragma(CPlcProgram& pou, const std::wstring& pragma)
{
    for (CPlcObject* o : pou.GetInstrList())
        if (static_cast<CPlcInstr*>(o)->GetPragma() == pragma)
            return static_cast<CPlcInstr*>(o);
    return nullptr;
}

} // namespace

TEST(SfcPositions, StepsTransitionsAndActionLinesHaveListingPositions)
{
    sfctest::Project project(g_program);
    ASSERT_TRUE(project.readOk) << tinytest::ErrorText(project.errors);
    sfctest::Chart chart;
    auto* init = chart.Step(L"Init", true);
    auto* fill = chart.Step(L"Fill", false, L"Fill");
    chart.Then(init, 1, L"go", fill);
    chart.Then(fill, 2, L"level > 3", chart.Jump(1, L"Init"), 4);
    chart.Code(L"Fill", false, TYSRC_ST, L"level := level + 1;\nIF level > 5 THEN\n  level := 0;\nEND_IF;");
    project.Body(L"Main", chart.Text());
    ASSERT_TRUE(project.Execute()) << tinytest::ErrorText(project.errors);
    CPlcProgram& pou = *project.Pou(project.module.GetPrograms()[0]->GetName());

    CImgFile image = tinytest::TinyImage(0x4000, 0x1000);
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&project.module, &addressGen, &image);
    generator.SetErrorManager(&project.errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions())) << tinytest::ErrorText(project.errors);
    ASSERT_EQ(project.errors.NumErrors(), 0) << tinytest::ErrorText(project.errors);

    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    // The chart's network, its steps and transitions: lines 1, 2, ... in that order.
    int expectedLine = 0;
    for (const wchar_t* identity : {L"1$", L"1$ACT:Init", L"1$ACT:Fill", L"1$TR:1", L"1$TR:2"}) {
        SCOPED_TRACE(identity);
        int line = fast.GetSharpNumber(L"Main", identity);
        EXPECT_EQ(line, ++expectedLine);
        ASSERT_TRUE(fast.Seek(L"Main", line));
        codegen::CFastCodeGenerationBlock block;
        ASSERT_TRUE(fast.GetNextBlock(block));
        EXPECT_EQ(block.GetCodeRef(), identity);
        CPlcInstr* first = FirstWithPragma(pou, identity);
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(block.GetILTexts().empty());
        EXPECT_EQ(block.GetILTexts().front(), first->GetText());
        EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(first->GetPragma()), 1);
        // Errors, links and checks of every instruction of the position point at the element.
        EXPECT_TRUE(first->GetSourceRef().IsCodeRefMode());
        EXPECT_EQ(first->GetSourceRef().GetCodeRef(), identity);
    }
    // The lookup form of the SFC view.
    EXPECT_EQ(fast.GetSharpNumber(L"Main", L"ACT:Fill"), 3);
    EXPECT_EQ(fast.GetSharpNumber(L"Main", L"TR:2"), 5);

    // The action's code keeps its own lines under the code object's path.
    ASSERT_TRUE(fast.Seek(L"Main/Fill", 2));
    codegen::CFastCodeGenerationBlock block;
    ASSERT_TRUE(fast.GetNextBlock(block));
    EXPECT_EQ(block.GetLine(), 2);
    EXPECT_EQ(block.GetCodeRef(), L"__LINE_2");
    EXPECT_EQ(fast.GetSharpNumber(L"Main/Fill", L"__LINE_3"), 3);
}
