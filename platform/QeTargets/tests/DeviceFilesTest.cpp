// The target's file area through the link's device object (IDeviceRequest, channel 3), in process and against
// the daemon: copies in blocks of 390 bytes, paths confined to the area, answers within the caller's buffer,
// failures in the middle of a file, handles closed with their connection.
#include <dirent.h>

#include <cstdlib>

#include "QeTargets/DeviceFiles.h"
#include "QeTargets/DeviceRequest.h"
#include "SimTargetFixture.h"
#include "os/Dispatch.h"

using namespace qe::targets;

namespace {

// Called from a member initialiser of the fixture, so the folder exists before the target that
// serves it is constructed.
std::string MakeArea(const TempFolder& folder)
{
    std::filesystem::create_directories(folder.path() / "area");
    return (folder.path() / "area").string();
}

// Carries the same folder as the fixture's --files argument, in the form of simulator options, so
// that both name one area.
qe::sim::SimOptions AreaOptions(const std::string& area)
{
    qe::sim::SimOptions options;
    options.fileFolder = area;
    return options;
}

// cmp -s exits with 0 only for identical bytes, so a missing file counts as different too. The
// quotes keep a path with spaces in one piece.
bool Same(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return std::system(("cmp -s '" + a.string() + "' '" + b.string() + "'").c_str()) == 0;
}

// Descriptors of a process open on a file, as the kernel lists them.
int OpenDescriptors(pid_t pid, const std::filesystem::path& file)
{
    // Each entry in this folder is a symbolic link to what the descriptor has open. The kernel
    // gives resolved paths, so the file passed in must be canonical or nothing matches. If the
    // process is gone, opendir fails and the count stays 0.
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    int count = 0;
    while (dir) {
        dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        // A descriptor may close between readdir and read_symlink, and "." and ".." are no links.
        // With the error code these give an empty path, which does not match, instead of an
        // exception.
        std::error_code ec;
        if (std::filesystem::read_symlink(fds / entry->d_name, ec) == file)
            ++count;
    }
    if (dir)
        ::closedir(dir);
    return count;
}

// Runs each test over both transports with a real folder as the target's area. SetUp opens the
// link and takes the device object from it; the tests then use the copy functions, or Raw for
// requests that those functions would not send, and check the outcome on disk and in the target's
// log.
class DeviceFiles : public testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.Started());
        ASSERT_TRUE(link.Open(target.CommString())) << qe::Utf8FromWide(link.GetOpenError());
        dispatch = qe::RefPtr<IDispatch>::Adopt(link.GetDeviceLinkDispatch());
        ASSERT_TRUE(dispatch);
        device = dispatch.Query<IDeviceRequest>(kIID_IDeviceRequest);
        ASSERT_TRUE(device);
        // Drops whatever opening the link has logged, so the first FileLog of a test starts empty.
        ASSERT_EQ(target.Control("clearlog"), "ok");
    }
    // The file requests the target saw since the last call.
    std::vector<std::string> FileLog()
    {
        std::vector<std::string> lines;
        std::string text = target.Control("log");
        // Takes only lines ended by a newline and returns them without it; other kinds of log
        // entries are skipped.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (text.compare(start, 5, "file ") == 0)
                lines.push_back(text.substr(start, end - start));
        // Clearing here lets each expectation list just the requests of the step before it, and
        // makes a bare FileLog() call a reset.
        target.Control("clearlog");
        return lines;
    }
    // A raw request; the answer's length, or -1 when the request failed.
    long Raw(const std::vector<unsigned char>& request, unsigned long capacity,
             std::vector<unsigned char>* answer = nullptr)
    {
        // The 16 bytes behind the stated capacity are guards: the callee is told only the
        // capacity, so a changed 0xEE there shows that the answer ran over.
        std::vector<unsigned char> buffer(capacity + 16, 0xEE);
        // Goes in as the room available and comes back as the size of the answer.
        unsigned long length = capacity;
        if (qe::Failed(device->Request(kDeviceFileChannel, request.data(), static_cast<unsigned long>(request.size()),
                                       buffer.data(), &length)))
            return -1;
        for (std::size_t i = capacity; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
        if (answer)
            answer->assign(buffer.begin(), buffer.begin() + long(length));
        return long(length);
    }
    // Builds an open request: 0x40, 'O', the mode with its low byte first, the path and a closing
    // zero. Mode 5 with path "a" gives 40 4F 05 00 61 00.
    static std::vector<unsigned char> OpenRequest(std::uint16_t mode, const std::string& path)
    {
        std::string bytes{'\x40', 'O', char(mode & 0xFF), char(mode >> 8)};
        bytes += path;
        bytes += '\0';
        return {bytes.begin(), bytes.end()};
    }
    static std::uint32_t U32(const std::vector<unsigned char>& b)
    {
        // Low byte first. The cast on the top byte matters because a value from 0x80 up, shifted
        // by 24 as an int, would reach the sign bit. A short answer gives 0, which is not the
        // failed-open value 0xFFFFFFFF, so callers check the length as well.
        return b.size() < 4 ? 0 : b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    }
    std::filesystem::path Area() const { return folder.path() / "area"; }

    // The order of these members counts: the area needs the folder, and the target needs both.
    // Destruction runs backwards, so the interface pointers are released before the link, the link
    // before the target, and the folder goes last.
    TempFolder folder;
    std::string area = MakeArea(folder);
    SimTarget target{GetParam(), folder, {"--files", area}, AreaOptions(area)};
    CDeviceMng link{false};
    qe::RefPtr<IDispatch> dispatch;
    qe::RefPtr<IDeviceRequest> device;
};

TEST_P(DeviceFiles, CopiesGoIn390ByteBlocksAndComeBackIdentical)
{
    // 780 is exactly two blocks of 390, so no short block marks the end of the file and a download
    // needs one more read to find it.
    std::string content(780, ' ');
    // The pattern repeats only every 256 bytes, and 390 is no multiple of that, so swapped or
    // repeated blocks would show in the comparison.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    folder.Write("local/full.bin", content);
    folder.Write("local/empty.bin", "");
    ASSERT_TRUE(CreateDeviceDirectory(*device, "logs"));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file d"}));

    ASSERT_TRUE(CopyFileToDevice(*device, folder.path() / "local/full.bin", "logs/full.bin"));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file W 390", "file W 390", "file C"}));
    EXPECT_TRUE(Same(folder.path() / "local/full.bin", Area() / "logs/full.bin"));
    ASSERT_TRUE(CopyFileFromDevice(*device, "logs/full.bin", folder.path() / "back.bin"));
    EXPECT_TRUE(Same(folder.path() / "local/full.bin", folder.path() / "back.bin"));
    // The third read finds nothing left, is logged without a count and ends the copy.
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file R 390", "file R 390", "file R", "file C"}));

    ASSERT_TRUE(CopyFileToDevice(*device, folder.path() / "local/empty.bin", "empty.bin"));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file C"}));
    // The old content shows that copying an empty file still replaces the local one, although no
    // data block ever arrives.
    folder.Write("back-empty.bin", "old");
    ASSERT_TRUE(CopyFileFromDevice(*device, "empty.bin", folder.path() / "back-empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "back-empty.bin"), 0u);

    ASSERT_TRUE(DeleteDeviceFile(*device, "logs/full.bin"));
    EXPECT_FALSE(std::filesystem::exists(Area() / "logs/full.bin"));
    EXPECT_FALSE(DeleteDeviceFile(*device, "logs/full.bin")) << "already gone";
    EXPECT_FALSE(CopyFileFromDevice(*device, "missing.bin", folder.path() / "missing.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing.bin"));
}

TEST_P(DeviceFiles, AFailureInTheMiddleOfAFileFailsTheCopyAndKeepsTheLocalFile)
{
    std::string content(1000, 'x');
    folder.Write("local.bin", content);
    folder.Write("area/data.bin", content);
    folder.Write("copy.bin", "previous");

    // The first read covers bytes 0 to 389 and passes; the second would cover 390 to 779, reaches
    // offset 500 and fails. The local copy is built in a .part file, which must be gone
    // afterwards, and the handle is closed in spite of the failure.
    ASSERT_EQ(target.Control("fault fail-file * 1 500"), "ok");
    EXPECT_FALSE(CopyFileFromDevice(*device, "data.bin", folder.path() / "copy.bin"));
    EXPECT_EQ(folder.Read("copy.bin"), "previous");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "copy.bin.part"));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file R 390", "file R", "file C"}));

    // The first write ends exactly at 390 and passes, the second starts there and fails. The log
    // shows both because it records requests, not results. An upload goes straight into the
    // target's file, so the first 390 bytes remain there.
    ASSERT_EQ(target.Control("fault fail-file * 1 390"), "ok");
    EXPECT_FALSE(CopyFileToDevice(*device, folder.path() / "local.bin", "up.bin"));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file W 390", "file W 390", "file C"}));
    EXPECT_EQ(std::filesystem::file_size(Area() / "up.bin"), 390u);

    // The fault is used up: the same copies now succeed.
    EXPECT_TRUE(CopyFileFromDevice(*device, "data.bin", folder.path() / "copy.bin"));
    EXPECT_EQ(folder.Read("copy.bin"), content);
    EXPECT_TRUE(CopyFileToDevice(*device, folder.path() / "local.bin", "up.bin"));
}

TEST_P(DeviceFiles, PathsStayInsideTheAreaAndBelow256Bytes)
{
    folder.Write("outside.txt", "secret");
    // A folder link and a file link that lead out of the area, so a check of the path's text alone
    // would let them pass. The relative link in.txt below stays inside and must keep working.
    std::filesystem::create_symlink(folder.path(), Area() / "up");
    std::filesystem::create_symlink(folder.path() / "outside.txt", Area() / "out.txt");
    std::filesystem::create_directories(Area() / "inner");
    folder.Write("area/inner/ok.txt", "inside");
    std::filesystem::create_symlink("inner/ok.txt", Area() / "in.txt");
    // 2 + 253 = 255 bytes, the longest path allowed. The folder part keeps the file name itself at
    // 253, within the usual limit of 255 bytes for one name.
    const std::string longest = "d/" + std::string(kMaxDevicePathBytes - 2, 'n');
    ASSERT_EQ(longest.size(), 255u);
    std::filesystem::create_directories(Area() / "d");

    struct Case {
        std::string path;
        bool inside;
    };
    const Case cases[] = {
        {"../x", false},
        {"/etc/passwd", false},
        {"up/outside.txt", false},
        {"out.txt", false},
        {"inner/../../outside.txt", false},
        {std::string(256, 'a'), false},
        {"in.txt", true},
        {"inner/ok.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        std::vector<unsigned char> answer;
        const long length = Raw(OpenRequest(5, c.path), 4, &answer);
        // An open can be refused in two ways: the request itself fails and Raw gives -1, or it is
        // answered with 0xFFFFFFFF in place of a handle. Both count as not opened.
        const bool opened = length == 4 && U32(answer) != 0xFFFFFFFFu;
        EXPECT_EQ(opened, c.inside);
        if (opened) {
            EXPECT_EQ(Raw({0x40, 'C', answer[0], answer[1], answer[2], answer[3]}, 4), 4);
        }
        EXPECT_EQ(CopyFileFromDevice(*device, c.path, folder.path() / "got.txt"), c.inside);
        if (!c.inside) {
            // The same paths once more with another open mode, since the confinement must not
            // depend on the mode.
            EXPECT_EQ(Raw(OpenRequest(0x11, c.path), 4, &answer) == 4 && U32(answer) != 0xFFFFFFFFu, false);
        }
    }
    // "up/new" does not exist yet, so the check has to follow the link in its parent folder; the
    // expectation after the loop makes sure that nothing was created outside.
    for (const std::string path : {"../x", "/etc/passwd", "up/outside.txt", "inner/../../outside.txt", "up/new"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(DeleteDeviceFile(*device, path));
        EXPECT_FALSE(CreateDeviceDirectory(*device, path));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "new"));
    // Deleting a link that points out of the area removes the link, not what it points at.
    EXPECT_TRUE(DeleteDeviceFile(*device, "out.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(Area() / "out.txt"));
    EXPECT_EQ(folder.Read("outside.txt"), "secret");

    // 255 bytes go; 256 are refused before any request is sent.
    folder.Write("small.txt", "abc");
    FileLog();
    EXPECT_TRUE(CopyFileToDevice(*device, folder.path() / "small.txt", longest));
    EXPECT_EQ(folder.Read("area/" + longest), "abc");
    FileLog();
    const std::string tooLong = longest + "n";
    EXPECT_FALSE(CopyFileToDevice(*device, folder.path() / "small.txt", tooLong));
    EXPECT_FALSE(CopyFileFromDevice(*device, tooLong, folder.path() / "x"));
    EXPECT_FALSE(DeleteDeviceFile(*device, tooLong));
    EXPECT_FALSE(CreateDeviceDirectory(*device, tooLong));
    EXPECT_TRUE(FileLog().empty());
}

TEST_P(DeviceFiles, AnswersStayWithinTheBufferAndMalformedRequestsFail)
{
    folder.Write("area/data.bin", std::string(1000, 'q'));
    std::vector<unsigned char> answer;
    ASSERT_EQ(Raw(OpenRequest(5, "data.bin"), 4, &answer), 4);
    const std::uint32_t handle = U32(answer);
    // Inserts the handle after the first two bytes, low byte first. The read {40 'R' 86 01 00 00}
    // becomes 40 'R', four handle bytes, then the count 0x186 = 390. The request is taken by
    // value, so each call starts from an unpatched one.
    const auto h = [&](std::vector<unsigned char> r) {
        for (int i = 0; i < 4; ++i)
            r.insert(r.begin() + 2 + i, static_cast<unsigned char>(handle >> (8 * i)));
        return r;
    };
    // Reads move on through the file: 10 + 390 + 390 = 790 of its 1000 bytes, so none of these
    // three is cut short by the end of the file.
    EXPECT_EQ(Raw(h({0x40, 'R', 0x86, 0x01, 0, 0}), 10, &answer), 10) << "390 asked, 10 given";
    EXPECT_EQ(Raw(h({0x40, 'R', 0x86, 0x01, 0, 0}), 390), 390);
    EXPECT_EQ(Raw(h({0x40, 'R', 0xFF, 0xFF, 0xFF, 0xFF}), 390), 390) << "a huge count is cut to the buffer";
    EXPECT_EQ(Raw(OpenRequest(5, "data.bin"), 2), -1) << "no room for the handle";
    // An unknown mode is a well-formed request: it is answered, with the failed-open value, while
    // the malformed ones below fail as requests.
    EXPECT_EQ(Raw(OpenRequest(7, "data.bin"), 4, &answer), 4);
    EXPECT_EQ(U32(answer), 0xFFFFFFFFu) << "unknown mode";

    struct Case {
        const char* why;
        std::vector<unsigned char> request;
    };
    const Case bad[] = {
        {"no code", {0x41, 'O'}},
        {"unknown letter", {0x40, 'Z', 0, 0}},
        {"open without terminator", {0x40, 'O', 5, 0, 'a'}},
        {"open with an inner zero", {0x40, 'O', 5, 0, 'a', 0, 'b', 0}},
        {"empty path", {0x40, 'O', 5, 0, 0}},
        {"read of an unknown handle", {0x40, 'R', 9, 9, 9, 9, 0x86, 0x01, 0, 0}},
        {"short read", {0x40, 'R', 1}},
        {"close of an unknown handle", {0x40, 'C', 9, 9, 9, 9}},
        {"write of an unknown handle", {0x40, 'W', 9, 9, 9, 9, 'x'}},
    };
    for (const Case& c : bad)
        EXPECT_EQ(Raw(c.request, 4), -1) << c.why;
    // Sent without Raw, which is tied to the file channel.
    unsigned long length = 4;
    unsigned char buffer[4];
    const unsigned char close[] = {0x40, 'C', 0, 0, 0, 0};
    EXPECT_TRUE(qe::Failed(device->Request(4, close, sizeof close, buffer, &length))) << "another channel";
    // This handle must go before the count below: if it stayed open, the loop would meet the limit
    // at its 32nd open. For the same reason the open that had no room for its handle must not have
    // left one behind.
    EXPECT_EQ(Raw(h({0x40, 'C'}), 4), 4);

    // 32 handles open at once on a connection; the next open fails until one is closed.
    std::vector<unsigned char> last;
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(Raw(OpenRequest(5, "data.bin"), 4, &last), 4);
        ASSERT_NE(U32(last), 0xFFFFFFFFu) << i;
    }
    ASSERT_EQ(Raw(OpenRequest(5, "data.bin"), 4, &answer), 4);
    EXPECT_EQ(U32(answer), 0xFFFFFFFFu);
    EXPECT_EQ(Raw({0x40, 'C', last[0], last[1], last[2], last[3]}, 4), 4);
    ASSERT_EQ(Raw(OpenRequest(5, "data.bin"), 4, &answer), 4);
    EXPECT_NE(U32(answer), 0xFFFFFFFFu);
}

TEST_P(DeviceFiles, HandlesCloseWithTheirConnectionAndTheObjectOutlivesTheLink)
{
    folder.Write("area/data.bin", "abc");
    // Over the loop transport the target runs inside the test process, so its descriptors are
    // looked up there.
    const pid_t server = target.Daemon() ? target.Daemon()->Pid() : ::getpid();
    const std::filesystem::path file = std::filesystem::canonical(Area() / "data.bin");
    std::vector<unsigned char> answer;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Raw(OpenRequest(5, "data.bin"), 4, &answer), 4);
    EXPECT_EQ(OpenDescriptors(server, file), 3);
    link.Close();
    // The daemon notices the closed connection at its next poll.
    for (int i = 0; i < 200 && OpenDescriptors(server, file) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(OpenDescriptors(server, file), 0) << "the files closed with their connection";
    EXPECT_EQ(Raw(OpenRequest(5, "data.bin"), 4), -1) << "no link";

    // The device object stays valid after its link is gone; its requests fail.
    auto gone = std::make_unique<CDeviceMng>(false);
    ASSERT_TRUE(gone->Open(target.CommString()));
    // The temporary dispatch pointer is released at the end of this statement, so after the reset
    // below this is the only reference the test still holds on that object.
    qe::RefPtr<IDeviceRequest> orphan =
        qe::RefPtr<IDispatch>::Adopt(gone->GetDeviceLinkDispatch()).Query<IDeviceRequest>(kIID_IDeviceRequest);
    ASSERT_TRUE(orphan);
    gone.reset();
    unsigned long length = 4;
    unsigned char buffer[4];
    const auto request = OpenRequest(5, "data.bin");
    EXPECT_TRUE(qe::Failed(orphan->Request(kDeviceFileChannel, request.data(), request.size(), buffer, &length)));
    // A failed request reports an empty answer, so a caller that looks only at the length takes
    // nothing from the buffer.
    EXPECT_EQ(length, 0ul);
}

INSTANTIATE_TEST_SUITE_P(Both, DeviceFiles, testing::Values(Transport::Loop, Transport::Unix), TransportName);

} // namespace
