// The colouring languages of IL, ST and declarations as tables of lines: the cookie carried in and out and
// the colour blocks written ("pos:colour" with "/21" for the highlight background), and the smart highlight.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QeTranslator/PlcObject.h"
#include "TestView.h"
#include "text/core/SourceLanguages.h"

namespace {
struct Parsed {
    unsigned cookie;
    std::string blocks;
};

Parsed Parse(CLanguage& language, unsigned cookie, const std::wstring& line)
{
    TEXTBLOCK blocks[256];
    int count = 0;
    Parsed out;
    out.cookie = language.ParseLine(cookie, 0, line, blocks, count);
    for (int i = 0; i < count; ++i) {
        if (!out.blocks.empty())
            out.blocks += ' ';
        out.blocks += std::to_string(blocks[i].m_nCharPos) + ":" + std::to_string(blocks[i].m_nColorIndex);
        if (blocks[i].m_nBgColorIndex != 1)
            out.blocks += "/" + std::to_string(blocks[i].m_nBgColorIndex);
    }
    // Without a block array the cookie is the same.
    int none = 0;
    EXPECT_EQ(language.ParseLine(cookie, 0, line, nullptr, none), out.cookie) << "no-array cookie of " << line.size();
    EXPECT_EQ(none, 0);
    return out;
}

struct Case {
    const char* lang; // "ST", "IL", "VAR"
    unsigned cookieIn;
    const wchar_t* line;
    unsigned cookieOut;
    const char* blocks;
};

std::unique_ptr<CLanguage> Make(const std::string& lang, bool wait = false)
{
    if (lang == "IL")
        return std::make_unique<CILLanguage>();
    if (lang == "VAR")
        return std::make_unique<CIECVarLanguage>();
    auto st = std::make_unique<CSTLanguage>();
    st->SetWaitExtension(wait);
    return st;
}

class CaseRule {
public:
    explicit CaseRule(bool sensitive) : m_old(CPlcObject::GetCaseSensitivity())
    {
        CPlcObject::SetCaseSensitivity(sensitive);
    }
    ~CaseRule() { CPlcObject::SetCaseSensitivity(m_old); }

private:
    bool m_old;
};
} // namespace

TEST(SourceLanguages, ParseLineTable)
{
    CaseRule rule(false);
    const Case cases[] = {
        // Comments carried across lines, and across empty lines (ST keeps 0x07, IL 0x02).
        {"ST", 0, L"x := 1; (* open", 0x01, "0:2 1:2 5:10 6:2 8:9"},
        {"ST", 0x01, L"still *) IF", 0, "0:9 8:2 9:8"},
        {"ST", 0x01, L"", 0x01, ""},
        {"ST", 0x02, L"", 0x02, ""},
        {"ST", 0x04, L"", 0x04, ""},
        {"ST", 0x0F, L"", 0x07, ""},
        {"IL", 0x02, L"", 0x02, ""},
        {"IL", 0x01, L"", 0, ""},
        {"ST", 0, L"/* a", 0x02, "0:2 0:9"},
        // "(*)" opens and closes at once.
        {"ST", 0, L"(*)x", 0, "0:2 0:9 3:2"},
        // "//": to the line end; with a trailing backslash it runs on.
        {"ST", 0, L"a // c", 0, "0:2 1:2 2:9"},
        {"ST", 0, L"a // c\\", 0x04, "0:2 1:2 2:9"},
        {"ST", 0x04, L"IF x", 0, "0:9"},
        // IL knows neither "//" nor "/*".
        {"IL", 0, L"LD a // b", 0, "0:2 0:8 2:2 4:2"},
        // "#" lines: at the start, after a string, after a closed comment, with a comment inside.
        {"ST", 0, L"  #define X", 0, "0:2 2:13"},
        {"ST", 0, L"'s'  #x", 0, "0:2 0:12 3:2 5:13"},
        {"ST", 0x01, L"c *) #x", 0, "0:9 4:2 5:13"},
        {"ST", 0, L"#a (* c *) b", 0, "0:2 0:13 3:9 10:13"},
        {"ST", 0, L"a #x", 0, "0:2 1:2"},
        // An escaped quote does not close the string; a string runs on only across a backslash.
        {"ST", 0, L"\"a\\\"b\" c", 0, "0:2 0:12 6:2"},
        {"ST", 0, L"\"abc", 0, "0:2 0:12"},
        {"ST", 0, L"\"abc\\", 0x10, "0:2 0:12"},
        // IF followed by a quote is not coloured.
        {"ST", 0, L"IF'x' THEN", 0, "0:2 2:12 5:2 5:2 6:8"},
        // Numbers: 1.5, 16#FF, 0x1F per language.
        {"ST", 0, L"1.5", 0, "0:2 0:10 1:2 2:10"},
        {"IL", 0, L"1.5", 0, "0:2 0:10"},
        {"ST", 0, L"16#FF", 0, "0:2 0:10 2:2"},
        {"IL", 0, L"16#FF", 0, "0:2 0:10 2:2"},
        {"ST", 0, L"0x1F", 0, "0:2"},
        {"IL", 0, L"0x1F", 0, "0:2 0:10"},
        {"IL", 0, L"0x", 0, "0:2"},
        // Keywords (case-insensitive compiler), compiler keywords of kind 4 and 3.
        {"ST", 0, L"if x then", 0, "0:2 0:8 2:2 4:2 5:8"},
        {"IL", 0, L"ld a", 0, "0:2 0:8 2:2"},
        {"ST", 0, L"VAR AT", 0, "0:2 0:15 3:2 4:15"},
        // Declaration keywords in any case, with one leading "@"; no ST keyword there.
        {"VAR", 0, L"x : int; y : @Bool; IF", 0, "0:2 1:2 4:15 7:2 10:2 13:15 18:2"},
        {"VAR", 0, L"@@INT @", 0, "0:2 5:2"},
    };
    for (const Case& c : cases) {
        auto language = Make(c.lang);
        const Parsed got = Parse(*language, c.cookieIn, c.line);
        EXPECT_EQ(got.cookie, c.cookieOut) << c.lang << " \"" << std::string(c.line, c.line + wcslen(c.line)) << "\"";
        EXPECT_EQ(got.blocks, c.blocks) << c.lang << " \"" << std::string(c.line, c.line + wcslen(c.line)) << "\"";
    }
}

TEST(SourceLanguages, CaseRuleAndWaitExtension)
{
    {
        CaseRule rule(true);
        CSTLanguage st;
        EXPECT_TRUE(st.IsKeyword(L"IF"));
        EXPECT_FALSE(st.IsKeyword(L"if"));
        CIECVarLanguage decl;
        EXPECT_TRUE(decl.IsReservedWord(L"int"));
        EXPECT_TRUE(decl.IsReservedWord(L"@Int"));
    }
    CaseRule rule(false);
    EXPECT_TRUE(CSTLanguage().IsKeyword(L"if"));
    EXPECT_EQ(Parse(*Make("ST"), 0, L"WAITING").blocks, "0:2");
    EXPECT_EQ(Parse(*Make("ST", true), 0, L"WAITING").blocks, "0:2 0:8");
}

TEST(SourceLanguages, SmartHighlight)
{
    CaseRule rule(false);
    ViewFixture f(L"IF x THEN y := 10; END_IF\nx := x + 10; abc\nLD a.b\nVAR x : INT; y : INT");
    struct Row {
        const char* lang;
        CTextPosition start, end;
        bool changed;
        unsigned char flag;
    };
    CSTLanguage st;
    st.SetOwnerView(&f.view);
    unsigned char flag = 9;
    // IF: a keyword sets no highlight.
    EXPECT_FALSE(st.UpdateSmartHighlight(0, 0, 2, 0, flag));
    EXPECT_EQ(flag, 0);
    // One letter inside a longer word: none.
    EXPECT_FALSE(st.UpdateSmartHighlight(14, 1, 15, 1, flag));
    // Two lines: none.
    EXPECT_FALSE(st.UpdateSmartHighlight(0, 0, 2, 1, flag));
    // x: set; other x are painted 20 on 21.
    EXPECT_TRUE(st.UpdateSmartHighlight(3, 0, 4, 0, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Parse(st, 0, L"x := x + 1").blocks, "0:2 0:20/21 1:2 5:20/21 6:2 9:10");
    // 10 (selected backwards): numbers equal to it on the highlight background.
    EXPECT_TRUE(st.UpdateSmartHighlight(17, 0, 15, 0, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Parse(st, 0, L"a := 10 + 1").blocks, "0:2 1:2 5:10/21 7:2 10:10");
    // IL: a dotted name sets none, 10 and INT-like names do.
    CILLanguage il;
    il.SetOwnerView(&f.view);
    EXPECT_FALSE(il.UpdateSmartHighlight(3, 2, 6, 2, flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(il.UpdateSmartHighlight(9, 1, 11, 1, flag));
    EXPECT_EQ(flag, 1);
    // Declarations: INT is highlighted, also as the last word of a line.
    CIECVarLanguage decl;
    decl.SetOwnerView(&f.view);
    EXPECT_TRUE(decl.UpdateSmartHighlight(8, 3, 11, 3, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Parse(decl, 0, L"y : INT").blocks, "0:2 1:2 4:15/21");
}
