#pragma once
// The object browser: the one modal picker of PLC objects, and in its manage mode a small object manager that
// deletes objects, exports them to a library and opens their editors. The rows, filters and settings are the
// toolkit-free model's (Dravonix/tree/core/ObjBrowser.h); this window shows them and forwards its controls.
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "Dravonix/tree/core/ObjBrowser.h"

class CListCtrlEx;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;
class wxTextCtrl;

// The icons of the browser's rows, in the order of objicon::ObjectIconIds().
std::unique_ptr<wxImageList> CreateObjectIconList();

class CDlgObjBrowser : public wxDialog {
    // First of the members: the public references below are bound to the model's fields as they are made.
    std::unique_ptr<objbrowse::CObjBrowserModel> m_model;

public:
    // mode: enuBrowseMode; allowed and checked: enuBrowseKind bits; a null query: the browser makes its own
    // over the manager. fixedKinds: the kind boxes stay as given and out of the profile.
    CDlgObjBrowser(wxWindow* parent, CPrjManager* manager, int mode, unsigned allowed, unsigned checked,
                   CPrjSymbols* query = nullptr, bool fixedKinds = false);
    ~CDlgObjBrowser() override;

    // Runs the dialog (wxID_OK or wxID_CANCEL); afterwards the return and jump pseudo-objects get their kinds.
    int DoModal();

    objbrowse::CObjBrowserModel& Model() { return *m_model; }
    // The caller's inputs and outputs (the model's).
    unsigned& AllowedKinds;
    unsigned& CheckedKinds;
    CPlcObjList& ExcludedObjects;
    CPlcObjList*& LocalVariables;
    int& IntegerTypesOnly;
    CPlcObjList*& ChosenObjects;
    CPlcObject*& SelectedObject;
    int& ResultKind;
    int& SelectedLocation;

    // The manage mode's services: open an object's editor, close it before a deletion, export objects to a
    // library (the export button is disabled without it), and the question and notice boxes.
    std::function<void(CPlcObject*)> OpenObject;
    std::function<void(CPlcObject*)> CloseEditor;
    std::function<void(const std::vector<CPlcObject*>&)> ExportObjects;
    // The import mode's target: receives the selected rows' objects ("&Import objects", a double click).
    std::function<void(const std::vector<CPlcObject*>&)> ImportObjects;
    std::function<int(const std::wstring& text, unsigned type)> AskBox;
    // Runs instead of ShowModal when set (tests).
    static std::function<int(CDlgObjBrowser&)> s_modalHook;

    // The controls, for the tests.
    CListCtrlEx* List() const { return m_list; }
    wxTextCtrl* NameBox() const { return m_name; }
    std::vector<int> SelectedRows() const;
    // The minimum size: 600 x 480 at 96 dpi.
    wxSize MinimumSize() const;
    // Fills the model's rows again and shows them (also what every filter change does).
    void Refill();

private:
    void BuildControls();
    void ShowRows();
    void UpdateButtons();
    void RefillFromName();
    void OnOk();
    void OnDelete();
    void OnOpenSource();
    void OnExport();
    void OnImport();
    int Ask(const std::wstring& text, unsigned type);

    std::unique_ptr<wxImageList> m_icons;
    CListCtrlEx* m_list = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxChoice *m_location = nullptr, *m_library = nullptr, *m_varType = nullptr, *m_group = nullptr;
    std::vector<std::pair<unsigned, wxCheckBox*>> m_kindBoxes;
    wxButton *m_ok = nullptr, *m_export = nullptr, *m_import = nullptr, *m_delete = nullptr, *m_open = nullptr,
             *m_selectAll = nullptr, *m_selectNone = nullptr, *m_checkAll = nullptr, *m_checkNone = nullptr;
    wxCheckBox* m_merge = nullptr;
    bool m_built = false;
    wxTimer m_filterTimer, m_okTimer;
    bool m_filterRequested = false;
};
