// The device file transfer plug-in as an outside caller uses it: loaded by the framework's extension manager as
// "QeRemoteFiles.dll", its exports called by name with Variants, the device the automation object of a device
// link connected to the simulated target's daemon (its own process, with a file area in the test's folder).
// What reached the target is read from the daemon's log and its file area.
#include <dirent.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "QeShell/core/ExtensionMng.h"
#include "QeShell/core/FrameworkAppCore.h"
#include "QeTargets/DeviceMng.h"
#include "QeTest/RunCommand.h"
#include "QeTest/SimTargetDaemon.h"
#include "QeTest/TempFolder.h"
#include "os/Dispatch.h"
#include "os/Library.h"
#include "os/Utf8.h"

using qe::Variant;

namespace {

// An automation object without the request interface (as a broker proxy of a device is).
class PlainObject : public qe::DispatchImpl<PlainObject> {
public:
    PlainObject() : DispatchImpl(std::span<const Member>()) {}
};

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, as the bytes the file system holds.
std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

class RemoteFiles : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Area());
        ASSERT_TRUE(daemon.Start());
        ASSERT_TRUE(link.Open(daemon.CommString())) << qe::Utf8FromWide(link.GetOpenError());
        device = qe::RefPtr<qe::IDispatch>::Adopt(link.GetDeviceLinkDispatch());
        ASSERT_TRUE(device);
        ASSERT_TRUE(extensions.LoadExtension(L"QeRemoteFiles.dll"));
        ASSERT_EQ(daemon.Control("clearlog"), "ok");
    }
    std::filesystem::path Area() const { return folder.path() / "area"; }
    Variant Device() const { return Variant::FromDispatch(device.Get()); }
    // One export by the name a caller uses; the answer, empty when the call did not happen.
    Variant Call(const wchar_t* member, std::vector<Variant> args)
    {
        Variant result;
        if (!extensions.CallFunction(std::wstring(L"QeRemoteFiles.") + member, &result, args))
            return Variant();
        return result;
    }
    // The file requests the target saw since the last look.
    std::vector<std::string> FileLog()
    {
        std::vector<std::string> lines;
        const std::string text = daemon.Control("log");
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (text.compare(start, 5, "file ") == 0)
                lines.push_back(text.substr(start, end - start));
        daemon.Control("clearlog");
        return lines;
    }

    TempFolder folder;
    SimTargetDaemon daemon{folder.path(), QE_SIMULATOR_IMAGE, {"--files", (folder.path() / "area").string()}};
    CDeviceMng link{false};
    qe::RefPtr<qe::IDispatch> device;
    qe::shell::CQeFrameworkAppCore app;
    qe::shell::CExtensionMng extensions{app};
};

} // namespace

TEST_F(RemoteFiles, CopiesCreatesAndDeletesThroughTheExportsByName)
{
    std::string content(780, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 37 + 11);
    folder.Write("local/belt.bin", content);

    EXPECT_EQ(Call(L"ZorbCreateDirectory", {Device(), Variant(L"logs")}), Variant(true));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file d"}));
    EXPECT_TRUE(std::filesystem::is_directory(Area() / "logs"));

    const std::wstring local = qe::WideFromPath(folder.path() / "local/belt.bin");
    EXPECT_EQ(Call(L"ZorbCopyFileToDevice", {Device(), Variant(local), Variant(L"logs/belt.bin")}), Variant(true));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file W 390", "file W 390", "file C"}));
    int status = -1;
    RunCommand("cmp '" + (folder.path() / "local/belt.bin").string() + "' '" + (Area() / "logs/belt.bin").string() + "'",
               status);
    EXPECT_EQ(status, 0) << "the file in the target's area differs";

    const std::wstring back = qe::WideFromPath(folder.path() / "back.bin");
    EXPECT_EQ(Call(L"ZorbCopyFileFromDevice", {Device(), Variant(L"logs/belt.bin"), Variant(back)}), Variant(true));
    EXPECT_EQ(Read(folder.path() / "back.bin"), content);
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file O", "file R 390", "file R 390", "file R", "file C"}));

    // A file the target does not have: the open fails and the local file is not touched.
    EXPECT_EQ(Call(L"ZorbCopyFileFromDevice", {Device(), Variant(L"logs/none.bin"), Variant(back)}), Variant(false));
    EXPECT_EQ(Read(folder.path() / "back.bin"), content);
    FileLog();

    EXPECT_EQ(Call(L"ZorbDeleteFile", {Device(), Variant(L"logs/belt.bin")}), Variant(true));
    EXPECT_EQ(FileLog(), (std::vector<std::string>{"file D"}));
    EXPECT_FALSE(std::filesystem::exists(Area() / "logs/belt.bin"));
}

TEST_F(RemoteFiles, ArgumentsOfTheWrongKindAnswerFalseWithoutARequest)
{
    folder.Write("local.bin", "abc");
    const Variant local(qe::WideFromPath(folder.path() / "local.bin"));
    const Variant path(L"x.bin");
    auto plain = qe::MakeRef<PlainObject>();
    const struct {
        const char* why;
        const wchar_t* member;
        std::vector<Variant> args;
    } cases[] = {
        {"the device as a text", L"ZorbCopyFileToDevice", {Variant(L"device"), local, path}},
        {"the device as a number", L"ZorbCreateDirectory", {Variant(std::int32_t(3)), path}},
        {"a null device object", L"ZorbDeleteFile", {Variant::FromDispatch(nullptr), path}},
        {"an object without the request interface", L"ZorbCopyFileToDevice",
         {Variant::FromDispatch(plain.Get()), local, path}},
        {"an object without the request interface", L"ZorbCreateDirectory", {Variant::FromDispatch(plain.Get()), path}},
        {"the device path as a number", L"ZorbCreateDirectory", {Device(), Variant(std::int32_t(7))}},
        {"the device path empty", L"ZorbDeleteFile", {Device(), Variant::Missing()}},
        {"the local path as a boolean", L"ZorbCopyFileToDevice", {Device(), Variant(true), path}},
        {"the device path as a boolean", L"ZorbCopyFileToDevice", {Device(), local, Variant(false)}},
        {"the local path as a number", L"ZorbCopyFileFromDevice", {Device(), path, Variant(std::int32_t(1))}},
        {"the device path missing", L"ZorbCopyFileFromDevice",
         {Device(), Variant::Missing(), Variant(L"/tmp/qe-unused")}},
        // Code page 1252 has no Greek: the name is refused, not sent with "?" in its place.
        {"a device path 1252 cannot hold", L"ZorbCopyFileToDevice", {Device(), local, Variant(L"\u03a9mega.bin")}},
        {"a device path 1252 cannot hold", L"ZorbCreateDirectory", {Device(), Variant(L"\u4e2d")}},
        {"a device path of 256 bytes", L"ZorbCreateDirectory", {Device(), Variant(std::wstring(256, L'd'))}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.member, c.args), Variant(false)) << c.why;
        EXPECT_EQ(FileLog(), std::vector<std::string>()) << c.why;
    }
    EXPECT_TRUE(Entries(Area()).empty());
}

TEST_F(RemoteFiles, ANameOutsideAsciiArrivesInCodePage1252)
{
    folder.Write("local.txt", "Förderband");
    const std::wstring name = L"Gr\u00f6\u00dfe_\u00e9t\u00e9_\u20ac.txt"; // "Größe_été_€.txt"
    ASSERT_EQ(Call(L"ZorbCopyFileToDevice",
                   {Device(), Variant(qe::WideFromPath(folder.path() / "local.txt")), Variant(name)}),
              Variant(true));
    int status = -1;
    const std::string expected =
        RunCommand("printf '%s' '" + qe::Utf8FromWide(name) + "' | iconv -f UTF-8 -t CP1252", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Entries(Area()), std::vector<std::string>{expected});
    EXPECT_EQ(Read(Area() / expected), "Förderband");
}

TEST_F(RemoteFiles, InitAnswersMinusOne)
{
    auto library = qe::Library::Load(L"QeRemoteFiles.dll");
    ASSERT_TRUE(library);
    auto init = reinterpret_cast<int (*)(void*)>(library->GetProcAddress("Init"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr), -1);
    for (const char* name : {"ZorbCopyFileFromDevice", "ZorbCopyFileToDevice", "ZorbCreateDirectory", "ZorbDeleteFile"})
        EXPECT_NE(library->GetProcAddress(name), nullptr) << name;
}
