/*
 * Builds a popup palette out of child windows, one for each colour, and records which one is
 * selected. Create must run before AddColor, because the cells are children of the created window.
 * Adding a cell lays out the whole set again, with the colorwnd functions supplying the geometry
 * and the drawing. A click in a cell calls back into the window, which moves the mark and stores
 * the cell's index and colour for the owner to read.
 */
#include "QeInspector/gui/ColorWnd.h"

#include <wx/settings.h>

#include "QeBase/ProgramError.h"
#include "QeInspector/ColorChoice.h"
#include "os/gui/WxDC.h"

namespace skevora {
namespace {
qe::COLORREF System(wxSystemColour which)
{
    const wxColour c = wxSystemSettings::GetColour(which);
    return qe::RGB(c.Red(), c.Green(), c.Blue());
}
} // namespace

// ---- a cell

CColorStatic::CColorStatic(CColorWnd* owner, wxWindowID id, unsigned index, std::uint32_t colour)
    : wxWindow(owner, id, wxDefaultPosition, wxSize(colorwnd::kCell, colorwnd::kCell), wxBORDER_NONE), m_owner(owner),
      m_index(index), m_colour(colour)
{
    // The paint handler fills the whole area itself, so the toolkit need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_buffer = std::make_unique<qe::CBackBuffer>(this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_owner->OnColorSelect(this); });
    // A double click also delivers button releases, so the same cell can be selected repeatedly;
    // OnColorSelect then leaves its mark on.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_owner->OnColorSelect(this); });
}

CColorStatic::~CColorStatic() = default;

void CColorStatic::SetSelected(bool selected)
{
    m_selected = selected;
    Refresh(false);
}

void CColorStatic::SetShowTransparent(bool show)
{
    m_showTransparent = show;
    Refresh(false);
}

void CColorStatic::OnPaint()
{
    m_buffer->Resize();
    const wxSize size = GetClientSize();
    const qe::CRect rect(0, 0, size.x, size.y);
    m_buffer->DC().FillSolidRect(rect, System(wxSYS_COLOUR_BTNFACE));
    colorwnd::PaintCell(m_buffer->DC(), rect, m_colour, m_selected, m_showTransparent, System(wxSYS_COLOUR_BTNSHADOW),
                        System(wxSYS_COLOUR_BTNHIGHLIGHT));
    m_buffer->Paint();
}

// ---- the window

CColorWnd::CColorWnd() = default;

// Defaulted here because the header only declares CBackBuffer, and unique_ptr needs the complete
// type to delete it.
CColorWnd::~CColorWnd() = default;

bool CColorWnd::Create(wxWindow* owner, unsigned id)
{
    m_owner = owner;
    if (!wxPopupWindow::Create(owner, wxBORDER_NONE))
        return false;
    SetId(wxWindowID(id));
    SetSize(0, 0, 0, 0);
    Hide();
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_buffer = std::make_unique<qe::CBackBuffer>(this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    return true;
}

void CColorWnd::AddColor(unsigned index, std::uint32_t colour)
{
    // The parent window owns the cell, so m_cells holds plain pointers; index 3 gets control id
    // 203.
    auto* cell = new CColorStatic(this, wxWindowID(index + kCellIdBase), index, colour);
    if (!cell->GetHandle()) {
        cell->Destroy();
        return;
    }
    cell->Show();
    m_cells.push_back(cell);
    CalculateRects();
}

void CColorWnd::CalculateRects()
{
    // The geometry depends on the total count, so each added cell can move and resize the earlier
    // ones.
    const int count = int(m_cells.size());
    m_columns = colorwnd::Columns(count);
    m_rows = colorwnd::Rows(count);
    const qe::CSize size = colorwnd::WindowSize(count);
    m_width = size.cx;
    m_height = size.cy;
    for (int i = 0; i < count; ++i) {
        const qe::CRect r = colorwnd::CellRect(i, count);
        m_cells[std::size_t(i)]->SetSize(r.left, r.top, r.Width(), r.Height());
    }
    SetClientSize(int(m_width), int(m_height));
}

void CColorWnd::GetDimension(long& width, long& height) const
{
    width = m_width;
    height = m_height;
}

void CColorWnd::DisplayTransparentColor(bool show)
{
    for (CColorStatic* cell : m_cells) {
        if (!cell) {
            QE_PROGRAM_ERROR_TEXT(L"a colour cell is missing");
            return;
        }
        cell->SetShowTransparent(show);
    }
}

void CColorWnd::Reset()
{
    for (CColorStatic* cell : m_cells)
        cell->Destroy();
    m_cells.clear();
    // The pointer would otherwise refer to a destroyed cell at the next selection. The stored
    // index and colour are copies and keep their values.
    m_selected = nullptr;
}

void CColorWnd::OnColorSelect(CColorStatic* cell)
{
    // Clicking the selected cell again skips the unmarking, and the first selection has no earlier
    // cell to unmark.
    if (m_selected && m_selected != cell)
        m_selected->SetSelected(false);
    m_selected = cell;
    cell->SetSelected(true);
    m_selectedIndex = cell->Index();
    m_selectedColour = cell->Colour();
}

void CColorWnd::OnPaint()
{
    m_buffer->Resize();
    const wxSize size = GetClientSize();
    colorwnd::PaintFrame(m_buffer->DC(), qe::CRect(0, 0, size.x, size.y), System(wxSYS_COLOUR_BTNFACE),
                         System(wxSYS_COLOUR_BTNHIGHLIGHT), System(wxSYS_COLOUR_BTNSHADOW));
    m_buffer->Paint();
}

} // namespace skevora
