#pragma once
// The four new data type dialogs (993 "New Enumeration", 992 "New Structure", 996 "New Subrange", 1339 "New
// Typedef"): one dialog class laid out for its kind. OK runs the checks and creates the object in the project
// (CreateNew* of Dravonix/decl/core/TypeEditors.h); a refusal shows its message and keeps the dialog open with
// the input. The project announces the new object (event 3), and the IDE opens its editor.
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "Dravonix/decl/core/TypeEditors.h"

class CPrjManager;
class CPlcVar;
class wxButton;
class wxTextCtrl;

class CDlgNewType : public wxDialog {
public:
    CDlgNewType(wxWindow* parent, CPrjManager* manager, TypeEditorKind kind);
    ~CDlgNewType() override;
    TypeEditorKind Kind() const { return m_kind; }
    // The object OK added (null before).
    CPlcObject* GetCreated() const { return m_created; }
    // The fields by control id (tests and the resizer).
    wxTextCtrl* Field(int id) const;
    wxButton* InitButton() const { return m_initButton; }
    // Messages of the dialog (tests answer through the hook: true when answered).
    static inline bool (*s_messageHook)(const std::wstring& text) = nullptr;

    // OK: the checks in order, then the object; false (the dialog stays) after a refusal's message.
    bool Apply();

private:
    wxTextCtrl* AddField(wxWindow* box, class wxFlexGridSizer* grid, int id, const wxString& label, long style = 0,
                         int buttonId = 0);
    NewTypeFields Read() const;
    void Message(unsigned id, bool exclamation);
    void ShowArray();
    void OnOk(wxCommandEvent& event);
    void OnTypeButton(wxCommandEvent& event);
    void OnArrayButton(wxCommandEvent& event);
    void OnInitButton(wxCommandEvent& event);

    CPrjManager* m_manager;
    TypeEditorKind m_kind;
    std::unique_ptr<CPlcVar> m_working; // type definition: type, dimensions, initial value of the buttons
    CPlcObject* m_created = nullptr;
    wxButton* m_initButton = nullptr;
};
