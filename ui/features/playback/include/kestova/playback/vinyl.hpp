// The turntable of vinyl mode: the flag that shows it, the tone arm's rule and the record's place.
//
// Geometry is given in a 372 × 372 design square that the view scales by side ÷ 372: the record's
// centre is (172, 186) with radius 168, the arm's pivot (340, 36) with the stylus 250 from it.
// The arm's angle for a stylus distance is looked up in a table of 901 pairs (−10° to 80° in
// steps of 0.1°) built once for the whole app, by a scan from the start, so the view never solves
// the geometry per frame. UI thread only for the QML types; the functions are pure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtQml/qqmlregistration.h>

#include <array>

#include "kestova/state/container.hpp"

namespace kestova::playback {

struct ArmPair {
    double angle;   // degrees, positive turning clockwise on screen; 0 points straight down
    double radius;  // distance of the stylus from the record's centre, design units
};
inline constexpr int kArmPairs = 901;
inline constexpr double kArmRestAngle = -6.0;

const std::array<ArmPair, kArmPairs>& arm_table();
// The angle of the first pair whose stylus radius is at most `radius`; 80 when none is.
double arm_angle_for(double radius);
// Rest angle while not playing; else the stylus goes from 0.93 to 0.44 of the record's radius as
// the clamped progress goes from 0 to 1.
double arm_target_angle(bool playing, double progress);
// The record inside a turntable drawn in the square `box`.
QRectF record_in(const QRectF& box);

// Whether the players show the turntable instead of the cover; off at every start, never stored.
class VinylMode : public state::Notifier<bool> {
public:
    bool build(state::Ref) override { return false; }
    void toggle() { setState(!state()); }
};
extern const state::NotifierProvider<VinylMode> vinylModeProvider;

// The rules above for the QML views.
class VinylRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double armAngle(bool playing, double progress) const { return arm_target_angle(playing, progress); }
    Q_INVOKABLE QRectF recordIn(const QRectF& box) const { return record_in(box); }
};

}  // namespace kestova::playback
