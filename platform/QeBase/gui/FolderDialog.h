#pragma once
// The folder dialog: file-system folders only, with an edit box for the path, over wxDirDialog.
#include <functional>
#include <optional>
#include <string>

class wxWindow;

class CFolderDialog {
public:
    CFolderDialog(wxWindow* parent, std::wstring title, std::wstring initialFolder = {});
    // The chosen folder, or nothing on Cancel.
    std::optional<std::wstring> DoModal();

    // How the folder is chosen (the toolkit's dialog unless replaced, e.g. by tests).
    using Chooser = std::function<std::optional<std::wstring>(wxWindow* parent, const std::wstring& title,
                                                              const std::wstring& initialFolder)>;
    static Chooser SetChooser(Chooser chooser);

private:
    wxWindow* m_parent;
    std::wstring m_title;
    std::wstring m_initial;
};
