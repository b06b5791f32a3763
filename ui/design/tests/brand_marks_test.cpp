// SVG path data: the commands and their relative forms, arcs with packed flags, and the exact
// failure texts; the site lookup through parent domains; the ring on very dark marks.
#include "kestova/design/brand_marks.hpp"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace kestova::design;

namespace {

std::vector<QPointF> points(const QPainterPath& p) {
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i) out.emplace_back(p.elementAt(i).x, p.elementAt(i).y);
    return out;
}

}  // namespace

TEST(SvgPath, LinesInEveryForm) {
    const std::vector<QPointF> line{{0, 0}, {10, 10}};
    for (const char* text : {"M0 0L10 10", "M0,0 10,10", "m0 0 10 10", "M0 0 l10 10", "M 0 0 H 10 V 10"}) {
        const QPainterPath p = parse_svg_path(QString::fromLatin1(text));
        auto pts = points(p);
        if (QString::fromLatin1(text).contains(u'H')) {
            EXPECT_EQ(pts, (std::vector<QPointF>{{0, 0}, {10, 0}, {10, 10}})) << text;
        } else {
            EXPECT_EQ(pts, line) << text;
        }
    }
    const QPainterPath closed = parse_svg_path("M0 0L10 10z");
    EXPECT_EQ(closed.elementCount(), 3);  // closing adds the line back to the start
    EXPECT_EQ(closed.currentPosition(), QPointF(0, 0));
    // A second point starts the next number; exponents read whole.
    EXPECT_EQ(points(parse_svg_path("M0.5.5L1e1-2E0")), (std::vector<QPointF>{{0.5, 0.5}, {10, -2}}));
}

TEST(SvgPath, CurvesReflectTheirControlPoints) {
    const QPainterPath s = parse_svg_path("M0 0C0 10 10 10 10 0S20 -10 20 0");
    ASSERT_EQ(s.elementCount(), 7);
    EXPECT_EQ(QPointF(s.elementAt(4).x, s.elementAt(4).y), QPointF(10, -10));  // reflection of (10, 10)
    const QPainterPath t = parse_svg_path("M0 0Q5 10 10 0T20 0");
    ASSERT_EQ(t.elementCount(), 7);  // quadratics are kept as cubics: control = start + 2/3 (q - start)
    EXPECT_NEAR(t.elementAt(4).y, -20.0 / 3, 1e-9);  // q reflected to (15, -10)
    const QPainterPath plainS = parse_svg_path("M0 0L5 5S10 10 10 0");  // after L: first control = current point
    EXPECT_EQ(QPointF(plainS.elementAt(2).x, plainS.elementAt(2).y), QPointF(5, 5));
}

TEST(SvgPath, ArcsWithPackedFlags) {
    const QPainterPath p = parse_svg_path("M0 0a1 1 0 00 1 1");
    EXPECT_NEAR(p.currentPosition().x(), 1, 1e-9);
    EXPECT_NEAR(p.currentPosition().y(), 1, 1e-9);
    // A half circle of radius 5 from (0,0) to (10,0), sweep 1 (clockwise on screen): it bulges to y < 0... or > 0
    const QPainterPath half = parse_svg_path("M0 0A5 5 0 0 1 10 0");
    EXPECT_NEAR(std::abs(half.pointAtPercent(0.5).y()), 5, 0.05);
    const QPainterPath other = parse_svg_path("M0 0A5 5 0 0 0 10 0");
    EXPECT_NEAR(half.pointAtPercent(0.5).y(), -other.pointAtPercent(0.5).y(), 0.05);
}

// Radii and end points whose squares overflow or vanish: no NaN reaches the path, and an arc
// with radii too small to span its end points still grows into the half ellipse that does.
TEST(SvgPath, ArcsWithExtremeNumbers) {
    for (const char* text : {"M0 0A1 1 0 0 0 1e200 0", "M0 0A1e300 1e300 0 1 1 1e300 1e300", "M-1e308 0A1 1 0 0 0 1e308 0",
                             "M0 0A1 1e-300 0 0 1 1e20 1", "M0 0A1e-200 1e-200 0 0 1 10 0"}) {
        const QPainterPath p = parse_svg_path(QString::fromLatin1(text));
        for (const QPointF& pt : points(p)) EXPECT_TRUE(std::isfinite(pt.x()) && std::isfinite(pt.y())) << text;
    }
    const QPainterPath tiny = parse_svg_path("M0 0A1e-200 1e-200 0 0 1 10 0");
    const QPainterPath half = parse_svg_path("M0 0A5 5 0 0 1 10 0");
    EXPECT_EQ(tiny.currentPosition(), QPointF(10, 0));
    EXPECT_NEAR(tiny.pointAtPercent(0.5).x(), half.pointAtPercent(0.5).x(), 1e-9);
    EXPECT_NEAR(tiny.pointAtPercent(0.5).y(), half.pointAtPercent(0.5).y(), 1e-9);
}

TEST(SvgPath, FailuresCarryTheExactText) {
    struct Case {
        const char* text;
        const char* message;
        std::optional<qsizetype> position;
    } cases[] = {
        {"10 10", "path data must start with a command", std::nullopt},
        {"M0 0 X5", "unknown path command \"X\"", std::nullopt},
        {"M0 0L-", "expected a number", 5},
        {"M0 0L.", "expected a number", 5},
        {"M0 0L1e", "expected a number", 5},
        {"M0 0A1 1 0 2 0 1 1", "bad arc flag", 11},
        {"M0 0A1 1 0", "missing arc flag", 10},
    };
    for (const Case& c : cases) {
        try {
            parse_svg_path(QString::fromLatin1(c.text));
            ADD_FAILURE() << c.text << " parsed";
        } catch (const SvgPathError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message) << c.text;
            EXPECT_EQ(e.position(), c.position) << c.text;
            EXPECT_EQ(e.text().toStdString(), c.text);
        }
    }
}

TEST(BrandMarks, LookupThroughParentDomains) {
    EXPECT_TRUE(brand_mark_for("https://www.YOUTUBE.com/watch?v=1"));
    EXPECT_TRUE(brand_mark_for("https://m.youtu.be/x"));
    EXPECT_TRUE(brand_mark_for("https://commons.wikimedia.org/wiki/File:x.ogg"));
    EXPECT_EQ(brand_mark_for("https://youtu.be/x")->path, brand_mark_for("https://youtube.com")->path);
    EXPECT_FALSE(brand_mark_for("https://example.org/"));
    EXPECT_FALSE(brand_mark_for("not a url at all"));
    EXPECT_FALSE(brand_mark_for("file:///home/x.mp3"));
    EXPECT_FALSE(brand_mark_for("https://com/"));
    EXPECT_TRUE(needs_ring(0xFF0A0A0A));
    EXPECT_FALSE(needs_ring(0xFFFF5500));
}

TEST(BrandMarks, EveryMarkParsesAndPaints) {
    for (const char* site : {"youtube.com", "vimeo.com", "dailymotion.com", "google.com", "archive.org",
                             "wikimedia.org", "soundcloud.com", "facebook.com"}) {
        const auto mark = brand_mark_for(QStringLiteral("https://%1/").arg(QLatin1String(site)));
        ASSERT_TRUE(mark) << site;
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_NO_THROW(paint_brand_mark(painter, *mark, QRectF(0, 0, 48, 48))) << site;
        painter.end();
        EXPECT_EQ(image.pixelColor(24, 1).alpha() > 0, true) << site;           // the disc
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << site;                        // round, not square
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
