// Enumerations: reading them across the languages of a document, the warning of a shared id, and the
// operations the editors and the code generator use (sorting, renumbering, lookups, flat copies).
#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/ResourceLists.h"

namespace {

// A document whose languages hold the given "LANG" elements.
std::string Languages(const std::string& langs)
{
    // The version is written out as a fixed number, so these documents keep their meaning when the
    // current file version moves on.
    return "<PRJ_RESOURCES version=\"20181002\"><LANGUAGES>" + langs + "</LANGUAGES></PRJ_RESOURCES>";
}

// The texts of the element at the index in every language of the enumeration, joined by "|".
std::wstring TextsOf(const CPageEnum& pageEnum, std::size_t index)
{
    // A missing element shows as "?", an empty text as nothing, so the two can be told apart.
    // Every language adds a closing bar and the last is cut off: "Off|Aus|" becomes "Off|Aus".
    // With no language at all the length wraps to a huge number, and substr then returns the empty
    // text.
    std::wstring joined;
    for (std::int32_t language : pageEnum.GetLangTable()) {
        auto element = pageEnum.GetElem(index, language);
        joined += (element ? element->m_texts.at(0) : L"?") + L"|";
    }
    return joined.substr(0, joined.size() - 1);
}

// Shows value and text in stored order, each followed by a blank, as in "2(x) 1(A) "; the expected
// texts therefore end in a blank.
std::wstring Values(const CPageEnum& pageEnum, std::int32_t language)
{
    std::wstring text;
    for (const auto& [value, name] : pageEnum.GetSimpleEnum(language).values)
        text += std::to_wstring(value) + L"(" + name + L") ";
    return text;
}

// The file version is static, so it is set again for each test, whatever a previous one left.
class EnumsTest : public ::testing::Test {
protected:
    EnumsTest() { CPageCode::SetVersion(CurrentFileVersion); }
};

// What a language lacks depends on its place. If the enumeration first appears in a later
// language, the earlier texts are empty ("|Aus"); if a later language leaves it out, that language
// gets copies of the first texts ("Off|Off").
TEST_F(EnumsTest, DocumentsReadAcrossLanguages)
{
    struct Case {
        const char* what;
        std::string langs;
        std::wstring name;
        std::wstring texts0, texts1;
        std::size_t languages;
    };
    const Case cases[] = {
        {"the same enumeration in both languages merges",
         "<LANG id=\"1\" descr=\"A\"><ENUMS><ENUM id=\"1\" name=\"Mode\" descr=\"Mode\"><VAL id=\"0\">Off</VAL>"
         "<VAL id=\"1\">On</VAL></ENUM></ENUMS></LANG>"
         "<LANG id=\"2\" descr=\"B\"><ENUMS><ENUM id=\"1\" name=\"Mode\" descr=\"Mode\"><VAL id=\"0\">Aus</VAL>"
         "<VAL id=\"1\">Ein</VAL></ENUM></ENUMS></LANG>",
         L"Mode", L"Off|Aus", L"On|Ein", 2},
        {"an enumeration only in the second language has empty first texts",
         "<LANG id=\"1\" descr=\"A\"><ENUMS/></LANG>"
         "<LANG id=\"2\" descr=\"B\"><ENUMS><ENUM id=\"4\" name=\"Mode\" descr=\"Mode\"><VAL id=\"0\">Aus</VAL>"
         "<VAL id=\"1\">Ein</VAL></ENUM></ENUMS></LANG>",
         L"Mode", L"|Aus", L"|Ein", 2},
        {"a quoted descr names the enumeration when name is empty",
         "<LANG id=\"0\" descr=\"A\"><ENUMS><ENUM id=\"2\" name=\"\" descr=\"&quot;Speed&quot;\">"
         "<VAL id=\"0\">Slow</VAL><VAL id=\"1\">Fast</VAL></ENUM></ENUMS></LANG>",
         L"Speed", L"Slow", L"Fast", 1},
        {"an enumeration missing from a later language keeps copies of its first texts",
         "<LANG id=\"0\" descr=\"A\"><ENUMS><ENUM id=\"2\" name=\"Mode\" descr=\"Mode\"><VAL id=\"0\">Off</VAL>"
         "<VAL id=\"1\">On</VAL></ENUM></ENUMS></LANG>"
         "<LANG id=\"1\" descr=\"B\"><ENUMS><ENUM id=\"3\" name=\"Other\" descr=\"Other\"/></ENUMS></LANG>",
         L"Mode", L"Off|Off", L"On|On", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageCode code;
        ASSERT_TRUE(ReadProject(code, Languages(c.langs), nullptr));
        CPageEnum* pageEnum = code.m_enums.FindPagesEnum(c.name);
        ASSERT_NE(pageEnum, nullptr);
        EXPECT_EQ(pageEnum->GetLangTable().size(), c.languages);
        // Elements merge by value: two languages with values 0 and 1 give two elements with two
        // texts each, not four elements.
        ASSERT_EQ(pageEnum->GetElemsNum(), 2u);
        EXPECT_EQ(TextsOf(*pageEnum, 0), c.texts0);
        EXPECT_EQ(TextsOf(*pageEnum, 1), c.texts1);
    }
}

// A repeated id is a warning and no failure: the read answers true and both enumerations stay. The
// record's argument joins the two names, the one already held first.
TEST_F(EnumsTest, SharedIdIsWarnedAndTheEnumerationAddedAllTheSame)
{
    CPageCode code;
    CPageErrors errors;
    ASSERT_TRUE(ReadProject(code,
                            Languages("<LANG id=\"0\" descr=\"A\"><ENUMS><ENUM id=\"5\" name=\"Mode\" descr=\"\"/>"
                                      "<ENUM id=\"5\" name=\"Speed\" descr=\"\"/></ENUMS></LANG>"),
                            nullptr, &errors));
    EXPECT_EQ(code.m_enums.GetPagesEnumNum(), 2u);
    ASSERT_EQ(errors.NumWarnings(), 1);
    const PLCERRREC* record = errors.FindIndex(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->number, CPageEnums::IncoherentEnumWarning);
    EXPECT_EQ(record->letter, L'X');
    EXPECT_EQ(record->argument, L"Mode/Speed");
}

// An "ENUM" or "VAL" without a numeric id fails the document like a "LANG" without id: no guessed value.
TEST_F(EnumsTest, IdsAreRequired)
{
    // The id is left out or given as a word, once on the enumeration and once on its value; each
    // must fail the whole document.
    const char* damaged[] = {
        "<ENUM name=\"Mode\"><VAL id=\"0\">Off</VAL></ENUM>",
        "<ENUM id=\"x\" name=\"Mode\"><VAL id=\"0\">Off</VAL></ENUM>",
        "<ENUM id=\"1\" name=\"Mode\"><VAL>Off</VAL></ENUM>",
        "<ENUM id=\"1\" name=\"Mode\"><VAL id=\"one\">Off</VAL></ENUM>",
    };
    for (const char* element : damaged) {
        SCOPED_TRACE(element);
        CPageCode code;
        CPageErrors errors;
        EXPECT_FALSE(ReadProject(
            code, Languages(std::string("<LANG id=\"0\" descr=\"A\"><ENUMS>") + element + "</ENUMS></LANG>"), nullptr,
            &errors));
        EXPECT_GT(errors.GetCount(), 0u) << "the reason is in the error list";
    }
}

// The steps build on one another: each check sees the elements as the calls before it left them.
TEST_F(EnumsTest, ElementOperations)
{
    CPageEnum pageEnum;
    const std::vector<std::int32_t> languages{0, 1};
    pageEnum.SetLangTable(&languages);
    // Value 2 is stored before value 1 on purpose. Elements keep the order of insertion, so index
    // 0 holds value 2 and index 1 holds value 1.
    pageEnum.SetEnum(2, 0, L"C");
    pageEnum.SetEnum(1, 0, L"A");
    pageEnum.SetEnum(1, 0, L"A"); // same value: the same element
    ASSERT_EQ(pageEnum.GetElemsNum(), 2u);
    // A value stored for an unknown language is added without its text.
    EXPECT_FALSE(pageEnum.SetEnum(1, 9, L"B"));

    // The element of value 1 in language 1 has no text: empty, never past its texts.
    std::int32_t value = 0;
    // Starts with a text, so the empty result shows that the call overwrites it.
    std::wstring text = L"x";
    ASSERT_TRUE(pageEnum.GetElem(1, 1, value, text));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(Values(pageEnum, 1), L"2() 1() ");
    // The index equals the number of elements, just past the last one; it gives null, as an
    // unknown language does on the next line.
    EXPECT_EQ(pageEnum.GetElem(2, 0), nullptr);
    EXPECT_EQ(pageEnum.GetElem(0, 7), nullptr);
    EXPECT_EQ(pageEnum.GetSimpleEnum(7).values.size(), 0u);
    // The greatest value held is 2, so the next is 3; the order of the elements plays no part.
    EXPECT_EQ(pageEnum.GetNextValue(), 3);

    struct Update {
        std::int32_t from, to;
        bool result;
    };
    // Applied in this order to the values 2 and 1. There is no 5 to change, and 1 is taken by
    // another element, so both are refused; 2 to 2 is allowed because the value is the element's
    // own. Then 2 becomes 7 and 7 becomes 5, with the element staying in first place.
    const Update updates[] = {{5, 7, false}, {2, 1, false}, {2, 2, true}, {2, 7, true}, {7, 5, true}};
    for (const Update& u : updates)
        EXPECT_EQ(pageEnum.UpdateVal(u.from, u.to), u.result) << u.from << " -> " << u.to;
    EXPECT_EQ(Values(pageEnum, 0), L"5(C) 1(A) ");
    // The greatest value has no successor: no wrap to the least.
    pageEnum.SetEnum(INT32_MAX, 0, L"max");
    EXPECT_EQ(pageEnum.GetNextValue(), INT32_MAX);
    CPageEnums enums;
    enums.AddEnum(L"Last", INT32_MAX, nullptr);
    // An id of -1 asks for the greatest id plus 1. With INT32_MAX already held there is none, so
    // the new enumeration gets INT32_MAX as well.
    enums.AddEnum(L"Next", -1, nullptr);
    EXPECT_EQ(enums.GetPagesEnum(1)->GetID(), INT32_MAX);
}

TEST_F(EnumsTest, SortsPutLaterEqualKeysFirst)
{
    // Values 2, 1, 1 (A then B): the later 1 moves in front of the earlier one. Equal values cannot be
    // made through an enumeration (its elements are matched by value), so the shared sort shows the rule.
    std::vector<std::pair<int, char>> items{{2, 'x'}, {1, 'A'}, {1, 'B'}};
    qe::hmi::SortLaterFirst(items, [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(items, (std::vector<std::pair<int, char>>{{1, 'B'}, {1, 'A'}, {2, 'x'}}));

    CPageEnum pageEnum;
    const std::vector<std::int32_t> languages{0};
    pageEnum.SetLangTable(&languages);
    // Stored as 2(x), 1(A), 3(A). Sorted by text, the two A come before x, and of the two the
    // later stored 3 comes first, which gives 3, 1, 2.
    pageEnum.SetEnum(2, 0, L"x");
    pageEnum.SetEnum(1, 0, L"A");
    pageEnum.SetEnum(3, 0, L"A");
    pageEnum.SortByDescr(0);
    EXPECT_EQ(Values(pageEnum, 0), L"3(A) 1(A) 2(x) ");
    pageEnum.SortByDescr(9); // a language not held: nothing moves
    EXPECT_EQ(Values(pageEnum, 0), L"3(A) 1(A) 2(x) ");
    pageEnum.SortByVal();
    EXPECT_EQ(Values(pageEnum, 0), L"1(A) 2(x) 3(A) ");
    // With false the element moves one place towards the end: 1, 2, 3 becomes 2, 1, 3. The first
    // element cannot go further forward nor the last further back; both answer false and leave the
    // order alone.
    EXPECT_TRUE(pageEnum.Shift(0, false));
    EXPECT_FALSE(pageEnum.Shift(0, true));
    EXPECT_FALSE(pageEnum.Shift(2, false));
    EXPECT_EQ(Values(pageEnum, 0), L"2(x) 1(A) 3(A) ");

    CPageEnums enums;
    for (const wchar_t* name : {L"b", L"a", L"c"})
        enums.AddEnum(name, -1, nullptr);
    enums.SortByName();
    std::vector<std::wstring> names;
    enums.GetEnumNames(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

// Enumerations are found by their exact name, or by an id written as "Enum#" and digits.
TEST_F(EnumsTest, CollectionLookupsAndNames)
{
    CPageEnums enums;
    EXPECT_EQ(enums.GetFirstFreeName(), L"Enum0");
    enums.AddEnum(L"Mode", 3, nullptr);
    enums.AddEnum(L"Enum0", -1, nullptr);
    enums.AddEnum(L"Mode", 8, nullptr); // a name held already: nothing added
    ASSERT_EQ(enums.GetPagesEnumNum(), 2u);
    EXPECT_EQ(enums.GetPagesEnum(1)->GetID(), 4) << "-1 takes the greatest id plus 1";
    EXPECT_EQ(enums.GetPagesEnum(2), nullptr);
    // Enum0 is now taken, so the search goes on to the next number.
    EXPECT_EQ(enums.GetFirstFreeName(), L"Enum1");

    struct Find {
        const wchar_t* text;
        const wchar_t* found;
    };
    // Case matters for names. The id form may have text before or after it: "Enum#4x" gives id 4,
    // which is the enumeration named Enum0. Without digits, with a number too large for an id, or
    // without the word before the sign, nothing is found.
    const Find finds[] = {
        {L"Mode", L"Mode"},     {L"mode", nullptr},  {L"Enum#3", L"Mode"},           {L"Value of Enum#3", L"Mode"},
        {L"Enum#4x", L"Enum0"}, {L"Enum#", nullptr}, {L"Enum#99999999999", nullptr}, {L"#3", nullptr},
    };
    for (const Find& f : finds) {
        CPageEnum* pageEnum = enums.FindPagesEnum(f.text);
        // A dash stands for null on both sides, so a wrong hit and a wrong miss both fail with a
        // readable text.
        EXPECT_EQ(pageEnum ? pageEnum->GetName() : L"-", f.found ? f.found : L"-") << qe::xml::ToUtf8(f.text);
    }
}

// The texts of an element lie in the order of the language table, so removing a language must drop
// the text at the same position. If only the table shrank, languages 1 and 2 would show
// "off0|off1".
TEST_F(EnumsTest, RemovingTheFirstOfThreeLanguagesKeepsTheOtherTexts)
{
    CPageCode code;
    for (std::int32_t id : {0, 1, 2})
        code.AddLanguage(id, L"L" + std::to_wstring(id));
    code.m_enums.AddEnum(L"Mode", -1, nullptr);
    // The pointer is used again after languages are removed and added, so these checks also need
    // the enumeration to stay the same object.
    CPageEnum* pageEnum = code.m_enums.GetPagesEnum(0);
    for (std::int32_t id : {0, 1, 2}) {
        pageEnum->SetEnum(0, id, L"off" + std::to_wstring(id));
        pageEnum->SetEnum(1, id, L"on" + std::to_wstring(id));
    }
    ASSERT_TRUE(code.RemoveLanguage(0));
    EXPECT_EQ(pageEnum->GetLangTable(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(TextsOf(*pageEnum, 0), L"off1|off2");
    EXPECT_EQ(TextsOf(*pageEnum, 1), L"on1|on2");

    // A new language starts with the first texts.
    ASSERT_TRUE(code.AddLanguage(5, L"L5"));
    // The first language left is 1, so language 5 starts with its text "on1", placed at the end of
    // the table.
    EXPECT_EQ(TextsOf(*pageEnum, 1), L"on1|on2|on1");

    CPageEnums copy;
    ASSERT_TRUE(copy.Copy(&code.m_enums));
    ASSERT_EQ(copy.GetPagesEnumNum(), 1u);
    // The copy must bring the language table along with the texts, including the language added
    // last.
    EXPECT_EQ(TextsOf(*copy.GetPagesEnum(0), 0), L"off1|off2|off1");
}

} // namespace
