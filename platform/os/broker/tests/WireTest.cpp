// The wire format on its own: values round-trip, and malformed input is refused without reading past the end.
#include <gtest/gtest.h>

#include "os/broker/Wire.h"

using namespace qe;
using namespace qe::broker;

namespace {
// Drops the four-byte length prefix, leaving the header and fields that a Reader expects.
std::vector<std::uint8_t> BodyOf(Writer& w)
{
    auto& frame = w.Finish();
    return std::vector<std::uint8_t>(frame.begin() + 4, frame.end());
}
// Depth 0 is the plain number 1; each pass wraps the value in a one-element array, so depth 2
// gives {{1}}.
Variant Nested(int depth)
{
    Variant v(1);
    for (int i = 0; i < depth; ++i)
        v = Variant::FromArray(SafeArray(VT_VARIANT, {v}));
    return v;
}
} // namespace

TEST(BrokerWire, ValuesRoundTripAndDepthIsBounded)
{
    // The explicit length 4 keeps the text behind the embedded null, and Nested(kMaxDepth) is the
    // deepest value that must still pass.
    const Variant values[] = {Variant(std::wstring(L"a\0b\U0001F600", 4)), Variant::FromUInt(VT_UI8, UINT64_MAX),
                              Variant::FromInt(VT_I1, -1), Nested(kMaxDepth),
                              // Unpaired surrogates stay as they are.
                              Variant(std::wstring{L'x', wchar_t(0xD800)}),
                              Variant(std::wstring{wchar_t(0xD800), L'y', wchar_t(0xDC00)})};
    for (const Variant& v : values) {
        Writer w(Msg::Invoke, 7);
        ASSERT_TRUE(w.Value(v, nullptr));
        auto body = BodyOf(w);
        Reader r(body);
        auto h = ReadHeader(r);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->callId, 7u);
        EXPECT_EQ(r.Value(nullptr), v);
        // Shows that the reader consumed exactly what the writer produced; leftover bytes would
        // shift every field after the value.
        EXPECT_TRUE(r.AtEnd());
    }
    Writer deep(Msg::Invoke, 1);
    // One level past the value accepted above, so the limit is checked on both sides.
    EXPECT_FALSE(deep.Value(Nested(kMaxDepth + 1), nullptr));
}

TEST(BrokerWire, MalformedValuesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"truncated I4", {3, 0, 1, 2}},
        {"BYREF", {3, 0x40, 0, 0, 0, 0}},
        {"unknown type", {0x30, 0, 0, 0}},
        {"text longer than the input", {8, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"array count beyond the input", {12, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"typed array with a foreign element", {3, 0x20, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0}},
        {"array of BYREF", {0x03, 0x60, 0, 0, 0, 0}},
        {"reference of an unknown kind", {9, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        Reader r(c.bytes);
        // The returned value is ignored: a failure is kept in the reader and asked for through
        // Ok(). These bytes have no header, so reading starts at the value.
        r.Value(nullptr);
        EXPECT_FALSE(r.Ok()) << c.what;
    }
    // Nesting deeper than the limit, built by hand.
    std::vector<std::uint8_t> deep;
    // The Writer refuses such depth itself, so the reader's own limit can only be reached with
    // handmade bytes.
    for (int i = 0; i < kMaxDepth + 2; ++i)
        deep.insert(deep.end(), {12, 0x20, 1, 0, 0, 0});
    // Gives the innermost array its element, so the depth is refused and not an early end of
    // input.
    deep.insert(deep.end(), {0, 0});
    Reader r(deep);
    r.Value(nullptr);
    EXPECT_FALSE(r.Ok());
}
