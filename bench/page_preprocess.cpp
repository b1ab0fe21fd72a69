// The resource part of a page project's preprocessing: 300 bitmaps of 64 × 64 pixels (version-2 files of a
// 16-bit target) and 10 fonts, loaded through the page manager (read, CRC-32 checked, pixels unpacked, the
// display matrices built), against a plain read of the same files with zlib's crc32 over each, in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchFolder.h"
#include "QeScreenHub/PageManager.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace {

using Folder = BenchFolder;

// A font of 96 characters, 8 × 16 pixels, in the unicode layout.
std::vector<std::uint8_t> FontData()
{
    std::vector<std::uint8_t> data{0, 8, 16, 0, 96, 2};
    for (int c = 32; c < 128; ++c) {
        data.push_back(0);
        data.push_back(static_cast<std::uint8_t>(c));
    }
    for (int c = 0; c < 96 * 8 * 2; ++c)
        data.push_back(static_cast<std::uint8_t>(c * 37));
    return data;
}

struct Project {
    Folder folder;
    std::vector<std::filesystem::path> files;
    std::unique_ptr<CPageManager> pm;

    Project()
    {
        std::ofstream(folder.path / "t.def") << "BMPCOLORSET\tRGB_16\n";
        pm = std::make_unique<CPageManager>(qe::WideFromUtf8(folder.path.string()), nullptr, nullptr, L"dravonixc");
        if (pm->GetTargetDef().Open(folder("t.def")) != CTargetDef::openOk)
            throw std::runtime_error("no target definition");
        for (int b = 0; b < 300; ++b) {
            std::vector<std::uint32_t> buffer{64, 64, 0x80FF00FFu, 24};
            for (std::uint32_t i = 0; i < 64 * 64; ++i)
                buffer.push_back((i * 2654435761u + std::uint32_t(b)) & 0xFFFFFFu);
            const std::string name = "bmp" + std::to_string(b) + ".plk";
            std::int32_t crc = 0;
            if (!pm->CreateBINBmp(buffer, folder(name), crc))
                throw std::runtime_error("bitmap not written");
            files.push_back(folder.path / name);
        }
        for (int f = 0; f < 10; ++f) {
            const std::string name = "font" + std::to_string(f) + ".plk";
            std::int32_t crc = 0;
            if (!pm->CreateBINFnt(L"Font" + std::to_wstring(f), FontData(), folder(name), crc))
                throw std::runtime_error("font not written");
            files.push_back(folder.path / name);
        }
    }
};

Project& Shared()
{
    static Project project;
    return project;
}

void LoadResources(benchmark::State& state)
{
    Project& project = Shared();
    CPageManager& pm = *project.pm;
    for (auto _ : state) {
        pm.GetBitmapInfo().clear();
        pm.GetFontInfo().clear();
        while (pm.GetBmpFileNum() > 0)
            pm.RemoveBmpFileName(pm.GetBmpFileName(0));
        for (int b = 0; b < 300; ++b)
            pm.AddBmpFileName(L"bmp" + std::to_wstring(b) + L".plk", false);
        for (int f = 0; f < 10; ++f)
            if (!pm.ExistsFontFile(L"font" + std::to_wstring(f) + L".plk"))
                pm.AddFontFile(L"font" + std::to_wstring(f) + L".plk");
        if (!pm.LoadFonts() || !pm.LoadBitmaps() || pm.GetBmpNum() != 300 || pm.GetFontNum() != 10)
            state.SkipWithError("the resources do not load");
    }
}
BENCHMARK(LoadResources)->Unit(benchmark::kMillisecond);

// The baseline: the same files read whole and their CRC-32 computed.
void ReadAndCrc(benchmark::State& state)
{
    Project& project = Shared();
    for (auto _ : state) {
        uLong sum = 0;
        for (const auto& path : project.files) {
            std::ifstream file(path, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            sum ^= crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadAndCrc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
