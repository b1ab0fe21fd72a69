#pragma once
// The variable dialogs over the toolkit-free models of Dravonix/decl/core/VarDialogModels.h:
// - CDlgVarInit (1375 "Init values"): the initial value of a variable; an invalid text offers Retry or Cancel;
// - CDlgVarAddr (297 "Variable address"): automatic, or location, size, data block and index;
// - CDlgVarSize (301 "Variable Size"): scalar, array dimensions, or a STRING's length;
// - CDlgVarGroup (661 "Variables groups"): the list of variable groups of a table;
// - CDlgNewVar (1336 "New variable"): one global variable of the project, with a fixed attribute and a group.
// Messages go through DeclMessageBox (tests answer them through CPLCVarsView::s_messageHook).
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/decl/core/MappedVarModel.h"
#include "Dravonix/decl/core/VarDialogModels.h"

class CPlcVar;
class CPrjManager;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxRadioBox;
class wxTextCtrl;

// A message box of the variables views and dialogs (caption: the application's name).
int DeclMessageBox(wxWindow* parent, const std::wstring& text, long style);
// The type chooser of the Type "..." buttons: the elementary types and the project's own types; empty on
// Cancel.
std::wstring ChooseTypeName(wxWindow* parent, CPrjManager* manager, const std::wstring& current);

class CAutoCompleteEdit;

class CDlgVarInit : public wxDialog {
public:
    CDlgVarInit(wxWindow* parent, CPlcVar& var, bool structured);
    std::wstring GetInitString() const;
    wxTextCtrl* Edit() const;
    CAutoCompleteEdit* CompletionEdit() const { return m_edit; }
    // Completion in the edit (Ctrl+Space, "." and "#"): names looked up in the project from the context (the
    // structure or block of the variable's type, else the edited object).
    void SetCompletionContext(CPrjManager* manager, CPlcObject* context);

private:
    void OnOk(wxCommandEvent& event);
    CPlcVar& m_var;
    bool m_structured;
    CAutoCompleteEdit* m_edit = nullptr;
};

class CDlgVarAddr : public wxDialog {
public:
    CDlgVarAddr(wxWindow* parent, CPlcVar& var, bool allowAutomatic = true);

private:
    void UpdateEnabling();
    void OnOk(wxCommandEvent& event);
    CPlcVar& m_var;
    wxCheckBox* m_automatic = nullptr;
    wxRadioBox* m_location = nullptr;
    wxRadioBox* m_size = nullptr;
    wxTextCtrl* m_dataBlock = nullptr;
    wxTextCtrl* m_index = nullptr;
};

class CDlgVarSize : public wxDialog {
public:
    CDlgVarSize(wxWindow* parent, CPlcVar& var);
    wxRadioBox* Choice() const { return m_choice; }

private:
    void OnOk(wxCommandEvent& event);
    CPlcVar& m_var;
    vardlg::SizeFields m_fields;
    wxRadioBox* m_choice = nullptr;
    wxTextCtrl* m_text = nullptr;
};

class CDlgVarGroup : public wxDialog {
public:
    CDlgVarGroup(wxWindow* parent, const CEnum& groups);
    const CEnum& GetGroups() const { return m_model.Result(); }

private:
    void Fill(const std::wstring& select);
    vardlg::CGroupListModel m_model;
    wxTextCtrl* m_name = nullptr;
    wxListBox* m_list = nullptr;
};

class CDlgNewVar : public wxDialog {
public:
    // attribute: 0 AUTO, 1 RETAIN, 2 CONSTANT; group: preselected (may be null).
    CDlgNewVar(wxWindow* parent, CPrjManager* manager, int attribute, CPlcObject* group);
    // The variable added on OK (owned by the project), null before.
    CPlcVar* GetAdded() const { return m_added; }
    // The group it went to (null: the global variables without a group).
    CPlcVarGroup* GetAddedGroup() const { return m_addedGroup; }
    wxTextCtrl* NameEdit() const { return m_name; }
    wxTextCtrl* TypeEdit() const { return m_type; }
    wxTextCtrl* InitEdit() const { return m_init; }

private:
    void RefreshArray();
    void OnOk(wxCommandEvent& event);

    CPrjManager* m_manager;
    vardlg::CNewVarModel m_model;
    bool m_started = false;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_type = nullptr;
    wxChoice* m_group = nullptr;
    wxTextCtrl* m_array = nullptr;
    wxTextCtrl* m_attribute = nullptr;
    wxTextCtrl* m_init = nullptr;
    wxTextCtrl* m_description = nullptr;
    CPlcVar* m_added = nullptr;
    CPlcVarGroup* m_addedGroup = nullptr;
};

// CDlgMappedVar (1003 "Mapped variable declaration"): a global variable placed in a data block of the target,
// chosen from the list of blocks with their free space; the subindex is proposed for the type.
class CDlgMappedVar : public wxDialog {
public:
    CDlgMappedVar(wxWindow* parent, CPrjManager* manager, CPlcObject* group);
    CPlcVar* GetAdded() const { return m_added; }
    CPlcVarGroup* GetAddedGroup() const { return m_addedGroup; }
    wxListCtrl* Blocks() const { return m_blocks; }
    wxTextCtrl* NameEdit() const { return m_name; }
    wxTextCtrl* SubindexEdit() const { return m_subindex; }
    vardlg::CMappedVarModel& Model() { return m_model; }

private:
    void ShowFields();
    void OnRow(wxListEvent& event);
    void OnFreeIndexes();
    void OnOk(wxCommandEvent& event);

    vardlg::CMappedVarModel m_model;
    bool m_started = false;
    bool m_updating = false;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_type = nullptr;
    wxChoice* m_group = nullptr;
    wxTextCtrl* m_size = nullptr;
    wxTextCtrl* m_letters = nullptr;
    wxTextCtrl* m_dataBlock = nullptr;
    wxTextCtrl* m_subindex = nullptr;
    wxListCtrl* m_blocks = nullptr;
    wxTextCtrl* m_description = nullptr;
    CPlcVar* m_added = nullptr;
    CPlcVarGroup* m_addedGroup = nullptr;
};

// CDlgMappedVarHoles (1338 "I/O block free indexes"): the free ranges of a block; the chosen start index.
class CDlgMappedVarHoles : public wxDialog {
public:
    CDlgMappedVarHoles(wxWindow* parent, const std::wstring& blockDescription,
                       const std::vector<vardlg::CMappedVarModel::FreeRange>& ranges);
    int GetIndex() const { return m_index; }

private:
    void OnOk(wxCommandEvent& event);
    wxListCtrl* m_list = nullptr;
    std::vector<vardlg::CMappedVarModel::FreeRange> m_ranges;
    int m_index = -1;
};
