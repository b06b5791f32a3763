// Drawing pieces without image files: SVG path data read into a QPainterPath, the round badges of
// well-known web sites, found from a web address.
//
// parse_svg_path reads the path grammar's commands M L H V C S Q T A Z (upper case absolute, lower
// case relative) and fails with SvgPathError on malformed data: the message, the text and, for
// numbers and arc flags, the position where the bad part began.
//
// Threads: the parser is pure; BrandBadge is a UI-thread view.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <optional>
#include <stdexcept>

namespace kestova::design {

class SvgPathError : public std::runtime_error {
public:
    SvgPathError(const QString& message, QString text, std::optional<qsizetype> position = std::nullopt);
    const QString& message() const noexcept { return message_; }
    const QString& text() const noexcept { return text_; }
    std::optional<qsizetype> position() const noexcept { return position_; }

private:
    QString message_;
    QString text_;
    std::optional<qsizetype> position_;
};

QPainterPath parse_svg_path(const QString& text);

// A site's mark: its outline on a 24 x 24 grid and its colour.
struct BrandMark {
    const char* path;
    QRgb color;
};

// The mark for a web address: its host, lower-cased, then each parent domain in turn; none for an
// address without a host or a host outside the table.
std::optional<BrandMark> brand_mark_for(const QString& address);

// A very dark brand colour (relative luminance under 0.05) gets a hairline ring on its disc.
bool needs_ring(QRgb color);

// A round badge of a site's mark, `address` the page it stands for.
class BrandBadge : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool hasMark READ hasMark NOTIFY addressChanged)

public:
    explicit BrandBadge(QQuickItem* parent = nullptr);
    QString address() const { return address_; }
    void setAddress(const QString& address);
    bool hasMark() const noexcept { return mark_.has_value(); }
    void paint(QPainter* painter) override;

signals:
    void addressChanged();

private:
    QString address_;
    std::optional<BrandMark> mark_;
};

// Paints a mark into a square of edge `size` at (x, y): disc, hairline ring on a very dark colour,
// the glyph in white over 52.5 % of the diameter.
void paint_brand_mark(QPainter& painter, const BrandMark& mark, QRectF box);

}  // namespace kestova::design
