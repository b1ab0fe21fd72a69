// The object information page: for every kind the page equals xsltproc's on the same stylesheet and data (but
// for the byte-order mark and the picture placeholders), the fixed page without a selection, kinds without a
// page, the pictures' encoders checked with `file`, and a stored picture name that cannot leave the folder.
#include "Dravonix/shell/core/ObjectInfoPage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
using namespace objinfo;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::wstring kStyles = qe::WideFromUtf8(QE_SOURCE_ROOT) + L"/Dravonix/shell/styles/";

// An open project whose temporary folder is the test's own; the pages are written there and read
// back from there.
class Manager : public CPrjManager {
public:
    explicit Manager(const std::wstring& temp) : CPrjManager(L"/opt/dravonix", temp)
    {
        SetMainModule(std::make_unique<CPlcModule>(L"MAIN"));
        m_open = true;
    }
};

// Binary mode keeps the byte order mark and the line ends as they are. A missing file reads as an
// empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the command's standard output only. The exit status is dropped and a pipe that fails to
// open gives an empty string, so a failed command shows up as a mismatch in the caller's
// comparison.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The caller owns the returned block, and the callers here put it into a unique_ptr at once.
CPlcFunctionBlock* MakeBlock()
{
    auto* block = new CPlcFunctionBlock(L"Pump", TYSRC_ST);
    // The ampersand and the angle brackets are there to show that the description is escaped in
    // the page.
    block->SetDescription(L"Drives a pump & its valve <1>");
    block->AddVariable(new CPlcVar(L"Start", L"BOOL"), PLCVARLIST_INPUT);
    block->AddVariable(new CPlcVar(L"Speed", L"INT"), PLCVARLIST_OUTPUT);
    auto* method = new CPlcMethod(L"Run");
    method->AddVariable(new CPlcVar(L"Rate", L"REAL"), PLCVARLIST_INPUT);
    block->AddMethod(method);
    return block;
}

// Every kind of the page's table, with the root element it must get.
struct KindCase {
    const char* root;
    std::unique_ptr<CPlcObject> object;
};

// The table owns its objects, so they live until the loop over the kinds has ended.
std::vector<KindCase> AllKinds()
{
    std::vector<KindCase> kinds;
    kinds.push_back({"vars", std::make_unique<CPlcVar>(L"Level", L"REAL")});
    auto program = std::make_unique<CPlcProgram>(L"Main", TYSRC_ST);
    program->AddVariable(new CPlcVar(L"Count", L"DINT"), PLCVARLIST_LOCAL);
    kinds.push_back({"program", std::move(program)});
    kinds.push_back({"functionBlock", std::unique_ptr<CPlcObject>(MakeBlock())});
    auto function = std::make_unique<CPlcFunction>(L"Scale", TYSRC_ST);
    function->AddVariable(new CPlcVar(L"X", L"INT"), PLCVARLIST_INPUT);
    kinds.push_back({"function", std::move(function)});
    kinds.push_back({"operator", std::make_unique<CPlcOperator>(L"ADD", 1, 2)});
    kinds.push_back({"macro", std::make_unique<CPlcMacro>(L"Swap")});
    auto enumeration = std::make_unique<CPlcEnum>(L"Mode");
    enumeration->AddElement(L"Idle", 0);
    enumeration->AddElement(L"Run", 1, L"running");
    kinds.push_back({"enums", std::move(enumeration)});
    auto structure = std::make_unique<CPlcStruct>(L"Point");
    structure->AddMember(new CPlcVar(L"X", L"INT"));
    kinds.push_back({"structs", std::move(structure)});
    kinds.push_back({"subranges", std::make_unique<CPlcSubrange>(L"Percent")});
    kinds.push_back({"typedefs", std::make_unique<CPlcTypeDef>(L"Speed")});
    kinds.push_back({"method", std::make_unique<CPlcMethod>(L"Stop")});
    kinds.push_back({"interface", std::make_unique<CPlcInterface>(L"IRun")});
    kinds.push_back({"methodPrototype", std::make_unique<CPlcMethodPrototype>(L"Go")});
    return kinds;
}

TEST(ObjectInfoPage, EveryKindEqualsXsltproc)
{
    // The expected pages come from this program, so without it there is nothing to compare with
    // and the test is skipped, not failed.
    if (!fs::exists("/usr/bin/xsltproc"))
        GTEST_SKIP() << "xsltproc is not installed";
    TempFolder temp;
    Manager manager(temp.path().wstring());
    CObjectInfoPage page(kStyles, L"/opt/dravonix/Styles/images");
    for (KindCase& kind : AllKinds()) {
        SCOPED_TRACE(kind.root);
        const PageResult result = page.Generate(manager, kind.object.get(), nullptr);
        ASSERT_TRUE(result.written);
        pugi::xml_document data;
        // The data is parsed on its own first, so a wrong root element or name is told apart from
        // a fault in the transformation.
        ASSERT_TRUE(data.load_string(result.data.c_str()));
        EXPECT_STREQ(data.document_element().name(), kind.root);
        EXPECT_EQ(qe::WideFromUtf8(data.document_element().attribute("name").value()), kind.object->GetName());
        const fs::path xml = temp.path() / "data.xml";
        // The unnamed stream is closed at the end of this statement, so the data is on disk before
        // xsltproc opens the file.
        std::ofstream(xml, std::ios::binary) << result.data;
        // xsltproc leaves the picture placeholders in its output. They are replaced here with the
        // same folder the page was given, or the two texts could never be equal.
        const std::string expected =
            ReplacePlaceholders(RunCommand("xsltproc " + qe::Utf8FromWide(kStyles) + "htmlObjInfo.xsl " + xml.string()),
                                L"/opt/dravonix/Styles/images");
        const std::string ours = ReadFile(temp.path() / "htmlObjInfo.html");
        ASSERT_GE(ours.size(), 3u);
        // The page starts with the three bytes of the UTF-8 byte order mark, which the expected
        // text lacks, so they are checked and then cut off.
        EXPECT_EQ(ours.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_EQ(ours.substr(3), expected);
        // No placeholder may be left, and the next check wants a real picture address in its
        // place.
        EXPECT_EQ(ours.find("DRABRRES"), std::string::npos);
        EXPECT_NE(ours.find("file:///opt/dravonix/Styles/images/"), std::string::npos);
    }
    // The block's page names its variables, its methods and its escaped description.
    const std::string block = [&] {
        std::unique_ptr<CPlcObject> fb(MakeBlock());
        page.Generate(manager, fb.get(), nullptr);
        return ReadFile(temp.path() / "htmlObjInfo.html");
    }();
    // The description has to be escaped exactly once; a second pass would turn &amp; into
    // &amp;amp; and the text would not be found.
    for (const char* text : {"Start", "Speed", "Run", "Rate", "Drives a pump &amp; its valve &lt;1&gt;"})
        EXPECT_NE(block.find(text), std::string::npos) << text;
    // The style sheet was copied once, beside the page.
    EXPECT_TRUE(fs::exists(temp.path() / "htmlObjInfo.css"));
    EXPECT_TRUE(page.CssCopied());
}

TEST(ObjectInfoPage, FixedPageAndKindsWithout)
{
    TempFolder temp;
    Manager manager(temp.path().wstring());
    CObjectInfoPage page(kStyles, L"/x");
    // Neither an object nor a library is given, which counts as nothing selected and still writes
    // a page.
    ASSERT_TRUE(page.Generate(manager, nullptr, nullptr).written);
    const std::string fixed = ReadFile(temp.path() / "htmlObjInfo.html");
    EXPECT_EQ(fixed, "\xEF\xBB\xBF" + FixedPage());
    EXPECT_NE(fixed.find("href = \"htmlObjInfo.css\""), std::string::npos);
    EXPECT_NE(fixed.find(qe::Utf8FromWide(LoadTranslatedString(194))), std::string::npos);
    EXPECT_NE(fixed.find("Select a symbol to view its properties."), std::string::npos);

    // A task and a variable group have no page: nothing is written, the old page stays.
    CPlcTask task(L"Fast");
    CPlcVarGroup group(L"Drives");
    EXPECT_FALSE(page.Generate(manager, &task, nullptr).written);
    EXPECT_FALSE(page.Generate(manager, &group, nullptr).written);
    // The whole file is compared, so even a rewrite with different content for the two refused
    // kinds would be noticed.
    EXPECT_EQ(ReadFile(temp.path() / "htmlObjInfo.html"), fixed);

    // A library: its name, version and description.
    CPlcModule library(L"Motion");
    library.SetLibraryVersion(L"2.1.0");
    library.SetDescription(L"Axes");
    // With no object but a library given, the page describes the library and replaces the fixed
    // one.
    ASSERT_TRUE(page.Generate(manager, nullptr, &library).written);
    const std::string lib = ReadFile(temp.path() / "htmlObjInfo.html");
    for (const char* text : {"Motion", "2.1.0", "Axes", "Library"})
        EXPECT_NE(lib.find(text), std::string::npos) << text;

    // A missing stylesheet is told, and the page of before stays.
    CObjectInfoPage lost(L"/nonexistent/", L"/x");
    std::unique_ptr<CPlcObject> fb(MakeBlock());
    // Besides not being written, the result carries a flag of its own, by which a caller can tell
    // a missing stylesheet from a kind without a page.
    const PageResult missing = lost.Generate(manager, fb.get(), nullptr);
    EXPECT_FALSE(missing.written);
    EXPECT_TRUE(missing.missingStylesheet);
    EXPECT_EQ(ReadFile(temp.path() / "htmlObjInfo.html"), lib);
}

TEST(ObjectInfoPage, PicturesByExtensionStayInTheFolder)
{
    TempFolder temp;
    // A 3 x 2 picture of our own, read back through the image class.
    CPlcImage source;
    {
        const fs::path bmp = temp.path() / "src.bmp";
        // 24-bit BMP, rows bottom-up, padded to 4 bytes.
        std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0,
                                          0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0};
        // Each row takes 3 pixels of 3 bytes plus 3 bytes of padding, 12 in all. With the 54
        // header bytes the file comes to 78.
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 3; ++x) {
                // The bytes of a pixel are stored as blue, green, red. Blue changes with the
                // column and green with the row, so all six pixels differ.
                file.push_back(static_cast<std::uint8_t>(x * 80));
                file.push_back(static_cast<std::uint8_t>(row * 200));
                file.push_back(0xFF);
            }
            for (int pad = 0; pad < 3; ++pad)
                file.push_back(0);
        }
        // The size field has four bytes, lowest first. 78 fits into the first, so the others can
        // stay 0.
        file[2] = static_cast<std::uint8_t>(file.size());
        // The unnamed stream closes at the end of the statement, so the load below reads a
        // complete file.
        std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        ASSERT_EQ(source.LoadFromFile(bmp.wstring()), CPlcImage::LoadOk);
    }
    // The extension decides the format, whatever its case; a name without one is written as JPEG.
    struct Case {
        const wchar_t* name;
        ImageFormat format;
        const char* fileSays;
    } cases[] = {
        {L"a.JPG", ImageFormat::Jpeg, "JPEG image"},   {L"b.GIF", ImageFormat::Gif, "GIF image"},
        {L"c.png", ImageFormat::Png, "PNG image"},     {L"d.Bmp", ImageFormat::Bmp, "PC bitmap"},
        {L"e.jpeg", ImageFormat::Jpeg, "JPEG image"}, {L"f", ImageFormat::Jpeg, "JPEG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qe::Utf8FromWide(c.name));
        EXPECT_EQ(FormatOfName(c.name), c.format);
        const fs::path out = temp.path() / c.name;
        ASSERT_TRUE(WriteImage(source, c.format, out.wstring()));
        // The file tool judges by content, and -b leaves the file name out of its answer, so an
        // extension in the name cannot satisfy the check. The quotes keep the path a single
        // argument.
        EXPECT_NE(RunCommand("file -b '" + out.string() + "'").find(c.fileSays), std::string::npos);
    }
    // The GIF decodes again to the same size.
    CPlcImage back;
    // A second decoder pass shows that the GIF is readable and not just correctly labelled; only
    // its size is compared, not its pixels.
    ASSERT_EQ(back.LoadFromFile((temp.path() / "b.GIF").wstring()), CPlcImage::LoadOk);
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetHeight(), 2);

    EXPECT_EQ(SafeImageName(L"../x.png"), L"x.png");
    // A backslash is an ordinary character in a Linux file name, so it has to be treated as a
    // separator explicitly, or the whole text would be kept as the name.
    EXPECT_EQ(SafeImageName(L"..\\..\\evil.png"), L"evil.png");
    EXPECT_EQ(SafeImageName(L"/etc/x.png"), L"x.png");
    // The last component is itself the parent folder, so nothing usable remains and the name comes
    // back empty.
    EXPECT_EQ(SafeImageName(L".."), L"");
    EXPECT_EQ(SafeImageName(L"plain.gif"), L"plain.gif");
}

} // namespace

// The HTML window of the pane takes no style sheet: the viewer's copy carries the sheet's colours as attributes,
// the dark sheet's in the dark look, and a sheet without colours leaves the page as it was.
TEST(ObjectInfoPage, ViewerCopyCarriesTheSheetsColours)
{
    // The colours are read from the shipped style sheets, so changing a colour there means
    // changing the expected values here.
    const PageColours dark = ColoursOfCss(ReadFile(fs::path(qe::Utf8FromWide(kStyles)) / "htmlObjInfo_dark.css"));
    EXPECT_EQ(dark.background, "#1e1e1e");
    EXPECT_EQ(dark.text, "#dcdcdc");
    EXPECT_EQ(dark.heading, "#8cc4ff");
    EXPECT_EQ(dark.subdued, "#a0a0a0");
    EXPECT_EQ(dark.tableHead, "#2d2d30");
    const PageColours light = ColoursOfCss(ReadFile(fs::path(qe::Utf8FromWide(kStyles)) / "htmlObjInfo.css"));
    EXPECT_EQ(light.background, "#ffffff");
    // Comments, names and functions are not colours the window takes.
    const PageColours odd = ColoursOfCss("/* body { color: #111111 } */ body { color: red; background: rgb(1,2,3) }"
                                         " .Kind{color:#ABC}");
    EXPECT_EQ(odd.text, "");
    EXPECT_EQ(odd.background, "");
    EXPECT_EQ(odd.subdued, "#ABC");

    TempFolder temp;
    Manager manager(temp.path().wstring());
    CObjectInfoPage page(kStyles, L"/x");
    // Must come before Generate, as the look is chosen when the page and its style sheet are
    // written.
    page.SetDark(true);
    std::unique_ptr<CPlcObject> fb(MakeBlock());
    ASSERT_TRUE(page.Generate(manager, fb.get(), nullptr).written);
    // The call gets the page's path and no colours, yet the copy must show those of the dark
    // sheet.
    const std::wstring viewer = WriteViewerPage((temp.path() / "htmlObjInfo.html").wstring());
    // The copy has a name of its own beside the page, so colouring it leaves the page untouched.
    ASSERT_EQ(fs::path(viewer), temp.path() / "htmlObjInfo_view.html");
    const std::string shown = ReadFile(viewer);
    // No byte order mark (the window showed it as "\xC3\xAF\xC2\xBB\xC2\xBF" above the content), the encoding named.
    EXPECT_FALSE(shown.starts_with("\xEF\xBB\xBF"));
    EXPECT_NE(shown.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"), std::string::npos);
    EXPECT_TRUE(ReadFile(temp.path() / "htmlObjInfo.html").starts_with("\xEF\xBB\xBF")) << "the page itself keeps it";
    // The encoding goes in directly after the opening head tag, ahead of the title, so that it is
    // known before any text is read.
    EXPECT_EQ(ViewerEncoding("<html><head><title>t</title></head></html>"),
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>t</title></head></html>");
    // The sheet's heading colour also serves as the link colour.
    EXPECT_NE(shown.find("<body bgcolor=\"#1e1e1e\" text=\"#dcdcdc\" link=\"#8cc4ff\">"), std::string::npos);
    EXPECT_NE(shown.find("<th bgcolor=\"#2d2d30\">Name</th>"), std::string::npos);
    // An element's colour is carried by a font tag placed inside it. The large name is also made
    // bigger and bold by tags, since the class has no effect without a style sheet.
    EXPECT_NE(shown.find("<span class=\"Textual_big\"><font color=\"#8cc4ff\" size=\"+1\"><b>Pump</b></font></span>"),
              std::string::npos);
    EXPECT_NE(shown.find("<h3><font color=\"#8cc4ff\">Variables</font></h3>"), std::string::npos);
    // The text searched for stops after the kind, so whatever follows in that paragraph is left
    // open.
    EXPECT_NE(shown.find("<p class=\"Kind\"><font color=\"#a0a0a0\">Function block"), std::string::npos);
    // The page itself (saved, printed) stays the stylesheet's output.
    EXPECT_EQ(ReadFile(temp.path() / "htmlObjInfo.html").find("bgcolor"), std::string::npos);

    // The fixed page's spaced attributes are found too; a page without colours is unchanged.
    const std::string fixed = ColourPageForViewer(FixedPage(), dark);
    // This page writes its attribute with spaces round the equals sign, and its translation tags
    // must survive inside the added font and bold tags.
    EXPECT_NE(fixed.find("<span class = \"Textual_big\"><font color=\"#8cc4ff\" size=\"+1\"><b><t:t>No symbol "
                         "selected</t:t></b></font></span>"),
              std::string::npos);
    // With all colours empty no tag or attribute is added, and the text comes back identical.
    EXPECT_EQ(ColourPageForViewer(FixedPage(), PageColours{}), FixedPage());
    // A page that cannot be read gives an empty path, which the caller has to check before showing
    // it.
    EXPECT_EQ(WriteViewerPage((temp.path() / "missing.html").wstring()), L"");
}
