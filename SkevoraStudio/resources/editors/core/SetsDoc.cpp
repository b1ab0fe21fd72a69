/*
 * Presents one set of the project as a grid and applies edits, cell choices and drops directly to
 * that set, with no working copy in between. Layout decides from the set what the columns mean,
 * and the cell methods, the column count and the drops all follow it. Cell edits go through
 * SetElemS, which checks the range and hands text cells to SetText. Changes to records or to the
 * kind of set alter the model first and then notify the views, so the views read finished data.
 * OnOpenDocument must have found the set; until then the grid has no records and edits are
 * refused.
 */
#include "SkevoraStudio/resources/editors/core/SetsDoc.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageSet.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "os/NoCase.h"

namespace skevora {
namespace {

// The same numbers serve as a variable's type class, a parameter's target type and the argument of
// CPlcType::GetTypeName.
constexpr int kTypeString = 17, kTypeReal = 15;
const wchar_t* const kVariant = L"VARIANT";
const wchar_t* const kStrings = L"STRINGS";

// Leaves the comparison to the set's own name rule, so editor and model agree on which texts count
// as equal.
bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    return CPageSet::SameName(a, b);
}

} // namespace

CSetsDoc::CSetsDoc(CEditorHost& host) : CGridDocument(host)
{
    // GetElemI and SetElemI exchange list positions, from 0 to the size minus 1, not the numbers
    // given to Add here.
    m_alignments.Add(1, L"Right");
    m_alignments.Add(2, L"Left");
    m_alignments.Add(3, L"Center");
    m_alignments.SetDefault(L"Right");
}

bool CSetsDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    if (!OpenProject())
        return false;
    m_set = static_cast<CPageSet*>(Host().ResolvePath(path, RESKIND_SET));
    if (!m_set)
        return false;
    // Sent after the set is found, since the title contains its name.
    TitleChanged();
    return true;
}

std::wstring CSetsDoc::GetTitle() const
{
    return Host().Text(IDS_SETS_TITLE) + ModifiedMark() + L" - [" + (m_set ? m_set->GetName() : L"") + L"] ";
}

SetLayoutKind CSetsDoc::Layout() const
{
    // The array test comes first and wins over the type: an array set of type VARIANT has the 3
    // array columns, not 7. Without a set the result is Variant.
    if (m_set && m_set->IsArray())
        return SetLayoutKind::Array;
    return m_set && m_set->GetType() == kStrings ? SetLayoutKind::Strings : SetLayoutKind::Variant;
}

int CSetsDoc::ColumnCount() const
{
    switch (Layout()) {
    case SetLayoutKind::Array: return 3;
    case SetLayoutKind::Strings: return 2;
    default: return 7;
    }
}

int CSetsDoc::GetRecordNum()
{
    return m_set ? static_cast<int>(m_set->GetElemNum()) : 0;
}

const CEnum* CSetsDoc::GetEnum(int, int col)
{
    return Layout() == SetLayoutKind::Variant && col == 2 ? &m_alignments : nullptr;
}

int CSetsDoc::GetElemS(int row, int col, std::wstring& text)
{
    // The sign is tested before the cast, because -1 would turn into a huge unsigned index.
    const CPageSetElem* elem = m_set && row >= 0 ? m_set->GetElement(std::size_t(row)) : nullptr;
    if (!elem || col < 0 || col >= ColumnCount())
        return 0;
    switch (Layout()) {
    case SetLayoutKind::Array:
        // Offset and size belong to the set, not to the element, so columns 1 and 2 do not depend
        // on the row.
        text = col == 0   ? elem->GetName()
               : col == 1 ? DecimalText(m_set->GetOffsetOfArray())
                          : DecimalText(m_set->GetNumElemOfArray());
        return 1;
    case SetLayoutKind::Strings:
        text = col == 0 ? elem->GetName() : elem->GetVisible();
        return 1;
    case SetLayoutKind::Variant: {
        // The order is the column order. It must match the table in SetText and the column numbers
        // 1 to 4 that ApplyChosenName writes.
        const std::wstring* fields[] = {&elem->GetName(), &elem->GetFormat(),  &elem->GetAlign(),
                                        &elem->GetMin(),  &elem->GetMax(),     &elem->GetVisible(),
                                        &elem->GetSelectable()};
        text = *fields[col];
        return 1;
    }
    }
    return 0;
}

// Relies on its callers for a non-null set and for a row and column inside the layout; it checks
// none of them. A text that counts as equal is not stored and does not mark the document modified,
// yet the result is still true.
bool CSetsDoc::SetText(int row, int col, const std::wstring& text)
{
    CPageSetElem* elem = m_set->GetElement(std::size_t(row));
    using Getter = const std::wstring& (CPageSetElem::*)() const;
    using Setter = void (CPageSetElem::*)(const std::wstring&);
    static const std::pair<Getter, Setter> variant[] = {
        {&CPageSetElem::GetName, &CPageSetElem::SetName},       {&CPageSetElem::GetFormat, &CPageSetElem::SetFormat},
        {&CPageSetElem::GetAlign, &CPageSetElem::SetAlign},     {&CPageSetElem::GetMin, &CPageSetElem::SetMin},
        {&CPageSetElem::GetMax, &CPageSetElem::SetMax},         {&CPageSetElem::GetVisible, &CPageSetElem::SetVisible},
        {&CPageSetElem::GetSelectable, &CPageSetElem::SetSelectable},
    };
    static const std::pair<Getter, Setter> strings[] = {
        {&CPageSetElem::GetName, &CPageSetElem::SetName},
        {&CPageSetElem::GetVisible, &CPageSetElem::SetVisible},
    };
    // An array set does not get here, because SetElemS handles it before and SetElemI refuses it.
    // In a STRINGS set column 1 is the visibility, while in a VARIANT set it is the format.
    const auto& [get, set] = Layout() == SetLayoutKind::Strings ? strings[col] : variant[col];
    // "right" typed over "Right" is no change.
    if (!SameNoCase((elem->*get)(), text)) {
        (elem->*set)(text);
        SetModifiedFlag(true);
    }
    return true;
}

int CSetsDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    if (!m_set || row < 0 || row >= GetRecordNum() || col < 0 || col >= ColumnCount())
        return 0;
    if (Layout() != SetLayoutKind::Array)
        return SetText(row, col, text) ? 1 : 0;
    if (col == 0) {
        CPageSetElem* elem = m_set->GetElement(std::size_t(row));
        if (!SameNoCase(elem->GetName(), text)) {
            elem->SetName(text);
            SetModifiedFlag(true);
        }
        return 1;
    }
    // The offset may be 0 or more, the size must be at least 1. A refused number returns 0 and
    // leaves the set alone; an unchanged one returns 1 without marking the document modified.
    const long long value = LeadingInteger(text);
    if (col == 1) {
        if (value < 0)
            return 0;
        if (value != m_set->GetOffsetOfArray()) {
            m_set->SetOffsetOfArray(std::int32_t(value));
            SetModifiedFlag(true);
        }
        return 1;
    }
    if (value < 1)
        return 0;
    if (value != m_set->GetNumElemOfArray()) {
        m_set->SetNumElemArray(std::int32_t(value));
        SetModifiedFlag(true);
    }
    return 1;
}

int CSetsDoc::GetElemI(int row, int col, int& value)
{
    const CPageSetElem* elem = m_set && row >= 0 ? m_set->GetElement(std::size_t(row)) : nullptr;
    if (!elem || Layout() != SetLayoutKind::Variant || col != 2)
        return 0;
    // An alignment text that matches no entry stays at -1, and the call still succeeds.
    value = -1;
    for (int i = 0; i < m_alignments.GetSize(); ++i)
        if (SameNoCase(m_alignments.GetString(i), elem->GetAlign()))
            value = i;
    return 1;
}

int CSetsDoc::SetElemI(int row, int col, int index, int)
{
    // Column 2 is the alignment in the VARIANT layout alone; in an array set it is the size, so
    // the layout is part of the check.
    if (!m_set || row < 0 || row >= GetRecordNum() || Layout() != SetLayoutKind::Variant || col != 2 || index < 0 ||
        index >= m_alignments.GetSize())
        return 0;
    return SetText(row, col, m_alignments.GetString(index)) ? 1 : 0;
}

bool CSetsDoc::Insert(int selectedRow)
{
    if (!m_set)
        return false;
    if (m_set->IsArray()) {
        ProgramError("SetsDoc", __LINE__);
        return false;
    }
    // The new record goes behind the selected one, clamped to the end. With 4 records, selection 1
    // gives 2, selection 3 or a too large 9 gives 4, and no selection (-1) gives 0.
    const int position = GetRecordNum() > 0 && selectedRow >= 0 ? std::min(selectedRow + 1, GetRecordNum()) : 0;
    if (!m_set->AddElem(L"", position)) {
        Host().MessageBox(Host().Text(IDS_INSERT_RECORD_ERROR), kMbOk | kMbIconError);
        return false;
    }
    UpdateAllViews(EditorHint::RecordAdded, position);
    SetModifiedFlag(true);
    return true;
}

bool CSetsDoc::Remove(int row)
{
    // The deletion is the last condition, so views and modified flag change only after a record
    // has really gone.
    if (!m_set || m_set->IsArray() || row < 0 || !m_set->DeleteAt(std::size_t(row)))
        return false;
    UpdateAllViews(EditorHint::RecordRemoved, row);
    SetModifiedFlag(true);
    return true;
}

bool CSetsDoc::ChangeType(const std::wstring& type)
{
    if (!m_set || m_set->GetType() == type)
        return false;
    if (Host().MessageBox(Host().Text(IDS_SET_TYPE_CHANGE), kMbOkCancel | kMbIconQuestion) == kIdCancel)
        return false;
    // The old records do not fit the new columns, so the set is emptied. Size 0 is also what
    // ToggleArray writes to end an array set. Both hints follow when type, records and sizes are
    // all in place.
    m_set->SetType(type);
    m_set->Reset();
    m_set->SetOffsetOfArray(0);
    m_set->SetNumElemArray(0);
    SetModifiedFlag(true);
    UpdateAllViews(EditorHint::SetType);
    UpdateAllViews(EditorHint::SetLayout);
    return true;
}

// Keeps the records, so unlike the type and array changes it asks no question and sends no layout
// hint.
void CSetsDoc::ToggleDynamic()
{
    if (!m_set)
        return;
    m_set->SetDynamic(!m_set->IsDynamic());
    SetModifiedFlag(true);
    UpdateAllViews(EditorHint::SetType);
}

bool CSetsDoc::ToggleArray()
{
    if (!m_set)
        return false;
    if (Host().MessageBox(Host().Text(IDS_SET_TYPE_CHANGE), kMbOkCancel | kMbIconQuestion) == kIdCancel)
        return false;
    if (m_set->GetType() != kVariant) {
        ProgramError("SetsDoc", __LINE__);
        return false;
    }
    // Read before the reset and the new size, which decide what IsArray answers afterwards.
    const bool wasArray = m_set->IsArray();
    m_set->Reset();
    m_set->SetOffsetOfArray(0);
    if (wasArray) {
        m_set->SetNumElemArray(0);
    } else {
        // A new array set starts with size 1 and one unnamed record, which gives column 0 a row to
        // take the variable's name.
        m_set->SetNumElemArray(1);
        m_set->AddElem(L"", -1);
    }
    SetModifiedFlag(true);
    UpdateAllViews(EditorHint::SetType);
    UpdateAllViews(EditorHint::SetLayout);
    return true;
}

std::wstring CSetsDoc::DefaultFormat(const std::wstring& iecType) const
{
    if (iecType == CPlcType::GetTypeName(kTypeString))
        return L"%s";
    if (iecType == CPlcType::GetTypeName(kTypeReal)) {
        CPageManager* manager = OpenProject();
        const wchar_t* format = manager ? manager->GetTargetDef().GetDefaultRealFormat() : nullptr;
        // A target without a real format, null or empty, falls back to "%f".
        return format && *format ? format : L"%f";
    }
    // An empty type name ends here too; DropVariable uses that for variables that are neither
    // STRING nor REAL.
    return L"%d";
}

std::wstring CSetsDoc::DefaultAlign(const std::wstring& iecType)
{
    return iecType == CPlcType::GetTypeName(kTypeString) ? L"Left" : L"Right";
}

// Fills the dependent columns first and writes the name last; the result is that of the name
// alone. A name that resolves to a device parameter brings its own limits and format. Any other is
// looked up as a variable: a STRING gets "%s" and "Left", and the limits stay as they were.
bool CSetsDoc::ApplyChosenName(int row, int col, const std::wstring& name)
{
    CPageManager* manager = OpenProject();
    if (!m_set || !manager || row < 0 || row >= GetRecordNum())
        return false;
    if (Layout() == SetLayoutKind::Variant && col == 0) {
        if (const CParameter* parameter = manager->GetDevices().GetParamFromUrl(name)) {
            SetElemS(row, 3, parameter->GetMinValue(), 1);
            SetElemS(row, 4, parameter->GetMaxValue(), 1);
            SetElemS(row, 1, parameter->GetFormat(), 1);
            SetElemS(row, 2, parameter->GetPlcTypeTarg() == kTypeString ? L"Left" : L"Right", 1);
        } else {
            const std::wstring type = manager->GetVarType(name.c_str(), nullptr);
            SetElemS(row, 1, DefaultFormat(type), 1);
            SetElemS(row, 2, DefaultAlign(type), 1);
        }
    }
    return SetElemS(row, col, name, 1) != 0;
}

void CSetsDoc::Refused5099(const std::wstring& first, const std::wstring& second)
{
    std::wstring text = Host().Text(IDS_SET_VARIABLE_INVALID);
    try {
        // If the message text does not fit the two arguments, sprintf throws and the box shows it
        // unformatted.
        text = fmt::sprintf(std::wstring_view(text), first, second);
    } catch (const std::exception&) {
    }
    Host().MessageBox(text, kMbOk | kMbIconWarning);
}

bool CSetsDoc::DropVariable(const CPlcVar& variable, int selectedRow, int& cursorRow)
{
    // Stays -1 on every refusal, so the caller has no row to move the cursor to.
    cursorRow = -1;
    if (!m_set)
        return false;
    if (m_set->IsArray()) {
        // An array set needs a variable with at least 2 elements that is not a STRING.
        if (variable.GetTypeClass() == kTypeString || variable.GetNumElems() < 2) {
            Refused5099(L"ARRAY", variable.GetName());
            return false;
        }
        // The reset comes before the new record, which replaces the old one. The size follows the
        // variable: 10 elements give size 10.
        m_set->Reset();
        m_set->AddElem(variable.GetName(), -1);
        m_set->SetNumElemArray(variable.GetNumElems());
        SetModifiedFlag(true);
        UpdateAllViews(EditorHint::SetLayout);
        cursorRow = 0;
        return true;
    }
    if (m_set->GetType() == kStrings) {
        Refused5099(m_set->GetType(), variable.GetTypeName());
        return false;
    }
    const int position = GetRecordNum() > 0 && selectedRow >= 0 ? std::min(selectedRow + 1, GetRecordNum()) : 0;
    CPageSetElem* elem = m_set->AddElem(variable.GetName(), position);
    // Reduced to the names DefaultFormat and DefaultAlign tell apart; an empty name yields "%d"
    // and "Right".
    const std::wstring type = variable.GetTypeClass() == kTypeString ? CPlcType::GetTypeName(kTypeString)
                              : variable.GetTypeClass() == kTypeReal ? CPlcType::GetTypeName(kTypeReal)
                                                                     : std::wstring();
    elem->SetFormat(DefaultFormat(type));
    elem->SetAlign(DefaultAlign(type));
    // Sent after format and alignment are set, so the views find the new record complete.
    UpdateAllViews(EditorHint::RecordAdded, position);
    SetModifiedFlag(true);
    cursorRow = position;
    return true;
}

bool CSetsDoc::DropParameter(const CParameter& parameter, int selectedRow, int& cursorRow)
{
    cursorRow = -1;
    CPageManager* manager = OpenProject();
    // An array set refuses a parameter without a message; a STRINGS set below shows one.
    if (!m_set || !manager || m_set->IsArray())
        return false;
    if (m_set->GetType() == kStrings) {
        Refused5099(m_set->GetType(), CPlcType::GetTypeName(parameter.GetPlcTypeTarg()));
        return false;
    }
    const int position = GetRecordNum() > 0 && selectedRow >= 0 ? std::min(selectedRow + 1, GetRecordNum()) : 0;
    CPageSetElem* elem = m_set->AddElem(manager->GetDevices().GetParamNameWithDevice(&parameter), position);
    // Format and limits come from the parameter itself, not from DefaultFormat. The setters are
    // called directly, so the document is marked modified once, at the end.
    elem->SetFormat(parameter.GetFormat());
    elem->SetMin(parameter.GetMinValue());
    elem->SetMax(parameter.GetMaxValue());
    elem->SetAlign(parameter.GetPlcTypeTarg() == kTypeString ? L"Left" : L"Right");
    UpdateAllViews(EditorHint::RecordAdded, position);
    SetModifiedFlag(true);
    cursorRow = position;
    return true;
}

} // namespace skevora
