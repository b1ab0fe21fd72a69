// Fuzz entry of the run-time protocol's readers of target replies: a target on the in-process link whose
// every parameter word, double word and memory block comes from the input (once it is used up every
// request is refused), driven through connect, target information, identity check, image upload, source
// and debug-symbol uploads (direct and buffered), dynamic addresses, run state and remote logs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeBase/Utf8.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/RuntimeV2Comm.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/Endpoint.h"

namespace {

using qe::targets::LinkReply;

// Plays the target's side of the protocol from the input and runs the host's side against it. The
// entry function points a static endpoint at the input and registers it under the name that
// FuzzComm's connection string holds. Connecting through that endpoint makes an InputSession,
// whose single read position moves on with the values and blocks it serves, so the order of
// requests decides which bytes a reply gets. Once connected, later exchanges run whatever the
// earlier ones returned.
class InputSession : public qe::targets::IDeviceSession {
public:
    InputSession(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    LinkReply Hello(std::uint32_t, const std::string&, std::string& name) override
    {
        name = "fuzz";
        return LinkReply::Ok();
    }
    LinkReply GetWord(std::uint16_t, std::uint16_t& value) override { return Take(&value, 2); }
    // Writes consume nothing: they only ask whether input is left, so they succeed until reads
    // have used it up.
    LinkReply SetWord(std::uint16_t, std::uint16_t) override { return Left() ? LinkReply::Ok() : LinkReply::Refused(); }
    LinkReply GetDWord(std::uint16_t, std::uint32_t& value) override { return Take(&value, 4); }
    LinkReply SetDWord(std::uint16_t, std::uint32_t) override
    {
        return Left() ? LinkReply::Ok() : LinkReply::Refused();
    }
    LinkReply ReadBlock(std::uint32_t, std::uint32_t length, std::vector<std::uint8_t>& data) override
    {
        if (!Left())
            return LinkReply::Refused();
        data.assign(length, 0);
        // A block may ask for more than is left. With 3 bytes left, a request for 8 returns those
        // 3 and five zeros and still succeeds; the next request is refused.
        const std::size_t n = std::min<std::size_t>(length, m_size - m_at);
        std::memcpy(data.data(), m_data + m_at, n);
        m_at += n;
        return LinkReply::Ok();
    }
    LinkReply WriteBlock(std::uint32_t, const std::uint8_t*, std::uint32_t) override
    {
        return Left() ? LinkReply::Ok() : LinkReply::Refused();
    }

private:
    bool Left() const { return m_at < m_size; }
    LinkReply Take(void* value, std::size_t n)
    {
        // Words are all or nothing: with 1 byte left a word is refused and the byte stays, so
        // writes still succeed and ReadBlock can still take it. The position never passes the
        // size, so the subtraction cannot wrap.
        if (m_size - m_at < n)
            return LinkReply::Refused();
        std::memcpy(value, m_data + m_at, n);
        m_at += n;
        return LinkReply::Ok();
    }
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

class InputTarget : public qe::targets::IDeviceEndpoint {
public:
    std::unique_ptr<qe::targets::IDeviceSession> Connect() override
    {
        // A new session starts at the first byte again, so a second connection replays the same
        // input.
        return std::make_unique<InputSession>(data, size);
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

class FuzzComm : public CRuntimeV2Comm {
public:
    explicit FuzzComm(bool big)
        : CRuntimeV2Comm(3, 4, 5, 6, 7, 8, 1, 2, L"SIM:target=fuzz#LOOP:fuzz", new CLinkDownloader(4096),
                         new CLinkDownloader(4096), new CLinkDownloader(4096), new CLinkUploader(4096),
                         new CLinkUploader(4096))
    {
        m_bigEndian = big;
        SetCommandTiming(1, 0);
    }
    bool WriteMemory(const void* data, unsigned long address, unsigned long length) override
    {
        // Without a device the access fails with false instead of going through a null pointer.
        return m_device && m_device->WriteBlock(address, static_cast<const unsigned char*>(data), length);
    }
    bool ReadMemory(void* data, unsigned long address, unsigned long length) override
    {
        return m_device && m_device->ReadBlock(address, static_cast<unsigned char*>(data), length);
    }
};

class SilentUser : public CUserInteraction {
public:
    // Answers at once with a fixed value, so a question cannot stall the run.
    int MessageBox(const std::wstring&, const std::wstring&, unsigned) override { return 7; }
    void Print(const std::wstring&) override {}
    bool IsInteractive() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return qefuzz::ScratchFolder::Path().string();
    }();
    static InputTarget target;
    // The endpoint outlives this call but the input does not, so both fields are renewed before a
    // session copies them.
    target.data = data;
    target.size = size;
    qe::targets::RegisterLoopEndpoint(L"fuzz", &target);

    // The lowest bit of the first byte picks the byte order, yet that byte is still served as
    // reply data. The size test keeps empty input from being read.
    FuzzComm comm(size > 0 && (data[0] & 1) != 0);
    if (comm.Connect(true)) {
        _TARGETADDRS_EX info{};
        comm.GetTargetInfo(info);
        SilentUser user;
        comm.VerifyTargetIdentity(L"ID", L"PROC", L"SIM", true, &user);
        CImgFile image;
        comm.UploadImage(qe::WideFromUtf8(folder + "/image.imgx").c_str(), image);
        CPlcTargetSourceFile source(qe::WideFromUtf8(folder + "/source.tsc").c_str());
        comm.UploadSourceCode(source);
        for (bool buffered : {false, true})
            delete comm.UploadDebugSymbols(buffered);
        _DYNAMIC_ADDRESSES dynamic{};
        std::vector<unsigned long> first, second;
        comm.GetDynamicAddresses(true, dynamic, first, second);
        bool running = false, logs = false;
        comm.IsPlcApplicationRunning(running, logs, true);
        _PLCREMOTELOG record{};
        comm.GetRemoteLog(&record);
        comm.Connect(false);
    }
    qe::targets::UnregisterLoopEndpoint(L"fuzz");
    return 0;
}
