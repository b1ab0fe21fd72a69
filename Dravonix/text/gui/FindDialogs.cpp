/*
 * Builds a Find and a Replace dialog in code and connects their controls to logic objects that do
 * the searching. The constructors fill the controls from the logic, and TransferDataFromWindow
 * copies them back before a button's action runs, so the logic works on what the user sees. The
 * find dialog runs in two ways: with a view it stays open and passes searches on, without one it
 * is a modal question that ends with a result. The logic is held by reference and must live as
 * long as the dialog.
 */
#include "text/gui/FindDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLexicon/DictionaryMng.h"

namespace {
void Translate(wxWindow* dialog)
{
    // Without a global dictionary the English labels set in the constructors stay.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}

// Label and edit field in one row of a two-column grid.
wxTextCtrl* AddField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, const std::wstring& value)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* text = new wxTextCtrl(parent, id, wxString(value), wxDefaultPosition, wxSize(260, -1));
    grid->Add(text, 1, wxEXPAND);
    return text;
}

// The two check boxes both dialogs have, under each other.
wxSizer* AddOptions(wxWindow* parent, wxCheckBox*& wholeWord, wxCheckBox*& matchCase, bool whole, bool match)
{
    auto* options = new wxBoxSizer(wxVERTICAL);
    wholeWord = new wxCheckBox(parent, IDC_EDIT_WHOLE_WORD, "Match &whole word only");
    matchCase = new wxCheckBox(parent, IDC_EDIT_MATCH_CASE, "Match &case");
    wholeWord->SetValue(whole);
    matchCase->SetValue(match);
    options->Add(wholeWord, 0, wxBOTTOM, 4);
    options->Add(matchCase);
    return options;
}

// Fields on top, options and the radio group below them, the buttons in a column at the right.
void LayOut(wxDialog* dialog, wxSizer* fields, wxSizer* options, wxSizer* group, wxSizer* buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the options the spare width of the row, which pushes the group to the
    // right edge.
    row->Add(options, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row->Add(group, 0);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(fields, 0, wxEXPAND | wxBOTTOM, 10);
    left->Add(row, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxALL | wxEXPAND, 10);
    top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    // Fits the dialog to its contents and makes that size the minimum, so the sizers must be
    // filled by now.
    dialog->SetSizerAndFit(top);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Find

CFindTextDlg::CFindTextDlg(wxWindow* parent, CFindTextLogic& logic)
    : wxDialog(parent, wxID_ANY, "Find", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_logic(logic)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    grid->AddGrowableCol(1);
    m_text = AddField(this, grid, "Fi&nd what:", IDC_EDIT_TEXT, logic.findText);

    wxSizer* options = AddOptions(this, m_wholeWord, m_matchCase, logic.wholeWord, logic.matchCase);

    auto* direction = new wxStaticBoxSizer(wxHORIZONTAL, this, "Direction");
    // wxRB_GROUP starts a new group and the next button without the flag joins it, so choosing one
    // clears the other.
    m_up = new wxRadioButton(direction->GetStaticBox(), IDC_EDIT_DIRECTION_UP, "&Up", wxDefaultPosition, wxDefaultSize,
                             wxRB_GROUP);
    m_down = new wxRadioButton(direction->GetStaticBox(), IDC_EDIT_DIRECTION_DOWN, "&Down");
    (logic.direction == 0 ? m_up : m_down)->SetValue(true);
    direction->Add(m_up, 0, wxALL, 4);
    direction->Add(m_down, 0, wxALL, 4);
    // Without a view the direction is shown but cannot be changed. The disabled buttons keep their
    // state, so TransferDataFromWindow writes 0 back for 0 and 1 for any other value.
    if (!logic.view) {
        m_up->Disable();
        m_down->Disable();
    }

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_ok = new wxButton(this, wxID_OK, "&Find Next");
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);

    LayOut(this, grid, options, direction, buttons);

    // Set by hand here, because the text handler is bound only below and reacts to later edits.
    m_ok->Enable(!logic.findText.empty());
    // These handlers run in place of wxDialog's own for OK and Cancel, which would close the
    // dialog; Find Next has to leave it open when there is a view.
    Bind(wxEVT_BUTTON, &CFindTextDlg::OnFindNext, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFindTextDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CFindTextDlg::OnClose, this);
    Bind(wxEVT_TEXT, &CFindTextDlg::OnTextChanged, this, IDC_EDIT_TEXT);
    Translate(this);
    m_text->SetFocus();
    // The stored text is selected so that typing replaces it.
    m_text->SelectAll();
}

// Copies the controls without checking them, so it always returns true. Up is stored as direction
// 0, down as 1.
bool CFindTextDlg::TransferDataFromWindow()
{
    m_logic.findText = m_text->GetValue().ToStdWstring();
    m_logic.wholeWord = m_wholeWord->GetValue();
    m_logic.matchCase = m_matchCase->GetValue();
    m_logic.direction = m_up->GetValue() ? 0 : 1;
    return true;
}

void CFindTextDlg::OnTextChanged(wxCommandEvent&)
{
    m_ok->Enable(!m_text->IsEmpty());
}

void CFindTextDlg::OnFindNext(wxCommandEvent&)
{
    if (!TransferDataFromWindow())
        return;
    // Without a view the dialog only asks for a text: the caller reads it from the logic once
    // ShowModal has returned wxID_OK.
    if (!m_logic.view) {
        EndModal(wxID_OK);
        return;
    }
    m_logic.FindNext();
}

void CFindTextDlg::OnCancel(wxCommandEvent&)
{
    // The entries are kept on cancel too. This has to come first, because the dialog and the logic
    // may be gone after the last call below.
    TransferDataFromWindow();
    if (!m_logic.view || IsModal()) {
        m_logic.closed = true;
        EndModal(wxID_CANCEL);
        return;
    }
    m_logic.Cancel(); // the view stores the search and destroys this dialog (and the logic)
}

void CFindTextDlg::OnClose(wxCloseEvent&)
{
    // The close box takes the same path as the Cancel button. A modeless dialog may already be
    // destroyed when OnCancel returns, so no member can be used after it.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    OnCancel(cancel);
}

// ---------------------------------------------------------------------------------------------------------
// Replace

CEditReplaceDlg::CEditReplaceDlg(wxWindow* parent, CEditReplaceLogic& logic)
    : wxDialog(parent, wxID_ANY, "Replace", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_logic(logic)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    grid->AddGrowableCol(1);
    m_text = AddField(this, grid, "Fi&nd what:", IDC_EDIT_TEXT, logic.findText);
    m_replace = AddField(this, grid, "Re&place with:", IDC_EDIT_REPLACE_WITH, logic.replaceText);

    wxSizer* options = AddOptions(this, m_wholeWord, m_matchCase, logic.wholeWord, logic.matchCase);

    auto* scope = new wxStaticBoxSizer(wxVERTICAL, this, "Replace in");
    m_selection = new wxRadioButton(scope->GetStaticBox(), IDC_EDIT_SCOPE_SELECTION, "&Selection", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_wholeFile = new wxRadioButton(scope->GetStaticBox(), IDC_EDIT_SCOPE_WHOLE_FILE, "Wh&ole file");
    (logic.scope == 0 ? m_selection : m_wholeFile)->SetValue(true);
    m_selection->Enable(logic.selectionPossible);
    scope->Add(m_selection, 0, wxALL, 4);
    scope->Add(m_wholeFile, 0, wxALL, 4);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_findNext = new wxButton(this, IDC_EDIT_FIND_NEXT, "&Find Next");
    m_findNext->SetDefault();
    buttons->Add(m_findNext, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, IDC_EDIT_SKIP, "&Replace"), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, IDC_EDIT_REPLACE_ALL, "Replace &All"), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);

    LayOut(this, grid, options, scope, buttons);

    m_findNext->Enable(!logic.findText.empty());
    // Clears what an earlier dialog over the same logic may have left in found.
    m_logic.found = false;
    // Bound without an id, so it receives the clicks of all buttons in the dialog, Cancel
    // included.
    Bind(wxEVT_BUTTON, &CEditReplaceDlg::OnButton, this);
    Bind(wxEVT_TEXT, &CEditReplaceDlg::OnTextChanged, this, IDC_EDIT_TEXT);
    Translate(this);
    m_text->SetFocus();
    m_text->SelectAll();
}

// Works as in the find dialog; scope is stored as 0 for the selection and 1 for the whole file.
bool CEditReplaceDlg::TransferDataFromWindow()
{
    m_logic.findText = m_text->GetValue().ToStdWstring();
    m_logic.replaceText = m_replace->GetValue().ToStdWstring();
    m_logic.wholeWord = m_wholeWord->GetValue();
    m_logic.matchCase = m_matchCase->GetValue();
    m_logic.scope = m_selection->GetValue() ? 0 : 1;
    return true;
}

void CEditReplaceDlg::OnTextChanged(wxCommandEvent&)
{
    m_findNext->Enable(!m_text->IsEmpty());
}

void CEditReplaceDlg::OnButton(wxCommandEvent& event)
{
    // Runs before the switch so that the chosen action uses the current fields; the entries also
    // survive a cancel.
    TransferDataFromWindow();
    switch (event.GetId()) {
    case IDC_EDIT_FIND_NEXT:
        m_logic.OnFindNext();
        break;
    // Despite the name of its id, this is the button labelled Replace.
    case IDC_EDIT_SKIP:
        m_logic.OnReplace();
        break;
    case IDC_EDIT_REPLACE_ALL:
        m_logic.OnReplaceAll();
        break;
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    default:
        // Leaves a button with another id to the default handling.
        event.Skip();
        break;
    }
}
