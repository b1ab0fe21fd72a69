/*
 * Builds the columns, rows and icons of the library pane's three tabs. A list model gathers object
 * pointers and the group names they bring; BuildRows then filters them by the open folder, turns
 * each into cells and an icon, and sorts the result. Adding objects, clicking a column or opening
 * a folder only changes the model's state, so the rows must be built again afterwards. Column
 * number, cell position and sort case are one and the same index, and the tab kind decides which
 * set applies.
 */
#include "Dravonix/tree/core/LibraryPaneModel.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcVar.h"

namespace libpane {

namespace {
constexpr unsigned kStrName = 1475, kStrType = 1504, kStrGroup = 1681, kStrDescription = 1505, kStrAddress = 1506,
                   kStrSize = 1507;
const qe::ResourceStringEntry kStrings[] = {
    {kStrPaneTitle, L"Operators and blocks"},
    {kStrOperatorsTab, L"Operator and standard blocks"},
    {kStrTargetVarsTab, L"Target variables"},
    {kStrTargetBlocksTab, L"Target blocks"},
    {kStrName, L"Name"},
    {kStrType, L"Type"},
    {kStrGroup, L"Group"},
    {kStrDescription, L"Description"},
    {kStrAddress, L"Address"},
    {kStrSize, L"Size"},
};

std::wstring Text(unsigned id)
{
    for (const auto& entry : kStrings)
        if (entry.id == id)
            return entry.text;
    return {};
}

// Orders by lower-cased characters. When one text is the start of the other the shorter comes
// first: "AB" against "abc" agrees on two characters and gives -1 by length.
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The function names with icons of their own; the conversions share one.
const wchar_t* const kFunctionNames[] = {
    L"ABS",  L"MOD",  L"NOT",  L"SHL",   L"SHR",   L"ROL",   L"ROR",  L"SEL",   L"MUX",   L"MAX",  L"MIN",
    L"LIMIT", L"SIN", L"COS",  L"TAN",   L"ASIN",  L"ACOS",  L"ATAN", L"ATAN2", L"SINH",  L"COSH", L"TANH",
    L"EXP",  L"LN",   L"LOG",  L"POW",   L"SQRT",  L"CEIL",  L"FLOOR", L"FABS", L"MOD",   L"LEN",  L"LEFT",
    L"RIGHT", L"MID", L"CONCAT", L"INSERT", L"DELETE", L"REPLACE", L"FIND",
};
const wchar_t* const kConversions[] = {
    L"TO_BOOL", L"TO_SINT", L"TO_USINT", L"TO_INT",  L"TO_UINT",    L"TO_DINT",   L"TO_UDINT",
    L"TO_REAL", L"TO_BYTE", L"TO_WORD",  L"TO_DWORD", L"TO_LREAL", L"TO_STRING", L"TO_POINTER",
    L"TO_STRINGFORMAT",
};

// Flattens tabs and line breaks. For "a\r\nb" the result is "ab" with remove, "a b" with collapse,
// and a and b two spaces apart with neither. A plain space is copied as it stands and ends a run,
// so collapse merges only directly neighbouring tabs and breaks.
std::wstring Spaced(const std::wstring& text, bool collapse, bool remove)
{
    std::wstring out;
    bool lastSpace = false;
    for (wchar_t c : text) {
        const bool white = c == L'\t' || c == L'\n' || c == L'\r';
        if (white) {
            if (remove)
                continue;
            if (collapse && lastSpace)
                continue;
            out += L' ';
            lastSpace = true;
            continue;
        }
        out += c;
        lastSpace = false;
    }
    return out;
}

std::wstring TypeTextOfKind(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_PROGRAM: return L"Program";
    case PLCOBJ_FUNCTIONBLOCK: return L"Function block";
    case PLCOBJ_FUNCTION: return L"Function";
    case PLCOBJ_MACRO: return L"Macro";
    case PLCOBJ_ENUM: return L"Enum";
    case PLCOBJ_STRUCT: return L"Structure";
    case PLCOBJ_SUBRANGE: return L"Subrange";
    case PLCOBJ_TYPEDEF: return L"Typedef";
    default: return L"Undefined";
    }
}

int IconOfKind(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_PROGRAM: return kIconProgram;
    case PLCOBJ_FUNCTIONBLOCK: return kIconFunctionBlock;
    case PLCOBJ_MACRO: return kIconMacro;
    case PLCOBJ_ENUM: return kIconEnum;
    case PLCOBJ_STRUCT: return kIconStruct;
    case PLCOBJ_SUBRANGE: return kIconSubrange;
    case PLCOBJ_TYPEDEF: return kIconTypedef;
    default: return kIconFunction;
    }
}
} // namespace

void RegisterStrings()
{
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
}

// The order is a contract with MakeRow, which pushes its cells in it, and with CompareObjects,
// which switches on the column number; a column moved here must move in both.
std::vector<Column> ColumnsOf(int kind)
{
    if (kind == kTabTargetVars)
        return {{Text(kStrName), 160}, {Text(kStrType), 80},  {Text(kStrAddress), 80},
                {Text(kStrSize), 60},  {Text(kStrGroup), 100}, {Text(kStrDescription), 200}};
    return {{Text(kStrName), 160},
            {Text(kStrType), 80},
            {Text(kStrGroup), kind == kTabTargetBlocks ? 100 : 80},
            {Text(kStrDescription), 200}};
}

// Only variables carry a group. Other objects give an empty text, which in folder mode places them
// at the top level.
std::wstring GroupOf(const CPlcObject& object)
{
    if (auto* var = dynamic_cast<const CPlcVar*>(&object))
        return var->GetGroupName();
    return {};
}

// The type is tested before the names, so an operator object keeps its icon even if its name is in
// a table below. Names match case-sensitively here, and one in neither table gets the operator
// icon.
int OperatorIcon(const CPlcObject& object)
{
    if (object.GetObjType() == PLCOBJ_OPERATOR)
        return kIconOperator;
    for (const wchar_t* name : kFunctionNames)
        if (object.GetName() == name)
            return kIconFunction;
    for (const wchar_t* name : kConversions)
        if (object.GetName() == name)
            return kIconConversion;
    return kIconOperator; // image 0
}

// The description only stands in for an empty title. Operators collapse a run of breaks into one
// space, target variables drop breaks entirely, and target blocks turn each one into its own
// space.
std::wstring DescriptionText(const CPlcObject& object, int kind)
{
    const std::wstring& text = object.GetTitle().empty() ? object.GetDescription() : object.GetTitle();
    return Spaced(text, kind == kTabOperators, kind == kTabTargetVars);
}

TabPlan PlanTabs(bool hasGlobalVariables, bool hasFunctionsOrBlocks)
{
    return {hasGlobalVariables, hasFunctionsOrBlocks};
}

// ---- CLibraryListModel

CLibraryListModel::CLibraryListModel(int kind) : m_kind(kind) {}

// Collects each group name once, from visible objects only, so a group whose objects are all
// hidden gets no folder row.
void CLibraryListModel::FillFromList(const CPlcObjList& list)
{
    for (CPlcObject* object : list) {
        if (!object || object->IsHidden())
            continue;
        const std::wstring group = GroupOf(*object);
        if (!group.empty() && std::find(m_folders.begin(), m_folders.end(), group) == m_folders.end())
            m_folders.push_back(group);
    }
    SortFolderNames();
}

bool CLibraryListModel::AddObjects(const CPlcObjList& list)
{
    if (list.GetCount() == 0)
        return true;
    FillFromList(list);
    // The test also sees objects appended earlier in this loop, so on the operators tab a name
    // repeated within one list, in whatever letter case, is kept once and the first wins. The
    // other tabs keep duplicates.
    for (CPlcObject* object : list)
        if (object && !(m_kind == kTabOperators && ListsName(object->GetName())))
            m_objects.push_back(object);
    return true;
}

bool CLibraryListModel::ListsName(const std::wstring& name) const
{
    // A hidden object does not occupy its name, so a visible namesake can still be added after it.
    for (const CPlcObject* listed : m_objects)
        if (!listed->IsHidden() && CompareNoCase(listed->GetName(), name) == 0)
            return true;
    return false;
}

void CLibraryListModel::AddObject(CPlcObject* object)
{
    if (!object)
        return;
    m_objects.push_back(object);
    const std::wstring group = GroupOf(*object);
    if (!object->IsHidden() && !group.empty() &&
        std::find(m_folders.begin(), m_folders.end(), group) == m_folders.end()) {
        m_folders.push_back(group);
        SortFolderNames();
    }
}

void CLibraryListModel::Clear()
{
    m_objects.clear();
    m_folders.clear();
    m_currentFolder.clear();
}

bool CLibraryListModel::SetFolderMode(bool on)
{
    if (m_folderMode == on)
        return false;
    m_folderMode = on;
    return true;
}

// A folder row is recognised by its null object. The ".." row leads straight to the top level, as
// folders are only one level deep.
bool CLibraryListModel::OpenRow(const Row& row)
{
    if (!m_folderMode || row.object || row.cells.empty())
        return false;
    if (row.cells[0] == L"..")
        m_currentFolder.clear();
    else
        m_currentFolder = row.cells[0];
    return true;
}

bool CLibraryListModel::Back()
{
    if (!m_folderMode || m_currentFolder.empty())
        return false;
    m_currentFolder.clear();
    return true;
}

// Answers false for an object this view leaves out. The row may be partly filled by then and must
// be dropped, as BuildRows does.
bool CLibraryListModel::MakeRow(CPlcObject* object, Row& row) const
{
    if (!object || object->GetName().empty() || object->IsHidden())
        return false;
    const std::wstring group = GroupOf(*object);
    // At the top level m_currentFolder is empty, so only the ungrouped objects pass and stand
    // beside the folder rows.
    if (m_folderMode && group != m_currentFolder)
        return false;
    row.object = object;
    row.cells.clear();
    row.cells.push_back(object->GetName());
    const std::uint32_t kind = object->GetObjType();
    switch (m_kind) {
    case kTabOperators:
        row.cells.push_back(kind == PLCOBJ_OPERATOR ? L"Operator" : L"Function");
        row.icon = OperatorIcon(*object);
        row.cells.push_back(group);
        row.cells.push_back(DescriptionText(*object, m_kind));
        return true;
    case kTabTargetBlocks:
        row.cells.push_back(TypeTextOfKind(kind));
        row.icon = IconOfKind(kind);
        row.cells.push_back(group);
        row.cells.push_back(DescriptionText(*object, m_kind));
        return true;
    case kTabTargetVars: {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (kind != PLCOBJ_VAR || !var)
            return false;
        row.cells.push_back(var->GetTypeName());
        const int type = var->GetTypeClass();
        // Remains for a derived type when no lookup is set or the lookup answers a kind not listed
        // below.
        row.icon = kIconNone;
        if ((type >= 1 && type <= 7) || (type >= 9 && type <= 11) || (type >= 15 && type <= 17))
            row.icon = kIconVariable;
        else if (type == TYVAR_DERIVED && m_lookup)
            switch (m_lookup(var->GetTypeName(), m_lookupContext)) {
            case PLCOBJ_FUNCTIONBLOCK: row.icon = kIconFunctionBlock; break;
            case PLCOBJ_ENUM: row.icon = kIconEnum; break;
            case PLCOBJ_STRUCT: row.icon = kIconStruct; break;
            case PLCOBJ_SUBRANGE: row.icon = kIconSubrange; break;
            case PLCOBJ_TYPEDEF: row.icon = kIconTypedef; break;
            default: break;
            }
        row.cells.push_back(var->StrAddress());
        const int elements = var->GetNumElems();
        row.cells.push_back(std::to_wstring(elements > 1 ? elements : 1));
        row.cells.push_back(group);
        row.cells.push_back(DescriptionText(*object, m_kind));
        return true;
    }
    default:
        return false;
    }
}

std::vector<Row> CLibraryListModel::BuildRows() const
{
    std::vector<Row> rows;
    if (m_folderMode) {
        if (!m_currentFolder.empty())
            rows.push_back({nullptr, {L".."}, kIconFolder});
        else
            for (const std::wstring& folder : m_folders)
                rows.push_back({nullptr, {folder}, kIconFolder});
    }
    // Only rows past this mark are reversed, so the folders or ".." stay on top: objects added as
    // A, B, C come out as C, B, A beneath them.
    const std::size_t folderRows = rows.size();
    for (CPlcObject* object : m_objects) {
        Row row;
        if (MakeRow(object, row))
            rows.push_back(std::move(row));
    }
    // The target tabs put each new row at the top.
    if (m_kind != kTabOperators)
        std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(folderRows), rows.end());
    SortRows(rows);
    return rows;
}

void CLibraryListModel::ClickColumn(int column)
{
    if (column == m_sortColumn)
        m_direction = m_direction == 1 ? 2 : 1;
    else {
        m_sortColumn = column;
        m_direction = 1;
    }
    // Compare treats folder rows as equal, so their order comes from m_folders alone and has to be
    // renewed here.
    if (m_folderMode)
        SortFolderNames();
}

void CLibraryListModel::SortFolderNames()
{
    // Folder names compare by exact character values, so "B" stands before "a", unlike object
    // names, which ignore case.
    std::stable_sort(m_folders.begin(), m_folders.end(), [this](const std::wstring& a, const std::wstring& b) {
        return m_direction == 2 ? b < a : a < b;
    });
}

void CLibraryListModel::SortRows(std::vector<Row>& rows) const
{
    if (m_sortColumn < 0)
        return;
    std::stable_sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) { return Compare(a, b) < 0; });
}

int CLibraryListModel::Compare(const Row& a, const Row& b) const
{
    if (m_sortColumn < 0)
        return 0;
    // Folder rows stand before object rows in both directions.
    if (!a.object || !b.object)
        return !a.object && !b.object ? 0 : !a.object ? -1 : 1;
    const int result = CompareObjects(*a.object, *b.object);
    // Negating the whole result also turns the tie-break: in descending order, objects equal in
    // the column run from Z to A by name.
    return m_direction == 2 ? -result : result;
}

int CLibraryListModel::CompareObjects(const CPlcObject& a, const CPlcObject& b) const
{
    const int byName = CompareNoCase(a.GetName(), b.GetName());
    auto then = [&](int first) { return first != 0 ? first : byName; };
    if (m_kind != kTabTargetVars) {
        // Column 1 subtracts a's kind from b's. With an operator as a and a function as b, 128 -
        // 512 is negative, so the operator comes first.
        switch (m_sortColumn) {
        case 0: return byName;
        // The larger kind code first (operators 512 before functions 128).
        case 1: return then(Sign(static_cast<long long>(b.GetObjType()) - static_cast<long long>(a.GetObjType())));
        case 2: return then(CompareNoCase(GroupOf(a), GroupOf(b)));
        case 3: return then(CompareNoCase(a.GetDescription(), b.GetDescription()));
        default: return 0;
        }
    }
    // A failed cast leaves null, so the type, address and size cases test both pointers before
    // using them and put non-variables first.
    auto* va = dynamic_cast<const CPlcVar*>(&a);
    auto* vb = dynamic_cast<const CPlcVar*>(&b);
    switch (m_sortColumn) {
    case 0: return byName;
    case 1:
        if (!va || !vb)
            return then(!va && !vb ? 0 : !va ? -1 : 1);
        return then(Sign(va->GetTypeClass() - vb->GetTypeClass()));
    case 2: {
        if (!va || !vb)
            return then(!va && !vb ? 0 : !va ? -1 : 1);
        const auto& la = va->GetLocation();
        const auto& lb = vb->GetLocation();
        // Kind 0 counts as having no address. In ascending order such variables follow all
        // addressed ones and are sorted by name among themselves.
        const bool ha = la.GetKind() != 0, hb = lb.GetKind() != 0;
        if (ha != hb)
            return ha ? -1 : 1;
        if (!ha)
            return byName;
        if (la.GetKind() != lb.GetKind())
            return Sign(la.GetKind() - lb.GetKind());
        if (la.GetDataBlock() != lb.GetDataBlock())
            return Sign(la.GetDataBlock() - lb.GetDataBlock());
        // Addresses compare as numbers, by kind, then data block, then index, so within one block
        // index 4 precedes index 10, which a text comparison would reverse.
        return then(Sign(la.GetIndex() - lb.GetIndex()));
    }
    case 3:
        if (!va || !vb)
            return then(!va && !vb ? 0 : !va ? -1 : 1);
        if (va->GetNumElems() != vb->GetNumElems())
            return Sign(va->GetNumElems() - vb->GetNumElems());
        return then(Sign(va->GetTypeClass() - vb->GetTypeClass()));
    case 4: return then(CompareNoCase(GroupOf(a), GroupOf(b)));
    case 5: return then(CompareNoCase(a.GetDescription(), b.GetDescription()));
    default: return 0;
    }
}

// Folder rows have no keyword. With the target id T1 the object ABS gives ":T1.ABS"; without an id
// it gives plain "ABS".
std::wstring CLibraryListModel::HelpKeyword(const Row& row) const
{
    if (!row.object)
        return {};
    return m_targetId.empty() ? row.object->GetName() : L":" + m_targetId + L"." + row.object->GetName();
}

// Counts characters over all visible objects, whatever folder is open. The strict comparison keeps
// the first of equally long names, and an empty list gives an empty text.
std::wstring CLibraryListModel::LongestName() const
{
    std::wstring longest;
    for (CPlcObject* object : m_objects)
        if (object && !object->IsHidden() && object->GetName().size() > longest.size())
            longest = object->GetName();
    return longest;
}

} // namespace libpane
