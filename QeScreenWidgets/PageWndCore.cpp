/*
 * Keeps the objects of one page and runs their editing: selection, pointer and key gestures,
 * painting and clipboard. Repaint, capture and focus requests go to an optional host; clicks,
 * deletions and changes go to an optional view interface, which can refuse a deletion or take over
 * a click. Objects reach the document through a proxy that answers grid questions itself.
 * OnLButtonDown arms a band, a drag or a resize, FollowPointer changes the objects while the mouse
 * moves, and OnLButtonUp ends the gesture and reports it. Mouse points divided by the grid give
 * page units, the units of object positions.
 */
#include "QeScreenWidgets/PageWndCore.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeBase/System.h"
#include "QeBase/XmlDocument.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeScreenWidgets/PageObjSelectable.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
// Name of the temporary page that carries copied objects. CopyText gives it to the page and then
// passes it to AddPageObj to say where each copy goes, so both uses must stay the same.
constexpr const wchar_t* kClipPage = L"$CLP_PAGE$";
// Shared by all page windows and not owned here. It stays null until SetMainWindow is called, and
// DeleteSelectedObjs checks it before sending.
qe::MessageTarget* g_mainWindow = nullptr;

bool KeyDown(int key)
{
    return CSystem::IsKeyPressed(key);
}
} // namespace

// Zero means that no message has been chosen, and DeleteSelectedObjs then sends nothing.
UINT CPageWndCore::s_mainWndSelectPageMsgID = 0;

void CPageWndCore::SetMainWindow(qe::MessageTarget* target)
{
    g_mainWindow = target;
}

// The document's services as the page objects see them: the grid is the window's.
class CPageWndCore::Services : public CPageObjIntf {
public:
    explicit Services(CPageWndCore& core) : m_core(core) {}
    // Read again on every call instead of being stored, so the proxy can be built before Attach,
    // and objects that already hold it see the new services as soon as m_services changes.
    CPageObjIntf* Doc() const { return m_core.m_services; }

    CPageObjFont* GetFont(const wchar_t* name) override { return Doc() ? Doc()->GetFont(name) : nullptr; }
    CPageObjBitmap* GetBitmap(const wchar_t* name) override { return Doc() ? Doc()->GetBitmap(name) : nullptr; }
    CPageImgList* GetImageList(const wchar_t* name) override { return Doc() ? Doc()->GetImageList(name) : nullptr; }
    CPageCodeWnd* GetCurrentPage() override { return Doc() ? Doc()->GetCurrentPage() : nullptr; }
    CPropIntf* GetPropIntf() override { return Doc() ? Doc()->GetPropIntf() : nullptr; }
    bool ResizeChildWnd(const wchar_t* name, int value) override { return Doc() && Doc()->ResizeChildWnd(name, value); }
    bool IsNameUnique(const wchar_t* name) override { return Doc() && Doc()->IsNameUnique(name); }
    bool IsIdUnique(int id) override { return Doc() && Doc()->IsIdUnique(id); }
    bool IsTouchScrSupp() override { return Doc() && Doc()->IsTouchScrSupp(); }
    bool HasJoyPad() override { return Doc() && Doc()->HasJoyPad(); }
    bool UseTransparency() override { return Doc() && Doc()->UseTransparency(); }
    CSize GetScreenDim() override { return Doc() ? Doc()->GetScreenDim() : CSize(); }
    // Answered by the window, not the document, so this works before Attach too, and a change by
    // SetGridDimension is seen at the next call.
    CSize GetGridDimension() override { return m_core.m_grid; }
    CPoint GetNearGridPoint(CPoint point) override { return m_core.GetNearGridPoint(point); }
    void UpdateView(bool modified) override
    {
        if (Doc())
            Doc()->UpdateView(modified);
    }
    void UpdateProperties(CPageObj* object) override
    {
        if (Doc())
            Doc()->UpdateProperties(object);
    }
    COLORREF IsTransparentColor(COLORREF colour, bool* transparent) override
    {
        if (Doc())
            return Doc()->IsTransparentColor(colour, transparent);
        // Without a document no colour counts as transparent, and the colour comes back unchanged.
        // The flag pointer may be null: the painting code below passes null because it wants just
        // the colour.
        if (transparent)
            *transparent = false;
        return colour;
    }
    COLORREF GetTransparentColor() override { return Doc() ? Doc()->GetTransparentColor() : 0; }
    COLORREF GetGridColor() override { return m_core.m_gridColour; }
    CPageObjFont* GetTitleBarFont() override { return Doc() ? Doc()->GetTitleBarFont() : nullptr; }
    COLORREF GetTitleBarColor() override { return Doc() ? Doc()->GetTitleBarColor() : 0; }
    COLORREF GetTitleBarBackColor() override { return Doc() ? Doc()->GetTitleBarBackColor() : 0xFFFFFF; }
    COLORREF GetPageBkgndColor() override { return Doc() ? Doc()->GetPageBkgndColor() : 0; }
    bool BrowseValue(CPageObj* object, const std::wstring& name, std::wstring& value) override
    {
        return Doc() && Doc()->BrowseValue(object, name, value);
    }
    std::wstring SearchResString(const wchar_t* id) override { return Doc() ? Doc()->SearchResString(id) : L""; }
    CPageEnum* FindPagesEnum(const wchar_t* name) override { return Doc() ? Doc()->FindPagesEnum(name) : nullptr; }
    bool IsExplicitNameOfParam(const std::wstring& text) override { return Doc() && Doc()->IsExplicitNameOfParam(text); }
    CPageCodeActionIntf* GetActionIntf() override { return Doc() ? Doc()->GetActionIntf() : nullptr; }
    int GetAppearanceID(const wchar_t* name) override { return Doc() ? Doc()->GetAppearanceID(name) : -1; }
    std::wstring GetAppearanceName(int id) override { return Doc() ? Doc()->GetAppearanceName(id) : L""; }
    int GetCurrLanguage() override { return Doc() ? Doc()->GetCurrLanguage() : -1; }
    std::wstring GetVarType(const std::wstring& name) override { return Doc() ? Doc()->GetVarType(name) : L""; }
    bool GetParamLimits(const std::wstring& name, std::wstring& minimum, std::wstring& maximum,
                        std::wstring& format) override
    {
        return Doc() && Doc()->GetParamLimits(name, minimum, maximum, format);
    }
    CPlcObjList* GetGlobVarsList() override { return Doc() ? Doc()->GetGlobVarsList() : nullptr; }
    CPlcObjList* GetTargetVarsList() override { return Doc() ? Doc()->GetTargetVarsList() : nullptr; }
    CPlcObjList* GetExpoVarsList() override { return Doc() ? Doc()->GetExpoVarsList() : nullptr; }
    CPlcObjList* GetPageLocalVars(CPageCodeObj* page) override { return Doc() ? Doc()->GetPageLocalVars(page) : nullptr; }
    bool NotifyFramesetChanged() override { return Doc() && Doc()->NotifyFramesetChanged(); }
    bool GetSetElemInfo(const std::wstring& name, SetElemInfo& info) override
    {
        return Doc() && Doc()->GetSetElemInfo(name, info);
    }
    std::wstring GetSetElemText(const std::wstring& reference) override
    {
        return Doc() ? Doc()->GetSetElemText(reference) : L"";
    }
    bool GetSetElemLimits(const std::wstring& name, SetElemLimits& limits) override
    {
        return Doc() && Doc()->GetSetElemLimits(name, limits);
    }
    std::wstring GetCustomFormat(const std::wstring& name) override { return Doc() ? Doc()->GetCustomFormat(name) : L""; }
    void SetSelectionOrder(CPageObj* object, int order) override
    {
        if (Doc())
            Doc()->SetSelectionOrder(object, order);
    }

private:
    // A reference is enough because the core owns this proxy through m_proxy. Whoever keeps the
    // proxy pointer must not use it after the core is gone.
    CPageWndCore& m_core;
};

// The kind of page is fixed here for the life of the window. The proxy is given a core that is
// still under construction, which works because its constructor stores the reference and calls
// nothing.
CPageWndCore::CPageWndCore(bool frameset)
    : m_frame(frameset ? std::make_unique<CPageFrameset>() : std::make_unique<CPageFrame>()),
      m_proxy(std::make_unique<Services>(*this))
{
    // The frame gets the address of the list, not a copy, so objects added or removed later are in
    // the list it looks at.
    m_frame->SetChildren(&m_objects);
}

CPageWndCore::~CPageWndCore()
{
    // Done in the destructor body, while the frame and the proxy still exist: the objects hold the
    // proxy pointer they were given in AddObj.
    m_objects.Reset(true);
}

// The services are stored before the frame gets the proxy and recalculates, since its questions
// during RecalculateRect are forwarded to m_services. Objects already in the list are not
// recalculated here.
void CPageWndCore::Attach(CPageEventIntf* events, CPageObjIntf* services)
{
    m_events = events;
    m_services = services;
    m_frame->SetViewInterface(m_proxy.get());
    m_frame->RecalculateRect();
}

// ---- the page's own properties

void CPageWndCore::SetName(const std::wstring& name)
{
    m_frame->SetName(name.c_str());
}
std::wstring CPageWndCore::GetName()
{
    return m_frame->GetName();
}
void CPageWndCore::SetCharDim(int cx, int cy)
{
    m_frame->Properties().SetPropertyValue(L"CharDimX", std::to_wstring(cx).c_str());
    m_frame->Properties().SetPropertyValue(L"CharDimY", std::to_wstring(cy).c_str());
    // A missing CharDimX row is taken as the sign that the table is not there yet, which covers
    // CharDimY as well.
    if (!m_frame->Properties().GetProperty(0, L"CharDimX")) {
        // Before the model's table the frame has no rows: its fields all the same.
        m_frame->SetCharDimDirect(cx, cy);
    }
}
void CPageWndCore::GetCharDim(int& cx, int& cy)
{
    cx = m_frame->GetCharDimX();
    cy = m_frame->GetCharDimY();
}
std::wstring CPageWndCore::GetCurrFontName()
{
    return m_frame->GetFontName();
}
void CPageWndCore::SetBkgndColor(COLORREF colour)
{
    // The colour is written as a signed 32-bit decimal number: 0x00FF0000 becomes "16711680",
    // while a value with the top bit set, such as 0xFFFFFFFF, becomes "-1".
    m_frame->Properties().SetPropertyValue(L"Background color", std::to_wstring(std::int32_t(colour)).c_str());
}
void CPageWndCore::SetDimension(int cx, int cy)
{
    m_frame->SetDimension(cx, cy);
}
void CPageWndCore::SetCodeObjData(CPageCodeObj* page)
{
    m_frame->SetCodeObjData(page);
    // The cached image depends on the page's size, background and character cell, which the new
    // model may change. Paint builds it again when it next needs it.
    m_gridImage.reset();
}
void CPageWndCore::SetPropIntf(CPropIntf* values)
{
    m_frame->SetPropInterface(values);
}
CPoint CPageWndCore::GetWndPosition()
{
    return m_frame->GetPosition();
}

// The smallest rectangle around the page and its objects, so an object that sticks out still
// counts: a page ending at 320 with a control ending at 350 gives a right edge of 350. Without
// objects it is the page's own rectangle.
CRect CPageWndCore::GetWndRect()
{
    CRect r = m_frame->GetRect();
    for (CPageObj* object : m_objects) {
        const CRect c = object->GetControlRect();
        r = CRect(std::min(r.left, c.left), std::min(r.top, c.top), std::max(r.right, c.right),
                  std::max(r.bottom, c.bottom));
    }
    return r;
}

// ---- grid and modes

void CPageWndCore::InvalidateAll()
{
    // A null rectangle asks for the whole window. Without a host nothing is repainted, but the
    // rest of the class goes on working.
    if (m_host)
        m_host->InvalidateRect(nullptr);
}

// Asks for the object's current rectangle, widened by 3 on each side. Code that moves or resizes
// an object calls it before and after the change, so that the old place is repainted as well as
// the new one.
void CPageWndCore::Invalidate(CPageObj* object)
{
    if (m_host && object) {
        CRect r = object->GetRect();
        r.InflateRect(3, 3);
        m_host->InvalidateRect(&r);
    }
}

void CPageWndCore::SetGridDimension(CSize size)
{
    // At least 1 in both directions, because the pointer code divides by these values without
    // checking them.
    m_grid = CSize(std::max(size.cx, 1), std::max(size.cy, 1));
    m_gridImage.reset();
    // The new grid must be stored before this, as the frame and the objects can ask for it through
    // the proxy while they recalculate.
    m_frame->RecalculateRect();
    for (CPageObj* object : m_objects)
        object->RecalculateRect();
    InvalidateAll();
}

void CPageWndCore::ViewGrid(bool show)
{
    m_gridVisible = show;
    m_gridImage.reset();
    InvalidateAll();
}

void CPageWndCore::SetGridColor(COLORREF colour)
{
    m_gridColour = colour;
    InvalidateAll();
}

CSize CPageWndCore::CharDim()
{
    int cx = 0, cy = 0;
    GetCharDim(cx, cy);
    return {cx, cy};
}

// ---- objects

bool CPageWndCore::AddObj(CPageObj* object)
{
    if (!object)
        return false;
    // The proxy comes first, since an object may need fonts, the grid or other services to work
    // out its rectangle. Once in the list the object belongs to the window, which removes it in
    // Reset, DeleteObject or the destructor.
    object->SetViewInterface(m_proxy.get());
    object->RecalculateRect();
    m_objects.push_back(object);
    InvalidateAll();
    return true;
}

void CPageWndCore::Update(bool modified)
{
    for (CPageObj* object : m_objects)
        object->Update();
    m_gridImage.reset();
    InvalidateAll();
    // Without a modification the view hears nothing, and a changed page size stays flagged until
    // the next call that does report one.
    if (!m_events || !modified)
        return;
    if (m_frame->IsDimModified()) {
        // Cleared before the view is told, so that a further Update made from inside
        // OnPageSizeChanged does not report the same change again.
        m_frame->SetModifiedDim(false);
        m_events->OnPageSizeChanged();
    }
    m_events->SetModified(true);
}

void CPageWndCore::UpdateProperties(CPageObj* object)
{
    if (m_events)
        m_events->OnPropertiesChanged(object);
}

void CPageWndCore::UpdatePageCode()
{
    m_frame->UpdateCodeObjData();
    for (CPageObj* object : m_objects)
        object->UpdateCodeObjData();
}

void CPageWndCore::Reset()
{
    // Must come before the list is emptied, because m_grabbed and m_resized may point to objects
    // that are about to go.
    Disarm();
    m_objects.Reset(true);
    InvalidateAll();
}

void CPageWndCore::SelectObject(CPageObj* object, bool add)
{
    if (!add)
        RemoveAllSelections(nullptr);
    m_objects.SelectObject(object, add);
    Invalidate(object);
}

void CPageWndCore::SelectObject(const std::wstring& name, bool add)
{
    // Which object bears the name is not known here, so the whole window is repainted instead of
    // one rectangle.
    m_objects.SelectObject(name, add);
    InvalidateAll();
}

void CPageWndCore::RemoveAllSelections(CPageObj* keep)
{
    // The list can be cleared just as a whole, so an object to keep is remembered, cleared with
    // the others and selected again. One that was not selected before does not become selected
    // through this.
    const bool keepSelected = keep && m_objects.GetSelectedObjs().Contains(keep);
    // The repaint requests come before the clearing, while the selection still tells which objects
    // lose their marks.
    for (CPageObj* object : m_objects.GetSelectedObjs())
        if (object != keep)
            Invalidate(object);
    m_objects.RemoveAllSelections();
    if (keepSelected)
        m_objects.SelectObject(keep, true);
}

void CPageWndCore::MoveObject(CPageObj* object, WORD side, int value)
{
    if (!object)
        return;
    Invalidate(object);
    object->AlignPosition(side, value);
    Invalidate(object);
}

void CPageWndCore::SetObjWidth(CPageObj* object, int width)
{
    if (!object)
        return;
    Invalidate(object);
    if (object->SetWidth(width))
        Invalidate(object);
}

void CPageWndCore::SetObjHeight(CPageObj* object, int height)
{
    if (!object)
        return;
    Invalidate(object);
    if (object->SetHeight(height))
        Invalidate(object);
}

// Shifts an object back into the page: with a page 320 wide, an object 50 wide at 300 goes to 270.
// The shift is added to GetPosition instead of setting the corner directly, because the position
// need not be the top left corner.
void CPageWndCore::NormalizeObjPos(CPageObj* object)
{
    if (!object)
        return;
    const CSize page = m_frame->GetDimension();
    const CSize size = object->GetDimension();
    const int left = object->GetLeftPosX(), top = object->GetTopPosY();
    int x = std::max(left, 0), y = std::max(top, 0);
    if (x + size.cx > page.cx)
        x = page.cx - size.cx;
    if (y + size.cy > page.cy)
        y = page.cy - size.cy;
    const CPoint at = object->GetPosition();
    object->SetPosition(CPoint(at.x + x - left, at.y + y - top));
}

int CPageWndCore::GetLastOrderNum() const
{
    // Starting from 0 means that an empty page gives 0, and negative order numbers do not count.
    int highest = 0;
    for (CPageObj* object : m_objects)
        highest = std::max(highest, object->GetOrder());
    return highest;
}

// Despite the name, this gives the next number to use, one above the highest found: orders 0, 1
// and 4 give 5. Without selectable objects it gives 0, and an order of -1 does not raise it. An
// edit object limits the value reached so far to 255.
int CPageWndCore::GetLastSelOrder() const
{
    int next = 0;
    for (CPageObj* object : m_objects) {
        auto* selectable = dynamic_cast<CPageObjSelectable*>(object);
        if (!selectable)
            continue;
        const int s = selectable->GetSelectionOrder();
        if (s >= next)
            next = s + 1;
        if (object->GetType() == PAGEOBJ_TYPE_EDIT)
            next = std::min(next, 255);
    }
    return next;
}

// Drops a numeric ending from the name and adds a number above every number on the page, whatever
// name it belongs to. With "Button_3" and "Edit_7" on the page, "Button_3" becomes "Button_8". On
// an empty page the number is 0. A name such as "_5" is kept whole as the base, since cutting it
// would leave nothing.
std::wstring CPageWndCore::GetUniqueName(const std::wstring& name) const
{
    auto numeric = [](const std::wstring& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswdigit(c); });
    };
    std::wstring base = name;
    const std::size_t underscore = name.rfind(L'_');
    if (underscore != std::wstring::npos && underscore >= 1 && numeric(name.substr(underscore + 1)))
        base = name.substr(0, underscore);
    long long n = 0;
    for (CPageObj* object : m_objects) {
        const std::wstring other = object->GetName();
        const std::size_t at = other.rfind(L'_');
        // An ending that does not start with a number, or no underscore at all, counts as 0, so as
        // soon as one object exists the result is at least 1.
        const long long k = at == std::wstring::npos ? 0 : std::wcstoll(other.c_str() + at + 1, nullptr, 10);
        if (k >= n)
            n = k + 1;
    }
    return base + L"_" + std::to_wstring(n);
}

// Needs a view, since the view decides whether the object may go; without one nothing is deleted.
// The repaint request and the ending of a gesture on this object both have to happen while the
// object still exists.
bool CPageWndCore::DeleteObject(CPageObj* object, bool reselect)
{
    if (!object || !m_events || !m_events->CanDeleteObj(object))
        return false;
    Invalidate(object);
    if (m_grabbed == object || m_resized == object)
        Disarm();
    // Taken out of the selection before it is deleted: nothing selected is ever a deleted object.
    m_objects.Remove(object, true);
    // Goes through the ordinary button press at the origin, so that selection and the view's
    // OnObjClick follow the deletion. DeleteSelectedObjs passes false to avoid one such press per
    // object.
    if (reselect)
        OnLButtonDown(0, CPoint(0, 0));
    return true;
}

bool CPageWndCore::DeleteSelectedObjs()
{
    if (m_objects.GetSelectedObjsNum() == 0)
        return false;
    // Walks a copy, because DeleteObject takes each object out of the selection and would change
    // the list under the loop. The true result says that there was a selection, not that the view
    // let anything go.
    const std::vector<CPageObj*> selected(m_objects.GetSelectedObjs().begin(), m_objects.GetSelectedObjs().end());
    for (CPageObj* object : selected)
        DeleteObject(object, false);
    // Those the view kept stay on the page, deselected.
    m_objects.RemoveAllSelections();
    InvalidateAll();
    if (g_mainWindow && s_mainWndSelectPageMsgID != 0)
        g_mainWindow->Send(s_mainWndSelectPageMsgID, 0, 0);
    return true;
}

// ---- conversions

CPoint CPageWndCore::GetGridPosFromPt(CPoint point)
{
    // Rounds a point down to the corner of its grid cell. With a grid of 2 and characters 8 wide a
    // cell is 16, so x = 37 gives 37 / 16 * 16 = 32. A cell size of zero gives 0 instead of a
    // division by zero.
    if (!m_services)
        return {};
    const CSize cell = CharDim();
    const int sx = m_grid.cx * cell.cx, sy = m_grid.cy * cell.cy;
    return {sx ? point.x / sx * sx : 0, sy ? point.y / sy * sy : 0};
}

// Turns a mouse point into page units in place, as EndBand needs for choosing objects. Remainders
// are dropped: with a grid of 2, x = 37 becomes 18.
void CPageWndCore::GridPosToWnd(CPoint* point)
{
    if (!point)
        return;
    point->x /= std::max(m_grid.cx, 1);
    point->y /= std::max(m_grid.cy, 1);
}

// Converts to character cells, dropping the remainder, so GridToScreen does not bring back the
// exact point: with 8 wide characters 37 becomes 4 and then 32. A character size of zero leaves
// the coordinate as it is.
void CPageWndCore::ScreenToGrid(CPoint* point)
{
    const CSize cell = CharDim();
    if (!point)
        return;
    if (cell.cx)
        point->x /= cell.cx;
    if (cell.cy)
        point->y /= cell.cy;
}

void CPageWndCore::GridToScreen(CPoint* point)
{
    const CSize cell = CharDim();
    if (!point)
        return;
    point->x *= cell.cx;
    point->y *= cell.cy;
}

CPoint CPageWndCore::GetNearGridPoint(CPoint point)
{
    CSize cell = CharDim();
    cell.cx = cell.cx == 0 ? 1 : cell.cx;
    cell.cy = cell.cy == 0 ? 1 : cell.cy;
    auto snap = [](int v, int c) {
        int q = v / c;
        // From half a cell on, the value goes to the next cell: with c = 8, 11 becomes 8 and 12
        // becomes 16. The test c > 1 is needed because with c = 1 the remainder 0 equals c / 2,
        // and each value would move up by one.
        if (c > 1 && v % c >= c / 2)
            ++q;
        return q * c;
    };
    return {snap(point.x, cell.cx), snap(point.y, cell.cy)};
}

// ---- pointer and keys

PageCursor CPageWndCore::OnSetCursor(CPoint point)
{
    // Besides choosing the cursor this sets m_handle, which OnLButtonDown reads to decide between
    // a resize and a drag. A handle is found just when a single object is selected; with several,
    // the objects can be moved but not resized.
    switch (m_insertMode) {
    case INSERT_NONE: {
        m_handle = 0;
        const CPageObjSelList& selection = m_objects.GetSelectedObjs();
        if (selection.size() == 1) {
            CPageObj* object = selection.front();
            WORD element = 0;
            if (object->IsPointAlongBorder(point, element) && object->IsBordElemResizable(element)) {
                m_handle = element;
                switch (element) {
                case BORDER_TOPLEFT:
                case BORDER_BOTTOMRIGHT:
                    return PageCursor::SizeNWSE;
                case BORDER_TOP:
                case BORDER_BOTTOM:
                    return PageCursor::SizeNS;
                case BORDER_RIGHT:
                case BORDER_LEFT:
                    return PageCursor::SizeWE;
                // Takes the other two corners and also the ends of a line.
                default:
                    return PageCursor::SizeNESW;
                }
            }
            return object->IsPointInObj(point) ? PageCursor::SizeAll : PageCursor::Default;
        }
        for (CPageObj* object : selection)
            if (object->IsPointInObj(point))
                return PageCursor::SizeAll;
        return PageCursor::Default;
    }
    case INSERT_TOOL:
    case INSERT_PASTE:
        m_handle = 0;
        return PageCursor::Cross;
    case INSERT_RESIZE:
        // m_handle is left alone here, since FollowPointer passes it to Resize until the button is
        // released.
        return PageCursor::Unchanged;
    default:
        return PageCursor::Default;
    }
}

// Drops an armed drag or resize and gives back the mouse without telling the view. Moves already
// made are not undone, and a rubber band is left as it is.
void CPageWndCore::Disarm()
{
    m_dragArmed = false;
    m_grabbed = nullptr;
    if (m_resizing || m_insertMode == INSERT_RESIZE) {
        m_resizing = false;
        m_resized = nullptr;
        if (m_insertMode == INSERT_RESIZE)
            m_insertMode = INSERT_NONE;
    }
    if (m_host)
        m_host->ReleaseMouse();
}

void CPageWndCore::CancelPointer()
{
    if (m_band) {
        m_band.reset();
        InvalidateAll();
    }
    // Worked out before the flags below are cleared. Drag and Resize change the objects during the
    // gesture, so a cancelled gesture leaves its changes in place and the view still has to hear
    // of them. Unlike Disarm, this does not release the mouse.
    const bool changed = (m_dragArmed && m_moved) || (m_resizing && m_resizedFlag);
    m_dragArmed = false;
    m_grabbed = nullptr;
    m_resizing = false;
    m_resized = nullptr;
    if (m_insertMode == INSERT_RESIZE)
        m_insertMode = INSERT_NONE;
    m_override = false;
    if (changed && m_events)
        m_events->SetModified(true);
}

void CPageWndCore::OnLButtonDown(UINT flags, CPoint point)
{
    m_override = false;
    const bool control = KeyDown(CSystem::VK_CONTROL), shift = KeyDown(CSystem::VK_SHIFT);
    if (shift && !control) {
        // A rubber band (an object under the point is not grabbed: the band alone follows the mouse).
        RemoveAllSelections(nullptr);
        m_band = std::make_pair(point, point);
        if (m_host)
            m_host->CaptureMouse();
        if (m_host)
            m_host->TakeFocus();
        return;
    }
    // With the control key down a press does nothing but take the focus; OnLButtonUp then adds the
    // object to the selection or removes it.
    if (!control) {
        // Finds the handle again for this very point, as the selection or the objects may have
        // changed since the cursor was last set.
        if (m_insertMode == INSERT_NONE)
            OnSetCursor(point);
        CPageObj* reported = nullptr;
        if (m_handle != 0) {
            if (m_objects.GetSelectedObjsNum() == 1) {
                m_resizing = true;
                m_resized = m_objects.GetSelectedObjs().front();
                m_resizedFlag = false;
                m_insertMode = INSERT_RESIZE;
                reported = m_resized;
                if (m_host)
                    m_host->CaptureMouse();
            }
        } else {
            CPageObj* object = m_objects.GetObjFromPoint(point);
            // While a tool is being placed, an object under the point is not grabbed: the press
            // counts as one on the page, so the new object can be put on top of another.
            if (object && m_insertMode != INSERT_TOOL) {
                // An object that is already selected keeps the whole selection, so that a group
                // can be dragged by one of its members. If it turns out to be a plain click,
                // OnLButtonUp reduces the selection to this object.
                if (!object->IsSelected()) {
                    RemoveAllSelections(nullptr);
                    m_objects.SelectObject(object, true);
                    Invalidate(object);
                }
                m_dragArmed = true;
                m_moved = false;
                m_grabbed = object;
                if (m_host)
                    m_host->CaptureMouse();
                // Distance from the object's corner to the press, in page units. With a grid of 2,
                // a corner at 10 and a press at 27 it is (27 - 20) / 2 = 3. Drag subtracts it, so
                // the object does not jump its corner to the pointer.
                m_grabOffset = CPoint((point.x - object->GetLeftPosX() * m_grid.cx) / m_grid.cx,
                                      (point.y - object->GetTopPosY() * m_grid.cy) / m_grid.cy);
                reported = m_objects.GetSelectedObjsNum() <= 1 ? object : nullptr;
            } else {
                RemoveAllSelections(nullptr);
                reported = m_frame.get();
            }
        }
        if (m_events) {
            CPageObj* answer = m_events->OnObjClick(flags, point.x, point.y, reported);
            // No answer, the page itself or the object just reported lets the gesture go on.
            // Another object sets m_override, which makes OnLButtonUp finish without selecting or
            // moving.
            if (answer && answer != m_frame.get() && answer != reported) {
                // The view took the click (a paste places the pasted object): no drag, no resize follows.
                m_override = true;
                Disarm();
            }
        }
    }
    if (m_host)
        m_host->TakeFocus();
}

void CPageWndCore::Drag(CPoint page)
{
    const CPageObjSelList& selection = m_objects.GetSelectedObjs();
    if (selection.empty())
        return;
    // Measured from where the grabbed object stands now, not from where the drag began, because
    // each motion moves the objects at once. Requires m_grabbed to be set, which FollowPointer
    // checks.
    int dx = page.x - m_grabOffset.x - m_grabbed->GetLeftPosX();
    int dy = page.y - m_grabOffset.y - m_grabbed->GetTopPosY();
    if (dx == 0 && dy == 0)
        return;
    int correctX = 0, correctY = 0;
    for (CPageObj* object : selection) {
        // The snapping of each object is added to dx and dy and carried to the next, so that all
        // move by one common distance. With 8 wide cells and an object at 16, a motion of 3
        // proposes 19, snaps to 16 and leaves dx = 0; a motion of 5 proposes 21, snaps to 24 and
        // makes dx = 8.
        const CPoint proposed(object->GetLeftPosX() + dx, object->GetTopPosY() + dy);
        const CPoint snapped = GetNearGridPoint(proposed);
        dx += snapped.x - proposed.x;
        dy += snapped.y - proposed.y;
        CPoint valid;
        if (!object->ValidateObjMove(snapped, valid) || valid == snapped)
            continue;
        // Keeps the largest step back that an object needs, as a positive amount against the
        // direction of the move. Moving right, a snapped 300 with 280 allowed gives 20, and a dx
        // of 40 then becomes 20 for the whole selection.
        correctX = std::max(correctX, dx < 0 ? valid.x - snapped.x : snapped.x - valid.x);
        correctY = std::max(correctY, dy < 0 ? valid.y - snapped.y : snapped.y - valid.y);
    }
    dx += dx < 0 ? correctX : -correctX;
    dy += dy < 0 ? correctY : -correctY;
    if (dx == 0 && dy == 0)
        return;
    for (CPageObj* object : selection) {
        Invalidate(object);
        object->AlignPosition(BORDER_LEFT, object->GetLeftPosX() + dx);
        object->AlignPosition(BORDER_TOP, object->GetTopPosY() + dy);
        Invalidate(object);
    }
    // Reached just when objects were really shifted. A drag that snaps back to the same place
    // leaves the flag alone, so the release can still count as a click.
    m_moved = true;
}

// Chooses the point handed to Resize. An edge handle follows the mouse along one axis and takes
// the other from the object's corner, so sideways motion has no effect on a top or bottom edge.
// Corners and line ends take the point as it is, except for a check box.
CPoint CPageWndCore::GetPointOfResize(CPageObj* object, WORD handle, CPoint point)
{
    switch (handle) {
    case BORDER_TOP:
    case BORDER_BOTTOM:
        return {object->GetLeftPosX(), point.y};
    case BORDER_RIGHT:
    case BORDER_LEFT:
        return {point.x, object->GetTopPosY()};
    case BORDER_TOPLEFT:
    case BORDER_TOPRIGHT:
    case BORDER_BOTTOMRIGHT:
    case BORDER_BOTTOMLEFT:
    case BORDER_LINE_START:
    case BORDER_LINE_END: {
        if (object->GetType() != PAGEOBJ_TYPE_CHECKBOX)
            return point;
        // A check box follows the diagonal from its top left corner, with the larger of the two
        // distances used for both. A pointer at dx = 10, dy = -14 gives -14 for both; when the
        // sizes are equal, dx is taken.
        const int dx = point.x - object->GetLeftPosX(), dy = point.y - object->GetTopPosY();
        const int d = std::abs(dy) > std::abs(dx) ? dy : dx;
        return {object->GetLeftPosX() + d, object->GetTopPosY() + d};
    }
    default:
        return {};
    }
}

void CPageWndCore::OnMouseMove(UINT, CPoint point)
{
    if (m_band) {
        if (m_host) {
            // The whole window is repainted, since the old outline must vanish as well as the new
            // one appear.
            m_host->InvalidateRect(nullptr);
        }
        m_band->second = point;
        return;
    }
    FollowPointer(point, false);
}

// Takes a mouse point for whichever gesture is armed and does nothing if none is. While the mouse
// moves, any step of a resize counts as one; at the release onlyAChangeCounts is true, so that a
// press and release on a handle without effect remains a plain click.
void CPageWndCore::FollowPointer(CPoint point, bool onlyAChangeCounts)
{
    const CPoint page(point.x / m_grid.cx, point.y / m_grid.cy);
    if (m_dragArmed && m_grabbed && m_objects.GetSelectedObjsNum() > 0) {
        Drag(page);
    } else if (m_resizing && m_resized) {
        const CPoint position = m_resized->GetPosition();
        const CSize size = m_resized->GetDimension();
        Invalidate(m_resized);
        m_resized->Resize(m_handle, GetPointOfResize(m_resized, m_handle, page));
        Invalidate(m_resized);
        // The position is compared as well as the size, because a resize can move the object.
        if (!onlyAChangeCounts || m_resized->GetPosition() != position || m_resized->GetDimension() != size)
            m_resizedFlag = true;
    }
}

std::optional<CRect> CPageWndCore::GetBand() const
{
    if (!m_band)
        return std::nullopt;
    CRect r(m_band->first.x, m_band->first.y, m_band->second.x, m_band->second.y);
    // The band may be drawn in any direction: from (50, 40) to (10, 20) the corners are swapped to
    // give 10, 20, 50, 40.
    r.NormalizeRect();
    return r;
}

// Needs a band to be present. The press has already cleared the earlier selection, so what lies in
// the band becomes the new one.
void CPageWndCore::EndBand(UINT flags, CPoint point)
{
    m_band->second = point;
    const CRect band = *GetBand();
    // Removed after its rectangle has been read and before the repaint, so that Paint no longer
    // draws it.
    m_band.reset();
    CPoint topLeft = band.TopLeft(), bottomRight = band.BottomRight();
    GridPosToWnd(&topLeft);
    GridPosToWnd(&bottomRight);
    const int selected = m_objects.SelectInRectObj(CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y));
    if (selected > 0 || m_host)
        InvalidateAll();
    // Null stands for no particular object, as it does for a click with several objects selected.
    if (m_events)
        m_events->OnObjClick(flags, point.x, point.y, nullptr);
}

// Each way out of OnLButtonUp ends here, so the mouse is given back and m_override does not reach
// the next click.
void CPageWndCore::FinalStep()
{
    m_override = false;
    if (m_host) {
        m_host->ReleaseMouse();
        m_host->TakeFocus();
    }
}

void CPageWndCore::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_band) {
        EndBand(flags, point);
        FinalStep();
        return;
    }
    if (m_override) {
        FinalStep();
        return;
    }
    // The release point ends a move: the last motion reported before it may lie short of it (a quick drag,
    // or motions the window system folded together on a busy machine).
    FollowPointer(point, true);
    const bool control = KeyDown(CSystem::VK_CONTROL);
    auto report = [&](CPageObj* object) {
        if (!m_events)
            return;
        // A click on nothing is reported as one on the page. With several objects selected the
        // view gets null instead of one of them.
        CPageObj* reported = object ? object : m_frame.get();
        m_events->OnObjClick(flags, point.x, point.y, m_objects.GetSelectedObjsNum() <= 1 ? reported : nullptr);
    };
    if (control) {
        // The selection is switched at the release: a selected object is taken out, another is
        // added, and the rest stay as they are.
        CPageObj* object = m_objects.GetObjFromPoint(point);
        if (object) {
            if (object->IsSelected())
                m_objects.RemoveSelection(object);
            else
                m_objects.SelectObject(object, true);
            Invalidate(object);
        }
        report(object);
    } else if (!m_moved && !m_resizedFlag) {
        CPageObj* object = m_objects.GetObjFromPoint(point);
        // Keeps the clicked object if it was selected and drops the others, which is how a click
        // inside a group narrows it to one object. A click on the empty page clears everything.
        RemoveAllSelections(object);
        if (object && !object->IsSelected()) {
            m_objects.SelectObject(object, true);
            Invalidate(object);
        }
        report(object);
    }
    if (m_dragArmed) {
        m_dragArmed = false;
        m_grabbed = nullptr;
        // The view is told once at the end of the gesture, not at each motion, and just when
        // something moved.
        if (m_moved && m_events)
            m_events->SetModified(true);
    } else if (m_resizing) {
        m_resizing = false;
        m_resized = nullptr;
        m_insertMode = INSERT_NONE;
        if (m_resizedFlag && m_events)
            m_events->SetModified(true);
    }
    FinalStep();
}

void CPageWndCore::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_events)
        m_events->OnObjDblClick(flags, point.x, point.y, m_objects.GetObjFromPoint(point));
}

void CPageWndCore::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_DELETE_KEY:
        // Ends a drag or resize first, because its object may be among those deleted.
        Disarm();
        if (DeleteSelectedObjs() && m_events)
            m_events->SetModified(true);
        break;
    case VK_ESCAPE_KEY:
        RemoveAllSelections(nullptr);
        break;
    case VK_LEFT_KEY:
    case VK_UP_KEY:
    case VK_RIGHT_KEY:
    case VK_DOWN_KEY: {
        const CSize cell = CharDim();
        const int dx = key == VK_LEFT_KEY ? -cell.cx : key == VK_RIGHT_KEY ? cell.cx : 0;
        const int dy = key == VK_UP_KEY ? -cell.cy : key == VK_DOWN_KEY ? cell.cy : 0;
        // The view is called inside the loop, so the loop runs over a copy and does not depend on
        // the selection staying the same.
        const std::vector<CPageObj*> selected(m_objects.GetSelectedObjs().begin(), m_objects.GetSelectedObjs().end());
        for (CPageObj* object : selected) {
            Invalidate(object);
            const CPoint at = object->GetPosition();
            object->SetPosition(CPoint(at.x + dx, at.y + dy));
            // Each arrow step is one character cell, pulled back if it leaves the page: with 8
            // wide cells, an object at 3 moved left goes to -5 and ends at 0.
            NormalizeObjPos(object);
            Invalidate(object);
            if (m_events)
                m_events->SetModified(true);
        }
        break;
    }
    default:
        break;
    }
    // The view receives the key in any case, after the handling above, so it sees the page as the
    // key has left it.
    if (m_events)
        m_events->OnKeyDown(key, repeat, flags);
}

// ---- painting

int CPageWndCore::GridStep(int step)
{
    // Widens steps below 4 so that the dots do not run together: 3 becomes 6, 2 becomes 4, and 1
    // becomes 2 and then 6. The result is a multiple of the step, so each dot still lies on a grid
    // position. A step of 0 is returned as it is, without an endless loop.
    for (int factor = 2; step > 0 && step < 4; ++factor)
        step *= factor;
    return step;
}

void CPageWndCore::BuildGridImage(const CRect& page)
{
    const COLORREF back = m_proxy->IsTransparentColor(m_frame->GetBkgndColor(), nullptr);
    const std::uint32_t pixel = qe::PixelOf(back);
    qe::PixelImage image(std::max(page.Width(), 0), std::max(page.Height(), 0), pixel);
    const CSize cell = CharDim();
    const int sx = m_grid.cx * cell.cx, sy = m_grid.cy * cell.cy;
    if (sx > 0 && sy > 0) {
        const int stepX = GridStep(sx), stepY = GridStep(sy);
        // The opposite of the background in its 24 colour bits, so white gets black dots.
        const std::uint32_t dot = ~pixel & 0xFFFFFF;
        for (int y = 0; y < image.height; y += stepY)
            for (int x = 0; x < image.width; x += stepX)
                image.At(x, y) = dot;
    }
    m_gridImage = std::move(image);
}

void CPageWndCore::Paint(CDC& dc, const CRect& client)
{
    const CRect page = m_frame->GetRect();
    if (!m_gridImage)
        BuildGridImage(page);
    // The area around the page is hatched before the page is painted over its own part. The saved
    // state keeps the background mode and colour from reaching the later drawing.
    if (!(client == page)) {
        const int saved = dc.SaveDC();
        dc.SetBkMode(qe::OPAQUE);
        dc.SetBkColor(qe::RGB(248, 248, 254));
        dc.FillRect(client, qe::CBrush::Hatch(qe::HS_DIAGCROSS, qe::RGB(255, 0, 0)));
        dc.RestoreDC(saved);
    }
    if (m_gridVisible && m_gridImage && m_gridImage->width > 0 && m_gridImage->height > 0) {
        qe::CBitmap bitmap;
        bitmap.CreateBitmap(m_gridImage->width, m_gridImage->height);
        *bitmap.Image() = *m_gridImage;
        std::unique_ptr<CDC> source = dc.CreateCompatibleDC();
        qe::CBitmap* old = source->SelectObject(&bitmap);
        dc.BitBlt(page.left, page.top, page.Width(), page.Height(), source.get(), 0, 0, qe::SRCCOPY);
        // The bitmap is taken out of the source before either of them is destroyed at the end of
        // the block.
        source->SelectObject(old);
    } else {
        dc.FillSolidRect(page, m_proxy->IsTransparentColor(m_frame->GetBkgndColor(), nullptr));
    }
    // Order matters: objects go over the grid, and the band goes over the objects.
    Draw(&dc, client);
    if (const std::optional<CRect> band = GetBand())
        dc.DrawFocusRect(*band);
}

void CPageWndCore::PaintPage(CDC& dc)
{
    const CRect page = m_frame->GetRect();
    const int saved = dc.SaveDC();
    // Shifts the drawing so that the page's top left corner lands at 0, 0 of the target.
    dc.SetViewportOrg(-page.left, -page.top);
    dc.FillSolidRect(page, m_proxy->IsTransparentColor(m_frame->GetBkgndColor(), nullptr));
    // Selection is switched off on the objects while they are drawn, so that they appear unmarked
    // and in plain stacking order. The selection list itself is not touched, and the second flag
    // of each object is saved so that it comes back exactly as it was.
    std::vector<std::pair<CPageObj*, bool>> selected;
    for (CPageObj* object : m_objects)
        if (object->IsSelected()) {
            selected.emplace_back(object, object->GetSelectFlag2());
            object->Select(false, false);
        }
    Draw(&dc, page);
    for (const auto& mark : selected)
        mark.first->Select(true, mark.second);
    dc.RestoreDC(saved);
}

void CPageWndCore::Draw(CDC* dc, const CRect&)
{
    if (!dc)
        return;
    m_frame->Draw(dc);
    std::vector<CPageObj*> unselected, selected;
    for (CPageObj* object : m_objects)
        (object->IsSelected() ? selected : unselected).push_back(object);
    // Selected objects are drawn after the others, whatever their stacking order, so they are not
    // hidden while being edited. The stable sort keeps the list order for objects that compare as
    // equal.
    auto byOrder = [](CPageObj* a, CPageObj* b) { return CompareZOrder(a, b) < 0; };
    std::stable_sort(unselected.begin(), unselected.end(), byOrder);
    std::stable_sort(selected.begin(), selected.end(), byOrder);
    for (CPageObj* object : unselected)
        object->Draw(dc);
    for (CPageObj* object : selected)
        object->Draw(dc);
}

// ---- clipboard and drops

std::wstring CPageWndCore::CopyText()
{
    CPageCode project;
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    if (!page)
        return {};
    // Named before any object is added, because AddPageObj is told the page by this name.
    page->m_name = kClipPage;
    project.m_pages.AddTail(page);
    for (CPageObj* object : m_objects.GetSelectedObjs()) {
        CPageCodeObj* model = object->GetCodeObjData();
        CPageCodeObj* copy = model ? model->CreateCopy() : nullptr;
        // One failure gives up the whole copy, so the clipboard does not get part of a selection.
        // A copy that was not added still belongs to this method and is deleted here.
        if (!copy || !project.AddPageObj(kClipPage, L"", copy)) {
            delete copy;
            return {};
        }
    }
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"PRJ_RESOURCES", L"UTF-8");
    root.append_attribute("version") = CPageCode::WriterVersion;
    {
        // ReadPasteText sets the same version while reading, so both directions work with one form
        // of the data.
        CPageCodeVersionScope version(CPageCode::WriterVersion);
        project.SerializeXML(document, root, nullptr);
    }
    return qe::WideFromUtf8(document.SaveToBytes(true, XmlEncoding::Utf8));
}

bool CPageWndCore::Copy()
{
    if (m_objects.GetSelectedObjsNum() == 0)
        return false;
    const std::wstring text = CopyText();
    // Empty text means that CopyText failed; the clipboard is then left as it was.
    return !text.empty() && m_clipboard.CopyDataToClipboard(text.c_str(), qe::CF_UNICODETEXT);
}

bool CPageWndCore::Cut()
{
    if (m_objects.GetSelectedObjsNum() == 0)
        return false;
    // Deleting what did not reach the clipboard would lose it.
    if (!Copy())
        return false;
    return DeleteSelectedObjs();
}

bool CPageWndCore::CanPaste() const
{
    // Asks about the format and not the content, so Paste can still return null when the text is
    // not a copied page.
    return m_clipboard.CanPasteClipboard(qe::CF_UNICODETEXT);
}

CPageCodeObjList* CPageWndCore::ReadPasteText(const std::wstring& text)
{
    // A cheap test that turns away ordinary text before any XML is parsed.
    if (text.find(L"PRJ_RESOURCES") == std::wstring::npos)
        return nullptr;
    CXmlDocument document;
    if (!document.LoadText(text) || !document.DocumentElement())
        return nullptr;
    CPageCodeVersionScope version(CPageCode::WriterVersion);
    CPageCode project;
    if (!project.ParseXML(document, document.DocumentElement(), nullptr, nullptr))
        return nullptr;
    // Just the first page is read, in keeping with CopyText, which writes a single one.
    CPageCodeWnd* page = project.GetPage(0);
    if (!page)
        return nullptr;
    // The controls keep the checks of every page reader; the place they go to checks them again.
    qe::hmi::CheckPageGeometry(*page, 0, 0);
    auto list = std::make_unique<CPageCodeObjList>();
    CPageCodeWndControlIterator controls(*page);
    for (CPageCodeObj* control = controls.GetNextControl(); control; control = controls.GetNextControl()) {
        // The controls belong to the local project, which ends with this method, so the list has
        // to carry copies.
        CPageCodeObj* copy = control->CreateCopy();
        if (!copy) {
            ProgramError("PageWnd", 2513);
            return nullptr;
        }
        list->AddTail(copy);
    }
    // The caller takes over the list. A page without controls gives an empty list, while null
    // means that the text could not be used.
    return list.release();
}

CPageCodeObjList* CPageWndCore::Paste()
{
    if (!m_clipboard.CanPasteClipboard(qe::CF_UNICODETEXT))
        return nullptr;
    return ReadPasteText(m_clipboard.GetDataFromClipboard(qe::CF_UNICODETEXT));
}

int CPageWndCore::CheckData(const qe::DataObject& data)
{
    return m_events && m_events->CanDropData(data) ? 1 : 0;
}

int CPageWndCore::DoDrop(const qe::DataObject& data, CPoint point)
{
    // The point is passed on as it came, not converted to page units. Without a view the answer is
    // 0, as in CheckData.
    return m_events ? m_events->DropData(data, point.x, point.y) : 0;
}

} // namespace skevora
