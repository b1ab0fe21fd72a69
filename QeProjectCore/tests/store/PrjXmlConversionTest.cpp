// Files older than 2.3: variables filed in the folder tree move into variable groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "XmlProjectTestSupport.h"

namespace {
namespace x = qe::xml;

// Puts the pieces into the smallest project text that carries the version, the main section and
// the folder tree. The arguments are joined in unescaped, so callers pass ready XML. The
// useCustomWorkspace mark matters for the reading test: without it a new workspace would not be
// asked to keep the tree, and there would be nothing to look at after the read.
std::wstring Project(const std::wstring& version, const std::wstring& main, const std::wstring& tree)
{
    return L"<plcProject version='" + version + L"' useCustomWorkspace='true'><sources><main>" + main + L"</main>" +
           L"<workspace><root nextID='9'>" + tree + L"</root></workspace></sources></plcProject>";
}

// The three sections have to stand together, because the conversion leaves a document alone when
// one of them is missing. Constants are const elements here, while the folder tree refers to them
// as var, so MAX also tests that the lookup goes by name.
const std::wstring kSections = L"<globalVars><var name='Speed' type='INT'/><var name='Free' type='INT'/></globalVars>"
                               L"<retainVars><var name='Hours' type='DINT'/></retainVars>"
                               L"<constantVars><const name='MAX' type='INT' init='5'/></constantVars>";

// One conversion: what goes in, and what must and must not be found afterwards. The absent list is
// what tells a move from a copy: a variable that turned up in its group but also stayed in its old
// place would pass the present list alone.
struct ConversionCase {
    const char* what;
    std::wstring main;
    std::wstring tree;
    std::vector<std::wstring> present; // XPath expressions below plcProject/sources
    std::vector<std::wstring> absent;
};

// Takes the expected name from the group class, so the cases do not spell out how a folder name is
// turned into an identifier.
std::wstring Iec(const std::wstring& name)
{
    return CPlcVarGroup::GetIECGroupName(name);
}

TEST(PrjXmlConversion, FoldersBecomeGroups)
{
    const std::wstring motor = Iec(L"Motor drives");
    // If the name came back unchanged, the case of the folder with a blank in its name would pass
    // without any renaming.
    ASSERT_NE(motor, L"Motor drives");
    const std::wstring bob = Iec(L"Bob's");
    // A folder yields a group of its name in the global, retain and constant sections, even where
    // that group stays empty. A repeated name gets the first free number: a second Axis becomes
    // Axis_1, or Axis_2 when another folder already holds Axis_1. The folder in the tree is
    // renamed along with its groups, so the two still match.
    const ConversionCase cases[] = {
        {"a variable filed under a folder",
         kSections,
         L"<folder name='F' id='1'><GlobalVars name='Drive' id='2'><var name='Speed'/><var name='MAX'/>"
         L"</GlobalVars></folder>",
         {L"main/globalVars/group[@name='Drive']/var[@name='Speed']", L"main/retainVars/group[@name='Drive']",
          L"main/constantVars/group[@name='Drive']/const[@name='MAX']", L"main/globalVars/var[@name='Free']",
          L"main/retainVars/var[@name='Hours']"},
         {L"main/globalVars/var[@name='Speed']", L"main/retainVars/group[@name='Drive']/*", L"workspace//var"}},
        {"two folders of one name",
         kSections,
         L"<GlobalVars name='Axis' id='1'><var name='Speed'/></GlobalVars>"
         L"<GlobalVars name='Axis' id='2'><var name='Hours'/></GlobalVars>",
         {L"main/globalVars/group[@name='Axis']/var[@name='Speed']",
          L"main/retainVars/group[@name='Axis_1']/var[@name='Hours']", L"workspace/root/GlobalVars[@name='Axis_1']",
          L"main/constantVars/group[@name='Axis_1']"},
         {L"main/retainVars/group[@name='Axis']/var", L"workspace//var"}},
        {"two folders of one name, the first new name taken",
         kSections,
         L"<GlobalVars name='Axis' id='1'/><GlobalVars name='Axis_1' id='2'/>"
         L"<GlobalVars name='Axis' id='3'><var name='Speed'/></GlobalVars>",
         {L"workspace/root/GlobalVars[@id='3' and @name='Axis_2']",
          L"main/globalVars/group[@name='Axis_2']/var[@name='Speed']", L"main/globalVars/group[@name='Axis_1']"},
         {L"main/globalVars/group[@name='Axis']/var"}},
        {"a folder name that is no IEC identifier",
         kSections,
         L"<GlobalVars name='Motor drives' id='1'><var name='Speed'/></GlobalVars>",
         {L"main/globalVars/group[@name='" + motor + L"']/var[@name='Speed']",
          L"main/constantVars/group[@name='" + motor + L"']", L"workspace/root/GlobalVars[@name='" + motor + L"']"},
         {L"main//group[@name='Motor drives']"}},
        {"a variable under a folder without name",
         kSections,
         L"<GlobalVars name='' id='1'><var name='Free'/></GlobalVars>",
         {L"main/globalVars/group[@name='']/var[@name='Free']", L"main/retainVars/group[@name='']"},
         {L"main/globalVars/var[@name='Free']"}},
        {"a folder without variables",
         kSections,
         L"<GlobalVars name='Spare' id='1'/>",
         {L"main/globalVars/group[@name='Spare']", L"main/retainVars/group[@name='Spare']",
          L"main/constantVars/group[@name='Spare']", L"main/globalVars/var[@name='Speed']"},
         {}},
        {"names with apostrophes match exactly",
         L"<globalVars><var name=\"a'b\" type='INT'/><var name=\"a''b\" type='INT'/></globalVars>"
         L"<retainVars/><constantVars/>",
         L"<GlobalVars name=\"Bob's\" id='1'><var name=\"a'b\"/></GlobalVars>",
         {L"main/globalVars/group[@name=\"" + bob + L"\"]/var[@name=\"a'b\"]", L"main/globalVars/var[@name=\"a''b\"]"},
         {L"main/globalVars/group/var[@name=\"a''b\"]", L"workspace//var"}},
        {"a group already there is reused",
         L"<globalVars><group name='Drive'><var name='Old' type='INT'/></group><var name='Speed' type='INT'/>"
         L"</globalVars><retainVars/><constantVars/>",
         L"<GlobalVars name='Drive' id='1'><var name='Speed'/></GlobalVars>",
         {L"main/globalVars/group[@name='Drive']/var[@name='Old']/following-sibling::var[@name='Speed']"},
         {L"main/globalVars/group[@name='Drive'][2]"}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadText(Project(L"2.2", c.main, c.tree)));
        // Called directly on the loaded document, so these cases depend neither on a workspace nor
        // on the version check of a full read.
        ASSERT_TRUE(CPrjXmlFile::ConvertGlobalVarGroups(doc));
        // The conversion changes the document in place, so the expressions are evaluated on the
        // same tree, starting at sources. That is why they begin with main or workspace.
        const pugi::xml_node sources = doc.DocumentElement().child("sources");
        for (const std::wstring& xpath : c.present)
            EXPECT_TRUE(x::SelectSingleNode(sources, xpath)) << Narrow(xpath) << "\n" << Narrow(x::OuterXml(sources));
        for (const std::wstring& xpath : c.absent)
            EXPECT_FALSE(x::SelectSingleNode(sources, xpath)) << Narrow(xpath) << "\n" << Narrow(x::OuterXml(sources));
    }

    // Without a section or the tree nothing changes; without main the document is unusable.
    for (const wchar_t* text : {L"<plcProject><sources><main><globalVars/></main><workspace/></sources></plcProject>",
                                L"<plcProject><sources><main><globalVars/><retainVars/><constantVars/></main>"
                                L"</sources></plcProject>"}) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadText(text));
        // The whole document is compared as text before and after, so a group added to the
        // sections that do exist would show up as well.
        const std::wstring before = x::OuterXml(doc);
        EXPECT_TRUE(CPrjXmlFile::ConvertGlobalVarGroups(doc));
        EXPECT_EQ(x::OuterXml(doc), before);
    }
    CXmlDocument noMain;
    ASSERT_TRUE(noMain.LoadText(L"<plcProject><sources/></plcProject>"));
    // False is kept for a document without main; a missing section or tree is an ordinary case and
    // returns true.
    EXPECT_FALSE(CPrjXmlFile::ConvertGlobalVarGroups(noMain));
}

TEST(PrjXmlConversion, ReadingConvertsOlderFilesAndLeavesCurrentOnesAlone)
{
    // The same tree is read under both versions, so any difference in the result comes from the
    // version attribute alone.
    const std::wstring tree = L"<GlobalVars name='Drive' id='1'><var name='Speed'/></GlobalVars>";
    for (const wchar_t* version : {L"2.2", L"2.3"}) {
        SCOPED_TRACE(Narrow(version));
        CWorkspaceFileSystem wks;
        ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(Project(version, kSections, tree), nullptr, false));
        const bool converted = version == std::wstring(L"2.2");
        // The attribute is searched with double quotes although the input uses single ones,
        // because the main section is kept in the form the XML writer gives it.
        EXPECT_EQ(wks.GetSourceContent().find(L"<group name=\"Drive\">") != std::wstring::npos, converted);
        ASSERT_TRUE(wks.GetWksDOM());
        // In the converted file the variable has left the tree for its group; in the 2.3 file the
        // tree still lists it. The bool cast turns the found node into a plain yes or no for the
        // comparison.
        EXPECT_EQ(bool(x::SelectSingleNode(*wks.GetWksDOM(), L"//var")), !converted);
        // The text as read is kept as it was.
        EXPECT_EQ(wks.GetOrigFileContent(), Project(version, kSections, tree));
    }
}
} // namespace
