// The style file's colour rules against Python's configparser reading the same file, the output window's append
// rules, and the menus mapped to the host's commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/core/DesignerStyle.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/OutputText.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {
std::string Rgb(theme::Colour colour)
{
    return std::to_string(theme::Red(colour)) + "," + std::to_string(theme::Green(colour)) + "," +
           std::to_string(theme::Blue(colour));
}
} // namespace

// Each colour key of the file as Python reads it: at least three numbers separated by commas, the first three each
// cut to its low 8 bits; anything else keeps the value before. The light selection colour moves MENU_BKG_COL_SELECTED
// 35 % towards white, truncated.
TEST(DesignerStyle, ColoursAgreeWithConfigparser)
{
    TempFolder temp;
    temp.Write("Styles/style.ini", "[COLORS]\n"
                                   "COMMANDBAR_BKG_COL=10,20\n"
                                   "TAB_BKG_COL=10,20,30,40\n"
                                   "PANE_BKG_COL=300,0,0\n"
                                   "MENU_BKG_COL_SELECTED=246,193,149\n"
                                   "MENU_BORDER_COL=a,b,c\n");
    const std::string file = temp.path().string() + "/Styles/style.ini";
    DesignerStyle style;
    ReadStyleFile(StyleFilePath(temp()), style);

    const std::string script =
        "import configparser, sys\n"
        "p = configparser.ConfigParser()\n"
        "p.read(sys.argv[1])\n"
        "defaults = {'COMMANDBAR_BKG_COL': (234,237,239), 'TAB_BKG_COL': (202,206,211), 'PANE_BKG_COL': (202,206,211),\n"
        "            'MENU_BKG_COL_SELECTED': (246,193,149), 'MENU_BORDER_COL': (0,0,0)}\n"
        "def colour(key):\n"
        "    parts = p.get('COLORS', key, fallback='').split(',')\n"
        "    try:\n"
        "        return tuple(int(x) & 0xFF for x in parts[:3]) if len(parts) >= 3 else defaults[key]\n"
        "    except ValueError:\n"
        "        return defaults[key]\n"
        "for key in sorted(defaults):\n"
        "    print(key, '%d,%d,%d' % colour(key))\n"
        "r, g, b = colour('MENU_BKG_COL_SELECTED')\n"
        "print('LIGHT', '%d,%d,%d' % tuple(int(c + (255 - c) * 0.35) for c in (r, g, b)))\n"
        "print('SKIN', p.has_section('SKIN'))\n";
    temp.Write("judge.py", script);
    std::istringstream judged(RunCommand(Python() + " '" + temp.path().string() + "/judge.py' '" + file + "'"));
    std::map<std::string, std::string> python;
    std::string key, value;
    while (judged >> key >> value)
        python[key] = value;
    EXPECT_EQ(python["COMMANDBAR_BKG_COL"], Rgb(style.commandBarBackground)) << "two numbers leave the default";
    EXPECT_EQ(python["TAB_BKG_COL"], Rgb(style.tabBackground)) << "a fourth number is ignored";
    EXPECT_EQ(python["PANE_BKG_COL"], Rgb(style.paneBackground)) << "300 keeps its low 8 bits";
    EXPECT_EQ(python["MENU_BORDER_COL"], Rgb(style.menuBorder)) << "no numbers leave the default";
    EXPECT_EQ(python["LIGHT"], Rgb(style.lightSelection));
    EXPECT_EQ(Rgb(style.lightSelection), "249,214,186");
    EXPECT_EQ(Rgb(style.paneBackground), "44,0,0");
    EXPECT_EQ(python["SKIN"], "False");
    EXPECT_EQ(style.skinName, L"") << "no SKIN section, no skin";

    // A second file changes only what it names.
    temp.Write("Other/style.ini", "[SKIN]\nname=Office.cjstyles\ncolorscheme=Blue.ini\n[COLORS]\nTAB_TEXT_COL=1,2,3\n");
    ReadStyleFile(temp.path() / "Other/style.ini", style);
    EXPECT_EQ(Rgb(style.tabText), "1,2,3");
    EXPECT_EQ(Rgb(style.paneBackground), "44,0,0");
    EXPECT_EQ(style.skinName, L"Office.cjstyles");
    EXPECT_EQ(style.colorScheme, L"Blue.ini");
    // A missing file keeps everything.
    ReadStyleFile(temp.path() / "none.ini", style);
    EXPECT_EQ(Rgb(style.tabText), "1,2,3");
}

// The output window's appends: a progress text overwritten after a lone carriage return, lines that scroll the view
// by their line feeds + 1, a clear that empties the selection.
TEST(OutputText, AppendRules)
{
    COutputText out;
    int changes = 0;
    out.SetChanged([&] { ++changes; });
    out.AppendText(L"Compiling 10%");
    out.AppendText(L"\rCompiling 20%");
    EXPECT_EQ(out.Lines().Lines(), std::vector<std::wstring>{L"Compiling 20%"});
    EXPECT_EQ(out.TakeScrollLines(), 2u);
    out.AppendText(L"\nfirst\nsecond\n");
    EXPECT_EQ(out.Lines().Lines(), (std::vector<std::wstring>{L"Compiling 20%", L"first", L"second", L""}));
    EXPECT_EQ(out.TakeScrollLines(), 4u);
    out.AppendText(L"third\n");
    out.AppendText(L"fourth\n");
    EXPECT_EQ(out.Lines().LineCount(), 6u) << "two lines, each ending with a line feed, add two lines";
    EXPECT_EQ(out.TakeScrollLines(), 4u);
    out.SetSelectedText(L"first");
    EXPECT_EQ(out.GetSelectedText(), L"first");
    out.Clear();
    EXPECT_EQ(out.GetSelectedText(), L"");
    EXPECT_EQ(out.Lines().Text(), L"");
    EXPECT_EQ(changes, 6);
    out.Reserved2();
    EXPECT_EQ(out.Reserved4(), 0);
}

TEST(Menus, HostCommandsAndOwnPopups)
{
    struct Row {
        int designer, host;
    };
    const Row rows[] = {{36010, 36010}, {36008, 36008}, {36011, 32789}, {36107, 32784}, {36009, 32776},
                        {36054, 32853}, {36076, 32773}, {36131, 32844}, {36135, 33041}, {36142, 0},
                        {36055, 0},     {36139, 0},     {36074, 0},     {36153, 0},     {36021, 36021}};
    for (const Row& row : rows)
        EXPECT_EQ(HostCommandOf(row.designer), row.host) << row.designer;
    EXPECT_EQ(HostToolbarCommandOf(36100), 32978);
    EXPECT_EQ(HostToolbarCommandOf(36010), 36010) << "the toolbar's own table";

    Menu menu = DocumentMenu(5131);
    MapToHostCommands(menu);
    // The removed PLC project commands leave no separator pair behind.
    const MenuItem& file = menu[0];
    for (std::size_t i = 1; i < file.items.size(); ++i)
        EXPECT_FALSE(file.items[i].IsSeparator() && file.items[i - 1].IsSeparator()) << i;
    EXPECT_FALSE(file.items.back().IsSeparator());
    const Menu own = OwnPopups(menu);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].text, L"&String");
    EXPECT_EQ(own[0].items[0].id, 36021);
    EXPECT_TRUE(OwnPopups(DocumentMenu(5104)).empty()) << "the page document adds no popup";
    EXPECT_TRUE(DocumentMenu(4711).empty());
}
