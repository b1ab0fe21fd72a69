#pragma once
// CStatusBarEx: the main frame's status bar. After the message pane come three state panes (mode, code,
// connection), each 140 pixels wide, drawn by small windows of their own over the bar's fields: the toolkit's
// bar has no colour per field. An unchanged state repaints nothing.
#include <array>

#include <wx/statusbr.h>

#include "Dravonix/shell/core/OnlineCommands.h"

class CStatePane;

class CStatusBarEx : public wxStatusBar {
public:
    // Fields: the message pane, the three state panes.
    static constexpr int kModeField = 1, kCodeField = 2, kConnectionField = 3, kFieldCount = 4;

    explicit CStatusBarEx(wxWindow* parent);
    // Shows the states; false when nothing changed or a state is outside the tables (the bar keeps its look).
    bool SetStates(const online::PaneStates& states);
    const online::PaneStates& Shown() const { return m_panes.Shown(); }
    // The text a state pane shows (tests).
    wxString PaneText(online::Pane pane) const;
    // Places the state panes over their fields again (after the frame changed the fields).
    void PlacePanes();

private:
    void ShowPane(online::Pane pane, int state);
    online::CStatusPanes m_panes;
    std::array<CStatePane*, 3> m_windows{};
};
