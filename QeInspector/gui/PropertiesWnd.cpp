#include "QeInspector/gui/PropertiesWnd.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "QeInspector/gui/PropEditors.h"
#include "QeInspector/gui/QeColorPicker.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/Scrollbars.h"
#include "os/gui/WxDC.h"

namespace skevora {

wxDEFINE_EVENT(wxEVT_PROP_GRID_NOTIFY, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(CPropertiesWnd, wxWindow);

namespace {
CPropertiesWnd::HelpHandler& TheHelpHandler()
{
    static CPropertiesWnd::HelpHandler handler;
    return handler;
}

qe::COLORREF System(wxSystemColour which)
{
    const wxColour c = wxSystemSettings::GetColour(which);
    return qe::RGB(c.Red(), c.Green(), c.Blue());
}

wxRect ToWx(const qe::CRect& r)
{
    return wxRect(r.left, r.top, r.Width(), r.Height());
}

// Forwards drags of text to the grid: the item under the pointer is shown selected, a drop lands on it.
class CPropDropTarget : public qe::CDropTarget {
public:
    explicit CPropDropTarget(CPropertiesWnd& grid)
        : qe::CDropTarget([this](const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y,
                                 wxDragResult suggested) { return Drop(data, x, y, suggested); }),
          m_grid(grid)
    {}
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override { return OnDragOver(x, y, suggested); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        // A drag of this program without text is none of the grid's; one of another program is read on the drop.
        const std::shared_ptr<const qe::DataObject> own = qe::DragSession::Current();
        if (own && !own->HasFormat(qe::CF_UNICODETEXT))
            return wxDragNone;
        if (!m_grid.ShowDropIndicator(wxPoint(x, y)))
            return wxDragNone;
        return wxGetKeyState(WXK_CONTROL) ? wxDragCopy : wxDragMove;
    }
    void OnLeave() override { m_grid.HideDropIndicator(); }

private:
    wxDragResult Drop(const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y, wxDragResult suggested)
    {
        m_grid.HideDropIndicator();
        const std::optional<std::wstring> text = data ? data->GetText(qe::CF_UNICODETEXT) : std::nullopt;
        if (!text || !m_grid.DoDrop(*text, wxPoint(x, y)))
            return wxDragNone;
        return suggested == wxDragNone ? wxDragCopy : suggested;
    }
    CPropertiesWnd& m_grid;
};
} // namespace

// A colour item's picker: the window, placed and read for the grid.
class CGridPicker : public CPropPicker {
public:
    explicit CGridPicker(CQeColorPicker* window) : m_window(window) { m_window->SetClientData(this); }
    ~CGridPicker() override { m_window->Destroy(); }
    void Move(const qe::CRect& rect) override
    {
        if (rect.IsRectEmpty()) {
            m_window->Hide();
            return;
        }
        m_window->SetSize(ToWx(rect));
        m_window->Show();
    }
    std::uint32_t GetColour() const override { return m_window->GetColour(); }
    void SetColour(std::uint32_t colour) override { m_window->SetColour(colour); }
    CQeColorPicker* Window() const { return m_window; }

private:
    CQeColorPicker* m_window;
};

CPropertiesWnd::CPropertiesWnd() = default;

CPropertiesWnd::~CPropertiesWnd()
{
    // No editor reports to the grid while the windows go (a focused edit would commit on its focus loss).
    HideEditors();
    if (HasCapture())
        ReleaseMouse();
    // The pickers are child windows the items own: gone with the items, before the window.
    m_grid.DeleteAllItems(false);
}

CPropertiesWnd::HelpHandler CPropertiesWnd::SetHelpHandler(HelpHandler handler)
{
    return std::exchange(TheHelpHandler(), std::move(handler));
}

PropGridColours CPropertiesWnd::SystemColours()
{
    PropGridColours c;
    c.buttonFace = System(wxSYS_COLOUR_BTNFACE);
    c.windowText = System(wxSYS_COLOUR_WINDOWTEXT);
    c.window = System(wxSYS_COLOUR_WINDOW);
    c.highlightText = System(wxSYS_COLOUR_HIGHLIGHTTEXT);
    c.highlight = System(wxSYS_COLOUR_HIGHLIGHT);
    c.inactiveCaptionText = System(wxSYS_COLOUR_INACTIVECAPTIONTEXT);
    c.inactiveCaption = System(wxSYS_COLOUR_INACTIVECAPTION);
    c.grayText = System(wxSYS_COLOUR_GRAYTEXT);
    return c;
}

bool CPropertiesWnd::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id)
{
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                          style | wxVSCROLL | wxBORDER_THEME | wxWANTS_CHARS, "propertiesGrid"))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    qe::ShowStandingScrollbars(*this);
    m_buffer = std::make_unique<qe::CBackBuffer>(this);

    qe::LOGFONT font;
    {
        const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        qe::CFont made;
        if (gui.IsOk())
            made.CreatePointFont(int(gui.GetFractionalPointSize() * 10), gui.GetFaceName().ToStdWstring(),
                                 &m_buffer->DC());
        font = made.LogFont();
        if (!gui.IsOk()) { // no stock font: a 15-pixel normal "MS Shell Dlg"
            font = qe::LOGFONT();
            font.lfHeight = -15;
            font.lfWeight = qe::FW_NORMAL;
            std::wcsncpy(font.lfFaceName, L"MS Shell Dlg", 31);
        }
    }
    m_grid.Create(SystemColours(), font, m_buffer->DC());

    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // The toolkit also reports the same size again when an editor is shown, even a passing one (the client
        // area without the scroll bar, then with it again): only a change still there once the events are
        // handled closes editors.
        if (m_sizePending)
            return;
        m_sizePending = true;
        CallAfter([this] {
            m_sizePending = false;
            const wxSize size = GetClientSize();
            if (size == m_lastSize)
                return;
            m_lastSize = size;
            m_grid.OnSize();
            Refresh(false);
        });
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CPropertiesWnd::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_grid.IsDraggingColumn())
            m_grid.OnLButtonUp({m_grid.DragX(), 0});
    });
    Bind(wxEVT_KEY_DOWN, &CPropertiesWnd::OnKeyDown, this);
    // The right button and the menu key alike (the toolkit makes one event of either).
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { m_grid.OnContextMenu(); });
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                      wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                      wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CPropertiesWnd::OnScroll, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        e.Skip();
        OnSysColourChanged();
    });
    Bind(wxEVT_HELP, [this](wxHelpEvent& e) {
        if (!m_grid.OnHelp())
            e.Skip();
    });
    Bind(wxEVT_QE_COLOR_PICKED, [this](wxCommandEvent& e) {
        auto* window = dynamic_cast<CQeColorPicker*>(e.GetEventObject());
        if (!window || window->GetParent() != this)
            return;
        m_grid.OnPickerColour(static_cast<CGridPicker*>(window->GetClientData()),
                              e.GetInt() == CQeColorPicker::kTransparentChosen);
    });
    SetDropTarget(new CPropDropTarget(*this));
    m_grid.CalculateItemsArea();
    return true;
}

void CPropertiesWnd::OnSysColourChanged()
{
    m_grid.SetColours(SystemColours());
    Refresh(false);
}

// ---- painting

void CPropertiesWnd::OnPaint()
{
    // The window's back buffer is the grid's memory context: painted whole, then put on the screen in one copy.
    m_buffer->Resize();
    m_grid.Paint(m_buffer->DC());
    if (m_grid.IsDraggingColumn())
        InvertColumnLine(m_grid.DragX(), m_grid.GetItemCount() * m_grid.RowHeight());
    m_buffer->Paint();
}

void CPropertiesWnd::InvertColumnLine(int x, int bottom)
{
    qe::CDC& dc = m_buffer->DC();
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CPen* old = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(qe::R2_NOT);
    dc.MoveTo(x, 0);
    dc.LineTo(x, bottom);
    dc.SetROP2(oldRop);
    dc.SelectObject(old);
    // The buffer goes to the screen as it is; a paint in between draws the line again where it belongs.
    wxClientDC client(this);
    static_cast<qe::CWxDC&>(dc).PaintTo(client, qe::CRect(x, 0, x + 1, bottom));
}

// ---- the view's hooks

qe::CSize CPropertiesWnd::ClientSize() const
{
    const wxSize size = GetClientSize();
    return {size.x, size.y};
}

void CPropertiesWnd::Invalidate(const qe::CRect* area)
{
    if (area)
        RefreshRect(ToWx(*area), false);
    else
        Refresh(false);
}

void CPropertiesWnd::SetScrollBar(int minimum, int maximum, int page, int position)
{
    // The toolkit counts positions from 0 with a range past the last; the grid counts as a scroll bar of
    // (minimum, maximum, page).
    const int range = maximum - minimum + 1;
    SetScrollbar(wxVERTICAL, position - minimum, std::max(1, std::min(page, range)), range);
}

void CPropertiesWnd::FocusGrid()
{
    // A grid of a pane page not shown cannot hold the keyboard: the keys would go nowhere the user sees.
    if (IsShownOnScreen())
        SetFocus();
}

void CPropertiesWnd::CaptureMouse(bool capture)
{
    if (capture && !HasCapture())
        wxWindow::CaptureMouse();
    else if (!capture && HasCapture())
        ReleaseMouse();
}

void CPropertiesWnd::SetSizingCursor(bool sizing)
{
    if (sizing == m_sizingCursor)
        return;
    m_sizingCursor = sizing;
    SetCursor(sizing ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
}

int CPropertiesWnd::ScreenHeight() const
{
    const int display = wxDisplay::GetFromWindow(this);
    return wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry().height;
}

void CPropertiesWnd::Notify(int code, int item)
{
    wxCommandEvent event(wxEVT_PROP_GRID_NOTIFY, GetId());
    event.SetEventObject(this);
    event.SetInt(code);
    event.SetExtraLong(item);
    ProcessWindowEvent(event);
}

bool CPropertiesWnd::ShowHelp(const std::wstring& keyword)
{
    return TheHelpHandler() && TheHelpHandler()(keyword, CPropertiesGrid::kHelpCommand);
}

// ---- editors

void CPropertiesWnd::HideEditors()
{
    if (m_edit)
        m_edit->Withdraw();
    if (m_browse)
        m_browse->Withdraw();
    if (m_editableList)
        m_editableList->Withdraw();
    if (m_fixedList)
        m_fixedList->Withdraw();
}

bool CPropertiesWnd::ShowEdit(const qe::CRect& rect, const std::wstring& text)
{
    if (!m_edit)
        m_edit = new CEditProp(this, kEditId, [this](int code) {
            m_grid.OnEditMsg(code, m_edit->GetValue().ToStdWstring());
        });
    m_edit->Open(ToWx(rect), text);
    return true;
}

bool CPropertiesWnd::ShowList(bool editable, const qe::CRect& rect, const std::vector<std::wstring>& shown,
                              int selection, const std::wstring& text)
{
    CComboProp*& list = editable ? m_editableList : m_fixedList;
    if (!list)
        list = new CComboProp(this, kListId, editable,
                              [this](int code, const std::wstring* typed) { m_grid.OnComboMsg(code, typed); });
    // The closed list covers the row; the toolkit drops its entries below it.
    list->Open(wxRect(rect.left, rect.top + 1, rect.Width(), m_grid.RowHeight()), shown, selection, text);
    return true;
}

void CPropertiesWnd::SelectListEntry(bool editable, int entry)
{
    if (CComboProp* list = editable ? m_editableList : m_fixedList)
        list->SetSelection(entry);
}

int CPropertiesWnd::ListSelection(bool editable) const
{
    const CComboProp* list = editable ? m_editableList : m_fixedList;
    return list ? list->GetSelection() : -1;
}

bool CPropertiesWnd::ShowBrowseEdit(const qe::CRect& rect, const std::wstring& text, bool editable)
{
    if (!m_browse)
        m_browse = new CEditMix(
            this, kBrowseEditId, [this](int code) {
                std::wstring typed = m_browse->GetText();
                m_grid.OnEditMixMsg(code, &typed);
            },
            [this](std::wstring& value) { return m_grid.OnEditMixMsg(kEditorBrowse, &value) != 0; });
    m_browse->Open(ToWx(rect), text, editable);
    return true;
}

std::unique_ptr<CPropPicker> CPropertiesWnd::CreatePicker(int controlId, const qe::CRect& rect,
                                                          const PickerSettings& settings)
{
    auto* window = new CQeColorPicker(this, controlId, ToWx(rect), settings);
    auto picker = std::make_unique<CGridPicker>(window);
    picker->Move(rect);
    return picker;
}

// ---- input

void CPropertiesWnd::OnMouse(wxMouseEvent& event)
{
    const qe::CPoint point(event.GetX(), event.GetY());
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        m_grid.OnLButtonDown(point);
    else if (type == wxEVT_LEFT_UP)
        m_grid.OnLButtonUp(point);
    else if (type == wxEVT_LEFT_DCLICK)
        m_grid.OnLButtonDblClk(point);
    else if (type == wxEVT_MOTION)
        m_grid.OnMouseMove(point);
    else if (type == wxEVT_MOUSEWHEEL && HasFlag(wxVSCROLL)) {
        const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
        m_grid.OnMouseWheel(event.GetWheelRotation() * 120 / std::max(1, event.GetWheelDelta()), lines);
        return;
    }
    // Not passed on: the grid takes the focus itself before it opens an editor, which must keep it.
}

void CPropertiesWnd::OnKeyDown(wxKeyEvent& event)
{
    using Key = CPropertiesGrid::Key;
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (m_grid.OnKey(Key::Enter))
            return;
        break;
    case WXK_ESCAPE:
        if (m_grid.OnKey(Key::Escape))
            return;
        break;
    case WXK_UP:
        if (m_grid.OnKey(Key::Up))
            return;
        break;
    case WXK_DOWN:
        if (m_grid.OnKey(Key::Down))
            return;
        break;
    case WXK_F1:
        if (m_grid.OnHelp())
            return;
        break;
    default:
        break;
    }
    event.Skip();
}

void CPropertiesWnd::OnScroll(wxScrollWinEvent& event)
{
    using Scroll = CPropertiesGrid::Scroll;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP)
        m_grid.OnVScroll(Scroll::LineUp);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        m_grid.OnVScroll(Scroll::LineDown);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        m_grid.OnVScroll(Scroll::PageUp);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        m_grid.OnVScroll(Scroll::PageDown);
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        m_grid.OnVScroll(Scroll::ThumbTrack, event.GetPosition());
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE)
        m_grid.OnVScroll(Scroll::ThumbPosition, event.GetPosition());
    else if (type == wxEVT_SCROLLWIN_TOP)
        m_grid.OnVScroll(Scroll::ThumbPosition, 0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        m_grid.OnVScroll(Scroll::ThumbPosition, m_grid.GetItemCount() - 1);
}

} // namespace skevora
