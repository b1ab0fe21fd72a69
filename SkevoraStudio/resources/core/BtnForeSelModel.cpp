/*
 * Lets one value stand for a typed text, a project string or a bitmap. Open lists the manager's
 * names and finds the kind by looking the value up, bitmaps first, then strings, with plain text
 * as the fallback. Apply switches the kind together with the enabled fields, and Ok turns the
 * kind's field back into the value.
 */
#include "SkevoraStudio/resources/core/BtnForeSelModel.h"

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeButtonBase.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {

void CBtnForeSelModel::Open()
{
    if (!m_manager) {
        ProgramError("DlgBtnForeSel", 73);
    } else {
        for (int i = 0; i < m_manager->GetStringNum(); ++i)
            if (std::wstring id = m_manager->GetStringID(i); !id.empty())
                m_strings.push_back(std::move(id));
        for (int i = 0; i < m_manager->GetBmpNum(); ++i)
            if (std::wstring name = m_manager->GetBmpName(i); !name.empty())
                m_bitmaps.push_back(std::move(name));
    }
    // A name found in both lists opens as a bitmap. Below control version 1 the match is ignored,
    // and the value is tried as a string and then taken as text.
    const int bitmap = FindExactNoCase(m_bitmaps, value);
    if (CPageCodeButton::GetVersion() < 1) {
        m_states.Enable(IDC_KIND_BITMAP, false);
    } else if (bitmap >= 0) {
        Apply(KindBitmap);
        selectedBitmap = bitmap;
        return;
    }
    const int string = FindExactNoCase(m_strings, value);
    if (string < 0) {
        Apply(KindText);
        text = value;
        return;
    }
    Apply(KindString);
    selectedString = string;
}

// Clears the fields of the other kinds but keeps the new kind's own, so a selection left from an
// earlier kind cannot linger.
void CBtnForeSelModel::Apply(Kind kind)
{
    m_kind = kind;
    if (kind != KindText)
        text.clear();
    if (kind != KindString)
        selectedString = -1;
    if (kind != KindBitmap)
        selectedBitmap = -1;
    m_states.Enable(IDC_TEXT, kind == KindText);
    m_states.Enable(IDC_STRINGS, kind == KindString);
    m_states.Enable(IDC_BITMAPS, kind == KindBitmap);
}

void CBtnForeSelModel::ChooseKind(Kind kind)
{
    // The radio button may be disabled by Open for old button controls; such a choice changes
    // nothing.
    if (kind == KindBitmap && !m_states.IsEnabled(IDC_KIND_BITMAP))
        return;
    if (kind != m_kind)
        Apply(kind);
}

void CBtnForeSelModel::Ok()
{
    switch (m_kind) {
    case KindText:
        value = text;
        break;
    case KindString:
        value = selectedString >= 0 && selectedString < int(m_strings.size()) ? m_strings[std::size_t(selectedString)]
                                                                              : std::wstring();
        break;
    case KindBitmap:
        value = selectedBitmap >= 0 && selectedBitmap < int(m_bitmaps.size()) ? m_bitmaps[std::size_t(selectedBitmap)]
                                                                              : std::wstring();
        break;
    default:
        value.clear();
        break;
    }
}

} // namespace skevora
