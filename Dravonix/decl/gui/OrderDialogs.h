#pragma once
// The two order dialogs: CDlgPins (590 "Block pin position assignment": the pins of a POU by section) and
// CDlgPosStruct (1340: the members of a structure). Items move with "Move up" and "Move down" (Alt+U, Alt+D);
// OK renumbers the caller's rows, which the caller then turns into its model's order (ReorderPins). The logic
// is CPinOrderModel and CPosOrderModel of Dravonix/decl/core/OrderModels.h.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/decl/core/OrderModels.h"

class wxButton;
class wxChoice;
class wxListBox;

enum : int {
    IDC_PINS_INPUTS = 583, // also the member list of CDlgPosStruct
    IDC_PINS_OUTPUTS = 584,
    IDC_PINS_INOUTS = 585,
    IDC_MOVE_UP = 587,
    IDC_MOVE_DOWN = 589,
    IDC_PINS_SECTION = 1090,
};

class CDlgPins : public wxDialog {
public:
    // pouKind: the POU's object kind; rowSection and varName: the row the user came from.
    CDlgPins(wxWindow* parent, int pouKind, int rowSection, const std::wstring& varName);
    // The caller's rows (renumbered on OK); set before ShowModal.
    void SetRows(std::vector<CPlcVarData>* rows) { m_model.SetRows(rows); }
    // Set when OK applied a new order.
    bool GetResult() const { return m_model.GetResult(); }
    CPinOrderModel& Model() { return m_model; }
    wxListBox* ShownList() const;
    wxChoice* SectionBox() const { return m_section; }
    bool TransferDataToWindow() override;

private:
    void ShowSection(int section);
    void FillList(int section);
    void OnSection(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnMove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    CPinOrderModel m_model;
    wxChoice* m_section = nullptr;
    wxListBox* m_lists[3] = {nullptr, nullptr, nullptr};
};

class CDlgPosStruct : public wxDialog {
public:
    explicit CDlgPosStruct(wxWindow* parent);
    void SetRows(std::vector<CStructPosRow>* rows) { m_model.SetRows(rows); }
    bool IsChanged() const { return m_model.IsChanged(); }
    CPosOrderModel& Model() { return m_model; }
    wxListBox* List() const { return m_list; }
    bool TransferDataToWindow() override;

private:
    void Fill();
    void OnSelect(wxCommandEvent& event);
    void OnMove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CPosOrderModel m_model;
    wxListBox* m_list = nullptr;
};
