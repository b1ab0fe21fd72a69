// The XML project file: round trip of every element, the older UTF-16 form, the version table and the
// value rules of the sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "XmlProjectTestSupport.h"

namespace {
namespace x = qe::xml;

// A main source section as the PLC source writer builds it, with the texts that test the escapes.
std::wstring MainSection()
{
    // The section is built as a tree and then serialised, so the text already has the form the
    // writer produces. The round trip can therefore compare source contents for equality, without
    // allowing for quotes or spacing.
    CXmlDocument doc;
    pugi::xml_node main = doc.CreateWithRoot(L"main");
    pugi::xml_node group = x::AppendElement(x::AppendElement(main, L"globalVars"), L"group");
    x::SetAttribute(group, L"name", L"Drive");
    pugi::xml_node speed = x::AppendElement(group, L"var");
    x::SetAttribute(speed, L"name", L"Speed");
    x::SetAttribute(speed, L"type", L"INT");
    // A vertical tab is not a legal character in XML 1.0, not even as a numeric reference, so it
    // survives a save only if the project writer escapes it in its own way.
    x::SetAttribute(speed, L"descr", L"pasted\vdescription");
    x::AppendElement(main, L"retainVars");
    x::AppendElement(main, L"constantVars");
    pugi::xml_node program = x::AppendElement(x::AppendElement(main, L"programs"), L"program");
    x::SetAttribute(program, L"name", L"Main");
    x::SetAttribute(program, L"language", L"ST");
    // The body joins three problems: a form feed and a control character that XML forbids, and the
    // CDATA end mark, which has to be split over two CDATA sections to be stored at all.
    x::AppendCDataElement(program, L"body", L"(* page\fbreak *) s := ']]>'; (* \x01 *)\n");
    // This looks just like the escape used for forbidden characters and would turn into the letter
    // A if it were decoded by mistake. It must come back as the seven characters typed.
    x::AppendElement(program, L"descr", L"_x0041_ stays as typed");
    return x::OuterXml(main);
}

class PrjXmlFileTest : public ::testing::Test {
protected:
    void SetUp() override { InitOptions(L""); }

    // Narrow form of a path in the test folder, for the command lines of the outside tools.
    std::string Path(const std::string& name) const { return Narrow(m_dir(name)); }

    // A workspace using every element of the file.
    void Fill(CWorkspaceFileSystem& wks, bool targetAsElement) const
    {
        // The values are picked so that a lost, swapped or unescaped one shows after a round trip:
        // markup characters, quotes, characters outside ASCII, and settings that differ from one
        // another. A new element of the project file needs a value here and a check in the round
        // trip test.
        wks.Init(m_dir("plant.plcprj"));
        // The case rule is a static setting of CPlcObject and does not belong to the workspace,
        // yet it is saved with the project as the caseSensitive attribute.
        CPlcObject::SetCaseSensitivity(true);
        wks.SetImageFile(L"plant & <co>.imgx");
        // The last character lies outside the 16-bit range, so it takes four bytes in UTF-8 and a
        // surrogate pair in UTF-16. The text thus covers one, two, three and four byte sequences.
        wks.SetCommString(L"TCP:\"10.0.0.1\" 'port'=5000 & <more> Gr\u00fc\u00dfe \u20ac\U0001D11E");
        wks.SetSourceContent(MainSection().c_str());
        // A target can be XML, stored as an element, or plain text, stored as character data. The
        // text variant holds the CDATA end mark, so it also tests the splitting.
        wks.SetTargetContent(targetAsElement ? L"<target version=\"1.2\"><cpu kind=\"a&amp;b\"/></target>"
                                             : L"TARGET T1 (* a text target with ]]> inside *)");
        wks.SetTargetID(L"T-1");
        CXmlDocument description;
        x::SetAttribute(description.CreateWithRoot(L"targetDescription"), L"model", L"X <1>");
        wks.SetTargetXMLContent(description.DocumentElement());
        // One XML library that is linked and one text library that is not. The two are written
        // with different attributes, which the check of the attribute names below relies on.
        wks.AppendLibrary({L"libs/std.plclib", L"<lib version=\"1.0.2\"><descr>standard</descr></lib>", true});
        wks.AppendLibrary({L"old/motion.pll", L"FUNCTION F : INT\n(* ]]> *)\nEND_FUNCTION\n", false});
        // The external source has to exist on disk with the same text, since the project file
        // records just a reference to it and the loader fetches the text from there.
        m_dir.Write("ext.st", "(* external *)\n");
        // The order numbers 3, 1 and 2 differ from the positions 0, 1 and 2 for the first source
        // and others, so a reader that numbered the sources by position would be caught.
        wks.AddAuxSource(L"ext.st", L"(* external *)\n", true, 3, false);
        wks.AddAuxSource(L"page.xml", L"<src kind=\"page\"><item/></src>", false, 1, true);
        wks.AddAuxSource(L"plain.st", L"x := 1; (* \f and ]]> *)", false, 2, false);
        wks.SetIsUsingCustomWorkspace(true);
        CXmlDocument tree;
        ASSERT_TRUE(tree.LoadText(L"<workspace><root name=\"plant\" nextID=\"4\"><folder name=\"Motion\" id=\"1\">"
                                  L"<GlobalVars name=\"Drive\" id=\"2\"/><Pou name=\"Main\" id=\"3\"/></folder>"
                                  L"</root></workspace>"));
        // A pugixml node is a handle into its document, and this document ends with the method.
        // Whatever is used later must not depend on this bare handle.
        wks.SetWksDOM(tree.DocumentElement());
        CCompilerOptions& o = wks.GetCompilerOptions();
        o.SetDebugInfo(true);
        o.SetGenerateCrossReference(true, false);
        // 31 is 0x1F and stands in the file as 0x0000001F, eight hexadecimal digits with a prefix.
        o.SetCrossReferenceOptions(31);
        // The custom file names count on reading only when this flag is set, so without it the
        // name in the next line would not come back.
        o.SetGenerateCustomFiles(true);
        o.SetCustomBinFileName(L"fw & app.bin");
        o.SetCopyStructWarningThreshold(64);
        o.AddMaskedWarning(L"P2084");
        o.AddMaskedWarning(L"C4102");
        o.AddApplDataBlock({7, L'M', L'W', 128, 1});
        // A negative index is a legal value and must keep its sign through the file.
        o.AddApplDataBlock({-2, L'I', L'B', 16, 3});
        wks.GetSimWorkspaces() = {L"sim one.wksx", L"sim <two>.wksx"};
        wks.Set_WatchRefresh(250);
        wks.Set_AutoSaveWatchList(true);
        wks.Set_UseOldGridSize(true);
        wks.SetRelease(L"R \"1\"");
        wks.SetAuthor(L"_x0041_");
        // The vertical tab makes the note need the escaped form, which marks the element with
        // escaped="true" and writes the character as _x000B_.
        wks.SetNote(L"a note with\va vertical tab & <tags>");
        wks.SetVersion(L"2.7");
        wks.SetPassword(L"abc");
        CDownloadTime time;
        // The argument is an assignment, whose result is passed on, so one variable serves both
        // calls. Neither value is onPLCApplicationDownload, the value an unknown text is read as,
        // so a failed read would be noticed.
        wks.SetSourceCodeDownloadTime(time = int(CDownloadTime::never));
        wks.SetDebugSymbolsDownloadTime(time = int(CDownloadTime::beforeDisconnection));
        wks.SetPostBuild(L"copy \"a\" > b & c");
        wks.SetPreDownload(L"check 'x' < 3");
        wks.SetUseLD2(true);
        wks.SetUseObjectOriented(true);
        CXmlDocument resources;
        x::AppendElement(resources.CreateWithRoot(L"PRJ_RESOURCES"), L"bitmap", L"logo");
        wks.SetResourcesPCN(resources.DocumentElement());
    }

    DefaultOptionsGuard m_options;
    CaseRuleGuard m_case;
    TempFolder m_dir;
    // The folder guard is built from m_dir and so has to be declared after it. Members are
    // destroyed in reverse order, which ends this guard before the temporary folder goes.
    CurrentFolderGuard m_current{m_dir()};
};

// Equal bytes prove that nothing is lost between the first and the second save, but not that the
// values were right in memory. The getters are therefore compared one by one as well, which also
// tells which value failed.
TEST_F(PrjXmlFileTest, WriteReadWriteGivesTheSameBytesAndEveryText)
{
    for (bool targetAsElement : {true, false}) {
        SCOPED_TRACE(targetAsElement ? "target element" : "target text");
        CWorkspaceFileSystem first;
        Fill(first, targetAsElement);
        ASSERT_TRUE(CPrjXmlFile(&first).SaveProjectFile(m_dir("first.plcprj")));

        // A guard of the loop body's own, because the load below changes the static case rule and
        // the next pass should not start from what this one left.
        CaseRuleGuard keep;
        // Set to the opposite of what Fill chose. The true found after the load can then come only
        // from the file.
        CPlcObject::SetCaseSensitivity(false);
        CWorkspaceFileSystem second;
        second.Init(m_dir("plant.plcprj"));
        CPlcErrors errors;
        ASSERT_TRUE(CPrjXmlFile(&second).LoadProjectFile(m_dir("first.plcprj"), &errors, false));
        // Saved straight after the load, with nothing changed in between, so a difference in the
        // bytes points to the reader or the writer and not to the test.
        ASSERT_TRUE(CPrjXmlFile(&second).SaveProjectFile(m_dir("second.plcprj")));
        EXPECT_EQ(m_dir.Read("first.plcprj"), m_dir.Read("second.plcprj"));
        // The workspace also keeps the text it was read from, and that text has to match the file
        // to the last character.
        EXPECT_EQ(m_dir.Read("first.plcprj"), Narrow(second.GetOrigFileContent()));

        EXPECT_TRUE(CPlcObject::GetCaseSensitivity());
        EXPECT_EQ(second.GetImageFile(), first.GetImageFile());
        EXPECT_EQ(second.GetCommString(), first.GetCommString());
        EXPECT_EQ(second.GetSourceContent(), first.GetSourceContent());
        EXPECT_EQ(second.GetTargetID(), L"T-1");
        // An XML target is written anew from its tree, so it is not compared as a whole. The
        // fragment searched for stops before the end of the tag, which lets both ways of closing
        // an empty element pass.
        if (targetAsElement)
            EXPECT_NE(second.GetTargetContent().find(L"<cpu kind=\"a&amp;b\""), std::wstring::npos);
        else
            EXPECT_EQ(second.GetTargetContent(), first.GetTargetContent());
        EXPECT_EQ(x::GetAttribute(second.GetTargetXMLContent(), L"model"), L"X <1>");
        ASSERT_EQ(second.GetNumLibs(), 2);
        EXPECT_EQ(second.GetLibraryFileName(1), L"old/motion.pll");
        EXPECT_EQ(second.GetLibraryFileContent(1), first.GetLibraryFileContent(1));
        EXPECT_FALSE(second.IsLibraryFileLinked(1));
        EXPECT_NE(second.GetLibraryFileContent(0).find(L"<descr>standard</descr>"), std::wstring::npos);
        // Both linked library files are missing here.
        EXPECT_EQ(MessageNumbers(errors), (std::vector<int>{2084}));
        ASSERT_EQ(second.GetNumAuxes(), 3);
        // The position, the order number and the two flags are checked separately, since they are
        // stored in different attributes and could be mixed up without changing the number of
        // sources.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(second.GetAuxFileName(i), first.GetAuxFileName(i));
            EXPECT_EQ(second.IsAuxSrcExternal(i), first.IsAuxSrcExternal(i));
            EXPECT_EQ(second.GetAuxSrcOrder(i), first.GetAuxSrcOrder(i));
            EXPECT_EQ(second.IsAuxSrcHidden(i), first.IsAuxSrcHidden(i));
        }
        // The text of the external source is not in the project file, so finding it here shows
        // that the loader followed the reference.
        EXPECT_EQ(second.GetAuxFileContent(0), L"(* external *)\n");
        EXPECT_EQ(second.GetAuxFileContent(2), first.GetAuxFileContent(2));
        EXPECT_TRUE(second.IsUsingCustomWorkspace());
        ASSERT_TRUE(second.GetWksDOM());
        // The path starts with workspace, so what the workspace hands out is a node above that
        // element and not the element itself.
        EXPECT_TRUE(x::SelectSingleNode(*second.GetWksDOM(), L"workspace/root/folder/GlobalVars[@name='Drive']"));
        // The comparison operator stands in for single checks of the masked warnings, the data
        // blocks and the custom file name.
        EXPECT_TRUE(second.GetCompilerOptions() == first.GetCompilerOptions());
        EXPECT_EQ(second.GetSimWorkspaces(), first.GetSimWorkspaces());
        EXPECT_EQ(second.Get_WatchRefresh(), 250);
        EXPECT_TRUE(second.Get_AutoSaveWatchList());
        EXPECT_TRUE(second.Get_UseOldGridSize());
        EXPECT_EQ(second.GetRelease(), L"R \"1\"");
        EXPECT_EQ(second.GetAuthor(), L"_x0041_");
        EXPECT_EQ(second.GetNote(), first.GetNote());
        EXPECT_EQ(second.GetVersion(), L"2.7");
        EXPECT_EQ(second.GetPassword(), L"abc");
        EXPECT_EQ(int(second.GetSourceCodeDownloadTime()), CDownloadTime::never);
        EXPECT_EQ(int(second.GetDebugSymbolsDownloadTime()), CDownloadTime::beforeDisconnection);
        EXPECT_EQ(second.GetPostBuild(), first.GetPostBuild());
        EXPECT_EQ(second.GetPreDownload(), first.GetPreDownload());
        EXPECT_TRUE(second.GetUseLD2() && second.GetUseObjectOriented());
        EXPECT_EQ(x::GetText(second.GetResourcesPCN()), L"logo");
    }

    // Outside judge: well-formed, and the order the project file keeps its sections and attributes in.
    CWorkspaceFileSystem wks;
    // A new workspace is filled with the XML target, so the checks below do not depend on what the
    // loop left behind.
    Fill(wks, true);
    ASSERT_TRUE(CPrjXmlFile(&wks).SaveProjectFile(m_dir("judged.plcprj")));
    const std::string file = Path("judged.plcprj");
    // Reading back with the project's own reader would hide a mistake that reader and writer
    // share; an independent parser does not.
    EXPECT_TRUE(XmllintAccepts(file));
    const std::string bytes = m_dir.Read("judged.plcprj");
    EXPECT_NE(bytes.find("<note escaped=\"true\">a note with_x000B_a vertical tab"), std::string::npos) << bytes;
    // The control characters must go through the project's own escape. A numeric reference to a
    // vertical tab would make the file unreadable for a conforming XML 1.0 parser.
    EXPECT_EQ(bytes.find("&#"), std::string::npos);
    // The names are compared as one string, so a changed order fails just like a missing or an
    // added attribute. The useCustomWorkspace mark is in the list because Fill turned that flag
    // on.
    EXPECT_EQ(XmllintNames(file, "/plcProject/@*"),
              "caseSensitive\nuseCustomWorkspace\ndebugMode\nextcheck\nSFCControl\nstrictPointerCheck\n"
              "strictEnumsCheck\ncopyWarningThreshold\nversion\nuseLD2\nuseFBMethods\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject"), "image\ncommSettings\nsources\ncodegen\nsimWorkspaces\ndebug\n"
                                                 "editor\nuserDef\ndownloadSequence\ncommands\nresources\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject/sources"), "main\ntarget\ntargetXML\nlibraries\naux\nworkspace\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject/codegen/@*"),
              "crossReference\ncrossReferenceOptions\nlisting\nhideSourceCodeInListing\nsaveEXPFile\n"
              "saveEXPFileLibraries\nsaveTargetFiles\nwarningEnable\nsymMap\ncheckIndexType\nwaitExtension\n"
              "allocateUnusedVariables\ncheckArrayBounds\ncheckDivisionByZero\ncheckPointers\ncheckReferences\n"
              "checkInterfaces\ncustomTargetBINFileName\ncustomTargetTSCFileName\ncustomTargetTDSFileName\n"
              "generateCustomFilesName\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject/codegen"), "disabledWarnings\napplicationDataBlocks\n");
    // The XML library has a version attribute, the text library in the next check has none, and
    // the two also differ in where link and fullXml stand.
    EXPECT_EQ(XmllintNames(file, "/plcProject/sources/libraries/lib[1]/@*"), "version\nname\nlink\nfullXml\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject/sources/libraries/lib[2]/@*"), "name\nfullXml\nlink\n");
    EXPECT_EQ(XmllintNames(file, "/plcProject/sources/aux/src[1]/@*"), "externalFile\nname\norder\nhidden\n");
    // The value is read by the outside tool too, because the reader also turns the hexadecimal
    // text back into a number and so would not show how it is written.
    EXPECT_EQ(RunCommand("xmllint --xpath 'string(/plcProject/codegen/@crossReferenceOptions)' '" + file + "'"),
              "0x0000001F\n");
    // The embedded external source of a source module carries its text and no mark.
    std::unique_ptr<CXmlDocument> module;
    // With true as the last argument the document is built as a source module, which has to stand
    // on its own and so cannot refer to a file beside it.
    ASSERT_TRUE(CPrjXmlFile(&wks).WriteProject(module, true));
    const pugi::xml_node ext = x::SelectSingleNode(*module, L"plcProject/sources/aux/src[@name='ext.st']");
    EXPECT_FALSE(x::HasAttribute(ext, L"externalFile"));
    EXPECT_EQ(x::GetText(ext), L"(* external *)\n");
}

TEST_F(PrjXmlFileTest, AnEmptyProjectWritesEmptyListsAndNoOptionalElements)
{
    CWorkspaceFileSystem wks;
    wks.Init(m_dir("empty.plcprj"));
    std::unique_ptr<CXmlDocument> doc;
    // A workspace that was only given a name is already enough for a valid document; no source or
    // target has to be set first.
    ASSERT_TRUE(CPrjXmlFile(&wks).WriteProject(doc, false));
    const pugi::xml_node sources = x::SelectSingleNode(*doc, L"plcProject/sources");
    for (const char* empty : {"main", "libraries", "aux"})
        EXPECT_TRUE(sources.child(empty) && !sources.child(empty).first_child()) << empty;
    // Both elements are left out completely here, unlike the three lists above, which are written
    // empty.
    EXPECT_FALSE(sources.child("targetXML") || sources.child("workspace"));
    // A missing pugixml node answers with another empty node, so this holds whether resources is
    // absent or present without content.
    EXPECT_FALSE(x::SelectSingleNode(*doc, L"plcProject/resources").first_child());
    // Reading it back stores the empty element's text as the main source.
    CWorkspaceFileSystem back;
    back.Init(m_dir("empty.plcprj"));
    // The document goes through its text form here, so the result shows what a saved file would
    // give and not what the tree in memory holds.
    ASSERT_TRUE(CPrjXmlFile(&back).ReadProject(XmlGetFormattedString(*doc, true, false), nullptr, false));
    // Code that asks whether a project has a source cannot rely on an empty text: after a save and
    // a load an empty project holds these thirteen characters.
    EXPECT_EQ(back.GetSourceContent(), L"<main></main>");

    // A main source that is no XML, or another element, cannot be written.
    for (const wchar_t* main : {L"PROGRAM Main END_PROGRAM", L"<lib/>"}) {
        // The main source is placed in the file as an element, so it must parse as XML and its
        // root must be main. Plain program text fails the first condition, a lib element the
        // second.
        wks.SetSourceContent(main);
        EXPECT_FALSE(CPrjXmlFile(&wks).WriteProject(doc, false)) << Narrow(main);
    }
    // Without a workspace there is nothing to read from or to fill. Both directions report that by
    // returning false.
    CPrjXmlFile detached;
    EXPECT_FALSE(detached.WriteProject(doc, false));
    EXPECT_FALSE(detached.ReadProject(L"<plcProject version='2.3'/>", nullptr, false));
}

// The older UTF-16 form: byte-order mark, outside judge, notes, and the multiple-file side files.
TEST_F(PrjXmlFileTest, OlderFormWritesUtf16AndListsWhatItCannotHold)
{
    // The expected notes below are built from these texts. Were they not loaded, both sides could
    // be empty and the comparison would prove nothing.
    ASSERT_FALSE(qe::store::LoadString(20186).empty());
    CWorkspaceFileSystem single;
    Fill(single, true);
    // The second Init changes just the name, whose ending selects the older single-file kind; the
    // contents from Fill are still used by the save.
    single.Init(m_dir("plant.ppjs"));
    single.SetIsUsingCustomWorkspace(false);
    single.SetUseObjectOriented(false);
    // With the custom tree, the object-oriented flag and this source taken out, four notes are
    // left to expect.
    single.RemoveAuxSource(L"page.xml");
    std::wstring notes;
    ASSERT_TRUE(CPrjXmlFile(&single).SaveOldProjectFile(m_dir("plant.ppjs"), notes));
    using qe::store::LoadString;
    // The notes come in a fixed order, each closed by a line feed, so the whole text can be
    // compared at once.
    EXPECT_EQ(notes, LoadString(20186) + L"\n" + LoadString(20217) + L"\n" + LoadString(20236) + L"\n" +
                         LoadString(20235) + L"\n");
    // The bytes FF FE are the byte-order mark of little-endian UTF-16. The file is read with an
    // outside tool, so no conversion on the way can hide a wrong mark.
    EXPECT_EQ(RunCommand("od -An -tx1 -N2 '" + Path("plant.ppjs") + "'"), " ff fe\n");
    EXPECT_TRUE(XmllintAccepts(Path("plant.ppjs")));
    // Compared with the current form, the format version, the custom workspace mark and the two
    // use flags are missing from the root.
    EXPECT_EQ(XmllintNames(Path("plant.ppjs"), "/plcProject/@*"),
              "caseSensitive\ndebugMode\nextcheck\nSFCControl\nstrictPointerCheck\nstrictEnumsCheck\n"
              "copyWarningThreshold\n");

    CWorkspaceFileSystem back;
    back.Init(m_dir("plant.ppjs"));
    // Set before the load so that the false below shows that the loader resets what the older form
    // does not hold.
    back.SetUseLD2(true);
    ASSERT_TRUE(CPrjXmlFile(&back).LoadOldProjectFile(m_dir("plant.ppjs"), nullptr, false));
    EXPECT_EQ(back.GetSourceContent(), single.GetSourceContent());
    // The target description was present in the workspace that was saved, but it does not come
    // back through the older form.
    EXPECT_TRUE(back.GetTargetContent().empty());
    EXPECT_FALSE(back.GetUseLD2());
    // Two sources remain after the removal above, so index 1 is now plain.st, the one with the
    // form feed and the CDATA end mark.
    ASSERT_EQ(back.GetNumAuxes(), 2);
    EXPECT_EQ(back.GetAuxFileContent(1), single.GetAuxFileContent(1));
    EXPECT_EQ(back.GetNote(), single.GetNote());
    EXPECT_EQ(x::GetText(back.GetResourcesPCN()), L"logo");

    // Multiple-file kind: the texts stay in side files named by the project.
    m_dir.Write("plant.plc", "PROGRAM Main\nEND_PROGRAM\n");
    // The main source and the target are found through the project's own name, plant, with another
    // ending. They have to be on disk before the load, since the project file does not hold their
    // texts.
    m_dir.Write("plant.tgt", "TARGET T1");
    m_dir.Write("elsewhere/kept.pll", "(* kept *)");
    m_dir.Write("local.pll", "(* local *)");
    m_dir.Write("aux.st", "(* aux *)");
    CWorkspaceFileSystem multiple;
    multiple.Init(m_dir("plant.ppjx"));
    multiple.AppendLibrary({L"local.pll", L"", true});
    // The three libraries cover the ways a name can resolve: a file beside the project, an
    // existing file elsewhere, and a path that leads nowhere.
    multiple.AppendLibrary({m_dir("elsewhere/kept.pll"), L"", true});
    multiple.AppendLibrary({m_dir("gone/lost.pll"), L"", true});
    multiple.AddAuxSource(L"aux.st", L"", false, 0, false);
    // The text still holds the notes of the first save, and it is passed on by reference once
    // more.
    notes.clear();
    ASSERT_TRUE(CPrjXmlFile(&multiple).SaveOldProjectFile(m_dir("plant.ppjx"), notes));
    EXPECT_EQ(RunCommand("od -An -tx1 -N2 '" + Path("plant.ppjx") + "'"), " ff fe\n");
    EXPECT_TRUE(XmllintAccepts(Path("plant.ppjx")));
    for (bool withList : {true, false}) {
        // Removed before both passes, so the copy found after the load was made by that load.
        // Removing a file that is not there is no error.
        std::filesystem::remove(m_dir.path() / "kept.pll");
        CWorkspaceFileSystem read;
        read.Init(m_dir("plant.ppjx"));
        CPlcErrors errors;
        // The second pass gives no error list. The result has to be the same, which shows that the
        // messages are optional and do not steer the load.
        ASSERT_TRUE(CPrjXmlFile(&read).LoadOldProjectFile(m_dir("plant.ppjx"), withList ? &errors : nullptr, false));
        EXPECT_EQ(read.GetSourceContent(), L"PROGRAM Main\nEND_PROGRAM\n");
        EXPECT_EQ(read.GetTargetContent(), L"TARGET T1");
        // The library that cannot be found is dropped from the list instead of being kept with an
        // empty text, so two of three remain.
        ASSERT_EQ(read.GetNumLibs(), 2);
        EXPECT_EQ(read.GetLibraryFileContent(0), L"(* local *)");
        EXPECT_EQ(read.GetLibraryFileContent(1), L"(* kept *)");
        // Loading brings the library from the other folder into the project's folder.
        EXPECT_TRUE(m_dir.Exists("kept.pll"));
        EXPECT_EQ(read.GetAuxFileContent(0), L"(* aux *)");
        EXPECT_EQ(MessageNumbers(errors), withList ? (std::vector<int>{2076, 2077}) : std::vector<int>{});
    }
}

// One row of the version table. The version checked is that of the file format, taken from the
// root element, and the answer has an effect only in rows where a question is expected.
struct VersionCase {
    const char* version;
    int answer;  // of the user, when asked
    bool read;   // the read succeeds
    int message; // the message shown, 0 for none
};

TEST_F(PrjXmlFileTest, VersionTable)
{
    // The known format is 2.3. A newer minor number such as 2.4 asks, and the answer decides; a
    // newer major number such as 3.0 is refused without a choice. Older files are read silently. A
    // version without a minor part fails, while a third part, as in 2.3.9, does not matter.
    const VersionCase cases[] = {
        {"2.3", 1, true, 0},      {"2.4", 1, true, 20197}, {"2.4", 2, false, 20197},
        {"3.0", 1, false, 20196}, {"2.2", 1, true, 0},     {"1.9", 1, true, 0},
        {"2", 1, false, 0},       {"", 1, false, 0},       {"2.3.9", 1, true, 0},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        const std::wstring text =
            L"<plcProject version=\"" + qe::xml::ToWide(c.version) + L"\"><sources><main/></sources></plcProject>";
        // Declared before the workspace, which holds a pointer to it, so that it outlives the
        // workspace.
        RecordingUser user(c.answer);
        CWorkspaceFileSystem wks(&user);
        wks.Init(m_dir("v.plcprj"));
        EXPECT_EQ(CPrjXmlFile(&wks).ReadProject(text, nullptr, false), c.read);
        if (c.message) {
            // Exactly one message: a question asked twice would pass a check of the last message
            // alone.
            ASSERT_EQ(user.m_shown.size(), 1u);
            EXPECT_EQ(user.m_shown[0].first, qe::store::LoadString(c.message));
            // The refusal and the question are shown with different style values, 16 and 49, so
            // the table also tells the two kinds apart.
            EXPECT_EQ(user.m_shown[0].second, c.message == 20196 ? 16u : 49u);
        } else {
            EXPECT_TRUE(user.m_shown.empty());
        }
    }
    // Four ways of not being a project: another root element, no version, text that is no XML, and
    // nothing at all. All of them are read without a user to ask.
    for (const wchar_t* bad : {L"<project version='2.3'/>", L"<plcProject/>", L"not xml", L""}) {
        CWorkspaceFileSystem wks;
        EXPECT_FALSE(CPrjXmlFile(&wks).ReadProject(bad, nullptr, false)) << Narrow(bad);
    }
}

TEST_F(PrjXmlFileTest, CustomWorkspaceFlagLinksAndExternalSources)
{
    // The flag after the read depends on three things: the attribute, the tree and, when the
    // attribute is missing, the value the workspace had before.
    struct Case {
        const wchar_t* attribute; // useCustomWorkspace, null for none
        bool tree;                // sources/workspace present
        bool before, after;
    } cases[] = {
        {nullptr, true, true, true},  {nullptr, true, false, false}, {L"true", false, true, false},
        {L"true", true, false, true}, {L"false", true, true, false},
    };
    for (const Case& c : cases) {
        std::wstring text = L"<plcProject version='2.3'";
        if (c.attribute)
            text += std::wstring(L" useCustomWorkspace='") + c.attribute + L"'";
        text += L"><sources><main/>";
        if (c.tree)
            text += L"<workspace><root nextID='1'/></workspace>";
        text += L"</sources></plcProject>";
        CWorkspaceFileSystem wks;
        // The old value is set explicitly because a file without the attribute leaves it as it is,
        // as the first two rows show.
        wks.SetIsUsingCustomWorkspace(c.before);
        ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(text, nullptr, false)) << Narrow(text);
        EXPECT_EQ(wks.IsUsingCustomWorkspace(), c.after) << Narrow(text);
        // The tree is kept only if it is in the file and the flag ends up true. In the last row
        // the file has a tree but says false, so the tree is dropped.
        EXPECT_EQ(bool(wks.GetWksDOM()), c.tree && c.after) << Narrow(text);
    }

    // A broken library link warns; a missing external source fails the read after what came before it.
    const std::wstring text = L"<plcProject version='2.3'><sources><main/><libraries>"
                              L"<lib name='missing.pll' fullXml='false'><![CDATA[(* lib *)]]></lib>"
                              L"<lib name='private.pll' link='false' fullXml='false'><![CDATA[(* own *)]]></lib>"
                              L"</libraries><aux><src name='a.st'><![CDATA[a]]></src>"
                              L"<src name='gone.st' externalFile='true'/><src name='b.st'/></aux></sources>"
                              L"<commands><postbuild>never read</postbuild></commands></plcProject>";
    // The read gets as far as gone.st. Before it stand both libraries and one source; after it
    // come b.st and the commands, which are not reached. The first library has no link attribute
    // and counts as linked, hence warning 2084. The second is marked as not linked and raises no
    // warning.
    for (bool withList : {true, false}) {
        CWorkspaceFileSystem wks;
        CPlcErrors errors;
        EXPECT_FALSE(CPrjXmlFile(&wks).ReadProject(text, withList ? &errors : nullptr, false));
        EXPECT_EQ(wks.GetNumLibs(), 2);
        EXPECT_EQ(wks.GetNumAuxes(), 1);
        // The commands stand after the sources in the file, so an empty text shows that the read
        // stopped at the missing source.
        EXPECT_EQ(wks.GetPostBuild(), L"");
        EXPECT_EQ(MessageNumbers(errors), withList ? (std::vector<int>{2084, 2085}) : std::vector<int>{});
    }
}

// Attribute values of the project and library settings, read from small projects.
TEST_F(PrjXmlFileTest, ValueRulesOfTheSections)
{
    // Wraps the fragments in a minimal 2.3 project. The file name matters, since the default
    // output names are built from it: values.plcprj gives values.bin. The last argument of the
    // read is the default for the strict checks.
    auto read = [this](const std::wstring& rootAttributes, const std::wstring& children, CWorkspaceFileSystem& wks) {
        wks.Init(m_dir("values.plcprj"));
        return CPrjXmlFile(&wks).ReadProject(L"<plcProject version='2.3' " + rootAttributes +
                                                 L"><sources><main/>"
                                                 L"</sources>" +
                                                 children + L"</plcProject>",
                                             nullptr, true);
    };
    struct BoolCase {
        const wchar_t* attribute;
        bool value;
    } bools[] = {{L"caseSensitive='TRUE'", true}, {L"caseSensitive='Yes'", true}, {L"caseSensitive='1'", true},
                 {L"caseSensitive='on'", false},  {L"caseSensitive=''", false},   {L"", false}};
    for (const BoolCase& c : bools) {
        // Starting from the opposite value makes sure that the reader sets the rule even when the
        // attribute is missing, where the result is false.
        CPlcObject::SetCaseSensitivity(!c.value);
        CWorkspaceFileSystem wks;
        ASSERT_TRUE(read(c.attribute, L"", wks));
        EXPECT_EQ(CPlcObject::GetCaseSensitivity(), c.value) << Narrow(c.attribute);
        // Strict checks default to the reader's argument; LD2 to true.
        EXPECT_TRUE(wks.GetCompilerOptions().IsEnableStrictPointerCheck());
        // The root of these projects has no useLD2 attribute, so true is the default here, in
        // contrast to the older form, which ends with false.
        EXPECT_TRUE(wks.GetUseLD2());
    }
    // A missing or empty attribute gives the default of 200. Otherwise the leading digits count:
    // 15abc gives 15, and abc, which has none, gives 0 and not the default.
    for (auto [attribute, threshold] : {std::pair{L"", 200},
                                        {L"copyWarningThreshold=''", 200},
                                        {L"copyWarningThreshold='15abc'", 15},
                                        {L"copyWarningThreshold='abc'", 0}}) {
        CWorkspaceFileSystem wks;
        ASSERT_TRUE(read(attribute, L"", wks));
        EXPECT_EQ(wks.GetCompilerOptions().GetCopyStructWarningThreshold(), threshold) << Narrow(attribute);
    }

    // Three outcomes are kept apart: the block is taken, the block is skipped and the read goes
    // on, or the whole read fails. A missing or empty type skips the block; a number that is
    // missing or does not parse fails the read.
    struct BlockCase {
        const wchar_t* dataBlock;
        bool read;
        int blocks;
        int rw;
    } blocks[] = {
        {L"index='1' type='M' elemType='W' size='4' rw='1'", true, 1, 1},
        {L"index='1' type='M' elemType='W' size='4'", true, 1, 3},
        {L"index='1' elemType='W' size='4'", true, 0, 0},
        {L"index='1' type='' elemType='W' size='4'", true, 0, 0},
        {L"index='x' type='M' elemType='W' size='4'", false, 0, 0},
        {L"type='M' elemType='W' size='4'", false, 0, 0},
        {L"index='1' type='M' elemType='W' size='99999999999'", false, 0, 0},
        {L"index='1' type='M' elemType='W' size='4' rw='rw'", false, 0, 0},
    };
    for (const BlockCase& c : blocks) {
        CWorkspaceFileSystem wks;
        // The size 99999999999 is beyond the 32-bit range of 2147483647, so it must be refused and
        // not cut down to some smaller number. A missing rw is no fault and is read as 3.
        EXPECT_EQ(read(L"",
                       std::wstring(L"<codegen><applicationDataBlocks><dataBlock ") + c.dataBlock +
                           L"/></applicationDataBlocks></codegen>",
                       wks),
                  c.read)
            << Narrow(c.dataBlock);
        // The number of blocks is also checked after a failed read, where none may have been
        // added.
        ASSERT_EQ(wks.GetCompilerOptions().GetNumApplDataBlocks(), c.blocks) << Narrow(c.dataBlock);
        PRJUSERDB record;
        if (c.blocks && wks.GetCompilerOptions().GetApplDataBlock(0, record)) {
            EXPECT_EQ(record.rw, c.rw);
        }
    }

    // Code generation: missing attributes keep options, custom names follow generateCustomFilesName.
    struct CodegenCase {
        // The rows show how the attributes depend on each other. saveEXPFileLibraries on its own
        // changes nothing; once saveEXPFile is there, a missing saveEXPFileLibraries turns the old
        // true into false. A custom name is ignored unless generateCustomFilesName is true.
        const wchar_t* attributes;
        bool exp, expLibraries;
        const wchar_t* binName;
        // Unsigned and at least 32 bits wide, so the full mask 0xFFFFFFFF fits without turning
        // negative.
        unsigned long crossMask;
    } codegens[] = {
        {L"", false, true, L"values.bin", 7},
        {L"saveEXPFileLibraries='false'", false, true, L"values.bin", 7},
        {L"saveEXPFile='true'", true, false, L"values.bin", 7},
        {L"generateCustomFilesName='false' customTargetBINFileName='own.bin'", false, true, L"values.bin", 7},
        {L"generateCustomFilesName='true' customTargetBINFileName='own.bin'", false, true, L"own.bin", 7},
        {L"crossReferenceOptions='0x0000001F'", false, true, L"values.bin", 31},
        {L"crossReferenceOptions='0xFFFFFFFF'", false, true, L"values.bin", 0xFFFFFFFFul},
    };
    for (const CodegenCase& c : codegens) {
        CWorkspaceFileSystem wks;
        // The three options get known values first. The first row has no attributes at all and
        // must find them unchanged, while the file name falls back to the project's name.
        wks.GetCompilerOptions().SetGenerateEXP(false);
        wks.GetCompilerOptions().SetGenerateEXPLibraries(true);
        wks.GetCompilerOptions().SetCrossReferenceOptions(7);
        ASSERT_TRUE(read(L"", std::wstring(L"<codegen ") + c.attributes + L"/>", wks));
        const CCompilerOptions& o = wks.GetCompilerOptions();
        EXPECT_EQ(o.IsGenerateEXP(), c.exp) << Narrow(c.attributes);
        EXPECT_EQ(o.IsGenerateEXPLibraries(), c.expLibraries) << Narrow(c.attributes);
        EXPECT_EQ(o.GetCustomBinFileName(), c.binName) << Narrow(c.attributes);
        // No row gives this name, so it is the default made from the project's name, even where
        // the custom names are switched on.
        EXPECT_EQ(o.GetCustomTscFileName(), L"values_source.bin");
        EXPECT_EQ(o.GetCrossReferenceOptions(), c.crossMask) << Narrow(c.attributes);
    }

    // Debug section: empty keeps, letters give 0, a refused autoSaveWatchList fails the read.
    struct DebugCase {
        // The values are handled with differing strictness. A watch refresh that is no number
        // becomes 0, an unknown word for the local variables counts as false, but an unknown word
        // for the automatic saving fails the read.
        const wchar_t* attributes;
        bool read;
        int refresh;
        bool fbLocals;
    } debugs[] = {
        {L"watchRefresh=''", true, 20, false},        {L"watchRefresh='abc'", true, 0, false},
        {L"watchRefresh='75ms'", true, 75, false},    {L"watchFBLocalVars='Yes'", true, 20, true},
        {L"watchFBLocalVars='on'", true, 20, false},  {L"autoSaveWatchList='TRUE'", true, 20, false},
        {L"autoSaveWatchList='-1'", true, 20, false}, {L"autoSaveWatchList='maybe'", false, 20, false},
    };
    for (const DebugCase& c : debugs) {
        CWorkspaceFileSystem wks;
        EXPECT_EQ(read(L"", std::wstring(L"<debug ") + c.attributes + L"/>", wks), c.read) << Narrow(c.attributes);
        // Checked for the refused row as well: 20 is the value the workspace starts with, and a
        // failed read must leave it there.
        EXPECT_EQ(wks.Get_WatchRefresh(), c.refresh) << Narrow(c.attributes);
        EXPECT_EQ(wks.Get_WatchFBLocalVars(), c.fbLocals) << Narrow(c.attributes);
    }

    // Download sequence texts match exactly; a userDef without note empties the note.
    CWorkspaceFileSystem wks;
    // The old note must not survive a file whose user section has no note, or text from an earlier
    // project would be carried into this one.
    wks.SetNote(L"old note");
    ASSERT_TRUE(read(L"",
                     L"<userDef><release>r</release></userDef>"
                     L"<downloadSequence sourceCode='never' debugSymbols='Never'/>",
                     wks));
    EXPECT_EQ(wks.GetNote(), L"");
    EXPECT_EQ(int(wks.GetSourceCodeDownloadTime()), CDownloadTime::never);
    // The word differs from the known one only in its capital letter, which is enough for it not
    // to match; the value then falls back to the application download.
    EXPECT_EQ(int(wks.GetDebugSymbolsDownloadTime()), CDownloadTime::onPLCApplicationDownload);
}

TEST_F(PrjXmlFileTest, PasswordIsPaddedEncipheredAndReadBackClear)
{
    // The next line replaces settings shared by the whole test program. This guard belongs to the
    // test and puts them back at its end.
    DefaultOptionsGuard options;
    CCustomOption::Init(L".ppjs", L".ppjx", L"", L".pll", L"ABCDEFGH", L"", L".plcprj", L".plclib");
    // The ID is one of eight texts passed by position, so this makes sure that it landed in the
    // right place before the cases rely on its length and its value.
    ASSERT_EQ(CCustomOption::GetCustomID(), L"ABCDEFGH");
    struct Case {
        // A short password is filled up with the character 1 until it is one longer than the ID:
        // three letters and six fillers make nine, for an ID of eight. A password of fourteen
        // characters is already longer and stays as it is.
        const wchar_t* password;
        bool disabled;
        const wchar_t* padded; // what the element holds, deciphered; null for an empty element
    } cases[] = {
        {L"abc", false, L"abc\x01\x01\x01\x01\x01\x01"},
        {L"longer than id", false, L"longer than id"},
        {L"abc", true, nullptr},
        {L"", false, nullptr},
    };
    for (const Case& c : cases) {
        CWorkspaceFileSystem wks;
        wks.Init(m_dir("secret.plcprj"));
        wks.SetPassword(c.password);
        wks.SetDisablePassword(c.disabled);
        std::unique_ptr<CXmlDocument> doc;
        ASSERT_TRUE(CPrjXmlFile(&wks).WriteProject(doc, false));
        const pugi::xml_node password = x::SelectSingleNode(*doc, L"plcProject/userDef/password");
        // The mark is written in both states, so a file states openly that the password is in use
        // and does not leave it to a default.
        EXPECT_EQ(x::GetAttribute(password, L"disabled"), c.disabled ? L"true" : L"false");
        // A disabled password is not written even in enciphered form, and an empty one is not
        // padded. Both leave an empty element.
        if (!c.padded) {
            EXPECT_EQ(x::GetText(password), L"");
        } else {
            std::wstring clear;
            // The custom ID is also the key, so a file can be deciphered only under the ID it was
            // written with.
            EXPECT_EQ(CEncDecode().DecodeString(x::GetText(password), L"ABCDEFGH", clear), encdecOk);
            EXPECT_EQ(clear, c.padded);
        }
        CWorkspaceFileSystem back;
        // A value set in advance, so that an empty password after the read has to come from the
        // file.
        back.SetPassword(L"before");
        ASSERT_TRUE(CPrjXmlFile(&back).ReadProject(XmlGetFormattedString(*doc, true, false), nullptr, false));
        // The fillers are gone again after reading. For the disabled case the original password is
        // lost, since the file did not hold it.
        EXPECT_EQ(back.GetPassword(), c.disabled ? L"" : c.password);
        EXPECT_EQ(back.isDisablePassword(), c.disabled);
    }
}
// Limits of the reader: a file beyond the size limit is refused before it is read; deep nesting and a
// large old project to convert are no problem.
TEST_F(PrjXmlFileTest, LimitsOfTheReader)
{
    const std::filesystem::path big = m_dir.path() / "big.plcprj";
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the size is changed.
        std::ofstream(big) << "<plcProject version='2.3'/>";
    }
    // The limit counts characters, and one character takes up to four bytes in UTF-8. A file with
    // one byte more than four times the limit is therefore too long whatever it holds.
    std::filesystem::resize_file(big, CPrjXmlFile::kMaxFileChars * 4 + 1); // sparse: takes no room
    CWorkspaceFileSystem wks;
    EXPECT_FALSE(CPrjXmlFile(&wks).LoadProjectFile(m_dir("big.plcprj"), nullptr, false));
    EXPECT_FALSE(CPrjXmlFile(&wks).LoadOldProjectFile(m_dir("big.plcprj"), nullptr, false));
    // The project text above is exactly 27 bytes long, so this restores it. The load that follows
    // shows that the size was the reason for the two refusals.
    std::filesystem::resize_file(big, 27);
    EXPECT_TRUE(CPrjXmlFile(&wks).LoadProjectFile(m_dir("big.plcprj"), nullptr, false));

    std::wstring deep = L"<plcProject version='2.3'><sources><main>";
    // A method that called itself once for each level would need a hundred thousand nested calls
    // here and could run out of stack. Reading and writing both have to get through this.
    for (int i = 0; i < 100000; ++i)
        deep += L"<a>";
    for (int i = 0; i < 100000; ++i)
        deep += L"</a>";
    deep += L"</main></sources><commands><postbuild>done</postbuild></commands></plcProject>";
    ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(deep, nullptr, false));
    // The commands stand behind the deep section, so finding this text proves that the read went
    // on to the end.
    EXPECT_EQ(wks.GetPostBuild(), L"done");
    std::unique_ptr<CXmlDocument> doc;
    EXPECT_TRUE(CPrjXmlFile(&wks).WriteProject(doc, false));

    // 5 000 folders of one name, each listing its own variable: every variable ends in a group of its own.
    std::wstring vars, tree;
    // The first folder keeps the name Same and the following ones become Same_1 to Same_4999.
    // Trying the numbers from 1 upwards for each folder would take over twelve million steps, so
    // this also shows whether the search for a free name scales.
    for (int i = 0; i < 5000; ++i) {
        vars += L"<var name='v" + std::to_wstring(i) + L"' type='INT'/>";
        tree += L"<GlobalVars name='Same'><var name='v" + std::to_wstring(i) + L"'/></GlobalVars>";
    }
    CXmlDocument old;
    ASSERT_TRUE(old.LoadText(L"<plcProject version='2.2'><sources><main><globalVars>" + vars +
                             L"</globalVars><retainVars/><constantVars/></main><workspace><root>" + tree +
                             L"</root></workspace></sources></plcProject>"));
    ASSERT_TRUE(CPrjXmlFile::ConvertGlobalVarGroups(old));
    const pugi::xml_node globals = x::SelectSingleNode(old, L"plcProject/sources/main/globalVars");
    // No variable may be left directly in the section, since the tree files each of them under a
    // folder.
    EXPECT_FALSE(globals.child("var"));
    EXPECT_EQ(x::SelectNodes(globals, L"group[var]").size(), 5000u);
    // The last folder has the index 4999 and gets that number, which shows that the numbers follow
    // the order of the folders without a gap.
    EXPECT_TRUE(x::SelectSingleNode(globals, L"group[@name='Same_4999']/var[@name='v4999']"));
}
// Where the main section's elements stand in the file: every element of the kept section, as the model's reader
// parses it, carries the file line its start tag is on (each element below states its own line), whatever else
// the section holds (comments, CDATA, processing instructions, escaped '<') and whatever the file's characters.
TEST_F(PrjXmlFileTest, TheMainSectionKeepsTheFileLinesOfItsElements)
{
    // One entry is one line of the file, and the mark @ is replaced by the number of that line. A
    // tag inside a comment, an instruction or CDATA must not be counted. The start tag of variable
    // b runs over two lines and belongs to the one where it begins.
    const std::vector<std::wstring> lines = {
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        L"<plcProject version=\"2.3\"><!-- BEFORE -->",
        L"<sources>",
        L"<main line=\"@\">",
        L"<!-- a comment <with a=\"tag\"> -->",
        L"<globalVars line=\"@\"><group name=\"G\" line=\"@\">",
        L"<?note <var name=\"no\"/>?>",
        L"<var name=\"a\" type=\"INT\" descr=\"a &lt; b &gt; c INSIDE\" line=\"@\"/>",
        L"<var name=\"b\" line=\"@\"",
        L" type=\"BOOL\"/></group></globalVars>",
        L"<programs line=\"@\">",
        L"<program name=\"P\" language=\"ST\" line=\"@\"><body line=\"@\"><![CDATA[x := 1;",
        L"IF y < 3 THEN <z> ]]]]><![CDATA[> END_IF;",
        L"]]></body>",
        L"<vars line=\"@\"/><descr line=\"@\">text &lt;b&gt; over",
        L"two lines</descr></program>",
        L"</programs>",
        L"</main>",
        L"</sources>",
        L"</plcProject>",
    };
    // Wide characters take more bytes than places in the string, so they would shift any position
    // that is counted in the wrong unit. They are tried both before the section and inside it.
    struct Case {
        const char* what;
        const wchar_t* before; // stands for BEFORE
        const wchar_t* inside; // stands for INSIDE
        const wchar_t* bom;
        const wchar_t* lineEnd;
    } cases[] = {
        {"ASCII", L"plain", L"plain", L"", L"\n"},
        {"wide characters before the section", L"Gr\u00fc\u00dfe \u20ac", L"plain", L"", L"\n"},
        {"wide characters in the section", L"plain", L"Gr\u00fc\u00dfe \U0001D11E", L"", L"\n"},
        {"byte-order mark, CR LF", L"plain", L"plain", L"\uFEFF", L"\r\n"},
    };
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot make the loop endless.
    auto replace = [](std::wstring text, const std::wstring& from, const std::wstring& to) {
        for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring text = c.bom;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::wstring line = replace(lines[i], L"@", std::to_wstring(i + 1));
            line = replace(replace(line, L"BEFORE", c.before), L"INSIDE", c.inside);
            text += line + c.lineEnd;
        }
        CWorkspaceFileSystem wks;
        wks.Init(m_dir("lines.plcprj"));
        ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(text, nullptr, false));
        const CFileLineMap& map = wks.GetSourceFileLines();
        // The section as the model's reader parses it.
        const std::string bytes = qe::xml::ToUtf8(wks.GetSourceContent());
        // The map pairs an element's position in the kept section with its line in the file. The
        // positions are byte offsets in the UTF-8 form, so the section has to be parsed from those
        // bytes with the same options to find the same offsets.
        pugi::xml_document section;
        ASSERT_TRUE(section.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8));
        std::size_t elements = 0;
        // Walks the elements in document order without recursion: first down to an element child,
        // otherwise to the next sibling, or to the next sibling of the nearest parent that has
        // one.
        for (pugi::xml_node n = section.document_element(); n;) {
            ++elements;
            auto found = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == n.offset_debug(); });
            ASSERT_NE(found, map.end()) << n.name();
            EXPECT_EQ(found->second, n.attribute("line").as_int()) << n.name();
            // The next element in document order.
            pugi::xml_node next = n.find_child([](pugi::xml_node k) { return k.type() == pugi::node_element; });
            // Stops at the root of the section, so the walk ends there with an empty node. The
            // siblings are checked for their type because text, comments and CDATA are nodes as
            // well.
            for (pugi::xml_node up = n; !next && up && up != section.document_element(); up = up.parent())
                for (pugi::xml_node s = up.next_sibling(); s && !next; s = s.next_sibling())
                    if (s.type() == pugi::node_element)
                        next = s;
            n = next;
        }
        // The ten elements are main, globalVars, group, two variables, programs, program, body,
        // vars and descr. An equal size of the map rules out entries for the false tags.
        EXPECT_EQ(elements, 10u);
        EXPECT_EQ(map.size(), elements);
    }
}

// The main section is kept as the text pugixml writes for it: every character in attribute values and in text,
// CDATA holding its end mark, empty elements, nesting, and a carriage return in text (which the writer's line
// ends change).
TEST_F(PrjXmlFileTest, TheMainSectionIsKeptAsPugixmlWritesIt)
{
    std::wstring every;
    // Covers the ASCII characters from 1 to 127. The zero is left out because XML cannot hold it,
    // and the carriage return has cases of its own below.
    for (int c = 1; c < 128; ++c) {
        if (c == L'\r')
            continue;
        // The text is used both in an attribute and between tags, so what would end either of them
        // is written as a reference. A raw tab or line feed in an attribute would be turned into a
        // blank on reading, so the control characters are references too.
        if (c < 32 || c == L'<' || c == L'&' || c == L'"' || c == L'>')
            every += L"&#" + std::to_wstring(c) + L";";
        else
            every += wchar_t(c);
    }
    every += L"Gr\u00fc\u00dfe \u20ac\U0001D11E";
    struct Case {
        const char* what;
        std::wstring main;
    } cases[] = {
        {"every character",
         L"<main><globalVars a=\"" + every + L"\" b=\"\"><group name=\"G\">" + every +
             L"<var name=\"x\" type=\"INT\"/>\n  <empty></empty><single> </single></group></globalVars>"
             L"<programs><program name=\"P\"><body><![CDATA[a ]]]]><![CDATA[> b ]]]]]><![CDATA[>]]></body>"
             L"<body><![CDATA[]]></body><body>x<![CDATA[<y>]]>z</body></program></programs></main>"},
        {"carriage return in text", L"<main><programs><program name=\"P\"><body>a&#13;b\r\nc</body></program>"
                                    L"</programs></main>"},
        {"carriage return in an attribute", L"<main a=\"x&#13;y\"><programs/></main>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plcProject version=\"2.3\">\n"
                                  L"<sources>\n" +
                                  c.main + L"\n</sources>\n</plcProject>\n";
        CWorkspaceFileSystem wks;
        wks.Init(m_dir("written.plcprj"));
        ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(text, nullptr, false));
        CXmlDocument file;
        // The same text is parsed a second time apart from the project reader, and what pugixml
        // writes for its main element is the expected result.
        ASSERT_TRUE(file.LoadText(text));
        const pugi::xml_node main = file.DocumentElement().child("sources").child("main");
        ASSERT_TRUE(main);
        EXPECT_EQ(wks.GetSourceContent(), qe::xml::OuterXml(main));
    }
}

// The project file's text and its main section read back as they were, whatever characters they hold (the
// reader keeps plain ASCII as bytes); the workspace ID, which hashes the section, does not depend on how it is held.
TEST_F(PrjXmlFileTest, TheFileTextAndItsMainSectionReadBackAsTheyWere)
{
    // The four combinations cross the byte-order mark with plain and wide text, because the ways
    // of holding the text may differ between them while the results must not.
    for (const std::wstring bom : {L"", L"\uFEFF"}) {
        for (const std::wstring name : {L"plain", L"Gr\u00fc\u00dfe \U0001D11E"}) {
            SCOPED_TRACE(qe::xml::ToUtf8(bom + name));
            // The group is written with a separate end tag, since that is the form the section is
            // kept in; a short empty tag would come back changed.
            const std::wstring main = L"<main><globalVars><group name=\"" + name + L"\"></group></globalVars></main>";
            const std::wstring text = bom + L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plcProject version=\"2.3\">\n"
                                            L"<sources>\n  " +
                                      main + L"\n</sources>\n</plcProject>\n";
            CWorkspaceFileSystem wks;
            wks.Init(m_dir("kept.plcprj"));
            ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(text, nullptr, false));
            EXPECT_EQ(wks.GetOrigFileContent(), text);
            EXPECT_EQ(wks.GetSourceContent(), main);
            EXPECT_EQ(wks.GetSourceFileLines(), (CFileLineMap{{1, 4}, {7, 4}, {19, 4}}));
            const CWorkspaceFileSystem copy(wks);
            // A copied workspace must give the same text and the same ID as its source.
            EXPECT_EQ(copy.GetSourceContent(), main);
            const std::uint32_t id = wks.GetWorkspaceID();
            EXPECT_EQ(copy.GetWorkspaceID(), id);
            // Setting the same text from outside replaces the form in which the reader stored it.
            // The ID may not change, or an unmodified project would look like another one.
            wks.SetSourceContent(main.c_str());
            EXPECT_EQ(wks.GetWorkspaceID(), id);
        }
    }
}

// A plain ASCII file: the main section taken from the file's bytes where they hold it as written, and from the
// tree where they do not, is kept all the same as pugixml writes the section, and its elements carry the file
// lines of their start tags. Each case is read indented (as the project writer writes) and on one line.
TEST_F(PrjXmlFileTest, AnAsciiMainSectionIsKeptAsWrittenWhateverFormItHasInTheFile)
{
    // Each inner list is one section, cut into pieces at the places where the indented form breaks
    // the line. Some cuts lie inside a text, so the line feed and the tabs become part of its
    // content and have to be kept as well.
    const std::vector<std::vector<std::wstring>> cases = {
        // as the project writer writes: attribute values with the writer's entities, '>' and '\'' as they are
        {L"<globalVars a=\"&amp; &lt; &quot; &#09;&#13;&#31; > ' x\" b=\"\">",
         L"<group name=\"G\"><var name=\"x\" type=\"INT\"></var><var name=\"y\" /><var name=\"z\"/></group>",
         L"</globalVars>"},
        // text with entities, tabs, line feeds, leading and trailing spaces; whitespace alone in an element
        {L"<programs><program name=\"P\"><descr>  a &lt; b &gt; c &amp;&#01;&#27;\td ", L"e  </descr>",
         L"<single> </single><lines>", L"\t</lines><after><x/>  ", L"</after></program></programs>"},
        // CDATA, one holding its end mark, an empty one, text beside them
        {L"<programs><program><body><![CDATA[a ]]]]><![CDATA[> <b> & ]]></body>",
         L"<body><![CDATA[]]></body><body>x<![CDATA[<y>]]>z</body></program></programs>"},
        // forms the writer writes otherwise
        {L"<a v=\"&gt;&apos;&#9;\" w='x'><b >t&quot;&gt;'</b ><c>></c><d>&foo;</d><e>&#10;&#13;</e>",
         L"<f x = \"1\"\ty=\"&#0010;\"/><g a=\"tab\there\">&#x41;</g><!-- c --><?p i?></a>"},
        // an empty section
        {L""},
    };
    for (const bool oneLine : {false, true}) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::to_string(i) + (oneLine ? " on one line" : " indented"));
            std::wstring main = L"<main>";
            for (const std::wstring& piece : cases[i])
                main += (oneLine ? L"" : L"\n\t\t\t") + piece;
            main += oneLine ? L"</main>" : L"\n\t\t</main>";
            // An empty section is written as a single closed tag, without and with a blank before
            // the slash, although it is kept with separate start and end tags.
            if (cases[i].size() == 1 && cases[i][0].empty())
                main = oneLine ? L"<main/>" : L"<main />";
            const std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plcProject version=\"2.3\">\n"
                                      L"\t<sources>\n\t\t" +
                                      main + L"\n\t</sources>\n</plcProject>\n";
            CWorkspaceFileSystem wks;
            wks.Init(m_dir("forms.plcprj"));
            ASSERT_TRUE(CPrjXmlFile(&wks).ReadProject(text, nullptr, false));
            CXmlDocument file;
            ASSERT_TRUE(file.LoadText(text));
            const pugi::xml_node fileMain = file.DocumentElement().child("sources").child("main");
            const std::wstring kept = wks.GetSourceContent();
            // The comparison is the same whether the text was taken from the file's bytes or
            // written from the tree, so the choice between the two ways may not show in the
            // result.
            EXPECT_EQ(kept, x::OuterXml(fileMain));

            // The lines: the kept text's elements as the model's reader parses them, paired in document order
            // with the file's.
            const std::string bytes = Narrow(kept);
            pugi::xml_document section;
            ASSERT_TRUE(section.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8));
            const std::string fileBytes = Narrow(text);
            CFileLineMap expected;
            std::vector<pugi::xml_node> inFile, inKept;
            // The top element is added by hand because the expression finds only what lies below
            // it.
            auto elements = [](pugi::xml_node top, std::vector<pugi::xml_node>& out) {
                out.push_back(top);
                for (const pugi::xpath_node& n : top.select_nodes(".//*"))
                    out.push_back(n.node());
            };
            elements(fileMain, inFile);
            elements(section.document_element(), inKept);
            // The pairing goes by index, so one element more or less on either side would give
            // wrong lines for those that follow.
            ASSERT_EQ(inFile.size(), inKept.size());
            for (std::size_t e = 0; e < inKept.size(); ++e) {
                const std::ptrdiff_t at = inFile[e].offset_debug();
                const int line = 1 + int(std::count(fileBytes.begin(), fileBytes.begin() + at, '\n'));
                expected.emplace_back(inKept[e].offset_debug(), line);
            }
            // The whole maps are compared, so the order of the entries and any surplus one count
            // too, not just the line found for an element.
            EXPECT_EQ(wks.GetSourceFileLines(), expected);
        }
    }
}

} // namespace
