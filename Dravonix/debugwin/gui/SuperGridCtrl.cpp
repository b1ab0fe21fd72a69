/*
 * Joins the tree grid model to a window. Mouse and key input on the rows window goes to the base
 * class CTreeGridModel, whose RowsChanged and RowChanged notifications are answered here by
 * repainting and by updating the scroll bars. Painting reads the model and m_look, draws into
 * m_buffer and copies the result to the window. Column widths are held twice, in the model's
 * Columns() and in the header's own list, and the two must agree once a resize has ended. An edit
 * begins as a request left in the model, which the input handlers collect through
 * StartRequestedEdit; its result goes back through EndEdit.
 */
#include "Dravonix/debugwin/gui/SuperGridCtrl.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "Dravonix/debugwin/gui/ListEditCtrl.h"
#include "os/gui/WxDC.h"

namespace {
// The in-place edit of column 0 gets kEditId0, an edit in a later column gets kEditId, so the
// window id tells the two apart.
constexpr int kEditId0 = 4659;
constexpr int kEditId = 4660;

qe::COLORREF ToColour(const wxColour& colour)
{
    return qe::RGB(colour.Red(), colour.Green(), colour.Blue());
}
} // namespace

class CSuperGridCtrl::Rows : public wxWindow {
public:
    // wxWANTS_CHARS keeps Enter and the arrow keys coming to this window instead of being used for
    // dialog navigation.
    explicit Rows(CSuperGridCtrl* grid)
        : wxWindow(grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE, "gridRows")
    {
        // The paint handler covers the invalidated area from the back buffer, so the system must
        // not erase the background first; that would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
    bool AcceptsFocus() const override { return true; }
};

// The header over the model's columns.
class CSuperGridCtrl::Header : public wxHeaderCtrl {
public:
    // Reordering is switched off because a header index is used directly as the model's column
    // index.
    explicit Header(CSuperGridCtrl* grid)
        : wxHeaderCtrl(grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER),
          m_grid(grid)
    {}
    void Append(const wxHeaderColumnSimple& column)
    {
        // The column must be stored before the count is raised, since the header control may call
        // GetColumn for the new index at once.
        m_columns.push_back(column);
        SetColumnCount(unsigned(m_columns.size()));
    }
    void SetWidth(unsigned column, int width)
    {
        m_columns[column].SetWidth(width);
        UpdateColumn(column);
    }

protected:
    const wxHeaderColumn& GetColumn(unsigned int idx) const override { return m_columns[idx]; }
    // FitColumn has already stored the new width in the model and in m_columns when this returns;
    // true tells the header control that the width was changed.
    bool UpdateColumnWidthToFit(unsigned int idx, int) override
    {
        m_grid->FitColumn(int(idx));
        return true;
    }

private:
    CSuperGridCtrl* m_grid;
    std::vector<wxHeaderColumnSimple> m_columns;
};

wxWindow* CSuperGridCtrl::RowsWindow() const
{
    return m_rows;
}

CSuperGridCtrl::CSuperGridCtrl(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS, "superGrid")
{
    // The child windows belong to the wx parent, which destroys them, so the members are plain
    // pointers. The order matters: m_buffer needs m_rows, SetColours refreshes m_rows, and
    // SetGridFont at the end measures through m_buffer and updates both scroll bars.
    m_header = new Header(this);
    m_rows = new Rows(this);
    m_scroll = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_hscroll = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_rows, 1, wxEXPAND);
    body->Add(m_scroll, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_header, 0, wxEXPAND);
    sizer->Add(body, 1, wxEXPAND);
    sizer->Add(m_hscroll, 0, wxEXPAND);
    SetSizer(sizer);
    m_buffer = std::make_unique<qe::CBackBuffer>(m_rows);
    SetColours(ToColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)),
               ToColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT)));
    m_look.highlight = ToColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    m_look.highlightText = ToColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The font size is passed in tenths of a point: 9 points become 90.
    SetGridFont(font.GetFaceName().ToStdWstring(), int(font.GetFractionalPointSize() * 10));

    m_rows->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnRowsPaint(); });
    m_rows->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        OnRowsSize();
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
        m_rows->Bind(type, &CSuperGridCtrl::OnMouse, this);
    m_rows->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        // One wheel notch moves three rows: a rotation of 240 with a delta of 120 gives 6. A
        // positive rotation turns away from the user and therefore lowers the top row.
        const int lines = event.GetWheelRotation() / std::max(1, event.GetWheelDelta()) * 3;
        SetTopRow(GetTopRow() - lines);
    });
    m_rows->Bind(wxEVT_KEY_DOWN, &CSuperGridCtrl::OnKey, this);
    m_rows->Bind(wxEVT_CHAR, &CSuperGridCtrl::OnChar, this);
    m_rows->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_look.focused = true;
        m_rows->Refresh();
    });
    m_rows->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_look.focused = false;
        // With m_edit set, the focus has gone to the grid's own edit, and the row being edited
        // must stay selected.
        if (clearSelectionOnFocusLoss && !m_edit)
            SelectRow(-1);
        m_rows->Refresh();
    });
    m_scroll->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent& event) { SetTopRow(event.GetPosition()); });
    m_scroll->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { SetTopRow(event.GetPosition()); });
    for (auto type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                      wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        m_scroll->Bind(type, [this](wxScrollEvent& event) { SetTopRow(event.GetPosition()); });
    for (auto type : {wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                      wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        m_hscroll->Bind(type, [this](wxScrollEvent& event) { ScrollToX(event.GetPosition()); });
    // During the drag only the model's width follows, so that the rows move with the divider; the
    // header's copy and the scroll bars are brought up to date when the drag ends.
    m_header->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& event) {
        Columns()[size_t(event.GetColumn())].width = event.GetWidth();
        m_rows->Refresh();
    });
    m_header->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& event) {
        Columns()[size_t(event.GetColumn())].width = event.GetWidth();
        m_header->SetWidth(unsigned(event.GetColumn()), event.GetWidth());
        UpdateScrollBar();
        m_rows->Refresh();
    });
    // A click on the header hands the keyboard back to the rows, where the key handlers are bound.
    m_header->Bind(wxEVT_HEADER_CLICK, [this](wxHeaderCtrlEvent&) { m_rows->SetFocus(); });
}

// Defined here rather than in the header, because destroying m_buffer needs the complete type of
// CBackBuffer, which is only forward declared there.
CSuperGridCtrl::~CSuperGridCtrl() = default;

void CSuperGridCtrl::AddColumn(const GridColumn& column)
{
    // Model and header each get the column at their end, which keeps their indexes equal. Columns
    // must therefore be added through this method and not through InsertColumn alone.
    InsertColumn(column);
    const wxAlignment align = column.align == GridColumn::Align::Right    ? wxALIGN_RIGHT
                              : column.align == GridColumn::Align::Center ? wxALIGN_CENTRE
                                                                           : wxALIGN_LEFT;
    m_header->Append(wxHeaderColumnSimple(wxString(column.header), column.width, align,
                                                wxCOL_RESIZABLE));
}

void CSuperGridCtrl::SetColours(qe::COLORREF background, qe::COLORREF text)
{
    m_look.background = background;
    m_look.text = text;
    m_rows->Refresh();
}

void CSuperGridCtrl::SetDark(bool dark)
{
    m_dark = dark;
    if (dark) {
        // SetColours merely invalidates the rows; the paint comes later, so the colours assigned
        // after it are used as well.
        SetColours(qe::RGB(45, 45, 48), qe::RGB(200, 200, 200));
        m_look.treeLine = qe::RGB(90, 90, 94);
        m_look.highlight = qe::RGB(38, 79, 120);
        m_look.highlightText = qe::RGB(240, 240, 240);
    }
}

// The row height follows from the font: height plus external leading plus 4, but at least the
// image height plus 2. A font of height 15 without leading and images 16 high give max(19, 18) =
// 19. A size of zero or less falls back to 9 points.
void CSuperGridCtrl::SetGridFont(const std::wstring& face, int pointTenths)
{
    if (pointTenths <= 0)
        pointTenths = 90;
    qe::CWxDC& dc = m_buffer->DC();
    m_font.CreatePointFont(pointTenths, face, &dc);
    m_look.font = &m_font;
    qe::CFont* old = dc.SelectObject(&m_font);
    qe::TEXTMETRIC metrics;
    dc.GetTextMetrics(&metrics);
    // The previous font is put back so that the shared drawing context does not keep m_font
    // selected; the next call creates m_font anew.
    dc.SelectObject(old);
    m_look.rowHeight = std::max(metrics.tmHeight + metrics.tmExternalLeading + 4, m_look.imageHeight + 2);
    // A new row height changes how many rows fit, so the page size and the scroll bars are worked
    // out again.
    OnRowsSize();
}

const qe::PixelImage* CSuperGridCtrl::Pixels() const
{
    return &m_buffer->Image();
}

void CSuperGridCtrl::OnRowsSize()
{
    const int height = m_rows->GetClientSize().GetHeight();
    // Counts whole rows: 100 pixels at 19 per row give 5, and the sixth, cut off at the bottom, is
    // not counted. The inner max guards the division, the outer one keeps a page of at least one
    // row in a very low window.
    SetRowsPerPage(std::max(1, height / std::max(1, m_look.rowHeight)));
    UpdateScrollBar();
    m_rows->Refresh();
}

void CSuperGridCtrl::UpdateScrollBar()
{
    const int page = GetRowsPerPage();
    // A page step is one row less than the page, so one row stays in view as a point of reference.
    m_scroll->SetScrollbar(GetTopRow(), page, std::max(GetRowCount(), 1), std::max(1, page - 1));
    m_scroll->Enable(GetRowCount() > page);
    // The left edge of the column after the last one is the total width of the columns.
    const int total = ColumnLeft(*this, GetColumnCount());
    const int visible = std::max(1, m_rows->GetClientSize().GetWidth());
    // Narrower columns or a wider window can leave the view scrolled past the end. With a total of
    // 500, 400 visible and scrollX at 150, it goes back to 100; a negative difference is clamped
    // to 0 by ScrollToX.
    if (m_look.scrollX > std::max(0, total - visible))
        ScrollToX(total - visible);
    m_hscroll->SetScrollbar(m_look.scrollX, visible, std::max(total, 1), visible);
    // Only a grid wider than its window has the horizontal bar.
    if (m_hscroll->IsShown() != (total > visible)) {
        m_hscroll->Show(total > visible);
        // The layout is deferred because this can run inside the rows window's size handler, and
        // Layout resizes that same window.
        CallAfter([this] { Layout(); });
    }
}

void CSuperGridCtrl::ScrollToX(int x)
{
    const int total = ColumnLeft(*this, GetColumnCount());
    x = std::clamp(x, 0, std::max(0, total - m_rows->GetClientSize().GetWidth()));
    if (x == m_look.scrollX)
        return;
    // Moves the header by the difference between the old and new positions, so it has to come
    // before scrollX is overwritten: going from 0 to 50 shifts it by -50.
    m_header->ScrollWindow(m_look.scrollX - x, 0);
    m_look.scrollX = x;
    m_hscroll->SetThumbPosition(x);
    m_rows->Refresh();
}

// Scrolls just far enough to show the column. One wider than the window is aligned at its left
// edge: with left 300, right 800 and a width of 400, min(300, 400) scrolls to 300.
void CSuperGridCtrl::EnsureColumnVisible(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    const int left = ColumnLeft(*this, column);
    const int right = left + Columns()[size_t(column)].width;
    const int width = m_rows->GetClientSize().GetWidth();
    if (left < m_look.scrollX)
        ScrollToX(left);
    else if (right > m_look.scrollX + width)
        ScrollToX(std::min(left, right - width));
}

void CSuperGridCtrl::OnRowsPaint()
{
    // wxWidgets requires a wxPaintDC in a paint handler even if nothing is drawn; without it the
    // area stays invalid on some platforms.
    wxPaintDC paint(m_rows);
    m_buffer->Resize();
    const wxSize size = m_rows->GetClientSize();
    const qe::CRect client(0, 0, size.GetWidth(), size.GetHeight());
    // Only what was invalidated is drawn again and put on the window.
    for (wxRegionIterator it(m_rows->GetUpdateRegion()); it; ++it) {
        const wxRect r = it.GetRect();
        const qe::CRect clip(r.x, r.y, r.x + r.width, r.y + r.height);
        // The layout is computed for the whole client area, while the clip limits the drawing to
        // one invalidated rectangle.
        PaintGridRows(m_buffer->DC(), *this, m_look, client, &clip);
        m_buffer->DC().PaintTo(paint, clip);
    }
}

void CSuperGridCtrl::RefreshRow(int row)
{
    // The comparison admits the row just after the page, since it may be partly visible. With top
    // row 10 and 5 rows per page, rows 10 to 15 are repainted.
    if (row < GetTopRow() || row > GetTopRow() + GetRowsPerPage())
        return;
    const int top = (row - GetTopRow()) * m_look.rowHeight;
    m_rows->RefreshRect(wxRect(0, top, m_rows->GetClientSize().GetWidth(), m_look.rowHeight), false);
}

// Invalidates two small rectangles instead of the whole row, which keeps frequent value updates
// cheap. Column 0 is refused because it holds the tree and its image.
void CSuperGridCtrl::RefreshImageAndCell(int row, int column)
{
    const CTreeItem* node = GetNodeAt(row);
    if (!node || row < GetTopRow() || row > GetTopRow() + GetRowsPerPage() || column < 1 || column >= GetColumnCount())
        return;
    const int top = (row - GetTopRow()) * m_look.rowHeight;
    // The image's position must match the one the painter uses: with an indent of 18, level 1 and
    // no scrolling it starts at 21.
    const int image = m_look.indent * node->GetLevel() + 3 - m_look.scrollX;
    m_rows->RefreshRect(wxRect(image, top, m_look.indent, m_look.rowHeight), false);
    m_rows->RefreshRect(wxRect(ColumnLeft(*this, column) - m_look.scrollX, top, Columns()[size_t(column)].width,
                               m_look.rowHeight),
                        false);
}

std::intptr_t CSuperGridCtrl::Notify(int offset, CTreeItem* node, std::intptr_t value)
{
    return m_notify ? m_notify(offset, node, value) : 0;
}

// The first changed row is ignored: the number of rows may differ, so the scroll bars and the
// entire window are renewed.
void CSuperGridCtrl::RowsChanged(int)
{
    UpdateScrollBar();
    m_rows->Refresh();
}

void CSuperGridCtrl::RowChanged(int row)
{
    RefreshRow(row);
}

// Gives window coordinates, so the result holds only until the grid is scrolled or resized. In
// column 0 the cell begins after the tree part: level 1 with an indent of 18 takes 38 pixels,
// leaving 82 of a width of 120. The width ends at the window's right edge but is at least 24. For
// column 0 the row must exist, as its node is read unchecked.
wxRect CSuperGridCtrl::CellRect(int row, int column) const
{
    const int top = (row - GetTopRow()) * m_look.rowHeight;
    int left = ColumnLeft(*this, column) - m_look.scrollX;
    int width = Columns()[size_t(column)].width;
    if (column == 0) {
        const int level = GetNodeAt(row)->GetLevel();
        const int label = (level + 1) * m_look.indent + 2;
        left += label;
        width -= label;
    }
    const int room = m_rows->GetClientSize().GetWidth() - left;
    return wxRect(left, top, std::max(24, std::min(width, room)), m_look.rowHeight);
}

void CSuperGridCtrl::EditCell(int row, int column, const std::wstring* typed)
{
    const CTreeItem* node = GetNodeAt(row);
    if (!node || column < 0 || column >= GetColumnCount() || m_edit)
        return;
    // Both scrolls must come before CellRect, which computes the edit's place from the current
    // scroll positions.
    EnsureVisible(row);
    EnsureColumnVisible(column);
    // Typing replaces the text with what was typed, the caret after it.
    const std::wstring text = typed ? *typed : node->Data().ColumnText(column);
    const int selectionStart = typed ? int(text.size()) : EditSelectionStart(text);
    m_edit = new CListEditCtrl(m_rows, column == 0 ? kEditId0 : kEditId, row, column, CellRect(row, column), text,
                               selectionStart, [this](int r, int c, const std::wstring* value) {
                                   // Cleared before EndEdit, because EditCell refuses to open
                                   // another edit while m_edit is set.
                                   m_edit = nullptr;
                                   EndEdit(r, c, value);
                                   m_rows->SetFocus();
                               });
}

// Takes the widest of the header and the texts of the model's current rows, then adds padding: 4
// in column 0, otherwise 12. In column 0 the tree part counts too: a text of 60 at level 1 with an
// indent of 18 needs 60 + 36 + 4, and 104 with the padding.
void CSuperGridCtrl::FitColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    qe::CWxDC& dc = m_buffer->DC();
    qe::CFont* old = dc.SelectObject(&m_font);
    int widest = dc.GetTextExtent(Columns()[size_t(column)].header).cx;
    for (int row = 0; row < GetRowCount(); ++row) {
        const CTreeItem& node = *GetNodeAt(row);
        int width = dc.GetTextExtent(node.Data().ColumnText(column)).cx;
        if (column == 0)
            width += (node.GetLevel() + 1) * m_look.indent + 4;
        widest = std::max(widest, width);
    }
    dc.SelectObject(old);
    widest += column == 0 ? 4 : 12;
    Columns()[size_t(column)].width = widest;
    m_header->SetWidth(unsigned(column), widest);
    UpdateScrollBar();
    m_rows->Refresh();
}

void CSuperGridCtrl::OnMouse(wxMouseEvent& event)
{
    m_rows->SetFocus();
    const GridHit hit = HitTestGrid(*this, m_look, event.GetX(), event.GetY());
    if (hit.row < 0) {
        event.Skip();
        return;
    }
    if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
        // The row is selected before the event goes on, so that the owner's menu applies to the
        // row under the pointer.
        SelectRow(hit.row);
        event.Skip(); // the owner's context menu
        return;
    }
    // Tested before the double click, so that two quick clicks on a sign toggle twice and never
    // open an edit.
    if (hit.onSign) {
        SelectRow(hit.row);
        Toggle(GetNodeAt(hit.row));
        return;
    }
    if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        // The first click of the pair may have opened an edit already: the double click's edit replaces it.
        if (m_edit)
            return;
        OnDoubleClick(hit.row, hit.column);
    } else {
        OnCellClick(hit.row, hit.column);
        EnsureColumnVisible(hit.column);
    }
    StartRequestedEdit();
}

// Opens the edit the model asked for during the preceding call; a negative row means there is
// none. An empty typed text becomes null, which makes EditCell start from the cell's present text.
void CSuperGridCtrl::StartRequestedEdit()
{
    if (const EditRequest edit = TakeEditRequest(); edit.row >= 0)
        EditCell(edit.row, edit.column, edit.typed.empty() ? nullptr : &edit.typed);
}

void CSuperGridCtrl::OnKey(wxKeyEvent& event)
{
    using K = CTreeGridModel::Key;
    std::optional<K> key;
    switch (event.GetKeyCode()) {
    case WXK_LEFT: key = K::Left; break;
    case WXK_RIGHT: key = K::Right; break;
    case WXK_UP: key = K::Up; break;
    case WXK_DOWN: key = K::Down; break;
    case WXK_HOME: key = K::Home; break;
    case WXK_END: key = K::End; break;
    case WXK_PAGEUP: key = K::PageUp; break;
    case WXK_PAGEDOWN: key = K::PageDown; break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: key = K::Enter; break;
    case WXK_DELETE: key = K::Delete; break;
    case WXK_F2: key = K::F2; break;
    case WXK_SPACE: key = K::Space; break;
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
    case '+': key = K::Add; break;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
    case '-': key = K::Subtract; break;
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY:
    case '*': key = K::Multiply; break;
    default: break;
    }
    // The call is qualified because the OnKey of this class hides the model's. A key the model
    // does not take must be skipped, or wxWidgets sends no character event and OnChar never sees
    // it; a key it does take is not typed as well.
    if (!key || !CTreeGridModel::OnKey(*key)) {
        event.Skip();
        return;
    }
    if (*key == K::Left || *key == K::Right)
        EnsureColumnVisible(GetFocusColumn());
    StartRequestedEdit();
}

void CSuperGridCtrl::OnChar(wxKeyEvent& event)
{
    // Typing on a row starts the edit of its value with the character typed.
    const wxChar character = event.GetUnicodeKey();
    // Keys without a character and combinations with Ctrl or Alt are passed on, as is a character
    // the model declines.
    if (character == WXK_NONE || event.ControlDown() || event.AltDown() || !OnTypedChar(wchar_t(character))) {
        event.Skip();
        return;
    }
    StartRequestedEdit();
}
