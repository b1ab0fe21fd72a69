/*
 * Asks the user for a folder through a replaceable chooser function, by default the wxWidgets
 * dialog; the choice of function is shared by all CFolderDialog objects.
 */
#include "QeBase/gui/FolderDialog.h"

#include <wx/dirdlg.h>

namespace {
std::optional<std::wstring> ToolkitChooser(wxWindow* parent, const std::wstring& title, const std::wstring& initial)
{
    wxDirDialog dialog(parent, title, initial, wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    const wxString path = dialog.GetPath();
    // An empty path counts as Cancel, so a returned value is not empty.
    if (path.empty())
        return std::nullopt;
    return path.ToStdWstring();
}

// Returned by reference so that SetChooser can replace it.
CFolderDialog::Chooser& CurrentChooser()
{
    static CFolderDialog::Chooser chooser = &ToolkitChooser;
    return chooser;
}
} // namespace

CFolderDialog::CFolderDialog(wxWindow* parent, std::wstring title, std::wstring initialFolder)
    : m_parent(parent), m_title(std::move(title)), m_initial(std::move(initialFolder))
{}

std::optional<std::wstring> CFolderDialog::DoModal()
{
    return CurrentChooser()(m_parent, m_title, m_initial);
}

CFolderDialog::Chooser CFolderDialog::SetChooser(Chooser chooser)
{
    Chooser previous = CurrentChooser();
    // An empty function brings the toolkit dialog back; the returned previous one lets a caller
    // restore it.
    CurrentChooser() = chooser ? std::move(chooser) : Chooser(&ToolkitChooser);
    return previous;
}
