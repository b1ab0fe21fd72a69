// The whole fixture: every section and control block of an old page source in code page 1252, read into a
// model whose page resources document xmllint then judges.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeScreenSyntax/PPageCode.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {

TEST(PPageWholeFile, EverySectionReachesTheDocument)
{
    FakeTargetDef target;
    for (int i = 0; i < 16; ++i)
        target.colours[i] = 1000 + i;
    CPPageCode::SetTargetDefIntf(&target);
    CPageCode model;
    model.m_screenWidth = 320;
    model.m_screenHeight = 240;
    CPPageCode parser(&model, true);
    const bool ok = parser.ParseFile(std::wstring(QE_TEST_DATA L"/whole.pag"));
    CPPageCode::SetTargetDefIntf(nullptr);
    ASSERT_TRUE(ok) << qe::Utf8FromWide(parser.GetErrorSink().GetPosition().GetLocationText() + L" " +
                                        parser.GetErrorSink().GetMsgText());
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    model.SerializeXML(doc, root, nullptr);
    TempFolder folder;
    ASSERT_TRUE(doc.SaveFile(folder("whole.xml"), true, XmlEncoding::Utf8));
    const std::string path = (folder.path() / "whole.xml").string();
    if (const char* keep = std::getenv("QE_KEEP_WHOLE_XML"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(RunTool("xmllint --noout " + path).first, 0);

    // What each section of the source wrote, as xmllint reads it back. Accented texts are the source's
    // code page 1252 characters; colours of attribute statements went through the target definition
    // (index + 1000 here), colours of control fields did not.
    const struct {
        const char* xpath;
        const char* expected;
    } rows[] = {
        {"string(/PRJ_RESOURCES/LANGUAGES/LANG[@id=0]/@descr)", "Fran\xc3\xa7" "ais"},
        {"string(//LANG[@id=1]/STRINGTABLE/VAL[@id='IDS_HELLO'])", "Gr\xc3\xbc\xc3\x9f Gott"},
        {"string(//LANG[@id=0]/STRINGTABLE/VAL[@id='IDS_HELLO'])", "Caf\xc3\xa9 cr\xc3\xa8me"},
        {"string(//LANG[@id=0]/ENUMS/ENUM[@name='Couleurs']/VAL[@id=1])", "Verd\xc3\xa2tre"},
        {"string(//LANG[@id=1]/ENUMS/ENUM[@id=3]/VAL[@id=1])", "Gr\xc3\xbcnlich"},
        {"string(//PAGES_INFO/FIRST_PAGE)", "Accueil"},
        {"string(//PAGES_INFO/CURR_LANG)", "1"},
        {"string(//PAGES_INFO/TITLEBAR_COLOR)", "7"},
        {"string(//PAGES_INFO/GLOBAL_TIMER)", "Minuteur"},
        {"count(//COMMON_OBJECTS/IMAGE_LIST[@id='Lampes']/VAL)", "2"},
        {"string(//FRAMESET/ATTRIBUTES/TOPDIM)", "16"},
        {"string(//FRAMESET/ATTRIBUTES/BCKCOLOR)", "1003"},
        {"count(//PAGES/PAGE)", "2"},
        {"string(//PAGE[@name='Accueil']/ATTRIBUTES/CAPTION)", "Page d'accueil"},
        {"string(//PAGE[@name='Accueil']/ATTRIBUTES/XDIM)", "312"},
        {"string(//PAGE[@name='Accueil']/EVENTS/EVENT[@name='OnLoad'])", "Entr\xc3\xa9" "e"},
        {"string(//PAGE[@name='Accueil']/ACTIONS/ACTION/@key)", "27"},
        {"string(//STRING[@name='Titre']/TEXT)", "\xc3\x89tat g\xc3\xa9n\xc3\xa9ral"},
        {"string(//STRING[@name='Titre']/FONT)", "Courier"},
        {"string(//IMG[@name='Logo']/BORDCOL)", "1005"},
        {"string(//LINE[@name='Trait']/YPOS2)", "4"},
        {"string(//RECT[@name='Cadre']/COLOR)", "1003"},
        {"string(//EDIT[@name='Vitesse']/VAR)", "Speed"},
        {"string(//TEXTBOX[@name='Journal']/NUMROW)", "4"},
        {"string(//BUTTON[@name='Marche']/TEXT)", "D\xc3\xa9marrer"},
        {"count(//BUTTON[@name='Marche']/ACTION)", "1"},
        {"string(//BUTTON[@name='Marche']/ACTION)", "Suite"},
        {"string(//CUSTOM[@name='Jauge']/@id)", "12"},
        {"string(//ANIM[@name='Voyant']/IMAGE_LIST)", "Lampes"},
        {"string(//ANIM[@name='Voyant']/BORDCOL)", "1"},
        {"string(//PROGRESS[@name='Niveau']/ORIENT)", "Vertical"},
        {"string(//CHART[@name='Courbe']/GRID/COLOR)", "11"},
        {"string(//CHART[@name='Courbe']/TRACKS/TRACK[@id=1]/VAR)", "Temp"},
        {"string(//PAGE[@name='Message']/ATTRIBUTES/MSGID)", "4"},
        {"string(//PAGE[@name='Message']/ATTRIBUTES/WNDMODE)", "1"},
        {"string(//PAGE[@name='Message']/ATTRIBUTES/XDIM)", "100"},
    };
    for (const auto& row : rows) {
        std::string got = RunTool("xmllint --xpath \"" + std::string(row.xpath) + "\" " + path).second;
        if (!got.empty() && got.back() == '\n')
            got.pop_back();
        EXPECT_EQ(got, row.expected) << row.xpath;
    }

    // The whole document against the one written by hand from the source: both canonicalised by xmllint
    // (blank-only text between elements dropped, CDATA as text), then compared byte for byte.
    const auto canonical = [](const std::string& file) {
        const auto [rc, out] = RunTool("xmllint --noblanks --c14n " + file);
        EXPECT_EQ(rc, 0) << file;
        return out;
    };
    const std::string expected = canonical(std::string(QE_TEST_DATA) + "/whole_expected.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(canonical(path), expected);
}

} // namespace
