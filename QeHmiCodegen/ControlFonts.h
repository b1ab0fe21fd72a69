#pragma once
// The font fields of a page's controls, as the code generator writes them into the control instances (the
// "pFont" input, or the font set before an old static text): static texts, edits, text boxes, combo boxes,
// buttons, charts and trends. The page manager asks the same places where a font is used or renamed, and the
// page check whether each names a font of the project.
#include <string>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"

namespace qe::hmi {

// visit(CPageCodeObj& control, std::wstring& font) for every control of the page that has a font field, in
// the order of the page's lists.
template <class Visit> void ForEachControlFont(CPageCodeWnd& page, Visit visit)
{
    for (CPageCodeObj* object : page.m_staticList)
        if (object && object->m_kind == PAGEOBJ_STRING)
            visit(*object, static_cast<CPageCodeString*>(object)->m_font);
    for (CPageCodeObj* object : page.m_editList)
        if (object)
            visit(*object, static_cast<CPageCodeEdit*>(object)->m_font);
    for (CPageCodeObj* object : page.m_textboxList)
        if (object)
            visit(*object, static_cast<CPageCodeTextBox*>(object)->m_font);
    for (CPageCodeObj* object : page.m_comboBoxList)
        if (object)
            visit(*object, static_cast<CPageCodeComboBox*>(object)->m_font);
    for (CPageCodeObj* object : page.m_buttonList)
        if (object)
            visit(*object, static_cast<CPageCodeButton*>(object)->m_font);
    // A trend is a chart with the chart's font.
    for (CPageCodeObj* object : page.m_chartList)
        if (object && (object->m_kind == PAGEOBJ_CHART || object->m_kind == PAGEOBJ_TREND))
            visit(*object, static_cast<CPageCodeChart*>(object)->m_font);
}

} // namespace qe::hmi
