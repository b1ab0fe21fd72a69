// The tasks configuration dialog: the rows of taskconf::CTasksConfModel in a CEditGrid, OK and Cancel below.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Dravonix/projectui/core/TasksConf.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"

// Runs the tasks configuration over a model and a grid that live only for this call. The manager
// reaches the model through a host, the grid shows the model's rows, and Apply decides whether OK
// may end the dialog. The callbacks hold these locals by reference, so none of them may be used
// after the return. With m_run set, the dialog is shown without a modal loop and the hook gives
// the answer. Without a manager nothing is shown and the answer is kDlgCancel.
int CDlgTasksConf::DoModal()
{
    if (!m_manager)
        return kDlgCancel;
    taskconf::CPrjTaskConfHost host(*m_manager);
    taskconf::CTasksConfModel model(host);
    model.m_fireValidateTasks = m_fireValidateTasks;
    model.Load(m_task);

    wxDialog dialog(m_parent, wxID_ANY, "Tasks configuration", wxDefaultPosition, wxSize(760, 320),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "tasksConfDialog");
    // Set only here because the message box needs the dialog as its parent; Load has already run
    // without it.
    model.m_warn = [&dialog](const std::wstring& message) {
        wxMessageBox(message, dialog.GetTitle(), wxOK | wxICON_EXCLAMATION, &dialog);
    };
    auto* holder = new wxPanel(&dialog, wxID_ANY, wxDefaultPosition, wxSize(740, 240), 0, "tasksGrid");
    CEditGrid grid(false);
    grid.SetViewIntf(&model);
    const std::vector<EG_COLUMN> columns = taskconf::CTasksConfModel::Columns();
    grid.SetCols(columns.data(), static_cast<int>(columns.size()));
    grid.AddHeader();
    grid.Create(&model, holder);
    grid.InsertRows(model.GetRecordNum());
    grid.EnableSelection(true);
    model.m_refreshRow = [&grid](int row) { grid.Update(row, -1); };
    holder->Bind(wxEVT_SIZE, [&grid](wxSizeEvent& event) {
        if (grid.GetWindow())
            grid.Size(event.GetSize().x, event.GetSize().y);
        // Skip lets the panel's other size handling run as well.
        event.Skip();
    });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(holder, 1, wxEXPAND | wxALL, 8);
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog.SetSizer(top);
    dialog.SetMinSize(wxSize(300, 200));
    dialog.Layout();
    // Takes the size the sizer has just given the holder, without waiting for a size event.
    if (grid.GetWindow())
        grid.Size(holder->GetClientSize().x, holder->GetClientSize().y);
    if (model.PreselectedRow() >= 0)
        grid.Move(model.PreselectedRow(), taskconf::ColSetPeriod);
    // OK ends the dialog only when every period passes and no extension vetoes.
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            // A cell still being edited is stored first, or Apply would judge the old value.
            if (grid.IsEditing())
                grid.StoreEditData();
            if (model.Apply())
                dialog.EndModal(wxID_OK);
        },
        wxID_OK);
    // The texts in the user's language, when a dictionary is loaded.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&dialog));
    dialog.CentreOnParent();
    if (grid.GetWindow())
        grid.GetWindow()->SetFocus();
    int answer = kDlgCancel;
    if (m_run) {
        dialog.Show();
        answer = m_run(dialog);
        // No OK click is needed on this path, so an OK answer is applied here, and a refused Apply
        // turns it into Cancel.
        if (answer == kDlgOk && !model.Apply())
            answer = kDlgCancel;
        dialog.Hide();
    } else {
        answer = dialog.ShowModal() == wxID_OK ? kDlgOk : kDlgCancel;
    }
    // The grid lets go of the model while both still exist.
    grid.SetViewIntf(nullptr);
    return answer;
}
