#pragma once
// The dialogs around building a page project and the profiles of the hosted designer, on wxWidgets:
//   CDlgBuildDown (5194 "Build/Download Events"): the four commands run around code generation, build and download;
//   CDlgFixScript (5228 "Fix script errors"): the compiler's errors of a page project script that does not parse,
//     and the script to correct;
//   CDlgHMIPrjProfiles (5708 "HMI Project profiles"): which profiles are enabled; the current and the default
//     profile stay checked.
// Each works on plain values its caller sets before ShowModal and reads after OK; Cancel leaves them untouched. Each
// passes through the dictionary ("DICTIONARY") when it opens, when there is one. The main frame runs them
// (SkevoraStudio/shell); what it does with their values is its business.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "SkevoraStudio/shell/core/FrameUi.h"

class wxCheckListBox;
class wxTextCtrl;

namespace skevora {

// Control ids of the dialogs.
enum DesignerDialogControl : int {
    IDC_POST_CODEGEN = 5580,
    IDC_POST_BUILD = 5591,
    IDC_POST_DOWNLOAD = 5592,
    IDC_PRE_DOWNLOAD = 5594,
    IDC_SCRIPT_ERRORS = 5627,
    IDC_SCRIPT_TEXT = 5628,
    IDC_PROFILES_LIST = 5708,
};

class CDlgBuildDown : public wxDialog {
public:
    explicit CDlgBuildDown(wxWindow* parent);
    // Before ShowModal: the commands shown; after OK: as the user left them.
    BuildEvents m_events;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_edits[4]{};
};

class CDlgFixScript : public wxDialog {
public:
    // errors: the compiler's error strings joined as they are; script: the text to correct.
    CDlgFixScript(wxWindow* parent, const std::wstring& errors, const std::wstring& script);
    // After OK: the corrected script, its line ends "\n" (a "\r\n" typed or pasted becomes "\n").
    std::wstring GetScript() const;

private:
    wxTextCtrl* m_script = nullptr;
};

class CDlgHMIPrjProfiles : public wxDialog {
public:
    CDlgHMIPrjProfiles(wxWindow* parent, const std::vector<ProfileChoice>& rows);
    // After OK: the rows with the checks as the user left them (a locked row always checked).
    const std::vector<ProfileChoice>& Rows() const { return m_rows; }
    wxCheckListBox* List() const { return m_list; }
    bool TransferDataFromWindow() override;

private:
    std::vector<ProfileChoice> m_rows;
    wxCheckListBox* m_list = nullptr;
};

// The dialog's window title and texts through the dictionary, when there is one.
void TranslateDialog(wxDialog& dialog);

} // namespace skevora
