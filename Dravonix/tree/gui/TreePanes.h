#pragma once
// The panes of the project tree's subsystem that have no content yet: the operators-and-blocks library
// (CLibraryBar, its first tab "Operator and standard blocks"), the library tree (CLibraryTreeBar) and the cross
// reference (CCrossRefView, in its own file). Each shows what it will hold and keeps the operations the frame
// calls.
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/tree/gui/CrossRefView.h"
#include "Dravonix/tree/gui/LibraryTreeBar.h"

class CLibraryBar : public wxNotebook {
public:
    CLibraryBar(wxWindow* parent, const wxString& firstTab);
    void ApplyDarkTheme() {}
    void ApplyTabTheme() {}
    // Library views: 1 details, 3 list; folder navigation.
    void ShowDetails() { m_view = 1; }
    void ShowList() { m_view = 3; }
    void SetFolderView(bool on) { m_folderView = on; }
    int GetView() const { return m_view; }
    bool GetFolderView() const { return m_folderView; }
    // Leaves only the first tab, empty.
    void ResetTabs();
    // The first tab's list: the operators and standard blocks of the open project (names, sorted as given).
    void ShowOperators(const std::vector<std::wstring>& names);
    wxListCtrl* GetOperatorList() const { return m_list; }

private:
    wxListCtrl* m_list = nullptr;
    CEmptyPane* m_empty = nullptr;
    wxPanel* m_first = nullptr;
    int m_view = 3;
    bool m_folderView = false;
};


