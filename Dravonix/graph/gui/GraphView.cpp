/*
 * Shows a diagram's networks as a stack of windows in a scrolling canvas and turns mouse, keyboard
 * and document hints into selection, drags, wiring and edits. The canvas handles size, scroll and
 * key events and passes them to the view, which holds the mode, the drag state and the highlighted
 * object. Attach connects the engine to the view before LoadNetworks can build networks, and
 * ArrangeNetworks then places their windows from the scroll position. Pointer positions go from
 * screen to grid pixels to grid points. An edit changes the engine's objects first, has the
 * document validate the network and marks the document modified last.
 */
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/graph/gui/GraphViewJunction.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"

#include <algorithm>
#include <unordered_map>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphCursors.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/gui/WindowMessageTarget.h"

wxIMPLEMENT_DYNAMIC_CLASS(CGraphView, wxView);

namespace {
constexpr const char* kSource = "GraphView";
// A COLORREF has red in its low byte and blue in its third, so this value, with just the middle
// byte set, is pure green.
constexpr int kTargetColor = 0x00FF00;
// The status bar while a paste waits for its placing click, and after it.
const wxString kPastePrompt = "Click where the pasted objects go (Esc cancels)";
const wxString kReadyMessage = "Ready";

// The least number of grid rows a network gets when it is resized. Callers take the larger of this
// and the rows they worked out, so a ladder network of one row becomes 2 rows high. Without an
// engine the larger minimum applies.
int MinRows(const CGraphManager* engine)
{
    return engine && engine->GetEditorKind() == GRAPHEDITOR_LD2 ? 2 : 5;
}

// The engine's measure context: text extents kept by font and text, since a body measures the same names and
// pin texts thousands of times while it is laid out.
class CMeasureDC : public qe::CWxDC {
public:
    using qe::CWxDC::CWxDC;

protected:
    qe::CSize DevTextExtent(const qe::DevFont& font, std::wstring_view text) const override
    {
        // The key is the face name, one character for each numeric font attribute, a separator and
        // the text. The same text in bold or in another height therefore gets its own entry, and a
        // cached size is not used for a font that differs in one of these attributes.
        std::wstring key = font.face;
        key += wchar_t(font.charHeight), key += wchar_t(font.weight), key += wchar_t(font.italic ? 1 : 0);
        key += wchar_t(font.underline ? 1 : 0), key += L'\x1f', key += text;
        if (auto it = m_extents.find(key); it != m_extents.end())
            return it->second;
        const qe::CSize size = qe::CWxDC::DevTextExtent(font, text);
        // The cache is emptied as a whole once it holds more than 50000 entries, which bounds its
        // memory. Key and size are local copies, so clearing cannot harm them, and the size just
        // measured still goes in afterwards.
        if (m_extents.size() > 50000)
            m_extents.clear();
        m_extents.emplace(std::move(key), size);
        return size;
    }

private:
    // Mutable because measuring is a const operation of the base class, yet has to fill the cache.
    mutable std::unordered_map<std::wstring, qe::CSize> m_extents;
};

// Null when there is no application object or when its top window is of another class, so callers
// must check the result before they use it.
CMainFrame* MainFrame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The kinds Enter opens the editor of: function blocks, functions, variables, constants, jumps, comments,
// contacts, coils, expressions and methods.
bool IsEditableKind(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 12: case 14: case 17: case 18: case 23: case 24:
        return true;
    default:
        return false;
    }
}
// A mark drawn under the pointer (a connection's target, a paste's outline) now stands in `network`: the network
// that showed it before and this one are drawn again.
void MoveMark(CNetworkWnd*& markNetwork, CNetworkWnd* network)
{
    // The old network is repainted just when it differs from the new one, which the last call
    // repaints in any case. Callers store the mark's new position before they call, as the
    // painting reads it. The new network must not be null.
    if (markNetwork && markNetwork != network)
        markNetwork->InvalidateArea(nullptr);
    markNetwork = network;
    network->InvalidateArea(nullptr);
}

} // namespace

// ---- the canvas

CGraphCanvas::CGraphCanvas(wxWindow* parent, CGraphView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxALWAYS_SHOW_SB | wxWANTS_CHARS | wxCLIP_CHILDREN, "graphView"),
      m_view(view)
{
    // With this style the background is not erased before the paint event, so there is no flicker,
    // but OnPaint then has to fill the client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CGraphCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &CGraphCanvas::OnSize, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CGraphCanvas::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &CGraphCanvas::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CGraphCanvas::OnKey, this);
    Bind(wxEVT_CHAR, &CGraphCanvas::OnChar, this);
}

void CGraphCanvas::SetExtent(int width, int height)
{
    // At least one pixel each way, so the scroll bars do not get a range of 0. A smaller extent
    // can pull the scroll position back in UpdateBars, but the network windows are not moved here:
    // the caller has to follow with ArrangeNetworks.
    m_extent = wxSize(std::max(1, width), std::max(1, height));
    UpdateBars();
}

// Clamps the wanted position to the extent and answers whether it changed. With an extent 1000
// high and a client area of 400 the largest y is 600: asking for 750 scrolls to 600, and asking
// again answers false. Only the bars move here, so the caller has to place the network windows
// with ArrangeNetworks.
bool CGraphCanvas::ScrollTo(int x, int y)
{
    const wxSize client = GetClientSize();
    x = std::clamp(x, 0, std::max(0, m_extent.x - client.x));
    y = std::clamp(y, 0, std::max(0, m_extent.y - client.y));
    if (x == m_scrollX && y == m_scrollY)
        return false;
    m_scrollX = x;
    m_scrollY = y;
    UpdateBars();
    return true;
}

void CGraphCanvas::UpdateBars()
{
    const wxSize client = GetClientSize();
    // The position is clamped again because the client area or the extent may have changed since
    // it was set. Where the contents are smaller than the client area, the upper bound is 0 and
    // the position goes back to the origin.
    m_scrollX = std::clamp(m_scrollX, 0, std::max(0, m_extent.x - client.x));
    m_scrollY = std::clamp(m_scrollY, 0, std::max(0, m_extent.y - client.y));
    SetScrollbar(wxVERTICAL, m_scrollY, client.y, m_extent.y);
    SetScrollbar(wxHORIZONTAL, m_scrollX, client.x, m_extent.x);
}

void CGraphCanvas::OnPaint(wxPaintEvent&)
{
    // Only the area no network covers: below the stack and right of it.
    wxPaintDC dc(this);
    CGraphManager* engine = m_view ? m_view->GetEngine() : nullptr;
    // White when the view is detached or has no engine, since a paint event can still arrive while
    // the window is going away.
    const qe::COLORREF c = engine ? engine->BkgndColor() : 0xFFFFFF;
    dc.SetBrush(wxBrush(wxColour(qe::GetRValue(c), qe::GetGValue(c), qe::GetBValue(c))));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize client = GetClientSize();
    dc.DrawRectangle(0, 0, client.x, client.y);
}

void CGraphCanvas::OnSize(wxSizeEvent& event)
{
    UpdateBars();
    if (m_view) {
        // The client size decides which networks are in sight and, in the structured ladder, how
        // wide they are, so the windows are placed anew after the bars have clamped the scroll
        // position.
        m_view->ArrangeNetworks();
        m_view->RestartVisibilityTimer();
    }
    event.Skip();
}

void CGraphCanvas::OnScroll(wxScrollWinEvent& event)
{
    if (!m_view)
        return;
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    const wxSize client = GetClientSize();
    CGraphManager* engine = m_view->GetEngine();
    // A line step is one grid row, at least one pixel. The fixed 16 is used when there is no
    // engine to ask.
    const int line = engine ? std::max(1, static_cast<int>(engine->GetGridCellSize().cy)) : 16;
    const int page = vertical ? client.y : client.x;
    int pos = vertical ? m_scrollY : m_scrollX;
    // The named scroll types step from the current position, while dragging the thumb delivers the
    // position in the event. A result out of range, such as -16 after a line up at the top, is
    // left as it is because ScrollTo clamps it.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        pos = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        pos = vertical ? m_extent.y : m_extent.x;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        pos -= line;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        pos += line;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        pos -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        pos += page;
    else
        pos = event.GetPosition();
    if (vertical ? ScrollTo(m_scrollX, pos) : ScrollTo(pos, m_scrollY)) {
        m_view->ArrangeNetworks();
        // Live values: the visible networks registered again once the scrolling stops.
        if (vertical)
            m_view->RestartVisibilityTimer();
    }
}

void CGraphCanvas::OnWheel(wxMouseEvent& event)
{
    if (event.ShiftDown() || event.ControlDown() || !m_view)
        return;
    CGraphManager* engine = m_view->GetEngine();
    const int line = engine ? std::max(1, static_cast<int>(engine->GetGridCellSize().cy)) : 16;
    // Whole wheel steps, three lines each. A rotation of -240 with a delta of 120 gives -2, which
    // the subtraction below turns into six lines down. The lower bound of 1 keeps a delta of 0
    // from dividing by zero.
    const int steps = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (ScrollTo(m_scrollX, m_scrollY - steps * 3 * line)) {
        m_view->ArrangeNetworks();
        m_view->RestartVisibilityTimer();
    }
}

void CGraphCanvas::OnKey(wxKeyEvent& event)
{
    // A key the view takes is not skipped, so wxWidgets makes no character event of it. The space
    // bar is left alone by OnViewKey and therefore reaches OnChar, where it switches the
    // connection mode.
    if (!m_view || !m_view->OnViewKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
        event.Skip();
}

void CGraphCanvas::OnChar(wxKeyEvent& event)
{
    if (!m_view || !m_view->OnViewChar(event.GetKeyCode()))
        event.Skip();
}

// ---- the view

CGraphView::CGraphView() : m_factory(std::make_unique<CScreenNetworkFactory>(this))
{
    BindObjectCommands();
}

void CGraphView::ShowViewMenu(wxMenuBar* bar, const wxString& title, const std::function<wxMenu*()>& build, bool show)
{
    // The call can be repeated without harm: the menu is built and inserted only when the bar
    // lacks it and removed only when the bar has it. It goes before the "Window" menu, or at the
    // end when there is none. The title is compared without its mnemonic marks.
    if (!bar)
        return;
    const int at = bar->FindMenu(wxMenuItem::GetLabelText(title));
    if (show && at == wxNOT_FOUND) {
        int window = bar->FindMenu("Window");
        if (window == wxNOT_FOUND)
            window = static_cast<int>(bar->GetMenuCount());
        bar->Insert(window, build(), title);
    } else if (!show && at != wxNOT_FOUND) {
        // Remove hands the menu back to the caller, which then owns it and has to delete it.
        delete bar->Remove(at);
    }
}

CGraphView::~CGraphView()
{
    // The window may outlive the view (its frame is destroyed later): it no longer reaches it.
    if (m_canvasAlive)
        m_canvasAlive->DetachView();
    // The watch manager forgets the view and its items.
    if (CWatchManager* watch = Watch(); watch && m_target) {
        // From the last item to the first, so that removing one does not shift the indexes still
        // to be visited. The items go before the window they name, and the target object is
        // destroyed only after the watch manager has dropped its pointer to it.
        for (int i = watch->GetItemCount() - 1; i >= 0; --i)
            if (watch->GetItem(i).window == m_target.get())
                watch->RemoveItem(i);
        if (watch->HasWnd(m_target.get()))
            watch->RemoveWnd(m_target.get());
    }
    m_target.reset();
    if (CGraphManager* engine = GetEngine()) {
        // Attach makes the latest view the engine's callback, so this view clears the engine only
        // while it still holds that place. The networks go first, while the callback and the
        // factory are still set. Then the pointers are withdrawn, because the factory and the
        // measure context belong to this view and end with it.
        if (engine->GetViewCallback() == this) {
            engine->DeleteAllNetworks();
            engine->SetViewCallback(nullptr);
            engine->SetNetworkFactory(nullptr);
            engine->SetMeasureContext(nullptr);
        }
    }
}

CGraphDoc* CGraphView::GetGraphDoc() const
{
    return dynamic_cast<CGraphDoc*>(GetDocument());
}

CGraphManager* CGraphView::GetEngine() const
{
    CGraphDoc* doc = GetGraphDoc();
    return doc ? doc->GetEngine() : nullptr;
}

bool CGraphView::IsReadOnly() const
{
    CGraphDoc* doc = GetGraphDoc();
    // Without a graphic document the view counts as read-only, so the editing paths that ask here
    // do nothing.
    return !doc || doc->IsReadOnly();
}

// Moves the network's objects back into its grid when they went past its left or top edge, makes the network
// as high as its contents and checks it again.
void CGraphView::FitNetworkToContents(CNetworkWnd* network, const CGraphManager* engine)
{
    // The shift comes before the height is measured, because it can move the contents down: an
    // object two rows above the grid pushes everything down by two, and the rows needed grow with
    // it.
    const qe::CSize shift = network->GetObjectsShift();
    if (shift.cx != 0 || shift.cy != 0)
        network->ShiftObjects(shift.cx, shift.cy);
    int columns = 0, rows = network->GetGridSize().cy;
    network->GetContentsExtent(columns, rows);
    // The network only grows here. With 8 rows and contents that need 11 it becomes 11 rows high;
    // with contents that need 6 it stays at 8. After a change the extent is set before the windows
    // are placed. The validation below runs in both cases.
    if (rows > network->GetGridSize().cy) {
        network->SetGridSize(network->GetGridSize().cx, std::max(rows, MinRows(engine)));
        UpdateScrollSizes();
        ArrangeNetworks();
    }
    if (CGraphDoc* doc = GetGraphDoc())
        doc->ValidateNetwork(network);
}

void CGraphView::MeasureEngine()
{
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    // The context is made once and kept, so its cache of text sizes outlives later calls. The tiny
    // image is just something to measure on; no diagram is drawn into it.
    if (!m_scratch) {
        m_scratchImage = std::make_unique<qe::PixelImage>(4, 4);
        m_scratch = std::make_unique<CMeasureDC>(m_scratchImage.get());
    }
    engine->SetMeasureContext(m_scratch.get());
    const CGraphicSettings& settings = engine->GetSettings();
    engine->SetFont(settings.m_fontDim, settings.m_fontName);
    engine->BuildGridBitmap(m_scratch.get());
}

bool CGraphView::OnCreate(wxDocument* doc, long)
{
    // The new document is tested by its class before any window is made. Answering false here
    // makes the framework give up the view.
    if (!dynamic_cast<CGraphDoc*>(doc)) {
        ProgramError(kSource, __LINE__, L"graphic view without graphic document");
        return false;
    }
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child)
        return false;
    SetFrame(child);
    Attach(child);
    child->Show();
    Activate(true);
    // The focus is set after the pending events have been handled, when the new child window is in
    // place. The weak reference covers a canvas that was destroyed in the meantime.
    wxWeakRef<wxWindow> target(m_canvas);
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CGraphView::Attach(wxWindow* parent)
{
    CGraphDoc* graphDoc = GetGraphDoc();
    if (!graphDoc || !parent)
        return false;
    m_canvas = new CGraphCanvas(parent, this);
    m_canvasAlive = m_canvas;
    // A parent with a sizer lays the canvas out itself. Without one the canvas takes the parent's
    // client size now, and the size handler below keeps it so. That handler looks for the sizer at
    // each event, so one added later takes over.
    if (auto* sizer = parent->GetSizer())
        sizer->Add(m_canvas, 1, wxEXPAND);
    else
        m_canvas->SetSize(parent->GetClientSize());
    // The frame outlives the view while it is destroyed (a closed child frame still gets size events): the
    // handler holds the canvas weakly, never the view.
    wxWeakRef<wxWindow> canvas(m_canvas);
    parent->Bind(wxEVT_SIZE, [canvas, parent](wxSizeEvent& event) {
        if (canvas && !parent->GetSizer())
            canvas->SetSize(parent->GetClientSize());
        event.Skip();
    });
    if (CGraphManager* engine = graphDoc->GetEngine()) {
        // The callback and the factory have to be in place before the first body is loaded, since
        // the engine makes the screen networks through them. MeasureEngine follows so that the
        // font and the cell size are known before anything is laid out.
        engine->SetViewCallback(this);
        engine->SetNetworkFactory(m_factory.get());
        MeasureEngine();
    } else {
        ProgramError(kSource, __LINE__, L"graphic document without engine");
    }
    // The data tip, and the target the watch thread and the debug windows reach the view by (queued).
    m_tip.Create(m_canvas, [this](int lParam) { return OnDataTipHandshake(lParam); });
    m_target = std::make_unique<qe::WindowMessageTarget>(
        m_canvas, [this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) -> qe::LRESULT {
            switch (message) {
            case graphmsg::WM_APP_WATCHREFRESH:
                OnWatchRefresh();
                break;
            case graphmsg::WM_APP_LIVEDEBUG:
                // lParam on or off, wParam the clear flag.
                m_liveClear = wParam != 0;
                SetLiveDebug(lParam != 0);
                m_liveClear = false;
                break;
            // lParam is the address of a string read while the message is handled, so the sender
            // has to keep the string alive until then. An address of 0 is ignored.
            case graphmsg::WM_APP_DEBUGMARK:
                // wParam the mark bits, lParam the identity text (const std::wstring*).
                if (lParam)
                    SetDebugMark(*reinterpret_cast<const std::wstring*>(lParam), 0, static_cast<std::uint32_t>(wParam));
                break;
            default:
                break;
            }
            return 0;
        });
    return true;
}

bool CGraphView::OnClose(bool deleteWindow)
{
    // The base class asks the document to close, which can include the save question. A refusal
    // leaves the view untouched, so nothing may be torn down before this call.
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (CGraphManager* engine = GetEngine(); engine && engine->GetViewCallback() == this)
        engine->DeleteAllNetworks();
    // The objects went with their networks, so the pointers to the highlighted ones must not be
    // used any more.
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    DeletePendingWire();
    Activate(false);
    if (deleteWindow && GetFrame()) {
        // The frame is destroyed later, not at once, so the canvas may still get events after this
        // call. It is cut off from the view first.
        if (m_canvasAlive)
            m_canvasAlive->DetachView();
        GetFrame()->Destroy();
        SetFrame(nullptr);
        m_canvas = nullptr;
    }
    return true;
}

void CGraphView::OnUpdate(wxView*, wxObject* hint)
{
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    // A null hint, or one of another class, says nothing about what changed, so the networks are
    // just drawn again and none is loaded.
    if (!docHint) {
        RedrawAll();
        return;
    }
    // The sender passes the address of a view pointer and this view writes itself there. It is
    // answered before the engine is looked for, as it needs none. With several views the last one
    // notified remains in the slot.
    if (docHint->hint == kHintFocusView && docHint->data) {
        *static_cast<wxView**>(docHint->data) = this;
        return;
    }
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    switch (docHint->hint) {
    case graphhint::kBodyParsed:
        LoadNetworks(static_cast<CPlcFBDCode*>(docHint->data));
        break;
    case graphhint::kUndoApplied:
        if (!IsReadOnly()) {
            // While this flag is set, building does not mark the document modified. Otherwise the
            // reload after an undo would take a new undo snapshot of its own.
            m_building = true;
            // The highlight and the unfinished wire refer to objects and a network that are
            // deleted two lines below, and clearing them repaints networks, so this has to come
            // first.
            ClearHighlight();
            DeletePendingWire();
            engine->DeleteAllNetworks();
            LoadNetworks(static_cast<CPlcFBDCode*>(docHint->data));
            m_building = false;
        }
        break;
    case graphhint::kNetworkValidated:
        if (!IsReadOnly() && docHint->data)
            static_cast<CNetworkWnd*>(docHint->data)->InvalidateArea(nullptr);
        break;
    case graphhint::kRectSelection:
        if (CNetworkWnd* network = Current())
            network->InvalidateArea(nullptr);
        break;
    case graphhint::kReadOnlySwitched:
        ClearHighlight();
        break;
    case graphhint::kDebugMarks: {
        // The live state is asked from the project, not taken from the hint. Without a main frame
        // or a project it counts as off.
        CMainFrame* frame = MainFrame();
        CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
        SetLiveDebug(prj && prj->GetLiveDebugState());
        break;
    }
    case graphhint::kBreakMarksCleared:
        ClearBreakMarks();
        break;
    case graphhint::kTriggerMark:
    case graphhint::kBreakMark:
    case graphhint::kPositionMark:
        if (docHint->data) {
            const std::uint32_t bits = docHint->hint == graphhint::kTriggerMark ? GRAPHMARK_TRIGGER1
                                       : docHint->hint == graphhint::kBreakMark ? GRAPHMARK_BREAKPOINT
                                                                                : GRAPHMARK_POSITION;
            SetDebugMark(*static_cast<const std::wstring*>(docHint->data), 0, bits);
        }
        break;
    case graphhint::kPositionMarksCleared:
        ClearPositionMarks();
        break;
    case graphhint::kLiveRestart:
        // Live display is off while the instance path changes, so the view is not registered with
        // the watch manager during the moment in which the path is empty. The path is copied
        // first, since it is overwritten.
        if (CGraphDoc* doc = GetGraphDoc()) {
            std::wstring path;
            doc->CopyInstancePath(path);
            SetLiveDebug(false);
            doc->SetInstancePath(L"");
            doc->SetInstancePath(path);
            SetLiveDebug(true);
        }
        break;
    default:
        break;
    }
}

void CGraphView::LoadNetworks(CPlcFBDCode* code)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !code || !m_canvas)
        return;
    MeasureEngine();
    m_building = true;
    // Only a network that was imported raises the number. If the second of three fails, the others
    // become 1 and 2, with no gap.
    int made = 0;
    for (CPlcObject* object : code->GetNetworks())
        if (CNetworkWnd* network =
                engine->ImportNetwork(static_cast<CPlcFBDNetwork*>(object), m_canvas, 0, GRAPHINSERT_END)) {
            network->SetNumber(++made);
        }
    // An empty body still shows one network to work in. The building flag is set at this point, so
    // adding it does not mark the document modified.
    if (made == 0)
        InsertNetwork(GRAPHINSERT_END);
    // The commands work on the active network, so the first one is taken when the import left none
    // active.
    if (!engine->GetActiveNetwork() && engine->GetNetworkCount() > 0)
        engine->SetActiveNetwork(engine->GetNetworkAt(0));
    m_building = false;
    RebuildLayout();
}

wxSize CGraphView::GetClientSize() const
{
    return m_canvas ? m_canvas->GetClientSize() : wxSize(0, 0);
}

namespace {
// The structured ladder's networks are as wide as their rungs, not as the settings' grid: the widest network
// window (header included) is the scroll width there.
bool OwnWidths(const CGraphManager& engine)
{
    return engine.GetEditorKind() == GRAPHEDITOR_LD2;
}

int WidestNetwork(const CGraphManager& engine)
{
    int width = 0;
    // The cast holds only because the networks are made through the factory this view gave the
    // engine. The same cast is used throughout the code below, so a network of another origin must
    // not enter this list.
    for (CNetworkWnd* network : engine.GetNetworkList())
        width = std::max(width, static_cast<CScreenNetwork*>(network)->GetPixelSize().cx);
    return width;
}
} // namespace

void CGraphView::UpdateScrollSizes()
{
    CGraphManager* engine = GetEngine();
    if (!engine || !m_canvas)
        return;
    // The full heights are added although neighbouring windows overlap by one pixel, and 10 pixels
    // are left free below. Three networks of 100 pixels end at 298, while the extent is 310.
    int height = 0;
    for (CNetworkWnd* network : engine->GetNetworkList())
        height += static_cast<CScreenNetwork*>(network)->GetPixelSize().cy;
    const int width = OwnWidths(*engine) ? WidestNetwork(*engine)
                                         : engine->GetSettings().m_gridWidth * engine->GetGridCellSize().cx;
    m_canvas->SetExtent(width, height + 10);
}

void CGraphView::ArrangeNetworks()
{
    CGraphManager* engine = GetEngine();
    if (!engine || !m_canvas)
        return;
    const wxSize client = m_canvas->GetClientSize();
    // LD2: every window as wide as the widest network, at least the client area.
    const int width = OwnWidths(*engine)
                          ? std::max(WidestNetwork(*engine), client.x) -
                                (engine->GetNetworkList().empty()
                                     ? 0
                                     : static_cast<CScreenNetwork*>(engine->GetNetworkList().front())->GetHeaderWidth())
                          : engine->GetSettings().m_gridWidth * engine->GetGridCellSize().cx;
    // Positions are relative to the client area, so what is scrolled out lies at negative values.
    // With a scroll position of 250 and networks 200 high, the first runs from -250 to -50 and is
    // hidden, the second starts at -51 and is shown.
    int y = -m_canvas->GetScrollY();
    const int x = -m_canvas->GetScrollX();
    // The object the tip belongs to is about to move away from under the pointer. With the
    // remembered object cleared, a later request of the tip gets no text.
    if (m_tip.IsShown())
        m_tip.Hide();
    m_tipObject = nullptr;
    // Painting is held until the windows stand in their places. Freeze and Thaw have to stay
    // paired, so nothing between them may return early.
    m_canvas->Freeze();
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        auto* screen = static_cast<CScreenNetwork*>(network);
        const int height = screen->GetPixelSize().cy;
        // A network gets its windows when it first shows.
        const bool visible = y < client.y && y + height > 0;
        // The window covers the network's part inside the client area (a network may be taller or wider than
        // a window can be).
        if (visible) {
            // The width worked out above leaves the header out, and it is added here. For the
            // structured ladder it was taken off the widest window first, so the sum is that full
            // width again.
            if (CNetworkFrame* frame = screen->EnsureWindow())
                frame->Show(frame->PlaceAt(x, y, width + screen->GetHeaderWidth(), height));
        } else if (CNetworkFrame* frame = screen->Frame(); frame && frame->IsShown()) {
            frame->Hide();
        }
        // Neighbouring windows share one border line, hence the step of height - 1.
        // GetNetworkOffset uses the same step; if just one of them changed, scrolling to a network
        // would miss it by a pixel for each network above.
        y += height - 1;
    }
    // Adding the scroll position back makes this the height of the whole stack, whatever part of
    // it is in sight.
    m_networksHeight = y + m_canvas->GetScrollY();
    m_canvas->Thaw();
    m_canvas->Refresh(false);
}

// The distance from the top of the stack to the network, independent of scrolling. Below networks
// 120 and 80 high the third starts at 119 + 79 = 198. A network that is not in the list gives the
// height of the whole stack.
int CGraphView::GetNetworkOffset(CNetworkWnd* target) const
{
    CGraphManager* engine = GetEngine();
    int offset = 0;
    if (engine)
        for (CNetworkWnd* network : engine->GetNetworkList()) {
            if (network == target)
                break;
            offset += static_cast<CScreenNetwork*>(network)->GetPixelSize().cy - 1;
        }
    return offset;
}

void CGraphView::ScrollToNetwork(CNetworkWnd* network, bool force)
{
    if (!network || !m_canvas)
        return;
    const int offset = GetNetworkOffset(network);
    const int height = static_cast<CScreenNetwork*>(network)->GetPixelSize().cy;
    const int top = m_canvas->GetScrollY();
    // A network already in sight as a whole stays where it is. At offset 300 with height 100,
    // scroll position 250 and a client height of 200, its end at 400 lies before 450 and nothing
    // moves. A network taller than the client area fails this test and is brought to the top.
    if (!force && offset >= top && offset + height <= top + m_canvas->GetClientSize().y)
        return;
    m_canvas->ScrollTo(0, offset);
    ArrangeNetworks();
}

void CGraphView::InsertNetwork(int where)
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine || !m_canvas)
        return;
    CNetworkWnd* network = doc->AddNetwork(m_canvas, where, 0, 0);
    if (!network)
        return;
    // A network made while a body is loaded is no edit. For a real insertion the document takes
    // its undo snapshot here, after the network has been added.
    if (!m_building && !IsReadOnly())
        doc->SetModifiedFlag(true);
    ClearHighlight();
    doc->SetActiveNetwork(network);
    // The layout comes before the scrolling, as the offset and the allowed scroll range depend on
    // the new stack.
    RebuildLayout();
    ScrollToNetwork(network, false);
}

void CGraphView::RenumberNetworks()
{
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    // The number only changes the header: the blocks keep their layout.
    int number = 0;
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        // The numbers start at 1 and run without gaps in stack order. OnArrowKey relies on this
        // when it looks for the networks numbered one lower or one higher.
        network->SetNumber(++number);
        network->RepaintHeader();
    }
}

void CGraphView::RebuildLayout()
{
    // The extent is set before the windows are placed, because a smaller extent can pull back the
    // scroll position that ArrangeNetworks reads. With live display on, the visible networks are
    // determined last, from the finished layout.
    RenumberNetworks();
    UpdateScrollSizes();
    ArrangeNetworks();
    if (m_live)
        UpdateVisibleNetworks();
}

void CGraphView::RedrawAll()
{
    if (CGraphManager* engine = GetEngine())
        for (CNetworkWnd* network : engine->GetNetworkList())
            network->InvalidateArea(nullptr);
}

void CGraphView::OnObjectRemoved(CGraphObj* object)
{
    // Drops the view's pointers to an object that is going away, so that a later click or key does
    // not reach it. The object is compared by its address and not otherwise used.
    if (object == m_block)
        m_block = nullptr;
    if (object == m_wire)
        m_wire = nullptr;
    if (object == m_junction)
        m_junction = nullptr;
    if (object == m_pendingWire)
        m_pendingWire = nullptr;
}

qe::CDC* CGraphView::GetViewDC()
{
    // The context is made on first use, and the result is null while the view has no engine.
    // Callers use it for measuring and tracking, not for drawing on the window.
    if (!m_scratch)
        MeasureEngine();
    return m_scratch.get();
}

int CGraphView::GetOperatorBitmap(CGraphObj* object)
{
    if (!object || object->GetType() != FBDOBJ_OPERATOR)
        return 0;
    return 0;
}

CNetworkWnd* CGraphView::Current() const
{
    CGraphManager* engine = GetEngine();
    return engine ? engine->GetActiveNetwork() : nullptr;
}

void CGraphView::MakeCurrent(CNetworkWnd* network)
{
    CGraphDoc* doc = GetGraphDoc();
    // The change goes through the document, not straight to the engine, so that the document can
    // notify its views. Nothing is sent when the network is already the active one.
    if (doc && network && Current() != network)
        doc->SetActiveNetwork(network);
}

void CGraphView::Modified()
{
    // The document takes an undo snapshot with every such call. Call it once per user action and
    // after the change is complete, or one action needs several undo steps or the snapshot misses
    // part of it.
    if (CGraphDoc* doc = GetGraphDoc(); doc && !m_building && !doc->IsReadOnly())
        doc->SetModifiedFlag(true);
}

// ---- modes

void CGraphView::SetEditMode()
{
    // Only the mark on the connection target is removed here. An unfinished wire is left alone, so
    // callers that leave the connection mode have to drop it first, as ToggleConnectMode and
    // SetWatchMode do.
    if (m_mode == GRAPHVIEW_CONNECT && m_targetNetwork) {
        m_targetBox = {};
        m_targetNetwork->InvalidateArea(nullptr);
        m_targetNetwork = nullptr;
    }
    m_mode = GRAPHVIEW_EDIT;
}

void CGraphView::SetConnectMode()
{
    if (IsReadOnly())
        return;
    ClearHighlight();
    if (m_insert && m_insert->insertMode)
        EndInsertMode();
    m_mode = GRAPHVIEW_CONNECT;
}

void CGraphView::ToggleConnectMode()
{
    if (m_mode == GRAPHVIEW_CONNECT) {
        // While a wire is under way, OnEscape drops it and keeps the mode, so the mode still has
        // to be changed afterwards.
        if (m_trackState != 0)
            OnEscape();
        SetEditMode();
    } else {
        SetConnectMode();
    }
}

void CGraphView::DeletePendingWire()
{
    // The network is kept in a local because the member is reset before the repaint; otherwise the
    // overlay would still be drawn from the old wire state. The view owns the wire until a click
    // completes it. Track state 0 means no wire, 1 that the starting click is being handled and 2
    // that a wire is being drawn.
    CNetworkWnd* network = m_wireNetwork;
    if (m_pendingWire) {
        delete m_pendingWire;
        m_pendingWire = nullptr;
    }
    m_trackState = 0;
    m_wireNetwork = nullptr;
    m_wireStart = m_wireEnd = {-1, -1};
    if (network)
        network->InvalidateArea(nullptr);
}

bool CGraphView::OnEscape()
{
    // One press ends one pending thing: the wire, else the drag, else the paste, else the
    // insertion. Answering false means that nothing was pending here.
    if (m_mode == GRAPHVIEW_CONNECT && m_trackState != 0) {
        DeletePendingWire();
        return true;
    }
    if (m_drag != Drag::None) {
        if (m_dragGrid)
            TrackCancel(m_dragGrid);
        return true;
    }
    if (m_mode == GRAPHVIEW_PASTE) {
        LeavePasteMode();
        return true;
    }
    if (m_insert && m_insert->insertMode) {
        EndInsertMode();
        return true;
    }
    // Nothing pending: the main window leaves its full-screen display.
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        // The event queue takes the event over and deletes it, so it is made on the heap and not
        // touched again after queueing.
        auto* command = new wxCommandEvent(wxEVT_MENU, static_cast<int>(graphmsg::kCmdEscape));
        wxQueueEvent(top->GetEventHandler(), command);
    }
    return false;
}

// ---- selection and highlight

void CGraphView::ClearHighlight()
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine)
        return;
    // Without a selection, a highlighted wire or a junction there is nothing to undo, which saves
    // repainting the networks on each plain click.
    if (engine->GetSelectionCount() == 0 && !m_junction && !m_wire)
        return;
    // A highlighted wire carries a draw state of its own beside its place in the selection, and a
    // junction is marked without being in the selection at all (see HighlightAt). Clearing the
    // selection alone would therefore leave them drawn as highlighted.
    if (m_wire)
        m_wire->SetDrawState(CONNSTATE_NORMAL);
    engine->ClearSelection();
    if (m_junction)
        m_junction->Select(0);
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    RedrawAll();
}

void CGraphView::SelectObject(CGraphObj* object, bool select)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !object)
        return;
    CNetworkWnd* network = object->GetNetwork();
    // A selected header and a selected object exclude each other, because the Delete key takes the
    // whole network when just its header is selected.
    if (CNetworkWnd* current = Current(); current && current->IsHeaderSelected()) {
        current->SetHeaderSelected(false);
        current->RepaintHeader();
    }
    MakeCurrent(network);
    if (select)
        engine->AddToSelection(object);
    else
        engine->RemoveFromSelection(object);
    // The engine's list and the object's own mark are two things and have to change together: the
    // list drives drags and deletion, the mark is what OnObjectLButtonDown tests.
    object->Select(select ? 1 : 0);
    if (network)
        network->InvalidateArea(nullptr);
    m_block = dynamic_cast<CGraphBlock*>(object);
}

void CGraphView::HighlightAt(CNetworkWnd* network, qe::CPoint client)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !network)
        return;
    const qe::CPoint gp = network->ClientToGrid(client);
    // A junction lies on its wires, so it is looked for first, else the wire would take its
    // clicks. Callers clear the old highlight before this call, since nothing is unmarked here.
    if (CCrossConnection* junction = engine->FindCrossConnectionAt(network, gp.x, gp.y)) {
        m_junction = junction;
        junction->Select(1);
    } else if (CConnection* wire = engine->PickConnectionAt(network, gp.x, gp.y)) {
        m_wire = wire;
        engine->AddToSelection(wire);
        wire->SetDrawState(CONNSTATE_SELECTED);
    }
    network->InvalidateArea(nullptr);
}

// ---- block events

void CGraphView::OnObjectLButtonDown(CGraphBlock* block, qe::CPoint point)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !block || m_mode == GRAPHVIEW_CONNECT)
        return;
    if (m_mode == GRAPHVIEW_WATCH) {
        // The edited POU to the debug windows, then the path of the pin under the pointer.
        if (CGraphDoc* doc = GetGraphDoc()) {
            std::wstring name = doc->GetPLCObject() ? doc->GetPLCObject()->GetName() : std::wstring();
            // The address of a local string travels in the message, so it has to be handled before
            // this scope ends. It must not be changed into a queued one.
            SendToMainFrame(graphmsg::WM_APP_ACTIVEPOU, 0, reinterpret_cast<std::intptr_t>(&name));
        }
        SendPinPath(block, block->PinFromPoint(point.x, point.y));
        return;
    }
    CNetworkWnd* network = block->GetNetwork();
    // With Ctrl the block is switched in or out of the selection and no drag starts. If the
    // block's network did not become the active one, the selection is left as it is.
    if (m_controlDown) {
        MakeCurrent(network);
        if (Current() == network)
            SelectObject(block, !block->IsSelected());
        return;
    }
    // Pressing a block that is already selected keeps the selection, so that a group can be
    // dragged by one of its members.
    if (!block->IsSelected()) {
        ClearHighlight();
        MakeCurrent(network);
        SelectObject(block, true);
    }
    if (IsReadOnly() || block->GetType() == GRAPHOBJ_LABEL || !network)
        return;
    auto* grid = static_cast<CScreenNetwork*>(network)->Grid();
    if (!grid)
        return;
    m_block = block;
    // The starting position serves twice: TrackCancel takes the blocks back to it, and
    // EndBlockDrag derives from it how far selected wires and junctions have to follow.
    m_dragOrigin = block->GetGridPos();
    // The pointer's place inside the block is kept, so that the block does not jump to the
    // pointer. Grabbed 12 pixels from its left edge and with the pointer at 112, its corner stays
    // at 100.
    const qe::CPoint offset = block->HitWindow().GetLastPoint();
    m_grab = {offset.x, offset.y};
    m_drag = Drag::Block;
    m_dragGrid = grid;
    m_dragMoved = false;
    if (!grid->HasCapture())
        grid->CaptureMouse();
}

void CGraphView::OnObjectLButtonUp(CGraphBlock* block, qe::CPoint screen)
{
    if (!block)
        return;
    if (m_mode == GRAPHVIEW_CONNECT) {
        CNetworkWnd* network = block->GetNetwork();
        auto* grid = network ? static_cast<CScreenNetwork*>(network)->Grid() : nullptr;
        if (!grid)
            return;
        // While a wire is being drawn the active network must not change, because the wire belongs
        // to the network it started in; ConnectClick ignores clicks in another one.
        if (m_trackState != 2)
            MakeCurrent(network);
        if (m_trackState == 0)
            m_trackState = 1;
        // The block covers the grid beneath it, so its click is converted to the grid's own pixels
        // and then treated like a click on the grid.
        ConnectClick(grid, grid->ScreenToClient(screen));
    }
}

int CGraphView::SetObjectCursor(CGraphBlock* block, CGraphPin* pin)
{
    if (m_mode != GRAPHVIEW_WATCH || !block || !block->GetNetwork())
        return 0;
    if (CNetworkGrid* grid = static_cast<CScreenNetwork*>(block->GetNetwork())->Grid())
        grid->SetCursor(graphcursor::Get(pin ? graphcursor::kWatchPin : graphcursor::kWatch));
    return 1;
}

// ---- header and grid events

void CGraphView::OnHeaderClick(CNetworkWnd* network, qe::CPoint)
{
    CGraphDoc* doc = GetGraphDoc();
    if (!doc || !network || m_mode == GRAPHVIEW_CONNECT)
        return;
    ClearHighlight();
    doc->SetActiveNetwork(network);
    network->SetActive(true);
}

void CGraphView::OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen)
{
    // The cases are tried in a fixed order and each ends the call: insertion, paste, drag of the
    // highlighted junction, drag of a segment of the highlighted wire, a new junction highlight, a
    // connection point, and the selection band with Shift. Only a press that fits none of them
    // clears the highlight.
    CGraphManager* engine = GetEngine();
    if (!engine || !network || !grid || IsReadOnly() || m_mode == GRAPHVIEW_CONNECT)
        return;
    if (m_insert && m_insert->insertMode) {
        // An insert command's object placed at the grid point (GraphViewInsert.cpp).
        if (Current() != network) {
            ClearHighlight();
            MakeCurrent(network);
        }
        const qe::CPoint gp = network->ClientToGrid(grid->ScreenToClient(screen));
        InsertBlockAt(gp.x, gp.y, true);
        return;
    }
    if (m_mode == GRAPHVIEW_PASTE) {
        // The clipboard placed at the grid point; the mode before returns.
        LeavePasteMode();
        const bool wasCurrent = Current() == network;
        MakeCurrent(network);
        const qe::CPoint gp = network->ClientToGrid(grid->ScreenToClient(screen));
        if (!engine->PasteAt(network, gp.x, gp.y))
            return;
        if (!wasCurrent)
            ClearHighlight();
        // The contents are fitted before the document is marked, so that the undo snapshot holds
        // the final positions and height.
        FitNetworkToContents(network, engine);
        Modified();
        network->InvalidateArea(nullptr);
        return;
    }
    if (Current() != network) {
        ClearHighlight();
        MakeCurrent(network);
    } else if (network->IsHeaderSelected()) {
        network->SetHeaderSelected(false);
        network->RepaintHeader();
    }
    const qe::CPoint client = grid->ScreenToClient(screen);
    const qe::CPoint gp = network->ClientToGrid(client);
    // The highlighted junction pressed again: it is dragged.
    if (m_junction && m_junction->GetNetwork() == network && m_junction->GetGridPos() == gp &&
        DragJunction(grid, gp))
        return;
    // A highlighted wire: its segment under the pointer is dragged.
    if (m_wire && m_wire->GetNetwork() == network) {
        // Only a wire that is already highlighted can be dragged, so a first click selects it and
        // a second one takes hold of a segment. The segment pointer leads into the wire and is
        // dropped when the drag ends or is cancelled.
        if (SEGMENT* segment = engine->FindSegmentAt(network, gp.x, gp.y)) {
            m_segment = segment;
            m_drag = Drag::Segment;
            m_dragGrid = grid;
            // For segments and junctions the drag positions are grid points; for the selection
            // band and the height bar they are client pixels. TrackMove, DrawOverlay and the
            // ending code rely on this difference.
            m_dragStart = m_dragNow = gp;
            m_dragMoved = false;
            grid->CaptureMouse();
            return;
        }
    }
    if (!m_wire && !m_junction)
        if (CCrossConnection* junction = engine->FindCrossConnectionAt(network, gp.x, gp.y)) {
            m_junction = junction;
            junction->Select(1);
            network->InvalidateArea(nullptr);
            return;
        }
    ConnectionEnd end;
    if (engine->HitConnectPoint(network, gp.x, gp.y, end))
        return;
    if (m_shiftDown) {
        m_drag = Drag::Band;
        m_dragGrid = grid;
        m_dragStart = m_dragNow = client;
        m_dragMoved = false;
        grid->CaptureMouse();
        return;
    }
    ClearHighlight();
    network->InvalidateArea(nullptr);
}

void CGraphView::OnGridLButtonUp(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    if (!network || !grid || IsReadOnly())
        return;
    if (m_mode == GRAPHVIEW_CONNECT) {
        // The first release in connection mode has to begin a wire. State 1 tells ConnectClick to
        // look for a starting point, and the highlight goes because the wire's network may be
        // another one.
        if (m_trackState == 0) {
            ClearHighlight();
            MakeCurrent(network);
            m_trackState = 1;
        }
        ConnectClick(grid, client);
        return;
    }
    ClearHighlight();
    MakeCurrent(network);
    HighlightAt(network, client);
}

void CGraphView::OnGridLButtonDblClk(CNetworkWnd* network, CNetworkGrid*, qe::CPoint client)
{
    if (!network || IsReadOnly() || m_mode == GRAPHVIEW_CONNECT)
        return;
    ClearHighlight();
    MakeCurrent(network);
    HighlightAt(network, client);
}

void CGraphView::OnGridRButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    // A right click that cancels a wire or paste placement shows no menu.
    if (m_mode == GRAPHVIEW_CONNECT && m_trackState != 0) {
        DeletePendingWire();
        return;
    }
    if (m_mode == GRAPHVIEW_PASTE) {
        LeavePasteMode();
        return;
    }
    if (m_insert && m_insert->insertMode) {
        EndInsertMode();
        return;
    }
    if (IsReadOnly())
        return;
    ShowGridMenu(network, grid, client);
}

void CGraphView::OnGridMouseMove(CNetworkWnd* network, CNetworkGrid*, qe::CPoint client)
{
    if (m_mode == GRAPHVIEW_PASTE && network) {
        // The outline of what the click pastes follows the pointer from grid point to grid point.
        const qe::CPoint gp = network->ClientToGrid(client);
        // Many mouse moves stay within the same grid point, and repainting is skipped for them.
        // The new point is stored before the mark moves, since the painting reads it.
        if (network != m_pasteNetwork || gp != m_pasteAt) {
            m_pasteAt = gp;
            MoveMark(m_pasteNetwork, network);
        }
        return;
    }
    if (m_mode != GRAPHVIEW_CONNECT || m_trackState != 2 || network != m_wireNetwork)
        return;
    const qe::CPoint gp = network->ClientToGrid(client);
    if (gp != m_wireEnd) {
        // The end point and the tracked path are brought up to date before the repaint, because
        // DrawOverlay draws from both.
        m_wireEnd = gp;
        m_tracker.Update(GetViewDC(), gp.x, gp.y);
        network->InvalidateArea(nullptr);
    }
}

bool CGraphView::SetGridCursor(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !network || !grid)
        return false;
    if (m_mode == GRAPHVIEW_CONNECT) {
        const qe::CPoint gp = network->ClientToGrid(client);
        ConnectionEnd end;
        const bool connectable = engine->HitConnectPoint(network, gp.x, gp.y, end);
        const qe::CSize cell = engine->GetGridCellSize();
        // A square of 8 pixels around the connection point: with cells of 16, grid point (10, 4)
        // gives x from 156 to 164 and y from 60 to 68. Where nothing can be connected the box is
        // empty, and the comparison below then removes the old mark.
        const qe::CRect box = connectable ? qe::CRect(gp.x * cell.cx - 4, gp.y * cell.cy - 4, gp.x * cell.cx + 4,
                                                      gp.y * cell.cy + 4)
                                          : qe::CRect();
        if (box != m_targetBox || m_targetNetwork != network) {
            m_targetBox = box;
            MoveMark(m_targetNetwork, network);
        }
        grid->SetCursor(graphcursor::Get(connectable ? graphcursor::kConnectPoint : graphcursor::kConnect));
        return true;
    }
    if (m_mode == GRAPHVIEW_PASTE || m_mode == GRAPHVIEW_WATCH) {
        grid->SetCursor(graphcursor::Get(m_mode == GRAPHVIEW_PASTE ? graphcursor::kPaste : graphcursor::kWatch));
        return true;
    }
    if (m_insert && m_insert->insertMode) {
        grid->SetCursor(wxCursor(wxCURSOR_CROSS));
        return true;
    }
    if (m_wire && m_wire->GetNetwork() == network) {
        const qe::CPoint gp = network->ClientToGrid(client);
        if (SEGMENT* segment = engine->FindSegmentAt(network, gp.x, gp.y)) {
            // A vertical segment can only be moved sideways and a horizontal one up or down, so
            // the cursor shows the direction across the segment, as the drag itself does.
            grid->SetCursor(wxCursor(segment->x1 == segment->x2 ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
            return true;
        }
    }
    return false;
}

// ---- connection mode

void CGraphView::ConnectClick(CNetworkGrid* grid, qe::CPoint client)
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine || !grid)
        return;
    CNetworkWnd* network = grid->GetNetwork();
    const qe::CPoint gp = network->ClientToGrid(client);
    if (m_trackState == 1) {
        // A hit stores the connection end in the document, and GetConnectEnd reads it back a few
        // lines later, so no other hit test may come between them. A click that misses sets the
        // state back to 0, and the next click tries again.
        if (!doc->HitConnectPoint(network, gp.x, gp.y)) {
            m_trackState = 0;
            return;
        }
        MakeCurrent(network);
        CConnection* wire = engine->StartConnection(network, doc->GetConnectEnd());
        if (!wire)
            return;
        wire->SetOwner(engine);
        m_pendingWire = wire;
        m_wireNetwork = network;
        m_trackState = 2;
        m_wireStart = m_wireEnd = gp;
        const qe::CSize cell = engine->GetGridCellSize();
        m_tracker.SetCellSize(cell.cx, cell.cy);
        m_tracker.Begin(gp.x, gp.y);
        return;
    }
    if (m_trackState != 2 || !m_pendingWire || network != m_wireNetwork)
        return;
    // The path has a start (point 0), a bend (point 1) and an end (point 3). Going from (2, 3) to
    // (8, 7) across first gives a bend at (8, 3) and two segments. On a straight run the bend
    // falls on one of the ends, and the piece without length is left out.
    m_tracker.Update(GetViewDC(), gp.x, gp.y);
    const qe::CPoint p0 = m_tracker.GetPathPoint(0), p1 = m_tracker.GetPathPoint(1), p3 = m_tracker.GetPathPoint(3);
    if (p0 != p1)
        engine->AddSegment(m_pendingWire, p0.x, p0.y, p1.x, p1.y);
    if (p1 != p3)
        engine->AddSegment(m_pendingWire, p1.x, p1.y, p3.x, p3.y);
    if (doc->HitConnectPoint(network, gp.x, gp.y)) {
        // The wire passes from the view to the document here. The view's tracking state is reset
        // first, so that nothing called from FinishConnection can find the wire still pending or
        // delete it a second time.
        CConnection* wire = m_pendingWire;
        m_pendingWire = nullptr;
        m_trackState = 0;
        m_wireNetwork = nullptr;
        m_wireStart = m_wireEnd = {-1, -1};
        doc->SetOwnerInterface(engine);
        doc->FinishConnection(wire, doc->GetConnectEnd());
        doc->ValidateNetwork(network);
        network->InvalidateArea(nullptr);
        return;
    }
    // A click on free grid fixes the path so far and makes this point the start of the next piece,
    // so a wire can be led around by several clicks.
    m_wireStart = m_wireEnd = gp;
    m_tracker.Begin(gp.x, gp.y);
    network->InvalidateArea(nullptr);
}

void CGraphView::DrawOverlay(CNetworkGrid* grid, qe::CDC* dc)
{
    CGraphManager* engine = GetEngine();
    if (!engine || !grid || !dc)
        return;
    CNetworkWnd* network = grid->GetNetwork();
    const qe::CSize cell = engine->GetGridCellSize();
    if (m_pendingWire && network == m_wireNetwork) {
        m_pendingWire->DrawConnection(dc);
        // Nothing is drawn beyond the fixed pieces until the pointer has left the last point and
        // the tracker knows which way the path sets out.
        if (m_wireEnd != m_wireStart && m_tracker.IsDirectionDecided()) {
            qe::CPen pen(qe::PS_SOLID, 1, engine->TrackConnectionColor());
            qe::CPen* old = dc->SelectObject(&pen);
            const qe::CPoint p[3] = {m_tracker.GetPathPoint(0), m_tracker.GetPathPoint(1), m_tracker.GetPathPoint(3)};
            dc->MoveTo(p[0].x * cell.cx, p[0].y * cell.cy);
            dc->LineTo(p[1].x * cell.cx, p[1].y * cell.cy);
            dc->LineTo(p[2].x * cell.cx, p[2].y * cell.cy);
            // The old pen goes back before the local one is destroyed, since a pen must not be
            // deleted while a context still has it selected. The brushes below follow the same
            // rule.
            dc->SelectObject(old);
        }
    }
    if (m_mode == GRAPHVIEW_CONNECT && network == m_targetNetwork && !m_targetBox.IsRectEmpty()) {
        qe::CBrush brush(kTargetColor);
        qe::CBrush* old = dc->SelectObject(&brush);
        dc->Rectangle(m_targetBox);
        dc->SelectObject(old);
    }
    if (m_mode == GRAPHVIEW_PASTE && network == m_pasteNetwork && m_pasteAt.x >= 0) {
        // Where the click pastes: the clipboard's objects' outline with its top-left corner at the pointer's point.
        // (A clipboard the engine cannot measure: a cell's outline at the point.)
        const qe::CRect pixels = m_pasteBounds.IsRectEmpty() ? qe::CRect(0, 0, cell.cx, cell.cy) : m_pasteBounds;
        const qe::CPoint at(m_pasteAt.x * cell.cx, m_pasteAt.y * cell.cy);
        // Right and bottom lie one past the objects, so one pixel is taken off. Bounds of 48 by 32
        // pixels at (160, 64) are outlined from there to (207, 95).
        const qe::CRect box(at.x + pixels.left, at.y + pixels.top, at.x + pixels.right - 1, at.y + pixels.bottom - 1);
        qe::CPen pen(qe::PS_DASH, 1, engine->TrackConnectionColor());
        qe::CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(box.left, box.top);
        dc->LineTo(box.right, box.top);
        dc->LineTo(box.right, box.bottom);
        dc->LineTo(box.left, box.bottom);
        dc->LineTo(box.left, box.top);
        dc->SelectObject(old);
    }
    if (m_drag == Drag::Band && m_dragGrid == grid && m_dragMoved) {
        // The corners are sorted, so the band is also right when it is drawn upwards or to the
        // left.
        const qe::CRect band(std::min(m_dragStart.x, m_dragNow.x), std::min(m_dragStart.y, m_dragNow.y),
                             std::max(m_dragStart.x, m_dragNow.x), std::max(m_dragStart.y, m_dragNow.y));
        dc->DrawFocusRect(band);
    }
    if (m_drag == Drag::Junction && m_dragGrid == grid && m_dragMoved) {
        // Where the dot would go: an inverted square of the selected dot's size.
        qe::CBrush brush = qe::CBrush::Halftone();
        qe::CBrush* old = dc->SelectObject(&brush);
        // Eleven pixels from 5 before the point to 5 after it, which centres the square on the
        // grid point. The pixels are inverted, so the mark shows on any background.
        dc->PatBlt(m_dragNow.x * cell.cx - 5, m_dragNow.y * cell.cy - 5, 11, 11, qe::PATINVERT);
        dc->SelectObject(old);
    }
    if (m_drag == Drag::Height && m_dragGrid == grid) {
        qe::CBrush brush = qe::CBrush::Halftone();
        qe::CBrush* old = dc->SelectObject(&brush);
        // The bar follows the pointer but stops at the top edge when the pointer goes above the
        // grid.
        const int y = std::max(0, m_dragNow.y);
        const qe::CRect shown = grid->VisibleArea();
        dc->PatBlt(shown.left, y, shown.Width(), 2, qe::PATINVERT);
        dc->SelectObject(old);
    }
}

// ---- drags under the capture

bool CGraphView::IsTrackingIn(CNetworkGrid* grid) const
{
    return m_drag != Drag::None && grid == m_dragGrid;
}

void CGraphView::TrackMove(CNetworkGrid* grid, qe::CPoint client)
{
    CGraphManager* engine = GetEngine();
    if (!engine || grid != m_dragGrid)
        return;
    CNetworkWnd* network = grid->GetNetwork();
    switch (m_drag) {
    case Drag::Block: {
        if (!m_block)
            return;
        // The grab offset is taken off before the conversion, which gives the grid point of the
        // block's corner and not that of the pointer.
        const qe::CPoint target = network->ClientToGrid({client.x - m_grab.cx, client.y - m_grab.cy});
        const qe::CPoint before = m_block->GetGridPos();
        if (!m_block->MoveTo(target.x, target.y))
            return;
        m_dragMoved = true;
        grid->SetCursor(wxCursor(network->IsAreaFree(m_block) ? wxCURSOR_SIZING : wxCURSOR_NO_ENTRY));
        // The other selected blocks follow by this one step, not by the way since the start: from
        // (4, 2) to (6, 2) each moves by 2 columns. Wires and junctions are not blocks, so the
        // cast passes over them until the drag ends.
        const int dx = target.x - before.x, dy = target.y - before.y;
        for (int i = 0; i < engine->GetSelectionCount(); ++i) {
            auto* other = dynamic_cast<CGraphBlock*>(engine->GetSelected(i));
            if (other && other != m_block) {
                const qe::CPoint p = other->GetGridPos();
                other->MoveTo(p.x + dx, p.y + dy);
            }
        }
        network->InvalidateArea(nullptr);
        break;
    }
    case Drag::Segment:
    case Drag::Junction: {
        qe::CPoint gp = network->ClientToGrid(client);
        // A junction shows where the view's rule puts it.
        if (m_drag == Drag::Junction && m_junction)
            gp = graphview::JunctionDropPointOf(this, *m_junction, m_dragStart, gp);
        if (gp != m_dragNow) {
            m_dragNow = gp;
            // This compares with the starting point each time, so a segment or junction brought
            // back to where it was counts as not moved and the release changes nothing. A band or
            // height drag, once past one pixel, stays counted as moved.
            m_dragMoved = gp != m_dragStart;
            network->InvalidateArea(nullptr);
        }
        break;
    }
    case Drag::Band:
    case Drag::Height:
        m_dragNow = client;
        m_dragMoved = m_dragMoved || std::abs(client.x - m_dragStart.x) > 1 || std::abs(client.y - m_dragStart.y) > 1;
        network->InvalidateArea(nullptr);
        break;
    case Drag::None:
        break;
    }
}

void CGraphView::TrackButtonUp(CNetworkGrid* grid, qe::CPoint client)
{
    if (grid != m_dragGrid)
        return;
    // The release point ends the drag: the last motion reported before it may lie short of it (a quick drag, or
    // motions the window system folded together on a busy machine).
    TrackMove(grid, client);
    if (grid->HasCapture())
        grid->ReleaseMouse();
    // The kind is kept in a local and the member cleared first, so the drag is over before the
    // ending code repaints or selects. The grid pointer is cleared only at the very end, because
    // EndHeightDrag and EndBand still read it.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    switch (drag) {
    case Drag::Block:
        EndBlockDrag();
        break;
    case Drag::Height:
        EndHeightDrag(client);
        break;
    case Drag::Band:
        EndBand(client);
        break;
    case Drag::Segment:
        if (m_dragMoved && m_wire && m_segment) {
            CGraphManager* engine = GetEngine();
            const int dx = m_dragNow.x - m_dragStart.x, dy = m_dragNow.y - m_dragStart.y;
            // A segment moves only across its own direction. A vertical one at column 5 from row 2
            // to 9, dragged by (3, 4), goes to column 8 and keeps its rows; the 4 is ignored. The
            // previous end points are copied before the engine changes the wire.
            const bool vertical = m_segment->x1 == m_segment->x2;
            SEGMENT s = *m_segment;
            if (vertical)
                engine->MoveSegment(m_wire, m_segment, s.x1 + dx, s.y1, s.x2 + dx, s.y2);
            else
                engine->MoveSegment(m_wire, m_segment, s.x1, s.y1 + dy, s.x2, s.y2 + dy);
            CNetworkWnd* network = grid->GetNetwork();
            const qe::CSize shift = network->GetObjectsShift();
            network->ShiftObjects(shift.cx, shift.cy);
            if (CGraphDoc* doc = GetGraphDoc())
                doc->ValidateNetwork(network);
            Modified();
        }
        m_segment = nullptr;
        grid->GetNetwork()->InvalidateArea(nullptr);
        break;
    case Drag::Junction:
        if (m_dragMoved && m_junction) {
            CGraphManager* engine = GetEngine();
            CNetworkWnd* network = grid->GetNetwork();
            // The dot moves where the view's rule lets it, its wires follow, nothing may lie left of column 0
            // or above row 0, the document checks the network again, the network grows to its contents.
            const qe::CPoint to = graphview::JunctionDropPointOf(this, *m_junction, m_dragStart, m_dragNow);
            // The drop rule may send the junction back to where it was, and then neither wires nor
            // document are touched. Otherwise the junction moves before its attached wire ends,
            // which follow its new position.
            if (to != m_junction->GetGridPos()) {
                m_junction->MoveTo(to.x, to.y);
                m_junction->MoveAttachedEnds();
                if (CGraphDoc* doc = GetGraphDoc())
                    doc->ValidateNetwork(network);
                FitNetworkToContents(network, engine);
                Modified();
            }
            m_junction->Select(1);
        }
        grid->GetNetwork()->InvalidateArea(nullptr);
        break;
    case Drag::None:
        break;
    }
    m_dragGrid = nullptr;
}

void CGraphView::TrackCancel(CNetworkGrid* grid)
{
    if (grid != m_dragGrid)
        return;
    if (grid->HasCapture())
        grid->ReleaseMouse();
    // Only a block drag changes objects while it runs, so only it has something to put back: from
    // column 9 to an origin at column 4 gives -5 for every selected block. Segment, junction, band
    // and height drags take effect on release, so dropping their state is enough.
    if (m_drag == Drag::Block && m_block && m_dragMoved) {
        // Everything goes back by the same delta.
        CGraphManager* engine = GetEngine();
        const qe::CPoint p = m_block->GetGridPos();
        const int dx = m_dragOrigin.x - p.x, dy = m_dragOrigin.y - p.y;
        for (int i = 0; engine && i < engine->GetSelectionCount(); ++i)
            if (auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(i))) {
                const qe::CPoint q = block->GetGridPos();
                block->MoveTo(q.x + dx, q.y + dy);
            }
    }
    m_drag = Drag::None;
    m_segment = nullptr;
    m_dragGrid = nullptr;
    grid->GetNetwork()->InvalidateArea(nullptr);
}

void CGraphView::EndBlockDrag()
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    if (!engine || !doc || !m_block || !m_dragMoved)
        return;
    CNetworkWnd* network = m_block->GetNetwork();
    if (!network)
        return;
    // Nothing may lie left of column 0 or above row 0.
    const qe::CSize shift = network->GetObjectsShift();
    if (shift.cx != 0 || shift.cy != 0)
        network->ShiftObjects(shift.cx, shift.cy);
    const qe::CPoint now = m_block->GetGridPos();
    const int dx = now.x - m_dragOrigin.x, dy = now.y - m_dragOrigin.y;
    // Selected wires and junctions follow by the block's delta; blocks (comments too, which followed the drag)
    // keep where the drag put them.
    for (int i = 0; i < engine->GetSelectionCount(); ++i) {
        CGraphObj* object = engine->GetSelected(i);
        if (auto* wire = dynamic_cast<CConnection*>(object))
            wire->Offset(dx, dy);
        else if (auto* junction = dynamic_cast<CCrossConnection*>(object)) {
            const qe::CPoint p = junction->GetGridPos();
            junction->MoveTo(p.x + dx, p.y + dy);
        }
    }
    // The wires are routed after all selected objects have moved, because a wire between two
    // selected blocks depends on the position of both.
    for (int i = 0; i < engine->GetSelectionCount(); ++i)
        if (auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(i)))
            engine->RerouteBlockWires(block);
    engine->RerouteBlockWires(m_block);
    // Growing is optional here. When it is switched off, the network keeps its height even if a
    // block was dropped further down.
    if (m_growAfterDrag) {
        int columns = 0, rows = network->GetGridSize().cy;
        network->GetContentsExtent(columns, rows);
        if (rows > network->GetGridSize().cy) {
            network->SetGridSize(network->GetGridSize().cx, std::max(rows, MinRows(engine)));
            UpdateScrollSizes();
            ArrangeNetworks();
        }
    }
    doc->ValidateNetwork(network);
    network->InvalidateArea(nullptr);
    Modified();
    m_dragMoved = false;
}

void CGraphView::TrackNetworkHeight(CNetworkWnd* network, qe::CPoint screen, int modify)
{
    if (!network || IsReadOnly() || m_mode == GRAPHVIEW_CONNECT || m_drag != Drag::None)
        return;
    CNetworkGrid* grid = static_cast<CScreenNetwork*>(network)->Grid();
    if (!grid)
        return;
    m_drag = Drag::Height;
    m_dragGrid = grid;
    m_dragStart = m_dragNow = grid->ScreenToClient(screen);
    m_dragMoved = false;
    // A height drag has no block whose origin must be kept, so this field carries the caller's
    // flag until EndHeightDrag, where a nonzero x marks the document modified.
    m_dragOrigin = {modify, 0};
    grid->CaptureMouse();
}

void CGraphView::EndHeightDrag(qe::CPoint client)
{
    CGraphManager* engine = GetEngine();
    CNetworkWnd* network = m_dragGrid ? m_dragGrid->GetNetwork() : nullptr;
    if (!engine || !network || !m_dragMoved)
        return;
    ClearHighlight();
    const int cy = std::max(1, static_cast<int>(engine->GetGridCellSize().cy));
    const int height = client.y;
    // The release height in whole rows, at least 5 and at least one more than the contents need.
    // With rows of 16 pixels a release at 200 gives 12; contents of 14 rows raise that to 15. A
    // release at 40 gives 2 and so becomes 5.
    int rows = height / cy;
    if (height < 1 || rows < 5)
        rows = 5;
    int columns = 0, needed = 0;
    network->GetContentsExtent(columns, needed);
    rows = std::max(rows, needed + 1);
    network->SetGridSize(engine->GetSettings().m_gridWidth, std::max(rows, MinRows(engine)));
    UpdateScrollSizes();
    ArrangeNetworks();
    if (m_dragOrigin.x)
        Modified();
}

void CGraphView::EndBand(qe::CPoint client)
{
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = m_dragGrid ? m_dragGrid->GetNetwork() : nullptr;
    if (!doc || !network)
        return;
    if (!m_dragMoved) {
        // A Shift+click without movement: an ordinary button-up there.
        OnGridLButtonUp(network, m_dragGrid, client);
        return;
    }
    // The rectangle is in the grid's client pixels, sorted so that it does not matter from which
    // corner it was drawn. The network is made the active one before the selection, which is given
    // no network of its own.
    const qe::CRect rect(std::min(m_dragStart.x, client.x), std::min(m_dragStart.y, client.y),
                         std::max(m_dragStart.x, client.x), std::max(m_dragStart.y, client.y));
    MakeCurrent(network);
    doc->SelectInRect(rect, 1);
    network->InvalidateArea(nullptr);
}

// ---- keys

bool CGraphView::OnViewKey(int keyCode, bool, bool)
{
    CGraphManager* engine = GetEngine();
    if (!engine)
        return false;
    // The keys listed here count as handled even when the mode forbids their action, so they do
    // not travel on to other windows. For unknown keys false lets the event continue.
    switch (keyCode) {
    case WXK_ESCAPE:
        OnEscape();
        return true;
    case WXK_HOME:
        if (m_mode == GRAPHVIEW_EDIT)
            SelectCurrentNetwork();
        return true;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
        // The direction codes are 0 left, 1 up, 2 right and 3 down. OnArrowKey decodes them, so
        // both places must agree.
        if (m_mode == GRAPHVIEW_EDIT)
            OnArrowKey(keyCode == WXK_LEFT ? 0 : keyCode == WXK_UP ? 1 : keyCode == WXK_RIGHT ? 2 : 3);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Exactly one selected object of an editable kind: its editor.
        if (m_mode == GRAPHVIEW_EDIT && engine->GetSelectionCount() == 1 && !IsReadOnly())
            if (auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(0)); block && IsEditableKind(block->GetType()))
                EditObject(block, {0, 0});
        return true;
    case WXK_DELETE:
        // The selection, or the current network when only its header is selected (GraphViewCommands.cpp).
        DeleteSelection();
        return true;
    case WXK_PAGEDOWN:
    case WXK_PAGEUP:
        if (m_canvas && m_canvas->ScrollTo(m_canvas->GetScrollX(),
                                           m_canvas->GetScrollY() + (keyCode == WXK_PAGEDOWN ? 1 : -1) *
                                                                        m_canvas->GetClientSize().y))
            ArrangeNetworks();
        return true;
    default:
        return false;
    }
}

bool CGraphView::OnViewChar(int keyCode)
{
    if (keyCode == ' ') {
        ToggleConnectMode();
        return true;
    }
    return false;
}

// ---- keyboard navigation

void CGraphView::OnArrowKey(int direction)
{
    CGraphManager* engine = GetEngine();
    CNetworkWnd* network = Current();
    if (!engine || !network)
        return;
    // With an object highlighted the arrows move among the objects. Without one they act only when
    // the network's header is selected: up and down go to the neighbouring networks, right enters
    // the network, left does nothing.
    if (m_block || m_wire || m_junction) {
        switch (direction) {
        case 0:
            MoveLeft();
            break;
        case 1:
            MoveUp();
            break;
        case 2:
            MoveRight();
            break;
        default:
            MoveDown();
            break;
        }
        return;
    }
    if (!network->IsHeaderSelected())
        return;
    const int number = network->GetNumber();
    CNetworkWnd* next = nullptr;
    if (direction == 1) {
        // At the first network there is nothing above to select, so the key just scrolls to the
        // top. At the last one the key down finds no next network and changes nothing.
        if (number <= 1) {
            if (m_canvas && m_canvas->ScrollTo(m_canvas->GetScrollX(), 0))
                ArrangeNetworks();
            return;
        }
        next = engine->FindNetworkByNumber(number - 1);
    } else if (direction == 3) {
        if (number < engine->GetNetworkCount())
            next = engine->FindNetworkByNumber(number + 1);
    } else if (direction == 2) {
        SelectFirstObject();
        return;
    }
    if (!next)
        return;
    network->SetHeaderSelected(false);
    network->RepaintHeader();
    MakeCurrent(next);
    next->SetActive(true);
    next->RepaintHeader();
    ScrollToNetwork(next, false);
}

void CGraphView::SelectCurrentNetwork()
{
    CNetworkWnd* network = Current();
    if (!network || !network->IsHeaderShown())
        return;
    ClearHighlight();
    network->SetActive(true);
    network->RepaintHeader();
}

void CGraphView::SelectFirstObject()
{
    CGraphManager* engine = GetEngine();
    auto* network = static_cast<CScreenNetwork*>(Current());
    if (!engine || !network)
        return;
    network->SetHeaderSelected(false);
    network->RepaintHeader();
    const int cy = std::max(1, static_cast<int>(engine->GetGridCellSize().cy));
    // The height in whole grid rows limits the search: 240 pixels with rows of 16 give 15 rows.
    const int rows = network->GetPixelSize().cy / cy;
    if (CGraphBlock* block = network->FindFirstObject(rows)) {
        SelectObject(block, true);
        EnsureVisible(block);
    }
}

// The base view moves the selection to the neighbouring block; derived views may do more.
void CGraphView::MoveToNeighbour(int direction)
{
    CGraphManager* engine = GetEngine();
    // The starting point is the highlighted block, else the junction, else the wire, while the
    // target is a block in each case. Without a neighbour in that direction the highlight stays
    // where it is.
    CGraphObj* from = m_block ? static_cast<CGraphObj*>(m_block)
                      : m_junction ? static_cast<CGraphObj*>(m_junction)
                                   : static_cast<CGraphObj*>(m_wire);
    auto* network = from ? static_cast<CScreenNetwork*>(from->GetNetwork()) : nullptr;
    if (!engine || !network)
        return;
    const int cy = std::max(1, static_cast<int>(engine->GetGridCellSize().cy));
    CGraphBlock* next = network->FindNeighbourObject(from, direction, network->GetPixelSize().cy / cy);
    if (!next)
        return;
    ClearHighlight();
    SelectObject(next, true);
    EnsureVisible(next);
}

void CGraphView::EnsureVisible(CGraphObj* object)
{
    CGraphManager* engine = GetEngine();
    auto* network = object ? static_cast<CScreenNetwork*>(object->GetNetwork()) : nullptr;
    if (!engine || !network || !m_canvas)
        return;
    const qe::CSize cell = engine->GetGridCellSize();
    qe::CRect rect;
    // A block with a created window gives its real rectangle. Other objects count as a single
    // point at their grid position, without width or height.
    if (auto* block = dynamic_cast<CGraphBlock*>(object); block && block->HitWindow().IsCreated()) {
        rect = block->HitWindow().GetRectInPane();
    } else {
        const qe::CPoint p = object->GetGridPos();
        rect = qe::CRect(p.x * cell.cx, p.y * cell.cy, p.x * cell.cx, p.y * cell.cy);
    }
    // Grid pixels to the scrolled extent: the network's offset in the stack, the header's width.
    rect.OffsetRect(network->GetHeaderWidth(), GetNetworkOffset(network));
    const wxSize client = m_canvas->GetClientSize();
    int x = m_canvas->GetScrollX(), y = m_canvas->GetScrollY();
    // The lower edge is tested before the upper one, so for an object taller than the client area
    // its top wins. From 1000 to 1500 with a client height of 300, y first becomes 1200 and then
    // 1000. Left and right are handled the same way.
    if (rect.bottom > y + client.y)
        y = rect.bottom - client.y;
    if (rect.top < y)
        y = rect.top;
    if (rect.right > x + client.x)
        x = rect.right - client.x;
    if (rect.left < x)
        x = rect.left;
    if (m_canvas->ScrollTo(x, y))
        ArrangeNetworks();
}

// ---- modes

void CGraphView::SetWatchMode()
{
    ClearHighlight();
    // The wire is dropped while its state is still known, then SetEditMode takes away the target
    // mark of the connection mode, and only then does the mode change.
    if (m_trackState != 0)
        DeletePendingWire();
    SetEditMode();
    m_mode = GRAPHVIEW_WATCH;
}

namespace {
// The main window's status-bar message (its first field).
void ShowStatusMessage(const wxString& text)
{
    if (auto* frame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
        if (frame->GetStatusBar())
            frame->SetStatusText(text, 0);
}
} // namespace

void CGraphView::SetPasteMode()

{
    // A second call while a paste waits is ignored. It would otherwise save the paste mode as the
    // mode to go back to, and LeavePasteMode could not leave it any more.
    if (IsReadOnly() || m_mode == GRAPHVIEW_PASTE)
        return;
    m_savedMode = m_mode;
    m_mode = GRAPHVIEW_PASTE;
    // The placing click is awaited where the user sees it: the status bar says so, the pasted objects' outline
    // follows the pointer over the networks (the paste cursor with it).
    CGraphManager* engine = GetEngine();
    m_pasteBounds = engine ? engine->PasteBounds() : qe::CRect();
    m_pasteNetwork = nullptr;
    // Negative until the pointer first moves over a network. DrawOverlay draws no outline while x
    // is below 0.
    m_pasteAt = {-1, -1};
    ShowStatusMessage(kPastePrompt);
}

void CGraphView::LeavePasteMode()
{
    m_mode = m_savedMode;
    // Only a network the engine still has (an undo may have taken the one under the pointer).
    CGraphManager* engine = GetEngine();
    for (int i = 0; engine && m_pasteNetwork && i < engine->GetNetworkCount(); ++i)
        if (engine->GetNetworkAt(i) == m_pasteNetwork)
            m_pasteNetwork->InvalidateArea(nullptr);
    m_pasteNetwork = nullptr;
    m_pasteAt = {-1, -1};
    ShowStatusMessage(kReadyMessage);
}

// ---- junction drag

bool CGraphView::DragJunction(CNetworkGrid* grid, qe::CPoint gridPoint)
{
    // Refused while another drag runs or any window holds the mouse. On false OnGridLButtonDown
    // goes on with its next case, so no state may be changed before this test.
    if (!grid || !m_junction || IsReadOnly() || m_drag != Drag::None || wxWindow::GetCapture())
        return false;
    m_drag = Drag::Junction;
    m_dragGrid = grid;
    m_dragStart = m_dragNow = gridPoint;
    m_dragMoved = false;
    grid->CaptureMouse();
    return true;
}

// ---- drop

bool CGraphView::CanDrop(CNetworkWnd* network, CNetworkGrid*, qe::CPoint)
{
    return network && !IsReadOnly() && !(m_mode == GRAPHVIEW_CONNECT && m_trackState == 2);
}

bool CGraphView::DropObject(CNetworkWnd* network, CNetworkGrid* grid, CPlcObject* object, qe::CPoint screen)
{
    // CanDrop also refuses a null network, so the network may be used below without another test.
    // It refuses a drop while a wire is half drawn, too.
    if (!grid || !object || !CanDrop(network, grid, {}))
        return false;
    ClearHighlight();
    MakeCurrent(network);
    // Shift alone: an input variable, Ctrl alone: an output; else the inserting code asks.
    const bool shift = wxGetKeyState(WXK_SHIFT), control = wxGetKeyState(WXK_CONTROL);
    const int kind = shift && !control ? 1 : control && !shift ? 0 : -1;
    const qe::CPoint gp = network->ClientToGrid(grid->ScreenToClient(screen));
    return InsertDroppedObject(network, gp, object, kind);
}


// ---- header

void CGraphView::OnHeaderDblClick(CNetworkWnd* network, qe::CPoint point)
{
    OnHeaderClick(network, point);
    // The network label dialog (GraphViewEdit.cpp).
    if (m_mode != GRAPHVIEW_CONNECT)
        EditNetworkLabel(network);
}

// ---- live values, marks, data tip

CWatchManager* CGraphView::Watch() const
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->GetWatchManager() : nullptr;
}

void CGraphView::SendToMainFrame(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (CGraphDoc* doc = GetGraphDoc())
        doc->SendFrameMessage(message, wParam, lParam);
}

void CGraphView::SetLiveDebug(bool on)
{
    // The wish is remembered even without a watch manager, because RebuildLayout goes by it. The
    // HasWnd tests below keep the view from being registered twice or removed when it is not
    // there.
    m_live = on;
    CWatchManager* watch = Watch();
    if (!watch || !m_target)
        return;
    if (on && !watch->HasWnd(m_target.get()))
        watch->AddWnd(m_target.get());
    else if (!on && watch->HasWnd(m_target.get()))
        watch->RemoveWnd(m_target.get());
}

void CGraphView::OnWatchRefresh()
{
    CWatchManager* watch = Watch();
    if (!watch || !m_target || watch->MsgFlagActive(m_target.get()))
        return;
    watch->ResetMsgFlag(m_target.get());
}

void CGraphView::ClearBreakMarks()
{
    if (CGraphManager* engine = GetEngine())
        engine->ClearTriggerMarks();
}

void CGraphView::ClearPositionMarks()
{
    if (CGraphManager* engine = GetEngine())
        engine->ClearPositionMarks();
}

void CGraphView::SetDebugMark(const std::wstring& identity, int number, std::uint32_t bits)
{
    CGraphManager* engine = GetEngine();
    if (!engine || identity.empty())
        return;
    // A network's identity ("3$") marks its header. A marked document is read-only.
    for (CNetworkWnd* network : engine->GetNetworkList())
        if (network->GetIdentity() == identity) {
            // The new bits are added to those the network already has, so a breakpoint mark
            // survives a position mark. Networks are searched before blocks, and an identity that
            // fits neither changes nothing, not even the read-only state.
            network->SetMark(network->GetMarks() | bits, number);
            network->RepaintHeader();
            if (CGraphDoc* doc = GetGraphDoc())
                doc->SetReadOnly(true);
            return;
        }
    if (CGraphBlock* block = engine->FindBlockByIdentity(identity)) {
        block->SetDebugMarks(bits, number);
        if (CNetworkWnd* network = block->GetNetwork())
            network->InvalidateArea(nullptr);
        if (CGraphDoc* doc = GetGraphDoc())
            doc->SetReadOnly(true);
    }
}

void CGraphView::ShowDataTip(CGraphObj* object, qe::CPoint screen)
{
    // Only while the project shows tool tips.
    if (!graphlive::DataTipsAllowed(LiveProject().get())) {
        m_tipObject = nullptr;
        return;
    }
    const std::wstring text = object ? GetDataTipText(object) : std::wstring();
    if (text.empty())
        return;
    // The object is remembered so that the tip's later request can build the text anew. Without a
    // block window the tip belongs to a square of 9 pixels around the pointer; with one it belongs
    // to the whole block on the screen.
    m_tipObject = object;
    wxRect hot(screen.x - 4, screen.y - 4, 9, 9);
    if (auto* block = dynamic_cast<CGraphBlock*>(object); block && block->HitWindow().IsCreated()) {
        const qe::CRect r = block->HitWindow().GetRectInPane();
        const qe::CPoint topLeft = block->HitWindow().BlockToScreen({0, 0});
        hot = wxRect(topLeft.x, topLeft.y, r.Width(), r.Height());
    }
    m_tip.SetText(wxString(text), hot, wxPoint(screen.x, screen.y));
}

long CGraphView::OnDataTipHandshake(int lParam)
{
    // A value of 0 makes the view forget the object, after which requests answer 0 until another
    // tip is shown. Otherwise the text is built again at this moment, so the tip does not show the
    // one from when it was set up, and 1 is answered only if there is text.
    if (lParam == 0) {
        m_tipObject = nullptr;
        return 0;
    }
    if (!m_tipObject)
        return 0;
    const std::wstring text = GetDataTipText(m_tipObject);
    if (text.empty())
        return 0;
    m_tip.SetTipText(wxString(text));
    return 1;
}
