// Customisation values, custom archives and download times.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "QeArchive/ZipArchive.h"
#include "QeBase/EncDecode.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/DownloadTime.h"
#include "StoreTestSupport.h"

namespace {
// Output of a command line and its exit status.
int RunCommand(const std::string& command, std::string* output = nullptr)
{
    // Standard error is dropped so that expected tool complaints, such as those about a wrong
    // password, stay out of the test log. A tool that is not installed still opens a pipe; the
    // shell then reports it through a non-zero status, while -1 means the pipe itself could not be
    // made.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    // The pipe is read to its end first, so that the child can finish writing before it is waited
    // for. The result is the raw wait status and not the exit code: an exit with 1 comes back as
    // 256 on Linux. Callers should therefore compare it with 0 and nothing else.
    const int status = ::pclose(pipe);
    if (output)
        *output = out;
    return status;
}

TEST(CustomOption, DefaultsAndInit)
{
    // The options are static, so whatever Init sets outlives a test body. The checks of the
    // defaults have to stand before the first Init call below, or they would see its values.
    DefaultOptionsGuard guard;
    // Before Init the id is still in its encoded form, 56 characters long. The Init call below
    // gets the very same text and yields a readable id, which shows that the decoding happens in
    // Init and not in the getter.
    EXPECT_EQ(CCustomOption::GetCustomID(), CEncDecode::BuiltInCustomerId());
    EXPECT_EQ(CCustomOption::GetCustomID().size(), 56u);
    EXPECT_EQ(CCustomOption::GetSingleFileExt(), L".ppjs");
    EXPECT_EQ(CCustomOption::GetPlcSourceFileExt(), L".plc");
    EXPECT_EQ(CCustomOption::GetOldFileExt(), L".ppj");
    EXPECT_EQ(CCustomOption::GetTargetDebugSymbolsFileExt(), L".tds");
    EXPECT_FALSE(CCustomOption::HasCustomFileExt());
    EXPECT_EQ(CCustomOption::GetCustomLibExt(), L".ppjspll");

    // Each extension argument differs from the others, so two swapped parameters would show up in
    // the getters. The PLC source extension is not among the arguments and has to stay ".plc".
    CCustomOption::Init(L".a1", L".a2", L".a3", L".a4", CEncDecode::BuiltInCustomerId(), L"key", L".a7", L".a8");
    EXPECT_EQ(CCustomOption::GetCustomID(), L"DRX-CUST-0001-STD");
    EXPECT_EQ(CCustomOption::GetSingleFileExt(), L".a1");
    EXPECT_EQ(CCustomOption::GetMultipleFileExt(), L".a2");
    EXPECT_EQ(CCustomOption::GetCustomFileExt(), L".a3");
    EXPECT_EQ(CCustomOption::GetLibFileExt(), L".a4");
    EXPECT_EQ(CCustomOption::GetLibPrivateKey(), L"key");
    EXPECT_EQ(CCustomOption::GetPlcPrjFileExt(), L".a7");
    EXPECT_EQ(CCustomOption::GetPlcLibFileExt(), L".a8");
    EXPECT_EQ(CCustomOption::GetPlcSourceFileExt(), L".plc");

    // A customer id that does not decode stays as given.
    CCustomOption::Init(L".ppjs", L".ppjx", L"", L".pll", L"plain", L"", L".plcprj", L".plclib");
    EXPECT_EQ(CCustomOption::GetCustomID(), L"plain");
}

TEST(CustomOption, CustomExtensionRules)
{
    DefaultOptionsGuard guard;
    struct Case {
        const wchar_t* custom;
        const wchar_t* lib;
        bool known;
        bool custom_;
        const wchar_t* defaultExt;
        const wchar_t* customLib;
    };
    // Known extensions match without regard to case but keep their spelling, so ".PPJX" gives
    // ".PPJXpll". An empty extension is neither known nor custom: the default falls back to
    // ".plcprj" and the library extension has no dot. The dots in front of the library extension
    // are dropped before it is appended: ".abc" with "..pll" gives ".abcpll", and "..." adds
    // nothing.
    const Case cases[] = {
        {L".ppjs", L".pll", true, false, L".ppjs", L".ppjspll"},
        {L".PPJX", L".pll", true, false, L".PPJX", L".PPJXpll"},
        {L".PlcPrj", L".pll", true, false, L".PlcPrj", L".PlcPrjpll"},
        {L"", L".pll", false, false, L".plcprj", L"pll"},
        {L".abc", L"..pll", false, true, L".abc", L".abcpll"},
        {L".abc", L"...", false, true, L".abc", L".abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.custom));
        InitOptions(c.custom, c.lib);
        EXPECT_EQ(CCustomOption::HasKnownCustomExt(), c.known);
        EXPECT_EQ(CCustomOption::HasCustomFileExt(), c.custom_);
        EXPECT_EQ(CCustomOption::GetDefaultExtension(), c.defaultExt);
        EXPECT_EQ(CCustomOption::GetCustomLibExt(), c.customLib);
    }
}

class CustomArchive : public ::testing::Test {
protected:
    // The guard is a member and so exists before SetUp changes the static options. Each test gets
    // a new fixture and with it its own folder, which lets the tests check everything the folder
    // holds.
    void SetUp() override { InitOptions(L".abc"); }
    DefaultOptionsGuard guard;
    TempFolder dir;
};

TEST_F(CustomArchive, RoundTripInEveryEncodingAndCheckedByUnzip)
{
    // The euro sign is the telling character: it is the single byte 0x80 in code page 1252, three
    // bytes in UTF-8, and absent from Latin-1. The CR LF pairs would reveal a translation of line
    // ends.
    const std::wstring text = L"PROGRAM main\r\n  x := 1; (* gr\u00fc\u00dfe \u20ac *)\r\nEND_PROGRAM\r\n";
    const std::string id = Narrow(CCustomOption::GetCustomID());
    struct Case {
        fileType type;
        std::string bytes;
    };
    // The literals are split before the "e" because it is a hex digit and would otherwise be taken
    // into the escape in front of it. The UTF-8 bytes begin with a mark, the ANSI bytes have none.
    // The UTF-16 row gets its expected bytes from EncodeText, so it checks that the archive agrees
    // with that function.
    const Case cases[] = {
        {fileTypeAnsi, "PROGRAM main\r\n  x := 1; (* gr\xFC\xDF"
                       "e \x80 *)\r\nEND_PROGRAM\r\n"},
        {fileTypeUtf8, "\xEF\xBB\xBFPROGRAM main\r\n  x := 1; (* gr\xC3\xBC\xC3\x9F"
                       "e \xE2\x82\xAC *)\r\nEND_PROGRAM\r\n"},
        {fileTypeUtf16, qe::store::EncodeText(text, fileTypeUtf16)},
    };
    // Each character of the text fits in one 16-bit unit, which makes two bytes per character, and
    // the mark at the front adds two more.
    EXPECT_EQ(cases[2].bytes.size(), 2 * text.size() + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::wstring archive = dir(std::to_string(c.type) + ".abc");
        ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"plant.plcprj", text, L"secret \u00e4", c.type));

        std::wstring back = L"untouched", name;
        ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, back, c.type, &name));
        EXPECT_EQ(back, text);
        EXPECT_EQ(name, L"plant.plcprj");
        EXPECT_EQ(CCustomOption::LoadPwdCustomFile(archive.c_str()), L"secret \u00e4");

        // An independent reader opens it with the customer id and sees the exact bytes.
        const std::string path = Narrow(archive);
        std::string out;
        // With -p unzip writes just the content of the entry, without headings or conversion, so
        // the output can be compared byte for byte. The quotes keep the shell from splitting the
        // id or the path.
        ASSERT_EQ(RunCommand("unzip -p -P '" + id + "' '" + path + "' plant.plcprj", &out), 0);
        EXPECT_EQ(out, c.bytes);
        // The identification text lies in an entry of its own named "ID". It is expected as the
        // single byte E4 for its last letter in all three rounds, so the encoding chosen for the
        // main text does not apply to it.
        ASSERT_EQ(RunCommand("unzip -p -P '" + id + "' '" + path + "' ID", &out), 0);
        EXPECT_EQ(out, "secret \xE4");
        EXPECT_NE(RunCommand("unzip -p -P wrong '" + path + "' plant.plcprj", &out), 0);
        // The -t option reads each entry and checks its checksum, which also covers entries that
        // were not extracted above.
        EXPECT_EQ(RunCommand("unzip -t -P '" + id + "' '" + path + "'"), 0);
    }
    // No temporary file is left beside the archives.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), ".abc") << entry.path();
}

TEST_F(CustomArchive, WrongPasswordAndBadFilesAreRefused)
{
    const std::wstring archive = dir("p.abc");
    ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"p.plcprj", L"content", L"", fileTypeUtf8));
    // Without an identification text there is one entry.
    EXPECT_EQ(CCustomOption::LoadPwdCustomFile(archive.c_str()), L"");
    {
        // The entry list of a zip file is not encrypted, so the count can be read without setting
        // a password.
        CZipArchive zip;
        zip.Open(archive, CZipArchive::zipOpenReadOnly);
        EXPECT_EQ(zip.GetCount(), 1);
        zip.Close();
    }

    // Another customer id: the read fails and the text is left as it was.
    CCustomOption::Init(L".ppjs", L".ppjx", L".abc", L".pll", L"another customer", L"", L".plcprj", L".plclib");
    std::wstring text = L"before";
    EXPECT_FALSE(CCustomOption::LoadCustomFile(archive, text, fileTypeUtf8));
    EXPECT_EQ(text, L"before");
    // The id of the saved archive is set again, so that the failures below come from the files
    // themselves and not from a password that does not fit.
    InitOptions(L".abc");

    dir.Write("not.abc", "this is no archive");
    EXPECT_FALSE(CCustomOption::LoadCustomFile(dir("not.abc"), text, fileTypeUtf8));
    EXPECT_FALSE(CCustomOption::LoadCustomFile(dir("missing.abc"), text, fileTypeUtf8));
    // A missing file gives the same empty text as an archive without an identification entry, so a
    // caller cannot tell the two apart by this result.
    EXPECT_EQ(CCustomOption::LoadPwdCustomFile(dir("missing.abc").c_str()), L"");
    EXPECT_EQ(text, L"before");

    // A new save replaces the archive as a whole.
    ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"q.plcprj", L"newer", L"pw", fileTypeAnsi));
    std::wstring name;
    // The first save stored "p.plcprj" in this file. Getting "q.plcprj" with the new text shows
    // that the save did not leave the old entry in front of the new one.
    ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, text, fileTypeAnsi, &name));
    EXPECT_EQ(text, L"newer");
    EXPECT_EQ(name, L"q.plcprj");
    EXPECT_EQ(CCustomOption::LoadPwdCustomFile(archive.c_str()), L"pw");
    text = L"before";

    // A write that cannot finish reports failure and leaves no temporary file behind.
    EXPECT_FALSE(CCustomOption::SaveFileCustom(dir("no/such/folder/p.abc"), L"p", L"x", L"", fileTypeAnsi));
    // A folder that is not empty cannot be replaced by a file, so this save fails because of its
    // target, while the one above has no folder to write into. The folder bears the ".abc"
    // extension too, so the loop below accepts it and complains just about leftovers.
    std::filesystem::create_directories(dir.path() / "taken.abc" / "inside");
    EXPECT_FALSE(CCustomOption::SaveFileCustom(dir("taken.abc"), L"p", L"x", L"", fileTypeAnsi));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.abc" / "inside"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), ".abc") << entry.path();
}

// Peak resident memory of the process so far, in bytes.
long PeakMemory()
{
    // Linux reports this value in kilobytes, hence the factor of 1024. It is a high-water mark
    // that does not fall when memory is freed, so the difference of two calls shows only growth
    // beyond the earlier peak.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

void Put32(std::string& bytes, size_t at, std::uint32_t value)
{
    // The lowest byte goes first, as zip headers want it: 100 becomes 64 00 00 00 and 0xFFFFFFF0
    // becomes F0 FF FF FF. The four bytes are overwritten in place without a bounds check, so the
    // text must reach at least to at + 4.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST_F(CustomArchive, DamagedEntriesAreRefusedWithoutHugeReads)
{
    const std::wstring archive = dir("good.abc");
    ASSERT_TRUE(
        CCustomOption::SaveFileCustom(archive, L"e.plcprj", std::wstring(3000, L'x') + L"tail", L"id", fileTypeAnsi));
    const std::string good = dir.Read("good.abc");
    // Both searches stop at the first match, which is the header of entry 0 in each case. The
    // asserts matter because the offsets below are added to these positions, and npos would wrap
    // around.
    const size_t local = good.find("PK\x03\x04");
    const size_t central = good.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Headers that claim nearly 4 GB for a few bytes of data: the reader must not set that much aside.
    std::string huge = good;
    // The uncompressed size stands in both the local and the central header, at offsets 22 and 24.
    // Both are changed to the same value; otherwise a reader could refuse the file for the
    // mismatch alone and the claimed size would never be put to the test.
    Put32(huge, local + 22, 0xFFFFFFF0u);
    Put32(huge, central + 24, 0xFFFFFFF0u);
    cases.push_back({"huge size", huge});
    // Headers that claim less than the data holds.
    std::string shorter = good;
    // The real content is 3004 bytes, 3000 times "x" and "tail". A reader that stopped at the
    // claimed 100 bytes would return a cut text as if it were whole.
    Put32(shorter, local + 22, 100);
    Put32(shorter, central + 24, 100);
    cases.push_back({"short size", shorter});
    // A damaged byte inside the data of entry 0.
    std::string flipped = good;
    // The offset skips the 30 fixed bytes of the local header, the 8 characters of "e.plcprj" and
    // the 12 bytes of the encryption header, then goes 4 further: byte 54 of the entry lies inside
    // the compressed data. Another entry name or an extra field in the header would move it.
    flipped[local + 30 + 8 + 12 + 4] ^= 0x55;
    cases.push_back({"damaged data", flipped});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("bad.abc", c.bytes);
        // The peak is taken anew for each case, because it also contains what earlier tests and
        // cases used. The limit of 256 MiB leaves room for normal work but lies far below the
        // nearly 4 GB that the first case claims.
        const long before = PeakMemory();
        std::wstring text = L"before", name = L"none";
        EXPECT_FALSE(CCustomOption::LoadCustomFile(dir("bad.abc"), text, fileTypeAnsi, &name));
        EXPECT_EQ(text, L"before");
        EXPECT_EQ(name, L"none");
        EXPECT_LT(PeakMemory() - before, 256L << 20);
    }
}

TEST_F(CustomArchive, ReplacedArchiveKeepsItsPermissions)
{
    const std::wstring archive = dir("kept.abc");
    ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"k.plcprj", L"one", L"", fileTypeUtf8));
    // Mode 0600 is narrower than the 0644 a new file gets under the usual umask of 022. A save
    // that puts a fresh file in place without taking over the old mode would therefore be noticed.
    std::filesystem::permissions(dir.path() / "kept.abc",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"k.plcprj", L"two", L"", fileTypeUtf8));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "kept.abc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::wstring text;
    ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, text, fileTypeUtf8));
    EXPECT_EQ(text, L"two");
}

TEST_F(CustomArchive, SavesFromSeveralThreadsEachSucceed)
{
    const std::wstring archive = dir("shared.abc");
    // The threads count failures instead of asserting, and the result is checked after the join.
    // The loop number is captured by value because it changes while the threads run; the rest is
    // captured by reference and stays alive until all of them are joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 15; ++round)
                if (!CCustomOption::SaveFileCustom(
                        archive, L"s.plcprj", std::wstring(2000, static_cast<wchar_t>(L'a' + t)), L"", fileTypeUtf8))
                    ++failures;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::wstring text;
    ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, text, fileTypeUtf8));
    ASSERT_EQ(text.size(), 2000u);
    // Each thread fills its text with one letter, "a" for thread 0 up to "f" for thread 5. It does
    // not matter whose save came last, but a mixture of letters would mean that two saves had run
    // into each other. The size check above makes text[0] valid.
    EXPECT_EQ(text, std::wstring(2000, text[0]));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "shared.abc");
}

// A save under a file size limit that the archive outgrows; exits 0 when the save failed and the archive
// left on disk still holds the earlier text.
[[noreturn]] void SaveBeyondTheSizeLimit(const std::wstring& archive)
{
    // By default this signal ends the process. Once it is ignored, a write beyond the limit
    // returns an error instead, which the save then meets much as it would meet a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 16384;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Text that does not compress.
    std::wstring noise;
    // The fixed seed makes the same text on each run. The characters run from 0x21 to 0x7A, 90
    // values or about 6.5 bits each, so 200000 of them need roughly 160 KB even when packed well,
    // about ten times the limit of 16384 bytes.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<wchar_t>(0x21 + (seed >> 16) % 90));
    }
    const bool saved = CCustomOption::SaveFileCustom(archive, L"f.plcprj", noise, L"", fileTypeUtf8);
    std::wstring text;
    const bool intact = CCustomOption::LoadCustomFile(archive, text, fileTypeUtf8) && text == L"earlier";
    // The exit code is the sole result that reaches the parent test, so both conditions are folded
    // into it. _Exit skips the exit handlers, so the child does no cleaning up of its own.
    std::_Exit(!saved && intact ? 0 : 1);
}

// A disk that fills up while the archive is written: the save fails and the earlier archive stays whole.
TEST_F(CustomArchive, WriteFailureKeepsTheEarlierArchive)
{
    const std::wstring archive = dir("full.abc");
    ASSERT_TRUE(CCustomOption::SaveFileCustom(archive, L"f.plcprj", L"earlier", L"", fileTypeUtf8));
    // The limit and the ignored signal stay in the child process, so later tests are not affected.
    // The files are shared with it, though, and the loop below can look for what the failed save
    // left behind.
    EXPECT_EXIT(SaveBeyondTheSizeLimit(archive), ::testing::ExitedWithCode(0), "");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "full.abc");
}

TEST_F(CustomArchive, EntriesWithoutMarkDecodeFromTheFirstByte)
{
    const std::wstring archive = dir("raw.abc");
    {
        // The archive is built by hand because the mark has to be missing, and the UTF-8 and
        // UTF-16 saves put one in front. The password must be the current customer id, since
        // LoadCustomFile opens the entry with it.
        CZipArchive zip;
        zip.Open(archive, CZipArchive::zipCreate);
        zip.SetPassword(CCustomOption::GetCustomID());
        CZipFileHeader header(L"raw");
        ASSERT_TRUE(zip.OpenNewFile(header, 9));
        const char bytes[] = "A\0B\0\xAC\x20"; // "AB€" as UTF-16LE without mark, or "A", NUL, ... as UTF-8
        // The length is given as a number because the zero bytes inside would end a string early,
        // and the array also holds a closing zero that does not belong to the content.
        ASSERT_TRUE(zip.WriteNewFile(bytes, 6));
        ASSERT_TRUE(zip.CloseNewFile());
        zip.Close();
    }
    std::wstring text;
    ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, text, fileTypeUtf16));
    EXPECT_EQ(text, L"AB\u20ac");
    ASSERT_TRUE(CCustomOption::LoadCustomFile(archive, text, fileTypeUtf8));
    // Read as UTF-8, each of the six bytes yields one character: the zeros do not end the text,
    // and the byte AC, which cannot start a UTF-8 character, still counts as one.
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text[0], L'A');
    EXPECT_EQ(text[1], L'\0');
}

TEST(DownloadTime, TextsAndNumbers)
{
    CDownloadTime time;
    EXPECT_EQ(static_cast<int>(time), 0);
    // The texts are compared with regard to case. Zero stands for "onPLCApplicationDownload" and
    // is also what an unknown or empty text gives, so a misspelt setting cannot be told from that
    // choice afterwards.
    const std::pair<const wchar_t*, int> texts[] = {
        {L"beforeDisconnection", 1},
        {L"never", 2},
        {L"onPLCApplicationDownload", 0},
        {L"Never", 0},
        {L"NEVER", 0},
        {L"", 0},
        {L"beforedisconnection", 0},
    };
    for (const auto& [text, value] : texts) {
        // Starting from 1 proves that a text giving 0 really resets the value and does not just
        // leave it as it was.
        time = 1;
        time = text;
        EXPECT_EQ(static_cast<int>(time), value) << Narrow(text);
    }
    // Numbers out of range fall back to 0 and are not clamped to the nearest valid one: 3 gives 0,
    // not 2.
    for (const auto& [number, value] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        time = number;
        EXPECT_EQ(static_cast<int>(time), value) << number;
    }
    for (const wchar_t* text : {L"onPLCApplicationDownload", L"beforeDisconnection", L"never"}) {
        time = text;
        EXPECT_STREQ(static_cast<const wchar_t*>(time), text);
        CDownloadTime copy;
        copy = time;
        EXPECT_STREQ(static_cast<const wchar_t*>(copy), text);
    }
    // The loop above ended with "never", so the value is 2 here and the null pointer has to bring
    // it back to 0. The cast selects the assignment from text.
    time = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(static_cast<int>(time), 0);
}
} // namespace
