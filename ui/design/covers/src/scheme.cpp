// The tonal-spot scheme at standard contrast (2021 rules): each role is a tone of one palette,
// moved where needed to reach its contrast with its background role; primary and its container
// keep at least 10 tones apart and stay out of the 50 … 60 band.
#include "color_math.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::covers::material {

namespace {

double ratio_of_ys(double y1, double y2) {
    const double lighter = y1 > y2 ? y1 : y2;
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

double ratio_of_tones(double a, double b) {
    return ratio_of_ys(y_from_lstar(std::clamp(a, 0.0, 100.0)), y_from_lstar(std::clamp(b, 0.0, 100.0)));
}

// The tone lighter (darker) than `tone` with at least `ratio` contrast, or -1 when none exists.
double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = y_from_lstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratio_of_ys(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
    const double value = lstar_from_y(lightY) + 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = y_from_lstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double real = ratio_of_ys(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
    const double value = lstar_from_y(darkY) - 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

bool prefers_light_foreground(double tone) { return js_round(tone) < 60.0; }

double foreground_tone(double bgTone, double ratio) {
    const double l = lighter(bgTone, ratio);
    const double d = darker(bgTone, ratio);
    const double lighterTone = l < 0.0 ? 100.0 : l;
    const double darkerTone = d < 0.0 ? 0.0 : d;
    const double lighterRatio = ratio_of_tones(lighterTone, bgTone);
    const double darkerRatio = ratio_of_tones(darkerTone, bgTone);
    if (prefers_light_foreground(bgTone)) {
        const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio &&
                                darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone
                                                                                  : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// A foreground role: its tone, or the nearest tone with the wanted contrast to its background.
double contrasted(double tone, double bgTone, double ratio) {
    return ratio_of_tones(bgTone, tone) >= ratio ? tone : foreground_tone(bgTone, ratio);
}

struct Palette {
    double hue, chroma;
    Argb tone(double t) const {
        if (t == 99 && hue >= 105 && hue < 125) {  // yellows: tone 99 is the mean of 98 and 100
            const Argb a = tone(98), b = tone(100);
            const auto mean = [](Argb x, Argb y, int shift) {
                return static_cast<int>(js_round((((x >> shift) & 0xFF) + ((y >> shift) & 0xFF)) / 2.0));
            };
            return argb_from_rgb(mean(a, b, 16), mean(a, b, 8), mean(a, b, 0));
        }
        return solve_to_argb(hue, chroma, t);
    }
};

struct PrimaryPair {
    double container, primary;
};

// primaryContainer (nearer, contrast 1) and primary (farther, contrast 4.5) over the highest
// surface, at least `delta` apart, expanding away from the surface.
PrimaryPair primary_pair(bool dark, double bgTone) {
    constexpr double delta = 10;
    const double dir = dark ? 1 : -1;
    double nTone = contrasted(dark ? 30 : 90, bgTone, 1);
    double fTone = contrasted(dark ? 80 : 40, bgTone, 4.5);
    if ((fTone - nTone) * dir < delta) {
        fTone = std::clamp(nTone + delta * dir, 0.0, 100.0);
        if ((fTone - nTone) * dir < delta) nTone = std::clamp(fTone - delta * dir, 0.0, 100.0);
    }
    if (50 <= nTone && nTone < 60) {
        if (dir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + delta * dir);
        } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * dir);
        }
    } else if (50 <= fTone && fTone < 60) {
        fTone = dir > 0 ? 60 : 49;
    }
    return {nTone, fTone};
}

} // namespace

TonalSpotScheme tonal_spot_scheme(Argb seed, bool dark) {
    const double hue = Hct::fromArgb(seed).hue;
    const Palette primary{hue, 36.0};
    const Palette neutral{hue, 6.0};
    const Palette neutralVariant{hue, 8.0};

    // The highest surface: surfaceBright in the dark, surfaceDim in the light.
    const double highest = dark ? 24 : 87;
    const PrimaryPair pair = primary_pair(dark, highest);

    TonalSpotScheme s{};
    s.surfaceContainerLowest = neutral.tone(dark ? 4 : 100);
    s.surfaceContainerLow = neutral.tone(dark ? 10 : 96);
    s.surfaceContainer = neutral.tone(dark ? 12 : 94);
    s.surfaceContainerHighest = neutral.tone(dark ? 22 : 90);
    s.onSurface = neutral.tone(contrasted(dark ? 90 : 10, highest, 7));
    s.onSurfaceVariant = neutralVariant.tone(contrasted(dark ? 80 : 30, highest, 4.5));
    s.primary = primary.tone(pair.primary);
    s.primaryContainer = primary.tone(pair.container);
    s.onPrimary = primary.tone(contrasted(dark ? 20 : 100, pair.primary, 7));
    s.onPrimaryContainer = primary.tone(contrasted(dark ? 90 : 30, pair.container, 4.5));
    return s;
}

} // namespace kestova::covers::material
