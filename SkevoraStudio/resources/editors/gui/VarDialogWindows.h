#pragma once
// The variables editor's cell-button dialogs on wxWidgets: "Variable address", "Size of Variable", "Init values"
// and "Variables groups". Each is a thin window over the rules of editors/core/VarDialogs.h: the controls show the
// state the rules give, OK hands the choices back to them, and a refusal keeps the dialog open with its message.
#include <string>

#include <wx/dialog.h>

#include "QeBase/Enum.h"
#include "SkevoraStudio/resources/editors/core/VarDialogs.h"

class CPlcVar;
class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

namespace skevora {

// "Variable address" (5181): OK writes the address into the variable.
class CDlgVarAddr : public wxDialog {
public:
    CDlgVarAddr(wxWindow* parent, CPlcVar& variable, bool automaticAllowed = true);
    bool TransferDataFromWindow() override;
    wxCheckBox* AutomaticBox() const { return m_automatic; }

private:
    void ShowStates();

    CPlcVar& m_variable;
    VarAddress m_state;
    wxCheckBox* m_automatic = nullptr;
    wxRadioButton* m_sizes[4] = {};
    wxRadioButton* m_locations[3] = {};
    wxTextCtrl* m_dataBlock = nullptr;
    wxTextCtrl* m_index = nullptr;
};

// "Size of Variable" (5182): OK hands the size text to the variable; an illegal size keeps the dialog open.
class CDlgVarSize : public wxDialog {
public:
    CDlgVarSize(wxWindow* parent, CPlcVar& variable);
    bool TransferDataFromWindow() override;

private:
    void ShowStates();

    CPlcVar& m_variable;
    VarSize m_state;
    wxRadioButton* m_scalar = nullptr;
    wxRadioButton* m_array = nullptr;
    wxTextCtrl* m_elements = nullptr;
};

// "Init values for: name (type)" (5704): a resizable text; OK stores it when the parser takes it, else Retry keeps
// the dialog open and Cancel closes it with the former value kept.
class CDlgVarInit : public wxDialog {
public:
    CDlgVarInit(wxWindow* parent, CPlcVar& variable);
    bool TransferDataFromWindow() override;

private:
    CPlcVar& m_variable;
    wxTextCtrl* m_text = nullptr;
};

// "Variables groups" (5484): a copy of the group list; OK gives it back through Groups().
class CDlgVarGroup : public wxDialog {
public:
    CDlgVarGroup(wxWindow* parent, const CEnum& groups);
    const CEnum& Groups() const { return m_groups.Groups(); }

private:
    void Fill(const std::wstring& select);
    void OnAdd();
    void OnRemove();

    CVarGroups m_groups;
    wxTextCtrl* m_name = nullptr;
    wxListBox* m_list = nullptr;
};

} // namespace skevora
