#pragma once
// Self-describing values as automation interfaces pass them. The type codes keep the Windows VARENUM numbers:
// they are stored in files and compared as data (VT_UI2 is 18 everywhere).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "os/Unknown.h"

namespace qe {
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using LCID = std::uint32_t;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
// English (United States): '.' as decimal point whatever the user's locale.
inline constexpr LCID LOCALE_EN_US = 1033;

class IDispatch;
class SafeArray;

class Variant {
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    // Common construction; the named factories below cover every other type.
    Variant(bool value) { *this = FromBool(value); }
    Variant(std::int32_t value) { *this = FromInt(VT_I4, value); }
    Variant(double value) { *this = FromReal(VT_R8, value); }
    Variant(std::wstring text) { *this = FromText(std::move(text)); }
    Variant(const wchar_t* text) { *this = FromText(text ? text : L""); }
    Variant(wchar_t* text) : Variant(static_cast<const wchar_t*>(text)) {}
    // Any other pointer would silently become VT_BOOL; objects go through FromDispatch/FromUnknown.
    template <class T> Variant(T*) = delete;

    static Variant Null();
    static Variant FromBool(bool value);
    // Integer types (VT_I1 ... VT_UINT); the value is cut to the type's width.
    static Variant FromInt(VARTYPE vt, std::int64_t value);
    static Variant FromUInt(VARTYPE vt, std::uint64_t value);
    // VT_R4 or VT_R8.
    static Variant FromReal(VARTYPE vt, double value);
    static Variant FromText(std::wstring text);
    static Variant FromError(HRESULT code);
    // An omitted optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND).
    static Variant Missing();
    static Variant FromDispatch(IDispatch* object);
    static Variant FromUnknown(IUnknown* object);
    static Variant FromArray(SafeArray array);

    VARTYPE Type() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }
    bool IsMissing() const { return m_vt == VT_ERROR && m_num.i4 == DISP_E_PARAMNOTFOUND; }
    bool IsIntegerType() const;
    bool IsArray() const { return (m_vt & VT_ARRAY) != 0; }

    // Typed reads: valid when Type() says so; otherwise they answer 0, false or empty.
    std::int64_t GetInt() const;   // any integer type, sign-extended or zero-extended by its type
    std::uint64_t GetUInt() const; // any integer type, as its unsigned bit pattern widened
    double GetReal() const;        // VT_R4, VT_R8
    bool GetBool() const { return m_vt == VT_BOOL && m_num.i2 != 0; }
    VARIANT_BOOL GetBoolValue() const { return m_vt == VT_BOOL ? m_num.i2 : VARIANT_FALSE; }
    float GetR4() const { return m_vt == VT_R4 ? m_num.r4 : 0.0f; }
    HRESULT GetError() const { return m_vt == VT_ERROR ? m_num.i4 : S_OK; }
    const std::wstring& GetText() const { return m_text; } // VT_BSTR
    IDispatch* GetDispatch() const;                        // VT_DISPATCH (no reference added)
    IUnknown* GetUnknown() const;                          // VT_DISPATCH or VT_UNKNOWN (no reference added)
    const SafeArray* GetArray() const { return m_array.get(); }
    SafeArray* GetArray() { return m_array.get(); }

    // The low 32 bits of the value field, taken without a type test: the form in which callers hand over
    // handles, indexes and flags "whatever the type".
    std::uint32_t GetRawValue32() const { return static_cast<std::uint32_t>(m_num.u8); }

    void Clear() { *this = Variant(); }

    // Same type and same value (texts compared exactly, interfaces by identity, arrays element-wise).
    friend bool operator==(const Variant& a, const Variant& b);

private:
    VARTYPE m_vt = VT_EMPTY;
    union {
        std::int64_t i8;
        std::uint64_t u8;
        double r8;
        float r4;
        std::int32_t i4;
        std::int16_t i2;
    } m_num{.u8 = 0};
    std::wstring m_text;
    IUnknown* m_object = nullptr; // one reference held
    std::unique_ptr<SafeArray> m_array;
};

// One-dimensional array with lower bound 0. Elements are Variants of the element type (VT_VARIANT for mixed).
class SafeArray {
public:
    explicit SafeArray(VARTYPE elementType = VT_VARIANT) : m_elementType(elementType) {}
    SafeArray(VARTYPE elementType, std::vector<Variant> elements)
        : m_elementType(elementType), m_elements(std::move(elements))
    {}

    VARTYPE ElementType() const { return m_elementType; }
    long LowerBound() const { return 0; }
    long UpperBound() const { return static_cast<long>(m_elements.size()) - 1; }
    size_t Size() const { return m_elements.size(); }
    std::vector<Variant>& Elements() { return m_elements; }
    const std::vector<Variant>& Elements() const { return m_elements; }

    // Bounds-checked access: DISP_E_BADINDEX outside [0, size).
    HRESULT GetElement(long index, Variant& out) const;
    // Stores the value converted to the element type (unless the array holds VT_VARIANT).
    HRESULT PutElement(long index, const Variant& value);

    friend bool operator==(const SafeArray&, const SafeArray&) = default;

private:
    VARTYPE m_elementType;
    std::vector<Variant> m_elements;
};

// Conversion between types as automation does it: numbers with range checks and round-half-even for reals
// to integers, texts parsed and written with '.' as decimal point and no grouping, as locale 1033 does; this
// platform has no other number locales, so the locale argument does not change the result and the process
// locale never does. Answers S_OK, DISP_E_TYPEMISMATCH (no such conversion or text is no number) or
// DISP_E_OVERFLOW.
HRESULT VariantChangeType(Variant& out, const Variant& in, VARTYPE type, LCID locale = LOCALE_EN_US);

// The value helpers of the project files: text, 32-bit integer, truth value of a variant.
//  text:    integers in decimal, reals "%f", texts as they are, booleans "true"/"false"; everything else empty.
//  integer: 8- to 32-bit integers as they are, reals truncated toward zero (the default outside the 32-bit
//           range), texts by their leading decimal number (0 when none); everything else (booleans, 64-bit
//           integers) the default.
//  bool:    empty, null, error -> default; texts "true", "yes", "1" in any case -> true, other texts false;
//           numbers -> VariantToInt(v, 0) != 0; booleans their value; everything else the default.
std::wstring VariantToText(const Variant& value);
std::int32_t VariantToInt(const Variant& value, std::int32_t defaultValue);
bool VariantToBool(const Variant& value, bool defaultValue);

// Short type name for diagnostics ("VT_I4", "VT_ARRAY|VT_BSTR").
std::wstring VarTypeName(VARTYPE type);
} // namespace qe
