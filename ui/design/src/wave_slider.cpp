/*
 * Works out the shape of a progress slider and paints it. slider_geometry turns the inputs into
 * points and ranges without drawing, and SliderPainter::paint collects its properties, asks for
 * that geometry and strokes the parts that are present. slider_beat derives phase and amplitude
 * from the tempo; the painter offers it to QML through beat() and does not call it while painting.
 */
#include "kestova/design/wave_slider.hpp"

#include <QtCore/QVariantMap>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestova::design {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kWavelength = 28;

// NaN and infinities count as 0, since std::clamp would let a NaN through into the coordinates.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

SliderGeometry slider_geometry(double width, double height, const SliderInputs& in) {
    SliderGeometry g;
    const double t = in.thickness;
    const double mid = height / 2;
    // Inset by half the stroke and one pixel, so the round caps stay inside the item: at thickness
    // 4 the track runs from 3 to width - 3.
    g.start = t / 2 + 1;
    g.end = width - t / 2 - 1;
    const double value = clamp01(in.value);
    g.x = g.start + (g.end - g.start) * value;
    // Measured from the thumb's centre: a thumb 4 wide gives 7.
    g.gap = in.thumb ? in.thumbWidth / 2 + 5 : 4;

    // Close to the start there is no room before the gap, and the played part is left out rather
    // than drawn backwards.
    if (g.x - g.gap > g.start) {
        const double to = g.x - g.gap;
        if (in.amplitude >= 0.05) {
            auto y = [&](double p) { return mid + in.amplitude * std::sin(kTwoPi * p / kWavelength - in.phase); };
            // One point per pixel, then one exactly at `to`, which the whole steps usually miss. A
            // growing phase moves the wave to the right.
            for (double p = g.start; p < to; p += 1) g.played.emplace_back(p, y(p));
            g.played.emplace_back(to, y(to));
        } else {
            g.played = {{g.start, mid}, {to, mid}};
        }
    }
    if (g.x + g.gap < g.end) {
        g.rest = {g.x + g.gap, g.end};
        if (in.buffered && *in.buffered > value) {
            const double bx = std::min(g.end, g.start + (g.end - g.start) * clamp01(*in.buffered));
            if (bx > g.x + g.gap) g.bufferedPart = {g.x + g.gap, bx};
        }
        // The dot needs more than two thicknesses of track, so it goes away before the thumb
        // reaches it.
        if (g.end - (g.x + g.gap) > 2 * t) {
            g.stopDot = QPointF(g.end - t / 2, mid);
            g.dotRadius = std::max(t / 4, 1.5);
        }
    }
    if (in.thumb) g.thumb = QRectF(g.x - in.thumbWidth / 2, mid - in.thumbHeight / 2, in.thumbWidth, in.thumbHeight);
    return g;
}

Beat slider_beat(double phase, double factor, std::optional<double> bpm, std::optional<double> positionSeconds) {
    if (bpm && *bpm > 0 && positionSeconds) {
        const double beatLength = 60.0 / *bpm;
        const double b = *positionSeconds / beatLength;
        const double n = std::floor(b);
        // Example: 120 bpm at 2.25 s is beat 4.5, 0.25 s after beat 4. decay is about 0.21 and k
        // is 5.2, as 4 is a multiple of four, so the amplitude is about 3.3 times factor.
        const double since = (b - n) * beatLength;
        const double decay = std::exp(-since / 0.16);
        const double k = std::fmod(n, 4.0) == 0 ? 5.2 : 3.4;
        return {b * kTwoPi, factor * (decay * k + 2.2)};
    }
    return {phase, factor * 3.2};
}

QColor mix_colors(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

SliderPainter::SliderPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QVariantMap SliderPainter::beat(double phase, double factor, double bpm, double positionMs) const {
    // QML passes plain numbers, so a tempo of 0 or less, or a negative position, stands for
    // unknown and selects the free-running wave.
    const std::optional<double> tempo = bpm > 0 ? std::optional<double>(bpm) : std::nullopt;
    const std::optional<double> position = positionMs >= 0 ? std::optional<double>(positionMs / 1000.0) : std::nullopt;
    const Beat b = slider_beat(phase, factor, tempo, position);
    return {{QStringLiteral("phase"), b.phase}, {QStringLiteral("amplitude"), b.amplitude}};
}

void SliderPainter::paint(QPainter* p) {
    SliderInputs in;
    in.value = value_;
    if (buffered_ >= 0) in.buffered = buffered_;
    in.phase = phase_;
    in.amplitude = amplitude_;
    in.thickness = thickness_;
    // A fully transparent thumb colour also narrows the gap, as slider_geometry then sees no
    // thumb.
    in.thumb = thumbColor_.alpha() > 0;
    in.thumbWidth = thumbWidth_;
    in.thumbHeight = thumbHeight_;
    const SliderGeometry g = slider_geometry(width(), height(), in);
    const double mid = height() / 2;

    p->setRenderHint(QPainter::Antialiasing);
    auto stroke = [&](const QColor& c) {
        QPen pen(c, thickness_);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
    };
    if (!g.played.empty()) {
        stroke(active_);
        QPainterPath path(g.played.front());
        for (size_t i = 1; i < g.played.size(); ++i) path.lineTo(g.played[i]);
        p->drawPath(path);
    }
    if (g.rest) {
        stroke(inactive_);
        p->drawLine(QPointF(g.rest->first, mid), QPointF(g.rest->second, mid));
        // Drawn over the rest of the track, so it must come after it.
        if (g.bufferedPart) {
            stroke(mix_colors(inactive_, active_, 0.45));
            p->drawLine(QPointF(g.bufferedPart->first, mid), QPointF(g.bufferedPart->second, mid));
        }
        if (g.stopDot) {
            p->setPen(Qt::NoPen);
            p->setBrush(active_);
            p->drawEllipse(*g.stopDot, g.dotRadius, g.dotRadius);
        }
    }
    if (g.thumb) {
        p->setPen(Qt::NoPen);
        p->setBrush(thumbColor_);
        // No more than half the width, which rounds the ends into a pill.
        const double r = std::min(thumbWidth_, g.thumb->width() / 2);
        p->drawRoundedRect(*g.thumb, r, r);
    }
}

}  // namespace kestova::design
