#pragma once
// Descriptions of the functions a processor expands itself (embedded functions) and of the routines of
// the optional firmware modules (real, string and math), with the helpers that build and check them.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CImgFile;
class CPlcObjList;
class CPlcModule;
class CPlcVar;

// One function description. The references point into the table that holds the record (or into static
// data); null when the function has no named, typed or classed parameters.
struct PLCOP_FUNTYPESDEF {
    std::uint32_t flags = 0x80;
    std::uint32_t resultType = 0; // type code; 0: the type of the parameters
    std::uint32_t paramCount = 0;
    wchar_t name[16] = {}; // at most 15 characters and a zero
    const wchar_t* const* paramNames = nullptr;
    const std::uint32_t* paramTypes = nullptr; // 0: any type
    const std::uint32_t* paramClasses = nullptr;
    std::uint32_t opCode = 0;
    std::uint32_t classCode = 0;
};

namespace codegen {

// Operator and class code of the functions the image's plug-ins add (called as firmware functions).
constexpr std::uint32_t PLUGIN_FUNCTION_OPCODE = 1190;
constexpr std::uint32_t PLUGIN_FUNCTION_CLASS = 1122;
// Longest plug-in declaration read (characters); a longer one is left out.
constexpr std::size_t MAX_PLUGIN_DECLARATION = 16384;

// The class a variable's value is handled as by the code generators: enumerations are INT values, subranges
// those of their base type.
int ValueClass(const CPlcVar* var, CPlcModule* module);

// The optional firmware modules, as bits of the selection.
enum : unsigned { FWMOD_REAL = 1, FWMOD_STRING = 2, FWMOD_MATH = 4 };

// A table of function descriptions and the storage their references point into (records stay valid as
// long as the table does; adding records does not move the referenced storage).
class CFunctionTable {
public:
    const std::vector<PLCOP_FUNTYPESDEF>& GetRecords() const { return m_records; }
    std::size_t GetCount() const { return m_records.size(); }
    void Clear();
    // Appends a record; names, types and classes (paramCount entries each, or null) are copied in.
    void Add(std::uint32_t flags, std::uint32_t resultType, std::uint32_t paramCount, const std::wstring& name,
             const wchar_t* const* paramNames, const std::uint32_t* paramTypes, const std::uint32_t* paramClasses,
             std::uint32_t opCode, std::uint32_t classCode);

private:
    struct Storage {
        std::vector<std::wstring> names;
        std::vector<const wchar_t*> namePointers;
        std::vector<std::uint32_t> types;
        std::vector<std::uint32_t> classes;
    };
    std::vector<PLCOP_FUNTYPESDEF> m_records;
    std::deque<Storage> m_storage;
};

class CCodeGenUtils {
public:
    static void EmbeddedFunctionsAddRecord(CFunctionTable& table, std::uint32_t flags, std::uint32_t resultType,
                                           std::uint32_t paramCount, const wchar_t* name,
                                           const wchar_t* const* paramNames, const std::uint32_t* paramTypes,
                                           const std::uint32_t* paramClasses, std::uint32_t opCode,
                                           std::uint32_t classCode);
    // A record per function of the image's plug-ins, read from its declaration text; a declaration that
    // cannot be read, is longer than MAX_PLUGIN_DECLARATION or has parameters or a result of other than
    // elementary types is left out. Returns the number added.
    static int EmbeddedFunctionsAddPluginRecords(CFunctionTable& table, const CImgFile& image);
    // Appends a CPlcFunction per record (language 6, standard, typed parameters and result, codes kept).
    static void CreateFunctions(const CFunctionTable& table, CPlcObjList& list);

    // Firmware modules (FWMOD_* bits): the prototype of a routine of a selected module; null when none.
    static const PLCOP_FUNTYPESDEF* GetModulePrototype(unsigned modules, const std::wstring& name);
    // The string module's copy routine and whether it takes the declared length (else length - 1).
    static const wchar_t* GetStringCopyRoutine();
    static bool StringCopyTakesDeclaredLength();
    // The actuals match the prototype: same count, and each actual of a type the formal can take (any
    // elementary type for a formal of type 0, STRING only for STRING, numbers and bit strings for each
    // other, pointers for pointers and double words); the caller converts and warns for the rest.
    static bool CheckActualVsFormalParams(const PLCOP_FUNTYPESDEF& prototype,
                                          const std::vector<const CPlcVar*>& actuals);
};

} // namespace codegen
