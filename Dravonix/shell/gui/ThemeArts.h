#pragma once
// The light look's painting: AUI dock, tab and toolbar arts of ours over the colours of the style file
// (Dravonix/shell/core/ThemeStyle.h). The dock art paints pane captions (the active one in the selection
// colour), the tab art the document tabs, the toolbar art the bars with their own colour sections.
#include <wx/aui/framemanager.h>
#include <wx/aui/auibar.h>
#include <wx/aui/dockart.h>
#include <wx/aui/tabart.h>

#include "Dravonix/shell/core/ThemeStyle.h"

wxColour ToWx(theme::Colour colour);

class CCustomDockArt : public wxAuiDefaultDockArt {
public:
    explicit CCustomDockArt(const theme::ColourScheme& scheme);
};

class CCustomTabArt : public wxAuiGenericTabArt {
public:
    explicit CCustomTabArt(const theme::ColourScheme& scheme);
    wxAuiTabArt* Clone() override { return new CCustomTabArt(m_scheme); }
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect, int closeButtonState,
                 wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;

private:
    theme::ColourScheme m_scheme;
};

class CCustomToolBarArt : public wxAuiDefaultToolBarArt {
public:
    // `bar`: the toolbar's own colours (null: the scheme's).
    CCustomToolBarArt(const theme::ColourScheme& scheme, const theme::ToolbarColours* bar);
    wxAuiToolBarArt* Clone() override { return new CCustomToolBarArt(m_scheme, m_hasBar ? &m_bar : nullptr); }
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item, const wxRect& rect) override;

private:
    wxColour Background() const;
    theme::ColourScheme m_scheme;
    theme::ToolbarColours m_bar;
    bool m_hasBar;
};
