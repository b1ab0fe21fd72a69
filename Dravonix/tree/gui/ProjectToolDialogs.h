#pragma once
// The project tools' dialogs: "Find in project" (modeless), the refactoring preview and the project library
// list. Their rules are toolkit-free (Dravonix/tree/core/FindInPrjRules.h, RefactoringHelper.h,
// PrjLibList.h); these windows show them and forward their controls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/tree/core/FindInPrjRules.h"
#include "Dravonix/tree/core/PrjLibList.h"
#include "Dravonix/tree/core/RefactoringHelper.h"

class CPrjManager;
class CPlcObject;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

class CDlgFindInPrj : public wxDialog {
public:
    // folderId >= 0 with folderName: a user folder of the tree; group: a global-variable group (its name shown).
    CDlgFindInPrj(wxWindow* parent, CPrjManager* manager, const std::wstring& initialText, int folderId = -1,
                  const std::wstring& folderName = {}, CPlcObject* group = nullptr);
    ~CDlgFindInPrj() override;

    // Called once when the dialog closes (the frame forgets it).
    std::function<void()> onClosed;

    // The controls, for the tests.
    wxComboBox* FindCombo() const { return m_find; }
    wxChoice* LocationChoice() const { return m_location; }
    wxTextCtrl* PouListEdit() const { return m_pouList; }
    // What the last search sent (expression, flags, location value, restriction count).
    struct Sent {
        std::wstring expression, text;
        std::uint32_t flags = 0;
        int location = 0;
        std::size_t restricted = 0;
        bool matchCase = false, wholeWord = false;
    };
    const Sent& LastSent() const { return m_sent; }
    int Searches() const { return m_searches; }

private:
    // Store input then find; false when the find text is empty (nothing searched).
    bool StoreAndFind();
    void OnLocation();
    void OnBrowseName();
    void OnBrowsePous();
    void Close();

    CPrjManager* m_manager;
    findprj::CFindHistory m_history;
    std::vector<findprj::Location> m_locations;
    int m_folderId;
    CPlcObject* m_group;
    wxComboBox* m_find = nullptr;
    wxChoice* m_location = nullptr;
    wxStaticText* m_lookIn = nullptr;
    wxTextCtrl* m_pouList = nullptr;
    wxButton* m_pouBrowse = nullptr;
    wxCheckBox *m_matchCase = nullptr, *m_wholeWord = nullptr, *m_regex = nullptr;
    std::vector<std::pair<wxCheckBox*, bool findprj::Filters::*>> m_filters;
    Sent m_sent;
    int m_searches = 0;
    bool m_closed = false;
};

class CDlgRefactoring : public wxDialog {
public:
    CDlgRefactoring(wxWindow* parent, const std::wstring& oldName, const OccurrenceList& occurrences);
    std::wstring GetNewName() const { return m_newName; }
    // The message boxes of a refused name go here when set (tests); the dialog stays open either way.
    std::function<void(const std::wstring&)> messageHook;
    wxTextCtrl* NameEdit() const { return m_name; }
    wxListCtrl* List() const { return m_list; }
    wxStaticText* Total() const { return m_total; }
    // The "Refactor" button's check: true when the dialog ends with OK.
    bool TryAccept();

private:
    std::wstring m_oldName, m_newName;
    wxTextCtrl* m_name = nullptr;
    wxListCtrl* m_list = nullptr;
    wxStaticText* m_total = nullptr;
};

// "Go to line" (958): the line the text editors' Go to line command moves to. The edit starts with the given
// line, selected; OK (or Enter) reads its leading decimal digits, 0 when there are none (the caller then
// moves nowhere).
class CDlgGotoLine : public wxDialog {
public:
    explicit CDlgGotoLine(wxWindow* parent, int currentLine = 0);
    int GetLine() const { return m_line; }
    wxTextCtrl* LineEdit() const { return m_edit; }

private:
    void OnOk();
    int m_line = 0;
    wxTextCtrl* m_edit = nullptr;
};

// "New group name" (219): the new name of a global-variable group. OK keeps the dialog open, with a stop box,
// for an invalid name ("Invalid name") or one a group already has ("Name already exist.").
class CDlgRenameGroup : public wxDialog {
public:
    CDlgRenameGroup(wxWindow* parent, CPrjManager* manager, const std::wstring& initialText = {});
    std::wstring GetNewName() const { return m_newName; }
    // The refusals' boxes go here when set (tests).
    std::function<void(const std::wstring&)> messageHook;
    wxTextCtrl* NameEdit() const { return m_name; }
    // OK's check: true when the dialog may end with OK.
    bool TryAccept();

private:
    CPrjManager* m_manager;
    std::wstring m_newName;
    wxTextCtrl* m_name = nullptr;
};

class CDlgPrjLibList : public wxDialog {
public:
    CDlgPrjLibList(wxWindow* parent, CPrjManager* manager);
    ~CDlgPrjLibList() override;
    bool IsChanged() const { return m_model->IsChanged(); }
    CPrjLibList& Model() { return *m_model; }
    // The file choices of Add and ReLink (tests answer here instead of the file dialog).
    std::function<std::vector<std::wstring>(bool multiple)> chooseFiles;
    // Event 37 for a removed library module.
    std::function<void(CPlcModule*)> onLibraryRemoved;
    wxListCtrl* List() const { return m_list; }
    void Fill();

private:
    std::set<std::size_t> Selection() const;
    void UpdateButtons();
    std::vector<std::wstring> Choose(bool multiple);

    std::unique_ptr<CPrjLibList> m_model;
    wxListCtrl* m_list = nullptr;
    wxButton *m_remove = nullptr, *m_removeAll = nullptr, *m_unlink = nullptr, *m_relink = nullptr;
};
