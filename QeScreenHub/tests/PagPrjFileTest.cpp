// The page project file: the fixture with every element read, saved to another folder and judged by od,
// iconv and xmllint, then read back; the reading rules of single elements as one table; the legacy text
// form with every keyword.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "PageManagerFixture.h"
#include "QeScreenHub/PagPrjFile.h"
#include "XmlJudge.h"

namespace {

// Binary mode hands over the bytes as stored, so the encoding and line ends of a sample reach the
// reader unchanged. A file that cannot be opened gives an empty string and no error here; the test
// then sees it as a project text with nothing in it.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(QE_TEST_DATA) + "/pagprj/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Strings = std::vector<std::wstring>;

// Gathers the indexed entries into one list, so that a single comparison checks number, order and
// spelling together.
Strings Fonts(const CPageManager& pm)
{
    Strings all;
    for (int i = 0; i < pm.GetFontFileNum(); ++i)
        all.push_back(pm.GetFontFile(i));
    return all;
}

// Everything the page project file carries, as one text per setting, for comparing two page managers.
std::wstring Describe(CPageManager& pm)
{
    std::wstring d;
    // Appends to d by reference, one "name=value" line per call. When two descriptions differ, the
    // printed texts show which setting it was.
    auto line = [&d](const std::wstring& name, const std::wstring& value) { d += name + L"=" + value + L"\n"; };
    line(L"comm", pm.GetCommConfStr());
    line(L"pages", pm.GetSourceFile());
    line(L"expvars", pm.GetExpVarsFile());
    // A list gives one line per entry in stored order, so a lost, additional or swapped entry
    // changes the text. An empty list gives no line at all.
    for (const std::wstring& sim : pm.GetSimWorkspaces())
        line(L"sim", sim);
    // The bars keep each of the four texts in its place when others are empty: with only the
    // definition file set to panel.def the value is "||panel.def|", with only the target file set
    // it would be "|||panel.def".
    line(L"target", pm.GetTargetID() + L"|" + pm.GetAlternativeTargetID() + L"|" + pm.GetTargetDefFile() + L"|" +
                        pm.GetTargetFile());
    for (const std::wstring& font : Fonts(pm))
        line(L"font", font);
    for (const CBmpFileInfo& bitmap : pm.GetBmpFiles())
        line(L"bitmap", bitmap.m_fileName + (bitmap.m_onTarget ? L" on target" : L""));
    for (int i = 0; i < pm.GetAuxPlcFileNum(); ++i)
        line(L"aux", pm.GetAuxPlcFile(i));
    for (int i = 0; i < pm.GetLibPlcFileNum(); ++i)
        line(L"lib", pm.GetLibPlcFileName(i));
    const CPlcPrjData& plc = pm.GetPlcPrjData();
    for (const std::wstring& warning : plc.GetDisabledWarnings())
        line(L"warning", warning);
    line(L"commands", plc.m_postBuild + L"|" + plc.m_postDownload + L"|" + plc.m_preDownload + L"|" + plc.m_postCodeGen);
    // Each flag becomes a digit, 1 for true and 0 for false. The state the fixture leaves (upload
    // skipped, no inline declarations, no verification) reads "100".
    line(L"flags", std::to_wstring(pm.GetSkipUploadImgx()) + std::to_wstring(pm.GetInlineDeclarations()) +
                       std::to_wstring(pm.GetVerifyTargetID()));
    // Devices are compared by name only, and only those already loaded count. Both page managers
    // therefore need LoadDevices before they are described.
    for (int i = 0; i < pm.GetDevices().GetNumDevices(); ++i)
        line(L"device", pm.GetDevices().GetDeviceByPosIndex(i)->GetDevName());
    return d;
}

// Two page managers take part: pm reads the fixture in "prj" and saves it to "out", then a second
// one reads that copy. In between, the saved file is judged by outside tools, so that a mistake
// made alike in writing and reading cannot hide.
TEST_F(PageManagerTest, PajxFixtureReadSavedElsewhereJudgedAndReadBack)
{
    TempFolder root;
    root.Write("prj/Full.pajx", Fixture("full.pajx"));
    // The file only serves to have the folder "out" in place; std::filesystem::copy_file further
    // down does not create folders.
    root.Write("out/.keep", "");
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    ASSERT_TRUE(pm.SetWorkingDir(root("prj")));
    CPagPrjFile file(&pm);
    ASSERT_TRUE(file.Load(root("prj/Full.pajx")));

    EXPECT_EQ(pm.GetCommConfStr(), L"TCP:10.0.0.5:502,timeout=3#2");
    EXPECT_FALSE(pm.IsModified()) << "the communication string is taken without marking the project";
    EXPECT_EQ(pm.GetSourceFile(), L"Full.pagx");
    // The page manager holds the full path, while the saved file has "../plc/conveyor.exp" again,
    // as the table below checks. "prj" and "out" are sister folders, so the same relative text
    // leads to the same file from both.
    EXPECT_EQ(pm.GetExpVarsFile(), root("plc/conveyor.exp")) << "relative to the folder it was opened from";
    EXPECT_EQ(pm.GetSimWorkspaces(), (Strings{L"sim.wksx", L"sim.wksx"})) << "equal entries both kept";
    EXPECT_EQ(pm.GetTargetID(), L"ARM-7");
    EXPECT_EQ(pm.GetAlternativeTargetID(), L"ARM-7B");
    EXPECT_EQ(pm.GetTargetDefFile(), L"panel.def");
    EXPECT_EQ(pm.GetTargetFile(), L"panel.tgt");
    // The target file and identifier are held a second time in the PLC project data. After a load
    // both places must agree, so a change to how one is set has to keep the other in step.
    EXPECT_EQ(pm.GetPlcPrjData().GetTargetSource(), L"panel.tgt");
    EXPECT_EQ(pm.GetPlcPrjData().m_targetId, L"ARM-7");
    EXPECT_EQ(Fonts(pm), (Strings{L"Arial8.plk", L"Mono.plk"})) << "a font listed twice (any case) is taken once";
    ASSERT_EQ(pm.GetBmpFileNum(), 2);
    EXPECT_TRUE(pm.GetBmpFiles()[0].m_onTarget);
    EXPECT_FALSE(pm.GetBmpFiles()[1].m_onTarget);
    EXPECT_EQ(pm.GetAuxPlcFileNum(), 1) << "an empty file name is not taken";
    EXPECT_EQ(pm.GetLibPlcFileName(0), L"Motion.pll");
    EXPECT_EQ(pm.GetPlcPrjData().GetDisabledWarnings(), (Strings{L"2017", L"3001"}));
    EXPECT_EQ(pm.GetPlcPrjData().m_preDownload, L" pre.bat ") << "the pre-download command is not trimmed";
    EXPECT_EQ(pm.GetPlcPrjData().m_postCodeGen, L"gen.bat");
    EXPECT_TRUE(pm.GetSkipUploadImgx());
    EXPECT_FALSE(pm.GetInlineDeclarations());
    // The getter tells whether to verify, the file element whether to skip it. False here is
    // therefore written as 1, the last digit of the "101" expected from the saved options.
    EXPECT_FALSE(pm.GetVerifyTargetID());
    ASSERT_TRUE(pm.GetParametersXmlNode());
    // What the preprocessing does with the parameters element, and a bitmap loaded on the target.
    ASSERT_TRUE(pm.GetDevices().LoadDevices(pm.GetParametersXmlNode(), root("prj") + L"/", L"", false));
    // The map owns the bitmap through the unique_ptr. The entry has to be in the map before
    // GetBitmap can hand it out for setting the flag on the next line.
    pm.GetBitmapInfo()[L"logo"] = std::make_unique<CPageObjBitmap>(L"logo", false);
    pm.GetBitmap(L"logo")->SetBitmapTarget(true);

    const std::string saved = (root.path() / "out/Full.pajx").string();
    // A new file object on the same page manager is enough for saving, because the settings live
    // in the page manager and not in the object that loaded them.
    ASSERT_TRUE(CPagPrjFile(&pm).Save(root("out/Full.pajx")));
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(FirstTwoBytes(saved), " ff fe");
    // Eleven elements are expected but twelve names are asked for: the blank line at the end shows
    // that there is no twelfth child. The comparison also fixes the order in which the elements
    // are written.
    EXPECT_EQ(ChildNames16(saved, "/pagProject", 12),
              "comm\npages\nexpvars\nsimWorkspaces\ntarget\nfonts\nbitmaps\nauxplcs\nplclibs\noptions\nparameters\n\n");
    EXPECT_EQ(ChildNames16(saved, "/pagProject/options", 5),
              "disabledWarnings\ncommands\nskipUploadImageFile\ninlineDeclarations\nskipVerifyTargetID\n");
    EXPECT_EQ(ChildNames16(saved, "/pagProject/options/commands", 4), "postbuild\npostdown\npredown\npostcodegen\n");
    // Each pair is an XPath expression and the text it must yield. In XPath, string() of an absent
    // node is the empty string, the same as for an empty one; where absence itself matters, as for
    // the second bitmap's attribute, the row uses count() and expects 0.
    const std::vector<std::pair<std::string, std::string>> values{
        {"string(/pagProject/@name)", ""},
        {"string(/pagProject/comm)", "TCP:10.0.0.5:502,timeout=3#2"},
        {"string(/pagProject/pages)", "Full.pagx"},
        {"string(/pagProject/expvars)", "../plc/conveyor.exp"},
        {"count(/pagProject/simWorkspaces/simWorkspace[.='sim.wksx'])", "2"},
        {"concat(/pagProject/target/@id,'|',/pagProject/target/@alternativeTargetID)", "ARM-7|ARM-7B"},
        {"name(/pagProject/target/@*[2])", "alternativeTargetID"},
        {"concat(/pagProject/target/def,'|',/pagProject/target/tgt)", "panel.def|panel.tgt"},
        {"concat(/pagProject/fonts/font[1],'|',/pagProject/fonts/font[2])", "Arial8.plk|Mono.plk"},
        {"string(/pagProject/bitmaps/bitmap[1]/@availableOnTarget)", "true"},
        {"count(/pagProject/bitmaps/bitmap[2]/@availableOnTarget)", "0"},
        {"string(/pagProject/auxplcs/auxplc/@filename)", "helpers.plc"},
        {"string(/pagProject/plclibs/plclib/@filename)", "Motion.pll"},
        {"concat(/pagProject/options/disabledWarnings/warning[1],'|',/pagProject/options/disabledWarnings/warning[2])",
         "2017|3001"},
        {"string(/pagProject/options/commands/predown)", " pre.bat "},
        {"string(/pagProject/options/commands/postcodegen)", "gen.bat"},
        {"concat(/pagProject/options/skipUploadImageFile,/pagProject/options/inlineDeclarations,"
         "/pagProject/options/skipVerifyTargetID)",
         "101"},
        {"string(/pagProject/parameters/device/@name)", "Drive"},
    };
    for (const auto& [xpath, expected] : values)
        EXPECT_EQ(XPath16(saved, xpath), expected) << xpath;

    // Read back from the other folder (with the device's copy, as a save-as brings it): the same project.
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "prj"))
        if (entry.path().extension() != ".pajx")
            std::filesystem::copy_file(entry.path(), root.path() / "out" / entry.path().filename());
    // A second page manager starts without the settings of pm, so what its description shows must
    // have come from the "out" folder.
    CPageManager again(app(), nullptr, &user, L"dravonixc");
    ASSERT_TRUE(again.SetWorkingDir(root("out")));
    ASSERT_TRUE(CPagPrjFile(&again).Load(root("out/Full.pajx")));
    // Load alone leaves the devices as XML. Without this call the description of the second page
    // manager would lack its device lines and differ from the first.
    ASSERT_TRUE(again.GetDevices().LoadDevices(again.GetParametersXmlNode(), root("out") + L"/", L"", false));
    EXPECT_EQ(Describe(again), Describe(pm));
}

// The reading rules of single elements: each row starts from a page manager with known settings.
TEST_F(PageManagerTest, PajxReadingRules)
{
    // One file and what reading it must lead to. "loads" is the expected result of Load; "check"
    // runs after a refused load too, and then looks for the values set beforehand.
    struct Row {
        const char* why;
        const char* fileName;
        std::string text;
        bool loads;
        std::function<void(CPageManager&)> check;
    };
    const auto options = [](const std::string& inner) { return "<pagProject><options>" + inner + "</options></pagProject>"; };
    const std::vector<Row> rows{
        {"an empty root loads with every default", "a.pajx", "<pagProject/>", true,
         [](CPageManager& pm) {
             // The loop below sets the source file to "stored.pagx" before loading, so the empty
             // text shows that a successful load without a pages element clears it. The
             // alternative identifier, also set beforehand, survives.
             EXPECT_EQ(pm.GetSourceFile(), L"");
             EXPECT_EQ(pm.GetTargetFile(), L"");
             EXPECT_EQ(pm.GetTargetDefFile(), L"");
             EXPECT_TRUE(pm.GetVerifyTargetID());
             EXPECT_TRUE(pm.GetInlineDeclarations());
             EXPECT_FALSE(pm.GetSkipUploadImgx());
             EXPECT_EQ(pm.GetAlternativeTargetID(), L"kept") << "no target element: nothing changes";
         }},
        {"any root name", "a.pajx", "<other><pages>x.pagx</pages></other>", true,
         [](CPageManager& pm) { EXPECT_EQ(pm.GetSourceFile(), L"x.pagx"); }},
        {"blank inlineDeclarations counts as missing", "a.pajx", options("<inlineDeclarations>  </inlineDeclarations>"),
         true, [](CPageManager& pm) { EXPECT_TRUE(pm.GetInlineDeclarations()); }},
        {"' 1' skips the upload (trimmed) but not the verification (untrimmed)", "a.pajx",
         options("<skipUploadImageFile> 1</skipUploadImageFile><skipVerifyTargetID> 1</skipVerifyTargetID>"), true,
         [](CPageManager& pm) {
             // Both getters answer true, for opposite reasons: the trimmed "1" is recognised and
             // skips the upload, while the untrimmed " 1" is not recognised, so the verification
             // is not skipped.
             EXPECT_TRUE(pm.GetSkipUploadImgx());
             EXPECT_TRUE(pm.GetVerifyTargetID());
         }},
        {"TRUE, Yes and 1 are true", "a.pajx",
         options("<skipUploadImageFile>TRUE</skipUploadImageFile><inlineDeclarations>Yes</inlineDeclarations>"
                 "<skipVerifyTargetID>1</skipVerifyTargetID>"),
         true,
         [](CPageManager& pm) {
             EXPECT_TRUE(pm.GetSkipUploadImgx());
             EXPECT_TRUE(pm.GetInlineDeclarations());
             // The element says skip, the getter says verify: a recognised 1 turns the
             // verification off.
             EXPECT_FALSE(pm.GetVerifyTargetID());
         }},
        {"on and 2 are false", "a.pajx",
         options("<skipUploadImageFile>on</skipUploadImageFile><inlineDeclarations>2</inlineDeclarations>"
                 "<skipVerifyTargetID>on</skipVerifyTargetID>"),
         true,
         [](CPageManager& pm) {
             EXPECT_FALSE(pm.GetSkipUploadImgx());
             // An unrecognised text is false and does not fall back to the default. For this
             // element a missing or blank value gives true, "Yes" gives true and "2" gives false.
             EXPECT_FALSE(pm.GetInlineDeclarations());
             EXPECT_TRUE(pm.GetVerifyTargetID());
         }},
        {"alternativeTargetID absent keeps the alternative identifier", "a.pajx",
         "<pagProject><target id='T'/></pagProject>", true,
         [](CPageManager& pm) {
             EXPECT_EQ(pm.GetTargetID(), L"T");
             EXPECT_EQ(pm.GetAlternativeTargetID(), L"kept");
         }},
        {"alternativeTargetID present and empty clears it", "a.pajx",
         "<pagProject><target alternativeTargetID=''/></pagProject>", true,
         [](CPageManager& pm) {
             EXPECT_EQ(pm.GetTargetID(), L"") << "a missing id is the empty identifier";
             // The alternative identifier was "kept" before the load. The reader has to tell an
             // attribute that is there without text from one that is absent, as in the row before.
             EXPECT_EQ(pm.GetAlternativeTargetID(), L"");
         }},
        {"an absolute expvars is stored unchanged", "a.pajx", "<pagProject><expvars>/abs/x.exp</expvars></pagProject>",
         true, [](CPageManager& pm) { EXPECT_EQ(pm.GetExpVarsFile(), L"/abs/x.exp"); }},
        {"commands: empty ones leave the stored command", "a.pajx",
         "<pagProject><options><commands><postbuild/><postdown>d</postdown></commands></options></pagProject>", true,
         [](CPageManager& pm) {
             EXPECT_EQ(pm.GetPlcPrjData().m_postBuild, L"stored");
             EXPECT_EQ(pm.GetPlcPrjData().m_postDownload, L"d");
             // The loop adds the warning 1234 beforehand and this file has no disabledWarnings
             // element, yet the list ends up empty. Reading the options replaces the list; it does
             // not add to it.
             EXPECT_TRUE(pm.GetPlcPrjData().GetDisabledWarnings().empty()) << "warnings are emptied first";
         }},
        {".PAJX in capitals is the XML form", "A.PAJX", "<pagProject><pages>p.pagx</pages></pagProject>", true,
         [](CPageManager& pm) { EXPECT_EQ(pm.GetSourceFile(), L"p.pagx"); }},
        {"an XML file that is not well formed changes nothing", "a.pajx", "<pagProject><pages>x", false,
         [](CPageManager& pm) { EXPECT_EQ(pm.GetSourceFile(), L"stored.pagx"); }},
        {"another extension reads nothing", "a.xml", "<pagProject><pages>x</pages></pagProject>", false,
         [](CPageManager& pm) { EXPECT_EQ(pm.GetSourceFile(), L"stored.pagx"); }},
    };
    // Each row has its own folder and page manager, so no setting passes from one row to the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder dir;
        dir.Write(row.fileName, row.text);
        CPageManager pm(app(), nullptr, &user, L"dravonixc");
        pm.SetWorkingDir(dir());
        // These values must be set before the load. They let a check tell a setting that was left
        // alone ("kept") from one that was reset (""), which a new page manager with empty
        // settings could not show.
        pm.SetAlternativeTargetID(L"kept");
        pm.SetSourceFile(L"stored.pagx");
        pm.GetPlcPrjData().m_postBuild = L"stored";
        pm.GetPlcPrjData().AddDisabledWarning(L"1234");
        EXPECT_EQ(CPagPrjFile(&pm).Load(dir(row.fileName)), row.loads);
        row.check(pm);
    }
}

TEST_F(PageManagerTest, PajLegacyTextWithEveryKeyword)
{
    TempFolder dir;
    dir.Write("Old.paj", Fixture("legacy.paj"));
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    pm.SetWorkingDir(dir());
    CPagPrjFile file(&pm);
    ASSERT_TRUE(file.Load(dir("Old.paj"))) << qe::Utf8FromWide(file.GetErrorText());
    EXPECT_EQ(pm.GetSourceFile(), L"Old.pag") << "one pair of quotes removed";
    EXPECT_EQ(pm.GetCodeFile(), L"Old.plc");
    // The XML form drops a repeated font; here both entries stay, so the two readers must not
    // share that test.
    EXPECT_EQ(Fonts(pm), (Strings{L"Arial8.plk", L"Arial8.plk"})) << "no duplicate test in the text form";
    ASSERT_EQ(pm.GetBmpFileNum(), 1);
    EXPECT_FALSE(pm.GetBmpFiles()[0].m_onTarget);
    EXPECT_EQ(pm.GetTargetFile(), L"panel.tgt");
    EXPECT_EQ(pm.GetTargetDefFile(), L"panel.def") << "KEY=value without blanks";
    // The backslashes and the leading ".." stay, and the path is not joined to the project's
    // folder. In the XML form a relative entry comes back as a full path.
    EXPECT_EQ(pm.GetExpVarsFile(), L"..\\plc\\x.exp") << "stored as written";
    EXPECT_EQ(pm.GetCommConfStr(), L"SER:COM1,9600,N,8,1#7") << "the rest of the line, commas and # included";
    EXPECT_EQ(pm.GetLibPlcFileNum(), 0) << "LIB is ignored";
    EXPECT_TRUE(pm.GetSimWorkspaces().empty()) << "SIMWKS is ignored";
    EXPECT_TRUE(pm.GetPlcPrjData().m_legacyPageProject);
    EXPECT_FALSE(pm.IsModified());

    // STRING is refused; what came before it stays applied.
    dir.Write("Bad.paj", "SOURCE = first.pag\nSTRING = 1, \"text\"\nTARGET = late.tgt\n");
    CPageManager bad(app(), nullptr, &user, L"dravonixc");
    EXPECT_FALSE(CPagPrjFile(&bad).Load(dir("Bad.paj")));
    EXPECT_EQ(bad.GetSourceFile(), L"first.pag");
    // Reading stops at the second line, STRING, so the third line with TARGET = late.tgt has no
    // effect.
    EXPECT_EQ(bad.GetTargetFile(), L"");
    // The mark for an old project is set although the load failed, so it does not depend on
    // reaching the end of the file.
    EXPECT_TRUE(bad.GetPlcPrjData().m_legacyPageProject);
    // The first COMM of the fixture had its quotes removed before the second replaced it.
    dir.Write("Comm.paj", "COMM = \"TCP:1.2.3.4,5#6\"\n");
    CPageManager comm(app(), nullptr, &user, L"dravonixc");
    ASSERT_TRUE(CPagPrjFile(&comm).Load(dir("Comm.paj")));
    // Only the enclosing quotes go; the comma and the # inside them belong to the value.
    EXPECT_EQ(comm.GetCommConfStr(), L"TCP:1.2.3.4,5#6");
}

// XML 1.0 allows the control characters U+0001 and U+0002 neither directly nor as character
// references. Saving must therefore write them in another form and loading must turn that form
// back. The test fixes the round trip, not the form used in between.
TEST_F(PageManagerTest, PajxTextsXmlCannotHoldComeBack)
{
    TempFolder dir;
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    // In a C++ literal a hex escape takes in all hex digits that follow it. The dot ends it here;
    // a letter such as "a" in its place would become part of the character.
    pm.GetSimWorkspaces().push_back(L"sim\x01.wksx");
    pm.AddFontFile(L"F\x02.plk");
    ASSERT_TRUE(CPagPrjFile(&pm).Save(dir("a.pajx")));
    CPageManager back(app(), nullptr, &user, L"dravonixc");
    ASSERT_TRUE(CPagPrjFile(&back).Load(dir("a.pajx")));
    EXPECT_EQ(back.GetSimWorkspaces(), (Strings{L"sim\x01.wksx"}));
    EXPECT_EQ(back.GetFontFile(0), L"F\x02.plk");
}

TEST_F(PageManagerTest, AuxiliaryPlcFilesRemovedWithoutLetterCase)
{
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    pm.AddAuxPlcFile(L"Helpers.plc");
    pm.AddAuxPlcFile(L"more.plc");
    // A name that is not in the list gives false and leaves both entries in place.
    EXPECT_FALSE(pm.RemoveAuxPlcFile(L"absent.plc"));
    EXPECT_EQ(pm.GetAuxPlcFileNum(), 2);
    EXPECT_TRUE(pm.RemoveAuxPlcFile(L"HELPERS.PLC"));
    // The entry behind the removed one moves up, so indexes taken before a removal no longer fit.
    EXPECT_EQ(pm.GetAuxPlcFile(0), L"more.plc");
    // An index outside the list gives an empty text. After the removal one entry is left, so -1
    // lies just before the list and 1 just behind it.
    EXPECT_EQ(pm.GetAuxPlcFile(-1), L"");
    EXPECT_EQ(pm.GetAuxPlcFile(1), L"");
}

} // namespace

namespace {

// A page project file of exactly the limit is read; one byte more is refused (the same for both forms).
TEST_F(PageManagerTest, PagPrjFileLimitsFilesUpToTheLimitAreRead)
{
    TempFolder dir;
    // The padding goes into an XML comment after the root element, where XML allows one, so the
    // file stays well formed at whatever length is needed.
    const std::string head = "<pagProject><pages>p.pagx</pages></pagProject><!--";
    const std::string tail = "-->";
    // The fixed text takes 53 bytes, 50 in head and 3 in tail; the rest up to the limit is filled
    // with "x", which makes the file exactly kMaxFileBytes long.
    const std::string atLimit = head + std::string(CPagPrjFile::kMaxFileBytes - head.size() - tail.size(), 'x') + tail;
    for (bool over : {false, true}) {
        SCOPED_TRACE(over);
        // A blank after the closing comment is still well-formed XML, so in the second pass the
        // size is the only reason to refuse the file.
        dir.Write("big.pajx", atLimit + (over ? " " : ""));
        // The first line is 15 bytes long with its line end, hence the 15 taken off: 15 bytes plus
        // the semicolons make exactly the limit, or one byte more in the second pass.
        dir.Write("big.paj", "SOURCE = p.pag\n" + std::string(CPagPrjFile::kMaxFileBytes - 15 + (over ? 1 : 0), ';'));
        CPageManager pm(app(), nullptr, &user, L"dravonixc");
        EXPECT_EQ(CPagPrjFile(&pm).Load(dir("big.pajx")), !over);
        // The page manager is new in each pass, so an empty source file shows that nothing of the
        // oversized file was applied, although its pages element stands at the very start.
        EXPECT_EQ(pm.GetSourceFile(), over ? L"" : L"p.pagx");
        CPageManager legacy(app(), nullptr, &user, L"dravonixc");
        EXPECT_EQ(CPagPrjFile(&legacy).Load(dir("big.paj")), !over);
        EXPECT_EQ(legacy.GetSourceFile(), over ? L"" : L"p.pag");
    }
}

} // namespace
