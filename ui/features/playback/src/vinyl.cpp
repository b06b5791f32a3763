/*
 * Turns playback progress into a tonearm angle and places the record inside its box, both measured
 * in a design space 372 units wide. arm_target_angle converts progress to a distance from the
 * record's centre, and arm_angle_for looks that distance up in the table that arm_table builds
 * once, on first use.
 */
#include "kestova/playback/vinyl.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestova::playback {

namespace {
constexpr double kDesign = 372;
constexpr double kCentreX = 172, kCentreY = 186, kRecordRadius = 168;
constexpr double kPivotX = 340, kPivotY = 36, kStylus = 250;
}  // namespace

const std::array<ArmPair, kArmPairs>& arm_table() {
    static const std::array<ArmPair, kArmPairs> table = [] {
        std::array<ArmPair, kArmPairs> t{};
        for (int i = 0; i < kArmPairs; ++i) {
            const double angle = 0.1 * i - 10;
            const double rad = angle * std::numbers::pi / 180;
            const double x = kPivotX - kStylus * std::sin(rad);
            const double y = kPivotY + kStylus * std::cos(rad);
            t[static_cast<size_t>(i)] = ArmPair{angle, std::hypot(x - kCentreX, y - kCentreY)};
        }
        return t;
    }();
    return table;
}

double arm_angle_for(double radius) {
    // The first match wins, so the table's order matters: it starts at -10 degrees and rises by
    // 0.1 per entry.
    for (const ArmPair& p : arm_table())
        if (p.radius <= radius) return p.angle;
    return arm_table().back().angle;
}

double arm_target_angle(bool playing, double progress) {
    if (!playing) return kArmRestAngle;
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Progress 0 gives 0.93 * 168 = 156.24 and progress 1 gives 0.44 * 168 = 73.92, so the stylus
    // travels inward.
    return arm_angle_for((0.93 - 0.49 * p) * kRecordRadius);
}

QRectF record_in(const QRectF& box) {
    const double k = box.width() / kDesign;
    // 4 and 18 are the centre less the radius (172 - 168 and 186 - 168), and 336 is the diameter.
    return QRectF(box.left() + 4 * k, box.top() + 18 * k, 336 * k, 336 * k);
}

const state::NotifierProvider<VinylMode> vinylModeProvider = state::NotifierProvider<VinylMode>().named("vinylMode");

}  // namespace kestova::playback
