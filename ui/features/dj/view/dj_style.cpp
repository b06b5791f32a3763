/*
 * Holds the DJ view's palette and derives from it text styles, button looks, slider arithmetic and
 * the painted faces of knob and faders. The free functions do the work; DjPro is the single object
 * given to QML, which unpacks QVariants and option maps, fills in defaults and calls them. The
 * faces share their value and focus through DjSliderFace and paint from those fields. Pointer and
 * painting code depend on each other: djVFaderValue turns a y into a value with the same margins
 * that DjVFaderFace::paint uses to turn the value into a y.
 */
#include "dj_style.hpp"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtQml/QJSEngine>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kestova/design/design_qml.hpp"

namespace kestova::dj {

namespace {

// Written as 0xAARRGGBB, with deck 0 first. The alpha has to be FF for an opaque colour, because
// rgba() below keeps it.
constexpr QRgb kDeckColor[2] = {0xFF35C9BD, 0xFFFF7A45};
constexpr QRgb kDeckDim[2] = {0xFF1D6E68, 0xFF8A3F22};
constexpr QRgb kDeckLight[2] = {0xFF5FE0D5, 0xFFFF9166};
constexpr QRgb kDeckWave[2] = {0xFF7FEAE1, 0xFFFFB591};
constexpr QRgb kDeckInk[2] = {0xFF062320, 0xFF1F0C03};

// The neutral values the controls use beyond the named greys.
constexpr QRgb kBorder = 0xFF333333;
constexpr QRgb kDisabledBorder = 0xFF2E2E2E;
constexpr QRgb kHoverFlat = 0xFF262626;
constexpr QRgb kFlat = 0xFF1C1C1C;
constexpr QRgb kDisabledFill = 0xFF1A1A1A;
constexpr QRgb kTrack = 0xFF050505;
constexpr QRgb kMuted = 0xFF6E6E6E;

// Any deck other than 0 takes the second colour, so an index such as -1 or 2 cannot leave the
// arrays.
int side(int deck) { return deck == 0 ? 0 : 1; }
QColor rgba(QRgb v) { return QColor::fromRgba(v); }

double clamp01(double v) {
    // std::clamp would hand NaN through, since both of its comparisons are false for it;
    // infinities are clamped normally.
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

// A font of the design system's family at `size`, `weight` and `letterSpacing`.
QFont sized(const QString& family, double size, int weight, double letterSpacing) {
    // The design style takes its tracking as a share of the size, so the pixel spacing is divided
    // back: 0.95 at size 9.5 becomes 0.1. The test avoids a division by zero.
    const double tracking = size > 0 ? letterSpacing / size : 0;
    return design::make_text_style(design::TextStyle{weight, size, size, tracking}, family).font;
}

// The hundred of a weight (650 → 600), within 100..900.
int hundred(int weight) { return std::clamp(weight / 100, 1, 9) * 100; }

// An invalid or null variant gives the fallback, and so does a value that does not convert to a
// valid colour.
QColor colourOf(const QVariant& v, QColor fallback) {
    if (!v.isValid() || v.isNull()) return fallback;
    const QColor c = v.value<QColor>();
    return c.isValid() ? c : fallback;
}

}  // namespace

QColor djDeckColor(int deck) { return rgba(kDeckColor[side(deck)]); }
QColor djDeckDim(int deck) { return rgba(kDeckDim[side(deck)]); }
QColor djDeckLight(int deck) { return rgba(kDeckLight[side(deck)]); }
QColor djDeckWave(int deck) { return rgba(kDeckWave[side(deck)]); }
QColor djDeckInk(int deck) { return rgba(kDeckInk[side(deck)]); }

DjTextStyle djText(double size, QColor colour, double tracking, int weight) {
    DjTextStyle s;
    // Set before the font is built, so that the style's weight and the font's weight are the same
    // rounded hundred.
    s.weight = hundred(weight);
    s.size = size;
    s.heightFactor = 1.25;
    s.letterSpacing = tracking * size;
    s.font = sized(design::load_fonts().text, size, s.weight, s.letterSpacing);
    s.color = colour.isValid() ? colour : rgba(djgrey::nearWhite);
    return s;
}

DjTextStyle djMono(double size, bool bold, QColor colour) {
    DjTextStyle s;
    // Only the weight and the height factor come from the design style; the font itself is built
    // by sized() with no letter spacing.
    const design::TextStyle base = design::mono_style(size, bold ? 700 : 500);
    s.weight = base.weight;
    s.size = size;
    s.heightFactor = base.heightFactor();
    s.font = sized(design::load_fonts().mono, size, s.weight, 0);
    // Figures of one width also where the family falls back to a proportional one.
    s.font.setStyleHint(QFont::Monospace);
    s.color = colour.isValid() ? colour : rgba(djgrey::nearWhite);
    return s;
}

DjTextStyle djCap(QColor colour, double size) {
    DjTextStyle s;
    s.weight = 700;
    s.size = size;
    s.heightFactor = 1.2;
    s.letterSpacing = 0.1 * size;
    s.font = sized(design::load_fonts().text, size, s.weight, s.letterSpacing);
    // Captions fall back to mid grey, unlike djText and djMono, which fall back to near white.
    s.color = colour.isValid() ? colour : rgba(djgrey::midGrey);
    return s;
}

QString djTime(double seconds, bool tenths) {
    // Whole milliseconds of the duration, taken from its whole microseconds so that 59.999 s is
    // 59 999 ms and not one less through the binary fraction.
    long long ms = 0;
    // NaN, infinite, zero and negative times leave ms at 0 and read "0:00"; llround has no defined
    // result for a value that is not finite.
    if (std::isfinite(seconds) && seconds > 0) ms = std::llround(seconds * 1e6) / 1000;
    const long long whole = ms / 1000;
    // Minutes are not carried into hours: 3725 s reads "62:05".
    QString out = QString::number(whole / 60) + QLatin1Char(':') +
                  QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    // Tenths are cut, not rounded, so 59.999 s reads "0:59.9" and can never show a tenth of 10.
    if (tenths) out += QLatin1Char('.') + QString::number((ms % 1000) / 100);
    return out;
}

// Gives the new value for a key, or nothing when the key is not one of the slider's. With value
// 0.5 and step 0.05, Up gives 0.55 and PageUp, four steps, gives 0.7. Home and End ignore the
// step, and the clamp at the end stops a step at 0 or 1.
std::optional<double> djSliderKey(int key, Qt::KeyboardModifiers modifiers, double value, double step,
                                  bool hasAction) {
    if (!hasAction) return std::nullopt;
    // Keypad arrows carry the keypad flag; every other modifier leaves the key to others.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    double next = 0;
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Right: next = value + step; break;
        case Qt::Key_Down:
        case Qt::Key_Left: next = value - step; break;
        case Qt::Key_PageUp: next = value + 4 * step; break;
        case Qt::Key_PageDown: next = value - 4 * step; break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = 1; break;
        default: return std::nullopt;
    }
    return clamp01(next);
}

double djHFaderValue(double x, double width) { return width > 0 ? clamp01(x / width) : 0; }

double djVFaderValue(double y, double height) {
    // The cap is 22 high, so its centre travels from 11 below the top to 11 above the bottom. At
    // height 122 that leaves 100: y 11 gives 1, y 61 gives 0.5 and y 111 gives 0.
    const double usable = height - 22;
    // With no room to travel the division is impossible, so the upper half means 1 and the lower
    // half 0.
    if (usable <= 0) return y < height / 2 ? 1 : 0;
    return clamp01(1 - (y - 11) / usable);
}

double djKnobDragValue(double startValue, double startY, double y) {
    // Counts from the start of the drag, so moving past an end and back returns to the same value
    // for the same y. The full range takes 160 pixels and up raises the value: from 0.5, 40 pixels
    // up gives 0.75.
    return clamp01(startValue + (startY - y) / 160);
}

std::optional<double> djOverviewSeek(double x, double width, double duration) {
    // Written as !(a > 0) so that NaN is turned away too, which a <= 0 would let through.
    if (!(duration > 0) || !(width > 0)) return std::nullopt;
    const double f = std::isnan(x) ? 0 : std::clamp(x / width, 0.0, 1.0);
    // Rounded to whole microseconds, the unit djTime also starts from. At width 400 and duration
    // 180, x 100 gives 45 s.
    return std::round(duration * f * 1e6) / 1e6;
}

DjLook djFlatButtonLook(bool enabled, bool hovered, bool focused, bool secondary, QColor textColour) {
    DjLook l;
    l.fill = rgba(hovered && enabled ? kHoverFlat : kFlat);
    l.border = rgba(focused ? djgrey::lightGrey : kBorder);
    // Disabled comes before the caller's colour, so a disabled button is dim whatever colour it
    // was given.
    if (!enabled) l.ink = rgba(djgrey::dimGrey);
    else if (textColour.isValid()) l.ink = textColour;
    else l.ink = rgba(secondary ? djgrey::lightGrey : djgrey::nearWhite);
    return l;
}

DjLook djTransportButtonLook(bool enabled, bool hovered, bool focused) {
    DjLook l;
    l.fill = rgba(!enabled ? kDisabledFill : hovered ? kBorder : djgrey::darkerGrey);
    // Focus is tested before enabled, so the focus border shows on a disabled button as well.
    l.border = rgba(focused ? djgrey::lightGrey : enabled ? djgrey::darkGrey : kDisabledBorder);
    l.ink = rgba(enabled ? djgrey::nearWhite : djgrey::dimGrey);
    return l;
}

DjLook djPlayButtonLook(int deck, bool playing, bool enabled, bool hovered, bool focused) {
    DjLook l;
    // Playing outranks enabled for fill, border and ink: a playing deck keeps its colours even
    // while the button is disabled. Only focus changes the border then.
    if (playing) l.fill = djDeckColor(deck);
    else l.fill = rgba(!enabled ? kDisabledFill : hovered ? kBorder : djgrey::darkerGrey);
    if (focused) l.border = rgba(djgrey::white);
    else l.border = playing ? djDeckColor(deck) : rgba(djgrey::darkGrey);
    if (playing) l.ink = djDeckInk(deck);
    else l.ink = enabled ? djDeckLight(deck) : rgba(djgrey::dimGrey);
    return l;
}

DjLook djMiniButtonLook(bool enabled, bool hovered, bool focused, bool hasText, QColor colour) {
    DjLook l;
    // Without text the button has neither fill nor border until it is hovered or focused; with
    // text both are drawn at rest.
    if (hovered && enabled) l.fill = rgba(djgrey::darkGrey);
    else l.fill = hasText ? rgba(djgrey::darkerGrey) : QColor(Qt::transparent);
    if (focused) l.border = rgba(djgrey::lightGrey);
    else l.border = hasText ? rgba(djgrey::darkGrey) : QColor(Qt::transparent);
    l.ink = !enabled ? rgba(djgrey::dimGrey) : colour.isValid() ? colour : rgba(djgrey::lightGrey);
    return l;
}

DjLook djSegmentLook(bool selected, int index, const QVariantList& backgrounds, const QVariantList& texts) {
    DjLook l;
    if (!selected) {
        l.fill = rgba(kFlat);
        l.ink = rgba(djgrey::lightGrey);
        return l;
    }
    // The lists hold one colour per segment. An index outside a list, or an entry that is no
    // colour, gives the fallback, so the lists may be shorter than the row of segments.
    const auto at = [index](const QVariantList& list, QColor fallback) {
        return index >= 0 && index < list.size() ? colourOf(list.at(index), fallback) : fallback;
    };
    l.fill = at(backgrounds, rgba(djgrey::darkGrey));
    l.ink = at(texts, rgba(djgrey::white));
    return l;
}

// Names what a press does, not the current state: a playing deck 0 gives "Pause, platine A". As in
// side(), any deck other than 0 is the second one.
QString djPlayLabel(int deck, bool playing) {
    return QString::fromLatin1(playing ? "Pause" : "Lecture") + QStringLiteral(", platine ") +
           QLatin1Char(deck == 0 ? 'A' : 'B');
}

// DjPro

DjPro* DjPro::create(QQmlEngine*, QJSEngine*) {
    // Created on the first call and then shared by all later ones. The C++ ownership set below
    // matters: otherwise the engine could delete the object while this pointer still refers to it.
    static DjPro* const single = new DjPro();
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

QString DjPro::monoFamily() const { return design::load_fonts().mono; }

DjTextStyle DjPro::text(double size, const QVariantMap& options) const {
    return djText(size, colourOf(options.value(QStringLiteral("c")), rgba(djgrey::nearWhite)),
                  options.value(QStringLiteral("tracking"), 0.0).toDouble(),
                  options.value(QStringLiteral("weight"), 500).toInt());
}

DjTextStyle DjPro::mono(double size, const QVariantMap& options) const {
    return djMono(size, options.value(QStringLiteral("bold"), false).toBool(),
                  colourOf(options.value(QStringLiteral("c")), rgba(djgrey::nearWhite)));
}

DjTextStyle DjPro::cap(const QVariant& colour, const QVariant& size) const {
    bool ok = false;
    // `ok` stays false for a missing size, so a missing, unreadable, zero or negative size all end
    // at 9.5.
    const double s = size.isValid() ? size.toDouble(&ok) : 0;
    return djCap(colourOf(colour, rgba(djgrey::midGrey)), ok && s > 0 ? s : 9.5);
}

QVariant DjPro::sliderKey(int key, int modifiers, double value, double step) const {
    const auto v = djSliderKey(key, Qt::KeyboardModifiers(modifiers), value, step);
    // An invalid QVariant arrives in QML as undefined, which is how a script tells an unused key
    // from the value 0.
    return v ? QVariant(*v) : QVariant();
}

// The qualified name is needed: a plain clamp01 would find this method itself and recurse without
// end.
double DjPro::clamp01(double v) const { return kestova::dj::clamp01(v); }

QVariant DjPro::overviewSeek(double x, double width, double duration) const {
    const auto v = djOverviewSeek(x, width, duration);
    return v ? QVariant(*v) : QVariant();
}

DjLook DjPro::flatButtonLook(bool enabled, bool hovered, bool focused, bool secondary,
                             const QVariant& textColour) const {
    // The invalid fallback colour tells the look function that no colour was given, so it picks
    // its own ink.
    return djFlatButtonLook(enabled, hovered, focused, secondary, colourOf(textColour, QColor()));
}

DjLook DjPro::miniButtonLook(bool enabled, bool hovered, bool focused, bool hasText,
                             const QVariant& colour) const {
    return djMiniButtonLook(enabled, hovered, focused, hasText, colourOf(colour, QColor()));
}

// Faces

DjSliderFace::DjSliderFace(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }
// Clamped here, so the paint methods can rely on value_ lying within 0 and 1.
void DjSliderFace::setValue(double v) { change(value_, clamp01(v)); }
void DjSliderFace::setFocused(bool f) { change(focused_, f); }

DjKnobFace::DjKnobFace(QQuickItem* parent) : DjSliderFace(parent) { setImplicitSize(50, 50); }

// Paints three discs over each other, so their order matters: radius 25 leaves a ring of 1 pixel
// around the 24 disc, which leaves a groove of 3 around the body of 21. The implicit size of 50
// just holds the outer one.
void DjKnobFace::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    p->setPen(Qt::NoPen);
    p->setBrush(rgba(focused_ ? djgrey::lightGrey : kBorder));
    p->drawEllipse(c, 25, 25);
    p->setBrush(rgba(kDisabledFill));
    p->drawEllipse(c, 24, 24);
    // The light falls from above left: the gradient's centre sits at (−0.2, −0.3) of the knob.
    QRadialGradient shade(c + QPointF(-0.2 * 21, -0.3 * 21), 21);
    shade.setColorAt(0, rgba(0xFF4A4A4A));
    shade.setColorAt(1, rgba(kHoverFlat));
    p->setBrush(shade);
    p->drawEllipse(c, 21, 21);
    // The pointer sweeps 270 degrees: value 0 is at -135, 0.5 straight up and 1 at +135. As y
    // grows downwards, the cosine is negated in `dir` to make 0 degrees point up.
    const double angle = (value_ * 270 - 135) * std::numbers::pi / 180;
    const QPointF dir(std::sin(angle), -std::cos(angle));
    QPen pen(rgba(djgrey::nearWhite), 2);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    p->drawLine(c + dir * 4, c + dir * 17);
}

DjHFaderFace::DjHFaderFace(QQuickItem* parent) : DjSliderFace(parent) { setImplicitSize(110, 20); }

void DjHFaderFace::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    p->setPen(Qt::NoPen);
    p->setBrush(rgba(kTrack));
    p->drawRoundedRect(QRectF(0, h / 2 - 1.5, w, 3), 1.5, 1.5);
    p->fillRect(QRectF(0, h / 2 - 1.5, value_ * w, 3), rgba(djgrey::midGrey));
    // Keeps the handle's centre 4 pixels from either end, so at width 110 it moves between 4 and
    // 106. The inner max keeps the upper bound from falling below the lower one under a width of
    // 8, where std::clamp would be undefined.
    const double x = std::clamp(value_ * w, 4.0, std::max(4.0, w - 4));
    p->setBrush(rgba(focused_ ? djgrey::white : djgrey::nearWhite));
    p->drawRoundedRect(QRectF(x - 7, h / 2 - 4, 14, 8), 2, 2);
}

DjVFaderFace::DjVFaderFace(QQuickItem* parent) : DjSliderFace(parent) { setImplicitWidth(44); }

void DjVFaderFace::paint(QPainter* p) {
    const double w = width(), h = height();
    // Travel of the cap's centre, with the same 22 and 11 as in djVFaderValue; the two must change
    // together or the cap would leave the pointer.
    const double u = std::max(0.0, h - 22);
    const double x = w / 2;
    const QColor scale = rgba(djgrey::darkGrey);
    for (int i = 0; i <= 10; ++i) {
        const double y = 11 + i * u / 10;
        const bool longMark = i == 0 || i == 5 || i == 10;
        p->fillRect(QRectF(x - (longMark ? 16 : 14), y, longMark ? 6 : 4, 1), scale);
        p->fillRect(QRectF(x + 12, y, longMark ? 6 : 4, 1), scale);
    }
    p->fillRect(QRectF(x - 1.5, 11, 3, u), rgba(kTrack));
    // Value 1 puts the cap's centre at the top of the track and value 0 at its bottom. The level
    // below fills from there downwards: at height 122 and value 0.75, yc is 36 and the bar is 75
    // long.
    const double yc = 11 + (1 - value_) * u;
    if (level_.alpha() > 0 && active_) p->fillRect(QRectF(x - 1.5, yc, 3, 11 + u - yc), level_);
    // Drawn before the cap so that the cap covers the mark when it stands in the middle.
    if (centred_) p->fillRect(QRectF(x - 9, 11 + u / 2, 18, 1), rgba(djgrey::midGrey));
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF cap(x - 7, yc - 11, 14, 22);
    QLinearGradient shade(cap.topLeft(), cap.bottomLeft());
    shade.setColorAt(0, rgba(active_ ? 0xFF4A4A4A : djgrey::darkerGrey));
    shade.setColorAt(1, rgba(active_ ? kDisabledBorder : 0xFF222222));
    p->setPen(Qt::NoPen);
    p->setBrush(shade);
    p->drawRoundedRect(cap, 2, 2);
    p->fillRect(QRectF(cap.left() + 3, yc, cap.width() - 6, 1), rgba(active_ ? djgrey::nearWhite : kMuted));
    if (focused_) {
        QPen ring(rgba(djgrey::lightGrey));
        ring.setWidthF(1);
        // A cosmetic pen stays 1 pixel wide under any scaling of the painter. The brush has to be
        // cleared below, or the ring's rectangle would fill with the cap's gradient and hide its
        // line.
        ring.setCosmetic(true);
        p->setPen(ring);
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(cap.adjusted(-2, -2, 2, 2), 3, 3);
    }
}

}  // namespace kestova::dj
