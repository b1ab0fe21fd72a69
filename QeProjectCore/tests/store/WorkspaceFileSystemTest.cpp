// The workspace model: kinds by extension, path parts, settings, Reset and copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "StoreTestSupport.h"
#include "os/Environment.h"

namespace {
// Each row runs a fresh workspace under its own custom extension. At most one of the five kind
// checks may hold for a path. IsWorkspaceFile is wider: ".ppj" and ".TSC" are workspace files of
// none of the five kinds, while ".plclib" is neither.
TEST(WorkspaceFileSystem, KindsByExtension)
{
    DefaultOptionsGuard guard;
    struct Case {
        const wchar_t* custom; // custom extension set by Init
        const wchar_t* path;
        // Expected answers, in the order of the checks in the loop below.
        bool xml, multiple, single, customKind, rsm, workspaceFile;
    };
    // Letter case must not matter: ".PLCPRJ", ".PpJs" and ".ABC" are recognised like their
    // lower-case forms.
    const Case cases[] = {
        {L".ppjs", L"/p/a.plcprj", true, false, false, false, false, true},
        {L".ppjs", L"/p/a.PLCPRJ", true, false, false, false, false, true},
        {L".ppjs", L"/p/a.ppjx", false, true, false, false, false, true},
        {L".ppjs", L"/p/a.PpJs", false, false, true, false, false, true},
        // A custom extension equal to a known one makes no project custom.
        {L".ppjs", L"/p/a.ppjs", false, false, true, false, false, true},
        {L".abc", L"/p/a.ABC", false, false, false, true, false, true},
        {L".abc", L"/p/a.rsm", false, false, false, false, true, true},
        {L"", L"/p/a.abc", false, false, false, false, false, false},
        {L".ppjs", L"/p/a.ppj", false, false, false, false, false, true},
        {L".ppjs", L"/p/a.TSC", false, false, false, false, false, true},
        {L".ppjs", L"/p/a.plclib", false, false, false, false, false, false},
        {L".ppjs", L"/p/noext", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A failed check reports only its place in the loop, so the trace names the row that was
        // running.
        SCOPED_TRACE(Narrow(c.path) + " custom " + Narrow(c.custom));
        // Must precede Init of the workspace and the static check, since both are judged against
        // the custom extension in force.
        InitOptions(c.custom);
        CWorkspaceFileSystem wks;
        wks.Init(c.path);
        EXPECT_EQ(wks.IsPlcPrjFilePrj(), c.xml);
        EXPECT_EQ(wks.IsMultipleFilePrj(), c.multiple);
        EXPECT_EQ(wks.IsSingleFilePrj(), c.single);
        EXPECT_EQ(wks.IsCustomFilePrj(), c.customKind);
        EXPECT_EQ(wks.IsRsmFilePrj(), c.rsm);
        EXPECT_EQ(CWorkspaceFileSystem::IsWorkspaceFile(c.path), c.workspaceFile);
    }
    // An empty workspace is of no kind.
    CWorkspaceFileSystem empty;
    EXPECT_FALSE(empty.IsPlcPrjFilePrj() || empty.IsSingleFilePrj() || empty.IsCustomFilePrj() ||
                 empty.IsRsmFilePrj() || empty.IsFromPlcPrjFilePrj());
    EXPECT_FALSE(CWorkspaceFileSystem::IsWorkspaceExt(L""));
}

// For an archive the extension does not tell what is inside, so the answer comes from the name of
// the original project, again without regard to case. For a ".plcprj" file the extension alone
// decides.
TEST(WorkspaceFileSystem, ArchivesTellTheirContentByTheProjectInside)
{
    DefaultOptionsGuard guard;
    InitOptions(L".abc");
    // The custom extension is treated as an archive here, just like ".rsm".
    for (const wchar_t* archive : {L"/p/a.rsm", L"/p/a.abc"}) {
        CWorkspaceFileSystem wks;
        wks.Init(archive);
        // Until the inner project is named, an archive does not count as coming from a ".plcprj"
        // project.
        EXPECT_FALSE(wks.IsFromPlcPrjFilePrj());
        wks.SetSourceModuleOrigPrjName(L"plant.PlcPrj");
        EXPECT_TRUE(wks.IsFromPlcPrjFilePrj());
        // The answer follows the latest name: a second call turns it back to false.
        wks.SetSourceModuleOrigPrjName(L"plant.ppjs");
        EXPECT_FALSE(wks.IsFromPlcPrjFilePrj());
    }
    CWorkspaceFileSystem xml;
    xml.Init(L"/p/a.plcprj");
    xml.SetSourceModuleOrigPrjName(L"plant.ppjs");
    // The inner name says ".ppjs", yet the answer stays true because the workspace file itself is
    // a ".plcprj".
    EXPECT_TRUE(xml.IsFromPlcPrjFilePrj());
    EXPECT_EQ(CWorkspaceFileSystem::GetDefaultExt(), L".abc");
}

// The base and extension parts split at the last dot, so "plant.v2.ppjx" gives the name "plant.v2"
// and the extension ".ppjx". The names of the build files are then formed from that project name.
TEST(WorkspaceFileSystem, PathPartsAndFileNames)
{
    DefaultOptionsGuard guard;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    EXPECT_EQ(wks.GetPathName(), L"");
    EXPECT_EQ(wks.GetPrjPath(), L"");
    EXPECT_EQ(wks.GetBaseName(), L"");
    EXPECT_FALSE(wks.Exists());

    dir.Write("plant.v2.ppjx", "x");
    const std::wstring folder = dir() + L"/";
    // The backslash is deliberate: the path must come back with a forward slash, as the next check
    // shows.
    wks.Init(dir() + L"\\plant.v2.ppjx");
    EXPECT_EQ(wks.GetPathName(), folder + L"plant.v2.ppjx");
    // The folder keeps its closing slash, so a file name can be appended to it directly.
    EXPECT_EQ(wks.GetPrjPath(), folder);
    EXPECT_EQ(wks.GetPrjName(), L"plant.v2");
    EXPECT_EQ(wks.GetExt(), L".ppjx");
    EXPECT_EQ(wks.GetNameExt(), L"plant.v2.ppjx");
    EXPECT_EQ(wks.GetBaseName(), folder + L"plant.v2");
    EXPECT_EQ(wks.GetWorkingDir(), folder);
    EXPECT_TRUE(wks.Exists());
    EXPECT_FALSE(wks.IsReadOnly());
    // Without arguments the derived names carry no folder, so they only lead to the files while
    // the project folder is current.
    EXPECT_EQ(wks.GetImageFile(), L"plant.v2.imgx");
    EXPECT_EQ(wks.GetSourceOrigFile(), L"plant.v2.plc");
    EXPECT_EQ(wks.GetTargetFile(), L"plant.v2.tgt");
    EXPECT_EQ(wks.GetTargetXMLFile(), L"plant.v2.tgtx");
    EXPECT_EQ(wks.GetResourcesFile(), L"plant.v2.pcn");
    // The first argument appends ".simul", the second puts the project folder in front; the two
    // calls switch them on one at a time.
    EXPECT_EQ(wks.GetImageFile(true, false), L"plant.v2.imgx.simul");
    EXPECT_EQ(wks.GetImageFile(false, true), folder + L"plant.v2.imgx");
    EXPECT_EQ(wks.GetDefaultImageFileName(false), L"plant.v2.imgx");
    EXPECT_EQ(wks.GetDefaultImageFileName(true), L"plant.v2.imgx.simul");

    // Only-replace and only-if-empty flags.
    EXPECT_TRUE(wks.SetImageFile(L"other.imgx", true));
    EXPECT_EQ(wks.GetImageFile(), L"other.imgx");
    EXPECT_TRUE(wks.SetImageFile(L"", false));
    EXPECT_FALSE(wks.SetImageFile(L"again.imgx", true));
    EXPECT_EQ(wks.GetImageFile(), L"");
    EXPECT_TRUE(wks.SetSourceContent(L"first", true));
    EXPECT_FALSE(wks.SetSourceContent(L"second", true));
    EXPECT_EQ(wks.GetSourceContent(), L"first");
    EXPECT_TRUE(wks.SetSourceContent(L"second"));
    EXPECT_EQ(wks.GetSourceContent(), L"second");
    EXPECT_TRUE(wks.SetTargetContent(L"t", true));
    EXPECT_FALSE(wks.SetTargetContent(L"u", true));
    EXPECT_EQ(wks.GetTargetContent(), L"t");
}

// The read-only mark sticks: Init can set it but does not take it away. Reusing one workspace
// object for another project therefore needs a Reset in between.
TEST(WorkspaceFileSystem, ReadOnlyFolderStaysReadOnlyUntilReset)
{
    DefaultOptionsGuard guard;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    // A folder that does not exist cannot be written.
    wks.Init(dir() + L"/missing/plant.plcprj");
    EXPECT_TRUE(wks.IsReadOnly());
    // This folder exists and can be written, but the mark left by the missing folder survives the
    // second Init.
    wks.Init(dir() + L"/plant.plcprj");
    EXPECT_TRUE(wks.IsReadOnly());
    wks.Reset();
    EXPECT_FALSE(wks.IsReadOnly());
    // The same path as before; only the Reset makes the difference.
    wks.Init(dir() + L"/plant.plcprj");
    EXPECT_FALSE(wks.IsReadOnly());
}

TEST(WorkspaceFileSystem, VersionReleaseAndSwitches)
{
    DefaultOptionsGuard guard;
    CWorkspaceFileSystem wks;
    // The numbers come from the first two pieces between dots, with empty pieces passed over, so
    // "..4." gives 4 and 0. A piece counts by its leading digits: "5beta" gives 5 and "v2" gives
    // 0. A third piece, as in "3.14.15", is ignored.
    const struct {
        const wchar_t* text;
        int major, minor;
    } versions[] = {{L"3.14.15", 3, 14}, {L"", 0, 0},        {L"v2.1", 0, 1},
                    {L"7", 7, 0},        {L"2.5beta", 2, 5}, {L"..4.", 4, 0}};
    for (const auto& v : versions) {
        wks.SetVersion(v.text);
        // The text is kept as given, even where no number can be read from it.
        EXPECT_EQ(wks.GetVersion(), v.text);
        EXPECT_EQ(wks.GetVer1(), v.major) << Narrow(v.text);
        EXPECT_EQ(wks.GetVer2(), v.minor) << Narrow(v.text);
    }

    wks.Init(L"/p/abcdefghijklmno.plcprj");
    // Init proposes the project name as release, cut to ten characters: the fifteen letters end at
    // "j". The next Init proposes anew, and SetRelease replaces the proposal.
    EXPECT_EQ(wks.GetRelease(), L"abcdefghij");
    wks.Init(L"/p/abcd.plcprj");
    EXPECT_EQ(wks.GetRelease(), L"abcd");
    wks.SetRelease(L"R1");
    EXPECT_EQ(wks.GetRelease(), L"R1");

    // In these calls a first argument of ".plcprj" gives 1, whatever the second is. Otherwise a
    // second argument of ".plcprj" gives 2, and 0 means that neither is one. Case is ignored here
    // too.
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitch(L".ppjs", L".plcprj"), 2);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitch(L".plcprj", L".ppjx"), 1);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitch(L".PLCPRJ", L".plcprj"), 1);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitch(L".ppjs", L".ppjx"), 0);
    // For libraries the answer is nonzero only where ".plcprj" meets ".pll". The last argument
    // then picks between 1 and 2.
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitchLibrary(L".ppjs", L".pll", true), 0);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitchLibrary(L".plcprj", L".plclib", true), 0);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitchLibrary(L".plcprj", L".pll", false), 1);
    EXPECT_EQ(CWorkspaceFileSystem::ChooseSwitchLibrary(L".plcprj", L".pll", true), 2);
}

// Fills every member that Reset and the copy constructor treat.
void Fill(CWorkspaceFileSystem& wks)
{
    // Init has to come first, because it derives names and a release from the path; SetRelease
    // below then overrides the derived release.
    wks.Init(L"/p/plant.ppjx");
    wks.SetOrigFileContent(L"orig");
    wks.SetSourceContent(L"src");
    wks.SetTargetContent(L"tgt");
    wks.SetTargetID(L"T1");
    // This getter hands out the member itself, so the list is changed in place. The user
    // definitions, compiler options and encoder below are filled in the same way.
    wks.GetSimWorkspaces().push_back(L"sim");
    wks.SetPostBuild(L"pb");
    wks.SetPostDownload(L"pd");
    wks.SetPreDownload(L"pre");
    wks.SetRelease(L"rel");
    wks.SetAuthor(L"me");
    wks.SetNote(L"note");
    wks.SetVersion(L"1.2");
    wks.SetPassword(L"pw");
    wks.SetDisablePassword(true);
    wks.GetUsrDef().m_date = L"today";
    // Three different numbers, so that a mix-up between the watch settings would show in the
    // checks.
    wks.Set_WatchRefresh(5);
    wks.Set_Watch_MaxArray(6);
    wks.Set_WatchVarSleepRefr(7);
    wks.Set_UseOldGridSize(true);
    wks.SetIsUsingExpressions();
    wks.SetIsUsingCustomWorkspace(true);
    // The last value is the linked flag; the copy test reads it back through IsLibraryFileLinked.
    wks.AppendLibrary({L"lib.pll", L"text", false});
    wks.AppendAuxSource({L"aux.plc", L"aux", true, 3, false});
    wks.SetCommString(L"COM1");
    wks.SetSourceModuleOrigPrjName(L"inner.plcprj");
    // The assignment gives a temporary time its number and passes it on. The values 2 and 1 keep
    // the two download times apart.
    wks.SetSourceCodeDownloadTime(CDownloadTime() = 2);
    wks.SetDebugSymbolsDownloadTime(CDownloadTime() = 1);
    wks.Set_AutoSaveWatchList(true);
    wks.Set_EnabMemoryDump(true);
    wks.SetUseLD2(true);
    wks.SetUseObjectOriented(true);
    wks.Set_WatchFBLocalVars(true);
    wks.GetCompilerOptions().SetGenerateEXP(true);
    wks.GetPouEncoder().SetPrivateKey(L"pk");
    // Fixes the mark whatever Init found out about the folder "/p/" on the machine running the
    // test.
    wks.SetReadOnly(true);

    // This document ends with the function, while the tests go on reading the elements afterwards.
    // The setters must therefore take copies.
    CXmlDocument doc;
    pugi::xml_node tree = doc.append_child("tree");
    tree.append_child("folder");
    wks.SetWksDOM(tree);
    wks.SetTargetXMLContent(doc.append_child("target"));
    wks.SetResourcesPCN(doc.append_child("resources"));
    const std::vector<std::wstring> paths{L"a"};
    wks.SetResourcesPCNHashFilter(&paths, &paths);
}

// Fill gives the members values that differ from a fresh workspace, so a cleared member and a kept
// one can be told apart. A new member needs a value in Fill and a line in one of the two groups
// below.
TEST(WorkspaceFileSystem, ResetKeepsCommandsWatchNumbersAndTheProjectTree)
{
    DefaultOptionsGuard guard;
    CWorkspaceFileSystem wks;
    Fill(wks);
    wks.Reset();

    // Gone.
    EXPECT_EQ(wks.GetPathName(), L"");
    EXPECT_EQ(wks.GetWorkingDir(), L"");
    EXPECT_EQ(wks.GetImageFile(), L"");
    EXPECT_EQ(wks.GetOrigFileContent(), L"");
    EXPECT_EQ(wks.GetSourceContent(), L"");
    EXPECT_EQ(wks.GetSourceOrigFile(), L"");
    EXPECT_EQ(wks.GetTargetContent(), L"");
    EXPECT_EQ(wks.GetTargetFile(), L"");
    EXPECT_EQ(wks.GetTargetID(), L"");
    EXPECT_TRUE(wks.GetSimWorkspaces().empty());
    EXPECT_FALSE(wks.GetTargetXMLContent());
    EXPECT_EQ(wks.GetNumLibs(), 0);
    EXPECT_EQ(wks.GetNumAuxes(), 0);
    EXPECT_EQ(wks.GetAuthor(), L"");
    // The user definitions are cleared only in part: author, release, note and version go, while
    // the password, its switch and the date stay.
    EXPECT_EQ(wks.GetUsrDef().m_release, L"");
    EXPECT_EQ(wks.GetNote(), L"");
    EXPECT_EQ(wks.GetVersion(), L"");
    EXPECT_EQ(wks.GetVer1() + wks.GetVer2(), 0);
    // Fill switched GenerateEXP on, so equality with the defaults shows that the options were
    // really put back.
    EXPECT_TRUE(wks.GetCompilerOptions() == CCompilerOptions::DEFAULT);
    EXPECT_FALSE(wks.IsReadOnly());
    EXPECT_FALSE(wks.HasResourcesPCN());
    EXPECT_EQ(wks.GetResourcesFile(), L"");
    EXPECT_FALSE(wks.IsUsingCustomWorkspace());
    EXPECT_FALSE(wks.GetUseLD2());
    EXPECT_FALSE(wks.GetUseObjectOriented());
    EXPECT_EQ(static_cast<int>(wks.GetSourceCodeDownloadTime()), 0);
    EXPECT_EQ(static_cast<int>(wks.GetDebugSymbolsDownloadTime()), 0);
    EXPECT_FALSE(wks.Get_WatchFBLocalVars());
    EXPECT_FALSE(wks.Get_EnabMemoryDump());

    // Kept.
    EXPECT_EQ(wks.GetPassword(), L"pw");
    EXPECT_TRUE(wks.isDisablePassword());
    EXPECT_EQ(wks.GetUsrDef().m_date, L"today");
    EXPECT_EQ(wks.GetPostBuild(), L"pb");
    EXPECT_EQ(wks.GetPostDownload(), L"pd");
    EXPECT_EQ(wks.GetPreDownload(), L"pre");
    EXPECT_EQ(wks.GetCommString(), L"COM1");
    EXPECT_EQ(wks.Get_WatchRefresh(), 5);
    EXPECT_EQ(wks.Get_Watch_MaxArray(), 6);
    EXPECT_EQ(wks.Get_WatchVarSleepRefr(), 7);
    EXPECT_TRUE(wks.Get_AutoSaveWatchList());
    EXPECT_TRUE(wks.Get_UseOldGridSize());
    EXPECT_TRUE(wks.IsUsingExpressions());
    // The name that Init derived from "plant.ppjx" stays although the target content and the plain
    // target file name are gone.
    EXPECT_EQ(wks.GetTargetXMLFile(), L"plant.tgtx");
    // Reset leaves the old tree in place; passing an empty node to SetWksDOM removes it.
    EXPECT_TRUE(wks.GetWksDOM());
}

// Three rules are checked in turn: plain members are copied, a few are left out, and of the XML
// parts the project tree is shared while the others are cloned.
TEST(WorkspaceFileSystem, CopySharesTheProjectTreeAndClonesTheRest)
{
    DefaultOptionsGuard guard;
    CWorkspaceFileSystem source;
    Fill(source);
    CWorkspaceFileSystem copy(source);

    EXPECT_EQ(copy.GetPathName(), source.GetPathName());
    EXPECT_EQ(copy.GetWorkingDir(), L"/p/");
    EXPECT_TRUE(copy.IsReadOnly());
    EXPECT_EQ(copy.GetSourceContent(), L"src");
    EXPECT_EQ(copy.GetTargetID(), L"T1");
    EXPECT_EQ(copy.GetSimWorkspaces().size(), 1u);
    EXPECT_EQ(copy.GetPreDownload(), L"pre");
    EXPECT_EQ(copy.GetVer1(), 1);
    EXPECT_EQ(copy.GetVer2(), 2);
    EXPECT_EQ(copy.GetLibraryFileName(0), L"lib.pll");
    EXPECT_FALSE(copy.IsLibraryFileLinked(0));
    EXPECT_EQ(copy.GetAuxFileContent(0), L"aux");
    EXPECT_EQ(copy.GetCommString(), L"COM1");
    EXPECT_EQ(static_cast<int>(copy.GetSourceCodeDownloadTime()), 2);
    EXPECT_EQ(static_cast<int>(copy.GetDebugSymbolsDownloadTime()), 1);
    EXPECT_TRUE(copy.GetCompilerOptions().IsGenerateEXP());
    EXPECT_EQ(copy.GetPouEncoder().GetPrivateKey(), L"pk");
    EXPECT_TRUE(copy.IsUsingExpressions() && copy.IsUsingCustomWorkspace() && copy.Get_WatchFBLocalVars());
    // Not copied.
    EXPECT_EQ(copy.GetOrigFileContent(), L"");
    // Without this name, a copied archive no longer tells that it came from a ".plcprj" project
    // until the name is set again.
    EXPECT_EQ(copy.GetSourceModuleOrigPrjName(), L"");
    EXPECT_TRUE(copy.GetAllBlocksImages().empty());

    // The project tree is one document; resources and target element are separate copies.
    EXPECT_EQ(copy.GetWksDOM(), source.GetWksDOM());
    // Equal handles alone would not prove sharing in use, so a change made through the copy is
    // looked for in the source.
    copy.GetWksDOM()->document_element().append_child("added");
    EXPECT_TRUE(source.GetWksDOM()->document_element().child("added"));
    copy.GetResourcesPCN().append_child("added");
    copy.GetTargetXMLContent().append_child("added");
    EXPECT_FALSE(source.GetResourcesPCN().child("added"));
    EXPECT_FALSE(source.GetTargetXMLContent().child("added"));
    // Appending to an empty node does nothing in pugixml, so this check proves that the change was
    // made and that its absence in the source means something.
    EXPECT_TRUE(copy.GetResourcesPCN().child("added"));

    // A new project tree leaves the copy with the old one; none releases it.
    source.SetWksDOM(pugi::xml_node());
    // The source only gives up its own hold on the tree; the copy keeps the document alive.
    EXPECT_FALSE(source.GetWksDOM());
    EXPECT_TRUE(copy.GetWksDOM());

    // Library entries are copied one by one.
    copy.RemoveAllLibraryFile();
    EXPECT_EQ(source.GetNumLibs(), 1);
}

// An element of the documents the workspace holds may be handed back to it: the copy is made before the
// old document goes.
TEST(WorkspaceFileSystem, OwnElementsCanBeSetAgain)
{
    CWorkspaceFileSystem wks;
    CXmlDocument doc;
    pugi::xml_node tree = doc.append_child("tree");
    tree.append_child("folder").append_attribute("name").set_value("main");
    wks.SetWksDOM(tree);
    // The same element goes to three holders, and each makes its own copy of it.
    wks.SetTargetXMLContent(tree);
    wks.SetResourcesPCN(tree);

    // This node lives inside the document that the next call replaces. It is invalid after that
    // call, so the checks fetch the root again.
    const pugi::xml_node held = wks.GetWksDOM()->document_element().child("folder");
    wks.SetWksDOM(held);
    // Fatal on failure, because the next line dereferences the tree.
    ASSERT_TRUE(wks.GetWksDOM());
    EXPECT_EQ(qe::xml::GetAttribute(wks.GetWksDOM()->document_element(), L"name"), L"main");
    // The argument belongs to the target document being replaced, and its child "folder" becomes
    // the new root, carrying the name "main".
    wks.SetTargetXMLContent(wks.GetTargetXMLContent().child("folder"));
    EXPECT_EQ(qe::xml::GetAttribute(wks.GetTargetXMLContent(), L"name"), L"main");
    wks.SetResourcesPCN(wks.GetResourcesPCN().child("folder"));
    EXPECT_EQ(qe::xml::GetAttribute(wks.GetResourcesPCN(), L"name"), L"main");
}

// Four options are first set to the opposite of the old defaults, which proves that
// setDefaultOldSettings writes them and does not merely find them so.
TEST(WorkspaceFileSystem, OldSettingsAndCommunicationString)
{
    TempFolder dir;
    CWorkspaceFileSystem wks;
    wks.GetCompilerOptions().SetBExtCheck(true);
    wks.GetCompilerOptions().SetGenerateCrossReference(true, true);
    wks.GetCompilerOptions().SetUseMaps(false);
    wks.GetCompilerOptions().SetStrictPointerCheck(true);
    wks.setDefaultOldSettings();
    const CCompilerOptions& o = wks.GetCompilerOptions();
    EXPECT_FALSE(o.IsBExtCheck());
    EXPECT_FALSE(o.IsEnableSFCControlFlags());
    EXPECT_TRUE(o.IsGenerateListing());
    EXPECT_FALSE(o.IsGenerateCrossReference());
    EXPECT_FALSE(o.IsCheckIndexType());
    EXPECT_TRUE(o.IsUseMaps());
    EXPECT_TRUE(o.IsWarningEnable());
    EXPECT_FALSE(o.IsUnusedVariableAllocation());
    EXPECT_FALSE(o.IsEnableStrictPointerCheck());

    wks.reloadOldComm(dir() + L"/missing.cfg");
    EXPECT_EQ(wks.GetCommString(), L"");
    // Blanks before the key are allowed and the quotes are dropped. Lines whose first visible
    // character is a semicolon are skipped; if they counted, the last of them would win.
    dir.Write("a.cfg", "  COMMCONF = \"COM1:19200,N,8,1\"\r\n"
                       "; COMMCONF = \"commented\"\r\n"
                       "   ;COMMCONF = \"commented too\"\r\n");
    wks.reloadOldComm(dir() + L"/a.cfg");
    EXPECT_EQ(wks.GetCommString(), L"COM1:19200,N,8,1");
    // The quote right after the one character that follows the key: the quoted text is the first piece.
    dir.Write("b.cfg", "COMMCONF \"TCP:10.0.0.1\"\n");
    // In the usual form the piece before the first quote is the equals sign, and the value is the
    // piece after it. Here the value itself comes first, so no value is found and the string from
    // a.cfg stays.
    wks.reloadOldComm(dir() + L"/b.cfg");
    EXPECT_EQ(wks.GetCommString(), L"COM1:19200,N,8,1");
    // The last such line wins.
    dir.Write("c.cfg", "COMMCONF = \"first\"\nX COMMCONF = \"second\"\nCOMMCONF");
    // The key also counts behind other text, as in the "X" line, so "second" replaces "first". The
    // bare key at the end brings no value and changes nothing.
    wks.reloadOldComm(dir() + L"/c.cfg");
    EXPECT_EQ(wks.GetCommString(), L"second");
}

// The current folder belongs to the whole process, so it is remembered here and put back at the
// end for the tests that follow.
TEST(WorkspaceFileSystem, WorkingFolderBecomesCurrent)
{
    TempFolder dir;
    const std::wstring before = qe::GetCurrentFolder();
    CWorkspaceFileSystem wks;
    // Before Init there is no working folder to enter, and that counts as success.
    EXPECT_TRUE(wks.RefreshWorkingDir());
    wks.Init(dir() + L"/plant.plcprj");
    EXPECT_TRUE(wks.RefreshWorkingDir());
    // No file "x" is created: the check is about its folder being the current one.
    EXPECT_TRUE(CPath(dir() + L"/x", false).IsActualPath());
    EXPECT_TRUE(wks.RefreshWorkingDir());
    EXPECT_FALSE(wks.ChangeWorkingDir(dir() + L"/missing/"));
    // The new folder is stored even though changing to it failed. A caller that gets false must
    // set the old one again if it wants to keep it.
    EXPECT_EQ(wks.GetWorkingDir(), dir() + L"/missing/");
    qe::SetCurrentFolder(before);
}
} // namespace
