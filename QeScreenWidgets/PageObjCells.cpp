#include "QeScreenWidgets/PageObjCells.h"

#include <algorithm>

#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/ControlDrawing.h"

namespace skevora {

CPageObjFont* CPageObjCells::LookUpFont()
{
    m_fontObj = FindFont(m_font);
    return m_fontObj;
}

void CPageObjCells::Update()
{
    if (m_reloadPending) {
        m_reloadPending = false;
        LookUpFont();
    }
    if (m_view)
        m_appearanceId = m_view->GetAppearanceID(m_appearance.c_str());
    RecalculateRect();
}

int CPageObjCells::GetNumCharByWidth(int width)
{
    if (!m_fontObj || m_fontObj->GetCharDim().first <= 0)
        return -1;
    return width / m_fontObj->GetCharDim().first;
}

void CPageObjCells::RecalculateReverseRect(int anchor)
{
    if (!m_view)
        return;
    LookUpFont();
    const CSize cell = draw::FontCell(m_fontObj);
    m_width = std::max(cell.cx * m_numChars, cell.cx);
    m_height = cell.cy;
    if (anchor > 0)
        m_x = anchor - m_width;
    CPageObj::RecalculateRect();
}

bool CPageObjCells::IsBordElemResizable(WORD element)
{
    return element == BORDER_LEFT || element == BORDER_RIGHT;
}

bool CPageObjCells::Resize(WORD element, CPoint point)
{
    if (!m_view)
        return false;
    const CSize cell = draw::FontCell(LookUpFont());
    auto chars = [&](int width) { return std::max(width / std::max(cell.cx, 1), 1); };
    if (element == BORDER_RIGHT) {
        if (point.x == GetRightPosX() || point.x <= m_x)
            return false;
        m_width += point.x - GetRightPosX();
        m_numChars = chars(m_width);
        RecalculateRect();
    } else if (element == BORDER_LEFT) {
        const CPoint p = m_view->GetNearGridPoint(point);
        if (p.x == m_x || p.x >= GetRightPosX())
            return false;
        const int anchor = m_x + m_width;
        m_width += m_x - p.x;
        m_numChars = chars(m_width);
        RecalculateReverseRect(anchor);
    } else {
        return false;
    }
    RefreshRows({L"Number of chars", L"XPos"});
    return true;
}

} // namespace skevora
