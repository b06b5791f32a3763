// The QML side: the bundled icon fonts hold the glyphs the app draws, and the singletons and
// KvIcon follow the theme setting.
#include "kestova/design/design_qml.hpp"
#include "kestova/design/pace.hpp"

#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QRawFont>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)

using namespace kestova::design;

namespace {

std::unique_ptr<QObject> make(QQmlEngine& engine, const char* qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

} // namespace

TEST(DesignFonts, IconFontsHoldTheGlyphsTheAppUses) {
    const LoadedFonts& fonts = load_fonts();
    ASSERT_FALSE(fonts.regularIcons.isEmpty());
    ASSERT_FALSE(fonts.fillIcons.isEmpty());
    EXPECT_NE(fonts.regularIcons, fonts.fillIcons);

    struct Case {
        Glyph glyph;
        const char* what;
    };
    for (const Case& c : {Case{icons::play, "play"}, Case{icons::pause, "pause"},
                          Case{icons::database, "database"}}) {
        const QString family =
            c.glyph.style == IconStyle::fill ? fonts.fillIcons : fonts.regularIcons;
        QFont font(family);
        font.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << c.what;
        EXPECT_EQ(raw.familyName(), family) << c.what;  // not a fallback font
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(c.glyph.codePoint))) << c.what;
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(c.glyph.codePoint)) << c.what;
    }
    QFile licence(QStringLiteral(":/Kestova/Design/assets/icons/LICENSE-Phosphor.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("Phosphor Icons"));
    EXPECT_EQ(fonts.text, "Manrope");
    EXPECT_EQ(fonts.mono, "JetBrains Mono");
}

TEST(DesignQml, ThemeAndIconFollowTheirSettings) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto object = make(engine, R"(
        import QtQuick
        import Kestova.Design
        Item {
            property color background: KvTheme.colors.background
            property color play: KvTheme.colors.play
            property color problemBackground: KvTheme.darkColors.background
            property int album: KvMotion.album
            property real titleSize: KvType.title.size
            property real titleLineHeight: KvType.title.lineHeight
            property real titleFontPixels: KvType.title.font.pixelSize
            property real monoSize: KvType.mono.size
            property int rowHeight: KvTheme.listRowHeight
            property string iconFamily: icon.children[0].font.family
            property alias shown: icon.shown
            KvIcon { id: icon; icon: KvIcons.play; alternate: KvIcons.pause }
        })");
    ASSERT_TRUE(object);

    KvTheme* theme = KvTheme::instance();
    EXPECT_EQ(object->property("background").value<QColor>(), QColor(0x12, 0x12, 0x12));
    theme->setMode(QStringLiteral("light"));
    theme->setPlayColor(QStringLiteral("blue"));
    EXPECT_EQ(object->property("background").value<QColor>(), QColor(0xF6, 0xF8, 0xFA));
    EXPECT_EQ(object->property("play").value<QColor>(), QColor(0x6E, 0x9C, 0xF7));
    EXPECT_EQ(object->property("problemBackground").value<QColor>(), QColor(0x12, 0x12, 0x12));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0xF6, 0xF8, 0xFA));
    theme->setMode(QStringLiteral("system"));
    theme->setSystemDark(true);
    EXPECT_EQ(object->property("background").value<QColor>(), QColor(0x12, 0x12, 0x12));
    theme->setMode(QStringLiteral("bogus"));  // an unknown mode draws dark
    EXPECT_EQ(theme->mode(), "dark");

    EXPECT_EQ(object->property("album").toInt(), 240);
    KvMotion::instance()->setReduced(true);
    EXPECT_EQ(object->property("album").toInt(), 120);
    KvMotion::instance()->setReduced(false);

    EXPECT_DOUBLE_EQ(object->property("titleSize").toDouble(), 18);
    EXPECT_EQ(object->property("titleFontPixels").toInt(), 18);
    KvType::instance()->setScale(1.25);
    EXPECT_DOUBLE_EQ(object->property("titleSize").toDouble(), 22.5);
    EXPECT_GT(object->property("titleFontPixels").toInt(), 18);  // the font itself grew
    EXPECT_DOUBLE_EQ(object->property("titleLineHeight").toDouble(), 30);
    EXPECT_DOUBLE_EQ(object->property("monoSize").toDouble(), 11.5 * 1.25);
    KvType::instance()->setScale(0);  // not a factor: 1
    EXPECT_DOUBLE_EQ(object->property("titleSize").toDouble(), 18);

    EXPECT_EQ(object->property("rowHeight").toInt(), 44);
    theme->setDensity(QStringLiteral("compact"));
    EXPECT_EQ(object->property("rowHeight").toInt(), 40);
    theme->setDensity(QStringLiteral("bogus"));  // an unknown density is comfortable
    EXPECT_EQ(object->property("rowHeight").toInt(), 44);
    EXPECT_EQ(object->property("iconFamily").toString(), load_fonts().fillIcons);
    QObject* icon = object->findChild<QObject*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(object->property("shown").toInt(), KvIcons::code(icons::play));
    icon->setProperty("showAlternate", true);
    EXPECT_EQ(object->property("shown").toInt(), KvIcons::code(icons::pause));
    icon->setProperty("alternate", 0);  // no alternate: the icon itself
    EXPECT_EQ(object->property("shown").toInt(), KvIcons::code(icons::play));
}

// One application for the whole program, ended before static destruction begins.
// Cycles step together on the one clock: at once on a position report, once for a report that
// follows the clock's own step, by themselves without reports, and not at all when none runs.
TEST(DesignPace, CyclesStepTogetherInTimeWithTheReports) {
    QQmlEngine engine;
    auto holder = make(engine, "import QtQuick\nimport Kestova.Design\nItem {\n"
                               "  property KvCycle a: KvCycle { period: 1000 }\n"
                               "  property KvCycle b: KvCycle { period: 500 }\n}");
    ASSERT_TRUE(holder);
    auto* a = holder->property("a").value<KvCycle*>();
    auto* b = holder->property("b").value<KvCycle*>();
    ASSERT_TRUE(a && b);
    Pace* pace = Pace::instance();
    pace->beat();  // nothing runs: no step
    EXPECT_FALSE(pace->running());
    EXPECT_EQ(a->value(), 0);

    a->setRunning(true);
    b->setRunning(true);
    pace->beat();
    EXPECT_DOUBLE_EQ(a->value(), 0.25);
    EXPECT_DOUBLE_EQ(b->value(), 0.5);
    pace->beat();  // the same moment's second report
    EXPECT_DOUBLE_EQ(a->value(), 0.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->value() != 0.25; }, 2000));  // no report: the clock steps
    EXPECT_DOUBLE_EQ(a->value(), 0.5);
    EXPECT_DOUBLE_EQ(b->value(), 0);  // wrapped round

    // Own steps follow each other at the interval; after a report the clock waits longer, so a
    // report a little later than the interval comes before the clock's own step (one frame, not two).
    const auto between = (Pace::kInterval + Pace::kFillIn) / 2;  // clear of the coarse timers' slack
    EXPECT_LT(pace->untilOwnStep(), between);
    pace->beat();  // the report of that step
    EXPECT_GT(pace->untilOwnStep(), between);
    EXPECT_DOUBLE_EQ(a->value(), 0.5);

    a->setRunning(false);  // stopped: keeps its value; the other goes on
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->value() != 0; }, 2000));
    EXPECT_DOUBLE_EQ(a->value(), 0.5);
    b->setRunning(false);
    EXPECT_FALSE(pace->running());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
