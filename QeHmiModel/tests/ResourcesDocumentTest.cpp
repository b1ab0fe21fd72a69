// A project holding every kind of resource: the document round-trips to the same text, xmllint accepts it
// and reads the resources where they belong, and removing a language keeps the other texts.
#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageErrors.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {

// Fills a project with enums, strings, sets, image lists, font styles and expressions in three
// languages and checks that they survive writing and reading. BuildResources is the common input
// of both tests. One compares two writings and lets xmllint query single values from a temporary
// file; the other removes a language and examines both the changed project and the one read back
// from its text. The expected values repeat the literals of BuildResources, so a change there has
// to be followed in the tests.
void BuildResources(CPageCode& code)
{
    // The four arrays run in parallel and are indexed by the language id: 2 gives Italiano,
    // Spento, Acceso and Ciao.
    const wchar_t* names[] = {L"English", L"Deutsch", L"Italiano"};
    const wchar_t* off[] = {L"Off", L"Aus", L"Spento"};
    const wchar_t* on[] = {L"On", L"Ein", L"Acceso"};
    const wchar_t* hello[] = {L"Hello", L"Hallo", L"Ciao"};
    // Both enums exist before the first language is added. The queries below find Mode by its name
    // and the other by its id 7, where the name with its "&" is read from the descr attribute.
    code.m_enums.AddEnum(L"Mode", -1, nullptr);
    code.m_enums.AddEnum(L"Speed & Co", 7, nullptr);
    for (std::int32_t id = 0; id < 3; ++id) {
        code.AddLanguage(id, names[id]);
        CPageEnum* mode = code.m_enums.FindPagesEnum(L"Mode");
        mode->SetEnum(0, id, off[id]);
        mode->SetEnum(1, id, on[id]);
        // A negative value and a text with angle brackets: the sign must survive in the id
        // attribute and the brackets must be escaped in the document.
        code.m_enums.FindPagesEnum(L"Speed & Co")->SetEnum(-3, id, std::wstring(L"<slow> ") + names[id]);
        code.m_stringTable.SetResString(id, L"Greeting", hello[id]);
    }
    CPageSet* texts = code.m_sets.AddSet(L"Messages", L"STRINGS", 0, 0, false);
    texts->AddElem(L"Greeting", -1);
    // The nameless element holds position 1. If it were dropped, "#Messages(2)" would no longer
    // reach Farewell.
    texts->AddElem(L"", -1);
    texts->AddElem(L"Farewell", -1);
    CPageSet* vars = code.m_sets.AddSet(L"Values", L"VARIANT", 0, 0, true);
    CPageSetElem* level = vars->AddElem(L"Level", -1);
    level->SetFormat(L"%5.1f");
    level->SetMin(L"0");
    level->SetMax(L"100");
    code.m_sets.AddSet(L"Recipe", L"VARIANT", 10, 1, false)->AddElem(L"Recipes", -1);
    CPageImgList* lamps = code.m_imageLists.AddList(L"Lamps");
    lamps->AddElem(L"*", L"*", L"LampGrey");
    lamps->AddElem(L"0", L"0", L"LampOff");
    lamps->AddElem(L"1", L"9", L"LampOn");
    code.m_imageLists.AddList(L"Empty");
    CFontStyle* title = code.m_fontStyles.AddItem(L"Title", L"Arial12");
    // Language 2 is set before language 0, yet the document must list 0 first. The empty font of
    // language 0 still gets its LANG element.
    title->SetFontForLang(2, L"Arial14");
    title->SetFontForLang(0, L"");
    code.m_fontStyles.AddItem(L"Body", L"Small");
    code.m_expressions.AddItem(L"Level_OK", L"Level > 50 AND Level < 90", L"BOOL");
    code.m_expressions.AddItem(L"Alarm", L"NOT Level_OK", L"BOOL");
}

// Expects the document as all.xml in the folder. The expression stands in double quotes on the
// command line, so it has to use single quotes for its own strings.
std::string Xpath(const TempFolder& folder, const std::string& expression)
{
    std::string text =
        RunCommand("xmllint --xpath \"" + expression + "\" " + (folder.path() / "all.xml").string() + " 2>/dev/null");
    // Drops the line end that xmllint adds after a result; the check for empty text comes first
    // because back() needs at least one character.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class ResourcesDocumentTest : public ::testing::Test {
protected:
    ResourcesDocumentTest() { CPageCode::SetVersion(CurrentFileVersion); }
};

TEST_F(ResourcesDocumentTest, EveryResourceRoundTripsAndXmllintReadsIt)
{
    CPageCode code;
    BuildResources(code);
    const std::string first = WriteProject(code, nullptr);
    CPageCode again;
    CPageErrors errors;
    ASSERT_TRUE(ReadProject(again, first, nullptr, &errors));
    EXPECT_EQ(errors.GetCount(), 0u);
    EXPECT_EQ(WriteProject(again, nullptr), first);

    TempFolder folder;
    folder.Write("all.xml", first);
    // Checks first that the document parses at all, since no query below could give a useful
    // answer otherwise.
    const auto [status, output] = RunTool("xmllint --noout " + (folder.path() / "all.xml").string());
    ASSERT_EQ(status, 0) << output;
    // The count of 6 is two enums in each of three languages. IMAGE_LIST must be the first common
    // object although BuildResources adds the sets before the image lists.
    const std::pair<std::string, std::string> reads[] = {
        {"string(//LANG[@id=2]/ENUMS/ENUM[@name='Mode']/VAL[@id=1])", "Acceso"},
        {"string(//LANG[@id=1]/ENUMS/ENUM[@id=7]/@descr)", "Speed & Co"},
        {"string(//LANG[@id=1]/ENUMS/ENUM[@id=7]/VAL[@id=-3])", "<slow> Deutsch"},
        {"count(//LANG/ENUMS/ENUM)", "6"},
        {"count(/PRJ_RESOURCES/COMMON_OBJECTS/SET[@id='Messages']/VAL)", "3"},
        {"string(/PRJ_RESOURCES/COMMON_OBJECTS/SET[@id='Recipe']/@array)", "10"},
        {"name(/PRJ_RESOURCES/COMMON_OBJECTS/*[1])", "IMAGE_LIST"},
        {"string(/PRJ_RESOURCES/COMMON_OBJECTS/IMAGE_LIST[@id='Lamps']/VAL[@init='*']/@end)", "*"},
        {"string(/PRJ_RESOURCES/FONTSTYLES/FONTSTYLE[@id='Title']/LANG[1]/@id)", "0"},
        {"string(/PRJ_RESOURCES/FONTSTYLES/FONTSTYLE[@id='Title']/LANG[@id=2])", "Arial14"},
        {"string(/PRJ_RESOURCES/FONTSTYLES/FONTSTYLE[@id='Body']/LANG[@id=2])", ""},
        {"string(/PRJ_RESOURCES/EXPRESSIONS/EXPRESSION[@id='Level_OK'])", "Level > 50 AND Level < 90"},
    };
    for (const auto& [expression, value] : reads)
        EXPECT_EQ(Xpath(folder, expression), value) << expression;
    EXPECT_EQ(again.m_sets.GetNameVarParFromName(L"#Messages(2)"), L"Farewell");
    // The lower-case name still finds Recipe, and index 9 plus the offset 1 gives array element
    // 10.
    EXPECT_EQ(again.m_sets.GetNameVarParFromName(L"#recipe(9)"), L"Recipes[10]");
}

TEST_F(ResourcesDocumentTest, RemovingLanguageZeroKeepsTheOtherTexts)
{
    CPageCode code;
    BuildResources(code);
    ASSERT_TRUE(code.RemoveLanguage(0));
    const std::string text = WriteProject(code, nullptr);
    CPageCode again;
    ASSERT_TRUE(ReadProject(again, text, nullptr));
    EXPECT_EQ(WriteProject(again, nullptr), text);
    // The same checks run on the project changed in memory and on the one read from its text, so
    // an error in removal can be told from one in writing or reading.
    for (CPageCode* project : {&code, &again}) {
        const CPageEnum* mode = project->m_enums.FindPagesEnum(L"Mode");
        ASSERT_NE(mode, nullptr);
        // The remaining languages keep their ids 1 and 2; they do not move down to fill the gap.
        EXPECT_EQ(mode->GetLangTable(), (std::vector<std::int32_t>{1, 2}));
        std::int32_t value = 0;
        std::wstring name;
        ASSERT_TRUE(mode->GetElem(1, 1, value, name));
        EXPECT_EQ(name, L"Ein");
        ASSERT_TRUE(mode->GetElem(1, 2, value, name));
        EXPECT_EQ(name, L"Acceso");
        EXPECT_EQ(mode->GetElem(1, 0), nullptr);
        // at() throws if the value list is empty, which fails the test instead of reading past the
        // end.
        EXPECT_EQ(project->m_enums.FindPagesEnum(L"Speed & Co")->GetSimpleEnum(2).values.at(0).second,
                  L"<slow> Italiano");
        EXPECT_EQ(project->m_stringTable.GetStringContent(L"Greeting", 1), L"Hallo");
        EXPECT_EQ(project->m_stringTable.GetStringContent(L"Greeting", 2), L"Ciao");
    }
}

} // namespace
