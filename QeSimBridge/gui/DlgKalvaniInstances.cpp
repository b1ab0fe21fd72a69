/*
 * Builds the modal choice between a new simulator instance and a running one, and turns its
 * outcome into the single int the bridge's chooser returns. Rows are added in vector order and
 * never sorted, so a row number doubles as an index into m_instances and is handed out unchanged.
 * SetMode follows the radio buttons while the dialog is open; OnOk then stores the final mode and
 * row before it ends the modal loop, and RunChooser reads them afterwards.
 */
#include "QeSimBridge/gui/DlgKalvaniInstances.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeSimBridge/SimBridgeStrings.h"

CDlgKalvaniInstances::CDlgKalvaniInstances(const std::vector<CSimInstanceData>& instances, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Connect to simulator", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "kalvaniInstances"),
      m_instances(instances)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_create = new wxRadioButton(this, IDC_SIM_CREATE_INSTANCE, "Create new simulator instance", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    m_attach = new wxRadioButton(this, IDC_SIM_ATTACH_INSTANCE, "Attach to existing simulator instance");
    sizer->Add(m_create, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_attach, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_list = new wxListCtrl(this, IDC_SIM_INSTANCES, wxDefaultPosition, wxSize(294, 140),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    m_list->InsertColumn(0, wxString(SimBridgeString(IDS_SIM_COLUMN_WORKSPACE)), wxLIST_FORMAT_LEFT, 145);
    m_list->InsertColumn(1, wxString(SimBridgeString(IDS_SIM_COLUMN_TARGET)), wxLIST_FORMAT_LEFT, 145);
    for (std::size_t i = 0; i < m_instances.size(); ++i) {
        const CSimInstanceData& instance = m_instances[i];
        const bool named = !instance.workspaceName.empty();
        const long row = m_list->InsertItem(long(i), wxString(named ? instance.workspaceName
                                                                    : SimBridgeString(IDS_SIM_NO_WORKSPACE)));
        // An instance without a workspace shows the replacement text and keeps its target column
        // blank, even when targetName is set.
        if (named)
            m_list->SetItem(row, 1, wxString(instance.targetName));
        if (!instance.match)
            m_list->SetItemTextColour(row, wxColour(168, 168, 168));
    }
    // The instances stand indented under the choice they belong to.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(20);
    row->Add(m_list, 1, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);

    m_create->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(kCreateNew); });
    m_attach->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(kAttach); });
    // Only an instance whose target fits can be chosen: selecting another is taken back at once.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        const long row = e.GetIndex();
        // Clearing the state does not bring back the former row: with row 0 selected, a click on
        // an unfitting row 1 ends with nothing selected.
        if (row >= 0 && row < long(m_instances.size()) && !m_instances[std::size_t(row)].match)
            m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    });
    // The event is not skipped, so the toolkit's own OK handling does not run and OnOk can keep
    // the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);

    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    // SetValue sends no radio button event, so SetMode has to be called by hand to disable the
    // list.
    m_create->SetValue(true);
    SetMode(kCreateNew);
    CentreOnParent();
}

void CDlgKalvaniInstances::SetMode(int mode)
{
    m_mode = mode;
    m_list->Enable(mode == kAttach);
    if (mode != kAttach)
        return;
    // A row selected before a switch to the other mode and back is kept; row 0 is tried only when
    // there is none.
    if (FirstSelectedRow() < 0 && m_list->GetItemCount() > 0) {
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Only the selection is taken back, so an unfitting row 0 keeps the keyboard focus.
        if (!m_instances.empty() && !m_instances[0].match)
            m_list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    }
    m_list->SetFocus();
}

int CDlgKalvaniInstances::FirstSelectedRow() const
{
    return int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CDlgKalvaniInstances::OnOk()
{
    m_mode = m_attach->GetValue() ? kAttach : kCreateNew;
    m_selected = FirstSelectedRow();
    if (m_mode == kAttach && m_selected < 0)
        return; // attach to nothing: the user picks a row or the other choice
    EndModal(wxID_OK);
}

int CDlgKalvaniInstances::RunChooser()
{
    if (ShowModal() != wxID_OK)
        return CSimulationManager::kCancelled;
    // The row counts only in attach mode, where OnOk has already refused -1.
    return m_mode == kAttach ? m_selected : CSimulationManager::kNewInstance;
}
