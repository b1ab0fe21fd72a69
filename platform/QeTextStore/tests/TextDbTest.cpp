/*
 * Checks how a CTextDb turns lines of text into typed records. CTestDb registers four keywords,
 * each tied to a plain struct by a field table; a load picks the record type by a line's first
 * word and stores the other words at the table's offsets, and the tests read them back with At or
 * the field accessors. Tests of files write exact bytes into a temporary folder, while others pass
 * a string to LoadText, which turns a thrown error into a return value.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "QeTest/TempFolder.h"
#include "QeTextStore/RecDef.h"
#include "QeTextStore/TextDb.h"
#include "os/Utf8.h"

namespace {
struct DBDEFTARG {
    wchar_t descr[30];
    wchar_t tar[260];
    wchar_t file0[260];
};
struct DBDEFLANG {
    wchar_t descr[30];
    wchar_t dll[260];
};
// The table below gives b the literal offset 4, so a must stay a 32-bit integer in front of it.
struct DBNUMS {
    std::int32_t a;
    std::int32_t b;
};
struct DBFLAG {
    bool f;
};

// The third number is the room in characters, terminator included, and must equal the array's
// length in the struct; the row counts handed to SetFieldTable must match these tables.
const MEMODB_REC kTargFields[] = {{L"descr", MEMODB_STRING, 30, offsetof(DBDEFTARG, descr)},
                                  {L"tar", MEMODB_STRING, 260, offsetof(DBDEFTARG, tar)},
                                  {L"file0", MEMODB_STRING, 260, offsetof(DBDEFTARG, file0)}};
const MEMODB_REC kLangFields[] = {{L"descr", MEMODB_STRING, 30, offsetof(DBDEFLANG, descr)},
                                  {L"dll", MEMODB_STRING, 260, offsetof(DBDEFLANG, dll)}};
const MEMODB_REC kNumFields[] = {{L"a", MEMODB_INTEGER, 0, 0}, {L"b", MEMODB_INTEGER, 0, 4}};
const MEMODB_REC kFlagFields[] = {{L"f", MEMODB_INTEGER, 0, 0}};

class CTestDb : public CTextDb {
public:
    CRecDef<DBDEFTARG> targ;
    CRecDef<DBDEFLANG> lang;
    CRecDef<DBNUMS> nums;
    CRecDef<DBFLAG> flag;
    int initCalls = 0;

protected:
    void InitRecords() override
    {
        ++initCalls;
        SetCommentPrefix(L";");
        SetSeparators(L"\t \"");
        targ.SetFieldTable(kTargFields, 3);
        // Two words are mandatory, so a TARGVER line may leave out file0; LANG sets no such count
        // and needs both of its words.
        targ.SetFirstCount(2);
        targ.SetKeyword(L"TARGVER");
        AddRecordType(&targ);
        lang.SetFieldTable(kLangFields, 2);
        lang.SetKeyword(L"LANG");
        AddRecordType(&lang);
        nums.SetFieldTable(kNumFields, 2);
        nums.SetKeyword(L"NUMS");
        AddRecordType(&nums);
        flag.SetFieldTable(kFlagFields, 1);
        flag.SetKeyword(L"FLAG");
        AddRecordType(&flag);
    }
};

class TextDbFile : public ::testing::Test {
protected:
    void SetUp() override { m_dir = m_temp.path(); }
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps line ends and byte order marks as given; the temporary stream closes
        // at the end of the statement, so the file is complete before it is loaded.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).wstring();
    }
    TempFolder m_temp;
    std::filesystem::path m_dir;
};

// Loads text and returns the exception thrown, if any.
std::unique_ptr<CTextDbException> LoadText(CTestDb& db, const std::wstring& text)
{
    try {
        db.LoadFromText(text, L"test.def");
    } catch (CTextDbException* e) {
        // The error is thrown as a pointer, and the unique_ptr takes over its deletion.
        return std::unique_ptr<CTextDbException>(e);
    }
    return nullptr;
}
} // namespace

// Keywords match whatever their case and after leading blanks. The PARVER and UNKNOWN lines have
// no record type and are passed over, so the unclosed quote in the last one is no error.
TEST_F(TextDbFile, ReadsRegisteredKeywordsAndSkipsOthers)
{
    std::wstring path = Write("old.def", "; target list\r\n"
                                         "PARVER \"Parameters 1.0\" 7\r\n"
                                         "TARGVER \"PLC A/B 2.1.0\" plc.tgt lib.pll ; trailing remark\r\n"
                                         "\r\n"
                                         "  targver\tsecond  other.tgt\r\n"
                                         "LANG English \"english strings.dll\"\r\n"
                                         "UNKNOWN with \"an unclosed quote\r\n");
    CTestDb db;
    ASSERT_NE(db.Load(path), 0);
    db.Close();
    EXPECT_EQ(db.initCalls, 1);
    ASSERT_EQ(db.targ.GetRecordCount(), 2);
    EXPECT_STREQ(db.targ.At(0)->descr, L"PLC A/B 2.1.0");
    EXPECT_STREQ(db.targ.At(0)->tar, L"plc.tgt");
    EXPECT_STREQ(db.targ.At(0)->file0, L"lib.pll");
    EXPECT_STREQ(db.targ.At(1)->descr, L"second");
    EXPECT_STREQ(db.targ.At(1)->file0, L""); // optional field left out
    ASSERT_EQ(db.lang.GetRecordCount(), 1);
    EXPECT_STREQ(db.lang.At(0)->dll, L"english strings.dll");
    // LoadRecord picks the record that the field accessors read; with two records, index 2 is
    // refused and GetRecord gives null.
    ASSERT_TRUE(db.targ.LoadRecord(1));
    EXPECT_EQ(db.targ.GetRecordFieldString(1), L"other.tgt");
    EXPECT_EQ(db.targ.GetRecordFieldName(2), L"file0");
    EXPECT_FALSE(db.targ.LoadRecord(2));
    EXPECT_EQ(db.targ.GetRecord(2), nullptr);
}

TEST_F(TextDbFile, MissingFileOrFolderReturnsZero)
{
    CTestDb db;
    EXPECT_EQ(db.Load((m_dir / "absent.def").wstring()), 0);
    EXPECT_EQ(db.Load(m_dir.wstring()), 0);
    EXPECT_EQ(db.targ.GetRecordCount(), 0);
}

TEST_F(TextDbFile, DecodesUtf16AndWindows1252)
{
    // FF FE marks little-endian UTF-16. Each character here is below 0x100, so its code unit is
    // the character's byte followed by a zero; the literal is split after \xDF because the e would
    // otherwise count as a further hex digit.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("LANG \"Gr\xF6\xDF"
                              "e\" x.dll\n"))
        utf16 += std::string{c, '\0'};
    CTestDb a;
    ASSERT_NE(a.Load(Write("u16.def", utf16)), 0);
    ASSERT_EQ(a.lang.GetRecordCount(), 1);
    EXPECT_STREQ(a.lang.At(0)->descr, L"Gr\u00F6\u00DFe");

    CTestDb b;
    // Without a mark, a lone 0x80 is not valid UTF-8, and the expected euro sign is its
    // Windows-1252 meaning.
    ASSERT_NE(b.Load(Write("ansi.def", "LANG \x80uro x.dll\n")), 0);
    EXPECT_STREQ(b.lang.At(0)->descr, L"\u20ACuro");

    CTestDb c;
    ASSERT_NE(c.Load(Write("utf8.def", "\xEF\xBB\xBFLANG \xE2\x82\xAC x.dll\n")), 0);
    EXPECT_STREQ(c.lang.At(0)->descr, L"\u20AC");
}

TEST(TextDb, MalformedLinesOfRegisteredKeywordsAreFormatErrors)
{
    struct Case {
        const wchar_t* text;
        int line;
    } cases[] = {
        {L"LANG ok ok.dll\nLANG only\n", 2}, // fewer than the mandatory fields
        {L"; c\nTARGVER\n", 2},              // keyword alone
        {L"NUMS 1 x2\n", 1},                 // not a number
        {L"NUMS 1 4294967296\n", 1},         // beyond 32 bits
        {L"LANG \"open quote x.dll\n", 1},   // unclosed quote
    };
    for (const Case& c : cases) {
        CTestDb db;
        auto e = LoadText(db, c.text);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->GetCause(), CTextDbException::formatError);
        EXPECT_EQ(e->GetLine(), c.line) << c.text;
        EXPECT_NE(e->GetErrorMessage().find(L"test.def("), std::wstring::npos);
    }
}

// Hexadecimal text is taken as a 32-bit pattern, so 0xFFFFFFFF gives -1, while decimal text must
// fit the signed range: -2147483648 is accepted and -2147483649 refused. Base 3 is refused, and so
// is a prefix without digits.
TEST(TextDb, IntegerFieldForms)
{
    struct Case {
        const wchar_t* word;
        std::int32_t value;
    } cases[] = {{L"0", 0},
                 {L"42", 42},
                 {L"-17", -17},
                 {L"+5", 5},
                 {L"0x1F", 31},
                 {L"0XfF", 255},
                 {L"16#FF", 255},
                 {L"16#FF_FF", 65535},
                 {L"2#1010", 10},
                 {L"8#17", 15},
                 {L"0xFFFFFFFF", -1},
                 {L"-2147483648", INT32_MIN},
                 {L"2147483647", INT32_MAX}};
    for (const Case& c : cases) {
        CTestDb db;
        ASSERT_FALSE(LoadText(db, std::wstring(L"NUMS 1 ") + c.word)) << c.word;
        ASSERT_EQ(db.nums.GetRecordCount(), 1);
        EXPECT_EQ(db.nums.At(0)->b, c.value) << c.word;
    }
    std::int32_t v;
    for (const wchar_t* bad : {L"", L"-", L"0x", L"16#", L"3#1", L"1.5", L"12a", L"-2147483649", L"0xG"})
        EXPECT_FALSE(CMemoDb::ParseInteger(bad, v)) << bad;
}

// 256 is 0x100, whose low byte is 0, so the flag is false; 257 is 0x101 and leaves 1, which reads
// back as "1".
TEST(TextDb, FlagRecordKeepsLowEightBitsAndStringsAreCut)
{
    CTestDb db;
    ASSERT_FALSE(LoadText(db, L"FLAG 256\nFLAG 257\nFLAG 2\nFLAG 0\n"
                              L"LANG 12345678901234567890123456789012345 x.dll\n"));
    ASSERT_EQ(db.flag.GetRecordCount(), 4);
    EXPECT_FALSE(db.flag.At(0)->f);
    EXPECT_TRUE(db.flag.At(1)->f);
    EXPECT_TRUE(db.flag.At(2)->f);
    EXPECT_FALSE(db.flag.At(3)->f);
    EXPECT_EQ(std::wstring(db.lang.At(0)->descr), L"12345678901234567890123456789"); // 29 + terminator
    ASSERT_TRUE(db.flag.LoadRecord(1));
    EXPECT_EQ(db.flag.GetRecordFieldString(0), L"1");
    ASSERT_TRUE(db.nums.GetRecordCount() == 0);
    EXPECT_EQ(db.nums.GetRecordFieldType(1), MEMODB_INTEGER);
    EXPECT_EQ(db.nums.GetRecordFieldType(2), MEMODB_NONE);
}

TEST(TextDb, KeywordsFollowTheConfiguredSyntax)
{
    // Without the quote among the separators a quote is an ordinary character; '#' as comment prefix.
    class CPlainDb : public CTextDb {
    public:
        CRecDef<DBDEFLANG> lang;

    protected:
        void InitRecords() override
        {
            SetCommentPrefix(L"#");
            SetSeparators(L",");
            lang.SetFieldTable(kLangFields, 2);
            lang.SetFirstCount(1);
            lang.SetKeyword(L"Lang");
            AddRecordType(&lang);
        }
    } db;
    // The keyword Lang matches LANG and lang. In the second record the # after the comma opens a
    // comment, so dll stays empty, which the first count of 1 allows; the semicolon is an ordinary
    // character here.
    ASSERT_NE(db.LoadFromText(L"# comment\nLANG,\"a b\",c.dll\nlang,x;y,#z\n", L"plain"), 0);
    ASSERT_EQ(db.lang.GetRecordCount(), 2);
    EXPECT_STREQ(db.lang.At(0)->descr, L"\"a b\"");
    EXPECT_STREQ(db.lang.At(1)->descr, L"x;y");
    EXPECT_STREQ(db.lang.At(1)->dll, L"");
}

// Installations live in folders with any name; the program runs in the "C" locale.
TEST_F(TextDbFile, FilesInFoldersWithNonAsciiNames)
{
    // The bytes C3 A4 are the UTF-8 form of one letter; a missing file in such a folder must still
    // give 0.
    const std::filesystem::path folder = m_dir / "Zielger\xC3\xA4te";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "targets.def", std::ios::binary) << "LANG English english.dll\n";
    CTestDb db;
    ASSERT_NE(db.Load(qe::WideFromPath(folder / "targets.def")), 0);
    ASSERT_EQ(db.lang.GetRecordCount(), 1);
    EXPECT_STREQ(db.lang.At(0)->dll, L"english.dll");
    EXPECT_EQ(db.Load(qe::WideFromPath(folder / "absent.def")), 0);
}
