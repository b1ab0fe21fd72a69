// Tables of the property grid's value lists and colour choices: the values-list text, CPropValuesList, the pick
// buttons of a palette, the first cell of a picker's popup and the colour window's cells.
#include <gtest/gtest.h>

#include "FakePropObject.h"
#include "QeInspector/ColorChoice.h"
#include "QeInspector/PropValuesList.h"
#include "QeInspector/QeBitmapEx.h"
#include "QeTest/ProgramErrors.h"
#include "os/RecordingDC.h"

using namespace skevora;

// An entry counts only once its closing | is reached, so "0,Off" at the end of the second case
// yields nothing. The first comma alone splits number from text: "-3,a,b|" gives -3 and "a,b".
// What stands before the comma and is no number reads as 0, and a lone | still makes an entry,
// with value 0 and an empty name.
TEST(ValuesList, TextEntriesAsTheGridReadsThem)
{
    const struct {
        const char* why;
        std::wstring text;
        std::vector<PropListEntry> entries;
    } cases[] = {
        {"two entries, each closed", L"1,On|0,Off|", {{1, L"On"}, {0, L"Off"}}},
        {"the second not closed", L"1,On|0,Off", {{1, L"On"}}},
        {"an ampersand first: all of them go", L"&5,Fi&ve|", {{5, L"Five"}}},
        {"an ampersand later stays", L"5,R&D|", {{5, L"R&D"}}},
        {"no comma: value 0, the whole text", L"Plain|", {{0, L"Plain"}}},
        {"a text with commas", L"-3,a,b|", {{-3, L"a,b"}}},
        {"no number before the comma", L"x,Text|", {{0, L"Text"}}},
        {"an empty entry", L"|", {{0, L""}}},
        {"nothing", L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseValuesList(c.text), c.entries) << c.why;
}

TEST(ValuesList, RecordsKeep24CharactersSortAndFailWithoutLosingThem)
{
    CPropValuesList list;
    // A list that holds nothing hands out a null array, so callers must go by GetValuesNum before
    // they index it.
    EXPECT_EQ(list.GetValuesList(), nullptr);
    EXPECT_EQ(list.GetValuesNum(), 0);
    EXPECT_TRUE(list.m_text.empty());
    ASSERT_TRUE(list.AddValue(3, L"beta"));
    ASSERT_TRUE(list.AddValue(-1, L"Alpha"));
    ASSERT_TRUE(list.AddValue(2, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234")); // 30 characters
    // A null name is accepted and stored as an empty one; the record still counts.
    ASSERT_TRUE(list.AddValue(7, nullptr));
    ASSERT_EQ(list.GetValuesNum(), 4);
    EXPECT_EQ(PropValName(list.GetValuesList()[2]), L"ABCDEFGHIJKLMNOPQRSTUVWX");
    // Index 24 is the terminator after the 24 characters kept, A to X, so a cut name still reads
    // as a complete string.
    EXPECT_EQ(list.GetValuesList()[2].name[24], u'\0');
    EXPECT_EQ(PropValName(list.GetValuesList()[3]), L"");

    auto names = [&] {
        std::vector<std::wstring> n;
        for (int i = 0; i < list.GetValuesNum(); ++i)
            n.push_back(PropValName(list.GetValuesList()[i]));
        return n;
    };
    auto values = [&] {
        std::vector<int> v;
        for (int i = 0; i < list.GetValuesNum(); ++i)
            v.push_back(list.GetValuesList()[i].value);
        return v;
    };
    list.SortByName();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"", L"ABCDEFGHIJKLMNOPQRSTUVWX", L"Alpha", L"beta"}));
    // Whole records move, not just the key: the values went in as 3, -1, 2, 7 and come out
    // ascending.
    list.SortByValue();
    EXPECT_EQ(values(), (std::vector<int>{-1, 2, 3, 7}));

    // 76 695 845 records would pass 4 GiB: refused, the list as it was.
    EXPECT_FALSE(list.SetDimension(76695845));
    EXPECT_FALSE(list.SetDimension(-1));
    EXPECT_EQ(values(), (std::vector<int>{-1, 2, 3, 7}));
    EXPECT_TRUE(list.SetDimension(4));
    EXPECT_TRUE(list.SetDimension(2));
    EXPECT_EQ(values(), (std::vector<int>{-1, 2}));
    // Growing again must not bring back the record cut off just before: the third value is 0, not
    // the old 3.
    EXPECT_TRUE(list.SetDimension(3));
    EXPECT_EQ(values(), (std::vector<int>{-1, 2, 0}));
    list.Reset();
    EXPECT_EQ(list.GetValuesList(), nullptr);
    EXPECT_EQ(list.GetValuesNum(), 0);
}

TEST(Colours, PickButtonsLeaveOutTheTransparentColourAndShowTheirHex)
{
    test::FakeHost host;
    // The low byte is red, so 0x0000FF reads as #FF0000 and 0x563412 as #123456. The third entry
    // carries 0x7F in its top byte, which marks it transparent.
    host.palette = {0x0000FF, 0x00FF00, 0x7F000000 | 0xABCDEF, 0x563412};
    CPickButtonsList list;
    // A leftover entry, to show that the list is emptied before it is filled.
    list.push_back({1, 2, L"old"});
    GetPickButtonColors(&list, &host);
    EXPECT_EQ(list, (CPickButtonsList{{{0x0000FF, 0, L"#FF0000"}, {0x00FF00, 0, L"#00FF00"}, {0x563412, 0, L"#123456"}}}));
    // Without transparency on the target, the word is just a colour.
    host.transparency = false;
    GetPickButtonColors(&list, &host);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].tooltip, L"#EFCDAB");

    // Each null argument is reported as one program error, and the list passed with the null host
    // keeps its four entries.
    ProgramErrorCatcher errors;
    GetPickButtonColors(nullptr, &host);
    GetPickButtonColors(&list, nullptr);
    EXPECT_EQ(errors.texts.size(), 2u);
    EXPECT_EQ(list.size(), 4u);
}

TEST(Colours, ThePopupsFirstCell)
{
    // The no-first-cell flag wins over the transparent one, and the result is empty.
    EXPECT_FALSE(MakePopupFirstCell(kPickerNoFirstCell | kPickerTransparentCell, 5, 0));
    auto transparent = MakePopupFirstCell(kPickerTransparentCell, kNoColour, 0x123);
    ASSERT_TRUE(transparent);
    EXPECT_EQ(transparent->caption, L"Transparent");
    EXPECT_EQ(transparent->tooltip, L"Transparent");
    EXPECT_EQ(transparent->commandId, kTransparentCommand);
    EXPECT_EQ(transparent->colour, 0x123u);
    EXPECT_TRUE(transparent->selected) << "no colour chosen";
    EXPECT_FALSE(MakePopupFirstCell(kPickerTransparentCell, 0x55, 0x123)->selected);
    // With no flags the cell is the automatic one, selected because the current colour equals the
    // default, 0x123 in both.
    auto automatic = MakePopupFirstCell(0, 0x123, 0x123);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->caption, L"Automatic");
    EXPECT_EQ(automatic->tooltip, L"The default colour");
    EXPECT_EQ(automatic->commandId, kAutomaticCommand);
    EXPECT_TRUE(automatic->selected);
}

TEST(Colours, TheColourWindowsCells)
{
    // Cells sit 17 pixels apart, six to a row, after a margin of 2, so a side measures 2 + 17 * n.
    // Seven cells need 2 rows: 2 + 6 * 17 = 104 wide and 2 + 2 * 17 = 36 high. No cells leave just
    // the margin.
    const struct {
        int cells, columns, rows;
        qe::CSize size;
    } cases[] = {{1, 1, 1, {19, 19}}, {6, 6, 1, {104, 19}}, {7, 6, 2, {104, 36}}, {13, 6, 3, {104, 53}}, {0, 0, 0, {2, 2}}};
    for (const auto& c : cases) {
        EXPECT_EQ(colorwnd::Columns(c.cells), c.columns) << c.cells;
        EXPECT_EQ(colorwnd::Rows(c.cells), c.rows) << c.cells;
        EXPECT_EQ(colorwnd::WindowSize(c.cells), c.size) << c.cells;
    }
    // Each cell is 15 pixels square. Index 5 ends the first row at x = 2 + 5 * 17 = 87, and index
    // 6 wraps to x = 2, y = 19.
    EXPECT_EQ(colorwnd::CellRect(0, 7), qe::CRect(2, 2, 17, 17));
    EXPECT_EQ(colorwnd::CellRect(6, 7), qe::CRect(2, 19, 17, 34));
    EXPECT_EQ(colorwnd::CellRect(5, 7), qe::CRect(87, 2, 102, 17));

    // A transparent colour shows only when asked for, as its low bytes with a "T"; a selected cell gets a black
    // frame one pixel inside.
    qe::CRecordingDC dc;
    colorwnd::PaintCell(dc, {2, 2, 17, 17}, 0x7F00FF00, false, false, qe::RGB(128, 128, 128), qe::RGB(255, 255, 255));
    EXPECT_TRUE(dc.Records().empty());
    colorwnd::PaintCell(dc, {2, 2, 17, 17}, 0x7F00FF00, true, true, qe::RGB(128, 128, 128), qe::RGB(255, 255, 255));
    ASSERT_FALSE(dc.Records().empty());
    EXPECT_EQ(dc.Records().front(), "fill 2,2,17,17 #00FF00");
    bool t = false, frame = false;
    for (const std::string& r : dc.Records()) {
        t = t || r.find("\"T\"") != std::string::npos;
        // The cell 2,2,17,17 shrunk by one pixel is 3,3,16,16, and its top side is one pixel high,
        // hence 3,3,16,4. Comparing rfind at position 0 with 0 tests for a prefix, so whatever
        // follows the brush in the record does not matter.
        frame = frame || r.rfind("patblt 3,3,16,4 brush=#000000", 0) == 0; // the black frame's top side
    }
    EXPECT_TRUE(t);
    EXPECT_TRUE(frame);
}

TEST(Colours, ABitmapKnowsItsSizeAndDrawsItself)
{
    CQeBitmapEx bitmap;
    qe::CRecordingDC dc;
    // Drawing before a bitmap has been created fails and returns false.
    EXPECT_FALSE(bitmap.Draw(dc, 0, 0));
    ASSERT_TRUE(bitmap.CreateBitmap(12, 7));
    EXPECT_EQ(bitmap.GetWidth(), 12);
    EXPECT_EQ(bitmap.GetHeight(), 7);
    EXPECT_TRUE(bitmap.Draw(dc, 30, 40));
    ASSERT_FALSE(dc.Records().empty());
    // The target rectangle is the position plus the bitmap's own size: 30 + 12 = 42 and 40 + 7 =
    // 47.
    EXPECT_EQ(dc.Records().back().rfind("blt 30,40,42,47", 0), 0u) << dc.Records().back();
}
