#pragma once
// The rules of the graphic editors' object dialogs, without a toolkit: which type a constant's text has and
// what each type button makes of it, the checks of instance names, jump labels, network labels, variable
// names and expressions (each answers the numbered message to show, 0 when the text is accepted), the label
// list's initial choice, the screen clamp of the positioned dialogs, and which pins of a call block can be
// negated. The dialogs (gui/FBDDialogs.h) show what these answer.
#include <functional>
#include <string>
#include <vector>

class CGraphBlock;
class CPlcObject;

namespace fbddlg {

// Message numbers of the dialogs.
inline constexpr unsigned kInvalidExpression = 246;    // "Invalid expression value"
inline constexpr unsigned kInvalidConstant = 1488;     // "Invalid constant value"
inline constexpr unsigned kInstanceInUse = 1489;       // "New instance name is already in use. ..."
inline constexpr unsigned kInvalidInstanceName = 1490; // "Invalid instance name"
inline constexpr unsigned kError = 1491;               // "Error"
inline constexpr unsigned kInvalidCharacter = 1492;    // "Invalid character"
inline constexpr unsigned kInstanceNotDefined = 1493;  // "Instance name not defined"
inline constexpr unsigned kInvalidName = 1646;         // "Invalid name"
inline constexpr unsigned kDuplicateInstance = 1871;   // "An instance of the object already exist on this network"
inline constexpr unsigned kVarTypeNotSupported = 1935; // "Variable type not supported"
inline constexpr unsigned kKindFunctionBlocks = 1562, kKindFunctions = 1563, kKindOperators = 1653,
                          kKindMethods = 274;
inline constexpr unsigned kColName = 1689, kColDescription = 1691, kColType = 1694, kEnableInput = 1692,
                          kEnableOutput = 1693;

// The registered English texts of the numbers above (idempotent).
void RegisterDialogStrings();

// The constant dialog's type buttons.
enum class ConstType { None, Hex, Binary, Octal, Decimal, Boolean };

struct ConstChoice {
    ConstType type = ConstType::None;
    bool isTrue = false; // Boolean: True rather than False
};

// The type button chosen for a value text when the dialog opens (case-sensitive: "2#", "8#", "16#", "t#",
// a character that is neither a digit nor the separator, otherwise decimal).
ConstChoice ConstTypeOfText(const std::wstring& text, wchar_t separator = L'.');

// The value text a type button gives; `boolChoice` is the bool radio selected (-1 none, 0 False, 1 True) and
// comes back as the one to select.
std::wstring ConstTextOfType(ConstType type, int& boolChoice);

// 0 or kInvalidConstant: empty or refused by the model's literal reader.
unsigned CheckConstant(const std::wstring& text, const std::function<bool(const std::wstring&)>& isConstant);

// A refused text: the message and its caption (0: the default caption); text 0 accepts.
struct Refusal {
    unsigned text = 0;
    unsigned caption = 0;
    explicit operator bool() const { return text != 0; }
};

// The instance name dialog: a local of another type (1489/1490), not a name (1490/1491).
Refusal CheckInstanceName(const std::wstring& name, bool localOfOtherType);
// The block properties' instance name: empty (1493/1491), changed and a local of another type (1489/1490),
// not a reference name (with `asReference`) or not a name (1490/1491).
Refusal CheckPropInstanceName(const std::wstring& name, const std::wstring& before, bool localOfOtherType,
                              bool asReference);
// A jump's label (1492).
unsigned CheckJumpLabel(const std::wstring& label);
// A network label: empty or a name (1646).
unsigned CheckNetworkLabel(const std::wstring& label);
// An expression: not empty (246).
unsigned CheckExpression(const std::wstring& text);

// The label list: the non-empty labels sorted as the list box sorts them (case-insensitive), and the first
// that begins with the current label, case-insensitively (-1 when none does).
std::vector<std::wstring> SortedLabels(const std::vector<std::wstring>& labels);
int FirstLabelWithPrefix(const std::vector<std::wstring>& sorted, const std::wstring& current);

// The variable dialog: the typed name without blanks, the base name looked up for automatic declaration (cut
// at the first '[' and then at the first '.'), and the name check (1646).
std::wstring RemoveBlanks(const std::wstring& name);
std::wstring VarBaseName(const std::wstring& name);
unsigned CheckVarName(const std::wstring& name);

// Where a positioned dialog of that size opens so that it stays on the screen.
struct Position {
    int x = 0;
    int y = 0;
};
Position ClampToScreen(int x, int y, int width, int height, int screenWidth, int screenHeight);

// The name the pin grid shows ("#..." becomes "Inp..." or "Out...").
std::wstring PinDisplayName(const std::wstring& name, bool input);

// Whether each pin of a call block (in pin order) can be negated, given the PLC object behind it (null: none).
// Operators by their code (25, 27 none; 0, 3..7 all; 12..17 outputs only; others none); other blocks by the
// pin's declaration: boolean (type class 1) only. A function that forbids negation: none.
std::vector<bool> NegatablePins(const CGraphBlock& block, const CPlcObject* definition);

// The PLC object kinds the insertion dispatches on, and the creator each gets.
enum class InsertCreator { None, Variable, FunctionBlock, Function, Operator, Enum, Method, Expression };
InsertCreator CreatorOfKind(unsigned kind);

// The variable kind a drop asks for: 1 input with Shift alone, 0 output with Ctrl alone, -1 (ask) otherwise.
int DropVariableKind(bool shift, bool control);

} // namespace fbddlg
