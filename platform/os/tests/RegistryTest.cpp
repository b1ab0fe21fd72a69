/*
 * Checks a registry kept in ini files: a user's file that takes the writes and, where given, a
 * program's file that is only read. Lookups see both as one tree, while deletions touch the user's
 * part alone. Several hives may work on one file, also from different processes, so the tests fork
 * writers and then ask a hive of the parent what arrived. Names and sizes that the file format
 * could not hold are refused when written.
 */
#include "os/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "TempDir.h"

using namespace qe;

namespace {
// Runs `work` in a child process; answers its exit code.
template <class Work> pid_t Spawn(Work work)
{
    // The child leaves through _exit, so it neither returns into the test runner nor runs the
    // parent's exit handlers. True becomes 0, as is usual for exit codes.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code; -1 keeps it from passing for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(RegistryHive, ValuesKeysAndNamesWithoutCase)
{
    TempDir dir;
    RegistryHive hive(dir.path / "registry.ini");
    EXPECT_FALSE(hive.KeyExists(RegRoot::LocalMachine, L"Software\\Qe"));
    // The empty name stands for the key's own default value. Setting it also brings the keys above
    // it into being.
    ASSERT_TRUE(hive.SetString(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"", L"/opt/qe/Catalog"));
    ASSERT_TRUE(hive.SetString(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"Mode", L"  two\nlines  "));
    ASSERT_TRUE(hive.CreateKey(RegRoot::LocalMachine, L"Software\\Qe\\Empty"));

    EXPECT_EQ(hive.GetString(RegRoot::LocalMachine, L"SOFTWARE\\qe\\catalog"), L"/opt/qe/Catalog");
    EXPECT_EQ(hive.GetString(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"mode"), L"  two\nlines  ");
    EXPECT_EQ(hive.GetString(RegRoot::CurrentUser, L"Software\\Qe\\Catalog"), std::nullopt) << "roots are apart";
    // A key can exist without a default value: this gives no text, yet KeyExists below is true.
    EXPECT_EQ(hive.GetString(RegRoot::LocalMachine, L"Software\\Qe\\Empty"), std::nullopt);
    // This key was never created by itself; it exists because there are keys below it.
    EXPECT_TRUE(hive.KeyExists(RegRoot::LocalMachine, L"software\\QE"));
    EXPECT_TRUE(hive.KeyExists(RegRoot::LocalMachine, L"Software\\Qe\\Empty"));
    EXPECT_EQ(hive.SubKeys(RegRoot::LocalMachine, L"Software\\Qe"), (std::vector<std::wstring>{L"Catalog", L"Empty"}));

    EXPECT_TRUE(hive.DeleteValue(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"Mode"));
    // The second deletion finds nothing and says so.
    EXPECT_FALSE(hive.DeleteValue(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"Mode"));
    EXPECT_EQ(hive.GetString(RegRoot::LocalMachine, L"Software\\Qe\\Catalog", L"Mode"), std::nullopt);

    // The pieces of 200 characters grow until the whole path is over the limit. The "end" after
    // the loop matters: without it the path would close with a backslash and could be refused for
    // an empty last name instead.
    std::wstring longPath;
    while (longPath.size() <= kRegMaxPathChars)
        longPath += std::wstring(200, L'p') + L"\\";
    longPath += L"end";
    struct Refused {
        std::wstring path;
        std::wstring name;
        std::wstring value;
        const char* why;
    } refused[] = {
        {L"A\\\\B", L"", L"x", "an empty key name"},
        {L"A\\B]", L"", L"x", "']' would end the section header"},
        {L"A\\ B", L"", L"x", "edge blanks are trimmed on reading"},
        {L"A", L"x=y", L"x", "'=' ends a value name"},
        {L"A", L";x", L"x", "a leading ';' is a comment"},
        {L"A", L"", std::wstring(kRegMaxValueChars + 1, L'v'), "value over the limit"},
        {longPath, L"", L"x", "path over the limit (every name within its own)"},
        {L"A", std::wstring(kRegMaxNameChars + 1, L'n'), L"x", "name over the limit"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(hive.SetString(RegRoot::ClassesRoot, r.path, r.name, r.value)) << r.why;
    // A value of exactly the limit is accepted; together with the refused one of one character
    // more, this fixes the border.
    EXPECT_TRUE(hive.SetString(RegRoot::ClassesRoot, L"A", L"", std::wstring(kRegMaxValueChars, L'v')));
}

TEST(RegistryHive, KeysWrittenByOtherProcessesAreReadAndNoneIsLost)
{
    TempDir dir;
    const auto file = dir.path / "registry.ini";
    // The hive is made inside the returned function, and so in the child: the two writers share
    // nothing but the file. The name is captured by value because the outer call has ended by the
    // time it is used.
    auto writer = [&](const wchar_t* name) {
        return [&file, name] {
            RegistryHive hive(file);
            for (int i = 0; i < 200; ++i)
                if (!hive.SetString(RegRoot::CurrentUser,
                                    std::wstring(L"Software\\") + name + L"\\K" + std::to_wstring(i), L"",
                                    std::to_wstring(i)))
                    return false;
            return true;
        };
    };
    pid_t a = Spawn(writer(L"A"));
    pid_t b = Spawn(writer(L"B"));
    ASSERT_EQ(Wait(a), 0);
    ASSERT_EQ(Wait(b), 0);

    RegistryHive hive(file);
    // Each process added 200 keys to the same file. A rewrite from an outdated reading would have
    // dropped keys of the other one.
    EXPECT_EQ(hive.SubKeys(RegRoot::CurrentUser, L"Software\\A").size(), 200u);
    EXPECT_EQ(hive.SubKeys(RegRoot::CurrentUser, L"Software\\B").size(), 200u);
    EXPECT_EQ(hive.GetString(RegRoot::CurrentUser, L"Software\\B\\K199"), L"199");

    // A change made by another process after this hive has read the file is seen.
    ASSERT_EQ(Wait(Spawn([&] { return RegistryHive(file).DeleteTree(RegRoot::CurrentUser, L"Software\\A"); })), 0);
    // This hive has already answered from the file above, so an old copy in its memory would still
    // show the key.
    EXPECT_FALSE(hive.KeyExists(RegRoot::CurrentUser, L"Software\\A"));
}

TEST(RegistryHive, DeletedTreesGoWhileTheProgramsEntriesStay)
{
    TempDir dir;
    // "@" names the default value. The last section has no values, so its header alone must make
    // the key exist.
    std::ofstream(dir.path / "program.ini") << "[HKEY_CLASSES_ROOT\\Qe.Server\\CLSID]\n"
                                               "@={11111111-2222-3333-4444-555555555555}\n"
                                               "[HKEY_CLASSES_ROOT\\Qe.Server\\Shipped]\n";
    RegistryHive hive(dir.path / "registry.ini", dir.path / "program.ini");
    ASSERT_TRUE(hive.SetString(RegRoot::ClassesRoot, L"Qe.Server\\Mine\\Deep", L"", L"x"));
    ASSERT_TRUE(hive.SetString(RegRoot::ClassesRoot, L"Qe.Server\\CLSID", L"Extra", L"y"));
    // The children of both files come as one list: CLSID is in both but is named once, and Mine
    // from the user's file stands between the two of the program.
    EXPECT_EQ(hive.SubKeys(RegRoot::ClassesRoot, L"Qe.Server"),
              (std::vector<std::wstring>{L"CLSID", L"Mine", L"Shipped"}));

    ASSERT_TRUE(hive.DeleteTree(RegRoot::ClassesRoot, L"qe.server"));
    EXPECT_FALSE(hive.KeyExists(RegRoot::ClassesRoot, L"Qe.Server\\Mine"));
    // The user's addition to a key of the program goes with the tree, while the program's own
    // value in that key, asked for next, remains.
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"Qe.Server\\CLSID", L"Extra"), std::nullopt);
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"Qe.Server\\CLSID"), L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(hive.SubKeys(RegRoot::ClassesRoot, L"Qe.Server"), (std::vector<std::wstring>{L"CLSID", L"Shipped"}));
    EXPECT_FALSE(hive.DeleteValue(RegRoot::ClassesRoot, L"Qe.Server\\CLSID", L"")) << "the program's part is read-only";

    // The user's file is plain text: class registrations can be found in it with grep.
    ASSERT_TRUE(hive.SetString(RegRoot::ClassesRoot, L"CLSID\\{37D57619-D48F-4F5C-899C-72DC448BD895}\\LocalServer32",
                               L"", L"\"/opt/qe/kalvani\""));
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"CLSID\\{37D57619-D48F-4F5C-899C-72DC448BD895}\\LocalServer32"),
              L"\"/opt/qe/kalvani\"")
        << "quotes of a program path come back as written";
    // The single quotes keep the shell from splitting the path; grep -q answers 0 when the text is
    // found.
    std::string grep = "grep -q 'LocalServer32' '" + (dir.path / "registry.ini").string() + "'";
    EXPECT_EQ(std::system(grep.c_str()), 0);
}

TEST(RegistryHive, HiveFilesOverTheLimitAreNotRead)
{
    TempDir dir;
    // The file starts with a valid entry and is then stretched with zero bytes to one byte over
    // the limit. Reading just the beginning would find "yes", so the missing answer shows that the
    // file was refused as a whole.
    std::string big = "[HKEY_CLASSES_ROOT\\Big]\n@=yes\n";
    std::ofstream(dir.path / "program.ini") << big;
    std::filesystem::resize_file(dir.path / "program.ini", kRegMaxFileBytes + 1);
    std::ofstream(dir.path / "registry.ini") << big;
    std::filesystem::resize_file(dir.path / "registry.ini", kRegMaxFileBytes + 1);
    RegistryHive hive(dir.path / "registry.ini", dir.path / "program.ini");
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"Big"), std::nullopt);
    EXPECT_FALSE(hive.SetString(RegRoot::ClassesRoot, L"Other", L"", L"x")) << "nor rewritten from what was not read";

    // Sections that are no key path (a hand-edited ']' in a name, an empty name) are passed over.
    auto fromText = RegistryHive::FromText(big + "[HKEY_CLASSES_ROOT\\Big\\Odd]32]\n@=1\n"
                                                 "[HKEY_CLASSES_ROOT\\Big\\\\Empty]\n@=2\n");
    EXPECT_EQ(fromText->GetString(RegRoot::ClassesRoot, L"big"), L"yes");
    // Neither odd section turns up as a child of Big, under a shortened name or otherwise, and Big
    // itself stays readable.
    EXPECT_TRUE(fromText->SubKeys(RegRoot::ClassesRoot, L"Big").empty());
    EXPECT_FALSE(fromText->SetString(RegRoot::ClassesRoot, L"Big", L"", L"no")) << "a text hive takes no writes";
}
