// The new-variable dialog and the choosing dialogs over the fixture project: sources and filters, the value kinds,
// "&Add variable" through the main window's new-variable dialog, procedures, resource strings and types.
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "QeHmiModel/Expression.h"
#include "SkevoraStudio/resources/core/NewVarModel.h"
#include "SkevoraStudio/resources/core/SelEventModel.h"
#include "SkevoraStudio/resources/core/SelVarModel.h"
#include "SkevoraStudio/resources/core/TextOrder.h"
#include "SkevoraStudio/resources/core/TextWidths.h"
#include "SkevoraStudio/resources/core/TypeSets.h"

using namespace skevora;
using Kind = CSelVarModel::ValueKind;

namespace {
using Names = std::vector<std::wstring>;

TEST(SortedLists, LettersWithoutCaseShorterFirstThenCodeOrder)
{
    // Digits are compared as characters, so motor_10 precedes MOTOR_2 because 1 is less than 2.
    // Names equal except for case fall back to code order, which puts Motor before motor. Accented
    // letters have higher codes than z and come last.
    Names names{L"motor", L"Motor", L"MOTOR_2", L"motor_10", L"Mo", L"\u00c9tat", L"\u00e9tat", L"zeta", L"_x", L"Z1",
                L"a", L"B"};
    SortNoCase(names);
    EXPECT_EQ(names, (Names{L"_x", L"a", L"B", L"Mo", L"Motor", L"motor", L"motor_10", L"MOTOR_2", L"Z1",
                            L"zeta", L"\u00c9tat", L"\u00e9tat"}));
    // The comparison is also used on its own, so it must agree with the order that the sort
    // produces.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), LessNoCase));
}

TEST(NewVariable, StringAsksForALengthAndOtherTypesForAnArray)
{
    // The fields are plain members. Writing one changes no control until the matching Apply method
    // is called, so the calls below follow the same pattern as the dialog's own events.
    CNewVarModel model;
    model.Open();
    EXPECT_EQ(model.type, L"BOOL");
    EXPECT_EQ(model.SizeLabel(), L"Array");
    EXPECT_EQ(model.elements, L"1");
    EXPECT_EQ(model.attribute, 0);
    EXPECT_FALSE(model.States().IsShown(CNewVarModel::IDC_LENGTH));

    // Written in lower case to show that the type name is recognised whatever its case.
    model.type = L"string";
    model.ApplyType();
    EXPECT_EQ(model.SizeLabel(), L"Length");
    EXPECT_EQ(model.length, L"31");
    EXPECT_TRUE(model.States().IsShown(CNewVarModel::IDC_LENGTH));
    EXPECT_FALSE(model.States().IsShown(CNewVarModel::IDC_ARRAY));
    EXPECT_FALSE(model.States().IsShown(CNewVarModel::IDC_ELEMENTS));

    // Ticked while the type is still STRING and the box is hidden; the state is kept and takes
    // effect again as soon as the type is INT.
    model.array = true;
    model.elements = L"7";
    model.type = L"INT";
    model.ApplyType();
    EXPECT_EQ(model.SizeLabel(), L"Array");
    EXPECT_TRUE(model.States().IsShown(CNewVarModel::IDC_ARRAY));
    EXPECT_TRUE(model.States().IsShown(CNewVarModel::IDC_ELEMENTS)) << "the box stays checked for INT";
    // Unticking the box also puts the element count back, here from 7 to 1, so a hidden count
    // cannot leak into the declaration.
    model.array = false;
    model.ApplyArray();
    EXPECT_FALSE(model.States().IsShown(CNewVarModel::IDC_ELEMENTS));
    EXPECT_EQ(model.elements, L"1");
}

TEST(NewVariable, MessagesInTheirOrderAndARefusedSizeKeepsTheDialogOpen)
{
    struct Case {
        const char* why;
        const wchar_t* name;
        const wchar_t* type;
        const wchar_t* elements;
        const wchar_t* length;
        const wchar_t* message;
        const wchar_t* caption;
    };
    // The first row lacks both name and type and only the name is reported. The size comes last
    // and depends on the type: STRING reads the length alone, other types the elements alone. The
    // elements are checked even though no row ticks the array box.
    const Case cases[] = {
        {"no name", L"", L"", L"1", L"", L"Variable name must be specified", L""},
        {"a bad name before the missing type", L"1x", L"", L"1", L"", L"Invalid variable name.", L""},
        {"a keyword", L"END_VAR", L"INT", L"1", L"", L"Invalid variable name.", L""},
        {"no type", L"Speed", L"", L"1", L"", L"Variable type is not indicated", L""},
        {"elements not a number", L"Speed", L"INT", L"x", L"", L"Illegal size of variable!", L"Error "},
        {"a STRING ignores the elements", L"Name", L"STRING", L"x", L"12", L"", L""},
        {"a STRING's length refused", L"Name", L"STRING", L"1", L"0", L"Illegal size of variable!", L"Error "},
        {"an INT ignores the length", L"Speed", L"INT", L"1", L"x", L"", L""},
    };
    for (const Case& c : cases) {
        // A new user for each row lets the box count start from zero.
        ScriptedUser user;
        CNewVarModel model;
        model.Open();
        model.name = c.name;
        model.type = c.type;
        model.elements = c.elements;
        model.length = c.length;
        const bool ok = model.Ok(user);
        EXPECT_EQ(ok, std::wstring(c.message).empty()) << c.why;
        if (ok)
            continue;
        ASSERT_EQ(user.boxes.size(), 1u) << c.why;
        EXPECT_EQ(user.boxes[0].text, c.message) << c.why;
        EXPECT_EQ(user.boxes[0].caption, c.caption) << c.why;
        EXPECT_EQ(user.boxes[0].flags, kMbOk | kMbIconError) << c.why;
        // Only the size check uses this caption, trailing space included. It runs after the name
        // has been handed to the variable, so the name is already there although Ok failed.
        if (std::wstring(c.caption) == L"Error ") {
            EXPECT_EQ(model.Variable().GetName(), c.name) << c.why << ": the name is set";
        }
    }
}

TEST(NewVariable, TheDeclaredVariable)
{
    ScriptedUser user;
    CNewVarModel model;
    model.Open();
    model.name = L"Speeds";
    model.type = L"INT";
    model.ApplyType();
    model.array = true;
    // With the box unticked ApplyArray resets the count to 1, so the count is entered after it.
    model.ApplyArray();
    model.elements = L"4";
    // The list position is not the stored attribute: entry 2 is stored as 1, and entry 1, used for
    // the text below, as 2. Passing the position straight through would swap RETAIN and CONSTANT.
    model.attribute = 2; // RETAIN
    ASSERT_TRUE(model.Ok(user));
    std::unique_ptr<CPlcVar> copy = model.TakeCopy();
    EXPECT_EQ(copy->GetName(), L"Speeds");
    EXPECT_EQ(copy->GetTypeClass(), 5);
    EXPECT_EQ(copy->GetNumElems(), 4);
    EXPECT_EQ(copy->GetAttribute(), 1);

    CNewVarModel text;
    text.Open();
    text.name = L"Label";
    text.type = L"STRING";
    text.ApplyType();
    text.length = L"40";
    text.attribute = 1; // CONSTANT
    ASSERT_TRUE(text.Ok(user));
    EXPECT_EQ(text.Variable().GetStringLen(), 40);
    // The 40 is the length of the string and must not turn into forty elements.
    EXPECT_FALSE(text.Variable().IsArray());
    EXPECT_EQ(text.Variable().GetAttribute(), 2);
}

// Fixture for the choosing dialogs. It fills the project and wraps the opening of a variable
// dialog, so that a test states only the initial value, the options, the type set and the page.
class Selection : public DialogProject {
protected:
    Selection() { FillProject(); }
    // The five options in order allow None, restrict to X-axis arrays, include parameters, and
    // offer On press and expressions. A null page name opens the dialog without a page, and
    // therefore without locals.
    CSelVarModel Open(const std::wstring& initial, SelVarOptions options, TypeSetKind set, const wchar_t* page = L"Main")
    {
        CSelVarModel model(initial, options, TypeSet(set), page ? pm.GetPage(page) : nullptr, &pm);
        model.Open(&widths);
        return model;
    }
    // Finds a filter by its source bits, since positions in the list are not part of what the
    // tests rely on. Here 1 stands for the page locals, 2 for the globals and 4 for the target. -1
    // means the filter is not offered.
    int Filter(const CSelVarModel& model, unsigned bits)
    {
        for (std::size_t i = 0; i < model.Filters().size(); ++i)
            if (model.Filters()[i].bits == bits)
                return int(i);
        return -1;
    }
    // Every character is 7 wide, so column widths can be worked out by hand and do not depend on
    // an installed font.
    CTextWidths widths{[](wchar_t) { return 7; }};
};
} // namespace

TEST_F(Selection, SourcesFiltersAndTheSortedList)
{
    CSelVarModel model = Open(L"Counter", {false, false, true, false, false}, TypeSetKind::AllElementary);
    EXPECT_EQ(model.Title(), L"Property definition");
    Names filters;
    for (const auto& filter : model.Filters())
        filters.push_back(filter.text);
    EXPECT_EQ(filters, (Names{L"Page locals", L"Global variables", L"Target", L"PLC application", L"Parameters",
                              L"PLC libraries", L"All"}))
        << "the second entry lists global variables";
    // Position 6 is "All", the last of the seven entries.
    EXPECT_EQ(model.SelectedFilter(), 6);
    EXPECT_EQ(model.SourceNames(CSelVarModel::PageLocals), (Names{L"LocalCount", L"LocalOn"}));
    EXPECT_EQ(model.SourceNames(CSelVarModel::Globals), (Names{L"Counter", L"Flag", L"Title", L"Samples", L"Level"}));
    EXPECT_EQ(model.SourceNames(CSelVarModel::Target), (Names{L"sysTick", L"sysRun"}));
    EXPECT_EQ(model.SourceNames(CSelVarModel::PlcApplication), (Names{L"Motor_On", L"sysTick", L"Name"}));
    EXPECT_EQ(model.SourceNames(CSelVarModel::Libraries), (Names{L"libMode"}));
    EXPECT_EQ(model.SourceNames(CSelVarModel::Parameters),
              (Names{L"@Drive.Speed", L"@Drive.Alarm", L"@Drive.Label", L"@Drive.Ratio"}));
    // 2 locals, 5 globals, 2 target, 3 application, 1 library and 4 parameters make 17. sysTick is
    // both in the target and in the application and is counted twice: equal names from different
    // sources are not merged.
    EXPECT_EQ(model.ShownVariables().size(), 17u);
    EXPECT_EQ(model.ShownVariables().front(), L"@Drive.Alarm");
    EXPECT_EQ(model.ShownVariables()[std::size_t(model.SelectedVariable())], L"Counter") << "the initial value";
    // The widest name has 12 characters, so the column is 84 plus the margin.
    EXPECT_EQ(model.ColumnWidth(), 7 * 12 + CSelVarModel::kColumnMargin) << "\"@Drive.Speed\" is the widest";
    EXPECT_FALSE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE)) << "\"All\" cannot add";

    // Counter is a global, so nothing is selected among the locals. The model still remembers it,
    // as the switch to the globals shows.
    model.ChooseFilter(Filter(model, 1));
    EXPECT_EQ(model.ShownVariables(), (Names{L"LocalCount", L"LocalOn"}));
    EXPECT_EQ(model.SelectedVariable(), -1);
    EXPECT_TRUE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE));
    model.ChooseFilter(Filter(model, 4));
    EXPECT_FALSE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE)) << "\"Target\" cannot add";
    model.ChooseFilter(Filter(model, 2));
    EXPECT_TRUE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE));
    EXPECT_GE(model.SelectedVariable(), 0) << "Counter is shown again";
}

TEST_F(Selection, TypeSetsAndTheXAxis)
{
    // The three names come from three sources: a parameter, an application variable and a global.
    // The type set applies to all of them alike.
    CSelVarModel strings = Open(L"", {true, false, true, false, false}, TypeSetKind::String);
    Names shown = strings.ShownVariables();
    EXPECT_EQ(shown, (Names{L"@Drive.Label", L"Name", L"Title"})) << "STRING variables and parameters only";

    // The second option changes the title as well as the content. It lets a BOOL array through, so
    // being an array is what counts here and not being a number.
    CSelVarModel axis = Open(L"", {true, true, true, false, false}, TypeSetKind::AllElementary);
    EXPECT_EQ(axis.Title(), L"X-axis data");
    EXPECT_EQ(axis.ShownVariables(), Names{L"Samples"}) << "arrays only: the BOOL array, no scalar, no parameter";

    // Samples shows that an array is accepted for its element type when the X-axis option is off.
    CSelVarModel booleans = Open(L"", {true, false, false, false, false}, TypeSetKind::Boolean, nullptr);
    EXPECT_EQ(booleans.ShownVariables(), (Names{L"Flag", L"Motor_On", L"Samples", L"sysRun"}))
        << "no page: no locals; no parameters without their option";
    // The source itself is empty, so the parameters are not merely hidden by the filter.
    EXPECT_EQ(booleans.SourceNames(CSelVarModel::Parameters), Names{});
}

TEST_F(Selection, ValueKindsFromTheInitialValue)
{
    // E2 is added before E1 so that the sorting by id can be seen.
    pm.GetPageCode().m_expressions.AddItem(L"E2", L"Flag AND sysRun", L"BOOL");
    pm.GetPageCode().m_expressions.AddItem(L"E1", L"NOT Flag", L"BOOL");
    struct Case {
        const char* why;
        const wchar_t* initial;
        SelVarOptions options;
        Kind kind;
        std::size_t values;
    };
    // The number of values follows from the options: None and Variable make 2; without None there
    // are True, False and Variable, 3; On press or an expression adds one, 4. A special text whose
    // option is off, such as "On press", is taken for a variable name.
    const Case cases[] = {
        {"\"*\" with None allowed", L"*", {true, false, false, false, false}, Kind::None, 2},
        {"\"*\" without it", L"*", {false, false, false, false, false}, Kind::True, 3},
        {"empty", L"", {false, false, false, false, false}, Kind::True, 3},
        {"a name with None allowed", L"Flag", {true, false, false, false, false}, Kind::Variable, 2},
        {"FALSE", L"FALSE", {false, false, false, false, false}, Kind::False, 3},
        {"On press without its option", L"On press", {false, false, false, false, false}, Kind::Variable, 3},
        {"On press with it", L"On press", {false, false, false, true, false}, Kind::OnPress, 4},
        {"an expression without its option", L"EXPR:E1", {false, false, false, false, false}, Kind::Variable, 3},
        {"an expression", L"EXPR:E1", {false, false, false, false, true}, Kind::Expression, 4},
    };
    for (const Case& c : cases) {
        CSelVarModel model = Open(c.initial, c.options, TypeSetKind::Boolean);
        EXPECT_EQ(model.Kind(), c.kind) << c.why;
        EXPECT_EQ(model.Values().size(), c.values) << c.why;
    }

    ScriptedUser user;
    CSelVarModel expression = Open(L"EXPR:E1", {false, false, false, false, true}, TypeSetKind::Boolean);
    ASSERT_EQ(expression.Expressions().size(), 2u);
    EXPECT_EQ(expression.Expressions()[0].id, L"E1") << "sorted by id";
    EXPECT_EQ(expression.SelectedExpression(), 0);
    EXPECT_EQ(expression.GroupCaption(), L"Expression Selection");
    EXPECT_FALSE(expression.States().IsShown(CSelVarModel::IDC_VARIABLES));
    EXPECT_TRUE(expression.States().IsShown(CSelVarModel::IDC_EXPRESSIONS));
    EXPECT_EQ(expression.FocusControl(), CSelVarModel::IDC_EXPRESSIONS);
    // Entry 1 is E2. The result carries the same EXPR: prefix that an initial value has, so it can
    // be passed back in when the dialog is opened again.
    expression.PickExpression(1);
    ASSERT_TRUE(expression.Ok(user));
    EXPECT_EQ(expression.Result(), L"EXPR:E2");
}

TEST_F(Selection, OkByKind)
{
    ScriptedUser user;
    // The name is in no list, so the kind is Variable but nothing is selected, and Ok has to
    // refuse instead of returning the unlisted name.
    CSelVarModel model = Open(L"Unknown", {true, false, false, true, true}, TypeSetKind::Boolean);
    ASSERT_EQ(model.Kind(), Kind::Variable);
    EXPECT_FALSE(model.Ok(user)) << "the initial value is not listed";
    EXPECT_EQ(user.Take(), Names{L"No variable selected"});
    EXPECT_EQ(user.boxes.size(), 0u);
    // The index refers to the list as filtered and sorted at this moment, which is why the result
    // is compared with the same list.
    model.PickVariable(1);
    ASSERT_TRUE(model.Ok(user));
    EXPECT_EQ(model.Result(), model.ShownVariables()[1]);

    // None is returned as "*", the text that is read back as None when it is the initial value.
    // Neither the list nor adding applies to it, so both controls are disabled.
    model.ChooseValue(0); // None
    ASSERT_TRUE(model.Ok(user));
    EXPECT_EQ(model.Result(), L"*");
    EXPECT_FALSE(model.States().IsEnabled(CSelVarModel::IDC_VARIABLES));
    EXPECT_FALSE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE));

    CSelVarModel expressionless = Open(L"", {false, false, false, true, true}, TypeSetKind::Boolean);
    // The entry is looked up by kind because its position shifts with the options.
    for (std::size_t i = 0; i < expressionless.Values().size(); ++i)
        if (expressionless.Values()[i].kind == Kind::Expression)
            expressionless.ChooseValue(int(i));
    EXPECT_FALSE(expressionless.Ok(user));
    EXPECT_EQ(user.Take(), Names{L"No expression selected"});
    for (std::size_t i = 0; i < expressionless.Values().size(); ++i)
        if (expressionless.Values()[i].kind == Kind::OnPress)
            expressionless.ChooseValue(int(i));
    // On press needs no selection, so Ok succeeds although no variable or expression has been
    // picked.
    ASSERT_TRUE(expressionless.Ok(user));
    EXPECT_EQ(expressionless.Result(), L"On press");
}

TEST_F(Selection, AddVariableDeclaresThroughTheMainWindowAndListsAtOnce)
{
    ScriptedUser user;
    int refreshes = 0;
    SelectionHost host;
    // The main window's answer to WM_HMI_NEW_VARIABLE: the new-variable dialog, confirmed with Speed INT.
    host.newVariable = [&] {
        // The dialog lives only inside this call, so the declared variable is passed on as an
        // owned copy. A null pointer tells the caller that the dialog was cancelled.
        CNewVarModel declare;
        declare.Open();
        declare.name = L"Speed";
        declare.type = L"INT";
        declare.ApplyType();
        return declare.Ok(user) ? declare.TakeCopy() : nullptr;
    };
    host.refreshVariables = [&] { ++refreshes; };

    CSelVarModel model = Open(L"", {true, false, true, false, false}, TypeSetKind::AllElementary);
    // Adding is enabled only while the kind is Variable, so the kind is chosen before the filter.
    model.ChooseValue(1); // Variable
    // The filter also decides where a new variable goes: here into the globals, further down into
    // the locals of the page.
    model.ChooseFilter(Filter(model, 2));
    ASSERT_TRUE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE));
    // AddVariable asks the host for the declaration, puts it into the source of the chosen filter,
    // marks the project modified, has the main window refreshed, and lists and selects the new
    // name. The checks below follow that chain.
    model.AddVariable(host, user);
    EXPECT_NE(std::find(model.ShownVariables().begin(), model.ShownVariables().end(), L"Speed"),
              model.ShownVariables().end());
    EXPECT_NE(pm.GetGlobalVar(L"Speed"), nullptr);
    EXPECT_TRUE(pm.IsModified());
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(model.Ok(user));
    EXPECT_EQ(model.Result(), L"Speed") << "the new variable is chosen";

    // The same name again is refused; the project keeps one Speed.
    pm.SetModifiedFlag(false);
    // The host returns a second Speed. It must be refused before the project is touched, which is
    // why the modified flag was cleared first.
    model.AddVariable(host, user);
    EXPECT_EQ(user.Take(), Names{L"A variable already exists with the same name"});
    EXPECT_FALSE(pm.IsModified());
    EXPECT_EQ(std::count(model.ShownVariables().begin(), model.ShownVariables().end(), L"Speed"), 1);

    // Into the page's locals.
    host.newVariable = [] { return std::make_unique<CPlcVar>(L"LocalSpeed", L"INT"); };
    // From here on the same button declares into the page given to the dialog, Main.
    model.ChooseFilter(Filter(model, 1));
    model.AddVariable(host, user);
    EXPECT_NE(pm.GetLocalVar(L"Main", L"LocalSpeed"), nullptr);
    EXPECT_EQ(model.ShownVariables(), (Names{L"LocalCount", L"LocalOn", L"LocalSpeed"}));

    // Cancelled: nothing happens.
    host.newVariable = [] { return std::unique_ptr<CPlcVar>(); };
    pm.SetModifiedFlag(false);
    model.AddVariable(host, user);
    EXPECT_FALSE(pm.IsModified());
    // One refresh for Speed and one for LocalSpeed; the refused duplicate and the cancelled dialog
    // cause none.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(Selection, TheFrameSetsLocalsCannotBeAddedTo)
{
    // Built by hand and not part of the project, since only its kind matters for this case.
    CPageCodeWnd frameset;
    frameset.m_kind = PAGEOBJ_FRAMESET;
    CSelVarModel model(L"", {true, false, false, false, false}, TypeSet(TypeSetKind::Integer), &frameset, &pm);
    // No text widths are needed: with nothing listed there is nothing to measure, and a fixed
    // width is used.
    model.Open(nullptr);
    model.ChooseValue(1);
    // Entry 0 is the page locals. With an ordinary page this filter allows adding, so the disabled
    // button comes from the frameset.
    model.ChooseFilter(0);
    EXPECT_FALSE(model.States().IsEnabled(CSelVarModel::IDC_ADD_VARIABLE));
    EXPECT_EQ(model.ColumnWidth(), CSelVarModel::kEmptyColumnWidth) << "an empty list";
}

TEST_F(Selection, Procedures)
{
    // A null page makes the procedure global. The globals are created out of order to show the
    // sorting.
    pm.CreateEventW(L"Main", L"OnMainLoad");
    pm.CreateEventW(nullptr, L"GlobalTimer");
    pm.CreateEventW(nullptr, L"AfterAll");
    SelectionHost host;
    int globalsInserted = 0;
    std::vector<std::wstring> pageProcedures;
    // The callback returns nothing, so the model has to find the new procedure by listing the
    // project's procedures again.
    host.insertGlobalProcedure = [&] {
        ++globalsInserted;
        pm.CreateEventW(nullptr, L"NewGlobal");
    };
    host.newPageProcedure = [&](const std::wstring& page) {
        pageProcedures.push_back(page);
        // Only the first call creates something; the second one acts as if the user had cancelled
        // the name.
        if (pageProcedures.size() == 1)
            pm.CreateEventW(page.c_str(), L"OnMainShow");
    };

    // The third argument limits the choice to global procedures. Here it is off, so the page's own
    // procedures are listed too.
    CSelEventModel all(&pm, L"Main", false, L"GlobalTimer");
    all.Open();
    EXPECT_EQ(all.ShownProcedures(), (Names{L"AfterAll", L"GlobalTimer", L"OnMainLoad"}));
    EXPECT_EQ(all.SelectedProcedure(), 1);
    EXPECT_FALSE(all.States().IsEnabled(CSelEventModel::IDC_ADD)) << "\"All\"";
    all.ChooseFilter(1);
    EXPECT_EQ(all.ShownProcedures(), Names{L"OnMainLoad"});
    EXPECT_TRUE(all.States().IsEnabled(CSelEventModel::IDC_ADD));
    // Under filter 1 Add goes to the page callback with the name of the page; under filter 2 it
    // goes to the global one.
    all.Add(host);
    EXPECT_EQ(pageProcedures, Names{L"Main"});
    EXPECT_EQ(all.ShownProcedures(), (Names{L"OnMainLoad", L"OnMainShow"}));
    EXPECT_EQ(all.SelectedProcedure(), 1) << "the new page procedure is chosen";
    // A second Add whose name was cancelled makes nothing: the choice stays.
    all.PickProcedure(0);
    // The list comes back unchanged, so the model must not move the selection to some other entry.
    all.Add(host);
    EXPECT_EQ(pageProcedures.size(), 2u);
    EXPECT_EQ(all.SelectedProcedure(), 0);
    all.ChooseFilter(2);
    all.Add(host);
    EXPECT_EQ(globalsInserted, 1);
    EXPECT_EQ(all.ShownProcedures(), (Names{L"AfterAll", L"GlobalTimer", L"NewGlobal"})) << "listed again";
    EXPECT_EQ(all.SelectedProcedure(), 2) << "the new global procedure is chosen";
    all.Ok();
    EXPECT_EQ(all.Procedure(), L"NewGlobal");

    // With the limit on, the filter is fixed to the globals and its control is disabled.
    CSelEventModel global(&pm, L"", true, L"");
    global.Open();
    EXPECT_EQ(global.SelectedFilter(), 2);
    EXPECT_FALSE(global.States().IsEnabled(CSelEventModel::IDC_FILTER));
    global.Ok();
    EXPECT_EQ(global.Procedure(), L"") << "nothing selected";

    // Local procedures without a page cannot be added.
    CSelEventModel pageless(&pm, L"", false, L"");
    // Without a page there is nowhere to put a local procedure, so its filter shows nothing and
    // adding is disabled, while the same filter allows it for Main.
    pageless.Open();
    pageless.ChooseFilter(1);
    EXPECT_TRUE(pageless.ShownProcedures().empty());
    EXPECT_FALSE(pageless.States().IsEnabled(CSelEventModel::IDC_ADD));
}

TEST_F(Selection, ResourceStringsAndTypes)
{
    CResStringSelModel none(&pm);
    none.Open();
    EXPECT_TRUE(none.Rows().empty());
    EXPECT_FALSE(none.Ok()) << "OK without strings does nothing";

    ASSERT_TRUE(pm.AddLanguage(0, L"English"));
    ASSERT_TRUE(pm.AddLanguage(1, L"Deutsch"));
    ASSERT_TRUE(pm.SetCurrLang(L"Deutsch"));
    pm.SetString(0, L"Stop", L"Stop");
    pm.SetString(1, L"Stop", L"Halt");
    // Go is set in one language only and still gets a row. It is also entered last but listed
    // first, as the rows are sorted by id.
    pm.SetString(1, L"Go", L"Los");
    CResStringSelModel strings(&pm);
    strings.Open();
    ASSERT_EQ(strings.Rows().size(), 2u);
    EXPECT_EQ(strings.Rows()[0].id, L"Go");
    EXPECT_EQ(strings.Rows()[1].text, L"Halt") << "the current language's text";
    // Having rows is not enough: until one is picked, Ok refuses.
    EXPECT_FALSE(strings.Ok());
    strings.Pick(1);
    ASSERT_TRUE(strings.Ok());
    // The id is returned, not the text Halt that the row displays, so the choice holds for every
    // language.
    EXPECT_EQ(strings.StringId(), L"Stop");

    // The given name need not be complete or match in case. UDINT, UINT and USINT all begin with
    // "u", and the first in sorted order is selected.
    CVarTypesModel types(&pm, L"u");
    types.Open();
    EXPECT_EQ(types.Types(), (Names{L"BOOL", L"BYTE", L"DINT", L"DWORD", L"INT", L"REAL", L"SINT", L"STRING",
                                    L"UDINT", L"UINT", L"USINT", L"WORD"}));
    EXPECT_EQ(types.Types()[std::size_t(types.Selected())], L"UDINT") << "the first beginning with the name";
    // Counting from 0, entry 7 is STRING.
    types.Pick(7);
    types.Ok();
    EXPECT_EQ(types.Type(), L"STRING");
}

TEST(SelectionWithoutManager, EmptyListsAndInternalErrors)
{
    InternalErrors errors;
    CResStringSelModel strings(nullptr);
    strings.Open();
    EXPECT_TRUE(strings.Rows().empty());
    // This dialog accepts a missing page and a missing manager without a report, so the single
    // entry expected below comes from the string dialog.
    CSelVarModel variables(L"", {}, TypeSet(TypeSetKind::Boolean), nullptr, nullptr);
    variables.Open(nullptr);
    EXPECT_TRUE(variables.ShownVariables().empty());
    EXPECT_EQ(errors.reports, std::vector<std::string>{"DlgResStringSel.cpp:52"});
}
