// The compiler's front end as the judge of this part of the generator: a code file assembled from its outputs
// (instance declarations with their initialisation lists, the index code of a refresh block with its
// externals, parameter blocks including one that reads nothing, the literals of display texts, a constant
// table declared external, an address into a BOOL pointer input) and the fixture target's runtime library
// read and preprocessed without any message, with and without letter case.
#include <filesystem>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

const fs::path kRuntime = fs::path(QE_TEST_DATA) / "../../../testsupport/QeHmiTest/hmitarget/HmiRuntime.plc";

// Page P (local x, array a, index i), page Q reading parameters, page R naming one that does not resolve;
// the project's g, k, tab; the generated globals the code names.
struct JudgeProject : Project {
    CPlcObjList vars{false, L"project"};
    DriveDevices drive;
    CDeviceContainer& devices = drive.devices;
    CPageCodeWnd *p, *q, *r;
    JudgeProject()
    {
        p = Page(L"P");
        q = Page(L"Q");
        r = Page(L"R");
        PageVar(L"P", L"x", L"INT");
        PageVar(L"P", L"a", L"INT")->SetDims(CVarDims(10));
        PageVar(L"P", L"i", L"INT");
        vars.AddTail(new CPlcVar(L"g", L"INT"));
        vars.AddTail(new CPlcVar(L"k", L"UINT"));
        auto* tab = new CPlcVar(L"tab", L"DINT");
        tab->SetDims(CVarDims(8));
        vars.AddTail(tab);
        Gen().AssignPlcVars(&vars);
        Gen().SetParametersManager(&devices);
        for (auto [name, type] : {std::pair{L"fbPName", L"EditBox03"},
                                  {L"fbPBar", L"Progress02"},
                                  {L"fbPNote", L"TextBox"},
                                  {L"$Param_3_5_0", L"DINT"},
                                  {L"$Param_3_16_2", L"REAL"}})
            Gen().AddGeneratedGlobalVar(name, type, 0);
        // P: indexed elements; Q: two parameters, one twice; R: a parameter that does not resolve.
        auto* edit = Control<CPageCodeEdit>(p, L"Name");
        edit->m_variable = L"a[i]";
        auto* bar = Control<CPageCodeProgress>(p, L"Bar");
        bar->m_minimum = L"tab[k]";
        bar->m_variable = L"g";
        Control<CPageCodeTextBox>(p, L"Note")->m_variable = L"tab[g]";
        Control<CPageCodeTextBox>(q, L"Speed")->m_visible = L"@Drive.Speed";
        Control<CPageCodeString>(q, L"Ramp")->m_select = L"@Drive.Ramp";
        Control<CPageCodeProgress>(q, L"Level")->m_refresh = L"@Drive.Speed";
        Control<CPageCodeTextBox>(r, L"Lost")->m_visible = L"@Drive.Nope";
        for (const wchar_t* callee : {L"Q", L"R"}) {
            CPageCodeButton* button = Button(p, std::wstring(L"To") + callee);
            button->m_action = new CPageCodeAction;
            button->m_action->m_actionId = 1;
            button->m_action->m_text = callee;
        }
    }

    // The code file of the parts of this generator.
    std::wstring CodeFile()
    {
        CPlcCodeGenerator& gen = Gen();
        std::wstring code = L"VAR_GLOBAL\n\tg : INT;\n\tk : UINT;\n\ttab : ARRAY[0..7] OF DINT;\n"
                            L"\tP_x : INT;\n\tP_a : ARRAY[0..9] OF INT;\n\tP_i : INT;\n"
                            L"\t$Param_3_5_0 : DINT;\n\t$Param_3_16_2 : REAL;\n\tgAddr : UDINT;\n\tgText : UDINT;\n";
        // Instance declarations with their lists: an address, an HMI type, numbers.
        CPlcGeneratorData edit(PAGEOBJ_EDIT, &gen);
        edit.SetPage(p);
        edit.SetValue(L"wHnd", 1);
        edit.SetValue(L"x1", 10u);
        EXPECT_TRUE(edit.SetVariable(L"x", L"pVar", L"type", false, 2308, L"", L""));
        EXPECT_NE(edit.GetInitList().find(L"pVar:=?P_x"), std::wstring::npos);
        EXPECT_NE(edit.GetInitList().find(L"type:=tyInt"), std::wstring::npos);
        code += L"\tfbPName : EditBox03" + edit.GetInitList() + L";\n";
        CPlcGeneratorData bar(PAGEOBJ_PROGRESS, &gen);
        bar.SetPage(p);
        EXPECT_TRUE(bar.SetVariable(L"7", L"pVar", L"type", true, 2308, L"", L""));
        EXPECT_TRUE(bar.SetVariable(L"tab[k]", L"pMin", L"", false, 2308, L"", L""));
        code += L"\tfbPBar : Progress02" + bar.GetInitList() + L";\n";
        code += L"\tfbPNote : TextBox;\n\tfbProbe : Probe;\nEND_VAR\n\n";
        // The HMI type constants are the generated code's own (its constant block).
        code += L"VAR_GLOBAL CONSTANT\n\ttyInt : USINT := 5;\n\ttyDInt : USINT := 9;\n\ttyReal : USINT := 15;\n"
                L"\ttyUndefined : USINT := 19;\n"
                L"\tkPAR_ERR_OK : UINT := 0;\n\tkPAR_ERR_NOTFOUND : UINT := 1;\n"
                L"\tkPAR_ERR_INVTYPE : UINT := 2;\n\tkPAR_ERR_INPROGRESS : UINT := 3;\n"
                L"\tkPAR_MSG_NOTFOUND : UDINT := 1;\n\tkPAR_MSG_SYSERR : UDINT := 2;\n\tkWM_MSG : UINT := 100;\n"
                L"\tkStrTable : ARRAY[0..1] OF UINT := [ 3, 4 ];\nEND_VAR\n\n";

        // A block whose input points at a BOOL, fed with an address held as UDINT.
        code += L"FUNCTION_BLOCK Probe\n\nVAR_INPUT\n\tpFlag : @BOOL;\nEND_VAR\n\nVAR_OUTPUT\n\tbFlag : BOOL;\n"
                L"END_VAR\n\n{CODE:ST}\nbFlag := TRUE;\n\nEND_FUNCTION_BLOCK\n\n";

        // The refresh block of P: the instances and index variables external, the index code.
        std::vector<std::wstring> declared;
        std::wstring externals;
        EXPECT_TRUE(gen.GetCtrlExternals(p, declared, externals));
        const std::wstring index = gen.GetVariableIndexCode(p, declared, externals);
        EXPECT_NE(index.find(L"fbPBar.pMin := ?tab[k];"), std::wstring::npos) << Narrow(index);
        code += L"FUNCTION_BLOCK RefrP\n\nVAR_EXTERNAL\n" + externals +
                L"\tkStrTable : ARRAY[0..1] OF UINT;\n\tgAddr : UDINT;\n\tgText : UDINT;\n\tfbProbe : Probe;\n"
                L"END_VAR\n\n{CODE:ST}\n" +
                index + L"fbProbe( pFlag := gAddr );\n" + Literals() + L"\nEND_FUNCTION_BLOCK\n\n";

        // The parameter blocks.
        EXPECT_TRUE(gen.AssignHandles());
        EXPECT_TRUE(gen.BuildCallTree());
        std::wstring params;
        EXPECT_TRUE(gen.GenerateParamFBlocks(params));
        EXPECT_NE(params.find(L"FUNCTION_BLOCK ParamQ"), std::wstring::npos);
        EXPECT_NE(params.find(L"FUNCTION_BLOCK ParamR"), std::wstring::npos);
        return code + params;
    }

    // Every display text of the value table as the literal the generator writes, assigned to an address.
    std::wstring Literals()
    {
        std::wstring code;
        for (bool unicode : {false, true}) {
            Gen().SetUseUnicode(unicode);
            for (const wchar_t* text : {L"Say \"hi\", it's C:\\", L"Line$Nnext$t$$", L"Rate 50$ off", L"Cost 5$",
                                        L"$41$g1", L"a\u00e9", L"\U0001F600 ok", L"\u20ac 5$", L""}) {
                bool resource = false;
                int position = 0;
                code +=
                    L"gText := " + Gen().GetFinalStringToAssignInPlc(text, resource, position, false, false) + L";\n";
            }
        }
        return code;
    }
};

// The code file and the runtime library through the reader and the module preprocessor; the messages.
std::string Preprocess(const std::wstring& code, bool caseSensitive)
{
    const bool before = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(caseSensitive);
    CPlcErrors errors;
    CPlcModule main(L"MAIN");
    CPlcModule runtime(L"HmiRuntime.plc");
    {
        CPPlcModule reader(&main, nullptr, nullptr, &errors);
        EXPECT_TRUE(reader.PreProcessPlcString(code, L"project.plc"));
        std::wstring library;
        CPPlcModule libraryReader(&runtime, nullptr, nullptr, &errors);
        EXPECT_TRUE(libraryReader.PreProcessLoadFile(kRuntime.wstring(), library));
        EXPECT_TRUE(libraryReader.PreProcessPlcString(library, L"HmiRuntime.plc"));
    }
    main.AddForcedAllocation(&runtime);
    CPlcModulePreprocessor pre(&main, &errors, {});
    std::string messages = pre.Execute() ? "" : "preprocessing failed\n";
    errors.GoTop();
    for (int i = 0; i < errors.NumErrors() + errors.NumWarnings(); ++i)
        messages += Narrow(errors.GetNextErrorString()) + "\n";
    CPlcObject::SetCaseSensitivity(before);
    return messages;
}

} // namespace

TEST(FrontEndJudge, GeneratedPartsAndTheRuntimeLibraryReadWithoutMessages)
{
    JudgeProject project;
    const std::wstring code = project.CodeFile();
    EXPECT_TRUE(project.Errors().empty());
    for (bool caseSensitive : {true, false})
        EXPECT_EQ(Preprocess(code, caseSensitive), "") << "case sensitive " << caseSensitive << "\n" << Narrow(code);

    // The judge sees a dollar sign left single: it takes the closing quote with it.
    std::wstring broken = code;
    const std::wstring doubled = L"gText := ?'Cost 5$$';";
    ASSERT_NE(broken.find(doubled), std::wstring::npos);
    broken.replace(broken.find(doubled), doubled.size(), L"gText := ?'Cost 5$';");
    EXPECT_NE(Preprocess(broken, false), "");
}
