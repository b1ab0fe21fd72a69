#pragma once
// Library export: chosen objects of the open project written into a library file (a new one, an existing one
// that receives further objects, or an existing one whose contents are replaced). The library receives copies;
// the project's objects never change. Questions and notices go through Ask (a message box in the IDE, a script
// in the tests); the version question through AskVersion. The dialogs around it are Dravonix/tree/gui/ExportLib.h.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "QeTranslator/PlcObjList.h"

class CPlcModule;
class CPlcObject;
class CPrjManager;
class CPrjSymbols;

namespace pugi {
class xml_document;
}

// What a caller hands to the export.
struct LIBEXPORTREC {
    std::wstring path;
    std::wstring password; // empty: no protection
    std::wstring version;
    std::wstring description;
    bool replace = false;
    // The user-folder tree the library file carries (with replace only); may be null.
    std::shared_ptr<pugi::xml_document> folders;
};

namespace libexport {
namespace str {
inline constexpr unsigned kNeedXmlForLD2 = 384, kNeedXmlForExpressions = 316, kNeedXmlForLineComments = 411,
                          kCorrupted = 1484, kReplaceQuestion = 1939, kOverwrite = 1485, kCannotExport = 1486,
                          kSuccess = 1487, kSaveFailed = 1920, kWrongVersion = 290, kMinorVersion = 288,
                          kExportTitle = 1673;
}
// CheckExportRequest's answer for an extension the custom project does not take ("Invalid extension " and the
// extension, as information).
inline constexpr unsigned kBadExtension = 1;
std::wstring Text(unsigned id);
// printf-like "%s" replacement, in order.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args);

// A version text with exactly three decimal components ("x.y.z").
bool ValidVersion(const std::wstring& text);
// -1, 0, 1 as a is below, equal to or above b (both taken as three-part versions).
int CompareVersions(const std::wstring& a, const std::wstring& b);
// What the version dialog proposes: the third component increased by one; an empty version is "1.0.0".
std::wstring ProposedVersion(const std::wstring& current);
// The version dialog's OK: 0 accepted, 290 not "x.y.z", 288 not greater than the current one (a question).
unsigned CheckNewVersion(const std::wstring& current, const std::wstring& next);
// The export dialog's OK: 0, 290 for a bad version, or kBadExtension for a path whose extension is not the
// custom library extension in a project with the custom extension.
unsigned CheckExportRequest(const std::wstring& path, const std::wstring& version, bool customProject);
// Whether the version and description boxes apply: the path names an XML library.
bool IsXmlLibraryPath(const std::wstring& path);
std::wstring ExtensionOf(const std::wstring& path);
} // namespace libexport

class CExportLibMng {
public:
    CExportLibMng();
    virtual ~CExportLibMng();
    CExportLibMng(const CExportLibMng&) = delete;
    CExportLibMng& operator=(const CExportLibMng&) = delete;

    CPrjManager* m_manager = nullptr;
    bool m_silent = false;

    // (text, MB_* flags) -> ID* answer. Without it questions answer their first button.
    std::function<int(const std::wstring& text, unsigned type)> Ask;
    // The library version dialog: current version in, the new one out; false for Cancel.
    std::function<bool(const std::wstring& current, std::wstring& next)> AskVersion;

    void AddObject(CPlcObject* object, const std::wstring& password = {}, bool hidden = false);
    bool Export(LIBEXPORTREC record);

    const CPlcObjList& Objects() const { return m_objects; }
    // The last message shown (or that would have been shown when silent).
    unsigned LastMessage() const { return m_lastMessage; }

    // An ST body with a comment starting with "//" (a body that does not read counts as one).
    static bool ContainsLineComments(const CPlcObject* object);
    // Places a copy into the module by its kind; false (copy not taken) for kinds a library has no room for.
    static bool AddToLibraryModule(CPlcObject* copy, CPlcModule& module);
    // The library's object takes the project object's name and contents; false for different kinds.
    static bool CopyIntoLibraryObject(CPlcObject* libraryObject, const CPlcObject* projectObject);

private:
    int Show(unsigned id, const std::wstring& text, unsigned type);
    bool CheckFormat(const std::wstring& path);
    bool SaveLibraryFile(const std::wstring& path, CPrjSymbols& symbols);

    CPlcObject* m_current = nullptr;
    CPlcObjList m_objects{true, L"Export library manager"};
    std::map<std::wstring, std::wstring> m_passwords;
    std::map<std::wstring, bool> m_hidden;
    unsigned m_lastMessage = 0;
};
