#pragma once
// The broker's wire format (BROKER.md): length-prefixed frames of little-endian fields. The reader treats every
// byte as untrusted: lengths and counts are checked against what is left of the frame before anything is
// allocated, nesting is bounded, and a malformed frame is reported, never thrown.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/Dispatch.h"
#include "os/Guid.h"
#include "os/Variant.h"

namespace qe::broker {
// Largest frame body a peer may announce; a larger length closes the connection before any allocation.
inline constexpr std::uint32_t kMaxFrame = 16u * 1024 * 1024;
// Deepest nesting of arrays inside variants.
inline constexpr int kMaxDepth = 16;

enum class Msg : std::uint8_t {
    Create = 1,         // clsid, iid -> hr, objref
    QueryInterface = 2, // object, iid -> hr, objref
    Release = 3,        // object, count (one-way, no answer)
    GetIDsOfNames = 4,  // object, names -> hr, dispids
    Invoke = 5,         // object, dispid, flags, args -> hr, result, excepinfo
    Bind = 6,           // object (published in the running-object table) -> hr, objref
    Reply = 0x80,       // hr, then what the request answers
};

// Reference to an object in a frame: whose object it is, seen from the frame's writer.
enum class RefKind : std::uint8_t {
    Null = 0,
    Writer = 1, // an object of the writer; the reader gets one remote reference to it
    Reader = 2, // an object of the reader (a proxy handed back to its owner)
};
struct ObjRef {
    RefKind kind = RefKind::Null;
    std::uint64_t id = 0;
};

// Turns object references of variants into wire references and back: supplied by the connection.
class ObjectMapper {
public:
    virtual ~ObjectMapper() = default;
    virtual ObjRef Export(IUnknown* object) = 0;
    // The local object or a proxy for the reference, with one reference for the caller; null when the
    // reference names nothing (an unknown id of ours).
    virtual IDispatch* Import(const ObjRef& ref, bool& valid) = 0;
};

class Writer {
public:
    explicit Writer(Msg type, std::uint32_t callId);
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Text(const std::wstring& text); // u32 UTF-16 unit count, UTF-16LE units
    void GuidValue(const Guid& g);
    void Ref(const ObjRef& ref);
    // False for what the wire cannot carry (BYREF, unknown types, too deep); nothing is written then.
    bool Value(const Variant& v, ObjectMapper* mapper, int depth = 0);
    void Excep(const ExcepInfo& e);
    // The frame with its length prefix filled in.
    std::vector<std::uint8_t>& Finish();
    // False when the body outgrew what a peer accepts (kMaxFrame): such a frame is never sent.
    bool Fits() const { return m_bytes.size() - 4 <= kMaxFrame; }
    // Ids of the writer's own objects that Value put into the frame (each gave the reader a reference): a frame
    // that is not sent hands them back.
    const std::vector<std::uint64_t>& Exported() const { return m_exported; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint64_t> m_exported;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> body) : m_data(body) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_pos == m_data.size(); }
    size_t Left() const { return m_data.size() - m_pos; }
    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::wstring Text();
    Guid GuidValue();
    ObjRef Ref();
    // A variant; object references go through the mapper (null mapper: references read as null objects).
    Variant Value(ObjectMapper* mapper, int depth = 0);
    ExcepInfo Excep();
    void Fail() { m_ok = false; }

private:
    bool Need(size_t n);
    std::span<const std::uint8_t> m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Frame header: type and call id at the start of every body.
struct Header {
    Msg type;
    std::uint32_t callId;
};
std::optional<Header> ReadHeader(Reader& r);
} // namespace qe::broker
