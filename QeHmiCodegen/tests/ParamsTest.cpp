// Parameter function blocks: which properties make a page read device parameters, the temporary variable
// and reading of one parameter, and the block "Param<page>" of the pages the call tree reaches (goldens in
// data/params/, reviewed by hand): one reading per parameter, the error loop, background reads, no loop
// when nothing could be read, no block for a page without parameters while its callees keep theirs.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageSetManager.h"

using namespace gentest;

namespace {

// Main opens Child with a button; the drive's devices; the temporary variables of the parameters among the
// generated globals, as their declarations register them.
struct ParamProject : Project {
    DriveDevices drive;
    CDeviceContainer& devices = drive.devices;
    CPageSetManager sets;
    CPageCodeWnd* main;
    CPageCodeWnd* child;
    ParamProject()
    {
        main = Page(L"Main");
        child = Page(L"Child");
        CPageCodeButton* button = Button(main, L"Open");
        button->m_action = new CPageCodeAction;
        button->m_action->m_actionId = 1;
        button->m_action->m_text = L"Child";
        Gen().SetParametersManager(&devices);
        Gen().AssignSets(&sets);
        Gen().AddGeneratedGlobalVar(L"$Param_3_5_0", L"DINT", 0);
        Gen().AddGeneratedGlobalVar(L"$Param_3_16_2", L"REAL", 0);
    }
    std::wstring Blocks()
    {
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
        std::wstring out;
        EXPECT_TRUE(Gen().GenerateParamFBlocks(out));
        return out;
    }
};

} // namespace

TEST(Params, WhichPropertiesMakeAParameterPage)
{
    struct Case {
        const char* what;
        std::function<void(ParamProject&, CPageCodeWnd*)> build;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"nothing", [](ParamProject&, CPageCodeWnd*) {}, false},
        {"a text box's VISIBLE",
         [](ParamProject& p, CPageCodeWnd* page) {
             p.Control<CPageCodeTextBox>(page, L"T")->m_visible = L"@Drive.Speed";
         },
         true},
        {"a combo box alone",
         [](ParamProject& p, CPageCodeWnd* page) {
             auto* box = p.Control<CPageCodeComboBox>(page, L"C");
             box->m_variable = L"@Drive.Speed";
             box->m_visible = L"@Drive.Speed";
         },
         false},
        {"an image's MOVY",
         [](ParamProject& p, CPageCodeWnd* page) { p.Control<CPageCodeImage>(page, L"I")->m_moveY = L"@3.5.0:INT"; },
         true},
        {"an animation's SELECT",
         [](ParamProject& p, CPageCodeWnd* page) {
             p.Control<CPageCodeAnimation>(page, L"A")->m_variable = L"@Drive.Ramp";
         },
         true},
        {"a custom control's REFRESH",
         [](ParamProject& p, CPageCodeWnd* page) {
             p.Control<CPageCodeCustomCtrl>(page, L"U")->m_refresh = L"@Drive.Ramp";
         },
         true},
        {"an edit's VAR",
         [](ParamProject& p, CPageCodeWnd* page) {
             p.Control<CPageCodeEdit>(page, L"E")->m_variable = L"@Drive.Speed";
         },
         false},
        {"an element of the set of an edit",
         [](ParamProject& p, CPageCodeWnd* page) {
             CPageSet* set = p.sets.AddSet(L"S", L"VARIANT", 0, 0, false);
             set->AddElem(L"v", -1)->SetMin(L"@Drive.Speed");
             p.Control<CPageCodeEdit>(page, L"E")->m_variable = L"#S(0)";
         },
         true},
        {"a check box's SELECT",
         [](ParamProject& p, CPageCodeWnd* page) {
             p.Control<CPageCodeCheckBox>(page, L"B")->m_select = L"@Drive.Speed";
         },
         true},
    };
    for (const Case& c : cases) {
        ParamProject p;
        c.build(p, p.child);
        EXPECT_EQ(p.Gen().HasParameterInPage(p.child), c.reads) << c.what;
    }
}

TEST(Params, TemporaryVariablesAndReadings)
{
    ParamProject p;
    std::wstring type, device, address, sub;
    EXPECT_EQ(p.Gen().GetParameterTempVariable(L"@Drive.Ramp", type, device, address, sub), L"$Param_3_16_2");
    EXPECT_EQ(type, L"REAL");
    EXPECT_EQ(device + L"|" + address + L"|" + sub, L"3|16|2");
    // Hexadecimal addresses are written as the decimal numbers they stand for: "0x20" is no literal.
    EXPECT_EQ(p.Gen().GetParameterTempVariable(L"@7.0x20.1:UINT", type, device, address, sub), L"$Param_7_32_1");
    EXPECT_EQ(type, L"UINT");
    for (const wchar_t* unresolved : {L"@Drive.Nope", L"@Nowhere.Speed", L"@Drive.Lost", L"plain"})
        EXPECT_EQ(p.Gen().GetParameterTempVariable(unresolved, type, device, address, sub), L"") << Narrow(unresolved);

    std::vector<std::wstring> declared;
    std::wstring externals;
    CPlcCodeGenerator::Indent() = L"\t";
    EXPECT_EQ(p.Gen().GetParameterVarRefreshCode(p.child, nullptr, L"@Drive.Ramp", declared, externals, 4),
              L"\t\t(* Reading parameter @Drive.Ramp *)\n"
              L"\t\terrorRes[4] := Video_GetParam( 3, 16, 2, ?$Param_3_16_2, tyReal );\n\n");
    EXPECT_EQ(externals, L"\t$Param_3_16_2 : REAL;\n");
    EXPECT_EQ(CPlcCodeGenerator::Indent(), L"\t");
    p.Gen().SetUseBackgroundParams(true);
    EXPECT_EQ(p.Gen().GetParameterVarRefreshCode(p.child, nullptr, L"@Drive.Speed", declared, externals, 0),
              L"\t\t(* Reading parameter @Drive.Speed *)\n"
              L"\t\terrorRes[0] := Video_GetParamBckgnd( 3, 5, 0, ?$Param_3_5_0, tyDInt, 0 );\n\n");
    // No HMI type for a string of the wrong kind of type, nothing for a text that is no parameter.
    EXPECT_EQ(p.Gen().GetParameterVarRefreshCode(p.child, nullptr, L"@7.1.1:TIME", declared, externals, 0), L"");
    EXPECT_EQ(p.Gen().GetParameterVarRefreshCode(p.child, nullptr, L"x", declared, externals, 0), L"");
}

TEST(Params, BlocksOfThePagesTheCallTreeReaches)
{
    struct Case {
        const char* golden;
        bool background;
        std::function<void(ParamProject&)> build;
    };
    const std::vector<Case> cases = {
        // Two controls naming one parameter: one reading, errorRes [0..1], the loop from 0 to 0; Main reads
        // nothing and has no block, its callee Child has its own.
        {"one_parameter", false,
         [](ParamProject& p) {
             p.Control<CPageCodeTextBox>(p.child, L"Note")->m_visible = L"@Drive.Speed";
             p.Control<CPageCodeProgress>(p.child, L"Bar")->m_refresh = L"@Drive.Speed";
         }},
        {"one_parameter_background", true,
         [](ParamProject& p) {
             p.Control<CPageCodeTextBox>(p.child, L"Note")->m_visible = L"@Drive.Speed";
             p.Control<CPageCodeProgress>(p.child, L"Bar")->m_refresh = L"@Drive.Speed";
         }},
        // Three parameters, one that cannot be read: two readings at 0 and 1.
        {"two_readings", false,
         [](ParamProject& p) {
             auto* text = p.Control<CPageCodeString>(p.main, L"Title");
             text->m_visible = L"@Drive.Lost";
             text->m_select = L"@Drive.Ramp";
             p.Control<CPageCodeTextBox>(p.main, L"Note")->m_refresh = L"@Drive.Speed";
         }},
        // Only a parameter that cannot be read: the block is declared and called but reads nothing, so it
        // has no local variables and no error loop.
        {"nothing_read", false,
         [](ParamProject& p) { p.Control<CPageCodeTextBox>(p.child, L"Note")->m_visible = L"@Drive.Nope"; }},
    };
    for (const Case& c : cases) {
        ParamProject p;
        p.Gen().SetUseBackgroundParams(c.background);
        c.build(p);
        ExpectGolden(p.Blocks(), "params", c.golden);
    }
    ParamProject p;
    EXPECT_EQ(p.Blocks(), L"") << "no page reads parameters";
}

TEST(Params, TemporaryVariablesAreDeclaredOnceForAllPages)
{
    Project project;
    DriveDevices drive;
    project.Gen().SetParametersManager(&drive.devices);
    CPageCodeWnd* first = project.Page(L"First");
    CPageCodeWnd* second = project.Page(L"Second");
    project.Control<CPageCodeEdit>(first, L"A")->m_visible = L"@Drive.Speed";
    project.Control<CPageCodeEdit>(first, L"B")->m_select = L"@Drive.Speed";
    project.Control<CPageCodeEdit>(second, L"C")->m_visible = L"@Drive.Speed";
    project.Control<CPageCodeEdit>(second, L"D")->m_select = L"@Drive.Ramp";
    project.Control<CPageCodeEdit>(second, L"E")->m_minimum = L"@Drive.Lost"; // no address: not readable
    project.Control<CPageCodeEdit>(second, L"F")->m_maximum = L"@9.1.2:INT";  // explicit
    CPlcCodeGenerator::Indent() = L"\t";
    std::wstring out = L"before\n";
    ASSERT_TRUE(project.Gen().GenerateParameterTempVariables(out));
    EXPECT_EQ(out, L"before\n\n\t{G:\"Parameters\"}\n\t$Param_3_5_0 : DINT;\n\t$Param_3_16_2 : REAL;\n"
                   L"\t$Param_9_1_2 : INT;\n");
    // Registered: a second run declares nothing, and the reads of each page find their variables.
    std::wstring again;
    ASSERT_TRUE(project.Gen().GenerateParameterTempVariables(again));
    EXPECT_EQ(again, L"");
    EXPECT_EQ(project.Gen().GenerateParameterGlobalTempVar(L"Speed"), L"") << "no parameter reference";
    std::vector<std::wstring> declared;
    std::wstring externals, reads;
    int index = 4;
    ASSERT_TRUE(project.Gen().GenerateParametersCode(second, reads, declared, externals, index));
    EXPECT_EQ(index, 7) << Narrow(reads);
    CPlcCodeGenerator::Indent().clear();
}
