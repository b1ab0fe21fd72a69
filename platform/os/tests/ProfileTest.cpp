/*
 * Checks that settings written to ini files survive re-reading, parallel writers, a killed writer
 * and writes that fail. Most tests write through one Profile and then read the same path through a
 * second one, so the expectations rest on the file and not on the writer's memory; where the exact
 * text counts, the raw bytes are compared. The files live in a TempDir of the test. The test of
 * the config folder instead changes an environment variable of the whole process and puts it back
 * at its end, and two tests fork, to get a process that can be killed or can give up root.
 */
#include "os/Profile.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "os/Environment.h"

using namespace qe;

namespace {
// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(Profile, SectionsWithBackslashesAreWrittenReReadEnumeratedAndDeleted)
{
    TempDir dir;
    auto file = dir.path / "Dravonix.ini";
    {
        // The inner scope destroys the writing profile before the second one opens the file.
        Profile profile(file);
        EXPECT_TRUE(profile.WriteString(L"TextEdit\\Find", L"LastText", L"Motor_1"));
        EXPECT_TRUE(profile.WriteInt(L"TextEdit\\Replace", L"MatchCase", 1));
        EXPECT_TRUE(profile.WriteInt(L"Settings\\Library", L"LibNum", 2));
        EXPECT_TRUE(profile.WriteString(L"Settings\\Library", L"Lib0", L"C:\\Libs\\Standard.lib"));
        EXPECT_TRUE(profile.WriteString(L"MainFrame_CommandBars-Bar0", L"Visible", L"1"));
        EXPECT_TRUE(profile.WriteString(L"MainFrame_CommandBars-Summary", L"Bars", L"3"));
    }
    Profile again(file); // a new reader sees only what is on disk
    EXPECT_EQ(again.GetString(L"TextEdit\\Find", L"LastText"), L"Motor_1");
    EXPECT_EQ(again.GetString(L"textedit\\find", L"lasttext"), L"Motor_1") << "names compare without case";
    EXPECT_EQ(again.GetInt(L"TextEdit\\Replace", L"MatchCase", 0), 1);
    EXPECT_EQ(again.GetString(L"Settings\\Library", L"Lib0"), L"C:\\Libs\\Standard.lib");
    // Sections come back in the order of their first write and in the case they were written with,
    // not sorted: Settings stands before MainFrame here.
    EXPECT_EQ(again.SectionNames(),
              (std::vector<std::wstring>{L"TextEdit\\Find", L"TextEdit\\Replace", L"Settings\\Library",
                                         L"MainFrame_CommandBars-Bar0", L"MainFrame_CommandBars-Summary"}));
    EXPECT_EQ(again.KeyNames(L"Settings\\Library"), (std::vector<std::wstring>{L"LibNum", L"Lib0"}));

    // What the options sheet does when bar layouts are reset.
    for (const auto& name : again.SectionNames()) {
        // The search is for a part of the name, so both "-Bar0" and "-Summary" go, while the three
        // sections without "_CommandBars-" stay.
        if (name.find(L"_CommandBars-") != std::wstring::npos) {
            EXPECT_TRUE(again.DeleteSection(name));
        }
    }
    EXPECT_EQ(Profile(file).SectionNames(),
              (std::vector<std::wstring>{L"TextEdit\\Find", L"TextEdit\\Replace", L"Settings\\Library"}));
    EXPECT_TRUE(again.DeleteKey(L"Settings\\Library", L"Lib0"));
    EXPECT_FALSE(Profile(file).HasKey(L"Settings\\Library", L"Lib0"));
    // On disk a section is one flat header with a single backslash in its name, not nested, and
    // nothing stands around the '='.
    EXPECT_NE(ReadBytes(file).find("[TextEdit\\Find]\nLastText=Motor_1\n"), std::string::npos) << ReadBytes(file);
}

TEST(Profile, ValuesOfEveryKindRoundTripAndDefaultsFillTheGaps)
{
    TempDir dir;
    auto file = dir.path / "sub" / "App.ini"; // the folder is made on first write
    Profile profile(file);
    // Nothing has been written yet, so these reads meet a missing file: they give the caller's
    // default, or no value for binary data, and do not fail.
    EXPECT_EQ(profile.GetInt(L"Settings", L"MaxPreviousVersions", 5), 5);
    EXPECT_EQ(profile.GetString(L"Settings", L"Missing", L"dflt"), L"dflt");
    EXPECT_FALSE(profile.GetBinary(L"BarState", L"Layout").has_value());

    // The blob starts with a zero byte and holds 0xFF, which would show a reader that stops at a
    // terminator or mixes up signed and unsigned bytes.
    const std::vector<std::uint8_t> blob{0x00, 0xFF, 0x10, 0x7A};
    // Each text clashes with something in the file format: edge blanks are trimmed, outer quotes
    // are dropped, a line break ends an entry, and '=' and ';' have meanings of their own. They
    // must be stored in a form that undoes this on reading.
    const std::wstring awkward[] = {L"  leading and trailing  ", L"\"quoted\"", L"line1\nline2\ttab\\end", L"",
                                    L"Ünïcødé € 中文",           L"a=b;c"};
    ASSERT_TRUE(profile.WriteBinary(L"BarState", L"Layout", blob));
    ASSERT_TRUE(profile.WriteInt(L"Debug", L"TraceMask", -2));
    for (size_t i = 0; i < std::size(awkward); ++i)
        ASSERT_TRUE(profile.WriteString(L"Texts", L"K" + std::to_wstring(i), awkward[i]));

    Profile reread(file);
    EXPECT_EQ(reread.GetBinary(L"BarState", L"Layout"), blob);
    EXPECT_EQ(reread.GetInt(L"Debug", L"TraceMask", 0), -2);
    // The default "?" tells a stored empty text (K3) from a missing key.
    for (size_t i = 0; i < std::size(awkward); ++i)
        EXPECT_EQ(reread.GetString(L"Texts", L"K" + std::to_wstring(i), L"?"), awkward[i]) << i;
    EXPECT_EQ(reread.GetInt(L"Texts", L"K0", 7), 7) << "no number: the default";

    ASSERT_TRUE(profile.WriteString(L"Debug", L"TraceMask", L"0x00100200"));
    // The same reader is used again on purpose: it has already read -2, so a copy kept in memory
    // without a look at the file would still answer that.
    EXPECT_EQ(reread.GetInt(L"Debug", L"TraceMask", 0), 0x00100200) << "hex, and a change by another writer is seen";
}

TEST(Profile, HandWrittenFilesAreReadTheWindowsWay)
{
    TempDir dir;
    auto file = dir.path / "style.ini";
    // The bytes start with a UTF-8 byte order mark and go on with CRLF endings, a key before the
    // first section, blanks around names and values, and a line without '='. The parser has to get
    // past them all and still find the entries after them.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF; theme\r\n"
                                             "orphan=ignored\r\n"
                                             "[Colors] \r\n"
                                             " Background = \"C:\\Themes\\dark\" \r\n"
                                             "Text=#FFFFFF\r\n"
                                             "Text=#000000\r\n"
                                             "garbage line\r\n"
                                             "[colors]\r\n"
                                             "Accent=\xE9t\xE9\r\n"; // not UTF-8: read as Windows-1252
    auto ini = IniFile::Load(file);
    ASSERT_TRUE(ini.has_value());
    // The second header differs only in case, so its Accent key joins the first section, whose
    // spelling is kept. The orphan key makes no section either.
    EXPECT_EQ(ini->SectionNames(), std::vector<std::wstring>{L"Colors"}) << "repeated sections merge";
    EXPECT_EQ(ini->GetString(L"Colors", L"Background", L""), L"C:\\Themes\\dark") << "backslashes stay, quotes go";
    EXPECT_EQ(ini->GetString(L"Colors", L"Text", L""), L"#FFFFFF") << "the first of repeated keys holds";
    // 0xE9 would open a three-byte sequence in UTF-8, but a 't' follows, so the text is not valid
    // UTF-8; in Windows-1252 the byte is U+00E9.
    EXPECT_EQ(ini->GetString(L"Colors", L"Accent", L""), L"\u00E9t\u00E9");
    // A missing file is told apart from an empty one: there is no IniFile at all.
    EXPECT_FALSE(IniFile::Load(dir.path / "missing.ini").has_value());
}

TEST(Profile, ConcurrentWritersFromManyThreadsLoseNothing)
{
    TempDir dir;
    Profile profile(dir.path / "Threads.ini");
    std::vector<std::thread> threads;
    // Four threads share one Profile and write 25 keys each to a section of their own. Were two
    // read-change-write rounds to overlap, the later rewrite would drop the other's key and a
    // count below would fall short of 25. The index t is captured by value because the loop goes
    // on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 25; ++k)
                profile.WriteInt(L"T" + std::to_wstring(t), L"K" + std::to_wstring(k), k);
        });
    for (auto& th : threads)
        th.join();
    Profile reread(dir.path / "Threads.ini");
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.KeyNames(L"T" + std::to_wstring(t)).size(), 25u);
}

TEST(Profile, AWriterKilledDuringRewritesLeavesAWholeFile)
{
    TempDir dir;
    auto file = dir.path / "Crash.ini";
    // This small value is written once, before the first round; each later rewrite has to carry it
    // along, so its loss would show a damaged file.
    ASSERT_TRUE(Profile(file).WriteString(L"Fixed\\Part", L"Anchor", L"kept"));
    // 1 << 19 is 524288 characters, large enough that a rewrite takes time and a kill can land in
    // the middle of it.
    const size_t kBlob = 1 << 19;
    int roundsWithBlob = 0;
    for (int round = 0; round < 6; ++round) {
        // The pipe carries one byte from the child to the parent, as the sign that the first
        // rewrite is done.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites the file with large values, as fast as it can, until killed; tells the parent once the
            // first rewrite is on disk, so that the kill always hits a rewrite of an existing file.
            ::close(ready[0]);
            Profile writer(file);
            for (int n = 0;; ++n) {
                // One rewrite uses a single letter throughout and the next rewrite another one, so
                // a file mixed from two rewrites can be recognised.
                writer.WriteString(L"Big\\Data", L"Blob", std::wstring(kBlob, static_cast<wchar_t>(L'a' + n % 26)));
                if (n == 0) {
                    (void)!::write(ready[1], "1", 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        // The parent has closed its own write end by now. If the child dies early, the read
        // therefore ends with 0 bytes and the assertion fails, where an open end would leave the
        // parent waiting for good.
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // The delays are 3, 10, 17, 24, 31 and 38 ms, so the kills fall at different points of a
        // rewrite.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child's loop has no end, so a normal exit would mean that something else stopped it.
        ASSERT_TRUE(WIFSIGNALED(status));

        Profile reader(file);
        EXPECT_EQ(reader.GetString(L"Fixed\\Part", L"Anchor"), L"kept") << "round " << round;
        std::wstring blob = reader.GetString(L"Big\\Data", L"Blob");
        // An empty blob passes here, and the check also keeps blob[0] below within range; the
        // count after the loop demands that at least one round had a blob.
        if (!blob.empty()) {
            ++roundsWithBlob;
            EXPECT_EQ(blob.size(), kBlob) << "round " << round;
            // A blob of full length could still be patched together from two rewrites; one letter
            // from start to end rules that out.
            EXPECT_EQ(blob.find_first_not_of(blob[0]), std::wstring::npos) << "round " << round;
        }
    }
    EXPECT_GT(roundsWithBlob, 0) << "the writer never finished a rewrite: the test proved nothing";
    std::error_code ec;
    // Temporary files left by killed writers are counted and reported but not asserted, since
    // their number depends on where each kill landed.
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path, ec))
        leftovers += entry.path().filename().native().find(".tmp.") != std::string::npos;
    RecordProperty("interrupted_rewrites", leftovers);
}

TEST(Profile, ApplicationProfileLivesUnderTheConfigFolder)
{
    // The optional keeps "not set" apart from "set to an empty text", so the end of the test can
    // bring back either state.
    auto saved = GetEnvVar(L"XDG_CONFIG_HOME");
    ASSERT_TRUE(SetEnvVar(L"XDG_CONFIG_HOME", L"/somewhere/config"));
    // The folder name is lower case, while the file keeps the case of the name passed in.
    EXPECT_EQ(Profile::FileFor(L"Dravonix"), std::filesystem::path("/somewhere/config/dravonix/Dravonix.ini"));
    // A relative path does not count as a config folder; the answer falls back to .config under
    // HOME, which can be checked only if HOME is set.
    ASSERT_TRUE(SetEnvVar(L"XDG_CONFIG_HOME", L"relative/ignored"));
    auto home = GetEnvVar(L"HOME");
    if (home) {
        EXPECT_EQ(Profile::ConfigFolder(), PathFromWide(*home) / ".config" / "dravonix");
    }
    if (saved)
        SetEnvVar(L"XDG_CONFIG_HOME", *saved);
    else
        UnsetEnvVar(L"XDG_CONFIG_HOME");
}

TEST(Profile, BatchedChangesLandTogetherAndFailedWritesChangeNothing)
{
    TempDir dir;
    auto file = dir.path / "Batch.ini";
    Profile profile(file);
    ASSERT_TRUE(profile.WriteString(L"Old", L"K", L"v"));
    // All 50 values and the deletion of "Old" are made on one IniFile within a single Update call.
    ASSERT_TRUE(profile.Update([](IniFile& ini) {
        for (int i = 0; i < 50; ++i)
            ini.SetValue(L"ToolWindow\\DefaultBar", L"Item" + std::to_wstring(i), std::to_wstring(i));
        ini.DeleteSection(L"Old");
        return true;
    }));
    Profile reread(file);
    EXPECT_EQ(reread.KeyNames(L"ToolWindow\\DefaultBar").size(), 50u);
    EXPECT_EQ(reread.SectionNames(), std::vector<std::wstring>{L"ToolWindow\\DefaultBar"});

    // A profile whose folder cannot be made: writes fail and nothing changes in memory either.
    std::filesystem::path blocker = dir.path / "file-not-folder";
    // A regular file stands where the folder would have to be. That blocks even root, which
    // missing permissions would not.
    std::ofstream(blocker) << "x";
    Profile broken(blocker / "App.ini");
    EXPECT_FALSE(broken.WriteString(L"Settings", L"K", L"v"));
    // Asked of the same object that tried the write: the refused value must not linger in its
    // memory.
    EXPECT_FALSE(broken.HasKey(L"Settings", L"K"));
    EXPECT_EQ(broken.GetString(L"Settings", L"K", L"dflt"), L"dflt");
}

TEST(Profile, AProfileKeptElsewhereThroughALinkStaysLinked)
{
    TempDir dir;
    auto real = dir.path / "dotfiles" / "Dravonix.ini";
    std::filesystem::create_directories(real.parent_path());
    std::ofstream(real) << "[Settings]\nTop=1\n";
    auto link = dir.path / "Dravonix.ini";
    std::filesystem::create_symlink(real, link);
    Profile profile(link);
    ASSERT_TRUE(profile.WriteInt(L"Settings", L"Left", 2));
    // Renaming a new file over the link's own path would replace the link with a regular file and
    // leave the target as it was. The write has to land on the target, where both the new key and
    // the old one are then found.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Profile(real).GetInt(L"Settings", L"Left", 0), 2);
    EXPECT_EQ(Profile(real).GetInt(L"Settings", L"Top", 0), 1);
}

TEST(Profile, NamesThatWouldBreakTheFileAreRefused)
{
    TempDir dir;
    auto file = dir.path / "Names.ini";
    Profile profile(file);
    ASSERT_TRUE(profile.WriteString(L"Settings", L"Top", L"1"));
    const std::string before = ReadBytes(file);
    // Each of these names would read back as something else. A line break would start a new line
    // and with it a false section, "a=b" would become the key "a", a leading '[' makes a header
    // and a leading ';' or '#' a comment, and an empty name leaves nothing to look up.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
    } refused[] = {
        {L"Settings", L"K\n[Injected]\nEvil"}, {L"Settings\n[Injected]", L"K"}, {L"Settings", L"a=b"},
        {L"Settings", L"[Injected]"},          {L"Settings", L";comment"},      {L"Settings", L"#comment"},
        {L"Settings", L"K\r"},                 {L"", L"K"},                     {L"Settings", L""},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(profile.WriteString(c.section, c.key, L"v")) << ReadBytes(file);
    // A refused write leaves the file as it was, byte for byte.
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(Profile(file).SectionNames(), std::vector<std::wstring>{L"Settings"});

    // Unusual but harmless names still work.
    ASSERT_TRUE(profile.WriteString(L"Odd]Name", L"K;not#comment", L"v"));
    // Only the place of a character matters: ';' and '#' count at the start of a line, and the
    // section name ends at the last ']' of its header, not at the first.
    EXPECT_EQ(Profile(file).GetString(L"Odd]Name", L"K;not#comment"), L"v");
}

TEST(Profile, NumbersAtTheEdgesOfTheRange)
{
    TempDir dir;
    Profile profile(dir.path / "Numbers.ini");
    // The magnitude of INT64_MIN is one more than INT64_MAX, so a parser that reads the digits
    // into a signed number and negates it afterwards would overflow. The signed hex text below
    // names the same value.
    ASSERT_TRUE(profile.WriteInt(L"N", L"Min", INT64_MIN));
    ASSERT_TRUE(profile.WriteInt(L"N", L"Max", INT64_MAX));
    ASSERT_TRUE(profile.WriteString(L"N", L"Hex", L"-0x8000000000000000"));
    EXPECT_EQ(profile.GetInt(L"N", L"Min", 0), INT64_MIN);
    EXPECT_EQ(profile.GetInt(L"N", L"Max", 0), INT64_MAX);
    EXPECT_EQ(profile.GetInt(L"N", L"Hex", 0), INT64_MIN);
}

// A profile left behind by another user (the program once run with sudo) cannot be read: a write must not
// replace it with the one key it writes.
TEST(Profile, AnUnreadableProfileIsNotReplaced)
{
    TempDir dir;
    auto file = dir.path / "Locked.ini";
    std::ofstream(file) << "[Settings]\nTop=1\nLeft=2\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Root reads everything: the reader then is a child process that gives up root.
    const bool root = ::geteuid() == 0;
    // In both branches the folder stays writable for the one who tries, so replacing the file by a
    // rename would work. Only the refusal to write over what could not be read protects the old
    // content.
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    } else {
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    }
    // The result packs both answers into an exit code: 1 for a write reported done, 2 for a
    // deletion, 0 if both were refused.
    auto attempt = [&file] {
        Profile profile(file);
        const bool wrote = profile.WriteString(L"Settings", L"Right", L"3");
        const bool deleted = profile.DeleteSection(L"Settings");
        return (wrote ? 1 : 0) | (deleted ? 2 : 0);
    };
    int result;
    if (root) {
        // Root cannot be taken back once it is given up, so only a child does so and the test
        // process keeps its rights.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process may no longer change it. The
            // code 100 lies outside the 0 to 3 of attempt().
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            ::_exit(attempt());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
        ASSERT_NE(result, 100) << "cannot give up root";
    } else {
        // The mode is restored right afterwards, since ReadBytes below has to open the file.
        result = attempt();
        ::chmod(file.c_str(), 0600);
    }
    EXPECT_EQ(result, 0) << "a write was reported done";
    EXPECT_EQ(ReadBytes(file), "[Settings]\nTop=1\nLeft=2\n");
}

TEST(Profile, ARewriteKeepsThePermissionsOfTheFile)
{
    TempDir dir;
    auto shared = dir.path / "Shared.ini";
    std::ofstream(shared) << "[Settings]\nTop=1\n";
    // The mode is set explicitly because the one given at creation depends on the umask.
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    ASSERT_TRUE(Profile(shared).WriteInt(L"Settings", L"Left", 2));
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    // The mask cuts off the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    auto fresh = dir.path / "Fresh.ini";
    ASSERT_TRUE(Profile(fresh).WriteInt(L"Settings", L"Left", 2));
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new profile is private";
}
