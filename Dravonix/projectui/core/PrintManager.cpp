#include "PrintManager.h"

#include <algorithm>
#include <ctime>

namespace {
int MmToDevice(int mm, int dpi)
{
    return int(double(mm) * dpi / 25.4 + 0.5);
}
} // namespace

CPrintManager::CPrintManager()
{
    const std::time_t now = std::time(nullptr);
    wchar_t text[32] = {};
    std::wcsftime(text, 32, L"%Y-%m-%d", std::localtime(&now));
    m_dateText = text;
}

void CPrintManager::SetDocInfo(const std::wstring& project, const std::wstring& object, const std::wstring& type)
{
    m_project = project;
    m_object = object;
    m_type = type;
}

void CPrintManager::SetMargins(int left, int top, int right, int bottom)
{
    m_margins = qe::CRect(std::max(0, left), std::max(0, top), std::max(0, right), std::max(0, bottom));
}

qe::CFont& CPrintManager::MainFont(qe::CDC& dc)
{
    m_mainFont.CreatePointFont(m_mainTenths, m_mainFace, &dc);
    return m_mainFont;
}

qe::CFont& CPrintManager::ThirdFont(qe::CDC& dc)
{
    m_thirdFont.CreatePointFont(m_thirdTenths, m_thirdFace, &dc);
    return m_thirdFont;
}

void CPrintManager::ComputeLayout(qe::CDC& dc)
{
    const int width = dc.GetDeviceCaps(qe::HORZRES), height = dc.GetDeviceCaps(qe::VERTRES);
    const int dpiX = std::max(1, dc.GetDeviceCaps(qe::LOGPIXELSX)), dpiY = std::max(1, dc.GetDeviceCaps(qe::LOGPIXELSY));
    int offsetX = dc.GetDeviceCaps(qe::PHYSICALOFFSETX), offsetY = dc.GetDeviceCaps(qe::PHYSICALOFFSETY);
    const int physicalWidth = dc.GetDeviceCaps(qe::PHYSICALWIDTH), physicalHeight = dc.GetDeviceCaps(qe::PHYSICALHEIGHT);
    if (offsetX == 0 && physicalWidth > width)
        offsetX = (physicalWidth - width) / 2;
    if (offsetY == 0 && physicalHeight > height)
        offsetY = (physicalHeight - height) / 2;
    // Margins count from the paper's edge; the unprintable border is the least they can be.
    const int left = std::max(0, MmToDevice(m_margins.left, dpiX) - offsetX);
    const int top = std::max(0, MmToDevice(m_margins.top, dpiY) - offsetY);
    const int right = std::max(left + 1, width - std::max(0, MmToDevice(m_margins.right, dpiX) - offsetX));
    const int bottom = std::max(top + 1, height - std::max(0, MmToDevice(m_margins.bottom, dpiY) - offsetY));
    m_page = qe::CRect(left, top, right, bottom);
    qe::CFont* old = dc.SelectObject(&ThirdFont(dc));
    qe::TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    const int band = metrics.tmHeight + metrics.tmHeight / 2;
    // The header has two rows (project; object and type), the footer one; without room for them the text keeps
    // the page.
    m_text = m_page;
    if (m_page.Height() > 6 * band) {
        m_text.top = m_page.top + 2 * band + band / 2;
        m_text.bottom = m_page.bottom - band - band / 2;
    }
}

int CPrintManager::GetTextColumns(const std::wstring& text, int tabSize)
{
    tabSize = std::max(1, tabSize);
    int columns = 0;
    for (wchar_t c : text)
        columns = c == L'\t' ? (columns / tabSize + 1) * tabSize : columns + 1;
    return columns;
}

std::wstring CPrintManager::ExpandTabs(const std::wstring& text, int tabSize)
{
    tabSize = std::max(1, tabSize);
    std::wstring out;
    for (wchar_t c : text)
        if (c == L'\t')
            out.append(std::size_t(tabSize - int(out.size()) % tabSize), L' ');
        else if (c != L'\r')
            out += c;
    return out;
}

void CPrintManager::DrawPageFrame(qe::CDC& dc, int pages, int page)
{
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CFont* oldFont = dc.SelectObject(&ThirdFont(dc));
    dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));
    qe::TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    const int row = metrics.tmHeight;
    if (m_text.top > m_page.top) {
        const int pad = row / 4;
        dc.TextOut(m_page.left + pad, m_page.top, m_project.empty() ? std::wstring(L" ") : m_project);
        const std::wstring date = m_dateText;
        const qe::CSize dateSize = dc.GetTextExtent(date);
        dc.TextOut(m_page.right - dateSize.cx - pad, m_page.top, date);
        std::wstring object = m_object;
        if (!m_type.empty())
            object += (object.empty() ? L"" : L"  ") + std::wstring(L"(") + m_type + L")";
        dc.TextOut(m_page.left + pad, m_page.top + row, object.empty() ? std::wstring(L" ") : object);
        const int lineY = m_text.top - row / 2;
        dc.MoveTo(m_page.left, lineY);
        dc.LineTo(m_page.right, lineY);
        const int footerY = m_text.bottom + row / 2;
        dc.MoveTo(m_page.left, footerY);
        dc.LineTo(m_page.right, footerY);
        const std::wstring footer = L"Page " + std::to_wstring(page + 1) + L"/" + std::to_wstring(std::max(1, pages));
        const qe::CSize size = dc.GetTextExtent(footer);
        dc.TextOut(m_page.left + (m_page.Width() - size.cx) / 2, footerY + row / 4, footer);
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}
