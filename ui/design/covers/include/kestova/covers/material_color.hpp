#pragma once
// The dynamic-colour algorithms the cover tones are built on, in plain C++ (no Qt): the HCT colour
// space (CAM16 hue and chroma, L* tone) and its solver, the Celebi quantiser (Wu boxes refined by
// weighted k-means in L*a*b*), the seed-colour scoring, and the tonal-spot scheme at standard
// contrast (the 2021 rules). The results follow the reference algorithms colour for colour;
// tests pin them against a fixture produced by the reference implementation.
// Pure functions of their arguments, usable from any thread.
#include <cstdint>
#include <span>
#include <vector>

namespace kestova::covers::material {

using Argb = uint32_t;  // 0xAARRGGBB

// L* (0 … 100) of a colour; the tone of HCT.
double lstar_from_argb(Argb argb);

// A colour in HCT: CAM16 hue (degrees, 0 … 360) and chroma under the default viewing conditions,
// and L* tone.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
    Argb argb = 0xFF000000;

    static Hct fromArgb(Argb argb);
    // The sRGB colour closest to the wanted hue, chroma and tone: the tone and hue are kept, the
    // chroma is reduced until the colour fits in sRGB.
    static Hct from(double hue, double chroma, double tone);
};
Argb solve_to_argb(double hue, double chroma, double tone);

struct ColorCount {
    Argb argb;
    uint32_t population;
    bool operator==(const ColorCount&) const = default;
};

// Wu's variance-minimising boxes over a 5-bit-per-channel histogram of the opaque pixels: at most
// `maxColors` box averages, in box order.
std::vector<Argb> quantize_wu(std::span<const Argb> pixels, int maxColors);
// Weighted k-means in L*a*b* started from `startingClusters` (at most ten rounds; a point changes
// cluster only when that brings it more than 3 units closer). The initial assignment of points to
// clusters comes from java.util.Random with the seed 0x42688 (floor(nextDouble() × clusters)), so
// one input always gives one answer. Every
// pixel counts (callers pass opaque pixels). Cluster colours with their populations, in cluster
// order, empty clusters and repeated colours left out.
std::vector<ColorCount> quantize_wsmeans(std::span<const Argb> pixels,
                                         std::span<const Argb> startingClusters, int maxColors);
// Wu, then k-means from Wu's colours.
std::vector<ColorCount> quantize_celebi(std::span<const Argb> pixels, int maxColors);

// Seed colours ranked best first: colours whose hue family covers at least 1 % of the image and
// whose chroma is at least 5, scored by that share and by chroma, spread at least 15° apart in hue
// (90° when there are enough). Answers { fallback } when no colour passes.
inline constexpr Argb kFallbackSeed = 0xFF4285F4;
std::vector<Argb> score(const std::vector<ColorCount>& colors, int desired = 4,
                        Argb fallback = kFallbackSeed, bool filter = true);

// The colour roles of the tonal-spot scheme that the cover tones use.
struct TonalSpotScheme {
    Argb surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHighest;
    Argb onSurface, onSurfaceVariant;
    Argb primary, onPrimary, primaryContainer, onPrimaryContainer;
    bool operator==(const TonalSpotScheme&) const = default;
};
// Palettes from the seed's hue: primary chroma 36, neutral 6, neutral variant 8; the roles' tones
// for the brightness at standard contrast, with the contrast and tone-distance rules of the roles.
TonalSpotScheme tonal_spot_scheme(Argb seed, bool dark);

} // namespace kestova::covers::material
