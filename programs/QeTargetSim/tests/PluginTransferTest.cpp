// Downloads and uploads through the plug-in's protocol object against the simulated target, in this
// process and as a daemon, in both byte orders; a daemon killed during a download.
#include "PluginSupport.h"

#include <chrono>
#include <csignal>
#include <thread>

using namespace plugintest;

namespace {

struct Setup {
    Transport transport;
    bool bigEndian;
};

std::string SetupName(const testing::TestParamInfo<Setup>& info)
{
    return std::string(info.param.transport == Transport::Loop ? "Loop" : "Unix") +
           (info.param.bigEndian ? "Big" : "Little");
}

std::string Content(std::size_t size, char seed)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char(seed + (i * 13) % 61);
    return text;
}

class PluginTransfers : public testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(Image())));
        ASSERT_TRUE(target.Start());
    }
    void TearDown() override { comm.Close(); }
    const wchar_t* Protocol() const { return GetParam().bigEndian ? L"SIMPLC_BE" : L"SIMPLC"; }
    bool Connect()
    {
        if (!comm.Connect(target.CommString(), Protocol(), L"PLCX", nullptr, false))
            return false;
        comm.GetTargetComm()->SetCommandTiming(2000, 1);
        return true;
    }
    std::filesystem::path P(const std::string& name) const { return dir.path() / name; }
    std::wstring W(const std::string& name) const { return dir(name); }
    // Downloads a code file and has the target take it.
    void Download(const std::string& name)
    {
        CPlcFile file(W(name).c_str());
        ASSERT_TRUE(comm.PrepareDownload(&file)) << comm.GetErrCode();
        ASSERT_TRUE(comm.DownloadFile(file)) << comm.GetErrCode();
        ASSERT_TRUE(comm.Reset()) << "the target takes the program";
    }

    TempFolder dir;
    CImgFile image;
    // Every answer held back a little, so that a download of a megabyte takes long enough to be interrupted.
    Target target{GetParam().transport, dir.path(), GetParam().bigEndian,
                  GetParam().transport == Transport::Unix ? std::vector<std::string>{"--delay", "1"}
                                                          : std::vector<std::string>{}};
    TestPrjManager manager{kConfigFolder};
    CCommManager& comm = *manager.GetComm();
};

TEST_P(PluginTransfers, CodeSourcesAndDebugSymbolsComeBackByteIdentical)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(comm.GetTargetComm()->IsBigEndian(), GetParam().bigEndian);

    // The identity check reads the target's own texts.
    commtest::RecordingUser user;
    EXPECT_TRUE(comm.VerifyTargetIdentity(L"PLCX", L"CPUX", L"SIMX", false, &user));
    EXPECT_TRUE(user.boxes.empty());
    user.interactive = false;
    EXPECT_TRUE(comm.VerifyTargetIdentity(L"OTHER", L"CPUX", L"SIMX", false, &user));
    EXPECT_NE(user.printed.find(L"PLCX"), std::wstring::npos) << qe::Utf8FromWide(user.printed);

    // Code: what lies in the target's code area after the download is the file's stream in its byte order.
    const _TARGETADDRS_EX info = image.GetTargetInfo();
    ASSERT_TRUE(commtest::MakeCodeFile(W("app.cod"), info, 20000, {}, 0xC0DE0042));
    Download("app.cod");
    std::uint32_t codeId = 0;
    ASSERT_TRUE(comm.GetCodeId(codeId));
    EXPECT_EQ(codeId, 0xC0DE0042u);
    CPlcFile file(W("app.cod").c_str());
    ASSERT_TRUE(file.OpenForRead());
    std::vector<unsigned char> stream, back;
    if (GetParam().bigEndian)
        file.GetBigEndianData(stream);
    else
        file.GetLittleEndianData(stream);
    ASSERT_GT(stream.size(), 20000u);
    back.resize(stream.size());
    ASSERT_TRUE(comm.ReadMemory(back.data(), info.t.addrCode, back.size())) << comm.GetErrCode();
    dir.Write("stream.bin", std::string(stream.begin(), stream.end()));
    dir.Write("back.bin", std::string(back.begin(), back.end()));
    EXPECT_TRUE(Same(P("stream.bin"), P("back.bin")));

    // Source and debug-symbol packages, direct and buffered.
    dir.Write("src.content", Content(9000, 'a'));
    CPlcTargetSourceFile source(W("a.tsc").c_str());
    source.SetSourceId(0x1234);
    ASSERT_TRUE(source.WriteFile(W("src.content").c_str()));
    dir.Write("sym.content", Content(5000, 'A'));
    CPlcTargetDebugSymbolsFile symbols(0xC0DE0042, W("sym.content"));
    ASSERT_TRUE(symbols.Save(W("a.tds").c_str()));
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "direct");
        ASSERT_TRUE(commtest::SourceRoundTrip(comm, source, W("back.tsc")));
        EXPECT_TRUE(Same(P("a.tsc"), P("back.tsc")));
        ASSERT_TRUE(commtest::DebugSymbolsRoundTrip(comm, symbols, buffered, W("back.tds")));
        EXPECT_TRUE(Same(P("a.tds"), P("back.tds")));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, PluginTransfers,
                         testing::Values(Setup{Transport::Loop, false}, Setup{Transport::Loop, true},
                                         Setup{Transport::Unix, false}, Setup{Transport::Unix, true}),
                         SetupName);

// The daemon killed while the code goes down: the download fails within the time-out, and the restarted
// target on the same state folder still runs the program committed before.
class KilledDaemon : public PluginTransfers {};

TEST_P(KilledDaemon, DownloadFailsInTimeAndTheRestartedTargetKeepsThePreviousProgram)
{
    const _TARGETADDRS_EX info = image.GetTargetInfo();
    ASSERT_TRUE(commtest::MakeCodeFile(W("first.cod"), info, 4000, {}, 0xC0DE0001));
    ASSERT_TRUE(commtest::MakeCodeFile(W("big.cod"), info, 1 << 20, {}, 0xC0DE0002));
    ASSERT_TRUE(commtest::MakeCodeFile(W("second.cod"), info, 6000, {}, 0xC0DE0003));
    ASSERT_TRUE(Connect());
    Download("first.cod");
    comm.Disconnect();

    ASSERT_TRUE(Connect());
    CPlcFile big(W("big.cod").c_str());
    ASSERT_TRUE(comm.PrepareDownload(&big)) << comm.GetErrCode();
    const pid_t pid = target.Daemon()->Pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool downloaded = comm.DownloadFile(big);
    const auto took = std::chrono::steady_clock::now() - start;
    killer.join();
    EXPECT_FALSE(downloaded);
    const int error = comm.GetErrCode();
    EXPECT_TRUE(error == 8199 || error == 8193) << error;
    EXPECT_LT(took, std::chrono::seconds(5));
    comm.Close();

    target.Daemon()->Kill(SIGKILL); // reaps it
    ASSERT_TRUE(target.Daemon()->Start());
    ASSERT_TRUE(Connect());
    std::uint32_t codeId = 0;
    ASSERT_TRUE(comm.GetCodeId(codeId));
    EXPECT_EQ(codeId, 0xC0DE0001u);
    Download("second.cod");
    ASSERT_TRUE(comm.GetCodeId(codeId));
    EXPECT_EQ(codeId, 0xC0DE0003u);
}

INSTANTIATE_TEST_SUITE_P(Daemon, KilledDaemon,
                         testing::Values(Setup{Transport::Unix, false}, Setup{Transport::Unix, true}), SetupName);

} // namespace
