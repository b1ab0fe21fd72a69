/*
 * Works out which kinds of control a dropped item can become and keeps the one chosen. Open has to
 * run first: it tests the kinds against the target's control versions and the item's type, and
 * stores the verdicts in m_states. Choose then relies on those stored verdicts, so a click cannot
 * select a disabled kind.
 */
#include "SkevoraStudio/resources/core/InsertObjectModel.h"

#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButtonBase.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"

namespace skevora {
namespace {
constexpr int kBool = 1;
constexpr int kString = 17;
} // namespace

// Combo and check boxes need version 1 or higher, the others 0. A BOOL device parameter, for
// example, fails the tests that ask for a variable and is left with edit and progress at most.
bool CInsertObjectModel::Allowed(int control) const
{
    const bool variable = !m_parameter;
    switch (control) {
    case IDC_KIND_EDIT:
        return CPageCodeEdit::GetVersion() >= 0;
    case IDC_KIND_BUTTON:
        return CPageCodeButton::GetVersion() >= 0 && m_type == kBool && variable;
    case IDC_KIND_STATIC:
        return CPageCodeString::GetVersion() >= 0 && m_type == kBool && variable;
    case IDC_KIND_TEXTBOX:
        return CPageCodeTextBox::GetVersion() >= 0 && m_type == kString && variable;
    case IDC_KIND_COMBOBOX:
        return CPageCodeComboBox::GetVersion() >= 1 && variable;
    case IDC_KIND_PROGRESS:
        return CPageCodeProgress::GetVersion() >= 0 && m_type != kString;
    case IDC_KIND_ANIMATION:
        return CPageCodeAnimation::GetVersion() >= 0 && variable;
    case IDC_KIND_CHECKBOX:
        return CPageCodeCheckBox::GetVersion() >= 1 && m_type == kBool && variable;
    default:
        return false;
    }
}

void CInsertObjectModel::Open()
{
    m_kind = 0;
    for (const Kind& kind : kKinds) {
        const bool allowed = Allowed(kind.control);
        m_states.Enable(kind.control, allowed);
        // No kind code is 0, so 0 can mean "nothing chosen yet" and the first allowed entry of
        // kKinds wins.
        if (allowed && !m_kind)
            m_kind = kind.code;
    }
    m_states.Enable(IDC_OK, m_kind != 0);
}

void CInsertObjectModel::Choose(int control)
{
    for (const Kind& kind : kKinds)
        if (kind.control == control && m_states.IsEnabled(control))
            m_kind = kind.code;
}

int CInsertObjectModel::CheckedControl() const
{
    for (const Kind& kind : kKinds)
        if (kind.code == m_kind)
            return kind.control;
    return 0;
}

} // namespace skevora
