#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "QeTest/TempFolder.h"
#include "QeArchive/ZipArchive.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p)
{
    return qe::WideFromPath(p);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = m_temp.path(); }

    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // Exit code and output of a shell command (stdin closed, so unzip cannot ask for a password).
    static int Run(const std::string& command, std::string* output = nullptr)
    {
        FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
        std::string out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        const int status = pclose(pipe);
        if (output)
            *output = out;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // An archive made by another writer, with whatever entry names a hostile sender likes.
    void Craft(const fs::path& file, std::initializer_list<const char*> names)
    {
        int error = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        for (const char* name : names) {
            zip_source_t* s = zip_source_buffer(z, name, std::strlen(name), 0);
            ASSERT_GE(zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        ASSERT_EQ(zip_close(z), 0);
    }

    TempFolder m_temp;
    fs::path m_dir;
};

const std::string kProject = [] {
    std::string s = "\xEF\xBB\xBF<plcProject version=\"2.3\">\n";
    for (int i = 0; i < 2000; ++i)
        s += "  <pou name=\"P" + std::to_string(i) + "\">a := a + 1;</pou>\n";
    return s + "</plcProject>\n";
}();

TEST_F(ZipArchiveTest, PasswordArchiveChecksWithUnzipAndReadsBack)
{
    const fs::path file = m_dir / "custom archive.ppjs";
    const fs::path listing = m_dir / "prog.lst";
    Write(listing, std::string(50000, 'L'));
    Write(file, "an older file that the new archive replaces");
    {
        CZipArchive zip;
        zip.Open(W(file), CZipArchive::zipCreate, 0);
        ASSERT_TRUE(zip.SetPassword(L"DRX pass\u00e4"));
        CZipFileHeader header;
        header.SetFileName(L"Projekt \u00e4.ppjs");
        ASSERT_TRUE(zip.OpenNewFile(header, 9));
        ASSERT_TRUE(zip.WriteNewFile(kProject.data(), unsigned(kProject.size() / 2)));
        ASSERT_TRUE(
            zip.WriteNewFile(kProject.data() + kProject.size() / 2, unsigned(kProject.size() - kProject.size() / 2)));
        ASSERT_TRUE(zip.CloseNewFile());
        header.SetFileName(L"ID");
        ASSERT_TRUE(zip.OpenNewFile(header, 9));
        ASSERT_TRUE(zip.WriteNewFile("pw", 2));
        ASSERT_TRUE(zip.CloseNewFile());
        ASSERT_TRUE(zip.AddNewFile(W(listing), 9, false, nullptr, nullptr, 0xFFFF));
        EXPECT_FALSE(zip.AddNewFile(W(listing), 9, false)); // the same name twice
        zip.Close();
    }
    const std::string q = "'" + file.string() + "'";
    std::string out;
    EXPECT_EQ(Run("unzip -P 'DRX pass\xC3\xA4' -t " + q, &out), 0) << out;
    EXPECT_NE(Run("unzip -t " + q), 0);
    EXPECT_NE(Run("unzip -P wrong -t " + q), 0);
    ASSERT_EQ(Run("zipinfo -v " + q, &out), 0);
    EXPECT_NE(out.find("maximum"), std::string::npos) << out; // deflated at level 9

    CZipArchive zip;
    zip.Open(W(file), CZipArchive::zipOpenReadOnly);
    zip.SetPassword(L"DRX pass\u00e4");
    ASSERT_EQ(zip.GetCount(), 3);
    CZipFileHeader header;
    ASSERT_TRUE(zip.GetFileInfo(header, 0));
    EXPECT_EQ(header.GetFileName(), L"Projekt \u00e4.ppjs");
    EXPECT_EQ(header.GetUncomprSize(), kProject.size());
    EXPECT_LT(header.GetComprSize(), kProject.size() / 10);
    EXPECT_TRUE(header.IsEncrypted());
    EXPECT_EQ(header.GetCompressionMethod(), 8);
    ASSERT_TRUE(zip.GetFileInfo(header, 1));
    EXPECT_EQ(header.GetFileName(), L"ID");
    ASSERT_TRUE(zip.GetFileInfo(header, 2));
    EXPECT_EQ(header.GetFileName(), L"prog.lst");
    EXPECT_FALSE(zip.GetFileInfo(header, 3));
    EXPECT_EQ(zip.FindFile(L"id", false), 1);

    // Read as the callers do: open by index, read the header's size, close.
    ASSERT_TRUE(zip.OpenFile(0));
    std::string text(kProject.size(), '\0');
    EXPECT_EQ(zip.ReadFile(text.data(), unsigned(text.size())), kProject.size());
    EXPECT_TRUE(zip.CloseFile());
    EXPECT_EQ(text, kProject);
    std::vector<uint8_t> id;
    ASSERT_TRUE(zip.ReadWholeFile(1, id));
    EXPECT_EQ(std::string(id.begin(), id.end()), "pw");
    ASSERT_TRUE(zip.ExtractFileTo(2, W(m_dir / "copy.lst")));
    EXPECT_EQ(Read(m_dir / "copy.lst"), Read(listing));

    // A wrong or missing password reads nothing and leaves files alone.
    zip.SetPassword(L"wrong");
    EXPECT_FALSE(zip.ReadWholeFile(0, id));
    EXPECT_FALSE(zip.ExtractFileTo(2, W(m_dir / "copy.lst")));
    EXPECT_EQ(Read(m_dir / "copy.lst"), Read(listing));
    zip.SetPassword();
    EXPECT_FALSE(zip.OpenFile(0));
    zip.Close();
}

TEST_F(ZipArchiveTest, ExtractionStaysInsideTheFolder)
{
    const fs::path file = m_dir / "evil.zip";
    Craft(file,
          {"../x", "a/../../y", "/abs", "C:\\win.txt", "..\\z", "sub/../ok.txt", "dir/deep/file.txt", "link/evil"});
    const fs::path target = m_dir / "out";
    fs::create_directories(target);
    fs::create_directory(m_dir / "elsewhere");
    fs::create_directory_symlink(m_dir / "elsewhere", target / "link");

    CZipArchive zip;
    zip.Open(W(file), CZipArchive::zipOpenReadOnly);
    std::vector<std::wstring> extracted;
    for (int i = 0; i < zip.GetCount(); ++i) {
        CZipFileHeader h;
        zip.GetFileInfo(h, i);
        if (zip.ExtractFile(i, W(target)))
            extracted.push_back(h.GetFileName());
        else
            EXPECT_FALSE(zip.GetLastError().empty());
    }
    // Any ".." is refused, also one that would come back inside.
    EXPECT_EQ(extracted, (std::vector<std::wstring>{L"dir/deep/file.txt"}));
    EXPECT_EQ(Read(target / "dir" / "deep" / "file.txt"), "dir/deep/file.txt");
    // Nothing landed beside or above the folder, nor behind the link.
    for (const auto& e : fs::recursive_directory_iterator(m_dir)) {
        const fs::path rel = fs::relative(e.path(), m_dir);
        EXPECT_TRUE(rel == "evil.zip" || rel == "elsewhere" || *rel.begin() == "out") << rel;
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));

    // Without folders, or under a new name.
    ASSERT_TRUE(zip.ExtractFile(6, W(target), false));
    EXPECT_EQ(Read(target / "file.txt"), "dir/deep/file.txt");
    ASSERT_TRUE(zip.ExtractFile(0, W(target), true, L"renamed.sym"));
    EXPECT_EQ(Read(target / "renamed.sym"), "../x");
    EXPECT_FALSE(zip.ExtractFile(6, W(target), true, L"../renamed.sym"));
}

TEST_F(ZipArchiveTest, OpenAndCloseFailuresAreExceptions)
{
    CZipArchive zip;
    try {
        zip.Open(W(m_dir / "missing.zip"), CZipArchive::zipOpen);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.GetCause(), CZipException::notFound);
    }
    Write(m_dir / "text.zip", "this is no archive at all, just text that is long enough");
    try {
        zip.Open(W(m_dir / "text.zip"), CZipArchive::zipOpenReadOnly);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.GetCause(), CZipException::badZipFile);
    }
    EXPECT_THROW(zip.Open(W(m_dir / "no" / "folder.zip"), CZipArchive::zipCreate), CZipException);
    EXPECT_TRUE(zip.IsClosed());

    // An abandoned archive leaves the earlier file as it was.
    const fs::path file = m_dir / "keep.zip";
    {
        CZipArchive first;
        first.Open(W(file), CZipArchive::zipCreate);
        CZipFileHeader h(L"a.txt");
        first.OpenNewFile(h, 9);
        first.WriteNewFile("a", 1);
        first.CloseNewFile();
        first.Close();
    }
    const std::string before = Read(file);
    {
        CZipArchive second;
        second.Open(W(file), CZipArchive::zipCreate);
        CZipFileHeader h(L"b.txt");
        second.OpenNewFile(h, 9);
        second.WriteNewFile("b", 1);
        second.CloseNewFile();
        second.Close(CZipArchive::afterException);
    }
    EXPECT_EQ(Read(file), before);
    { // destroyed without Close: the same
        CZipArchive third;
        third.Open(W(file), CZipArchive::zipCreate);
        EXPECT_TRUE(third.AddNewFileAs(W(file), L"self.zip", 0));
    }
    EXPECT_EQ(Read(file), before);

    // Writing to a read-only archive, or without an entry open, answers false.
    CZipArchive ro;
    ro.Open(W(file), CZipArchive::zipOpenReadOnly);
    CZipFileHeader h(L"c.txt");
    EXPECT_FALSE(ro.OpenNewFile(h, 9));
    EXPECT_FALSE(ro.WriteNewFile("x", 1));
    EXPECT_FALSE(ro.AddNewFile(W(m_dir / "missing.txt"), 9, false));
    EXPECT_THROW(ro.ReadFile(nullptr, 0), CZipException);
    ro.Close();
}

TEST_F(ZipArchiveTest, EmptyArchivesAppendingAndProgress)
{
    const fs::path file = m_dir / "empty.zip";
    CZipArchive zip;
    zip.Open(W(file), CZipArchive::zipCreate);
    zip.Close();
    ASSERT_TRUE(fs::exists(file));
    zip.Open(W(file), CZipArchive::zipOpen);
    EXPECT_EQ(zip.GetCount(), 0);

    // Added to an existing archive; a cancelled add adds nothing.
    const fs::path data = m_dir / "data.bin";
    Write(data, std::string(300000, 'd'));
    struct Progress {
        int calls = 0;
        uint64_t last = 0;
        int cancelAt = -1;
    } progress, cancel{0, 0, 2};
    auto callback = [](uint64_t done, uint64_t total, void* context) {
        auto* p = static_cast<Progress*>(context);
        EXPECT_EQ(total, 300000u);
        p->last = done;
        return ++p->calls != p->cancelAt;
    };
    EXPECT_FALSE(zip.AddNewFile(W(data), 9, false, callback, &cancel, 65536));
    EXPECT_TRUE(zip.AddNewFile(W(data), 0, true, callback, &progress, 65536));
    EXPECT_EQ(progress.last, 300000u);
    EXPECT_GE(progress.calls, 5);
    zip.Close();

    zip.Open(W(file), CZipArchive::zipOpenReadOnly);
    ASSERT_EQ(zip.GetCount(), 1);
    CZipFileHeader h;
    zip.GetFileInfo(h, 0);
    EXPECT_EQ(h.GetFileName(), W(data).substr(1)); // full path without its root
    EXPECT_EQ(h.GetCompressionMethod(), 0);
    EXPECT_FALSE(h.IsEncrypted());
    std::vector<uint8_t> back;
    ASSERT_TRUE(zip.ReadWholeFile(0, back));
    EXPECT_EQ(back.size(), 300000u);
    zip.Close();
    EXPECT_EQ(Run("unzip -t '" + file.string() + "'"), 0);
}

} // namespace

namespace {
// Replaces the uncompressed size of the only entry in both of its headers.
void ClaimSize(std::string& archive, uint32_t size)
{
    auto put = [&archive, size](size_t at) {
        for (int i = 0; i < 4; ++i)
            archive[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    ASSERT_EQ(archive.compare(0, 4, "PK\x03\x04"), 0);
    put(22);
    const size_t central = archive.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    put(central + 24);
}
} // namespace

// A received archive whose header claims far more data than it holds is refused without setting aside
// memory for the claim.
TEST_F(ZipArchiveTest, ALyingSizeIsRefusedWithoutTakingTheMemory)
{
    const fs::path file = m_dir / "lying.zip";
    {
        CZipArchive zip;
        zip.Open(W(file), CZipArchive::zipCreate);
        CZipFileHeader h(L"symbols.sym");
        ASSERT_TRUE(zip.OpenNewFile(h, 0));
        ASSERT_TRUE(zip.WriteNewFile("hello", 5));
        ASSERT_TRUE(zip.CloseNewFile());
        zip.Close();
    }
    std::string bytes = Read(file);
    ClaimSize(bytes, 0x20000000); // 512 MB
    Write(file, bytes);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CZipArchive zip;
        zip.Open(W(file), CZipArchive::zipOpenReadOnly);
        std::vector<uint8_t> data;
        const bool read = zip.ReadWholeFile(0, data);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        ::_exit(read ? 1 : usage.ru_maxrss > 256 * 1024 ? 2 : 0); // ru_maxrss is in kB
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the short entry was taken for whole";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the claimed size was allocated";
}

namespace {
// Traditional PKWARE decryption of an entry's data (its 12-byte header first), as an unzip does it.
std::string DecryptPkware(const std::string& data, const std::string& password)
{
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
    const auto update = [&](uint8_t c) {
        keys[0] = table[(keys[0] ^ c) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
        keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    };
    for (char c : password)
        update(uint8_t(c));
    std::string plain(data.size(), '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        const uint16_t t = uint16_t(keys[2] | 2);
        plain[i] = char(uint8_t(data[i]) ^ uint8_t((t * (t ^ 1)) >> 8));
        update(uint8_t(plain[i]));
    }
    return plain;
}

uint32_t Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// Compares two archives of the same entries byte for byte, apart from what the encryption draws at random: each
// entry's 12-byte encryption header, and so its encrypted bytes, which are compared decrypted instead.
void ExpectSameArchive(const std::string& a, const std::string& b, const std::string& password)
{
    ASSERT_EQ(a.size(), b.size());
    size_t at = 0;
    int entries = 0;
    while (at + 30 <= a.size() && a.compare(at, 4, "PK\x03\x04") == 0) {
        const size_t header = 30 + Le(a, at + 26, 2) + Le(a, at + 28, 2);
        ASSERT_EQ(a.compare(at, header, b, at, header), 0) << "local header of entry " << entries;
        const uint32_t flags = Le(a, at + 6, 2);
        const size_t data = at + header;
        const size_t length = Le(a, at + 18, 4);
        ASSERT_LE(data + length, a.size());
        if (flags & 1) {
            ASSERT_GE(length, 12u);
            EXPECT_EQ(DecryptPkware(a.substr(data, length), password).substr(12),
                      DecryptPkware(b.substr(data, length), password).substr(12))
                << "data of entry " << entries;
        } else {
            EXPECT_EQ(a.compare(data, length, b, data, length), 0) << "data of entry " << entries;
        }
        at = data + length;
        if (flags & 8) { // data descriptor
            const size_t size = a.compare(at, 4, "PK\x07\x08") == 0 ? 16 : 12;
            ASSERT_EQ(a.compare(at, size, b, at, size), 0) << "data descriptor of entry " << entries;
            at += size;
        }
        ++entries;
    }
    EXPECT_GT(entries, 0);
    EXPECT_EQ(a.compare(at, std::string::npos, b, at, std::string::npos), 0) << "central directory";
}
} // namespace

// A file compressed ahead of being added (possibly on another thread) gives the archive AddNewFile writes for it:
// same headers, same compressed bytes, same central directory, at every kind of level, with and without a password;
// Info-ZIP checks it, and it reads back.
TEST_F(ZipArchiveTest, PreparedFilesGiveTheArchiveAddNewFileWrites)
{
    // Text of several read chunks (and of many of libzip's), a little repetitive like a listing; and an empty file.
    std::string text;
    for (unsigned i = 0; text.size() < (3u << 19); ++i)
        text += "  " + std::to_string(i * 2654435761u % 100003) + ": LDR r" + std::to_string(i % 13) + ", [sp, #" +
                std::to_string((i * 7) % 64) + "]\n";
    const fs::path listing = m_dir / "prog.lst";
    const fs::path empty = m_dir / "empty.sym";
    Write(listing, text);
    Write(empty, "");
    const std::string password = "DRX pass\xC3\xA4";
    for (int level : {-1, 0, 1, 5, 8}) {
        for (const std::string& pass : {password, std::string()}) {
            SCOPED_TRACE("level " + std::to_string(level) + (pass.empty() ? " without" : " with") + " password");
            const fs::path plain = m_dir / "plain.zip";
            const fs::path prepared = m_dir / "prepared.zip";
            {
                CZipArchive zip;
                zip.Open(W(plain), CZipArchive::zipCreate);
                zip.SetPassword(qe::WideFromUtf8(pass));
                ASSERT_TRUE(zip.AddNewFile(W(listing), level, false));
                ASSERT_TRUE(zip.AddNewFile(W(empty), level, false));
                zip.Close();
            }
            {
                CZipPreparedFile first;
                CZipPreparedFile second;
                std::thread aside([&] { ASSERT_TRUE(first.Prepare(W(listing), level, false)); });
                ASSERT_TRUE(second.Prepare(W(empty), level, false)) << qe::Utf8FromWide(second.GetLastError());
                aside.join();
                EXPECT_EQ(first.GetFileName(), L"prog.lst");
                EXPECT_EQ(first.GetUncomprSize(), text.size());
                CZipArchive zip;
                zip.Open(W(prepared), CZipArchive::zipCreate);
                zip.SetPassword(qe::WideFromUtf8(pass));
                ASSERT_TRUE(zip.AddPrepared(std::move(first)));
                ASSERT_TRUE(zip.AddPrepared(std::move(second)));
                zip.Close();
            }
            ExpectSameArchive(Read(plain), Read(prepared), pass);
            // And AddNewFile writes what libzip writes from a buffer of the file's bytes.
            const fs::path bare = m_dir / "bare.zip";
            {
                int error = 0;
                zip_t* z = zip_open(bare.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
                ASSERT_NE(z, nullptr);
                for (const fs::path& file : {listing, empty}) {
                    const std::string bytes = Read(file);
                    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
                    std::memcpy(copy, bytes.data(), bytes.size());
                    const zip_int64_t i = zip_file_add(z, file.filename().c_str(),
                                                       zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
                    ASSERT_GE(i, 0);
                    ASSERT_EQ(zip_set_file_compression(z, zip_uint64_t(i), level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                       zip_uint32_t(level < 0 ? 0 : level)),
                              0);
                    if (!pass.empty()) {
                        ASSERT_EQ(zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_TRAD_PKWARE, pass.c_str()), 0);
                    }
                    struct stat st {};
                    ASSERT_EQ(::stat(file.c_str(), &st), 0);
                    ASSERT_EQ(zip_file_set_mtime(z, zip_uint64_t(i), st.st_mtime, 0), 0);
                }
                ASSERT_EQ(zip_close(z), 0);
            }
            ExpectSameArchive(Read(bare), Read(plain), pass);
            std::string out;
            EXPECT_EQ(Run("unzip " + (pass.empty() ? std::string() : "-P '" + pass + "' ") + "-t '" +
                              prepared.string() + "'",
                          &out),
                      0)
                << out;
            CZipArchive zip;
            zip.SetPassword(qe::WideFromUtf8(pass));
            zip.Open(W(prepared), CZipArchive::zipOpenReadOnly);
            std::vector<uint8_t> data;
            ASSERT_TRUE(zip.ReadWholeFile(0, data));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), text.begin(), text.end()));
        }
    }
}

// A file compressed in blocks (PrepareBytes, BeginInBlocks) holds what Prepare's entry of it holds: the same name,
// size and CRC, and bytes that Info-ZIP and the archive's reader give back whole. Its compressed bytes depend on the
// bytes and the level alone: not on the threads, nor on how the bytes come; around every block edge.
TEST_F(ZipArchiveTest, FilesCompressedInBlocksHoldTheFileWhateverTheThreadsAndPieces)
{
    constexpr std::size_t B = CZipPreparedFile::BlockBytes;
    std::string listing;
    for (unsigned i = 0; listing.size() < 2 * B + B / 2; ++i)
        listing += std::to_string(i * 2654435761u % 100003) + ": LDR r" + std::to_string(i % 11) + ", [r4, #" +
                   std::to_string((i * 5) % 128) + "]\n";
    const std::string password = "DRX pass\xC3\xA4";
    struct Case {
        std::size_t size;
        int level;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 5}, Case{B, 5}, Case{B + 1, 5}, Case{listing.size(), 5},
                          Case{B + 1, -1}, Case{B + 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes at level " + std::to_string(c.level));
        const std::string text = listing.substr(0, c.size);
        const fs::path file = m_dir / "symbols.xml";
        Write(file, text);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        CZipPreparedFile whole;
        ASSERT_TRUE(whole.Prepare(W(file), c.level, false));
        std::vector<std::string> archives;
        const auto archive = [&](CZipPreparedFile& entry) {
            EXPECT_EQ(entry.GetFileName(), whole.GetFileName());
            EXPECT_EQ(entry.GetUncomprSize(), whole.GetUncomprSize());
            EXPECT_EQ(entry.GetCrc(), whole.GetCrc());
            const fs::path path = m_dir / ("blocks" + std::to_string(archives.size()) + ".zip");
            CZipArchive zip;
            zip.Open(W(path), CZipArchive::zipCreate);
            zip.SetPassword(qe::WideFromUtf8(password));
            EXPECT_TRUE(zip.AddPrepared(std::move(entry)));
            zip.Close();
            archives.push_back(Read(path));
        };
        for (unsigned threads : {1u, 4u}) {
            CZipPreparedFile entry;
            ASSERT_TRUE(entry.PrepareBytes(W(file), text, st.st_mtime, c.level, false, threads))
                << qe::Utf8FromWide(entry.GetLastError());
            archive(entry);
        }
        // Pieces of one byte, odd sizes around a block, a block and more at once, empty ones.
        for (const std::vector<std::size_t>& cut :
             std::vector<std::vector<std::size_t>>{{1, 1, 0, B - 3}, {B + 7, 3}, {65537}}) {
            CZipPreparedFile entry;
            ASSERT_TRUE(entry.BeginInBlocks(W(file), c.level, false, 3));
            for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
                const std::size_t piece = std::min(text.size() - at, cut[i % cut.size()]);
                ASSERT_TRUE(entry.Append(text.data() + at, piece));
                at += piece;
            }
            ASSERT_TRUE(entry.Finish(st.st_mtime));
            archive(entry);
        }
        for (std::size_t i = 1; i < archives.size(); ++i)
            ExpectSameArchive(archives[0], archives[i], password);
        // The bytes come back whole, through Info-ZIP and through the archive's reader.
        const fs::path first = m_dir / "blocks0.zip";
        std::string out;
        EXPECT_EQ(Run("unzip -P '" + password + "' -p '" + first.string() + "' > '" + (m_dir / "out").string() + "'",
                      &out),
                  0)
            << out;
        EXPECT_TRUE(Read(m_dir / "out") == text) << "Info-ZIP gives the bytes back";
        CZipArchive reader;
        reader.SetPassword(qe::WideFromUtf8(password));
        reader.Open(W(first), CZipArchive::zipOpenReadOnly);
        std::vector<uint8_t> data;
        EXPECT_TRUE(reader.ReadWholeFile(0, data));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), text.begin(), text.end()));
    }
}

// An archive of prepared files written in one pass (WritePrepared) is the archive libzip writes of them: the same
// headers, data descriptors and central directory, the same data once decrypted; Info-ZIP checks it (the password's
// check byte included) and the archive's reader gives every file back. With and without a password, deflated and
// stored entries, an empty one and a name beyond ASCII.
TEST_F(ZipArchiveTest, PreparedFilesWrittenInOnePassGiveTheArchiveLibzipWrites)
{
    std::string text;
    for (unsigned i = 0; text.size() < 2 * CZipPreparedFile::BlockBytes + 12345; ++i)
        text += std::to_string(i * 2654435761u % 100003) + ": LDR r" + std::to_string(i % 11) + "\n";
    struct File {
        std::string name;
        std::string bytes;
        int level;
    };
    const std::vector<File> files = {{"build.lst", text, 5}, {"empty.sym", "", 5}, {"\xC3\xA4nderung.txt", "stored\n", 0}};
    const auto prepare = [&] {
        std::vector<CZipPreparedFile> prepared(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(prepared[i].PrepareBytes(qe::WideFromUtf8(files[i].name), files[i].bytes, 1700000000,
                                                 files[i].level, false));
        return prepared;
    };
    for (const std::string& pass : {std::string("DRX pass\xC3\xA4"), std::string()}) {
        SCOPED_TRACE(pass.empty() ? "without password" : "with password");
        const fs::path byLibzip = m_dir / "libzip.zip";
        const fs::path byUs = m_dir / "ours.zip";
        {
            std::vector<CZipPreparedFile> prepared = prepare();
            CZipArchive zip;
            zip.Open(W(byLibzip), CZipArchive::zipCreate);
            zip.SetPassword(qe::WideFromUtf8(pass));
            for (CZipPreparedFile& file : prepared)
                ASSERT_TRUE(zip.AddPrepared(std::move(file)));
            zip.Close();
        }
        std::vector<CZipPreparedFile> prepared = prepare();
        std::wstring error;
        ASSERT_TRUE(CZipArchive::WritePrepared(W(byUs), prepared, qe::WideFromUtf8(pass), error))
            << qe::Utf8FromWide(error);
        ExpectSameArchive(Read(byLibzip), Read(byUs), pass);
        std::string out;
        EXPECT_EQ(Run("unzip " + (pass.empty() ? std::string() : "-P '" + pass + "' ") + "-t '" + byUs.string() + "'",
                      &out),
                  0)
            << out;
        if (!pass.empty())
            EXPECT_NE(Run("unzip -P wrong -t '" + byUs.string() + "'"), 0) << "a wrong password";
        CZipArchive reader;
        reader.SetPassword(qe::WideFromUtf8(pass));
        reader.Open(W(byUs), CZipArchive::zipOpenReadOnly);
        ASSERT_EQ(reader.GetCount(), int(files.size()));
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::vector<uint8_t> data;
            EXPECT_TRUE(reader.ReadWholeFile(int(i), data));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), files[i].bytes.begin(), files[i].bytes.end())) << i;
        }
    }
    // A file not prepared is refused.
    std::vector<CZipPreparedFile> unprepared(1);
    std::wstring error;
    EXPECT_FALSE(CZipArchive::WritePrepared(W(m_dir / "none.zip"), unprepared, L"", error));
    EXPECT_FALSE(error.empty());
}

// A file prepared from its bytes as they come, however they are cut, is the file Prepare makes of the file holding
// them: same name, size, CRC and compressed bytes, and the archive holding it is the same, password and all.
TEST_F(ZipArchiveTest, FilesPreparedPieceByPieceEqualPreparedFiles)
{
    std::string text;
    for (unsigned i = 0; text.size() < (5u << 19); ++i)
        text += std::to_string(i * 2654435761u % 100003) + ": STR r" + std::to_string(i % 11) + ", [r4, #" +
                std::to_string((i * 5) % 128) + "]\n";
    const fs::path listing = m_dir / "build.lst";
    Write(listing, text);
    struct stat st {};
    ASSERT_EQ(::stat(listing.c_str(), &st), 0);
    // Cuts: one piece, pieces of one byte at the start, odd sizes around zlib's and our buffers, empty pieces.
    const std::vector<std::vector<std::size_t>> cuts = {
        {text.size()}, {1, 1, 1, 0, 4093}, {(1u << 18) - 1, 0, 1u << 18, 3}, {65537, 1u << 20, 17}, {}};
    const std::string password = "DRX pass\xC3\xA4";
    for (int level : {5, 0}) {
        CZipPreparedFile whole;
        ASSERT_TRUE(whole.Prepare(W(listing), level, false));
        // Each cut with the pieces' CRCs left to the file, and computed ahead by the caller (PieceCrc).
        for (std::size_t c = 0; c < 2 * cuts.size(); ++c) {
            const bool ownCrc = c >= cuts.size();
            const std::vector<std::size_t>& cut = cuts[c % cuts.size()];
            SCOPED_TRACE("level " + std::to_string(level) + ", cut " + std::to_string(c % cuts.size()) +
                         (ownCrc ? ", CRCs given" : ""));
            CZipPreparedFile pieces;
            ASSERT_TRUE(pieces.Begin(W(listing), level, false));
            EXPECT_FALSE(pieces.IsPrepared());
            std::size_t at = 0;
            for (std::size_t i = 0; at < text.size(); ++i) {
                // The cuts repeat up to the end of the text; an empty list is the text in 1 MB pieces.
                const std::size_t size =
                    std::min(text.size() - at, cut.empty() ? std::size_t(1) << 20 : cut[i % cut.size()]);
                const bool appended =
                    ownCrc ? pieces.Append(text.data() + at, size, CZipPreparedFile::PieceCrc(text.data() + at, size))
                           : pieces.Append(text.data() + at, size);
                ASSERT_TRUE(appended);
                at += size;
            }
            ASSERT_TRUE(pieces.Finish(st.st_mtime));
            ASSERT_TRUE(pieces.IsPrepared());
            EXPECT_EQ(pieces.GetFileName(), whole.GetFileName());
            EXPECT_EQ(pieces.GetUncomprSize(), whole.GetUncomprSize());
            EXPECT_EQ(pieces.GetComprSize(), whole.GetComprSize());
            EXPECT_EQ(pieces.GetCrc(), whole.GetCrc());
            CZipPreparedFile again;
            ASSERT_TRUE(again.Prepare(W(listing), level, false));
            const fs::path fromFile = m_dir / "file.zip";
            const fs::path fromPieces = m_dir / "pieces.zip";
            for (auto [path, file] : {std::pair{fromFile, &again}, std::pair{fromPieces, &pieces}}) {
                CZipArchive zip;
                zip.Open(W(path), CZipArchive::zipCreate);
                zip.SetPassword(qe::WideFromUtf8(password));
                ASSERT_TRUE(zip.AddPrepared(std::move(*file)));
                zip.Close();
            }
            ExpectSameArchive(Read(fromFile), Read(fromPieces), password);
        }
    }
    // Out of order or after a failure, nothing is prepared.
    CZipPreparedFile file;
    EXPECT_FALSE(file.Append("x", 1));
    EXPECT_FALSE(file.Append("x", 1, CZipPreparedFile::PieceCrc("x", 1)));
    EXPECT_FALSE(file.Finish(st.st_mtime));
    EXPECT_FALSE(file.IsPrepared());
    EXPECT_FALSE(file.Begin(L"", 5, false));
    EXPECT_FALSE(file.Append("x", 1));
    EXPECT_FALSE(file.Finish(st.st_mtime));
    EXPECT_FALSE(file.IsPrepared());
    EXPECT_FALSE(file.GetLastError().empty());
    ASSERT_TRUE(file.Begin(W(listing), 5, false));
    ASSERT_TRUE(file.Finish(st.st_mtime));
    EXPECT_FALSE(file.Append("x", 1));
    EXPECT_FALSE(file.IsPrepared());
}

// What cannot be prepared is refused with a reason, and what was not prepared, or is named twice, is not added.
TEST_F(ZipArchiveTest, PreparingRefusesWhatAddNewFileRefuses)
{
    const fs::path fifo = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {m_dir / "missing.sym", m_dir, fifo}) {
        CZipPreparedFile file;
        EXPECT_FALSE(file.Prepare(W(path), 5, false)) << path;
        EXPECT_FALSE(file.IsPrepared());
        EXPECT_FALSE(file.GetLastError().empty()) << path;
    }
    const fs::path symbols = m_dir / "prog.sym";
    Write(symbols, "symbols");
    CZipArchive zip;
    zip.Open(W(m_dir / "out.zip"), CZipArchive::zipCreate);
    CZipPreparedFile unprepared;
    EXPECT_FALSE(zip.AddPrepared(std::move(unprepared)));
    CZipPreparedFile file;
    ASSERT_TRUE(file.Prepare(W(symbols), 5, false));
    ASSERT_TRUE(zip.AddNewFile(W(symbols), 5, false));
    EXPECT_FALSE(zip.AddPrepared(std::move(file)));
    EXPECT_EQ(zip.GetCount(), 1);
    zip.Close();
}

// An entry dated long before it is added (a file not changed for years, a header's own time) reads back with the
// right password, in Info-ZIP and here: the encryption header's check byte follows the entry's time.
TEST_F(ZipArchiveTest, EntriesOfAnyAgeReadBackWithThePassword)
{
    const fs::path old = m_dir / "old.sym";
    Write(old, kProject);
    const std::time_t years = std::time(nullptr) - 5 * 365 * 86400 - 4321;
    const timespec times[2] = {{years, 0}, {years, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    const fs::path file = m_dir / "aged.zip";
    {
        CZipArchive zip;
        zip.Open(W(file), CZipArchive::zipCreate);
        ASSERT_TRUE(zip.SetPassword(L"pw"));
        ASSERT_TRUE(zip.AddNewFile(W(old), 5, false));
        ASSERT_TRUE(zip.AddNewFileAs(W(old), L"as.sym", 0));
        CZipPreparedFile prepared;
        ASSERT_TRUE(prepared.Prepare(W(old), 9, true));
        ASSERT_TRUE(zip.AddPrepared(std::move(prepared)));
        CZipFileHeader header(L"header.txt");
        header.SetTime(years);
        ASSERT_TRUE(zip.OpenNewFile(header, 6));
        ASSERT_TRUE(zip.WriteNewFile(kProject.data(), unsigned(kProject.size())));
        ASSERT_TRUE(zip.CloseNewFile());
        zip.Close();
    }
    std::string out;
    EXPECT_EQ(Run("unzip -P pw -t '" + file.string() + "'", &out), 0) << out;
    CZipArchive zip;
    zip.SetPassword(L"pw");
    zip.Open(W(file), CZipArchive::zipOpenReadOnly);
    ASSERT_EQ(zip.GetCount(), 4);
    for (int i = 0; i < zip.GetCount(); ++i) {
        CZipFileHeader header;
        ASSERT_TRUE(zip.GetFileInfo(header, i));
        EXPECT_LE(std::abs(double(header.GetTime() - years)), 2.0) << i;
        std::vector<uint8_t> data;
        ASSERT_TRUE(zip.ReadWholeFile(i, data)) << i << ": " << qe::Utf8FromWide(zip.GetLastError());
        EXPECT_TRUE(std::string(data.begin(), data.end()) == kProject) << i;
    }
}
