// The library and auxiliary source lists of the workspace, and the XML library file's envelope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "XmlProjectTestSupport.h"

namespace {

// One call of AddLibraryFile on a workspace that holds just C:\libs\std.pll. The expected list is
// complete and in order, so one entry means replaced or refused and two mean appended.
struct AddCase {
    const char* what;
    const wchar_t* path;
    const wchar_t* text;
    bool byBaseName;
    bool result;
    std::vector<std::wstring> files; // the list afterwards
};

TEST(LibraryList, AddReplacesByFileNameOrBaseName)
{
    DefaultOptionsGuard options;
    // The file name is found behind either kind of slash and compared without regard to case, so
    // "other/STD.PLL" replaces "C:\libs\std.pll". With the base-name match the extension is
    // ignored too; without it "std.plclib" counts as another library. XML that is refused leaves
    // the list as it was.
    const AddCase cases[] = {
        {"same file name in another folder and case", L"other/STD.PLL", L"new", false, true, {L"other/STD.PLL"}},
        {"an XML library matched by base name", L"x/std.plclib", L"<lib/>", true, true, {L"x/std.plclib"}},
        {"an XML library without the base-name match",
         L"x/std.plclib",
         L"<lib/>",
         false,
         true,
         {L"C:\\libs\\std.pll", L"x/std.plclib"}},
        {"another name", L"motion.pll", L"m", true, true, {L"C:\\libs\\std.pll", L"motion.pll"}},
        {"an envelope without lib",
         L"x/new.plclib",
         L"<plcLibrary schemaVersion='2.3'/>",
         false,
         false,
         {L"C:\\libs\\std.pll"}},
        {"no XML at all", L"x/new.plclib", L"FUNCTION", false, false, {L"C:\\libs\\std.pll"}},
        {"another root", L"x/new.plclib", L"<library/>", false, false, {L"C:\\libs\\std.pll"}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWorkspaceFileSystem wks;
        wks.AppendLibrary({L"C:\\libs\\std.pll", L"old", true});
        EXPECT_EQ(wks.AddLibraryFile(c.path, c.text, false, false, c.byBaseName), c.result);
        std::vector<std::wstring> files;
        for (int i = 0; i < wks.GetNumLibs(); ++i)
            files.push_back(wks.GetLibraryFileName(i));
        EXPECT_EQ(files, c.files);
    }

    // A replaced entry takes text, path and flag; an empty text is read from the file.
    TempFolder dir;
    dir.Write("std.pll", "(* from file *)");
    CWorkspaceFileSystem wks;
    wks.AppendLibrary({L"C:\\libs\\std.pll", L"old", true});
    // The old entry was linked and held "old". Afterwards the flag is off and the text comes from
    // the file, so the replacement changes the existing entry and does not add a second one.
    EXPECT_TRUE(wks.AddLibraryFile(dir("std.pll"), L"", false, false, false));
    ASSERT_EQ(wks.GetNumLibs(), 1);
    EXPECT_EQ(wks.GetLibraryFileContent(0), L"(* from file *)");
    EXPECT_FALSE(wks.IsLibraryFileLinked(0));
    // A file that does not exist is still added, with an empty text and a result of true. The
    // return value therefore does not tell whether the file could be read.
    EXPECT_TRUE(wks.AddLibraryFile(dir("none.pll"), L"", true, false, false));
    EXPECT_EQ(wks.GetLibraryFileContent(1), L"");

    // The envelope is unwrapped.
    EXPECT_TRUE(wks.AddLibraryFile(L"e.plclib", L"<plcLibrary schemaVersion='2.3'><lib version='1.0'/></plcLibrary>",
                                   true, false, false));
    // Taking the element out of its envelope writes it anew: the single quotes become double ones
    // and the short form of the empty element is spelled out.
    EXPECT_EQ(wks.GetLibraryFileContent(2), L"<lib version=\"1.0\"></lib>");
}

TEST(LibraryList, SchemaVersionOfTheEnvelope)
{
    DefaultOptionsGuard options;
    // The ask column says whether the user may be shown a message, answer is what the user then
    // returns, and a message of 0 means that none appears. Version 3.0 is refused with or without
    // asking. Version 2.4 depends on the answer, 1 to go on and 2 to stop, and is accepted when
    // quiet. A missing or empty version passes, but one that is no number is refused without a
    // message.
    struct Case {
        const wchar_t* text;
        bool ask;
        int answer;
        bool result;
        int message;
    } cases[] = {
        {L"<plcLibrary schemaVersion='3.0'><lib/></plcLibrary>", true, 1, false, 20234},
        {L"<plcLibrary schemaVersion='3.0'><lib/></plcLibrary>", false, 1, false, 0},
        {L"<plcLibrary schemaVersion='2.4'><lib/></plcLibrary>", true, 1, true, 20233},
        {L"<plcLibrary schemaVersion='2.4'><lib/></plcLibrary>", true, 2, false, 20233},
        {L"<plcLibrary schemaVersion='2.4'><lib/></plcLibrary>", false, 2, true, 0},
        {L"<plcLibrary schemaVersion='2.3'><lib/></plcLibrary>", true, 2, true, 0},
        {L"<plcLibrary schemaVersion='2.0'><lib/></plcLibrary>", true, 2, true, 0},
        {L"<plcLibrary schemaVersion=''><lib/></plcLibrary>", true, 2, true, 0},
        {L"<plcLibrary><lib/></plcLibrary>", true, 2, true, 0},
        {L"<plcLibrary schemaVersion='x'><lib/></plcLibrary>", true, 2, false, 0},
        {L"<lib version='1'/>", true, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + (c.ask ? " asking" : " quiet"));
        RecordingUser user(c.answer);
        CWorkspaceFileSystem wks(&user);
        EXPECT_EQ(wks.AddLibraryFile(L"l.plclib", c.text, true, c.ask, false), c.result);
        EXPECT_EQ(wks.GetNumLibs(), c.result ? 1 : 0);
        if (c.message) {
            // The count is asserted first because the next line reads the first message, which
            // would not exist if nothing was shown.
            ASSERT_EQ(user.m_shown.size(), 1u);
            EXPECT_EQ(user.m_shown[0].first, qe::store::LoadString(c.message));
        } else {
            EXPECT_TRUE(user.m_shown.empty());
        }
    }
    // A bare "lib" is kept as it was written.
    CWorkspaceFileSystem wks;
    ASSERT_TRUE(wks.AddLibraryFile(L"l.plclib", L"<lib version='1'/>", true, false, false));
    EXPECT_EQ(wks.GetLibraryFileContent(0), L"<lib version='1'/>");
}

TEST(LibraryList, LookupRemovalAndLinkFlag)
{
    CWorkspaceFileSystem wks;
    wks.AppendLibrary({L"a/std.pll", L"", true});
    wks.AppendLibrary({L"b/Motion.plclib", L"", true});
    // The lookup ignores folder, case and extension, so "other/STD.plclib" finds "a/std.pll" and a
    // bare "motion" is enough.
    EXPECT_TRUE(wks.ExistsLibrary(L"other/STD.plclib"));
    EXPECT_TRUE(wks.ExistsLibrary(L"motion"));
    EXPECT_FALSE(wks.ExistsLibrary(L"a/stdx.pll"));

    // Unlike the lookup above, this call wants the path spelled exactly as stored. A path that
    // differs in case changes nothing and gives no sign of it.
    wks.SetLibraryFileLinked(L"B/motion.plclib", false);
    EXPECT_TRUE(wks.IsLibraryFileLinked(1));
    wks.SetLibraryFileLinked(L"b/Motion.plclib", false);
    EXPECT_FALSE(wks.IsLibraryFileLinked(1));

    // The error counter runs through the whole process, so it is compared with its earlier value.
    // An index out of range raises it by one and removes nothing.
    const unsigned faults = qe::ProgramErrorCount();
    wks.RemoveLibraryFile(5);
    EXPECT_EQ(qe::ProgramErrorCount(), faults + 1);
    EXPECT_EQ(wks.GetNumLibs(), 2);
    // Removal by name expects the base name without an extension, in any case: "std.pll" finds
    // nothing, "MOTION" does. The call with a path further down wants folder and extension but
    // ignores case as well.
    EXPECT_FALSE(wks.RemoveLibraryFileFromName(L"std.pll"));
    EXPECT_TRUE(wks.RemoveLibraryFileFromName(L"MOTION"));
    wks.RemoveLibraryFile(L"A/STD.PLL");
    EXPECT_EQ(wks.GetNumLibs(), 0);
}

TEST(AuxSourceList, AddRemoveAndProperties)
{
    CWorkspaceFileSystem wks;
    EXPECT_TRUE(wks.AddAuxSource(L"a.st", L"one", true, 4, true));
    // A second source under the same name, compared without regard to case, gives false and yet is
    // not ignored: its text replaces the old one. The name, both flags and the order stay those of
    // the first call.
    EXPECT_FALSE(wks.AddAuxSource(L"A.ST", L"two", false, 0, false));
    ASSERT_EQ(wks.GetNumAuxes(), 1);
    EXPECT_EQ(wks.GetAuxFileName(0), L"a.st");
    EXPECT_EQ(wks.GetAuxFileContent(0), L"two");
    EXPECT_TRUE(wks.IsAuxSrcExternal(0));
    EXPECT_TRUE(wks.IsAuxSrcHidden(0));
    EXPECT_EQ(wks.GetAuxSrcOrder(0), 4);
    EXPECT_TRUE(wks.SetAuxFileContent(0, L"three"));
    EXPECT_FALSE(wks.SetAuxFileContent(1, L"x"));

    // Each of the three getters reports a bad index as a program error and returns false or 0. The
    // counter is read after the failed SetAuxFileContent above, so that call is not part of the
    // sum.
    const unsigned faults = qe::ProgramErrorCount();
    EXPECT_FALSE(wks.IsAuxSrcExternal(1));
    EXPECT_FALSE(wks.IsAuxSrcHidden(-1));
    EXPECT_EQ(wks.GetAuxSrcOrder(7), 0);
    EXPECT_EQ(qe::ProgramErrorCount(), faults + 3);

    EXPECT_FALSE(wks.RemoveAuxSource(L"b.st"));
    EXPECT_TRUE(wks.RemoveAuxSource(L"a.St"));
    EXPECT_EQ(wks.GetNumAuxes(), 0);
}

TEST(AuxSourceList, ReloadStopsAtTheFirstMissingFile)
{
    TempFolder dir;
    dir.Write("one.st", "new one");
    dir.Write("three.st", "new three");
    CWorkspaceFileSystem wks;
    // The sources are stored with bare file names, which are looked up in the folder of the
    // project file, so Init has to come before the reload.
    wks.Init(dir("p.plcprj"));
    wks.AddAuxSource(L"one.st", L"old one", true, 0, false);
    wks.AddAuxSource(L"inside.st", L"kept", false, 0, false);
    wks.AddAuxSource(L"two.st", L"old two", true, 0, false);
    wks.AddAuxSource(L"three.st", L"old three", true, 0, false);
    // An index of -1 reloads the external sources in list order. The first is read, the internal
    // one is skipped and the third has no file, so the reload stops there; what was already read
    // stays, and "three.st" is not reached although its file exists.
    EXPECT_FALSE(wks.ReloadExternalAuxSrc(-1));
    EXPECT_EQ(wks.GetAuxFileContent(0), L"new one");
    EXPECT_EQ(wks.GetAuxFileContent(1), L"kept");
    EXPECT_EQ(wks.GetAuxFileContent(3), L"old three");
    EXPECT_TRUE(wks.ReloadExternalAuxSrc(3));
    EXPECT_EQ(wks.GetAuxFileContent(3), L"new three");
    EXPECT_FALSE(wks.ReloadExternalAuxSrc(2));
    // With no sources at all there is nothing that could fail, so the reload counts as successful.
    EXPECT_TRUE(CWorkspaceFileSystem().ReloadExternalAuxSrc(-1));
}

TEST(XmlLibraryFile, EnvelopeAroundTheOnlyLibrary)
{
    DefaultOptionsGuard options;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    // The name written to the file comes from this path: "Motion Lib" takes the place of
    // name='old'. The blank in it also puts the quoting of the command lines below to the test.
    wks.Init(dir("Motion Lib.plclib"));
    wks.AppendLibrary({L"x", L"<lib version='1.0.0' name='old'><descr>moves</descr></lib>", true});
    ASSERT_TRUE(CPrjXmlFile(&wks).SaveLibraryFile(dir("Motion Lib.plclib")));
    const std::string file = Narrow(dir("Motion Lib.plclib"));
    EXPECT_TRUE(XmllintAccepts(file));
    EXPECT_EQ(XmllintNames(file, "/plcLibrary/@*"), "schemaVersion\n");
    EXPECT_EQ(XmllintNames(file, "/plcLibrary"), "lib\n");
    EXPECT_EQ(XmllintNames(file, "/plcLibrary/lib/@*"), "version\nname\nfullXml\n");
    EXPECT_EQ(RunCommand("xmllint --xpath 'string(/plcLibrary/lib/@name)' '" + file + "'"), "Motion Lib\n");

    // Linking it back gives the "lib" element.
    CWorkspaceFileSystem project;
    // The empty text makes the call read the file just written, so this closes the circle from
    // saving to linking, with the envelope removed on the way in.
    ASSERT_TRUE(project.AddLibraryFile(dir("Motion Lib.plclib"), L"", true, true, false));
    EXPECT_EQ(project.GetLibraryFileContent(0),
              L"<lib version=\"1.0.0\" name=\"Motion Lib\" fullXml=\"true\"><descr>moves</descr></lib>");

    // Nothing is written for two libraries, none, or a text that is no "lib".
    struct Case {
        std::vector<CLibrayInfo> libraries;
    } cases[] = {
        {{{L"a", L"<lib/>", true}, {L"b", L"<lib/>", true}}},
        {{}},
        {{{L"a", L"<library/>", true}}},
        {{{L"a", L"FUNCTION F END_FUNCTION", true}}},
    };
    for (const Case& c : cases) {
        CWorkspaceFileSystem other;
        other.Init(dir("other.plclib"));
        for (const CLibrayInfo& library : c.libraries)
            other.AppendLibrary(library);
        std::unique_ptr<CXmlDocument> doc;
        // WriteLibrary reports the refusal with 1, and SaveLibraryFile turns it into false before
        // a file is created. The file must not appear even as an empty one.
        EXPECT_EQ(CPrjXmlFile(&other).WriteLibrary(doc), 1);
        EXPECT_FALSE(CPrjXmlFile(&other).SaveLibraryFile(dir("other.plclib")));
        EXPECT_FALSE(dir.Exists("other.plclib"));
    }
    EXPECT_FALSE(CPrjXmlFile().SaveLibraryFile(dir("none.plclib")));
}
} // namespace
