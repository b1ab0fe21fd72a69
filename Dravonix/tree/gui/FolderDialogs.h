#pragma once
// The folder properties dialog of the user-folder tree ("Folder Properties"): the folder's read-only
// protection, stamped on everything below it, and for a folder directly under the root the library generation
// options (enable, version, description, encryption password, crypt all contents). The rules live in
// Dravonix/tree/core/FolderDoc.h; the dialog writes the element only on OK.
#include <functional>
#include <string>

#include <pugixml.hpp>

class wxDialog;
class wxWindow;

class CDlgFolderPropertyEdit {
public:
    CDlgFolderPropertyEdit(wxWindow* parent, pugi::xml_node folder) : m_parent(parent), m_folder(folder) {}
    // kDlgOk after OK wrote the element, else kDlgCancel.
    int DoModal();

    // Test hooks: run with the shown dialog instead of the user (answers kDlgOk or kDlgCancel); the password
    // asked when "Read Only" is clicked (false: Cancel).
    std::function<int(wxDialog&)> m_run;
    std::function<bool(bool setting, std::wstring& password)> m_askPassword;
    // The error boxes' texts go here instead of a message box.
    std::function<void(const std::wstring& text)> m_message;

private:
    bool AskPassword(bool setting, std::wstring& password);
    void Error(wxWindow* dialog, const wxString& text);
    wxWindow* m_parent;
    pugi::xml_node m_folder;
};
