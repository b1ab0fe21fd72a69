#include "Dravonix/projectui/gui/ProjectDialogs.h"

#include <wx/bookctrl.h>
#include <wx/sizer.h>

#include "Dravonix/shell/gui/EmptyPane.h"

CPSOption::CPSOption(wxWindow* parent, const wxString& caption, CGraphicSettings* settings, CToolsManager* tools,
                     const std::wstring& libraryLanguagePath)
    : m_settings(settings), m_tools(tools), m_libraryLanguagePath(libraryLanguagePath)
{
    Create(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(560, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
           "optionSheet");
    // The sheet shows its frame and buttons; the pages of the editors, the build and the connection are added
    // by the subsystems that own those options.
    auto* empty = new CEmptyPane(GetBookCtrl(), wxID_ANY, "No option pages are installed", "noOptionPages");
    GetBookCtrl()->AddPage(empty, "General");
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog();
    SetMinSize(wxSize(480, 360));
    CentreOnParent();
}

int CPSOption::GetPageCount() const
{
    return static_cast<int>(const_cast<CPSOption*>(this)->GetBookCtrl()->GetPageCount());
}
