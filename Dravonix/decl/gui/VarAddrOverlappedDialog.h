#pragma once
// CDlgVarAddrOverlapped (1377 "Select address"): the library import asks where an imported variable whose
// address overlaps a project variable goes. Two frames show the project and the library variable; the user
// takes the library's address, gives a new index in the block (proposed: the first free place; "..." lists
// the free ranges), or keeps the project variable's address. The logic is vardlg::CVarAddrOverlappedModel.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "Dravonix/decl/core/VarAddrOverlapped.h"

class CDataBlockAllocator;
class wxButton;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CDlgVarAddrOverlapped : public wxDialog {
public:
    CDlgVarAddrOverlapped(wxWindow* parent, CPlcVar* project, CPlcVar* library, const CLocVar& proposal,
                          CPrjManager* manager, const CDataBlockAllocator* allocator);
    // wxID_OK (Address() holds the choice) or wxID_CANCEL.
    int DoModal();
    const CLocVar& Address() const { return m_model.Address(); }
    // OK: a refused new index shows its message and keeps the dialog open.
    void Confirm();
    // "...": the free indexes of the block; a chosen index replaces the one typed.
    void ChooseFreeIndex();

    vardlg::CVarAddrOverlappedModel& Model() { return m_model; }
    wxRadioButton* TakeButton() const { return m_take; }
    wxRadioButton* NewAddressButton() const { return m_newAddress; }
    wxRadioButton* DoNothingButton() const { return m_doNothing; }
    wxTextCtrl* IndexEdit() const { return m_index; }
    wxButton* DotsButton() const { return m_dots; }
    const std::wstring& LastMessage() const { return m_lastMessage; }
    // Runs instead of ShowModal when set (tests); messages are then recorded, not shown.
    static inline std::function<int(CDlgVarAddrOverlapped&)> s_modalHook;

private:
    void UpdateEnabling();

    vardlg::CVarAddrOverlappedModel m_model;
    wxRadioButton *m_take = nullptr, *m_newAddress = nullptr, *m_doNothing = nullptr;
    wxTextCtrl* m_letters = nullptr;
    wxTextCtrl* m_dataBlock = nullptr;
    wxTextCtrl* m_index = nullptr;
    wxButton* m_dots = nullptr;
    std::wstring m_lastMessage;
    int m_result = wxID_CANCEL;
};
