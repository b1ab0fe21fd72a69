#pragma once
// The windows of the library import: "Import object" (1368), asked once per name clash (rename, overwrite or
// merge a group, skip), and the commands' runner that picks a library file and drives the import manager
// (Dravonix/tree/core/ImportLibMng.h) with its dialogs, message boxes and the object browser's import mode.
#include <functional>
#include <string>

#include <wx/dialog.h>

class CDataBlockAllocator;
class CImportLibMng;
class CLocVar;
class CPlcObject;
class CPlcVar;
class CPrjManager;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CDlgObjBrowserImport : public wxDialog {
public:
    // library: the object being imported; project: the clashing project object.
    CDlgObjBrowserImport(wxWindow* parent, CPlcObject* library, CPlcObject* project, CPrjManager& manager,
                         bool overwriteAllowed);
    // IDOK (1) rename or overwrite, IDCANCEL (2) "Do not import", 3 Escape or the close box.
    int DoModal();
    const std::wstring& GetObjectName() const { return m_name; }
    bool Skip() const { return m_skip; }
    // OK: checks a rename (the message stays shown, the dialog open) and ends the dialog.
    void Confirm();
    unsigned LastMessage() const { return m_lastMessage; }

    wxTextCtrl* NameBox() const { return m_nameBox; }
    wxRadioButton* RenameButton() const { return m_rename; }
    wxRadioButton* OverwriteButton() const { return m_overwrite; }
    wxRadioButton* SkipButton() const { return m_skipButton; }
    wxStaticText* Question() const { return m_question; }
    // Runs instead of ShowModal when set (tests); messages are then recorded, not shown.
    static inline std::function<int(CDlgObjBrowserImport&)> s_modalHook;

private:
    CPlcObject* m_library;
    CPlcObject* m_project;
    CPrjManager& m_manager;
    std::wstring m_name;
    bool m_skip = false;
    unsigned m_lastMessage = 0;
    int m_result = 3;
    wxStaticText* m_question = nullptr;
    wxRadioButton *m_rename = nullptr, *m_overwrite = nullptr, *m_skipButton = nullptr;
    wxTextCtrl* m_nameBox = nullptr;
};

// Gives the import manager its window services: the import object dialog, message boxes, the save through
// save, the editors closed through closeAll, the tree rebuilt through afterImport.
void ConnectImportWindows(CImportLibMng& import, wxWindow* parent, std::function<bool()> save,
                          std::function<bool()> anyModified, std::function<void()> closeAll,
                          std::function<void(void* folders)> afterImport, std::function<bool()> userFolders);

// The import commands: asks for a library file ("Import Objects"), then imports the whole library or the
// objects chosen in the object browser. False when the file could not be loaded (the caller says so); true
// also when the user cancelled the file dialog.
bool RunLibraryImport(wxWindow* parent, CPrjManager& manager, bool whole, std::function<bool()> save,
                      std::function<bool()> anyModified, std::function<void()> closeAll,
                      std::function<void(void* folders)> afterImport, std::function<bool()> userFolders);
// Tests: the path to import instead of the file dialog (empty: the dialog is shown).
inline std::function<std::wstring()> g_importPathHook;
// The "Select address" dialog (1377) asked when a library variable's address overlaps a project variable and
// the merge rules say "ask": the program sets it (Dravonix/decl/gui/VarAddrOverlappedDialog.h). address holds
// the proposal and receives the choice; false for Cancel.
inline std::function<bool(wxWindow* parent, CPrjManager& manager, CPlcVar* project, CPlcVar* library,
                          CLocVar& address, const CDataBlockAllocator& allocator)>
    g_selectAddressDialog;
