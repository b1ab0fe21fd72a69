/*
 * Describes callable routines as prototype records and answers questions about them for code
 * generation. Records come from a fixed set of firmware routines, from function declarations held
 * in a plug-in image, or from direct calls to add one. CFunctionTable copies the parameter arrays
 * it is given, so its records do not depend on the caller's memory. From there records are either
 * turned into function objects for a module's list, or found by name and compared with the actual
 * variables of a call.
 */
#include "QeEmitter/CodeGenUtils.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include <fmt/xchar.h>

#include "QeEmitter/ImgFile.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace codegen {
// The class a variable's value is handled as: enumerations are INT values.
int ValueClass(const CPlcVar* var, CPlcModule* module)
{
    const int type = var->GetTypeClass();
    if (type != TYVAR_DERIVED)
        return type;
    // The variable may not be bound to its type object yet; the module, if given, is then searched
    // by type name. Without a match the result stays TYVAR_DERIVED.
    CPlcObject* base = var->GetBaseObject();
    if (base == nullptr && module != nullptr)
        base = module->FindObject(var->GetTypeName(), PLCOBJ_ENUM | PLCOBJ_SUBRANGE);
    if (base != nullptr && base->GetObjType() == PLCOBJ_SUBRANGE) {
        // A subrange's values are those of its base type.
        const int baseClass = static_cast<CPlcSubrange*>(base)->GetBaseType().GetTypeClass();
        // Only one step is taken: the base type's class is returned as it is, and an undefined
        // base leaves the variable TYVAR_DERIVED.
        return baseClass != TYVAR_UNDEF ? baseClass : type;
    }
    return base != nullptr && base->GetObjType() == PLCOBJ_ENUM ? TYVAR_INT : type;
}

namespace {

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

bool IsNumberOrBits(int type)
{
    // Relies on the order of the type codes, with everything from BOOL to LREAL counting as a
    // number or bit string. A code inserted in that range is accepted by CheckActualVsFormalParams
    // too.
    return type >= TYVAR_BOOL && type <= TYVAR_LREAL;
}

// The type name the compiler core reads for a type code; empty for "any".
std::wstring TypeText(std::uint32_t code)
{
    if (code == TYVAR_POINTER)
        return L"POINTER TO BYTE";
    if (code >= TYVAR_BOOL && code <= TYVAR_STRING)
        return CPlcType::GetTypeName(int(code));
    return {};
}

// The routines of the optional firmware modules.
struct Routine {
    // A FWMOD_ bit, tested against the caller's mask of available modules.
    unsigned module;
    const wchar_t* name;
    // 0 means the routine has no result type, as for MOVE_STRING.
    std::uint32_t result;
    // The first entry also selects the type suffix of the name, so a row without plainName and
    // without an underscore in its name needs at least one parameter. An entry of 0 accepts any
    // number, bit string or STRING.
    std::vector<std::uint32_t> params;
    // The routine is called by its standard name as it stands (no type in the name).
    bool plainName = false;
};

const CFunctionTable& ModuleTable(std::vector<unsigned>& modules)
{
    // Table and module list are parallel: entry i of moduleOf belongs to record i. Both are
    // static, so record pointers handed out by GetModulePrototype stay valid after the call.
    static CFunctionTable table;
    static std::vector<unsigned> moduleOf;
    static std::once_flag once;
    // Filled on first use; threads arriving meanwhile wait until the table is complete, and
    // nothing here changes it afterwards.
    std::call_once(once, [] {
        std::vector<Routine> rows = {
            {FWMOD_REAL, L"REAL_TO_LREAL", TYVAR_LREAL, {TYVAR_REAL}},
            {FWMOD_REAL, L"DINT_TO_LREAL", TYVAR_LREAL, {TYVAR_DINT}},
            {FWMOD_REAL, L"UDINT_TO_LREAL", TYVAR_LREAL, {TYVAR_UDINT}},
            {FWMOD_REAL, L"LREAL_TO_DINT", TYVAR_DINT, {TYVAR_LREAL}},
            {FWMOD_REAL, L"LREAL_TO_UDINT", TYVAR_UDINT, {TYVAR_LREAL}},
            {FWMOD_REAL, L"LREAL_TO_REAL", TYVAR_REAL, {TYVAR_LREAL}},
            {FWMOD_STRING, L"STRING_TO_INT", TYVAR_INT, {TYVAR_STRING}},
            {FWMOD_STRING, L"STRING_TO_UINT", TYVAR_UINT, {TYVAR_STRING}},
            {FWMOD_STRING, L"STRING_TO_REAL", TYVAR_REAL, {TYVAR_STRING}},
            {FWMOD_STRING, L"INT_TO_STRING", TYVAR_STRING, {0, TYVAR_USINT, TYVAR_STRING}},
            {FWMOD_STRING, L"REAL_TO_STRING", TYVAR_STRING, {0, TYVAR_USINT, TYVAR_STRING}},
            {FWMOD_STRING, L"MOVE_STRING", 0, {TYVAR_STRING, TYVAR_STRING, TYVAR_UINT}},
            // The standard string functions (lengths and positions as UINT).
            {FWMOD_STRING, L"LEN", TYVAR_UINT, {TYVAR_STRING}, true},
            {FWMOD_STRING, L"LEFT", TYVAR_STRING, {TYVAR_STRING, TYVAR_UINT}, true},
            {FWMOD_STRING, L"RIGHT", TYVAR_STRING, {TYVAR_STRING, TYVAR_UINT}, true},
            {FWMOD_STRING, L"MID", TYVAR_STRING, {TYVAR_STRING, TYVAR_UINT, TYVAR_UINT}, true},
            {FWMOD_STRING, L"CONCAT", TYVAR_STRING, {TYVAR_STRING, TYVAR_STRING}, true},
            {FWMOD_STRING, L"INSERT", TYVAR_STRING, {TYVAR_STRING, TYVAR_STRING, TYVAR_UINT}, true},
            {FWMOD_STRING, L"DELETE", TYVAR_STRING, {TYVAR_STRING, TYVAR_UINT, TYVAR_UINT}, true},
            {FWMOD_STRING, L"REPLACE", TYVAR_STRING, {TYVAR_STRING, TYVAR_STRING, TYVAR_UINT, TYVAR_UINT}, true},
            {FWMOD_STRING, L"FIND", TYVAR_UINT, {TYVAR_STRING, TYVAR_STRING}, true},
            {FWMOD_MATH, L"ABS_REAL", TYVAR_REAL, {TYVAR_REAL}},
            {FWMOD_MATH, L"ABS_LREAL", TYVAR_LREAL, {TYVAR_LREAL}},
        };
        // The module depends on the operand type: the REAL form of arithmetic and comparison
        // belongs to FWMOD_MATH, the LREAL form to FWMOD_REAL. The functions further down have
        // both forms in FWMOD_MATH.
        for (const wchar_t* op : {L"ADD", L"SUB", L"MUL", L"DIV"}) {
            rows.push_back({FWMOD_MATH, op, TYVAR_REAL, {TYVAR_REAL, TYVAR_REAL}});
            rows.push_back({FWMOD_REAL, op, TYVAR_LREAL, {TYVAR_LREAL, TYVAR_LREAL}});
        }
        for (const wchar_t* op : {L"GT", L"GE", L"EQ", L"NE", L"LE", L"LT"}) {
            rows.push_back({FWMOD_MATH, op, TYVAR_BOOL, {TYVAR_REAL, TYVAR_REAL}});
            rows.push_back({FWMOD_REAL, op, TYVAR_BOOL, {TYVAR_LREAL, TYVAR_LREAL}});
            rows.push_back({FWMOD_STRING, op, TYVAR_BOOL, {TYVAR_STRING, TYVAR_STRING}});
        }
        for (const wchar_t* fn : {L"SQRT", L"LN", L"LOG", L"EXP", L"SIN", L"COS", L"TAN", L"ASIN", L"ACOS", L"ATAN",
                                  L"SINH", L"COSH", L"TANH", L"CEIL", L"FLOOR"}) {
            rows.push_back({FWMOD_MATH, fn, TYVAR_REAL, {TYVAR_REAL}});
            rows.push_back({FWMOD_MATH, fn, TYVAR_LREAL, {TYVAR_LREAL}});
        }
        for (const wchar_t* fn : {L"POW", L"ATAN2"}) {
            rows.push_back({FWMOD_MATH, fn, TYVAR_REAL, {TYVAR_REAL, TYVAR_REAL}});
            rows.push_back({FWMOD_MATH, fn, TYVAR_LREAL, {TYVAR_LREAL, TYVAR_LREAL}});
        }
        for (const Routine& r : rows) {
            // ADD on two REALs becomes ADD_REAL and GT on two STRINGs becomes GT_STRING.
            // REAL_TO_LREAL already has an underscore and LEN is marked plain, so both stay as
            // they are. The suffix also keeps the forms of one operation apart, since lookup goes
            // by name alone.
            std::wstring name = r.name;
            // Operations and mathematical functions carry the type they work on in their names.
            if (!r.plainName && name.find(L'_') == std::wstring::npos)
                name += r.params.front() == TYVAR_STRING  ? L"_STRING"
                        : r.params.front() == TYVAR_LREAL ? L"_LREAL"
                                                          : L"_REAL";
            table.Add(0x80, r.result, std::uint32_t(r.params.size()), name, nullptr, r.params.data(), nullptr, 0, 0);
            moduleOf.push_back(r.module);
        }
    });
    modules = moduleOf;
    return table;
}

} // namespace

void CFunctionTable::Clear()
{
    // The records point into the storage, so the two must be emptied together.
    m_records.clear();
    m_storage.clear();
}

// A non-null array must hold paramCount entries. A null one leaves the record's pointer unset,
// which CreateFunctions and CheckActualVsFormalParams read as "not given".
void CFunctionTable::Add(std::uint32_t flags, std::uint32_t resultType, std::uint32_t paramCount,
                         const std::wstring& name, const wchar_t* const* paramNames, const std::uint32_t* paramTypes,
                         const std::uint32_t* paramClasses, std::uint32_t opCode, std::uint32_t classCode)
{
    PLCOP_FUNTYPESDEF record;
    record.flags = flags;
    record.resultType = resultType;
    record.paramCount = paramCount;
    // A name longer than the record's fixed field is cut, leaving the last character for the
    // terminator. Names that differ only beyond that point would look the same to a lookup.
    const std::size_t length = std::min(name.size(), std::size(record.name) - 1);
    std::copy_n(name.begin(), length, record.name);
    record.opCode = opCode;
    record.classCode = classCode;
    Storage& storage = m_storage.emplace_back();
    if (paramNames != nullptr) {
        storage.names.assign(paramNames, paramNames + paramCount);
        // Pointers are taken only after all names are in place, because a growing vector would
        // move the strings and leave earlier pointers dangling.
        for (const std::wstring& n : storage.names)
            storage.namePointers.push_back(n.c_str());
        record.paramNames = storage.namePointers.data();
    }
    if (paramTypes != nullptr) {
        storage.types.assign(paramTypes, paramTypes + paramCount);
        record.paramTypes = storage.types.data();
    }
    if (paramClasses != nullptr) {
        storage.classes.assign(paramClasses, paramClasses + paramCount);
        record.paramClasses = storage.classes.data();
    }
    m_records.push_back(record);
}

void CCodeGenUtils::EmbeddedFunctionsAddRecord(CFunctionTable& table, std::uint32_t flags, std::uint32_t resultType,
                                               std::uint32_t paramCount, const wchar_t* name,
                                               const wchar_t* const* paramNames, const std::uint32_t* paramTypes,
                                               const std::uint32_t* paramClasses, std::uint32_t opCode,
                                               std::uint32_t classCode)
{
    table.Add(flags, resultType, paramCount, name != nullptr ? name : L"", paramNames, paramTypes, paramClasses, opCode,
              classCode);
}

// Reads each declaration with the normal IEC reader and adds a record for it. A declaration that
// is too long, does not parse, does not hold exactly one function or uses unsupported types is
// passed over without an error; the return value counts only the records added.
int CCodeGenUtils::EmbeddedFunctionsAddPluginRecords(CFunctionTable& table, const CImgFile& image)
{
    int added = 0;
    for (const IMGPLUGIN& plugin : image.GetPluginRecs()) {
        for (const IMGPLUGINFUNC& function : plugin.functions) {
            // The image gives the header and the inputs; the reader wants the whole POU.
            if (function.declaration.size() > MAX_PLUGIN_DECLARATION)
                continue;
            std::wstring text = function.declaration;
            // The search ignores case because the keyword may be written either way. The added end
            // starts on a new line so that it cannot join the last word of the declaration.
            if (Upper(text).find(L"END_FUNCTION") == std::wstring::npos)
                text += L"\nEND_FUNCTION\n";
            // A module of its own for every declaration makes the count below refer to this one
            // alone. It dies with the loop round, so names are copied out of it.
            CPlcModule module;
            plc::CIecReader reader(text, plugin.name);
            if (!reader.ReadModule(module, nullptr) || module.GetFunctions().GetCount() != 1)
                continue;
            auto* declared = static_cast<CPlcFunction*>(module.GetFunctions()[0]);
            std::vector<std::wstring> names;
            std::vector<std::uint32_t> types;
            bool typed = true;
            for (CPlcObject* o : declared->GetParameters()) {
                auto* param = static_cast<CPlcVar*>(o);
                names.push_back(param->GetName());
                types.push_back(std::uint32_t(param->GetTypeClass()));
                // Arrays and types without a text from TypeText cannot be expressed in a record.
                // One such parameter rules out the whole function.
                typed = typed && TypeText(types.back()) != L"" && !param->IsArray();
            }
            const int result = declared->GetReturnType().GetTypeClass();
            if (!typed || TypeText(std::uint32_t(result)).empty())
                continue;
            // names is complete by now, so its strings no longer move. Add makes its own copies,
            // which lets these local lists go at the end of the round.
            std::vector<const wchar_t*> pointers;
            for (const std::wstring& n : names)
                pointers.push_back(n.c_str());
            table.Add(0x80, std::uint32_t(result), std::uint32_t(names.size()), declared->GetName(),
                      pointers.empty() ? nullptr : pointers.data(), types.empty() ? nullptr : types.data(), nullptr,
                      PLUGIN_FUNCTION_OPCODE, PLUGIN_FUNCTION_CLASS);
            ++added;
        }
    }
    return added;
}

// Builds one function object per record and hands it to the list, with parameters in record order
// because calls match them by position.
void CCodeGenUtils::CreateFunctions(const CFunctionTable& table, CPlcObjList& list)
{
    for (const PLCOP_FUNTYPESDEF& record : table.GetRecords()) {
        const std::wstring name = record.name;
        auto* function = new CPlcFunction(name, TYSRC_EMBEDDED);
        function->SetSystemFunction(true);
        // Only the low eight bits of the record's flags are kept.
        function->SetFunctionFlags(std::uint8_t(record.flags));
        function->SetOperatorCode(record.opCode);
        function->SetClassCode(record.classCode);
        // The conversion to a pointer gives a pointer, whatever its record's result word says.
        const std::wstring result = name == L"TO_POINTER" ? TypeText(TYVAR_POINTER) : TypeText(record.resultType);
        // A record with result 0 leaves the function's return type as constructed.
        if (!result.empty())
            function->SetReturnType(result);
        std::vector<std::uint32_t> classes;
        for (std::uint32_t i = 0; i < record.paramCount; ++i) {
            // Without given names a single parameter is called IN, and two are called IN1 and IN2.
            std::wstring paramName = record.paramNames != nullptr ? std::wstring(record.paramNames[i])
                                     : record.paramCount == 1     ? std::wstring(L"IN")
                                                                  : fmt::format(L"IN{}", i + 1);
            auto* param = new CPlcVar(paramName);
            // Type 0 gives an empty text and the parameter stays without a type, which is how
            // "any" is expressed.
            const std::wstring type = record.paramTypes != nullptr ? TypeText(record.paramTypes[i]) : L"";
            if (!type.empty())
                param->SetType(type);
            function->AddVariable(param, PLCVARLIST_INPUT);
            classes.push_back(record.paramClasses != nullptr ? record.paramClasses[i] : 0);
        }
        // The collected classes are all 0 when the record has none, so they are passed on only if
        // it brought its own.
        if (record.paramClasses != nullptr)
            function->SetParamClasses(classes);
        list.AddTail(function);
    }
}

// Case does not matter in name, as the table's names are all upper case. With only FWMOD_MATH in
// modules "add_real" is found, but "add_lreal" gives null because that routine belongs to
// FWMOD_REAL. The caller must not free the result.
const PLCOP_FUNTYPESDEF* CCodeGenUtils::GetModulePrototype(unsigned modules, const std::wstring& name)
{
    std::vector<unsigned> moduleOf;
    const CFunctionTable& table = ModuleTable(moduleOf);
    const std::wstring wanted = Upper(name);
    for (std::size_t i = 0; i < table.GetCount(); ++i)
        if ((moduleOf[i] & modules) != 0 && wanted == table.GetRecords()[i].name)
            return &table.GetRecords()[i];
    return nullptr;
}

const wchar_t* CCodeGenUtils::GetStringCopyRoutine()
{
    // Spelt as in the FWMOD_STRING row of ModuleTable, so GetModulePrototype finds it there when
    // that module is in the mask.
    return L"MOVE_STRING";
}

bool CCodeGenUtils::StringCopyTakesDeclaredLength()
{
    return true;
}

// Tests whether a call is possible at all, not whether the types are equal. Numbers and bit
// strings fit one another whatever their width, so an LREAL variable passes for a BOOL parameter,
// and any conversion is left to the caller. An empty list fits a prototype without parameters.
bool CCodeGenUtils::CheckActualVsFormalParams(const PLCOP_FUNTYPESDEF& prototype,
                                              const std::vector<const CPlcVar*>& actuals)
{
    if (actuals.size() != prototype.paramCount)
        return false;
    for (std::size_t i = 0; i < actuals.size(); ++i) {
        if (actuals[i] == nullptr || actuals[i]->IsArray())
            return false;
        // This is the variable's own type class, not ValueClass, so an enumeration appears as
        // TYVAR_DERIVED and not as INT.
        const int actual = actuals[i]->GetTypeClass();
        // A prototype without parameter types treats every parameter as "any".
        const int formal = prototype.paramTypes != nullptr ? int(prototype.paramTypes[i]) : 0;
        bool fits = false;
        if (formal == 0)
            fits = IsNumberOrBits(actual) || actual == TYVAR_STRING;
        else if (formal == TYVAR_STRING)
            fits = actual == TYVAR_STRING;
        else if (formal == TYVAR_POINTER)
            fits = actual == TYVAR_POINTER || actual == TYVAR_DWORD || actual == TYVAR_UDINT;
        else
            fits = IsNumberOrBits(formal) && IsNumberOrBits(actual);
        if (!fits)
            return false;
    }
    return true;
}

} // namespace codegen
