#pragma once
// The object dialogs of the graphic editors: constant value (337), comment (335, resizable), function block
// instance (152), label list (303), network label (215), block properties (220, the pin grid), variable
// property (692), variable kind (150) and expression (1394). Each translates itself through the dictionary
// when it opens; the rules are the toolkit-free ones of Dravonix/languages/FBDDialogRules.h. Every check that
// refuses the input shows its message and keeps the dialog open; nothing is written into a block before OK.
//
// TryOk() runs what OK does (the tests call it without showing the dialog); RunModal() shows the dialog, or
// answers through s_modalHook when one is set.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/languages/FBDDialogRules.h"
#include "QeBase/Enum.h"
#include "QeCellGrid/EditGridIntf.h"

class CAutoCompleteEdit;
class CEditGrid;
class CGFResizeDialogHelper;
class CGraphBlock;
class CGraphComment;
class CGraphConst;
class CGraphDoc;
class CGraphJmp;
class CGraphVar;
class CPlcObject;
class CPlcProgram;
class CPrjManager;
class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

// What every object dialog shares.
class CFBDDialog : public wxDialog {
public:
    CFBDDialog(wxWindow* parent, int templateId, const wxString& title, long style = wxDEFAULT_DIALOG_STYLE);
    int GetTemplateId() const { return m_templateId; }
    int RunModal();
    // OK's checks and writes; false keeps the dialog open.
    virtual bool TryOk() { return true; }
    // Instead of ShowModal (tests): answers wxID_OK or wxID_CANCEL, usually after acting on the dialog.
    static inline std::function<int(CFBDDialog&)> s_modalHook;
    // Instead of the message box (tests): the text and caption shown.
    static inline std::function<void(const std::wstring& text, const std::wstring& caption)> s_messageHook;

protected:
    // The dictionary's translation; then fits and centres (a position given later moves it).
    void Finish(wxSizer* sizer);
    // The numbered message with the numbered caption (0: the application's name), error icon.
    void ShowMessage(unsigned text, unsigned caption = 0, long icon = 0);
    // The buttons row: OK and Cancel with their captions.
    wxSizer* MakeButtons(const wxString& ok = "OK", const wxString& cancel = "Cancel");
    // Moved to the screen position, pulled back onto the screen.
    void MoveOnScreen(int x, int y);

private:
    void OnOk(wxCommandEvent&);
    int m_templateId;
};

// 337 "Constant value".
class CFBDDlgConstValue : public CFBDDialog {
public:
    CFBDDlgConstValue(wxWindow* parent, CGraphDoc* doc, CGraphConst* block);
    bool TryOk() override;
    // The type button chosen (as a user clicks it).
    void ChooseType(fbddlg::ConstType type);
    void ChooseBool(bool value);
    fbddlg::ConstType GetChosenType() const;
    bool IsBoolGroupEnabled() const;
    wxTextCtrl* ValueEdit() const { return m_value; }
    // The literal check (the document's by default).
    std::function<bool(const std::wstring&)> IsConstant;

private:
    void ShowChoice(const fbddlg::ConstChoice& choice);
    void EnableBool(bool on);
    CGraphConst* m_block;
    wxTextCtrl* m_value = nullptr;
    wxRadioButton *m_hex = nullptr, *m_bin = nullptr, *m_oct = nullptr, *m_dec = nullptr, *m_bool = nullptr,
                  *m_true = nullptr, *m_false = nullptr;
    wxStaticBox* m_boolGroup = nullptr;
};

// 335 "Edit comment", resizable, its size kept in the profile.
class CFBDDlgEditComment : public CFBDDialog {
public:
    CFBDDlgEditComment(wxWindow* parent, CGraphComment* block);
    ~CFBDDlgEditComment() override;
    bool TryOk() override;
    wxTextCtrl* TextEdit() const { return m_text; }

private:
    CGraphComment* m_block;
    wxTextCtrl* m_text = nullptr;
    std::unique_ptr<CGFResizeDialogHelper> m_resize;
};

// 152 "Function block instance".
class CFBDDlgInstanceName : public CFBDDialog {
public:
    // A position (0, 0) opens it centred.
    CFBDDlgInstanceName(const std::wstring& name, const std::wstring& typeName, CGraphDoc* doc, wxWindow* parent,
                        int x = 0, int y = 0);
    bool TryOk() override;
    virtual void GetInstanceName(std::wstring& text) const { text = m_instanceName; }
    wxTextCtrl* NameEdit() const { return m_name; }
    // Whether the name is a local of another type (the document's by default).
    std::function<bool(const std::wstring& name, const std::wstring& type)> IsLocalOfOtherType;

protected:
    std::wstring m_instanceName;

private:
    std::wstring m_typeName;
    wxTextCtrl* m_name = nullptr;
};

// 303 "Label list".
class CFBDDlgLabelList : public CFBDDialog {
public:
    CFBDDlgLabelList(wxWindow* parent, CGraphJmp* jump, const std::vector<std::wstring>& labels);
    bool TryOk() override;
    wxTextCtrl* LabelEdit() const { return m_label; }
    wxListBox* List() const { return m_list; }
    wxCheckBox* NegateBox() const { return m_negate; }
    void SelectEntry(int index);

private:
    CGraphJmp* m_jump;
    wxTextCtrl* m_label = nullptr;
    wxCheckBox* m_negate = nullptr;
    wxListBox* m_list = nullptr;
};

// 215 "Network label".
class CFBDDlgNetLabel : public CFBDDialog {
public:
    explicit CFBDDlgNetLabel(wxWindow* parent, const std::wstring& label = {});
    bool TryOk() override;
    const std::wstring& GetNetworkLabel() const { return m_labelText; }
    wxTextCtrl* LabelEdit() const { return m_label; }

private:
    wxTextCtrl* m_label = nullptr;
    std::wstring m_labelText;
};

// 220 "FBD object properties": instance name, EN/ENO and the pin grid.
class CFBDDlgProp : public CFBDDialog, public CEditGridViewIntf, public CEditGridDataIntf {
public:
    CFBDDlgProp(wxWindow* parent, CGraphBlock* block, CPrjManager* manager, CGraphDoc* doc, bool referenceNames,
                CPlcObject* definition = nullptr);
    ~CFBDDlgProp() override;
    bool TryOk() override;
    // The En/Eno box ticked or cleared (as a click does): the two rows come or go at once.
    void SetEnEno(bool on);
    int GetRowCount() const;
    bool IsRowNegated(int row) const;
    bool IsRowNegatable(int row) const;
    wxCheckBox* EnEnoBox() const { return m_enEno; }
    wxTextCtrl* InstanceEdit() const { return m_instance; }
    CEditGrid* Grid() const { return m_grid.get(); }
    std::function<bool(const std::wstring& name, const std::wstring& type)> IsLocalOfOtherType;

    // --- CEditGridDataIntf ---
    const CEnum* GetEnum(int row, int col) override;
    int SetElemI(int row, int col, int index, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;
    int GetRecordNum() override { return GetRowCount(); }

private:
    // The pin index of a grid row; -1 for the EN/ENO rows.
    int PinOfRow(int row) const;
    CGraphBlock* m_block;
    CPlcObject* m_definition = nullptr;
    CGraphDoc* m_doc;
    bool m_referenceNames;
    bool m_callWithInstance = false;
    bool m_showEnEno = false;
    std::wstring m_typeName, m_instanceBefore;
    std::vector<bool> m_negated, m_negatable;
    CEnum m_negEnum, m_negEnumNa;
    wxTextCtrl* m_instance = nullptr;
    wxCheckBox* m_enEno = nullptr;
    wxStaticText* m_kind = nullptr;
    wxWindow* m_frame = nullptr;
    std::unique_ptr<CEditGrid> m_grid;
    std::unique_ptr<class CPlcOperator> m_operator;
};

// 692 "Variable property".
class CFBDDlgVarName : public CFBDDialog {
public:
    CFBDDlgVarName(wxWindow* parent, CPlcObject* pou, CPrjManager* manager, bool offerAutoDecl, CGraphVar* block,
                   bool enableKind = true);
    bool TryOk() override;
    // The "..." button.
    void Browse();
    wxTextCtrl* NameEdit() const;
    bool IsInput() const { return m_input; }
    void SetInput(bool input);
    // Whether a variable of that name is visible from the POU (the project's by default).
    std::function<bool(const std::wstring& name)> IsVisibleVariable;
    // The automatic declaration (CDlgNewVarAutoMode with "INT"): the declared name, empty when cancelled.
    std::function<std::wstring(const std::wstring& name)> DeclareAutomatically;
    // The project's option to offer the automatic declaration (the project's by default).
    std::function<bool()> UseAutoDecl;

private:
    CPlcObject* m_pou;
    CPrjManager* m_manager;
    bool m_offerAutoDecl;
    CGraphVar* m_block;
    bool m_input = true;
    CAutoCompleteEdit* m_name = nullptr;
    wxRadioButton *m_in = nullptr, *m_out = nullptr;
};

// 150 "Var type": the kind of a new variable box (1 input, 0 output).
class CFBDDlgVarType : public CFBDDialog {
public:
    CFBDDlgVarType(wxWindow* parent, int input, int x, int y);
    bool TryOk() override;
    int GetInput() const { return m_inputFlag; }
    void SetInput(int input);

private:
    int m_inputFlag;
    wxRadioButton *m_in = nullptr, *m_out = nullptr;
};

// 1394 "Expression".
class CDlgEditExpression : public CFBDDialog {
public:
    CDlgEditExpression(wxWindow* parent, CGraphDoc* doc, const std::wstring& text);
    bool TryOk() override;
    const std::wstring& GetText() const { return m_textValue; }
    wxTextCtrl* TextEdit() const;

private:
    std::wstring m_textValue;
    CAutoCompleteEdit* m_edit = nullptr;
};

// The dialogs above as the graphic view opens them (registered for the view by RegisterGraphEditors).
void RegisterObjectDialogs();
