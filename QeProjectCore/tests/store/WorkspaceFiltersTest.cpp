// File dialog filters, file status and the environment of external commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "StoreTestSupport.h"
#include "os/Environment.h"

namespace {
// The tests compare file patterns and leave most descriptions alone, so changed wording in the
// catalogue rarely touches them. Each test gets its own workspace and result strings.
class DlgFilter : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_NE(qe::store::CoreStringsModule(), nullptr) << "message catalogue not built"; }

    // The filter as a list of description and pattern pairs; checks the closing "||".
    static std::vector<std::pair<std::wstring, std::wstring>> Pairs(const std::wstring& filter)
    {
        // EXPECT is used because the fatal ASSERT form needs a function that returns void.
        EXPECT_TRUE(filter.ends_with(L"||")) << Narrow(filter);
        std::vector<std::wstring> parts;
        size_t start = 0;
        // Each bar closes one piece: "A|*.a||" gives "A", "*.a" and an empty piece. That empty
        // piece comes from the second closing bar and is dropped below, which leaves whole pairs.
        for (size_t bar; (bar = filter.find(L'|', start)) != std::wstring::npos; start = bar + 1)
            parts.push_back(filter.substr(start, bar - start));
        EXPECT_TRUE(parts.size() >= 2 && parts.back().empty());
        parts.pop_back();
        EXPECT_EQ(parts.size() % 2, 0u) << Narrow(filter);
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            pairs.emplace_back(parts[i], parts[i + 1]);
        return pairs;
    }
    static std::vector<std::wstring> Patterns(const std::wstring& filter)
    {
        std::vector<std::wstring> patterns;
        for (const auto& [description, pattern] : Pairs(filter))
            patterns.push_back(pattern);
        return patterns;
    }

    // Declared first and therefore destroyed last, after the workspace and the strings.
    DefaultOptionsGuard guard;
    CWorkspaceFileSystem wks;
    std::wstring ext, filter;
};

// With ".ppjs" as custom extension the first entry joins the three project kinds and no default
// extension is given. Any separate custom extension takes that first place alone and becomes the
// default; the six entries after it are the same in both cases.
TEST_F(DlgFilter, OpenProject)
{
    InitOptions(L".ppjs");
    wks.GetDlgFilter(ext, filter, dlgOpenProject);
    EXPECT_EQ(ext, L"");
    EXPECT_EQ(Patterns(filter), (std::vector<std::wstring>{L"*.ppjs;*.ppjx;*.plcprj", L"*.ppjs", L"*.ppjx", L"*.plcprj",
                                                           L"*.rsm;*.tsc", L"*.ppj", L"*.*"}));

    InitOptions(L".abc");
    wks.GetDlgFilter(ext, filter, dlgOpenProject);
    EXPECT_EQ(ext, L".abc");
    EXPECT_EQ(Patterns(filter), (std::vector<std::wstring>{L"*.abc", L"*.ppjs", L"*.ppjx", L"*.plcprj", L"*.rsm;*.tsc",
                                                           L"*.ppj", L"*.*"}));
}

// A ".plcprj" project can only be saved as its own kind, while ".ppjs" and ".ppjx" come first in
// their own lists and offer the rest after. With the custom extension ".abc" a ".ppjs" project is
// offered "*.abc" and "*.plcprj" only.
TEST_F(DlgFilter, SaveAsProposesTheCurrentKindFirst)
{
    struct Case {
        const wchar_t* custom;
        const wchar_t* project;
        std::vector<std::wstring> patterns;
    };
    const Case cases[] = {
        {L".ppjs", L"/p/a.plcprj", {L"*.plcprj"}},
        {L".ppjs", L"/p/a.ppjs", {L"*.ppjs", L"*.ppjx", L"*.plcprj"}},
        {L".ppjs", L"/p/a.ppjx", {L"*.ppjx", L"*.ppjs", L"*.plcprj"}},
        // Other kinds by the default extension: ".ppjs" (the custom one as shipped) ...
        {L".ppjs", L"/p/a.ppj", {L"*.ppjs", L"*.plcprj", L"*.ppjx"}},
        {L".ppjx", L"/p/a.rsm", {L"*.ppjx", L"*.plcprj", L"*.ppjs"}},
        // ... and ".plcprj" without a custom extension.
        {L"", L"/p/a.ppj", {L"*.plcprj", L"*.ppjs", L"*.ppjx"}},
        {L".abc", L"/p/a.ppjs", {L"*.abc", L"*.plcprj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.project) + " custom " + Narrow(c.custom));
        InitOptions(c.custom);
        // One workspace serves all rows; Init alone is enough to switch the project kind.
        wks.Init(c.project);
        wks.GetDlgFilter(ext, filter, dlgSaveProjectAs);
        // The extension handed back is that of the open project, even when no pattern matches it:
        // "a.ppj" returns ".ppj" while the list starts with "*.ppjs".
        EXPECT_EQ(ext, wks.GetExt());
        EXPECT_EQ(Patterns(filter), c.patterns);
    }
}

// The extension of custom libraries is the custom one with "pll" appended, so ".abc" leads to
// ".abcpll".
TEST_F(DlgFilter, LibraryModes)
{
    InitOptions(L".abc");
    wks.Init(L"/p/a.abc");
    wks.GetDlgFilter(ext, filter, dlgAddLibrary);
    EXPECT_EQ(ext, L".abcpll");
    EXPECT_TRUE(filter.starts_with(L"PLC Custom Library files (*.abcpll)|*.abcpll|")) << Narrow(filter);
    EXPECT_EQ(Pairs(filter).size(), 2u);

    wks.GetDlgFilter(ext, filter, dlgImportObjects);
    // When importing objects the default extension follows the project inside the archive, not the
    // first pattern: ".pll" at first, and ".plclib" once the inner project is a ".plcprj".
    EXPECT_EQ(ext, L".pll");
    EXPECT_TRUE(filter.starts_with(L"PLC Custom Library files (*.abcpll)|*.abcpll|")) << Narrow(filter);
    EXPECT_EQ(Patterns(filter)[1], L"*.pll;*.plclib");
    wks.SetSourceModuleOrigPrjName(L"inner.plcprj");
    wks.GetDlgFilter(ext, filter, dlgImportObjects);
    EXPECT_EQ(ext, L".plclib");

    wks.GetDlgFilter(ext, filter, dlgExportObjects);
    EXPECT_EQ(ext, L".abcpll");
    EXPECT_EQ(Patterns(filter), std::vector<std::wstring>{L"*.abcpll"});

    InitOptions(L".ppjs");
    wks.Init(L"/p/a.plcprj");
    wks.GetDlgFilter(ext, filter, dlgAddLibrary);
    EXPECT_EQ(ext, L".plclib");
    // The order within a pattern matters to these checks: adding, exporting and importing a
    // library put "*.plclib" first, importing objects puts "*.pll" first.
    EXPECT_EQ(Patterns(filter), std::vector<std::wstring>{L"*.plclib;*.pll"});
    wks.GetDlgFilter(ext, filter, dlgImportObjects);
    EXPECT_EQ(ext, L".plclib");
    EXPECT_EQ(Patterns(filter).front(), L"*.pll;*.plclib");
    wks.GetDlgFilter(ext, filter, dlgExportObjects);
    EXPECT_EQ(ext, L".plclib");
    EXPECT_EQ(Patterns(filter), std::vector<std::wstring>{L"*.plclib;*.pll"});
    wks.GetDlgFilter(ext, filter, dlgImportLibrary);
    EXPECT_EQ(ext, L".plclib");
    EXPECT_EQ(Patterns(filter), std::vector<std::wstring>{L"*.plclib;*.pll"});

    wks.Init(L"/p/a.ppjs");
    wks.GetDlgFilter(ext, filter, dlgImportObjects);
    EXPECT_EQ(ext, L".pll");
    // A project of this kind can also import from source files and from other projects, not only
    // from libraries.
    EXPECT_EQ(Patterns(filter), (std::vector<std::wstring>{L"*.pll", L"*.plc", L"*.ppjs"}));
    wks.GetDlgFilter(ext, filter, dlgExportObjects);
    EXPECT_EQ(ext, L".pll");
    EXPECT_EQ(Patterns(filter), std::vector<std::wstring>{L"*.pll"});

    // Unknown modes give a fixed answer. It is compared as raw text because Pairs would reject it:
    // "||" leaves a single piece, which is no pair.
    for (int mode : {-1, 6, 100}) {
        wks.GetDlgFilter(ext, filter, mode);
        EXPECT_EQ(ext, L"*.*");
        EXPECT_EQ(filter, L"||");
    }
}

// The files have different lengths, so the size tells which file was found: 11 for the source, 1
// for the target, 7 for the library, 3 for the image and 16 for the single project.
TEST(WorkspaceStatus, FilesByProjectKind)
{
    DefaultOptionsGuard guard;
    TempFolder dir;
    const std::wstring before = qe::GetCurrentFolder();
    dir.Write("multi.ppjx", "p");
    dir.Write("multi.plc", "source text");
    dir.Write("multi.tgt", "t");
    dir.Write("lib.pll", "library");
    dir.Write("single.ppjs", "the project file");

    CWorkspaceFileSystem multi;
    multi.Init(dir() + L"/multi.ppjx");
    // The source and target names carry no folder, so the project folder must be current before
    // their status is asked.
    ASSERT_TRUE(multi.RefreshWorkingDir());
    multi.AppendLibrary({L"/elsewhere/lib.pll", L"", true});
    CFileStatus status;
    ASSERT_TRUE(multi.GetSourceStatus(status));
    EXPECT_EQ(status.m_size, 11u);
    EXPECT_NE(status.m_mtime, 0);
    EXPECT_TRUE(multi.GetTargetStatus(status));
    EXPECT_EQ(status.m_size, 1u);
    // The entry names a folder "/elsewhere", yet the size 7 is that of lib.pll in the project
    // folder.
    ASSERT_TRUE(multi.GetLibStatus(status, 0));
    EXPECT_EQ(status.m_size, 7u);
    EXPECT_FALSE(multi.GetLibStatus(status, 1));
    EXPECT_FALSE(multi.GetLibStatus(status, -1));
    // Only the simulation image is written below, so the first argument decides which of the two
    // names is looked up.
    EXPECT_FALSE(multi.GetImgStatus(false, status));
    dir.Write("multi.imgx.simul", "img");
    EXPECT_TRUE(multi.GetImgStatus(true, status));
    EXPECT_EQ(status.m_size, 3u);

    CWorkspaceFileSystem single;
    single.Init(dir() + L"/single.ppjs");
    single.AppendLibrary({L"missing.pll", L"", true});
    // A single-file project answers with its own file whatever the index, and the missing library
    // does not matter.
    for (int index : {0, 5}) {
        ASSERT_TRUE(single.GetLibStatus(status, index));
        EXPECT_EQ(status.m_size, 16u);
    }
    EXPECT_TRUE(single.GetSourceStatus(status));
    EXPECT_EQ(status.m_size, 16u);
    qe::SetCurrentFolder(before);
}

// The status of a file named in full does not depend on the current folder, even one that was removed.
TEST(WorkspaceStatus, CurrentFolderRemoved)
{
    TempFolder dir;
    const std::wstring before = qe::GetCurrentFolder();
    dir.Write("p.ppjs", "project");
    std::filesystem::create_directories(dir.path() / "gone");
    // Fatal on failure, since otherwise the rest would run in an ordinary folder and prove
    // nothing.
    ASSERT_TRUE(qe::SetCurrentFolder(dir() + L"/gone"));
    std::filesystem::remove(dir.path() / "gone");
    CFileStatus status;
    bool found = false;
    EXPECT_NO_THROW(found = CFileStatus::GetStatus(dir() + L"/p.ppjs", status));
    EXPECT_TRUE(found);
    EXPECT_EQ(status.m_size, 7u);
    EXPECT_EQ(status.m_szFullName, dir() + L"/p.ppjs");
    // The file exists in the temporary folder, but a bare name cannot be resolved without a
    // current folder. The answer must be false and not an exception.
    EXPECT_NO_THROW(found = CFileStatus::GetStatus(L"p.ppjs", status));
    EXPECT_FALSE(found);
    qe::SetCurrentFolder(before);
}

// The variables belong to the process and outlive the workspace that set them, which the second
// half of the test relies on.
TEST(WorkspaceEnvironment, VariablesDescribeTheProject)
{
    DefaultOptionsGuard guard;
    CWorkspaceFileSystem multi;
    multi.Init(L"/work/plants/line1.ppjx");
    multi.SetVersion(L"1.4");
    multi.SetAuthor(L"A. Person");
    multi.SetCommString(L"TCP:10.0.0.2");
    multi.SetWorkspaceEnvVar(L"/opt/dravonix/", true);
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"PRJTITLE", L"line1"},
        {L"PRJPATH", L"/work/plants/"},
        {L"PRJBASENAME", L"/work/plants/line1"},
        {L"PRJFULLNAME", L"/work/plants/line1.ppjx"},
        {L"IMGNAME", L"line1.imgx"},
        {L"TARGETDEFNAME", L"line1.tgt"},
        {L"PRJRELEASE", L""},
        {L"PRJVERSION", L"1.4"},
        {L"PRJAUTHOR", L"A. Person"},
        {L"PRJCONN", L"TCP:10.0.0.2"},
        {L"APPLPATH", L"/opt/dravonix/"},
        {L"SIMUL", L"1"},
    };
    // The fallback "<unset>" tells a missing variable from one that is set but empty, as
    // PRJRELEASE is.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(qe::GetEnvVar(name).value_or(L"<unset>"), value) << Narrow(name);

    // Another kind leaves the target definition name of the previous project.
    CWorkspaceFileSystem single;
    single.Init(L"/work/other.ppjs");
    single.SetWorkspaceEnvVar(L"", false);
    // Only the title and the simulation switch are seen to change here. A command run for a
    // project of this kind must not take TARGETDEFNAME as its own.
    EXPECT_EQ(qe::GetEnvVar(L"TARGETDEFNAME").value_or(L""), L"line1.tgt");
    EXPECT_EQ(qe::GetEnvVar(L"PRJTITLE").value_or(L""), L"other");
    EXPECT_EQ(qe::GetEnvVar(L"SIMUL").value_or(L""), L"0");
    EXPECT_EQ(qe::GetEnvVar(L"PRJRELEASE").value_or(L"<unset>"), L"");
    // Init proposed "other" as release, but the variable above does not carry that proposal.
    EXPECT_EQ(single.GetRelease(), L"other");
}
} // namespace
