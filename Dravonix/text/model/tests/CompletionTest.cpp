// Completion headless over a small project shaped like the example: a program with a ramp block instance, a
// structured axis and an enumeration; a block hierarchy with methods; a function of two parameters.
#include <gtest/gtest.h>

#include <memory>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "text/model/Completion.h"

namespace {

// The class set here and the list passed to AddVariable are separate settings, so callers have to
// give both and keep them matching.
CPlcVar* Var(const std::wstring& name, const std::wstring& type, std::uint32_t varClass = VARCLASS_LOCAL)
{
    auto* var = new CPlcVar(name, type);
    var->SetClass(varClass);
    return var;
}

// Stands in for the editor. Only the scope object matters to these tests; insertion and display do
// nothing, because the results are read from the list itself.
struct Host : CAutoCompleteInterface {
    CPlcObject* scope = nullptr;
    void InsertCompletion(const std::wstring&, int) override {}
    CPlcObject* GetScopeObject() override { return scope; }
    CPlcObject* GetEditedObject() override { return scope; }
    void ShowCompletion(int) override {}
    void DeleteCharBefore() override {}
};

// Gives each test its own project and a completion list over it. Tests choose the place of the
// caret by setting the host's scope, then go through Complete, which joins the context extraction
// and the opening of the list as one step.
class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldCase = CPlcObject::GetCaseSensitivity();
        // The setting is shared by the whole process, hence the saved value that TearDown puts
        // back.
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        auto* ramp = new CPlcFunctionBlock(L"Ramp");
        ramp->AddVariable(Var(L"target", L"INT", VARCLASS_INPUT), PLCVARLIST_INPUT);
        ramp->AddVariable(Var(L"stepSize", L"INT", VARCLASS_INPUT), PLCVARLIST_INPUT);
        ramp->AddVariable(Var(L"value", L"INT", VARCLASS_OUTPUT), PLCVARLIST_OUTPUT);
        ramp->AddVariable(Var(L"done", L"BOOL", VARCLASS_OUTPUT), PLCVARLIST_OUTPUT);
        // A local, there to show that completion from outside the block leaves it out.
        ramp->AddVariable(Var(L"state", L"INT"), PLCVARLIST_LOCAL);
        auto* base = new CPlcFunctionBlock(L"Base");
        base->AddMethod(new CPlcMethod(L"Reset"));
        base->AddVariable(Var(L"speed", L"INT", VARCLASS_INPUT), PLCVARLIST_INPUT);
        auto* derived = new CPlcFunctionBlock(L"Derived");
        // The base is given by name, so "Base" has to be in the same project for inherited methods
        // to be found.
        derived->SetBaseName(L"Base");
        derived->AddMethod(new CPlcMethod(L"Run"));
        derived->AddMethod(new CPlcMethod(L"Stop"));
        derived->AddVariable(Var(L"level", L"INT", VARCLASS_INPUT), PLCVARLIST_INPUT);
        // Serves as the scope for the "this." and "super." checks, which need a caret inside a
        // method.
        method = static_cast<CPlcMethod*>(derived->GetMethods()[0]);
        auto* axis = new CPlcStruct(L"Axis");
        // Members are added out of alphabetical order, so the expected lists also prove the
        // sorting.
        axis->AddMember(Var(L"position", L"INT"));
        axis->AddMember(Var(L"speed", L"INT"));
        axis->AddMember(Var(L"enabled", L"BOOL"));
        auto* mode = new CPlcEnum(L"BeltMode");
        mode->AddElement(L"Stopped", 0);
        mode->AddElement(L"Running", 1);
        auto* limit = new CPlcFunction(L"Limit");
        // Appears as the leading INT of the call tip.
        limit->SetReturnType(L"INT");
        limit->AddVariable(Var(L"low", L"INT", VARCLASS_INPUT), PLCVARLIST_INPUT);
        limit->AddVariable(Var(L"high", L"REAL", VARCLASS_INPUT), PLCVARLIST_INPUT);
        program = new CPlcProgram(L"BeltControl");
        program->AddVariable(Var(L"accel", L"Ramp"), PLCVARLIST_LOCAL);
        program->AddVariable(Var(L"beltAxis", L"Axis"), PLCVARLIST_LOCAL);
        // Shares its first letter with "accel", so a single "a" would fit both while "acc" fits
        // one.
        program->AddVariable(Var(L"alongNameOfMoreThanTwentyFour", L"INT"), PLCVARLIST_LOCAL);
        // The element type is spelled out because the pointers are of different classes and a
        // plain braced list could not deduce one.
        for (CPlcObject* object : std::initializer_list<CPlcObject*>{ramp, base, derived, axis, mode, limit, program})
            module->AddObject(object);
        manager.SetMainModule(std::move(module));
        list = std::make_unique<CCompletionList>(&manager);
        host.scope = program;
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_oldCase); }

    // Rows of a completion started as a text view starts it: the context before the caret, the typed word.
    std::vector<std::wstring> Complete(const std::wstring& text, int kind, int* result = nullptr)
    {
        // For symbols the context ends where the typed word begins: "x := acc" splits at 5 into "x
        // := " and "acc". The other kinds are started by a character just typed, so their context
        // is the whole text and the word is empty.
        int start = kind == kComplSymbols ? CompletionWordStart(text, int(text.size())) : int(text.size());
        std::wstring word = kind == kComplSymbols ? text.substr(std::size_t(start)) : L"";
        std::wstring expression;
        int index = 0;
        // A refused context never reaches Open. The -2 is this helper's own mark, apart from the
        // values the tests expect from Open: -1 for a call tip, 0 for nothing to show, otherwise 1
        // for a single row.
        if (!ExtractCompletionContext(text, start, kind, expression, index)) {
            if (result)
                *result = -2;
            return {};
        }
        const int r = list->Open(host, expression, word, kind, index);
        if (result)
            *result = r;
        std::vector<std::wstring> names;
        for (const auto& row : list->Rows())
            names.push_back(row.name);
        return names;
    }

    // Declared before the list, which holds its address, so that it is destroyed after it.
    CPrjManager manager{L"/opt/dravonix", L"/tmp/qe"};
    std::unique_ptr<CCompletionList> list;
    Host host;
    CPlcProgram* program = nullptr;
    CPlcMethod* method = nullptr;
    bool m_oldCase = false;
};

using Names = std::vector<std::wstring>;

TEST(CompletionContext, ExtractionTable)
{
    // The index counts the commas of the innermost call still open: in "f(g(1), " the inner call
    // is closed, so the one comma belongs to f and gives 1. A subscript is dropped from the
    // expression, "^" is kept, and a semicolon ends the search to the left.
    struct Row {
        const wchar_t* text;
        int kind;
        bool ok;
        const wchar_t* expression;
        int index;
    } rows[] = {
        {L"a.b.", kComplMembers, true, L"a.b", 0},
        {L"x := fb1(x, y", kComplCall, true, L"fb1", 1},
        {L"Limit (", kComplCall, true, L"Limit", 0},
        {L"f(g(1), ", kComplCall, true, L"f", 1},
        {L"COLORS#", kComplEnum, true, L"COLORS", 0},
        {L"arr[", kComplSymbols, true, L"", 0},
        {L"arr[i]", kComplSymbols, false, L"", 0},
        {L"a[i].", kComplMembers, true, L"a", 0},
        {L"x := a; b.", kComplMembers, true, L"b", 0},
        {L"a; ", kComplSymbols, true, L"", 0},
        {L"x := p^.", kComplMembers, true, L"p^", 0},
    };
    for (const Row& row : rows) {
        // Both outputs start with values no row expects, so an accepted context that leaves one
        // unset fails the comparison.
        std::wstring expression = L"?";
        int index = -1;
        const std::wstring text = row.text;
        EXPECT_EQ(ExtractCompletionContext(text, int(text.size()), row.kind, expression, index), row.ok) << text;
        if (row.ok) {
            EXPECT_EQ(expression, row.expression) << text;
            EXPECT_EQ(index, row.index) << text;
        }
    }
}

TEST(CompletionContext, TriggerTable)
{
    // Kind 0 means that the key starts nothing. The mask can switch single triggers off: "." gives
    // the members with 0xFFFF and nothing with 1. With Ctrl a blank asks for symbols, with Shift
    // as well for the call, and alone for nothing.
    struct Row {
        int c;
        bool ctrl, shift;
        unsigned mask;
        int kind;
    } rows[] = {
        {' ', true, false, 0xFFFF, kComplSymbols},   {kPeriodKeyCode, true, false, 0xFFFF, kComplSymbols},
        {'.', false, false, 0xFFFF, kComplMembers},  {'.', false, false, 1, 0},
        {'(', false, false, 0xFFFF, kComplCall},     {',', false, false, 11, 0},
        {' ', true, true, 0xFFFF, kComplCall},       {'#', false, false, 0xFFFF, kComplEnum},
        {'#', false, false, 7, 0},                   {'a', false, false, 0xFFFF, 0},
        {' ', false, false, 0xFFFF, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetCompletionTrigger(row.c, row.ctrl, row.shift, row.mask), row.kind) << row.c;
}

TEST_F(CompletionTest, MembersPinsEnumsAndThisSuper)
{
    // "." after a structured variable lists its members without a selection.
    EXPECT_EQ(Complete(L"beltAxis.", kComplMembers), (Names{L"enabled", L"position", L"speed"}));
    EXPECT_EQ(list->Selection(), -1);
    // Without a selected row there is no text to insert.
    EXPECT_EQ(list->InsertText(), L"");
    // A block instance offers its inputs and outputs, not its locals.
    EXPECT_EQ(Complete(L"accel.", kComplMembers), (Names{L"done", L"stepSize", L"target", L"value"}));
    // Calling an instance lists its pins, while calling the function Limit shows a tip instead of
    // rows.
    EXPECT_EQ(Complete(L"accel(", kComplCall), (Names{L"done", L"stepSize", L"target", L"value"}));
    EXPECT_EQ(list->OnChar(L' '), CCompletionList::KeyAction::Forward); // a blank keeps a pin list open
    EXPECT_EQ(Complete(L"BeltMode#", kComplEnum), (Names{L"Running", L"Stopped"}));
    // An unknown name still has a valid context; it is Open that finds no rows.
    EXPECT_EQ(Complete(L"nothing.", kComplMembers), Names{});

    // "this." in a method: the block's methods only; "super.": the base block's own.
    host.scope = method;
    // Methods only (inherited ones too), no inputs.
    EXPECT_EQ(Complete(L"this.", kComplMembers), (Names{L"Reset", L"Run", L"Stop"}));
    // The scope is a method of Derived, so this leads to Base: its method Reset is offered, its
    // input speed is not.
    EXPECT_EQ(Complete(L"SUPER.", kComplMembers), (Names{L"Reset"}));
    host.scope = program;
    // Starts at a value that is not expected, so the 0 below must have been written by the call.
    int result = 5;
    EXPECT_EQ(Complete(L"this.", kComplMembers, &result), Names{});
    // A program has no "this": the context is accepted, but there is nothing to show.
    EXPECT_EQ(result, 0);
}

TEST_F(CompletionTest, CallTipMarksTheCurrentParameter)
{
    int result = 0;
    EXPECT_EQ(Complete(L"x := Limit(a, ", kComplCall, &result), Names{});
    // No rows, only a tip, is reported as -1.
    EXPECT_EQ(result, -1);
    // One comma before the caret puts the caret in the second parameter, which is the one set in
    // bold.
    EXPECT_EQ(list->CallTip(), L"INT Limit( INT low, <b>REAL high</b> )");
    Complete(L"x := Limit(", kComplCall, &result);
    // Directly after the parenthesis the index is 0, so the mark moves to the first parameter.
    EXPECT_EQ(list->CallTip(), L"INT Limit( <b>INT low</b>, REAL high )");
}

TEST_F(CompletionTest, SymbolsFilterAndOneMatch)
{
    // Ctrl+Space on a word with one match: one row (the view inserts it at once); after "[" the whole scope.
    int result = 0;
    // The typed "acc" filters the rows when the list opens, unlike characters typed later, which
    // only move the selection.
    EXPECT_EQ(Complete(L"x := acc", kComplSymbols, &result), Names{L"accel"});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(list->Selection(), 0);
    const Names all = Complete(L"x := arr[", kComplSymbols, &result);
    // The program's three variables are the least that must appear; the test leaves room for other
    // names in scope.
    EXPECT_GE(all.size(), 3u);
    EXPECT_NE(std::find(all.begin(), all.end(), L"beltAxis"), all.end());
    Complete(L"arr[i]", kComplSymbols, &result);
    // The -2 comes from Complete: a closed subscript is no place for a symbol, so the list is not
    // opened again.
    EXPECT_EQ(result, -2);

    // Typing selects the first row beginning with the typed word; rows are never removed.
    Complete(L"x := ", kComplSymbols, &result);
    // Kept to show further down that typing leaves the rows alone.
    const std::size_t rows = list->Rows().size();
    EXPECT_EQ(list->OnChar(L'b'), CCompletionList::KeyAction::Forward);
    EXPECT_EQ(list->OnChar(L'e'), CCompletionList::KeyAction::Forward);
    EXPECT_EQ(list->InsertText(), L"beltAxis");
    // The typed word is now "beq", which begins no row, so the selection goes while the list stays
    // open.
    EXPECT_EQ(list->OnChar(L'q'), CCompletionList::KeyAction::Forward);
    EXPECT_EQ(list->Selection(), -1);
    EXPECT_EQ(list->Rows().size(), rows);
    // Character 8 is Backspace: the word shrinks to "be" and the selection returns.
    EXPECT_EQ(list->OnChar(8), CCompletionList::KeyAction::Forward);
    EXPECT_EQ(list->InsertText(), L"beltAxis");
    EXPECT_EQ(list->OnChar(8), CCompletionList::KeyAction::Forward);
    // After this the typed word is empty, so the next Backspace would reach text from before the
    // list opened, and it closes.
    EXPECT_EQ(list->OnChar(8), CCompletionList::KeyAction::Forward);
    EXPECT_EQ(list->OnChar(8), CCompletionList::KeyAction::CloseNoInsert); // nothing typed since it opened
    // OnChar only answers what the view should do, so the test can go on with the same list after
    // a closing answer. Enter (13) inserts and is swallowed, ";" inserts and is passed on to the
    // text, Escape (27) closes without inserting.
    EXPECT_EQ(list->OnChar(13), CCompletionList::KeyAction::CloseInsert);
    EXPECT_EQ(list->OnChar(L';'), CCompletionList::KeyAction::CloseInsertForward);
    EXPECT_EQ(list->OnChar(27), CCompletionList::KeyAction::CloseNoInsert);
}

TEST_F(CompletionTest, TipsAndIcons)
{
    Complete(L"accel.", kComplMembers);
    // A member list opens without a selection, so a row has to be picked before it has a tip. Row
    // 0 is "done", a BOOL output, and row 1 is "stepSize".
    list->Select(0);
    EXPECT_EQ(list->SelectedTip(), L"BOOL");
    EXPECT_EQ(list->Rows()[0].icon, 6); // an output
    EXPECT_EQ(list->Rows()[1].icon, 5); // an input
    // Belongs to no project: the icon follows from the object's own attribute.
    CPlcVar constant(L"c", L"INT");
    constant.SetAttribute(ATTVAR_CONSTANT);
    EXPECT_EQ(GetCompletionIcon(&constant), 9);
    EXPECT_EQ(GetCompletionIcon(method), 11);
}

TEST(CompletionPlacement, BelowAboveAndWidth)
{
    // Enough room below: under the caret line; near the bottom: above; names over 24 characters: 30 wide.
    CompletionPlacement below = PlaceCompletionList(10, 20, 5, 3, 8, 16, 800, 600);
    EXPECT_FALSE(below.above);
    EXPECT_EQ(below.y, 20);
    EXPECT_EQ(below.rows, 4);
    // Six characters more than the longest name: 5 + 6 = 11, at 8 pixels each.
    EXPECT_EQ(below.width, 11 * 8);
    EXPECT_EQ(below.horizontalExtent, 0);
    CompletionPlacement above = PlaceCompletionList(10, 580, 5, 20, 8, 16, 800, 600);
    EXPECT_TRUE(above.above);
    // Twenty items are cut to ten rows, 160 pixels high; the top edge then lies at 580 - 168 =
    // 412.
    EXPECT_EQ(above.rows, 10);
    EXPECT_EQ(above.y, 580 - (8 + 160));
    CompletionPlacement wide = PlaceCompletionList(790, 20, 25, 3, 8, 16, 800, 600);
    EXPECT_EQ(wide.width, 30 * 8);
    // The scroll extent follows the name, 25 + 6 = 31 characters, one more than the 30 that are
    // visible, so the list can be scrolled sideways.
    EXPECT_EQ(wide.horizontalExtent, 31 * 8);
    // At 790 a width of 240 would pass the right edge, so the list moves left to 560.
    EXPECT_EQ(wide.x, 800 - 240);
}

} // namespace

// Each part is a piece of text with a flag for bold. In the accepted cases the tags themselves
// vanish from the text; otherwise they stay in it as ordinary characters.
TEST(CompletionTip, MarkupSplitTable)
{
    using Parts = std::vector<std::pair<std::wstring, bool>>;
    // Empty text gives no part at all, not one empty part.
    EXPECT_EQ(SplitTipMarkup(L""), Parts{});
    EXPECT_EQ(SplitTipMarkup(L"plain"), (Parts{{L"plain", false}}));
    EXPECT_EQ(SplitTipMarkup(L"f( <b>INT a</b>, INT b )"),
              (Parts{{L"f( ", false}, {L"INT a", true}, {L", INT b )", false}}));
    // An opening tag without its close is no markup: the tags show as written.
    EXPECT_EQ(SplitTipMarkup(L"<b>open"), (Parts{{L"<b>open", false}}));
    EXPECT_EQ(SplitTipMarkup(L"x</b> y<b>"), (Parts{{L"x</b> y<b>", false}}));
    // Of several runs only the first is bold; the later tags stay visible.
    EXPECT_EQ(SplitTipMarkup(L"f(<b>a</b>, <b>b</b>)"),
              (Parts{{L"f(", false}, {L"a", true}, {L", <b>b</b>)", false}}));
    // An empty bold run leaves no part, and the plain pieces on either side stay separate.
    EXPECT_EQ(SplitTipMarkup(L"a<b></b>b"), (Parts{{L"a", false}, {L"b", false}}));
}
