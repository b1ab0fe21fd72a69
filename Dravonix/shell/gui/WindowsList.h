#pragma once
// "Windows List" (Window > Windows..., Alt+W): every open editor window with its document's kind; a double
// click or Enter brings a window to the front, "Close Window(s)" closes the selected ones (each document asked
// to close first), OK activates the first selected editor. Its size is kept in the profile.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxListCtrl;
class wxView;

class CDlgWindowsManager : public wxDialog {
public:
    struct Row {
        std::wstring name, type;
        wxView* view;
        bool selected;
    };
    using RowSource = std::function<std::vector<Row>()>;

    CDlgWindowsManager(wxWindow* parent, RowSource rows);
    ~CDlgWindowsManager() override;

    wxListCtrl* List() const { return m_list; }
    const std::vector<Row>& Rows() const { return m_rows; }
    void Fill();
    // The row's window brought to the front.
    void ActivateRow(long index);
    // The selected rows' windows closed (those whose document agrees), and the list filled again.
    void CloseSelected();
    // OK: the first selected editor's window to the front.
    void ActivateFirstSelected();

private:
    RowSource m_source;
    std::vector<Row> m_rows;
    wxListCtrl* m_list;
};
