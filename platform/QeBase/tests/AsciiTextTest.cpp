#include "QeBase/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

char* MallocCopy(const std::string& bytes)
{
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// Texts around the sixteen-character steps (line breaks among them), with the one non-ASCII character at each place
// in turn.
TEST(AsciiText, NarrowingWideningAndTheCheckAgreeWithACharacterByCharacterWalk)
{
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u}) {
        std::wstring wide;
        std::string bytes;
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = i % 11 == 5 || i == length - 1 ? '\n' : char(0x20 + i % 95);
            wide += wchar_t(c);
            bytes += c;
            if (c == '\n')
                breaks.push_back(i);
        }
        std::string out(length, '\0'), copy(length, '\0');
        EXPECT_TRUE(qe::NarrowAscii(wide.data(), length, out.data(), copy.data())) << length;
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(copy, bytes);
        std::string noting(length, '\0');
        std::vector<std::size_t> found;
        EXPECT_TRUE(qe::NarrowAsciiFinding(wide.data(), length, noting.data(), '\n',
                                           [&found](std::size_t at) { found.push_back(at); }));
        EXPECT_EQ(noting, bytes);
        EXPECT_EQ(found, breaks) << length;
        std::wstring back(length, L'\0');
        EXPECT_TRUE(qe::WidenAscii(bytes.data(), length, back.data()));
        EXPECT_EQ(back, wide);
        EXPECT_TRUE(qe::IsAscii(bytes.data(), length));
        for (std::size_t at = 0; at < length; ++at) {
            std::wstring other = wide;
            other[at] = at % 2 ? L'\u00e9' : wchar_t(0x10000);
            EXPECT_FALSE(qe::NarrowAscii(other.data(), length, out.data())) << length << " " << at;
            EXPECT_FALSE(qe::NarrowAsciiFinding(other.data(), length, out.data(), '\n', [](std::size_t) {}))
                << length << " " << at;
            std::string high = bytes;
            high[at] = char(0x80 + at % 0x80);
            EXPECT_FALSE(qe::IsAscii(high.data(), length)) << length << " " << at;
            EXPECT_FALSE(qe::WidenAscii(high.data(), length, back.data())) << length << " " << at;
        }
    }
}

const qe::AsciiKernelKind AllKinds[] = {qe::AsciiKernelKind::Plain, qe::AsciiKernelKind::Sse2,
                                        qe::AsciiKernelKind::Avx2, qe::AsciiKernelKind::Avx512};

const char* NameOf(qe::AsciiKernelKind kind)
{
    switch (kind) {
    case qe::AsciiKernelKind::Plain:
        return "plain";
    case qe::AsciiKernelKind::Sse2:
        return "SSE2";
    case qe::AsciiKernelKind::Avx2:
        return "AVX2";
    case qe::AsciiKernelKind::Avx512:
        return "AVX-512";
    }
    return "?";
}

// What narrowing a text must give, one character at a time.
struct Narrowed {
    bool ascii = true;
    std::string bytes;
    std::vector<std::size_t> breaks;
};

Narrowed NarrowOneByOne(const wchar_t* text, std::size_t length)
{
    Narrowed expected;
    for (std::size_t i = 0; i < length; ++i) {
        if (std::uint32_t(text[i]) >= 0x80) // a negative wchar_t too
            expected.ascii = false;
        expected.bytes += char(text[i]);
        if (text[i] == L'\n')
            expected.breaks.push_back(i);
    }
    return expected;
}

// Room for a wide text that ends where a page the process may not read begins, so that a narrowing that reads past
// the end of its text faults (else plain memory).
class TextAtPageEnd {
public:
    explicit TextAtPageEnd(std::size_t room)
    {
#if defined(__linux__)
        m_page = std::size_t(sysconf(_SC_PAGESIZE));
        m_size = (room * sizeof(wchar_t) + m_page - 1) / m_page * m_page + m_page;
        void* memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            m_memory = static_cast<char*>(memory);
            mprotect(m_memory + m_size - m_page, m_page, PROT_NONE);
            return;
        }
#endif
        m_plain.resize(room);
    }
    ~TextAtPageEnd()
    {
#if defined(__linux__)
        if (m_memory)
            munmap(m_memory, m_size);
#endif
    }
    TextAtPageEnd(const TextAtPageEnd&) = delete;
    TextAtPageEnd& operator=(const TextAtPageEnd&) = delete;

    // The text, copied so that its last character is the last one before the page that may not be read.
    const wchar_t* Place(const std::wstring& text)
    {
        wchar_t* at = m_memory ? reinterpret_cast<wchar_t*>(m_memory + m_size - m_page) - text.size() : m_plain.data();
        std::copy(text.begin(), text.end(), at);
        return at;
    }

private:
    char* m_memory = nullptr;
    std::size_t m_size = 0, m_page = 0;
    std::vector<wchar_t> m_plain;
};

// Checks every way of narrowing that runs here on one text against NarrowOneByOne: the verdict always, the bytes
// (into out and its copy) and the line breaks when the text is ASCII; no byte written past the text's end.
void ExpectNarrowedAsOneByOne(qe::AsciiKernelKind kind, const wchar_t* text, std::size_t length,
                              const std::string& what)
{
    const Narrowed expected = NarrowOneByOne(text, length);
    const std::string untouched(8, '\x5A');
    std::string out(length, '\0'), copy(length, '\0');
    out += untouched;
    copy += untouched;
    const bool ascii = qe::NarrowAscii(kind, text, length, out.data(), copy.data());
    EXPECT_EQ(ascii, expected.ascii) << what;
    EXPECT_EQ(out.substr(length), untouched) << what;
    EXPECT_EQ(copy.substr(length), untouched) << what;
    if (ascii) {
        EXPECT_EQ(out.substr(0, length), expected.bytes) << what;
        EXPECT_EQ(copy.substr(0, length), expected.bytes) << what;
    }
    std::string noting(length, '\0');
    noting += untouched;
    std::vector<std::size_t> found;
    const bool finding = qe::NarrowAsciiFinding(kind, text, length, noting.data(), '\n',
                                                [&found](std::size_t at) { found.push_back(at); });
    EXPECT_EQ(finding, expected.ascii) << what;
    EXPECT_EQ(noting.substr(length), untouched) << what;
    if (finding) {
        EXPECT_EQ(noting.substr(0, length), expected.bytes) << what;
        EXPECT_EQ(found, expected.breaks) << what;
    }
}

// Every way of narrowing that this processor runs (at least the plain and, on x86-64, the SSE2 one; the test says
// which it ran), on texts of 0 to 130 characters (the steps of 16, 32 and 64 characters and the rest after them),
// with each kind of character in turn at each place: the line break in every lane and the characters a narrowing
// by packing, by truncating or by looking at the low bytes alone would get wrong.
TEST(AsciiText, EveryKernelNarrowsAsOneCharacterAtATimeAtEveryLengthAndPlace)
{
    const struct {
        wchar_t character;
        const char* reason;
    } placed[] = {
        {L'\n', "a line break"},
        {wchar_t(0x7F), "the last ASCII character"},
        {wchar_t(0x80), "the first character that is not ASCII"},
        {wchar_t(0xE9), "a Latin-1 letter"},
        {wchar_t(0x10A), "a character whose low byte is a line break"},
        {wchar_t(0x100), "the first character above a byte"},
        {wchar_t(0x800A), "a character a signed pack of 16 bits would take as negative"},
        {wchar_t(0xD800), "a lone surrogate"},
        {wchar_t(0x1000A), "a character beyond 16 bits whose low half is a line break"},
        {wchar_t(0x110000), "a value past the last character"},
        {wchar_t(-1), "a negative wchar_t"},
    };
    TextAtPageEnd room(130);
    std::vector<std::string> ran;
    for (qe::AsciiKernelKind kind : AllKinds) {
        if (!qe::AsciiKernelRuns(kind))
            continue;
        ran.push_back(NameOf(kind));
        for (std::size_t length = 0; length <= 130; ++length) {
            std::wstring text;
            for (std::size_t i = 0; i < length; ++i)
                text += i % 23 == 7 ? L'\n' : wchar_t(0x20 + i % 95);
            ExpectNarrowedAsOneByOne(kind, room.Place(text), length,
                                     std::string(NameOf(kind)) + ", " + std::to_string(length) + " characters");
            for (std::size_t at = 0; at < length; ++at)
                for (const auto& one : placed) {
                    std::wstring spoiled = text;
                    spoiled[at] = one.character;
                    ExpectNarrowedAsOneByOne(kind, room.Place(spoiled), length,
                                             std::string(NameOf(kind)) + ", " + std::to_string(length) +
                                                 " characters, " + one.reason + " at " + std::to_string(at));
                }
        }
    }
    EXPECT_TRUE(qe::AsciiKernelRuns(qe::AsciiKernelKind::Plain));
    EXPECT_TRUE(qe::AsciiKernelRuns(qe::ChosenAsciiKernel()));
    std::string names;
    for (const std::string& name : ran)
        names += " " + name;
    RecordProperty("kernels", names);
    std::printf("narrowed by:%s (chosen: %s)\n", names.c_str(), NameOf(qe::ChosenAsciiKernel()));
}

// A text of several chunks of the narrowing: its places count from the text's start across chunks, and a
// non-ASCII character in any chunk (the first, one in the middle, the last, at either edge of one) is seen.
TEST(AsciiText, EveryKernelNarrowsATextOfSeveralChunksWhole)
{
    const std::size_t chunk = qe::detail::NarrowChunk, length = 3 * chunk + 70;
    std::wstring text;
    for (std::size_t i = 0; i < length; ++i)
        text += i % 37 == 36 || i % chunk == 0 || i % chunk == chunk - 1 ? L'\n' : wchar_t(L'a' + i % 26);
    for (qe::AsciiKernelKind kind : AllKinds) {
        if (!qe::AsciiKernelRuns(kind))
            continue;
        ExpectNarrowedAsOneByOne(kind, text.data(), length, NameOf(kind));
        for (std::size_t at : {std::size_t(0), chunk - 1, chunk, chunk + 1, 2 * chunk + 5, 3 * chunk, length - 1}) {
            std::wstring spoiled = text;
            spoiled[at] = L'\u00e9';
            ExpectNarrowedAsOneByOne(kind, spoiled.data(), length,
                                     std::string(NameOf(kind)) + ", non-ASCII at " + std::to_string(at));
        }
    }
}

// The places of one byte, against a byte-by-byte walk: lengths around the sixteen-byte steps, the
// byte at every place, in runs, alone and everywhere, and bytes that differ from it only in the high bit.
TEST(AsciiText, PlacesOfAByteAgreeWithAByteByByteWalk)
{
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            std::string bytes;
            auto hit = [&](std::size_t i) {
                switch (pattern) {
                case 0:
                    return false;
                case 1:
                    return true;
                case 2:
                    return i % 7 == 3;
                case 3:
                    return i == length - 1;
                default:
                    return (i / 16) % 2 == 0;
                }
            };
            for (std::size_t i = 0; i < length; ++i)
                bytes += hit(i) ? '\n' : i % 3 ? char('\n' | 0x80) : 'a';
            std::vector<std::size_t> expected, found;
            for (std::size_t i = 0; i < length; ++i)
                if (bytes[i] == '\n')
                    expected.push_back(i);
            qe::ForEachByte(bytes.data(), length, '\n', [&](std::size_t at) { found.push_back(at); });
            EXPECT_EQ(found, expected) << length << " " << pattern;
        }
    }
}

TEST(AsciiText, ACompactTextGivesItsTextWhateverItHoldsAndKeepsItThroughCopiesAndMoves)
{
    std::string ascii;
    for (int i = 0; i < 5000; ++i)
        ascii += char(1 + i % 127);
    const std::wstring wideOfAscii(ascii.begin(), ascii.end());

    qe::CompactText bytes;
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.Wide(), L"");
    bytes.AdoptAscii(MallocCopy(ascii), ascii.size());
    ASSERT_NE(bytes.AsciiBytes(), nullptr);
    EXPECT_EQ(bytes.size(), ascii.size());
    EXPECT_EQ(bytes.Wide(), wideOfAscii);

    qe::CompactText wide;
    wide.SetWide(L"Gr\u00fc\u00dfe \U0001D11E");
    EXPECT_EQ(wide.AsciiBytes(), nullptr);
    EXPECT_EQ(wide.HeldWide(), L"Gr\u00fc\u00dfe \U0001D11E");
    EXPECT_EQ(wide.Wide(), L"Gr\u00fc\u00dfe \U0001D11E");

    qe::CompactText copy = bytes;
    EXPECT_NE(copy.AsciiBytes(), bytes.AsciiBytes());
    EXPECT_EQ(copy.Wide(), wideOfAscii);
    copy = wide;
    EXPECT_EQ(copy.AsciiBytes(), nullptr);
    EXPECT_EQ(copy.Wide(), wide.Wide());
    qe::CompactText moved = std::move(bytes);
    EXPECT_EQ(moved.Wide(), wideOfAscii);
    moved = std::move(copy);
    EXPECT_EQ(moved.Wide(), wide.Wide());
    moved.SetWide(L"x");
    EXPECT_EQ(moved.Wide(), L"x");
    moved.AdoptAscii(nullptr, 0);
    EXPECT_TRUE(moved.empty());
    EXPECT_NE(moved.AsciiBytes(), nullptr);
    EXPECT_EQ(moved.Wide(), L"");
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.AsciiBytes(), nullptr);
}

} // namespace
