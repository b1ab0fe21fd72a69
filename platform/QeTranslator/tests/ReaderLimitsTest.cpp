// What the readers of the compiler core refuse, and what they still take at their limits: repetitions of
// initial values, byte-order marks, subscript strides, picture sizes and case-insensitive lookups.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcVar.h"
#include "QeTest/FuzzRegression.h"
#include "TestSupport.h"

namespace {

std::vector<int> ErrorNumbers(CPlcErrors& errors)
{
    std::vector<int> numbers;
    errors.GoTop();
    while (const PLCERRREC* e = errors.GetNext())
        numbers.push_back(e->number);
    return numbers;
}

} // namespace

TEST(ReaderLimits, RepetitionCountsAreCheckedWithoutWrapping)
{
    constexpr std::size_t limit = plc::CPPlcInitValues::MaxElements;
    struct Case {
        std::wstring text;
        int code;
        std::size_t count;
    } cases[] = {
        {L"1, 2, " + std::to_wstring(limit / 2 - 1) + L"(3, 4)", 0, limit},
        {std::to_wstring(limit + 1) + L"(0)", plc::PLCINIT_ERR_REPETITION, 0},
        {std::to_wstring(limit / 4 + 1) + L"(1, 2, 3, 4)", plc::PLCINIT_ERR_REPETITION, 0},
        {L"1, " + std::to_wstring(limit) + L"(0)", plc::PLCINIT_ERR_REPETITION, 0},
        // 2^62 + 1 times four elements wraps to four in 64 bits.
        {L"[4611686018427387905(1, 2, 3, 4)]", plc::PLCINIT_ERR_REPETITION, 0},
        {L"[18446744073709551617(1)]", plc::PLCINIT_ERR_REPETITION, 0},
    };
    for (const Case& c : cases) {
        CPlcInitValues values;
        std::wstring error;
        EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(c.text, &values, error), c.code) << c.text;
        EXPECT_EQ(values.size(), c.count) << c.text;
    }
    // The same through a declaration: the reader reports 4108.
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_FALSE(reader.PreProcessPlcString(
        L"VAR_GLOBAL\n\tx : ARRAY[0..3] OF INT := [4611686018427387905(1, 2, 3, 4)];\nEND_VAR\n", L"t.plc"));
    EXPECT_EQ(ErrorNumbers(errors), std::vector<int>{4108});
}

TEST(ReaderLimits, ManyByteOrderMarksAreSkippedInOnePass)
{
    const std::wstring marks(50000, L'\xFEFF');
    for (const std::wstring& body :
         {std::wstring(L"PROGRAM main\nEND_PROGRAM\n"), std::wstring(L"<?xml version=\"1.0\"?>\n<main/>\n")}) {
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(reader.PreProcessModule(marks + body, L"t.plc"));
        EXPECT_TRUE(reader.PreProcessPlcString(marks + L"FUNCTION f : INT\nEND_FUNCTION\n", L"t.plc"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(ReaderLimits, SourcesAreRegularFiles)
{
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_FALSE(reader.PreProcessPlc(L"/dev/zero"));
    ASSERT_EQ(errors.GetCount(), 1u);
    EXPECT_EQ(errors.FindIndex(0)->number, 4);
    EXPECT_NE(errors.FindIndex(0)->argument.find(L"no regular file"), std::wstring::npos);
}

TEST(ReaderLimits, SubscriptStridesBeyond32BitsAreRefused)
{
    // a[0, i] of LREAL steps 8 bytes times the second dimension: 2^31 - 8 fits, 2^31 does not.
    struct Case {
        const wchar_t* dims;
        bool ok;
    } cases[] = {{L"0..0, 0..268435454", true}, {L"0..0, 0..268435455", false}};
    for (const Case& c : cases) {
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        const std::wstring text = std::wstring(L"PROGRAM main\nVAR\n\ti : INT;\n\tx : LREAL;\n\ta : ARRAY[") + c.dims +
                                  L"] OF LREAL;\nEND_VAR\n\tLD\ta[0, i]\n\tST\tx\nEND_PROGRAM\n";
        ASSERT_TRUE(reader.PreProcessPlcString(text, L"t.plc")) << text;
        EXPECT_EQ(reader.ParseCode(module.GetPrograms()), c.ok) << c.dims;
        EXPECT_EQ(ErrorNumbers(errors), c.ok ? std::vector<int>{} : std::vector<int>{4104}) << c.dims;
    }
}

TEST(ReaderLimits, PictureSizeIsCheckedForEveryFormat)
{
    // An 8-bit BMP of w x h pixels (grey palette, rows of zeros).
    auto bmp = [](int w, int h) {
        const std::uint32_t row = (std::uint32_t(w) + 3) / 4 * 4, offset = 14 + 40 + 256 * 4;
        std::vector<std::uint8_t> out(offset + std::size_t(row) * std::size_t(h), 0);
        auto put = [&out](std::size_t at, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        out[0] = 'B';
        out[1] = 'M';
        put(2, std::uint32_t(out.size()), 4);
        put(10, offset, 4);
        put(14, 40, 4);
        put(18, std::uint32_t(w), 4);
        put(22, std::uint32_t(h), 4);
        put(26, 1, 2);
        put(28, 8, 2);
        for (std::uint32_t i = 0; i < 256; ++i)
            put(54 + i * 4, i * 0x010101u, 4);
        return out;
    };
    const int side = 4096; // MaxPixels is side x side
    ASSERT_EQ(CPlcImage::MaxPixels, std::size_t(side) * side);
    CPlcImage picture;
    EXPECT_EQ(picture.LoadFromMemory(bmp(side, side), L"p"), CPlcImage::LoadOk);
    EXPECT_EQ(picture.GetWidth(), side);
    EXPECT_EQ(picture.LoadFromMemory(bmp(side + 1, side), L"p"), CPlcImage::LoadFailed);
    EXPECT_FALSE(picture.IsLoaded());
    // An icon whose entry is a PNG claiming 16000 x 16000 pixels, or one whose data chunk claims more bytes
    // than the file has, a PNG whose data inflate far beyond its rows, and a 136-byte TGA claiming 8.5 million
    // pixels: refused without decoding.
    for (const char* name : {"ico_png_entry_16000x16000", "ico_png_data_length_beyond_file",
                             "png_data_inflates_beyond_rows", "tga_claims_more_than_its_bytes"}) {
        std::ifstream in(FuzzRegression("plc_image", name), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        for (bool asIcon : {false, true}) {
            CPlcImage image(asIcon);
            EXPECT_NE(image.LoadFromMemory(bytes, L"i"), CPlcImage::LoadOk) << name;
            EXPECT_FALSE(image.IsLoaded());
        }
    }
}

TEST(ReaderLimits, LookupsWithoutCaseKeepListOrder)
{
    CaseRuleGuard rule(false);
    CPlcObjList list(true);
    std::vector<std::unique_ptr<CPlcVar>> vars;
    auto add = [&](const wchar_t* name, bool head = false) {
        vars.push_back(std::make_unique<CPlcVar>(name, L"INT"));
        head ? list.AddHead(vars.back().get()) : list.AddTail(vars.back().get());
        return vars.back().get();
    };
    for (int i = 0; i < 100; ++i) // large enough for the index
        add((L"v" + std::to_wstring(i)).c_str());
    CPlcVar* first = add(L"Speed");
    add(L"SPEED");
    EXPECT_EQ(list.FindElNoCase(L"speed"), first);
    EXPECT_EQ(list.FindElNoCase(L"V42"), vars[42].get());
    CPlcVar* head = add(L"speeD", true); // the new head comes first in list order
    EXPECT_EQ(list.FindElNoCase(L"SPEED"), head);
    list.Remove(head, false);
    EXPECT_EQ(list.FindElNoCase(L"SPEED"), first);
    first->SetName(L"Other"); // renamed behind the list's back
    EXPECT_EQ(list.FindElNoCase(L"other"), first);
    EXPECT_EQ(list.FindElNoCase(L"nothere"), nullptr);
}

// A whole source of more tokens than one block of the records' pool holds (65 536): tokens, body lines and
// message places past the first blocks are those of the text, also when a second reader takes the blocks the
// first one handed back.
TEST(ReaderLimits, ASourceOfManyBlocksOfTokensReadsAsAWhole)
{
    constexpr int blocks = 9000; // 20 tokens each
    std::wstring text;
    for (int k = 0; k < blocks; ++k)
        text += L"FUNCTION_BLOCK FB" + std::to_wstring(k) + L"\nVAR\n\ta : INT;\nEND_VAR\n{CODE:ST}\n\ta := a + " +
                std::to_wstring(k) + L";\nEND_FUNCTION_BLOCK\n\n";
    const std::wstring bad = L"FUNCTION_BLOCK Last\nVAR\n\tb INT;\nEND_VAR\nEND_FUNCTION_BLOCK\n";
    for (int round = 0; round < 2; ++round) {
        CPlcModule module;
        plc::CIecReader reader(text, L"big.plc");
        ASSERT_TRUE(reader.ReadModule(module, nullptr)) << round;
        const plc::IecTokenList& tokens = reader.GetTokens();
        ASSERT_GT(tokens.size(), std::size_t(2) * 65536); // three blocks
        for (std::size_t i = 0; i < tokens.size(); i += 997) {
            const plc::IecToken& t = tokens[i];
            ASSERT_EQ(t.text, std::wstring_view(text).substr(t.start, t.Length())) << i;
            int line = 0;
            std::size_t lineStart = 0;
            for (std::size_t c = text.find(L'\n'); c < std::size_t(t.start); c = text.find(L'\n', c + 1)) {
                ++line;
                lineStart = c + 1;
            }
            ASSERT_EQ(t.line, line) << i;
            ASSERT_EQ(t.column, int(std::size_t(t.start) - lineStart)) << i;
        }
        ASSERT_EQ(module.GetFunctionBlocks().GetCount(), std::size_t(blocks));
        const int firstBodyLine = static_cast<CPlcProgram*>(module.GetFunctionBlocks().GetAt(0))->GetBodyLine();
        int k = 0;
        for (CPlcObject* object : module.GetFunctionBlocks()) {
            auto* pou = static_cast<CPlcProgram*>(object);
            EXPECT_EQ(pou->GetSourceText(), L"\ta := a + " + std::to_wstring(k) + L";") << k;
            EXPECT_EQ(pou->GetBodyLine(), firstBodyLine + 8 * k) << k;
            ++k;
        }

        const std::wstring wrongText = text + bad; // the reader views the text
        plc::CIecReader wrong(wrongText, L"big.plc");
        CPlcModule other;
        EXPECT_FALSE(wrong.ReadModule(other, nullptr));
        ASSERT_FALSE(wrong.GetErrors().empty());
        const plc::IecReadError& e = wrong.GetErrors().front();
        EXPECT_EQ(e.number, plc::IECERR_UNEXPECTED_TOKEN);
        EXPECT_EQ(e.line, 8 * blocks + 3);
        EXPECT_EQ(e.column, 4);
        EXPECT_EQ(e.text, L"INT");
        EXPECT_EQ(e.position, int(text.size() + bad.find(L"INT")));
    }
}
