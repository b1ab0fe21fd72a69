// The structure editor's data: the members of a private copy, shown with their positions.
#include <algorithm>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Keeps a structure's members as grid rows over a private copy, so edits reach the project's
// object only on saving. TakeWorkingCopy fills the copy and builds one row per member; the cell
// methods, insertion, deletion and sorting then work on the copy and the rows, and Save writes
// both back through StoreWorkingCopy. A row's index is just its place on screen, while its pos is
// the member's place in the structure, so sorting never alters what is saved. The rows point into
// the copy without owning anything, and their positions must stay 0 to n-1 without gaps or
// repeats.
constexpr std::uint32_t kFoundTypes = PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK;

// Gives the translated "no" text for a variable without dimensions, so the Array cell is not
// blank.
std::wstring DimensionsText(const CPlcVar& var)
{
    const std::wstring text = var.StrDimensions();
    return text.empty() ? LoadTranslatedString(declstr::kNo) : text;
}
} // namespace

CStructDocument::CStructDocument(CPrjManager* manager, CFrameServicesIntf* frame)
    : CTypeGridData(manager, frame, L"ClpPlcStructObj", L"ClpPlcStructObjList")
{
}

// The function-local static is one setting for all structure editors, so a direction flipped in
// one editor carries over to the next.
TypeSortState& CStructDocument::SortState()
{
    static TypeSortState state;
    return state;
}

std::vector<EG_COLUMN> CStructDocument::GetColumns() const
{
    // The order must match the Column enumeration, because the cell methods switch on a column's
    // index in this list.
    return {
        {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"},
        {50, 3, 0, 1, EG_TYC_BTN, typestr::kPos, L"Pos."},
        {80, 130, 0, 0, EG_TYC_TEXTBTN, declstr::kColType, L"Type"},
        {70, 10, 0, 0, EG_TYC_BTN, declstr::kColArray, L"Array"},
        {80, 20, 0, 0, EG_TYC_PERCELL, declstr::kColInit, L"Init value"},
        {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"},
    };
}

// Turns a screen row into its member, with null for a negative row or one past the end. The cell
// methods rely on that null as their range check, so they may index m_rows directly afterwards.
CPlcVar* CStructDocument::MemberAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].member : nullptr;
}

CPlcVar* CStructDocument::CopySourceAt(int row)
{
    return MemberAt(row);
}

int CStructDocument::GetElemS(int row, int col, std::wstring& text)
{
    CPlcVar* member = MemberAt(row);
    if (col < 0 || !member)
        return 0;
    switch (col) {
    case COL_NAME:
        text = member->GetName();
        break;
    case COL_POS:
        text = std::to_wstring(m_rows[std::size_t(row)].pos);
        break;
    case COL_TYPE:
        text = member->GetTypeName();
        break;
    case COL_ARRAY:
        text = DimensionsText(*member);
        break;
    case COL_INIT:
        member->GetInit().ToString(text, 30);
        break;
    case COL_DESCRIPTION:
        text = member->GetDescription();
        break;
    default:
        return 0;
    }
    return 1;
}

// Only the initial value column varies by row; asking for another column is reported as a program
// error and answered with plain text.
int CStructDocument::GetColType(int row, int col)
{
    CPlcVar* member = MemberAt(row);
    if (col != COL_INIT || !member) {
        if (col != COL_INIT)
            ProgramError("StructDocument", __LINE__, L"cell type asked for a column of fixed type");
        return EG_TYC_TEXT;
    }
    // A member whose type names a structure or function block gets a button alone, so its initial
    // value cannot be typed into the cell.
    if (member->GetType().IsDerived() && FindTypeObject(member->GetTypeName(), kFoundTypes))
        return EG_TYC_BTN;
    std::wstring text;
    return member->GetInit().ToString(text, 30) ? EG_TYC_BTN : EG_TYC_TEXTBTN;
}

int CStructDocument::AllowEdit(int row, int col)
{
    CPlcVar* member = MemberAt(row);
    if (col < 0 || !member || IsReadOnly())
        return 0;
    // With a derived type, the initial value can be edited only if the type name finds a structure
    // or function block; any other derived type is refused.
    if (col == COL_INIT && member->GetType().IsDerived())
        return FindTypeObject(member->GetTypeName(), kFoundTypes) ? 1 : 0;
    return 1;
}

// Compares without regard to case. The member being renamed is passed as except, so changing
// "speed" to "Speed" does not collide with itself; a member not yet in the rows needs no
// exception.
bool CStructDocument::NameTaken(const std::wstring& name, const CPlcVar* except) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const Row& row) {
        return row.member && row.member != except && CompareNoCase(row.member->GetName(), name) == 0;
    });
}

// Answers 0 for a refused name or type, after sending the hint for the views, and leaves the
// member as it was. Text equal to the current value is accepted without marking the document
// modified.
int CStructDocument::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    CPlcVar* member = MemberAt(row);
    if (col < 0 || !member)
        return 0;
    bool changed = false;
    switch (col) {
    case COL_NAME:
        if (text == member->GetName())
            return 1;
        if (!CPlcObject::CheckName(text)) {
            Notify(TYPEHINT_INVALID_NAME);
            return 0;
        }
        if (NameTaken(text, member)) {
            Notify(TYPEHINT_NAME_EXISTS);
            return 0;
        }
        member->SetName(text);
        changed = true;
        break;
    case COL_TYPE: {
        if (text == member->GetTypeName())
            return 1;
        const CPlcType type(text);
        if (!type.CheckName()) {
            Notify(TYPEHINT_INVALID_TYPE);
            return 0;
        }
        member->SetType(type);
        ApplyStringLength(*member, type);
        changed = true;
        break;
    }
    case COL_INIT:
        changed = WriteInitValue(*member, text);
        break;
    case COL_DESCRIPTION:
        if (text != member->GetDescription()) {
            member->SetDescription(text);
            changed = true;
        }
        break;
    default:
        return 1;
    }
    if (changed)
        MarkModified();
    return 1;
}

// Also serves Discard, which passes the remembered object again and so drops every unsaved edit. A
// null object leaves the current copy and rows untouched.
bool CStructDocument::TakeWorkingCopy(CPlcStruct* object)
{
    if (!object) {
        ProgramError("StructDocument", __LINE__, L"no structure");
        return false;
    }
    // The rows go first because they point to members of the copy that the next assignment
    // replaces.
    m_rows.clear();
    m_copy = *object;
    m_object = object;
    for (std::size_t i = 0; i < m_copy.GetMemberCount(); ++i)
        m_rows.push_back({int(i), m_copy.GetMember(i)});
    return true;
}

bool CStructDocument::StoreWorkingCopy(CPlcStruct* object)
{
    if (!object) {
        ProgramError("StructDocument", __LINE__, L"no structure");
        return false;
    }
    *object = m_copy;
    // Puts the members back in structure order whatever the screen sort. Rows A, B, C with
    // positions 2, 0, 1 give B, C, A. A position outside the range is skipped, and of two rows
    // with the same position only the later one would be stored.
    std::vector<CPlcVar*> byPosition(m_rows.size(), nullptr);
    for (const Row& row : m_rows)
        if (row.pos >= 0 && row.pos < int(byPosition.size()))
            byPosition[std::size_t(row.pos)] = row.member;
    // The assignment above brought the copy's own member order, so the list is emptied and rebuilt
    // by position.
    object->GetMembers().Reset();
    for (CPlcVar* member : byPosition) {
        if (!member)
            continue;
        // The object gets its own duplicates, so the rows keep pointing to the working copy's
        // members and editing can continue after a save.
        auto* copy = new CPlcVar(*member);
        copy->SetOwner(object);
        object->GetMembers().AddTail(copy);
    }
    return true;
}

// Takes over the member: on success the working copy owns it, and if the copy refuses it, it is
// deleted here. Callers must not use the pointer after a false answer. An empty name becomes the
// default name, and a name already taken is replaced by a free one, so insertion and pasting do
// not fail on duplicates.
bool CStructDocument::AddMember(CPlcVar* member, bool notify)
{
    if (!member)
        return false;
    if (member->GetName().empty())
        member->SetName(LoadTranslatedString(declstr::kNoName));
    if (NameTaken(member->GetName(), nullptr))
        member->SetName(frameservices::MakeUniqueName(member->GetName(),
                                                      [this](const std::wstring& name) { return NameTaken(name, nullptr); }));
    if (!m_copy.AddMember(member)) {
        delete member;
        return false;
    }
    // The count already includes the new member, so the fourth member gets position 3, the end of
    // the structure, even when the rows are sorted otherwise.
    m_rows.push_back({int(m_copy.GetMemberCount()) - 1, member});
    if (notify)
        MarkModified();
    return true;
}

int CStructDocument::InsertRow()
{
    auto* member = new CPlcVar(LoadTranslatedString(declstr::kNoName));
    member->GetType().SetType(TYVAR_BOOL, 0);
    return AddMember(member, true) ? 1 : 0;
}

bool CStructDocument::DeleteRowAt(int row)
{
    CPlcVar* member = MemberAt(row);
    if (!member)
        return false;
    const int pos = m_rows[std::size_t(row)].pos;
    m_copy.RemoveMember(member);
    m_rows.erase(m_rows.begin() + row);
    // Closes the gap in the numbering: after position 1 of 0, 1, 2, 3 is deleted, 2 and 3 become 1
    // and 2. Without this, the next added member would share a position with an existing one.
    for (Row& other : m_rows)
        if (other.pos > pos)
            --other.pos;
    return true;
}

bool CStructDocument::SetMemberType(int row, const std::wstring& typeName)
{
    CPlcVar* member = MemberAt(row);
    if (!member || IsReadOnly())
        return false;
    const CPlcType type(typeName);
    member->SetType(type);
    ApplyStringLength(*member, type);
    // The old initial value was written for the previous type, so it is dropped with it.
    member->GetInit().Empty();
    MarkModified();
    return true;
}

bool CStructDocument::HasNamelessMember() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return !row.member || row.member->GetName().empty(); });
}

std::vector<CStructPosRow> CStructDocument::PosRows() const
{
    std::vector<CStructPosRow> rows;
    for (const Row& row : m_rows)
        rows.push_back({row.pos, row.member});
    return rows;
}

// Matches rows by member pointer, not by index, so the screen order does not matter. The given
// rows must come from PosRows with no reload or deletion in between, and their positions must
// again be a permutation of 0 to n-1.
bool CStructDocument::ApplyPosRows(const std::vector<CStructPosRow>& rows)
{
    bool changed = false;
    for (const CStructPosRow& given : rows)
        for (Row& row : m_rows)
            if (row.member == given.member && row.pos != given.pos) {
                row.pos = given.pos;
                changed = true;
            }
    if (changed)
        MarkModified();
    return changed;
}

bool CStructDocument::SortByColumn(int column)
{
    TypeSortState& state = SortState();
    // Every click flips the direction, even on a different column: the first click on Name sorts
    // ascending, and a following click on Type sorts descending.
    state.Click(column);
    // The rows are copied because m_rows is overwritten below while the order still refers to the
    // old indexes.
    const std::vector<Row> rows = m_rows;
    auto compare = [&](int a, int b) -> int {
        const CPlcVar& x = *rows[std::size_t(a)].member;
        const CPlcVar& y = *rows[std::size_t(b)].member;
        switch (column) {
        case COL_NAME:
            return CompareNoCase(x.GetName(), y.GetName());
        case COL_POS:
            return Compare(rows[std::size_t(a)].pos, rows[std::size_t(b)].pos);
        case COL_TYPE:
            return CompareNoCase(x.GetTypeName(), y.GetTypeName());
        case COL_INIT: {
            // Empty initial values compare as smaller than any text and equal to each other; only
            // two filled ones are compared as strings.
            const bool ex = x.GetInit().IsEmpty(), ey = y.GetInit().IsEmpty();
            if (ex || ey)
                return ex == ey ? 0 : ex ? -1 : 1;
            return x.GetInit().GetInitString().compare(y.GetInit().GetInitString());
        }
        case COL_DESCRIPTION:
            return CompareNoCase(x.GetDescription(), y.GetDescription());
        default:
            return 0;
        }
    };
    const std::vector<int> order = SortedOrder(int(rows.size()), state.descending, compare);
    for (std::size_t i = 0; i < order.size(); ++i)
        m_rows[i] = rows[std::size_t(order[i])];
    return true;
}

// Returns the screen row, which changes with sorting, so the result should not be kept across a
// sort or deletion.
int CStructDocument::FindRowByName(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].member && CPlcObject::CompareName(m_rows[i].member->GetName(), name))
            return int(i);
    return -1;
}

// The views are told only after the object has been written, so they read the new contents.
// Without an object it answers false and sends nothing.
bool CStructDocument::Save()
{
    if (!m_object || !StoreWorkingCopy(m_object))
        return false;
    Notify(TYPEHINT_SAVED_STRUCT, m_object);
    return true;
}
