#pragma once
// The dialogs of the library export: "Export PLC objects to library" (the file, its version and description,
// code encryption), "Library Version" (the version an existing library moves to) and the library file dialog
// that remembers the last library folder. ExportObjectsToLibrary runs the whole export for a list of objects
// (Dravonix/tree/core/ExportLib.h does the work).
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filedlg.h>

class CPlcObject;
class CPrjManager;
struct LIBEXPORTREC;
class wxCheckBox;
class wxTextCtrl;

class CDlgExportObj : public wxDialog {
public:
    CDlgExportObj(wxWindow* parent, CPrjManager& manager, bool encryptionAllowed = true);
    int DoModal();

    std::wstring m_path, m_password, m_version = L"1.0.0", m_description;

    wxTextCtrl* PathBox() const { return m_pathBox; }
    wxTextCtrl* VersionBox() const { return m_versionBox; }
    wxTextCtrl* DescriptionBox() const { return m_descriptionBox; }
    wxCheckBox* EncryptBox() const { return m_encrypt; }
    // Runs instead of ShowModal when set (tests); the boxes then record their texts instead of showing them.
    static std::function<int(CDlgExportObj&)> s_modalHook;
    unsigned LastMessage() const { return m_lastMessage; }
    void Confirm();
    void PathChanged();

private:
    void Browse();
    void EncryptionToggled();
    void Notice(unsigned id, const std::wstring& text, long style);

    CPrjManager& m_manager;
    wxTextCtrl *m_pathBox = nullptr, *m_versionBox = nullptr, *m_descriptionBox = nullptr;
    wxCheckBox* m_encrypt = nullptr;
    unsigned m_lastMessage = 0;
};

class CDlgPlcLibVer : public wxDialog {
public:
    CDlgPlcLibVer(wxWindow* parent, const std::wstring& current);
    int DoModal();
    std::wstring m_current, m_next;
    wxTextCtrl* NextBox() const { return m_nextBox; }
    static std::function<int(CDlgPlcLibVer&)> s_modalHook;
    // The answer to the "minor version" question when a hook runs (wxYES or wxNO).
    static int s_minorAnswer;
    unsigned LastMessage() const { return m_lastMessage; }
    void Confirm();

private:
    wxTextCtrl* m_nextBox = nullptr;
    unsigned m_lastMessage = 0;
};

// A file dialog over library files that starts in "Settings"/"LastLibDir" and stores the chosen file's folder
// there.
class CFileLibDialog : public wxFileDialog {
public:
    CFileLibDialog(bool open, const wxString& title, const wxString& defaultExt, long flags, const wxString& filter,
                   wxWindow* parent);
    int DoModal();
};

// The export dialog over the record: path, password, version and description filled; false after Cancel.
// encryptable: "Code encryption" may be offered.
bool AskLibraryExport(wxWindow* parent, CPrjManager& manager, bool encryptable, LIBEXPORTREC& record);
// The export manager writes the objects with the record; its questions are message boxes (first button while
// the export dialog is scripted). False when refused or failed (the manager said why).
bool WriteObjectsToLibrary(wxWindow* parent, CPrjManager& manager, const std::vector<CPlcObject*>& objects,
                           LIBEXPORTREC record);
// The export of the objects through the export dialog: false when cancelled or failed (the export said why).
bool ExportObjectsToLibrary(wxWindow* parent, CPrjManager& manager, const std::vector<CPlcObject*>& objects);
