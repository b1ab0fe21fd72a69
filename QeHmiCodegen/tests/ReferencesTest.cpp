// Variable references of controls: names and HMI types of property texts (page-local variables prefixed,
// variable indices), the per-cycle index code and the inputs it re-points, the external declarations of a
// page's controls and of its procedures, and a control's instance data: the input tables, the variable and
// font rules and the initialisation list.
#include <set>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeTranslator/PlcObjList.h"

using namespace gentest;

namespace {

// Page P with the local array a, the local index i and the local x; the project's g, k, r (LREAL),
// t (TIME) and the array tab.
struct RefProject : Project {
    CPageCodeWnd* page;
    CPlcObjList vars{false, L"project"};
    RefProject()
    {
        page = Page(L"P");
        // Variables of the page appear in generated code under the page's name, so a becomes P_a,
        // while the project's variables below keep their own names. CVarDims(10) is a length,
        // declared as ARRAY[0..9].
        auto* a = PageVar(L"P", L"a", L"INT");
        a->SetDims(CVarDims(10));
        PageVar(L"P", L"i", L"INT");
        PageVar(L"P", L"x", L"INT");
        // The types are chosen for their mapping: INT, UINT and LREAL can be used by the texts
        // below, while TIME has no HMI type and makes a reference to t fail.
        for (auto [name, type] : {std::pair{L"g", L"INT"}, {L"k", L"UINT"}, {L"r", L"LREAL"}, {L"t", L"TIME"}})
            vars.AddTail(new CPlcVar(name, type));
        auto* tab = new CPlcVar(L"tab", L"DINT");
        tab->SetDims(CVarDims(8));
        vars.AddTail(tab);
        Gen().AssignPlcVars(&vars);
    }
    // Registers the instance of a control as the generated globals do.
    template <typename T> T* Instance(const std::wstring& name)
    {
        T* control = Control<T>(page, name);
        // The instance name is "fb", the page's name and the control's name, so Box becomes
        // fbPBox. The P is fixed here, which ties this helper to controls of page P. The type Ctrl
        // is only a label that comes back in the declarations, as in "fbPHidden : Ctrl;".
        Gen().AddGeneratedGlobalVar(L"fbP" + name, L"Ctrl", 0);
        return control;
    }
};

} // namespace

TEST(References, NamesAndTypesOfVariableTexts)
{
    RefProject p;
    struct Row {
        const wchar_t* text;
        // Whether a literal is accepted: "42" succeeds with this set and fails without it. An
        // unknown identifier such as "nope" fails even when literals are allowed.
        bool constants;
        const wchar_t* name; // null: fails
        const wchar_t* type;
        bool constant;
    } rows[] = {
        {L"x", false, L"P_x", L"tyInt", false},           {L"a[2]", false, L"P_a[2]", L"tyInt", false},
        {L"a[i]", false, L"P_a[P_i]", L"tyInt", false},   {L"a[g]", false, L"P_a[g]", L"tyInt", false},
        {L"tab[k]", false, L"tab[k]", L"tyDInt", false},  {L"tab[i]", false, L"tab[P_i]", L"tyDInt", false},
        {L"r", false, L"r", L"tyLReal", false},           {L"42", true, L"42", L"tyUndefined", true},
        {L"2.5E3", true, L"2.5E3", L"tyUndefined", true}, {L"42", false, nullptr, nullptr, false},
        {L"t", false, nullptr, nullptr, false},           {L"nope", true, nullptr, nullptr, false},
    };
    for (const Row& row : rows) {
        std::wstring name = L"kept", type = L"kept";
        // The flag starts as the opposite of the expected value, so the check passes only if the
        // call writes it, on failure too: for "t" it starts true and must come back false.
        bool constant = !row.constant;
        const bool ok = p.Gen().GetVariableNameAndType(row.text, p.page, name, type, row.constants, &constant);
        EXPECT_EQ(ok, row.name != nullptr) << Narrow(row.text);
        EXPECT_EQ(constant, row.constant) << Narrow(row.text);
        // Name and type are compared only for texts that resolve; what a failing call leaves in
        // them is not fixed by this test.
        if (row.name) {
            EXPECT_EQ(name, row.name) << Narrow(row.text);
            EXPECT_EQ(type, row.type) << Narrow(row.text);
        }
    }
    // Only an index that contains a variable counts. 16#1F is a literal in spite of its letter,
    // and empty brackets hold no index, so both give false, while k + 1 gives true because of k.
    for (auto [text, indexed] : {std::pair{L"a[2]", false},
                                 {L"a[i]", true},
                                 {L"a[16#1F]", false},
                                 {L"a", false},
                                 {L"a[]", false},
                                 {L"tab[k + 1]", true}})
        EXPECT_EQ(p.Gen().HasVariableIdx(text), indexed) << Narrow(text);
    // The kind goes before the page's name to form the type, and "fb" before that to form the
    // instance: Refr and P give RefrP and fbRefrP.
    EXPECT_EQ(CPlcCodeGenerator::GetDeclaringFBCodeFromType(L"P", L"Refr"), L"fbRefrP : RefrP;\n");
    EXPECT_EQ(CPlcCodeGenerator::GetDeclaringFBCodeFromType(L"P", L"Param"), L"fbParamP : ParamP;\n");
}

TEST(References, IndexCodeRepointsTheInputsOfIndexedElements)
{
    RefProject p;
    // The box is created first, yet its line is third in the expected code: the order follows the
    // kinds of control, not their creation.
    p.Instance<CPageCodeTextBox>(L"Box")->m_variable = L"tab[k]";
    auto* bar = p.Instance<CPageCodeProgress>(L"Bar");
    bar->m_minimum = L"tab[k]";
    bar->m_maximum = L"a[i]";
    // A constant index always means the same element, so this input needs no new address in each
    // cycle and has no line in the expected code.
    bar->m_variable = L"tab[3]";
    p.Instance<CPageCodeChart>(L"Plot")->m_refresh = L"tab[g]";
    auto* edit = p.Instance<CPageCodeEdit>(L"Ed");
    edit->m_variable = L"a[i]";
    // The index names no variable of the page or the project, so no line is written for this
    // input, while the edit's pVar still gets its own.
    edit->m_visible = L"tab[nope]";
    std::vector<std::wstring> declared;
    std::wstring externals;
    const std::wstring code = p.Gen().GetVariableIndexCode(p.page, declared, externals);
    // Charts, edits, text boxes, ... progress bars; the inputs of the runtime's blocks.
    EXPECT_EQ(code, L"fbPPlot.pRefrVar := ?tab[g];\n"
                    L"fbPEd.pVar := ?P_a[P_i];\n"
                    L"fbPBox.pVar := ?tab[k];\n"
                    L"fbPBar.pMin := ?tab[k];\n"
                    L"fbPBar.pMax := ?P_a[P_i];\n");
    // Each name is listed once, at its first use: tab and g from the chart, P_a and P_i from the
    // edit, then only k from the text box, since tab is already there. The progress bar adds
    // nothing. Both outputs must be passed on together, because the list decides what is still to
    // be declared.
    EXPECT_EQ(declared, (std::vector<std::wstring>{L"tab", L"g", L"P_a", L"P_i", L"k"}));
    EXPECT_EQ(externals, L"tab : ARRAY[0..7] OF DINT;\ng : INT;\nP_a : ARRAY[0..9] OF INT;\nP_i : INT;\n"
                         L"k : UINT;\n");
    // Without a page there is no code, even though the list and the declarations are still filled
    // from the call before.
    EXPECT_EQ(p.Gen().GetVariableIndexCode(nullptr, declared, externals), L"");
}

TEST(References, ControlExternalsInTheirOrder)
{
    ControlVersions versions;
    versions.Static(0);
    RefProject p;
    // bRefresh is neither a variable of the page nor of the project, so it has to be registered as
    // a generated global for its type to be found when Hidden names it.
    p.Gen().AddGeneratedGlobalVar(L"bRefresh", L"BOOL", 0);
    auto* hidden = p.Instance<CPageCodeString>(L"Hidden");
    hidden->m_visible = L"g";
    hidden->m_refresh = L"bRefresh";
    p.Instance<CPageCodeString>(L"Plain"); // visible TRUE, version 0: none
    p.Instance<CPageCodeImage>(L"Docked"); // the plain docked image: none
    p.Instance<CPageCodeImage>(L"Shown")->m_visible = L"k";
    p.Instance<CPageCodeTrend>(L"Plot")->m_refresh = L"r";
    p.Instance<CPageCodeEdit>(L"Ed");
    // x belongs to the page, and the expected list has only the instance fbPLocal for this
    // control. The next one names the project's g, which is listed after its instance.
    p.Instance<CPageCodeCheckBox>(L"Local")->m_variable = L"x";
    p.Instance<CPageCodeCheckBox>(L"Global")->m_variable = L"g";
    // FALSE is a literal, not a variable, so only the instance of the bar is declared.
    p.Instance<CPageCodeProgress>(L"Bar")->m_refresh = L"FALSE";
    std::vector<std::wstring> declared;
    std::wstring declarations;
    ASSERT_TRUE(p.Gen().GetCtrlExternals(p.page, declared, declarations));
    // Each instance comes directly before the variables its own properties name, for example
    // fbPHidden and then bRefresh. Plain and Docked are missing because nothing in them changes
    // while the page runs.
    EXPECT_EQ(declared, (std::vector<std::wstring>{L"fbPHidden", L"bRefresh", L"fbPShown", L"k", L"fbPPlot", L"r",
                                                   L"fbPEd", L"fbPLocal", L"fbPGlobal", L"g", L"fbPBar"}));
    EXPECT_NE(declarations.find(L"fbPHidden : Ctrl;\nbRefresh : BOOL;\n"), std::wstring::npos) << Narrow(declarations);

    // An object of a kind the static list does not hold is an internal fault.
    auto* stray = new CPageCodeEdit;
    stray->m_name = L"Stray";
    // The edit is put into the list by hand, past the helper that files controls by kind. The call
    // must return false instead of skipping the object.
    p.page->m_staticList.AddTail(stray);
    EXPECT_FALSE(p.Gen().GetCtrlExternals(p.page, declared, declarations));
}

TEST(References, ProcedureVariablesOfEventsActionsAndThePage)
{
    RefProject p;
    // k stands only inside a comment, so it must not be taken for a variable that the procedure
    // uses.
    p.Procedure(L"P", L"OnShow", L"x := g + 1; (* k *) tab[i] := 'r';");
    p.Procedure(L"P", L"Act", L"r := r * 2.0;");
    // x is already used by OnShow, so this procedure adds no second entry.
    p.Procedure(L"P", L"Load", L"x := 0;");
    auto* edit = p.Control<CPageCodeEdit>(p.page, L"Ed");
    edit->SetEventCode(L"OnChange", L"OnShow");
    CPageCodeButton* button = p.Button(p.page, L"Go");
    button->m_action = new CPageCodeAction;
    // With id 0 the action runs the procedure named in m_text; with id 1, as in the tests of the
    // parameters and programs, the text names a page to open.
    button->m_action->m_actionId = 0;
    button->m_action->m_text = L"Act";
    p.page->SetEventCode(L"OnLoad", L"Load");
    CPlcObjList vars(true);
    p.Gen().GetProcExternals(p.page, vars);
    std::vector<std::wstring> names;
    for (CPlcObject* var : vars)
        names.push_back(var->GetName());
    // Buttons (and the procedure their action runs) come before edits; the page's own events last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"r", L"x", L"g", L"tab", L"i"}));

    // A page without a procedure module has its events reported.
    CPageCodeWnd* bare = p.Page(L"Bare");
    p.procs.RemovePagePLCModule(L"Bare");
    auto* box = p.Control<CPageCodeEdit>(bare, L"Box");
    box->SetEventCode(L"OnChange", L"OnShow");
    CPlcObjList more(true);
    EXPECT_FALSE(p.Gen().ProcedureVarsDecl(box, bare, more));
    // The list holds exactly one error, so the successful collection for page P above has reported
    // none.
    EXPECT_EQ(p.Errors(), std::vector<std::string>{"V2312"});
    EXPECT_FALSE(p.Gen().ProcedureVarsDecl(nullptr, bare, more));
    // The same box is now checked against page P, which does have a module, so the failure comes
    // from the missing procedure and not from a missing module.
    box->SetEventCode(L"OnChange", L"Missing");
    EXPECT_FALSE(p.Gen().ProcedureVarsDecl(box, p.page, more)) << "a procedure neither on the page nor global";
}

TEST(InstanceData, InputTablesOfEveryKind)
{
    struct Row {
        PAGEObjType kind;
        int count;
        const wchar_t* first;
        const wchar_t* last;
    } rows[] = {{PAGEOBJ_ANIMATION, 15, L"wHnd", L"pVisVar"},
                {PAGEOBJ_BUTTON, 26, L"wHnd", L"type"},
                {PAGEOBJ_CHECKBOX, 18, L"wHnd", L"pSelVar"},
                {PAGEOBJ_COMBOBOX, 24, L"wHnd", L"pEnumId"},
                {PAGEOBJ_CUSTOM, 8, L"wHnd", L"refr"},
                {PAGEOBJ_EDIT, 26, L"wHnd", L"pEnumId"},
                {PAGEOBJ_IMAGE, 15, L"wHnd", L"pVisVar"},
                {PAGEOBJ_LINE, 6, L"x1", L"bordCol"},
                {PAGEOBJ_PROGRESS, 16, L"wHnd", L"pMax"},
                {PAGEOBJ_RECT, 8, L"x1", L"bckCol"},
                {PAGEOBJ_STRING, 18, L"wHnd", L"numChars"},
                {PAGEOBJ_TEXTBOX, 15, L"wHnd", L"lineNr"},
                {PAGEOBJ_CHART, 247, L"wHnd", L"maxNSamples"},
                {PAGEOBJ_TREND, 247, L"wHnd", L"maxNSamples"},
                {PAGEOBJ_WND, 0, L"", L""}};
    for (const Row& row : rows) {
        // The table depends on the kind alone, so no generator is needed to read names and counts.
        CPlcGeneratorData data(row.kind, nullptr);
        EXPECT_EQ(data.GetFieldCount(), row.count) << row.kind;
        EXPECT_EQ(data.GetFieldName(0), row.first) << row.kind;
        // For the window kind the count is 0, so this asks for index -1 and relies on an empty
        // name for indices below the table as well as above it.
        EXPECT_EQ(data.GetFieldName(row.count - 1), row.last) << row.kind;
        EXPECT_EQ(data.GetFieldName(row.count), L"") << row.kind;
        // Values are stored and fetched by input name, so a name that occurred twice in a table
        // would no longer identify one input.
        std::set<std::wstring> names;
        for (int i = 0; i < row.count; ++i)
            names.insert(data.GetFieldName(i));
        EXPECT_EQ(int(names.size()), row.count) << "names repeat in kind " << row.kind;
    }
    // Index 15 is valid in longer tables, such as the 18 inputs of a check box, but a line has
    // only 6, so the bound must be that of its own kind.
    CPlcGeneratorData line(PAGEOBJ_LINE, nullptr);
    EXPECT_EQ(line.GetFieldName(15), L"");
    EXPECT_EQ(line.GetFieldName(-1), L"");
    EXPECT_EQ(CPlcGeneratorData().GetFieldCount(), 0);

    // The chart's table: corners as x1 x2 y1 y2, then the ranges, the bar groups, the rulers.
    CPlcGeneratorData chart(PAGEOBJ_CHART, nullptr);
    // An array input takes one entry for the whole array and one for each element where both
    // exist: arTrkData is 37, its elements 38 to 45. The bar inputs repeat in groups of eight
    // bars, 32 entries to a group, so arTrkBarValue[n] is at 127 + 32 * (n / 8) + n % 8: bar 8 at
    // 159, bar 16 at 191. The third group ends with arTrkBarCol[23] at 222, and the last index,
    // 246, agrees with the count of 247.
    struct Anchor {
        int index;
        const wchar_t* name;
    } anchors[] = {{1, L"x1"},
                   {2, L"x2"},
                   {3, L"y1"},
                   {36, L"pRefrVar"},
                   {37, L"arTrkData"},
                   {38, L"arTrkData[0]"},
                   {45, L"arTrkData[7]"},
                   {46, L"arTrkType[0]"},
                   {109, L"iYLabelDiv[7]"},
                   {110, L"arXBars[0]"},
                   {118, L"arXBarsCol[2]"},
                   {119, L"arTrkMinScale[0]"},
                   {127, L"arTrkBarValue[0]"},
                   {135, L"arTrkBarValueType[0]"},
                   {151, L"arTrkBarCol[0]"},
                   {158, L"arTrkBarCol[7]"},
                   {159, L"arTrkBarValue[8]"},
                   {191, L"arTrkBarValue[16]"},
                   {222, L"arTrkBarCol[23]"},
                   {223, L"arTrkLineWidth[0]"},
                   {231, L"rulerXBigMarks"},
                   {237, L"XAxisMode"},
                   {238, L"arTrkYAxisMode[0]"},
                   {246, L"maxNSamples"}};
    for (const Anchor& anchor : anchors)
        EXPECT_EQ(chart.GetFieldName(anchor.index), anchor.name) << anchor.index;
}

TEST(InstanceData, InitialisationListVariablesAndFonts)
{
    RefProject p;
    p.code.m_fontStyles.AddItem(L"Heading", L"Arial");
    p.Gen().AssignFontStylesMng(&p.code.m_fontStyles);
    CPlcCodeGenerator& g = p.Gen();
    auto* box = p.Control<CPageCodeTextBox>(p.page, L"Box");

    CPlcGeneratorData data(PAGEOBJ_TEXTBOX, &g);
    data.SetControl(box);
    data.SetPage(p.page);
    EXPECT_EQ(data.GetInitList(), L"") << "no values";
    data.SetValue(L"wHnd", 3);
    data.SetValue(L"x1", 10u);
    data.SetValue(L"x1", 12u); // the last value counts
    data.SetValue(L"y1", -1);
    data.SetValue(L"foreCol", L"16#FF00FF"); // a "#" is no character that keeps it out
    data.SetValue(L"pVar", L"?g");
    data.SetValue(L"szpVar", L"?'text'"); // a quoted text: assigned in code
    data.SetValue(L"lineNr", L"2.5");     // a point
    data.SetValue(L"unknown", L"1");      // no input of the table
    // Arial is the name of no font style here, so it is stored as an address with a leading "?",
    // which a declaration can hold.
    g.SetFontProperty(data, L"pFont", L"Arial");
    EXPECT_EQ(data.GetFieldValue(L"pFont"), L"?Arial");
    // The order is that of the input table, not of the calls: pFont was set last but stands before
    // foreCol. szpVar, lineNr and the unknown name are left out.
    EXPECT_EQ(data.GetInitList(), L" := (wHnd:=3, x1:=12, y1:=-1, pFont:=?Arial, foreCol:=16#FF00FF, pVar:=?g)");

    // Heading is found among the font styles and is stored without the "?". That makes it a font
    // chosen at run time, which has to be assigned in code and so drops out of the list.
    g.SetFontProperty(data, L"pFont", L"Heading");
    EXPECT_EQ(data.GetFieldValue(L"pFont"), L"Heading") << "a font style by name";
    EXPECT_TRUE(g.IsDynamicFontVar(L"pFont", L"Heading"));
    EXPECT_FALSE(g.IsDynamicFontVar(L"pText", L"Heading"));
    // The leading "?" marks a fixed address, so this is not taken for the style of the same name.
    EXPECT_FALSE(g.IsDynamicFontVar(L"pFont", L"?Heading"));
    EXPECT_EQ(data.GetInitList().find(L"pFont"), std::wstring::npos);
    // The setting stays on for the rest of the test. From here Arial, too, is stored without the
    // "?" and leaves the initialisation list.
    g.SetUseFontsOnTarget(true);
    g.SetFontProperty(data, L"pFont", L"Arial");
    EXPECT_EQ(data.GetFieldValue(L"pFont"), L"Arial");
    EXPECT_TRUE(g.IsDynamicFontVar(L"pFont", L"?Arial")) << "fonts on the target are always set in code";
    EXPECT_EQ(data.GetInitList().find(L"pFont"), std::wstring::npos);
    g.SetFontProperty(data, L"pFont", L"");
    EXPECT_EQ(data.GetFieldValue(L"pFont"), L"Arial") << "an empty font stores nothing";

    // The variable rule.
    struct Row {
        const wchar_t* text;
        bool constants;
        // The defaults are used only for an empty text: "x" also has the default "0" but ends as
        // ?P_x. The text "*" succeeds and stores nothing at all.
        const wchar_t *defaultAddress, *defaultType;
        bool ok;
        const wchar_t *address, *type; // null: not stored
    } rows[] = {
        {L"*", false, L"", L"", true, nullptr, nullptr},
        {L"", false, L"0", L"tyUndefined", true, L"0", L"tyUndefined"},
        {L"x", false, L"0", L"", true, L"?P_x", L"tyInt"},
        {L"tab[k]", false, L"", L"", true, L"?tab[k]", L"tyDInt"},
        {L"7", true, L"", L"", true, L"7", L"tyUndefined"},
        {L"7", false, L"", L"", false, nullptr, nullptr},
        {L"nope", false, L"", L"", false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        // Each row gets fresh data, so a value stored by one row cannot hide that a later one
        // stored nothing.
        CPlcGeneratorData item(PAGEOBJ_TEXTBOX, &g);
        item.SetControl(box);
        item.SetPage(p.page);
        EXPECT_EQ(
            item.SetVariable(row.text, L"pVar", L"type", row.constants, 2308, row.defaultAddress, row.defaultType),
            row.ok)
            << Narrow(row.text);
        // An input that was never set reads as an empty text, which is why a null in the table is
        // compared with "".
        EXPECT_EQ(item.GetFieldValue(L"pVar"), row.address ? row.address : L"") << Narrow(row.text);
        EXPECT_EQ(item.GetFieldValue(L"type"), row.type ? row.type : L"") << Narrow(row.text);
    }
    // The number passed to SetVariable becomes the code of the message, followed by the text that
    // failed. Only the two failing rows report, in table order.
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"V2308 7", "V2308 nope"}));
    // The record carries the page and the control given through SetPage and SetControl, so both
    // must be set before SetVariable for an error to point to its source.
    const PAGERRREC* record = p.errors.GetPageRecord(1);
    EXPECT_EQ(record->ref.GetPage(), p.page);
    ASSERT_TRUE(record->object);
    EXPECT_EQ(record->object->m_name, L"Box");
}

TEST(InstanceData, InitialisationCodeAssignsWhatTheListLeavesOut)
{
    RefProject p;
    p.code.m_fontStyles.AddItem(L"Heading", L"Arial");
    p.Gen().AssignFontStylesMng(&p.code.m_fontStyles);
    CPlcGeneratorData chart(PAGEOBJ_CHART, &p.Gen());
    // This name is the prefix of every generated assignment, as in fbPPlot.pFont.
    chart.SetInstanceName(L"fbPPlot");
    chart.SetValue(L"wHnd", 4);
    chart.SetValue(L"pFont", L"Heading");
    chart.SetValue(L"arTrkCol[1]", L"16#FF");
    chart.SetValue(L"arTrkBarName[9]", L"?'Max'");
    chart.SetValue(L"maxNSamples", L"2.5");
    CPlcCodeGenerator::Indent() = L"\t";
    struct Row {
        // Inline mode leaves out values that the declaration's list already sets, here wHnd.
        // bracketedNames decides on array elements such as arTrkCol[1], whose names cannot stand
        // in that list. With it off, arTrkCol[1] is skipped, but arTrkBarName[9] is still written
        // because its quoted value always needs code.
        bool inlineMode, bracketedNames;
        const wchar_t* code;
    } rows[] = {
        {true, true,
         L"\tfbPPlot.pFont := Heading;\n\tfbPPlot.arTrkCol[1] := 16#FF;\n\tfbPPlot.arTrkBarName[9] := ?'Max';\n"
         L"\tfbPPlot.maxNSamples := 2.5;\n"},
        {true, false,
         L"\tfbPPlot.pFont := Heading;\n\tfbPPlot.arTrkBarName[9] := ?'Max';\n\tfbPPlot.maxNSamples := 2.5;\n"},
        {false, true,
         L"\tfbPPlot.wHnd := 4;\n\tfbPPlot.pFont := Heading;\n\tfbPPlot.arTrkCol[1] := 16#FF;\n"
         L"\tfbPPlot.arTrkBarName[9] := ?'Max';\n\tfbPPlot.maxNSamples := 2.5;\n"},
    };
    for (const Row& row : rows) {
        p.Gen().SetInlineDeclarationMode(row.inlineMode);
        std::wstring out;
        ASSERT_TRUE(p.Gen().GenerateObjectInitialization(out, &chart, row.bracketedNames));
        EXPECT_EQ(out, row.code) << row.inlineMode << row.bracketedNames;
    }
    std::wstring out;
    EXPECT_FALSE(p.Gen().GenerateObjectInitialization(out, nullptr, false));
    // The last row switched inline mode off, and the list is still the same: it depends on the
    // stored values, not on the mode. arTrkCol[1] is not in it, so a caller that passes false for
    // bracketed names has to set such elements itself.
    EXPECT_EQ(chart.GetInitList(), L" := (wHnd:=4)");
}
