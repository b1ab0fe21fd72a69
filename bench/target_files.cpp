// Serving a 4 MB code file to the download in 512-byte blocks (ReadCode) against fread of the same file in
// 512-byte blocks, and building its big-endian download stream against a memcpy of the stream. Throughput
// in bytes per second of the stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QeBase/Utf8.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcTask.h"

namespace {

// 4 194 304 bytes, which is 8 192 blocks of kBlock bytes.
constexpr std::size_t kCodeBytes = 4u << 20;
constexpr unsigned long kBlock = 512;

// One code file for the whole run, with an extended header, 48-byte task records and a checksum word.
struct CodeFile {
    std::string path;
    CodeFile()
    {
        path = (std::filesystem::temp_directory_path() / "qe-bench-target-files.cod").string();
        CPlcModule module(L"BENCH");
        CPlcCodeBuffer code;
        code.bytes.resize(kCodeBytes);
        // The cast keeps the low byte, so the content is the same in every run: 7, 38, 69 and so
        // on, with i = 9 giving 286 - 256 = 30. The pattern repeats after 256 bytes.
        for (std::size_t i = 0; i < kCodeBytes; ++i)
            code.bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
        module.SetMainCodeBuffer(false, code);
        for (std::uint16_t id = 1; id <= 4; ++id)
            module.GetTasks().AddTail(new CPlcTask(L"T" + std::to_wstring(id), id));
        _TARGETADDRS_EX target{};
        target.t.targId = 0x5;
        CPlcFile file(qe::WideFromUtf8(path).c_str());
        // Target and header information are set before WriteFile so that they are in place when
        // the file is written.
        file.SetTargetInformation(target);
        file.SetInfoHeader(true, L"BENCH", 1, 0, 0);
        file.WriteFile(&module, false, nullptr);
    }
    // The only instance is the static one in File(), so the file is removed at normal program
    // exit, after the benchmarks have read it.
    ~CodeFile() { std::filesystem::remove(path); }
};

const CodeFile& File()
{
    // The first call writes the file; later calls reuse it, so all rows work on the same data.
    static CodeFile file;
    return file;
}

void BM_ReadCodeBlocks(benchmark::State& state)
{
    CPlcFile file(qe::WideFromUtf8(File().path).c_str());
    if (!file.OpenForRead()) {
        state.SkipWithError("code file not readable");
        return;
    }
    unsigned char block[kBlock];
    std::size_t total = 0;
    for (auto _ : state) {
        // Reset in each pass, so after the loop it holds the bytes of one pass, which are then
        // multiplied by the iterations.
        total = 0;
        unsigned long len = kBlock;
        // The step adds len before setting it back to kBlock, so pos advances by the length of the
        // block just read and the next call asks for a full block again. Each pass restarts at 0
        // on the file opened once above.
        for (unsigned long pos = 0; file.ReadCode(block, len, pos); pos += len, len = kBlock)
            total += len;
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * total));
}

void BM_FreadBlocks(benchmark::State& state)
{
    unsigned char block[kBlock];
    std::size_t total = 0;
    for (auto _ : state) {
        // Opening and closing are inside the loop and therefore timed, unlike the open in
        // BM_ReadCodeBlocks.
        std::FILE* f = std::fopen(File().path.c_str(), "rb");
        total = 0;
        // A short last block is counted with its real length; the next fread returns 0 and ends
        // the pass.
        for (std::size_t got; (got = std::fread(block, 1, kBlock, f)) > 0;)
            total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * total));
}

void BM_BigEndianStream(benchmark::State& state)
{
    CPlcFile file(qe::WideFromUtf8(File().path).c_str());
    if (!file.OpenForRead()) {
        state.SkipWithError("code file not readable");
        return;
    }
    // Declared outside the loop so that one vector serves all passes and its size can be read
    // afterwards.
    std::vector<unsigned char> stream;
    for (auto _ : state) {
        file.GetBigEndianData(stream);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * stream.size()));
}

void BM_MemcpyStream(benchmark::State& state)
{
    CPlcFile file(qe::WideFromUtf8(File().path).c_str());
    if (!file.OpenForRead()) {
        state.SkipWithError("code file not readable");
        return;
    }
    std::vector<unsigned char> source;
    // The source is built once before timing, which leaves only the copy to be measured.
    file.GetLittleEndianData(source);
    std::vector<unsigned char> copy;
    for (auto _ : state) {
        // Only the first pass allocates and zero-fills; from then on the size already matches and
        // resize changes nothing.
        copy.resize(source.size());
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * source.size()));
}

} // namespace

BENCHMARK(BM_ReadCodeBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigEndianStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStream)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
