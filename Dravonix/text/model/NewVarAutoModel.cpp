/*
 * Holds the state of a variable declaration while it is edited and turns it into a new variable.
 * Start picks the type and fills the lists through SetGlobal; a change of scope or address
 * rebuilds the dependent lists and resets their selections. Confirm reads the public fields and
 * both selections, stops at the first failed check, and otherwise adds the variable to the POU or
 * the project. Selections are indexes into the current lists, so they lose their meaning when a
 * list is refilled.
 */
#include "text/model/NewVarAutoModel.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"

namespace {
constexpr const wchar_t* kSection = L"CDlgNewVarAutoMode";
constexpr const wchar_t* kLastType = L"lastSelectedType";

bool IsAuto(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    return upper == L"AUTO";
}

// Orders by character code, so capitals come before small letters; entries with equal text keep
// the order in which they were added.
void SortEntries(std::vector<CNewVarAutoModel::Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CNewVarAutoModel::Entry& a, const CNewVarAutoModel::Entry& b) { return a.text < b.text; });
}
} // namespace

CNewVarAutoModel::CNewVarAutoModel(CPrjManager* manager, std::wstring proposedName, CPlcObject* pou,
                                   std::wstring proposedType, bool typeFixed, bool nameFixed)
    : name(std::move(proposedName)), type(std::move(proposedType)), m_manager(manager), m_pou(pou),
      m_typeFixed(typeFixed), m_nameFixed(nameFixed)
{
}

std::wstring CNewVarAutoModel::LastSelectedType()
{
    return qe::Profile::Application().GetString(kSection, kLastType, L"");
}

bool CNewVarAutoModel::Start()
{
    if (!m_manager || !m_manager->GetMainModule()) {
        ProgramError("DlgNewVarAutoMode", 79);
        return false;
    }
    // A remembered type replaces the proposed one only if the type may be edited and something has
    // been remembered; a fixed type stays as passed in.
    if (!m_typeFixed) {
        const std::wstring last = LastSelectedType();
        if (!last.empty())
            type = last;
    }
    SetGlobal(false);
    return true;
}

bool CNewVarAutoModel::AddressEnabled() const
{
    return !m_local || (m_pou && m_pou->GetObjType() == PLCOBJ_PROGRAM);
}

void CNewVarAutoModel::SetGlobal(bool global)
{
    m_local = !global;
    m_classes.clear();
    classSelection = 0;
    if (m_local) {
        // With a program or without a POU the list stays empty, and Confirm then falls back to
        // class 0, a plain local.
        if (m_pou && m_pou->IsKindOf(PLCOBJ_FUNCTIONBLOCK))
            m_classes = {{L"VAR", 0}, {L"VAR_INPUT", 1}, {L"VAR_OUTPUT", 2}, {L"VAR_IN_OUT", 3}};
        else if (m_pou && m_pou->IsKindOf(PLCOBJ_FUNCTION))
            m_classes = {{L"VAR", 0}, {L"VAR_INPUT", 1}};
    } else if (m_manager) {
        CPrjSymbols symbols(m_manager);
        symbols.SetFiltObjType(PLCOBJ_VARGROUP);
        symbols.SetFiltSymLoc(SYMLOC_PROJECT);
        std::unique_ptr<CPlcObjList> groups(symbols.Query(L"", L"Project"));
        // Each entry carries the group's pointer, which Confirm hands to AddObject; the number
        // stays 0 because groups have no class.
        for (std::size_t i = 0; groups && i < groups->GetCount(); ++i)
            m_classes.push_back({(*groups)[i]->GetName(), 0, (*groups)[i]});
    }
    SortEntries(m_classes);
    if (!AddressEnabled())
        address = L"Auto";
    // Runs after the scope and the address are settled, because both decide which attributes are
    // offered.
    RefillAttributes();
}

void CNewVarAutoModel::SetAddress(const std::wstring& text)
{
    address = text;
    RefillAttributes();
}

void CNewVarAutoModel::RefillAttributes()
{
    m_attributes = {{L"AUTO", ATTVAR_NONE}};
    if (IsAuto(address)) {
        m_attributes.push_back({L"CONSTANT", ATTVAR_CONSTANT});
        if (!m_local)
            m_attributes.push_back({L"RETAIN", ATTVAR_RETAIN});
    }
    SortEntries(m_attributes);
    // Every refill goes back to AUTO, so a CONSTANT chosen earlier is dropped when the address or
    // the scope is set again.
    attributeSelection = 0;
    for (std::size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].data == ATTVAR_NONE)
            attributeSelection = int(i);
}

int CNewVarAutoModel::StringDimension() const
{
    CPlcType parsed(type);
    if (parsed.GetTypeClass() != TYVAR_STRING)
        return 0;
    const std::size_t open = type.find(L'['), close = type.find(L']');
    // "STRING[10]" gives 10 + 1 = 11; empty brackets fail the last condition and take the default
    // below.
    if (open != std::wstring::npos && close != std::wstring::npos && close > open + 1)
        return std::max(1, std::stoi(type.substr(open + 1, close - open - 1)) + 1);
    return 33;
}

std::wstring CNewVarAutoModel::Confirm()
{
    // Cleared first, so that after a refusal Created() does not still answer the variable of an
    // earlier call.
    m_created = nullptr;
    if (!CPlcObject::CheckName(name))
        return L"Variable name is undefined";
    if (type.empty())
        return L"Variable type is undefined";
    if (!m_manager || !m_pou)
        return L"Cannot insert object";
    if (m_manager->FindObj(name.c_str(), nullptr, m_pou, PLCOBJ_MASK_NAMECLASH, true))
        return L"Object name already exist";
    CPlcType parsed(type);
    if (!initialValue.empty()) {
        if (parsed.GetTypeClass() == TYVAR_STRING) {
            // The terminator is taken off again: STRING[10] has dimension 11 and accepts 10
            // characters.
            if (int(initialValue.size()) > StringDimension() - 1)
                return L"Initialization exceeding string length";
        } else {
            CPPlcConst constants;
            // The parsed constant serves only as a check and is freed at the end of the block; the
            // variable gets the text itself further down.
            std::unique_ptr<CPlcVar> value(constants.GetConst(initialValue));
            if (!value)
                return L"Invalid constant value";
        }
    }
    // Only derived types name something that must exist in the project; elementary types skip the
    // lookup.
    if (parsed.GetTypeClass() == TYVAR_DERIVED &&
        !m_manager->FindObj(parsed.GetTypeNameText().c_str(), nullptr, m_pou, PLCOBJ_MASK_DATATYPES_FB, true))
        return L"Invalid type name";
    auto var = std::make_unique<CPlcVar>(name, type);
    var->SetDescription(description);
    // An index outside the list counts as 0 instead of reading past the vector.
    const int attribute =
        attributeSelection >= 0 && attributeSelection < int(m_attributes.size()) ? m_attributes[attributeSelection].data : 0;
    var->SetAttribute(attribute);
    if (!initialValue.empty())
        var->SetInit(CPlcInit(initialValue));
    if (m_local) {
        auto* pou = dynamic_cast<CPlcProgram*>(m_pou);
        if (!pou)
            return L"Cannot insert object";
        const int varClass = classSelection >= 0 && classSelection < int(m_classes.size()) ? m_classes[classSelection].data : 0;
        // The attribute picks the list only for a plain VAR. With class 1 to 3 the lines below
        // override it, so a constant VAR_INPUT goes to the input list and keeps its attribute.
        PlcVarListKind list = attribute == ATTVAR_CONSTANT ? PLCVARLIST_CONSTANT : PLCVARLIST_LOCAL;
        if (varClass == 1)
            list = PLCVARLIST_INPUT;
        else if (varClass == 2)
            list = PLCVARLIST_OUTPUT;
        else if (varClass == 3)
            list = PLCVARLIST_INOUT;
        var->SetClass(varClass == 1 ? VARCLASS_INPUT : varClass == 2 ? VARCLASS_OUTPUT
                                     : varClass == 3 ? VARCLASS_INOUT : VARCLASS_LOCAL);
        // Up to here an early return frees the variable through the smart pointer. After the
        // release it must be deleted by hand if the POU refuses it.
        CPlcVar* raw = var.release();
        if (!pou->AddVariable(raw, list)) {
            delete raw;
            return L"Cannot insert object";
        }
        m_created = raw;
    } else {
        CPlcVarGroup* group = nullptr;
        // Without a valid selection, as in a project that has no groups, the group stays null and
        // AddObject is called with that.
        if (classSelection >= 0 && classSelection < int(m_classes.size())) {
            group = dynamic_cast<CPlcVarGroup*>(m_classes[classSelection].object);
            if (!group) {
                ProgramError("DlgNewVarAutoMode", 170);
                return L"Cannot insert object";
            }
        }
        CPlcVar* raw = var.release();
        if (!m_manager->AddObject(raw, group, 2, -1)) {
            delete raw;
            return L"Cannot insert object";
        }
        m_created = raw;
    }
    // Reached only after a successful insertion, so a refused declaration leaves the remembered
    // type alone.
    qe::Profile::Application().WriteString(kSection, kLastType, type);
    return {};
}
