/*
 * Routes mouse and edit events of one block's area. Create binds block, pane and owner, and
 * MoveWindow sets the rectangle whose top-left corner is the origin for converting between block,
 * pane and screen points. Button events inside the block's body go to the owner; presses and
 * releases outside it go back to the pane, shifted into its coordinates. Edit messages act on the
 * block itself and then redraw the pane.
 */
#include "Dravonix/graph/GraphHitWnd.h"

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphIntf.h"
#include "QeBase/ProgramError.h"

namespace {
constexpr const char* kSource = "GraphHitWnd";

// Blocks of one pin: the cursor over the body always names that pin.
bool IsOnePinBlock(int type)
{
    return type == FBDOBJ_VARIABLE || type == FBDOBJ_CONST || type == FBDOBJ_RETURN || type == FBDOBJ_JUMP ||
           type == FBDOBJ_EXPRESSION;
}
} // namespace

bool CGraphHitWnd::Create(CGraphPaneIntf* pane, CGraphBlock* block, CGraphViewIntf* owner)
{
    if (!block || !pane) {
        ProgramError(kSource, __LINE__, L"hit window without block or pane");
        return false;
    }
    m_owner = owner;
    m_block = block;
    m_pane = pane;
    m_rect = block->GetWindowRect();
    return true;
}

void CGraphHitWnd::Destroy()
{
    // Clearing the pane alone makes IsCreated false; owner and block keep their values until the
    // next Create.
    m_pane = nullptr;
    m_rect = {};
}

void CGraphHitWnd::MoveWindow(int x, int y, int width, int height)
{
    // The rectangle stores edges, not a size: x 40 and width 30 give left 40 and right 70.
    m_rect = qe::CRect(x, y, x + width, y + height);
}

qe::CPoint CGraphHitWnd::BlockToScreen(qe::CPoint point) const
{
    const qe::CPoint client = BlockToPane(point);
    // Without a pane the result stays in pane pixels.
    return m_pane ? m_pane->ClientToScreen(client) : client;
}

qe::CPoint CGraphHitWnd::ScreenToBlock(qe::CPoint screen) const
{
    return PaneToBlock(m_pane ? m_pane->ScreenToClient(screen) : screen);
}

bool CGraphHitWnd::Ready(int line) const
{
    // The handlers pass their own line, so the report points at the event that arrived too early
    // or after Destroy.
    if (!m_owner || !m_block || !m_pane) {
        ProgramError(kSource, line, L"hit window without owner interface, block or pane");
        return false;
    }
    return true;
}

void CGraphHitWnd::OnLButtonDown(unsigned flags, qe::CPoint point)
{
    if (!Ready(__LINE__))
        return;
    if (!m_block->IsPointInBody(point.x, point.y)) {
        m_pane->SendLButtonDown(flags, BlockToPane(point));
        return;
    }
    const qe::CSize offset = m_block->PointToGridOffset(point.x, point.y);
    // After a press m_lastPoint holds the block's grid offset for the point; a release or double
    // click stores the point itself, a context menu the screen point.
    m_lastPoint = {offset.cx, offset.cy};
    m_owner->OnBlockLButtonDown(m_block, point);
    m_block->SetCurrentPin(m_block->PinFromPoint(point.x, point.y));
}

void CGraphHitWnd::OnLButtonUp(unsigned flags, qe::CPoint point)
{
    if (!Ready(__LINE__))
        return;
    if (!m_block->IsPointInBody(point.x, point.y)) {
        m_pane->SendLButtonUp(flags, BlockToPane(point));
        return;
    }
    m_lastPoint = point;
    m_owner->OnBlockLButtonUp(m_block, BlockToScreen(point));
}

void CGraphHitWnd::OnLButtonDblClk(unsigned, qe::CPoint point)
{
    if (!Ready(__LINE__) || !m_block->IsPointInBody(point.x, point.y))
        return;
    m_lastPoint = point;
    m_owner->OnBlockLButtonDblClk(m_block, point);
}

void CGraphHitWnd::OnContextMenu(qe::CPoint screen)
{
    if (!Ready(__LINE__))
        return;
    m_lastPoint = screen;
    m_owner->OnBlockContextMenu(m_block, screen);
}

void CGraphHitWnd::OnMouseMove(unsigned, qe::CPoint point)
{
    if (!Ready(__LINE__))
        return;
    if (m_block->IsPointInBody(point.x, point.y))
        m_owner->ShowObjectTip(m_block, BlockToScreen(point));
}

bool CGraphHitWnd::OnSetCursor(qe::CPoint cursorScreen)
{
    // Checked without Ready, so a cursor query on an unbound window answers false and reports
    // nothing.
    if (!m_owner || !m_block)
        return false;
    if (!m_pane)
        return false;
    const qe::CPoint point = ScreenToBlock(cursorScreen);
    if (!m_block->IsPointInBody(point.x, point.y))
        return false;
    CGraphPin* pin = IsOnePinBlock(m_block->GetType()) ? m_block->GetPin(0) : m_block->PinFromPoint(point.x, point.y);
    return m_owner->OnBlockSetCursor(m_block, pin) == 1;
}

long CGraphHitWnd::OnEditCommit()
{
    if (!Ready(__LINE__))
        return 0;
    // When CommitEdit answers false, the edit is not ended here and the pane is not redrawn.
    if (m_block->CommitEdit()) {
        m_block->EditInPlace(false);
        m_pane->Invalidate(true);
    }
    return 0;
}

long CGraphHitWnd::OnEditEnd(int argument)
{
    if (!Ready(__LINE__))
        return 0;
    // Only 1 cancels; a lost focus (0) changes nothing here.
    if (argument == 1) {
        m_block->EditInPlace(false);
        m_block->CancelEdit();
        m_pane->Invalidate(true);
    }
    return 0;
}
