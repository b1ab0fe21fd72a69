#pragma once
// The designer's look over its style file's colours (TheDesignerStyle): the pane tabs (unselected tabs on
// TAB_BKG_COL, the selected one white with a white top line, the others with a line of the active caption's colour
// along their top; frame lines at the left, right and bottom; TAB_TEXT_COL and TAB_SEL_TEXT_COL texts; the tab
// strip on TAB_SPLITTER_BKG_COL) and the docking pane captions (PANE_BKG_COL_SELECTED and PANE_TEXT_COL_SELECTED
// for the active pane, PANE_BKG_COL and the button-text colour otherwise; the bars' background
// COMMANDBAR_BKG_COL). The arts read the table when they are made.
#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>
#include <wx/aui/tabart.h>

#include "SkevoraStudio/shell/core/DesignerStyle.h"

namespace skevora {

wxColour ToWxColour(theme::Colour colour);

class CDesignerTabArt : public wxAuiGenericTabArt {
public:
    explicit CDesignerTabArt(const DesignerStyle& style = TheDesignerStyle());
    wxAuiTabArt* Clone() override { return new CDesignerTabArt(m_style); }
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect, int closeButtonState,
                 wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;

private:
    DesignerStyle m_style;
};

class CDesignerDockArt : public wxAuiDefaultDockArt {
public:
    explicit CDesignerDockArt(const DesignerStyle& style = TheDesignerStyle());
};

} // namespace skevora
