#pragma once
// CPagImpFile: the content of one page import file (".pagimp", root "PageImport") with its reader and
// writer. The page manager reads a file through Import into itself; outside callers fill an object through
// the library's plain exports (PagImpExports.cpp) and save it.
//
//   <PageImport version="1">
//     <PlcVariables><![CDATA[declarations]]></PlcVariables>
//     <STRINGTABLE><VAL id="S1" ifExisting="ignore">text</VAL>...</STRINGTABLE>
//     <ENUMS><ENUM name="E" ifExisting="overwrite"><VAL id="1">text</VAL>...</ENUM>...</ENUMS>
//   </PageImport>
//
// Only "overwrite" (exactly) in ifExisting means overwrite; anything else keeps what the project has.
#include <map>
#include <string>
#include <vector>

#include "QeScreenImport/PagImporter.h"

class CPagImpFile : public IPagImporter {
public:
    struct EnumRecord {
        std::wstring name;
        std::map<int, std::wstring> values;
        bool overwrite = false;
        friend bool operator==(const EnumRecord&, const EnumRecord&) = default;
    };

    // The only version this library reads and writes.
    static constexpr unsigned FileVersion = 1;

    // Reads the file into the receiver. False, with one 'M' error to the handler (may be null), when the file
    // is not XML, has no root, a version other than 1 or no PlcVariables; the receiver then got nothing.
    static bool Import(const std::wstring& path, IPagImporter& importer, IErrorHandler* errors);

    // Writes the content as UTF-8 through a temporary file renamed over the target: false (nothing changed on
    // disk) when the folder is missing, the target read-only or the write fails.
    bool Save(const std::wstring& path) const;
    // The document Save writes, as bytes.
    std::string SaveToBytes() const;

    void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) override;
    // Appends a copy; a repeated name is appended again.
    void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) override;
    void SetPlcVariables(const std::wstring& declarations) override;

    const std::wstring& PlcVariables() const { return m_declarations; }
    const std::map<std::wstring, std::wstring>& OverwriteStrings() const { return m_overwriteStrings; }
    const std::map<std::wstring, std::wstring>& KeepStrings() const { return m_keepStrings; }
    const std::vector<EnumRecord>& Enums() const { return m_enums; }

private:
    std::wstring m_declarations;
    std::map<std::wstring, std::wstring> m_overwriteStrings;
    std::map<std::wstring, std::wstring> m_keepStrings;
    std::vector<EnumRecord> m_enums;
};
