/*
 * Maps a PLC object, or the user type of a variable, to a position in the icon table kIds, and
 * supplies the short text for operator and function pictures. GetObjectIcon branches on the
 * object's kind and passes functions to FunctionIcon, elementary types to ElementaryIcon, and
 * operators through an id table to PositionOf. Results are positions, not ids, and many are
 * written as constants, so kIds, the role constants and kNamedFunctions have to change together.
 * ObjectIconLabel goes the other way, from id through position to name. Kinds without a picture
 * end at kDefaultIcon.
 */
#include "Dravonix/tree/core/ObjectIcons.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace objicon {
namespace {
// The list in its order: 1 default, 20 operators, 12 functions, conversions, 17 maths functions, FABS, one
// unused, 9 string functions, block, other function, macro, program, typedef, structure, enumeration,
// subrange, interface, 6 integer types, BOOL twice, 6 more types, one unused, 5 user-type variables, a block
// variable and an interface variable.
constexpr std::array<int, 93> kIds = {
    1370, 358,  234,  243,  239,  247,  249,  241,  245,  221,  251,  253,  255,  257,  263,  265,  305,  307,  346,
    1366, 1367, 267,  269,  271,  273,  275,  278,  280,  281,  283,  285,  287,  289,  291,  748,  753,  757,  764,
    766,  762,  773,  768,  771,  772,  787,  775,  777,  778,  779,  780,  783,  785,  782,  1363, 1360, 1361, 1362,
    1356, 1359, 1357, 1364, 1358, 225,  227,  936,  987,  976,  974,  172,  985,  1234, 194,  196,  207,  209,  204,
    200,  138,  138,  353,  350,  357,  259,  363,  952,  132,  991,  994,  999,  997,  1442, 225,  1236};

// Positions (0-based) of the roles.
constexpr int kFirstNamedFunction = 21, kConversion = 33, kFirstMaths = 34, kFabs = 51, kFirstString = 53,
              kBlock = 62, kOtherFunction = 63, kMacro = 64, kProgram = 65, kTypedef = 66, kStructure = 67,
              kEnumeration = 68, kSubrange = 69, kInterface = 70, kStructVar = 86, kEnumVar = 87, kSubrangeVar = 88,
              kTypedefVar = 89, kMacroVar = 90, kBlockVar = 91, kInterfaceVar = 92;

// Three runs in the order of their pictures: indexes 0 to 11, then 12 to 29 with FABS last, then
// 30 to 38. Both FunctionIcon and ObjectIconLabel calculate with these bounds, so a name inserted
// in the middle shifts every later picture and label.
constexpr std::array<std::wstring_view, 39> kNamedFunctions = {
    L"ABS",  L"MOD",  L"NOT",   L"SHL",  L"SHR",  L"ROL", L"ROR", L"SEL",  L"MUX",   L"MAX",  L"MIN",  L"LIMIT", L"SIN",
    L"COS",  L"TAN",  L"ASIN",  L"ACOS", L"ATAN", L"ATAN2", L"SINH", L"COSH", L"TANH", L"EXP",  L"LN",   L"LOG",
    L"POW",  L"SQRT", L"CEIL",  L"FLOOR", L"FABS", L"LEN", L"LEFT", L"RIGHT", L"MID",  L"CONCAT", L"INSERT", L"DELETE",
    L"REPLACE", L"FIND"};

// These need no order among themselves, because all of them share the one picture at kConversion.
constexpr std::array<std::wstring_view, 12> kConversions = {
    L"TO_BOOL", L"TO_USINT", L"TO_SINT", L"TO_UINT",  L"TO_INT",    L"TO_UDINT",
    L"TO_DINT", L"TO_REAL",  L"TO_LREAL", L"TO_POINTER", L"TO_STRING", L"TO_STRINGFORMAT"};

// Operator code to icon id.
constexpr std::array<std::pair<int, int>, 20> kOperators = {{{0, 346},   {3, 263},  {4, 265},   {5, 243},  {6, 239},
                                                             {7, 257},   {8, 241},  {9, 245},   {10, 247}, {11, 249},
                                                             {12, 234},  {13, 251}, {14, 221},  {15, 255}, {16, 253},
                                                             {17, 358},  {18, 307}, {20, 305},  {25, 1366}, {27, 1367}}};

// Gives the first match only. Id 225 stands at 62 and 91 and id 138 at 77 and 78, so the second
// copies can't be reached this way and are returned as fixed positions instead.
int PositionOf(int id)
{
    const auto* found = std::find(kIds.begin(), kIds.end(), id);
    return found == kIds.end() ? kDefaultIcon : int(found - kIds.begin());
}

// The match is exact and case-sensitive. SQRT has index 26, which gives 34 + 26 - 12 = 48.
int FunctionIcon(std::wstring_view name)
{
    for (std::size_t i = 0; i < kNamedFunctions.size(); ++i)
        if (name == kNamedFunctions[i]) {
            if (i < 12)
                return kFirstNamedFunction + int(i);
            if (i < 29)
                return kFirstMaths + int(i - 12);
            if (i == 29)
                return kFabs;
            // The strings need their own base: FABS ends the maths run at 51, position 52 belongs
            // to no function, and LEN (index 30) starts at 53.
            return kFirstString + int(i - 30);
        }
    if (std::find(kConversions.begin(), kConversions.end(), name) != kConversions.end())
        return kConversion;
    return kOtherFunction;
}

int ElementaryIcon(int code)
{
    // INT, DINT, SINT, USINT, UINT, UDINT at 71..76, BOOL's second copy at 78, then BYTE, WORD, DWORD, REAL,
    // LREAL, STRING.
    switch (code) {
    case TYVAR_INT: return 71;
    case TYVAR_DINT: return 72;
    case TYVAR_SINT: return 73;
    case TYVAR_USINT: return 74;
    case TYVAR_UINT: return 75;
    case TYVAR_UDINT: return 76;
    // A lookup of id 138 would stop at 77, so the second copy is named directly.
    case TYVAR_BOOL: return 78;
    case TYVAR_BYTE: return 79;
    case TYVAR_WORD: return 80;
    case TYVAR_DWORD: return 81;
    case TYVAR_REAL: return 82;
    case TYVAR_LREAL: return 83;
    case TYVAR_STRING: return 84;
    // Reached by the codes of user types too; their pictures come from GetTypeIcon.
    default: return kDefaultIcon;
    }
}
} // namespace

std::span<const int> ObjectIconIds()
{
    return kIds;
}

// Operators are matched by id, functions by position, reversing the arithmetic of FunctionIcon.
std::wstring ObjectIconLabel(int id)
{
    static const std::array<std::pair<int, const wchar_t*>, 20> operators = {{
        {346, L":="}, {263, L"S"},  {265, L"R"},  {243, L"&"},  {239, L">=1"}, {257, L"=1"}, {241, L"+"},
        {245, L"-"},  {247, L"*"},  {249, L"/"},  {234, L">"},  {251, L">="},  {221, L"="},  {255, L"<>"},
        {253, L"<="}, {358, L"<"},  {307, L"JMP"}, {305, L"RET"}, {1366, L"@"}, {1367, L"NOP"}}};
    for (const auto& [opId, text] : operators)
        if (opId == id)
            return text;
    // One picture serves all twelve conversions, so the label can't name the target type.
    if (id == 291)
        return L"TO";
    // An unknown id becomes position 0, which lies outside the three ranges below, so its label is
    // empty.
    const int position = PositionOf(id);
    if (position >= kFirstNamedFunction && position < kFirstNamedFunction + 12)
        return std::wstring(kNamedFunctions[std::size_t(position - kFirstNamedFunction)]);
    // Id 779 is at position 48, and 12 + 48 - 34 = 26 leads back to SQRT. FABS fits the same
    // formula: 12 + 51 - 34 = 29.
    if (position >= kFirstMaths && position <= kFabs)
        return std::wstring(kNamedFunctions[std::size_t(12 + position - kFirstMaths)]);
    if (position >= kFirstString && position < kFirstString + 9)
        return std::wstring(kNamedFunctions[std::size_t(30 + position - kFirstString)]);
    return {};
}

int GetObjectIcon(const CPlcObject* object)
{
    if (!object)
        return kDefaultIcon;
    switch (object->GetObjType()) {
    case PLCOBJ_VAR: {
        const CPlcType& type = static_cast<const CPlcVar*>(object)->GetType();
        int code = type.GetTypeClass();
        // A pointer is shown with the picture of the type it points to; a pointer to a user type
        // gets whatever ElementaryIcon gives for that name's code.
        if (type.IsPointer())
            code = CPlcType::GetTypeFromName(type.GetPointedTypeName());
        return ElementaryIcon(code);
    }
    case PLCOBJ_PROGRAM: return kProgram;
    case PLCOBJ_FUNCTIONBLOCK: return kBlock;
    case PLCOBJ_FUNCTION: return FunctionIcon(object->GetName());
    case PLCOBJ_OPERATOR: {
        // Two steps, code to id and id to position: code 12 gives id 234, which is at position 2.
        const int code = static_cast<const CPlcOperator*>(object)->GetOperatorCode();
        for (const auto& [opCode, id] : kOperators)
            if (opCode == code)
                return PositionOf(id);
        return kDefaultIcon;
    }
    case PLCOBJ_BASETYPE: {
        // Only these names go on to the type lookup; any other base type keeps the default
        // picture.
        static const std::array<std::wstring_view, 13> names = {L"BOOL", L"INT",   L"DINT", L"SINT", L"USINT",
                                                                L"UINT", L"UDINT", L"REAL", L"LREAL", L"BYTE",
                                                                L"WORD", L"DWORD", L"STRING"};
        const std::wstring& name = object->GetName();
        if (std::find(names.begin(), names.end(), name) == names.end())
            return kDefaultIcon;
        return ElementaryIcon(CPlcType::GetTypeFromName(name));
    }
    case PLCOBJ_MACRO: return kMacro;
    case PLCOBJ_ENUM: return kEnumeration;
    case PLCOBJ_STRUCT: return kStructure;
    case PLCOBJ_SUBRANGE: return kSubrange;
    case PLCOBJ_TYPEDEF: return kTypedef;
    case PLCOBJ_INTERFACE: return kInterface;
    default: return kDefaultIcon;
    }
}

// Uses the variable pictures, not those of the type objects themselves: a structure is 67 in
// GetObjectIcon but 86 here. A block and a block variable share id 225 yet keep separate
// positions, 62 and 91.
int GetTypeIcon(const CPlcObject* type)
{
    if (!type)
        return kDefaultIcon;
    switch (type->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK: return kBlockVar;
    case PLCOBJ_MACRO: return kMacroVar;
    case PLCOBJ_ENUM: return kEnumVar;
    case PLCOBJ_STRUCT: return kStructVar;
    case PLCOBJ_SUBRANGE: return kSubrangeVar;
    case PLCOBJ_TYPEDEF: return kTypedefVar;
    case PLCOBJ_INTERFACE: return kInterfaceVar;
    default: return kDefaultIcon;
    }
}

} // namespace objicon
