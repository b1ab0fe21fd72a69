// The resource coders of the HMI code generator: an 800 x 480 24-bit bitmap written as runs and plain, and a
// narrow font of 255 glyphs (the most its one-byte count holds) of 16 x 24 pixels repacked into rows by the
// HH coder; beside fmt::format writing as many "16#%02X," items as the plain bitmap has pixels. Each reports
// its text in characters per second (bytes_per_second); the goal is within 2 times the baseline.
// Run: build/test/bin/bench_hmi_coders
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "QeHmiCodegen/BmpCoder.h"
#include "QeHmiCodegen/FontCoder.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"

namespace {

constexpr std::uint32_t kWidth = 800, kHeight = 480;

// A screen-like picture: flat panels (long runs) above a gradient band and a noisy photo area.
const CPageObjBitmap& Picture()
{
    static const CPageObjBitmap bitmap = [] {
        CPageObjBitmap made(L"Screen", true);
        std::vector<std::uint32_t> words{kWidth, kHeight, 0, 24};
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                std::uint32_t pixel = 0;
                if (y < 160)
                    pixel = x < 400 ? 0x303030 : 0xE0E0E0;
                else if (y < 320)
                    pixel = (x * 255 / kWidth) | ((y - 160) * 255 / 160) << 8;
                else
                    pixel = (x * 2654435761u ^ y * 40503u) & 0xFFFFFF;
                words.push_back(pixel);
            }
        made.LoadBitmapW(words, nullptr);
        return made;
    }();
    return bitmap;
}

void EncodeBitmap(benchmark::State& state, bool plain)
{
    const CBitmapColorsetMngRGB rgb(24, false, false);
    const CBmpCoderDefault coder(&rgb);
    std::size_t characters = 0;
    for (auto _ : state) {
        std::wstring out;
        coder.Encode(kBmpGenConstants, Picture(), out, true, plain, true, L"");
        characters += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(characters));
}

void BitmapRuns(benchmark::State& state)
{
    EncodeBitmap(state, false);
}

void BitmapPlain(benchmark::State& state)
{
    EncodeBitmap(state, true);
}

void FontHH(benchmark::State& state)
{
    const std::uint8_t width = 16, height = 24, count = 255, bands = 3;
    std::vector<std::uint8_t> bytes{width, height, count, bands, 0};
    for (int i = 0; i < count * bands * width; ++i)
        bytes.push_back(std::uint8_t(i * 37 + (i >> 5)));
    CPageObjFont font(L"Font16x24", true);
    font.LoadFont(bytes);
    const CFontCoderHH coder;
    std::size_t characters = 0;
    for (auto _ : state) {
        std::wstring out;
        coder.Encode(kFontGenConstants, font, out, false, L"");
        characters += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(characters));
}

// The baseline: a formatting library writing one "16#%02X," item per pixel of the bitmap.
void FmtItems(benchmark::State& state)
{
    std::size_t characters = 0;
    for (auto _ : state) {
        std::string out;
        for (std::uint32_t i = 0; i < kWidth * kHeight; ++i)
            fmt::format_to(std::back_inserter(out), "16#{:02X},", i & 0xFF);
        characters += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(characters));
}

} // namespace

BENCHMARK(FmtItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(FontHH)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
