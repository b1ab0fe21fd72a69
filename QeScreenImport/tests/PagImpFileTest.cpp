// The page import file: what Save writes (judged by xmllint and a RELAX NG schema), what Import gives a
// receiver, the reader's errors, and a save that fails without touching the file on disk.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "PagImpFixture.h"
#include "QeHmiTest/ErrorHandlerSink.h"
#include "QeScreenImport/PagImpFile.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {

using Sink = RecordingErrorHandler;

// A file whose content is "vars", "strings" and "enums" in that order of groups, accented and with a "]]>"
// inside the declarations, which must come back whole.
CPagImpFile SampleFile()
{
    CPagImpFile file;
    // The accented letter needs two bytes in UTF-8, and the "]]>" would end a CDATA section early
    // if the writer copied it as it stands, so this one text exercises both the encoding and the
    // splitting of the section.
    file.SetPlcVariables(L"VAR_GLOBAL\n  Température : INT; (* ]]> *)\nEND_VAR\n");
    // S2 goes in before S1, yet the import test expects S1 first within the overwrite group:
    // strings come out grouped by flag and then by id, not in the order of these calls.
    file.AddResourceString(L"S2", L"Zwei & <drei>", true);
    file.AddResourceString(L"S1", L"Eins \u00e9", false);
    file.AddResourceString(L"S1", L"Eins again", true);
    // Colours is added with both flags and different values. Unlike the strings, enumerations are
    // expected back in call order (Colours, Empty, Colours), so a change to grouping them by flag
    // would show up in the tests below.
    file.AddEnum(L"Colours", {{1, L"Rot"}, {2, L"Gr\u00fcn"}}, true);
    file.AddEnum(L"Empty", {}, false);
    file.AddEnum(L"Colours", {{-7, L"negative"}}, false);
    return file;
}

// What xmllint prints for the arguments, without the final line end.
std::string Xmllint(const std::string& arguments)
{
    // The exit status is dropped here, so a failing xmllint shows up as its error text in the
    // comparison made by the caller.
    std::string output = RunTool("xmllint " + arguments).second;
    // One line end is taken off and no more, because the queried text may end in one itself: for
    // "one\rtwo\r\n" xmllint's own line end goes and the text keeps its "\r\n".
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Everything one import produced, so that a table row can compare the return value, the receiver's
// calls and the reported errors separately.
struct ImportResult {
    bool ok = false;
    std::vector<std::wstring> calls;
    std::vector<Sink::Entry> errors;
};

// Runs one import of the given text with a new receiver and a new error sink, so that nothing
// recorded by an earlier row can reach the result. The file in.pagimp in the folder is overwritten
// by the next call with the same folder.
ImportResult ImportText(const TempFolder& folder, const std::string& xml)
{
    folder.Write("in.pagimp", xml);
    RecordingImporter importer;
    Sink sink;
    ImportResult r;
    r.ok = CPagImpFile::Import(folder("in.pagimp"), importer, &sink);
    r.calls = importer.calls;
    r.errors = sink.entries;
    return r;
}

// Judges the saved bytes from outside the library: the encoding by looking at the raw bytes, the
// structure by the schema, the contents by XPath. A fault that writer and reader share would pass
// a plain round trip but not this.
TEST(PagImpFile, SavedFileIsValidUtf8WithTheDeclarationsAsCData)
{
    TempFolder folder;
    ASSERT_TRUE(SampleFile().Save(folder("out.pagimp")));
    const std::string path = (folder.path() / "out.pagimp").string();
    const std::string bytes = folder.Read("out.pagimp");
    // A search backwards from position 0 can match at the start of the text alone, so the result 0
    // means "begins with the declaration".
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("Temp\xc3\xa9rature"), std::string::npos) << "UTF-8, not UTF-16 or 1252";

    // The schema check needs pagimport.rng in the folder named by QE_TEST_DATA. Status 0 means
    // well formed and valid; otherwise xmllint's output becomes the failure message.
    const auto [status, output] = RunTool("xmllint --noout --relaxng " + std::string(QE_TEST_DATA) +
                                          "/pagimport.rng " + path);
    EXPECT_EQ(status, 0) << output;
    // The query takes the child nodes and not string(...), since the string value would hide
    // whether the text was written as a CDATA section or as escaped characters.
    const std::string cdata = Xmllint("--xpath '/PageImport/PlcVariables/node()' " + path);
    EXPECT_EQ(cdata.rfind("<![CDATA[VAR_GLOBAL", 0), 0u) << cdata;
    // The keep group comes first, then the overwrite group; a string given both ways is written twice.
    EXPECT_EQ(Xmllint("--xpath 'string(//STRINGTABLE/VAL[1]/@ifExisting)' " + path), "ignore");
    // S1 was added once to keep and once to overwrite, which gives two elements with the same id;
    // merging them would lose one of the receiver's two calls.
    EXPECT_EQ(Xmllint("--xpath 'count(//STRINGTABLE/VAL[@id=\"S1\"])' " + path), "2");
    // XPath returns the text with its entities resolved, so the expected value is the plain text
    // and not "&amp;" or "&lt;".
    EXPECT_EQ(Xmllint("--xpath 'string(//STRINGTABLE/VAL[@id=\"S2\"])' " + path), "Zwei & <drei>");
    EXPECT_EQ(Xmllint("--xpath 'count(//ENUMS/ENUM)' " + path), "3");
    // The third ENUM is the second Colours, because enumerations keep their call order. Its id
    // also shows that the minus sign is written.
    EXPECT_EQ(Xmllint("--xpath 'string(//ENUM[3]/VAL/@id)' " + path), "-7");
}

// Compares the complete list of calls, so order, flags and texts are all fixed by it: the
// declarations first, then the strings, then the enumerations.
TEST(PagImpFile, ImportGivesBackWhatWasSavedInTheStatedOrder)
{
    TempFolder folder;
    ASSERT_TRUE(SampleFile().Save(folder("out.pagimp")));
    RecordingImporter importer;
    Sink sink;
    ASSERT_TRUE(CPagImpFile::Import(folder("out.pagimp"), importer, &sink));
    EXPECT_TRUE(sink.entries.empty());
    const std::vector<std::wstring> expected = {
        L"vars VAR_GLOBAL\n  Température : INT; (* ]]> *)\nEND_VAR\n",
        L"string S1=Eins \u00e9 keep",
        L"string S1=Eins again overwrite",
        L"string S2=Zwei & <drei> overwrite",
        L"enum Colours{1=Rot,2=Gr\u00fcn} overwrite",
        L"enum Empty{} keep",
        L"enum Colours{-7=negative} keep",
    };
    EXPECT_EQ(importer.calls, expected);

    // A CPagImpFile as receiver holds the same again and writes the same bytes.
    CPagImpFile again;
    // The object that writes the file can also receive it. Equal bytes from the copy show that
    // flags, group order and the order of the enumerations survive the way through the file; the
    // null handler is allowed here.
    ASSERT_TRUE(CPagImpFile::Import(folder("out.pagimp"), again, nullptr));
    EXPECT_EQ(again.SaveToBytes(), SampleFile().SaveToBytes());
}

// XML 1.0 has no way to write characters such as 0x01, 0x02, 0x07 or 0x0c, not even as references,
// so the writer has to encode them and the reader has to undo that in ids, string texts,
// enumeration texts and declarations alike.
TEST(PagImpFile, TextsXmlCannotHoldComeBack)
{
    TempFolder folder;
    CPagImpFile file;
    // The literals are split after the escape because a hexadecimal escape takes in every hex
    // digit that follows: written in one piece, "\x01b" would be the single character 0x1b.
    file.SetPlcVariables(std::wstring(L"a\x01" L"b\x0c"));
    // "_x0041_" is ordinary text that looks like an encoded character. It must come back as these
    // seven characters and not as "A", which fails if the writer leaves such text unmarked.
    file.AddResourceString(std::wstring(L"id\x02"), std::wstring(L"form\x0c" L"feed _x0041_"), false);
    file.AddEnum(L"E", {{3, std::wstring(L"bell\x07")}}, false);
    ASSERT_TRUE(file.Save(folder("out.pagimp")));
    EXPECT_EQ(RunTool("xmllint --noout " + (folder.path() / "out.pagimp").string()).first, 0);
    RecordingImporter importer;
    ASSERT_TRUE(CPagImpFile::Import(folder("out.pagimp"), importer, nullptr));
    const std::vector<std::wstring> expected = {
        std::wstring(L"vars a\x01" L"b\x0c"),
        std::wstring(L"string id\x02=form\x0c" L"feed _x0041_ keep"),
        std::wstring(L"enum E{3=bell\x07} keep"),
    };
    EXPECT_EQ(importer.calls, expected);
}

// XML readers turn a raw carriage return into a line feed: the writer gives it as a reference, in a CDATA
// section by closing the section around it. xmllint, a reader we did not write, reads the same characters.
TEST(PagImpFile, CarriageReturnsComeBack)
{
    TempFolder folder;
    CPagImpFile file;
    // The carriage return stands in three places that take different paths: before a line feed,
    // alone inside a line, and directly after "]]>" at the very end, where two splits of the CDATA
    // section meet.
    file.SetPlcVariables(L"A\r\nB\rC ]]>\r");
    file.AddResourceString(L"S\r1", L"one\rtwo\r\n", false);
    // A text made up of nothing but a carriage return would come back as a line feed or be lost if
    // it were written raw.
    file.AddEnum(L"E", {{1, L"\r"}}, true);
    ASSERT_TRUE(file.Save(folder("out.pagimp")));
    const std::string path = (folder.path() / "out.pagimp").string();
    EXPECT_EQ(RunTool("xmllint --noout " + path).first, 0);
    EXPECT_EQ(Xmllint("--xpath 'string(//STRINGTABLE/VAL)' " + path), "one\rtwo\r\n");
    EXPECT_EQ(Xmllint("--xpath 'string(//PlcVariables)' " + path), "A\r\nB\rC ]]>\r");
    RecordingImporter importer;
    ASSERT_TRUE(CPagImpFile::Import(folder("out.pagimp"), importer, nullptr));
    const std::vector<std::wstring> expected = {
        L"vars A\r\nB\rC ]]>\r",
        L"string S\r1=one\rtwo\r\n keep",
        L"enum E{1=\r} overwrite",
    };
    EXPECT_EQ(importer.calls, expected);
    // Saving what was received must give the same bytes again, so the way carriage returns are
    // written is stable over repeated saves.
    CPagImpFile again;
    ASSERT_TRUE(CPagImpFile::Import(folder("out.pagimp"), again, nullptr));
    EXPECT_EQ(again.SaveToBytes(), file.SaveToBytes());
}

// An object that received nothing still writes all three parts. PlcVariables has to be there
// because the reader refuses a file without it, as a row of the table below shows.
TEST(PagImpFile, NothingReceivedWritesAnEmptyCDataAndEmptyTables)
{
    const std::string bytes = CPagImpFile().SaveToBytes();
    EXPECT_NE(bytes.find("<PlcVariables><![CDATA[]]></PlcVariables>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<STRINGTABLE></STRINGTABLE>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<ENUMS></ENUMS>"), std::string::npos) << bytes;
}

// One row per file the reader meets: whether it reads, what the receiver gets and what is reported.
TEST(PagImpFile, ReaderCasesTable)
{
    const std::string vars = "<PlcVariables><![CDATA[X : INT;]]></PlcVariables>";
    // The first member names the rule the row stands for and is printed when the row fails; the
    // other members are the input and the three expected results.
    struct Row {
        const char* why;
        std::string xml;
        bool ok;
        std::vector<std::wstring> calls;
        std::vector<Sink::Entry> errors;
    };
    // The version is read like a C number, with 0x and 0 prefixes, but signs, blanks and trailing
    // letters are refused with 3329; a proper number out of range gives 3330 with the detail text.
    // Ids inside an enumeration are read loosely instead: " 12abc" gives 12 and "x" gives 0. In
    // the failing rows the receiver gets no call, so the file is checked before anything is handed
    // over.
    const std::vector<Row> rows = {
        {"minimal file: one empty SetPlcVariables and nothing else", "<PageImport version='1'><PlcVariables/></PageImport>",
         true, {L"vars "}, {}},
        {"hexadecimal version 0x1 is 1", "<PageImport version='0x1'>" + vars + "</PageImport>", true,
         {L"vars X : INT;"}, {}},
        {"octal version 01 is 1", "<PageImport version='01'>" + vars + "</PageImport>", true, {L"vars X : INT;"}, {}},
        {"version 2 is not supported, with the detail", "<PageImport version='2'>" + vars + "</PageImport>", false, {},
         {Sink::Error(3330, 'M', L"File version = 2 (0 < version <= 1)")}},
        {"version 0 is not supported either", "<PageImport version='0'>" + vars + "</PageImport>", false, {},
         {Sink::Error(3330, 'M', L"File version = 0 (0 < version <= 1)")}},
        {"version 1a is no number", "<PageImport version='1a'>" + vars + "</PageImport>", false, {},
         {Sink::Error(3329, 'M')}},
        {"empty version", "<PageImport version=''>" + vars + "</PageImport>", false, {}, {Sink::Error(3329, 'M')}},
        {"absent version", "<PageImport>" + vars + "</PageImport>", false, {}, {Sink::Error(3329, 'M')}},
        {"signed version", "<PageImport version='+1'>" + vars + "</PageImport>", false, {}, {Sink::Error(3329, 'M')}},
        {"blank before the version", "<PageImport version=' 1'>" + vars + "</PageImport>", false, {},
         {Sink::Error(3329, 'M')}},
        {"not XML", "<PageImport version='1'><PlcVariables>", false, {}, {Sink::Error(3328, 'M')}},
        {"empty file", "", false, {}, {Sink::Error(3328, 'M')}},
        {"no PlcVariables", "<PageImport version='1'><STRINGTABLE/></PageImport>", false, {},
         {Sink::Error(3328, 'M', L"No PLC variable declaration section")}},
        {"any root name is read", "<Other version='1'>" + vars + "</Other>", true, {L"vars X : INT;"}, {}},
        {"'Overwrite' in another case keeps; a missing ifExisting keeps",
         "<PageImport version='1'>" + vars +
             "<STRINGTABLE><VAL id='A' ifExisting='Overwrite'>a</VAL><VAL id='B'>b</VAL>"
             "<VAL id='C' ifExisting='overwrite'>c</VAL><VAL>empty</VAL></STRINGTABLE></PageImport>",
         true,
         {L"vars X : INT;", L"string A=a keep", L"string B=b keep", L"string C=c overwrite", L"string =empty keep"},
         {}},
        {"repeated ids in an enumeration keep the last text; a bad id reads 0",
         "<PageImport version='1'>" + vars +
             "<ENUMS><ENUM name='E' ifExisting='overwrite'><VAL id='1'>a</VAL><VAL id='2'>b</VAL>"
             "<VAL id='1'>c</VAL><VAL id='x'>zero</VAL><VAL id=' 12abc'>twelve</VAL></ENUM></ENUMS></PageImport>",
         true, {L"vars X : INT;", L"enum E{0=zero,1=c,2=b,12=twelve} overwrite"}, {}},
        {"the walk of an enumeration's values stops at the first node that is no element",
         "<PageImport version='1'>" + vars +
             "<ENUMS><ENUM name='E'><VAL id='1'>a</VAL><!-- stop --><VAL id='2'>b</VAL></ENUM></ENUMS></PageImport>",
         true, {L"vars X : INT;", L"enum E{1=a} keep"}, {}},
        {"strings and enumerations come in document order, each group after the other",
         "<PageImport version='1'><ENUMS><ENUM name='Z'/><ENUM name='A'/></ENUMS>"
             "<STRINGTABLE><VAL id='2'>two</VAL><VAL id='1'>one</VAL></STRINGTABLE>" +
             vars + "</PageImport>",
         true, {L"vars X : INT;", L"string 2=two keep", L"string 1=one keep", L"enum Z{} keep", L"enum A{} keep"}, {}},
    };
    for (const Row& row : rows) {
        // Adds the row's description to each failure below; without it the loop would not tell
        // which row failed.
        SCOPED_TRACE(row.why);
        TempFolder folder;
        const ImportResult r = ImportText(folder, row.xml);
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.calls, row.calls);
        EXPECT_EQ(r.errors, row.errors);
    }
}

// A missing file must fail with and without an error handler, and it reports the same 3328 as a
// file that is not XML. One receiver serves both imports and must still be empty at the end.
TEST(PagImpFile, ReaderWithoutErrorHandlerAndMissingFile)
{
    TempFolder folder;
    RecordingImporter importer;
    EXPECT_FALSE(CPagImpFile::Import(folder("missing.pagimp"), importer, nullptr));
    Sink sink;
    EXPECT_FALSE(CPagImpFile::Import(folder("missing.pagimp"), importer, &sink));
    EXPECT_EQ(sink.entries, std::vector<Sink::Entry>{Sink::Error(3328, 'M')});
    EXPECT_TRUE(importer.calls.empty());
}

// The save goes through a temporary file renamed over the target: when it cannot be written nothing on disk
// changes.
TEST(PagImpFile, FailedSaveLeavesTheDiskAsItWas)
{
    TempFolder folder;
    const CPagImpFile file = SampleFile();
    // The parent folders do not exist, and Save must fail without creating them.
    EXPECT_FALSE(file.Save(folder("no/such/folder/out.pagimp")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no"));

    // A folder that already has the target's name cannot be replaced by a file, so this save fails
    // at the last step at the latest.
    std::filesystem::create_directory(folder.path() / "taken.pagimp");
    EXPECT_FALSE(file.Save(folder("taken.pagimp")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken.pagimp"));

    // A read-only file stays byte for byte (root may write anything, so only checked for other users).
    const std::string old = "old content\r\n\x01\xff";
    // The line end, the control character and the 0xff byte would each be changed by a conversion
    // of text, so the later comparison really is one of bytes.
    folder.Write("ro.pagimp", old);
    // On POSIX systems a rename over a read-only file succeeds if the folder is writable. The save
    // can fail here only if it looks at the permission of the target itself.
    std::filesystem::permissions(folder.path() / "ro.pagimp", std::filesystem::perms::owner_read);
    if (::geteuid() != 0) {
        EXPECT_FALSE(file.Save(folder("ro.pagimp")));
        EXPECT_EQ(folder.Read("ro.pagimp"), old);
    }
    // The two entries are taken.pagimp and ro.pagimp. A temporary file left behind by one of the
    // failed saves would make the count 3.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "no temporary file left";
}

} // namespace
