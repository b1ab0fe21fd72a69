// The HMI message table, the error list's printing and the page manager's translated texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PageManagerFixture.h"
#include "QeBase/GlobalObjectsCollection.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeScreenHub/HmiMessages.h"
#include "os/Utf8.h"

namespace {

// Number and letter together make up a message code, and the text is the wording expected inside
// the printed message.
struct Row {
    int number;
    char letter;
    std::wstring text;
};

// Splits each line at its first two tabs; the rest of the line is the text, so a further tab would
// stay in it. Empty lines and lines starting with '#' are skipped. A file that cannot be opened
// gives an empty vector, which the caller's row count check catches, and a number field without
// digits makes std::stoi throw.
std::vector<Row> TableRows()
{
    std::ifstream in(std::string(QE_TEST_DATA) + "/hmi_messages.tsv", std::ios::binary);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string number, letter, text;
        std::getline(fields, number, '\t');
        std::getline(fields, letter, '\t');
        std::getline(fields, text);
        rows.push_back({std::stoi(number), letter[0], qe::WideFromUtf8(text)});
    }
    return rows;
}

TEST_F(PageManagerTest, EveryRowOfTheMessageTableReadsBackItsText)
{
    const std::vector<Row> rows = TableRows();
    // Both sizes must match before the loop, because one index walks the file rows and HmiErrTab
    // together.
    ASSERT_EQ(rows.size(), 124u);
    ASSERT_EQ(HmiErrTabCount, 124u);
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(std::to_string(r.number) + r.letter);
        EXPECT_EQ(HmiErrTab[i].code, PLCERR_MAKECODE(r.number, r.letter)); // table order
        // Emptying the list on each turn is what lets the check below expect exactly one entry.
        pm.GetErrors().Reset();
        // Odd rows go in as warnings and even rows as errors, so both calls are exercised over the
        // table.
        if (i % 2)
            pm.AddWarning(r.number, r.letter, nullptr);
        else
            pm.AddError(r.number, r.letter, nullptr);
        pm.GetErrors().GoTop();
        const std::wstring message = pm.GetErrors().GetNextErrorString();
        EXPECT_NE(message.find(r.text), std::wstring::npos) << qe::Utf8FromWide(message);
        EXPECT_EQ(pm.GetErrors().NumErrors() + pm.GetErrors().NumWarnings(), 1);
    }
    // The number sits above the low 16 bits and the letter in the lowest byte: 2048 is 0x0800,
    // giving 0x08000000, and 'P' is 0x50.
    EXPECT_EQ(PLCERR_MAKECODE(2048, 'P'), 0x08000050u);
}

TEST_F(PageManagerTest, ShowErrorsPrintsTheListAndItsSummary)
{
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    pm.ShowErrors(false); // no output window: nothing, and no crash
    pm.SetOutWindow(&out);
    pm.ShowErrors(false);
    // With false the summary counts one error although the test has added none. With true it is
    // not counted, here or in the later summary of two errors.
    EXPECT_EQ(out.text, L"\n0 warnings, 1 errors.\n\n");
    out.text.clear();
    pm.ShowErrors(true);
    EXPECT_EQ(out.text, L"\n0 warnings, 0 errors.\n\n");
    out.text.clear();
    pm.AddError(2305, 'V', nullptr);
    pm.AddWarning(2322, 'V', nullptr);
    pm.AddError(2050, 'P', L"a.pajx");
    pm.ShowErrors(true);
    const std::wstring& t = out.text;
    EXPECT_NE(t.find(L"Initial page not specified\n"), std::wstring::npos);
    EXPECT_NE(t.find(L"Selection variabile will be cast to 32-bit signed integer\n"), std::wstring::npos);
    EXPECT_NE(t.find(L"Error on opening the project file"), std::wstring::npos);
    EXPECT_TRUE(t.ends_with(L"\n1 warnings, 2 errors.\n\n")) << qe::Utf8FromWide(t);
    out.text.clear();
    pm.OutputMessage(L"plain");
    EXPECT_EQ(out.text, L"plain");
}

TEST(HmiTexts, TranslatedThroughTheDictionaryAndStoredOtherwise)
{
    EXPECT_EQ(LoadTranslatedString(10010), L"Can't set working directory\n");
    EXPECT_EQ(FormatTranslatedString(10000, std::wstring(L"a.pajx")), L"Open the project 'a.pajx'\n");
    EXPECT_EQ(LoadTranslatedString(10012), L"PagEv");
    TempFolder dict;
    // Each dictionary line is the source text, a tab and the translation, with line breaks written
    // as backslash and n. The literal is split after \xB6 because a hex escape takes every hex
    // digit that follows, and the f's of "ffnen" would be read as part of it.
    std::ofstream(dict.path() / "lang-de.dict", std::ios::binary)
        << "Open the project '%s'\\n\tProjekt '%s' \xC3\xB6"
           "ffnen\\n\n"
           "\\n%d warnings, %d errors.\\n\\n\t\\n%d Warnungen, %d Fehler.\\n\\n\n";
    {
        // The lookups find this object without being handed it. The inner block ends its life,
        // after which the source text is returned again.
        CDictionaryMng dictionary(dict.path());
        ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
        EXPECT_EQ(FormatTranslatedString(10000, std::wstring(L"a.pajx")), L"Projekt 'a.pajx' \u00F6ffnen\n");
        EXPECT_EQ(FormatTranslatedString(10075, 3, 4), L"\n3 Warnungen, 4 Fehler.\n\n");
        EXPECT_EQ(LoadTranslatedString(10010), L"Can't set working directory\n"); // no translation
    }
    EXPECT_EQ(LoadTranslatedString(10075), L"\n%d warnings, %d errors.\n\n");
}

// Every text's printf conversions against the arguments its callers give: a wide text ('s') or an int ('d').
TEST(HmiTexts, ConversionsMatchTheirCallers)
{
    // A text whose number is not listed here is expected to hold no conversion at all.
    const struct {
        unsigned number;
        const char* conversions;
    } callers[] = {
        {10000, "s"}, {10003, "s"}, {10008, "s"}, {10065, "s"}, {10075, "dd"}, {10085, "s"},
        {10004, "s"}, {10011, "s"}, {10016, "ii"}, {10020, "ss"}, {10022, "s"}, {10024, "s"},
        {10027, "s"}, {10028, "s"}, {10029, "s"}, {10034, "s"}, {10054, "s"}, {10097, "d"},
    };
    for (std::size_t i = 0; i < GetPageMngTextCount(); ++i) {
        const unsigned number = GetPageMngTextNumber(i);
        ASSERT_GE(number, 10000u);
        ASSERT_LE(number, 10097u);
        const std::wstring text = LoadTranslatedString(number);
        ASSERT_FALSE(text.empty()) << number;
        std::string found;
        // Collects the character right after each percent sign, so "%d warnings, %d errors." gives
        // "dd". A width or flag would be collected in place of the conversion letter and fail the
        // comparison.
        for (std::size_t p = 0; p + 1 < text.size(); ++p)
            if (text[p] == L'%') {
                if (text[p + 1] != L'%')
                    found += static_cast<char>(text[p + 1]);
                // Steps over the second character too, so the second sign of "%%" is not taken for
                // the start of a conversion.
                ++p;
            }
        std::string expected;
        for (const auto& c : callers)
            if (c.number == number)
                expected = c.conversions;
        EXPECT_EQ(found, expected) << number;
        // And the arguments of those callers format without complaint.
        if (expected == "s") {
            EXPECT_EQ(FormatTranslatedString(number, std::wstring(L"X")).find(L"%"), std::wstring::npos) << number;
        }
        if (expected == "dd") {
            EXPECT_EQ(FormatTranslatedString(number, 1, 2).find(L"%"), std::wstring::npos) << number;
        }
    }
}

} // namespace
