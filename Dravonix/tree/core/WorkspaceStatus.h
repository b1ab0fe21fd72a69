#pragma once
// The workspace status of an open project (".wkpx"): the editors' layout per POU and variable group and a
// free text the framework keeps. This build keeps the records in memory only: Load reads nothing (0) and
// Save writes nothing (false) until the project tree's own store lands.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CPrjManager;

// The status of one POU (7 column widths, pane height) or variable group (8 column widths).
struct CPouStatus {
    bool isGroup = false;
    std::uint16_t columnWidths[8] = {};
    int firstVisibleRow = 0;
    int paneHeight = -1;
    bool changed = false;
};

class CWorkspaceStatus {
public:
    enum LoadResult : int { NotRead = 0, Read = 1, ReadWithWatchList = 2 };

    int Load(const std::wstring& path);
    int LoadLegacy(const std::wstring& path);
    bool Save(const std::wstring& path, CPrjManager* manager, bool keepWatchList);

    // Null when nothing is stored for the name (a POU's full name or a group's name, compared exactly).
    CPouStatus* GetPouStatus(const std::wstring& name);
    CPouStatus* AddPouStatus(const std::wstring& pouFullName);
    CPouStatus* AddGlobalVarGroupStatus(const std::wstring& groupName);

    // The framework's free text (CDravonixApp::Set/GetWorkspaceStatusText).
    std::wstring m_freeText;
    // The watch list kept as text for the watch pane (Load result 2).
    std::wstring m_watchListXml;

private:
    CPouStatus* Add(const std::wstring& name, bool group);
    std::map<std::wstring, std::unique_ptr<CPouStatus>> m_records;
};
