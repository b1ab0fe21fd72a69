// Sets in the generated code: the tables that describe the elements of every used set (constants when
// every value is known while generating, else globals the start-up code fills), the page-local variables of
// the paging logic, the start-up code, the paging code of a page that shows sets and the event case that
// changes the set page.
#include <cstring>
#include <cwchar>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kVariableMissing = 2308;
constexpr int kInvalidType = 2321;
constexpr int kIncompatibleType = 2332;
constexpr int kInvalidParameter = 2350;

std::wstring Hex32(std::uint32_t value)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%08X", unsigned(value));
    return text;
}

std::wstring SetName(const CPageSet& set)
{
    return L"$Set_" + set.GetName();
}

// "ARRAY[0..n-1] OF" for more than one element, else nothing.
std::wstring ArrayOf(std::size_t count)
{
    return count > 1 ? L"ARRAY[0.." + std::to_wstring(count - 1) + L"] OF" : std::wstring();
}

std::wstring Index(std::size_t count, std::size_t j)
{
    return count > 1 ? L"[" + std::to_wstring(j) + L"]" : std::wstring();
}

// A decimal number, integer or real, and nothing else.
bool NumericConstant(const std::wstring& text, double& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    value = std::wcstod(text.c_str(), &end);
    return end && *end == 0;
}

bool NoLimit(const std::wstring& text)
{
    return text.empty() || text == L"*";
}

// The indentation a writer found, given back however it ends (a failure may leave it deeper).
struct KeepIndent {
    std::wstring saved = CPlcCodeGenerator::Indent();
    ~KeepIndent() { CPlcCodeGenerator::Indent() = saved; }
};

} // namespace

// The variable or parameter an element of a VARIANT set stands for, and its type code; a 'V' error and
// false when it does not resolve.
bool CPlcCodeGenerator::ResolveSetElement(const CPageSetElem& element, SetElementTarget& target)
{
    target = {};
    const std::wstring& name = element.GetName();
    if (CDeviceContainer::IsNameOfParam(name)) {
        target.parameter = true;
        target.id = m_devices ? m_devices->GetParamValueFromUrl(name) : CDeviceContainer::UnresolvedParam;
        if (target.id == CDeviceContainer::UnresolvedParam) {
            AddError(kInvalidParameter, nullptr, nullptr, name);
            return false;
        }
        if (CDeviceContainer::IsExplicitNameOfParam(name)) {
            std::wstring id, address, subAddress, typeName;
            CDeviceContainer::GetValuesFromExplicitParameters(name, id, address, subAddress, typeName);
            target.typeCode = CPlcType::GetTypeFromName(typeName);
        } else if (const CParameter* param = m_devices->GetParamFromUrl(name)) {
            target.typeCode = param->GetPlcTypeTarg();
        }
    } else {
        // A name with an index expression is typed by its first element.
        target.name = name;
        if (const std::size_t bracket = name.find(L'['); bracket != std::wstring::npos)
            target.name = name.substr(0, bracket) + L"[0]";
        target.variable = FindVar(target.name, nullptr, kVarAllGlobals, false);
        if (!target.variable) {
            AddError(kVariableMissing, nullptr, nullptr, name);
            return false;
        }
        target.typeCode = target.variable->GetTypeClass();
    }
    std::wstring hmiType;
    if (!GetHmiTypeFromPlcType(target.typeCode, hmiType)) {
        AddError(kInvalidType, nullptr, nullptr, name);
        return false;
    }
    return true;
}

// A select, visible or limit text with a parameter replaced by its temporary variable and an expression by
// its global variable.
std::wstring CPlcCodeGenerator::SetAttributeVariable(const std::wstring& text)
{
    if (CExpression::IsExpressionString(text)) {
        std::wstring type;
        const std::wstring variable = GetExpressionGlobalVariable(text, type);
        return variable.empty() ? text : variable;
    }
    if (CDeviceContainer::IsNameOfParam(text)) {
        std::wstring type, device, address, subAddress;
        const std::wstring variable = GetParameterTempVariable(text, type, device, address, subAddress);
        return variable.empty() ? text : variable;
    }
    return text;
}

bool CPlcCodeGenerator::GenerateSetsVariables(std::wstring& out, bool local)
{
    auto line = [&](const std::wstring& name, const wchar_t* type, const wchar_t* separator = L" : ") {
        out += Indent() + name + separator + type + L";\n";
    };
    if (local) {
        line(L"$Set_IndexVisEl", L"UINT");
        line(L"$Set_CycleRefresh", L"UINT");
        if (m_noBoolFbVars)
            line(L"$Set_PtrUsintVis", L"@USINT");
        else
            line(L"$Set_PtrBoolVis", L"@BOOL");
        line(L"$Set_VisEl", m_noBoolFbVars ? L"USINT" : L"BOOL");
        line(L"$Set_IndexPageInSet", L"UINT");
        line(L"$Set_ForcePageReload", L"BOOL");
        line(L"$Set_NextPage", L"BOOL");
        line(L"$Set_PrevPage", L"BOOL");
        line(L"$Set_LocalSetPagNumber", L"UINT", L": ");
        line(L"$Set_NumVisEl", L"UINT", L": ");
        line(L"$Set_LastFirstEl", L"INT", L": ");
        return true;
    }
    out += L"\n" + Indent() + L"{G:\"Sets\"}\n";
    for (const wchar_t* name : {L"$PagIndex", L"$PagNumber"}) {
        line(name, L"UINT");
        AddGeneratedGlobalVar(name, L"UINT", 0);
    }
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !IsUsedSet(set->GetName()) || set->IsArray() || set->GetElemNum() == 0)
            continue;
        const std::size_t n = set->GetElemNum();
        auto table = [&](const wchar_t* suffix, const wchar_t* type) {
            out += Indent() + SetName(*set) + suffix + L" : " + ArrayOf(n) + L" " + type + L";\n";
            AddGeneratedGlobalVar(SetName(*set) + suffix, type, int(n));
        };
        if (set->GetType() == L"VARIANT") {
            if (!SetHasAllVarConstant(set))
                table(L"_pVar", L"UDINT");
            table(L"_pVarMin", L"UDINT");
            table(L"_pVarMax", L"UDINT");
            if (!SetHasAllSelVarConstant(set))
                table(L"_pCanSel", L"UDINT");
        } else if (!SetHasOnlyResourceStrings(set)) {
            table(L"_pString", L"UDINT");
        }
        if (!SetHasAllVisVarConstant(set))
            table(L"_pVisVar", L"UDINT");
        table(L"_nVisElements", L"UINT");
    }
    return true;
}

bool CPlcCodeGenerator::GenerateSetsConstants(std::wstring& out)
{
    std::wstring buffer;
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !IsUsedSet(set->GetName()) || set->IsArray() || set->GetElemNum() == 0)
            continue;
        const std::size_t n = set->GetElemNum();
        auto table = [&](const wchar_t* suffix, const wchar_t* type) {
            buffer += Indent() + SetName(*set) + suffix + L" : " + ArrayOf(n) + L" " + type + L" := ";
            AddGeneratedGlobalVar(SetName(*set) + suffix, type, int(n));
            return GenerateSetConstInitCode(buffer, set, suffix);
        };
        bool ok = true;
        if (set->GetType() == L"VARIANT") {
            if (SetHasAllVarConstant(set))
                ok = ok && table(L"_pVar", L"UDINT");
            ok = ok && table(L"_type", L"USINT") && table(L"_enumId", L"UDINT") && table(L"_format", L"UDINT");
            if (ok && SetHasAllSelVarConstant(set))
                ok = table(L"_pCanSel", L"UDINT");
        } else {
            ok = table(L"_fResStr", m_noBoolFbVars ? L"USINT" : L"BOOL");
            if (ok && SetHasOnlyResourceStrings(set))
                ok = table(L"_pString", L"UDINT");
        }
        if (ok && SetHasAllVisVarConstant(set))
            ok = table(L"_pVisVar", L"UDINT");
        if (!ok)
            return false;
    }
    if (!buffer.empty())
        out += L"\n" + Indent() + L"{G:\"Sets\"}\n" + buffer;
    return true;
}

bool CPlcCodeGenerator::GenerateSetConstInitCode(std::wstring& out, const CPageSet* set, const std::wstring& suffix)
{
    if (!set || set->IsArray() || !IsUsedSet(set->GetName()))
        return false;
    const bool variant = set->GetType() == L"VARIANT";
    const std::size_t n = set->GetElemNum();
    for (std::size_t j = 0; j < n; ++j) {
        const CPageSetElem& element = *set->GetElement(j);
        SetElementTarget target;
        if (variant && !ResolveSetElement(element, target))
            return false;
        std::wstring value;
        if (suffix == L"_pVar") {
            value = Hex32(target.id);
        } else if (suffix == L"_type") {
            value = std::to_wstring(target.typeCode);
        } else if (suffix == L"_enumId") {
            value = GetFinalEnumToAssignInPlc(GetEnumDefinition(element.GetFormat()), true);
        } else if (suffix == L"_format") {
            unsigned long flags = 0;
            if (!GetEditFormatProp(element.GetName(), element.GetFormat(), element.GetAlign(),
                                   GetEnumDefinition(element.GetFormat()), nullptr, nullptr, target.variable,
                                   target.typeCode, flags))
                return false;
            double number = 0;
            const std::wstring minimum = SetAttributeVariable(element.GetMin());
            const std::wstring maximum = SetAttributeVariable(element.GetMax());
            if (!NoLimit(minimum))
                flags |= (NumericConstant(minimum, number) ? 1ul : 2ul) << 14;
            if (!NoLimit(maximum))
                flags |= (NumericConstant(maximum, number) ? 1ul : 2ul) << 16;
            value = Hex32(std::uint32_t(flags));
        } else if (suffix == L"_pCanSel" || suffix == L"_pVisVar") {
            const std::wstring text =
                SetAttributeVariable(suffix == L"_pCanSel" ? element.GetSelectable() : element.GetVisible());
            if (text == L"FALSE")
                value = L"0";
            else if (text == L"TRUE")
                value = L"1";
            else
                return false;
        } else if (suffix == L"_fResStr" || suffix == L"_pString") {
            bool resource = false;
            int index = -1;
            const std::wstring text = GetFinalStringToAssignInPlc(element.GetName(), resource, index, false, true);
            if (suffix == L"_fResStr")
                value = resource ? (m_noBoolFbVars ? L"1" : L"TRUE") : (m_noBoolFbVars ? L"0" : L"FALSE");
            else if (resource)
                value = text;
            else
                return false;
        } else {
            ProgramError(kSource, __LINE__, L"no table " + suffix);
            return false;
        }
        out += value;
        if (j + 1 == n) {
            out += L";\n";
        } else {
            out += L",";
            if ((j + 1) % 20 == 0)
                out += L"\n" + Indent() + Indent();
        }
    }
    return true;
}

// One limit of an element of a VARIANT set at start-up ("Min" or "Max"); false after an error.
bool CPlcCodeGenerator::GenerateSetLimitInit(std::wstring& out, const std::wstring& prefix, const std::wstring& table,
                                             const std::wstring& limitText, const SetElementTarget& target)
{
    const std::wstring limit = SetAttributeVariable(limitText);
    if (NoLimit(limit))
        return true;
    double number = 0;
    if (NumericConstant(limit, number)) {
        if (number == 0 && !m_initZero)
            return true;
        wchar_t text[32];
        const int code = target.typeCode;
        if ((code >= 1 && code <= 7) || code == 9) {
            std::swprintf(text, std::size(text), L"%d", int(number));
        } else if (code == 10 || code == 11) {
            std::swprintf(text, std::size(text), L"%u", unsigned(number));
        } else if (code == 15) {
            const float single = float(number);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            std::swprintf(text, std::size(text), L"16#%08X", unsigned(bits));
        } else {
            ProgramError(kSource, __LINE__, L"limit of type code " + std::to_wstring(code));
            return false;
        }
        out += prefix + table + L" := " + text + L";\n";
        return true;
    }
    CPlcVar* variable = FindVar(limit, nullptr, kVarAllGlobals, false);
    if (!variable) {
        AddError(kVariableMissing, nullptr, nullptr, limit);
        return false;
    }
    if (variable->GetTypeClass() != target.typeCode) {
        AddError(kIncompatibleType, nullptr, nullptr, limit);
        return false;
    }
    out += prefix + table + L" := ?" + limit + L";\n";
    return true;
}

// A select or visible flag at start-up; false after an error.
bool CPlcCodeGenerator::GenerateSetFlagInit(std::wstring& out, const std::wstring& prefix, const std::wstring& table,
                                            const std::wstring& flagText)
{
    const std::wstring flag = SetAttributeVariable(flagText);
    if (flag == L"FALSE") {
        if (m_initZero)
            out += prefix + table + L" := 0;\n";
    } else if (flag == L"TRUE") {
        out += prefix + table + L" := 1;\n";
    } else if (!NoLimit(flag)) {
        if (!FindVar(flag, nullptr, kVarAllGlobals, false)) {
            AddError(kVariableMissing, nullptr, nullptr, flag);
            return false;
        }
        out += prefix + table + L" := ?" + flag + L";\n";
    }
    return true;
}

bool CPlcCodeGenerator::GenerateSetInitCode(std::wstring& out, const std::wstring& prefix)
{
    out += L"\n" + prefix + L"(* Init the set elements *)\n";
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !IsUsedSet(set->GetName()) || set->IsArray())
            continue;
        const std::wstring S = SetName(*set);
        const std::size_t n = set->GetElemNum();
        const bool variant = set->GetType() == L"VARIANT";
        for (std::size_t j = 0; j < n; ++j) {
            const CPageSetElem& element = *set->GetElement(j);
            const std::wstring I = Index(n, j);
            out += L"\n" + prefix + L"(* Init element " + std::to_wstring(j) + L" of set " + S + L" *)\n";
            if (!variant) {
                if (!SetHasOnlyResourceStrings(set)) {
                    bool resource = false;
                    int index = -1;
                    out += prefix + S + L"_pString" + I + L" := " +
                           GetFinalStringToAssignInPlc(element.GetName(), resource, index, false, false) + L";\n";
                }
            } else {
                SetElementTarget target;
                if (!ResolveSetElement(element, target))
                    return false;
                if (!SetHasAllVarConstant(set))
                    out += prefix + S + L"_pVar" + I + L" := " +
                           (target.parameter ? Hex32(target.id) : L"?" + target.name) + L";\n";
                unsigned long flags = 0;
                if (!GetEditFormatProp(element.GetName(), element.GetFormat(), element.GetAlign(),
                                       GetEnumDefinition(element.GetFormat()), nullptr, nullptr, target.variable,
                                       target.typeCode, flags))
                    return false;
                if (!GenerateSetLimitInit(out, prefix, S + L"_pVarMin" + I, element.GetMin(), target) ||
                    !GenerateSetLimitInit(out, prefix, S + L"_pVarMax" + I, element.GetMax(), target))
                    return false;
                if (!SetHasAllSelVarConstant(set) &&
                    !GenerateSetFlagInit(out, prefix, S + L"_pCanSel" + I, element.GetSelectable()))
                    return false;
            }
            if (!SetHasAllVisVarConstant(set) &&
                !GenerateSetFlagInit(out, prefix, S + L"_pVisVar" + I, element.GetVisible()))
                return false;
        }
    }
    return true;
}

bool CPlcCodeGenerator::GenerateSetsEvents(std::wstring& out)
{
    out += L"\n" + Indent() + L"(* Change the page of a set: *)\n";
    out += Indent() + L"kEV_WM_CHANGESETPAGE:\n\n";
    IndentIn();
    out += Indent() + L"res := Video_Lock( res );\n";
    out += Indent() + L"$PagIndex := TO_UINT(SHR(udiev, 16));\n";
    out += Indent() + L"$Set_ForcePageReload := TRUE;\n";
    out += L"\n" + Indent() + L"(* Verify which element to select *)\n";
    out += Indent() + L"IF NOT $Set_NextPage AND NOT $Set_PrevPage THEN\n";
    IndentIn();
    out += Indent() + L"$Set_PrevPage := TRUE;\n";
    IndentOut();
    out += Indent() + L"END_IF;\n\n";
    out += Indent() + L"res := Video_Unlock( res );\n";
    return true;
}

bool CPlcCodeGenerator::GenerateSetsCode(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>* declared,
                                         std::wstring* externals)
{
    const KeepIndent keepIndent;
    if (externals)
        externals->clear();
    std::map<std::wstring, int> counts;
    GetSetOccurrences(page, counts);
    auto declare = [&](const std::wstring& name) {
        std::wstring line;
        DeclareExternal(name, page, *declared, line);
        if (externals)
            *externals += line;
    };
    auto line = [&](const std::wstring& text) { out += Indent() + text + L"\n"; };
    bool started = false;
    bool dynamicSeen = false;
    const wchar_t* visPointer = m_noBoolFbVars ? L"$Set_PtrUsintVis" : L"$Set_PtrBoolVis";
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !counts.count(set->GetName()))
            continue;
        const int P = counts[set->GetName()];
        const std::wstring S = SetName(*set);
        const bool variant = set->GetType() == L"VARIANT";
        const std::size_t n = set->GetElemNum();
        if (declared) {
            declare(L"$PagNumber");
            declare(L"$PagIndex");
            if (!set->IsArray()) {
                if (variant)
                    for (const wchar_t* suffix :
                         {L"_pVar", L"_type", L"_pVarMin", L"_pVarMax", L"_enumId", L"_format", L"_pCanSel"})
                        declare(S + suffix);
                else
                    for (const wchar_t* suffix : {L"_pString", L"_fResStr"})
                        declare(S + suffix);
                declare(S + L"_pVisVar");
                declare(S + L"_nVisElements");
            }
            for (std::size_t j = 0; j < n; ++j) {
                const CPageSetElem& element = *set->GetElement(j);
                declare(element.GetName());
                if (set->IsArray())
                    continue;
                if (variant) {
                    declare(SetAttributeVariable(element.GetMin()));
                    declare(SetAttributeVariable(element.GetMax()));
                    declare(SetAttributeVariable(element.GetSelectable()));
                }
                declare(SetAttributeVariable(element.GetVisible()));
            }
            continue;
        }
        if (!started) {
            started = true;
            out += L"\n" + Indent() + L"(* Start Code for dynamic sets *)\n";
            line(L"IF $Set_CycleRefresh = 0 OR $Set_ForcePageReload THEN");
            IndentIn();
            out += L"\n" + Indent() + L"(* Locking the video *)\n";
            line(L"res := Video_Lock( res );");
            out += L"\n" + Indent() + L"(* Reset Variables for set cycle *)\n";
            line(L"$PagNumber := 0;");
        }
        if (set->IsDynamic()) {
            dynamicSeen = true;
        } else {
            out += L"\n" + Indent() + L"(* Not a dynamic set *)\n";
            out += L"\n" + Indent() + L"IF $Set_ForcePageReload THEN\n";
            IndentIn();
        }
        out += L"\n" + Indent() + L"(* Cycle for refreshing set elements *)\n";
        const long long elements = set->IsArray() ? set->GetNumElemOfArray() : (long long)n;
        if (set->IsArray()) {
            out += L"\n" + Indent() + L"(* Calculate number of pages for this set *)\n";
            line(L"$Set_LocalSetPagNumber := " + std::to_wstring(elements) + L";");
            // Every item of an array is shown: the guards below compare with this count, not with the
            // visible elements another set of the page left behind.
            line(L"$Set_NumVisEl := " + std::to_wstring(elements) + L";");
        } else {
            const std::wstring V = n > 1 ? L"[$Set_IndexVisEl]" : L"";
            line(L"$Set_NumVisEl := 0;");
            out += L"\n" + Indent() + L"FOR $Set_IndexVisEl := 0 TO " + std::to_wstring(n - 1) + L" DO\n";
            IndentIn();
            line(L"IF " + S + L"_pVisVar" + V + L" = 1 THEN");
            IndentIn();
            line(m_noBoolFbVars ? L"$Set_VisEl := 1;" : L"$Set_VisEl := TRUE;");
            IndentOut();
            line(L"ELSIF " + S + L"_pVisVar" + V + L" = 0 THEN");
            IndentIn();
            line(m_noBoolFbVars ? L"$Set_VisEl := 0;" : L"$Set_VisEl := FALSE;");
            IndentOut();
            line(L"ELSE");
            IndentIn();
            line(std::wstring(visPointer) + L" := " + S + L"_pVisVar" + V + L";");
            line(std::wstring(L"$Set_VisEl := @") + visPointer + L";");
            IndentOut();
            line(L"END_IF;");
            line(m_noBoolFbVars ? L"IF $Set_VisEl <> 0 THEN " : L"IF $Set_VisEl THEN ");
            IndentIn();
            line(S + L"_nVisElements" + (n > 1 ? L"[$Set_NumVisEl]" : L"") + L" := $Set_IndexVisEl;");
            line(L"$Set_NumVisEl := $Set_NumVisEl + 1;");
            IndentOut();
            line(L"END_IF;");
            IndentOut();
            line(L"END_FOR;");
            out += L"\n" + Indent() + L"(* Calculate number of pages for this set *)\n";
            line(L"$Set_LocalSetPagNumber := $Set_NumVisEl;");
        }
        if (P > 1) {
            line(L"$Set_LocalSetPagNumber := $Set_LocalSetPagNumber / " + std::to_wstring(P) + L";");
            if (set->IsArray())
                line(L"IF ( " + std::to_wstring(elements) + L" MOD " + std::to_wstring(P) + L" ) > 0 THEN");
            else
                line(L"IF ( $Set_NumVisEl MOD " + std::to_wstring(P) + L" ) > 0 THEN");
            IndentIn();
            line(L"$Set_LocalSetPagNumber := $Set_LocalSetPagNumber + 1;");
            IndentOut();
            line(L"END_IF;");
        }
        line(L"IF $Set_LocalSetPagNumber > $PagNumber THEN");
        IndentIn();
        line(L"$PagNumber := $Set_LocalSetPagNumber;");
        IndentOut();
        line(L"END_IF;");
        out += L"\n" + Indent() + L"(* Calculate index in the set array for actual page  *)\n";
        line(P == 1 ? std::wstring(L"$Set_IndexPageInSet := ( $PagIndex - 1 )  ;")
                    : L"$Set_IndexPageInSet := ( $PagIndex - 1 ) * " + std::to_wstring(P) + L"  ;");
        // The guard of one control's element: past the set's end or past the visible elements.
        auto guard = [&](const std::wstring& F, int k) {
            const std::wstring at = L"( $Set_IndexPageInSet + " + std::to_wstring(k) + L" )";
            line(L"IF " + at + L" >= " + std::to_wstring(elements) + L" OR " + at + L" >=  $Set_NumVisEl THEN");
            IndentIn();
            line(F + L".pVisVar := 0;");
            IndentOut();
            line(L"ELSE");
        };
        auto reference = [&](const std::wstring& text, int& k) {
            CPageSetRef parts;
            if (!CPageSet::FindSetReference(text, parts) || !m_sets->GetSet(parts.setName) ||
                m_sets->GetSet(parts.setName) != set)
                return false;
            k = parts.index;
            return true;
        };
        if (!variant) {
            out += L"\n" + Indent() + L"(* Code for refresh statics of set *)\n";
            for (CPageCodeObj* object : page->m_staticList) {
                int k = 0;
                if (!object || object->m_kind != PAGEOBJ_STRING ||
                    !reference(static_cast<CPageCodeString*>(object)->m_text, k))
                    continue;
                const std::wstring F = L"fb" + page->m_name + object->m_name;
                const std::wstring X =
                    n > 1 ? L"[" + S + L"_nVisElements[$Set_IndexPageInSet + " + std::to_wstring(k) + L"]]" : L"";
                guard(F, k);
                IndentIn();
                line(F + L".pString := " + S + L"_pString" + X + L";");
                line(F + L".fResStr := " + S + L"_fResStr" + X + L";");
                line(F + L".pVisVar := " + S + L"_pVisVar" + X + L";");
                IndentOut();
                line(L"END_IF;");
                if (CPageCodeString::GetVersion() >= 2) {
                    line(F + L".accMode := kACS_MODIFY;\t(* Notify change to control *)");
                    line(F + L"();");
                    line(F + L".accMode := kACS_PRINT;");
                } else {
                    line(F + L"();");
                }
            }
        } else {
            out += L"\n" + Indent() + L"(* Code for refresh edits of set *)\n";
            for (CPageCodeObj* object : page->m_editList) {
                int k = 0;
                if (!object || !reference(static_cast<CPageCodeEdit*>(object)->m_variable, k))
                    continue;
                const std::wstring F = L"fb" + page->m_name + object->m_name;
                const std::wstring X = n > 1 && !set->IsArray() ? L"[" + S + L"_nVisElements[$Set_IndexPageInSet + " +
                                                                      std::to_wstring(k) + L"]]"
                                                                : L"";
                guard(F, k);
                IndentIn();
                if (set->IsArray()) {
                    const std::wstring first = n > 0 ? set->GetElement(0)->GetName() : std::wstring();
                    line(F + L".pVar := ?" + first + L"[$Set_IndexPageInSet + " + std::to_wstring(k) + L" + " +
                         std::to_wstring(set->GetOffsetOfArray()) + L"];");
                } else {
                    line(F + L".pVar := " + S + L"_pVar" + X + L";");
                    line(F + L".type := " + S + L"_type" + X + L";");
                    line(F + L".pVarMin := " + S + L"_pVarMin" + X + L";");
                    line(F + L".pVarMax := " + S + L"_pVarMax" + X + L";");
                    if (CPageCodeEdit::GetVersion() < 3)
                        line(F + L".enumId := TO_INT( " + S + L"_enumId" + X + L" );");
                    else
                        line(F + L".pEnumId := " + S + L"_enumId" + X + L";");
                    line(F + L".format := " + S + L"_format" + X + L";");
                    line(F + L".pCanSel := " + S + L"_pCanSel" + X + L";");
                    line(F + L".pVisVar := " + S + L"_pVisVar" + X + L";");
                }
                IndentOut();
                line(L"END_IF;");
                line(F + L"();");
            }
        }
        if (!set->IsDynamic()) {
            IndentOut();
            line(L"END_IF;");
        }
    }
    if (!started)
        return true;
    line(L"IF $PagIndex > $PagNumber THEN");
    IndentIn();
    line(L"$PagIndex := $PagNumber;");
    IndentOut();
    line(L"END_IF;");
    line(L"IF $PagIndex = 0 AND $PagNumber > 0 THEN");
    IndentIn();
    line(L"$PagIndex := 1;");
    IndentOut();
    line(L"END_IF;");
    out += L"\n" + Indent() + L"(* Update the selection when changing set page *)\n";
    line(L"IF $Set_PrevPage THEN");
    IndentIn();
    out += L"\n" + Indent() + L"(* Selecting the last element of the previous page *)\n";
    if (m_joyPad)
        line(L"res := Video_SendEvent( kWM_SELECT, TO_UINT( Video_FirstLastEdit( TRUE, TRUE ) ) );");
    line(L"$Set_PrevPage := FALSE;");
    IndentOut();
    line(L"ELSIF $Set_NextPage THEN ");
    IndentIn();
    out += L"\n" + Indent() + L"(* Selecting the first element of the next page *)\n";
    if (m_joyPad)
        line(L"res := Video_SendEvent( kWM_SELECT, TO_UINT( Video_FirstLastEdit( TRUE, FALSE ) ) );");
    line(L"$Set_NextPage := FALSE;");
    IndentOut();
    line(L"END_IF;");
    out += L"\n" + Indent() + L"(* Reset variable for reload set *)\n";
    line(L"$Set_ForcePageReload := FALSE;");
    line(L"$Set_CycleRefresh := " + std::to_wstring(m_setsCycle) + L";");
    out += L"\n" + Indent() + L"(* Unlocking the video *)\n";
    line(L"res := Video_Unlock( res );");
    IndentOut();
    if (dynamicSeen) {
        line(L"ELSE");
        IndentIn();
        line(L"$Set_CycleRefresh := $Set_CycleRefresh -1;");
        IndentOut();
    }
    line(L"END_IF;");
    out += L"\n" + Indent() + L"(* End Code for dynamic sets *)\n";
    return true;
}
