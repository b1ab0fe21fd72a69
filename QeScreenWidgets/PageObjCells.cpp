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
    // Without a font (a project that has none) the box keeps the size its model gives: a cell of one pixel
    // would shrink it to a line the user cannot click, and the target, which draws it by that size, would get
    // the shrunk size at the next save.
    if (LookUpFont()) {
        const CSize cell = draw::FontCell(m_fontObj);
        m_width = std::max(cell.cx * m_numChars, cell.cx);
        m_height = cell.cy;
    } else {
        m_width = std::max(m_width, 1);
        m_height = std::max(m_height, 1);
    }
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
    // Without a font the width follows the drag and the number of chars stays.
    auto chars = [&](int width) { return m_fontObj ? std::max(width / std::max(cell.cx, 1), 1) : m_numChars; };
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
