/*
 * Computes the tools' fixed dark look and draws the page shape behind a format icon. Free
 * functions turn plain arguments into text styles, button looks, kind colours and path outlines,
 * so they work without a QML engine. The singleton forwards QML's calls to them, unpacking the
 * option map for text styles first. The painter takes its outlines from the path functions and its
 * bar colour from its property; a new colour only requests a repaint, and the drawing follows
 * later in `paint`.
 */
#include "kestova/tools_style/tools_style.hpp"

#include <QtGui/QPainter>
#include <QtQml/QJSEngine>

namespace kestova::tools_style {

namespace {
constexpr QRgb kText = 0xFFECEDEE;
constexpr QRgb kAccent = 0xFF35C9BD;
constexpr QRgb kOnAccent = 0xFF062320;
constexpr QRgb kRaised = 0xFF242528;
constexpr QRgb kBorder = 0xFF333438;
constexpr QRgb kDanger = 0xFFF07070;
constexpr QRgb kIcon = 0xFFB4B6BB;
constexpr QRgb kPage = 0xFF2B2D31;
constexpr QRgb kFold = 0xFF3A3C41;
constexpr QRgb kPageLine = 0xFF55585E;
}  // namespace

TkTextStyle tk_text(double size, const QColor& colour, double line_height, int weight,
                    double letter_spacing) {
    TkTextStyle out;
    // The desktop families first; Manrope ships with the app where they are missing.
    out.font.setFamilies({QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI"),
                          QStringLiteral("Manrope")});
    // A whole size such as 13 is set in pixels, while 13.5, the label size of a large button,
    // becomes 10.125 points.
    if (size == static_cast<int>(size)) {
        out.font.setPixelSize(static_cast<int>(size));
    } else {
        // QFont keeps pixel sizes whole: a fractional size goes in points (96 px per inch).
        out.font.setPointSizeF(size * 0.75);
    }
    out.font.setWeight(static_cast<QFont::Weight>(weight));
    if (letter_spacing != 0) out.font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
    // An invalid colour stands for "none given"; `Tk::text` passes one when the map has no `c`.
    out.color = colour.isValid() ? colour : QColor::fromRgba(kText);
    out.size = size;
    out.lineHeight = line_height > 0 ? line_height : 0;
    out.weight = weight;
    return out;
}

// `primary` is decided first for fill, label and icon, so `danger` has no effect beside it, but
// `ghost` still removes the border. Ghost with danger gives no fill, no border and danger-coloured
// label and icon. Colours not assigned here keep the struct's transparent default, which means
// "none".
TkButtonLook tk_button_look(bool primary, bool ghost, bool danger, double height) {
    TkButtonLook look;
    if (primary) look.fill = QColor::fromRgba(kAccent);
    else if (!ghost) look.fill = QColor::fromRgba(kRaised);
    if (!ghost) look.border = QColor::fromRgba(primary ? kAccent : kBorder);
    look.labelColor = QColor::fromRgba(primary ? kOnAccent : danger ? kDanger : kText);
    look.iconColor = QColor::fromRgba(primary ? kOnAccent : danger ? kDanger : kIcon);
    look.weight = primary ? 600 : 500;
    if (!primary) look.hover = QColor::fromRgba(kRaised);
    look.large = height >= 36;
    look.padding = look.large ? 18 : 12;
    look.labelSize = look.large ? 13.5 : 13;
    return look;
}

QColor tk_kind_color(TkKind kind) {
    switch (kind) {
        case TkKind::Video: return QColor::fromRgba(0xFF35C9BD);
        case TkKind::Audio: return QColor::fromRgba(0xFFFF8A5B);
        case TkKind::Image: return QColor::fromRgba(0xFFE2B358);
    }
    // Reached when QML passes an integer that names no kind, as `kindColor` casts it without a
    // check; the result is the video colour.
    return QColor::fromRgba(0xFF35C9BD);
}

QString tk_kind_name(TkKind kind) {
    switch (kind) {
        case TkKind::Video: return QStringLiteral("TkKind.video");
        case TkKind::Audio: return QStringLiteral("TkKind.audio");
        case TkKind::Image: return QStringLiteral("TkKind.image");
    }
    return QStringLiteral("TkKind.video");
}

double tk_format_text_size(const QString& ext, bool large) {
    const bool short_ext = ext.size() < 4;
    if (large) return short_ext ? 8.5 : 7.5;
    return short_ext ? 7.5 : 6.5;
}

QPainterPath doc_page_path(double w, double h) {
    // For w = 26 the cut is 7.8 wide, so the slanted edge runs from (18.2, 0.5) to (25.5, 7.8).
    const double f = 0.3 * w;
    constexpr double r = 2.5;
    QPainterPath p;
    p.moveTo(3, 0.5);
    p.lineTo(w - f, 0.5);
    p.lineTo(w - 0.5, f);
    p.lineTo(w - 0.5, h - 3);
    p.arcTo(QRectF(w - 3 - r, h - 3 - r, 2 * r, 2 * r), 0, -90);   // to (w − 3, h − 0.5)
    p.lineTo(3, h - 0.5);
    p.arcTo(QRectF(3 - r, h - 3 - r, 2 * r, 2 * r), 270, -90);     // to (0.5, h − 3)
    p.lineTo(0.5, 3);
    p.arcTo(QRectF(3 - r, 3 - r, 2 * r, 2 * r), 180, -90);         // to (3, 0.5)
    p.closeSubpath();
    return p;
}

QPainterPath doc_fold_path(double w, double) {
    // Has to be the same share as in `doc_page_path`: the closing edge of the fold then lies
    // exactly on the page's cut.
    const double f = 0.3 * w;
    QPainterPath p;
    p.moveTo(w - f, 0.5);
    p.lineTo(w - f, f - 2);
    p.quadTo(w - f, f, w - f + 2, f);
    p.lineTo(w - 0.5, f);
    p.closeSubpath();
    return p;
}

Tk* Tk::create(QQmlEngine*, QJSEngine*) {
    static Tk* const single = new Tk();
    // Each engine gets the same object, so none may delete it: the static pointer would dangle for
    // the next engine.
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

QColor Tk::accent() const { return QColor::fromRgba(kAccent); }
QColor Tk::onAccent() const { return QColor::fromRgba(kOnAccent); }

TkTextStyle Tk::text(double size, const QVariantMap& options) const {
    const QColor colour = options.contains(QStringLiteral("c"))
                              ? options.value(QStringLiteral("c")).value<QColor>()
                              : QColor();
    // A missing height or spacing reads as 0, which already means "none"; a missing weight would
    // also read as 0, hence its explicit 400.
    return tk_text(size, colour, options.value(QStringLiteral("height")).toDouble(),
                   options.value(QStringLiteral("weight"), 400).toInt(),
                   options.value(QStringLiteral("spacing")).toDouble());
}

DocPainter::DocPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void DocPainter::setColor(const QColor& colour) {
    // Without this return, assigning an equal colour would notify bindings and schedule a needless
    // repaint.
    if (colour == color_) return;
    color_ = colour;
    emit colorChanged();
    update();
}

void DocPainter::paint(QPainter* painter) {
    ++paints_;
    const double w = width();
    const double h = height();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen hairline(QColor::fromRgba(kPageLine));
    hairline.setWidthF(0);  // cosmetic: one device pixel
    const QPainterPath page = doc_page_path(w, h);
    painter->fillPath(page, QColor::fromRgba(kPage));
    painter->strokePath(page, hairline);
    const QPainterPath fold = doc_fold_path(w, h);
    painter->fillPath(fold, QColor::fromRgba(kFold));
    painter->strokePath(fold, hairline);
    QPainterPath bar;
    // Drawn last, over the page: for 26 × 32 it covers x 4 to 22 and y 27 to 29.
    bar.addRoundedRect(QRectF(4, h - 5, w - 8, 2), 1, 1);
    painter->fillPath(bar, color_);
}

}  // namespace kestova::tools_style
