/*
 * Lays out and draws the frame of a printed page: a header band with the title, a title block at
 * the bottom with an image and the project's details, and the body between them. The document's
 * details and margins are set first, then the geometry is read from the device or given directly,
 * and only then can DrawPage use the rectangles. Fixed sizes are in 600ths of an inch and scaled
 * to the device's dpi. Fonts are kept as a face and a size in tenths of a point and built anew for
 * the device context that needs them.
 */
#include "PrintManager.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <functional>

#include "QeBase/System.h"
#include "QeProjectCore/store/PrjUserDef.h"

namespace {
// Rounds to the nearest unit, for lengths that are not negative: 10 mm at 600 dpi is 236.2 and
// gives 236.
int MmToDevice(int mm, int dpi)
{
    return int(double(mm) * dpi / 25.4 + 0.5);
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// One line of text in a cell of the page frame. The cell clips it only when the line, as the context measures
// it, is wider or taller than the cell: a clip costs a printer or PostScript job far more than the text.
void DrawInCell(qe::CDC& dc, const std::wstring& text, qe::CRect cell, unsigned format)
{
    // DT_CALCRECT draws nothing but overwrites the rectangle with the measured size, so it works
    // on a copy and the cell stays whole for the real call.
    qe::CRect need = cell;
    dc.DrawText(text, &need, format | qe::DT_CALCRECT);
    if (need.Width() <= cell.Width() && need.Height() <= cell.Height())
        format |= qe::DT_NOCLIP;
    dc.DrawText(text, &cell, format);
}

// The face and the size in tenths of a point of a font made for a screen of 96 dpi.
int TenthsOf(const qe::CFont& font)
{
    // The height is negative when it means the character height, so only its size counts. A height
    // of -16 gives 16 * 720 / 96 = 120, or 12 points; a height of 0 gives 9 points.
    const int height = std::abs(font.LogFont().lfHeight);
    return height > 0 ? std::max(1, height * 720 / 96) : 90;
}
} // namespace

// The print date is the starting value; SetDocInfo replaces it only when the user definition has a
// date.
CPrintManager::CPrintManager() : m_date(GetPrintDate()) {}

std::wstring CPrintManager::GetPrintDate()
{
    return CSystem::GetUserDateString(false);
}

bool CPrintManager::Config()
{
    return true;
}

void CPrintManager::SetDocInfo(const CPrjUserDef* user, const std::wstring& project, const std::wstring& type,
                               const std::wstring& object)
{
    m_project = project;
    m_object = object;
    m_type = Upper(type);
    // Without a user definition the release, author, note, image, version and date keep what an
    // earlier call gave them.
    if (user) {
        m_release = L"Release : " + user->m_release;
        m_author = L"Author : " + user->m_author;
        m_note = L"Note : " + user->m_note;
        m_image = user->m_image;
        // An empty version or date keeps the present value, while an empty release, author or note
        // is taken over and prints as its bare label.
        if (!user->m_version.empty())
            m_version = user->m_version;
        if (!user->m_date.empty())
            m_date = user->m_date;
    }
    // Only the type gets underscores: type "Function Block" with object "Main" gives the title
    // "FUNCTION_BLOCK Main".
    std::wstring title = m_type;
    std::replace(title.begin(), title.end(), L' ', L'_');
    m_title = title + L" " + object;
}

// Here the object comes before the type, the reverse of the longer form. All are strings, so
// swapped arguments compile without a warning.
void CPrintManager::SetDocInfo(const std::wstring& project, const std::wstring& object, const std::wstring& type)
{
    SetDocInfo(nullptr, project, type, object);
}

void CPrintManager::SetMargins(int left, int top, int right, int bottom)
{
    // The rectangle holds four distances in millimetres, not corners, so its width and height mean
    // nothing. They take effect at the next ReadPageGeometry.
    m_margins = qe::CRect(std::max(0, left), std::max(0, top), std::max(0, right), std::max(0, bottom));
    m_userMargins = true;
}

int CPrintManager::Units(int units600) const
{
    // At 300 dpi the header's 200 units become 100 device units, a third of an inch either way.
    return int(std::lround(double(units600) * m_dpi / 600.0));
}

// The clamps keep later divisions and rectangles valid. The layout is computed at once, so the
// rectangles match the new geometry on return.
void CPrintManager::SetPageGeometry(int width, int height, int mx, int my, int dpi)
{
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    m_mx = std::max(0, mx);
    m_my = std::max(0, my);
    m_dpi = std::max(1, dpi);
    ComputeLayout();
}

void CPrintManager::ReadPageGeometry(qe::CDC& dc)
{
    const int width = dc.GetDeviceCaps(qe::HORZRES), height = dc.GetDeviceCaps(qe::VERTRES);
    const int dpiX = std::max(1, dc.GetDeviceCaps(qe::LOGPIXELSX)), dpiY = std::max(1, dc.GetDeviceCaps(qe::LOGPIXELSY));
    // A device without paper, such as a screen, reports a physical size of 0; taking the larger
    // value makes its margins 0 and not negative.
    const int physicalWidth = std::max(width, dc.GetDeviceCaps(qe::PHYSICALWIDTH));
    const int physicalHeight = std::max(height, dc.GetDeviceCaps(qe::PHYSICALHEIGHT));
    // By default the frame is inset once more by the unprintable strip: paper of 4960 units with
    // 4720 printable gives 120 on each side.
    int mx = (physicalWidth - width) / 2, my = (physicalHeight - height) / 2;
    if (m_userMargins) {
        // Page setup's margins count from the paper's edge; the printable area's edge is the least they reach.
        int offsetX = dc.GetDeviceCaps(qe::PHYSICALOFFSETX), offsetY = dc.GetDeviceCaps(qe::PHYSICALOFFSETY);
        // A device that reports no offset is taken to have its printable area centred on the
        // paper.
        if (offsetX == 0)
            offsetX = mx;
        if (offsetY == 0)
            offsetY = my;
        // One inset serves both sides here, so the larger margin wins. With 20 mm left, 10 mm
        // right, 600 dpi and an offset of 120, it is 472 - 120 = 352.
        mx = std::max(0, MmToDevice(std::max(m_margins.left, m_margins.right), dpiX) - offsetX);
        my = std::max(0, MmToDevice(std::max(m_margins.top, m_margins.bottom), dpiY) - offsetY);
    }
    // This must come before the block below: it sets m_dpi, which Units needs, and its layout
    // would overwrite the rectangles set there.
    SetPageGeometry(width, height, mx, my, dpiY);
    if (m_userMargins) {
        // Each side keeps its own margin.
        const int offX = (physicalWidth - width) / 2, offY = (physicalHeight - height) / 2;
        m_frame.left = std::max(0, MmToDevice(m_margins.left, dpiX) - offX);
        // The right and bottom edges stay at least one unit beyond the left and top, so margins
        // larger than the page cannot turn the frame inside out.
        m_frame.right = std::max(m_frame.left + 1, width - std::max(0, MmToDevice(m_margins.right, dpiX) - offX));
        m_frame.top = std::max(0, MmToDevice(m_margins.top, dpiY) - offY);
        m_frame.bottom = std::max(m_frame.top + 1, height - std::max(0, MmToDevice(m_margins.bottom, dpiY) - offY));
        const int headerHeight = Units(200), blockHeight = Units(500);
        m_header = qe::CRect(m_frame.left, m_frame.top, m_frame.right, m_frame.top + headerHeight);
        m_titleBlock = qe::CRect(m_frame.left, m_frame.bottom - blockHeight, m_frame.right, m_frame.bottom);
        m_body = qe::CRect(m_frame.left, m_header.bottom, m_frame.right, std::max(m_header.bottom + 1, m_titleBlock.top));
    }
}

int CPrintManager::ComputeLayout()
{
    // At 600 dpi, a page of 4720 by 6800 with margins of 120 has its header from 120 to 320, its
    // body down to 6180 and its title block down to 6680.
    const int headerHeight = Units(200), blockHeight = Units(500);
    m_frame = qe::CRect(m_mx, m_my, m_width - m_mx, m_height - m_my);
    m_header = qe::CRect(m_mx, m_my, m_width - m_mx, m_my + headerHeight);
    m_titleBlock = qe::CRect(m_mx, m_height - m_my - blockHeight, m_width - m_mx, m_height - m_my);
    // A page lower than the bands keeps a body of one unit, so that nothing divides by zero.
    m_body = qe::CRect(m_mx, m_my + headerHeight, m_width - m_mx,
                       std::max(m_my + headerHeight + 1, m_height - m_my - blockHeight));
    // This is the title block's height in 600ths of an inch, not scaled to the device;
    // SetPageGeometry ignores it.
    return 500;
}

// ---- fonts

void CPrintManager::SetMainFont(const std::wstring& face, int tenths)
{
    m_mainFace = face;
    m_mainTenths = tenths;
}

// Only the face and size are copied, so the font may be destroyed afterwards. Null leaves the
// present choice.
void CPrintManager::CopyMainFont(const qe::CFont* font)
{
    if (!font)
        return;
    m_mainFace = font->LogFont().lfFaceName;
    m_mainTenths = TenthsOf(*font);
}

void CPrintManager::CopySecondFont(const qe::CFont* font)
{
    if (!font)
        return;
    m_secondFace = font->LogFont().lfFaceName;
    m_secondTenths = TenthsOf(*font);
}

void CPrintManager::CopyThirdFont(const qe::CFont* font)
{
    if (!font)
        return;
    m_thirdFace = font->LogFont().lfFaceName;
    m_thirdTenths = TenthsOf(*font);
}

qe::CFont& CPrintManager::MainFont(qe::CDC& dc)
{
    // The member font is recreated at each call, so it must not be selected in a context at that
    // moment. Callers therefore put the old font back before they finish.
    m_mainFont.CreatePointFont(std::max(1, m_mainTenths), m_mainFace, &dc);
    return m_mainFont;
}

qe::CFont& CPrintManager::SecondFont(qe::CDC& dc)
{
    m_secondFont.CreatePointFont(std::max(1, m_secondTenths), m_secondFace, &dc);
    return m_secondFont;
}

qe::CFont& CPrintManager::ThirdFont(qe::CDC& dc)
{
    m_thirdFont.CreatePointFont(std::max(1, m_thirdTenths), m_thirdFace, &dc);
    return m_thirdFont;
}

void CPrintManager::MeasureCell(qe::CDC& dc)
{
    qe::CFont* old = dc.SelectObject(&MainFont(dc));
    const qe::CSize a = dc.GetTextExtent(L"A");
    dc.SelectObject(old);
    // The cell is a square whose side is the larger of the letter's width and height.
    const int side = std::max(1, int(std::max(a.cx, a.cy)));
    m_cell = qe::CSize(side, side);
}

void CPrintManager::ScaleMainFont(double factor, qe::CDC* dc)
{
    // Only one size is saved, so each call needs its RestoreMainFont before the next. A factor
    // that is not finite and positive leaves the size alone; 90 times 0.75 is cut to 67.
    m_savedMainTenths = m_mainTenths;
    if (std::isfinite(factor) && factor > 0)
        m_mainTenths = std::max(1, int(m_mainTenths * factor));
    if (dc)
        MeasureCell(*dc);
}

void CPrintManager::RestoreMainFont(qe::CDC* dc)
{
    if (m_savedMainTenths > 0)
        m_mainTenths = m_savedMainTenths;
    if (dc) {
        qe::CFont* old = dc->SelectObject(&MainFont(*dc));
        const int side = std::max(1, int(dc->GetTextExtent(L"A").cy));
        dc->SelectObject(old);
        m_cell = qe::CSize(side, side);
    }
}

// Changes the caller's size in place, so repeated calls add up: 100 scaled twice by 0.5 ends at
// 25. The answer is the side of a square cell for the new size.
int CPrintManager::ScaleFont(int& tenths, double factor, qe::CDC& dc, const std::wstring& face)
{
    if (std::isfinite(factor) && factor > 0)
        tenths = std::max(1, int(tenths * factor));
    qe::CFont font;
    font.CreatePointFont(tenths, face, &dc);
    qe::CFont* old = dc.SelectObject(&font);
    const qe::CSize a = dc.GetTextExtent(L"A");
    // The local font must be out of the context before it is destroyed at the end of the function.
    dc.SelectObject(old);
    return std::max(1, int(std::max(a.cx, a.cy)));
}

// ---- text measures

int CPrintManager::GetTextColumns(const std::wstring& text, int tabSize)
{
    tabSize = std::max(1, tabSize);
    int columns = 0;
    // A tab moves on to the next multiple of the tab size: with size 4, "ab" reaches 2, a tab 4
    // and "c" 5.
    for (wchar_t c : text)
        columns = c == L'\t' ? (columns / tabSize + 1) * tabSize : columns + 1;
    return columns;
}

// Counts each tab as 4 columns wherever it stands, so "ab", a tab and "c" give 7 here but 5 in the
// form above. The two are not interchangeable.
int CPrintManager::GetTextColumns(const std::wstring& text)
{
    int columns = 0;
    for (wchar_t c : text)
        columns += c == L'\t' ? 4 : 1;
    return columns;
}

std::wstring CPrintManager::ExpandTabs(const std::wstring& text, int tabSize)
{
    tabSize = std::max(1, tabSize);
    std::wstring out;
    // Tab stops count from the start of the result, so the text should be a single line. Carriage
    // returns are dropped here, though GetTextColumns counts them.
    for (wchar_t c : text)
        if (c == L'\t')
            out.append(std::size_t(tabSize - int(out.size()) % tabSize), L' ');
        else if (c != L'\r')
            out += c;
    return out;
}

// ---- the page frame

int CPrintManager::DrawPage(qe::CDC& dc, int pages, int page)
{
    DrawFrame(dc);
    if (m_decorate)
        DrawDecoration(dc, m_width, m_height);
    DrawHeader(dc);
    return DrawFooter(dc, pages, page);
}

void CPrintManager::DrawFrame(qe::CDC& dc)
{
    qe::CPen pen(qe::PS_SOLID, std::max(1, Units(4)), qe::RGB(0, 0, 0));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    const qe::CRect& f = m_frame;
    const qe::CPoint corners[] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}, {f.left, f.top}};
    // The first corner is repeated as the fifth point, since Polyline does not close the shape
    // itself.
    dc.Polyline(corners, 5);
    // The header band's lower edge.
    dc.MoveTo(f.left, m_header.bottom);
    dc.LineTo(f.right, m_header.bottom);
    dc.SelectObject(oldPen);
}

void CPrintManager::DrawHeader(qe::CDC& dc)
{
    qe::CFont* old = dc.SelectObject(&MainFont(dc));
    const int mode = dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));
    // DT_NOPREFIX prints an ampersand as it is and does not underline the next letter.
    DrawInCell(dc, m_title, m_header, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_NOPREFIX);
    dc.SetBkMode(mode);
    dc.SelectObject(old);
}

int CPrintManager::DrawFooter(qe::CDC& dc, int pages, int page)
{
    DrawTitleBlock(dc, pages, page);
    return 0;
}

void CPrintManager::DrawTitleBlock(qe::CDC& dc, int pages, int page)
{
    const int T = m_titleBlock.top, R = m_titleBlock.right, B = m_titleBlock.bottom;
    const int BW = m_body.Width(), h = m_titleBlock.Height();
    // The block takes the right two thirds of the body: an image cell, then five text rows. With a
    // body width of 4480 and a height of 500, X1 is 2986, Y1 333, r 100 and X3 995; with R at 4600
    // the block starts at 1614, its text at 1947 and the right column at 3605.
    const int X1 = int(BW / 3.0 * 2.0), Y1 = int(h / 3.0 * 2.0), r = h / 5, X3 = X1 / 3;
    qe::CPen pen(qe::PS_SOLID, std::max(1, Units(4)), qe::RGB(0, 0, 0));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    // Only the top and left edges are drawn, because the right and bottom ones lie on the page
    // frame.
    line(R, T, R - X1, T);
    line(R - X1, T, R - X1, T + h);
    // No line is drawn between the first two rows. They also use the full width, as the column
    // divider below starts only at the third.
    for (int k : {4, 3, 2})
        line(R, T + k * r, R - X1 + Y1, T + k * r);
    line(R - X3, T + 2 * r, R - X3, T + h);
    line(R - X1 + Y1, T, R - X1 + Y1, T + h);
    dc.SelectObject(oldPen);

    qe::CFont* oldFont = dc.SelectObject(&SecondFont(dc));
    const int mode = dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));
    const int pad = Units(5);
    auto text = [&](int left, int right, int top, int bottom, const std::wstring& value) {
        DrawInCell(dc, value, qe::CRect(left + pad, top, right, bottom),
                   qe::DT_LEFT | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_NOPREFIX | qe::DT_END_ELLIPSIS);
    };
    const int left = R - X1 + Y1;
    text(left, R, T, T + r, L"Project : " + m_project);
    text(left, R, T + r, T + 2 * r, m_type + L" : " + m_object);
    text(left, R - X3, T + 2 * r, T + 3 * r, m_release);
    text(left, R - X3, T + 3 * r, T + 4 * r, m_author);
    text(left, R - X3, T + 4 * r, T + 5 * r, m_note);
    text(R - X3, R, T + 2 * r, T + 3 * r, L"Ver :" + m_version);
    text(R - X3, R, T + 3 * r, T + 4 * r, L"Date:" + m_date);
    // The page number counts from 0, so page 0 of 3 prints "Page:1 of 3". A count below 1 prints
    // as 1.
    text(R - X3, R, T + 4 * r, T + 5 * r,
         L"Page:" + std::to_wstring(page + 1) + L" of " + std::to_wstring(std::max(1, pages)));
    // The image cell spans the full height and is two thirds as wide, 333 by 500 in the example
    // above.
    DrawImage(dc, qe::CRect(R - X1, T, R - X1 + Y1, B), m_image);
    dc.SetBkMode(mode);
    dc.SelectObject(oldFont);
}
