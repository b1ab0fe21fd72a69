// The watch dialogs' rules: the value format dialog per type class, the index dialog's tokens and the instance
// bar's choice.
#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/WatchDialogRules.h"

using namespace watchdlg;

TEST(WatchFormatDialog, OpeningChecksTheButtonOfTheCurrentFormat)
{
    // The button follows from the format within what the type allows: "%s" checks Ascii for type
    // 17 but nothing for type 1. The decimals are read from the format for Float, where "%g" and
    // "%#.f" name none and give 0; the other formats show the preset 3.
    struct Case {
        int type;
        const wchar_t* format;
        FormatButton checked;
        const wchar_t* decimals;
    } cases[] = {
        {15, L"%#.3f", FormatButton::Float, L"3"},  {15, L"%g", FormatButton::Float, L"0"},
        {16, L"%#.12f", FormatButton::Float, L"12"}, {9, L"%d", FormatButton::Signed, L"3"},
        {9, L"%ld", FormatButton::Signed, L"3"},    {10, L"%u", FormatButton::Unsigned, L"3"},
        {4, L"16#%02X", FormatButton::Hexadecimal, L"3"}, {7, L"2#", FormatButton::Binary, L"3"},
        {7, L"8#%o", FormatButton::Octal, L"3"},   {17, L"%s", FormatButton::Ascii, L"3"},
        {17, L"%UTF8", FormatButton::Utf8, L"3"},  {1, L"%s", FormatButton::None, L"3"},
        {15, L"%#.f", FormatButton::Float, L"0"},
    };
    for (const Case& c : cases) {
        const FormatState state = OpenFormat(c.type, c.format);
        EXPECT_EQ(state.checked, c.checked) << c.type << " " << std::string(c.format, c.format + wcslen(c.format));
        EXPECT_EQ(state.decimals, c.decimals);
        EXPECT_EQ(state.decimalsEnabled, c.checked == FormatButton::Float);
    }
}

TEST(WatchFormatDialog, ButtonsOfferedAndFormatsGivenByTypeClass)
{
    // Types 15 and 16 offer no integer notations, type 17 only the two text ones. The hexadecimal
    // width depends on the type, from two digits for type 3 to eight for type 20.
    struct Case {
        int type;
        std::vector<FormatButton> enabled;
        const wchar_t* hex;
    } cases[] = {
        {15, {FormatButton::Float, FormatButton::Hexadecimal}, L"16#%08X"},
        {16, {FormatButton::Float, FormatButton::Hexadecimal}, L"16#%I64X"},
        {17, {FormatButton::Ascii, FormatButton::Utf8}, nullptr},
        {3,
         {FormatButton::Signed, FormatButton::Unsigned, FormatButton::Hexadecimal, FormatButton::Binary,
          FormatButton::Octal},
         L"16#%02X"},
        {6,
         {FormatButton::Signed, FormatButton::Unsigned, FormatButton::Hexadecimal, FormatButton::Binary,
          FormatButton::Octal},
         L"16#%04X"},
        {20,
         {FormatButton::Signed, FormatButton::Unsigned, FormatButton::Hexadecimal, FormatButton::Binary,
          FormatButton::Octal},
         L"16#%08X"},
    };
    for (const Case& c : cases) {
        std::vector<FormatButton> enabled;
        // Collected in the order of kFormatButtons, so the expected lists must keep that order
        // too.
        for (FormatButton button : kFormatButtons)
            if (IsButtonEnabled(c.type, button))
                enabled.push_back(button);
        EXPECT_EQ(enabled, c.enabled) << c.type;
        // Null for type 17, whose hexadecimal button is disabled.
        if (c.hex) {
            // Opened with "%d" whatever the type, so the expected format can only come from the
            // click.
            FormatState state = OpenFormat(c.type, L"%d");
            ClickFormat(state, FormatButton::Hexadecimal);
            EXPECT_EQ(state.format, c.hex) << c.type;
        }
    }
    FormatState text = OpenFormat(17, L"%s");
    ClickFormat(text, FormatButton::Signed);
    EXPECT_EQ(text.format, L"%s") << "a disabled button changes nothing";
    ClickFormat(text, FormatButton::Utf8);
    EXPECT_EQ(text.format, L"%UTF8");
}

TEST(WatchFormatDialog, DecimalsFrom0To99MakeTheFloatFormat)
{
    // 0 and an empty box both give "%#.f": in printf a dot without digits means precision zero,
    // and # keeps the decimal point. Blanks around the number are dropped; a sign, a stray letter
    // or a third digit is refused.
    struct Case {
        const wchar_t* decimals;
        bool ok;
        const wchar_t* format;
    } cases[] = {
        {L"3", true, L"%#.3f"}, {L"0", true, L"%#.f"},   {L"", true, L"%#.f"},  {L"99", true, L"%#.99f"},
        {L" 7 ", true, L"%#.7f"}, {L"100", false, nullptr}, {L"150", false, nullptr}, {L"-1", false, nullptr},
        {L"2x", false, nullptr},
    };
    for (const Case& c : cases) {
        FormatState state = OpenFormat(15, L"%g");
        // Stands for the user typing over the 0 that "%g" put into the box.
        state.decimals = c.decimals;
        std::wstring message;
        EXPECT_EQ(AcceptFormat(state, message), c.ok) << std::string(c.decimals, c.decimals + wcslen(c.decimals));
        if (c.ok) {
            EXPECT_EQ(state.format, c.format);
        } else {
            EXPECT_NE(message.find(L"between 0 and 99"), std::wstring::npos);
        }
    }
    // Here the excessive number comes in with the stored format and not from typing; accepting
    // must check it all the same.
    FormatState opened = OpenFormat(15, L"%#.150f");
    std::wstring message;
    EXPECT_FALSE(AcceptFormat(opened, message)) << "a format of 150 decimals is not kept silently";
}

TEST(WatchIndexDialog, ValuesAtEvenTokensCommasBetween)
{
    // Two indexes need exactly the three tokens value, comma, value. "1 2" has a value where the
    // comma belongs, "1,,2" a comma where the second value belongs, and "1,2,3" goes on too long.
    // A value need not be a number: "i" passes.
    struct Case {
        const wchar_t* text;
        size_t count;
        bool ok;
        std::vector<std::wstring> values;
    } cases[] = {
        {L"1,2", 2, true, {L"1", L"2"}},
        {L" 1 , 2 ", 2, true, {L"1", L"2"}},
        {L"1\t,\t2", 2, true, {L"1", L"2"}},
        {L"1 2", 2, false, {}},
        {L"1,,2", 2, false, {}},
        {L"1,2,3", 2, false, {}},
        {L",1", 1, false, {}},
        {L"i", 1, true, {L"i"}},
        {L"", 1, false, {}},
    };
    for (const Case& c : cases) {
        // The old entry shows that a refused text also empties the list, so a caller never sees
        // values of an earlier parse.
        std::vector<std::wstring> values{L"stale"};
        EXPECT_EQ(ParseIndexValues(c.text, c.count, values), c.ok)
            << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(values, c.values);
    }
    EXPECT_EQ(IndexErrorText(2), L"Invalid index string (specify 2 indexes)");
    EXPECT_EQ(IndexPromptText({L"#1", L"#2"}), L"Specify index(es) #1, #2");
}

TEST(WatchInstanceBar, FillInstancesCases)
{
    // MAIN.B2 is there twice on purpose, to tell the first match at 1 from the last at 2.
    const std::vector<std::wstring> paths = {L"MAIN.B1", L"MAIN.B2", L"MAIN.B2"};
    struct Case {
        const char* why;
        bool block, show;
        // Null when the block has no instances.
        const std::vector<std::wstring>* instances;
        const wchar_t* current;
        bool shown;
        int selected;
        // Tells whether the caller has to store the path. An unknown path selects nothing but is
        // left as it is, while leaving the mode or showing a program stores an empty one.
        bool setPath;
        const wchar_t* path;
    } cases[] = {
        {"leaving local watch mode clears the path", true, false, &paths, L"MAIN.B1", false, -1, true, L""},
        {"a program shows no bar", false, true, &paths, L"", false, -1, true, L""},
        {"a block without instances hides the bar", true, true, nullptr, L"X", false, -1, false, L""},
        {"an empty path takes the first instance", true, true, &paths, L"", true, 0, true, L"MAIN.B1"},
        {"the current path is selected (the last of equals)", true, true, &paths, L"MAIN.B2", true, 2, false, L""},
        {"an unknown path selects nothing", true, true, &paths, L"OTHER", true, -1, false, L""},
    };
    for (const Case& c : cases) {
        const InstanceChoice choice = ChooseInstance(c.block, c.show, c.instances, c.current);
        EXPECT_EQ(choice.shown, c.shown) << c.why;
        EXPECT_EQ(choice.selected, c.selected) << c.why;
        EXPECT_EQ(choice.setPath, c.setPath) << c.why;
        // Stays empty when nothing is to be stored, even if a row was selected.
        EXPECT_EQ(choice.path, c.path) << c.why;
    }
}
