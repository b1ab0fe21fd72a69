/*
 * These tests configure a CParser through its constructor, setters or a preset, call Parse on a
 * text, and then compare the resulting tokens. A token carries its text, its place in the source
 * (start, end, line, column), a keyword index and flags for separators and quoted text. The set-up
 * has to come before Parse, and one parser may be used for several texts, each Parse replacing the
 * tokens and the error position of the last one. Expected lines, columns and offsets count from
 * zero.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QeTest/TempFolder.h"
#include "QeSyntax/Parser.h"

namespace {
// Flattens the tokens to their texts so that a whole parse can be compared in one expectation.
// Flags and positions are lost here, so tests that need them index the parser directly.
std::vector<std::wstring> Texts(const CParser& parser)
{
    std::vector<std::wstring> texts;
    for (const CParserToken& token : parser.GetTokens())
        texts.push_back(token.text);
    return texts;
}

// The code generator's expression tokenizer.
void SetUpGeneratorTokenizer(CParser& parser)
{
    parser.SetCharSettings(L'"', L'\\', L'\'');
    parser.SetOptions(true, true);
    // Characters set here divide words and leave no token behind, whereas the strings given to
    // AddTokSep come out as tokens themselves. That is why the blank-only text below expects an
    // empty list.
    parser.SetSeps(L"\n\r \t");
    for (const wchar_t* sep : {L"..", L",", L";", L"**", L"*", L"/", L"-", L"+", L"&", L":=", L"<>", L">=",
                               L"<=", L":", L"=", L"<",  L">", L"(", L")", L"[", L"]", L"?",  L"@"})
        parser.AddTokSep(sep);
    parser.AddComm(L"(*", L"*)");
    parser.AddComm(L"/*", L"*/");
    parser.AddComm(L"//", L"\n");
}

// The longest separator that fits has to win: "a<=b**2" gives "<=" and "**", not "<", "=" and two
// "*". A "-" or "." inside a number does not split it, so "1.5E-3" is one token, yet ".." in
// "1..10" still does.
TEST(Parser, SplitsByLongestSeparatorAndDropsComments)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> tokens;
    };
    const Case cases[] = {
        {L"a<=b**2", {L"a", L"<=", L"b", L"**", L"2"}},
        {L"x:=y*z", {L"x", L":=", L"y", L"*", L"z"}},
        {L"a<>b >= c<d", {L"a", L"<>", L"b", L">=", L"c", L"<", L"d"}},
        {L"arr[1..10]", {L"arr", L"[", L"1", L"..", L"10", L"]"}},
        {L"a (* note *) b /* x\n y */ c // rest\nd", {L"a", L"b", L"c", L"d"}},
        {L"f(a,b);", {L"f", L"(", L"a", L",", L"b", L")", L";"}},
        {L"x := 1.5E-3 - y", {L"x", L":=", L"1.5E-3", L"-", L"y"}},
        {L"k := 16#FF + 2#1010", {L"k", L":=", L"16#FF", L"+", L"2#1010"}},
        {L"t := T#-2s", {L"t", L":=", L"T#-2s"}},
        {L"e-1", {L"e", L"-", L"1"}}, // only numbers keep an exponent sign
        {L"", {}},
        {L"  \t\n ", {}},
    };
    // One parser serves all cases, so the two empty results at the end also show that the tokens
    // of the case before are gone.
    CParser parser(nullptr, 0, L'\'', L'\\');
    SetUpGeneratorTokenizer(parser);
    for (const Case& c : cases) {
        // The pointer difference gives the case index, which works only because c is a reference
        // into the array and not a copy.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(parser.Parse(c.text));
        EXPECT_EQ(Texts(parser), c.tokens);
    }
    // The same separators added in another order split alike.
    CParser reordered;
    // "*" and "<" go in ahead of "**" and "<=" here, so a parser that took the first separator
    // that fits would split both wrongly.
    for (const wchar_t* sep : {L"*", L"<", L"=", L"<=", L"**"})
        reordered.AddTokSep(sep);
    ASSERT_TRUE(reordered.Parse(L"a<=b**2"));
    EXPECT_EQ(Texts(reordered), (std::vector<std::wstring>{L"a", L"<=", L"b", L"**", L"2"}));
    EXPECT_TRUE(reordered[1].isSep);
    EXPECT_FALSE(reordered[0].isSep);
}

TEST(Parser, QuotedTextIsOneTokenWithItsQuotes)
{
    CParser parser(nullptr, 0, L'\'', L'\\');
    SetUpGeneratorTokenizer(parser); // quote ", escape \, second quote '
    // The raw literal hands the backslashes to the parser unchanged. The comma and the comment
    // marks stand inside quotes and must not split or drop anything, and the token keeps its
    // quotes and escapes exactly as written.
    ASSERT_TRUE(parser.Parse(LR"x(s := "a \"b\", (* c *)" + 'it\'s';)x"));
    EXPECT_EQ(Texts(parser),
              (std::vector<std::wstring>{L"s", L":=", LR"x("a \"b\", (* c *)")x", L"+", LR"x('it\'s')x", L";"}));
    EXPECT_TRUE(parser[2].isQuoted);
    EXPECT_FALSE(parser[2].unclosed);

    // A quote that the line end cuts off ends there; the next line is read normally.
    ASSERT_TRUE(parser.Parse(L"A = \"open\nB = 'x'"));
    EXPECT_EQ(Texts(parser), (std::vector<std::wstring>{L"A", L"=", L"\"open", L"B", L"=", L"'x'"}));
    EXPECT_TRUE(parser[2].unclosed);
    EXPECT_EQ(parser[3].line, 1);

    // Without a quote character quotes are ordinary characters.
    CParser plain;
    plain.AddTokSep(L",");
    ASSERT_TRUE(plain.Parse(L"\"a,b\""));
    EXPECT_EQ(Texts(plain), (std::vector<std::wstring>{L"\"a", L",", L"b\""}));
}

TEST(Parser, PositionsOfADesignatorForAnEditor)
{
    CParser parser(nullptr, 0, L'\'', L'\\');
    parser.CreateSTtokenizer();
    const std::wstring text = L"y := 0;\n  x := a.b[i].c^ + @p;";
    ASSERT_TRUE(parser.Parse(text));
    struct Expected {
        const wchar_t* text;
        int line;
        int column;
    };
    // This preset keeps member access together: "a.b" is one token, and after the index ".c^" is
    // one as well, as is "@p". The brackets still split.
    const Expected expected[] = {{L"y", 0, 0},    {L":=", 0, 2},  {L"0", 0, 5},   {L";", 0, 6},  {L"x", 1, 2},
                                 {L":=", 1, 4},   {L"a.b", 1, 7}, {L"[", 1, 10},  {L"i", 1, 11}, {L"]", 1, 12},
                                 {L".c^", 1, 13}, {L"+", 1, 17},  {L"@p", 1, 19}, {L";", 1, 21}};
    // A fatal check, because the loop uses the parser's token count to index expected and would
    // run past it if there were more tokens.
    ASSERT_EQ(parser.GetSize(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < parser.GetSize(); ++i) {
        const CParserToken& token = parser[i];
        SCOPED_TRACE(testing::Message() << "token " << i);
        EXPECT_EQ(token.text, expected[i].text);
        EXPECT_EQ(token.line, expected[i].line);
        EXPECT_EQ(token.column, expected[i].column);
        // start and end address the token's own characters in the parsed text.
        EXPECT_EQ(text.substr(token.start, token.Length()), token.text);
        EXPECT_EQ(token.Last(), token.end - 1);
    }
    // The token under a caret position, and none between tokens.
    EXPECT_EQ(parser.FindTokenAt(static_cast<int>(text.find(L"a.b")) + 2), 6);
    // Offset 1 is the blank between "y" and ":=". The text's size, checked next, lies just past
    // the final ";", whose end is exclusive, so no token is found there either.
    EXPECT_EQ(parser.FindTokenAt(1), -1);
    EXPECT_EQ(parser.FindTokenAt(static_cast<int>(text.size())), -1);
}

TEST(Parser, UnbalancedCommentFails)
{
    CParser parser(nullptr, 0, L'\'', L'\\');
    parser.CreateSTtokenizer();
    EXPECT_FALSE(parser.Parse(L"a := 1;\n(* not closed"));
    // The error points at the opening mark of the comment, not at the end of the text where the
    // search for "*)" gave up: "a := 1;" and the line feed fill offsets 0 to 7.
    EXPECT_EQ(parser.GetErrorPos(), 8);
    EXPECT_EQ(parser.GetErrorLine(), 1);
    EXPECT_EQ(Texts(parser), (std::vector<std::wstring>{L"a", L":=", L"1", L";"})) << "tokens before it stay";
    EXPECT_FALSE(parser.Parse(L"x /* y"));
    // Comment marks inside quoted text and a line comment at the end of the text are fine.
    EXPECT_TRUE(parser.Parse(L"s := '(* no comment'; // last"));
    EXPECT_EQ(parser.GetSize(), 4);
    // A successful parse clears the error position that the failed ones before it had set.
    EXPECT_EQ(parser.GetErrorPos(), -1);
}

TEST(Parser, LineCommentKeepsTheLineFeedToken)
{
    // A line-oriented set-up: ";" comments, line feeds as tokens.
    CParser parser(nullptr, 0, L'\'', L'\\');
    parser.SetCharSettings(L'"', 0, 0);
    parser.SetSeps(L" \t");
    parser.AddTokSep(L",");
    parser.AddTokSep(L"\n");
    // With a null end mark the comment stops before the line feed, so "; head" disappears but its
    // "\n" token stays. A grammar that ends statements at the line feed depends on this.
    parser.AddComm(L";", nullptr);
    ASSERT_TRUE(parser.Parse(L"; head\nKEY = \"a b\" ; note\n\nX = 1"));
    EXPECT_EQ(Texts(parser),
              (std::vector<std::wstring>{L"\n", L"KEY", L"=", L"\"a b\"", L"\n", L"\n", L"X", L"=", L"1"}));
    EXPECT_EQ(parser[1].line, 1);
    EXPECT_EQ(parser[6].line, 3);
}

TEST(Parser, KeywordsAndPresets)
{
    const std::vector<std::wstring> keywords{L"IF", L"THEN", L"END_IF"};
    CParser parser(nullptr, 0, L'\'', L'\\', &keywords);
    parser.CreateSTtokenizer();
    ASSERT_TRUE(parser.Parse(L"IF a THEN b := 1; end_if"));
    // The keyword field is the index into the list given to the constructor, or -1 for any other
    // word.
    EXPECT_EQ(parser[0].keyword, 0);
    EXPECT_EQ(parser[1].keyword, -1);
    EXPECT_EQ(parser[2].keyword, 1);
    EXPECT_EQ(parser[7].keyword, -1) << "case matters unless ignore case is on";
    parser.SetIgnoreCase(true);
    ASSERT_TRUE(parser.Parse(L"end_if"));
    EXPECT_EQ(parser[0].keyword, 2);

    // IL: labels and calls; "." stays in words.
    parser.CreateILtokenizer();
    // The preset replaces the ST one on the same parser. "inst(" now splits at the parenthesis
    // while "a.b" remains a single word.
    ASSERT_TRUE(parser.Parse(L"lbl: LD a.b (* c *)\n CAL inst(x := 1)"));
    EXPECT_EQ(Texts(parser),
              (std::vector<std::wstring>{L"lbl", L":", L"LD", L"a.b", L"CAL", L"inst", L"(", L"x", L":=", L"1", L")"}));
    // Declarations: pragmas are tokens, locations stay whole.
    parser.CreateIecDeclarationTokenizer();
    ASSERT_TRUE(parser.Parse(L"v AT %IX0.1 : BOOL := TRUE; {attribute}"));
    EXPECT_EQ(Texts(parser), (std::vector<std::wstring>{L"v", L"AT", L"%IX0.1", L":", L"BOOL", L":=", L"TRUE", L";",
                                                        L"{", L"attribute", L"}"}));
}

TEST(Parser, IecStringsInThePresets)
{
    // Built as every caller builds it (escape backslash); the preset switches to the IEC escape "$".
    CParser parser(nullptr, 0, L'\'', L'\\');
    parser.CreateSTtokenizer();
    // "$'" does not close the first string. In the second one the backslash is an ordinary
    // character, so the quote after it closes the string; as an escape it would have carried the
    // string on past the ";".
    ASSERT_TRUE(parser.Parse(L"s := 'It$'s'; p := 'C:\\temp\\'; y := 1;"));
    EXPECT_EQ(Texts(parser), (std::vector<std::wstring>{L"s", L":=", L"'It$'s'", L";", L"p", L":=", L"'C:\\temp\\'",
                                                        L";", L"y", L":=", L"1", L";"}));
    EXPECT_EQ(parser.GetEscapeChar(), L'$');
    EXPECT_EQ(parser.GetQuoteChar(), L'\'');
}

TEST(Parser, SeparatorsBeyondAsciiAndKeywordFiles)
{
    // A link text split at ":", "^", "#" and the section sign.
    CParser link(nullptr, 0, L'\'', L'\\');
    for (const wchar_t* sep : {L":", L"^", L"#", L"\u00A7"})
        link.AddTokSep(sep);
    ASSERT_TRUE(link.Parse(L"main\u00A7Zähler:12^x"));
    EXPECT_EQ(Texts(link), (std::vector<std::wstring>{L"main", L"\u00A7", L"Zähler", L":", L"12", L"^", L"x"}));
    // "main" takes offsets 0 to 3 and the section sign offset 4, so the offsets count wide
    // characters and not encoded bytes.
    EXPECT_EQ(link[2].start, 5);

    TempFolder temp;
    // The file mixes a comment, an empty line, CR LF line ends and padding blanks. None of them
    // may reach the list or use up an index, so END_VAR is keyword 1.
    temp.Write("keywords.txt", "; reserved words\r\nVAR\r\n\r\n  END_VAR  \r\n");
    const auto path = temp.path() / "keywords.txt";
    CParser parser;
    ASSERT_TRUE(parser.LoadKeywordFile(path.wstring()));
    // With the file gone, the next checks show that the keywords are held in memory, and the
    // second load has to fail.
    std::filesystem::remove(path);
    EXPECT_EQ(parser.GetKeywords(), (std::vector<std::wstring>{L"VAR", L"END_VAR"}));
    EXPECT_EQ(parser.FindKeyword(L"END_VAR"), 1);
    EXPECT_EQ(parser.FindKeyword(L"var"), -1);
    EXPECT_FALSE(parser.LoadKeywordFile(path.wstring()));
}

TEST(Parser, TokensAreReusedAcrossParses)
{
    CParser parser;
    parser.AddTokSep(L",");
    ASSERT_TRUE(parser.Parse(L"alpha, beta, gamma"));
    ASSERT_EQ(parser.GetSize(), 5);
    ASSERT_TRUE(parser.Parse(L"x"));
    // After five tokens a single one must remain, both in GetSize and in the container from
    // GetTokens, with nothing left over from the longer text.
    ASSERT_EQ(parser.GetSize(), 1);
    EXPECT_EQ(parser[0].text, L"x");
    EXPECT_EQ(parser.GetTokens().size(), 1u);
}
} // namespace
