// The generator's frame: configuration of the target-specific objects, the generated globals, the
// tokenizer procedures pass through, and destruction in every state.
#include <functional>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiCodegen/ColorsetMng.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiTest/HmiFakes.h"

using namespace gentest;

namespace {

// Keeps the colour set managers' class-wide translation table and puts it back.
struct TranslationTableGuard {
    // Remembers the enabled flag but not the table itself; the destructor installs an empty table
    // and then puts the flag back.
    TranslationTableGuard() : enabled(CColorsetMng::IsTranslationTableEnabled()) {}
    ~TranslationTableGuard()
    {
        CColorsetMng::SetColorTranlationTable({});
        CColorsetMng::EnableTranslationTable(enabled);
    }
    bool enabled;
};

} // namespace

TEST(GeneratorFrame, ConfigurationOfTheTargetObjects)
{
    // Declared before the first ASSERT, because a failing ASSERT returns from the test and the
    // destructor must still reset the class-wide state for later tests.
    TranslationTableGuard guard;
    // The target definition's records give the translation table as the page manager fills it.
    FakeTargetRecords target;
    // Records 103 and 105 pair up through their second number: both have a 1, which gives 0x123456
    // -> 0x00FF00. Record 103 with number 2 has no 105 partner and so adds no entry.
    target.records = {{103, 1, L"0x123456"}, {105, 1, L"0x00FF00"}, {103, 2, L"7"}};
    std::map<std::uint32_t, std::uint32_t> table;
    ASSERT_TRUE(target.GetColorTranslationTable(table));
    ASSERT_EQ(table, (std::map<std::uint32_t, std::uint32_t>{{0x123456, 0x00FF00}}));
    CColorsetMng::SetColorTranlationTable(table);

    struct Case {
        const char* what;
        std::function<bool(CPlcCodeGenerator&)> call;
        bool result;
        std::vector<std::string> errors;
    };
    // The cases pass these vectors by address and the palette is translated in place, so they live
    // outside the loop and are compared after it.
    std::vector<std::uint32_t> empty;
    // The first colour has an entry in the table, the second has none and must come through
    // unchanged.
    std::vector<std::uint32_t> translated{0x123456, 0x000001};
    std::vector<std::uint32_t> untranslated{0x123456, 0x000001};
    const std::map<std::wstring, CPageObjFont*> fonts;
    const std::map<std::wstring, CPageObjBitmap*> bitmaps;
    const std::vector<Case> cases = {
        {"palette of 0 entries", [&](auto& g) { return g.AssignColorCodes(&empty, L"RGB"); }, true, {}},
        {"RGB, translation on",
         [&](auto& g) {
             CColorsetMng::EnableTranslationTable(true);
             return g.AssignColorCodes(&translated, L"RGB");
         },
         true, {}},
        {"RGB, translation off",
         [&](auto& g) {
             // The table stays installed, so this case shows that the flag alone decides. The flag
             // also stays off for the cases that follow.
             CColorsetMng::EnableTranslationTable(false);
             return g.AssignColorCodes(&untranslated, L"RGB");
         },
         true, {}},
        {"V2329 colour set", [&](auto& g) { return g.AssignColorCodes(&empty, L"CMYK"); }, false, {"V2329 CMYK"}},
        {"V2329 bitmap colour set", [&](auto& g) { return g.AssignBmpColorMng(L"HSV"); }, false, {"V2329 HSV"}},
        {"V2330 font format", [&](auto& g) { return g.AssignFontInfo(L"XX", &fonts); }, false, {"V2330 XX"}},
        {"V2331 bitmap format",
         [&](auto& g) { return g.AssignBmpColorMng(L"RGB_16") && g.AssignBmpInfo(L"JPEG", &bitmaps); }, false,
         {"V2331 JPEG"}},
        {"bitmap coder without a colour set", [&](auto& g) { return g.AssignBmpInfo(L"", &bitmaps); }, false, {}},
        {"known names", [&](auto& g) {
             // The colour set must be assigned before the bitmap coder: the case above, without
             // one, returns false and records no error. The && keeps that order and stops at the
             // first failure.
             return g.AssignFontInfo(L"HH", &fonts) && g.AssignBmpColorMng(L"RGB_16") && g.AssignBmpInfo(L"", &bitmaps);
         }, true, {}},
    };
    for (const Case& c : cases) {
        // A new project per case starts with an empty error list and a generator that has no
        // colour set left from the case before.
        Project project;
        EXPECT_EQ(c.call(project.Gen()), c.result) << c.what;
        EXPECT_EQ(project.Errors(), c.errors) << c.what;
    }
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(translated, (std::vector<std::uint32_t>{0x00FF00, 0x000001}));
    EXPECT_EQ(untranslated, (std::vector<std::uint32_t>{0x123456, 0x000001}));
}

TEST(GeneratorFrame, TargetRecordsAnswerAsTheTargetDefinition)
{
    FakeTargetRecords target;
    target.records = {{103, 0, L"0x00FF00"}, {103, 4, L"255"}, {101, 3, L"OpenPage"}, {100, 27, L"ESC"}};
    EXPECT_EQ(target.GetColorCode(0), 0x00FF00);
    EXPECT_EQ(target.GetColorCode(4), 255);
    // A number without a record gives -3, which cannot be mistaken for a colour code.
    EXPECT_EQ(target.GetColorCode(5), -3);
    EXPECT_EQ(target.GetActionID(L"OpenPage"), 3);
    // Action names are compared with their case, so this spelling finds nothing and gives -1.
    EXPECT_EQ(target.GetActionID(L"openpage"), -1);
    EXPECT_EQ(target.GetActionName(3), L"OpenPage");
    EXPECT_EQ(target.GetActionName(9), L"");
    EXPECT_EQ(target.GetKeyName(27), L"ESC");
    // Three colour, two action id, two action name and one key lookup make eight; the lookups that
    // found no record count too.
    EXPECT_EQ(target.asked.size(), 8u);
}

TEST(GeneratorFrame, GeneratedGlobalsAreFoundWithTheirSizes)
{
    Project project;
    CPlcCodeGenerator& g = project.Gen();
    // Sizes 0 and 1 both declare a plain variable; size 5 declares an array with the bounds 0..4.
    for (int size : {0, 1, 5})
        ASSERT_TRUE(g.AddGeneratedGlobalVar(L"gv" + std::to_wstring(size), L"UINT", size));
    for (int size : {0, 1, 5}) {
        // The lookup accepts a name with an index and finds the variable by the part before the
        // bracket, even where it is no array and [2] cannot apply.
        CPlcVar* var = g.FindVar(L"gv" + std::to_wstring(size) + L"[2]", nullptr, CPlcCodeGenerator::kVarGenerated, false);
        ASSERT_NE(var, nullptr) << size;
        EXPECT_EQ(var->IsArray(), size == 5) << size;
        EXPECT_EQ(var->GetDeclTypeString(), size == 5 ? L"ARRAY[0..4] OF UINT" : L"UINT") << size;
    }
    // With the generated kind masked out, the same variable must stay hidden from a search through
    // the other kinds.
    EXPECT_EQ(g.FindVar(L"gv5", nullptr, CPlcCodeGenerator::kVarAll & ~CPlcCodeGenerator::kVarGenerated, false),
              nullptr);
}

TEST(GeneratorFrame, TokenizerKeepsOperatorsLiteralsAndQuotedTextsWhole)
{
    CPlcCodeGenerator generator;
    CParser& parser = generator.GetTokenizer();
    struct Case {
        std::wstring text;
        std::vector<std::wstring> tokens;
    };
    // A minus belongs to the literal in 2.0E-1 and INT#-5 but is an operator between blanks. In a
    // quoted text $' does not end the text, while a backslash is an ordinary character, so 'C:\'
    // closes at its second quote. Comments leave no token.
    const std::vector<Case> cases = {
        {L"a:=b..c**d<>e", {L"a", L":=", L"b", L"..", L"c", L"**", L"d", L"<>", L"e"}},
        {L"p := ?x; q := @y;", {L"p", L":=", L"?", L"x", L";", L"q", L":=", L"@", L"y", L";"}},
        {L"x := 2.0E-1 + 16#FF - INT#-5;", {L"x", L":=", L"2.0E-1", L"+", L"16#FF", L"-", L"INT#-5", L";"}},
        {L"s := 'C:\\'; x := 1;", {L"s", L":=", L"'C:\\'", L";", L"x", L":=", L"1", L";"}},
        {L"s := 'It$'s'; x := 1;", {L"s", L":=", L"'It$'s'", L";", L"x", L":=", L"1", L";"}},
        {L"a (* one *) b /* two */ c // three\nd", {L"a", L"b", L"c", L"d"}},
        {L"IF a>=b AND c<=d THEN e:=f/g*h&i; END_IF",
         {L"IF", L"a", L">=", L"b", L"AND", L"c", L"<=", L"d", L"THEN", L"e", L":=", L"f", L"/", L"g", L"*", L"h",
          L"&", L"i", L";", L"END_IF"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(parser.Parse(c.text)) << Narrow(c.text);
        std::vector<std::wstring> tokens;
        for (const CParserToken& token : parser.GetTokens())
            tokens.push_back(token.text);
        EXPECT_EQ(tokens, c.tokens) << Narrow(c.text);
    }
}

TEST(GeneratorFrame, DestructionFreesWhatItOwnsAndGivesBackThePageList)
{
    {
        // Destroyed at once, with no page list, error list or procedure manager assigned.
        CPlcCodeGenerator unconfigured;
    }
    Project project;
    project.Page(L"Main");
    project.code.m_frameset.m_topMargin = 20;
    project.code.m_frameset.m_name = L"Frame set";
    project.Control<CPageCodeString>(&project.code.m_frameset, L"Clock");
    ASSERT_TRUE(project.Gen().AssignHandles());
    // Main plus the page the generator appended for the frame set. That page carries the fixed
    // name Frameset, not the m_name set above.
    ASSERT_EQ(project.code.m_pages.GetCount(), 2u);
    EXPECT_EQ(project.code.m_pages.GetTail()->m_name, L"Frameset");
    // A second call replaces the frame-set page: it leaves the list before it is deleted.
    ASSERT_TRUE(project.Gen().AssignHandles());
    ASSERT_EQ(project.code.m_pages.GetCount(), 2u);
    // Builds the call tree as well, so that the destruction below also covers a generator holding
    // one.
    ASSERT_TRUE(project.Gen().BuildCallTree());
    // The project's page list outlives the generator here, so the test can see that the generator
    // took its own page out and left Main in place.
    project.generator.reset();
    ASSERT_EQ(project.code.m_pages.GetCount(), 1u);
    EXPECT_EQ(project.code.m_pages.GetHead()->m_name, L"Main");
}
