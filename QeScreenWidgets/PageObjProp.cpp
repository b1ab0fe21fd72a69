/*
 * Converts between the text of a property and the bound field of a page object. Two choices meet
 * in each conversion: the row's value type picks the text form, and the pointer type in the
 * variant picks the width read or written, through std::visit or std::get_if. A property is built
 * from its row, then bound once to a field and once to an owner. SetValue changes the field and
 * has the owner refresh itself; carrying the change into the model is the separate step
 * UpdateValue.
 */
#include "QeScreenWidgets/PageObjProp.h"

#include <cwchar>
#include <cwctype>
#include <optional>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeScreenWidgets/PageObj.h"
#include "QeScreenWidgets/PageObjIntf.h"
#include "QeScreenWidgets/ScreenWidgetsApp.h"

namespace skevora {
namespace {
// The value types whose text is a whole number, and the signedness their 8- and 16-bit fields are read with.
bool IsIntegerType(qe::VARENUM type)
{
    switch (type) {
    case qe::VT_I1:
    case qe::VT_UI1:
    case qe::VT_I2:
    case qe::VT_UI2:
    case qe::VT_I4:
    case qe::VT_UI4:
    case qe::VT_INT:
    case qe::VT_UINT:
        return true;
    default:
        return false;
    }
}
// VT_UI4 and VT_UINT are not listed because 32-bit fields are read signed whatever this answers.
bool IsUnsignedType(qe::VARENUM type)
{
    return type == qe::VT_UI1 || type == qe::VT_UI2;
}
// The value types a typed text is stored for (VT_UINT and VT_BOOL are shown but not stored).
bool IsStorableIntegerType(qe::VARENUM type)
{
    return IsIntegerType(type) && type != qe::VT_UINT;
}

// The field as a number: a field narrower than 32 bits by the value type's signedness, a 32-bit field signed
// (as "%d" writes it).
struct ReadNumber {
    // Decides only for 8- and 16-bit fields: an int16 field holding -1 reads 65535 under VT_UI2,
    // and a uint16 field holding 65535 reads -1 under VT_I2.
    bool unsignedType;
    std::optional<long long> operator()(std::int8_t* f) const
    {
        return unsignedType ? (long long)std::uint8_t(*f) : (long long)*f;
    }
    std::optional<long long> operator()(std::uint8_t* f) const
    {
        return unsignedType ? (long long)*f : (long long)std::int8_t(*f);
    }
    std::optional<long long> operator()(std::int16_t* f) const
    {
        return unsignedType ? (long long)std::uint16_t(*f) : (long long)*f;
    }
    std::optional<long long> operator()(std::uint16_t* f) const
    {
        return unsignedType ? (long long)*f : (long long)std::int16_t(*f);
    }
    std::optional<long long> operator()(std::int32_t* f) const { return *f; }
    // 4294967295 comes out as -1; typing -1 stores the same bits again, so the text survives the
    // round trip.
    std::optional<long long> operator()(std::uint32_t* f) const { return std::int32_t(*f); }
    // Catches the unbound state and the float, double and string fields; the exact overloads above
    // win for integers.
    template <class T> std::optional<long long> operator()(T) const { return std::nullopt; }
};

// Stores a number at the field's width; false for fields that hold no integer.
struct StoreNumber {
    // Narrowed without a range check, so only the low bits are kept: 70000 put into a 16-bit
    // unsigned field becomes 4464.
    long long value;
    bool operator()(std::int8_t* f) const { return *f = std::int8_t(value), true; }
    bool operator()(std::uint8_t* f) const { return *f = std::uint8_t(value), true; }
    bool operator()(std::int16_t* f) const { return *f = std::int16_t(value), true; }
    bool operator()(std::uint16_t* f) const { return *f = std::uint16_t(value), true; }
    bool operator()(std::int32_t* f) const { return *f = std::int32_t(value), true; }
    bool operator()(std::uint32_t* f) const { return *f = std::uint32_t(value), true; }
    template <class T> bool operator()(T) const { return false; }
};

// True for a variant that was never bound and for one holding a null pointer; the conversions
// dereference the pointer without a further test.
bool IsNull(const PropField& field)
{
    return std::visit(
        [](auto p) {
            if constexpr (std::is_same_v<decltype(p), std::monostate>)
                return true;
            else
                return p == nullptr;
        },
        field);
}
} // namespace

long long LeadingInteger(const std::wstring& text)
{
    // Text after the digits is ignored: "12abc" gives 12 and "0x10" gives 0. Numbers beyond 64
    // bits stop at the limits of long long.
    return std::wcstoll(text.c_str(), nullptr, 10);
}

// The name and the value list are kept as pointers, so both must outlive the property. A count
// without a list is taken as 0, which sends GetValuesList to the property interface.
CPageObjProp::CPageObjProp(const OBJ_PROP& row, const std::wstring& sharedName)
    : m_sharedName(&sharedName), m_group(row.group), m_valueType(qe::VARENUM(row.valueType)), m_kind(row.kind),
      m_listCount(row.list ? row.listCount : 0), m_nameId(row.nameId), m_list(row.list),
      m_dropTarget(row.dropTarget != 0)
{}

std::wstring CPageObjProp::GetTranslatedName() const
{
    if (m_nameId == 0)
        return GetName();
    std::wstring text = LoadTranslatedString(m_nameId);
    return text.empty() ? GetName() : text;
}

std::wstring CPageObjProp::GetValueString() const
{
    if (IsNull(m_field))
        return {};
    if (IsIntegerType(m_valueType)) {
        const auto number = std::visit(ReadNumber{IsUnsignedType(m_valueType)}, m_field);
        return number ? std::to_wstring(*number) : std::wstring();
    }
    switch (m_valueType) {
    // Value type and field width may differ: VT_R4 over a double and VT_R8 over a float are both
    // served. "%f" writes six decimals, so 1.5 becomes "1.500000".
    case qe::VT_R4:
        if (auto* f = std::get_if<float*>(&m_field))
            return fmt::sprintf(L"%f", double(**f));
        if (auto* d = std::get_if<double*>(&m_field))
            return fmt::sprintf(L"%f", **d);
        return {};
    case qe::VT_R8:
        if (auto* d = std::get_if<double*>(&m_field))
            return fmt::sprintf(L"%f", **d);
        if (auto* f = std::get_if<float*>(&m_field))
            return fmt::sprintf(L"%f", double(**f));
        return {};
    case qe::VT_BSTR:
        if (auto* s = std::get_if<std::wstring*>(&m_field))
            return **s;
        return {};
    case qe::VT_BOOL: {
        const auto number = std::visit(ReadNumber{false}, m_field);
        // Only 1 is "True"; any other number, or a field that holds no integer, gives "False".
        return number && *number == 1 ? L"True" : L"False";
    }
    default:
        return {};
    }
}

std::wstring CPageObjProp::GetValuesList() const
{
    if (m_kind != 2 && m_kind != 4)
        return {};
    const PROP_VAL* entries = m_list;
    int count = m_listCount;
    if (count <= 0 || !entries) {
        count = 0;
        // The property interface reports the number of entries through count, which therefore
        // starts at 0; without an interface the list stays empty.
        entries = m_values ? m_values->GetPropertyValues(GetName().c_str(), count) : nullptr;
    }
    std::wstring list;
    // Each entry ends with a bar, the last one too: values 0 and 1 named Left and Right give
    // "0,Left|1,Right|".
    for (int i = 0; entries && i < count; ++i)
        list += fmt::sprintf(L"%d,%s|", entries[i].value, PropValName(entries[i]));
    return list;
}

bool CPageObjProp::SetValue(const qe::Variant& value)
{
    if (IsNull(m_field) || value.Type() != qe::VT_BSTR)
        return false;
    const std::wstring& text = value.GetText();
    bool stored = false;
    if (IsStorableIntegerType(m_valueType)) {
        // A text without a number still counts as stored: "abc" writes 0 and the result is true.
        stored = std::visit(StoreNumber{LeadingInteger(text)}, m_field);
    } else if (m_valueType == qe::VT_R4 || m_valueType == qe::VT_R8) {
        const double number = std::wcstod(text.c_str(), nullptr);
        if (auto* f = std::get_if<float*>(&m_field))
            **f = float(number), stored = true;
        else if (auto* d = std::get_if<double*>(&m_field))
            **d = number, stored = true;
    } else if (m_valueType == qe::VT_BSTR) {
        if (auto* s = std::get_if<std::wstring*>(&m_field))
            **s = text, stored = true;
    }
    // The owner refreshes only after a real change of the field, so that it computes from the new
    // value.
    if (stored && m_owner)
        m_owner->Update();
    return stored;
}

bool CPageObjProp::SetValuePtr(PropField field)
{
    // A second binding is refused and the first one kept, so a property cannot drift to another
    // field.
    if (!IsNull(m_field) || IsNull(field))
        return false;
    m_field = field;
    return true;
}

bool CPageObjProp::SetPageObj(CPageObj* owner)
{
    if (m_owner || !owner)
        return false;
    m_owner = owner;
    return true;
}

void CPageObjProp::UpdateValue()
{
    if (m_owner)
        m_owner->UpdateCodeObjData();
}

} // namespace skevora
