/*
 * Shows an HTML page about one object or library and lets the user print or save it. The lookups
 * pass what they found to the frame, which generates the page, and RefreshPage then loads the file
 * that the project manager names. Generation therefore has to come before the refresh, or the view
 * keeps the earlier content. Print and save read that same file, not the copy prepared for the
 * view.
 */
#include "Dravonix/shell/gui/PropertiesBar.h"

#include <algorithm>
#include <cwctype>

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/shell/core/ObjectInfoPage.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"

namespace {
// ToggleAutoShow writes the setting under this section and key; the constructor gets the starting
// state through the project manager instead.
const wchar_t kSection[] = L"ObjectPropertiesWindow";
const wchar_t kAutoShow[] = L"AutoShowProperties";

// The automatic showing's picture: a pin (ours; the theme has none).
const char* const kSvgAutoShow =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M6 1 H10 V2 L9 3 V7 L11 9 V10 H5 V9 L7 7 V3 L6 2 Z" fill="#2d5f8b" stroke="#1b3a57" stroke-width="0.6"/>)"
    R"(<path d="M8 10 V15" stroke="#1b3a57" stroke-width="1.2"/></svg>)";
} // namespace

CPropertiesBar::CPropertiesBar(wxWindow* parent, CMainFrame& frame, CPrjManager& manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "properties"),
      m_frame(frame), m_prj(manager)
{
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetName("propertiesToolbar");
    m_toolbar->AddCheckTool(kCmdAutoShow, "Auto show",
                            wxBitmapBundle::FromSVG(kSvgAutoShow, wxSize(16, 16)), wxBitmapBundle(),
                            "Automatically shows the properties of the selected object");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kCmdPrint, "Print", wxArtProvider::GetBitmapBundle(wxART_PRINT, wxART_TOOLBAR),
                       "Print the object properties");
    m_toolbar->AddTool(kCmdSave, "Save", wxArtProvider::GetBitmapBundle(wxART_FILE_SAVE_AS, wxART_TOOLBAR), "Save");
    // Realize comes after the last tool is added, as the toolbar lays out its tools here.
    m_toolbar->Realize();
    m_view = new wxHtmlWindow(this, 1287, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "objectProperties");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);

    m_autoShow = m_prj.GetAutoPropViewEnable();
    m_toolbar->ToggleTool(kCmdAutoShow, m_autoShow);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ToggleAutoShow(); }, kCmdAutoShow);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnPrint(); }, kCmdPrint);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnSave(); }, kCmdSave);
    // The flag is the source of the button's check mark: each update event sets the mark from
    // m_autoShow again.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_autoShow); }, kCmdAutoShow);
    // Links of the page (to other symbols) are not followed out of the program.
    m_view->Bind(wxEVT_HTML_LINK_CLICKED, [](wxHtmlLinkEvent&) {});
    RefreshPage();
}

// Flips the flag and stores it at once as 1 or 0. The Show methods do not test it; callers that
// show a page automatically have to ask IsAutoShow first.
void CPropertiesBar::ToggleAutoShow()
{
    m_autoShow = !m_autoShow;
    qe::Profile::Application().WriteInt(kSection, kAutoShow, m_autoShow ? 1 : 0);
    m_toolbar->ToggleTool(kCmdAutoShow, m_autoShow);
}

void CPropertiesBar::ShowByName(const std::wstring& name, CPlcObject* scope)
{
    if (name.empty())
        return;
    std::wstring key = name;
    // With case ignored, "motor1" is looked up as "MOTOR1"; otherwise the name is used as typed.
    if (!CPlcObject::GetCaseSensitivity())
        std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    // Without an open project the search is skipped, but the standard operators below are still
    // tried, so an operator's page is available then too.
    CPlcObject* object = m_prj.IsOpen() ? m_prj.FindObj(key.c_str(), nullptr, scope, PLCOBJ_MASK_NAMECLASH, false) : nullptr;
    // Runs only when the project gave nothing, and stops at the first operator that matches.
    if (!object)
        for (std::size_t i = 0; i < m_prj.GetStdOperators().GetCount() && !object; ++i)
            if (CPlcObject* op = m_prj.GetStdOperators().GetAt(i); op && op->CompareName(key))
                object = op;
    // The object may still be null here; the frame is called all the same, so an unknown name
    // replaces the page of the previous object.
    m_frame.GenerateObjectInfoPage(object, nullptr);
    RefreshPage();
}

// Takes the first library whose name matches, passing over null entries. Without a match nothing
// is generated and the existing page is loaded again, unlike ShowByName.
void CPropertiesBar::ShowLibraryByName(const std::wstring& name)
{
    for (const auto& library : m_prj.GetLibModules())
        if (library && CPlcObject::CompareName(library->GetName(), name)) {
            m_frame.GenerateObjectInfoPage(nullptr, library.get());
            break;
        }
    RefreshPage();
}

void CPropertiesBar::RefreshPage()
{
    const wxString page(m_prj.GetHTMLObjPropFile());
    // A picture the page names but cannot be shown stays blank: no error box over the user's work.
    wxLogNull quiet;
    if (wxFileName::FileExists(page)) {
        // The window takes no style sheet: it shows a copy with the sheet's colours as HTML attributes.
        const std::wstring viewer = objinfo::WriteViewerPage(page.ToStdWstring());
        // An empty path from WriteViewerPage means there is no copy to show, so the page itself is
        // loaded.
        m_view->LoadFile(wxFileName(viewer.empty() ? page : wxString(viewer)));
    }
    else
        m_view->SetPage("<html><body></body></html>");
}

void CPropertiesBar::OnProjectClosing()
{
    // Generated anew without object or library before the refresh, so the view does not keep
    // describing something from the closing project.
    m_frame.GenerateObjectInfoPage(nullptr, nullptr);
    RefreshPage();
}

void CPropertiesBar::OnPrint()
{
    wxHtmlEasyPrinting printing("Object properties", this);
    printing.PreviewFile(wxString(m_prj.GetHTMLObjPropFile()));
}

// The path comes from the hook when one is set, else from the dialog. Cancel leaves it empty and
// nothing is copied.
void CPropertiesBar::OnSave()
{
    std::wstring path;
    if (m_savePathHook) {
        path = m_savePathHook();
    } else {
        wxFileDialog dialog(this, "Save", wxEmptyString, "htmlObjInfo.html", "HTML files (*.html;*.htm)|*.html;*.htm",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_OK)
            path = dialog.GetPath().ToStdWstring();
    }
    // The last argument lets the copy replace an existing file. The dialog has asked the user
    // about that by now; a path from the hook is overwritten without a question.
    if (!path.empty())
        wxCopyFile(wxString(m_prj.GetHTMLObjPropFile()), wxString(path), true);
}
