#pragma once
// The new program, function and function block dialog: a name, the body language (the buttons the kind offers,
// starting from the profile's "LastLanguage"), a task for a program, and for a block its base block and
// implemented interfaces (each with Browse through the object browser) when the project uses object-oriented
// features. The checks and the creation are the toolkit-free rules' (Dravonix/tree/core/NewObjects.h); a
// refused name shows its message and the dialog stays open.
#include <functional>
#include <vector>

#include <wx/dialog.h>

class CPlcObject;
class CPrjManager;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CDlgNewPou : public wxDialog {
public:
    // kind: 8 program, 0x80 function, 0x40 function block.
    CDlgNewPou(wxWindow* parent, CPrjManager& manager, int kind, bool embeddedAllowed = false);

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
    CPlcObject* m_created = nullptr;
    unsigned m_lastMessage = 0;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_extends = nullptr;
    wxTextCtrl* m_implements = nullptr;
    wxChoice* m_task = nullptr;
    std::vector<std::pair<int, wxRadioButton*>> m_languages;
};
