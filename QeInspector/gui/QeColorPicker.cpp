/*
 * Draws a small colour button with a drop-down arrow and the popup from which its colour is
 * picked. A click or key on the button builds a popup whose cells are laid out once from the
 * picker's settings; mouse and keyboard share one hot cell index, and activating a cell hands the
 * colour back to the picker. The picker stores it first and then reports it with a
 * wxEVT_QE_COLOR_PICKED event, handled before the call returns. Picker and popup point at each
 * other, so whichever goes first has to undo the link. Both paint into a back buffer that is
 * copied to the screen at the end.
 */
#include "QeInspector/gui/QeColorPicker.h"

#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "os/gui/WxDC.h"

namespace skevora {

wxDEFINE_EVENT(wxEVT_QE_COLOR_PICKED, wxCommandEvent);

namespace {
qe::COLORREF ColourRef(const wxColour& c)
{
    return qe::RGB(c.Red(), c.Green(), c.Blue());
}

// A wxRect holds a width and height, a CRect its right and bottom edges: x 3 with width 10 gives
// left 3, right 13.
qe::CRect ToRect(const wxRect& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

std::uint32_t FromWx(const wxColour& c)
{
    return qe::RGB(c.Red(), c.Green(), c.Blue());
}

// A swatch: the colour with a frame, or a crossed box for no colour.
void PaintSwatch(qe::CDC& dc, const qe::CRect& rect, std::uint32_t colour, qe::COLORREF frame)
{
    // Tested before the mask below, which would turn the no-colour value into an ordinary colour.
    if (colour == kNoColour) {
        dc.FillSolidRect(rect, qe::RGB(255, 255, 255));
        qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(200, 0, 0));
        qe::CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(rect.left, rect.bottom - 1);
        dc.LineTo(rect.right, rect.top - 1);
        // The pen is a local, so the old one goes back into the context before it is destroyed.
        dc.SelectObject(old);
    } else {
        dc.FillSolidRect(rect, colour & 0xFFFFFF);
    }
    dc.FrameRect(rect, qe::CBrush(frame));
}
} // namespace

// ---- the picker

CQeColorPicker::CQeColorPicker(wxWindow* parent, wxWindowID id, const wxRect& rect, const PickerSettings& settings)
{
    Create(parent, id, rect, settings);
}

CQeColorPicker::~CQeColorPicker()
{
    // An open popup goes with its picker at once (a delayed destroy would outlive it).
    if (CQeColorPopup* popup = std::exchange(m_popup, nullptr)) {
        // m_popup is already null here, so the popup's destructor finds no match and leaves the
        // picker's field alone.
        popup->Forget();
        delete popup;
    }
}

bool CQeColorPicker::Create(wxWindow* parent, wxWindowID id, const wxRect& rect, const PickerSettings& settings)
{
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_settings = settings;
    // Made before the handlers are bound, since OnPaint uses the buffer without a check.
    m_buffer = std::make_unique<qe::CBackBuffer>(this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        Refresh(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ShowPopup(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_DOWN)
            ShowPopup();
        else
            e.Skip();
    });
    SetToolTip(m_settings.colour == kNoColour ? wxString() : wxString(ColourHexText(m_settings.colour)));
    return true;
}

void CQeColorPicker::GetPickButtonColors(CPickButtonsList* list, CPropGridIntf* host)
{
    // The qualifier is needed: the bare name would find this member and call itself.
    skevora::GetPickButtonColors(list, host);
}

// A popup already open keeps the cells it built from the earlier settings; the new ones show when
// the next popup is made.
void CQeColorPicker::SetSettings(const PickerSettings& settings)
{
    m_settings = settings;
    Refresh(false);
}

// Sends no event, so the owner can set a colour without being told of its own change; Choose is
// the path that notifies.
void CQeColorPicker::SetColour(std::uint32_t colour)
{
    m_settings.colour = colour;
    SetToolTip(colour == kNoColour ? wxString() : wxString(ColourHexText(colour)));
    Refresh(false);
}

void CQeColorPicker::OnPaint()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        // A paint handler must create a wxPaintDC even when it draws nothing, or the area stays
        // invalid and Windows keeps asking for a paint.
        wxPaintDC paint(this); // nothing to draw in an empty area
        return;
    }
    m_buffer->Resize();
    qe::CDC& dc = m_buffer->DC();
    const qe::CRect client(0, 0, size.x, size.y);
    dc.FillSolidRect(client, ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // The arrow takes 12 pixels, or a third of a narrow button. At width 60 the swatch runs from 3
    // to 44 and the arrow is centred at 51; at width 7 the swatch would run from 3 to 1, is empty
    // and is skipped.
    const int arrow = std::min(12, size.x / 3);
    qe::CRect swatch(3, 3, size.x - arrow - 4, size.y - 3);
    if (!swatch.IsRectEmpty())
        PaintSwatch(dc, swatch, m_settings.colour, ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // The drop-down arrow.
    const int cx = size.x - arrow / 2 - 3, cy = size.y / 2;
    const qe::CPoint points[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    const qe::COLORREF ink = ColourRef(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
    qe::CPen pen(qe::PS_SOLID, 1, ink);
    qe::CBrush brush(ink);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(points, 3);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    if (HasFocus())
        dc.DrawFocusRect(qe::CRect(1, 1, size.x - 1, size.y - 1));
    m_buffer->Paint();
}

void CQeColorPicker::ShowPopup()
{
    // One popup at a time: the field is cleared when the popup is dismissed or destroyed.
    if (m_popup)
        return;
    m_popup = new CQeColorPopup(this);
    const wxPoint below = ClientToScreen(wxPoint(0, GetClientSize().y));
    m_popup->Position(below, wxSize(0, 0));
    m_popup->Popup(nullptr);
}

void CQeColorPicker::Choose(std::uint32_t colour, bool transparent)
{
    // The colour is stored before the event goes out, so a handler that calls GetColour reads the
    // new value.
    SetColour(transparent ? kNoColour : colour);
    wxCommandEvent event(wxEVT_QE_COLOR_PICKED, GetId());
    event.SetEventObject(this);
    event.SetInt(transparent ? kTransparentChosen : kColourChosen);
    ProcessWindowEvent(event);
}

// ---- the popup

CQeColorPopup::CQeColorPopup(CQeColorPicker* picker)
    : wxPopupTransientWindow(picker, wxBORDER_NONE), m_picker(picker)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const PickerSettings& settings = picker->Settings();
    const int columns = kPickButtonColumns;
    const int gridWidth = columns * kCell + (columns + 1) * kGap;
    // y is the top of the next free row; each section present adds its cells there and moves y
    // down, so absent sections leave no hole.
    int y = kGap;
    m_first = MakePopupFirstCell(settings.style, settings.colour, settings.defaultColour);
    if (m_first) {
        m_cells.push_back({CellKind::First, wxRect(kGap, y, gridWidth - 2 * kGap, kRowHeight), m_first->colour,
                           m_first->tooltip, m_first->selected});
        y += kRowHeight + kGap;
    }
    for (std::size_t i = 0; i < settings.buttons.size(); ++i) {
        // Buttons fill row by row: index columns + 1 lands in row 1, column 1.
        const int column = int(i) % columns, row = int(i) / columns;
        const PickButton& button = settings.buttons[i];
        m_cells.push_back({CellKind::Palette,
                           wxRect(kGap + column * (kCell + kGap), y + row * (kCell + kGap), kCell, kCell),
                           button.colour, button.tooltip, button.colour == settings.colour});
    }
    // The row count is rounded up so that a partly filled last row gets its full height: with 8
    // columns, 17 buttons would take (17 + 7) / 8 = 3 rows.
    if (!settings.buttons.empty())
        y += int((settings.buttons.size() + columns - 1) / columns) * (kCell + kGap);
    if (settings.style & kPickerExtendedColours) {
        // The colour here is a filler; Activate takes the real one from the colour dialog.
        m_cells.push_back({CellKind::More, wxRect(kGap, y, gridWidth - 2 * kGap, kRowHeight), kNoColour,
                           L"More colours...", false});
        y += kRowHeight + kGap;
    }
    SetClientSize(gridWidth, std::max(y, kRowHeight));
    m_buffer = std::make_unique<qe::CBackBuffer>(this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_MOTION, &CQeColorPopup::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CQeColorPopup::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CQeColorPopup::OnKey, this);
}

CQeColorPopup::~CQeColorPopup()
{
    // Compared first because the picker may already have opened a newer popup by the time this one
    // is deleted.
    if (m_picker && m_picker->m_popup == this)
        m_picker->m_popup = nullptr;
}

void CQeColorPopup::OnDismiss()
{
    // Destroy deletes the window later, so the picker is released now and can open another popup
    // at once.
    if (m_picker && m_picker->m_popup == this)
        m_picker->m_popup = nullptr;
    Destroy();
}

// Returns -1 for a point in the gaps or the border, which callers treat as no cell.
int CQeColorPopup::CellAt(const wxPoint& point) const
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].rect.Contains(point))
            return int(i);
    return -1;
}

void CQeColorPopup::OnMouse(wxMouseEvent& event)
{
    const int cell = CellAt(event.GetPosition());
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        if (cell >= 0)
            Activate(std::size_t(cell));
        return;
    }
    // Repaints only when the pointer reaches another cell, not on each movement.
    if (cell != m_hot) {
        m_hot = cell;
        SetToolTip(cell >= 0 ? wxString(m_cells[std::size_t(cell)].text) : wxString());
        Refresh(false);
    }
}

void CQeColorPopup::OnKey(wxKeyEvent& event)
{
    const int count = int(m_cells.size());
    int hot = m_hot;
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        DismissAndNotify();
        return;
    case WXK_RETURN:
    case WXK_SPACE:
        if (hot >= 0)
            Activate(std::size_t(hot));
        return;
    case WXK_RIGHT:
    case WXK_DOWN:
        // Steps through the cells in list order and wraps. With 10 cells, 9 goes to 0, and -1 (no
        // hot cell) also goes to 0.
        hot = count ? (hot + 1) % count : -1;
        break;
    case WXK_LEFT:
    case WXK_UP:
        // Both 0 and -1 wrap to the last cell.
        hot = count ? (hot <= 0 ? count - 1 : hot - 1) : -1;
        break;
    default:
        event.Skip();
        return;
    }
    m_hot = hot;
    Refresh(false);
}

void CQeColorPopup::Activate(std::size_t index)
{
    if (index >= m_cells.size())
        return;
    // Cell and picker are copied because the popup is on its way out after the dismissal, and the
    // colour dialog's own event loop may delete it before the choice is delivered.
    const Cell cell = m_cells[index];
    CQeColorPicker* picker = m_picker;
    DismissAndNotify(); // destroys the popup once the events are handled
    if (!picker)
        return;
    switch (cell.kind) {
    case CellKind::First:
        picker->Choose(cell.colour, m_first && m_first->commandId == kTransparentCommand);
        break;
    case CellKind::Palette:
        picker->Choose(cell.colour, false);
        break;
    case CellKind::More: {
        wxColourData data;
        data.SetChooseFull(true);
        if (picker->GetColour() != kNoColour) {
            const std::uint32_t c = picker->GetColour();
            // Red is the low byte: 0x336699 gives red 0x99, green 0x66, blue 0x33.
            data.SetColour(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
        wxColourDialog dialog(picker->GetParent(), &data);
        // Cancelling the dialog keeps the old colour and sends no event.
        if (dialog.ShowModal() == wxID_OK)
            picker->Choose(FromWx(dialog.GetColourData().GetColour()), false);
        break;
    }
    }
}

void CQeColorPopup::OnPaint()
{
    m_buffer->Resize();
    qe::CDC& dc = m_buffer->DC();
    const wxSize size = GetClientSize();
    dc.FillSolidRect(qe::CRect(0, 0, size.x, size.y), ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
    const qe::COLORREF text = ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
    const qe::COLORREF shadow = ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    dc.FrameRect(qe::CRect(0, 0, size.x, size.y), qe::CBrush(shadow)); // apart from the window below
    const qe::COLORREF hot = ColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    qe::CFont font;
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The size is in tenths of a point, so 9 points become 90.
    font.CreatePointFont(int(gui.GetFractionalPointSize() * 10), gui.GetFaceName().ToStdWstring(), &dc);
    qe::CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(text);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells[i];
        qe::CRect rect = ToRect(cell.rect);
        // The frame is drawn 2 pixels outside the cell, leaving the swatch uncovered; the hot
        // colour wins when a cell is both hot and selected.
        if (int(i) == m_hot || cell.selected) {
            qe::CRect around = rect;
            around.InflateRect(2, 2);
            dc.FrameRect(around, qe::CBrush(int(i) == m_hot ? hot : text));
        }
        if (cell.kind == CellKind::Palette) {
            PaintSwatch(dc, rect, cell.colour, shadow);
            continue;
        }
        // A row with a caption: the first cell shows its colour before it.
        qe::CRect caption = rect;
        if (cell.kind == CellKind::First) {
            // A square swatch, 6 pixels less than the row height: a 22-pixel row gives 16 by 16,
            // and the caption area starts 24 pixels from the left.
            const qe::CRect swatch(rect.left + 2, rect.top + 3, rect.left + 2 + rect.Height() - 6, rect.bottom - 3);
            PaintSwatch(dc, swatch, cell.colour, shadow);
            caption.left = swatch.right + 6;
        }
        // The first cell's own text is its tooltip, so its label comes from m_first.
        const std::wstring label = cell.kind == CellKind::First && m_first ? m_first->caption : cell.text;
        dc.DrawText(label, &caption, qe::DT_SINGLELINE | qe::DT_VCENTER | qe::DT_CENTER | qe::DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);
    m_buffer->Paint();
}

} // namespace skevora
