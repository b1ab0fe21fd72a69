/*
 * Holds the checks and conversions behind the variable dialogs, separate from their windows. Free
 * functions move initial value, address and size between a variable and plain field structures.
 * CGroupListModel edits a copy of the group list. CNewVarModel collects a new variable in m_var:
 * Start must build the group list first, type and initial value changes are applied to m_var, and
 * Commit checks the input and adds a duplicate to the project.
 */
#include "Dravonix/decl/core/VarDialogModels.h"

#include <algorithm>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcModule.h"

namespace vardlg {

// ---- initial value

InitResult ApplyInitText(CPlcVar& var, const std::wstring& text, bool structured, std::wstring& question)
{
    // Cleared first, so that a question from an earlier call cannot remain when this text is
    // accepted.
    question.clear();
    if (text.empty()) {
        var.SetInit(CPlcInit());
        return InitResult::Cleared;
    }
    const std::wstring normalised = CPlcInit::NormalizeInitString(text, structured);
    std::wstring error;
    const int result = plc::CPPlcInitValues::ParseInitString(normalised, error);
    // Both 0 and 16386 count as acceptable results. Anything else leaves the variable unchanged
    // and puts the parser's error into the question.
    if (result != 0 && result != 16386) {
        question = fmt::sprintf(DeclString(379), error);
        return InitResult::Invalid;
    }
    var.GetInit().SetInitString(normalised);
    return InitResult::Applied;
}

std::wstring InitDialogTitle(const CPlcVar& var)
{
    return fmt::sprintf(DeclString(378), var.GetName(), var.GetTypeName());
}

// ---- address

bool ReadAddress(const CPlcVar& var, AddressFields& fields)
{
    fields = AddressFields();
    const CLocVar& loc = var.GetLocation();
    // A variable without a location is a valid case: the fields keep their defaults and the answer
    // is true.
    if (loc.GetKind() == LOCVAR_NONE)
        return true;
    // Indexed by the location kind, so the kinds none, input, output and memory must keep the
    // values 0 to 3.
    static constexpr int kLocation[] = {-1, 0, 1, 2}; // Input, Output, Memory
    // This range check also protects the table access below. On failure the fields hold their
    // defaults.
    if (loc.GetKind() < LOCVAR_INPUT || loc.GetKind() > LOCVAR_MEMORY || loc.GetSize() < 0 || loc.GetSize() > 3) {
        QE_PROGRAM_ERROR();
        return false;
    }
    fields.location = kLocation[loc.GetKind()];
    fields.size = loc.GetSize();
    fields.dataBlock = loc.GetDataBlock();
    fields.index = loc.GetIndex();
    fields.automatic = false;
    return true;
}

// The reverse of ReadAddress. Out of range choices are clamped, so location 5 becomes 2 (memory)
// and size -1 becomes 0.
void WriteAddress(CPlcVar& var, const AddressFields& fields)
{
    CLocVar& loc = var.GetLocation();
    if (fields.automatic) {
        // Only the kind is changed; the other parts of the location are left alone.
        loc.SetKind(LOCVAR_NONE);
        return;
    }
    // The extra part has no field in the dialog, so it is read from the variable and written back.
    loc.Set(LOCVAR_INPUT + std::clamp(fields.location, 0, 2), std::clamp(fields.size, 0, 3), fields.dataBlock,
            fields.index, loc.GetExtra());
}

// ---- size

SizeFields ReadSize(const CPlcVar& var)
{
    SizeFields fields;
    const CVarDims& dims = var.GetDims();
    // A string shows its length in the size field. It is flagged as an array so that WriteSize
    // uses the text instead of "1".
    if (var.GetType().IsString()) {
        fields.text = std::to_wstring(dims.GetStringLen());
        fields.array = true;
        fields.scalarEnabled = false;
        fields.stringLength = true;
        return fields;
    }
    // Both 0 and 1 mean an unused dimension: 10, 3, 1 shows "10, 3", and 10, 3, 4 shows all three.
    // The third is looked at only when the second is in use.
    if (dims[1] != 0 && dims[1] != 1) {
        fields.text = dims[2] != 0 && dims[2] != 1 ? fmt::sprintf(L"%d, %d, %d", dims[0], dims[1], dims[2])
                                                   : fmt::sprintf(L"%d, %d", dims[0], dims[1]);
        fields.array = true;
    } else if (dims[0] < 2) {
        fields.array = false;
    } else {
        fields.text = std::to_wstring(dims.GetNumElems());
        fields.array = true;
    }
    return fields;
}

Check WriteSize(CPlcVar& var, const SizeFields& fields)
{
    const CVarDims before = var.GetDims();
    if (!var.SetSize(fields.array ? fields.text : std::wstring(L"1"))) {
        // Puts the old dimensions back, so a refused size leaves them as they were.
        var.SetDims(before);
        return Check::Refused(DeclString(1824));
    }
    return {};
}

std::wstring ArrayText(const CPlcVar& var)
{
    if (var.GetType().IsString())
        return std::to_wstring(var.GetDims().GetStringLen());
    const std::wstring text = var.StrDimensions();
    return text.empty() ? DeclString(declstr::kNo) : text;
}

// ---- group list

CGroupListModel::CGroupListModel(const CEnum& groups) : m_copy(groups)
{
    // New groups get a value above the highest existing one: with 0, 1 and 5 the next is at least
    // 6, and gaps are not filled.
    for (const CEnumElem& element : m_copy.GetElems())
        m_next = std::max(m_next, element.val + 1);
}

std::vector<std::wstring> CGroupListModel::Names() const
{
    std::vector<std::wstring> names;
    for (const CEnumElem& element : m_copy.GetElems())
        if (!element.str.empty())
            names.push_back(element.str);
    return names;
}

Check CGroupListModel::Add(const std::wstring& name)
{
    if (!CPlcObject::CheckName(name))
        return Check::Refused(DeclString(1646));
    if (m_copy.FindString(name) >= 0)
        return Check::Refused(DeclString(1682));
    // The value is used up only after both checks, so a refused name costs none.
    m_copy.Add(m_next++, name);
    return {};
}

// Returns the first remaining name, or an empty text when none is left. An unknown name removes
// nothing. The value of a removed group is not given out again, because m_next never goes down.
std::wstring CGroupListModel::Remove(const std::wstring& name)
{
    const int index = m_copy.FindString(name);
    if (index >= 0)
        m_copy.RemoveAt(index);
    const std::vector<std::wstring> names = Names();
    return names.empty() ? std::wstring() : names.front();
}

// ---- New variable

CNewVarModel::CNewVarModel(CPrjManager* manager, int attribute, CPlcObject* group)
    : m_manager(manager), m_attribute(attribute), m_preselected(group)
{}

bool CNewVarModel::Start()
{
    m_groups.clear();
    m_selected = -1;
    CPlcModule* module = m_manager ? m_manager->GetMainModule() : nullptr;
    if (!module) {
        ProgramError("DlgNewVar", 78);
        return false;
    }
    if (m_attribute < ATTVAR_NONE || m_attribute > ATTVAR_CONSTANT) {
        ProgramError("DlgNewVar", 96);
        return false;
    }
    m_custom = m_manager->GetWorkspace().IsUsingCustomWorkspace();
    if (!m_custom) {
        // Outside a custom workspace the first entry has no name and no group; choosing it adds
        // the variable without a group.
        m_groups.push_back({});
        m_selected = 0;
    }
    CPlcGlobalVars& globals = module->GetGlobalVars();
    for (std::size_t i = 0; i < globals.GetGroupCount(); ++i) {
        CPlcVarGroup* group = globals.GetGroup(i);
        // The default group is not offered under its own name.
        if (!group || group->GetName() == CPlcGlobalVars::DefaultGroupName)
            continue;
        // The index is taken before the entry is appended, which makes it the position the group
        // is about to get.
        if (group == m_preselected)
            m_selected = int(m_groups.size());
        m_groups.push_back({group->GetName(), group});
    }
    // A user-folder project without a preselected group starts on its first group.
    if (m_selected < 0 && !m_groups.empty())
        m_selected = 0;
    // Reached only in a custom workspace without a usable group, where a new variable would have
    // no place to go.
    if (m_selected < 0) {
        ProgramError("DlgNewVar", 133);
        return false;
    }
    return true;
}

std::wstring CNewVarModel::AttributeText() const
{
    switch (m_attribute) {
    case ATTVAR_RETAIN:
        return L"RETAIN";
    case ATTVAR_CONSTANT:
        return L"CONSTANT";
    default:
        return L"AUTO";
    }
}

// Runs on every type change and again in Commit. An unchanged type returns early and keeps the
// dimensions already entered.
void CNewVarModel::OnTypeChanged(const std::wstring& typeText)
{
    CPlcVar parsed(L"", typeText);
    const CPlcType& type = parsed.GetType();
    if (type.GetTypeClass() == m_var.GetTypeClass() && type.GetTypeNameText() == m_var.GetTypeName())
        return;
    const bool wasString = m_var.GetType().IsString();
    // Saved before SetType and written back at the end, so array sizes survive a change between
    // two types that are not strings.
    CVarDims dims = m_var.GetDims();
    m_var.SetType(type);
    // Dimensions mean different things for strings and other types, so they start afresh when
    // crossing over: a new string gets length 32, and a former string gets the default dimensions.
    if (type.IsString() && !wasString) {
        dims = CVarDims();
        dims.SetStringLen(32);
    } else if (!type.IsString() && wasString) {
        dims = CVarDims();
    }
    m_var.SetDims(dims);
}

// False only for arrays of two or more elements that are not strings.
bool CNewVarModel::InitTextEditable() const
{
    return !(m_var.GetDims().GetNumElems() >= 2 && !m_var.GetType().IsString());
}

Check CNewVarModel::CanEditInitArray() const
{
    if (m_var.GetDims().GetNumElems() > 1 || m_var.GetType().IsString())
        return {};
    return Check::Refused(DeclString(1690), Check::Exclamation);
}

Check CNewVarModel::CheckInit(const std::wstring& text)
{
    if (text.empty())
        return {};
    if (m_var.GetType().IsString()) {
        // The characters between the quotes count (a quoted literal), else the text as typed.
        std::size_t length = text.size();
        // 'abc' has five characters but counts as 3. The minimum of two keeps a single quote mark
        // from being taken for both ends of a literal.
        if (length >= 2 && (text.front() == L'\'' || text.front() == L'"') && text.back() == text.front())
            length -= 2;
        if (int(length) > m_var.GetDims().GetStringLen())
            return Check::Refused(DeclString(1500), Check::Exclamation);
        m_var.GetInit().SetInitString(text);
        return {};
    }
    // Text for an array is neither checked nor stored here.
    if (m_var.GetDims().GetNumElems() <= 1) {
        CPPlcConst parser;
        // The parsed constant only proves that the text is valid; the text itself is stored and
        // the constant is deleted on return.
        std::unique_ptr<CPlcVar> constant(parser.GetConst(text));
        if (!constant)
            return Check::Refused(DeclString(1488));
        m_var.GetInit().SetInitString(text);
    }
    return {};
}

// On success the new variable belongs to the project and added points to it; on any refusal added
// is null. The checks run before AddObject, so a refusal adds nothing.
Check CNewVarModel::Commit(const Input& input, CPlcVar*& added)
{
    added = nullptr;
    if (!m_manager || !m_manager->GetMainModule())
        return Check::Refused(DeclString(1534));
    if (input.typeText.empty())
        return Check::Refused(DeclString(1629));
    if (!CPlcObject::CheckName(input.name))
        return Check::Refused(DeclString(1546));
    if (m_manager->FindObj(input.name.c_str(), nullptr, nullptr, 0xFFEFFEFFul, false))
        return Check::Refused(DeclString(1545));
    // Must come before CheckInit, which judges the text by the type, string length and element
    // count in m_var.
    OnTypeChanged(input.typeText);
    if (Check init = CheckInit(input.initText); !init.ok)
        return init;
    // An index outside the list counts as no group, just like the nameless entry.
    CPlcVarGroup* group =
        input.group >= 0 && input.group < int(m_groups.size()) ? m_groups[size_t(input.group)].group : nullptr;
    if (group && group->GetIECDeclaration().GetIECDeclarationHasErrors())
        return Check::Refused(fmt::sprintf(DeclString(1945), group->GetName()));
    // A user-folder project keeps every global variable in a group: refused before anything is added.
    if (m_custom && !group) {
        ProgramError("DlgNewVar", 229);
        return Check::Refused(DeclString(1534));
    }
    // Works on a duplicate, so m_var remains available for another attempt after a refusal.
    auto var = std::make_unique<CPlcVar>(m_var);
    var->SetName(input.name);
    var->SetType(input.typeText);
    // The type is set again from the text, so the dimensions chosen in the dialog are put back if
    // the type class still agrees.
    if (var->GetTypeClass() == m_var.GetTypeClass())
        var->SetDims(m_var.GetDims());
    if (!var->GetType().CheckName())
        return Check::Refused(DeclString(1619));
    var->SetDescription(input.description);
    var->SetAttribute(m_attribute);
    // Until AddObject succeeds the unique_ptr owns the variable and deletes it on refusal;
    // afterwards release gives up that ownership to avoid a double delete.
    if (!m_manager->AddObject(var.get(), group, CPrjManager::ADDOBJ_SILENT, -1))
        return Check::Refused(DeclString(1534));
    added = var.release();
    return {};
}
} // namespace vardlg
