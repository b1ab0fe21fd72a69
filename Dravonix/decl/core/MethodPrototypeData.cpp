// The method prototype editor's data: the result row and the inputs of a prototype, as copies stored back on
// save. Its clipboard is the variables tables' ("ClpPlcObj", "ClpPlcObjList").
#include <algorithm>
#include <cwctype>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "os/Clipboard.h"

namespace {
// The order of the entries is what the grid sees: GetElemI and SetElemI exchange places in this
// table, not section codes. The count given to the CEnum below has to match it.
const EN_ELEM kClassTable[] = {{VARSEC_RESULT, L"RESULT"}, {VARSEC_INPUT, L"VAR_INPUT"}};
const CEnum& ClassEnum()
{
    static const CEnum classes(kClassTable, 2);
    return classes;
}

struct PrototypeSort {
    int column = -1;
    bool descending = false;
};
PrototypeSort& SortSetting()
{
    // One setting serves all prototype editors and lasts after an editor is closed, until
    // ResetSortState.
    static PrototypeSort setting;
    return setting;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}
} // namespace

CMethodPrototypeData::CMethodPrototypeData(CPrjManager* manager, CFrameServicesIntf* frame)
    : CTypeGridData(manager, frame, kClpPlcObj, kClpPlcObjList)
{
}

CMethodPrototypeData::~CMethodPrototypeData()
{
    // The rows hold plain pointers but own their variables. Whoever removes a row must delete its
    // variable, and copies of the row structure must not.
    for (CPlcVarData& row : m_rows)
        delete row.var;
}

void CMethodPrototypeData::GetSortState(int& column, bool& descending)
{
    column = SortSetting().column;
    descending = SortSetting().descending;
}

void CMethodPrototypeData::ResetSortState()
{
    SortSetting() = {};
}

CPlcObject* CMethodPrototypeData::GetObject() const
{
    return m_prototype;
}

std::wstring CMethodPrototypeData::Title() const
{
    if (!m_prototype)
        return {};
    const CPlcInterface* itf = m_prototype->GetInterface();
    // The interface name comes before the method name with a dot; without an interface the method
    // name stands alone.
    return (itf ? itf->GetName() + L"." : std::wstring()) + m_prototype->GetName();
}

std::vector<EG_COLUMN> CMethodPrototypeData::GetColumns() const
{
    return {
        {130, 20, 1, 0, EG_TYC_ENUM, declstr::kColClass, L"Class"},
        {30, 3, 0, 1, EG_TYC_BTN, declstr::kColPin, L"Pin"},
        {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"},
        {80, 130, 0, 0, EG_TYC_TEXTBTN, declstr::kColType, L"Type"},
        {70, 20, 0, 0, EG_TYC_BTN, declstr::kColArray, L"Array"},
        {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"},
    };
}

int CMethodPrototypeData::GetElemS(int row, int col, std::wstring& text)
{
    if (row < 0 || row >= GetRowCount() || col < 0 || col > COL_DESCRIPTION)
        return 0;
    const CPlcVarData& data = m_rows[std::size_t(row)];
    if (!data.var) {
        ProgramError("MethodPrototypeDoc", __LINE__, L"a row without variable");
        return 0;
    }
    switch (col) {
    case COL_PIN:
        // Only inputs show a pin number, counted from 0; a result row shows an empty cell.
        text = data.section == VARSEC_INPUT ? std::to_wstring(data.pin) : std::wstring();
        break;
    case COL_NAME:
        text = data.var->GetName();
        break;
    case COL_TYPE:
        text = data.var->GetTypeName();
        break;
    case COL_ARRAY:
        text = data.var->StrDimensions();
        if (text.empty())
            text = LoadTranslatedString(declstr::kNo);
        break;
    case COL_DESCRIPTION:
        text = data.var->GetDescription();
        break;
    default:
        // The class column ends here with empty text, since its value goes through GetElemI.
        text.clear();
        break;
    }
    return 1;
}

int CMethodPrototypeData::GetElemI(int row, int col, int& value)
{
    if (row < 0 || row >= GetRowCount() || col != COL_CLASS)
        return 0;
    // The grid exchanges the place in the class list.
    value = ClassEnum().FindVal(m_rows[std::size_t(row)].section);
    return 1;
}

const CEnum* CMethodPrototypeData::GetEnum(int /*row*/, int col)
{
    return col == COL_CLASS ? &ClassEnum() : nullptr;
}

int CMethodPrototypeData::AllowEdit(int row, int col)
{
    if (IsReadOnly() || col < 0 || col > COL_DESCRIPTION || row < 0 || row >= GetRowCount())
        return 0;
    const CPlcVarData& data = m_rows[std::size_t(row)];
    // The result takes its name from the prototype, so only its type can be edited, and the array
    // column just for a string.
    if (data.section == VARSEC_RESULT)
        return col == COL_TYPE || (col == COL_ARRAY && data.var && data.var->GetType().IsString()) ? 1 : 0;
    return 1;
}

bool CMethodPrototypeData::TakeWorkingCopy(CPlcMethodPrototype* prototype)
{
    if (!prototype) {
        ProgramError("MethodPrototypeDoc", __LINE__, L"no prototype");
        return false;
    }
    // The variables of an earlier prototype are freed before the rows are refilled. A null
    // prototype was refused above, so the current rows then stay as they were.
    for (CPlcVarData& row : m_rows)
        delete row.var;
    m_rows.clear();
    m_stamps.clear();
    m_prototype = prototype;
    // The row gets a copy, so edits don't reach the prototype before a save. A prototype without a
    // result variable still gets a result row, with BOOL as its type.
    auto* result = prototype->GetResultVar() ? new CPlcVar(*prototype->GetResultVar()) : new CPlcVar;
    result->SetName(prototype->GetName());
    result->SetOwner(prototype);
    // This text is for display only; StoreWorkingCopy puts the prototype's own description back.
    result->SetDescription(LoadTranslatedString(declstr::kMethodResult));
    if (result->GetTypeName().empty())
        result->GetType().SetType(TYVAR_BOOL, 0);
    m_rows.push_back({VARSEC_RESULT, 0, 0, 0, result});
    // m_stamps runs parallel to m_rows, so each insertion, removal or reordering has to be made in
    // both. 0 marks a row that was never switched to RESULT by the user.
    m_stamps.push_back(0);
    int pin = 0;
    for (CPlcObject* input : prototype->GetInputVars()) {
        auto* copy = new CPlcVar(*static_cast<CPlcVar*>(input));
        // The pins follow the order of the prototype's inputs, starting at 0.
        m_rows.push_back({VARSEC_INPUT, pin++, 0, 0, copy});
        m_stamps.push_back(0);
    }
    return true;
}

bool CMethodPrototypeData::StoreWorkingCopy(CPlcMethodPrototype* prototype)
{
    if (!prototype) {
        ProgramError("MethodPrototypeDoc", __LINE__, L"no prototype");
        return false;
    }
    // The inputs are emptied and rebuilt from the rows, which hold copies of their own and are not
    // affected.
    prototype->GetInputVars().Reset();
    const int inputs = int(std::count_if(m_rows.begin(), m_rows.end(),
                                         [](const CPlcVarData& row) { return row.section == VARSEC_INPUT; }));
    // The inputs are added by pin and not by row, so a sorted grid doesn't change the parameter
    // order. Rows with the pins 2, 0, 1 are stored as 0, 1, 2.
    for (int pin = 0; pin < inputs; ++pin) {
        for (const CPlcVarData& row : m_rows)
            if (row.section == VARSEC_INPUT && row.pin == pin && row.var) {
                auto* copy = new CPlcVar(*row.var);
                // A refused copy still belongs to this method and is deleted here.
                if (!prototype->AddInput(copy))
                    delete copy;
                break;
            }
    }
    // The result is the row made RESULT last: a sort may have put an older result row after it.
    const CPlcVarData* result = nullptr;
    std::uint64_t newest = 0;
    // Several rows may be RESULT at once, and the highest stamp wins. With equal stamps the later
    // row is taken.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].section == VARSEC_RESULT && m_rows[i].var && (!result || m_stamps[i] >= newest)) {
            result = &m_rows[i];
            newest = m_stamps[i];
        }
    if (result) {
        auto* copy = new CPlcVar(*result->var);
        if (copy->GetTypeName().empty())
            copy->GetType().SetType(TYVAR_BOOL, 0);
        // Name and description are not taken from the row: the name is the prototype's, and the
        // description is read from the old result, which must happen before SetResultVar replaces
        // it.
        copy->SetName(prototype->GetName());
        copy->SetDescription(prototype->GetResultVar() ? prototype->GetResultVar()->GetDescription() : std::wstring());
        prototype->SetResultVar(copy);
    }
    return true;
}

bool CMethodPrototypeData::IsNameUsed(const std::wstring& name)
{
    const bool noCase = !CPlcObject::GetCaseSensitivity();
    // Without case sensitivity both sides are converted to upper case, so "in1" counts as used
    // when "IN1" exists.
    const std::wstring wanted = noCase ? Upper(name) : name;
    for (const CPlcVarData& row : m_rows)
        if (row.var && (noCase ? Upper(row.var->GetName()) : row.var->GetName()) == wanted)
            return true;
    CPrjSymbols* symbols = Symbols();
    // Without project symbols only the rows of this prototype can be checked.
    if (!symbols)
        return false;
    // The three queries look for different kinds of symbols. The filters are reset before each
    // one, as a filter left from the query before would narrow the next.
    symbols->ResetFilters();
    symbols->SetFiltObjType(PLCOBJ_OPERATOR);
    if (frameservices::QueryFinds(*symbols, name))
        return true;
    symbols->ResetFilters();
    symbols->SetFiltSymLoc(5);
    if (frameservices::QueryFinds(*symbols, name))
        return true;
    symbols->ResetFilters();
    symbols->SetFiltObjType(PLCOBJ_BASETYPE);
    return frameservices::QueryFinds(*symbols, name);
}

std::wstring CMethodPrototypeData::MakeUniqueParameterName(const std::wstring& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && std::iswdigit(name[digits - 1]))
        --digits;
    const std::wstring stem = name.substr(0, digits);
    long long counter = 1;
    // Counting goes on from the number at the end of the name: "IN7" tries "IN8" first, and "IN"
    // starts with "IN1". At most nine digits are read, which keeps the conversion in range.
    if (digits < name.size())
        counter = std::stoll(name.substr(digits, 9)) + 1;
    for (int tries = 0;; ++tries, ++counter) {
        // This only reports the unusual number of tries; the search goes on until a name is free.
        if (tries == 10000)
            ProgramError("MethodPrototypeDoc", __LINE__, L"more than 10000 name candidates");
        std::wstring candidate = stem + std::to_wstring(counter);
        if (!IsNameUsed(candidate))
            return candidate;
    }
}

int CMethodPrototypeData::AddParameter(CPlcObject* source, bool fromClipboard, bool refuseUsedName)
{
    // A call that adds nothing leaves this null, so the caller can't take an earlier row for the
    // new one.
    m_lastAdded = nullptr;
    // The clipboard is opened only by the outer call. While a list is being pasted, a call goes
    // straight to AddOne with the given source.
    if (fromClipboard && !m_pasting) {
        const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
        if (!data)
            return 0;
        // The format for a single object is asked first; the list is read only when the data has
        // no such handle.
        if (auto handle = data->GetHandle(m_formatObj)) {
            // A handle resolves only while the list that copied keeps its copy; it may name another kind of
            // object (a function block dragged from the tree), which is refused below.
            CPlcObject* object = qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj);
            return object ? AddOne(object, true, refuseUsedName) : 0;
        }
        if (auto handle = data->GetHandle(m_formatList)) {
            const CPlcObjList* list = CVarCopyList::ResolveList(*handle);
            if (!list)
                return 0;
            int added = 0;
            m_pasting = true;
            for (CPlcObject* element : *list) {
                // The first refused element ends the paste. Those before it stay, and the answer
                // is their number.
                if (!AddOne(element, true, refuseUsedName))
                    break;
                ++added;
            }
            m_pasting = false;
            return added;
        }
        return 0;
    }
    return AddOne(source, fromClipboard, refuseUsedName);
}

int CMethodPrototypeData::AddOne(CPlcObject* source, bool fromClipboard, bool refuseUsedName)
{
    if (!m_prototype) {
        ProgramError("MethodPrototypeDoc", __LINE__, L"no prototype");
        return 0;
    }
    // Anything but a variable is refused before its pointer is cast below. A null source is
    // allowed and asks for a new default parameter.
    if (source && source->GetObjType() != PLCOBJ_VAR)
        return 0;
    // A default parameter gets a free name and the type BOOL. With a source, the assignment below
    // replaces both.
    auto var = std::make_unique<CPlcVar>(MakeUniqueParameterName(LoadTranslatedString(declstr::kNoName)));
    var->GetType().SetType(TYVAR_BOOL, 0);
    int pin = 0;
    // With the result row alone the new input gets pin 0. With inputs at 0 and 1 it gets 2.
    if (m_rows.size() > 1)
        for (const CPlcVarData& row : m_rows)
            pin = std::max(pin, row.pin + 1);
    if (source) {
        *var = *static_cast<const CPlcVar*>(source);
        if (fromClipboard) {
            // A pasted variable is renamed when its name is in use. From another source, a used
            // name is kept or refuses the variable, depending on refuseUsedName.
            var->SetName(frameservices::MakeUniqueName(var->GetName(),
                                                       [this](const std::wstring& name) { return IsNameUsed(name); }));
        } else if (refuseUsedName && IsNameUsed(var->GetName())) {
            return 0;
        }
    }
    var->SetOwner(m_prototype);
    m_lastAdded = var.get();
    // The row takes over the variable here. Until this point the smart pointer frees it on an
    // early return.
    m_rows.push_back({VARSEC_INPUT, pin, 0, 0, var.release()});
    m_stamps.push_back(0);
    MarkModified();
    return 1;
}

bool CMethodPrototypeData::DeleteRowAt(int row)
{
    CPlcVarData& data = m_rows[std::size_t(row)];
    // A result row can't be deleted; it has to be switched to VAR_INPUT first.
    if (data.section == VARSEC_RESULT)
        return false;
    // Both values are copied because data refers into m_rows and is no longer valid after the
    // erase.
    const int section = data.section, pin = data.pin;
    delete data.var;
    m_rows.erase(m_rows.begin() + row);
    m_stamps.erase(m_stamps.begin() + row);
    if (section == VARSEC_INPUT)
        for (CPlcVarData& other : m_rows)
            if (other.section == VARSEC_INPUT && other.pin > pin)
                --other.pin;
    return true;
}

int CMethodPrototypeData::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    if (col < 0 || col > COL_DESCRIPTION)
        return 0;
    if (m_multiSet) {
        // The flag holds for one edit only and is cleared before the rows are set.
        m_multiSet = false;
        int n = 0;
        // The loop runs over a copy, so a selection that changes through a notification doesn't
        // disturb it.
        for (int selected : std::vector<int>(GetSelectedRows())) {
            ++n;
            // One name can't serve several rows, so a running number is appended: "IN" on three
            // rows gives IN1, IN2 and IN3. The answer is 1 even when single rows refuse the text.
            SetOneS(selected, col, col == COL_NAME ? text + std::to_wstring(n) : text);
        }
        return 1;
    }
    return SetOneS(row, col, text);
}

int CMethodPrototypeData::SetOneS(int row, int col, const std::wstring& text)
{
    if (row < 0 || row >= GetRowCount())
        return 0;
    CPlcVar* var = m_rows[std::size_t(row)].var;
    if (!var) {
        ProgramError("MethodPrototypeDoc", __LINE__, L"a row without variable");
        return 0;
    }
    bool changed = false;
    switch (col) {
    case COL_NAME:
        // A name that counts as equal skips the checks, so a change of case alone is accepted when
        // case doesn't matter, and is still stored below.
        if (!CPlcObject::CompareName(text, var->GetName())) {
            if (!CPlcObject::CheckName(text)) {
                Notify(TYPEHINT_INVALID_NAME);
                return 0;
            }
            for (const CPlcVarData& other : m_rows)
                if (other.var != var && other.var && CPlcObject::CompareName(other.var->GetName(), text)) {
                    Notify(TYPEHINT_NAME_EXISTS);
                    return 0;
                }
        }
        changed = text != var->GetName();
        var->SetName(text);
        break;
    case COL_TYPE: {
        const CPlcType type(text);
        if (!type.CheckName()) {
            Notify(TYPEHINT_INVALID_TYPE);
            return 0;
        }
        const CPlcType& old = var->GetType();
        // Setting the same type again changes nothing and keeps the initial value.
        if (old.GetTypeClass() == type.GetTypeClass() && old.GetSubType() == type.GetSubType() &&
            old.GetTypeNameText() == type.GetTypeNameText())
            return 1;
        // old refers to the variable's live type, so this must be read before SetType overwrites
        // it.
        const bool wasString = old.IsString();
        var->SetType(type);
        // The initial value of a string has no meaning for another type. It is also cleared below
        // when the new type is derived or a string.
        if (wasString)
            var->GetInit().Empty();
        if (type.IsDerived()) {
            var->GetInit().Empty();
            Notify(TYPEHINT_ROWS_CHANGED);
        } else if (type.IsString()) {
            // The length written in the type text is carried over to the variable separately.
            ApplyStringLength(*var, type);
            var->GetInit().Empty();
            Notify(TYPEHINT_ROWS_CHANGED);
        }
        changed = true;
        break;
    }
    case COL_DESCRIPTION: {
        std::wstring value = text;
        // Semicolons are replaced by spaces, so "a;b" is stored as "a b", and the comparison below
        // uses the replaced text.
        std::replace(value.begin(), value.end(), L';', L' ');
        changed = value != var->GetDescription();
        var->SetDescription(value);
        break;
    }
    default:
        // Class, pin and array are not set through text. The call is accepted without a change and
        // doesn't mark the data as modified.
        return 1;
    }
    if (changed)
        MarkModified();
    return 1;
}

int CMethodPrototypeData::SetElemI(int row, int col, int index, int /*flag*/)
{
    if (col != COL_CLASS || index < 0 || index >= ClassEnum().GetSize())
        return 0;
    // The grid passes a place in the class list, which is turned into the section code first.
    const int value = ClassEnum().GetVal(index);
    if (m_multiSet) {
        m_multiSet = false;
        for (int selected : std::vector<int>(GetSelectedRows()))
            SetSection(selected, value);
        return 1;
    }
    return SetSection(row, value);
}

int CMethodPrototypeData::SetSection(int row, int section)
{
    if (row < 0 || row >= GetRowCount() || (section != VARSEC_RESULT && section != VARSEC_INPUT))
        return 0;
    CPlcVarData& data = m_rows[std::size_t(row)];
    if (data.section == section)
        return 1;
    const int oldSection = data.section, oldPin = data.pin;
    if (section == VARSEC_INPUT)
        data.pin = int(std::count_if(m_rows.begin(), m_rows.end(),
                                     [](const CPlcVarData& r) { return r.section == VARSEC_INPUT; }));
    if (oldSection == VARSEC_INPUT)
        for (CPlcVarData& other : m_rows)
            if (&other != &data && other.section == VARSEC_INPUT && other.pin > oldPin)
                --other.pin;
    data.section = section;
    if (section == VARSEC_RESULT) {
        data.pin = 0;
        // The newest stamp makes this row the one StoreWorkingCopy takes as the result, even if an
        // older RESULT row remains.
        m_stamps[std::size_t(row)] = ++m_stampCounter;
    }
    Notify(TYPEHINT_ROWS_CHANGED);
    MarkModified();
    return 1;
}

void CMethodPrototypeData::SyncResultName(int row)
{
    if (!m_prototype || row < 0 || row >= GetRowCount())
        return;
    CPlcVarData& data = m_rows[std::size_t(row)];
    // Only a result row carries the method's name. The prototype's own result variable is renamed
    // at once too, without waiting for a save.
    if (data.section != VARSEC_RESULT || !data.var)
        return;
    data.var->SetName(m_prototype->GetName());
    if (CPlcVar* result = m_prototype->GetResultVar())
        result->SetName(m_prototype->GetName());
}

bool CMethodPrototypeData::OnDefinitionRenamed(CPlcObject* object)
{
    // Objects are compared by identity, so another method with the same name is ignored.
    if (!object || object != m_prototype)
        return false;
    MarkModified();
    // All rows are visited because more than one may be RESULT.
    for (int row = 0; row < GetRowCount(); ++row)
        SyncResultName(row);
    return true;
}

std::shared_ptr<const qe::DataObject> CMethodPrototypeData::BuildCopyData()
{
    CVarCopyList& list = CVarCopyList::ForCopyCommand();
    std::vector<CPlcVar*> originals, made;
    for (int row : GetSelectedRows()) {
        // An invalid row ends the collection, and the rows gathered before it are still copied.
        if (row < 0 || row >= GetRowCount() || !m_rows[std::size_t(row)].var)
            break;
        CPlcVar* var = m_rows[std::size_t(row)].var;
        auto* copy = new CPlcVar(*var);
        // The copy of a variable with a derived type is given the function block its type names,
        // looked up at the time of copying.
        if (var->GetType().IsDerived())
            copy->SetBaseObject(FindTypeObject(var->GetTypeName(), PLCOBJ_FUNCTIONBLOCK));
        originals.push_back(var);
        made.push_back(copy);
    }
    // Without a copied row nothing is published.
    if (made.empty())
        return nullptr;
    return list.Publish(made, originals, m_formatObj, m_formatList, m_frame);
}

bool CMethodPrototypeData::CanPaste(bool editing) const
{
    return CTypeGridData::CanPaste(editing);
}

bool CMethodPrototypeData::SortByColumn(int column)
{
    // Only the columns from class to type can be sorted; array and description are refused and
    // leave the setting as it was.
    if (column < COL_CLASS || column > COL_TYPE)
        return false;
    PrototypeSort& setting = SortSetting();
    // The same column again reverses the direction. Another column keeps the direction used last,
    // and the first sort of all is ascending.
    if (setting.column == column)
        setting.descending = !setting.descending;
    setting.column = column;
    const bool descending = setting.descending;
    // The order refers to the old places, so rows and stamps are read from copies. Both copies of
    // a row point at one variable for a moment; as the order only rearranges rows, each variable
    // again has one owner at the end.
    const std::vector<CPlcVarData> rows = m_rows;
    const std::vector<std::uint64_t> stamps = m_stamps;
    auto nameOrder = [](const CPlcVar& x, const CPlcVar& y) {
        // Names are compared without case first. If they differ in case alone, the exact
        // comparison gives them a fixed order.
        const int noCase = CompareNoCase(x.GetName(), y.GetName());
        return noCase != 0 ? noCase : x.GetName().compare(y.GetName());
    };
    // The keys after the first keep their direction where the rule says so: the final result is negated for a
    // descending sort, so those keys are negated beforehand.
    auto compare = [&](int a, int b) -> int {
        const CPlcVarData& p = rows[std::size_t(a)];
        const CPlcVarData& q = rows[std::size_t(b)];
        const CPlcVar& x = *p.var;
        const CPlcVar& y = *q.var;
        const int keep = descending ? -1 : 1;
        int r = 0;
        switch (column) {
        case COL_CLASS:
            if ((r = Compare(p.section, q.section)) != 0)
                return r;
            if ((r = Compare(p.pin, q.pin)) != 0)
                return r * keep;
            if ((r = x.GetName().compare(y.GetName())) != 0)
                return r;
            return Compare(x.GetTypeClass(), y.GetTypeClass());
        case COL_PIN:
            if ((r = Compare(p.section, q.section)) != 0)
                return r * keep;
            if ((r = Compare(p.pin, q.pin)) != 0)
                return r;
            if ((r = x.GetName().compare(y.GetName())) != 0)
                return r;
            if ((r = Compare(x.GetTypeClass(), y.GetTypeClass())) != 0)
                return r;
            return x.GetTypeName().compare(y.GetTypeName());
        case COL_NAME:
            if ((r = nameOrder(x, y)) != 0)
                return r;
            if ((r = Compare(p.section, q.section)) != 0)
                return r;
            if ((r = Compare(x.GetTypeClass(), y.GetTypeClass())) != 0)
                return r;
            return x.GetTypeName().compare(y.GetTypeName());
        default: // COL_TYPE
            if ((r = Compare(x.GetTypeClass(), y.GetTypeClass())) != 0)
                return r;
            if ((r = CompareNoCase(x.GetTypeName(), y.GetTypeName())) != 0)
                return r;
            if ((r = CompareNoCase(x.GetName(), y.GetName())) != 0)
                return r;
            return Compare(p.section, q.section);
        }
    };
    const std::vector<int> order = SortedOrder(int(rows.size()), descending, compare);
    for (std::size_t i = 0; i < order.size(); ++i) {
        m_rows[i] = rows[std::size_t(order[i])];
        // The stamps move with their rows; otherwise a save after a sort could take the wrong
        // RESULT row.
        m_stamps[i] = stamps[std::size_t(order[i])];
    }
    return true;
}

int CMethodPrototypeData::FindRowByName(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].var && CPlcObject::CompareName(m_rows[i].var->GetName(), name))
            return int(i);
    return -1;
}

bool CMethodPrototypeData::Save()
{
    // Without a prototype the store fails and no message about a save goes out.
    if (!StoreWorkingCopy(m_prototype))
        return false;
    Notify(TYPEHINT_SAVED_PROTOTYPE, m_prototype);
    return true;
}
