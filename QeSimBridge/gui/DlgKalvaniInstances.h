#pragma once
// "Connect to simulator" (dialog 14001): the running simulator instances, one row each (its workspace's name
// and its target), to attach the project to, or a new instance. Only the instances whose target fits the
// project can be selected; the others are listed in grey.
#include <vector>

#include <wx/dialog.h>

#include "QeSimBridge/SimulationManager.h"

class wxListCtrl;
class wxRadioButton;

class CDlgKalvaniInstances : public wxDialog {
public:
    enum Mode { kCreateNew = 0, kAttach = 1 };
    enum ControlId {
        IDC_SIM_INSTANCES = 14000,
        IDC_SIM_CREATE_INSTANCE = 14002,
        IDC_SIM_ATTACH_INSTANCE = 14003,
    };

    // The instances as Activate found them (not owned; they outlive the dialog).
    CDlgKalvaniInstances(const std::vector<CSimInstanceData>& instances, wxWindow* parent);

    // After OK: the mode and the selected instance (-1 with kCreateNew).
    int GetMode() const { return m_mode; }
    int GetSelected() const { return m_selected; }
    // What the bridge's instance chooser answers for the dialog's outcome.
    int RunChooser();

    wxListCtrl* List() const { return m_list; }

private:
    void SetMode(int mode);
    int FirstSelectedRow() const;
    void OnOk();

    const std::vector<CSimInstanceData>& m_instances;
    int m_mode = kCreateNew;
    int m_selected = -1;
    wxRadioButton* m_create = nullptr;
    wxRadioButton* m_attach = nullptr;
    wxListCtrl* m_list = nullptr;
};
