// Seed-colour scoring: hue families weighted by their share of the image, chroma towards 48,
// then picked far apart in hue.
#include "color_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestova::covers::material {

namespace {

constexpr double kTargetChroma = 48.0;
constexpr double kWeightProportion = 0.7;
constexpr double kWeightChromaAbove = 0.3;
constexpr double kWeightChromaBelow = 0.1;
constexpr double kCutoffChroma = 5.0;
constexpr double kCutoffExcitedProportion = 0.01;

int sanitize_degrees_int(int degrees) {
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Distance around the hue circle: 350 and 10 give |340 - 180| = 160, so 20. For hues between 0 and
// 360 the result lies in 0 to 180.
double difference_degrees(double a, double b) { return 180.0 - std::abs(std::abs(a - b) - 180.0); }

struct Scored {
    Hct hct;
    double score;
};

} // namespace

std::vector<Argb> score(const std::vector<ColorCount>& colors, int desired, Argb fallback, bool filter) {
    std::vector<Hct> colorsHct;
    colorsHct.reserve(colors.size());
    std::array<double, 360> huePopulation{};
    double populationSum = 0;
    for (const ColorCount& color : colors) {
        const Hct hct = Hct::fromArgb(color.argb);
        colorsHct.push_back(hct);
        huePopulation[static_cast<int>(std::floor(hct.hue))] += color.population;
        populationSum += color.population;
    }
    std::array<double, 360> excited{};
    for (int hue = 0; hue < 360; hue++) {
        const double proportion = huePopulation[hue] / populationSum;
        // Each hue's share spreads over 30 bins, from 14 below to 15 above, so neighbouring hues
        // support one another; sanitize_degrees_int wraps the bins that pass either end, as -14
        // becomes 346.
        for (int i = hue - 14; i < hue + 16; i++) excited[sanitize_degrees_int(i)] += proportion;
    }
    std::vector<Scored> scored;
    for (const Hct& hct : colorsHct) {
        // Rounding can turn 359.7 into 360, which is wrapped to bin 0 to stay inside the array.
        const int hue = sanitize_degrees_int(static_cast<int>(js_round(hct.hue)));
        const double proportion = excited[hue];
        if (filter && (hct.chroma < kCutoffChroma || proportion <= kCutoffExcitedProportion)) continue;
        const double proportionScore = proportion * 100.0 * kWeightProportion;
        const double chromaWeight = hct.chroma < kTargetChroma ? kWeightChromaBelow : kWeightChromaAbove;
        // A proportion of 0.5 with chroma 60 scores 35 + 12 * 0.3 = 38.6; with chroma 28 it scores
        // 35 - 20 * 0.1 = 33.
        scored.push_back({hct, proportionScore + (hct.chroma - kTargetChroma) * chromaWeight});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });

    std::vector<Hct> chosen;
    // Starts over with an ever smaller hue gap until enough colours fit, so the first gap that
    // yields `desired` of them is used. If even 15 degrees is too wide, the shorter list of that
    // last pass is returned.
    for (int difference = 90; difference >= 15; difference--) {
        chosen.clear();
        for (const Scored& s : scored) {
            const bool duplicateHue = std::any_of(chosen.begin(), chosen.end(), [&](const Hct& c) {
                return difference_degrees(s.hct.hue, c.hue) < difference;
            });
            if (!duplicateHue) chosen.push_back(s.hct);
            if (static_cast<int>(chosen.size()) >= desired) break;
        }
        if (static_cast<int>(chosen.size()) >= desired) break;
    }
    std::vector<Argb> out;
    if (chosen.empty()) out.push_back(fallback);
    for (const Hct& hct : chosen) out.push_back(hct.argb);
    return out;
}

} // namespace kestova::covers::material
