// Font styles and expressions: languages of the styles, font use, validation order of expressions, their
// references and generated assignment, and the document elements of both.
#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageErrors.h"

namespace {

class StylesExpressionsTest : public ::testing::Test {
protected:
    // The version is static state of CPageCode, shared by all documents, so it is set before each
    // test and does not depend on what ran earlier.
    StylesExpressionsTest() { CPageCode::SetVersion(CurrentFileVersion); }
    // Puts the given sections into a PRJ_RESOURCES root, so that a test spells out only the part
    // it is about.
    std::string Document(const std::string& children)
    {
        return "<PRJ_RESOURCES version=\"20181002\">" + children + "</PRJ_RESOURCES>";
    }
};

TEST_F(StylesExpressionsTest, FontStylesShareTheLanguagesOfTheFirst)
{
    CFontStylesManager styles;
    CFontStyle* first = styles.AddItem(L"Title", L"Arial12");
    EXPECT_TRUE(first->GetAllFonts().empty()) << "an empty manager gives no language entries";
    // Setting a font for a language the style does not have adds the language. An empty font still
    // makes an entry, as the second style shows.
    first->SetFontForLang(2, L"Greek12");
    first->SetFontForLang(1, L"");
    CFontStyle* second = styles.AddItem(L"Body", L"Small");
    // The new style takes over the language ids 1 and 2 but not the fonts: Greek12 stays with the
    // first style, and both entries are empty.
    EXPECT_EQ(second->GetAllFonts(), (CFontStyle::FontMap{{1, L""}, {2, L""}}));
    // A name already taken gives no style and adds nothing, so the list still holds two and index
    // 2 is past its end.
    EXPECT_EQ(styles.AddItem(L"Title", L"x"), nullptr);
    EXPECT_EQ(styles.GetItem(std::size_t(2)), nullptr);
    EXPECT_EQ(first->GetFontForLang(7), L"") << "the default font is not substituted";

    std::vector<CFontStyle*> users;
    EXPECT_TRUE(styles.IsFontUsed(L"Arial12")) << "a default font counts";
    // Font names are compared with their case.
    EXPECT_FALSE(styles.IsFontUsed(L"arial12"));
    EXPECT_TRUE(styles.IsFontUsed(L"Greek12", &users));
    EXPECT_EQ(users, std::vector<CFontStyle*>{first});
    // The array still holds the style found by the call before. The answer depends on the array
    // being filled, so a caller asking about one font has to pass an empty one.
    EXPECT_TRUE(styles.IsFontUsed(L"Nothing", &users)) << "an array holding a style answers true";

    styles.AddLanguage(5);
    styles.RemoveLanguage(2);
    // The ids are appended to what the vector holds: 9 stays in front, followed by 1 and the added
    // 5, while 2 was removed.
    std::vector<std::int32_t> languages{9};
    styles.GetUsedLanguages(languages);
    EXPECT_EQ(languages, (std::vector<std::int32_t>{9, 1, 5}));
    EXPECT_TRUE(styles.DeleteItem(0));
    // Deleting the first style moved the other to index 0, so index 1 no longer exists and the
    // call answers false.
    EXPECT_FALSE(styles.DeleteItem(1));
}

TEST_F(StylesExpressionsTest, FontStylesInTheDocument)
{
    CPageCode code;
    ASSERT_TRUE(ReadProject(code,
                            Document("<FONTSTYLES><FONTSTYLE id=\"Title\" defaultFont=\"Arial12\"><LANG id=\"2\">B"
                                     "</LANG><LANG id=\"1\">A</LANG><LANG id=\"2\">C</LANG></FONTSTYLE>"
                                     "<FONTSTYLE id=\"Title\" defaultFont=\"Other\"/><FONTSTYLE id=\"Plain\"/>"
                                     "</FONTSTYLES>"),
                            nullptr));
    ASSERT_EQ(code.m_fontStyles.GetCount(), 2u);
    const CFontStyle* title = code.m_fontStyles.GetItem(L"Title");
    EXPECT_EQ(title->GetDefaultFont(), L"Arial12") << "the first of two styles of one name stays";
    // Inside a style the last entry of a language wins, the reverse of the rule for style names:
    // language 2 was B and becomes C.
    EXPECT_EQ(title->GetAllFonts(), (CFontStyle::FontMap{{1, L"A"}, {2, L"C"}}));
    const std::string text = WriteProject(code, nullptr);
    // Languages are written in ascending id, although the document that was read had 2 before 1.
    EXPECT_NE(text.find("<FONTSTYLE id=\"Title\" defaultFont=\"Arial12\">\n\t\t\t<LANG id=\"1\">A</LANG>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<FONTSTYLE id=\"Plain\" defaultFont=\"\"></FONTSTYLE>"), std::string::npos)
        << "a style without fonts has no LANG";

    CPageCode damaged;
    CPageErrors errors;
    // A language id that is not a number fails the whole read and leaves an entry in the error
    // list; the style is not just skipped.
    EXPECT_FALSE(ReadProject(damaged,
                             Document("<FONTSTYLES><FONTSTYLE id=\"T\"><LANG id=\"x\">A</LANG></FONTSTYLE>"
                                      "</FONTSTYLES>"),
                             nullptr, &errors));
    EXPECT_GT(errors.GetCount(), 0u);
}

TEST_F(StylesExpressionsTest, ExpressionValidationAndReferences)
{
    struct Case {
        CExpression expression;
        int code;
    };
    // With both id and value empty the answer is 2816, so the id is tested before the value. A
    // keyword such as IF is as bad an id as one with a space or a leading digit. The type must be
    // BOOL in capitals: bool gives 2820, a missing type 2819.
    const Case cases[] = {
        {{L"Level_OK", L"Tank > 50", L"BOOL"}, 0},
        {{L"", L"", L"BOOL"}, 2816},
        {{L"1abc", L"x", L"BOOL"}, 2817},
        {{L"IF", L"x", L"BOOL"}, 2817},
        {{L"a b", L"x", L"BOOL"}, 2817},
        {{L"Ok", L"", L"BOOL"}, 2818},
        {{L"Ok", L"x", L""}, 2819},
        {{L"Ok", L"x", L"INT"}, 2820},
        {{L"Ok", L"x", L"bool"}, 2820},
    };
    for (const Case& c : cases) {
        int code = 0;
        EXPECT_EQ(c.expression.Validate(code), c.code == 0) << qe::xml::ToUtf8(c.expression.GetId());
        EXPECT_EQ(code, c.code) << qe::xml::ToUtf8(c.expression.GetId());
    }
    EXPECT_EQ(CExpression(L"Level", L"Tank > 50", L"BOOL").GenerateAssignmentST(), L"$$varExpr_Level := Tank > 50;");

    // A null id marks a text that is no reference. The prefix needs its colon and its capitals,
    // but the id after it may be empty.
    const std::pair<const wchar_t*, const wchar_t*> references[] = {
        {L"EXPR:Level_OK", L"Level_OK"},
        {L"EXPR:", L""},
        {L"expr:Level", nullptr},
        {L"EXPR", nullptr},
        {L"Tank", nullptr},
    };
    for (const auto& [text, id] : references) {
        EXPECT_EQ(CExpression::IsExpressionString(text), id != nullptr) << qe::xml::ToUtf8(text);
        // A text that is no reference gives an empty id, the same as a bare prefix, so only
        // IsExpressionString tells the two apart.
        EXPECT_EQ(CExpression::GetExpressionId(text), id ? id : L"");
    }
    EXPECT_EQ(CExpression::SetExpressionString(L"Level"), L"EXPR:Level");
}

TEST_F(StylesExpressionsTest, ExpressionsInTheDocument)
{
    CPageCode code;
    // The section is written even when there are no expressions.
    EXPECT_NE(WriteProject(code, nullptr).find("<EXPRESSIONS></EXPRESSIONS>"), std::string::npos);
    ASSERT_TRUE(ReadProject(code,
                            Document("<EXPRESSIONS><EXPRESSION id=\"A\" type=\"BOOL\">x &gt; 1</EXPRESSION>"
                                     "<EXPRESSION id=\"A\" type=\"BOOL\">dropped</EXPRESSION>"
                                     "<EXPRESSION>y</EXPRESSION></EXPRESSIONS>"),
                            nullptr));
    // The second A is dropped and the first keeps its value. The expression without id or type is
    // accepted, so validity is left to Validate and not checked on reading.
    ASSERT_EQ(code.m_expressions.GetCount(), 2u);
    EXPECT_EQ(code.m_expressions.GetItem(L"A")->GetValue(), L"x > 1");
    EXPECT_EQ(code.m_expressions.GetItem(std::size_t(1))->GetId(), L"");
    EXPECT_EQ(code.m_expressions.GetItem(std::size_t(2)), nullptr);
    EXPECT_NE(WriteProject(code, nullptr).find("<EXPRESSION id=\"A\" type=\"BOOL\">x &gt; 1</EXPRESSION>"),
              std::string::npos);
}

} // namespace
