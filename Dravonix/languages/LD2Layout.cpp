/*
 * Answers what a layout pass asks with measurements from the editor: text extents from the drawing
 * context, comments from the project, icon sizes from a copied map, and the cell as it was passed
 * in. A missing source gives zero sizes or empty text, not an error.
 */
#include "Dravonix/languages/LD2Layout.h"

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcObject.h"

CLD2LayoutHelperImpl::CLD2LayoutHelperImpl(qe::CDC* dc, const qe::CFont* font, int cellWidth, int cellHeight,
                                           bool showComments, CPrjManager* project, CPlcObject* pou)
    : m_dc(dc), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_showComments(showComments), m_project(project),
      m_pou(pou)
{
    qe::LOGFONT logFont;
    // Without a readable LOGFONT m_hasFont stays false, and text is measured in whatever font the
    // context holds, bold or not.
    if (font && font->GetLogFont(logFont)) {
        m_hasFont = true;
        m_font.CreateFontIndirect(logFont);
        logFont.lfWeight = 900; // heavy
        m_bold.CreateFontIndirect(logFont);
    }
}

void CLD2LayoutHelperImpl::GetTextExtent(const std::wstring& text, bool bold, int& width, int& height)
{
    width = height = 0;
    if (!m_dc)
        return;
    // The context is borrowed, so its own font goes back after measuring; m_font and m_bold end
    // with this helper.
    qe::CFont* before = m_hasFont ? m_dc->SelectObject(bold ? &m_bold : &m_font) : nullptr;
    const qe::CSize size = m_dc->GetTextExtent(text);
    if (m_hasFont)
        m_dc->SelectObject(before);
    width = size.cx;
    height = size.cy;
}

void CLD2LayoutHelperImpl::GetCellSize(int& width, int& height)
{
    width = m_cellWidth;
    height = m_cellHeight;
}

std::wstring CLD2LayoutHelperImpl::GetObjectComment(const std::wstring& name)
{
    if (!m_project || name.empty())
        return {};
    CPlcObject* object = m_project->FindObj(name.c_str(), nullptr, m_pou, PLCOBJ_VAR, false);
    return object ? object->GetDescription() : std::wstring();
}

void CLD2LayoutHelperImpl::SetBlockIconMap(const std::map<std::wstring, CPlcImage*>* icons)
{
    // Null keeps the icons set before.
    if (icons)
        m_icons = *icons;
}

void CLD2LayoutHelperImpl::GetBlockIconSize(const std::wstring& name, int& width, int& height)
{
    width = height = 0;
    const auto found = m_icons.find(name);
    if (found != m_icons.end() && found->second)
        found->second->GetIconSize(width, height);
}
