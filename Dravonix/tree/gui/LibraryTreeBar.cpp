/*
 * Stacks a toolbar, a hint and a tree in one vertical sizer and shows either the hint or the tree,
 * depending on whether the last library list was empty. The tree is built by the first non-empty
 * LoadModules. The project manager and the dark flag are kept in fields, so they may be set before
 * or after that moment.
 */
#include "Dravonix/tree/gui/LibraryTreeBar.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"

namespace {
constexpr int kLibraryManager = 32850, kRefreshLibraries = 33059;
}

CLibraryTreeBar::CLibraryTreeBar(wxWindow* parent, qe::MessageTarget* mainWindow)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "libraryTree"),
      m_mainWindow(mainWindow)
{
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT,
                              "libraryTreeTools");
    m_toolbar->SetToolBitmapSize(wxSize(16, 16));
    m_toolbar->AddTool(kLibraryManager, "Library manager",
                       wxArtProvider::GetBitmapBundle(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, wxSize(16, 16)),
                       "Load/Unload library to project");
    m_toolbar->AddTool(kRefreshLibraries, "Refresh all libraries",
                       wxArtProvider::GetBitmapBundle(wxART_REFRESH, wxART_TOOLBAR, wxSize(16, 16)),
                       "Refresh all libraries");
    m_toolbar->Realize();
    m_empty = new CEmptyPane(this, wxID_ANY, "No libraries loaded");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_empty, 1, wxEXPAND);
    SetSizer(sizer);
}

CWorkspaceObj& CLibraryTreeBar::Tree()
{
    // Later calls return the same window, so the setup below runs once.
    if (m_tree)
        return *m_tree;
    // Built hidden, below the hint, as the pane had it from the start before.
    m_tree = new CWorkspaceObj(this, m_mainWindow);
    m_tree->Hide();
    m_tree->SetName("libraryTreeView");
    m_tree->SetId(1008);
    m_tree->SetLibraryMode();
    // Hands over what SetPrjManager and SetDark stored while there was no tree to pass it to.
    m_tree->SetPrjManager(m_prj);
    m_tree->SetDark(m_dark);
    GetSizer()->Add(m_tree, 1, wxEXPAND);
    return *m_tree;
}

void CLibraryTreeBar::SetPrjManager(CPrjManager* manager)
{
    m_prj = manager;
    if (m_tree)
        m_tree->SetPrjManager(manager);
}

void CLibraryTreeBar::SetDark(bool dark)
{
    m_dark = dark;
    if (m_tree)
        m_tree->SetDark(dark);
}

void CLibraryTreeBar::LoadModules(const std::vector<CPlcModule*>& libraries)
{
    if (libraries.empty()) {
        // An empty list never builds a tree just to clear it.
        if (m_tree) {
            m_tree->ClearTree();
            m_tree->Hide();
        }
    } else {
        Tree().LoadLibraries(libraries);
        m_tree->Show();
    }
    // Hint and tree share the space below the toolbar, and the sizer skips hidden windows. Layout
    // is needed because Show and Hide alone do not resize the neighbours.
    m_empty->Show(libraries.empty());
    Layout();
}
