/*
 * Pins down the behaviour of Variant, its text, integer and boolean helpers, VariantChangeType and
 * the text form of Guid. The first tests build values through the factory functions and read them
 * back as typed and raw values. The conversion tests are tables walked by one loop, so a new rule
 * is a new row, and a failing row prints its type name or its text. The helpers return a plain
 * value and fall back on a default, whereas VariantChangeType reports refusals through an HRESULT.
 */
#include "os/Variant.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "os/Dispatch.h"

using namespace qe;

namespace {
// Copies the bytes, because reading a float through an integer pointer breaks the aliasing rule.
// 1.5f gives 0x3FC00000.
std::uint32_t BitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

TEST(Variant, TypeNumbersAreTheWindowsOnes)
{
    // Stored as data by callers: they must never move.
    EXPECT_EQ(VT_NULL, 1);
    EXPECT_EQ(VT_I2, 2);
    EXPECT_EQ(VT_I4, 3);
    EXPECT_EQ(VT_BSTR, 8);
    EXPECT_EQ(VT_BOOL, 11);
    EXPECT_EQ(VT_UI2, 18);
    EXPECT_EQ(VT_UI4, 19);
    EXPECT_EQ(VT_INT, 22);
    EXPECT_EQ(VT_UINT, 23);
    // The array flag is a separate bit, 0x2000, combined with the element type, here 12 (0x0C).
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, 0x200C);
}

TEST(Variant, BoolTrueIsMinusOneAndRawValueIsTheSixteenBitField)
{
    Variant t = Variant::FromBool(true);
    EXPECT_EQ(t.Type(), VT_BOOL);
    EXPECT_EQ(t.GetBoolValue(), -1);
    // The 16-bit -1 comes back zero-extended; sign extension would give 0xFFFFFFFF.
    EXPECT_EQ(t.GetRawValue32(), 0xFFFFu);
    EXPECT_EQ(Variant::FromBool(false).GetBoolValue(), 0);
    EXPECT_EQ(Variant::FromInt(VT_I4, -2).GetRawValue32(), 0xFFFFFFFEu);
    // For a single the raw value is its bit pattern, not the number converted to an integer.
    EXPECT_EQ(Variant::FromReal(VT_R4, 1.0).GetRawValue32(), 0x3F800000u);
}

TEST(Variant, IntegersAreCutToTheirTypeAndReadBackSignedOrNot)
{
    // 200 does not fit a signed byte, so it wraps: 200 - 256 = -56.
    EXPECT_EQ(Variant::FromInt(VT_I1, 200).GetInt(), -56);
    EXPECT_EQ(Variant::FromInt(VT_UI1, -1).GetInt(), 255);
    EXPECT_EQ(Variant::FromInt(VT_UI2, 70000).GetInt(), 70000 - 65536);
    EXPECT_EQ(Variant::FromUInt(VT_UI4, 0xFFFFFFFFu).GetUInt(), 0xFFFFFFFFu);
    // The same 32 bits read as unsigned.
    EXPECT_EQ(Variant::FromInt(VT_I4, -1).GetUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(Variant::FromInt(VT_BSTR, 3).Type(), VT_EMPTY); // not an integer type
}

TEST(Variant, CopiesAreDeepForTextAndArraysAndCountInterfaceReferences)
{
    SafeArray arr(VT_VARIANT, {Variant(1), Variant(L"two")});
    Variant a = Variant::FromArray(arr);
    EXPECT_EQ(a.Type(), VT_ARRAY | VT_VARIANT);
    Variant b = a;
    // Writes through the copy only; with shared storage the next check would find 5 in the
    // original instead of 1.
    b.GetArray()->Elements()[0] = Variant(5);
    EXPECT_EQ(a.GetArray()->Elements()[0], Variant(1));
    EXPECT_EQ(b.GetArray()->LowerBound(), 0);
    EXPECT_EQ(b.GetArray()->UpperBound(), 1);
    Variant out;
    // The bounds are 0 and 1, so 2 and -1 are the nearest indexes outside on either side.
    EXPECT_EQ(arr.GetElement(2, out), DISP_E_BADINDEX);
    EXPECT_EQ(arr.GetElement(-1, out), DISP_E_BADINDEX);

    SafeArray texts(VT_BSTR, {Variant(L"")});
    // An element put into a typed array is converted to the array's element type, so the number 12
    // is stored as the text "12".
    EXPECT_EQ(texts.PutElement(0, Variant(12)), S_OK);
    EXPECT_EQ(texts.Elements()[0], Variant(L"12"));
    EXPECT_EQ(Variant::FromArray(texts).Type(), VT_ARRAY | VT_BSTR);
}

// The value helpers of the project files, case by case.
TEST(Variant, ValueHelpersFollowTheirTable)
{
    // Reals are written with six decimals. Empty, null and error values give empty text, and a
    // boolean gives lower-case "true", unlike the "True" of VariantChangeType.
    struct TextCase {
        Variant in;
        std::wstring text;
    } texts[] = {
        {Variant(), L""},
        {Variant::Null(), L""},
        {Variant::FromReal(VT_R8, 2.5), L"2.500000"},
        {Variant::FromReal(VT_R4, 0.25), L"0.250000"},
        {Variant(-7), L"-7"},
        {Variant::FromInt(VT_I2, -3), L"-3"},
        {Variant::FromUInt(VT_UI4, 4000000000u), L"4000000000"},
        {Variant::FromInt(VT_UINT, 12), L"12"},
        {Variant(L"abc"), L"abc"},
        {Variant::FromError(E_FAIL), L""},
        {Variant::FromBool(true), L"true"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(VariantToText(c.in), c.text) << VarTypeName(c.in.Type());

    // Text yields its leading number, so "12abc" gives 12, and text without one gives 0 rather
    // than the default. Reals are cut toward zero. Booleans, empty, null and error values, and
    // reals beyond 32 bits such as 1e12, return the default.
    struct IntCase {
        Variant in;
        int def;
        int expected;
    } ints[] = {
        {Variant(L"12abc"), 9, 12},
        {Variant(L"abc"), 9, 0},
        {Variant(L" -42 "), 9, -42},
        {Variant(3.9), 9, 3},
        {Variant(-3.9), 9, -3},
        {Variant::FromBool(true), 9, 9},
        {Variant(), 9, 9},
        {Variant::Null(), 9, 9},
        {Variant::FromError(E_FAIL), 9, 9},
        {Variant::FromInt(VT_I1, -5), 0, -5},
        {Variant::FromInt(VT_UI2, 65535), 0, 65535},
        {Variant(1e12), 9, 9}, // no 32-bit value
    };
    for (const auto& c : ints)
        EXPECT_EQ(VariantToInt(c.in, c.def), c.expected) << VarTypeName(c.in.Type()) << L" " << VariantToText(c.in);

    // Where the value decides, the default is the opposite of the expected result, so a default
    // returned by mistake fails the row. Text and numbers differ: the text "2" is false, the
    // number 2 is true. The real 0.5 is false although it is not zero.
    struct BoolCase {
        Variant in;
        bool def;
        bool expected;
    } bools[] = {
        {Variant(L"YES"), false, true},
        {Variant(L"True"), false, true},
        {Variant(L"1"), false, true},
        {Variant(L"2"), true, false},
        {Variant(L""), true, false},
        {Variant(2), false, true},
        {Variant(0), true, false},
        {Variant(), true, true},
        {Variant::Null(), true, true},
        {Variant::FromError(E_FAIL), true, true},
        {Variant(0.5), true, false},
        {Variant::FromBool(true), false, true},
        {Variant::FromBool(false), true, false},
    };
    for (const auto& c : bools)
        EXPECT_EQ(VariantToBool(c.in, c.def), c.expected) << VarTypeName(c.in.Type()) << L" " << VariantToText(c.in);
}

TEST(Variant, ChangeTypeConvertsAndRefusesLikeAutomation)
{
    // Stricter than the helpers: "abc" is refused here, while VariantToInt gives 0. Reals are
    // rounded instead of cut, with 2.5 going to 2 and 3.5 to 4. The overflow rows lie outside the
    // target's range: 300 is above 255, 1e40 is above the largest single, and 9223372036854775808
    // is 2^63, one more than VT_I8 holds.
    struct Case {
        Variant in;
        VARTYPE to;
        HRESULT hr;
        Variant expected;
    } cases[] = {
        {Variant(L"1.5"), VT_R4, S_OK, Variant::FromReal(VT_R4, 1.5)},
        {Variant(L" 42 "), VT_I4, S_OK, Variant(42)},
        {Variant(L"1,5"), VT_R4, DISP_E_TYPEMISMATCH, Variant()},
        {Variant(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {Variant(L"true"), VT_BOOL, S_OK, Variant::FromBool(true)},
        {Variant(L"0"), VT_BOOL, S_OK, Variant::FromBool(false)},
        {Variant(2.5), VT_I4, S_OK, Variant(2)}, // ties go to the even neighbour
        {Variant(3.5), VT_I4, S_OK, Variant(4)},
        {Variant(-2.5), VT_I4, S_OK, Variant(-2)},
        {Variant(300), VT_UI1, DISP_E_OVERFLOW, Variant()},
        {Variant(-1), VT_UI4, DISP_E_OVERFLOW, Variant()},
        {Variant(1e40), VT_R4, DISP_E_OVERFLOW, Variant()},
        {Variant::FromBool(true), VT_I4, S_OK, Variant(-1)},
        {Variant::FromBool(true), VT_BSTR, S_OK, Variant(L"True")},
        {Variant(0.1), VT_BSTR, S_OK, Variant(L"0.1")},
        {Variant(-17), VT_BSTR, S_OK, Variant(L"-17")},
        {Variant(), VT_I4, S_OK, Variant(0)},
        {Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {Variant(L"18446744073709551615"), VT_UI8, S_OK, Variant::FromUInt(VT_UI8, 18446744073709551615ull)},
        {Variant(L"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, Variant()},
    };
    for (const auto& c : cases) {
        Variant out;
        HRESULT hr = VariantChangeType(out, c.in, c.to);
        EXPECT_EQ(hr, c.hr) << VariantToText(c.in) << L" -> " << VarTypeName(c.to);
        // A refused conversion is judged by its result code alone; the expected value in those
        // rows is a filler.
        if (Succeeded(hr)) {
            EXPECT_EQ(out, c.expected) << VariantToText(c.in) << L" -> " << VarTypeName(c.to);
        }
    }
}

TEST(Variant, TextToSingleUsesThePointWhateverTheUserLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the query returned.
    std::string saved = previous ? previous : "C";
    // Both locales write the decimal separator as a comma; the second is tried only when the first
    // is not installed.
    bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    Variant out;
    // A parser that followed the comma locale would stop at the point and give 1.0, whose bits are
    // 0x3F800000, instead of 1.5.
    ASSERT_EQ(VariantChangeType(out, Variant(L"1.5"), VT_R4, LOCALE_EN_US), S_OK);
    EXPECT_EQ(BitsOf(out.GetR4()), 0x3FC00000u);
    ASSERT_EQ(VariantChangeType(out, Variant(L"1"), VT_R4, LOCALE_EN_US), S_OK);
    EXPECT_EQ(out.GetRawValue32(), 0x3F800000u);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!haveComma)
        GTEST_LOG_(INFO) << "no comma locale installed; checked under the C locale only";
}

TEST(Guid, ParsesAndFormatsTheRegistryForm)
{
    // Lower-case digits are accepted, while ToString writes upper case with braces.
    auto g = Guid::Parse(L"{a3e33f4b-194c-40f2-aa7b-2288f2974a00}");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->data1, 0xA3E33F4Bu);
    EXPECT_EQ(g->data4[7], 0x00);
    EXPECT_EQ(g->ToString(), L"{A3E33F4B-194C-40F2-AA7B-2288F2974A00}");
    // The braces are optional on input.
    EXPECT_EQ(Guid::Parse(L"A3E33F4B-194C-40F2-AA7B-2288F2974A00"), g);
    // In order: empty, one digit short, a letter that is not hexadecimal, round brackets, and a
    // dash moved to the end, which keeps the right length of 36 characters but not the right
    // layout.
    for (const wchar_t* bad : {L"", L"{A3E33F4B-194C-40F2-AA7B-2288F2974A0}", L"{A3E33F4B-194C-40F2-AA7B-2288F2974A0G}",
                               L"(A3E33F4B-194C-40F2-AA7B-2288F2974A00)", L"A3E33F4B194C-40F2-AA7B-2288F2974A00-"})
        EXPECT_FALSE(Guid::Parse(bad).has_value()) << bad;
    Guid a = Guid::Generate(), b = Guid::Generate();
    EXPECT_NE(a, b);
    EXPECT_EQ(Guid::Parse(a.ToString()), a);
    // The top four bits of data3 hold the UUID version; 4 marks a randomly generated one.
    EXPECT_EQ((a.data3 >> 12), 4);
}
