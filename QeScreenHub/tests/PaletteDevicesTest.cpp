// The palette file (its colour order against an independent Python model of the hash table, signed values,
// zero ignored, user colours kept), the colour queries with and without transparency, and the devices list
// with and without the target's Modbus word order.
#include <gtest/gtest.h>

#include <filesystem>

#include "PageManagerFixture.h"
#include "QeBase/FileManager.h"
#include "QeBase/XmlNode.h"
#include "XmlJudge.h"

namespace {

class ProjectWithTarget : public PageManagerTest {
protected:
    // Opens prj/Demo.pajx whose target definition is the text given.
    std::unique_ptr<CPageManager> Open(const std::string& definition)
    {
        // The project refers to its target definition by the bare name panel.def, which is why the
        // definition is written into the same folder as the project.
        root.Write("prj/Demo.pajx", "<pagProject><pages>Demo.pagx</pages><target><def>panel.def</def>"
                                    "<tgt>panel.tgt</tgt></target></pagProject>");
        root.Write("prj/panel.def", definition);
        auto pm = std::make_unique<CPageManager>(app(), nullptr, &user, L"dravonixc");
        pm->SetOutWindow(&out);
        // Must be set before Open. It does no real preprocessing: it opens the target definition,
        // completing its relative name with the manager's working folder, and reports whether that
        // succeeded.
        pm->SetPreProcessingStarter([](CPageManager& m) {
            m.GetTargetDef().Open(CFileManager::GetFullFilename(m.GetTargetDefFile(), m.GetWorkingDir()));
            return m.GetTargetDef().IsOpen();
        });
        EXPECT_EQ(pm->Open(root("prj/Demo.pajx")), PGMERR_DONE);
        return pm;
    }
    // A page source document using the colours (elements of type "RGBColor"), in document order.
    static std::unique_ptr<CXmlDocument> Using(const std::vector<std::uint32_t>& colours)
    {
        auto document = std::make_unique<CXmlDocument>();
        const pugi::xml_node root = document->CreateWithRoot(L"PRJ_RESOURCES");
        for (std::uint32_t colour : colours) {
            // Colours are written as unsigned decimal text; the type attribute added next is what
            // marks the element as a colour.
            pugi::xml_node element = qe::xml::AppendElement(root, L"COLOR", std::to_wstring(colour));
            qe::xml::SetAttribute(element, L"type", L"RGBColor");
        }
        // An element without the colour type. If its 99 were collected, the palette file would
        // hold a colour the Python model was never given, and the order check would fail.
        qe::xml::AppendElement(root, L"OTHER", L"99");
        return document;
    }
    std::string In(const std::string& relative) const { return (root.path() / relative).string(); }

    TempFolder root;
};

// The two ENUM lines give the target a palette of 0x000000 and 0xFFFFFF, in that order.
constexpr const char* kTwoColours = "SCREENSIZE\t240\t128\nENUM\t103\t0\t0x000000\nENUM\t103\t1\t0xFFFFFF\n";

TEST_F(ProjectWithTarget, PaletteFileOrderSignedValuesAndUserColours)
{
    auto pm = Open(kTwoColours);
    ASSERT_EQ(pm->GetTargetDef().GetColorsNum(), 2);
    // Covers the special cases: 0x123456 twice, the target's own 0xFFFFFF, and 0xFF0000AA, whose
    // top bit makes it negative as a signed number. 0x7F00FF00 is an ordinary colour here because
    // this target has no transparency.
    std::vector<std::uint32_t> used{0x123456u, 0xFFFFFFu, 0xFF0000AAu, 5u, 0x123456u, 0x7F00FF00u};
    // Adds 14 distinct colours, from 1000 * 7919 = 7919000 to 1039 * 7919 = 8227841, so that the
    // order check has more than a handful of entries to work on.
    for (std::uint32_t c = 1000; c < 1040; c += 3)
        used.push_back(c * 7919u);
    pm->SaveColorPaletteFile(*Using(used));
    const std::string file = In("prj/Demo.cplx");
    // FF FE is the byte order mark of little-endian UTF-16, so the file is queried with XPath16.
    EXPECT_EQ(FirstTwoBytes(file), " ff fe");
    std::string arguments;
    for (std::uint32_t c : used)
        if (c != 0xFFFFFFu) // a palette colour of the target
            arguments += " " + std::to_string(c);
    // The script prints the order its model predicts for these colours and then the order found in
    // the file, one line each. The output is split at the first newline and the halves must match,
    // including their line ends.
    const std::string lines = RunCommand(Python() + " " + QE_TEST_DATA "/../tools/palette_order.py " + Quoted(file) + arguments);
    const std::size_t split = lines.find('\n');
    ASSERT_NE(split, std::string::npos) << lines;
    EXPECT_EQ(lines.substr(0, split + 1), lines.substr(split + 1)) << "model, then file";
    // 0xFF0000AA is 4278190250 unsigned; less 4294967296 that gives -16777046.
    EXPECT_EQ(XPath16(file, "count(//PRJCOLOR[.='-16777046'])"), "1") << "written as a signed number";
    EXPECT_EQ(XPath16(file, "count(//PRJCOLOR[.='16777215'])"), "0") << "target palette colours are left out";
    EXPECT_EQ(XPath16(file, "count(/PALETTECOLOR/USERSCOLORS/*)"), "0");

    // A file with user colours, zeros and an unreadable text: read back, signed values as colour words.
    root.Write("prj/Demo.cplx", "<?xml version='1.0'?><any><PRJCOLORS><PRJCOLOR>0</PRJCOLOR><PRJCOLOR>abc</PRJCOLOR>"
                                "<PRJCOLOR>7</PRJCOLOR><PRJCOLOR>-16777046</PRJCOLOR></PRJCOLORS><USERSCOLORS>"
                                "<USERCOLOR>9</USERCOLOR><USERCOLOR>0</USERCOLOR></USERSCOLORS></any>");
    // Emptied so that the message searched for below can only come from this load.
    out.text.clear();
    ASSERT_TRUE(pm->LoadColorPaletteFile());
    EXPECT_NE(out.text.find(L"Color Palette loaded from file\n"), std::wstring::npos);
    // Three remain: 7, 0xFF0000AA (read from -16777046) and the user colour 9, which counts as a
    // project colour too. Both zeros and "abc" are dropped without failing the load.
    EXPECT_EQ(pm->GetProjectColours().Size(), 3u);
    EXPECT_TRUE(pm->GetProjectColours().Contains(0xFF0000AAu));
    EXPECT_TRUE(pm->GetProjectColours().Contains(9));
    EXPECT_FALSE(pm->GetProjectColours().Contains(0)) << "zero is ignored";
    EXPECT_EQ(pm->GetUserColours().Colours(), std::vector<std::uint32_t>{9});
    std::vector<std::uint32_t> palette;
    pm->GetPaletteColors(palette);
    EXPECT_EQ(pm->GetColorsNum(), palette.size());
    // The two target colours plus the three project colours. White at index 1 shows that the
    // target's own colours keep their positions.
    EXPECT_EQ(palette.size(), 5u);
    EXPECT_EQ(palette[1], 0xFFFFFFu);

    // The user colours go back with every save; a page source without colours leaves the file.
    pm->SaveColorPaletteFile(*Using({0x111111u}));
    EXPECT_EQ(XPath16(file, "string(/PALETTECOLOR/USERSCOLORS/USERCOLOR)"), "9");
    EXPECT_EQ(XPath16(file, "string(/PALETTECOLOR/PRJCOLORS/PRJCOLOR)"), std::to_string(0x111111));
    // The whole text is compared, so even rewriting the file with an empty colour list would be
    // noticed.
    const std::string before = root.Read("prj/Demo.cplx");
    pm->SaveColorPaletteFile(*Using({}));
    EXPECT_EQ(root.Read("prj/Demo.cplx"), before);

    // An unreadable file: false, the project colours emptied, the user colours kept.
    root.Write("prj/Demo.cplx", "<PALETTECOLOR><PRJCOLORS>");
    // The text breaks off inside PRJCOLORS, so parsing fails. The project colours are dropped all
    // the same, so callers must not expect the earlier ones after a false result.
    EXPECT_FALSE(pm->LoadColorPaletteFile());
    EXPECT_TRUE(pm->GetProjectColours().Empty());
    EXPECT_EQ(pm->GetUserColours().Size(), 1u);
    // Only zeros: nothing loaded, false.
    root.Write("prj/Demo.cplx", "<a><PRJCOLORS><PRJCOLOR>0</PRJCOLOR></PRJCOLORS></a>");
    EXPECT_FALSE(pm->LoadColorPaletteFile());
}

TEST_F(ProjectWithTarget, TransparencyRules)
{
    struct Row {
        const char* why;
        bool transparency;
    };
    for (const Row& row : {Row{"transparency off", false}, Row{"transparency on", true}}) {
        SCOPED_TRACE(row.why);
        // Both passes use the same three colours and differ only in the USETRANSPARENCY line, so
        // any difference in the results comes from that setting.
        auto pm = Open(std::string("SCREENSIZE\t240\t128\n") + (row.transparency ? "USETRANSPARENCY\t1\n" : "") +
                       "ENUM\t103\t0\t0x00FF0000\nENUM\t103\t1\t0x7F000123\nENUM\t103\t2\t0xFF00FF00\n");
        EXPECT_EQ(pm->CanUseTransparentColor(), row.transparency);
        EXPECT_TRUE(pm->CanUseExendedColors());
        EXPECT_EQ(pm->IsTransparentColor(0x7F123456u), row.transparency);
        // A colour is transparent when bits 24 to 30 are all set. 0x7F and 0xFF both qualify
        // because bit 31 is ignored; 0x7E does not, as bit 24 is clear.
        EXPECT_EQ(pm->IsTransparentColor(0xFF123456u), row.transparency) << "bits 24 to 30 count";
        EXPECT_FALSE(pm->IsTransparentColor(0x7E123456u));
        std::vector<std::uint32_t> palette;
        pm->GetPaletteColors(palette);
        // Without transparency the top byte is cut off, so 0x7F000123 becomes 0x000123. With it,
        // the transparent entries keep all 32 bits.
        const std::vector<std::uint32_t> expected =
            row.transparency ? std::vector<std::uint32_t>{0xFF0000u, 0x7F000123u, 0xFF00FF00u}
                             : std::vector<std::uint32_t>{0xFF0000u, 0x000123u, 0x00FF00u};
        EXPECT_EQ(palette, expected);
        // Two palette entries are transparent and the first one is returned. Without transparency
        // the answer is 0.
        EXPECT_EQ(pm->GetTransparentColor(), row.transparency ? 0x7F000123u : 0u);
        // A transparent colour is no project colour.
        pm->SaveColorPaletteFile(*Using({0x7F00AA00u, 0x00AA00u}));
        EXPECT_EQ(XPath16(In("prj/Demo.cplx"), "count(//PRJCOLOR)"), row.transparency ? "1" : "2");
        EXPECT_TRUE(pm->Close());
    }
    auto twoColours = Open("SCREENSIZE\t240\t128\nENUM\t103\t0\t0x000000\nENUM\t103\t1\t0xFFFFFF\n");
    EXPECT_FALSE(twoColours->CanUseExendedColors()) << "a target of two colours";
}

TEST_F(ProjectWithTarget, DevicesListWithAndWithoutWordOrder)
{
    // The device always carries a word order, so whether it reaches the list depends on the target
    // alone.
    const std::string parameters =
        "<parameters><device name='Drive' id='3' modbusWordOrder='1' pathlink='/vendor/drive.devx'><par name='Speed' "
        "typetarg='int'><protocol name='Modbus' commaddr='40001' commsubindex='0'/></par></device></parameters>";
    for (bool wordOrder : {false, true}) {
        SCOPED_TRACE(wordOrder);
        auto pm = Open(std::string(kTwoColours) + (wordOrder ? "MODBUS_WORDS_ORDER\t1\n" : ""));
        ASSERT_TRUE(pm->GenerateDevicesList());
        const std::string file = In("prj/Demo.devx");
        EXPECT_EQ(FirstTwoBytes(file), " ff fe");
        // Joins the root's name and its number of children, so "devices0" checks both at once: the
        // file is written even when there are no devices.
        EXPECT_EQ(XPath16(file, "concat(name(/*),count(/devices/*))"), "devices0") << "none: an empty root";
        CXmlDocument document;
        ASSERT_TRUE(document.LoadText(qe::WideFromUtf8(parameters)));
        ASSERT_TRUE(pm->GetDevices().LoadDevices(document.DocumentElement(), root("prj") + L"/", L"", true));
        ASSERT_TRUE(pm->GenerateDevicesList());
        EXPECT_EQ(XPath16(file, "string(/devices/device/@name)"), "Drive");
        // For a target without the setting the attribute is left out entirely, not written as 0.
        EXPECT_EQ(XPath16(file, "count(/devices/device/@modbusWordOrder)"), wordOrder ? "1" : "0");
        EXPECT_EQ(XPath16(file, "string(/devices/device/@pathlink)"), "/vendor/drive.devx") << "as stored";
        EXPECT_TRUE(pm->Close());
        EXPECT_EQ(pm->GetDevices().GetNumDevices(), 0) << "closing removes the devices";
    }
}

} // namespace
