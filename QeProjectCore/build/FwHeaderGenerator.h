#pragma once
// Writes the C header of a module's firmware functions and function blocks (language 6: bodies the target
// firmware provides): the module's type definitions, enumerations and structures, the prototypes and the
// instance structures, laid out as the PLC code lays them out. A processor plug-in returns one (or a class
// derived from it) from its AllocateFwHeaderGenerator export.
//
// Members are written as the PLC code holds them: a STRING as a char array of its bytes (capacity and
// terminator), an enumeration as the integer of its PLC size, a structure by its typedef name, an in-out
// parameter as the address of the caller's variable. Temporaries live in a stack frame, not in the instance,
// and are left out of the instance structure.
//
// With data fill on, padding members are inserted so that the C layout matches the PLC layout. The
// padding goes into copies of the structures and blocks, laid out with copies of the structures and blocks
// their members name: the module itself is never changed.
#include <cstdio>
#include <map>
#include <string>

class CAddressGen;
class CPlcEnum;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcModule;
class CPlcObject;
class CPlcObjList;
class CPlcStruct;
class CPlcType;
class CPlcTypeDef;
class CPlcVar;

class CFwHeaderGenerator {
public:
    // The generator owns the address generator from now on.
    CFwHeaderGenerator() : CFwHeaderGenerator(false, nullptr) {}
    CFwHeaderGenerator(bool pointersAsIntegers, CAddressGen* addressGen);
    virtual ~CFwHeaderGenerator();
    CFwHeaderGenerator(const CFwHeaderGenerator&) = delete;
    CFwHeaderGenerator& operator=(const CFwHeaderGenerator&) = delete;

    // Reads "fwHeaderGen" (header, footer, options, type map). False for a file that does not load.
    virtual bool LoadConfigFile(const std::wstring& path);
    // Writes the header of the module to the path (created or truncated). False when the file cannot be
    // written or a generator fails; what was written stays.
    bool GenerateHeaders(CPlcModule& module, const std::wstring& path);

    virtual bool GenerateTypeDefHeader(const CPlcTypeDef* typeDef);
    virtual bool GenerateEnumHeader(const CPlcEnum* enumeration);
    virtual bool GenerateStructHeader(const CPlcStruct* structure);
    virtual bool GenerateFunctionHeader(const CPlcFunction* function);
    virtual bool GenerateFBlockHeader(const CPlcFunctionBlock* block);
    // Inserts "fill_<offset>" BYTE arrays before members that lie past the running offset; returns the
    // offset after the last member (0 with data fill off).
    virtual int AddStructSpareData(CPlcObjList& members, int offset);

    bool GetPointersAsIntegers() const { return m_pointersAsIntegers; }
    CAddressGen* GetAddressGen() const { return m_addressGen; }
    const std::wstring& GetHeader() const { return m_header; }
    const std::wstring& GetFooter() const { return m_footer; }
    const std::wstring& GetStructPrefix() const { return m_structPrefix; }
    bool GetUpperCaseStructNames() const { return m_upperCaseStructs; }
    bool GetDataFill() const { return m_dataFill; }
    void SetDataFill(bool on) { m_dataFill = on; }
    bool GetPrintOffsets() const { return m_printOffsets; }
    void SetPrintOffsets(bool on) { m_printOffsets = on; }
    const std::map<int, std::wstring>& GetTypeMap() const { return m_typeMap; }

protected:
    std::wstring GetCType(const CPlcType& type, bool asParameter) const;
    void AppendStructElementComment(const CPlcVar& member, std::wstring& line) const;
    // Writes text to the header being generated (UTF-8).
    void Write(const std::wstring& text);

    std::FILE* m_output = nullptr;
    std::wstring m_header;
    std::wstring m_footer;
    std::wstring m_structPrefix = L"STRU_";
    bool m_upperCaseStructs = true;
    bool m_dataFill = false;
    bool m_printOffsets = false;
    bool m_pointersAsIntegers = false;
    std::map<int, std::wstring> m_typeMap;
    CAddressGen* m_addressGen = nullptr;
    bool m_writeFailed = false;
    // The PLC size of the structure being padded (data fill); 0 outside a structure.
    int m_structureSize = 0;

private:
    // The C type of the elementary type code (the type map's, else the built-in one), else the C type that
    // the type name stands for.
    std::wstring CTypeOfCode(int code, const std::wstring& name) const;
    // The C type of one element of a structure member or instance variable (an in-out parameter: of the
    // variable it refers to).
    std::wstring MemberCType(const CPlcVar& member) const;
    // The typedef name of a structure: prefix and name, upper-cased when so configured.
    std::wstring StructTypeName(const std::wstring& name) const;
    // The structure, block, enumeration, alias or subrange a variable's type names: the variable's base
    // object, else the object of that name in the module being written; null for other types.
    CPlcObject* TypeObject(const CPlcVar& var) const;
    // Members with their dimensions and comment, one line each.
    void WriteMembers(const CPlcObjList& members, const wchar_t* indent, bool spacedDims);
    // The array dimensions of a variable and, for a STRING, its bytes as the last one.
    std::wstring MemberDimensions(const CPlcVar& var, bool spacedDims) const;

    // The module being written (types that members name only are looked up there); null outside
    // GenerateHeaders.
    CPlcModule* m_module = nullptr;
};
