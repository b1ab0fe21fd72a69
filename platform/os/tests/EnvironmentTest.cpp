/*
 * Checks the helpers for environment variables, temporary files and the working folder against the
 * real state of the process. That state is shared by all tests in the program, so each test sets
 * what it relies on, and the folder test puts back the folder it found.
 */
#include "os/Environment.h"

#include <set>

#include <gtest/gtest.h>

#include "TempDir.h"

using namespace qe;

TEST(Environment, PercentReferencesExpandToSetVariablesOnly)
{
    ASSERT_TRUE(SetEnvVar(L"PRJTITLE", L"Conveyor"));
    ASSERT_TRUE(SetEnvVar(L"PRJPATH", L"/home/u/prj"));
    UnsetEnvVar(L"QE_NOT_SET");
    // A percent sign that opens no known reference stays as text. In "50%%PRJTITLE%" the first one
    // is kept and the second opens the reference, which gives "50%Conveyor".
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"%PRJPATH%/%PRJTITLE%.prj", L"/home/u/prj/Conveyor.prj"},
        {L"no references", L"no references"},
        {L"%QE_NOT_SET%\\x", L"%QE_NOT_SET%\\x"},
        {L"100% done %PRJTITLE%", L"100% done Conveyor"},
        {L"50%%PRJTITLE%", L"50%Conveyor"},
        {L"%PRJTITLE", L"%PRJTITLE"},
        {L"%%", L"%%"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentStrings(c.in), c.out) << c.in;
    EXPECT_EQ(GetEnvVar(L"PRJTITLE"), L"Conveyor");
    EXPECT_FALSE(SetEnvVar(L"A=B", L"x"));
    EXPECT_FALSE(SetEnvVar(L"", L"x"));
    EXPECT_TRUE(UnsetEnvVar(L"PRJTITLE"));
    EXPECT_FALSE(GetEnvVar(L"PRJTITLE").has_value());
}

TEST(Environment, TemporaryNamesAreUniqueAndTheFolderEndsWithASeparator)
{
    std::wstring folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'/');
    TempDir dir;
    std::set<std::wstring> names;
    for (int i = 0; i < 20; ++i) {
        std::wstring name = CreateTempFile(WideFromPath(dir.path), L"DRUPLOAD");
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(std::filesystem::exists(PathFromWide(name)));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(CreateTempFile(L"/no/such/folder"), L"");
}

TEST(Environment, CurrentFolderFollowsChanges)
{
    TempDir dir;
    std::wstring before = GetCurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(WideFromPath(dir.path)));
    // Both sides are made canonical, so a temporary folder reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(std::filesystem::canonical(PathFromWide(GetCurrentFolder())), std::filesystem::canonical(dir.path));
    EXPECT_FALSE(SetCurrentFolder(L"/no/such/folder"));
    // Goes back before dir is destroyed, so the process doesn't stay in the temporary folder.
    ASSERT_TRUE(SetCurrentFolder(before));
}
