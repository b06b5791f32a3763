// Seed extraction of a 64 × 64 cover and its tonal-spot palette, on one thread.
// Goal: at most 3 ms per cover. BM_SeedAndPalette: pixels to palette; BM_CoverFileToPalette: the
// same from the PNG file (the noisy fixture cover), decoding included.
#include "kestova/covers/cover_image.hpp"
#include "kestova/covers/cover_tones.hpp"
#include "kestova/covers/material_color.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A photo-like cover: smooth gradients with grain, every pixel its own colour nearly.
std::vector<uint8_t> photo_like(uint32_t seed) {
    // Four bytes for each pixel, in the order red, green, blue, alpha, row by row.
    std::vector<uint8_t> px;
    px.reserve(64 * 64 * 4);
    uint32_t state = seed;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Unsigned arithmetic wraps at 32 bits, so the same seed gives the same pixels in
            // every run.
            state = state * 1103515245u + 12345u;
            // The grain, 0 to 23, comes from the upper bits because the low bits of such a
            // generator repeat after short periods. One value shifts all three channels, so it
            // changes brightness more than hue.
            const int n = static_cast<int>((state >> 16) % 24);
            // Red peaks at 30 + 189 + 23 = 242 and green at 60 + 126 + 23 = 209, while blue
            // bottoms out at 140 - 63 = 77, so the clamps guard changes to these constants rather
            // than current values.
            px.push_back(static_cast<uint8_t>(std::min(255, 30 + x * 3 + n)));
            px.push_back(static_cast<uint8_t>(std::min(255, 60 + y * 2 + n)));
            px.push_back(static_cast<uint8_t>(std::max(0, 140 - x + n)));
            px.push_back(255);
        }
    }
    return px;
}

void BM_SeedAndPalette(benchmark::State& state) {
    // Built before the loop, so making the pixels is not timed.
    const std::vector<uint8_t> pixels = photo_like(12345);
    for (auto _ : state) {
        const auto seed = kestova::covers::dominantArgb(pixels);
        auto tones = kestova::covers::CoverTones::fromSeed(*seed, kestova::design::Brightness::dark);
        benchmark::DoNotOptimize(tones);
    }
}
BENCHMARK(BM_SeedAndPalette)->Unit(benchmark::kMillisecond);

void BM_CoverFileToPalette(benchmark::State& state) {
    const QString path = QStringLiteral(KV_COVER_FIXTURES "/noise.png");
    for (auto _ : state) {
        const auto seed = kestova::covers::readCoverSeed(path);
        auto tones = kestova::covers::CoverTones::fromSeed(seed.value(), kestova::design::Brightness::dark);
        benchmark::DoNotOptimize(tones);
    }
}
BENCHMARK(BM_CoverFileToPalette)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
    const QString path = QStringLiteral(KV_COVER_FIXTURES "/noise.png");
    for (auto _ : state) benchmark::DoNotOptimize(kestova::covers::decodeCoverExact(path, QSize(64, 64)));
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMicrosecond);

void BM_PaletteOnly(benchmark::State& state) {
    uint32_t seed = 0xFF4285F4;
    for (auto _ : state) {
        auto tones = kestova::covers::CoverTones::fromSeed(seed, kestova::design::Brightness::light);
        benchmark::DoNotOptimize(tones);
        // A different colour each time, so an answer remembered for one seed would not serve the
        // next. The multiplier is odd, so a nonzero 24-bit colour never maps to black; the top
        // byte stays opaque.
        seed = 0xFF000000u | ((seed * 2654435761u) & 0xFFFFFF);
    }
}
BENCHMARK(BM_PaletteOnly)->Unit(benchmark::kMicrosecond);

// Packs byte quadruples into ARGB words and forces the alpha to 255 whatever the fourth byte says:
// 30, 60, 140 becomes 0xFF1E3C8C. The length must be a multiple of four.
std::vector<uint32_t> opaque(const std::vector<uint8_t>& px) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < px.size(); i += 4) {
        out.push_back(0xFF000000u | (uint32_t{px[i]} << 16) | (uint32_t{px[i + 1]} << 8) | px[i + 2]);
    }
    return out;
}

void BM_Wu(benchmark::State& state) {
    const auto pixels = opaque(photo_like(12345));
    for (auto _ : state) benchmark::DoNotOptimize(kestova::covers::material::quantize_wu(pixels, 128));
}
BENCHMARK(BM_Wu)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
