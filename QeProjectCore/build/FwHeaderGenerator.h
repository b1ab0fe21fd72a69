#pragma once
// Writes the C header of a module's firmware functions and function blocks (language 6: bodies the target
// firmware provides): the module's type definitions, enumerations and structures, the prototypes and the
// instance structures, laid out as the PLC code lays them out. A processor plug-in returns one (or a class
// derived from it) from its AllocateFwHeaderGenerator export.
//
// With data fill on, padding members are inserted so that the C layout matches the PLC layout. The
// padding goes into copies of the structures and blocks: the module itself is never changed.
#include <cstdio>
#include <map>
#include <string>

class CAddressGen;
class CPlcEnum;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcModule;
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

private:
    // Members with their dimensions and comment, one line each.
    void WriteMembers(const CPlcObjList& members, const wchar_t* indent, bool spacedDims);
};
