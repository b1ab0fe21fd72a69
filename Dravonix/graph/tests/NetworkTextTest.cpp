// The undo list, the clipboard archive (read back by an outside struct reader), the clipboard carrier over the
// process clipboard and the selection envelope.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Dravonix/graph/NetworkText.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += digits[c >> 4], out += digits[c & 15];
    return out;
}
} // namespace

TEST(UndoStringList, KeepsFiftyAndUndoesFortyNine)
{
    CUndoStringList list;
    for (int i = 0; i <= 50; ++i)
        list.Push(std::to_wstring(i));
    EXPECT_EQ(list.GetCount(), 50);
    EXPECT_EQ(list.GetAt(0), L"50");
    EXPECT_EQ(list.GetAt(49), L"1"); // "0" was dropped
    int steps = 0;
    std::wstring last;
    for (std::wstring s = list.Undo(); !s.empty(); s = list.Undo())
        ++steps, last = s;
    EXPECT_EQ(steps, 49);
    EXPECT_EQ(last, L"1");
    // At the oldest: nothing more, the position stays.
    EXPECT_EQ(list.Undo(), L"");
    EXPECT_EQ(list.GetPosition(), 49);
    EXPECT_FALSE(list.CanUndo());
    EXPECT_TRUE(list.CanRedo());
}

TEST(UndoStringList, PushAfterUndoDropsTheRedoSteps)
{
    CUndoStringList list;
    EXPECT_EQ(list.Undo(), L"");
    EXPECT_EQ(list.Redo(), L"");
    for (const wchar_t* s : {L"a", L"b", L"c"})
        list.Push(s);
    EXPECT_EQ(list.Redo(), L""); // at the newest
    EXPECT_EQ(list.Undo(), L"b");
    EXPECT_EQ(list.Undo(), L"a");
    EXPECT_EQ(list.Redo(), L"b");
    list.Push(L"d");
    EXPECT_EQ(list.GetCount(), 3); // "c" is gone
    EXPECT_EQ(list.GetAt(0), L"d");
    EXPECT_EQ(list.GetAt(1), L"b");
    EXPECT_EQ(list.GetPosition(), 0);
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.Undo(), L"b");
}

// The three length forms and the flag, read by Python's struct module from the archive form alone.
TEST(ClipboardArchive, ReadByAnOutsideStructReader)
{
    TempFolder temp;
    std::string files;
    const std::size_t lengths[] = {0, 254, 255, 65533, 65534};
    for (std::size_t n : lengths) {
        std::wstring payload(n, L'x');
        if (n > 2)
            payload[0] = L'\u00C4', payload[1] = L'\u20AC';
        const auto block = graphclip::WriteArchive(n == 254 ? 1u : 0u, payload);
        const auto path = temp.path() / ("a" + std::to_string(n));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                    static_cast<std::streamsize>(block.size()));
        files += " '" + path.string() + "'";
    }
    // A character beyond the basic plane is two code units.
    const auto wide = graphclip::WriteArchive(7, L"\U0001F600");
    std::ofstream(temp.path() / "wide", std::ios::binary)
        .write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size()));
    files += " '" + (temp.path() / "wide").string() + "'";

    int status = 0;
    const std::string out =
        RunCommand(Python() + " " + std::string(QE_TEST_DATA) + "/clip_archive.py" + files, status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string line;
    const char* forms[] = {"1", "1", "2", "2", "4"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        const std::size_t n = lengths[i];
        std::string utf8(n, 'x');
        if (n > 2)
            utf8 = "\xC3\x84\xE2\x82\xAC" + std::string(n - 2, 'x');
        EXPECT_EQ(line, "flag=" + std::string(n == 254 ? "1" : "0") + " form=" + forms[i] +
                            " length=" + std::to_string(n) + " text=" + Hex(utf8))
            << i;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "flag=7 form=1 length=2 text=" + Hex("\xF0\x9F\x98\x80"));

    // And our reader takes back what it wrote.
    for (std::size_t n : lengths) {
        const std::wstring payload(n, L'q');
        const auto block = graphclip::WriteArchive(3, payload);
        const auto archive = graphclip::ReadArchive(block.data(), block.size());
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->flag, 3u);
        EXPECT_EQ(archive->payload, payload);
    }
}

// A length promising more than the block holds, a cut block, a missing tag or a lone surrogate is no payload.
TEST(ClipboardArchive, BadArchivesGiveNoPayload)
{
    auto block = graphclip::WriteArchive(1, L"$N:1^ 10,5\n");
    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(block.begin(), block.end() - 1);  // truncated
    bad.emplace_back(block.begin(), block.begin() + 7); // no length
    auto longer = block;
    longer[7] = 200; // the length says 200 code units
    bad.push_back(longer);
    auto noTag = block;
    noTag[5] = 0;
    bad.push_back(noTag);
    // The 64-bit form with a huge length.
    std::vector<std::uint8_t> huge = {0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 8; ++i)
        huge.push_back(0xFF);
    huge.push_back(0x41), huge.push_back(0);
    bad.push_back(huge);
    bad.push_back({0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 1, 0x00, 0xD8}); // a lone high surrogate
    bad.push_back({});
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(graphclip::ReadArchive(bad[i].data(), bad[i].size())) << i;
    // Bytes after the string (an allocator's rounding) do not matter.
    block.push_back(0), block.push_back(0);
    ASSERT_TRUE(graphclip::ReadArchive(block.data(), block.size()));
}

TEST(ClipboardData, LdCopyIsReadableAsFbdAndTheReverse)
{
    qe::Clipboard::Process().Empty();
    CClipboardData ld(L"ClpLDObj", L"ClpFBDObj");
    CClipboardData fbd(L"ClpFBDObj", L"");
    EXPECT_FALSE(fbd.IsAvailable());
    EXPECT_FALSE(fbd.PasteFromClipboard());

    ld.m_payload = L"$N:2^ 20,6\n$E";
    ASSERT_TRUE(ld.CopyToClipboard(1));
    EXPECT_TRUE(qe::Clipboard::Process().IsFormatAvailable(ld.GetFormat()));
    ASSERT_TRUE(fbd.IsAvailable());
    ASSERT_TRUE(fbd.PasteFromClipboard());
    EXPECT_EQ(fbd.m_payload, ld.m_payload);
    EXPECT_EQ(fbd.m_wholeNetwork, 1);

    // Only "ClpFBDObj" there: the LD carrier reads its second format.
    fbd.m_payload = L"<FBD/>";
    ASSERT_TRUE(fbd.CopyToClipboard(0));
    EXPECT_FALSE(qe::Clipboard::Process().IsFormatAvailable(ld.GetFormat()));
    ASSERT_TRUE(ld.IsAvailable());
    ASSERT_TRUE(ld.PasteFromClipboard());
    EXPECT_EQ(ld.m_payload, L"<FBD/>");
    EXPECT_EQ(ld.m_wholeNetwork, 0);

    // A block that is no archive leaves the carrier as it was.
    auto data = std::make_shared<qe::DataObject>();
    data->SetData(fbd.GetFormat(), {1, 2, 3});
    qe::Clipboard::Process().SetDataObject(data);
    EXPECT_FALSE(ld.PasteFromClipboard());
    EXPECT_EQ(ld.m_payload, L"<FBD/>");
    qe::Clipboard::Process().Empty();
}

TEST(SelectionEnvelope, TextAndXmlForms)
{
    EXPECT_EQ(SelectionHeader(GRAPHEDITOR_LD, false), L"$N:0^ 200,10\n");
    EXPECT_EQ(SelectionFooter(GRAPHEDITOR_LD, false), L"$E");
    EXPECT_EQ(SelectionHeader(GRAPHEDITOR_FBD, true),
              L"<FBD>\n<network order=\"N:0\" width=\"200\" height=\"10\" error=\"false\" label=\"\">\n");
    EXPECT_EQ(SelectionFooter(GRAPHEDITOR_SFC, true), L"</network>\n</SFC>\n");
    EXPECT_EQ(SelectionHeader(static_cast<enuGraphEditorKind>(9), false), L"");
}
