#pragma once
// The find dialog (8601: modeless over a view, or modal without one as a question for a search text) and the
// replace dialog (8602, modal) as wx dialogs over the toolkit-free logic of text/core/FindLogic.h. Both are
// translated by the dictionary when they open. Control ids are the dialogs' own (8603 ... 8614).
#include <wx/dialog.h>

#include "text/core/FindLogic.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

enum : int {
    IDC_EDIT_WHOLE_WORD = 8603,
    IDC_EDIT_MATCH_CASE = 8604,
    IDC_EDIT_TEXT = 8605,
    IDC_EDIT_SKIP = 8607, // "&Replace"
    IDC_EDIT_REPLACE_ALL = 8608,
    IDC_EDIT_REPLACE_WITH = 8609,
    IDC_EDIT_FIND_NEXT = 8610, // replace dialog's "&Find Next"
    IDC_EDIT_DIRECTION_UP = 8611,
    IDC_EDIT_DIRECTION_DOWN = 8612,
    IDC_EDIT_SCOPE_SELECTION = 8613,
    IDC_EDIT_SCOPE_WHOLE_FILE = 8614,
};

class CFindTextDlg : public wxDialog {
public:
    // Over the logic's view (modeless: Show) or without a view (modal: ShowModal, then read the logic).
    CFindTextDlg(wxWindow* parent, CFindTextLogic& logic);

    bool TransferDataFromWindow() override;
    CFindTextLogic& Logic() { return m_logic; }

private:
    void OnFindNext(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTextChanged(wxCommandEvent& event);

    CFindTextLogic& m_logic;
    wxTextCtrl* m_text;
    wxCheckBox* m_wholeWord;
    wxCheckBox* m_matchCase;
    wxRadioButton* m_up;
    wxRadioButton* m_down;
    wxButton* m_ok;
};

class CEditReplaceDlg : public wxDialog {
public:
    CEditReplaceDlg(wxWindow* parent, CEditReplaceLogic& logic);

    bool TransferDataFromWindow() override;

private:
    void OnButton(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

    CEditReplaceLogic& m_logic;
    wxTextCtrl* m_text;
    wxTextCtrl* m_replace;
    wxCheckBox* m_wholeWord;
    wxCheckBox* m_matchCase;
    wxRadioButton* m_selection;
    wxRadioButton* m_wholeFile;
    wxButton* m_findNext;
};
