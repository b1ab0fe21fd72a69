#pragma once
// The watch dialogs: value format (586), variable instance choice (161), array indexes (1333) and the symbol to
// add (1334). Their rules are DravonixDebugWinCore's (WatchDialogRules.h); texts go through the dictionary.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/debugwin/core/WatchDialogRules.h"
#include "QeBase/gui/ResizeDialogHelper.h"

class wxListBox;
class wxRadioButton;
class wxTextCtrl;
class CPrjManager;

// Value format of one item; after wxID_OK GetFormat() is the new format.
class CDlgWatchFormat : public wxDialog {
public:
    CDlgWatchFormat(wxWindow* parent, int itemIndex, const std::wstring& format, int type);
    const std::wstring& GetFormat() const { return m_state.format; }
    wxRadioButton* Button(watchdlg::FormatButton button) const;
    wxTextCtrl* DecimalsEdit() const { return m_decimals; }

private:
    void ShowState(const watchdlg::FormatState& state);
    void OnOk();

    int m_itemIndex;
    watchdlg::FormatState m_state;
    std::vector<std::pair<watchdlg::FormatButton, wxRadioButton*>> m_buttons;
    wxTextCtrl* m_decimals = nullptr;
};

// One of several candidates; Choose() answers its index in the candidate list, -1 for Cancel or no choice.
class CSelWatchDlg : public wxDialog {
public:
    CSelWatchDlg(wxWindow* parent, const std::vector<std::wstring>& candidates, const std::wstring& expression);
    int Choose();
    wxListBox* List() const { return m_list; }

private:
    void Take();
    std::vector<std::wstring> m_candidates;
    wxListBox* m_list = nullptr;
    int m_chosen = -1;
    CGFResizeDialogHelper m_resize;
};

// Values of the unresolved indexes; Ask() answers 1 with the values in `values`, -1 for Cancel.
class CSelIndexDlg : public wxDialog {
public:
    CSelIndexDlg(wxWindow* parent, const std::vector<std::wstring>& names, const std::wstring& expression);
    int Ask(std::vector<std::wstring>& values);
    wxTextCtrl* Edit() const { return m_edit; }
    // The message shown by the last refused OK (tests).
    const std::wstring& LastError() const { return m_lastError; }

private:
    bool Validate();
    size_t m_count;
    std::vector<std::wstring> m_values;
    wxTextCtrl* m_edit = nullptr;
    std::wstring m_lastError;
};

// Symbol name and location of an item to add; after wxID_OK Symbol() and Location().
class CAddWatchDlg : public wxDialog {
public:
    CAddWatchDlg(wxWindow* parent, CPrjManager* manager, const std::wstring& location = {});
    std::wstring Symbol() const;
    std::wstring Location() const;
    wxTextCtrl* SymbolEdit() const { return m_symbol; }
    wxTextCtrl* LocationEdit() const { return m_location; }

private:
    CPrjManager* m_manager;
    wxTextCtrl* m_symbol = nullptr;
    wxTextCtrl* m_location = nullptr;
};
