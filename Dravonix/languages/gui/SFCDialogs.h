#pragma once
// The SFC editor's dialogs: the step properties (1346), the transition properties (910), the jump target
// (914) and the type of a new action or transition code (907). The caller sets the public members, then runs
// DoModal; each dialog translates itself through the dictionary, fills its controls from its toolkit-free
// model (Dravonix/languages/sfc/SFCPropDialogs.h) and hands the controls back to it on OK. A refused entry is
// told in a message box with the stop icon and the dialog stays open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/languages/sfc/SFCPropDialogs.h"

class CAutoCompleteEdit;
class CPlcObjList;
class CPlcProgram;
class CSFCDocIntf;
class CSFCGraphAction;
class CSFCGraphBlock;
class CSFCGraphJump;
class CSFCGraphTransition;
class CSFCTransitionCode;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

// What the four dialogs share: the message box and the test hooks.
class CSFCDialogBase : public wxDialog {
public:
    // Runs the dialog: wxID_OK or wxID_CANCEL (also when the caller left out an object it needed).
    int DoModal();
    // The number of the last message shown (0: none).
    unsigned LastMessage() const { return m_lastMessage; }

    // Run instead of ShowModal when set (tests); messages go to the message hook instead of a box.
    static std::function<int(CSFCDialogBase&)> s_modalHook;
    static std::function<void(const std::wstring&)> s_messageHook;

    // The open project is a single-file XML project; the project uses the new LD editor.
    static bool ProjectIsXml(CSFCDocIntf* doc);
    static bool ProjectUsesLD2(CSFCDocIntf* doc);

protected:
    CSFCDialogBase(wxWindow* parent, int id, const wxString& caption, const wxString& name);
    // Translates the dialog, fills the controls from the model; false when the caller's objects are missing.
    virtual bool InitControls() = 0;
    // A model's answer: 0 closes with OK, a message is shown (the dialog stays), a program error stays.
    void Finish(int answer);
    void ShowMessage(unsigned id);
    void Translate();

    unsigned m_lastMessage = 0;
};

class CDlgSFCActionProp : public CSFCDialogBase {
public:
    explicit CDlgSFCActionProp(wxWindow* parent);

    CSFCGraphAction* m_step = nullptr;
    CSFCDocIntf* m_doc = nullptr;

    wxTextCtrl* NameEdit() const { return m_name; }
    wxTextCtrl* CommentEdit() const { return m_comment; }
    wxChoice* PCodeList() const { return m_pCode; }
    wxChoice* NCodeList() const { return m_nCode; }

protected:
    bool InitControls() override;

private:
    void OnOk();

    std::unique_ptr<sfcdlg::CStepProps> m_model;
    wxTextCtrl* m_name;
    wxTextCtrl* m_comment;
    wxChoice* m_pCode;
    wxChoice* m_nCode;
};

class CDlgSFCBlockProp : public CSFCDialogBase {
public:
    explicit CDlgSFCBlockProp(wxWindow* parent);
    ~CDlgSFCBlockProp() override;

    CSFCGraphTransition* m_transition = nullptr;
    // The condition edited (null: the transition's current condition, else its first).
    CSFCTransitionCode* m_code = nullptr;
    CSFCDocIntf* m_doc = nullptr;
    // The POU's local variables for the object browser; the dialog deletes the list.
    CPlcObjList* m_localVars = nullptr;

    wxRadioButton* Radio(int kind) const { return m_radios[kind - 1]; }
    wxTextCtrl* VariableEdit() const { return m_variable; }
    CAutoCompleteEdit* ExpressionEdit() const { return m_expression; }
    wxButton* BrowseButton() const { return m_browse; }
    wxChoice* CodeList() const { return m_codeList; }
    wxCheckBox* VisibleBox() const { return m_visible; }
    const sfcdlg::CTransitionProps* Model() const { return m_model.get(); }

protected:
    bool InitControls() override;

private:
    void ShowModel();
    void ReadControls();
    void OnRadio(int kind);
    void OnList();
    void OnBrowse();
    void OnOk();

    std::unique_ptr<sfcdlg::CTransitionProps> m_model;
    wxRadioButton* m_radios[5];
    wxTextCtrl* m_variable;
    wxButton* m_browse;
    CAutoCompleteEdit* m_expression;
    wxChoice* m_codeList;
    wxCheckBox* m_visible;
};

class CDlgSFCJmpProp : public CSFCDialogBase {
public:
    explicit CDlgSFCJmpProp(wxWindow* parent);

    CSFCGraphJump* m_jump = nullptr;
    CSFCDocIntf* m_doc = nullptr;

    wxListBox* StepList() const { return m_list; }

protected:
    bool InitControls() override;

private:
    void OnOk();

    std::unique_ptr<sfcdlg::CJumpProps> m_model;
    wxListBox* m_list;
};

class CDlgSFCSource : public CSFCDialogBase {
public:
    explicit CDlgSFCSource(wxWindow* parent);

    CPlcProgram* m_code = nullptr;
    CSFCDocIntf* m_doc = nullptr;
    bool m_sfcAllowed = true; // cleared for a transition code
    bool m_ldMeansLd2 = false; // the project's "Use new LD editor"

    // The radio of a language (0 IL, 1 FBD, 2 LD, 3 ST, 4 SFC).
    wxRadioButton* Radio(int language) const;
    wxTextCtrl* NameEdit() const { return m_name; }
    const sfcdlg::CCodeType* Model() const { return m_model.get(); }

protected:
    bool InitControls() override;

private:
    void OnOk();
    void OnCancel();

    std::unique_ptr<sfcdlg::CCodeType> m_model;
    wxRadioButton* m_radios[5]; // by language code
    wxTextCtrl* m_name;
};

// The step a shared action's code is shown for (dialog 920): the caller lends the step names, the dialog lists
// every non-empty one in order; OK keeps the selected name (nothing when no line is selected).
class CSFCDlgMulAssoc : public CSFCDialogBase {
public:
    explicit CSFCDlgMulAssoc(wxWindow* parent);

    const std::vector<std::wstring>* m_steps = nullptr; // borrowed
    std::wstring m_chosen;

    wxListBox* StepList() const { return m_list; }

protected:
    bool InitControls() override;

private:
    void OnOk();

    wxListBox* m_list;
};

// What the SFC view runs on a double click on a step, transition or jump (never on a read-only document): the
// object's dialog (a transition's current condition, else its first). True after OK: the view then lays the
// object out again and marks the document modified.
bool EditSfcObjectProperties(wxWindow* parent, CSFCGraphBlock* object, CSFCDocIntf* doc);
// What the SFC view runs when the document announces a new action or transition code: the code type dialog
// (SFC not offered for a transition code; LD meaning LD2 when the project uses the new LD editor). The code
// object keeps language 7 after Cancel.
int AskSfcCodeType(wxWindow* parent, CPlcProgram* code, CSFCDocIntf* doc, bool transition);
