// The buffer's files and strings: line-end styles kept byte for byte (judged by cmp and od), code page 1252
// (judged by iconv), the backup, and a failed final rename that must leave the old file as it was.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "os/Utf8.h"
#include "text/core/TextBuffer.h"

namespace {
void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // Binary mode keeps CR and LF as given. The stream is flushed and closed when the function
    // returns, so the file is complete before a buffer loads it.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the command through the shell and collects what it prints on standard output, block by
// block. The plain output comes back only after a normal exit with code 0; otherwise a "<exit N> "
// prefix makes the comparison in the calling test fail and shows the output in its message. N is
// the raw wait status, not the exit code.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    // A pipe that could not be opened counts as status -1, which ends in the prefixed form too.
    const int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "<exit " + std::to_string(status) + "> " + out;
}

// The lines as the buffer splits them, without their separators, so a separator at the end of the
// text shows up as an empty last element.
std::vector<std::wstring> Lines(const CCrystalTextBuffer& buffer)
{
    std::vector<std::wstring> lines;
    for (int i = 0; i < buffer.GetLineCount(); ++i)
        lines.push_back(buffer.GetLineText(i));
    return lines;
}
} // namespace

TEST(TextBufferFiles, EveryLineEndStyleRoundTripsByteForByte)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        int style;
        std::vector<std::wstring> lines;
    };
    // The style numbers are 0 for CR LF, 1 for LF CR, 2 for LF and 3 for CR; an empty file loads
    // as 0. Only the style's own separator splits: in the last case the CR LF pairs give three
    // lines and the lone LF stays a character inside "b\nc".
    const std::vector<Case> cases = {
        {"CR LF", "ab\r\ncd\r\n", 0, {L"ab", L"cd", L""}},
        {"LF", "ab\ncd\n", 2, {L"ab", L"cd", L""}},
        {"LF CR", "a\n\rb", 1, {L"a", L"b"}},
        {"CR", "ab\rcd\r", 3, {L"ab", L"cd", L""}},
        {"CR without a final one", "a := 1;\rb := 2;", 3, {L"a := 1;", L"b := 2;"}},
        {"empty file", "", 0, {L""}},
        {"no final separator", "x\r\ny", 0, {L"x", L"y"}},
        {"lone LF in a CR LF file stays", "a\r\nb\nc\r\n", 0, {L"a", L"b\nc", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = folder.path() / "in.txt";
        const auto out = folder.path() / "out.txt";
        WriteBytes(in, c.bytes);
        CCrystalTextBuffer buffer;
        ASSERT_TRUE(buffer.LoadFromFile(in));
        EXPECT_EQ(buffer.GetCRLFMode(), c.style);
        EXPECT_EQ(Lines(buffer), c.lines);
        EXPECT_FALSE(buffer.IsModified());
        ASSERT_TRUE(buffer.SaveToFile(out));
        // cmp prints nothing for equal files, so the echo after && gives a positive answer to
        // compare with; a difference yields the "<exit" text instead.
        EXPECT_EQ(Shell("cmp '" + in.string() + "' '" + out.string() + "' && echo same"), "same\n");
    }
}

TEST(TextBufferFiles, AFileOfExactlyOneChunkEndingInASeparatorHasAnEmptyLastLine)
{
    TempFolder folder;
    std::string bytes;
    // Each row has 36 characters and CR LF, 38 bytes, so the loop overshoots 32766 with 863 rows
    // (32794 bytes). The resize then cuts the last row to "0123456789", and the CR LF added below
    // takes exactly the last two bytes of the 32768.
    while (bytes.size() < 32768 - 2)
        bytes += "0123456789abcdefghijklmnopqrstuvwxyz\r\n";
    bytes.resize(32768 - 2, 'x');
    bytes += "\r\n";
    ASSERT_EQ(bytes.size(), 32768u);
    const auto in = folder.path() / "chunk.txt";
    WriteBytes(in, bytes);
    CCrystalTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(in));
    EXPECT_EQ(buffer.GetLineText(buffer.GetLineCount() - 1), L"");
    const auto out = folder.path() / "chunk.out";
    ASSERT_TRUE(buffer.SaveToFile(out));
    EXPECT_EQ(Shell("cmp '" + in.string() + "' '" + out.string() + "' && echo same"), "same\n");
}

TEST(TextBufferFiles, CodePage1252BytesReadAsIconvReadsThemAndWriteBack)
{
    TempFolder folder;
    // 0x80 and 0x9F are characters in code page 1252 whose Unicode values differ from the byte
    // (0x80 is U+20AC), so widening each byte unchanged would not pass.
    std::string bytes = "caf\xE9 \x80 \x9F\xFF\r\n\xC4\xD6\xDC\xDF";
    const auto in = folder.path() / "ansi.txt";
    WriteBytes(in, bytes);
    CCrystalTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(in));
    const std::string utf8 = Shell("iconv -f CP1252 -t UTF-8 '" + in.string() + "'");
    // The file does not end in a separator, but GetAllText puts one after a last line that is not
    // empty, hence the extra CR LF on the expected side.
    EXPECT_EQ(buffer.GetAllText(0), qe::WideFromUtf8(utf8) + L"\r\n");
    const auto out = folder.path() / "ansi.out";
    ASSERT_TRUE(buffer.SaveToFile(out));
    EXPECT_EQ(ReadBytes(out), bytes);
}

TEST(TextBufferFiles, SavingAnEditedBufferWritesTheStyleSeparatorsWithoutAFinalOne)
{
    TempFolder folder;
    const auto file = folder.path() / "edit.txt";
    WriteBytes(file, "a\nb\n");
    CCrystalTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(file));
    CTextPosition end;
    // A position is column first, then line: (1, 0) is behind the "a" of the first line. The lines
    // become "ax", "y", "b" and an empty last one, and the inserted CR LF is saved as the LF of
    // the loaded style.
    ASSERT_TRUE(buffer.InsertText(nullptr, CTextPosition(1, 0), L"x\r\ny", end, ActionKind::Typing));
    EXPECT_TRUE(buffer.IsModified());
    ASSERT_TRUE(buffer.SaveToFile(file));
    EXPECT_FALSE(buffer.IsModified());
    EXPECT_EQ(Shell("od -c '" + file.string() + "'"), "0000000   a   x  \\n   y  \\n   b  \\n\n0000007\n");
}

TEST(TextBufferFiles, BackupKeepsTheOldFileAndAFailedRenameLeavesTheTargetIntact)
{
    TempFolder folder;
    const auto file = folder.path() / "keep.txt";
    WriteBytes(file, "old\r\n");
    CCrystalTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(file));
    CTextPosition end;
    buffer.InsertText(nullptr, CTextPosition(0, 0), L"new ", end, ActionKind::Typing);

    // The final rename fails: the old file is untouched, no temporary file is left, the buffer stays modified.
    textbuffer_testing::FailNextRename(true);
    EXPECT_FALSE(buffer.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), "old\r\n");
    EXPECT_TRUE(buffer.IsModified());
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    // Only keep.txt may be there. The count has to come before the backup is switched on, since
    // the next save adds a second file.
    EXPECT_EQ(files, 1);

    buffer.SetCreateBackup(true);
    // The forced failure applied to one rename only; this save goes through without resetting it.
    ASSERT_TRUE(buffer.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), "new old\r\n");
    auto backup = file;
    backup += ".bak";
    EXPECT_EQ(ReadBytes(backup), "old\r\n");
}

// The new text must reach the file behind the link while the link itself stays; a rename onto the
// link's own path would put a regular file in its place.
TEST(TextBufferFiles, SavingThroughALinkReplacesTheFileItNames)
{
    TempFolder folder;
    const auto file = folder.path() / "real.txt";
    const auto link = folder.path() / "link.txt";
    WriteBytes(file, "a\r\n");
    std::filesystem::create_symlink(file, link);
    CCrystalTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(link));
    CTextPosition end;
    buffer.InsertText(nullptr, CTextPosition(1, 0), L"b", end);
    ASSERT_TRUE(buffer.SaveToFile(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(file), "ab\r\n");
}

TEST(TextBufferFiles, MissingFileAndUnwritableFolderFailWithoutHarm)
{
    TempFolder folder;
    CCrystalTextBuffer buffer;
    EXPECT_FALSE(buffer.LoadFromFile(folder.path() / "missing.txt"));
    EXPECT_FALSE(buffer.LoadFromFile(folder.path())) << "a folder";
    // A (sparse) file one byte past the limit is refused without being read.
    const auto large = folder.path() / "large.txt";
    {
        std::ofstream(large, std::ios::binary) << "";
    }
    // Growing the file by its size alone writes no data, so the test stays quick; one byte more
    // than MaxFileBytes is the smallest size that must be refused.
    std::filesystem::resize_file(large, CCrystalTextBuffer::MaxFileBytes + 1);
    EXPECT_FALSE(buffer.LoadFromFile(large));
    buffer.InitEmpty();
    EXPECT_FALSE(buffer.SaveToFile(folder.path() / "no" / "such" / "folder.txt"));
}

TEST(TextBufferStrings, LoadFromStringSplitsAtTheTextsOwnLineEndsAndGetAllTextGivesItBack)
{
    struct Case {
        std::wstring in;
        int style;
        std::vector<std::wstring> lines;
        std::wstring back;
    };
    // GetAllText without an argument uses the detected style and ends each line with it, except an
    // empty last one: "abc" comes back as "abc\n", "abc\r\n" unchanged. Text without any separator
    // gets style 2 here, even when empty, whereas an empty file gets 0.
    const std::vector<Case> cases = {
        {L"abc\r\n", 0, {L"abc", L""}, L"abc\r\n"},
        {L"a := 1;\r\nb := 2;\r\n", 0, {L"a := 1;", L"b := 2;", L""}, L"a := 1;\r\nb := 2;\r\n"},
        {L"a\rb\r", 3, {L"a", L"b", L""}, L"a\rb\r"},
        {L"a\n\rb", 1, {L"a", L"b"}, L"a\n\rb\n\r"},
        {L"abc", 2, {L"abc"}, L"abc\n"},
        {L"", 2, {L""}, L""},
        {L"a\nb\n", 2, {L"a", L"b", L""}, L"a\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        CCrystalTextBuffer buffer;
        buffer.LoadFromString(c.in);
        EXPECT_EQ(buffer.GetCRLFMode(), c.style);
        EXPECT_EQ(Lines(buffer), c.lines);
        EXPECT_EQ(buffer.GetAllText(), c.back);
    }
    // The status bar names the line ends as they are (an LF text showed "MAC").
    EXPECT_EQ(std::wstring(CCrystalTextBuffer::StyleName(0)), L"DOS");
    EXPECT_EQ(std::wstring(CCrystalTextBuffer::StyleName(1)), L"LF CR");
    EXPECT_EQ(std::wstring(CCrystalTextBuffer::StyleName(2)), L"UNIX");
    EXPECT_EQ(std::wstring(CCrystalTextBuffer::StyleName(3)), L"MAC");
    CCrystalTextBuffer buffer;
    buffer.LoadFromString(L"a\nb\n");
    // Style 0 as argument overrides the LF the text was loaded with. GetText below also joins with
    // CR LF, and gives an empty string when the end lies before the start.
    EXPECT_EQ(buffer.GetAllText(0), L"a\r\nb\r\n");
    EXPECT_EQ(buffer.GetText(CTextPosition(0, 0), CTextPosition(1, 1)), L"a\r\nb");
    EXPECT_EQ(buffer.GetText(CTextPosition(1, 1), CTextPosition(0, 0)), L"");
    // The lines are "a", "b" and the empty last one, 0 to 2, so 3 is the first index out of range.
    EXPECT_THROW(buffer.GetLineLength(3), std::invalid_argument);
}

// Unlike LoadFromString, which takes LF as the separator of an LF text, an insertion keeps a lone
// LF as a character within the line.
TEST(TextBufferStrings, InsertingBreaksAtCrAndCrLfButNotAtALoneLf)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    for (const Case& c : std::vector<Case>{{L"x\ny", {L"x\ny"}}, {L"x\ry", {L"x", L"y"}}, {L"x\r\ny", {L"x", L"y"}}}) {
        CCrystalTextBuffer buffer;
        buffer.InitEmpty();
        CTextPosition end;
        buffer.InsertText(nullptr, CTextPosition(0, 0), c.text, end);
        EXPECT_EQ(Lines(buffer), c.lines);
    }
}

TEST(TextBufferFlags, NumberedBookmarksMoveAndTheUnnamedOnesAreFound)
{
    CCrystalTextBuffer buffer;
    buffer.LoadFromString(L"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    buffer.ChangeLineFlag(4, LF_BOOKMARK(3), true);
    buffer.ChangeLineFlag(10, LF_BOOKMARK(3), true);
    EXPECT_EQ(buffer.GetLineFlags(4), 0u);
    EXPECT_EQ(buffer.FirstFlaggedLine(LF_BOOKMARK(3)), 10);
    // A value with two flag bits at once is ignored, and the line keeps its flags as they were.
    buffer.ChangeLineFlag(2, 0x0003, true);
    EXPECT_EQ(buffer.GetLineFlags(2), 0u);

    EXPECT_EQ(buffer.NextBookmarkLine(3), -1);
    buffer.ChangeLineFlag(5, LF_BOOKMARK_UNNAMED, true, false);
    EXPECT_EQ(buffer.NextBookmarkLine(5), 5);
    EXPECT_EQ(buffer.PrevBookmarkLine(5), 5);
    buffer.ChangeLineFlag(8, LF_BOOKMARK_UNNAMED, true, false);
    EXPECT_EQ(buffer.NextBookmarkLine(5), 8);
    EXPECT_EQ(buffer.NextBookmarkLine(9), 5);
    EXPECT_EQ(buffer.PrevBookmarkLine(5), 8);
    EXPECT_EQ(buffer.PrevBookmarkLine(7), 5);
}
