/*
 * Implements a tagged value in the manner of Windows automation, its one-dimensional array, and
 * the conversions between value types. A Variant owns one reference to its object and its own copy
 * of an array, and the type tag decides which field is read. VariantChangeType is the strict
 * route: it brings the source to an exact 128-bit integer or a double, then checks the range of
 * the target and reports failure as a result code. VariantToText, VariantToInt and VariantToBool
 * are the lenient route for project files and answer a fallback instead. SafeArray::PutElement
 * uses the strict route to keep its elements of one type.
 */
#include "os/Variant.h"
#include "os/NoCase.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "os/Dispatch.h"

namespace qe {
namespace {
struct IntInfo {
    int bits;
    bool isSigned;
};

// Width and signedness of the integer types; bits 0 for anything else.
IntInfo IntegerInfo(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
        return {8, true};
    case VT_UI1:
        return {8, false};
    case VT_I2:
        return {16, true};
    case VT_UI2:
        return {16, false};
    case VT_I4:
    case VT_INT:
        return {32, true};
    case VT_UI4:
    case VT_UINT:
        return {32, false};
    case VT_I8:
        return {64, true};
    case VT_UI8:
        return {64, false};
    default:
        return {0, false};
    }
}

using Wide = __int128;

// Working in 128 bits lets the limits of 64-bit types be computed without overflow: VT_I1 gives
// -128 to 127, VT_UI8 gives 0 to 2^64-1.
bool FitsInteger(VARTYPE vt, Wide value)
{
    IntInfo info = IntegerInfo(vt);
    if (info.bits == 0)
        return false;
    Wide lo = info.isSigned ? -(Wide(1) << (info.bits - 1)) : 0;
    Wide hi = info.isSigned ? (Wide(1) << (info.bits - 1)) - 1 : (Wide(1) << info.bits) - 1;
    return value >= lo && value <= hi;
}

bool IsInteger(VARTYPE vt)
{
    return IntegerInfo(vt).bits != 0;
}

// Texts of numbers are plain ASCII; anything else is no number.
bool ToAscii(std::wstring_view text, std::string& out)
{
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    out.clear();
    for (size_t i = b; i < e; ++i) {
        if (text[i] > 0x7F)
            return false;
        out.push_back(static_cast<char>(text[i]));
    }
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (!out.empty() && out[0] == '+')
        out.erase(0, 1);
    // Answering false for blank text guarantees ParseNumber at least one character to look at.
    return !out.empty();
}

// A whole text as a number in the neutral/English form ('.' decimal point). isIntegral says whether the text
// was an integer literal, whose value then is exact in `integral`.
bool ParseNumber(std::wstring_view text, double& real, Wide& integral, bool& isIntegral)
{
    std::string s;
    if (!ToAscii(text, s))
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = *first == '-';
    std::uint64_t mag = 0;
    // The magnitude is parsed unsigned, with the sign applied afterwards, so the full 64-bit range
    // stays exact. "12.5" stops at the point and a digit run above 2^64-1 is out of range; both go
    // on to the real parse below.
    auto ir = std::from_chars(first + (negative ? 1 : 0), last, mag);
    if (ir.ec == std::errc() && ir.ptr == last && !(negative && s.size() == 1)) {
        isIntegral = true;
        integral = negative ? -Wide(mag) : Wide(mag);
        real = static_cast<double>(integral);
        return true;
    }
    auto rr = std::from_chars(first, last, real);
    // std::from_chars also reads "inf" and "nan", which do not count as numbers here.
    if (rr.ec != std::errc() || rr.ptr != last || !std::isfinite(real))
        return false;
    isIntegral = false;
    return true;
}

// Reals to integers round half to even, as automation conversions do.
bool RealToInteger(double value, Wide& out)
{
    // Keeps the cast to Wide within range; whether the result fits the target type is checked
    // later by FitsInteger.
    if (!std::isfinite(value) || std::fabs(value) > 1.8e19)
        return false;
    double r = std::round(value);
    // std::round takes ties away from zero, so they are redone at half scale: 2.5 becomes 2 *
    // round(1.25) = 2, and 3.5 becomes 2 * round(1.75) = 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) // tie: choose the even neighbour
        r = 2.0 * std::round(value / 2.0);
    out = static_cast<Wide>(r);
    return true;
}

std::wstring NumberText(double value, bool single)
{
    char buf[64];
    // Gives the shortest text that reads back as the same value. The cast to float matters: 0.1f
    // formatted as a double would show the digits of its rounding error.
    auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value))
                      : std::to_chars(buf, buf + sizeof buf, value);
    return std::wstring(buf, res.ptr);
}

std::wstring IntegerText(Wide value)
{
    bool neg = value < 0;
    unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
    std::wstring s;
    // Digits come out lowest first and are inserted at the front; the loop runs at least once so
    // that zero gives "0".
    do {
        s.insert(s.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag);
    return neg ? L"-" + s : s;
}


Wide IntegerValue(const Variant& v)
{
    // Signedness picks the getter, since the largest VT_UI8 would read as -1 through GetInt.
    return IntegerInfo(v.Type()).isSigned ? Wide(v.GetInt()) : Wide(v.GetUInt());
}
} // namespace

// The copy shares the object under a reference of its own but gets a separate SafeArray, so
// changing an element in one Variant does not show in the other.
Variant::Variant(const Variant& other) : m_vt(other.m_vt), m_num(other.m_num), m_text(other.m_text)
{
    m_object = other.m_object;
    if (m_object)
        m_object->AddRef();
    if (other.m_array)
        m_array = std::make_unique<SafeArray>(*other.m_array);
}

Variant::Variant(Variant&& other) noexcept
    : m_vt(std::exchange(other.m_vt, VT_EMPTY)), m_num(other.m_num), m_text(std::move(other.m_text)),
      m_object(std::exchange(other.m_object, nullptr)), m_array(std::move(other.m_array))
{
    // The source is left as a plain VT_EMPTY. Its text is cleared explicitly because a moved-from
    // string has unspecified content.
    other.m_num.u8 = 0;
    other.m_text.clear();
}

Variant& Variant::operator=(const Variant& other)
{
    // The copy is complete, references included, before the old content is given up; if copying
    // throws, this value is unchanged.
    if (this != &other)
        *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old object is released last, because Release may run a destructor that reaches this
    // Variant again; by then it holds its new content.
    IUnknown* old = m_object;
    m_vt = std::exchange(other.m_vt, VT_EMPTY);
    m_num = other.m_num;
    other.m_num.u8 = 0;
    m_text = std::move(other.m_text);
    other.m_text.clear();
    m_object = std::exchange(other.m_object, nullptr);
    m_array = std::move(other.m_array);
    if (old)
        old->Release();
    return *this;
}

Variant::~Variant()
{
    if (m_object)
        m_object->Release();
}

Variant Variant::Null()
{
    Variant v;
    v.m_vt = VT_NULL;
    return v;
}

Variant Variant::FromBool(bool value)
{
    Variant v;
    v.m_vt = VT_BOOL;
    v.m_num.u8 = value ? 0xFFFFu : 0u; // VARIANT_TRUE in the 16-bit field, as stored by automation
    return v;
}

Variant Variant::FromInt(VARTYPE vt, std::int64_t value)
{
    // The conversion to unsigned keeps the bit pattern, and FromUInt then cuts it to the width: -1
    // as VT_UI1 is stored as 255.
    return FromUInt(vt, static_cast<std::uint64_t>(value));
}

Variant Variant::FromUInt(VARTYPE vt, std::uint64_t value)
{
    IntInfo info = IntegerInfo(vt);
    // A type that is not an integer yields VT_EMPTY, not an error.
    if (info.bits == 0)
        return Variant();
    Variant v;
    v.m_vt = vt;
    if (info.bits < 64) {
        std::uint64_t mask = (std::uint64_t(1) << info.bits) - 1;
        value &= mask;
        // 200 as VT_I1 is 0xC8 with the top bit set, so the upper bits are filled and GetInt reads
        // -56.
        if (info.isSigned && (value >> (info.bits - 1)))
            value |= ~mask; // keep signed values sign-extended
    }
    v.m_num.u8 = value;
    return v;
}

Variant Variant::FromReal(VARTYPE vt, double value)
{
    Variant v;
    if (vt == VT_R4) {
        v.m_vt = VT_R4;
        v.m_num.r4 = static_cast<float>(value);
    } else {
        v.m_vt = VT_R8;
        v.m_num.r8 = value;
    }
    return v;
}

Variant Variant::FromText(std::wstring text)
{
    Variant v;
    v.m_vt = VT_BSTR;
    v.m_text = std::move(text);
    return v;
}

Variant Variant::FromError(HRESULT code)
{
    Variant v;
    v.m_vt = VT_ERROR;
    v.m_num.i8 = code;
    return v;
}

Variant Variant::Missing()
{
    return FromError(DISP_E_PARAMNOTFOUND);
}

// The caller keeps its own reference, as one is added here. A null object is allowed and still
// gives the type VT_DISPATCH.
Variant Variant::FromDispatch(IDispatch* object)
{
    Variant v;
    v.m_vt = VT_DISPATCH;
    v.m_object = object;
    if (object)
        object->AddRef();
    return v;
}

Variant Variant::FromUnknown(IUnknown* object)
{
    Variant v;
    v.m_vt = VT_UNKNOWN;
    v.m_object = object;
    if (object)
        object->AddRef();
    return v;
}

Variant Variant::FromArray(SafeArray array)
{
    Variant v;
    // The tag combines the array flag with the element type, so an array of VT_I4 has the type
    // VT_ARRAY | VT_I4.
    v.m_vt = static_cast<VARTYPE>(VT_ARRAY | array.ElementType());
    v.m_array = std::make_unique<SafeArray>(std::move(array));
    return v;
}

bool Variant::IsIntegerType() const
{
    return IsInteger(m_vt);
}

std::int64_t Variant::GetInt() const
{
    // Types outside IntegerInfo, VT_BOOL and VT_ERROR among them, read as 0. A VT_UI8 value of
    // 2^63 or more comes out negative.
    return IsInteger(m_vt) ? m_num.i8 : 0;
}

std::uint64_t Variant::GetUInt() const
{
    IntInfo info = IntegerInfo(m_vt);
    if (info.bits == 0)
        return 0;
    // Masks off the sign extension that FromUInt stored: a VT_I1 of -1 reads as 255.
    return info.bits < 64 ? m_num.u8 & ((std::uint64_t(1) << info.bits) - 1) : m_num.u8;
}

double Variant::GetReal() const
{
    if (m_vt == VT_R8)
        return m_num.r8;
    if (m_vt == VT_R4)
        return m_num.r4;
    return 0.0;
}

IDispatch* Variant::GetDispatch() const
{
    // The downcast relies on the tag: FromDispatch sets VT_DISPATCH together with an IDispatch
    // pointer. An object held as VT_UNKNOWN gives null here and has to go through
    // VariantChangeType.
    return m_vt == VT_DISPATCH ? static_cast<IDispatch*>(m_object) : nullptr;
}

IUnknown* Variant::GetUnknown() const
{
    return (m_vt == VT_DISPATCH || m_vt == VT_UNKNOWN) ? m_object : nullptr;
}

bool operator==(const Variant& a, const Variant& b)
{
    // No conversion takes place, so a VT_I2 of 5 and a VT_I4 of 5 are different.
    if (a.m_vt != b.m_vt)
        return false;
    // Arrays compare by content; when one side has no array, they are equal only if the other has
    // none either.
    if (a.IsArray())
        return a.m_array && b.m_array ? *a.m_array == *b.m_array : a.m_array == b.m_array;
    switch (a.m_vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        return a.m_text == b.m_text;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return a.m_object == b.m_object;
    // Reals compare as numbers, not bits: 0.0 equals -0.0, and a NaN is unequal even to itself.
    case VT_R4:
        return a.m_num.r4 == b.m_num.r4;
    case VT_R8:
        return a.m_num.r8 == b.m_num.r8;
    default:
        return a.m_num.u8 == b.m_num.u8;
    }
}

HRESULT SafeArray::GetElement(long index, Variant& out) const
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size())
        return DISP_E_BADINDEX;
    out = m_elements[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT SafeArray::PutElement(long index, const Variant& value)
{
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size())
        return DISP_E_BADINDEX;
    if (m_elementType == VT_VARIANT) {
        m_elements[static_cast<size_t>(index)] = value;
        return S_OK;
    }
    Variant converted;
    // Converting into a temporary leaves the old element in place when the value does not fit the
    // element type.
    HRESULT hr = VariantChangeType(converted, value, m_elementType);
    if (Succeeded(hr))
        m_elements[static_cast<size_t>(index)] = std::move(converted);
    return hr;
}

// Works in stages whose order matters: plain copies, clearing, refusals, reading the source as a
// number, then one branch per kind of target. `out` is assigned only on success.
HRESULT VariantChangeType(Variant& out, const Variant& in, VARTYPE type, LCID locale)
{
    (void)locale; // every locale reads and writes numbers in the English form here (see the header)
    const VARTYPE from = in.Type();
    // Comes before the refusals below, so arrays and VT_NULL can still be copied to their own
    // type.
    if (type == VT_VARIANT || type == from) {
        out = in;
        return S_OK;
    }
    if (type == VT_EMPTY) {
        out = Variant();
        return S_OK;
    }
    // VT_EMPTY as a target has already been handled, so an array or VT_NULL can be cleared but not
    // otherwise changed.
    if ((from & VT_ARRAY) || (type & VT_ARRAY) || from == VT_NULL || type == VT_NULL)
        return DISP_E_TYPEMISMATCH;

    // Every number-like source as an exact integer or a real.
    bool haveNumber = true, integral = true;
    Wide ival = 0;
    double rval = 0;
    if (from == VT_EMPTY) {
    } else if (IsInteger(from)) {
        ival = IntegerValue(in);
        rval = static_cast<double>(ival);
    } else if (from == VT_R4 || from == VT_R8) {
        integral = false;
        rval = in.GetReal();
    } else if (from == VT_BOOL) {
        // Automation's TRUE is -1, so it becomes -1 in signed types and in reals.
        ival = in.GetBool() ? -1 : 0;
        rval = static_cast<double>(ival);
    } else if (from == VT_BSTR) {
        // Text is parsed further down, once it is known that the target is not VT_BOOL or the
        // words true and false did not match.
        haveNumber = false;
    } else {
        haveNumber = false;
    }

    if (type == VT_BSTR) {
        if (from == VT_BOOL) {
            // Capitalised here, unlike the lower-case words that VariantToText writes.
            out = Variant::FromText(in.GetBool() ? L"True" : L"False");
        } else if (from == VT_EMPTY) {
            out = Variant::FromText(L"");
        } else if (haveNumber) {
            out = Variant::FromText(integral ? IntegerText(ival) : NumberText(rval, from == VT_R4));
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }

    if (from == VT_BSTR) {
        if (type == VT_BOOL) {
            if (EqualsNoCase(in.GetText(), L"true")) {
                out = Variant::FromBool(true);
                return S_OK;
            }
            if (EqualsNoCase(in.GetText(), L"false")) {
                out = Variant::FromBool(false);
                return S_OK;
            }
        }
        // For VT_BOOL this takes numeric text, so "2" becomes true while "yes" is a type mismatch.
        if (!ParseNumber(in.GetText(), rval, ival, integral))
            return DISP_E_TYPEMISMATCH;
        haveNumber = true;
    }

    if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        IUnknown* unk = in.GetUnknown();
        if (!unk)
            return DISP_E_TYPEMISMATCH;
        void* p = nullptr;
        // QueryInterface hands over a reference and the Variant made below adds its own, so the
        // first one is released after the assignment.
        if (Failed(unk->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p)) || !p)
            return DISP_E_TYPEMISMATCH;
        if (type == VT_DISPATCH) {
            auto* d = static_cast<IDispatch*>(p);
            out = Variant::FromDispatch(d);
            d->Release();
        } else {
            auto* u = static_cast<IUnknown*>(p);
            out = Variant::FromUnknown(u);
            u->Release();
        }
        return S_OK;
    }

    // Objects and VT_ERROR values end up here when the target is neither text nor an object.
    if (!haveNumber)
        return DISP_E_TYPEMISMATCH;

    if (type == VT_BOOL) {
        out = Variant::FromBool(integral ? ival != 0 : rval != 0.0);
        return S_OK;
    }
    if (type == VT_R8) {
        out = Variant::FromReal(VT_R8, rval);
        return S_OK;
    }
    if (type == VT_R4) {
        // Only finite values can overflow; infinities and NaN have float forms and pass through.
        if (std::isfinite(rval) && std::fabs(rval) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out = Variant::FromReal(VT_R4, rval);
        return S_OK;
    }
    if (IsInteger(type)) {
        if (!integral && !RealToInteger(rval, ival))
            return DISP_E_OVERFLOW;
        // Without this, the -1 for TRUE would fail the range check of unsigned types; VT_UI1 gets
        // 255 instead.
        if (from == VT_BOOL && !IntegerInfo(type).isSigned)
            ival = ival ? ((Wide(1) << IntegerInfo(type).bits) - 1) : 0; // TRUE is all bits set
        // Must precede the casts below, which would silently cut the value: 300 to VT_UI1 is
        // reported as overflow, not stored as 44.
        if (!FitsInteger(type, ival))
            return DISP_E_OVERFLOW;
        out = IntegerInfo(type).isSigned ? Variant::FromInt(type, static_cast<std::int64_t>(ival))
                                         : Variant::FromUInt(type, static_cast<std::uint64_t>(ival));
        return S_OK;
    }
    return DISP_E_BADVARTYPE;
}

namespace {
// The integer types of the project-file value table (64-bit integers are not among them).
bool IsTableInteger(VARTYPE vt)
{
    // Because of this, VariantToInt and VariantToBool answer their default for VT_I8 and VT_UI8,
    // while VariantToText still prints them.
    return IsInteger(vt) && vt != VT_I8 && vt != VT_UI8;
}
} // namespace

std::wstring VariantToText(const Variant& value)
{
    const VARTYPE vt = value.Type();
    if (IsInteger(vt))
        return IntegerText(IntegerValue(value));
    if (vt == VT_R4 || vt == VT_R8) {
        // "%f" without the process locale: project files always use '.'.
        char buf[400];
        // 1.5 gives "1.500000". The largest double needs 309 digits before the point, which the
        // buffer holds with room to spare.
        auto res = std::to_chars(buf, buf + sizeof buf, value.GetReal(), std::chars_format::fixed, 6);
        return res.ec == std::errc() ? std::wstring(buf, res.ptr) : L"";
    }
    if (vt == VT_BSTR)
        return value.GetText();
    if (vt == VT_BOOL)
        return value.GetBool() ? L"true" : L"false"; // as the project files write truth values
    return L"";
}

std::int32_t VariantToInt(const Variant& value, std::int32_t defaultValue)
{
    const VARTYPE vt = value.Type();
    // A VT_UI4 above the signed range wraps: 4294967295 gives -1.
    if (IsTableInteger(vt))
        return static_cast<std::int32_t>(value.GetInt());
    if (vt == VT_R4 || vt == VT_R8) {
        // Cuts towards zero, unlike the rounding in VariantChangeType: 2.7 gives 2 and -2.7 gives
        // -2. NaN and infinities take the default.
        double d = std::trunc(value.GetReal());
        if (!std::isfinite(d) || d < std::numeric_limits<std::int32_t>::min() ||
            d > std::numeric_limits<std::int32_t>::max())
            return defaultValue; // out of range: no meaningful 32-bit value
        return static_cast<std::int32_t>(d);
    }
    if (vt == VT_BSTR) {
        // The leading decimal number: "12abc" is 12, "abc" is 0.
        const std::wstring& t = value.GetText();
        size_t i = 0;
        while (i < t.size() && std::iswspace(t[i]))
            ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == L'-' || t[i] == L'+'))
            neg = t[i++] == L'-';
        std::int64_t n = 0;
        for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            n = n * 10 + (t[i] - L'0');
            // The cap is one above the largest positive result so that "-2147483648" stays exact;
            // a positive value is brought down to 2147483647 below. Capping at each digit also
            // keeps n from overflowing.
            if (n > (std::int64_t(1) << 31))
                n = std::int64_t(1) << 31; // saturate long digit runs
        }
        n = neg ? -n : n;
        if (n > std::numeric_limits<std::int32_t>::max())
            n = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(n);
    }
    // VT_BOOL also ends here, so a truth value gives the default rather than 1 or -1.
    return defaultValue;
}

bool VariantToBool(const Variant& value, bool defaultValue)
{
    const VARTYPE vt = value.Type();
    if (vt == VT_BSTR) {
        const std::wstring& t = value.GetText();
        // Text does not use the default: "no", "2" and the empty text are all false.
        return EqualsNoCase(t, L"true") || EqualsNoCase(t, L"yes") || t == L"1";
    }
    // The fraction is cut first, so 0.5 counts as false here although VariantChangeType makes it
    // true.
    if (IsTableInteger(vt) || vt == VT_R4 || vt == VT_R8)
        return VariantToInt(value, 0) != 0;
    if (vt == VT_BOOL)
        return value.GetBool();
    return defaultValue;
}

std::wstring VarTypeName(VARTYPE type)
{
    // The position is the type's number, so the null entry at 15 must stay to keep the later names
    // in place.
    static const wchar_t* const kNames[] = {
        L"VT_EMPTY",   L"VT_NULL", L"VT_I2",       L"VT_I4",    L"VT_R4",     L"VT_R8",      L"VT_CY",
        L"VT_DATE",    L"VT_BSTR", L"VT_DISPATCH", L"VT_ERROR", L"VT_BOOL",   L"VT_VARIANT", L"VT_UNKNOWN",
        L"VT_DECIMAL", nullptr,    L"VT_I1",       L"VT_UI1",   L"VT_UI2",    L"VT_UI4",     L"VT_I8",
        L"VT_UI8",     L"VT_INT",  L"VT_UINT",     L"VT_VOID",  L"VT_HRESULT"};
    std::wstring prefix;
    if (type & VT_BYREF)
        prefix += L"VT_BYREF|";
    if (type & VT_ARRAY)
        prefix += L"VT_ARRAY|";
    // Strips the flag bits already written to the prefix. A number with no name is shown as
    // digits: 15 gives "VT_15".
    VARTYPE base = type & 0x0FFF;
    if (base < std::size(kNames) && kNames[base])
        return prefix + kNames[base];
    return prefix + L"VT_" + std::to_wstring(base);
}
} // namespace qe
