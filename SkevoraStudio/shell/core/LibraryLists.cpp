/*
 * Builds and sorts the rows for lists of blocks, variables and device parameters, and packs a
 * row's object for a drag. Rows copy the texts to show but keep plain pointers to the objects, so
 * the objects must outlive the rows. A drag registers its object with the list's DragHandles
 * member and carries the handle it gets; that member is reset whenever a list's rows are cleared.
 * Blocks and variables turn a clicked column into a sort key and have one direction, while
 * parameters sort by the column itself and can be reversed. The sorts are stable, so rows that
 * compare equal keep their order.
 */
#include "SkevoraStudio/shell/core/LibraryLists.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeBase/SortStringArray.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace skevora {
namespace {

// Without regard to case (texts equal but for case keep a fixed order).
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    return CSortStringArray::Compare(a, b, CSortStringArray::compareNoCase);
}

// Tabs and line ends shown as blanks on one line.
std::wstring OneLine(std::wstring text)
{
    // Characters are replaced one for one, so a carriage return with a line feed becomes two
    // blanks.
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r'; }, L' ');
    return text;
}

} // namespace

// Column and key differ at the end: for variables key 3 is the description and key 4 the group, so
// column 5 has to give 3. The -1 of other columns makes all rows compare equal.
int LibrarySortKeyOfColumn(int column)
{
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 4:
        return column;
    case 5:
        return 3;
    default:
        return -1;
    }
}

// ---- blocks

bool CLibTargBlkList::AddBlock(CPlcObject* object)
{
    if (!object) {
        ProgramError("LibTargBlkView.cpp", 99);
        return false;
    }
    // An object without a name is left out quietly, unlike a null one, which is reported as a
    // program error.
    if (object->GetName().empty())
        return false;
    BlockRow row;
    row.object = object;
    row.name = object->GetName();
    switch (object->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK:
        row.type = L"Function block", row.icon = BlockIcon::FunctionBlock;
        break;
    case PLCOBJ_FUNCTION:
        row.type = L"Function", row.icon = BlockIcon::Function;
        break;
    case PLCOBJ_MACRO:
        row.type = L"Macro", row.icon = BlockIcon::Macro;
        break;
    case PLCOBJ_STRUCT:
        row.type = L"Structure", row.icon = BlockIcon::Structure;
        break;
    // Other kinds still get a row, with an empty type and the icon BlockIcon::Other.
    default:
        break;
    }
    row.description = OneLine(object->GetTitle().empty() ? object->GetDescription() : object->GetTitle());
    // Objects A, B, C added in turn stand as C, B, A. The sort key is not applied here, so a new
    // row stays on top until the next column click.
    m_rows.insert(m_rows.begin(), std::move(row));
    return true;
}

void CLibTargBlkList::AddObjects(const CPlcObjList& list)
{
    // The result of AddBlock is ignored so that a null or unnamed entry does not stop the rest.
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        AddBlock(list[i]);
}

int CLibTargBlkList::Compare(const CPlcObject* a, const CPlcObject* b, int key)
{
    if (key < 0)
        return 0;
    // A missing object sorts before a real one, and two missing ones are equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    switch (key) {
    case 0:
        return CompareNoCase(a->GetName(), b->GetName());
    case 1:
        // The higher type code comes first; names order the blocks within one type.
        if (a->GetObjType() != b->GetObjType())
            return a->GetObjType() > b->GetObjType() ? -1 : 1;
        return CompareNoCase(a->GetName(), b->GetName());
    case 2:
        if (const int c = CompareNoCase(a->GetDescription(), b->GetDescription()))
            return c;
        return CompareNoCase(a->GetName(), b->GetName());
    default:
        return 0;
    }
}

void CLibTargBlkList::OnColumnClick(int column)
{
    m_sortKey = LibrarySortKeyOfColumn(column);
    // Sorts the rows as they stand, not as they were added, so a column without a key leaves the
    // previous order in place.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const BlockRow& a, const BlockRow& b) {
        return Compare(a.object, b.object, m_sortKey) < 0;
    });
}

bool CLibTargBlkList::CopyName(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return false;
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, m_rows[std::size_t(row)].name);
    qe::Clipboard::Process().SetDataObject(data);
    return true;
}

std::shared_ptr<qe::DataObject> CLibTargBlkList::DragData(int row)
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return nullptr;
    auto data = std::make_shared<qe::DataObject>();
    // The data carries a handle and no text; the handle is registered under the same format name
    // it is offered with.
    data->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj),
                    m_handles.Register(m_rows[std::size_t(row)].object, kClpPlcObj));
    return data;
}

void CLibTargBlkList::Clear()
{
    // Rows and handles go together, since the handles were given out for objects of these rows.
    // The sort key stays.
    m_rows.clear();
    m_handles.Reset();
}

// ---- variables

void CTargVarsList::AddObjects(const CPlcObjList& list)
{
    // Replaces the earlier variables, where the block list adds to its rows. Group mode and the
    // open group are kept.
    m_variables.clear();
    m_groups.clear();
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        auto* variable = dynamic_cast<CPlcVar*>(list[i]);
        // Both tests are needed: the cast drops null entries and other classes, the type check
        // drops a CPlcVar whose object type is not PLCOBJ_VAR.
        if (!variable || variable->GetObjType() != PLCOBJ_VAR)
            continue;
        m_variables.push_back(variable);
        const std::wstring& group = variable->GetGroupName();
        // Each group is kept once, in order of first appearance; names differing only in case are
        // separate groups.
        if (!group.empty() && std::find(m_groups.begin(), m_groups.end(), group) == m_groups.end())
            m_groups.push_back(group);
    }
    Refill();
}

void CTargVarsList::SetGroupMode(bool on)
{
    m_groupMode = on;
    // Cleared before the refill, so that switching the mode starts at the top level.
    m_group.clear();
    Refill();
}

// Rebuilds the rows from m_variables, m_groups and the open group; callers change those first.
// With a in group X and b in none, the top level in group mode shows the folder X and b, and
// inside X the rows are ".." and a.
void CTargVarsList::Refill()
{
    m_rows.clear();
    m_handles.Reset();
    if (m_groupMode) {
        if (m_group.empty())
            for (const std::wstring& group : m_groups)
                m_rows.push_back({nullptr, group, {}, {}, {}, group, {}, 0});
        else
            m_rows.push_back({nullptr, L"..", {}, {}, {}, {}, {}, 0});
    }
    for (CPlcVar* variable : m_variables) {
        if (variable->GetName().empty())
            continue;
        // At the top level m_group is empty, so this same test lets through just the variables
        // without a group.
        if (m_groupMode && variable->GetGroupName() != m_group)
            continue;
        VarRow row;
        row.variable = variable;
        row.name = variable->GetName();
        row.type = variable->GetTypeName();
        row.typeCode = CPlcType::GetTypeFromName(row.type);
        row.address = variable->StrAddress();
        const int elements = variable->GetNumElems();
        // Zero elements or one both show as "1".
        row.size = elements > 1 ? std::to_wstring(elements) : L"1";
        row.group = variable->GetGroupName();
        row.description = variable->GetDescription();
        m_rows.push_back(std::move(row));
    }
    // Folders and ".." have no variable, which Compare puts first under any key; without a key
    // they lead because they were added first.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const VarRow& a, const VarRow& b) { return Compare(a, b, m_sortKey) < 0; });
}

bool CTargVarsList::Open(int row)
{
    if (!m_groupMode || row < 0 || std::size_t(row) >= m_rows.size() || m_rows[std::size_t(row)].variable)
        return false;
    // A copy, because Refill clears the rows this name comes from.
    const std::wstring name = m_rows[std::size_t(row)].name;
    // ".." means back only inside a group; at the top level a group that is really named ".."
    // opens like any other.
    m_group = name == L".." && !m_group.empty() ? std::wstring() : name;
    Refill();
    return true;
}

bool CTargVarsList::Back()
{
    if (!m_groupMode || m_group.empty())
        return false;
    m_group.clear();
    Refill();
    return true;
}

void CTargVarsList::OnColumnClick(int column)
{
    m_sortKey = LibrarySortKeyOfColumn(column);
    // Refilling instead of sorting in place starts again from the list's order, so ties, and a
    // column without a key, fall back to that order. It also resets the drag handles.
    Refill();
}

int CTargVarsList::Compare(const VarRow& a, const VarRow& b, int key)
{
    if (key < 0)
        return 0;
    if (!a.variable || !b.variable)
        return a.variable ? 1 : (b.variable ? -1 : 0);
    const int byName = CompareNoCase(a.name, b.name);
    switch (key) {
    case 0:
        return byName;
    case 1:
        // Types are ordered by their code, not by the name shown.
        return a.typeCode != b.typeCode ? (a.typeCode < b.typeCode ? -1 : 1) : byName;
    case 2: {
        const CLocVar& x = a.variable->GetLocation();
        const CLocVar& y = b.variable->GetLocation();
        // Kind 0 counts as having no location. Variables with one come first; two without are
        // equal and keep the list's order, not the order of their names.
        const bool hasX = x.GetKind() != 0, hasY = y.GetKind() != 0;
        if (hasX != hasY)
            return hasX ? -1 : 1;
        if (!hasX)
            return 0;
        // The first difference decides: kind 1, block 5, index 9 stands before kind 2, block 0,
        // index 0.
        for (auto [p, q] : {std::pair{x.GetKind(), y.GetKind()}, std::pair{x.GetDataBlock(), y.GetDataBlock()},
                            std::pair{x.GetIndex(), y.GetIndex()}})
            if (p != q)
                return p < q ? -1 : 1;
        return byName;
    }
    case 3:
        if (const int c = CompareNoCase(a.description, b.description))
            return c;
        return byName;
    case 4:
        if (const int c = CompareNoCase(a.group, b.group))
            return c;
        if (const int c = CompareNoCase(a.description, b.description))
            return c;
        return byName;
    default:
        return 0;
    }
}

std::shared_ptr<qe::DataObject> CTargVarsList::DragData(int row)
{
    // Folder rows have no variable to register, so they give no drag data.
    if (row < 0 || std::size_t(row) >= m_rows.size() || !m_rows[std::size_t(row)].variable)
        return nullptr;
    const VarRow& item = m_rows[std::size_t(row)];
    return MakePlcObjData(m_handles.Register(item.variable, kClpPlcObj), item.name);
}

// ---- parameters

void CParamList::Fill(CDeviceParam* device)
{
    // The sort column and direction are not reset, so the next device appears in the order last
    // chosen.
    m_device = device;
    m_rows.clear();
    m_handles.Reset();
    if (!device)
        return;
    for (int i = 0; i < device->GetNumParams(); ++i) {
        CParameter& parameter = device->GetParam(i);
        ParamRow row;
        // Points into the device, so the rows must be refilled when its parameters change place.
        row.parameter = &parameter;
        row.cells[0] = parameter.GetName();
        row.cells[1] = CPlcType::GetTypeName(parameter.GetPlcTypeTarg());
        std::wstring address, subIndex;
        // The call fills address and subIndex before they are joined: protocol P, address 100 and
        // sub-index 2 show as "P:100:2". When it answers false, the parameter's GetIpa text is
        // shown.
        row.cells[2] = parameter.GetParAddrString(device->GetDefProtocol(), address, subIndex)
                           ? device->GetDefProtocol() + L":" + address + L":" + subIndex
                           : parameter.GetIpa();
        row.cells[3] = parameter.GetMinValue();
        row.cells[4] = parameter.GetMaxValue();
        row.cells[5] = parameter.GetUnitMeasure();
        row.cells[6] = parameter.GetDescription();
        m_rows.push_back(std::move(row));
    }
    Sort();
}

void CParamList::OnColumnClick(int column)
{
    // Clicks on 2, 2, 4 sort by column 2 ascending, then descending, then by column 4 ascending.
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    Sort();
}

void CParamList::Sort()
{
    // Until the first click the column is -1 and the device's own order stays; 6 is the last cell.
    if (m_sortColumn < 0 || m_sortColumn > 6)
        return;
    // Keys are read from the parameter, not from the cells: type and address sort by GetTypeTarg
    // and GetIpa, which can differ from the text shown. Minimum and maximum are compared as texts
    // too.
    auto key = [this](const ParamRow& row) -> std::wstring {
        const CParameter& p = *row.parameter;
        switch (m_sortColumn) {
        case 0:
            return p.GetName();
        case 1:
            return p.GetTypeTarg();
        case 2:
            return p.GetIpa();
        case 3:
            return p.GetMinValue();
        case 4:
            return p.GetMaxValue();
        case 5:
            return p.GetUnitMeasure();
        default:
            return p.GetDescription();
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const ParamRow& a, const ParamRow& b) {
        const int c = CompareNoCase(key(a), key(b));
        // The test is turned round rather than negated: equal rows must give false both ways, as
        // the sort requires, and so keep their order.
        return m_descending ? c > 0 : c < 0;
    });
}

std::shared_ptr<qe::DataObject> CParamList::DragData(int row)
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return nullptr;
    return MakeParamData(m_handles.Register(m_rows[std::size_t(row)].parameter, kClpParam));
}

int TemplatePageIcon(const CPageCodeWnd& page)
{
    // The message id is tested first, so a page that has one gets 5494 even in window mode 1.
    if (page.m_messageId != 0)
        return 5494;
    return page.m_windowMode == 1 ? 5498 : 5185;
}

} // namespace skevora
