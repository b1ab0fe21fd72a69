/*
 * Edits and paints an operator page and the frame set around it. SetCodeObjData picks a property
 * table to suit the model, binds it and loads the members; SetPropertyValue checks and limits
 * later edits; UpdateCodeObjData writes the members back. That write sits between two calls to the
 * children, so that they can compare the page before and after. The frame set reuses the page's
 * bindings, title measuring and close box, but takes its size from the screen and is hit only on
 * its four bands. Sizes are kept in grid cells and multiplied by the view's grid for drawing.
 */
#include "QeScreenWidgets/PageFrame.h"

#include <algorithm>
#include <iterator>

#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// Characters a page name may not hold (as a control name).
constexpr std::wstring_view kForbidden =
    L" \\|!\"\u00A3%&/=?'^\u00EC\u00E8\u00E9+*\u00E7\u00F2\u00B0\u00E0\u00A7\u00F9<>#(){};:.,-?@";

// The rows are single constants because the page tables and the frame set's table share them; a
// change here reaches each table that lists the row.
constexpr OBJ_PROP kCharDimX = {1, L"CharDimX", qe::VT_I2, 1, 0, 0, nullptr, 19000};
constexpr OBJ_PROP kCharDimY = {1, L"CharDimY", qe::VT_I2, 1, 0, 0, nullptr, 19001};
constexpr OBJ_PROP kFont = {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002};
constexpr OBJ_PROP kBackground = {1, L"Background color", qe::VT_I4, 8, 0, 0, nullptr, 19003};
constexpr OBJ_PROP kTextColour = {1, L"Text color", qe::VT_I4, 8, 0, 0, nullptr, 19004};
constexpr OBJ_PROP kTitleBar = {1, L"Title bar", qe::VT_BSTR, 4, 0, 0, nullptr, 19005};
constexpr OBJ_PROP kPageBorder = {1, L"Page border", qe::VT_BSTR, 4, 0, 0, nullptr, 19006};
constexpr OBJ_PROP kCaption = {1, L"Caption", qe::VT_BSTR, 64, 0, 0, nullptr, 19007};
constexpr OBJ_PROP kSystemMenu = {1, L"System menu", qe::VT_BSTR, 4, 0, 0, nullptr, 19008};
constexpr OBJ_PROP kAppearance = {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009};
constexpr OBJ_PROP kOnLoad = {2, L"OnLoad", qe::VT_BSTR, 64, 0, 1, nullptr, 19010};
constexpr OBJ_PROP kOnUnload = {2, L"OnUnload", qe::VT_BSTR, 64, 0, 1, nullptr, 19011};
constexpr OBJ_PROP kOnActivate = {2, L"OnActivate", qe::VT_BSTR, 64, 0, 1, nullptr, 19012};
constexpr OBJ_PROP kOnDeactivate = {2, L"OnDeactivate", qe::VT_BSTR, 64, 0, 1, nullptr, 19013};
constexpr OBJ_PROP kOnDraw = {2, L"OnDraw", qe::VT_BSTR, 64, 0, 1, nullptr, 19014};
constexpr OBJ_PROP kOnAfterDraw = {2, L"OnAfterDraw", qe::VT_BSTR, 64, 0, 1, nullptr, 19133};
constexpr OBJ_PROP kOnTimer = {2, L"OnTimer", qe::VT_BSTR, 64, 0, 1, nullptr, 19015};
constexpr OBJ_PROP kDescription = {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016};
constexpr OBJ_PROP kXDim = {1, L"XDim", qe::VT_I2, 1, 0, 0, nullptr, 19019};
constexpr OBJ_PROP kYDim = {1, L"YDim", qe::VT_I2, 1, 0, 0, nullptr, 19020};
constexpr OBJ_PROP kXPos = {1, L"XPos", qe::VT_I2, 1, 0, 0, nullptr, 19017};
constexpr OBJ_PROP kYPos = {1, L"YPos", qe::VT_I2, 1, 0, 0, nullptr, 19018};
constexpr OBJ_PROP kModal = {1, L"Modal", qe::VT_BSTR, 4, 0, 0, nullptr, 19042};
constexpr OBJ_PROP kMsgId = {1, L"Msg ID", qe::VT_I2, 1, 0, 0, nullptr, 19043};

// The common tail of the page tables, 16 rows here and 15 in the joypad form, which leaves out
// "System menu". Both lists must be changed together when a row is added.
#define QE_FRAME_FROM_FONT                                                                                             \
    kFont, kBackground, kTextColour, kTitleBar, kPageBorder, kCaption, kSystemMenu, kAppearance, kOnLoad, kOnUnload,  \
        kOnActivate, kOnDeactivate, kOnDraw, kOnAfterDraw, kOnTimer, kDescription
#define QE_FRAME_FROM_FONT_JOYPAD                                                                                      \
    kFont, kBackground, kTextColour, kTitleBar, kPageBorder, kCaption, kAppearance, kOnLoad, kOnUnload, kOnActivate,  \
        kOnDeactivate, kOnDraw, kOnAfterDraw, kOnTimer, kDescription
// A ordinary, B pop-up, C message page; D, E, F the same without "System menu" (joypad targets).
const OBJ_PROP kTableA[] = {kCharDimX, kCharDimY, QE_FRAME_FROM_FONT};
const OBJ_PROP kTableB[] = {kXDim, kYDim, kXPos, kYPos, kCharDimX, kCharDimY, kModal, QE_FRAME_FROM_FONT};
const OBJ_PROP kTableC[] = {kMsgId, kXDim, kYDim, kXPos, kYPos, kCharDimX, kCharDimY, QE_FRAME_FROM_FONT};
const OBJ_PROP kTableD[] = {kCharDimX, kCharDimY, QE_FRAME_FROM_FONT_JOYPAD};
const OBJ_PROP kTableE[] = {kXDim, kYDim, kXPos, kYPos, kCharDimX, kCharDimY, kModal, QE_FRAME_FROM_FONT_JOYPAD};
const OBJ_PROP kTableF[] = {kMsgId, kXDim, kYDim, kXPos, kYPos, kCharDimX, kCharDimY, QE_FRAME_FROM_FONT_JOYPAD};
#undef QE_FRAME_FROM_FONT
#undef QE_FRAME_FROM_FONT_JOYPAD
// The counts catch a row lost from a list or a macro: the ordinary page has 2 + 16 = 18 rows, the
// pop-up and message pages 7 + 16 = 23, and the joypad forms one fewer.
static_assert(std::size(kTableA) == 18 && std::size(kTableB) == 23 && std::size(kTableC) == 23);
static_assert(std::size(kTableD) == 17 && std::size(kTableE) == 22 && std::size(kTableF) == 22);

// Title bar, caption and system menu have no rows here, yet SetCodeObjData still loads them from
// the model and Draw uses them.
const OBJ_PROP kFramesetTable[] = {
    {1, L"TopDim", qe::VT_I2, 1, 0, 0, nullptr, 19041},
    {1, L"BottomDim", qe::VT_I2, 1, 0, 0, nullptr, 19039},
    {1, L"LeftDim", qe::VT_I2, 1, 0, 0, nullptr, 19040},
    {1, L"RightDim", qe::VT_I2, 1, 0, 0, nullptr, 19038},
    kCharDimX, kCharDimY, kFont, kBackground, kTextColour, kAppearance,
};

// The events of a page, in the order of the frame's fields.
constexpr const wchar_t* kEvents[] = {L"OnLoad", L"OnUnload", L"OnActivate", L"OnDeactivate",
                                      L"OnDraw", L"OnTimer",  L"OnAfterDraw"};

bool Is(const std::wstring& name, const wchar_t* key)
{
    return qe::EqualsNoCase(name, key);
}

// A line with a pen of the width and colour, the last point left out.
void Line(CDC* dc, int x0, int y0, int x1, int y1, int width, COLORREF colour)
{
    qe::CPen pen(qe::PS_SOLID, width, colour);
    qe::CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
    // The pen is a local object and has to leave the device context before it is destroyed at the
    // end of the function.
    dc->SelectObject(old);
}
} // namespace

// ---- the page

CPageFrame::CPageFrame()
{
    // Initialize is not called here, since the table depends on the model and is not known before
    // SetCodeObjData. The size starts at 16, the smallest one SetPropertyValue accepts.
    m_type = PAGEOBJ_TYPE_FRAME;
    m_width = 16;
    m_height = 16;
}

CPageFrame::~CPageFrame() = default;

void CPageFrame::Initialize(long count, const OBJ_PROP* rows)
{
    // One list of bindings serves all the page tables, so it also names properties that a given
    // table lacks, such as "Modal" on a message page. SetCodeObjData runs it again at each
    // assignment.
    CPageObj::Initialize(count, rows);
    Bind(L"Name", &m_name);
    Bind(L"Description", &m_description);
    Bind(L"XDim", &m_width);
    Bind(L"YDim", &m_height);
    Bind(L"XPos", &m_screenX);
    Bind(L"YPos", &m_screenY);
    Bind(L"Msg ID", &m_msgId);
    Bind(L"Modal", &m_modal);
    Bind(L"CharDimX", &m_charDimX);
    Bind(L"CharDimY", &m_charDimY);
    Bind(L"Font", &m_font);
    Bind(L"Background color", &m_backColour);
    Bind(L"Text color", &m_textColour);
    Bind(L"Title bar", &m_titleBar);
    Bind(L"Page border", &m_pageBorder);
    Bind(L"Caption", &m_caption);
    Bind(L"System menu", &m_systemMenu);
    Bind(L"Appearance", &m_appearance);
    Bind(L"OnLoad", &m_onLoad);
    Bind(L"OnUnload", &m_onUnload);
    Bind(L"OnActivate", &m_onActivate);
    Bind(L"OnDeactivate", &m_onDeactivate);
    Bind(L"OnDraw", &m_onDraw);
    Bind(L"OnAfterDraw", &m_onAfterDraw);
    Bind(L"OnTimer", &m_onTimer);
}

std::wstring CPageFrame::GetContextHelpString()
{
    // Page kind 1 covers both pop-up and message pages; a message id other than 0 tells them
    // apart.
    if (m_pageKind != 1)
        return L"PropertiesWndFrame";
    return m_msgId == 0 ? L"PropertiesWndPopUp" : L"PropertiesWndMsg";
}

bool CPageFrame::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageFrame::CanEditProperty(const std::wstring& name)
{
    // The border is a free choice only for a flat page. SetPropertyValue turns it on by itself for
    // appearances 1 and 2.
    return !Is(name, L"Page border") || m_appearance == L"Flat";
}

bool CPageFrame::Accept(const std::wstring& name, const std::wstring& value)
{
    // Writes to the property store directly, past CPageObj::SetPropertyValue. The object and the
    // view are refreshed only if the store takes the value.
    if (!m_props.SetPropertyValue(name.c_str(), value.c_str()))
        return false;
    Update();
    if (m_view)
        m_view->UpdateView(true);
    return true;
}

bool CPageFrame::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    // Without a view the page's own size stands in for the screen, so below a position can only
    // become 0 and a dimension cannot grow.
    const CSize screen = m_view ? m_view->GetScreenDim() : CSize(m_width, m_height);
    if (Is(name, L"Msg ID")) {
        // The id is cut to 16 bits before it is checked, and the reduced number is what gets
        // stored: 70000 becomes 4464.
        const int id = int(std::uint16_t(LeadingInteger(value)));
        // Entering the present id again skips the checks and does not ask the view whether it is
        // unique.
        if (id != m_msgId) {
            // A message page cannot be turned back into a plain page by clearing its id.
            if (m_msgId != 0 && id == 0)
                return false;
            if (!m_view || !m_view->IsIdUnique(id))
                return false;
            // A message page is always modal.
            if (!SetPropertyValue(L"Modal", L"Yes"))
                m_modal = L"Yes";
        }
        return CPageObj::SetPropertyValue(name, std::to_wstring(id));
    }
    if ((Is(name, L"XPos") || Is(name, L"YPos")) && m_pageKind == 1) {
        const bool horizontal = Is(name, L"XPos");
        // The largest position that keeps the page on the screen. With a screen of 320 and a page
        // of 100 the limit is 220, so 300 becomes 220. A page wider than the screen makes the
        // limit negative, and the position becomes 0.
        const long long limit = horizontal ? screen.cx - m_width : screen.cy - m_height;
        long long v = LeadingInteger(value);
        if (v < 0)
            v = 0;
        else if (v >= limit)
            v = limit > 0 ? limit : 0;
        return Accept(name, std::to_wstring(v));
    }
    if (Is(name, L"XDim") || Is(name, L"YDim")) {
        const long long v = LeadingInteger(value);
        // Too small is refused, too large is cut: 15 fails, while 400 on a screen 320 wide is
        // stored as 320.
        if (v < 16)
            return false;
        const long long most = Is(name, L"XDim") ? screen.cx : screen.cy;
        return Accept(name, std::to_wstring(std::min(v, most)));
    }
    if (Is(name, L"CharDimX") || Is(name, L"CharDimY")) {
        if (LeadingInteger(value) < 1)
            return false;
        return CPageObj::SetPropertyValue(name, value);
    }
    if (Is(name, L"Page border")) {
        if (!CanEditProperty(name))
            return false;
        // Turning the border off goes with appearance 0. The direct write to m_props avoids coming
        // back through this method, and UpdateProperties tells the view that a second property has
        // changed.
        if (value == L"No" && m_view) {
            m_props.SetPropertyValue(L"Appearance", m_view->GetAppearanceName(0).c_str());
            m_view->UpdateProperties(this);
        }
        return CPageObj::SetPropertyValue(name, value);
    }
    // The opposite case: appearances 1 and 2 need a border. It is written directly because
    // CanEditProperty refuses "Page border" while the present appearance is not Flat.
    if (Is(name, L"Appearance") && m_view &&
        (value == m_view->GetAppearanceName(1) || value == m_view->GetAppearanceName(2))) {
        m_props.SetPropertyValue(L"Page border", L"Yes");
        m_view->UpdateProperties(this);
    }
    return CPageObj::SetPropertyValue(name, value);
}

bool CPageFrame::CheckName()
{
    // A name that starts with a digit is refused, as is one with a forbidden character: "2Page"
    // and "Page-1" fail here, "Page_1" passes both tests. Without a view no name is accepted.
    if (m_name.empty() || m_name.find_first_of(kForbidden) != std::wstring::npos || std::iswdigit(m_name[0]) ||
        !CheckKeywords(m_name) || m_name == L"Frame set" || !m_view)
        return false;
    CPageCodeWnd* page = m_view->GetCurrentPage();
    // The page's own present name is accepted before the uniqueness question, which is left for
    // new names.
    if (page && page->m_name == m_name)
        return true;
    return m_view->IsNameUnique(m_name.c_str());
}

void CPageFrame::RecalculateRect()
{
    CPageObj::RecalculateRect();
}

void CPageFrame::SetDimension(int cx, int cy)
{
    // An unchanged size must not set m_dimModified or rewrite the model. The minimum of 16 and the
    // screen limit of SetPropertyValue are not applied here, so callers pass a size that already
    // fits.
    if (cx == m_width && cy == m_height)
        return;
    m_width = cx;
    m_height = cy;
    m_dimModified = true;
    RecalculateRect();
    UpdateCodeObjData();
}

const OBJ_PROP* CPageFrame::ChooseTable(long& count, bool messagePage, bool popUp)
{
    const bool joypad = m_view && m_view->HasJoyPad();
    // The message test comes first, so a message page whose window mode is 1 gets the message
    // table and not the pop-up's. The count and the returned pointer belong together and are
    // chosen by the same conditions.
    if (messagePage) {
        count = joypad ? long(std::size(kTableF)) : long(std::size(kTableC));
        return joypad ? kTableF : kTableC;
    }
    if (popUp) {
        count = joypad ? long(std::size(kTableE)) : long(std::size(kTableB));
        return joypad ? kTableE : kTableB;
    }
    count = joypad ? long(std::size(kTableD)) : long(std::size(kTableA));
    return joypad ? kTableD : kTableA;
}

void CPageFrame::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* page = dynamic_cast<CPageCodeWnd*>(model);
    if (!page || model->m_kind != PAGEOBJ_WND)
        return;
    // Chosen by the model every time: an undo reloads a pop-up or message page through a second assignment.
    long count = 0;
    const OBJ_PROP* table = ChooseTable(count, page->m_messageId != 0, page->m_windowMode == 1);
    Initialize(count, table);
    // The property interface is attached once, while the table above is set up at each assignment.
    if (m_firstAssignment) {
        if (m_view)
            SetPropInterface(m_view->GetPropIntf());
        m_firstAssignment = false;
    }
    // A page that already has a name keeps it when a model is assigned again.
    if (m_name.empty())
        m_name = page->m_name;
    m_font = page->m_font;
    // A model without a font name takes the name of the font the view offers. If there is no view
    // or no such font, the name stays empty.
    if (m_font.empty() && m_view)
        if (CPageObjFont* font = m_view->GetFont(L""))
            m_font = font->GetName();
    m_backColour = page->m_backColour;
    m_textColour = page->m_colour;
    m_msgId = page->m_messageId;
    m_charDimX = page->m_charGridWidth;
    m_charDimY = page->m_charGridHeight;
    m_screenX = page->m_x;
    m_screenY = page->m_y;
    m_titleBar = page->m_titleBar;
    m_pageBorder = page->m_border;
    m_caption = page->m_caption;
    m_systemMenu = page->m_sysMenu;
    m_appearance = page->m_style;
    m_pageKind = page->m_windowMode;
    m_modal = page->m_modal;
    m_order = page->m_zOrder;
    m_description = page->m_description;
    // A size below 16 in the model is ignored and the member keeps its value, which is 16 for a
    // new object.
    if (page->m_width >= 16)
        m_width = page->m_width;
    if (page->m_height >= 16)
        m_height = page->m_height;
    // The pointers must stand in the order of kEvents, where OnTimer comes before OnAfterDraw, and
    // there must be as many of them: the loop uses one index for both arrays.
    std::wstring* events[] = {&m_onLoad, &m_onUnload, &m_onActivate, &m_onDeactivate, &m_onDraw, &m_onTimer, &m_onAfterDraw};
    for (std::size_t i = 0; i < std::size(kEvents); ++i)
        *events[i] = page->GetEventCode(kEvents[i]);
    RecalculateRect();
}

void CPageFrame::NotifyChildren(bool before)
{
    // A page may have no child list at all, and then there is nobody to tell.
    if (!m_children)
        return;
    for (CPageObj* child : *m_children) {
        if (before)
            child->PreParentChangeProperty(this);
        else
            child->ParentChangeProperty(this);
    }
}

void CPageFrame::UpdateCodeObjData()
{
    auto* page = dynamic_cast<CPageCodeWnd*>(m_model);
    if (!page || m_model->m_kind != PAGEOBJ_WND)
        return;
    // The children are told while the model still holds the old values. An edit box remembers its
    // parent at this point, so moving the call below the assignments would leave it nothing to
    // compare with.
    NotifyChildren(true);
    page->m_name = m_name;
    page->m_font = m_font;
    page->m_backColour = m_backColour;
    page->m_colour = m_textColour;
    page->m_messageId = m_msgId;
    page->m_charGridWidth = m_charDimX;
    page->m_charGridHeight = m_charDimY;
    page->m_titleBar = m_titleBar;
    page->m_border = m_pageBorder;
    page->m_caption = m_caption;
    page->m_sysMenu = m_systemMenu;
    page->m_style = m_appearance;
    page->m_windowMode = m_pageKind;
    page->m_modal = m_modal;
    page->m_zOrder = m_order;
    page->m_description = m_description;
    // Size and position go as a group: one difference writes all four and sets m_dimModified.
    // Equal values leave the flag as it was, so a mark set earlier survives.
    if (page->m_width != m_width || page->m_height != m_height || page->m_x != m_screenX || page->m_y != m_screenY) {
        m_dimModified = true;
        page->m_width = m_width;
        page->m_height = m_height;
        page->m_x = m_screenX;
        page->m_y = m_screenY;
    }
    const std::wstring* events[] = {&m_onLoad, &m_onUnload, &m_onActivate, &m_onDeactivate, &m_onDraw, &m_onTimer, &m_onAfterDraw};
    for (std::size_t i = 0; i < std::size(kEvents); ++i)
        WriteEventCode(*page, kEvents[i], *events[i]);
    // By now the model is complete, and children that followed the old colours can take the new
    // ones.
    NotifyChildren(false);
}

int CPageFrame::TitleHeight(CSize grid, int margin)
{
    if (m_titleBar == L"No")
        return 0;
    // The height is the font's plus a margin above and below, in grid cells. A font 8 high with
    // margin 5 and a grid of 2 gives 16 + 20 = 36 pixels. Without a title font 32 cells are used.
    CPageObjFont* font = m_view ? m_view->GetTitleBarFont() : nullptr;
    if (!font)
        return 32 * grid.cy;
    return font->GetCharDim().second * grid.cy + 2 * margin * grid.cy;
}

std::wstring CPageFrame::CaptionText()
{
    // The caption may be the name of a string resource. If the search finds a text, that is shown;
    // otherwise the caption is used as it is written.
    const std::wstring resource = m_view ? m_view->SearchResString(m_caption.c_str()) : std::wstring();
    return resource.empty() ? m_caption : resource;
}

void CPageFrame::DrawCaption(CDC* dc, int x, int y, CSize grid)
{
    // The view is used without a test, so callers must have checked it, as both Draw methods do.
    CPageObjFont* font = m_view->GetTitleBarFont();
    if (!font)
        return;
    const COLORREF text = m_view->GetTitleBarColor(), back = m_view->GetTitleBarBackColor();
    for (wchar_t c : CaptionText()) {
        // Control characters are skipped, as are codes beyond 16 bits, which the cast for the
        // glyph lookup would turn into another character.
        if (c <= 31 || c > 0xFFFF)
            continue;
        if (const CDrawMatrix* glyph = font->GetMatrix(std::uint16_t(c))) {
            draw::DrawGlyphCells(dc, glyph, x, y, grid.cx, grid.cy, back, text, false);
            // Only a drawn glyph moves the position, so a character missing from the font leaves
            // no gap. A glyph 6 wide on a grid of 2 moves it by 12 pixels.
            x += glyph->m_width * grid.cx;
        }
    }
}

void CPageFrame::DrawCloseBox(CDC* dc, const CRect& box, int ringX, int ringY, int penWidth)
{
    dc->FillSolidRect(box, draw::kLightGrey);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    Line(dc, l, b, r, b, 1, draw::kDarkGrey);
    // Line leaves out its last point, so this one runs to b + 1 to fill the bottom right corner.
    // The line at the black outer ring's right edge does the same.
    Line(dc, r, t, r, b + 1, 1, draw::kDarkGrey);
    Line(dc, l, t, r, t, 1, draw::kWhite);
    Line(dc, l, t, l, b, 1, draw::kWhite);
    Line(dc, l - ringX, b + ringY, r + ringX, b + ringY, 1, draw::kBlack);
    Line(dc, r + ringX, t - ringY, r + ringX, b + ringY + 1, 1, draw::kBlack);
    Line(dc, l - ringX, t - ringY, r + ringX, t - ringY, 1, draw::kLightGrey);
    Line(dc, l - ringX, t - ringY, l - ringX, b + ringY, 1, draw::kLightGrey);
    // The cross stays a fifth of the box width away from the edges, 4 pixels for a box of 20, and
    // is drawn last so that it lies on the grey face.
    const int inset = box.Width() / 5;
    Line(dc, l + inset, t + inset, r - inset, b - inset, penWidth, draw::kBlack);
    Line(dc, r - inset, t + inset, l + inset, b - inset, penWidth, draw::kBlack);
}

void CPageFrame::DrawBorder(CDC* dc, int kind, int left, int top, int right, int bottom, int lines, COLORREF colour)
{
    if (!dc)
        return;
    const CSize g = Grid();
    // Draws one rectangle outside the given one, at distance dx and dy. The bottom line goes one
    // point further to close the corner at r and b, and the two remaining shared corners take the
    // bottom right colour.
    auto ring = [&](int dx, int dy, COLORREF topLeft, COLORREF bottomRight) {
        const int l = left - dx, t = top - dy, r = right + dx, b = bottom + dy;
        Line(dc, l, t, r, t, 1, topLeft);
        Line(dc, l, t, l, b, 1, topLeft);
        Line(dc, l, b, r + 1, b, 1, bottomRight);
        Line(dc, r, t, r, b, 1, bottomRight);
    };
    // Kind 1 looks raised, with light edges at the top left; kind 2 looks sunken, with dark ones
    // there. Both add two rings outside the rectangle, so callers shrink it by two cells
    // beforehand.
    if (kind == 1) {
        ring(g.cx, g.cy, draw::kWhite, draw::kDarkGrey);
        ring(2 * g.cx, 2 * g.cy, draw::kLightGrey, draw::kBlack);
    } else if (kind == 2) {
        ring(g.cx, g.cy, draw::kBlack, draw::kLightGrey);
        ring(2 * g.cx, 2 * g.cy, draw::kDarkGrey, draw::kWhite);
    } else {
        // A plain border grows outwards pixel by pixel, so wide cells leave no gaps. With a grid
        // of 2 and two lines, k runs over 2, 3 and 4. The max keeps a grid width of 0 from
        // dividing by zero, and a line count of 0 draws nothing.
        for (int k = g.cx; k <= lines * g.cx && lines > 0; ++k)
            ring(k, k * g.cy / std::max(g.cx, 1), colour, colour);
    }
}

void CPageFrame::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const bool joypad = m_view->HasJoyPad();
    const int m = joypad ? 2 : 5;
    const int T = TitleHeight(g, m);
    // The side of the close box follows from the title height: 36 gives 30. Without a title bar or
    // a system menu it is 0, and the test at the end leaves the box out.
    const int S = m_titleBar != L"No" && m_systemMenu != L"No" ? T - 6 : 0;
    // The right and bottom edges of m_rect lie just outside it, so one is taken off to get the
    // last pixels inside.
    int left = m_rect.left, top = m_rect.top, right = m_rect.right - 1, bottom = m_rect.bottom - 1;
    const int A = m_view->GetAppearanceID(m_appearance.c_str());
    CRect title;
    if (A == 1) {
        // Two cells are given up on each side because the raised border draws its two rings
        // outwards and so ends at the page's edge.
        left += 2 * g.cx, top += 2 * g.cy, right -= 2 * g.cx, bottom -= 2 * g.cy;
        DrawBorder(dc, 1, left, top, right, bottom, 1, draw::kLightGrey);
        // With a title the inside is split in two: one grey outline around the bar and another
        // around the page area, which starts at top + T + 2.
        if (T > 0) {
            top += 1, left += 1, right -= 1;
            DrawBorder(dc, 0, left, top, right, top + T - 1, 1, draw::kLightGrey);
            DrawBorder(dc, 0, left, top + T + 2, right, bottom - 1, 1, draw::kLightGrey);
        }
        title = CRect(left, top, right, top + T - 1);
    } else if (A == 2) {
        left += 2 * g.cx, top += 2 * g.cy, right -= 2 * g.cx, bottom -= 2 * g.cy;
        DrawBorder(dc, 1, left, top, right, bottom, 1, draw::kLightGrey);
        // Shrinking by two more cells makes room between the raised border and the inside, and the
        // two grey lines of the plain border fill it.
        left += 2 * g.cx, top += 2 * g.cy, right -= 2 * g.cx, bottom -= 2 * g.cy;
        DrawBorder(dc, 0, left, top, right, bottom, 2, draw::kLightGrey);
        title = CRect(left, top, right, top + T - 1);
        if (T > 0) {
            Line(dc, right, top, right, top + T, g.cx, draw::kLightGrey);
            Line(dc, right - 1, top, right - 1, top + T, g.cx, draw::kLightGrey);
            Line(dc, left, top + T, right, top + T, g.cx, draw::kLightGrey);
            // The page area under the title looks sunken; its two rings grow outwards from a
            // rectangle placed two pixels further in.
            DrawBorder(dc, 2, left + 2, top + T + 2, right - 2, bottom - 2, 1, draw::kLightGrey);
        }
    } else {
        // The bottom is not moved in here but reduced in the call, so the single line still lies
        // inside on all four sides.
        left += g.cx, top += g.cy, right -= g.cx;
        DrawBorder(dc, 0, left, top, right, bottom - g.cy, 1, draw::kLightGrey);
        title = CRect(left, top, right, top + g.cy + T);
    }
    // Filled after the borders and before the close box, which lies on top of the bar. The test of
    // T matters because with no title the rectangle has no usable height.
    if (m_titleBar == L"Yes" && T > 0) {
        dc->FillSolidRect(title, m_view->GetTitleBarBackColor());
        DrawCaption(dc, left + g.cx + (joypad ? 2 : 5), top + m * g.cy, g);
    }
    if (S > 0)
        DrawCloseBox(dc, CRect(right - S - 3, top + 3, right - 4, top + S + 2), 1, 1, 2 * g.cx);
}

// ---- the frame set

CPageFrameset::CPageFrameset()
{
    m_type = PAGEOBJ_TYPE_FRAMESET;
    // The name is fixed and SetCodeObjData does not load one. CheckName refuses it for a page.
    m_name = L"Frame set";
    m_charDimX = 6;
    m_charDimY = 8;
}

CPageFrameset::~CPageFrameset() = default;

void CPageFrameset::Initialize(long count, const OBJ_PROP* rows)
{
    CPageFrame::Initialize(count, rows);
    Bind(L"TopDim", &m_topDim);
    Bind(L"BottomDim", &m_bottomDim);
    Bind(L"LeftDim", &m_leftDim);
    Bind(L"RightDim", &m_rightDim);
}

std::wstring CPageFrameset::GetContextHelpString()
{
    return L"PropertiesWndFrameSet";
}

bool CPageFrameset::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageFrameset::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (Is(name, L"TopDim") || Is(name, L"BottomDim") || Is(name, L"LeftDim") || Is(name, L"RightDim")) {
        // The view is asked first, because the child windows have to take the new size before it
        // is stored; without a view the change is refused. The announcement follows only after the
        // store has accepted the value.
        if (!m_view || !m_view->ResizeChildWnd(name.c_str(), int(LeadingInteger(value))))
            return false;
        if (!CPageObj::SetPropertyValue(name, value))
            return false;
        m_view->NotifyFramesetChanged();
        return true;
    }
    if (Is(name, L"XPos") || Is(name, L"YPos"))
        return Accept(name, value);
    if (Is(name, L"CharDimX") || Is(name, L"CharDimY")) {
        if (LeadingInteger(value) < 1)
            return false;
        return CPageObj::SetPropertyValue(name, value);
    }
    return CPageObj::SetPropertyValue(name, value);
}

void CPageFrameset::RecalculateRect()
{
    if (!m_view)
        return;
    const CSize g = m_view->GetGridDimension(), screen = m_view->GetScreenDim();
    // The frame set covers the whole screen, whatever size the model holds. Without a view the old
    // rectangle stays.
    m_rect = CRect(0, 0, screen.cx * g.cx, screen.cy * g.cy);
}

bool CPageFrameset::IsPointInObj(CPoint point)
{
    const CSize g = Grid();
    const CRect r = m_rect;
    // Only the bands count as the frame set; a point in the middle belongs to the page area. A
    // band of size 0 becomes an empty rectangle that holds no point. A top band of 10 on a grid of
    // 2 covers (10 - 1) * 2 + 1 = 19 pixel rows.
    const CRect bands[] = {
        m_topDim > 0 ? CRect(r.left, r.top, r.right, r.top + (m_topDim - 1) * g.cy + 1) : CRect(),
        m_leftDim > 0 ? CRect(r.left, r.top, r.left + (m_leftDim - 1) * g.cx + 1, r.bottom) : CRect(),
        m_bottomDim > 0 ? CRect(r.left, r.bottom - m_bottomDim * g.cy, r.right, r.bottom) : CRect(),
        m_rightDim > 0 ? CRect(r.right - m_rightDim * g.cx, r.top, r.right, r.bottom) : CRect(),
    };
    for (const CRect& band : bands)
        if (band.PtInRect(point))
            return true;
    return false;
}

void CPageFrameset::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* frameset = dynamic_cast<CPageCodeFrameset*>(model);
    if (!frameset || model->m_kind != PAGEOBJ_FRAMESET)
        return;
    // The frame set has a single table, so binding it once is enough, where a page has to choose
    // again for each model.
    if (m_firstAssignment) {
        Initialize(long(std::size(kFramesetTable)), kFramesetTable);
        if (m_view)
            SetPropInterface(m_view->GetPropIntf());
        m_firstAssignment = false;
    }
    if (m_view) {
        const CSize screen = m_view->GetScreenDim();
        m_width = screen.cx;
        m_height = screen.cy;
    }
    m_font = frameset->m_font;
    if (m_font.empty() && m_view)
        if (CPageObjFont* font = m_view->GetFont(L""))
            m_font = font->GetName();
    m_backColour = frameset->m_backColour;
    m_textColour = frameset->m_colour;
    m_charDimX = frameset->m_charGridWidth;
    m_charDimY = frameset->m_charGridHeight;
    m_titleBar = frameset->m_titleBar;
    m_caption = frameset->m_caption;
    m_systemMenu = frameset->m_sysMenu;
    m_appearance = frameset->m_style;
    m_topDim = frameset->m_topMargin;
    m_bottomDim = frameset->m_bottomMargin;
    m_leftDim = frameset->m_leftMargin;
    m_rightDim = frameset->m_rightMargin;
    m_order = frameset->m_zOrder;
    RecalculateRect();
}

void CPageFrameset::UpdateCodeObjData()
{
    auto* frameset = dynamic_cast<CPageCodeFrameset*>(m_model);
    if (!frameset || m_model->m_kind != PAGEOBJ_FRAMESET)
        return;
    // As for a page, the children must be called before the colours are written and again when the
    // model is complete.
    NotifyChildren(true);
    frameset->m_font = m_font;
    frameset->m_backColour = m_backColour;
    frameset->m_colour = m_textColour;
    frameset->m_charGridWidth = m_charDimX;
    frameset->m_charGridHeight = m_charDimY;
    frameset->m_titleBar = m_titleBar;
    frameset->m_caption = m_caption;
    frameset->m_sysMenu = m_systemMenu;
    frameset->m_style = m_appearance;
    frameset->m_zOrder = m_order;
    // Each band is compared by itself, so only a changed one is written, and a change to any of
    // them sets m_dimModified.
    std::pair<std::int32_t*, std::int32_t> bands[] = {{&frameset->m_topMargin, m_topDim},
                                                      {&frameset->m_bottomMargin, m_bottomDim},
                                                      {&frameset->m_leftMargin, m_leftDim},
                                                      {&frameset->m_rightMargin, m_rightDim}};
    for (auto& [field, value] : bands)
        if (*field != value) {
            *field = value;
            m_dimModified = true;
        }
    // The size in the model is taken from the screen and not from m_width and m_height.
    if (m_view) {
        const CSize screen = m_view->GetScreenDim();
        frameset->m_width = screen.cx;
        frameset->m_height = screen.cy;
    }
    NotifyChildren(false);
}

void CPageFrameset::DrawBand(CDC* dc, const CRect& screen, int band, CSize g)
{
    // Pen sequences, outer edge from the screen edge inwards, then inner edge from the page area outwards.
    const COLORREF L = draw::kLightGrey, W = draw::kWhite, K = draw::kBlack, D = draw::kDarkGrey;
    // Light falls from the top left: the top and left bands are light at the screen edge and dark
    // at the page area, and the other two are the reverse.
    const bool lightFirst = band == 0 || band == 2; // top and left
    const int A = m_view->GetAppearanceID(m_appearance.c_str());
    // Both lists have the same length for each appearance, since one index runs over both. For
    // other appearances they stay empty and no lines are drawn.
    std::vector<COLORREF> outer, inner;
    if (A == 1) {
        outer = lightFirst ? std::vector<COLORREF>{L, W, L} : std::vector<COLORREF>{K, D, L};
        inner = lightFirst ? std::vector<COLORREF>{K, D, L} : std::vector<COLORREF>{L, W, L};
    } else if (A == 2) {
        outer = lightFirst ? std::vector<COLORREF>{L, W, L, L, D, K} : std::vector<COLORREF>{K, D, L, L, W, L};
        inner = lightFirst ? std::vector<COLORREF>{K, D, L, L, W, L} : std::vector<COLORREF>{L, W, L, L, D, K};
    }
    // The band number is the index here: 0 top, 1 left, 2 bottom, 3 right. The test for
    // lightFirst, the switch and the order table in Draw use the same numbers.
    const int dims[] = {m_topDim, m_leftDim, m_bottomDim, m_rightDim};
    const int size = dims[band];
    for (std::size_t k = 0; k < outer.size(); ++k) {
        const int step = int(k);
        switch (band) {
        case 0: { // top: lines across, from the screen's top down
            // Each step moves one cell, and the pen is as thick as a cell. For a size of 20 and a
            // grid of 2 the outer lines start at 0 and go down, the inner ones start at 19 * 2 =
            // 38 and go up.
            const int y = screen.top + step * g.cy, yi = screen.top + (size - 1 - step) * g.cy;
            Line(dc, screen.left, y, screen.right, y, g.cy, outer[k]);
            // The inner line is shortened by the side bands, so that it borders the page area and
            // does not cross them.
            Line(dc, screen.left + m_leftDim * g.cx, yi, screen.right - m_rightDim * g.cx, yi, g.cy, inner[k]);
            break;
        }
        case 2: { // bottom
            // The outer line starts on the last pixel row of the screen, the inner one on the
            // first row of the band, size cells above the bottom.
            const int y = screen.bottom - 1 - step * g.cy, yi = screen.bottom - (size - step) * g.cy;
            Line(dc, screen.left, y, screen.right, y, g.cy, outer[k]);
            Line(dc, screen.left + m_leftDim * g.cx, yi, screen.right - m_rightDim * g.cx, yi, g.cy, inner[k]);
            break;
        }
        case 1: { // left: lines down
            const int x = screen.left + step * g.cx, xi = screen.left + (size - 1 - step) * g.cx;
            Line(dc, x, screen.top + (m_topDim > 0 ? 0 : 0), x, screen.bottom, g.cx, outer[k]);
            Line(dc, xi, screen.top + m_topDim * g.cy, xi, screen.bottom - m_bottomDim * g.cy, g.cx, inner[k]);
            break;
        }
        default: { // right
            const int x = screen.right - 1 - step * g.cx, xi = screen.right - (size - step) * g.cx;
            Line(dc, x, screen.top, x, screen.bottom, g.cx, outer[k]);
            Line(dc, xi, screen.top + m_topDim * g.cy, xi, screen.bottom - m_bottomDim * g.cy, g.cx, inner[k]);
            break;
        }
        }
    }
}

void CPageFrameset::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const CRect r = m_rect;
    dc->FillSolidRect(CRect(r.left + m_leftDim * g.cx, r.top + m_topDim * g.cy, r.right - m_rightDim * g.cx,
                            r.bottom - m_bottomDim * g.cy),
                      qe::RGB(2, 2, 8));
    const int m = m_view->HasJoyPad() ? 2 : 5;
    // The title lies in the top band, so without that band it has no height and the method ends
    // after the bands.
    const int T = m_topDim > 0 && m_titleBar != L"No" ? TitleHeight(g, m) : 0;
    // Top, bottom, left, right.
    const std::pair<int, int> order[] = {{0, m_topDim}, {2, m_bottomDim}, {1, m_leftDim}, {3, m_rightDim}};
    // The side bands come last, so their full-height outer lines lie over those of the top and
    // bottom bands in the corners.
    for (const auto& [band, size] : order)
        if (size > 0)
            DrawBand(dc, r, band, g);
    if (T <= 0)
        return;
    // The title bar in the top band, after its outer lines.
    const int A = m_view->GetAppearanceID(m_appearance.c_str());
    const int lines = A == 1 ? 3 : A == 2 ? 4 : 0;
    // The bar is cut off at the end of the top band. With appearance 1 and a grid of 2 it starts
    // at 6; a title of 36 would end at 42, but a band of 15 cells ends it at 30.
    CRect title(r.left + m_leftDim * g.cx, r.top + lines * g.cy, r.right - m_rightDim * g.cx,
                std::min(r.top + lines * g.cy + T, r.top + m_topDim * g.cy));
    dc->FillSolidRect(title, m_view->GetTitleBarBackColor());
    CPageObjFont* font = m_view->GetTitleBarFont();
    if (font && T >= font->GetCharDim().second * g.cy + 2 * m * g.cy)
        DrawCaption(dc, title.left + m * g.cx, title.top + m * g.cy, g);
    // Six cells less than the title height. A title of 36 on a grid of 2 gives 24, and the
    // rectangle below is one cell smaller, 22 by 22. A title too low for this leaves the box out.
    const int S = T - 6 * g.cy;
    if (m_titleBar != L"No" && m_systemMenu != L"No" && S > 0)
        DrawCloseBox(dc, CRect(title.right - 3 * g.cx - S, title.top + 3 * g.cy, title.right - 4 * g.cx, title.top + 2 * g.cy + S),
                     g.cx, g.cy, 2 * g.cx);
}

} // namespace skevora
