// Libraries against their files: comparison, update, refresh and loading into a module.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "../manager/ManagerTestSupport.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeBase/XmlHelpers.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "XmlProjectTestSupport.h"

namespace {
namespace fs = std::filesystem;

// The same text serves as the content of std.pll and as the expected text after an update, so
// reading it must keep tabs and line ends as they are.
const char* const kTextLibrary = "FUNCTION Twice : INT\nVAR_INPUT\n\tx : INT;\nEND_VAR\n\tLD x\n\tADD x\n\tST Twice\n"
                                 "END_FUNCTION\n";

// The version is pasted into the attribute without escaping, so it has to be free of quotes and
// markup. The rest is a library with one IL function inside the envelope.
std::string XmlLibrary(const char* version)
{
    return std::string("<?xml version=\"1.0\"?><plcLibrary schemaVersion=\"2.3\"><lib version=\"") + version +
           "\"><descr>d</descr><functions><function name=\"Half\" language=\"IL\" returnType=\"INT\"><vars><var "
           "name=\"x\" type=\"INT\" section=\"input\"/></vars><body><![CDATA[\tLD x\n\tST Half]]></body></function>"
           "</functions></lib></plcLibrary>";
}

TEST(LibraryUpdate, CompareLibraries)
{
    struct Case {
        const char* what;
        const wchar_t* current;
        const wchar_t* candidate;
        bool newer;
    };
    // The entry in the workspace is a bare "lib", while the candidate is a whole file with its
    // envelope. Between two XML libraries the version alone decides, so 1.0.0 with other content
    // is not newer. Plain texts have no version, and any difference counts as newer. A text and an
    // XML library are not compared with each other, even when the version is 9.0.0.
    const Case cases[] = {
        {"greater version", L"<lib version='1.0.0'/>", L"<plcLibrary><lib version='1.0.1'/></plcLibrary>", true},
        {"equal version, other content", L"<lib version='1.0.0'><a/></lib>",
         L"<plcLibrary><lib version='1.0.0'><b/></lib></plcLibrary>", false},
        {"smaller version", L"<lib version='2.0.0'/>", L"<plcLibrary><lib version='1.9.9'/></plcLibrary>", false},
        {"text against XML", L"FUNCTION f : INT END_FUNCTION", L"<plcLibrary><lib version='9.0.0'/></plcLibrary>",
         false},
        {"two texts that differ", L"A", L"B", true},
        {"two equal texts", L"A", L"A", false},
        {"candidate without lib", L"<lib version='1.0.0'/>", L"<plcLibrary/>", false},
    };
    CWorkspaceFileSystem wks;
    for (const Case& c : cases)
        EXPECT_EQ(wks.CompareLibraries(c.current, c.candidate), c.newer) << c.what;
}

class LibraryFiles : public ::testing::Test {
protected:
    // The project file may be empty, as Init needs nothing but its path here. The library files
    // are written anew for each test because some tests add to the folder.
    void SetUp() override
    {
        dir.Write("prj/line.plcprj", "");
        dir.Write("libs/std.pll", kTextLibrary);
        dir.Write("libs/half.plclib", XmlLibrary("1.0.0"));
        wks.Init(dir("prj/line.plcprj"));
    }
    DefaultOptionsGuard guard;
    TempFolder dir;
    // Declared after dir because its initialiser uses it. Members are destroyed in reverse order,
    // so this guard is also gone before the folder is.
    CurrentFolderGuard folder{dir()};
    CWorkspaceFileSystem wks;
};

TEST_F(LibraryFiles, UpdateRefusesAndRepoints)
{
    std::wstring path;
    const std::vector<std::wstring> none;
    wks.AppendLibrary({dir("libs/std.pll"), L"old text", false});
    EXPECT_FALSE(wks.UpdateLibrary(0, false, none, path)) << "unlinked";
    wks.RemoveAllLibraryFile();
    wks.AppendLibrary({dir("libs/missing.pll"), L"old text", true});
    EXPECT_FALSE(wks.UpdateLibrary(0, false, none, path)) << "missing file";
    EXPECT_FALSE(wks.UpdateLibrary(1, false, none, path)) << "out of range";

    // Check-only: an absolute path is re-pointed to the candidate of the same file name (also one stored in
    // the Windows form), and the entry's text stays.
    wks.RemoveAllLibraryFile();
    // The stored name STD.pll is compared with the candidates by file name and without regard to
    // case, so other.pll is passed over and std.pll is taken. The check changes the stored path
    // even though it leaves the text alone.
    wks.AppendLibrary({L"C:\\old\\STD.pll", L"old text", true});
    EXPECT_TRUE(wks.UpdateLibrary(0, true, {dir("libs/other.pll"), dir("libs/std.pll")}, path));
    EXPECT_EQ(path, dir("libs/std.pll"));
    EXPECT_EQ(wks.GetLibraryFileName(0), dir("libs/std.pll"));
    EXPECT_EQ(wks.GetLibraryFileContent(0), L"old text");
    std::vector<std::wstring> found;
    // The path now leads to a real file whose text differs from "old text", and for plain texts
    // any difference counts as newer. The real update in the next step then brings in the file's
    // text.
    EXPECT_TRUE(wks.CheckForNewerLibraries(found, none));
    EXPECT_EQ(found, std::vector<std::wstring>{dir("libs/std.pll")});
    EXPECT_TRUE(wks.UpdateLibrary(0, false, none, path));
    EXPECT_EQ(Narrow(wks.GetLibraryFileContent(0)), kTextLibrary);

    wks.SetReadOnly(true);
    EXPECT_FALSE(wks.UpdateLibrary(0, false, none, path)) << "read-only project";
}

TEST_F(LibraryFiles, LoadLibraryObjOfEachKind)
{
    CPlcErrors errors;
    std::wstring text;
    // The caller owns the module that is returned. The text parameter receives what was read from
    // the file, and the flag that marks the module as a library is set by the loader.
    std::unique_ptr<CPlcModule> text_lib(wks.LoadLibraryObj(dir("libs/std.pll"), text, &errors));
    ASSERT_TRUE(text_lib) << errors.GetCount();
    EXPECT_TRUE(text_lib->GetFunctions().FindElNoCase(L"Twice"));
    EXPECT_TRUE(text_lib->IsLibrary());

    std::unique_ptr<CPlcModule> xml_lib(wks.LoadLibraryObj(dir("libs/half.plclib"), text, &errors));
    ASSERT_TRUE(xml_lib);
    EXPECT_TRUE(xml_lib->GetFunctions().FindElNoCase(L"Half"));

    // A project used as a library: its main source.
    CWorkspaceFileSystem project;
    project.Init(dir("libs/used.plcprj"));
    project.SetSourceContent(L"<main><functions><function name=\"Third\" language=\"IL\" returnType=\"INT\"><vars/>"
                             L"<body><![CDATA[\tLD 3\n\tST Third]]></body></function></functions></main>");
    std::wstring message;
    // The project has to be saved first, since the loader takes a path and reads the file from
    // disk.
    ASSERT_TRUE(project.SaveWorkspace(nullptr, message, true, L""));
    std::unique_ptr<CPlcModule> used(wks.LoadLibraryObj(dir("libs/used.plcprj"), text, &errors));
    ASSERT_TRUE(used);
    EXPECT_TRUE(used->GetFunctions().FindElNoCase(L"Third"));
    // The text handed back is the whole project file with its root element, although the module is
    // built from the main source inside it.
    EXPECT_NE(text.find(L"plcProject"), std::wstring::npos);

    // A library of another tool goes through the import.
    dir.Write("libs/other.pll", "VAR_GLOBAL\n label : STRING(20);\nEND_VAR\nFUNCTION conv : REAL\nVAR_INPUT\n u : "
                                "UINT;\nEND_VAR\nVAR_TEMP\n t : INT;\nEND_VAR\n"
                                " conv := UINT_TO_REAL(u);\nEND_FUNCTION\n");
    // The round brackets of STRING(20), the VAR_TEMP section and UINT_TO_REAL belong to the
    // foreign dialect. The caller does not choose the import; the loader finds out by itself that
    // this text needs it.
    std::unique_ptr<CPlcModule> foreign(wks.LoadLibraryObj(dir("libs/other.pll"), text, &errors));
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->GetFunctions().FindElNoCase(L"conv"));
    EXPECT_TRUE(foreign->GetGlobalVars().FindElNoCase(L"label"));

    EXPECT_EQ(wks.LoadLibraryObj(dir("libs/none.pll"), text, &errors), nullptr);
}

TEST_F(LibraryFiles, RefreshKeepsTheOldTextOfAFailedFile)
{
    TestPrjManager manager;
    wks.AppendLibrary({dir("libs/std.pll"), L"old std", true});
    wks.AppendLibrary({dir("libs/gone.pll"), L"old gone", true});
    std::vector<std::wstring> failed;
    // The result counts the libraries that were handled, not those that were read: it is 2
    // although one file is missing. Failures can be seen in the list alone, and such an entry
    // keeps its old text so that the project does not lose the library.
    EXPECT_EQ(wks.RefreshAllLibs(&manager, failed), 2);
    EXPECT_EQ(failed, std::vector<std::wstring>{dir("libs/gone.pll")});
    EXPECT_EQ(Narrow(wks.GetLibraryFileContent(0)), kTextLibrary);
    EXPECT_EQ(wks.GetLibraryFileContent(1), L"old gone");
    CWorkspaceFileSystem empty;
    EXPECT_EQ(empty.RefreshAllLibs(&manager, failed), 0);
}
} // namespace

namespace {
TEST(LibrarySave, WritesTextOrXmlAndReportsAFailedWrite)
{
    DefaultOptionsGuard guard;
    TempFolder dir;
    TestPrjManager manager;
    manager.GetWorkspace().Init(dir("line.plcprj"));
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    auto* function = new CPlcFunction(L"Twice");
    function->SetSourceText(L"\tLD 2\n\tST Twice");
    module->AddObject(function);
    manager.SetMainModule(std::move(module));
    CPrjSymbols symbols(&manager);

    // The extension given to Init decides the format: ".pll" is written as text here and ".plclib"
    // as XML below, from the same manager and symbols.
    CWorkspaceFileSystem text;
    text.Init(dir("out/lib.pll"));
    EXPECT_FALSE(text.SaveLibrary(&manager, &symbols)) << "folder missing";
    EXPECT_FALSE(text.SaveLibrary(nullptr, &symbols));
    // The save does not create a missing folder, which is why the first try failed. The same
    // workspace object is used again, so a failed save must not leave it unusable.
    std::filesystem::create_directories(dir.path() / "out");
    ASSERT_TRUE(text.SaveLibrary(&manager, &symbols));
    EXPECT_NE(dir.Read("out/lib.pll").find("FUNCTION Twice"), std::string::npos);

    CWorkspaceFileSystem xml;
    xml.Init(dir("out/lib.plclib"));
    ASSERT_TRUE(xml.SaveLibrary(&manager, &symbols));
    CPlcErrors errors;
    std::wstring read;
    // Loading the file again checks the XML save through the real reader and not by searching its
    // text.
    std::unique_ptr<CPlcModule> loaded(xml.LoadLibraryObj(dir("out/lib.plclib"), read, &errors));
    EXPECT_TRUE(loaded);
}
} // namespace

// Pictures attached to a library's blocks land in the workspace that loads the library; a library that does
// not read leaves the workspace's pictures alone.
TEST_F(LibraryFiles, LoadLibraryObjKeepsTheBlocksPictures)
{
    // A 1 x 1 BMP (24 bits).
    const std::vector<std::uint8_t> bmp = {
        0x42, 0x4D, 58, 0, 0, 0, 0, 0, 0, 0,    54,   0, 0, 0,    40,   0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,    1, 0, 24,
        0,    0,    0,  0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0};
    // Both pictures get the same bytes, so the names are what tells the icon from the picture when
    // they are read back.
    CPlcImage icon(true), picture(false);
    ASSERT_EQ(icon.LoadFromMemory(bmp, L"icon.bmp"), CPlcImage::LoadOk);
    ASSERT_EQ(picture.LoadFromMemory(bmp, L"front.bmp"), CPlcImage::LoadOk);
    CPlcFunctionBlock block(L"Valve", TYSRC_ST);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("plcLibrary");
    root.append_attribute("schemaVersion") = "2.3";
    pugi::xml_node lib = root.append_child("lib");
    lib.append_attribute("version") = "1.0.0";
    pugi::xml_node entry = lib.append_child("functionBlocks").append_child("functionBlock");
    std::vector<CPlcImage*> pictures = {&picture};
    CPlcSource().XMLSaveFunctionBlock(&block, true, true, doc, entry, 0, &pictures, &icon);
    const std::wstring xml = XmlGetFormattedString(root, true, false);
    // Each wide character is cut down to one byte here, which is correct as long as the XML is
    // pure ASCII. A name with an umlaut in this test would need a real conversion.
    dir.Write("libs/valve.plclib", std::string(xml.begin(), xml.end()));
    dir.Write("libs/broken.plclib", "<plcLibrary><lib><functionBlocks><functionBlock name=");

    CPlcErrors errors;
    std::wstring text;
    // The broken library goes first, while the workspace has no pictures yet. An empty map
    // afterwards thus proves that the failed load added nothing.
    EXPECT_EQ(wks.LoadLibraryObj(dir("libs/broken.plclib"), text, &errors), nullptr);
    EXPECT_TRUE(wks.GetBlockIconMap().empty());
    std::unique_ptr<CPlcModule> loaded(wks.LoadLibraryObj(dir("libs/valve.plclib"), text, &errors));
    ASSERT_TRUE(loaded) << errors.GetCount();
    ASSERT_EQ(loaded->GetFunctionBlocks().GetCount(), 1u);
    // The pictures are held by the workspace but asked for through the block of the loaded module,
    // so the module has to stay alive while they are looked up.
    const CPlcObject* valve = loaded->GetFunctionBlocks()[0];
    ASSERT_NE(wks.GetBlockIcon(valve), nullptr);
    EXPECT_EQ(wks.GetBlockIcon(valve)->GetName(), L"icon.bmp");
    ASSERT_NE(wks.GetBlockImages(valve), nullptr);
    ASSERT_EQ(wks.GetBlockImages(valve)->size(), 1u);
    // The bytes must come back unchanged after their way through the XML text. The list holds one
    // picture, so the icon is not counted among the images.
    EXPECT_EQ(wks.GetBlockImages(valve)->front()->GetFileData(), bmp);
}
