#pragma once
// The DJ mixer's own fixed dark look, in the QML module Kestova.Dj:
// - `DjPro` (singleton): the deck palette (`color`, `dim`, `light`, `wave`, `ink` of a deck index;
//   0 is deck A in teal, any other index deck B in coral), the accents, the scale of greys the
//   views name (`nearBlack` … `white`), the three text styles (`text`, `mono`, `cap`), the time
//   text `djTime`, the colours of the kit's buttons and segments for a given state, the slider key
//   table and the pointer-to-value rules of the knob and the faders.
// - The painted faces of the knob and the two faders (`DjKnobFace`, `DjHFaderFace`,
//   `DjVFaderFace`): each repaints only when one of its inputs changes.
// None of it holds mixer state: values come in, changes leave through the caller's callbacks.
// The look never follows the app's light or dark theme. UI thread only.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestova::dj {

// Deck palette (index 0 = A, any other = B).
QColor djDeckColor(int deck);
QColor djDeckDim(int deck);
QColor djDeckLight(int deck);
QColor djDeckWave(int deck);
QColor djDeckInk(int deck);

// The scale of greys, darkest first, and the accents.
namespace djgrey {
inline constexpr QRgb nearBlack = 0xFF0B0B0B;
inline constexpr QRgb veryDarkGrey = 0xFF151515;
inline constexpr QRgb darkerGrey = 0xFF2A2A2A;
inline constexpr QRgb darkGrey = 0xFF3A3A3A;
inline constexpr QRgb dimGrey = 0xFF5E5E5E;
inline constexpr QRgb midGrey = 0xFF8C8C8C;
inline constexpr QRgb lightGrey = 0xFFA8A8A8;
inline constexpr QRgb nearWhite = 0xFFE0E0E0;
inline constexpr QRgb white = 0xFFFFFFFF;
}  // namespace djgrey
inline constexpr QRgb kDjAmber = 0xFFE8B04B;
inline constexpr QRgb kDjAmberInk = 0xFF1A1204;
inline constexpr QRgb kDjRed = 0xFFE05A5A;

class DjTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(djTextStyle)
    QML_UNCREATABLE("text styles come from DjPro")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    // Line height as a factor of the font size.
    Q_PROPERTY(double heightFactor MEMBER heightFactor CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
public:
    QFont font;
    QColor color;
    double size = 0;
    double heightFactor = 1;
    double letterSpacing = 0;
    int weight = 500;
};

// The body style at `size`: line height 1.25, `weight` (its hundred picks the font weight; Qt 6.4
// has no variable axes), letter spacing tracking × size.
DjTextStyle djText(double size, QColor colour = QColor::fromRgba(djgrey::nearWhite),
                   double tracking = 0, int weight = 500);
// The monospaced style (fixed-width figures) at `size`, 700 when bold else 500.
DjTextStyle djMono(double size, bool bold = false, QColor colour = QColor::fromRgba(djgrey::nearWhite));
// The caption style: overline at `size`, line height 1.2, letter spacing 0.1 × size, weight 700.
DjTextStyle djCap(QColor colour = QColor::fromRgba(djgrey::midGrey), double size = 9.5);

// Minutes (no hour field, no leading zero) and two-digit seconds, "." and tenths when asked.
// The duration is taken in whole milliseconds; a negative one counts as 0.
QString djTime(double seconds, bool tenths = false);

// The new value a key gives a slider, or none when the key is not bound (no change action, a
// modifier held, or another key). Every value is clamped to 0..1.
std::optional<double> djSliderKey(int key, Qt::KeyboardModifiers modifiers, double value, double step,
                                  bool hasAction = true);
// Pointer rules: horizontal fader, vertical fader (11 of margin at both ends), knob drag (160 of
// upward movement sweep the whole range).
double djHFaderValue(double x, double width);
double djVFaderValue(double y, double height);
double djKnobDragValue(double startValue, double startY, double y);
// The position a pointer at x on a deck's overview asks for: duration × clamp(x / width), in whole
// microseconds; none when the duration is not above 0.
std::optional<double> djOverviewSeek(double x, double width, double duration);

// The colours of one control in one state.
class DjLook {
    Q_GADGET
    QML_VALUE_TYPE(djLook)
    QML_UNCREATABLE("looks come from DjPro")
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)  // transparent: no border
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)        // label or icon
public:
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    QColor ink;
    bool operator==(const DjLook&) const = default;
};

DjLook djFlatButtonLook(bool enabled, bool hovered, bool focused, bool secondary, QColor textColour = {});
DjLook djTransportButtonLook(bool enabled, bool hovered, bool focused);
DjLook djPlayButtonLook(int deck, bool playing, bool enabled, bool hovered, bool focused);
DjLook djMiniButtonLook(bool enabled, bool hovered, bool focused, bool hasText, QColor colour = {});
DjLook djSegmentLook(bool selected, int index, const QVariantList& backgrounds, const QVariantList& texts);
// "Lecture, platine A" / "Pause, platine B": the same in every language.
QString djPlayLabel(int deck, bool playing);

class DjPro : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
    Q_PROPERTY(QColor veryDarkGrey READ veryDarkGrey CONSTANT)
    Q_PROPERTY(QColor darkerGrey READ darkerGrey CONSTANT)
    Q_PROPERTY(QColor darkGrey READ darkGrey CONSTANT)
    Q_PROPERTY(QColor dimGrey READ dimGrey CONSTANT)
    Q_PROPERTY(QColor midGrey READ midGrey CONSTANT)
    Q_PROPERTY(QColor lightGrey READ lightGrey CONSTANT)
    Q_PROPERTY(QColor nearWhite READ nearWhite CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor amberInk READ amberInk CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
public:
    static DjPro* create(QQmlEngine*, QJSEngine*);

    QColor nearBlack() const { return QColor::fromRgba(djgrey::nearBlack); }
    QColor veryDarkGrey() const { return QColor::fromRgba(djgrey::veryDarkGrey); }
    QColor darkerGrey() const { return QColor::fromRgba(djgrey::darkerGrey); }
    QColor darkGrey() const { return QColor::fromRgba(djgrey::darkGrey); }
    QColor dimGrey() const { return QColor::fromRgba(djgrey::dimGrey); }
    QColor midGrey() const { return QColor::fromRgba(djgrey::midGrey); }
    QColor lightGrey() const { return QColor::fromRgba(djgrey::lightGrey); }
    QColor nearWhite() const { return QColor::fromRgba(djgrey::nearWhite); }
    QColor white() const { return QColor::fromRgba(djgrey::white); }
    QColor amber() const { return QColor::fromRgba(kDjAmber); }
    QColor amberInk() const { return QColor::fromRgba(kDjAmberInk); }
    QColor red() const { return QColor::fromRgba(kDjRed); }
    QString monoFamily() const;

    Q_INVOKABLE QColor color(int deck) const { return djDeckColor(deck); }
    Q_INVOKABLE QColor dim(int deck) const { return djDeckDim(deck); }
    Q_INVOKABLE QColor light(int deck) const { return djDeckLight(deck); }
    Q_INVOKABLE QColor wave(int deck) const { return djDeckWave(deck); }
    Q_INVOKABLE QColor ink(int deck) const { return djDeckInk(deck); }

    // `options`: `c` colour, `tracking`, `weight`.
    Q_INVOKABLE kestova::dj::DjTextStyle text(double size, const QVariantMap& options = {}) const;
    // `options`: `bold`, `c` colour.
    Q_INVOKABLE kestova::dj::DjTextStyle mono(double size, const QVariantMap& options = {}) const;
    // An undefined or invalid colour or size takes the default (0xFF8C8C8C, 9.5).
    Q_INVOKABLE kestova::dj::DjTextStyle cap(const QVariant& colour = {}, const QVariant& size = {}) const;

    Q_INVOKABLE QString djTime(double seconds, bool tenths = false) const { return kestova::dj::djTime(seconds, tenths); }
    // The new value for a key, or undefined when the key is not bound.
    Q_INVOKABLE QVariant sliderKey(int key, int modifiers, double value, double step) const;
    Q_INVOKABLE double hFaderValue(double x, double width) const { return djHFaderValue(x, width); }
    Q_INVOKABLE double vFaderValue(double y, double height) const { return djVFaderValue(y, height); }
    Q_INVOKABLE double knobDragValue(double startValue, double startY, double y) const {
        return djKnobDragValue(startValue, startY, y);
    }
    Q_INVOKABLE double clamp01(double v) const;
    // Seconds, or undefined when there is nothing to seek.
    Q_INVOKABLE QVariant overviewSeek(double x, double width, double duration) const;

    Q_INVOKABLE kestova::dj::DjLook flatButtonLook(bool enabled, bool hovered, bool focused, bool secondary,
                                                   const QVariant& textColour = {}) const;
    Q_INVOKABLE kestova::dj::DjLook transportButtonLook(bool enabled, bool hovered, bool focused) const {
        return djTransportButtonLook(enabled, hovered, focused);
    }
    Q_INVOKABLE kestova::dj::DjLook playButtonLook(int deck, bool playing, bool enabled, bool hovered,
                                                   bool focused) const {
        return djPlayButtonLook(deck, playing, enabled, hovered, focused);
    }
    Q_INVOKABLE kestova::dj::DjLook miniButtonLook(bool enabled, bool hovered, bool focused, bool hasText,
                                                   const QVariant& colour = {}) const;
    Q_INVOKABLE kestova::dj::DjLook segmentLook(bool selected, int index, const QVariantList& backgrounds,
                                                const QVariantList& texts) const {
        return djSegmentLook(selected, index, backgrounds, texts);
    }
    Q_INVOKABLE QString playLabel(int deck, bool playing) const { return djPlayLabel(deck, playing); }

private:
    using QObject::QObject;
};

// What the painted faces of the knob and the faders share: the value (clamped to 0..1) and the
// focus look; a change of either repaints.
class DjSliderFace : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY faceChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY faceChanged)
public:
    explicit DjSliderFace(QQuickItem* parent = nullptr);
    double value() const { return value_; }
    void setValue(double v);
    bool focused() const { return focused_; }
    void setFocused(bool f);
signals:
    void faceChanged();
protected:
    // Assigns and repaints when the field changes.
    template <class T>
    void change(T& field, const T& v) {
        if (field == v) return;
        field = v;
        update();
        emit faceChanged();
    }
    double value_ = 0;
    bool focused_ = false;
};

// The knob's face in its 50 × 50 box: outer ring (light when focused), well, the shaded knob and
// the pointer at value × 270 − 135 degrees clockwise from straight up.
class DjKnobFace : public kestova::dj::DjSliderFace {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DjKnobFace(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// The horizontal fader's face: track, fill up to the value and the cap (white when focused).
class DjHFaderFace : public kestova::dj::DjSliderFace {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DjHFaderFace(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// The vertical fader's face: scale, track, level (with a level colour and an action), centre mark,
// cap (dull without an action) and the focus outline. The track runs 11 inside both ends.
class DjVFaderFace : public kestova::dj::DjSliderFace {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY faceChanged)
    Q_PROPERTY(bool centred READ centred WRITE setCentred NOTIFY faceChanged)
    // Transparent: no level.
    Q_PROPERTY(QColor levelColor READ levelColor WRITE setLevelColor NOTIFY faceChanged)
public:
    explicit DjVFaderFace(QQuickItem* parent = nullptr);
    bool active() const { return active_; }
    void setActive(bool a) { change(active_, a); }
    bool centred() const { return centred_; }
    void setCentred(bool c) { change(centred_, c); }
    QColor levelColor() const { return level_; }
    void setLevelColor(const QColor& c) { change(level_, c); }
    void paint(QPainter* painter) override;
private:
    bool active_ = false;
    bool centred_ = false;
    QColor level_ = Qt::transparent;
};

}  // namespace kestova::dj
