// The language text file reader: what a file puts into the temporary model, and the messages of broken
// files with their codes, classes and lines.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageErrors.h"
#include "QeScreenSyntax/PLangFile.h"
#include "QeTest/TempFolder.h"

namespace {


// One message as the tests compare it: code, class letter, line counted from 1, text given with it.
struct Message {
    int code;
    wchar_t letter;
    // 0 stands for a message without a source reference, so no real line can be mistaken for it.
    int line;
    std::wstring text;
    friend bool operator==(const Message&, const Message&) = default;
};

// GoogleTest finds this operator through the namespace of Message and uses it when a comparison
// fails; without it a failure would show raw bytes. The letter is narrowed to one char, which is
// enough for the ASCII letters used here, and the text goes out as UTF-8 because the stream is
// narrow.
std::ostream& operator<<(std::ostream& os, const Message& m)
{
    return os << char(m.letter) << m.code << " line " << m.line << " \"" << qe::Utf8FromWide(m.text) << '"';
}

std::vector<Message> Messages(CPageErrors& errors)
{
    std::vector<Message> out;
    // Rewinding first lets a test read the same list more than once, as
    // WholeFileFillsTheTemporaryModel does.
    errors.GoTop();
    while (const PLCERRREC* r = errors.GetNext())
        out.push_back({r->number, r->letter, r->hasRef ? r->ref.GetLine() + 1 : 0, r->argument});
    return out;
}

// A reader whose model refuses what the test names: strings by id, enumerations by name, values by number.
class RefusingReader : public CPLangFile {
public:
    std::set<std::wstring> refusedStrings;
    std::set<std::wstring> refusedEnums;
    std::set<std::int32_t> refusedValues;
    // Log of the enumeration calls in the order the reader makes them, refused ones included.
    std::vector<std::wstring> stored;

protected:
    bool StoreString(const std::wstring& id, const std::wstring& text) override
    {
        // A refused id stops before the base class call, so its text never reaches the model;
        // other strings are stored as usual.
        return !refusedStrings.contains(id) && CPLangFile::StoreString(id, text);
    }
    bool OpenEnum(std::int32_t id, const std::wstring& name) override
    {
        // The call is logged before the answer is chosen, so a refused enumeration still appears
        // in the log. The base class is not called, so tests of this reader look at the log and
        // not at the model's enumerations.
        stored.push_back(L"enum " + std::to_wstring(id) + L" " + name);
        return !refusedEnums.contains(name);
    }
    bool StoreEnumText(const std::wstring& enumName, std::int32_t value, const std::wstring& text) override
    {
        stored.push_back(enumName + L"." + std::to_wstring(value) + L"=" + text);
        return !refusedValues.contains(value);
    }
};

// Each test gets a new folder and an empty error list. Load does not clear the list, so a test
// that loads several files and compares messages has to call errors.Reset() between them.
class PLangFileTest : public ::testing::Test {
protected:
    // Writes the bytes and loads them with the reader; the messages land in `errors`.
    bool Load(CPLangFile& reader, const std::string& bytes)
    {
        folder.Write("lang.txt", bytes);
        // The list has to be attached before the load, since that is when the messages are
        // produced.
        reader.SetPageErrors(&errors);
        return reader.LoadLangFile(Path());
    }
    std::wstring Path() const { return folder("lang.txt"); }

    TempFolder folder;
    CPageErrors errors;
};

TEST_F(PLangFileTest, WholeFileFillsTheTemporaryModel)
{
    CPLangFile reader;
    // The literal is split after \xa7 because a hex escape takes every hex digit that follows, and
    // the "a" of "ais" is one.
    const bool ok = Load(reader, "; exported by the page manager\n\n  ; indented comment\n[LANGUAGE]\n"
                                 "Fran\xc3\xa7" "ais ; the name\n\n"
                                 "[STRINGS]\nIDS_OK: \"D'accord\"\nIDS_COLON: \"a: [b] ; c\"\n"
                                 "IDS_EMPTY: \"\"\n\n"
                                 "[ENUM 3: \"Couleurs\"]\n0: \"Rouge\"\n-1: \"Aucune\"\n\n[ENUM 4: \"Modes\"]\n");
    CPageCode* model = reader.GetTmpCode();
    ASSERT_TRUE(model);
    EXPECT_EQ(reader.GetLangName(), L"Fran\u00e7ais");
    EXPECT_EQ(model->GetLangName(CPLangFile::LanguageId), L"Fran\u00e7ais");
    EXPECT_EQ(model->GetNumLanguages(), 1);
    EXPECT_EQ(model->m_stringTable.GetStringContent(L"IDS_OK", 1), L"D'accord");
    // Colon, brackets and semicolon inside quotes belong to the text and start neither a section
    // nor a comment.
    EXPECT_EQ(model->m_stringTable.GetStringContent(L"IDS_COLON", 1), L"a: [b] ; c");
    // IDS_OK, IDS_COLON and IDS_EMPTY: a string with an empty text still counts as an entry.
    EXPECT_EQ(model->m_stringTable.GetStringNum(), 3u);
    ASSERT_TRUE(ok) << testing::PrintToString(Messages(errors));
    EXPECT_TRUE(Messages(errors).empty());
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"PRJ_RESOURCES");
    model->SerializeXML(doc, root);
    const std::string xml = doc.SaveToBytes();
    // Enumerations are checked through the document the model writes. The value -1 shows that
    // negative numbers are accepted, and Modes below shows that an enumeration without values is
    // still written with its id.
    EXPECT_EQ(qe::xml::SelectText(root, L"//ENUM[@name='Couleurs']/VAL[@id='-1']"), L"Aucune") << xml;
    EXPECT_EQ(qe::xml::SelectText(root, L"//ENUM[@name='Couleurs']/VAL[@id='0']"), L"Rouge") << xml;
    EXPECT_EQ(qe::xml::SelectText(root, L"//ENUM[@name='Modes']/@id"), L"4") << xml;
}

TEST_F(PLangFileTest, HeaderAloneGivesOneLanguage)
{
    CPLangFile reader;
    ASSERT_TRUE(Load(reader, "[LANGUAGE]\r\nDeutsch\r\n"));
    EXPECT_EQ(reader.GetTmpCode()->GetNumLanguages(), 1);
    EXPECT_EQ(reader.GetTmpCode()->GetLangName(1), L"Deutsch");
    EXPECT_EQ(reader.GetTmpCode()->m_stringTable.GetStringNum(), 0u);
    EXPECT_TRUE(Messages(errors).empty());

    // A second load replaces the model; the last line may do without its line feed.
    CPageCode* first = reader.GetTmpCode();
    ASSERT_TRUE(Load(reader, "[LANGUAGE]\nEnglish\n[STRINGS]\nA: \"x\"\n"));
    // Only the addresses are compared; the old pointer must not be dereferenced once the second
    // load has run.
    EXPECT_NE(reader.GetTmpCode(), first);
    EXPECT_EQ(reader.GetTmpCode()->GetLangName(1), L"English");
}

// Broken files: whether the load succeeds and every message in order.
TEST_F(PLangFileTest, BrokenFilesTable)
{
    struct Row {
        const char* why;
        std::string text;
        bool ok;
        std::vector<Message> messages; // a text "@" stands for "<path>(line) : " followed by anything
    };
    // Rows that fail before a language name has been read give 3614 first and then the cause; rows
    // that fail later give the cause alone. The id 4294967296 is 2 to the power of 32, the first
    // number that no longer fits in 32 bits, and it gets the same message as an id that is no
    // number.
    const std::vector<Row> rows = {
        {"no [LANGUAGE] part", "[STRINGS]\nIDS_A: \"a\"\n", false, {{3614, L'I', 1, L""}, {2, L'C', 1, L"@"}}},
        {"empty file", "", false, {{3614, L'I', 1, L""}, {7, L'C', 1, L""}}},
        {"[LANGUAGE] without its name", "[LANGUAGE]\n\n", false, {{3614, L'I', 2, L""}, {2, L'C', 2, L"@"}}},
        {"syntax error on line 3", "[LANGUAGE]\nEnglish\nIDS_A \"b\"\n", false, {{2, L'C', 3, L"@"}}},
        {"missing colon in a string line", "[LANGUAGE]\nEnglish\n[STRINGS]\nIDS_A: \"a\"\nIDS_B \"b\"\n", false,
         {{2, L'C', 5, L"@"}}},
        {"a keyword as the language name", "[LANGUAGE]\nENUM\n", false, {{3614, L'I', 2, L""}, {9, L'C', 2, L""}}},
        {"an enumeration id that is no number", "[LANGUAGE]\nEnglish\n[ENUM x: \"E\"]\n", false,
         {{10, L'C', 3, L""}}},
        {"an enumeration id beyond 32 bits", "[LANGUAGE]\nEnglish\n[ENUM 4294967296: \"E\"]\n", false,
         {{10, L'C', 3, L""}}},
        {"a value line cut short", "[LANGUAGE]\nEnglish\n[STRINGS]\nA:", false, {{7, L'C', 4, L""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CPLangFile reader;
        // The rows share the fixture's list, so messages of the row before would otherwise be
        // counted again.
        errors.Reset();
        EXPECT_EQ(Load(reader, row.text), row.ok);
        std::vector<Message> got = Messages(errors);
        ASSERT_EQ(got.size(), row.messages.size()) << testing::PrintToString(got);
        for (size_t i = 0; i < got.size(); ++i) {
            Message expected = row.messages[i];
            if (expected.text == L"@") {
                const std::wstring head = Path() + L"(" + std::to_wstring(expected.line) + L") : ";
                // rfind with start position 0 can match only at the beginning, so a result of 0
                // means the text starts with path and line. The next check asks for something
                // after that head.
                EXPECT_EQ(got[i].text.rfind(head, 0), 0u) << got[i];
                EXPECT_GT(got[i].text.size(), head.size()) << got[i];
                // Copying the received text makes the comparison below decide on code, letter and
                // line alone.
                expected.text = got[i].text;
            }
            EXPECT_EQ(got[i], expected);
        }
    }
}

TEST_F(PLangFileTest, SyntaxErrorNamesPathAndLineFromOne)
{
    CPLangFile reader;
    ASSERT_FALSE(Load(reader, "[LANGUAGE]\nEnglish\nIDS_A \"b\"\n"));
    const std::vector<Message> got = Messages(errors);
    ASSERT_EQ(got.size(), 1u);
    // Pins the complete wording, where the table checks only how such a text begins.
    EXPECT_EQ(got[0].text, Path() + L"(3) : \"IDS_A\" found where the line end was expected") << got[0];
}

TEST_F(PLangFileTest, RefusedStringGoesOnRefusedEnumerationStops)
{
    RefusingReader strings;
    strings.refusedStrings = {L"IDS_BAD"};
    ASSERT_TRUE(Load(strings, "[LANGUAGE]\nEnglish\n[STRINGS]\nIDS_A: \"a\"\nIDS_BAD: \"b\"\nIDS_C: \"c\"\n"));
    EXPECT_EQ(Messages(errors), (std::vector<Message>{{3615, L'I', 5, L""}}));
    EXPECT_EQ(strings.GetTmpCode()->m_stringTable.GetStringContent(L"IDS_C", 1), L"c");
    EXPECT_FALSE(strings.GetTmpCode()->m_stringTable.ContainsResString(L"IDS_BAD"));

    errors.Reset();
    RefusingReader enums;
    enums.refusedEnums = {L"Bad"};
    EXPECT_FALSE(Load(enums, "[LANGUAGE]\nEnglish\n[ENUM 1: \"Good\"]\n0: \"zero\"\n\n[ENUM 2: \"Bad\"]\n"
                             "0: \"never\"\n"));
    EXPECT_EQ(Messages(errors), (std::vector<Message>{{3616, L'I', 6, L""}, {10, L'C', 6, L""}}));
    EXPECT_EQ(enums.stored, (std::vector<std::wstring>{L"enum 1 Good", L"Good.0=zero", L"enum 2 Bad"}));

    errors.Reset();
    RefusingReader values;
    values.refusedValues = {7};
    EXPECT_FALSE(Load(values, "[LANGUAGE]\nEnglish\n[ENUM 1: \"E\"]\n0: \"zero\"\n7: \"seven\"\n8: \"eight\"\n"));
    EXPECT_EQ(Messages(errors), (std::vector<Message>{{3617, L'I', 5, L""}, {10, L'C', 5, L""}}));
    // 7 is logged because it was offered and refused; 8 is missing because the load stopped there.
    EXPECT_EQ(values.stored, (std::vector<std::wstring>{L"enum 1 E", L"E.0=zero", L"E.7=seven"}));
}

TEST_F(PLangFileTest, UnreadableFileGives3614)
{
    CPLangFile reader;
    reader.SetPageErrors(&errors);
    EXPECT_FALSE(reader.LoadLangFile(folder("missing.txt")));
    EXPECT_FALSE(reader.LoadLangFile(folder()));
    EXPECT_EQ(Messages(errors), (std::vector<Message>{{3614, L'I', 1, L""}, {3614, L'I', 1, L""}}));
    // Even after failed loads there is a model to ask, but it holds no language.
    ASSERT_TRUE(reader.GetTmpCode());
    EXPECT_EQ(reader.GetTmpCode()->GetNumLanguages(), 0);
}

} // namespace
