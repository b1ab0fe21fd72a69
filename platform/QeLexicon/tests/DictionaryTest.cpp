/*
 * Tests the dictionary without any GUI, on small files written into a temporary folder. The tests
 * cover lookup before and after loading, registration as the global object, failed and successful
 * language changes, the language list and the choice kept in a profile. Registration is shared by
 * the whole process, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QeTest/TempFolder.h"
#include "QeBase/GlobalObjectsCollection.h"
#include "QeLexicon/DictionaryMng.h"
#include "os/Profile.h"

namespace {
// Writes two dictionaries and one unrelated file before each test; the expected texts and language
// names below depend on these exact bytes.
class Dictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        // Covers the format in one file: a byte order mark before the first comment, the language
        // name, a CRLF line ending that must not end up in the translation, an escaped line feed
        // in both columns, an empty translation and a line without a tab.
        Write("lang-de.dict", "\xEF\xBB\xBF# German\n#language\tDeutsch\n"
                              "Open\t\xC3\x96"
                              "ffnen\r\n"
                              "Done.\\n\tFertig.\\n\n"
                              "Task %s: period\tTask %s: Periode\n"
                              "Untranslated\t\n"
                              "no tab here\n");
        // Without a "#language" line the language list has to show the code "it" as the name.
        Write("lang-it.dict", "Open\tApri\n");
        // Does not fit the "lang-<code>.dict" pattern, so the list must stay at two languages.
        Write("notes.txt", "Open\tnope\n");
    }
    // Runs after the test body's local dictionaries are destroyed, and keeps a leftover
    // registration from reaching the next test.
    void TearDown() override { CGlobalObjectsCollection::UnregisterObject(CDictionaryMng::kGlobalName); }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the line endings as given. The temporary stream closes at the end of
        // the statement, so the file is complete when a dictionary reads it.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    TempFolder m_temp;
    std::filesystem::path m_dir;
};
} // namespace

TEST_F(Dictionary, IdentityWithoutALanguage)
{
    CDictionaryMng dictionary(m_dir);
    std::wstring out;
    // A miss returns false but still fills out with the source text, so callers can show out
    // either way.
    EXPECT_FALSE(dictionary.Translate(L"Open", out));
    EXPECT_EQ(out, L"Open");
    EXPECT_FALSE(dictionary.HasLanguage());
    EXPECT_EQ(dictionary.GetLang(), L"");
    EXPECT_EQ(CDictionaryMng::GetGlobal(), nullptr);
    EXPECT_FALSE(dictionary.LoadLanguage(L"fr"));         // no such file
    EXPECT_FALSE(dictionary.LoadLanguage(L"../lang-de")); // not a code
    EXPECT_EQ(CDictionaryMng::GetGlobal(), nullptr);
}

TEST_F(Dictionary, LoadedLanguageTranslatesAndRegisters)
{
    CDictionaryMng dictionary(m_dir);
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    EXPECT_EQ(CDictionaryMng::GetGlobal(), &dictionary);
    EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"DICTIONARY"), &dictionary);
    EXPECT_EQ(dictionary.GetLang(), L"de");

    struct Case {
        const wchar_t* text;
        bool translated;
        const wchar_t* out;
    } cases[] = {
        {L"Open", true, L"\u00D6ffnen"},
        {L"Done.\n", true, L"Fertig.\n"},
        {L"\n  Open \n", true, L"\n  \u00D6ffnen \n"}, // surrounding space kept
        {L"Task %s: period", true, L"Task %s: Periode"},
        {L"Untranslated", false, L"Untranslated"}, // empty translation ignored
        {L"open", false, L"open"},
        {L"", false, L""},
    };
    // out starts empty in each round, so a miss has to copy the text into it. "open" fails because
    // keys are case-sensitive.
    for (const Case& c : cases) {
        std::wstring out;
        EXPECT_EQ(dictionary.Translate(c.text, out), c.translated) << c.text;
        EXPECT_EQ(out, c.out);
    }
    // Four elements hold three characters and the terminator: the six characters of the
    // translation are cut to the first three, and the result is still 1.
    wchar_t buffer[4];
    EXPECT_EQ(dictionary.Translate(L"Open", buffer, 4), 1);
    EXPECT_EQ(std::wstring(buffer), L"\u00D6ff");
    EXPECT_EQ(CDictionaryMng::TranslateFunc(L"Open", buffer, 4), 1);
    // A miss returns 0 yet copies the source, so the buffer holds usable text in both cases.
    EXPECT_EQ(CDictionaryMng::TranslateFunc(L"xy", buffer, 4), 0);
    EXPECT_EQ(std::wstring(buffer), L"xy");

    // A failed switch keeps the loaded language; a good one replaces it.
    EXPECT_FALSE(dictionary.LoadLanguage(L"fr"));
    EXPECT_EQ(dictionary.GetLang(), L"de");
    ASSERT_TRUE(dictionary.LoadLanguage(L"it"));
    std::wstring out;
    EXPECT_TRUE(dictionary.Translate(L"Open", out));
    EXPECT_EQ(out, L"Apri");

    // Unload has to undo both effects of loading: the registration and the entries.
    dictionary.Unload();
    EXPECT_EQ(CDictionaryMng::GetGlobal(), nullptr);
    EXPECT_FALSE(dictionary.Translate(L"Open", out));
}

TEST_F(Dictionary, LanguagesListAndProfileChoice)
{
    CDictionaryMng dictionary(m_dir);
    auto languages = dictionary.GetLanguagesList();
    ASSERT_EQ(languages.size(), 2u);
    // The list is ordered by code, which makes the fixed indexes valid.
    EXPECT_EQ(languages[0], (std::pair<std::wstring, std::wstring>{L"de", L"Deutsch"}));
    EXPECT_EQ(languages[1], (std::pair<std::wstring, std::wstring>{L"it", L"it"}));

    std::wstring section, key;
    dictionary.GetINILocation(section, key);
    EXPECT_EQ(section, L"Settings");
    EXPECT_EQ(key, L"Language");

    qe::Profile profile(m_dir / "test.ini");
    // The profile holds no language yet, so nothing is loaded. Once "de" is written at the place
    // GetINILocation names, the same call succeeds and registers the dictionary.
    EXPECT_FALSE(dictionary.LoadFromProfile(profile));
    ASSERT_TRUE(profile.WriteString(section, key, L"de"));
    EXPECT_TRUE(dictionary.LoadFromProfile(profile));
    EXPECT_EQ(dictionary.GetLang(), L"de");
    {
        CDictionaryMng other(m_dir);
        // Destroying an unregistered dictionary leaves the registered one alone.
    }
    EXPECT_EQ(CDictionaryMng::GetGlobal(), &dictionary);
}

// The program folder may have any name; the program runs in the "C" locale.
TEST_F(Dictionary, ProgramFolderWithANonAsciiName)
{
    // The two escaped bytes are the UTF-8 form of one letter; "r" is no hex digit, so this literal
    // needs no split.
    const std::filesystem::path folder = m_dir / "Programme f\xC3\xBCr SPS";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lang-de.dict", std::ios::binary) << "#language\tDeutsch\nOpen\t\xC3\x96" "ffnen\n";
    CDictionaryMng dictionary(folder);
    // Listing walks the folder while loading opens one file by its code, so both ways of reaching
    // the path are tried.
    EXPECT_EQ(dictionary.GetLanguagesList(),
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"de", L"Deutsch"}}));
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    std::wstring out;
    EXPECT_TRUE(dictionary.Translate(L"Open", out));
    EXPECT_EQ(out, L"\u00D6ffnen");
    // Even in this folder an absent language must give false, not an exception.
    EXPECT_FALSE(dictionary.LoadLanguage(L"fr"));
}
