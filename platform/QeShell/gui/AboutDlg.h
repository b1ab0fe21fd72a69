#pragma once
// The about box, also the splash at start-up.
// - Splash mode: a borderless window that closes itself after its time (5000 ms at start-up) or on a click;
//   shown without waiting (Show), the program goes on starting.
// - Normal mode: a modal dialog (ShowModal) with an OK button. Its time (3000 ms from the about command) is
//   how long the OK button stays the only way out before a click on the box closes it too; the box does not
//   close by itself, since a user reading the build text should not lose it.
// It shows the product name, the build text and the web address; a click on the address opens it through the
// shell launcher.
#include <wx/dialog.h>
#include <wx/timer.h>

class wxStaticText;

namespace qe::shell {
class CAboutDlg : public wxDialog {
public:
    CAboutDlg(wxWindow* parent, bool splash, int milliseconds, const wxString& buildText, const wxString& webAddress);
    bool IsSplash() const { return m_splash; }
    int GetMilliseconds() const { return m_milliseconds; }
    // Opens the web address (what a click on it does).
    bool OpenWebAddress();
    wxStaticText* GetLinkControl() const { return m_link; }
    wxStaticText* GetBuildControl() const { return m_build; }
    // Shows the splash without waiting; it destroys itself when its time is over or on a click.
    void ShowSplash();

private:
    void OnTimer(wxTimerEvent& event);
    void OnClick(wxMouseEvent& event);

    bool m_splash;
    int m_milliseconds;
    wxString m_address;
    wxTimer m_timer;
    wxStaticText* m_link = nullptr;
    wxStaticText* m_build = nullptr;
    bool m_clickCloses = false;
};
} // namespace qe::shell
