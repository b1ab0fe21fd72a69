// The graphic view's interaction under a display, on the every-kind FBD body: the in-place edit over a constant,
// dropping PLC objects (handles of this process only), dragging a junction, keyboard navigation, debug-mark
// hints, comments in a multi-selection drag, and painting only the part of a network the view shows.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphCursors.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/HandleTable.h"
#include "QeTest/GuiTest.h"

namespace {
class ViewDoc : public CFBDDoc {
public:
    CObjectDocPaths* paths = nullptr;
    CPlcProgram* varsPou = nullptr;
    std::vector<unsigned> frameMessages;

protected:
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths->Resolve(path); }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    bool StoreVarsWorkingCopy() override { return true; }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".prj"; }
    void SendFrameMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        frameMessages.push_back(message);
    }
};

// Writes down what reaches the insertion hook.
class DropView : public CGraphView {
public:
    std::vector<std::pair<CPlcObject*, qe::CPoint>> dropped;
    bool InsertDroppedObject(CNetworkWnd*, qe::CPoint gridPoint, CPlcObject* object, int) override
    {
        dropped.emplace_back(object, gridPoint);
        return true;
    }
};

struct ViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_FBD};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(700, 400));
    ViewDoc* doc = new ViewDoc;
    DropView* view = new DropView;
    CGraphManager* engine = nullptr;
    ViewFixture()
    {
        pou.SetSourceText(fbdtest::EveryKindBody(true)->Serialize(false, false));
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        engine = doc->GetEngine();
        Pump();
    }
    ~ViewFixture()
    {
        engine->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
    }
    void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
        }
    }
    CScreenNetwork* Network(int index) const { return static_cast<CScreenNetwork*>(engine->GetNetworkAt(index)); }
    // A network's grid (its windows are made when the view first shows it: made here for one not yet shown).
    CNetworkGrid* Grid(int index) const { return Network(index)->EnsureWindow()->Grid(); }
    // The client pixel of a grid node of network `index`.
    qe::CPoint Client(int column, int row) const
    {
        const qe::CSize cell = engine->GetGridCellSize();
        return {column * cell.cx, row * cell.cy};
    }
    qe::CPoint Screen(int index, int column, int row) const { return Grid(index)->ClientToScreen(Client(column, row)); }
};

void SendKey(wxWindow* window, int code)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(key);
}
} // namespace

// A direct EditInPlace(true) opens the edit over the constant: Enter commits, an empty text shows "0", Escape
// restores the literal from before, losing the focus leaves it open.
TEST(GraphViewInteraction, InPlaceEditOverAConstant)
{
    ViewFixture f;
    CGraphConst* constant = nullptr;
    for (CGraphBlock* block : f.Network(0)->GetBlockList()->Items())
        if (auto* k = dynamic_cast<CGraphConst*>(block); k && k->GetText() == L"T#5s")
            constant = k;
    ASSERT_NE(constant, nullptr);
    CNetworkGrid* grid = f.Grid(0);
    constant->EditInPlace(true);
    ASSERT_NE(grid->GetEdit(), nullptr);
    EXPECT_EQ(grid->GetEdit()->GetValue(), "T#5s");
    EXPECT_EQ(grid->GetEdit()->GetId(), CGraphEdit::kControlId);
    grid->GetEdit()->SetValue("T#9s");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, grid->GetEdit()->GetId());
    enter.SetEventObject(grid->GetEdit());
    grid->GetEdit()->GetEventHandler()->ProcessEvent(enter);
    f.Pump();
    EXPECT_EQ(grid->GetEdit(), nullptr);
    EXPECT_EQ(constant->GetText(), L"T#9s");

    constant->EditInPlace(true);
    ASSERT_NE(grid->GetEdit(), nullptr);
    grid->GetEdit()->SetValue("");
    grid->GetEdit()->GetEventHandler()->ProcessEvent(enter);
    f.Pump();
    EXPECT_EQ(constant->GetText(), L"0");

    constant->EditInPlace(true);
    ASSERT_NE(grid->GetEdit(), nullptr);
    grid->GetEdit()->SetValue("77");
    // Losing the focus reports it; the edit stays open.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, grid->GetEdit()->GetId());
    lost.SetEventObject(grid->GetEdit());
    grid->GetEdit()->GetEventHandler()->ProcessEvent(lost);
    f.Pump();
    ASSERT_NE(grid->GetEdit(), nullptr);
    EXPECT_EQ(grid->GetEdit()->GetValue(), "77");
    SendKey(grid->GetEdit(), WXK_ESCAPE);
    f.Pump();
    EXPECT_EQ(grid->GetEdit(), nullptr);
    EXPECT_EQ(constant->GetText(), L"0");

    // A box deleted while its edit is open takes the edit with it.
    constant->EditInPlace(true);
    ASSERT_NE(grid->GetEdit(), nullptr);
    f.engine->RemoveBlock(f.Network(0), constant, false);
    EXPECT_EQ(grid->GetEdit(), nullptr);
    f.Pump();
}

// Drops take a "ClpPlcObj" handle of this process's table only: a byte block of that format (forged, or
// another program's), a stale handle, a handle of another kind, another format, an unnamed object and a
// read-only document are refused.
TEST(GraphViewInteraction, DropsTakeHandlesOfThisProcessOnly)
{
    ViewFixture f;
    CNetworkGrid* grid = f.Grid(0);
    const qe::ClipFormat format = qe::RegisterClipboardFormat(L"ClpPlcObj");
    CPlcVar level(L"Level", L"INT");
    CPlcVar unnamed(L"", L"INT");
    qe::HandleTable& table = qe::HandleTable::Process();
    const qe::Handle32 handle = table.Register(&level, L"Dravonix", L"ClpPlcObj");
    const qe::Handle32 wrongKind = table.Register(&level, L"Dravonix", L"ClpPlcObjList");
    const qe::Handle32 noName = table.Register(&unnamed, L"Dravonix", L"ClpPlcObj");

    qe::DataObject good;
    good.SetHandle(format, handle);
    EXPECT_EQ(CNetworkGrid::DraggedPlcObject(&good), &level);
    EXPECT_TRUE(grid->CanDropAt(&good, f.Client(20, 8)));
    EXPECT_TRUE(grid->DropAt(&good, f.Client(20, 8)));
    ASSERT_EQ(f.view->dropped.size(), 1u);
    EXPECT_EQ(f.view->dropped[0].first, &level);
    EXPECT_EQ(f.view->dropped[0].second, qe::CPoint(20, 8));

    auto bytes = [](qe::Handle32 h) {
        return std::vector<std::uint8_t>{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16),
                                         std::uint8_t(h >> 24)};
    };
    qe::DataObject forged;
    forged.SetData(format, bytes(handle));
    qe::DataObject kind;
    kind.SetHandle(format, wrongKind);
    qe::DataObject other;
    other.SetHandle(qe::RegisterClipboardFormat(L"ClpFBDObj"), handle);
    qe::DataObject made;
    made.SetHandle(format, 0x00100007);
    qe::DataObject nameless;
    nameless.SetHandle(format, noName);
    for (const qe::DataObject* data : {&forged, &kind, &other, &made}) {
        EXPECT_EQ(CNetworkGrid::DraggedPlcObject(data), nullptr);
        EXPECT_FALSE(grid->CanDropAt(data, f.Client(20, 8)));
        EXPECT_FALSE(grid->DropAt(data, f.Client(20, 8)));
    }
    EXPECT_FALSE(grid->DropAt(&nameless, f.Client(20, 8)));
    EXPECT_EQ(f.view->dropped.size(), 1u);

    table.Unregister(wrongKind);
    table.Unregister(noName);
    table.Unregister(handle);
    EXPECT_EQ(CNetworkGrid::DraggedPlcObject(&good), nullptr); // stale
    EXPECT_FALSE(grid->DropAt(&good, f.Client(20, 8)));

    const qe::Handle32 again = table.Register(&level, L"Dravonix", L"ClpPlcObj");
    qe::DataObject fresh;
    fresh.SetHandle(format, again);
    f.doc->SetReadOnly(true);
    EXPECT_FALSE(grid->CanDropAt(&fresh, f.Client(20, 8)));
    EXPECT_FALSE(grid->DropAt(&fresh, f.Client(20, 8)));
    EXPECT_EQ(f.view->dropped.size(), 1u);
    table.Unregister(again);
}

// A highlighted junction pressed again is dragged: its wires follow at release and the document is modified;
// Escape during the drag leaves everything where it was; a read-only document starts no drag.
TEST(GraphViewInteraction, JunctionDrag)
{
    ViewFixture f;
    CScreenNetwork* network = f.Network(0);
    CNetworkGrid* grid = f.Grid(0);
    CCrossConnection* junction = f.engine->FindCrossConnectionAt(network, 25, 3);
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->GetConnectionCount(), 3);
    EXPECT_FALSE(f.doc->IsModified());

    f.view->OnGridLButtonDown(network, grid, f.Screen(0, 25, 3));
    EXPECT_EQ(f.view->GetHighlightedJunction(), junction);
    // Escape during the drag: nothing moves.
    f.view->OnGridLButtonDown(network, grid, f.Screen(0, 25, 3));
    ASSERT_TRUE(f.view->IsTrackingIn(grid));
    f.view->TrackMove(grid, f.Client(25, 5));
    EXPECT_TRUE(f.view->OnEscape());
    EXPECT_FALSE(f.view->IsTrackingIn(grid));
    EXPECT_EQ(junction->GetGridPos(), qe::CPoint(25, 3));
    EXPECT_FALSE(f.doc->IsModified());

    f.view->OnGridLButtonDown(network, grid, f.Screen(0, 25, 3));
    if (f.view->GetHighlightedJunction() != junction) // the cancel may have cleared the highlight
        f.view->OnGridLButtonDown(network, grid, f.Screen(0, 25, 3));
    ASSERT_TRUE(f.view->IsTrackingIn(grid));
    ASSERT_FALSE(f.Network(0)->GetBlockList()->Items().empty());
    CGraphBlock* timer = f.Network(0)->GetBlockList()->Items().back();
    const qe::CPoint timerAt = timer->GetGridPos();
    f.view->TrackMove(grid, f.Client(25, 5));
    f.view->TrackButtonUp(grid, f.Client(25, 5));
    // Two rows down, with whatever shift the network took so that nothing lies above row 0.
    const int shift = timer->GetGridPos().y - timerAt.y;
    const qe::CPoint dot = junction->GetGridPos();
    EXPECT_EQ(dot, qe::CPoint(25, 5 + shift));
    EXPECT_EQ(junction->GetConnectionCount(), 3);
    // Every wire still listed on the junction ends at its new point.
    for (int side = 0; side < 4; ++side)
        if (CConnection* wire = junction->GetSideWire(side)) {
            const SEGMENT& first = *wire->Segments().GetAt(0);
            const SEGMENT& last = *wire->Segments().GetAt(wire->Segments().GetSize() - 1);
            const bool atDot = (first.x1 == dot.x && first.y1 == dot.y) || (last.x2 == dot.x && last.y2 == dot.y);
            EXPECT_TRUE(atDot) << "side " << side;
        }
    EXPECT_TRUE(f.doc->IsModified());

    f.doc->SetReadOnly(true);
    EXPECT_FALSE(f.view->DragJunction(grid, dot));
}

// Home selects the current network's header; Down and Up walk the networks, Right selects the first object,
// and with a block selected the arrows go to its neighbours.
TEST(GraphViewInteraction, KeyboardNavigation)
{
    ViewFixture f;
    f.doc->SetActiveNetwork(f.Network(0));
    EXPECT_TRUE(f.view->OnViewKey(WXK_HOME, false, false));
    EXPECT_TRUE(f.Network(0)->IsHeaderSelected());
    f.view->OnViewKey(WXK_DOWN, false, false);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.Network(1));
    EXPECT_TRUE(f.Network(1)->IsHeaderSelected());
    EXPECT_FALSE(f.Network(0)->IsHeaderSelected());
    f.view->OnViewKey(WXK_UP, false, false);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.Network(0));
    EXPECT_TRUE(f.Network(0)->IsHeaderSelected());
    f.view->OnViewKey(WXK_RIGHT, false, false);
    CGraphBlock* first = f.view->GetSelectedBlock();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(f.Network(0)->IsHeaderSelected());
    EXPECT_TRUE(first->IsSelected());
    f.view->OnViewKey(WXK_RIGHT, false, false);
    CGraphBlock* next = f.view->GetSelectedBlock();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_FALSE(first->IsSelected());
    EXPECT_EQ(f.engine->GetSelectionCount(), 1);
}

// Debug-mark hints: a network's identity marks its header; the clearing hint takes it away.
TEST(GraphViewInteraction, DebugMarkHints)
{
    ViewFixture f;
    const std::wstring network = L"2$";
    CDocHint trigger(graphhint::kTriggerMark, const_cast<std::wstring*>(&network));
    f.view->OnUpdate(nullptr, &trigger);
    EXPECT_EQ(f.Network(1)->GetMarks() & GRAPHMARK_TRIGGER1, GRAPHMARK_TRIGGER1);
    CDocHint clearBreaks(graphhint::kBreakMarksCleared, nullptr);
    f.view->OnUpdate(nullptr, &clearBreaks);
    EXPECT_EQ(f.Network(1)->GetMarks(), 0u);
}

// A comment in a multi-selection keeps the shared delta at the end of the drag (it is not put onto the
// dragged block's position).
TEST(GraphViewInteraction, CommentsKeepTheSharedDelta)
{
    ViewFixture f;
    CScreenNetwork* network = f.Network(0);
    CGraphBlock *comment = nullptr, *variable = nullptr;
    for (CGraphBlock* b : f.Network(0)->GetBlockList()->Items()) {
        if (b->GetType() == FBDOBJ_COMMENT)
            comment = b;
        if (b->GetType() == FBDOBJ_VARIABLE && b->GetText() == L"start")
            variable = b;
    }
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(variable, nullptr);
    const qe::CPoint commentAt = comment->GetGridPos(), variableAt = variable->GetGridPos();
    f.view->SetMouseModifiers(false, false);
    f.view->OnObjectLButtonDown(comment, {0, 0});
    f.view->TrackButtonUp(f.Grid(0), f.Client(commentAt.x, commentAt.y));
    f.view->SetMouseModifiers(true, false);
    f.view->OnObjectLButtonDown(variable, {0, 0});
    f.view->SetMouseModifiers(false, false);
    ASSERT_TRUE(comment->IsSelected());
    ASSERT_TRUE(variable->IsSelected());
    // The variable dragged three columns right and two rows down.
    f.view->OnObjectLButtonDown(variable, {0, 0});
    ASSERT_TRUE(f.view->IsTrackingIn(f.Grid(0)));
    const qe::CPoint grab = variable->HitWindow().GetLastPoint();
    qe::CPoint to = f.Client(variableAt.x + 3, variableAt.y + 2);
    to.x += grab.x, to.y += grab.y;
    qe::CPoint halfway = f.Client(variableAt.x + 1, variableAt.y + 1);
    halfway.x += grab.x, halfway.y += grab.y;
    // The last motion reported lies short of the release (a quick drag): the release point ends the drag.
    f.view->TrackMove(f.Grid(0), halfway);
    f.view->TrackButtonUp(f.Grid(0), to);
    const qe::CPoint moved = variable->GetGridPos();
    EXPECT_EQ(moved.x, variableAt.x + 3); // the rows may shift with the network's contents
    EXPECT_GE(moved.y, variableAt.y + 2);
    EXPECT_EQ(comment->GetGridPos(), qe::CPoint(commentAt.x + moved.x - variableAt.x, commentAt.y + moved.y - variableAt.y));
    EXPECT_TRUE(f.doc->IsModified());
    (void)network;
}

// A network is GridWidth cells wide, far wider than the view: only the part in the client area is painted.
TEST(GraphViewInteraction, OnlyTheShownPartOfANetworkIsPainted)
{
    ViewFixture f;
    CNetworkGrid* grid = f.Grid(0);
    const wxSize client = f.view->GetCanvas()->GetClientSize();
    // The network is wider than the view; its window is not.
    ASSERT_GT(f.view->GetCanvas()->GetExtent().x, client.x);
    EXPECT_LE(grid->GetClientSize().x, client.x);
    const qe::CRect area = grid->VisibleArea();
    EXPECT_EQ(area.left, 0);
    EXPECT_LE(area.Width(), client.x);
    // Scrolled right by 300 pixels: the shown part starts 300 pixels in.
    f.view->GetCanvas()->ScrollTo(300, 0);
    f.view->ArrangeNetworks();
    EXPECT_EQ(grid->VisibleArea().left, 300 - f.Network(0)->GetHeaderWidth());
    EXPECT_LE(grid->VisibleArea().Width(), client.x);
}

// A network far taller than the 32 767 pixels a window may have: its window covers the part in the client area
// only, the scroll position offsets its drawing and its points. A constant moved to the last rows is drawn
// there once the view scrolls to the end, and a click on it selects it.
TEST(GraphViewInteraction, ANetworkTallerThanAWindowShowsItsPartAndTakesClicksThere)
{
    ViewFixture f;
    CScreenNetwork* network = f.Network(0);
    CGraphBlock* constant = nullptr;
    for (CGraphBlock* block : network->GetBlockList()->Items())
        if (dynamic_cast<CGraphConst*>(block) && block->GetText() == L"T#5s")
            constant = block;
    ASSERT_NE(constant, nullptr);
    network->SetGridSize(network->GetGridSize().cx, 5000);
    constant->MoveTo(30, 4990);
    constant->Relayout(network);
    f.view->UpdateScrollSizes();
    f.view->ArrangeNetworks();
    ASSERT_GT(network->GetPixelSize().cy, 45000);
    const wxSize client = f.view->GetCanvas()->GetClientSize();
    f.view->GetCanvas()->ScrollTo(0, 1 << 20);
    f.view->ArrangeNetworks();
    f.Pump();
    CNetworkGrid* grid = network->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(network->IsOnScreen());
    EXPECT_LE(grid->GetClientSize().y, client.y);
    const qe::CRect area = grid->VisibleArea();
    EXPECT_GT(area.top, 45000 - client.y);
    EXPECT_GE(area.bottom, f.Client(0, 4995).y);
    EXPECT_EQ(grid->GetOrigin().y, area.top);
    // Points go both ways through the offset window.
    const qe::CRect box = constant->HitWindow().GetRectInPane();
    ASSERT_GT(box.top, 45000);
    const qe::CPoint at = box.CenterPoint();
    EXPECT_EQ(grid->ScreenToClient(grid->ClientToScreen(at)), at);
    EXPECT_EQ(grid->HitBlockAt(at), constant);
    // Drawn: the constant's box holds ink on the screen where its window shows it.
    const qe::PixelImage shot = qetest::Screenshot(grid);
    ASSERT_GT(shot.width, 0);
    const wxPoint topLeft = grid->ToWindow({box.left, box.top});
    const std::uint32_t background = shot.At(2, 2);
    int ink = 0;
    for (int y = std::max(0, topLeft.y); y < std::min(shot.height, topLeft.y + box.Height()); ++y)
        for (int x = std::max(0, topLeft.x); x < std::min(shot.width, topLeft.x + box.Width()); ++x)
            ink += shot.At(x, y) != background ? 1 : 0;
    EXPECT_GT(ink, 20) << "the constant at the network's end is drawn";
    // A click there (the window's own pixel) selects it.
    f.engine->ClearSelection();
    const wxPoint window = grid->ToWindow(at);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent click(type);
        click.SetPosition(window);
        click.m_leftDown = type == wxEVT_LEFT_DOWN;
        click.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(click);
    }
    f.Pump();
    EXPECT_TRUE(constant->IsSelected());
}

namespace {
CGraphBlock* BlockWithText(CScreenNetwork* network, int type, const std::wstring& text)
{
    for (CGraphBlock* block : network->GetBlockList()->Items())
        if (block->GetType() == type && block->GetText() == text)
            return block;
    return nullptr;
}
} // namespace

// Paste placement: Paste with copied objects waits for a click; Escape leaves it without pasting; the next
// click on a grid places the objects there (numbered on from the network's highest) and the mode before
// returns. The engine pastes through a scratch network without windows.
TEST(GraphViewInteraction, PastePlacement)
{
    ViewFixture f;
    CScreenNetwork* network = f.Network(1);
    CGraphBlock* variable = BlockWithText(f.Network(0), FBDOBJ_VARIABLE, L"start");
    ASSERT_NE(variable, nullptr);
    f.engine->ClearSelection();
    f.engine->AddToSelection(variable);
    ASSERT_TRUE(f.engine->CopySelection(false));
    f.engine->ClearSelection();
    const int before = network->GetBlockList()->GetSize();
    ASSERT_EQ(BlockWithText(network, FBDOBJ_VARIABLE, L"start"), nullptr);

    ASSERT_TRUE(f.view->Paste());
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_PASTE);
    EXPECT_FALSE(f.view->Paste()); // already placing
    EXPECT_TRUE(f.view->OnEscape());
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_EQ(network->GetBlockList()->GetSize(), before);
    EXPECT_FALSE(f.doc->IsModified());

    // In connection mode: placement, then the click, then connection mode again.
    f.view->SetConnectMode();
    ASSERT_TRUE(f.view->Paste());
    f.view->OnGridLButtonDown(network, f.Grid(1), f.Screen(1, 20, 4));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_CONNECT);
    ASSERT_EQ(network->GetBlockList()->GetSize(), before + 1);
    CGraphBlock* pasted = BlockWithText(network, FBDOBJ_VARIABLE, L"start");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetGridPos().y, 4);
    EXPECT_GE(pasted->GetGridPos().x, 20);
    // Numbered above the network's own ("V:0" and "R:1").
    EXPECT_EQ(pasted->GetNumber(), 2);
    EXPECT_TRUE(f.doc->IsModified());
    // A right click during placement cancels it without a menu.
    f.view->SetEditMode();
    ASSERT_TRUE(f.view->Paste());
    f.view->OnGridRButtonDown(network, f.Grid(1), f.Client(5, 5));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_EQ(network->GetBlockList()->GetSize(), before + 1);
    // A read-only document takes no paste.
    f.doc->SetReadOnly(true);
    EXPECT_FALSE(f.view->Paste());
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    f.doc->SetReadOnly(false);
    qe::Clipboard::Process().Empty();
}

// A copied network pastes at once as a new network at the end, numbered on; the document is modified.
TEST(GraphViewInteraction, PasteOfACopiedNetwork)
{
    ViewFixture f;
    const int count = f.engine->GetNetworkCount();
    ASSERT_TRUE(f.doc->CopyNetwork(f.Network(1), false));
    ASSERT_TRUE(f.view->Paste());
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    ASSERT_EQ(f.engine->GetNetworkCount(), count + 1);
    CScreenNetwork* last = f.Network(count);
    EXPECT_EQ(last->GetNumber(), count + 1);
    EXPECT_NE(BlockWithText(last, FBDOBJ_RETURN, L"RETURN"), nullptr);
    EXPECT_TRUE(f.doc->IsModified());
    qe::Clipboard::Process().Empty();
}

// After a load every block keeps the number its model identity gave it: the call blocks are found by their
// identities with the network number first ("1$O:2"), the boxes carry theirs on their pins ("K:5").
TEST(GraphViewInteraction, LoadedBlocksKeepTheirIdentities)
{
    ViewFixture f;
    CGraphBlock* add = f.engine->FindBlockByIdentity(L"1$O:2");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetText(), L"ADD");
    ASSERT_NE(f.engine->FindBlockByIdentity(L"1$F:1"), nullptr);
    EXPECT_EQ(f.engine->FindBlockByIdentity(L"1$F:1")->GetText(), L"LIMIT");
    EXPECT_NE(f.engine->FindBlockByIdentity(L"1$FB:T1"), nullptr);
    // Boxes have no block identity of their own.
    EXPECT_EQ(f.engine->FindBlockByIdentity(L"K:5"), nullptr);
    CGraphBlock* time = BlockWithText(f.Network(0), FBDOBJ_CONST, L"T#5s");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumber(), 5);
    ASSERT_GT(time->GetPinCount(), 0);
    EXPECT_EQ(time->GetPin(0)->GetIdentity(), L"K:5");
    for (const auto& [text, number] : {std::pair{L"start", 3}, {L"done", 4}, {L"r", 13}, {L"a", 10}}) {
        CGraphBlock* box = BlockWithText(f.Network(0), FBDOBJ_VARIABLE, text);
        ASSERT_NE(box, nullptr) << text;
        EXPECT_EQ(box->GetNumber(), number) << text;
    }
    EXPECT_EQ(BlockWithText(f.Network(1), FBDOBJ_VARIABLE, L"done")->GetNumber(), 0);
}

// The grid's context menu shows the items the view answers, with the mode ticked; a chosen item runs.
TEST(GraphViewInteraction, ViewCommandsAnswerTheirUpdates)
{
    ViewFixture f;
    auto update = [&](int id, bool& enabled, bool& checked) {
        wxUpdateUIEvent event(id);
        if (!f.view->ProcessEventLocally(event))
            return false;
        enabled = !event.GetSetEnabled() || event.GetEnabled();
        checked = event.GetSetChecked() && event.GetChecked();
        return true;
    };
    bool enabled = false, checked = false;
    ASSERT_TRUE(update(32788, enabled, checked));
    EXPECT_TRUE(enabled && checked);
    ASSERT_TRUE(update(32843, enabled, checked));
    EXPECT_TRUE(enabled && !checked);
    wxCommandEvent watch(wxEVT_MENU, 32843);
    EXPECT_TRUE(f.view->ProcessEventLocally(watch));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_WATCH);
    ASSERT_TRUE(update(32843, enabled, checked));
    EXPECT_TRUE(checked);
    // Nothing copied: Paste is greyed.
    qe::Clipboard::Process().Empty();
    ASSERT_TRUE(update(57637, enabled, checked));
    EXPECT_FALSE(enabled);
    // A new network after the current one from the header's menu command.
    const int count = f.engine->GetNetworkCount();
    CScreenNetwork* second = f.Network(1);
    f.doc->SetActiveNetwork(f.Network(0));
    wxCommandEvent after(wxEVT_MENU, 32864);
    EXPECT_TRUE(f.view->ProcessEventLocally(after));
    ASSERT_EQ(f.engine->GetNetworkCount(), count + 1);
    EXPECT_NE(f.Network(1), second);
    EXPECT_EQ(f.Network(1)->GetNumber(), 2);
    EXPECT_EQ(second->GetNumber(), 3);
    EXPECT_EQ(f.Network(2), second);
}

// The view's own cursors: connection mode (140, 213 over a connectable point), paste placement (339), watch
// mode (343, 344 over a pin) are pictures of ours, each its own.
TEST(GraphViewInteraction, ModeCursorsAreOurOwn)
{
    ViewFixture f;
    const int all[] = {graphcursor::kConnect, graphcursor::kConnectPoint, graphcursor::kPaste, graphcursor::kWatch,
                       graphcursor::kWatchPin};
    for (int a : all) {
        EXPECT_TRUE(graphcursor::Get(a).IsOk()) << a;
        EXPECT_FALSE(graphcursor::Get(a).IsSameAs(wxCursor(wxCURSOR_ARROW))) << a;
        EXPECT_TRUE(graphcursor::Get(a).IsSameAs(graphcursor::Get(a))) << a; // made once
        for (int b : all)
            if (a != b)
                EXPECT_FALSE(graphcursor::Get(a).IsSameAs(graphcursor::Get(b))) << a << " " << b;
    }
    EXPECT_EQ(graphcursor::HotSpot(graphcursor::kWatch), wxPoint(9, 9));
    CScreenNetwork* network = f.Network(0);
    CNetworkGrid* grid = f.Grid(0);
    f.view->SetConnectMode();
    // A free point far right of the blocks, then T1's unwired output ET (17, 4).
    ASSERT_TRUE(f.view->SetGridCursor(network, grid, f.Client(55, 20)));
    EXPECT_TRUE(grid->GetCursor().IsSameAs(graphcursor::Get(graphcursor::kConnect)));
    ASSERT_TRUE(f.view->SetGridCursor(network, grid, f.Client(17, 4)));
    EXPECT_TRUE(grid->GetCursor().IsSameAs(graphcursor::Get(graphcursor::kConnectPoint)));
    f.view->SetWatchMode();
    ASSERT_TRUE(f.view->SetGridCursor(network, grid, f.Client(55, 20)));
    EXPECT_TRUE(grid->GetCursor().IsSameAs(graphcursor::Get(graphcursor::kWatch)));
    CGraphBlock* add = f.engine->FindBlockByIdentity(L"1$O:2");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(f.view->SetObjectCursor(add, add->GetPin(0)), 1);
    EXPECT_TRUE(grid->GetCursor().IsSameAs(graphcursor::Get(graphcursor::kWatchPin)));
}

// Driven as a user: a right click on a free point of a grid shows the "GRID" menu beside the click (the
// screenshot is kept as grid-menu.png in TMPDIR); Down to its third item and Enter set watch mode.
namespace {
// The program's command ids lie above the range wx's menus check for (its application ignores that check).
void IgnoreMenuIdCheck(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (!cond.Contains("itemid < 0x7fff"))
        std::fprintf(stderr, "wx check failed: %s(%d) %s: %s %s\n", file.utf8_str().data(), line,
                     func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}
} // namespace

TEST(GraphViewInteraction, GridContextMenuByMouseAndKeys)
{
    const wxAssertHandler_t previous = wxSetAssertHandler(&IgnoreMenuIdCheck);
    struct Restore {
        wxAssertHandler_t handler;
        ~Restore() { wxSetAssertHandler(handler); }
    } restore{previous};
    ViewFixture f;
    f.frame->Raise();
    f.Pump();
    const qe::CPoint at = f.Grid(0)->ClientToScreen(f.Client(50, 20));
    qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
    f.Pump();
    const qe::PixelImage before = qetest::RootShot();
    ASSERT_FALSE(before.pixels.empty());
    // The menu covers the grid below and right of the click (its white background over the white grid: its
    // texts and frame are what differ).
    auto changed = [&](const qe::PixelImage& screen) {
        std::size_t n = 0;
        if (screen.pixels.empty())
            return n;
        for (int y = at.y + 8; y < at.y + 60 && y < 1024; ++y)
            for (int x = at.x + 8; x < at.x + 100 && x < 1280; ++x)
                n += screen.At(x, y) != before.At(x, y);
        return n;
    };
    qe::PixelImage withMenu;
    EXPECT_TRUE(qetest::WhileMenuOpen("click 3", [&] {
        withMenu = qetest::RootShotUntil([&](const qe::PixelImage& screen) { return changed(screen) > 300u; });
        qetest::Run("xdotool key Down Down Down Return");
    }));
    qetest::PumpUntil([&] { return f.view->GetMode() == GRAPHVIEW_WATCH; });
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_WATCH);
    ASSERT_FALSE(withMenu.pixels.empty());
    EXPECT_GT(changed(withMenu), 300u) << "no menu beside the click";
}
