#pragma once
// The workspace status of an open project: the variable editors' layout per POU and per global variable
// group, the name of the window layout and the watch list. It lives beside the project as
// "<base>.wkpx" (XML, root "WorkspaceSettings"); an older project's "<base>.wkp" (text) is read only.
//
//   CWorkspaceStatus status;
//   if (status.Load(base + L".wkpx") == CWorkspaceStatus::NotRead)
//       status.LoadLegacy(base + L".wkp");
//   ... editors read and store their records ...
//   status.Save(base + L".wkpx", manager, withWatchList);
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CPrjManager;
class CPlcModule;
class CTreeItems;
namespace pugi {
class xml_node;
}

// One editor of the session: an object's (its name and object kind), the whole global variables list's, or a
// plain file's (its path).
struct CSessionEditor {
    enum class Kind { Object, GlobalVariables, File };
    Kind kind = Kind::Object;
    std::wstring name;   // the object's name, or the file's path
    std::uint32_t type = 0; // the object's kind code (PLCOBJ_...)
    friend bool operator==(const CSessionEditor&, const CSessionEditor&) = default;
};

// The session the project is left in, restored when it opens again: the editors in their tab order with the
// active one, and the project tree's expanded items (each a path of item texts from the root).
struct CSession {
    static constexpr std::size_t kMaxEditors = 64, kMaxExpanded = 4096, kMaxDepth = 32, kMaxText = 1024;
    std::vector<CSessionEditor> editors;
    int active = -1; // index into editors, -1 none
    std::vector<std::vector<std::wstring>> expanded;
    bool Empty() const { return editors.empty() && expanded.empty(); }
};

// The status of one POU (7 column widths, the editor's upper pane height) or variable group (8 widths).
struct CPouStatus {
    bool isGroup = false;
    std::uint16_t columnWidths[8] = {};
    int firstVisibleRow = 0;
    // The POU editor's upper pane height; -1 when none is kept (the file writes 0xFFFF for it).
    int paneHeight = -1;
    // The record holds data read from a file or stored by an editor; only such records are written.
    bool changed = false;
};

class CWorkspaceStatus {
public:
    enum LoadResult : int { NotRead = 0, Read = 1, ReadWithWatchList = 2 };
    static constexpr int kPouColumns = 7, kGroupColumns = 8;

    // The names a save keeps records for: the project's groups, its programs, function blocks and
    // functions, and its methods (a record "FB.M" is kept while a method M exists in any block).
    struct ProjectNames {
        std::set<std::wstring> groups, pous, methods;
    };
    static ProjectNames NamesOf(CPlcModule& module);

    // Reads a .wkpx file: NotRead when it cannot be read or has no "VariableEditors", ReadWithWatchList when
    // it holds a "WatchList", else Read.
    int Load(const std::wstring& path);
    // Reads an older .wkp text file: Read when it parsed whole, NotRead otherwise (the records completed
    // before the fault stay).
    int LoadLegacy(const std::wstring& path);
    // Writes the .wkpx file (through a temporary file beside it, so a failed write leaves the old one):
    // false without a project manager or when the file could not be written.
    bool Save(const std::wstring& path, CPrjManager* manager, bool withWatchList);
    bool Save(const std::wstring& path, const ProjectNames& names, bool withWatchList);
    // The document Save writes, as text.
    std::string SaveString(const ProjectNames& names, bool withWatchList) const;

    // The POU record of that full name (a method's is "FB.Method"); without one, the group record of that
    // name; null when neither exists. Names compare exactly.
    CPouStatus* GetPouStatus(const std::wstring& name);
    CPouStatus* GetGlobalVarGroupStatus(const std::wstring& name);
    // The record of that name, created empty when missing.
    CPouStatus* AddPouStatus(const std::wstring& pouFullName);
    CPouStatus* AddGlobalVarGroupStatus(const std::wstring& groupName);

    // The session (element "Session" of the .wkpx, read whatever the rest of the file holds; at most
    // CSession's limits are kept, entries past them and malformed ones are skipped).
    CSession m_session;
    // The expanded items of a tree as paths of texts, parents before children; and expanding the items of such
    // paths in another tree (items whose texts are gone are skipped).
    static std::vector<std::vector<std::wstring>> ExpandedPaths(const CTreeItems& items);
    static void ExpandPaths(CTreeItems& items, const std::vector<std::vector<std::wstring>>& paths);
    // An item's path of texts from the root, and the item of such a path in a tree (0 when it is gone).
    static std::vector<std::wstring> PathOf(const CTreeItems& items, std::uint32_t item);
    static std::uint32_t FindPath(const CTreeItems& items, const std::vector<std::wstring>& path);

    void SetWatchListXml(const std::wstring& xml) { m_watchListXml = xml; }
    const std::wstring& GetWatchListXml() const { return m_watchListXml; }

    // The window layout's name (the root's "perspective").
    std::wstring m_freeText;
    // The "WatchList" element last read, as XML text (Load result ReadWithWatchList).
    std::wstring m_watchListXml;

private:
    void WriteSession(pugi::xml_node root) const;
    void ReadSession(pugi::xml_node session);
    using Records = std::map<std::wstring, std::unique_ptr<CPouStatus>>;
    static CPouStatus* Add(Records& records, const std::wstring& name, bool group);
    Records m_pous, m_groups;
};
