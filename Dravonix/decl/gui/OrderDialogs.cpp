/*
 * Builds two dialogs in which the user reorders list entries with up and down buttons. The order
 * lives in a model member, and the list boxes only mirror it. TransferDataToWindow fills model and
 * boxes when wxDialog is initialised for showing, so the caller's rows have to be set before that.
 * A move copies the box's selection into the model, lets the model move the item and refills the
 * box. OK applies the model, then skips the event so that wxDialog ends the dialog itself.
 */
#include "Dravonix/decl/gui/OrderDialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "QeLexicon/DictionaryMng.h"

namespace {
// Does nothing without a global dictionary, so the English texts stay. The constructors call it
// last, when the controls to be translated exist.
void Translate(wxWindow* dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}

// "Move up" and "Move down" with the desktop's arrows, in a column.
wxSizer* MoveButtons(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* up = new wxButton(parent, IDC_MOVE_UP, "Move &up");
    up->SetBitmap(wxArtProvider::GetBitmapBundle(wxART_GO_UP, wxART_BUTTON));
    auto* down = new wxButton(parent, IDC_MOVE_DOWN, "Move &down");
    down->SetBitmap(wxArtProvider::GetBitmapBundle(wxART_GO_DOWN, wxART_BUTTON));
    column->Add(up, 0, wxEXPAND | wxBOTTOM, 6);
    column->Add(down, 0, wxEXPAND);
    return column;
}

wxSizer* DialogSizer(wxDialog* dialog, wxSizer* content)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(content, 1, wxEXPAND | wxRIGHT, 10);
    row->Add(MoveButtons(dialog), 0, wxALIGN_TOP);
    top->Add(row, 1, wxEXPAND | wxALL, 10);
    top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    return top;
}

// A section other than output and in-out lands in slot 0, so the result is a valid index into the
// three lists.
int Slot(int section)
{
    return section == VARSEC_OUTPUT ? 1 : (section == VARSEC_INOUT ? 2 : 0);
}

// Clear drops the old selection, so a negative one in the model leaves nothing highlighted.
// SetSelection sends no wxEVT_LISTBOX, so refilling does not call back into OnSelect.
void FillBox(wxListBox* box, const COrderList& list)
{
    box->Freeze();
    box->Clear();
    for (const COrderList::Item& item : list.Items())
        box->Append(wxString(item.name));
    if (list.GetSelection() >= 0)
        box->SetSelection(list.GetSelection());
    box->Thaw();
}
} // namespace

// ---- CDlgPins

CDlgPins::CDlgPins(wxWindow* parent, int pouKind, int rowSection, const std::wstring& varName)
    : wxDialog(parent, wxID_ANY, "Block pin position assignment", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(pouKind, rowSection, varName)
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    m_section = new wxChoice(this, IDC_PINS_SECTION);
    content->Add(m_section, 0, wxEXPAND | wxBOTTOM, 6);
    const int ids[] = {IDC_PINS_INPUTS, IDC_PINS_OUTPUTS, IDC_PINS_INOUTS};
    for (int i = 0; i < 3; ++i) {
        // The three lists lie on the same place; only the chosen section's shows.
        m_lists[i] = new wxListBox(this, ids[i], wxDefaultPosition, wxSize(220, 200), 0, nullptr, wxLB_SINGLE);
        content->Add(m_lists[i], 1, wxEXPAND);
        m_lists[i]->Bind(wxEVT_LISTBOX, &CDlgPins::OnSelect, this);
    }
    // Sized with one list showing, as it always is.
    m_lists[1]->Hide();
    m_lists[2]->Hide();
    SetSizerAndFit(DialogSizer(this, content));
    m_section->Bind(wxEVT_CHOICE, &CDlgPins::OnSection, this);
    Bind(wxEVT_BUTTON, &CDlgPins::OnMove, this, IDC_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgPins::OnMove, this, IDC_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgPins::OnOk, this, wxID_OK);
    Translate(this);
}

wxListBox* CDlgPins::ShownList() const
{
    return m_lists[Slot(m_model.GetSelectedSection())];
}

bool CDlgPins::TransferDataToWindow()
{
    m_model.Fill();
    m_section->Clear();
    // The entries follow the order of Sections(); OnSection relies on that to turn a choice index
    // back into a section.
    for (int section : m_model.Sections()) {
        m_section->Append(CPinOrderModel::SectionName(section));
        if (section == m_model.GetSelectedSection())
            m_section->SetSelection(m_section->GetCount() - 1);
    }
    // Every section's list is filled up front, so ShowSection has nothing to load.
    for (int section : m_model.Sections())
        FillList(section);
    ShowSection(m_model.GetSelectedSection());
    return true;
}

void CDlgPins::FillList(int section)
{
    FillBox(m_lists[Slot(section)], m_model.List(section));
}

// The model learns the section first, because ShownList reads it back from there when the focus is
// set. Hidden boxes lose their highlight, while the model's own selection for those sections is
// not touched here.
void CDlgPins::ShowSection(int section)
{
    m_model.SelectSection(section);
    for (int i = 0; i < 3; ++i) {
        const bool shown = i == Slot(section);
        m_lists[i]->Show(shown);
        if (!shown)
            m_lists[i]->SetSelection(wxNOT_FOUND);
    }
    Layout();
    ShownList()->SetFocus();
}

void CDlgPins::OnSection(wxCommandEvent&)
{
    const int index = m_section->GetSelection();
    // GetSelection gives -1 when nothing is chosen, which must not be used as an index.
    if (index >= 0 && index < int(m_model.Sections().size()))
        ShowSection(m_model.Sections()[index]);
}

void CDlgPins::OnSelect(wxCommandEvent& event)
{
    m_model.Shown().SetSelection(event.GetSelection());
}

void CDlgPins::OnMove(wxCommandEvent& event)
{
    // The box decides, since ShowSection may have cleared its highlight without telling the model;
    // the model then gets -1 instead of an old row.
    m_model.Shown().SetSelection(ShownList()->GetSelection());
    const bool moved = event.GetId() == IDC_MOVE_UP ? m_model.MoveUp() : m_model.MoveDown();
    if (moved)
        FillList(m_model.GetSelectedSection());
    ShownList()->SetFocus();
}

void CDlgPins::OnOk(wxCommandEvent& event)
{
    // Applied before the event goes on, so GetResult is up to date when ShowModal returns.
    m_model.Apply();
    event.Skip();
}

// ---- CDlgPosStruct

CDlgPosStruct::CDlgPosStruct(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Member position assignment", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListBox(this, IDC_PINS_INPUTS, wxDefaultPosition, wxSize(220, 220), 0, nullptr, wxLB_SINGLE);
    content->Add(m_list, 1, wxEXPAND);
    SetSizerAndFit(DialogSizer(this, content));
    m_list->Bind(wxEVT_LISTBOX, &CDlgPosStruct::OnSelect, this);
    Bind(wxEVT_BUTTON, &CDlgPosStruct::OnMove, this, IDC_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgPosStruct::OnMove, this, IDC_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgPosStruct::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDlgPosStruct::OnCancel, this, wxID_CANCEL);
    Translate(this);
}

bool CDlgPosStruct::TransferDataToWindow()
{
    m_model.Fill();
    Fill();
    m_list->SetFocus();
    return true;
}

void CDlgPosStruct::Fill()
{
    FillBox(m_list, m_model.List());
}

void CDlgPosStruct::OnSelect(wxCommandEvent& event)
{
    m_model.List().SetSelection(event.GetSelection());
}

void CDlgPosStruct::OnMove(wxCommandEvent& event)
{
    // Brings the model in line with what the user sees highlighted before the move is tried.
    m_model.List().SetSelection(m_list->GetSelection());
    const bool moved = event.GetId() == IDC_MOVE_UP ? m_model.MoveUp() : m_model.MoveDown();
    if (moved)
        Fill();
    m_list->SetFocus();
}

void CDlgPosStruct::OnOk(wxCommandEvent& event)
{
    m_model.Apply();
    event.Skip();
}

// Cancelling is passed to this model, which CDlgPins does not do. Escape and the close box also
// come through here, as wxDialog turns them into a click on Cancel.
void CDlgPosStruct::OnCancel(wxCommandEvent& event)
{
    m_model.Cancel();
    event.Skip();
}
