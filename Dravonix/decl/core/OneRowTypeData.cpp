// The subrange and type definition editors' data: one row over the project's own object, changed cell by cell,
// with a backup clone put back when the user discards the changes.
#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"

COneRowTypeData::COneRowTypeData(CPrjManager* manager, CFrameServicesIntf* frame)
    : CTypeGridData(manager, frame, L"ClpPlcObj", L"ClpPlcObjList")
{
}

COneRowTypeData::~COneRowTypeData() = default;

// The object stays the project's own and is edited in place; only the backup clone belongs to this
// data. Attaching again replaces the backup.
bool COneRowTypeData::Attach(CPlcObject* object)
{
    if (!object) {
        ProgramError("SubrangeDocument", __LINE__, L"no object");
        return false;
    }
    m_object = object;
    m_backup.reset(object->CreateCopy());
    return true;
}

// Renews the backup from the edited object, which makes the present state the one a later Discard
// returns to. Nothing is written to storage here, and the modified mark is not touched.
bool COneRowTypeData::Save()
{
    if (!m_object) {
        ProgramError("SubrangeDocument", __LINE__, L"no object");
        return false;
    }
    m_backup.reset(m_object->CreateCopy());
    return true;
}

// Swaps the backup into the project in place of the edited object. Ownership crosses over in both
// directions, so the order of the steps matters.
void COneRowTypeData::Discard()
{
    if (!m_object || !m_backup || !m_owner)
        return;
    CPlcObject* restored = m_backup.get();
    // When the owner refuses the swap, nothing has moved: the backup still belongs to this data
    // and the edited object stays in use.
    if (!m_owner->ReplaceDefinition(m_object, restored))
        return;
    // The project holds the backup now; the replaced object stays alive while this data does (views and the
    // document may still point at it).
    m_replaced.emplace_back(m_object);
    // The old pointer has to be stored in m_replaced before this line overwrites it. The release
    // gives up the backup that the project now holds; keeping it would lead to a double delete.
    m_object = m_backup.release();
    m_owner->SetTypeModified(false);
}

// The common end of an accepted edit. Call it after the object has been written, because the frame
// is handed the object itself; the frame is optional, the modified mark is not.
void COneRowTypeData::Changed()
{
    if (m_frame)
        m_frame->OnPlcObjChanged(m_object);
    MarkModified();
}

// Answers 1 when the name may stand and 0 after a hint has been shown. With unchanged set the
// answer is also 1, but the callers then return without renaming or marking a change. An object
// must be attached, since m_object is used untested.
int COneRowTypeData::CheckNewName(const std::wstring& text, bool& unchanged)
{
    // Has to come before the lookup: the object is in the project under its present name, so the
    // search could find the object itself and report a clash.
    unchanged = CPlcObject::CompareName(text, m_object->GetName());
    if (unchanged)
        return 1;
    if (!CPlcObject::CheckName(text)) {
        Notify(TYPEHINT_INVALID_NAME);
        return 0;
    }
    if (m_manager && m_manager->FindObj(text.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false)) {
        Notify(TYPEHINT_NAME_EXISTS);
        return 0;
    }
    return 1;
}

// ---- subrange

CPlcSubrange* CSubrangeDocument::Subrange() const
{
    // Null both when nothing is attached and when the attached object is of another kind, so one
    // test in the callers covers the two cases.
    return dynamic_cast<CPlcSubrange*>(m_object);
}

std::vector<EG_COLUMN> CSubrangeDocument::GetColumns() const
{
    return {
        {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"},
        {80, 130, 0, 0, EG_TYC_TEXTBTN, declstr::kColType, L"Type"},
        {80, 20, 0, 0, EG_TYC_TEXT, typestr::kMin, L"Min"},
        {80, 20, 0, 0, EG_TYC_TEXT, typestr::kMax, L"Max"},
        {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"},
    };
}

// The row number is only tested for being negative, as there is a single object to read. An
// unknown column leaves text as it was and still answers 1.
int CSubrangeDocument::GetElemS(int row, int col, std::wstring& text)
{
    if (row < 0 || col < 0)
        return 0;
    CPlcSubrange* subrange = Subrange();
    if (!subrange) {
        ProgramError("SubrangeDocument", __LINE__, L"no subrange");
        return 0;
    }
    switch (col) {
    case COL_NAME:
        text = subrange->GetName();
        break;
    case COL_TYPE:
        text = subrange->GetBaseType().GetTypeNameText();
        break;
    case COL_MIN:
        text = subrange->GetMin().GetInitString();
        break;
    case COL_MAX:
        text = subrange->GetMax().GetInitString();
        break;
    case COL_DESCRIPTION:
        text = subrange->GetDescription();
        break;
    default:
        break;
    }
    return 1;
}

int CSubrangeDocument::AllowEdit(int row, int col)
{
    if (!Subrange()) {
        ProgramError("SubrangeDocument", __LINE__, L"no subrange");
        return 0;
    }
    return row >= 0 && col >= 0 && !IsReadOnly() ? 1 : 0;
}

// Answers 0 only for a refused edit. Text equal to the present value answers 1 and returns early,
// so that leaving a cell without a change does not mark the type modified; only real changes reach
// Changed at the end.
int CSubrangeDocument::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    if (row < 0 || col < 0)
        return 0;
    CPlcSubrange* subrange = Subrange();
    if (!subrange) {
        ProgramError("SubrangeDocument", __LINE__, L"no subrange");
        return 0;
    }
    switch (col) {
    case COL_NAME: {
        if (text == subrange->GetName())
            return 1;
        bool unchanged = false;
        if (!CheckNewName(text, unchanged))
            return 0;
        if (unchanged)
            return 1;
        subrange->SetName(text);
        break;
    }
    case COL_TYPE: {
        if (text == subrange->GetBaseType().GetTypeNameText())
            return 1;
        const CPlcType type(text);
        if (!type.CheckName()) {
            Notify(TYPEHINT_INVALID_TYPE);
            return 0;
        }
        // The order of the two tests matters: SetBaseType changes the object, so it must run only
        // for an integer type. A type it refuses itself gets the same hint.
        if (!type.IsInteger() || !subrange->SetBaseType(type)) {
            Notify(TYPEHINT_SUBRANGE_TYPE);
            return 0;
        }
        break;
    }
    case COL_MIN:
    case COL_MAX: {
        const CPlcInit& old = col == COL_MIN ? subrange->GetMin() : subrange->GetMax();
        if (text == old.GetInitString())
            return 1;
        CPPlcConst reader;
        // GetConst hands over a new object, which the unique_ptr deletes. It serves only to learn
        // the type class of the text; the limit is stored from the text through CPlcInit.
        std::unique_ptr<CPlcVar> constant(reader.GetConst(text));
        const CPlcInit value(text);
        // Short-circuiting protects the object: SetMin or SetMax is tried only once the text is
        // known to be an integer constant. If the setter refuses the value, the user gets the same
        // hint.
        if (!constant || !CPlcType::IsInteger(constant->GetTypeClass()) ||
            !(col == COL_MIN ? subrange->SetMin(value) : subrange->SetMax(value))) {
            Notify(TYPEHINT_SUBRANGE_LIMIT);
            return 0;
        }
        break;
    }
    case COL_DESCRIPTION:
        if (text == subrange->GetDescription())
            return 1;
        subrange->SetDescription(text);
        break;
    default:
        return 1;
    }
    Changed();
    return 1;
}

// Sets the type directly, outside the cell path of SetElemS. Naming the present type again still
// counts as a change here, as there is no comparison with the old one. Read-only data answers
// false without a hint.
bool CSubrangeDocument::SetBaseType(const std::wstring& typeName)
{
    CPlcSubrange* subrange = Subrange();
    if (!subrange || IsReadOnly())
        return false;
    const CPlcType type(typeName);
    if (!type.IsInteger() || !subrange->SetBaseType(type)) {
        Notify(TYPEHINT_SUBRANGE_TYPE);
        return false;
    }
    Changed();
    return true;
}

// ---- type definition

namespace {
// Shared by GetColType and AllowEdit, so that the kind of the initial value cell and the right to
// edit it rest on the same search.
constexpr std::uint32_t kFoundTypes = PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK;
}

CPlcTypeDef* CTypeDefDocument::TypeDef() const
{
    return dynamic_cast<CPlcTypeDef*>(m_object);
}

// A type definition is itself a CPlcVar, so it can stand in as the variable of the only row. The
// result is null for other rows and also when no type definition is attached.
CPlcVar* CTypeDefDocument::CellVariable(int row)
{
    return row == 0 ? TypeDef() : nullptr;
}

// GetColType indexes this list by column number, so the entries must keep the order of the COL_
// constants and the description must stay at COL_DESCRIPTION.
std::vector<EG_COLUMN> CTypeDefDocument::GetColumns() const
{
    return {
        {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"},
        {80, 130, 0, 0, EG_TYC_TEXTBTN, declstr::kColType, L"Type"},
        {70, 10, 0, 0, EG_TYC_BTN, declstr::kColArray, L"Array"},
        {80, 20, 0, 0, EG_TYC_PERCELL, declstr::kColInit, L"Init value"},
        {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"},
    };
}

std::wstring CTypeDefDocument::Caption() const
{
    CPlcTypeDef* def = TypeDef();
    if (!def)
        return TypeString(typestr::kTypeDefs);
    return def->GetBaseType().GetBaseTypeName() + L" " + def->GetName();
}

int CTypeDefDocument::GetElemS(int row, int col, std::wstring& text)
{
    CPlcTypeDef* def = TypeDef();
    if (row < 0 || col < 0 || !def)
        return 0;
    switch (col) {
    case COL_NAME:
        text = def->GetName();
        break;
    case COL_TYPE:
        text = def->GetTypeName();
        break;
    case COL_ARRAY:
        text = def->StrDimensions();
        // A type without dimensions shows the translated "no" instead of an empty cell.
        if (text.empty())
            text = LoadTranslatedString(declstr::kNo);
        break;
    case COL_INIT:
        def->GetInit().ToString(text, 30);
        break;
    case COL_DESCRIPTION:
        text = def->GetDescription();
        break;
    default:
        break;
    }
    return 1;
}

// Column types come from GetColumns, except for the initial value, whose type depends on the
// current data type and value and so has to be worked out on each call.
int CTypeDefDocument::GetColType(int row, int col)
{
    CPlcTypeDef* def = TypeDef();
    if (col <= 0 || !def)
        return EG_TYC_TEXT;
    if (col != COL_INIT)
        return GetColumns()[std::size_t(std::min(col, int(COL_DESCRIPTION)))].type;
    (void)row;
    // A derived type whose structure or function block is found gets a button only, with no text
    // entry. If it is not found, the value below decides.
    if (def->GetType().IsDerived() && FindTypeObject(def->GetTypeName(), kFoundTypes))
        return EG_TYC_BTN;
    std::wstring text;
    // Makes the same ToString call as GetElemS, but for its result; the text is thrown away. True
    // gives a plain button, false a cell that can also be typed into.
    return def->GetInit().ToString(text, 30) ? EG_TYC_BTN : EG_TYC_TEXTBTN;
}

int CTypeDefDocument::AllowEdit(int row, int col)
{
    CPlcTypeDef* def = TypeDef();
    if (!def) {
        ProgramError("TypeDefDocument", __LINE__, L"no type definition");
        return 0;
    }
    if (row < 0 || col < 0 || IsReadOnly())
        return 0;
    // For a derived type the initial value can be edited only while its structure or function
    // block is found; the other columns do not depend on it.
    if (col == COL_INIT && def->GetType().IsDerived())
        return FindTypeObject(def->GetTypeName(), kFoundTypes) ? 1 : 0;
    return 1;
}

int CTypeDefDocument::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    if (row < 0 || col < 0)
        return 0;
    CPlcTypeDef* def = TypeDef();
    if (row != 0 || !def) {
        ProgramError("TypeDefDocument", __LINE__, L"no type definition, or a row other than the first");
        return 0;
    }
    switch (col) {
    case COL_NAME: {
        bool unchanged = false;
        // Covers the unchanged name too, so no comparison with the old name is needed before it.
        if (!CheckNewName(text, unchanged))
            return 0;
        if (unchanged)
            return 1;
        def->SetName(text);
        break;
    }
    case COL_TYPE: {
        if (text == def->GetTypeName())
            return 1;
        const CPlcType type(text);
        if (!type.CheckName()) {
            Notify(TYPEHINT_INVALID_TYPE);
            return 0;
        }
        def->SetType(text);
        break;
    }
    case COL_INIT:
        // False from WriteInitValue ends the edit with 1 and without Changed, so the type is not
        // marked modified.
        if (!WriteInitValue(*def, text))
            return 1;
        break;
    case COL_DESCRIPTION:
        if (text == def->GetDescription())
            return 1;
        def->SetDescription(text);
        break;
    default:
        return 1;
    }
    Changed();
    return 1;
}

// Empties the initial value after setting the type, so a value entered for the previous type does
// not remain. Both steps precede Changed, which reports the finished state.
bool CTypeDefDocument::SetBaseType(const std::wstring& typeName)
{
    CPlcTypeDef* def = TypeDef();
    if (!def || IsReadOnly())
        return false;
    def->SetType(typeName);
    def->GetInit().Empty();
    Changed();
    return true;
}

// Equal dimensions are not filtered out: each call on an editable type definition marks a change.
// The initial value is left alone.
void CTypeDefDocument::SetDimensions(const CVarDims& dims)
{
    if (CPlcTypeDef* def = TypeDef(); def && !IsReadOnly()) {
        def->SetDims(dims);
        Changed();
    }
}

void CTypeDefDocument::SetInitText(const std::wstring& text)
{
    // Unchanged text must not mark the type modified. New text is stored without parsing, and
    // empty text clears the value through Empty instead of storing an empty string.
    if (CPlcTypeDef* def = TypeDef(); def && !IsReadOnly() && text != def->GetInit().GetInitString()) {
        if (text.empty())
            def->GetInit().Empty();
        else
            def->GetInit().SetInitString(text);
        Changed();
    }
}
