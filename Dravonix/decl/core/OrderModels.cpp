#include "Dravonix/decl/core/OrderModels.h"

#include <cwctype>
#include <utility>

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

namespace {
bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}
int Slot(int section)
{
    return section == VARSEC_OUTPUT ? 1 : (section == VARSEC_INOUT ? 2 : 0);
}
} // namespace

// ---- COrderList

void COrderList::Insert(const std::wstring& name, int row, int key)
{
    std::size_t at = 0;
    while (at < m_keys.size() && m_keys[at] <= key)
        ++at;
    m_items.insert(m_items.begin() + at, Item{name, row});
    m_keys.insert(m_keys.begin() + at, key);
}

int COrderList::SelectName(const std::wstring& name)
{
    m_selection = -1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (SameNoCase(m_items[i].name, name)) {
            m_selection = int(i);
            break;
        }
    return m_selection;
}

bool COrderList::MoveUp()
{
    if (m_selection <= 0 || m_selection >= int(m_items.size()))
        return false;
    std::swap(m_items[m_selection], m_items[m_selection - 1]);
    --m_selection;
    return true;
}

bool COrderList::MoveDown()
{
    if (m_selection < 0 || m_selection + 1 >= int(m_items.size()))
        return false;
    std::swap(m_items[m_selection], m_items[m_selection + 1]);
    ++m_selection;
    return true;
}

void COrderList::Clear()
{
    m_items.clear();
    m_keys.clear();
    m_selection = -1;
}

// ---- CPinOrderModel

CPinOrderModel::CPinOrderModel(int pouKind, int rowSection, const std::wstring& varName) : m_name(varName)
{
    if (pouKind == PLCOBJ_FUNCTIONBLOCK) {
        m_shown = {VARSEC_INPUT, VARSEC_OUTPUT, VARSEC_INOUT};
        m_selected = rowSection == VARSEC_OUTPUT  ? VARSEC_OUTPUT
                     : rowSection == VARSEC_INOUT ? VARSEC_INOUT
                                                  : VARSEC_INPUT;
    } else {
        m_shown = {VARSEC_INPUT};
        m_selected = VARSEC_INPUT;
    }
}

const wchar_t* CPinOrderModel::SectionName(int section)
{
    switch (section) {
    case VARSEC_OUTPUT:
        return L"VAR_OUTPUT";
    case VARSEC_INOUT:
        return L"VAR_IN_OUT";
    default:
        return L"VAR_INPUT";
    }
}

COrderList& CPinOrderModel::List(int section)
{
    return m_lists[Slot(section)];
}

void CPinOrderModel::Fill()
{
    for (COrderList& list : m_lists)
        list.Clear();
    if (!m_rows)
        return;
    const bool outputs = m_shown.size() > 1;
    for (std::size_t i = 0; i < m_rows->size(); ++i) {
        const CPlcVarData& row = (*m_rows)[i];
        int section = -1;
        if (row.section == VARSEC_INPUT)
            section = VARSEC_INPUT;
        else if (outputs && row.section == VARSEC_INOUT)
            section = VARSEC_INOUT;
        else if (outputs && (row.section == VARSEC_OUTPUT || row.section == VARSEC_RESULT))
            section = VARSEC_OUTPUT;
        if (section < 0)
            continue;
        List(section).Insert(row.var ? row.var->GetName() : std::wstring(), int(i), row.pin);
    }
    Shown().SelectName(m_name);
}

void CPinOrderModel::SelectSection(int section)
{
    m_selected = section;
    for (int shown : m_shown)
        if (shown != section)
            List(shown).SetSelection(-1);
}

bool CPinOrderModel::MoveUp()
{
    const bool moved = Shown().MoveUp();
    m_changed |= moved;
    return moved;
}

bool CPinOrderModel::MoveDown()
{
    const bool moved = Shown().MoveDown();
    m_changed |= moved;
    return moved;
}

void CPinOrderModel::Apply()
{
    if (!m_changed || !m_rows)
        return;
    for (COrderList& list : m_lists) {
        int pin = 0;
        for (const COrderList::Item& item : list.Items())
            (*m_rows)[item.row].pin = pin++;
    }
    m_result = true;
}

// ---- CPosOrderModel

void CPosOrderModel::Fill()
{
    m_list.Clear();
    if (!m_rows)
        return;
    for (std::size_t i = 0; i < m_rows->size(); ++i) {
        const CStructPosRow& row = (*m_rows)[i];
        m_list.Insert(row.member ? row.member->GetName() : std::wstring(), int(i), row.pos);
    }
}

bool CPosOrderModel::MoveUp()
{
    const bool moved = m_list.MoveUp();
    m_changed |= moved;
    return moved;
}

bool CPosOrderModel::MoveDown()
{
    const bool moved = m_list.MoveDown();
    m_changed |= moved;
    return moved;
}

void CPosOrderModel::Apply()
{
    if (!m_rows)
        return;
    int pos = 0;
    for (const COrderList::Item& item : m_list.Items())
        (*m_rows)[item.row].pos = pos++;
}
