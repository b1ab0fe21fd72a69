/*
 * Serves the rows and cells of an edit grid straight from a list of action objects, with no copy
 * in between. A call first checks that the list is there, then finds its action through Action(),
 * which turns a bad row into null and so into an answer of 0. Edits write into the action itself
 * and then pass through Modified(), as do adding and removing.
 */
#include "SkevoraStudio/shell/core/ActionViewData.h"

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeScreenHub/TargetDef.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

namespace skevora {
namespace {
const char* const kSource = "ActionView.cpp";
} // namespace

CPageCodeAction* CActionViewData::Action(int row) const
{
    if (!m_list || row < 0 || std::size_t(row) >= m_list->GetCount())
        return nullptr;
    // The cast gives null for an element of another class, so callers treat it like a row that
    // does not exist.
    return dynamic_cast<CPageCodeAction*>((*m_list)[std::uint16_t(row)]);
}

void CActionViewData::Modified()
{
    // The two receivers are independent: with no document callback set, the main window still gets
    // its message.
    if (m_markDocument)
        m_markDocument();
    if (m_main)
        m_main->Send(WM_HMI_SET_MODIFIED, 0, 1);
}

bool CActionViewData::AddAction(CPageCodeAction* action)
{
    if (!m_list || !action)
        return false;
    m_list->AddTail(action);
    Modified();
    return true;
}

bool CActionViewData::RemoveAction(int row)
{
    CPageCodeAction* action = Action(row);
    if (!action || !m_list->Remove(action, true))
        return false;
    Modified();
    return true;
}

const CEnum* CActionViewData::GetEnum(int, int col)
{
    if (!m_target) {
        ProgramError(kSource, 537);
        return nullptr;
    }
    if (col == 0)
        return m_target->GetEnum(100);
    if (col == 1)
        return m_target->GetEnum(101);
    return nullptr;
}

int CActionViewData::GetElemI(int row, int col, int& value)
{
    if (!m_list) {
        ProgramError(kSource, 482);
        return 0;
    }
    CPageCodeAction* action = Action(row);
    if (!action || (col != 0 && col != 1))
        return 0;
    value = col == 0 ? action->m_keyCode : action->m_actionId;
    return 1;
}

int CActionViewData::SetElemI(int row, int col, int index, int)
{
    if (!m_list) {
        ProgramError(kSource, 437);
        return 0;
    }
    CPageCodeAction* action = Action(row);
    if (!action || (col != 0 && col != 1))
        return 0;
    // The reference picks the field once, so the comparison and the store below cannot address
    // different columns.
    std::int32_t& field = col == 0 ? action->m_keyCode : action->m_actionId;
    if (field == index)
        return 1;
    field = index;
    Modified();
    // The value is taken: the grid keeps it (an answer of 0 would be a refusal).
    return 1;
}

int CActionViewData::GetElemS(int row, int col, std::wstring& text)
{
    if (!m_list) {
        ProgramError(kSource, 508);
        return 0;
    }
    CPageCodeAction* action = Action(row);
    if (!action || col != 2)
        return 0;
    text = action->m_text;
    return 1;
}

int CActionViewData::SetElemS(int row, int col, const std::wstring& text, int)
{
    if (!m_list) {
        ProgramError(kSource, 401);
        return 0;
    }
    CPageCodeAction* action = Action(row);
    if (!action || col != 2)
        return 0;
    // Unlike SetElemI, equal text is not filtered out: storing the same string again still marks
    // the project modified.
    action->m_text = text;
    Modified();
    return 1;
}

int CActionViewData::AllowEdit(int row, int col)
{
    if (!m_list) {
        ProgramError(kSource, 568);
        return 0;
    }
    if (col == 0 || col == 1)
        return 1;
    CPageCodeAction* action = Action(row);
    // Column 2 follows the action's current id: id 1 answers 1, id 2 answers 0. Text already
    // stored stays in the action when its id changes.
    return action && (action->m_actionId == 0 || action->m_actionId == 1) ? 1 : 0;
}

int CActionViewData::GetRecordNum()
{
    return m_list ? int(m_list->GetCount()) : 0;
}

} // namespace skevora
