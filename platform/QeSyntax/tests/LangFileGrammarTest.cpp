// The language text file of the page designer: "[LANGUAGE]" and a name, "[STRINGS]" with "id: text" lines,
// "[ENUM id: name]" blocks with "value: text" lines. Errors are shown as "path(line) : text".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeSyntax/CodeParser.h"
#include "QeTest/TempFolder.h"

namespace {
// Line breaks are tokens in this grammar, so blank lines have to be matched by a table of their
// own.
constexpr PRS_ELEM langRet[] = {PrsToken(L"\n"), PrsEnd()};
// The guard is on the second word because "[" opens all three kinds of section and cannot tell
// them apart.
constexpr PRS_ELEM langDef[] = {
    PrsToken(L"["), PrsToken(L"LANGUAGE", PRS_GUARD), PrsToken(L"]"), PrsToken(L"\n"), PrsElement(1), PrsToken(L"\n"),
    PrsEnd()};
// With the colon as guard, a record that breaks after it is an error and not the quiet end of the
// repetition. Before the colon a mismatch still ends the list, as the "[" of the next section
// does.
constexpr PRS_ELEM langStrRec[] = {PrsElement(2), PrsToken(L":", PRS_GUARD), PrsElement(3), PrsToken(L"\n"), PrsEnd()};
constexpr PRS_ELEM langStrings[] = {PrsToken(L"["),
                                    PrsToken(L"STRINGS", PRS_GUARD),
                                    PrsToken(L"]"),
                                    PrsToken(L"\n"),
                                    PrsSub(L"langStrRec", langStrRec, PRS_REP),
                                    PrsEnd()};
// Same shape as langStrRec but with its own element numbers, by which StateElem tells enum values
// from string ids.
constexpr PRS_ELEM langEnumRec[] = {PrsElement(6), PrsToken(L":", PRS_GUARD), PrsElement(7), PrsToken(L"\n"), PrsEnd()};
constexpr PRS_ELEM langEnum[] = {PrsToken(L"["),
                                 PrsToken(L"ENUM", PRS_GUARD),
                                 PrsElement(4),
                                 PrsToken(L":", PRS_GUARD),
                                 PrsElement(5),
                                 PrsToken(L"]"),
                                 PrsToken(L"\n"),
                                 PrsSub(L"langEnumRec", langEnumRec, PRS_REP),
                                 PrsSub(L"langRet", langRet, PRS_REP),
                                 PrsEnd()};
// langDef is the one required section. The langRet rows allow blank lines before, between and
// after the sections.
constexpr PRS_ELEM langRoot[] = {PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langDef", langDef),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langStrings", langStrings, PRS_OPT),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsSub(L"langEnum", langEnum, PRS_REP),
                                 PrsSub(L"langRet", langRet, PRS_REP), PrsEnd()};

// Removes all quotes at both ends and keeps those inside. A text made up of quotes alone becomes
// empty.
std::wstring Unquote(std::wstring text)
{
    while (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    while (!text.empty() && text.back() == L'"')
        text.pop_back();
    return text;
}

class CLangFileReader : public CStateParser {
public:
    CLangFileReader() : m_tokenizer(nullptr, 0, L'\'', L'\\')
    {
        // The line break is left out of the blanks because the grammar needs it as a token.
        m_tokenizer.SetSeps(L" \t\r");
        for (const wchar_t* sep : {L"\n", L":", L"[", L"]"})
            m_tokenizer.AddTokSep(sep);
        m_tokenizer.AddComm(L";", nullptr);
        m_tokenizer.SetCharSettings(L'"', 0, 0);
        m_driver.SetTokenizer(&m_tokenizer);
        m_driver.SetRootTable(langRoot);
        // Reserving the section names keeps them from being read as words, for example as the
        // language name.
        m_driver.SetKeywords({L"LANGUAGE", L"STRINGS", L"ENUM"});
    }

    // Returns the error line as the reader shows it, or "" on success.
    bool Load(const std::wstring& path)
    {
        // Results from an earlier Load are not cleared, so the tests take a new reader for another
        // file.
        CMsgParser sink;
        m_driver.SetHandler(this);
        m_driver.SetMsgParser(&sink);
        const bool ok = m_driver.ParseFile(path);
        // The sink ends with this function, so the driver must let go of it; code and position are
        // copied out for the same reason.
        m_driver.SetMsgParser(nullptr);
        code = sink.GetCode();
        position = sink.GetPosition();
        message = code == PRS_ERR_INVALID_TOKEN
                      ? fmt::sprintf(L"%s(%u) : %s", position.GetPathName(), position.GetLine() + 1, sink.GetMsgText())
                      : L"";
        return ok;
    }

    void InitState(const wchar_t* name) override
    {
        // Clears the number of the previous block, so texts cannot be filed under it before
        // element 4 has set the new one.
        if (std::wstring(name) == L"langEnum")
            m_enum = -1;
    }
    void TabFailure(const wchar_t* name) override
    {
        // Runs for a failure at any row of langDef, not just for an absent section.
        if (std::wstring(name) == L"langDef")
            missingLanguage = true;
    }
    // The numbers are those of the PrsElement rows. An id or value arrives one call before its
    // text, so m_id and m_value hold it until then.
    bool StateElem(const std::wstring& text, int element) override
    {
        switch (element) {
        case 1:
            language = text;
            return true;
        case 2:
            m_id = text;
            return true;
        case 3:
            // A repeated id replaces the earlier text.
            strings[m_id] = Unquote(text);
            return true;
        case 4:
            m_enum = std::stoi(text);
            return true;
        case 5:
            enums[m_enum] = Unquote(text);
            return true;
        case 6:
            m_value = text;
            return true;
        case 7:
            // Value 1 of enum 3 gets the key "3.1"; the enum number keeps equal values of
            // different blocks apart.
            enumTexts[std::to_wstring(m_enum) + L"." + m_value] = Unquote(text);
            // A negative number means the block has no usable id, and the element is refused.
            return m_enum >= 0;
        default:
            return false;
        }
    }

    std::wstring language;
    std::map<std::wstring, std::wstring> strings;
    std::map<int, std::wstring> enums;
    std::map<std::wstring, std::wstring> enumTexts;
    bool missingLanguage = false;
    int code = 0;
    CSourceRef position;
    std::wstring message;

private:
    CParser m_tokenizer;
    CCodeParser m_driver;
    std::wstring m_id;
    std::wstring m_value;
    int m_enum = -1;
};

class LangFileGrammar : public ::testing::Test {
protected:
    std::wstring Write(const std::string& bytes)
    {
        const auto path = m_dir / "english.txt";
        // Binary mode keeps "\n" as one byte on Windows too. The temporary stream closes at the
        // end of the statement, so the file is complete before its path is returned. A second call
        // overwrites the first file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }

    TempFolder m_temp;
    // Refers into m_temp and so must be declared after it.
    const std::filesystem::path& m_dir = m_temp.path();
    CLangFileReader reader;
};

TEST_F(LangFileGrammar, ReadsAWholeFile)
{
    const std::wstring path = Write("; exported\n\n[LANGUAGE]\nEnglish\n\n[STRINGS]\n"
                                    "IDS_OK: \"OK\"\nIDS_HELLO: \"Hello: world [1]\"\n\n"
                                    "[ENUM 3: \"Colors\"]\n0: \"Red\"\n1: \"Green\"\n\n"
                                    "[ENUM 4: \"Modes\"]\n0: \"Auto\"\n");
    ASSERT_TRUE(reader.Load(path)) << std::string(reader.message.begin(), reader.message.end());
    EXPECT_EQ(reader.language, L"English");
    EXPECT_EQ(reader.strings.size(), 2u);
    // The colon and brackets are separators elsewhere, but inside quotes they stay part of one
    // word.
    EXPECT_EQ(reader.strings[L"IDS_HELLO"], L"Hello: world [1]");
    EXPECT_EQ(reader.enums[3], L"Colors");
    EXPECT_EQ(reader.enumTexts[L"3.1"], L"Green");
    EXPECT_EQ(reader.enumTexts[L"4.0"], L"Auto");

    CLangFileReader minimal;
    ASSERT_TRUE(minimal.Load(Write("[LANGUAGE]\nDeutsch\n")));
    EXPECT_EQ(minimal.language, L"Deutsch");
    EXPECT_TRUE(minimal.strings.empty());
}

TEST_F(LangFileGrammar, SyntaxErrorIsShownAsPathAndLine)
{
    // IDS_A matches and IDS_B lacks its colon. The repetition could simply end there, yet the
    // error must name the missing colon, the furthest point reached.
    const std::wstring path = Write("[LANGUAGE]\nEnglish\n[STRINGS]\nIDS_A: \"a\"\nIDS_B \"b\"\n");
    ASSERT_FALSE(reader.Load(path));
    EXPECT_EQ(reader.code, PRS_ERR_INVALID_TOKEN);
    EXPECT_EQ(reader.position.GetPathName(), path);
    EXPECT_EQ(reader.position.GetLine(), 4); // counted from 0
    EXPECT_EQ(reader.position.GetLocationText(), path + L"(5)");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(reader.message.rfind(path + L"(5) : \"b\" found where \":\" was expected", 0), 0u)
        << std::string(reader.message.begin(), reader.message.end());
}

TEST_F(LangFileGrammar, MissingLanguageAndReservedNames)
{
    ASSERT_FALSE(reader.Load(Write("[STRINGS]\nIDS_A: \"a\"\n")));
    EXPECT_TRUE(reader.missingLanguage);
    EXPECT_EQ(reader.code, PRS_ERR_INVALID_TOKEN);
    EXPECT_EQ(reader.position.GetLine(), 0);

    CLangFileReader reserved;
    ASSERT_FALSE(reserved.Load(Write("[LANGUAGE]\nENUM\n")));
    EXPECT_EQ(reserved.code, PRS_ERR_KEYWORD);
    EXPECT_EQ(reserved.position.GetLine(), 1);

    CLangFileReader cut;
    // The text stops after the second record's colon. That guard has matched, so the record cannot
    // be dropped as the end of the list.
    ASSERT_FALSE(cut.Load(Write("[LANGUAGE]\nEnglish\n[ENUM 3: \"Colors\"]\n0: \"Red\"\n1:")));
    EXPECT_EQ(cut.code, PRS_ERR_END_OF_TEXT);
    EXPECT_EQ(cut.position.GetLine(), 4);
}
} // namespace
