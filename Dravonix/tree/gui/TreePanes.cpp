#include "Dravonix/tree/gui/TreePanes.h"

CLibraryBar::CLibraryBar(wxWindow* parent, const wxString& firstTab)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM, "operatorsBlocks")
{
    AddPage(new CEmptyPane(this, wxID_ANY, "Open a project to list its operators and blocks"), firstTab, true);
}

void CLibraryBar::ResetTabs()
{
    while (GetPageCount() > 1)
        DeletePage(GetPageCount() - 1);
    SetSelection(0);
}
