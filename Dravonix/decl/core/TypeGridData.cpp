// What the type editors share: strings, hint messages, the holding list and clipboard transport, deletion order,
// sorting.
#include <algorithm>
#include <cwctype>
#include <iterator>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"

namespace {
// Supplies the shared base behaviour of the type editor grids: message texts, copy and paste of
// member variables, row deletion, sorting and initial value checks. Copying puts duplicates of the
// selected rows into the grid's holding list and publishes only handles to them. Pasting resolves
// those handles and passes fresh duplicates to the derived grid through AddPasted. Type lookups go
// through one symbol query object that is created on first use and kept. Changes are reported to
// the owning document through MarkModified and Notify.
const qe::ResourceStringEntry kTypeStrings[] = {
    {1597, L"Min"},
    {1598, L"Max"},
    {1646, L"Invalid name"},
    {1688, L"Pos."},
    {typestr::kFieldExists, L"Exists another field with this name"},
    {typestr::kValueUsed, L"Number just used. Select another one."},
    {typestr::kSubrangeType, L"Invalid subrange data type."},
    {typestr::kSubrangeLimit, L"Invalid value for subrange limit"},
    {typestr::kSubrangeDefs, L"Subrange definitions"},
    {typestr::kTypeDefs, L"Type Definitions"},
    {typestr::kSaveChanges, L"Save changes to '%s' ?"},
    {typestr::kSaveSubranges, L"Save changes to subranges?"},
    {typestr::kSaveTypedefs, L"Save changes to typedefs ?"},
    {typestr::kNamelessMembers, L"There are variables without name. Correct these and retry."},
    {typestr::kReadOnlyInsert, L"Cannot insert a new variable in read-only mode"},
    {typestr::kReadOnlyInsertEnum, L"Unable to insert a new variable in read-only mode"},
    {typestr::kTypedefNameUndefined, L"Typedef name is undefined"},
    {typestr::kWrongVersion, L"Wrong version string, please insert it in the format 'x.y.z'."},
    {typestr::kIntegerNotValid, L"Integer not valid."},
    {typestr::kInitTooLong, L"Initialization exceeding string length"},
    {typestr::kNoArray, L"No array selected. \nPlease select one."},
    {typestr::kNewEnum, L"New Enumeration"},
    {typestr::kNewStruct, L"New Structure"},
    {typestr::kNewSubrange, L"New Subrange"},
    {typestr::kNewTypedef, L"New Typedef"},
    {typestr::kCannotAddVariable, L"Cannot add new variable"},
};
struct Registrar {
    // Runs during static initialisation and needs kTypeStrings to be defined above it in the same
    // source, so that the table is ready when it is registered.
    Registrar() { qe::RegisterResourceStrings(nullptr, kTypeStrings, std::size(kTypeStrings)); }
} g_registrar;
} // namespace

std::wstring TypeString(unsigned id)
{
    return LoadTranslatedString(id);
}

// An empty result means that the hint has no message in that kind of editor, for example a used
// value anywhere but in an enumeration.
std::wstring TypeHintMessage(TypeEditorKind kind, int hint)
{
    // Subrange and typedef editors report a taken name with 1545, the message CNewVarModel::Commit
    // gives for an existing object; the others speak of a field.
    const bool oneRow = kind == TypeEditorKind::Subrange || kind == TypeEditorKind::TypeDef;
    switch (hint) {
    case TYPEHINT_NAME_EXISTS:
        return TypeString(oneRow ? 1545 : typestr::kFieldExists);
    case TYPEHINT_INVALID_CONST:
        return kind == TypeEditorKind::Struct || kind == TypeEditorKind::TypeDef ? TypeString(1488) : std::wstring();
    case TYPEHINT_INVALID_NAME:
        return TypeString(typestr::kInvalidName);
    case TYPEHINT_INVALID_TYPE:
        return kind == TypeEditorKind::Enum ? std::wstring() : TypeString(1619);
    case TYPEHINT_VALUE_USED:
        return kind == TypeEditorKind::Enum ? TypeString(typestr::kValueUsed) : std::wstring();
    case TYPEHINT_SUBRANGE_TYPE:
        return kind == TypeEditorKind::Subrange ? TypeString(typestr::kSubrangeType) : std::wstring();
    case TYPEHINT_SUBRANGE_LIMIT:
        return kind == TypeEditorKind::Subrange ? TypeString(typestr::kSubrangeLimit) : std::wstring();
    case TYPEHINT_INVALID_INIT:
        return kind == TypeEditorKind::Struct || kind == TypeEditorKind::TypeDef ? TypeString(380) : std::wstring();
    default:
        return {};
    }
}

// The same two names serve as clipboard formats and as handle kinds. PasteFromClipboard reads the
// kinds back from the format ids, so the pairs must stay equal. The holding list keeps the
// pointers and not copies, so the names must outlive the grid; string literals do.
CTypeGridData::CTypeGridData(CPrjManager* manager, CFrameServicesIntf* frame, const wchar_t* objFormat,
                             const wchar_t* listFormat)
    : m_manager(manager), m_frame(frame), m_holding(std::make_unique<CVarCopyList>(objFormat, listFormat)),
      m_formatObj(qe::RegisterClipboardFormat(objFormat)), m_formatList(qe::RegisterClipboardFormat(listFormat))
{
}

CTypeGridData::~CTypeGridData() = default;

// A missing owner is reported as a program error here, while Notify silently does nothing in that
// case.
void CTypeGridData::MarkModified()
{
    if (m_owner)
        m_owner->SetTypeModified(true);
    else
        ProgramError("TypeEditors", __LINE__, L"no owning document");
}

void CTypeGridData::Notify(int hint, void* object)
{
    if (m_owner)
        m_owner->UpdateTypeViews(hint, object);
}

// Created on the first request and then reused; null as long as there is no manager. Filters set
// by one caller stay in force for the next one.
CPrjSymbols* CTypeGridData::Symbols()
{
    if (!m_symbols && m_manager)
        m_symbols = std::make_unique<CPrjSymbols>(m_manager);
    return m_symbols.get();
}

CPlcObject* CTypeGridData::FindTypeObject(const std::wstring& typeName, std::uint32_t kinds)
{
    CPrjSymbols* symbols = Symbols();
    if (!symbols || typeName.empty())
        return nullptr;
    // The query object is shared, so filters left by an earlier lookup must go before the wanted
    // kinds are set.
    symbols->ResetFilters();
    symbols->SetFiltObjType(kinds);
    return frameservices::QueryFirst(*symbols, typeName);
}

// Returns the number of rows deleted. skippedResult becomes true only when DeleteRowAt refuses a
// row; a row number outside the grid is passed over without setting it.
int CTypeGridData::DeleteSelectedRows(bool& skippedResult)
{
    skippedResult = false;
    // The grid keeps the rows in the order they were clicked: deleting from the highest row down, each row once,
    // keeps every row number valid until its turn.
    std::vector<int> rows = GetSelectedRows();
    ResetRowSelection();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // std::unique drops only neighbouring duplicates, so it depends on the sort before it: clicks
    // 2, 5, 2 become 5, 2, 2 and then 5, 2.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    for (int row : rows) {
        if (row < 0 || row >= GetRowCount())
            continue;
        if (DeleteRowAt(row))
            ++deleted;
        else
            skippedResult = true;
    }
    // The document is marked once for the whole batch, and not at all when nothing was deleted.
    if (deleted)
        MarkModified();
    return deleted;
}

// Rows are copied in selection order. The result is null when there is nothing to copy, and the
// holding list then keeps its earlier contents, so handles already on the clipboard stay valid.
std::shared_ptr<const qe::DataObject> CTypeGridData::BuildCopyData()
{
    std::vector<CPlcVar*> made;
    std::vector<std::wstring> names;
    for (int row : GetSelectedRows()) {
        CPlcVar* source = row >= 0 && row < GetRowCount() ? CopySourceAt(row) : nullptr;
        if (!source)
            break;
        auto* copy = new CPlcVar(*source);
        // A variable of a derived type gets its type object looked up again by name in the
        // project, and null if none is found.
        if (source->GetType().IsDerived())
            copy->SetBaseObject(FindTypeObject(source->GetTypeName(), PLCOBJ_MASK_DATATYPES_FB));
        made.push_back(copy);
        names.push_back(source->GetName());
    }
    if (made.empty())
        return nullptr;
    // Invalidates the handles of the previous copy and deletes its variables. From here on the
    // list owns the new copies, so they must not be deleted elsewhere.
    m_holding->Reset();
    for (CPlcVar* copy : made)
        m_holding->Add(copy);
    auto data = std::make_shared<qe::DataObject>();
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L"\n") + name;
    // One variable goes out as an object and several as a list. PasteFromClipboard tests the two
    // formats in the same order.
    if (made.size() == 1)
        data->SetHandle(m_formatObj, m_holding->HandleOf(made.front()));
    else
        data->SetHandle(m_formatList, m_holding->ListHandle());
    data->SetText(qe::CF_UNICODETEXT, text);
    return data;
}

// Returns how many variables AddPasted accepted; 0 also covers an empty clipboard, a foreign
// format and a stale handle.
int CTypeGridData::PasteFromClipboard()
{
    // The clipboard's data stays as it is: a handle names a copy in the holding list of the editor that copied,
    // and resolves to nothing once that list is gone.
    const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return 0;
    const std::wstring objKind = qe::GetClipboardFormatName(m_formatObj);
    const std::wstring listKind = qe::GetClipboardFormatName(m_formatList);
    std::vector<const CPlcVar*> sources;
    if (auto handle = data->GetHandle(m_formatObj)) {
        if (const CPlcVar* var = CVarCopyList::ResolveVar(*handle, objKind.c_str()))
            sources.push_back(var);
    } else if (auto handle = data->GetHandle(m_formatList)) {
        if (const CPlcObjList* list = CVarCopyList::ResolveList(*handle, listKind.c_str()))
            for (CPlcObject* element : *list)
                if (element && element->GetObjType() == PLCOBJ_VAR)
                    sources.push_back(static_cast<const CPlcVar*>(element));
    }
    int added = 0;
    // Every paste hands over a new duplicate and leaves the source in its holding list, so the
    // same clipboard data can be pasted repeatedly.
    for (const CPlcVar* source : sources)
        if (source->GetObjType() == PLCOBJ_VAR && AddPasted(new CPlcVar(*source)))
            ++added;
    return added;
}

// During cell editing only text counts; otherwise one of the grid's own formats must be present.
// The handle is not resolved here, so a paste may still add nothing after a true answer.
bool CTypeGridData::CanPaste(bool editing) const
{
    const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return false;
    if (editing)
        return data->HasFormat(qe::CF_UNICODETEXT);
    return data->HasFormat(m_formatObj) || data->HasFormat(m_formatList);
}

// Gives a permutation: the entry at a new position is the old row index. Values 3, 1, 3 give 1, 0,
// 2 ascending and 0, 2, 1 descending.
std::vector<int> CTypeGridData::SortedOrder(int count, bool descending, const std::function<int(int, int)>& compare)
{
    // A negative count is treated as zero and gives an empty order.
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = compare(a, b);
        // Descending order flips the test instead of reversing the result, so equal rows keep
        // their original order both ways. Equal rows must answer false, as std::stable_sort
        // demands a strict ordering.
        return descending ? result > 0 : result < 0;
    });
    return order;
}

// Compares character by character in upper case, following the C locale. When one text is the
// beginning of the other, the lengths decide, as with "ab" and "ABC".
int CTypeGridData::CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = static_cast<wchar_t>(std::towupper(a[i])), y = static_cast<wchar_t>(std::towupper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return Compare(static_cast<long long>(a.size()), static_cast<long long>(b.size()));
}

void CTypeGridData::ApplyStringLength(CPlcVar& var, const CPlcType& type)
{
    if (!type.IsString())
        return;
    CVarDims dims = var.GetDims();
    // A positive subtype is the declared string length, so 80 gives a length of 80; zero or less
    // means the type's default length.
    dims.SetStringLen(type.GetSubType() > 0 ? type.GetSubType() : CPlcType::DefaultLen());
    var.SetDims(dims);
}

// True means that the variable was changed. False stands for both an invalid text and an unchanged
// value, but only the invalid one sends a hint to the views.
bool CTypeGridData::WriteInitValue(CPlcVar& var, const std::wstring& text)
{
    const std::wstring normal = CPlcInit::NormalizeInitString(text, &var, false);
    std::wstring error;
    const int result = plc::CPPlcInitValues::ParseInitString(normal, error);
    if (result != 0 && result != plc::PLCINIT_EMPTY) {
        Notify(TYPEHINT_INVALID_INIT);
        return false;
    }
    // The normalised text is compared, so an entry that normalises to the stored string does not
    // count as a change.
    if (normal == var.GetInit().GetInitString())
        return false;
    if (normal.empty())
        var.GetInit().Empty();
    else
        var.GetInit().SetInitString(normal);
    return true;
}
