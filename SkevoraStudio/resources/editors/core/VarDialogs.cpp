/*
 * Translates between a PLC variable and the plain values a dialog can show and change. The address
 * and size states are read from the variable, edited freely, and written back only when applied,
 * with the checks made at that point. Initial values pass the parser before they are stored, and
 * group edits work on a private copy that the caller fetches afterwards.
 */
#include "SkevoraStudio/resources/editors/core/VarDialogs.h"

#include <algorithm>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcVar.h"

namespace skevora {

VarAddress VarAddress::Of(const CPlcVar& variable)
{
    VarAddress state;
    const CLocVar& location = variable.GetLocation();
    if (location.GetKind() == LOCVAR_NONE)
        return state;
    state.automatic = false;
    state.location = location.GetKind();
    state.sizeClass = location.GetSize();
    state.dataBlock = location.GetDataBlock();
    state.index = location.GetIndex();
    // An out-of-range value is reported but still handed out in the state; ApplyTo refuses the
    // same value.
    if (state.location < 1 || state.location > 3)
        ProgramError("dlgvaraddr.cpp", 94);
    if (state.sizeClass < 0 || state.sizeClass > 3)
        ProgramError("dlgvaraddr.cpp", 105);
    return state;
}

bool VarAddress::ApplyTo(CPlcVar& variable) const
{
    CLocVar& place = variable.GetLocation();
    if (automatic) {
        place.SetKind(LOCVAR_NONE);
        return true;
    }
    if (location < 1 || location > 3) {
        ProgramError("dlgvaraddr.cpp", 172);
        return false;
    }
    if (sizeClass < 0 || sizeClass > 3) {
        ProgramError("dlgvaraddr.cpp", 194);
        return false;
    }
    // The extra value is not part of this state, so the variable's own is passed back in to
    // survive the call.
    place.Set(location, sizeClass, dataBlock, index, place.GetExtra());
    return true;
}

VarSize VarSize::Of(const CPlcVar& variable)
{
    VarSize state;
    // An extent of 0 or 1 counts as unused: {10, 1, 0} gives "10", {4, 3, 0} gives "4, 3" and {4,
    // 3, 2} gives "4, 3, 2". A string's first extent is one more than its length, so 81 shows as
    // "80".
    const CVarDims& dims = variable.GetDims();
    if (variable.GetTypeClass() == 17) {
        state.isString = true;
        state.array = true;
        state.text = fmt::sprintf(L"%d", dims[0] - 1);
    } else if (dims[1] != 0 && dims[1] != 1) {
        state.array = true;
        state.text = dims[2] != 0 && dims[2] != 1 ? fmt::sprintf(L"%d, %d, %d", dims[0], dims[1], dims[2])
                                                  : fmt::sprintf(L"%d, %d", dims[0], dims[1]);
    } else if (dims[0] >= 2) {
        state.array = true;
        state.text = fmt::sprintf(L"%d", dims[0]);
    }
    return state;
}

bool VarSize::ApplyTo(CPlcVar& variable) const
{
    return variable.SetSize(array ? text : L"1");
}

int ApplyInitValue(CPlcVar& variable, const std::wstring& text, std::wstring& error)
{
    if (text.empty()) {
        variable.GetInit().SetInitString(L"");
        return 0;
    }
    const std::wstring normal = CPlcInit::NormalizeInitString(text, false);
    const int result = plc::CPPlcInitValues::ParseInitString(normal, error);
    // Result 16386 is treated like 0: the text is stored and the caller sees success.
    if (result != 0 && result != 16386)
        return result;
    variable.GetInit().SetInitString(normal);
    return 0;
}

CVarGroups::CVarGroups(const CEnum& groups) : m_groups(groups)
{
    // New groups are numbered above the highest value present. With values 0 and 4 the next is 5,
    // and removing that group does not free its number: the one after gets 6.
    for (const CEnumElem& e : m_groups.GetElems())
        m_next = std::max(m_next, e.val + 1);
}

std::vector<std::wstring> CVarGroups::Names() const
{
    std::vector<std::wstring> names;
    for (const CEnumElem& e : m_groups.GetElems())
        if (!e.str.empty())
            names.push_back(e.str);
    return names;
}

bool CVarGroups::Add(const std::wstring& name, std::wstring& error)
{
    error.clear();
    if (name.empty())
        return false;
    // Only this refusal fills the error text; an empty name leaves it empty, which lets the caller
    // tell the two apart.
    if (m_groups.FindString(name) >= 0) {
        error = L"Variables group already exist";
        return false;
    }
    m_groups.Add(m_next++, name);
    return true;
}

std::wstring CVarGroups::FirstName() const
{
    const std::vector<std::wstring> names = Names();
    return names.empty() ? std::wstring() : names.front();
}

bool CVarGroups::Remove(const std::wstring& name)
{
    const int at = m_groups.FindString(name);
    return at >= 0 && m_groups.RemoveAt(at);
}

} // namespace skevora
