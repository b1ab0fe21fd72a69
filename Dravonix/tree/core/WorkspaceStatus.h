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

class CPrjManager;
class CPlcModule;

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

    void SetWatchListXml(const std::wstring& xml) { m_watchListXml = xml; }
    const std::wstring& GetWatchListXml() const { return m_watchListXml; }

    // The window layout's name (the root's "perspective").
    std::wstring m_freeText;
    // The "WatchList" element last read, as XML text (Load result ReadWithWatchList).
    std::wstring m_watchListXml;

private:
    using Records = std::map<std::wstring, std::unique_ptr<CPouStatus>>;
    static CPouStatus* Add(Records& records, const std::wstring& name, bool group);
    Records m_pous, m_groups;
};
