// The standard functions this generator expands itself (conversions, MOD, NOT, shifts, selection and,
// unless the math module takes them, the mathematical functions) and the elementary types firmware calls
// can carry, as the compiler front end asks for them.
#include <array>

#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeEmitter/CodeGenUtils.h"
#include "QeEmitter/ImgFile.h"

namespace {

// Class codes of the records, passed through to the framework unchanged.
enum : std::uint32_t {
    // MOD shares the arithmetic code with the whole mathematical table, so a change to that value
    // reaches both tables.
    CLASS_CONVERSION = 1115,
    CLASS_ARITHMETIC = 1114,
    CLASS_NOT = 1118,
    CLASS_SHIFT = 1120,
    CLASS_SELECT = 1121,
};

// One table row per function. The arrays have room for three parameters and paramCount tells how
// many are in use: LIMIT fills three slots, while SHL fills two and leaves the third null or 0. A
// function with a fourth parameter needs larger arrays first.
struct Record {
    const wchar_t* name;
    std::uint32_t resultType;
    std::uint32_t paramCount;
    std::array<const wchar_t*, 3> names; // null: no named parameters
    std::array<std::uint32_t, 3> types;
    std::array<std::uint32_t, 3> classes; // 0: no classed parameters
    std::uint32_t opCode;
    std::uint32_t classCode;
};

// Value-initialised, so the first entry is null, which is what Add tests to pass no names at all.
constexpr std::array<const wchar_t*, 3> kNoNames{};
// Serves two columns. As classes, its leading 0 makes Add drop both types and classes; as types
// beside real classes, it gives every parameter the generic type 0.
constexpr std::array<std::uint32_t, 3> kNone{};

// Always offered.
const Record kAlways[] = {
    {L"TO_BOOL", TYVAR_BOOL, 1, kNoNames, kNone, kNone, 1095, CLASS_CONVERSION},
    {L"TO_SINT", TYVAR_SINT, 1, kNoNames, kNone, kNone, 1096, CLASS_CONVERSION},
    {L"TO_USINT", TYVAR_USINT, 1, kNoNames, kNone, kNone, 1097, CLASS_CONVERSION},
    {L"TO_INT", TYVAR_INT, 1, kNoNames, kNone, kNone, 1098, CLASS_CONVERSION},
    {L"TO_UINT", TYVAR_UINT, 1, kNoNames, kNone, kNone, 1099, CLASS_CONVERSION},
    {L"TO_DINT", TYVAR_DINT, 1, kNoNames, kNone, kNone, 1100, CLASS_CONVERSION},
    {L"TO_UDINT", TYVAR_UDINT, 1, kNoNames, kNone, kNone, 1101, CLASS_CONVERSION},
    {L"TO_REAL", TYVAR_REAL, 1, kNoNames, kNone, kNone, 1102, CLASS_CONVERSION},
    {L"TO_BYTE", TYVAR_BYTE, 1, kNoNames, kNone, kNone, 1105, CLASS_CONVERSION},
    {L"TO_WORD", TYVAR_WORD, 1, kNoNames, kNone, kNone, 1106, CLASS_CONVERSION},
    {L"TO_DWORD", TYVAR_DWORD, 1, kNoNames, kNone, kNone, 1107, CLASS_CONVERSION},
    {L"TO_LREAL", TYVAR_LREAL, 1, kNoNames, kNone, kNone, 1108, CLASS_CONVERSION},
    // A pointer, as the compiler types the conversion (not a REAL).
    {L"TO_POINTER", TYVAR_POINTER, 1, kNoNames, kNone, kNone, 1125, CLASS_CONVERSION},
    {L"MOD", 0, 2, kNoNames, kNone, kNone, 1103, CLASS_ARITHMETIC},
    {L"NOT", 0, 1, kNoNames, kNone, kNone, 1104, CLASS_NOT},
    {L"SHL", 0, 2, {L"IN", L"N"}, kNone, {1026, 1026}, 1077, CLASS_SHIFT},
    {L"SHR", 0, 2, {L"IN", L"N"}, kNone, {1026, 1026}, 1078, CLASS_SHIFT},
    {L"ROL", 0, 2, {L"IN", L"N"}, kNone, {1026, 1026}, 1080, CLASS_SHIFT},
    {L"ROR", 0, 2, {L"IN", L"N"}, kNone, {1026, 1026}, 1079, CLASS_SHIFT},
    {L"SEL", 0, 3, {L"G", L"In0", L"In1"}, {TYVAR_BOOL, 0, 0}, {1028, 1029, 1030}, 1081, CLASS_SELECT},
    {L"MUX", 0, 3, {L"K", L"I0", L"I1"}, kNone, {1036, 1037, 1038}, 1085, CLASS_SELECT},
    {L"MAX", 0, 2, {L"#I0", L"#I1"}, kNone, {1031, 1032}, 1082, CLASS_SELECT},
    {L"MIN", 0, 2, {L"#I0", L"#I1"}, kNone, {1031, 1032}, 1083, CLASS_SELECT},
    {L"LIMIT", 0, 3, {L"IN", L"MN", L"MX"}, kNone, {1033, 1034, 1035}, 1084, CLASS_SELECT},
};

// Left to the math module when the image has it.
const Record kMathematical[] = {
    {L"ABS", 0, 1, kNoNames, kNone, {1020}, 1059, CLASS_ARITHMETIC},
    {L"SQRT", 0, 1, kNoNames, kNone, {1021}, 1060, CLASS_ARITHMETIC},
    {L"SIN", 0, 1, kNoNames, kNone, {1021}, 1064, CLASS_ARITHMETIC},
    {L"COS", 0, 1, kNoNames, kNone, {1021}, 1065, CLASS_ARITHMETIC},
    {L"TAN", 0, 1, kNoNames, kNone, {1021}, 1066, CLASS_ARITHMETIC},
    {L"ASIN", 0, 1, kNoNames, kNone, {1021}, 1067, CLASS_ARITHMETIC},
    {L"ACOS", 0, 1, kNoNames, kNone, {1021}, 1068, CLASS_ARITHMETIC},
    {L"ATAN", 0, 1, kNoNames, kNone, {1021}, 1069, CLASS_ARITHMETIC},
    {L"ATAN2", 0, 2, {L"X", L"Y"}, kNone, {1022, 1023}, 1070, CLASS_ARITHMETIC},
    {L"SINH", 0, 1, kNoNames, kNone, {1021}, 1071, CLASS_ARITHMETIC},
    {L"COSH", 0, 1, kNoNames, kNone, {1021}, 1072, CLASS_ARITHMETIC},
    {L"TANH", 0, 1, kNoNames, kNone, {1021}, 1073, CLASS_ARITHMETIC},
    {L"LN", 0, 1, kNoNames, kNone, {1021}, 1061, CLASS_ARITHMETIC},
    {L"LOG", 0, 1, kNoNames, kNone, {1021}, 1062, CLASS_ARITHMETIC},
    {L"EXP", 0, 1, kNoNames, kNone, {1021}, 1063, CLASS_ARITHMETIC},
    {L"POW", 0, 2, {L"Base", L"Expo"}, kNone, {1024, 1025}, 1076, CLASS_ARITHMETIC},
    {L"CEIL", 0, 1, kNoNames, kNone, {1021}, 1074, CLASS_ARITHMETIC},
    {L"FLOOR", 0, 1, kNoNames, kNone, {1021}, 1075, CLASS_ARITHMETIC},
};

// Only the first slot of names and of classes is tested, so a row must fill its slots from the
// front. MOD has no class and passes null for names, types and classes. ABS has class 1020 and
// passes types {0, 0, 0} and classes {1020, 0, 0}, still without names. A type entered in a row
// without classes would be dropped silently.
void Add(codegen::CFunctionTable& table, const Record& r)
{
    // Parameter types go with the classes (the generic type 0 included); names only where the row has them.
    const bool classed = r.classes[0] != 0;
    // The pointers lead into the constant tables, which live as long as the program, so they stay
    // valid after this call.
    codegen::CCodeGenUtils::EmbeddedFunctionsAddRecord(
        table, 0x80, r.resultType, r.paramCount, r.name, r.names[0] != nullptr ? r.names.data() : nullptr,
        classed ? r.types.data() : nullptr, classed ? r.classes.data() : nullptr, r.opCode, r.classCode);
}

} // namespace

// Decides per image which functions the front end may resolve to this generator's own expansion.
// The records go into the table in row order, the unconditional ones first.
void CARMCodeGen::AddEmbeddedFunctionRecords(codegen::CFunctionTable& table, CImgFile& image)
{
    for (const Record& r : kAlways)
        Add(table, r);
    // With the flag set none of these rows is added, not even ABS, so the choice is for the whole
    // group and never for a single function.
    if (!image.HasOptionFlag(CImgFile::CO_MATH_FIRMWARE))
        for (const Record& r : kMathematical)
            Add(table, r);
}

// Appends to the list and leaves what the caller already put there.
void CARMCodeGen::AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile& image)
{
    // POINTER is not among these names although TO_POINTER has a record: a conversion being
    // offered does not make its type one that firmware calls can carry.
    for (const wchar_t* name : {L"BOOL", L"SINT", L"USINT", L"INT", L"UINT", L"DINT", L"UDINT", L"REAL", L"BYTE",
                                L"WORD", L"DWORD", L"STRING"})
        names.emplace_back(name);
    // LREAL depends on the target. Without VFP, the presence of SQRT_LREAL in the image is taken
    // as the sign that its firmware handles LREAL; with neither, the name is withheld.
    if (m_useVfp || image.HasFunction(L"SQRT_LREAL"))
        names.emplace_back(L"LREAL");
}
