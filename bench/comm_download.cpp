// Code download speed: a 1 MB code file written to the simulated target in this process through the
// run-time protocol's WriteCode (blocks of 4096 bytes, each with its retry bookkeeping), beside raw block
// writes of the same bytes in the same block size on a LOOP link of its own: the difference is the
// protocol's overhead.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/RuntimeV2Comm.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/Endpoint.h"
#include "QeTranslator/PlcModule.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimParameters.h"

namespace {

// Downloads one generated code file to a simulated engine in two ways and reports bytes per second
// for each. Setup, built on first use, writes the target image, loads it into the engine,
// registers the engine as a loop endpoint, then writes the code file and keeps its bytes in
// memory. BM_WriteCode sends the file through BenchComm, while BM_RawBlockWrites cuts the kept
// bytes into blocks itself. Both open their link before the loop, so connecting is not timed.
constexpr std::size_t kCodeBytes = 1 << 20;
// Used for the downloader and the raw loop alike, so both cut the data equally; the code alone
// fills 1048576 / 4096 = 256 blocks.
constexpr unsigned kBlock = 4096;
// The name after LOOP has to be the one passed to RegisterLoopEndpoint in Setup, or the link does
// not reach the engine.
const std::wstring kLink = L"SIM:target=bench#LOOP:bench";

class BenchComm : public CRuntimeV2Comm {
public:
    BenchComm()
        : CRuntimeV2Comm(qe::sim::PAR_CODE_ID, qe::sim::PAR_TARGET_INFO_ADDRESS, qe::sim::PAR_EXE_MEMO_ID,
                         qe::sim::PAR_FULL_MEMO_ID, qe::sim::PAR_DOWNLOAD_ADDRESS, qe::sim::PAR_DOWNLOAD_ANSWER,
                         qe::sim::PAR_COMMAND, qe::sim::PAR_RESPONSE, kLink, new CLinkDownloader(kBlock), nullptr,
                         nullptr, nullptr, nullptr)
    {}
    // Goes straight to the device as a block write; without a device it returns false instead of
    // using a null pointer.
    bool WriteMemory(const void* data, unsigned long address, unsigned long length) override
    {
        return m_device && m_device->WriteBlock(address, static_cast<const unsigned char*>(data), length);
    }
    bool ReadMemory(void* data, unsigned long address, unsigned long length) override
    {
        return m_device && m_device->ReadBlock(address, static_cast<unsigned char*>(data), length);
    }
};

// The simulated target with a 4 MiB code area and the code file of 1 MB for it.
class Setup {
public:
    static Setup& Get()
    {
        static Setup setup;
        return setup;
    }
    // Registered by address as the endpoint, so it must stay in place while links use it; as a
    // member of the static Setup it does.
    qe::sim::CSimEngine engine;
    std::wstring codeFile;
    std::vector<unsigned char> stream;

private:
    Setup()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-XXXXXX").string();
        const std::filesystem::path folder(::mkdtemp(tmpl.data()));
        CImgFile image;
        _TARGETADDRS_EX info{};
        info.t.memoId = 0x1234;
        // The code area starts at 4 MiB and is 4 MiB long, so it ends at 0x00800000, below the
        // variables at 0x01000000.
        info.t.addrCode = 0x00400000;
        info.t.dimCode = 0x00400000;
        info.t.addrAutoVar = 0x01000000;
        info.t.dimData = 0x00100000;
        image.SetTargetInfo(info);
        const std::wstring imagePath = qe::WideFromUtf8((folder / "bench.imgx").string());
        image.CreateFile(imagePath);
        std::string error;
        // The engine reads the image from disk, so CreateFile has to come first. A failure aborts,
        // as neither benchmark could run without a target.
        if (!engine.Load(imagePath, qe::sim::SimOptions{}, error))
            std::abort();
        qe::targets::RegisterLoopEndpoint(L"bench", &engine);

        CPlcModule module(L"BENCH");
        CPlcCodeBuffer main;
        main.loadAddress = info.t.addrCode;
        // The product alone repeats every 256 bytes; the shifted term adds one more for each 512.
        // Byte 0 is 0 and byte 512 is 1, so neighbouring blocks differ in content.
        for (std::size_t i = 0; i < kCodeBytes; ++i)
            main.bytes.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 9)));
        module.SetMainCodeBuffer(false, main);
        codeFile = qe::WideFromUtf8((folder / "bench.cod").string());
        CPlcFile file(codeFile.c_str());
        file.SetTargetInformation(info);
        if (!file.WriteFile(&module, false, nullptr) || !file.OpenForRead())
            std::abort();
        // Taken from the finished file and not from the code buffer, so the raw writes carry the
        // file's bytes and both benchmarks can divide by the same size.
        file.GetLittleEndianData(stream);
    }
};

void BM_WriteCode(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    BenchComm comm;
    if (!comm.Connect(true)) {
        state.SkipWithError("no connection");
        return;
    }
    CPlcFile file(setup.codeFile.c_str());
    file.OpenForRead();
    for (auto _ : state) {
        // The prepare command belongs to each iteration, so every pass is a new download and not a
        // continuation of the last one.
        if (!comm.SendCommand(qe::sim::CMD_PREPARE_DOWNLOAD) || !comm.WriteCode(file)) {
            state.SkipWithError("download failed");
            break;
        }
    }
    comm.Connect(false);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(setup.stream.size()));
}
BENCHMARK(BM_WriteCode)->Unit(benchmark::kMillisecond);

void BM_RawBlockWrites(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    CDeviceMng link(false);
    if (!link.Open(kLink)) {
        state.SkipWithError("no link");
        return;
    }
    // Asked from the target once, before the loop, so the lookup is not part of the measured
    // writes.
    const unsigned long address = link.GetParDWord(qe::sim::PAR_DOWNLOAD_ADDRESS, 0);
    for (auto _ : state) {
        // Counterpart of the SendCommand in BM_WriteCode: the command is written and the parameter
        // read back, with the value left unused.
        link.SetParWord(qe::sim::CMD_PREPARE_DOWNLOAD, qe::sim::PAR_COMMAND, 0);
        link.GetParWord(qe::sim::PAR_COMMAND, 0);
        // The last piece may be shorter than a block: a stream of 1050000 bytes would give 256
        // full blocks and one of 1424.
        for (std::size_t at = 0; at < setup.stream.size(); at += kBlock) {
            const unsigned long piece =
                static_cast<unsigned long>(std::min<std::size_t>(kBlock, setup.stream.size() - at));
            if (!link.WriteBlock(address + at, setup.stream.data() + at, piece)) {
                state.SkipWithError("block refused");
                return;
            }
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(setup.stream.size()));
}
BENCHMARK(BM_RawBlockWrites)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
