// File's recent projects: the projects opened or saved last, listed above Exit with their numbers as mnemonics,
// kept in the profile's "Recent File List".
#include <filesystem>

#include <wx/menu.h>

#include "Dravonix/shell/core/RecentProjects.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeLogging/AltTrace.h"
#include "QeShell/gui/FrameworkApp.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace {
// The system's commands of the recent-file list (ID_FILE_MRU_FILE1 on).
constexpr int kRecentFirst = 57616;
} // namespace

// Needs m_recent, which BindRecentProjects creates. The list is saved at once, then the menu is
// rebuilt from it.
void CMainFrame::AddRecentProject(const std::wstring& path)
{
    m_recent->Add(path);
    m_recent->Save(qe::Profile::Application());
    FillRecentMenu();
}

void CMainFrame::FillRecentMenu()
{
    // Finds the menu by its Exit entry, not by its title.
    wxMenu* file = nullptr;
    if (!GetMenuBar() || !GetMenuBar()->FindItem(ids::kAppExit, &file) || !file)
        return;
    // Tries every possible id, since the list may have been longer at the last fill.
    for (std::size_t i = 0; i < CRecentProjects::kMaxEntries; ++i)
        if (file->FindChildItem(kRecentFirst + int(i)))
            file->Destroy(kRecentFirst + int(i));
    if (m_recentSeparator) {
        file->Destroy(m_recentSeparator);
        m_recentSeparator = nullptr;
    }
    const std::vector<std::wstring>& entries = m_recent->Entries();
    if (entries.empty())
        return;
    // Above the separator that stands over Exit: the entries, then a separator of their own.
    std::size_t at = 0;
    // With Exit at 8 and its separator at 7, three entries go to 7, 8 and 9 and their own
    // separator to 10; the old separator moves to 11 and Exit to 12.
    file->FindChildItem(ids::kAppExit, &at);
    if (at > 0 && file->FindItemByPosition(at - 1)->IsSeparator())
        --at;
    for (std::size_t i = 0; i < entries.size(); ++i)
        file->Insert(at++, kRecentFirst + int(i), wxString(CRecentProjects::Caption(i, entries[i])),
                     wxString(entries[i]));
    m_recentSeparator = file->InsertSeparator(at);
}

void CMainFrame::OpenRecentProject(std::size_t index)
{
    AltTraceIn0(2, L"Entering CMainFrame::OnOpenRecentFile");
    if (index >= m_recent->Entries().size())
        return;
    // A copy, because Remove below changes the list that holds the entry.
    const std::wstring path = m_recent->Entries()[index];
    // With an error code the test does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(qe::PathFromWide(path), error)) {
        AskBox(L"The project " + path + L" no longer exists.\nIt is taken off the recent projects.",
               qe::shell::kMbOk | qe::shell::kMbIconWarning);
        m_recent->Remove(path);
        m_recent->Save(qe::Profile::Application());
        FillRecentMenu();
        return;
    }
    OpenThroughApplication(path);
}

void CMainFrame::BindRecentProjects()
{
    m_recent = std::make_unique<CRecentProjects>();
    m_recent->Load(qe::Profile::Application());
    FillRecentMenu();
    // Bound once for all possible ids; refilling the menu needs no new bindings, and
    // OpenRecentProject rejects an index past the list.
    for (std::size_t i = 0; i < CRecentProjects::kMaxEntries; ++i)
        Bind(
            wxEVT_MENU, [this, i](wxCommandEvent&) { OpenRecentProject(i); }, kRecentFirst + int(i));
}
