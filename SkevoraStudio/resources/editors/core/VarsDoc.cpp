/*
 * Shows a project's variable list as a grid and edits it in place, so an accepted cell change is
 * in the model at once. Opening resolves the path to the list and picks the column layout. From
 * then on a column number is turned into a kind and a row into a variable before anything is read
 * or written. Inserting, pasting and removing also tell the views and post a refresh to the main
 * frame. Sorting refills the same list, with a direction remembered across documents.
 */
#include "SkevoraStudio/resources/editors/core/VarsDoc.h"

#include <algorithm>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/NoCase.h"

namespace skevora {
namespace {

constexpr int kTypeString = 17, kTypeObject = 18;
const std::wstring kGlobalSuffix = L".$$GLOBVARS$$";
const std::wstring kLocalSuffix = L".$$LOCVARS$$";

// The position in these lists is the grid's column number, so one number can mean different
// things: column 2 is the address for globals but the size for locals. Code that handles cells has
// to go through KindOf.
const std::vector<VarColumnKind> kGlobalColumns{VarColumnKind::Name,     VarColumnKind::Type,     VarColumnKind::Address,
                                                VarColumnKind::Group,    VarColumnKind::Size,     VarColumnKind::InitValue,
                                                VarColumnKind::Attribute, VarColumnKind::Description};
const std::vector<VarColumnKind> kLocalColumns{VarColumnKind::Name, VarColumnKind::Type, VarColumnKind::Size,
                                               VarColumnKind::InitValue, VarColumnKind::Description};

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix)
{
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && qe::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// ASCII letters without case (names and type names are identifiers), then the code points.
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x = wchar_t(x - 32);
        if (y >= L'a' && y <= L'z')
            y = wchar_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "Pump" precedes "PUMP1". Texts
    // that differ only in case compare as 0.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The address a variable sorts by: area, then the two numbers.
bool HasAddress(const CPlcVar& v)
{
    return !v.GetLocation().IsAutomatic();
}

// Ascending order of two variables by the kind; negative, 0 or positive.
int Compare(const CPlcVar& a, const CPlcVar& b, VarColumnKind kind)
{
    switch (kind) {
    case VarColumnKind::Name:
        // Only exactly equal names go on to the type. "Pump" and "PUMP" differ here, compare as 0
        // and keep their list order under the stable sort.
        if (a.GetName() != b.GetName())
            return CompareNoCase(a.GetName(), b.GetName());
        if (a.GetTypeClass() != b.GetTypeClass())
            return a.GetTypeClass() < b.GetTypeClass() ? -1 : 1;
        return a.GetTypeName().compare(b.GetTypeName());
    case VarColumnKind::Type:
        if (a.GetTypeClass() != b.GetTypeClass())
            return a.GetTypeClass() < b.GetTypeClass() ? -1 : 1;
        if (int c = CompareNoCase(a.GetTypeName(), b.GetTypeName()))
            return c;
        return CompareNoCase(a.GetName(), b.GetName());
    case VarColumnKind::Address: {
        const bool hasA = HasAddress(a), hasB = HasAddress(b);
        // In ascending order variables with an address come first and the automatic ones follow,
        // sorted by name; a descending sort turns both around.
        if (hasA != hasB)
            return hasA ? -1 : 1;
        if (!hasA)
            return CompareNoCase(a.GetName(), b.GetName());
        const CLocVar &la = a.GetLocation(), &lb = b.GetLocation();
        // The first differing number decides: kind 3, block 0, index 10 comes before kind 3, block
        // 1, index 2. The size class is not compared, so a bit and a word with the same three
        // numbers count as equal.
        for (auto [x, y] : {std::pair{la.GetKind(), lb.GetKind()}, std::pair{la.GetDataBlock(), lb.GetDataBlock()},
                            std::pair{la.GetIndex(), lb.GetIndex()}})
            if (x != y)
                return x < y ? -1 : 1;
        return 0;
    }
    case VarColumnKind::Group:
        if (int c = a.GetGroupName().compare(b.GetGroupName()))
            return c;
        return CompareNoCase(a.GetName(), b.GetName());
    // Kinds without an order compare as equal, which leaves a stable sort's input as it was.
    // SortByColumn turns them away beforehand.
    default:
        return 0;
    }
}

// The sort state shared by every variables document.
struct SortState {
    VarColumnKind kind = VarColumnKind::Name;
    bool any = false;
    bool descending = false;
};
SortState& TheSortState()
{
    static SortState state;
    return state;
}

} // namespace

CVarsDoc::CVarsDoc(CEditorHost& host) : CGridDocument(host)
{
    // The numbers 0, 1 and 2 are the same indexes GetElemI and SetElemI translate to and from the
    // attribute constants, so all three places have to change together.
    m_attributes.Add(0, L"..");
    m_attributes.Add(1, L"CONSTANT");
    m_attributes.Add(2, L"RETAIN");
    m_plcObjFormat = qe::RegisterClipboardFormat(kClpPlcObj);
}

CVarsDoc::~CVarsDoc()
{
    ReleaseDataSource();
    // The handle table belongs to the process and outlives this document. Withdrawing the handles
    // here keeps a payload still held elsewhere from resolving through them later.
    for (qe::Handle32 handle : m_handles)
        qe::HandleTable::Process().Unregister(handle);
}

bool CVarsDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    m_global = EndsWithNoCase(path, kGlobalSuffix);
    if (!m_global && !EndsWithNoCase(path, kLocalSuffix))
        return false;
    // The list is borrowed: the document adds to it and removes from it, but the destructor does
    // not delete it.
    m_list = static_cast<CPlcObjList*>(Host().ResolvePath(path, m_global ? DOCKIND_GLOBALVARS : DOCKIND_LOCALVARS));
    if (!m_list)
        return false;
    BuildGroups();
    UpdateAllViews(EditorHint::VariablesLoaded);
    TitleChanged();
    return true;
}

void CVarsDoc::BuildGroups()
{
    m_groups.RemoveAll();
    // Entry 0 is the empty name and stands for "no group". GetElemI also falls back to this index
    // when a variable's group is not listed.
    m_groups.Add(0, L"");
    for (CPlcObject* object : *m_list)
        if (object->GetObjType() == PLCOBJ_VAR) {
            const std::wstring& group = static_cast<CPlcVar*>(object)->GetGroupName();
            if (!group.empty() && m_groups.FindString(group) < 0)
                m_groups.Add(m_groups.GetSize(), group);
        }
}

void CVarsDoc::SetGroups(const CEnum& groups)
{
    m_groups = groups;
    if (m_groups.IsEmpty())
        m_groups.Add(0, L"");
}

std::wstring CVarsDoc::GetTitle() const
{
    std::wstring title = m_global ? Host().Text(IDS_GLOBAL_VARIABLES_TITLE)
                                  : Host().Text(IDS_LOCAL_VARIABLES_TITLE) + L" - [" + m_page + L"]";
    return title + ModifiedMark();
}

void CVarsDoc::SetPageName(const std::wstring& page)
{
    m_page = page;
    TitleChanged();
}

bool CVarsDoc::SaveModified()
{
    if (IsModified()) {
        // The edits already sit in the model's list, so saving has nothing to copy; it clears the
        // flag and tells the frame to refresh.
        SetModifiedFlag(false);
        Host().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0);
    }
    return true;
}

const std::vector<VarColumnKind>& CVarsDoc::Columns() const
{
    return m_global ? kGlobalColumns : kLocalColumns;
}

VarColumnKind CVarsDoc::KindOf(int col) const
{
    const auto& columns = Columns();
    // The value -1 stands for "no such column". It matches no named kind, so the switches on the
    // result send it to their refusing branch.
    return col >= 0 && col < int(columns.size()) ? columns[std::size_t(col)] : VarColumnKind(-1);
}

// The inverse of KindOf for the current layout: the size is column 4 for globals and 2 for locals,
// while asking for the address of a local gives -1.
int CVarsDoc::ColumnOf(VarColumnKind kind) const
{
    const auto& columns = Columns();
    const auto at = std::find(columns.begin(), columns.end(), kind);
    return at == columns.end() ? -1 : int(at - columns.begin());
}

int CVarsDoc::GetRecordNum()
{
    return m_list ? int(m_list->GetCount()) : 0;
}

CPlcVar* CVarsDoc::Variable(int row) const
{
    // A negative row is stopped before the cast, which would turn it into a huge index. Objects in
    // the list that are not variables also answer null, so callers need just one test.
    CPlcObject* object = m_list && row >= 0 ? m_list->GetAt(std::size_t(row)) : nullptr;
    return object && object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(object) : nullptr;
}

namespace {
std::wstring SizeText(const CPlcVar& v)
{
    // Extents become zero-based ranges: {10, 1, 0} gives "[0..9]" and {4, 3, 0} gives "[0..3,
    // 0..2]". A string with first extent 81 gives its length, "[80]", and a first extent of 0 or 1
    // gives "No".
    const CVarDims& dims = v.GetDims();
    if (dims[0] <= 1)
        return L"No";
    if (v.GetTypeClass() == kTypeString)
        return fmt::sprintf(L"[%d]", dims[0] - 1);
    std::wstring text = fmt::sprintf(L"[0..%d", dims[0] - 1);
    for (int i = 1; i < 3; ++i)
        if (dims[i] > 1)
            text += fmt::sprintf(L", 0..%d", dims[i] - 1);
    return text + L"]";
}
} // namespace

int CVarsDoc::GetElemS(int row, int col, std::wstring& text)
{
    const CPlcVar* v = Variable(row);
    if (!v)
        return 0;
    // Group and attribute have no text here and answer 0; their cells are read as an index through
    // GetElemI, with the names coming from GetEnum.
    switch (KindOf(col)) {
    case VarColumnKind::Name: text = v->GetName(); return 1;
    case VarColumnKind::Type: text = v->GetTypeName(); return 1;
    case VarColumnKind::Address: text = v->StrAddress(); return 1;
    case VarColumnKind::Size: text = SizeText(*v); return 1;
    case VarColumnKind::InitValue: v->GetInit().ToString(text, kInitValueChars); return 1;
    case VarColumnKind::Description: text = v->GetDescription(); return 1;
    default: return 0;
    }
}

int CVarsDoc::GetColType(int, int col)
{
    return KindOf(col) == VarColumnKind::InitValue ? EG_TYC_TEXTBTN : EG_TYC_TEXT;
}

int CVarsDoc::AllowEdit(int row, int col)
{
    const CPlcVar* v = Variable(row);
    if (!v)
        return 0;
    switch (KindOf(col)) {
    // A constant's address cell is closed to editing; changing the attribute opens it again.
    case VarColumnKind::Address: return v->GetAttribute() != ATTVAR_CONSTANT;
    case VarColumnKind::InitValue: return v->GetTypeClass() != kTypeObject;
    case VarColumnKind(-1): return 0;
    default: return 1;
    }
}

const CEnum* CVarsDoc::GetEnum(int, int col)
{
    // The pointers lead to the document's own members, so they must not be kept beyond its life.
    // SetGroups and Insert change the group list behind such a pointer.
    switch (KindOf(col)) {
    case VarColumnKind::Group: return &m_groups;
    case VarColumnKind::Attribute: return &m_attributes;
    default: return nullptr;
    }
}

void CVarsDoc::Changed()
{
    SetModifiedFlag(false);
    Host().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0);
}

bool CVarsDoc::Exists(const std::wstring& name) const
{
    return m_list && m_list->FindEl(name) != nullptr;
}

bool CVarsDoc::Duplicate(const std::wstring& name)
{
    if (!Exists(name))
        return false;
    std::wstring text = Host().Text(IDS_VARIABLE_EXISTS);
    // The message comes from the string resources and serves as the format. If it does not fit the
    // argument, the exception is swallowed and the unformatted text is shown, so the refusal still
    // reaches the user.
    try {
        text = fmt::sprintf(std::wstring_view(text), name);
    } catch (const std::exception&) {
    }
    Host().MessageBox(text, kMbOk | kMbIconError);
    return true;
}

int CVarsDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    CPlcVar* v = Variable(row);
    if (!v)
        return 0;
    bool changed = false;
    switch (KindOf(col)) {
    case VarColumnKind::Name:
        if (text == v->GetName())
            break;
        // The duplicate test stands last because it opens a message box; an empty or malformed
        // name is refused silently before that.
        if (text.empty() || !CPlcObject::CheckName(text) || Duplicate(text))
            return 0;
        {
            // The old name is copied before SetName replaces it, because the list's Rename is told
            // both the variable and the name it had.
            const std::wstring old = v->GetName();
            v->SetName(text);
            m_list->Rename(v, old);
        }
        changed = true;
        break;
    case VarColumnKind::Type:
        if (text != v->GetTypeName()) {
            v->SetType(text);
            changed = true;
        }
        break;
    case VarColumnKind::Group:
        if (text != v->GetGroupName()) {
            v->SetGroupName(text);
            changed = true;
        }
        break;
    case VarColumnKind::InitValue: {
        const std::wstring normal = CPlcInit::NormalizeInitString(text, false);
        std::wstring error;
        const int parsed = plc::CPPlcInitValues::ParseInitString(normal, error);
        if (parsed != 0 && parsed != 16386)
            return 0;
        // The normalised text is compared, not the typed one, so a different spelling of the
        // stored value posts no refresh.
        if (normal != v->GetInit().GetInitString()) {
            v->GetInit().SetInitString(normal);
            changed = true;
        }
        break;
    }
    case VarColumnKind::Description:
        if (text != v->GetDescription()) {
            v->SetDescription(text);
            changed = true;
        }
        break;
    case VarColumnKind::Address:
    case VarColumnKind::Size:
    case VarColumnKind::Attribute:
        break;
    default:
        return 0;
    }
    // Changed clears the modified flag, so the flag has to be set after it. In the other order an
    // accepted edit would leave the document unmarked.
    if (changed)
        Changed();
    SetModifiedFlag(true);
    return 1;
}

int CVarsDoc::GetElemI(int row, int col, int& value)
{
    const CPlcVar* v = Variable(row);
    if (!v)
        return 0;
    switch (KindOf(col)) {
    // FindString answers a negative number for a name that is not listed; the maximum turns that
    // into entry 0.
    case VarColumnKind::Group: value = std::max(0, m_groups.FindString(v->GetGroupName())); return 1;
    case VarColumnKind::Attribute:
        value = v->GetAttribute() == ATTVAR_CONSTANT ? 1 : v->GetAttribute() == ATTVAR_RETAIN ? 2 : 0;
        return 1;
    default: return 0;
    }
}

int CVarsDoc::SetElemI(int row, int col, int index, int)
{
    CPlcVar* v = Variable(row);
    if (!v)
        return 0;
    bool changed = false;
    switch (KindOf(col)) {
    case VarColumnKind::Group: {
        // The index is checked against the current list before it is used to fetch the name.
        // Choosing the empty entry clears the variable's group.
        if (index < 0 || index >= m_groups.GetSize())
            return 0;
        const std::wstring& group = m_groups.GetString(index);
        if (group != v->GetGroupName()) {
            v->SetGroupName(group);
            changed = true;
        }
        break;
    }
    case VarColumnKind::Attribute: {
        if (index < 0 || index > 2)
            return 0;
        const int attribute = index == 1 ? ATTVAR_CONSTANT : index == 2 ? ATTVAR_RETAIN : ATTVAR_NONE;
        if (attribute != v->GetAttribute()) {
            v->SetAttribute(attribute);
            changed = true;
        }
        break;
    }
    default:
        return 0;
    }
    if (changed)
        Changed();
    SetModifiedFlag(true);
    return 1;
}

std::shared_ptr<const qe::DataObject> CVarsDoc::GetDataSource(int row, int)
{
    CPlcVar* v = Variable(row);
    if (!v)
        return nullptr;
    // The payload carries a handle instead of the pointer, so it can be withdrawn when the
    // variable goes away. Each call registers another one, even for the same variable, and
    // m_handles keeps them all for Remove and the destructor.
    const qe::Handle32 handle = qe::HandleTable::Process().Register(v, kHandleModule, kClpPlcObj);
    m_handles.push_back(handle);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(m_plcObjFormat, handle);
    data->SetText(qe::CF_UNICODETEXT, v->GetName());
    m_dataSource = data;
    return data;
}

void CVarsDoc::ReleaseDataSource()
{
    // This drops only the document's own reference. The handles stay registered, so a payload
    // someone else still holds can be pasted afterwards.
    m_dataSource.reset();
}

CPlcVar* CVarsDoc::VariableOfData(const qe::DataObject& data)
{
    const std::optional<qe::Handle32> handle = data.GetHandle(qe::RegisterClipboardFormat(kClpPlcObj));
    // The handle is looked up under both the module and the type name, and the object's kind is
    // checked before the cast to a variable. A payload without a handle never reaches the table.
    auto* object = handle ? qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj)
                          : nullptr;
    return object && object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(object) : nullptr;
}

bool CVarsDoc::Insert()
{
    if (!m_list)
        return false;
    int answer = 0;
    // The frame's answer is a pointer to a new variable that now belongs to this function. Holding
    // it in a unique_ptr means that the refusals below delete it.
    std::unique_ptr<CPlcVar> variable(
        reinterpret_cast<CPlcVar*>(Host().SendToFrame(WM_HMI_NEW_VARIABLE, 0, reinterpret_cast<qe::LPARAM>(&answer))));
    if (!variable)
        return false;
    if (variable->GetName().empty() || Duplicate(variable->GetName()))
        return false;
    // A global without a group is kept in the default one: the row names it as the project will read it back.
    if (m_global && variable->GetGroupName().empty())
        variable->SetGroupName(CPlcGlobalVars::DefaultGroupName);
    // This runs after the default group is filled in, so that name gets listed too and the group
    // cell can find its index.
    if (!variable->GetGroupName().empty() && m_groups.FindString(variable->GetGroupName()) < 0)
        m_groups.Add(m_groups.GetSize(), variable->GetGroupName());
    // Ownership passes to the list here. The variable lands at the tail, which is why the hint
    // names the last row.
    m_list->AddTail(variable.release());
    UpdateAllViews(EditorHint::VariableAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    Host().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0);
    return true;
}

bool CVarsDoc::Remove(int row)
{
    CPlcVar* v = Variable(row);
    if (!v) {
        Host().MessageBox(Host().Text(IDS_REMOVE_VARIABLE_ERROR), kMbOk | kMbIconError);
        return false;
    }
    // Handles given out for the variable name nothing from now on.
    for (auto at = m_handles.begin(); at != m_handles.end();)
        if (qe::HandleTable::Process().Resolve(*at, kHandleModule, kClpPlcObj) == v) {
            qe::HandleTable::Process().Unregister(*at);
            // erase returns the following element, so only the other branch may advance. One
            // variable can have several handles, hence the walk through the whole list.
            at = m_handles.erase(at);
        } else {
            ++at;
        }
    // By now the handles are withdrawn, which had to happen while the variable was certain to
    // exist.
    if (!m_list->Remove(v, true)) {
        Host().MessageBox(Host().Text(IDS_REMOVE_VARIABLE_ERROR), kMbOk | kMbIconError);
        return false;
    }
    UpdateAllViews(EditorHint::VariableRemoved, row);
    SetModifiedFlag(true);
    Host().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0);
    return true;
}

std::wstring CVarsDoc::UniqueName(const std::wstring& name) const
{
    // A free name is kept as it is. Getting past this line also proves that there is a list, which
    // the code below relies on.
    if (!Exists(name))
        return name;
    const std::wstring base = name.substr(0, name.empty() ? 0 : name.size() - 1);
    // Finds the smallest number not taken after a stem. Every name counts by its tail beyond the
    // stem's length, whatever it starts with: for stem "Pump", the names Pump1, Pump2 and Valve
    // give 1, 2 and 0, so the result is "Pump3". Without Valve the 0 is free and the result is
    // "Pump0".
    auto numbered = [&](const std::wstring& stem) {
        std::vector<long long> taken;
        for (CPlcObject* object : *m_list) {
            const std::wstring& other = object->GetName();
            // The count of last characters read: never negative (a shorter name reads all of it).
            const std::size_t count = other.size() > stem.size() ? other.size() - stem.size() : 0;
            const std::wstring tail = other.substr(other.size() - std::min(count, other.size()));
            long long number = 0;
            // Reading stops at the first character that is no digit: "12b" counts as 12, "b12" and
            // an empty tail as 0. The cap keeps a long run of digits from overflowing.
            for (std::size_t i = 0; i < tail.size() && tail[i] >= L'0' && tail[i] <= L'9'; ++i)
                number = std::min(number * 10 + (tail[i] - L'0'), 1LL << 40);
            taken.push_back(number);
        }
        std::sort(taken.begin(), taken.end());
        // In sorted order the counter moves on only when it meets its own value, so it stops at
        // the first gap and duplicates do no harm: 0, 0, 1, 3 gives 2.
        long long free = 0;
        for (long long n : taken)
            if (n == free)
                ++free;
        std::wstring candidate = stem + std::to_wstring(free);
        return candidate;
    };
    // The last character is dropped whether or not it is a digit. For a list holding only "A" the
    // stem is empty and the first try is "1"; the second try, with stem "A", gives "A1".
    std::wstring candidate = numbered(base);
    // A one-letter name leaves an empty stem: a bare number is no identifier, so the whole name becomes the stem.
    if (!CPlcObject::CheckName(candidate) || Exists(candidate))
        candidate = numbered(name);
    // Last resort for a name still taken. Each pass makes it longer, so with a finite list the
    // loop ends.
    while (Exists(candidate))
        candidate += L"_";
    return candidate;
}

bool CVarsDoc::Paste(const qe::DataObject& data)
{
    const CPlcVar* source = VariableOfData(data);
    if (!m_list || !source)
        return false;
    // The list needs an object of its own, since the source stays in the list it came from. The
    // new name is worked out before the copy is added, so the copy cannot collide with itself.
    auto copy = std::unique_ptr<CPlcVar>(static_cast<CPlcVar*>(source->CreateCopy()));
    copy->SetName(UniqueName(source->GetName()));
    m_list->AddTail(copy.release());
    UpdateAllViews(EditorHint::VariableAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    Host().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0);
    return true;
}

int CVarsDoc::RowOf(const std::wstring& name) const
{
    // The test for a missing list sits in the loop condition, so that case falls through to -1.
    for (std::size_t i = 0; m_list && i < m_list->GetCount(); ++i)
        if (m_list->GetAt(i)->GetName() == name)
            return int(i);
    return -1;
}

void CVarsDoc::SortVariables(std::vector<CPlcVar*>& variables, VarColumnKind kind, bool descending)
{
    std::stable_sort(variables.begin(), variables.end(), [&](const CPlcVar* a, const CPlcVar* b) {
        const int c = Compare(*a, *b, kind);
        // Descending asks for "greater" instead of negating "less". A negated test would be true
        // for equal elements, which the sort algorithm does not allow; this way equal variables
        // keep their list order in both directions.
        return descending ? c > 0 : c < 0;
    });
}

void CVarsDoc::ResetSortState()
{
    TheSortState() = {};
}

bool CVarsDoc::SortByColumn(int col)
{
    const VarColumnKind kind = KindOf(col);
    if (!m_list || (kind != VarColumnKind::Name && kind != VarColumnKind::Type && kind != VarColumnKind::Address &&
                    kind != VarColumnKind::Group))
        return false;
    // After a reset, a click on the name sorts ascending, a second one descending, and a click on
    // the type then sorts descending as well, because only a repeated kind flips the direction.
    SortState& state = TheSortState();
    if (state.any && state.kind == kind)
        state.descending = !state.descending;
    state.kind = kind;
    state.any = true;
    std::vector<CPlcVar*> variables;
    std::vector<CPlcObject*> others;
    for (CPlcObject* object : *m_list)
        if (object->GetObjType() == PLCOBJ_VAR)
            variables.push_back(static_cast<CPlcVar*>(object));
        else
            others.push_back(object);
    SortVariables(variables, kind, state.descending);
    // The pointers were collected beforehand and the same objects are added back, so this call
    // must only empty the list and not delete them. Objects that are not variables end up behind
    // the variables in their former order.
    m_list->RemoveAll();
    for (CPlcVar* v : variables)
        m_list->AddTail(v);
    for (CPlcObject* object : others)
        m_list->AddTail(object);
    // The result is the caller's only sign of the new order: no hint goes to the views and the
    // document is not marked modified.
    return true;
}

} // namespace skevora
