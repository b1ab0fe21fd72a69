#include "Dravonix/tree/gui/TreePanes.h"

#include <wx/sizer.h>

CLibraryBar::CLibraryBar(wxWindow* parent, const wxString& firstTab)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM, "operatorsBlocks")
{
    m_first = new wxPanel(this, wxID_ANY);
    m_empty = new CEmptyPane(m_first, wxID_ANY, "Open a project to list its operators and blocks");
    m_list = new wxListCtrl(m_first, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_NONE, wxDefaultValidator, "operatorList");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_empty, 1, wxEXPAND);
    sizer->Add(m_list, 1, wxEXPAND);
    m_first->SetSizer(sizer);
    m_list->Hide();
    AddPage(m_first, firstTab, true);
}

void CLibraryBar::ShowOperators(const std::vector<std::wstring>& names)
{
    m_list->Freeze();
    m_list->DeleteAllItems();
    for (std::size_t i = 0; i < names.size(); ++i)
        m_list->InsertItem(static_cast<long>(i), wxString(names[i]));
    m_list->Thaw();
    m_list->Show(!names.empty());
    m_empty->Show(names.empty());
    m_first->Layout();
}

void CLibraryBar::ResetTabs()
{
    while (GetPageCount() > 1)
        DeletePage(GetPageCount() - 1);
    SetSelection(0);
    ShowOperators({});
}
