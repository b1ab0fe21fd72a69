// The object dialogs' rules without a display: the constant's type, the name checks and their messages, the
// label list's choice, the variable name's base, the screen clamp, which pins can be negated, the insertion's
// dispatch by object kind and the drop's variable kind.
#include <gtest/gtest.h>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/languages/FBDDialogRules.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace fbddlg;

TEST(FBDDialogRules, ConstantTypeFromItsText)
{
    struct Case {
        const wchar_t* text;
        ConstType type;
        bool isTrue;
    } cases[] = {
        {L"16#FF", ConstType::Hex, false},    {L"2#1010", ConstType::Binary, false},
        {L"8#17", ConstType::Octal, false},   {L"1.5", ConstType::Decimal, false},
        {L"42", ConstType::Decimal, false},   {L"-5", ConstType::Boolean, false},
        {L"TRUE", ConstType::Boolean, true},  {L"FALSE", ConstType::Boolean, false},
        {L"true", ConstType::Boolean, false}, {L"T#5s", ConstType::Boolean, false},
        {L"t#5s", ConstType::None, false},    {L"", ConstType::Decimal, false},
    };
    for (const Case& c : cases) {
        const ConstChoice choice = ConstTypeOfText(c.text);
        EXPECT_EQ(choice.type, c.type) << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(choice.isTrue, c.isTrue) << std::string(c.text, c.text + wcslen(c.text));
    }
    // The separator is the dialog's: with ',' a point is a letter.
    EXPECT_EQ(ConstTypeOfText(L"1,5", L',').type, ConstType::Decimal);
    EXPECT_EQ(ConstTypeOfText(L"1.5", L',').type, ConstType::Boolean);
}

TEST(FBDDialogRules, TypeButtonsGiveTheirTexts)
{
    int none = -1, isFalse = 0, isTrue = 1;
    EXPECT_EQ(ConstTextOfType(ConstType::Hex, none), L"16#");
    EXPECT_EQ(ConstTextOfType(ConstType::Binary, none), L"2#");
    EXPECT_EQ(ConstTextOfType(ConstType::Octal, none), L"8#");
    EXPECT_EQ(ConstTextOfType(ConstType::Decimal, none), L"");
    // Boolean with no bool radio chosen: TRUE, and True becomes the chosen one.
    EXPECT_EQ(ConstTextOfType(ConstType::Boolean, none), L"TRUE");
    EXPECT_EQ(none, 1);
    EXPECT_EQ(ConstTextOfType(ConstType::Boolean, isFalse), L"FALSE");
    EXPECT_EQ(ConstTextOfType(ConstType::Boolean, isTrue), L"TRUE");
}

TEST(FBDDialogRules, ChecksAnswerTheirMessages)
{
    const auto any = [](const std::wstring&) { return true; };
    const auto none = [](const std::wstring&) { return false; };
    EXPECT_EQ(CheckConstant(L"", any), kInvalidConstant);
    EXPECT_EQ(CheckConstant(L"16#FF", none), kInvalidConstant);
    EXPECT_EQ(CheckConstant(L"16#FF", any), 0u);
    // Instance names: a local of the same type is accepted, of another type refused.
    EXPECT_FALSE(CheckInstanceName(L"timer1", false));
    const Refusal other = CheckInstanceName(L"timer1", true);
    EXPECT_EQ(other.text, kInstanceInUse);
    EXPECT_EQ(other.caption, kInvalidInstanceName);
    const Refusal bad = CheckInstanceName(L"1timer", false);
    EXPECT_EQ(bad.text, kInvalidInstanceName);
    EXPECT_EQ(bad.caption, kError);
    // Block properties: empty, changed to another type's local, not a name, unchanged accepted.
    EXPECT_EQ(CheckPropInstanceName(L"", L"a", false, false).text, kInstanceNotDefined);
    EXPECT_EQ(CheckPropInstanceName(L"b", L"a", true, false).text, kInstanceInUse);
    EXPECT_EQ(CheckPropInstanceName(L"a.b", L"a", false, false).text, kInvalidInstanceName);
    EXPECT_FALSE(CheckPropInstanceName(L"a.b", L"x", false, true));
    EXPECT_FALSE(CheckPropInstanceName(L"a", L"a", false, false));
    // Labels: a jump needs a name; a network label may be empty.
    EXPECT_EQ(CheckJumpLabel(L""), kInvalidCharacter);
    EXPECT_EQ(CheckJumpLabel(L"a b"), kInvalidCharacter);
    EXPECT_EQ(CheckJumpLabel(L"Loop"), 0u);
    EXPECT_EQ(CheckNetworkLabel(L""), 0u);
    EXPECT_EQ(CheckNetworkLabel(L"Start"), 0u);
    EXPECT_EQ(CheckNetworkLabel(L"9x"), kInvalidName);
    EXPECT_EQ(CheckExpression(L""), kInvalidExpression);
    EXPECT_EQ(CheckExpression(L"a + 1"), 0u);
    // Variable names: references with members and subscripts; blanks go first.
    EXPECT_EQ(CheckVarName(RemoveBlanks(L"A . B [1]")), 0u);
    EXPECT_EQ(RemoveBlanks(L" A .B[ 1] "), L"A.B[1]");
    EXPECT_EQ(CheckVarName(L"A..B"), kInvalidName);
    EXPECT_EQ(VarBaseName(L"A.B[1]"), L"A");
    EXPECT_EQ(VarBaseName(L"arr[i.j].x"), L"arr");
    EXPECT_EQ(VarBaseName(L"plain"), L"plain");
}

TEST(FBDDialogRules, LabelListSelectsTheFirstCaseInsensitivePrefix)
{
    const std::vector<std::wstring> sorted = SortedLabels({L"Loop", L"", L"end", L"LOOP2", L"Alarm"});
    ASSERT_EQ(sorted, (std::vector<std::wstring>{L"Alarm", L"end", L"Loop", L"LOOP2"}));
    EXPECT_EQ(FirstLabelWithPrefix(sorted, L"lo"), 2);
    EXPECT_EQ(FirstLabelWithPrefix(sorted, L"LOOP2"), 3);
    EXPECT_EQ(FirstLabelWithPrefix(sorted, L"E"), 1);
    EXPECT_EQ(FirstLabelWithPrefix(sorted, L"x"), -1);
    EXPECT_EQ(FirstLabelWithPrefix(sorted, L""), 0);
}

TEST(FBDDialogRules, PositionedDialogsStayOnTheScreen)
{
    struct Case {
        int x, y, ex, ey;
    } cases[] = {{100, 100, 100, 100}, {1200, 100, 980, 100}, {100, 1000, 100, 874}, {1280, 1024, 980, 874}};
    for (const Case& c : cases) {
        const Position p = ClampToScreen(c.x, c.y, 300, 150, 1280, 1024);
        EXPECT_EQ(p.x, c.ex);
        EXPECT_EQ(p.y, c.ey);
    }
    EXPECT_EQ(PinDisplayName(L"#1", true), L"Inp1");
    EXPECT_EQ(PinDisplayName(L"#1", false), L"Out1");
    EXPECT_EQ(PinDisplayName(L"IN", true), L"IN");
}

namespace {
// A call block with pins of those names and directions (no engine needed to ask about negation).
std::unique_ptr<CGraphBlock> BlockWithPins(int type, std::initializer_list<std::pair<const wchar_t*, int>> pins)
{
    std::unique_ptr<CGraphBlock> block(NewGraphBlock(type));
    for (auto [name, direction] : pins) {
        auto* pin = new CGraphPin;
        pin->SetName(name);
        pin->SetDirection(direction);
        block->AddPin(pin);
    }
    return block;
}
} // namespace

TEST(FBDDialogRules, NegatablePinsByOperatorCodeAndDeclaration)
{
    auto op = BlockWithPins(FBDOBJ_OPERATOR, {{L"0", PINDIR_INPUT}, {L"1", PINDIR_INPUT}, {L"2", PINDIR_OUTPUT}});
    struct Case {
        int code;
        std::vector<bool> negatable;
    } cases[] = {{0, {true, true, true}},   {5, {true, true, true}},    {12, {false, false, true}},
                 {17, {false, false, true}}, {25, {false, false, false}}, {27, {false, false, false}},
                 {9, {false, false, false}}};
    for (const Case& c : cases) {
        CPlcOperator definition(L"OP", c.code, 2);
        EXPECT_EQ(NegatablePins(*op, &definition), c.negatable) << c.code;
    }
    EXPECT_EQ(NegatablePins(*op, nullptr), (std::vector<bool>{false, false, false}));

    // A function: its BOOL input and BOOL result can be negated, the INT input cannot.
    CPlcFunction function(L"F", TYSRC_ST);
    function.AddVariable(new CPlcVar(L"EN1", L"BOOL"), PLCVARLIST_INPUT);
    function.AddVariable(new CPlcVar(L"N", L"INT"), PLCVARLIST_INPUT);
    function.SetReturnType(L"BOOL");
    auto call = BlockWithPins(FBDOBJ_FUNCTION, {{L"EN1", PINDIR_INPUT}, {L"N", PINDIR_INPUT}, {L"F", PINDIR_OUTPUT}});
    EXPECT_EQ(NegatablePins(*call, &function), (std::vector<bool>{true, false, true}));
    // The function's flag forbids every negation; it is off by default and travels with copies.
    EXPECT_FALSE(CPlcFunction(L"G").IsPinNegationLocked());
    function.SetPinNegationLocked(true);
    EXPECT_TRUE(CPlcFunction(function).IsPinNegationLocked());
    EXPECT_EQ(NegatablePins(*call, &function), (std::vector<bool>{false, false, false}));

    // A function block: outputs among its outputs, unknown pins none.
    CPlcFunctionBlock fb(L"T", TYSRC_ST);
    fb.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT);
    fb.AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT);
    fb.AddVariable(new CPlcVar(L"ET", L"TIME"), PLCVARLIST_OUTPUT);
    auto instance = BlockWithPins(FBDOBJ_FUNCTIONBLOCK,
                                  {{L"IN", PINDIR_INPUT}, {L"Q", PINDIR_OUTPUT}, {L"ET", PINDIR_OUTPUT},
                                   {L"GONE", PINDIR_INPUT}});
    EXPECT_EQ(NegatablePins(*instance, &fb), (std::vector<bool>{true, true, false, false}));
}

TEST(FBDDialogRules, InsertionDispatchAndDropKinds)
{
    struct Case {
        unsigned kind;
        InsertCreator creator;
    } cases[] = {{PLCOBJ_VAR, InsertCreator::Variable},          {PLCOBJ_FUNCTIONBLOCK, InsertCreator::FunctionBlock},
                 {PLCOBJ_FUNCTION, InsertCreator::Function},     {PLCOBJ_OPERATOR, InsertCreator::Operator},
                 {PLCOBJ_ENUM, InsertCreator::Enum},             {PLCOBJ_METHOD, InsertCreator::Method},
                 {PLCOBJ_STRUCT, InsertCreator::None},           {PLCOBJ_PROGRAM, InsertCreator::None}};
    for (const Case& c : cases)
        EXPECT_EQ(CreatorOfKind(c.kind), c.creator) << c.kind;
    EXPECT_EQ(DropVariableKind(true, false), 1);
    EXPECT_EQ(DropVariableKind(false, true), 0);
    EXPECT_EQ(DropVariableKind(false, false), -1);
    EXPECT_EQ(DropVariableKind(true, true), -1);
}
