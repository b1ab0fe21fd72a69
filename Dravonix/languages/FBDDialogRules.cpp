/*
 * Supplies the decisions behind the FBD dialogs: validating names, labels and constants,
 * classifying constant text, ordering labels, finding which pins can be negated, and mapping
 * object kinds and modifier keys to insert choices. The checks return a string id, or a Refusal
 * holding two, with 0 or an empty Refusal meaning accepted. Those ids refer to the string table,
 * which a static object registers during program start-up. Apart from that registration the
 * functions keep no state and can be called independently.
 */
#include "Dravonix/languages/FBDDialogRules.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace fbddlg {

namespace {
const qe::ResourceStringEntry kStrings[] = {
    {kInvalidExpression, L"Invalid expression value"},
    {kInvalidConstant, L"Invalid constant value"},
    {kInstanceInUse, L"New instance name is already in use.\n\nPlease enter another name."},
    {kInvalidInstanceName, L"Invalid instance name"},
    {kError, L"Error"},
    {kInvalidCharacter, L"Invalid character"},
    {kInstanceNotDefined, L"Instance name not defined"},
    {kInvalidName, L"Invalid name"},
    {kDuplicateInstance, L"An instance of the object already exist on this network"},
    {kVarTypeNotSupported, L"Variable type not supported"},
    {kKindFunctionBlocks, L"Function blocks"},
    {kKindFunctions, L"Functions"},
    {kKindOperators, L"Operators"},
    {kKindMethods, L"Methods"},
    {kColName, L"Name"},
    {kColDescription, L"Description"},
    {kColType, L"Type"},
    {kEnableInput, L"Enable input"},
    {kEnableOutput, L"Enable output"},
};
// Its constructor does the registration as a side effect of creating the single instance below,
// before main runs in an ordinary program.
struct Registrar {
    Registrar() { RegisterDialogStrings(); }
};
// Keep this after kStrings: objects in one source file are initialized from top to bottom, and the
// constructor reads the table.
const Registrar kRegistrar;

// Converts one character at a time under the current C locale, so the length never changes.
std::wstring Lower(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// The first entry with the name settles the result: if it isn't a CPlcVar the answer is null and
// later entries aren't tried. Null entries are skipped.
const CPlcVar* FindIn(const CPlcObjList& list, const std::wstring& name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (CPlcObject* object = list[i]; object && object->GetName() == name)
            return dynamic_cast<const CPlcVar*>(object);
    return nullptr;
}
} // namespace

void RegisterDialogStrings()
{
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
}

// Radix marks are looked for anywhere in the text and before the digit test, because '#' is not a
// digit and "16#FF" would otherwise count as Boolean. With '.' as separator "3.14" is Decimal;
// with ',' the same text is Boolean. Empty text has no offending character and gives Decimal.
ConstChoice ConstTypeOfText(const std::wstring& text, wchar_t separator)
{
    ConstChoice choice;
    if (text.find(L"2#") != std::wstring::npos)
        choice.type = ConstType::Binary;
    else if (text.find(L"8#") != std::wstring::npos)
        choice.type = ConstType::Octal;
    else if (text.find(L"16#") != std::wstring::npos)
        choice.type = ConstType::Hex;
    else if (text.find(L"t#") != std::wstring::npos)
        choice.type = ConstType::None;
    else if (std::any_of(text.begin(), text.end(),
                         [separator](wchar_t c) { return !std::iswdigit(c) && c != separator; })) {
        choice.type = ConstType::Boolean;
        // Only the exact upper-case word counts as true; other text that lands here leaves it
        // false.
        choice.isTrue = text == L"TRUE";
    } else
        choice.type = ConstType::Decimal;
    return choice;
}

// boolChoice is read and written only for Boolean: 0 stays 0, and another value, such as -1, is
// set to 1 so that it agrees with the returned "TRUE". Decimal and None both give empty text, so
// the type can't be recovered from the result.
std::wstring ConstTextOfType(ConstType type, int& boolChoice)
{
    switch (type) {
    case ConstType::Hex:
        return L"16#";
    case ConstType::Binary:
        return L"2#";
    case ConstType::Octal:
        return L"8#";
    case ConstType::Decimal:
        return {};
    case ConstType::Boolean:
        if (boolChoice == 0)
            return L"FALSE";
        boolChoice = 1;
        return L"TRUE";
    case ConstType::None:
        break;
    }
    return {};
}

// Empty text is refused before the predicate runs. Without a predicate, any other text passes.
unsigned CheckConstant(const std::wstring& text, const std::function<bool(const std::wstring&)>& isConstant)
{
    if (text.empty() || (isConstant && !isConstant(text)))
        return kInvalidConstant;
    return 0;
}

// The clash is tested first, so a name that is both taken and malformed is reported as in use.
Refusal CheckInstanceName(const std::wstring& name, bool localOfOtherType)
{
    if (localOfOtherType)
        return {kInstanceInUse, kInvalidInstanceName};
    if (!CPlcObject::CheckName(name))
        return {kInvalidInstanceName, kError};
    return {};
}

Refusal CheckPropInstanceName(const std::wstring& name, const std::wstring& before, bool localOfOtherType,
                              bool asReference)
{
    if (name.empty())
        return {kInstanceNotDefined, kError};
    // An unchanged name skips the clash test, so confirming the dialog without renaming isn't
    // refused; its spelling is still checked below.
    if (name != before && localOfOtherType)
        return {kInstanceInUse, kInvalidInstanceName};
    if (asReference ? !CPlcObject::IsValidReferenceName(name) : !CPlcObject::CheckName(name))
        return {kInvalidInstanceName, kError};
    return {};
}

unsigned CheckJumpLabel(const std::wstring& label)
{
    return CPlcObject::CheckName(label) ? 0 : kInvalidCharacter;
}

// An empty label is accepted here without asking CheckName, which lets a network go unlabelled.
unsigned CheckNetworkLabel(const std::wstring& label)
{
    return label.empty() || CPlcObject::CheckName(label) ? 0 : kInvalidName;
}

unsigned CheckExpression(const std::wstring& text)
{
    return text.empty() ? kInvalidExpression : 0;
}

// Works on a copy, dropping empty labels but keeping duplicates. Labels that differ only in case
// stay in their incoming order: "b", "", "A", "a" becomes "A", "a", "b".
std::vector<std::wstring> SortedLabels(const std::vector<std::wstring>& labels)
{
    std::vector<std::wstring> sorted;
    for (const std::wstring& label : labels)
        if (!label.empty())
            sorted.push_back(label);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
    return sorted;
}

// Expects the list from SortedLabels, so the first hit is also the alphabetically first one. With
// "End", "Loop1", "loop2" and the input "LO" it returns 1. An empty input matches entry 0, and an
// empty list gives -1.
int FirstLabelWithPrefix(const std::vector<std::wstring>& sorted, const std::wstring& current)
{
    const std::wstring prefix = Lower(current);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (Lower(sorted[i]).compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

// Blanks inside the name go too, so "My Var" becomes "MyVar".
std::wstring RemoveBlanks(const std::wstring& name)
{
    std::wstring out;
    for (wchar_t c : name)
        if (c != L' ' && c != L'\t')
            out += c;
    return out;
}

// Cuts at whichever of '[' or '.' comes first: "a.b[2].c" shrinks to "a.b" and then to "a". When
// neither occurs, find returns npos and substr keeps the whole name.
std::wstring VarBaseName(const std::wstring& name)
{
    std::wstring base = name.substr(0, name.find(L'['));
    return base.substr(0, base.find(L'.'));
}

unsigned CheckVarName(const std::wstring& name)
{
    return CPlcObject::IsValidReferenceName(name) ? 0 : kInvalidName;
}

// Shifts the window back by its overshoot at the right and bottom edges: x 900 with width 300 on a
// 1024 wide screen becomes 724.
Position ClampToScreen(int x, int y, int width, int height, int screenWidth, int screenHeight)
{
    if (x + width > screenWidth)
        x = screenWidth - width;
    if (y + height > screenHeight)
        y = screenHeight - height;
    return {x, y};
}

// Only a leading '#' is replaced, so "#1" shows as "Inp1" or "Out1" and other names pass
// unchanged.
std::wstring PinDisplayName(const std::wstring& name, bool input)
{
    if (!name.empty() && name[0] == L'#')
        return (input ? L"Inp" : L"Out") + name.substr(1);
    return name;
}

// The result has one flag per pin, in the block's pin order. Flags start false, so each early
// return means that no pin, or no further pin, can be negated.
std::vector<bool> NegatablePins(const CGraphBlock& block, const CPlcObject* definition)
{
    std::vector<bool> result(static_cast<std::size_t>(block.GetPinCount()), false);
    if (!definition)
        return result;
    if (auto* op = dynamic_cast<const CPlcOperator*>(definition)) {
        const int code = op->GetOperatorCode();
        for (int i = 0; i < block.GetPinCount(); ++i) {
            const CGraphPin* pin = block.GetPin(i);
            const bool output = pin && pin->GetDirection() == PINDIR_OUTPUT;
            // The operator code alone decides here, not the pin's data type. The first group
            // allows each pin, the second only outputs: code 12 with two inputs and one output
            // gives false, false, true. Other codes leave the flags false.
            if (code == 0 || (code >= 3 && code <= 7))
                result[i] = true;
            else if (code >= 12 && code <= 17)
                result[i] = output;
        }
        return result;
    }
    auto* pou = dynamic_cast<const CPlcProgram*>(definition);
    if (!pou || pou->IsPinNegationLocked())
        return result;
    const bool isBlock = definition->GetObjType() == PLCOBJ_FUNCTIONBLOCK;
    for (int i = 0; i < block.GetPinCount(); ++i) {
        const CGraphPin* pin = block.GetPin(i);
        if (!pin)
            continue;
        // The pin's name is the key to its declaration. In-out is tested before direction, and
        // such pins resolve only on function blocks. Outputs are looked up by name on a function
        // block, while other programs use their result variable whatever the pin is called. A pin
        // without a declaration, or with one that isn't BOOL, stays false.
        const std::wstring& name = pin->GetName();
        const CPlcVar* declaration = nullptr;
        if (pin->IsInOut())
            declaration = isBlock ? pou->FindVariable(name) : nullptr;
        else if (pin->GetDirection() == PINDIR_INPUT)
            declaration = FindIn(pou->GetVarList(PLCVARLIST_INPUT), name);
        else if (isBlock)
            declaration = FindIn(pou->GetVarList(PLCVARLIST_OUTPUT), name);
        else
            declaration = pou->GetResultVar();
        result[i] = declaration && declaration->GetTypeClass() == TYVAR_BOOL;
    }
    return result;
}

// Kinds without a creator give None, so callers must handle that value.
InsertCreator CreatorOfKind(unsigned kind)
{
    switch (kind) {
    case PLCOBJ_VAR:
        return InsertCreator::Variable;
    case PLCOBJ_FUNCTIONBLOCK:
        return InsertCreator::FunctionBlock;
    case PLCOBJ_FUNCTION:
        return InsertCreator::Function;
    case PLCOBJ_OPERATOR:
        return InsertCreator::Operator;
    case PLCOBJ_ENUM:
        return InsertCreator::Enum;
    case PLCOBJ_METHOD:
        return InsertCreator::Method;
    default:
        return InsertCreator::None;
    }
}

// Exactly one modifier must be held; both or neither gives -1. Since 0 is a real answer, compare
// the result with -1 rather than testing it for zero.
int DropVariableKind(bool shift, bool control)
{
    if (shift && !control)
        return 1;
    if (control && !shift)
        return 0;
    return -1;
}

} // namespace fbddlg
