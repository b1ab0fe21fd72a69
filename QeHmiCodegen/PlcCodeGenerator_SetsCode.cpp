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
// These numbers go to AddError: a name that is no global variable, a target whose type code has no
// HMI type, a limit variable whose type differs from the element's, and a parameter without an
// address.
constexpr int kVariableMissing = 2308;
constexpr int kInvalidType = 2321;
constexpr int kIncompatibleType = 2332;
constexpr int kInvalidParameter = 2350;

// Writes eight hexadecimal digits in the notation of the generated language: 26 becomes
// "16#0000001A". The longest text has 11 characters, so it fits the buffer.
std::wstring Hex32(std::uint32_t value)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%08X", unsigned(value));
    return text;
}

// The common stem of the set's table names. Declarations, start-up code and paging code all append
// their suffix to it, so a change here reaches all of them together.
std::wstring SetName(const CPageSet& set)
{
    return L"$Set_" + set.GetName();
}

// "ARRAY[0..n-1] OF" for more than one element, else nothing.
std::wstring ArrayOf(std::size_t count)
{
    // Goes together with Index below: a set with one element gets a plain variable and is then
    // used without a subscript. For 3 elements this gives "ARRAY[0..2] OF" and Index gives "[0]"
    // to "[2]". Changing one without the other would make declaration and use disagree.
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
    // The conversion must use up the whole text: "12.5" is accepted, while "12a" stops at the
    // letter and is refused. The value is overwritten even when the result is false.
    wchar_t* end = nullptr;
    value = std::wcstod(text.c_str(), &end);
    return end && *end == 0;
}

// An empty text and "*" both mean that nothing is set. GenerateSetFlagInit applies the same test
// to its flags.
bool NoLimit(const std::wstring& text)
{
    return text.empty() || text == L"*";
}

// The indentation a writer found, given back however it ends (a failure may leave it deeper).
struct KeepIndent {
    // Saved when the object is created and put back when it is destroyed, so the object must be a
    // named local that lives as long as the writing function.
    std::wstring saved = CPlcCodeGenerator::Indent();
    ~KeepIndent() { CPlcCodeGenerator::Indent() = saved; }
};

} // namespace

// The variable or parameter an element of a VARIANT set stands for, and its type code; a 'V' error and
// false when it does not resolve.
bool CPlcCodeGenerator::ResolveSetElement(const CPageSetElem& element, SetElementTarget& target)
{
    // The target is cleared first, so nothing from a previous element remains when the caller
    // reuses it. Afterwards either parameter and id are set, or name and variable are.
    target = {};
    const std::wstring& name = element.GetName();
    if (CDeviceContainer::IsNameOfParam(name)) {
        target.parameter = true;
        target.id = m_devices ? m_devices->GetParamValueFromUrl(name) : CDeviceContainer::UnresolvedParam;
        if (target.id == CDeviceContainer::UnresolvedParam) {
            AddError(kInvalidParameter, nullptr, nullptr, name);
            return false;
        }
        // An explicit parameter name carries its type in its own text. The other names take it
        // from the device's parameter description. The device container cannot be null in that
        // second branch, because a null one has already led to the unresolved case above.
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
    // Also catches a type code that no branch could fill in, so a caller that gets true can rely
    // on a type the HMI controls know.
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
    // The result is either a constant, an empty or "*" text, or a name that the callers look up
    // among the globals. If no variable can be made, the original text comes back, and that lookup
    // then decides about it.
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

// Writes two different blocks: with local set, the working variables of the paging code and
// nothing else; otherwise the page counters and those tables that must be filled at run time. The
// latter are also registered as generated globals, so that later lookups can find them.
bool CPlcCodeGenerator::GenerateSetsVariables(std::wstring& out, bool local)
{
    auto line = [&](const std::wstring& name, const wchar_t* type, const wchar_t* separator = L" : ") {
        out += Indent() + name + separator + type + L";\n";
    };
    if (local) {
        line(L"$Set_IndexVisEl", L"UINT");
        line(L"$Set_CycleRefresh", L"UINT");
        // The pointer and the flag it is read into must have the same type. WriteSetVisibleCount
        // picks the pointer by the same switch.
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
        // Sets over an array have no tables, because their items are addressed directly in the
        // variable. Sets that are not used are left out as well.
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !IsUsedSet(set->GetName()) || set->IsArray() || set->GetElemNum() == 0)
            continue;
        const std::size_t n = set->GetElemNum();
        auto table = [&](const wchar_t* suffix, const wchar_t* type) {
            out += Indent() + SetName(*set) + suffix + L" : " + ArrayOf(n) + L" " + type + L";\n";
            AddGeneratedGlobalVar(SetName(*set) + suffix, type, int(n));
        };
        if (set->GetType() == L"VARIANT") {
            // The tests here are the exact opposite of those in GenerateSetsConstants, so _pVar,
            // _pCanSel, _pString and _pVisVar are each declared in one of the two places. Changing
            // a test on one side only would declare a table twice or not at all.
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
        // Always a variable, since the paging code writes the numbers of the visible elements into
        // it while running.
        table(L"_nVisElements", L"UINT");
    }
    return true;
}

bool CPlcCodeGenerator::GenerateSetsConstants(std::wstring& out)
{
    // The text is collected here first, so a failure leaves out unchanged and the group heading
    // appears only when there is at least one constant.
    std::wstring buffer;
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !IsUsedSet(set->GetName()) || set->IsArray() || set->GetElemNum() == 0)
            continue;
        const std::size_t n = set->GetElemNum();
        // Writes the declaration up to ":=", registers the name and lets GenerateSetConstInitCode
        // append the values and the closing semicolon.
        auto table = [&](const wchar_t* suffix, const wchar_t* type) {
            buffer += Indent() + SetName(*set) + suffix + L" : " + ArrayOf(n) + L" " + type + L" := ";
            AddGeneratedGlobalVar(SetName(*set) + suffix, type, int(n));
            return GenerateSetConstInitCode(buffer, set, suffix);
        };
        bool ok = true;
        if (set->GetType() == L"VARIANT") {
            if (SetHasAllVarConstant(set))
                ok = ok && table(L"_pVar", L"UDINT");
            // The and-chain stops at the first table that fails, so no further table is started
            // and the function returns false below.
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

// Appends one value per element for the table named by suffix. On false, part of the values may
// already be in out, which is why the caller passes a buffer. For a VARIANT set the elements are
// resolved anew for every table.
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
            // Bits 14 and 15 tell the kind of the minimum, bits 16 and 17 that of the maximum: 0
            // for no limit, 1 for a number, 2 for a variable. A minimum of 5 with a variable as
            // maximum adds 16#4000 and 16#20000, together 16#24000. The limit tables hold either a
            // value or an address, and these bits tell which.
            if (!NoLimit(minimum))
                flags |= (NumericConstant(minimum, number) ? 1ul : 2ul) << 14;
            if (!NoLimit(maximum))
                flags |= (NumericConstant(maximum, number) ? 1ul : 2ul) << 16;
            value = Hex32(std::uint32_t(flags));
        } else if (suffix == L"_pCanSel" || suffix == L"_pVisVar") {
            const std::wstring text =
                SetAttributeVariable(suffix == L"_pCanSel" ? element.GetSelectable() : element.GetVisible());
            // The constant table uses the same coding as the one filled at start-up: 0 for no, 1
            // for yes. The caller asks beforehand whether all flags are constant, so another text
            // ends in a failure.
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
            // The flag must suit the declared type of the table: TRUE and FALSE for BOOL, 1 and 0
            // for USINT.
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
        // The last value gets the semicolon, every other one a comma. A line break follows every
        // twentieth value, but not the last one, so a table of exactly 20 elements stays on one
        // line.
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
    // Replaced first, so a parameter or expression used as limit arrives below as the name of its
    // variable and takes the same way as an ordinary global.
    const std::wstring limit = SetAttributeVariable(limitText);
    if (NoLimit(limit))
        return true;
    double number = 0;
    if (NumericConstant(limit, number)) {
        // Without m_initZero no statement is written for a zero, and the table entry keeps the
        // value it starts with.
        if (number == 0 && !m_initZero)
            return true;
        wchar_t text[32];
        const int code = target.typeCode;
        // The type code of the element decides how the number is written. The first two groups
        // drop the fraction, so a limit of 2.9 becomes 2. A code outside the listed ones is
        // reported as a program error and stops the generation.
        if ((code >= 1 && code <= 7) || code == 9) {
            std::swprintf(text, std::size(text), L"%d", int(number));
        } else if (code == 10 || code == 11) {
            std::swprintf(text, std::size(text), L"%u", unsigned(number));
        } else if (code == 15) {
            // The limit tables are UDINT, so a real limit is stored as the bit pattern of its
            // single-precision value: 1.5 becomes 16#3FC00000. The copy by memcpy takes the bits
            // over without converting the number.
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
    // The table only stores the address of the limit variable and no type, so the variable must
    // have the same type code as the element it limits.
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
    // Writes 0, 1 or the address of a variable. A FALSE is left out unless m_initZero is set, and
    // an empty or "*" text writes nothing, so in both cases the entry keeps the value it starts
    // with.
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

// Writes the assignments for the tables that GenerateSetsVariables declared, using the same tests
// for what is constant. The lines are indented by the given prefix and not by the shared
// indentation. After a false result, out may hold the elements written so far.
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
            // Empty for a set with a single element, whose tables are declared as plain variables.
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
                // The limits are written for every element, whatever the other attributes are,
                // since _pVarMin and _pVarMax are never constant tables.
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

// Writes the event case that asks for another set page. It only stores the wanted page and raises
// flags; the paging code of the page does the refresh. On return the indentation is one level
// deeper than before.
bool CPlcCodeGenerator::GenerateSetsEvents(std::wstring& out)
{
    out += L"\n" + Indent() + L"(* Change the page of a set: *)\n";
    out += Indent() + L"kEV_WM_CHANGESETPAGE:\n\n";
    IndentIn();
    out += Indent() + L"res := Video_Lock( res );\n";
    // The wanted page is in the upper 16 bits of the event value: 16#00030000 gives page 3.
    out += Indent() + L"$PagIndex := TO_UINT(SHR(udiev, 16));\n";
    // Makes the paging code run at its next call, even if its cycle counter has not reached 0, and
    // lets it also refresh the sets that are not dynamic.
    out += Indent() + L"$Set_ForcePageReload := TRUE;\n";
    out += L"\n" + Indent() + L"(* Verify which element to select *)\n";
    // When neither direction is given, the change is treated as a step back, so WriteSetsCodeEnd
    // takes the branch for the last element of the page.
    out += Indent() + L"IF NOT $Set_NextPage AND NOT $Set_PrevPage THEN\n";
    IndentIn();
    out += Indent() + L"$Set_PrevPage := TRUE;\n";
    IndentOut();
    out += Indent() + L"END_IF;\n\n";
    out += Indent() + L"res := Video_Unlock( res );\n";
    return true;
}

namespace {

// One line of code at the current indentation.
void CodeLine(std::wstring& out, const std::wstring& text)
{
    out += CPlcCodeGenerator::Indent() + text + L"\n";
}

// A comment line after an empty line.
void CodeComment(std::wstring& out, const std::wstring& text)
{
    out += L"\n" + CPlcCodeGenerator::Indent() + text + L"\n";
}

// "IF <condition> THEN", the statement one level deeper, "END_IF;".
void CodeIf(std::wstring& out, const std::wstring& condition, const std::wstring& statement)
{
    CodeLine(out, L"IF " + condition + L" THEN");
    CPlcCodeGenerator::IndentIn();
    CodeLine(out, statement);
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"END_IF;");
}

// The index of an element on the page, when the reference names the set; else false.
bool SetReferenceIndex(const CPageSetManager& sets, const CPageSet& set, const std::wstring& text, int& k)
{
    // Sets are compared by address, so the set passed in must come from the same manager. When the
    // result is false, k is unchanged.
    CPageSetRef parts;
    if (!CPageSet::FindSetReference(text, parts) || sets.GetSet(parts.setName) != &set)
        return false;
    k = parts.index;
    return true;
}

// The page's paging code begins: the cycle test, the video locked, the page count reset.
void WriteSetsCodeStart(std::wstring& out)
{
    // Opens an IF and leaves the indentation one level deeper. WriteSetsCodeEnd closes both, so
    // the two must be called as a pair.
    CodeComment(out, L"(* Start Code for dynamic sets *)");
    CodeLine(out, L"IF $Set_CycleRefresh = 0 OR $Set_ForcePageReload THEN");
    CPlcCodeGenerator::IndentIn();
    CodeComment(out, L"(* Locking the video *)");
    CodeLine(out, L"res := Video_Lock( res );");
    CodeComment(out, L"(* Reset Variables for set cycle *)");
    // Each set of the page can only raise this count, so it has to start from 0 to be able to
    // shrink when fewer elements are visible.
    CodeLine(out, L"$PagNumber := 0;");
}

// The count of a set's items: an array's all; otherwise the visible elements, whose indexes go to
// "_nVisElements".
void WriteSetVisibleCount(std::wstring& out, const CPageSet& set, long long elements, bool noBoolFbVars)
{
    // An array has no visibility table, so its item count is already known while generating and no
    // loop is written.
    if (set.IsArray()) {
        CodeComment(out, L"(* Calculate number of pages for this set *)");
        CodeLine(out, L"$Set_LocalSetPagNumber := " + std::to_wstring(elements) + L";");
        // Every item of an array is shown: the guards below compare with this count, not with the
        // visible elements another set of the page left behind.
        CodeLine(out, L"$Set_NumVisEl := " + std::to_wstring(elements) + L";");
        return;
    }
    // The set must have at least one element, since the upper bound of the loop is n - 1.
    // ValidateSets refuses empty sets before generation.
    const std::size_t n = set.GetElemNum();
    const std::wstring S = SetName(set);
    const std::wstring V = n > 1 ? L"[$Set_IndexVisEl]" : L"";
    const wchar_t* visPointer = noBoolFbVars ? L"$Set_PtrUsintVis" : L"$Set_PtrBoolVis";
    CodeLine(out, L"$Set_NumVisEl := 0;");
    out += L"\n" + CPlcCodeGenerator::Indent() + L"FOR $Set_IndexVisEl := 0 TO " + std::to_wstring(n - 1) + L" DO\n";
    CPlcCodeGenerator::IndentIn();
    // An entry of _pVisVar is a constant 0 or 1 or else the address of a variable. The two
    // constants are tested first, so they are never followed as pointers.
    CodeLine(out, L"IF " + S + L"_pVisVar" + V + L" = 1 THEN");
    CPlcCodeGenerator::IndentIn();
    CodeLine(out, noBoolFbVars ? L"$Set_VisEl := 1;" : L"$Set_VisEl := TRUE;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"ELSIF " + S + L"_pVisVar" + V + L" = 0 THEN");
    CPlcCodeGenerator::IndentIn();
    CodeLine(out, noBoolFbVars ? L"$Set_VisEl := 0;" : L"$Set_VisEl := FALSE;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"ELSE");
    CPlcCodeGenerator::IndentIn();
    CodeLine(out, std::wstring(visPointer) + L" := " + S + L"_pVisVar" + V + L";");
    CodeLine(out, std::wstring(L"$Set_VisEl := @") + visPointer + L";");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"END_IF;");
    CodeLine(out, noBoolFbVars ? L"IF $Set_VisEl <> 0 THEN " : L"IF $Set_VisEl THEN ");
    CPlcCodeGenerator::IndentIn();
    // Packs the numbers of the visible elements to the front. With the flags 1, 0, 1 the table
    // starts with 0, 2 and the count is 2, so the controls of a page show visible elements without
    // gaps.
    CodeLine(out, S + L"_nVisElements" + (n > 1 ? L"[$Set_NumVisEl]" : L"") + L" := $Set_IndexVisEl;");
    CodeLine(out, L"$Set_NumVisEl := $Set_NumVisEl + 1;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"END_IF;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"END_FOR;");
    CodeComment(out, L"(* Calculate number of pages for this set *)");
    CodeLine(out, L"$Set_LocalSetPagNumber := $Set_NumVisEl;");
}

// The set's pages for `perPage` controls of the page (rounded up), the page count of the page (the most of its
// sets) and the first item of the shown page.
void WriteSetPageCount(std::wstring& out, const CPageSet& set, long long elements, int perPage)
{
    // Takes the item count that WriteSetVisibleCount left in $Set_LocalSetPagNumber and turns it
    // into pages. With 7 items and 3 controls, 7 / 3 gives 2, and the remainder 1 adds a page, so
    // 3. With one control per page the item count already is the page count.
    if (perPage > 1) {
        CodeLine(out, L"$Set_LocalSetPagNumber := $Set_LocalSetPagNumber / " + std::to_wstring(perPage) + L";");
        const std::wstring count = set.IsArray() ? std::to_wstring(elements) : std::wstring(L"$Set_NumVisEl");
        CodeIf(out, L"( " + count + L" MOD " + std::to_wstring(perPage) + L" ) > 0",
               L"$Set_LocalSetPagNumber := $Set_LocalSetPagNumber + 1;");
    }
    // The page counter follows the longest set: sets with 3 and 5 pages give 5, and the guards
    // hide the controls of the shorter one on the last pages.
    CodeIf(out, L"$Set_LocalSetPagNumber > $PagNumber", L"$PagNumber := $Set_LocalSetPagNumber;");
    CodeComment(out, L"(* Calculate index in the set array for actual page  *)");
    // Pages count from 1, items from 0: page 2 with 3 controls starts at item 3.
    CodeLine(out, perPage == 1 ? std::wstring(L"$Set_IndexPageInSet := ( $PagIndex - 1 )  ;")
                               : L"$Set_IndexPageInSet := ( $PagIndex - 1 ) * " + std::to_wstring(perPage) + L"  ;");
}

// The guard of one control's element: past the set's end or past the visible elements it is hidden.
void WriteSetElementGuard(std::wstring& out, const std::wstring& F, int k, long long elements)
{
    // Leaves an ELSE open: the caller writes the assignments for a shown element one level deeper
    // and then the END_IF. With 5 visible elements and 3 controls, page 2 starts at item 3, so k =
    // 1 shows item 4 and k = 2 is hidden. The test also keeps the subscripts in the ELSE branch
    // within the tables.
    const std::wstring at = L"( $Set_IndexPageInSet + " + std::to_wstring(k) + L" )";
    CodeLine(out, L"IF " + at + L" >= " + std::to_wstring(elements) + L" OR " + at + L" >=  $Set_NumVisEl THEN");
    CPlcCodeGenerator::IndentIn();
    CodeLine(out, F + L".pVisVar := 0;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"ELSE");
}

// The page's texts that show a STRING set's element get its string, resource flag and visibility.
void WriteSetStaticsRefresh(std::wstring& out, const CPageSetManager& sets, const CPageSet& set, CPageCodeWnd* page,
                            long long elements)
{
    const std::size_t n = set.GetElemNum();
    const std::wstring S = SetName(set);
    CodeComment(out, L"(* Code for refresh statics of set *)");
    for (CPageCodeObj* object : page->m_staticList) {
        int k = 0;
        if (!object || object->m_kind != PAGEOBJ_STRING ||
            !SetReferenceIndex(sets, set, static_cast<CPageCodeString*>(object)->m_text, k))
            continue;
        // The name of the control's function block instance, made of "fb", the page name and the
        // control name. It must match the name under which the instance is declared.
        const std::wstring F = L"fb" + page->m_name + object->m_name;
        // Goes through two tables: the position on the page gives an entry of _nVisElements, and
        // that entry is the number of the element. A set with one element needs no subscript,
        // because the guard only lets position 0 through.
        const std::wstring X =
            n > 1 ? L"[" + S + L"_nVisElements[$Set_IndexPageInSet + " + std::to_wstring(k) + L"]]" : L"";
        WriteSetElementGuard(out, F, k, elements);
        CPlcCodeGenerator::IndentIn();
        CodeLine(out, F + L".pString := " + S + L"_pString" + X + L";");
        CodeLine(out, F + L".fResStr := " + S + L"_fResStr" + X + L";");
        CodeLine(out, F + L".pVisVar := " + S + L"_pVisVar" + X + L";");
        CPlcCodeGenerator::IndentOut();
        CodeLine(out, L"END_IF;");
        // The call stands behind the END_IF, so a control that was just hidden is updated as well.
        // From version 2 on the change is announced by accMode, which is set back afterwards so
        // that later calls print normally.
        if (CPageCodeString::GetVersion() >= 2) {
            CodeLine(out, F + L".accMode := kACS_MODIFY;\t(* Notify change to control *)");
            CodeLine(out, F + L"();");
            CodeLine(out, F + L".accMode := kACS_PRINT;");
        } else {
            CodeLine(out, F + L"();");
        }
    }
}

// The page's edits that show a VARIANT set's element get its variable and attributes (an array set's item
// by its address).
void WriteSetEditsRefresh(std::wstring& out, const CPageSetManager& sets, const CPageSet& set, CPageCodeWnd* page,
                          long long elements)
{
    const std::size_t n = set.GetElemNum();
    const std::wstring S = SetName(set);
    CodeComment(out, L"(* Code for refresh edits of set *)");
    for (CPageCodeObj* object : page->m_editList) {
        int k = 0;
        if (!object || !SetReferenceIndex(sets, set, static_cast<CPageCodeEdit*>(object)->m_variable, k))
            continue;
        const std::wstring F = L"fb" + page->m_name + object->m_name;
        // As for the texts, the element is found through _nVisElements. A set over an array has no
        // such table and computes its subscript directly.
        const std::wstring X = n > 1 && !set.IsArray()
                                   ? L"[" + S + L"_nVisElements[$Set_IndexPageInSet + " + std::to_wstring(k) + L"]]"
                                   : L"";
        WriteSetElementGuard(out, F, k, elements);
        CPlcCodeGenerator::IndentIn();
        if (set.IsArray()) {
            const std::wstring first = n > 0 ? set.GetElement(0)->GetName() : std::wstring();
            // Adds first item of the page, position on the page and offset of the array. On page 2
            // with 4 edits, position 1 and offset 10 this is 4 + 1 + 10, element [15].
            CodeLine(out, F + L".pVar := ?" + first + L"[$Set_IndexPageInSet + " + std::to_wstring(k) + L" + " +
                              std::to_wstring(set.GetOffsetOfArray()) + L"];");
        } else {
            CodeLine(out, F + L".pVar := " + S + L"_pVar" + X + L";");
            CodeLine(out, F + L".type := " + S + L"_type" + X + L";");
            CodeLine(out, F + L".pVarMin := " + S + L"_pVarMin" + X + L";");
            CodeLine(out, F + L".pVarMax := " + S + L"_pVarMax" + X + L";");
            // The table holds a UDINT, which older versions of the edit control take as an INT in
            // enumId and newer ones directly in pEnumId.
            if (CPageCodeEdit::GetVersion() < 3)
                CodeLine(out, F + L".enumId := TO_INT( " + S + L"_enumId" + X + L" );");
            else
                CodeLine(out, F + L".pEnumId := " + S + L"_enumId" + X + L";");
            CodeLine(out, F + L".format := " + S + L"_format" + X + L";");
            CodeLine(out, F + L".pCanSel := " + S + L"_pCanSel" + X + L";");
            CodeLine(out, F + L".pVisVar := " + S + L"_pVisVar" + X + L";");
        }
        CPlcCodeGenerator::IndentOut();
        CodeLine(out, L"END_IF;");
        CodeLine(out, F + L"();");
    }
}

// The page's paging code ends: the page index kept in range, the selection moved on a page change, the reload
// done, the video unlocked; with a dynamic set the cycle counts down between refreshes.
void WriteSetsCodeEnd(std::wstring& out, bool dynamicSeen, bool joyPad, int setsCycle)
{
    // Keeps the page index within 1 to $PagNumber: index 5 of 3 pages becomes 3. If no item is
    // visible both are 0, and the second statement brings the index back to 1 as soon as there is
    // a page again.
    CodeIf(out, L"$PagIndex > $PagNumber", L"$PagIndex := $PagNumber;");
    CodeIf(out, L"$PagIndex = 0 AND $PagNumber > 0", L"$PagIndex := 1;");
    CodeComment(out, L"(* Update the selection when changing set page *)");
    CodeLine(out, L"IF $Set_PrevPage THEN");
    CPlcCodeGenerator::IndentIn();
    CodeComment(out, L"(* Selecting the last element of the previous page *)");
    // The selection is only moved with m_joyPad set. The direction flags are cleared in either
    // case, so a page change is not handled twice.
    if (joyPad)
        CodeLine(out, L"res := Video_SendEvent( kWM_SELECT, TO_UINT( Video_FirstLastEdit( TRUE, TRUE ) ) );");
    CodeLine(out, L"$Set_PrevPage := FALSE;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"ELSIF $Set_NextPage THEN ");
    CPlcCodeGenerator::IndentIn();
    CodeComment(out, L"(* Selecting the first element of the next page *)");
    if (joyPad)
        CodeLine(out, L"res := Video_SendEvent( kWM_SELECT, TO_UINT( Video_FirstLastEdit( TRUE, FALSE ) ) );");
    CodeLine(out, L"$Set_NextPage := FALSE;");
    CPlcCodeGenerator::IndentOut();
    CodeLine(out, L"END_IF;");
    CodeComment(out, L"(* Reset variable for reload set *)");
    CodeLine(out, L"$Set_ForcePageReload := FALSE;");
    // After a refresh the counter starts again: with a cycle of 10, ten calls count it down to 0
    // and the next one refreshes.
    CodeLine(out, L"$Set_CycleRefresh := " + std::to_wstring(setsCycle) + L";");
    CodeComment(out, L"(* Unlocking the video *)");
    CodeLine(out, L"res := Video_Unlock( res );");
    CPlcCodeGenerator::IndentOut();
    // Without a dynamic set no countdown is written. The counter then keeps its value, and with a
    // cycle other than 0 only a forced reload opens the block again.
    if (dynamicSeen) {
        CodeLine(out, L"ELSE");
        CPlcCodeGenerator::IndentIn();
        CodeLine(out, L"$Set_CycleRefresh := $Set_CycleRefresh -1;");
        CPlcCodeGenerator::IndentOut();
    }
    CodeLine(out, L"END_IF;");
    CodeComment(out, L"(* End Code for dynamic sets *)");
}

} // namespace

// The external declarations a page's paging code needs for one set: the page counters, the set's tables and
// its elements' variables (an array set has no tables).
void CPlcCodeGenerator::DeclareSetExternals(const CPageSet& set, CPageCodeWnd* page,
                                            std::vector<std::wstring>& declared, std::wstring* externals)
{
    // Hands each name to DeclareExternal and appends the resulting line if the caller wants the
    // text. With externals null only the list of declared names is passed along.
    auto declare = [&](const std::wstring& name) {
        std::wstring line;
        DeclareExternal(name, page, declared, line);
        if (externals)
            *externals += line;
    };
    const std::wstring S = SetName(set);
    const bool variant = set.GetType() == L"VARIANT";
    declare(L"$PagNumber");
    declare(L"$PagIndex");
    if (!set.IsArray()) {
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
    for (std::size_t j = 0; j < set.GetElemNum(); ++j) {
        const CPageSetElem& element = *set.GetElement(j);
        declare(element.GetName());
        // For a set over an array the variable itself is enough, since the refresh code takes
        // nothing but the address of its items.
        if (set.IsArray())
            continue;
        if (variant) {
            // The attributes go through the same replacement as in the start-up code, so a limit
            // or flag given as an expression is declared under the name of its variable.
            declare(SetAttributeVariable(element.GetMin()));
            declare(SetAttributeVariable(element.GetMax()));
            declare(SetAttributeVariable(element.GetSelectable()));
        }
        declare(SetAttributeVariable(element.GetVisible()));
    }
}

// Has two modes: with declared given it only collects external declarations and leaves out
// untouched; without it the paging code itself is written. A page that shows no set gets neither.
bool CPlcCodeGenerator::GenerateSetsCode(std::wstring& out, CPageCodeWnd* page, std::vector<std::wstring>* declared,
                                         std::wstring* externals)
{
    const KeepIndent keepIndent;
    if (externals)
        externals->clear();
    std::map<std::wstring, int> counts;
    // The counts select the sets of this page and also give the number of controls per set page.
    // The loop below follows the order of the set manager, not that of the controls.
    GetSetOccurrences(page, counts);
    bool started = false;
    bool dynamicSeen = false;
    for (std::size_t s = 0; m_sets && s < m_sets->GetSetsNum(); ++s) {
        const CPageSet* set = m_sets->GetSet(s);
        if (!set || !counts.count(set->GetName()))
            continue;
        if (declared) {
            DeclareSetExternals(*set, page, *declared, externals);
            continue;
        }
        // The common opening is written once, before the first set that the page shows, and its
        // end after the last one. All sets in between share one video lock and one page counter.
        if (!started) {
            started = true;
            WriteSetsCodeStart(out);
        }
        if (set->IsDynamic()) {
            dynamicSeen = true;
        } else {
            CodeComment(out, L"(* Not a dynamic set *)");
            // Written with CodeComment only for the empty line before it; this is a statement of
            // the generated code. It opens a block, closed after the refresh, so that a set that
            // is not dynamic is refreshed on a forced reload and not on every cycle.
            CodeComment(out, L"IF $Set_ForcePageReload THEN");
            IndentIn();
        }
        CodeComment(out, L"(* Cycle for refreshing set elements *)");
        const long long elements = set->IsArray() ? set->GetNumElemOfArray() : (long long)set->GetElemNum();
        WriteSetVisibleCount(out, *set, elements, m_noBoolFbVars);
        WriteSetPageCount(out, *set, elements, counts[set->GetName()]);
        // The type of the set decides which controls are refreshed: edits for VARIANT, static
        // texts for the others.
        if (set->GetType() == L"VARIANT")
            WriteSetEditsRefresh(out, *m_sets, *set, page, elements);
        else
            WriteSetStaticsRefresh(out, *m_sets, *set, page, elements);
        if (!set->IsDynamic()) {
            IndentOut();
            CodeLine(out, L"END_IF;");
        }
    }
    if (started)
        WriteSetsCodeEnd(out, dynamicSeen, m_joyPad, m_setsCycle);
    return true;
}
