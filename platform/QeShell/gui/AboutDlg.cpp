/*
 * Builds one dialog that serves as the splash or the about box, and closes it by timer, click or
 * OK button. The constructor lays out the controls and binds the handlers; both modes share
 * m_timer, whose end destroys a splash but in the about box sets m_clickCloses, which OnClick
 * reads. A splash has to be started with ShowSplash, because the constructor leaves its timer
 * alone.
 */
#include "QeShell/gui/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "QeShell/gui/ShellResources.h"
#include "os/Shell.h"

namespace qe::shell {
CAboutDlg::CAboutDlg(wxWindow* parent, bool splash, int milliseconds, const wxString& buildText,
                     const wxString& webAddress)
    : wxDialog(parent, wxID_ANY, LoadFrameworkString(splash ? kStrSplashCaption : kStrAboutCaption), wxDefaultPosition,
               wxDefaultSize, splash ? (wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP) : wxDEFAULT_DIALOG_STYLE,
               splash ? wxString("QeShellSplash") : wxString("QeShellAbout")),
      m_splash(splash), m_milliseconds(milliseconds), m_address(webAddress), m_timer(this)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* product = new wxStaticText(this, wxID_ANY, LoadFrameworkString(kStrAboutProduct));
    product->SetFont(product->GetFont().Scaled(2.0f).Bold());
    sizer->Add(product, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 16);
    m_build = new wxStaticText(this, wxID_ANY, buildText, wxDefaultPosition, wxDefaultSize, 0, "buildText");
    sizer->Add(m_build, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 16);
    // With no address m_link stays null, and GetLinkControl returns null too.
    if (!webAddress.empty()) {
        m_link = new wxStaticText(this, wxID_ANY, webAddress, wxDefaultPosition, wxDefaultSize, 0, "webAddress");
        m_link->SetForegroundColour(wxColour(0, 0, 255));
        m_link->SetFont(m_link->GetFont().Underlined());
        m_link->SetCursor(wxCursor(wxCURSOR_HAND));
        m_link->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OpenWebAddress(); });
        sizer->Add(m_link, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    }
    if (!splash)
        sizer->Add(new wxButton(this, wxID_OK, LoadFrameworkString(kStrAboutOk)), 0, wxALL | wxALIGN_CENTER_HORIZONTAL,
                   12);
    else
        sizer->AddSpacer(16);
    SetSizerAndFit(sizer);
    SetMinSize(wxSize(360, -1));
    Fit();
    CentreOnScreen();

    Bind(wxEVT_TIMER, &CAboutDlg::OnTimer, this);
    Bind(wxEVT_LEFT_DOWN, &CAboutDlg::OnClick, this);
    // Mouse events do not travel up from a child to its parent, so a press on a text would miss
    // the dialog's own handler. The link and the OK button keep their own response.
    for (wxWindow* child : GetChildren())
        if (child != m_link && !dynamic_cast<wxButton*>(child))
            child->Bind(wxEVT_LEFT_DOWN, &CAboutDlg::OnClick, this);
    // The splash's time runs from the event loop's first turn after it shows (ShowSplash): counted from here,
    // a slow start-up spent it before the splash reached the screen, and it only flashed.
    if (milliseconds > 0 && !splash)
        m_timer.StartOnce(milliseconds);
    else if (milliseconds <= 0)
        m_clickCloses = true;
}

bool CAboutDlg::OpenWebAddress()
{
    return !m_address.empty() && ShellExecute(L"open", m_address.ToStdWstring());
}

void CAboutDlg::ShowSplash()
{
    Show();
    Raise();
    // With a time of 0 or less no timer starts, and the splash stays until it is clicked.
    if (m_milliseconds > 0)
        CallAfter([this] { m_timer.StartOnce(m_milliseconds); });
}

void CAboutDlg::OnTimer(wxTimerEvent&)
{
    if (m_splash) {
        // Destroy ends in a delete, so a splash has to be made with new.
        Destroy();
        return;
    }
    m_clickCloses = true;
}

void CAboutDlg::OnClick(wxMouseEvent& event)
{
    if (m_splash) {
        // Stopped first, so that a tick already due does not call Destroy a second time.
        m_timer.Stop();
        Destroy();
        return;
    }
    // With 3000 ms, a click after 1 s does nothing and one after 4 s ends the dialog as OK does.
    // EndModal is valid only while ShowModal runs.
    if (m_clickCloses && IsModal())
        EndModal(wxID_OK);
    event.Skip();
}
} // namespace qe::shell
