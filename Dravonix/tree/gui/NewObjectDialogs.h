#pragma once
// The new program, function and function block dialog: a name, the body language (the buttons the kind offers,
// starting from the profile's "LastLanguage"), a task for a program, and for a block its base block and
// implemented interfaces (each with Browse through the object browser) when the project uses object-oriented
// features. The checks and the creation are the toolkit-free rules' (Dravonix/tree/core/NewObjects.h); a
// refused name shows its message and the dialog stays open.
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

class CGFResizeDialogHelper;
class CPlcFunctionBlock;
class CPlcInterface;
class CPlcObject;
class CPrjManager;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CDlgNewPou : public wxDialog {
public:
    // kind: 8 program, 0x80 function, 0x40 function block, 0x20000 method (of owner).
    CDlgNewPou(wxWindow* parent, CPrjManager& manager, int kind, bool embeddedAllowed = false,
               CPlcFunctionBlock* owner = nullptr);

    int DoModal();
    // The object made (none after Cancel).
    CPlcObject* Created() const { return m_created; }

    wxTextCtrl* NameBox() const { return m_name; }
    // Runs instead of ShowModal when set (tests).
    static std::function<int(CDlgNewPou&)> s_modalHook;
    // The last message shown (tests read it when a hook answers).
    unsigned LastMessage() const { return m_lastMessage; }
    void Confirm();

private:
    int ChosenLanguage() const;

    CPrjManager& m_manager;
    int m_kind;
    CPlcFunctionBlock* m_owner;
    CPlcObject* m_created = nullptr;
    unsigned m_lastMessage = 0;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_extends = nullptr;
    wxTextCtrl* m_implements = nullptr;
    wxChoice* m_task = nullptr;
    std::vector<std::pair<int, wxRadioButton*>> m_languages;
};

// A new method of a function block ("New method"), or the implementation of a prototype ("Method
// implementation", the prototype's name proposed): a POU dialog without task, SFC or Embedded.
class CDlgNewMethod : public CDlgNewPou {
public:
    CDlgNewMethod(wxWindow* parent, const wxString& caption, const wxString& proposedName, CPlcFunctionBlock* owner,
                  CPrjManager& manager);
};

// The small dialogs that name one new object: an interface, a method prototype of an interface, a macro, and the
// name of a duplicated or pasted object. Each checks its name on OK, shows one message for a refusal and stays
// open; the object joins the project (or the interface) only on success.
class CDlgNewObjectBase : public wxDialog {
public:
    ~CDlgNewObjectBase() override;
    int DoModal();
    // Keeps the size of a resizable dialog in the profile.
    void EndModal(int code) override;
    // The object made or named (none after Cancel).
    CPlcObject* Created() const { return m_created; }
    unsigned LastMessage() const { return m_lastMessage; }
    wxTextCtrl* NameBox() const { return m_name; }
    virtual void Confirm() = 0;
    // Runs instead of ShowModal when set (tests); messages are then recorded, not shown.
    static std::function<int(CDlgNewObjectBase&)> s_modalHook;

protected:
    CDlgNewObjectBase(wxWindow* parent, int id, const wxString& title, const wxString& name, bool resizable);
    // Lays out the rows given (label, control) with OK and Cancel below; remembers the size of resizable ones.
    void Finish(const std::vector<std::pair<wxString, wxWindow*>>& rows, int growRow = -1);
    bool Refused(unsigned message);
    void Done(CPlcObject* object);

    wxTextCtrl* m_name = nullptr;
    CPlcObject* m_created = nullptr;
    unsigned m_lastMessage = 0;
    int m_templateId;
    bool m_resizable;
    std::unique_ptr<CGFResizeDialogHelper> m_resize;
};

class CDlgNewIntf : public CDlgNewObjectBase {
public:
    CDlgNewIntf(wxWindow* parent, CPrjManager& manager);
    void Confirm() override;
    wxTextCtrl* DescriptionBox() const { return m_description; }

private:
    CPrjManager& m_manager;
    wxTextCtrl* m_description = nullptr;
};

class CDlgNewMetodProt : public CDlgNewObjectBase {
public:
    CDlgNewMetodProt(wxWindow* parent, CPrjManager& manager, CPlcInterface* itf);
    void Confirm() override;

private:
    CPlcInterface* m_interface;
    wxTextCtrl* m_description = nullptr;
};

class CDlgNewMacro : public CDlgNewObjectBase {
public:
    CDlgNewMacro(wxWindow* parent, CPrjManager& manager);
    void Confirm() override;
    int Language() const;

private:
    CPrjManager& m_manager;
    wxRadioButton* m_il = nullptr;
    wxRadioButton* m_st = nullptr;
};

// Names a duplicated or pasted object: the object is renamed only when OK finds the name valid.
class CDlgNewObjName : public CDlgNewObjectBase {
public:
    explicit CDlgNewObjName(wxWindow* parent, CPlcObject* object);
    void Confirm() override;
};
