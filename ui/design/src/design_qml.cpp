/*
 * Brings the design tokens into Qt and QML: it loads the fonts, turns theme data into a QPalette
 * and text styles into QFonts, and provides the objects QML reads. KvTheme, KvType and KvMotion
 * are single instances shared by C++ and QML. Their setters signal only on a real change; those of
 * the theme's mode, play colour and system darkness go through KvTheme::update(), which recomputes
 * the colours, hands palette and font to the application and then signals.
 */
#include "kestova/design/design_qml.hpp"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSEngine>

#include <cmath>

namespace kestova::design {

namespace {

// Where Debian's font packages put the text fonts.
constexpr const char* kManropeDir = "/usr/share/fonts/truetype/manrope";
constexpr const char* kJetBrainsMonoDir = "/usr/share/fonts/truetype/jetbrains-mono";
// The leading colon names Qt resources, so the icon fonts do not depend on installed packages.
constexpr const char* kRegularIcons = ":/Kestova/Design/assets/fonts/Phosphor.ttf";
constexpr const char* kFillIcons = ":/Kestova/Design/assets/fonts/Phosphor-Fill.ttf";

// Returns the family name the font gives itself, or an empty string after a warning, so that the
// caller can go on with the next file or a fallback.
QString add_font(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        qWarning().noquote() << "design: the font" << path << "did not load";
        return {};
    }
    return families.front();
}

// The folder's fonts of `expected` family. Where the system's font list already holds that family
// with a style for every file (the Debian packages register their files with fontconfig), the
// files are not read again: adding them would only parse each one once more at every start.
QString add_folder(const char* folder, const QString& pattern, const QString& expected, const QString& fallback) {
    QString family;
    const QDir dir(QString::fromUtf8(folder));
    // A missing folder gives an empty list, which ends in the fallback below.
    const QStringList files = dir.entryList({pattern}, QDir::Files, QDir::Name);
    if (!files.isEmpty() && QFontDatabase::hasFamily(expected) &&
        !QFontDatabase::isPrivateFamily(expected) && QFontDatabase::styles(expected).size() >= files.size())
        return expected;
    for (const QString& name : files) {
        const QString loaded = add_font(dir.filePath(name));
        // Each file is added, since each may hold another weight; the first that loads names the
        // family.
        if (family.isEmpty()) family = loaded;
    }
    if (family.isEmpty()) {
        qWarning().noquote() << "design: no font in" << folder << "- using" << fallback;
        return fallback;
    }
    return family;
}

} // namespace

// The lambda runs once, on the first call, and later calls return the same result. Qt's font
// database needs a QGuiApplication, so the first call must come after it is constructed.
const LoadedFonts& load_fonts() {
    static const LoadedFonts fonts = [] {
        LoadedFonts f;
        f.regularIcons = add_font(QString::fromUtf8(kRegularIcons));
        f.fillIcons = add_font(QString::fromUtf8(kFillIcons));
        f.text = add_folder(kManropeDir, QStringLiteral("Manrope-*.ttf"), QStringLiteral("Manrope"),
                            QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        f.mono = add_folder(kJetBrainsMonoDir, QStringLiteral("JetBrainsMono-*.ttf"), QStringLiteral("JetBrains Mono"),
                            QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        return f;
    }();
    return fonts;
}

// fromRgba keeps the alpha byte, which QColor's own constructor from a QRgb drops; the translucent
// selection colour depends on it.
QColor to_qcolor(Argb argb) { return QColor::fromRgba(argb); }

QPalette to_palette(const ThemeData& t) {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, Argb color) {
        // All covers the disabled group too, so the disabled text colours must be set after these
        // calls or they would be overwritten.
        p.setColor(QPalette::All, role, to_qcolor(color));
    };
    set(QPalette::Window, t.background);
    set(QPalette::WindowText, t.textColor);
    set(QPalette::Base, t.surface);
    set(QPalette::AlternateBase, t.hover);
    set(QPalette::Text, t.textColor);
    set(QPalette::BrightText, t.textColor);
    set(QPalette::Button, t.hover);
    set(QPalette::ButtonText, t.textColor);
    set(QPalette::ToolTipBase, t.tooltipFill);
    set(QPalette::ToolTipText, t.textColor);
    set(QPalette::PlaceholderText, t.iconColor);
    set(QPalette::Highlight, t.selection);
    set(QPalette::HighlightedText, t.textColor);
    set(QPalette::Link, t.secondary);
    set(QPalette::Mid, t.outline);
    set(QPalette::Midlight, t.outlineVariant);
    set(QPalette::Dark, t.scrollBarThumb);
    set(QPalette::Light, t.surface);
    set(QPalette::Shadow, 0xFF000000);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, to_qcolor(t.disabledText));
    }
    return p;
}

// The macro adds one initialiser per entry of KV_COLOR_TOKENS, with its leading comma continuing
// the list. A new token thus gets its QColor without a change here.
KvColors::KvColors(const ColorTokens& t)
    : tokens(t), dark(t.brightness == Brightness::dark)
#define KV_COLOR_INIT(name, light, dark_value, tools) , name(to_qcolor(t.name))
      KV_COLOR_TOKENS(KV_COLOR_INIT)
#undef KV_COLOR_INIT
{
}

KvTextStyle make_text_style(const TextStyle& style, const QString& family) {
    KvTextStyle out;
    out.font = QFont(family);
    // Whole sizes stay in pixels. Example of the other branch: 13.5 pixels become 10.125 points.
    if (style.size == static_cast<int>(style.size)) {
        out.font.setPixelSize(static_cast<int>(style.size));
    } else {
        // QFont holds pixel sizes as integers: a fractional size goes in points (96 px per inch).
        out.font.setPointSizeF(style.size * 0.75);
    }
    // Qt 6 weights use the same 100 to 900 scale as the style, so a cast is enough.
    out.font.setWeight(static_cast<QFont::Weight>(style.weight));
    out.font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing());
    out.size = style.size;
    out.lineHeight = style.lineHeight;
    out.heightFactor = style.heightFactor();
    out.letterSpacing = style.letterSpacing();
    out.weight = style.weight;
    return out;
}

// KvTheme

KvTheme::KvTheme() {
    // Must be read before the first update(), which replaces the application palette with the
    // theme's own. Without a QGuiApplication there is no palette to ask.
    if (qGuiApp) {
        // Qt 6.4 has no colour-scheme hint: a dark system palette stands for a dark system.
        system_dark_ = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }
    update();
}

KvTheme* KvTheme::instance() {
    // Never deleted, so it stays usable while other static objects are torn down.
    static KvTheme* const single = new KvTheme();
    return single;
}

KvTheme* KvTheme::create(QQmlEngine*, QJSEngine*) {
    KvTheme* single = instance();
    // Without this the QML engine would own the object and delete it when it shuts down, though
    // C++ still uses it.
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

void KvTheme::setMode(const QString& mode) {
    const QString known = mode == QStringLiteral("light") || mode == QStringLiteral("system")
                              ? mode
                              : QStringLiteral("dark");
    // Compared after unknown names have become "dark", so an unknown mode in a dark theme signals
    // nothing.
    if (known == mode_) return;
    mode_ = known;
    update();
}

void KvTheme::setPlayColor(const QString& name) {
    if (name == play_color_) return;
    play_color_ = name;
    update();
}

QColor KvTheme::swatch(const QString& name) const {
    return to_qcolor(with_play_color(current_, name.toStdString()).play);
}

void KvTheme::setSystemDark(bool dark) {
    if (dark == system_dark_) return;
    system_dark_ = dark;
    update();
}

void KvTheme::update() {
    const bool dark = mode_ == QStringLiteral("dark") ||
                      (mode_ == QStringLiteral("system") && system_dark_);
    // Starts from the base tables rather than current_, so the colours derived for an earlier play
    // colour do not carry over.
    current_ = with_play_color(dark ? kDark : kLight, play_color_.toStdString());
    // Palette and font are set before changed() goes out, so its handlers already find the new
    // ones. Only the font's family is replaced; its size stays.
    if (qGuiApp) {
        QGuiApplication::setPalette(to_palette(build_kv_theme(current_)));
        QFont font = QGuiApplication::font();
        font.setFamily(load_fonts().text);
        QGuiApplication::setFont(font);
    }
    emit changed();
}

QString KvTheme::density() const {
    return density_ == Density::compact ? QStringLiteral("compact") : QStringLiteral("comfortable");
}

void KvTheme::setDensity(const QString& name) {
    // Any name other than "compact" means comfortable.
    const Density next = name == QStringLiteral("compact") ? Density::compact : Density::comfortable;
    if (next == density_) return;
    density_ = next;
    emit densityChanged();
}

// KvType

KvType* KvType::instance() {
    static KvType* const single = new KvType();
    return single;
}

KvType* KvType::create(QQmlEngine*, QJSEngine*) {
    KvType* single = instance();
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

void KvType::setScale(double factor) {
    // NaN, infinity, zero and negative factors fall back to 1. A stored NaN would also never equal
    // itself, so each call would signal.
    const double next = std::isfinite(factor) && factor > 0 ? factor : 1.0;
    if (next == scale_) return;
    scale_ = next;
    emit scaleChanged();
}

KvTextStyle KvType::monoStyle(double size, int weight) const {
    // Scaled before the font is made, so a fractional result takes the point-size branch: 13 at
    // 1.1 is 14.3 pixels, or 10.725 points.
    return make_text_style(mono_style(size, weight).scaled(scale_), monoFamily());
}

// KvMotion

KvMotion* KvMotion::instance() {
    static KvMotion* const single = new KvMotion();
    return single;
}

KvMotion* KvMotion::create(QQmlEngine*, QJSEngine*) {
    KvMotion* single = instance();
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

void KvMotion::setReduced(bool reduced) {
    if (reduced == motion_.reduced) return;
    motion_.reduced = reduced;
    emit reducedChanged();
}

// KvIcons

KvIcons* KvIcons::create(QQmlEngine*, QJSEngine*) {
    // Loads the icon fonts before QML can draw a glyph with them.
    load_fonts();
    return new KvIcons();
}

QString KvIcons::text(int glyph) const {
    // The flag is no part of the code point: a glyph and its filled form give the same text and
    // differ only in family().
    const char32_t code = static_cast<char32_t>(glyph & ~kFillFlag);
    return QString::fromUcs4(&code, 1);
}

QString KvIcons::family(int glyph) const {
    return (glyph & kFillFlag) ? fillFamily() : regularFamily();
}

} // namespace kestova::design
