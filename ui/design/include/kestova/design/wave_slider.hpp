// The drawing of the wavy progress controls: the played part as a travelling sine wave (or a
// straight line when still), a gap around the thumb, the rest of the track with its buffered part,
// the stop dot at the end and the pill-shaped thumb. The QML controls ExpressiveSlider and
// WavyProgress (module Kestova.Controls) hold the input handling and the animations and hand the
// painter its phase and amplitude.
//
// Threads: UI thread (the painter); the geometry functions are pure.
#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <optional>
#include <vector>

namespace kestova::design {

struct SliderInputs {
    double value = 0;                 // fraction, clamped when drawn
    std::optional<double> buffered;   // fraction
    double phase = 0;                 // radians
    double amplitude = 0;             // pixels
    double thickness = 4;
    bool thumb = true;
    double thumbWidth = 4;
    double thumbHeight = 0;
};

struct SliderGeometry {
    double start = 0, end = 0, x = 0, gap = 0;
    std::vector<QPointF> played;                      // empty: no played part; 2 points when straight
    std::optional<std::pair<double, double>> rest;    // x range of the rest of the track
    std::optional<std::pair<double, double>> bufferedPart;
    std::optional<QPointF> stopDot;
    double dotRadius = 0;
    std::optional<QRectF> thumb;
};

SliderGeometry slider_geometry(double width, double height, const SliderInputs& in);

// The slider's wave on the beat: with a known tempo one period per beat and a swell after each beat
// (more on every fourth), else the free-running phase at 3.2 pixels.
struct Beat {
    double phase;
    double amplitude;  // pixels
};
Beat slider_beat(double phase, double factor, std::optional<double> bpm, std::optional<double> positionSeconds);

// A colour `t` of the way from `a` to `b`.
QColor mix_colors(const QColor& a, const QColor& b, double t);

class SliderPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value MEMBER value_ WRITE setValue NOTIFY changed)
    Q_PROPERTY(double buffered MEMBER buffered_ WRITE setBuffered NOTIFY changed)  // < 0: none
    Q_PROPERTY(double phase MEMBER phase_ WRITE setPhase NOTIFY changed)
    Q_PROPERTY(double amplitude MEMBER amplitude_ WRITE setAmplitude NOTIFY changed)
    Q_PROPERTY(QColor activeColor MEMBER active_ WRITE setActiveColor NOTIFY changed)
    Q_PROPERTY(QColor inactiveColor MEMBER inactive_ WRITE setInactiveColor NOTIFY changed)
    Q_PROPERTY(QColor thumbColor MEMBER thumbColor_ WRITE setThumbColor NOTIFY changed)  // transparent: no thumb
    Q_PROPERTY(double thickness MEMBER thickness_ WRITE setThickness NOTIFY changed)
    Q_PROPERTY(double thumbWidth MEMBER thumbWidth_ WRITE setThumbWidth NOTIFY changed)
    Q_PROPERTY(double thumbHeight MEMBER thumbHeight_ WRITE setThumbHeight NOTIFY changed)

public:
    explicit SliderPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    Q_INVOKABLE QVariantMap beat(double phase, double factor, double bpm, double positionMs) const;

    void setValue(double v) { set(value_, v); }
    void setBuffered(double v) { set(buffered_, v); }
    void setPhase(double v) { set(phase_, v); }
    void setAmplitude(double v) { set(amplitude_, v); }
    void setThickness(double v) { set(thickness_, v); }
    void setThumbWidth(double v) { set(thumbWidth_, v); }
    void setThumbHeight(double v) { set(thumbHeight_, v); }
    void setActiveColor(const QColor& c) { set(active_, c); }
    void setInactiveColor(const QColor& c) { set(inactive_, c); }
    void setThumbColor(const QColor& c) { set(thumbColor_, c); }

signals:
    void changed();

private:
    template <class T>
    void set(T& field, const T& v) {
        if (field == v) return;
        field = v;
        emit changed();
        update();
    }
    double value_ = 0, buffered_ = -1, phase_ = 0, amplitude_ = 0, thickness_ = 4, thumbWidth_ = 4, thumbHeight_ = 0;
    QColor active_ = Qt::white, inactive_ = Qt::gray, thumbColor_ = Qt::transparent;
};

}  // namespace kestova::design
