#pragma once
// The compact dark look of the media tools (converter, recorder, screenshot tool), in the QML
// module Kestova.ToolsStyle:
// - `Tk` (singleton): `text(size, options)` gives the tools' text style (`options`: `c` colour,
//   `height` line-height factor, `weight`, `spacing` letter spacing; absent members take
//   0xFFECEDEE, none, 400 and 0), the
//   colours and sizes of a `TkButton` (`buttonLook`), of a `TkFormatIcon` (`kindColor`,
//   `formatTextSize`) and the text form of a kind (`kindName`).
// - `TkKind`: video, audio, image (`TkKind.Video` … in QML).
// - `DocPainter`: the page shape with folded corner and coloured bar behind a `TkFormatIcon`.
// - QML views: `TkText`, `TkButton`, `TkCheck`, `TkSelectBox`, `TkFormatIcon`, `ToolButton`.
// The looks are fixed colours of the tools' dark palette, never theme look-ups. UI thread only.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainterPath>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class QQmlEngine;
class QJSEngine;

namespace kestova::tools_style {

namespace TkKindNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TkKind)
enum Kind { Video, Audio, Image };
Q_ENUM_NS(Kind)
}  // namespace TkKindNs
using TkKind = TkKindNs::Kind;

class TkTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(tkTextStyle)
    QML_UNCREATABLE("text styles come from Tk.text")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    // Line height as a factor of the font's height; 0 when none was asked for.
    Q_PROPERTY(double lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
public:
    QFont font;
    QColor color;
    double size = 0;
    double lineHeight = 0;
    int weight = 400;
};

class TkButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(tkButtonLook)
    QML_UNCREATABLE("button looks come from Tk.buttonLook")
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor labelColor MEMBER labelColor CONSTANT)
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(QColor hover MEMBER hover CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(bool large MEMBER large CONSTANT)
    Q_PROPERTY(double padding MEMBER padding CONSTANT)
    Q_PROPERTY(double labelSize MEMBER labelSize CONSTANT)
public:
    QColor fill = Qt::transparent;    // transparent: no fill
    QColor border = Qt::transparent;  // transparent: no border
    QColor labelColor;
    QColor iconColor;
    QColor hover = Qt::transparent;   // transparent: no hover colour
    int weight = 500;
    bool large = false;
    double padding = 12;
    double labelSize = 13;
};

// Plain rules (no QML needed), shared by the singleton and the tests.
TkTextStyle tk_text(double size, const QColor& colour, double line_height, int weight,
                    double letter_spacing = 0);
TkButtonLook tk_button_look(bool primary, bool ghost, bool danger, double height);
QColor tk_kind_color(TkKind kind);
QString tk_kind_name(TkKind kind);
double tk_format_text_size(const QString& ext, bool large);
// The page outline and the folded corner for a box of w × h.
QPainterPath doc_page_path(double w, double h);
QPainterPath doc_fold_path(double w, double h);

class Tk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
public:
    static Tk* create(QQmlEngine*, QJSEngine*);

    QColor accent() const;
    QColor onAccent() const;

    Q_INVOKABLE kestova::tools_style::TkTextStyle text(double size, const QVariantMap& options = {}) const;
    Q_INVOKABLE kestova::tools_style::TkButtonLook buttonLook(bool primary, bool ghost, bool danger,
                                                             double height) const {
        return tk_button_look(primary, ghost, danger, height);
    }
    Q_INVOKABLE QColor kindColor(int kind) const { return tk_kind_color(static_cast<TkKind>(kind)); }
    Q_INVOKABLE QString kindName(int kind) const { return tk_kind_name(static_cast<TkKind>(kind)); }
    Q_INVOKABLE double formatTextSize(const QString& ext, bool large) const {
        return tk_format_text_size(ext, large);
    }

private:
    using QObject::QObject;
};

// Paints the document shape of a format icon in its own box; repaints only when `color` changes.
class DocPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit DocPainter(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& colour);
    void paint(QPainter* painter) override;
    int paints() const { return paints_; }

signals:
    void colorChanged();

private:
    QColor color_ = Qt::transparent;
    int paints_ = 0;
};

}  // namespace kestova::tools_style
