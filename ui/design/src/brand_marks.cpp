/*
 * Finds the brand mark that belongs to a web address and paints it as a white glyph on a coloured
 * disc. The host is looked up in a fixed table, then again with its leading labels cut off one at
 * a time. Glyphs are stored as SVG path text; a small parser turns them into a QPainterPath, with
 * arcs as cubic curves, and a cache guarded by a mutex keeps the result. BrandBadge looks its mark
 * up when the address is set and paints from the stored one. Malformed path text ends in an
 * SvgPathError.
 */
#include "kestova/design/brand_marks.hpp"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtGui/QPainter>

#include <array>
#include <cmath>
#include <numbers>

namespace kestova::design {

// what() gets the position appended, as in "bad arc flag at 7", while message_ keeps the bare
// words. The position counts QChars from the start of the text.
SvgPathError::SvgPathError(const QString& message, QString text, std::optional<qsizetype> position)
    : std::runtime_error((position ? message + QStringLiteral(" at %1").arg(*position) : message).toStdString()),
      message_(message),
      text_(std::move(text)),
      position_(position) {}

namespace {

// Commas count as plain white space, so "1,,2" reads as two numbers rather than as an error.
bool separator(QChar c) {
    return c == u' ' || c == u',' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A cursor over the path text. It keeps a reference, so the string must outlive the reader.
class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {}

    void skip() {
        while (pos_ < text_.size() && separator(text_[pos_])) ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    // No bounds check here: the caller tests atEnd() first.
    QChar peek() const { return text_[pos_]; }
    void advance() { ++pos_; }

    // Takes the longest run that forms a number, so numbers need no separator where the next one
    // cannot belong to them: "1-2" gives 1 and -2, ".5.5" gives 0.5 twice. The cursor moves only
    // on success, and errors report where the number began.
    double number() {
        skip();
        const qsizetype start = pos_;
        qsizetype i = pos_;
        if (i < text_.size() && (text_[i] == u'+' || text_[i] == u'-')) ++i;
        // Counts digits on both sides of the point, so ".5" passes while a lone sign or point does
        // not.
        qsizetype digits = 0;
        while (i < text_.size() && text_[i].isDigit()) ++i, ++digits;
        if (i < text_.size() && text_[i] == u'.') {
            ++i;
            while (i < text_.size() && text_[i].isDigit()) ++i, ++digits;
        }
        if (digits == 0) throw SvgPathError(QStringLiteral("expected a number"), text_, start);
        if (i < text_.size() && (text_[i] == u'e' || text_[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < text_.size() && (text_[j] == u'+' || text_[j] == u'-')) ++j;
            qsizetype expDigits = 0;
            while (j < text_.size() && text_[j].isDigit()) ++j, ++expDigits;
            // An "e" must carry an exponent: "2e" is an error, not a 2 followed by something else.
            if (expDigits == 0) throw SvgPathError(QStringLiteral("expected a number"), text_, start);
            i = j;
        }
        bool ok = false;
        const double v = text_.mid(start, i - start).toDouble(&ok);
        // A number such as 1e999 passes the scan but does not fit a double; stopping it here keeps
        // infinities out of the path.
        if (!ok || !std::isfinite(v)) throw SvgPathError(QStringLiteral("expected a number"), text_, start);
        pos_ = i;
        return v;
    }

    // Takes exactly one character, because flags may run into what follows: in "0110 5" the flags
    // are 0 and 1 and the point is 10 5, where number() would have read 110.
    bool flag() {
        skip();
        if (atEnd()) throw SvgPathError(QStringLiteral("missing arc flag"), text_, pos_);
        const QChar c = text_[pos_];
        if (c != u'0' && c != u'1') throw SvgPathError(QStringLiteral("bad arc flag"), text_, pos_);
        ++pos_;
        return c == u'1';
    }

private:
    const QString& text_;
    qsizetype pos_ = 0;
};

// An SVG arc (endpoint form) as cubic curves appended to `path`, from the current point to `to`.
void arc_to(QPainterPath& path, QPointF from, double rx, double ry, double angleDeg, bool large, bool sweep, QPointF to) {
    // Equal end points draw nothing, even with `large` set. A full circle therefore takes two half
    // arcs, as in the ring glyphs below.
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero radius makes a straight line, which also keeps the divisions below from dividing by
    // zero.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = angleDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, then turned into the ellipse's own axes. Halving before subtracting keeps
    // the difference of two huge coordinates finite.
    const double dx = from.x() / 2 - to.x() / 2, dy = from.y() / 2 - to.y() / 2;
    const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    // Worked on the end point measured in radii (ux, uy), so that neither tiny radii nor far end
    // points overflow a square; radii too small to reach grow until they do.
    const double reach = std::hypot(x1 / rx, y1 / ry);
    // Example: radii of 1 with end points 4 apart have a half chord of 2, so reach is 2, both
    // radii become 2 and the arc is a half circle.
    if (reach > 1) {
        rx *= reach;
        ry *= reach;
    }
    const double ux = x1 / rx, uy = y1 / ry;
    const double lambda = ux * ux + uy * uy;
    // Rounding can push lambda just above 1 after the radii grew, hence the max before the root. A
    // lambda of 0 comes from a chord that vanishes against the radii.
    double coef = lambda == 0 ? 0 : std::sqrt(std::max(0.0, (1 - lambda) / lambda));
    // Two ellipses of this size pass through both points; the sign picks the centre that suits the
    // two flags.
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rx * uy, cy1 = -coef * ry * ux;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the shorter way round, but sweep needs a positive turn and its absence a
    // negative one: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // What still overflows (radii or end points near the limits of a double) is drawn straight.
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(rx) || !std::isfinite(ry)) {
        path.lineTo(to);
        return;
    }
    // At most a quarter turn per cubic, since a longer one strays from the ellipse: 200 degrees
    // takes 3 segments. The finite test above must come first, as casting a NaN to int is
    // undefined.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
    const double step = delta / segments;
    // Handle length on the unit circle, about 0.552 for a quarter turn. It takes the sign of step,
    // so the same formula serves both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // Takes a point of the unit circle plus an offset through the radii, the rotation and the
    // centre.
    auto point = [&](double t, double ox, double oy) {
        const double ex = rx * (std::cos(t) + ox), ey = ry * (std::sin(t) + oy);
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const QPointF c1 = point(t, -k * std::sin(t), k * std::cos(t));
        const QPointF c2 = point(t2, k * std::sin(t2), -k * std::cos(t2));
        // The last curve ends on `to` itself, so rounding leaves no gap before the next segment.
        const QPointF end = i == segments - 1 ? to : point(t2, 0, 0);
        path.cubicTo(c1, c2, end);
        t = t2;
    }
}

}  // namespace

// Each pass of the loop reads one segment. A letter sets the command; without one the previous
// command repeats with new numbers. Empty text gives an empty path, and on an error nothing of the
// path read so far is returned.
QPainterPath parse_svg_path(const QString& text) {
    QPainterPath path;
    Reader r(text);
    QChar command;
    QPointF current, start, lastControl;
    QChar previous;  // the command before this segment, upper case
    while (true) {
        r.skip();
        if (r.atEnd()) return path;
        const QChar c = r.peek();
        if (c.isLetter() && c != u'e' && c != u'E') {
            command = c;
            r.advance();
        } else if (command.isNull()) {
            throw SvgPathError(QStringLiteral("path data must start with a command"), text);
        } else if (command == u'z' || command == u'Z') {
            // Z reads no numbers, so repeating it would never move the cursor and the loop would
            // not end.
            throw SvgPathError(QStringLiteral("expected a command after \"Z\""), text);
        }
        const bool rel = command.isLower();
        const QChar upper = command.toUpper();
        // Fixed for the whole segment: in a relative curve each pair counts from the segment's
        // start, not from the pair before it.
        const QPointF base = rel ? current : QPointF(0, 0);
        auto pt = [&]() {
            // Two statements, because the order in which call arguments are evaluated is
            // unspecified and x must be read first.
            const double x = r.number();
            const double y = r.number();
            return QPointF(base.x() + x, base.y() + y);
        };
        if (upper == u'M') {
            // Example: "m1 1 2 0" moves to (1, 1) and then draws a line to (3, 1). `start` is kept
            // for Z.
            current = start = pt();
            path.moveTo(current);
            command = rel ? QChar(u'l') : QChar(u'L');  // more pairs are lines
        } else if (upper == u'L') {
            current = pt();
            path.lineTo(current);
        } else if (upper == u'H') {
            const double x = r.number();
            current.setX(rel ? current.x() + x : x);
            path.lineTo(current);
        } else if (upper == u'V') {
            const double y = r.number();
            current.setY(rel ? current.y() + y : y);
            path.lineTo(current);
        } else if (upper == u'C') {
            const QPointF c1 = pt(), c2 = pt(), end = pt();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
        } else if (upper == u'S') {
            // After another cubic the first control point mirrors the last one: control (8, 4) and
            // current point (10, 5) give (12, 6). After anything else it is the current point.
            const QPointF c1 = (previous == u'C' || previous == u'S') ? 2 * current - lastControl : current;
            const QPointF c2 = pt(), end = pt();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
        } else if (upper == u'Q') {
            const QPointF c1 = pt(), end = pt();
            path.quadTo(c1, end);
            lastControl = c1;
            current = end;
        } else if (upper == u'T') {
            const QPointF c1 = (previous == u'Q' || previous == u'T') ? 2 * current - lastControl : current;
            const QPointF end = pt();
            path.quadTo(c1, end);
            // Stores the derived control point, so a run of T segments keeps mirroring from one to
            // the next.
            lastControl = c1;
            current = end;
        } else if (upper == u'A') {
            const double rx = r.number(), ry = r.number(), angle = r.number();
            const bool large = r.flag();
            const bool sweep = r.flag();
            const QPointF end = pt();
            arc_to(path, current, rx, ry, angle, large, sweep, end);
            current = end;
        } else if (upper == u'Z') {
            path.closeSubpath();
            // A relative command after Z counts from the subpath's start: in kSearchGlyph "zm0 3"
            // goes from (10, 3) to (10, 6), the top of the inner circle.
            current = start;
        } else {
            throw SvgPathError(QStringLiteral("unknown path command \"%1\"").arg(command), text);
        }
        previous = upper;
    }
}

// ---------------------------------------------------------------------------------------------
// The marks: simple geometric glyphs of our own, 24 x 24, drawn white on the brand colour.

namespace {

constexpr const char* kPlayGlyph = "M8 5.5v13l10.5-6.5z";
constexpr const char* kCameraGlyph = "M3 7h11a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1zM16 10.5l6-3.5v10l-6-3.5z";
constexpr const char* kSearchGlyph = "M10 3a7 7 0 1 1 0 14a7 7 0 1 1 0-14zm0 3a4 4 0 1 0 0 8a4 4 0 1 0 0-8zM15 15.5l2-2 5 5-2 2z";
constexpr const char* kArchiveGlyph = "M3 5l9-3 9 3v2H3zM5 8h2.5v9H5zM10.75 8h2.5v9h-2.5zM16.5 8H19v9h-2.5zM3 18h18v3H3z";
// QPainterPath fills odd-even by default, so the second circle cuts a hole and the third one is
// filled again.
constexpr const char* kCommonsGlyph = "M12 2a10 10 0 1 1 0 20a10 10 0 1 1 0-20zm0 4a6 6 0 1 0 0 12a6 6 0 1 0 0-12zm0 3a3 3 0 1 1 0 6a3 3 0 1 1 0-6z";
constexpr const char* kWaveGlyph = "M2 14h2v4H2zM6 10h2v8H6zM10 6h2v12h-2zM14 8h2v10h-2zM18 11h2v7h-2z";
constexpr const char* kSocialGlyph = "M13.5 22v-8h3l.5-3.5h-3.5V8.3c0-1 .3-1.7 1.8-1.7H17V3.4C16.6 3.3 15.5 3.2 14.3 3.2c-2.7 0-4.3 1.6-4.3 4.5v2.8H7V14h3v8z";
constexpr const char* kDiscGlyph = "M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18zm0 7a2 2 0 1 0 0 4a2 2 0 1 0 0-4z";

const QHash<QString, BrandMark>& marks() {
    static const QHash<QString, BrandMark> table = {
        {QStringLiteral("youtube.com"), {kPlayGlyph, 0xFFFF0033}},
        {QStringLiteral("youtu.be"), {kPlayGlyph, 0xFFFF0033}},
        {QStringLiteral("vimeo.com"), {kCameraGlyph, 0xFF17A4D8}},
        {QStringLiteral("dailymotion.com"), {kDiscGlyph, 0xFF0A0A0A}},
        {QStringLiteral("google.com"), {kSearchGlyph, 0xFF4A7DF0}},
        {QStringLiteral("archive.org"), {kArchiveGlyph, 0xFF333333}},
        {QStringLiteral("wikimedia.org"), {kCommonsGlyph, 0xFF2A6AB3}},
        {QStringLiteral("soundcloud.com"), {kWaveGlyph, 0xFFFF5500}},
        {QStringLiteral("facebook.com"), {kSocialGlyph, 0xFF1877F2}},
    };
    return table;
}

// Relative luminance as in WCAG, from 0 for black to 1 for white; alpha is ignored.
double luminance(QRgb rgb) {
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(rgb)) + 0.7152 * lin(qGreen(rgb)) + 0.0722 * lin(qBlue(rgb));
}

// Parsed once per path text for the life of the process.
const QPainterPath& cached_path(const char* text) {
    static QMutex mutex;
    // The key is the pointer, not the characters, so the text must stay in place for the life of
    // the process, as the constants above do.
    static QHash<const char*, QPainterPath> paths;
    QMutexLocker lock(&mutex);
    auto it = paths.find(text);
    if (it == paths.end()) it = paths.insert(text, parse_svg_path(QString::fromLatin1(text)));
    return *it;
}

}  // namespace

std::optional<BrandMark> brand_mark_for(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QString host = url.host().toLower();
    // An address without a scheme, such as "youtube.com", parses as a path with no host and gets
    // no mark.
    if (host.isEmpty()) return std::nullopt;
    while (true) {
        const auto it = marks().constFind(host);
        if (it != marks().constEnd()) return *it;
        // Cuts whole labels only: "m.youtube.com" finds "youtube.com", while "notyoutube.com" goes
        // on to "com" and finds nothing.
        const qsizetype dot = host.indexOf(u'.');
        if (dot < 0) return std::nullopt;
        host = host.mid(dot + 1);
    }
}

// In the table this holds for 0A0A0A (about 0.003) and 333333 (about 0.033), whose discs would
// hardly show on a dark page.
bool needs_ring(QRgb color) { return luminance(color) < 0.05; }

void paint_brand_mark(QPainter& p, const BrandMark& mark, QRectF box) {
    const double d = std::min(box.width(), box.height());
    const QPointF c = box.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(mark.color));
    p.drawEllipse(c, d / 2, d / 2);
    if (needs_ring(mark.color)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(0x33FFFFFF), 1));
        // Half the pen width is taken off the radius, so the ring's outer edge lies on the edge of
        // the disc.
        p.drawEllipse(c, d / 2 - 0.5, d / 2 - 0.5);
        p.setPen(Qt::NoPen);
    }
    // The glyph's box is a little over half the disc: a disc of 40 gives 21, so the 24-unit path
    // is scaled by 0.875.
    const double g = d / 2 * 1.05;
    p.translate(c.x() - g / 2, c.y() - g / 2);
    p.scale(g / 24, g / 24);
    p.setBrush(Qt::white);
    p.drawPath(cached_path(mark.path));
    p.restore();
}

BrandBadge::BrandBadge(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void BrandBadge::setAddress(const QString& address) {
    if (address == address_) return;
    address_ = address;
    const auto next = brand_mark_for(address);
    // Comparing the path is enough because hosts that share a glyph in the table share its colour
    // too. An entry reusing a glyph in another colour would need the colour compared as well.
    const bool changed = next.has_value() != mark_.has_value() || (next && next->path != mark_->path);
    mark_ = next;
    emit addressChanged();
    if (changed) update();  // repaint only when the mark itself changes
}

void BrandBadge::paint(QPainter* painter) {
    if (mark_) paint_brand_mark(*painter, *mark_, QRectF(0, 0, width(), height()));
}

}  // namespace kestova::design
