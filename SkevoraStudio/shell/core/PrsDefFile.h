#pragma once
// The designer's reader of the device catalogue: it creates the catalogue server (ProgID of string 5197,
// "QeCatalogHost4.CatalogInterface"), has it load the catalogue folder, asks for every device with an HMI
// definition ("//deviceinfo[HMIdef]") and answers per-target questions by index. At start-up it converts the old
// text target definitions of display targets (".def" files; those of PLC targets are the IDE's, OwnerOf) into
// device templates of the category "ConvertedHMIDefs". The application object owns one.
//
// Paths: a text read "as a path" gets the folder of the device's template file in front (unless it is absolute);
// backslashes of stored texts are read as "/". Without a target list every query answers "", 0, -1 or false.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/XmlNodeList.h"
#include "os/Dispatch.h"

struct CNewPrjData;
struct DBDEFTARG;

namespace skevora {

class CPrsDefFile {
public:
    enum QueryResult : int { QueryOk = 0, LoadFailed = 1, QueryFailed = 2 };

    CPrsDefFile() = default;
    virtual ~CPrsDefFile();
    CPrsDefFile(const CPrsDefFile&) = delete;
    CPrsDefFile& operator=(const CPrsDefFile&) = delete;

    // Keeps the folder's absolute form and creates the catalogue server; false when that fails.
    bool LoadCatalog(const std::wstring& folder);
    // The same with a server the caller made (a test's recording one).
    bool LoadCatalog(const std::wstring& folder, qe::RefPtr<qe::IDispatch> catalog);
    // "Load" of the folder, then the query: QueryOk, LoadFailed (the load failed or did not answer VT_BOOL true)
    // or QueryFailed (no node list came back).
    int QueryTargets();
    // Converts the display targets' ".def" files of defFolder (their files copied from sourceFolder) into
    // "<catalogue>/ConvertedHMIDefs", each file renamed ".BAK" once read; true when the error log stayed empty.
    bool ConvertOldDefFiles(const std::wstring& defFolder, const std::wstring& sourceFolder);
    const std::wstring& GetErrorLog() const { return m_errorLog; }
    const std::wstring& GetCatalogFolder() const { return m_folder; }
    // Lets go of the server and the target list.
    void Release();

    int GetTargetCount() const;
    // "deviceid", else BuildTargetId of "name" and "version".
    std::wstring GetTargetId(int index) const;
    // "caption", a blank and "version".
    std::wstring GetTargetCaption(int index) const;
    // The first index whose target id equals the id (with regard to case); -1 when none.
    int FindTarget(const std::wstring& targetId) const;
    // The text of the first node at the path below the device (prefixed as a path when asked); empty when missing.
    std::wstring GetTargetValue(int index, const std::wstring& path, bool asPath) const;
    // Appends the non-empty texts of every node at the path (prefixed when asked); the array's new size.
    int GetTargetValues(int index, const std::wstring& path, std::vector<std::wstring>& values, bool asPath) const;
    std::wstring GetTarget(int index) const { return GetTargetValue(index, L"HMIdef/target", true); }
    std::wstring GetImage(int index) const { return GetTargetValue(index, L"HMIdef/image", true); }
    std::wstring GetTemplatePrj(int index) const { return GetTargetValue(index, L"HMIdef/templateprj", true); }
    std::wstring GetDef(int index) const { return GetTargetValue(index, L"HMIdef/def", true); }
    std::wstring GetSimTarget(int index) const { return GetTargetValue(index, L"simulation/simtarget", true); }
    // "HMIdef/@expvars" trimmed: true when empty (or absent), else StringToBool.
    bool HasExportedVars(int index) const;
    std::wstring GetAlternativeTargetID(int index) const;
    // Fills the new-project record from the target; false for an index out of range or a null record.
    bool GetTargetFiles(int index, CNewPrjData* record) const;

    // "%s_HMI_%s" of name and version, '.' made 'p', blanks removed, '/' made '_'.
    static std::wstring BuildTargetId(const std::wstring& name, const std::wstring& version);
    // "true", "yes" or "1", without regard to case.
    static bool StringToBool(const std::wstring& text);
    // A TARGVER description split into caption and version: "<caption> <digits and points>" at the end (the
    // caption trimmed of blanks and tabs); otherwise the whole text and "1.0". True when it matched.
    static bool SplitDescription(const std::wstring& description, std::wstring& caption, std::wstring& version);

private:
    bool ConvertTarget(const DBDEFTARG& record, const std::wstring& sourceFolder, const std::wstring& conversionFolder,
                       const std::wstring& targetsFolder);
    pugi::xml_node Device(int index) const;
    std::wstring Attribute(int index, const char* name) const;
    std::wstring TemplateFolder(int index) const;

    qe::RefPtr<qe::IDispatch> m_catalog;
    qe::RefPtr<qe::xml::IXmlNodeList> m_targets;
    std::wstring m_errorLog;
    std::wstring m_folder;
};

} // namespace skevora
