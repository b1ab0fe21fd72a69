/*
 * Encodes values into frames and decodes them again, field by field in the same order. A Writer
 * starts with a placeholder length and the header, gathers fields in m_bytes, and Finish fills in
 * the length once the body is complete. A Reader works on the body without that prefix, so
 * ReadHeader comes first and the message's fields follow. A failed read sets a flag that stays set
 * and makes later reads give zeros or empty values, so Ok can be checked once after a run of
 * reads. Value recurses for arrays on both sides and leaves object references to the ObjectMapper.
 */
#include "os/broker/Wire.h"

#include <cstring>

namespace qe::broker {
namespace {
bool IsIntType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}
// Meaningful only after IsIntType: the default of 4 covers VT_I4, VT_UI4, VT_INT and VT_UINT, but
// would also answer for types that are no integers.
int IntWidth(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
        return 2;
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 4;
    }
}
bool IsSigned(VARTYPE vt)
{
    return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT;
}
// Element types an array may hold.
bool IsScalarType(VARTYPE vt)
{
    return IsIntType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL || vt == VT_BSTR || vt == VT_ERROR ||
           vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_EMPTY || vt == VT_NULL;
}
} // namespace

Writer::Writer(Msg type, std::uint32_t callId)
{
    m_bytes.reserve(64);
    U32(0); // length, filled in by Finish
    U8(static_cast<std::uint8_t>(type));
    U32(callId);
}
// Low byte first: 0x1234 goes out as 34 12. The wider writers build on this order.
void Writer::U16(std::uint16_t v)
{
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}
void Writer::U32(std::uint32_t v)
{
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
}
void Writer::U64(std::uint64_t v)
{
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
}
void Writer::Text(const std::wstring& text)
{
    // Written in place: at most two units a character, trimmed to what was written.
    size_t at = m_bytes.size();
    // Sized for the worst case before p is taken, since a later resize could move the buffer under
    // the pointer.
    m_bytes.resize(at + 4 + 4 * text.size());
    std::uint8_t* p = m_bytes.data() + at + 4;
    std::uint32_t units = 0;
    auto put = [&](std::uint32_t unit) {
        p[0] = static_cast<std::uint8_t>(unit);
        p[1] = static_cast<std::uint8_t>(unit >> 8);
        p += 2;
        ++units;
    };
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        // A character beyond 16 bits becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    // The count is known only now, so the tail is trimmed and the four count bytes are filled in
    // last. "ab" ends up as 4 + 4 bytes.
    m_bytes.resize(at + 4 + 2 * static_cast<size_t>(units));
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<std::uint8_t>(units >> (8 * i));
}
void Writer::GuidValue(const Guid& g)
{
    U32(g.data1);
    U16(g.data2);
    U16(g.data3);
    for (auto b : g.data4)
        U8(b);
}
void Writer::Ref(const ObjRef& ref)
{
    U8(static_cast<std::uint8_t>(ref.kind));
    if (ref.kind != RefKind::Null)
        U64(ref.id);
}
// On failure the bytes are cut back to the mark, but ids already added to m_exported stay listed,
// because the mapper has already exported those objects.
bool Writer::Value(const Variant& v, ObjectMapper* mapper, int depth)
{
    VARTYPE vt = v.Type();
    // The outermost value has depth 0, so with kMaxDepth at 16 a value inside 16 nested arrays
    // still passes and one inside 17 does not.
    if (depth > kMaxDepth || (vt & VT_BYREF))
        return false;
    size_t mark = m_bytes.size();
    U16(vt);
    if (vt & VT_ARRAY) {
        const SafeArray* array = v.GetArray();
        VARTYPE element = vt & ~VT_ARRAY;
        if (!array || (element != VT_VARIANT && !IsScalarType(element)))
            return m_bytes.resize(mark), false;
        U32(static_cast<std::uint32_t>(array->Size()));
        // Elements carry their own type code even in an array of one type; Reader::Value relies on
        // this for its bound on the count.
        for (const Variant& e : array->Elements())
            if (!Value(e, mapper, depth + 1))
                return m_bytes.resize(mark), false;
        return true;
    }
    if (IsIntType(vt)) {
        std::uint64_t bits = v.GetUInt();
        for (int i = 0; i < IntWidth(vt); ++i)
            U8(static_cast<std::uint8_t>(bits >> (8 * i)));
        return true;
    }
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BOOL:
        U16(static_cast<std::uint16_t>(v.GetBoolValue()));
        return true;
    case VT_ERROR:
        I32(v.GetError());
        return true;
    case VT_R4: {
        float f = v.GetR4();
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
        return true;
    }
    case VT_R8: {
        double d = v.GetReal();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        U64(bits);
        return true;
    }
    case VT_BSTR:
        Text(v.GetText());
        return true;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        ObjRef ref = v.GetUnknown() && mapper ? mapper->Export(v.GetUnknown()) : ObjRef{};
        // Only references to our own objects are noted; a proxy handed back to its owner gives the
        // reader no new reference.
        if (ref.kind == RefKind::Writer)
            m_exported.push_back(ref.id);
        Ref(ref);
        return true;
    }
    default:
        m_bytes.resize(mark);
        return false;
    }
}
void Writer::Excep(const ExcepInfo& e)
{
    U16(e.code);
    Text(e.source);
    Text(e.description);
    Text(e.helpFile);
    U32(e.helpContext);
    I32(e.scode);
}
std::vector<std::uint8_t>& Writer::Finish()
{
    // The length leaves out its own four bytes: a frame with only a header is 9 bytes long and
    // announces 5.
    auto body = static_cast<std::uint32_t>(m_bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        m_bytes[i] = static_cast<std::uint8_t>(body >> (8 * i));
    return m_bytes;
}

// Once a read fails, m_ok stays false, so a shorter read that would still fit fails too and m_pos
// stops moving.
bool Reader::Need(size_t n)
{
    if (!m_ok || Left() < n)
        m_ok = false;
    return m_ok;
}
std::uint8_t Reader::U8()
{
    return Need(1) ? m_data[m_pos++] : 0;
}
std::uint16_t Reader::U16()
{
    if (!Need(2))
        return 0;
    std::uint16_t v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}
std::uint32_t Reader::U32()
{
    // The low half is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
}
std::uint64_t Reader::U64()
{
    std::uint64_t lo = U32();
    return lo | (static_cast<std::uint64_t>(U32()) << 32);
}
std::wstring Reader::Text()
{
    std::uint32_t units = U32();
    // Dividing what is left avoids the overflow that doubling a large count could cause, and it
    // happens before the string is allocated.
    if (!m_ok || units > Left() / 2) {
        m_ok = false;
        return {};
    }
    // The count is checked against the frame: the units are read without further checks.
    const std::uint8_t* p = m_data.data() + m_pos;
    auto unit = [p](std::uint32_t i) { return static_cast<std::uint32_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
    std::wstring out(units, L'\0');
    wchar_t* q = out.data();
    for (std::uint32_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        // Only a high unit followed by a low one is joined: 0xD83D, 0xDE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600. A lone surrogate is kept as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            std::uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                ++i;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        *q++ = static_cast<wchar_t>(c);
    }
    out.resize(static_cast<size_t>(q - out.data()));
    // Advances by units read, not by characters produced, since a pair fills two units but one
    // character.
    m_pos += 2 * static_cast<size_t>(units);
    return out;
}
Guid Reader::GuidValue()
{
    Guid g;
    g.data1 = U32();
    g.data2 = U16();
    g.data3 = U16();
    for (auto& b : g.data4)
        b = U8();
    return g;
}
ObjRef Reader::Ref()
{
    ObjRef ref;
    std::uint8_t kind = U8();
    // Checked before the cast, so ref.kind holds only named RefKind values.
    if (kind > 2) {
        m_ok = false;
        return ref;
    }
    ref.kind = static_cast<RefKind>(kind);
    if (ref.kind != RefKind::Null)
        ref.id = U64();
    return ref;
}
Variant Reader::Value(ObjectMapper* mapper, int depth)
{
    VARTYPE vt = U16();
    if (!m_ok || depth > kMaxDepth || (vt & VT_BYREF)) {
        m_ok = false;
        return {};
    }
    if (vt & VT_ARRAY) {
        VARTYPE element = vt & ~VT_ARRAY;
        std::uint32_t count = U32();
        // Every element takes at least its two-byte type code.
        if (!m_ok || (element != VT_VARIANT && !IsScalarType(element)) || count > Left() / 2) {
            m_ok = false;
            return {};
        }
        std::vector<Variant> elements;
        elements.reserve(count);
        for (std::uint32_t i = 0; i < count && m_ok; ++i) {
            elements.push_back(Value(mapper, depth + 1));
            // A typed array must hold exactly its declared type; only a VT_VARIANT array may mix
            // types or nest further arrays.
            if (element != VT_VARIANT && elements.back().Type() != element)
                m_ok = false;
        }
        if (!m_ok)
            return {};
        return Variant::FromArray(SafeArray(element, std::move(elements)));
    }
    if (IsIntType(vt)) {
        std::uint64_t bits = 0;
        int width = IntWidth(vt);
        for (int i = 0; i < width; ++i)
            bits |= static_cast<std::uint64_t>(U8()) << (8 * i);
        // Extends the sign to 64 bits: a VT_I2 read as 0xFFFE has bit 15 set, so the upper 48 bits
        // are filled and the result is -2. Width 8 is left out because shifting by 64 is
        // undefined.
        if (IsSigned(vt) && width < 8 && (bits >> (8 * width - 1)) & 1)
            bits |= ~0ull << (8 * width);
        return IsSigned(vt) ? Variant::FromInt(vt, static_cast<std::int64_t>(bits)) : Variant::FromUInt(vt, bits);
    }
    switch (vt) {
    case VT_EMPTY:
        return {};
    case VT_NULL:
        return Variant::Null();
    case VT_BOOL:
        return Variant::FromBool(U16() != 0);
    case VT_ERROR:
        return Variant::FromError(I32());
    case VT_R4: {
        std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return Variant::FromReal(VT_R4, f);
    }
    case VT_R8: {
        std::uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, 8);
        return Variant::FromReal(VT_R8, d);
    }
    case VT_BSTR:
        return Variant::FromText(Text());
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        ObjRef ref = Ref();
        // The reference has already been consumed here, so even without a mapper the next field
        // starts at the right place.
        if (!m_ok || ref.kind == RefKind::Null || !mapper)
            return vt == VT_DISPATCH ? Variant::FromDispatch(nullptr) : Variant::FromUnknown(nullptr);
        bool valid = true;
        IDispatch* object = mapper->Import(ref, valid);
        // An invalid reference fails the whole frame, whereas a null object with valid still true
        // is passed on as a null value.
        if (!valid) {
            m_ok = false;
            return {};
        }
        Variant out = vt == VT_DISPATCH ? Variant::FromDispatch(object) : Variant::FromUnknown(object);
        if (object)
            object->Release(); // the variant holds its own reference
        return out;
    }
    default:
        // An unknown type has no known length, so nothing after it could be located.
        m_ok = false;
        return {};
    }
}
// Fields must be read in the order Writer::Excep writes them. A short frame leaves the remaining
// ones zero or empty, and only Ok tells that apart from real content.
ExcepInfo Reader::Excep()
{
    ExcepInfo e;
    e.code = U16();
    e.source = Text();
    e.description = Text();
    e.helpFile = Text();
    e.helpContext = U32();
    e.scode = I32();
    return e;
}

std::optional<Header> ReadHeader(Reader& r)
{
    // Braces evaluate their items from left to right, which keeps the type byte ahead of the call
    // id; parentheses would not promise that.
    Header h{static_cast<Msg>(r.U8()), r.U32()};
    if (!r.Ok())
        return std::nullopt;
    return h;
}
} // namespace qe::broker
