// Fuzz entry: what clients send the simulated target. Inputs starting with an even byte are a frame stream
// served on a fresh connection; odd ones are control lines. Every access must stay inside the target's
// areas (AddressSanitizer watches the copies).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "QeEmitter/ImgFile.h"
#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "simtarget/SimControl.h"
#include "simtarget/SimEngine.h"

namespace {

// Feeds one fuzz input to a simulated engine that is built on first use and then shared by later
// inputs of the same process. The low bit of the first byte picks the path: control lines split at
// newlines, or frames that are decoded, served on a session of their own and answered. Both paths
// clear the access log when they end, because the engine outlives the input.
qe::sim::CSimEngine& Engine()
{
    static qe::sim::CSimEngine* engine = [] {
        CImgFile image;
        _TARGETADDRS_EX info{};
        info.t.targId = CImgFile::TF_EXTENDED_HEADER | CImgFile::TF_DEBUG_AREA | CImgFile::TF_PATCH_DESCRIPTOR |
                        CImgFile::TF_BREAKPOINTS;
        // With these sizes the code ends before 0x00410000, the debug area before 0x00801000 and
        // the source area before 0x00C04000, so the areas lie far apart and an access just past
        // one does not land in the next.
        info.t.addrCode = 0x00400000;
        info.t.dimCode = 0x00010000;
        info.t.addrAutoVar = 0x01000000;
        info.t.dimData = 0x00010000;
        info.e.addrDebug = 0x00800000;
        info.t.dimDebug = 0x1000;
        image.SetTargetInfo(info);
        image.SetSourceArea(0x00C00000, 0x4000);
        auto* made = new qe::sim::CSimEngine;
        std::string error;
        made->Load(image, qe::sim::SimOptions{}, error);
        return made;
    }();
    return *engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qe::targets;
    if (size == 0)
        return 0;
    qe::sim::CSimEngine& engine = Engine();
    if (data[0] & 1) {
        std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // Without a further newline end is npos, so the count is huge and substr takes the
            // rest; the break below then leaves before end + 1 could wrap to 0.
            qe::sim::RunControlLine(engine, text.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        engine.ClearFaults();
        engine.ClearAccessLog();
        return 0;
    }
    std::unique_ptr<IDeviceSession> session = engine.Connect();
    FrameReader reader;
    reader.Feed(data + 1, size - 1);
    std::vector<std::uint8_t> body;
    while (reader.Next(body) == FrameReader::Result::Frame) {
        LinkRequest request;
        if (!DecodeRequest(body.data(), body.size(), request))
            break;
        LinkAnswer answer;
        if (ServeRequest(*session, request, answer).kind == LinkReply::Kind::Drop)
            break;
        EncodeAnswer(answer);
    }
    engine.ClearAccessLog();
    return 0;
}
