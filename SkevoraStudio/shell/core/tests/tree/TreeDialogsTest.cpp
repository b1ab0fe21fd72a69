// The logic of the tree's dialogs: bitmap import over PNGs that Python writes from the format's description, the
// page templates dialogs (Add, the browser's filter, the copy into the project), the XML functions and the page name
// check.
#include "TreeFixture.h"

#include <fstream>
#include <regex>

#include "QeAssist/HelpMng.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageTemplate.h"
#include "QeTest/RunCommand.h"
#include "SkevoraStudio/resources/tree/core/BitmapImport.h"
#include "SkevoraStudio/resources/tree/core/TemplateDialogs.h"
#include "SkevoraStudio/resources/tree/core/TreeHelp.h"
#include "os/Variant.h"

using namespace skevora;
using namespace treetest;

namespace {

// Runs the logic behind the tree's dialogs directly, with file choices and message box answers
// supplied by the tests. The bitmap tests first reopen the project with a chosen colour set, then
// load a generated PNG into the import model and read the pixel words it builds. The template
// tests export pages to files, feed those files to the list model, and copy a page from a template
// into the project. Name checks, XML functions and help numbers need no project and use plain
// tests.
class DialogsTest : public TreeTest {
protected:
    // A PNG of the pixels (hex words, "rgb" or "rgba") in the work folder.
    std::wstring Png(const std::string& name, const std::string& mode, int width, int height, const std::string& pixels)
    {
        const fs::path file = work.path() / name;
        // The paths are quoted because they may hold spaces; the pixels are not, so each hex word
        // becomes an argument of its own. If the script fails, the path is still returned and the
        // test goes on with the failure noted.
        const auto [status, output] =
            RunTool(Python() + " '" + std::string(QE_TEST_DATA) + "/make_png.py' '" + file.string() + "' " + mode +
                    " " + std::to_string(width) + " " + std::to_string(height) + " " + pixels);
        EXPECT_EQ(status, 0) << output;
        return qe::WideFromPath(file);
    }
    // Reopens the example with the bitmap colour set of the target changed.
    void UseColourSet(const std::string& colourSet)
    {
        ASSERT_TRUE(Open([&](const fs::path& folder) {
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".def") {
                    std::ifstream in(entry.path());
                    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    // The file has to be closed before the same path is opened for writing below,
                    // which truncates it.
                    in.close();
                    // Only the word after the BMPCOLORSET key and its tab is replaced; the rest of
                    // the text stays as read.
                    text = std::regex_replace(text, std::regex("BMPCOLORSET\\t\\w+"), "BMPCOLORSET\t" + colourSet);
                    std::ofstream(entry.path(), std::ios::binary) << text;
                }
        }));
    }
};

TEST_F(DialogsTest, BitmapWithoutAlphaPicksItsTransparency)
{
    // Comes before the model is built, so that the model works on the reopened project with its
    // new colour set.
    UseColourSet("RGB_24");
    CBitmapImportModel model(manager.get());
    // Import checks the name before the image: with both missing it reports EmptyName, and with a
    // name alone NoImage.
    EXPECT_EQ(model.Import(), BitmapImportResult::EmptyName);
    model.name = L"Nothing";
    EXPECT_EQ(model.Import(), BitmapImportResult::NoImage) << "Import without an image is refused";
    ASSERT_TRUE(model.LoadFile(Png("logo.png", "rgb", 2, 1, "FF0000 00FF00")));
    // Loading replaces the typed name with "Bmp" plus the file name without its extension, so
    // logo.png gives Bmplogo.
    EXPECT_EQ(model.name, L"Bmplogo");
    EXPECT_FALSE(model.Converted().HasAlpha());
    EXPECT_TRUE(model.ShowsTransparencyColour());
    EXPECT_EQ(model.RedText(), L"n/a");
    std::vector<std::uint32_t> pixels = model.BuildPixels();
    // Width and height come first, the third word holds the transparency, and the pixels start at
    // the fifth. Red FF0000 becomes 0x0000FF because the bytes are stored in reverse order.
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{2, 1, 0, 24, 0x0000FF, 0x00FF00})) << "red in the low byte";
    EXPECT_FALSE(model.PickAt(5, 0)) << "outside the image";
    EXPECT_TRUE(model.PickAt(1, 0));
    // The green pixel gives 0x00FF00 and the top bit marks a colour as chosen, making 0x8000FF00.
    // The mark keeps a picked black, 0x80000000, apart from 0, which means no transparency.
    EXPECT_EQ(model.Transparency(), 0x8000FF00u);
    EXPECT_EQ(model.GreenText(), L"0xFF");
    EXPECT_EQ(model.BuildPixels()[2], 0x8000FF00u);
    model.ResetTransparency();
    EXPECT_EQ(model.BuildPixels()[2], 0u);
    model.name = L"9bad";
    // The name must not begin with a digit. The image is still loaded, so only the name can cause
    // the refusal.
    EXPECT_EQ(model.Import(), BitmapImportResult::InvalidName);
    model.name = L"Bmplogo";
    EXPECT_EQ(model.Import(), BitmapImportResult::Imported);
    EXPECT_NE(manager->GetBitmap(L"Bmplogo"), nullptr);
    EXPECT_EQ(model.Import(), BitmapImportResult::Refused) << "the name is taken now";
    // A new model, so that no image from the earlier load can hide a failure.
    CBitmapImportModel none(manager.get());
    EXPECT_FALSE(none.LoadFile(Png("text.png", "rgb", 0, 0, "")));
    work.Write("not.png", "not an image");
    EXPECT_FALSE(none.LoadFile(Path("not.png")));
}

TEST_F(DialogsTest, AlphaImagesOnAnAlphaTarget)
{
    UseColourSet("RGBA_32");
    // Fatal, because the expectations below hold only when the target supports an alpha channel.
    ASSERT_TRUE(manager->IsSupportedBitmapsAlphaChannel());
    CBitmapImportModel model(manager.get());
    ASSERT_TRUE(model.LoadFile(Png("glass.png", "rgba", 2, 1, "FF000080 0000FFFF")));
    EXPECT_TRUE(model.Converted().HasAlpha());
    EXPECT_FALSE(model.ShowsTransparencyColour()) << "Alpha channel transparency";
    EXPECT_FALSE(model.PickAt(0, 0)) << "nothing to pick";
    // Alpha goes into the high byte and red into the low one: FF0000 with alpha 80 becomes
    // 0x800000FF, and opaque blue becomes 0xFFFF0000. The third word is 0x40000000 here instead of
    // a picked colour.
    EXPECT_EQ(model.BuildPixels(), (std::vector<std::uint32_t>{2, 1, 0x40000000, 24, 0x800000FF, 0xFFFF0000}));
    // An alpha channel that is zero everywhere is no alpha: the colour controls stay and a click picks.
    ASSERT_TRUE(model.LoadFile(Png("flat.png", "rgba", 1, 1, "10203000")));
    EXPECT_FALSE(model.Converted().HasAlpha());
    EXPECT_TRUE(model.ShowsTransparencyColour());
    EXPECT_TRUE(model.PickAt(0, 0));
    // 102030 turns into 0x302010, and picking it adds the top bit for the third word. The pixel
    // has no alpha byte, since the empty channel was dropped.
    EXPECT_EQ(model.BuildPixels(), (std::vector<std::uint32_t>{1, 1, 0x80302010, 24, 0x302010}));
}

TEST_F(DialogsTest, TemplatesListAddStopsAtTheFirstProblem)
{
    SelectPage(L"Main");
    // The list later shows the templates as "one" and "three", after their files, not under the
    // names given here.
    ui.names = {L"Start"};
    ui.paths = {Path("one.petx")};
    commands.ExportTemplate();
    SelectPage(L"Details");
    ui.names = {L"Info"};
    ui.paths = {Path("three.petx")};
    commands.ExportTemplate();
    // The tag is never closed, so the file is not well-formed XML and stands for a broken template
    // between two good ones.
    work.Write("two.petx", "<TEMPLATE>");
    std::vector<std::wstring> boxes;
    std::deque<int> answers;
    CTemplatePages& templates = manager->GetTemplates();
    // Empties the project's templates so that the counts and names below start from nothing.
    templates.RemoveAllTemplates();
    CTemplatesListModel list(templates, [&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        // Without a queued answer the box is answered with No, so a test that expects Yes must
        // queue it first.
        const int answer = answers.empty() ? kIdNo : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    });
    // The result counts the files added. The broken second file ends the run, so three.petx is not
    // added although it is valid.
    EXPECT_EQ(list.AddFiles({Path("one.petx"), Path("two.petx"), Path("three.petx")}), 1);
    EXPECT_EQ(list.Names(), std::vector<std::wstring>{L"one"});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Invalid template file " + Path("two.petx")});
    EXPECT_TRUE(list.Modified());
    boxes.clear();
    // Nothing is queued, so the question about "one" gets No. That ends the run before the new
    // template "three" is reached.
    EXPECT_EQ(list.AddFiles({Path("one.petx"), Path("three.petx")}), 0) << "No ends the whole Add";
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Template one already exists in project.\nOverwrite ?"});
    answers = {kIdYes};
    // Yes overwrites "one", which counts as added, and "three" follows without a question, giving
    // 2. The list still holds "one" just once.
    EXPECT_EQ(list.AddFiles({Path("one.petx"), Path("three.petx")}), 2);
    EXPECT_EQ(list.Names(), (std::vector<std::wstring>{L"one", L"three"}));
    EXPECT_TRUE(list.Export(L"three", Path("again.petx")));
    // xmllint exits with 0 only if the exported file parses as XML.
    EXPECT_EQ(RunTool("xmllint --noout '" + (work.path() / "again.petx").string() + "'").first, 0);
    list.RemoveAll();
    EXPECT_TRUE(list.Names().empty());
}

TEST_F(DialogsTest, BrowserFilterAndCopyIntoTheProject)
{
    CTemplatePage page;
    for (const wchar_t* name : {L"Main", L"MainMenu", L"Alarm", L"Popup"}) {
        auto wnd = std::make_unique<CPageCodeWnd>();
        wnd->m_name = name;
        if (std::wstring(name) == L"Alarm")
            wnd->m_messageId = 4;
        if (std::wstring(name) == L"Popup")
            wnd->m_windowMode = 1;
        // The template takes ownership, so wnd is empty after this and its fields must be set
        // before.
        page.AddPageTemplate(std::move(wnd));
    }
    auto names = [&](const std::wstring& filter) {
        std::vector<std::wstring> listed;
        for (const BrowserEntry& entry : BrowserEntries(page, filter))
            listed.push_back(entry.name);
        return listed;
    };
    // The filter ignores case and does not need the whole name. An empty filter and "*" both list
    // everything.
    EXPECT_EQ(names(L"MAIN"), (std::vector<std::wstring>{L"Main", L"MainMenu"}));
    EXPECT_EQ(names(L"*").size(), 4u);
    EXPECT_EQ(names(L"").size(), 4u);
    const std::vector<BrowserEntry> all = BrowserEntries(page, L"");
    // The entries keep the order in which the pages were added, so index 2 is Alarm, whose message
    // id gives icon 1, and index 3 is Popup, whose window mode gives icon 2.
    EXPECT_EQ(all[2].icon, 1);
    EXPECT_EQ(all[3].icon, 2);
    EXPECT_EQ(all[0].icon, 0);
    // The new page gets the name passed last, not the name it has in the template.
    ASSERT_TRUE(AddPageFromTemplate(*manager, page, *page.GetPageTemplate(1), L"Menu"));
    EXPECT_NE(manager->GetPage(L"Menu"), nullptr);
}

TEST(TreeDialogs, XmlFunctionsVariantTextsAndPageNames)
{
    CXmlDocument document;
    pugi::xml_node root;
    ASSERT_TRUE(XmlCreateDocument(document, root, L"TEMPLATE"));
    EXPECT_EQ(document.DeclaredEncoding(), L"UTF-16");
    EXPECT_EQ(qe::xml::Name(root), L"TEMPLATE");
    // root still refers to TEMPLATE from the step above, so the next check proves that a failed
    // load resets it.
    EXPECT_FALSE(XmlLoadDocument(document, root, L"/nonexistent/file.petx"));
    EXPECT_FALSE(root);
    // A floating-point value is written with six decimals, an integer without any, and an empty
    // variant as empty text.
    EXPECT_EQ(qe::VariantToText(qe::Variant(2.5)), L"2.500000");
    EXPECT_EQ(qe::VariantToText(qe::Variant(std::int32_t(7))), L"7");
    EXPECT_EQ(qe::VariantToText(qe::Variant()), L"");
    // The refused names each break one rule: empty, a space, a leading digit, a hyphen. A digit or
    // underscore after the first letter is allowed.
    const std::pair<const wchar_t*, bool> names[] = {{L"", false},       {L"Main page", false}, {L"9Main", false},
                                                     {L"Main-2", false}, {L"Main_2", true},     {L"Alarm", true}};
    for (const auto& [name, valid] : names)
        EXPECT_EQ(IsValidPageName(name), valid) << qe::Utf8FromWide(name);
    // "Replace font" closes only on two names that differ.
    EXPECT_FALSE(CanReplaceFont(L"Big", L"Big"));
    // The names differ here, yet an empty one on either side is refused as well.
    EXPECT_FALSE(CanReplaceFont(L"", L"Big"));
    EXPECT_FALSE(CanReplaceFont(L"Big", L""));
    EXPECT_TRUE(CanReplaceFont(L"Big", L"Small"));
}

TEST_F(DialogsTest, ReplaceFontOffersFontsThenStyles)
{
    CPageManager& pm = *manager;
    // Counted before the style is added, so exactly one more choice is expected and it must come
    // last, after the fonts.
    const std::size_t fonts = pm.GetFontInfo().size();
    ASSERT_NE(pm.GetPageCode().m_fontStyles.AddItem(L"Heading", L"Big"), nullptr);
    const std::vector<std::wstring> choices = ReplaceFontChoices(pm);
    ASSERT_EQ(choices.size(), fonts + 1);
    EXPECT_EQ(choices.back(), L"Heading");
}

} // namespace

// F1 on the tree and in each of its dialogs opens the manual where that window is described: the help numbers the
// windows ask for, read through the manual's own help items (the check of the manual's links proves the anchors).
TEST(TreeHelp, EachWindowOpensItsPlaceInTheManual)
{
    const std::wstring manual = qe::WideFromPath(fs::path(QE_SOURCE_ROOT) / "doc" / "manual");
    CHelpMng help(manual, L"index.html", L"", L"Manual");
    ASSERT_TRUE(help.LoadHelpItems(manual + L"/helpitems.xml"));
    // Several dialogs may share one place in the manual, as the last three rows do.
    const struct {
        std::uint32_t id;
        const wchar_t* place;
    } rows[] = {
        {kPrjTreeHelpId, L"hmi-designer.html#tree"},
        {DialogHelpId(IDD_RENAME_PAGE), L"hmi-designer.html#rename"},
        {DialogHelpId(IDD_IMPORT_BMP), L"hmi-designer.html#bitmaps"},
        {DialogHelpId(IDD_TEMPLATES_LIST), L"hmi-designer.html#templates"},
        {DialogHelpId(IDD_OBJ_BROWSER), L"hmi-designer.html#object-browser"},
        {DialogHelpId(IDD_SHOW_TEXT), L"hmi-designer.html#text"},
        {DialogHelpId(IDD_REPLACE_FONT), L"hmi-designer.html#text"},
        {DialogHelpId(IDD_LANGUAGE_LIST), L"hmi-designer.html#text"},
    };
    // The sum is 328684, and the loop below passes it to HelpAddress as decimal text.
    EXPECT_EQ(kPrjTreeHelpId, 0x50000u + 1004u) << "the tree's control id";
    for (const auto& row : rows) {
        // The lookup takes the number as text. The slash put before the place makes the whole file
        // name match, not just its ending.
        const std::wstring address = help.HelpAddress(std::to_wstring(row.id));
        EXPECT_TRUE(address.starts_with(L"file://") && address.ends_with(L"/" + std::wstring(row.place)))
            << row.id << ": " << qe::Utf8FromWide(address);
    }
    // A number no window asks for opens the manual's start.
    EXPECT_TRUE(help.HelpAddress(L"136999").ends_with(L"/index.html"));
}
