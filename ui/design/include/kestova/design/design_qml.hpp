#pragma once
// The design tokens as QML sees them, in the module Kestova.Design:
// - `KvTheme` (singleton): the theme setting (`mode` "dark" | "light" | "system", `playColor`,
//   `systemDark`) and the current colour set `colors`; `darkColors` and `toolsDarkColors` for the
//   views that always draw dark (the database-problem screen, the dark player, the tools). Each
//   change also gives the application a palette built from the set, so Qt's own controls match.
//   `density` ("comfortable" | "compact") and the list row height it gives, `listRowHeight`.
// - `KvType` (singleton): the twelve text styles, `mono` and `monoStyle(size, weight)`, all at
//   `scale` times their designed size (the text scale; 1 by default). A binding that calls
//   `monoStyle` and must follow the scale reads `KvType.scale` itself.
// - `KvMotion` (singleton): `reduced` and the durations; `d(ms)` for a view's own durations (a
//   binding that must follow `reduced` reads `KvMotion.reduced` itself).
// - `KvIcons` (singleton): the icon fonts' families and the glyphs. A glyph is one int: its code
//   point, plus `KvIcons.fillFlag` for the filled style.
// - `KvIcon` (KvIcon.qml): one glyph, or a cross-fade between two.
// `load_fonts` adds the icon fonts bundled in the module and the text fonts installed on the
// system to Qt's font database; the singletons call it, so does the app before its first window.
// UI thread only; needs a QGuiApplication.
#include "kestova/design/tokens.hpp"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kestova::design {

struct LoadedFonts {
    QString regularIcons;  // family of the outline icon font, empty when it did not load
    QString fillIcons;     // family of the filled icon font, empty when it did not load
    QString text;          // "Manrope", or the system's default family when it is missing
    QString mono;          // "JetBrains Mono", or the system's fixed family when it is missing
};
// Loads once per process; later calls answer the same.
const LoadedFonts& load_fonts();

QColor to_qcolor(Argb argb);
QPalette to_palette(const ThemeData& theme);

class KvColors {
    Q_GADGET
    QML_VALUE_TYPE(kvColors)
    QML_UNCREATABLE("colour sets come from KvTheme")
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceRaised MEMBER surfaceRaised CONSTANT)
    Q_PROPERTY(QColor chrome MEMBER chrome CONSTANT)
    Q_PROPERTY(QColor playerBar MEMBER playerBar CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor borderStrong MEMBER borderStrong CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(QColor hover MEMBER hover CONSTANT)
    Q_PROPERTY(QColor currentRow MEMBER currentRow CONSTANT)
    Q_PROPERTY(QColor popupBorder MEMBER popupBorder CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor textFaint MEMBER textFaint CONSTANT)
    Q_PROPERTY(QColor textDisabled MEMBER textDisabled CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentText MEMBER accentText CONSTANT)
    Q_PROPERTY(QColor accentSoft MEMBER accentSoft CONSTANT)
    Q_PROPERTY(QColor accentBright MEMBER accentBright CONSTANT)
    Q_PROPERTY(QColor accentLine MEMBER accentLine CONSTANT)
    Q_PROPERTY(QColor play MEMBER play CONSTANT)
    Q_PROPERTY(QColor playLight MEMBER playLight CONSTANT)
    Q_PROPERTY(QColor playDeep MEMBER playDeep CONSTANT)
    Q_PROPERTY(QColor onPlay MEMBER onPlay CONSTANT)
    Q_PROPERTY(QColor playText MEMBER playText CONSTANT)
    Q_PROPERTY(QColor playSoft MEMBER playSoft CONSTANT)
    Q_PROPERTY(QColor playLine MEMBER playLine CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor warningSoft MEMBER warningSoft CONSTANT)
    Q_PROPERTY(QColor warningLine MEMBER warningLine CONSTANT)
    Q_PROPERTY(QColor onWarning MEMBER onWarning CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor videoBackground MEMBER videoBackground CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor placeholder MEMBER placeholder CONSTANT)
    Q_PROPERTY(QColor placeholderAlt MEMBER placeholderAlt CONSTANT)
public:
    KvColors() : KvColors(kDark) {}
    explicit KvColors(const ColorTokens& tokens);
    bool operator==(const KvColors& other) const { return tokens == other.tokens; }

    ColorTokens tokens;
    bool dark;
    QColor background;
    QColor surface;
    QColor surfaceRaised;
    QColor chrome;
    QColor playerBar;
    QColor border;
    QColor borderStrong;
    QColor divider;
    QColor hover;
    QColor currentRow;
    QColor popupBorder;
    QColor text;
    QColor textSecondary;
    QColor textMuted;
    QColor textFaint;
    QColor textDisabled;
    QColor accent;
    QColor accentText;
    QColor accentSoft;
    QColor accentBright;
    QColor accentLine;
    QColor play;
    QColor playLight;
    QColor playDeep;
    QColor onPlay;
    QColor playText;
    QColor playSoft;
    QColor playLine;
    QColor warning;
    QColor warningSoft;
    QColor warningLine;
    QColor onWarning;
    QColor danger;
    QColor videoBackground;
    QColor scrim;
    QColor placeholder;
    QColor placeholderAlt;
};

class KvTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(kvTextStyle)
    QML_UNCREATABLE("text styles come from KvType")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    Q_PROPERTY(double lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(double heightFactor MEMBER heightFactor CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
public:
    QFont font;
    double size = 0;
    double lineHeight = 0;
    double heightFactor = 0;
    double letterSpacing = 0;
    int weight = 400;
};
KvTextStyle make_text_style(const TextStyle& style, const QString& family);

class KvTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString playColor READ playColor WRITE setPlayColor NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
    Q_PROPERTY(kestova::design::KvColors colors READ colors NOTIFY changed)
    Q_PROPERTY(kestova::design::KvColors darkColors READ darkColors CONSTANT)
    Q_PROPERTY(kestova::design::KvColors toolsDarkColors READ toolsDarkColors CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(int iconSize READ iconSize CONSTANT)
    Q_PROPERTY(int tooltipDelay READ tooltipDelay CONSTANT)
    Q_PROPERTY(int tooltipRadius READ tooltipRadius CONSTANT)
    Q_PROPERTY(int snackBarRadius READ snackBarRadius CONSTANT)
    Q_PROPERTY(int scrollBarThickness READ scrollBarThickness CONSTANT)
    Q_PROPERTY(int themeChangeDuration READ themeChangeDuration CONSTANT)
    Q_PROPERTY(QString density READ density WRITE setDensity NOTIFY densityChanged)
    Q_PROPERTY(int listRowHeight READ listRowHeight NOTIFY densityChanged)
public:
    static KvTheme* instance();
    static KvTheme* create(QQmlEngine*, QJSEngine*);

    QString mode() const { return mode_; }
    void setMode(const QString& mode);
    QString playColor() const { return play_color_; }
    // The play colour of a named swatch in the current set (coral for an unknown name).
    Q_INVOKABLE QColor swatch(const QString& name) const;
    void setPlayColor(const QString& name);
    bool systemDark() const { return system_dark_; }
    void setSystemDark(bool dark);

    // The set the current setting draws with: light or dark by `mode` (system: `systemDark`),
    // recoloured by the play colour.
    KvColors colors() const { return KvColors(current_); }
    KvColors darkColors() const { return KvColors(kDark); }
    KvColors toolsDarkColors() const { return KvColors(kToolsDark); }
    QColor accent() const { return to_qcolor(kAccent); }
    QColor onAccent() const { return to_qcolor(kOnAccent); }
    int iconSize() const { return 20; }
    int tooltipDelay() const { return 500; }
    int tooltipRadius() const { return 8; }
    int snackBarRadius() const { return 14; }
    int scrollBarThickness() const { return 6; }
    int themeChangeDuration() const { return 200; }
    // "compact", or "comfortable" for any other name.
    QString density() const;
    void setDensity(const QString& name);
    int listRowHeight() const { return list_row_height(density_); }

signals:
    void changed();
    void densityChanged();

private:
    KvTheme();
    void update();

    QString mode_ = QStringLiteral("dark");
    QString play_color_ = QStringLiteral("coral");
    bool system_dark_ = true;
    ColorTokens current_ = kDark;
    Density density_ = Density::comfortable;
};

class KvType : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle displayXl READ displayXl NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle display READ display NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle titleLg READ titleLg NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle title READ title NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle heading READ heading NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle body READ body NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle bodySm READ bodySm NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle labelStrong READ labelStrong NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle label READ label NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle captionStrong READ captionStrong NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle caption READ caption NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle overline READ overline NOTIFY scaleChanged)
    Q_PROPERTY(kestova::design::KvTextStyle mono READ mono NOTIFY scaleChanged)
public:
    static KvType* instance();
    static KvType* create(QQmlEngine*, QJSEngine*);

    QString family() const { return load_fonts().text; }
    QString monoFamily() const { return load_fonts().mono; }
    double scale() const { return scale_; }
    // A factor that is not a positive finite number counts as 1.
    void setScale(double factor);
    KvTextStyle displayXl() const { return make(type::displayXl); }
    KvTextStyle display() const { return make(type::display); }
    KvTextStyle titleLg() const { return make(type::titleLg); }
    KvTextStyle title() const { return make(type::title); }
    KvTextStyle heading() const { return make(type::heading); }
    KvTextStyle body() const { return make(type::body); }
    KvTextStyle bodySm() const { return make(type::bodySm); }
    KvTextStyle labelStrong() const { return make(type::labelStrong); }
    KvTextStyle label() const { return make(type::label); }
    KvTextStyle captionStrong() const { return make(type::captionStrong); }
    KvTextStyle caption() const { return make(type::caption); }
    KvTextStyle overline() const { return make(type::overline); }
    KvTextStyle mono() const { return monoStyle(); }
    Q_INVOKABLE kestova::design::KvTextStyle monoStyle(double size = 11.5, int weight = 500) const;

signals:
    void scaleChanged();

private:
    KvType() = default;
    KvTextStyle make(const TextStyle& style) const { return make_text_style(style.scaled(scale_), family()); }
    double scale_ = 1.0;
};

class KvMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    Q_PROPERTY(int state READ state NOTIFY reducedChanged)
    Q_PROPERTY(int screen READ screen NOTIFY reducedChanged)
    Q_PROPERTY(int favorite READ favorite NOTIFY reducedChanged)
    Q_PROPERTY(int dialog READ dialog NOTIFY reducedChanged)
    Q_PROPERTY(int album READ album NOTIFY reducedChanged)
    Q_PROPERTY(int sheetSettle READ sheetSettle NOTIFY reducedChanged)
    // Bézier curves in the form of `easing.bezierCurve`.
    Q_PROPERTY(QVariantList standard READ standard CONSTANT)
    Q_PROPERTY(QVariantList standardAccelerate READ standardAccelerate CONSTANT)
    Q_PROPERTY(QVariantList overshoot READ overshoot CONSTANT)
public:
    static KvMotion* instance();
    static KvMotion* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return motion_.reduced; }
    void setReduced(bool reduced);
    int state() const { return motion_.state(); }
    int screen() const { return motion_.screen(); }
    int favorite() const { return motion_.favorite(); }
    int dialog() const { return motion_.dialog(); }
    int album() const { return motion_.album(); }
    int sheetSettle() const { return motion_.sheetSettle(); }
    Q_INVOKABLE int d(int ms) const { return motion_.d(ms); }
    static QVariantList curve(const Curve& c) { return {c.x1, c.y1, c.x2, c.y2, 1.0, 1.0}; }
    QVariantList standard() const { return curve(kStandard); }
    QVariantList standardAccelerate() const { return curve(kStandardAccelerate); }
    QVariantList overshoot() const { return curve(kOvershoot); }

signals:
    void reducedChanged();

private:
    KvMotion() = default;
    Motion motion_;
};

class KvIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString regularFamily READ regularFamily CONSTANT)
    Q_PROPERTY(QString fillFamily READ fillFamily CONSTANT)
    Q_PROPERTY(int fillFlag READ fillFlag CONSTANT)
    Q_PROPERTY(int play READ play CONSTANT)
    Q_PROPERTY(int pause READ pause CONSTANT)
    Q_PROPERTY(int database READ database CONSTANT)
public:
    static constexpr int kFillFlag = 0x1000000;
    static int code(Glyph glyph) {
        return static_cast<int>(glyph.codePoint) |
               (glyph.style == IconStyle::fill ? kFillFlag : 0);
    }
    static KvIcons* create(QQmlEngine*, QJSEngine*);

    QString regularFamily() const { return load_fonts().regularIcons; }
    QString fillFamily() const { return load_fonts().fillIcons; }
    int fillFlag() const { return kFillFlag; }
    int play() const { return code(icons::play); }
    int pause() const { return code(icons::pause); }
    int database() const { return code(icons::database); }

    // The text that draws a glyph, and the font family to draw it with.
    Q_INVOKABLE QString text(int glyph) const;
    Q_INVOKABLE QString family(int glyph) const;
    Q_INVOKABLE int regular(int codePoint) const { return codePoint & ~kFillFlag; }
    Q_INVOKABLE int fill(int codePoint) const { return codePoint | kFillFlag; }

private:
    using QObject::QObject;
};

} // namespace kestova::design
