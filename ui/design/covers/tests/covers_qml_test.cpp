// The cover views in a real (offscreen) Qt Quick scene: placeholder colours, decoding at the
// displayed width, the blur's reduced-transparency form, palette blending, and a gallery of the
// fixture covers with their tones (saved as a picture when KV_SCREENSHOT_DIR is set).
#include "kestova/covers/cover_seeds.hpp"
#include "kestova/covers/covers_qml.hpp"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <climits>
#include <functional>
#include <memory>

// The QML modules are linked in as static plugins; these lines refer to them so that the linker
// keeps them and the scenes below can import them. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)

using namespace kestova::covers;
using kestova::design::Brightness;

namespace {

const QString kFixtures = QStringLiteral(KV_COVER_FIXTURES);

template <typename F>
bool wait_for(F done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more after the loop, so a condition met by the last round of events still counts
    // even when the time is up.
    return done();
}

// Keeps events running for a fixed time. It serves where there is no condition to wait for, such
// as showing that something does not appear or letting an animation advance.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows a piece of QML in a window. The members are destroyed in reverse order, so the window and
// the items it owns go before the engine they depend on.
struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;

    explicit Scene(const QByteArray& qml, QSize size = {400, 300}) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The source has no URL of its own, so there is no folder for relative names to start
        // from; the tests give absolute paths instead.
        component.setData(qml, QUrl());
        std::unique_ptr<QObject> object(component.create());
        // An expectation does not leave the constructor, so after a QML error the scene exists
        // with a null root. Each test has to assert the root before using it.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(object.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        if (root) {
            // An item needs two parents here: the visual one makes it appear in the window, and
            // the object parent below takes over ownership from the unique pointer.
            root->setParentItem(window->contentItem());
            object.release()->setParent(window.get());
        }
        window->show();
    }
    template <typename T>
    T* find(const char* name) const { return root ? root->findChild<T*>(QString::fromUtf8(name)) : nullptr; }
};

} // namespace

TEST(CoverArtViews, PlaceholderColourFollowsSeedAndTheme) {
    struct Case {
        qint64 seed;
        Argb dark;
    };
    // The colours fit a choice by the seed's magnitude modulo 8: 3 and -3 agree, 8 and 0 agree, 15
    // gives 7 and -9 gives 1. The smallest 64-bit value has no positive counterpart, so plain
    // negation would overflow; its magnitude, 2^63, is a multiple of 8.
    for (const Case& c : {Case{3, 0xFF3B3A24}, Case{-3, 0xFF3B3A24}, Case{0, 0xFF4A3424}, Case{8, 0xFF4A3424},
                          Case{15, 0xFF4A3F1F}, Case{-9, 0xFF2E3B2A}, Case{LLONG_MIN, 0xFF4A3424}}) {
        EXPECT_EQ(coverPlaceholder(c.seed, kestova::design::kDark), c.dark) << c.seed;
        // The light theme has a single placeholder colour, so no seed may change it.
        EXPECT_EQ(coverPlaceholder(c.seed, kestova::design::kLight), kestova::design::kLight.placeholder) << c.seed;
    }
}

TEST(CoverArtViews, DecodesAtTheDisplayedWidthAndFallsBackToThePlaceholder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath("big.png");
    // The 4:3 shape differs from the square cover it is shown in, so the decoded size can tell
    // keeping the proportions from stretching to the frame.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 60));
    ASSERT_TRUE(picture.save(big));

    // The alias on the root lets the test change the cover's path through a property of the root
    // item.
    Scene scene(QByteArray(R"(
        import QtQuick
        import Kestova.Covers
        Item {
            property alias path: art.path
            property Component dot: Rectangle { objectName: "overlayDot"; width: 8; height: 8 }
            CoverArt { id: art; objectName: "art"; size: 100; aspect: 1; radius: 8; overlay: dot }
        })"));
    ASSERT_TRUE(scene.root);
    auto* image = scene.find<CoverImage>("coverImage");
    auto* placeholder = scene.find<QQuickItem>("coverPlaceholder");
    ASSERT_TRUE(image && placeholder);
    EXPECT_TRUE(placeholder->isVisible());  // no path: the placeholder alone

    scene.root->setProperty("path", big);
    ASSERT_TRUE(wait_for([&] { return image->shown(); }));
    EXPECT_EQ(image->image().size(), QSize(100, 75));  // 640 × 480 decoded at 100 px wide
    EXPECT_FALSE(placeholder->isVisible());

    scene.root->setProperty("path", dir.filePath("missing.png"));
    // Waits for the load to end, because only then does a hidden picture mean failure and not a
    // load still under way.
    ASSERT_TRUE(wait_for([&] { return !image->loading(); }));
    // The picture from the earlier path must be gone too: a failed load may not leave the old
    // cover on screen.
    EXPECT_FALSE(image->shown());
    EXPECT_TRUE(placeholder->isVisible());
}

TEST(CoverArtViews, BackdropWithReducedTransparencyNeverBuildsTheBlur) {
    Scene scene(QByteArray(R"(
        import QtQuick
        import Kestova.Covers
        Item {
            width: 200; height: 120
            property alias reduce: backdrop.reduceTransparency
            CoverBackdrop { id: backdrop; anchors.fill: parent; path: ")") + kFixtures.toUtf8() +
                R"(/sunset.png"; reduceTransparency: true }
        })");
    ASSERT_TRUE(scene.root);
    // A blur that was built late would be missed by an immediate check, so the scene gets 50 ms of
    // events first.
    spin(50);
    EXPECT_EQ(scene.find<CoverBlur>("coverBlur"), nullptr);
    scene.root->setProperty("reduce", false);
    // Turning the setting off must bring the blur. This also proves that the search by name and
    // type works, without which the null result above would say nothing.
    EXPECT_TRUE(wait_for([&] { return scene.find<CoverBlur>("coverBlur") != nullptr; }));
}

TEST(AnimatedCoverTonesBlend, ContinuesFromThePaletteOnScreen) {
    const CoverTones a = CoverTones::fromSeed(0xFFE53935, Brightness::dark);
    const CoverTones b = CoverTones::fromSeed(0xFF1E88E5, Brightness::dark);
    const CoverTones c = CoverTones::fromSeed(0xFF43A047, Brightness::dark);
    // Reduced motion is a shared setting that makes changes immediate, so it is switched off
    // before any blending is expected.
    kestova::design::KvMotion::instance()->setReduced(false);

    AnimatedCoverTones blend;
    blend.setTones(CoverTonesValue(a));
    EXPECT_EQ(blend.current().tones, a);  // the first target shows at once
    EXPECT_FALSE(blend.running());

    blend.setTones(CoverTonesValue(b));
    EXPECT_TRUE(blend.running());
    EXPECT_EQ(blend.current().tones, a);  // starts where it was
    // 200 ms lies well inside the 500 ms blend, so the palette should be between the two ends.
    spin(200);
    const CoverTones middle = blend.current().tones;
    // Equality covers only four of the colours, so this says that at least one of those has moved
    // away from the start.
    EXPECT_FALSE(middle == a);
    EXPECT_FALSE(middle == b);
    blend.setTones(CoverTonesValue(b));  // the same target: nothing restarts
    EXPECT_EQ(blend.current().tones, middle);

    blend.setTones(CoverTonesValue(c));  // a second change within 500 ms: no jump
    // Checked before any events run: the new blend has to begin at the colours on screen, not at
    // the first palette or the target it left behind.
    EXPECT_EQ(blend.current().tones.backdrop, middle.backdrop);
    ASSERT_TRUE(wait_for([&] { return !blend.running(); }));
    EXPECT_EQ(blend.current().tones, c);

    kestova::design::KvMotion::instance()->setReduced(true);
    // With reduced motion the target has to be in place as soon as it is set, without a running
    // blend.
    blend.setTones(CoverTonesValue(a));
    EXPECT_FALSE(blend.running());
    EXPECT_EQ(blend.current().tones, a);
    // The setting outlives this test, so it is switched back for the ones that follow.
    kestova::design::KvMotion::instance()->setReduced(false);
}

TEST(CoverTonesGallery, CoversShowTheirTonesInBothThemes) {
    QByteArray rows;
    const QStringList names = {"quadrants", "sunset", "accent", "blocks", "grey", "translucent"};
    for (int i = 0; i < names.size(); ++i) {
        rows += "            GalleryRow { path: \"" + kFixtures.toUtf8() + "/" + names[i].toUtf8() +
                ".png\"; seed: " + QByteArray::number(i) + " }\n";
    }
    // A row without a path gives no seed, so both of its panels show the neutral palettes.
    rows += "            GalleryRow { path: \"\"; seed: 3 }\n";
    rows += "            Row { CoverBackdrop { width: 300; height: 72; path: \"" + kFixtures.toUtf8() +
            "/sunset.png\" } CoverBackdrop { width: 300; height: 72; path: \"\"; seed: 5 } }\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The file name becomes the name of the QML type, which the scene finds by importing this
        // folder. The block closes the file, so its contents are on disk before the scene loads
        // it.
        QFile row(dir.filePath("GalleryRow.qml"));
        ASSERT_TRUE(row.open(QIODevice::WriteOnly));
        // Each row draws a dark and a light panel whatever the current theme is. The expected
        // property exposes the palette's backdrop, so the test can compare the painted pixel with
        // it.
        row.write(R"(
            import QtQuick
            import Kestova.Design
            import Kestova.Covers
            Row {
                id: row
                property string path
                property int seed
                spacing: 0
                CoverSeedProvider { id: provider; path: row.path }
                Repeater {
                    model: [true, false]
                    Rectangle {
                        required property bool modelData
                        readonly property var tones: provider.hasSeed ? CoverTones.fromSeed(provider.seed, modelData)
                                                                      : CoverTones.neutral(modelData ? KvTheme.darkColors : KvTheme.colors)
                        objectName: "panel_" + (row.path.length ? row.path.split("/").pop() : "none") + (modelData ? "_dark" : "_light")
                        property color expected: tones.backdrop
                        width: 300; height: 72
                        color: tones.backdrop
                        CoverArt { x: 8; y: 8; size: 56; radius: 8; seed: row.seed; path: row.path; shadow: true
                                   colors: modelData ? KvTheme.darkColors : KvTheme.colors }
                        Column {
                            x: 76; y: 10; spacing: 4
                            Text { text: row.path.length ? row.path.split("/").pop() : "no cover"; color: tones.onBackdrop; font.pixelSize: 13; textFormat: Text.PlainText }
                            Text { text: provider.hasSeed ? provider.seed.toString() : "neutral"; color: tones.onBackdropMuted; font.pixelSize: 11; textFormat: Text.PlainText }
                            Row {
                                spacing: 4
                                Rectangle { width: 36; height: 16; radius: 8; color: tones.action
                                    Text { anchors.centerIn: parent; text: "play"; color: tones.onAction; font.pixelSize: 9; textFormat: Text.PlainText } }
                                Rectangle { width: 36; height: 16; radius: 4; color: tones.panel
                                    Text { anchors.centerIn: parent; text: "chip"; color: tones.onPanel; font.pixelSize: 9; textFormat: Text.PlainText } }
                                Rectangle { width: 36; height: 16; radius: 4; color: tones.card; border.color: tones.hairline
                                    Text { anchors.centerIn: parent; text: "card"; color: tones.onCard; font.pixelSize: 9; textFormat: Text.PlainText } }
                            }
                        }
                    }
                }
            })");
    }
    // The light panels take the current theme's colours while the dark ones name theirs, so the
    // theme must be light or both halves would be dark.
    kestova::design::KvTheme::instance()->setMode("light");
    // Eight rows of 72 pixels fill the window: six covers, one without a cover and one of
    // backdrops. Each row holds two parts 300 pixels wide.
    Scene scene("import QtQuick\nimport Kestova.Covers\nimport \"file://" + dir.path().toUtf8() + "\"\nColumn {\n" + rows + "}\n",
                QSize(600, 72 * 8));
    ASSERT_TRUE(scene.root);
    // Both counts must reach zero, as a waiting job has not started and would not show among the
    // running ones.
    ASSERT_TRUE(wait_for([&] { return CoverSeeds::instance()->runningJobs() == 0 && CoverSeeds::instance()->waitingJobs() == 0; }));
    spin(300);  // covers decode and paint
    const QImage shot = scene.window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    if (const QByteArray out = qgetenv("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(out));
        shot.save(QString::fromUtf8(out) + "/cover_tones_gallery.png");
    }
    // Each panel is drawn in its palette's backdrop (sampled right of the text).
    int checked = 0;
    std::vector<QQuickItem*> items;
    // Walks the visual children instead of searching by object name, since a Repeater places its
    // items in the visual tree. The function type is spelled out so that the lambda can call
    // itself.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        items.push_back(item);
        for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(scene.root);
    for (QQuickItem* panel : items) {
        if (!panel->objectName().startsWith("panel_")) continue;
        // Takes the point 6 pixels in from the right and bottom edges, (294, 66) in the panel,
        // clear of the cover and the text. Scene units are used directly as picture pixels, which
        // needs a device pixel ratio of 1.
        const QPointF spot = panel->mapToScene(QPointF(panel->width() - 6, panel->height() - 6));
        const QColor want = panel->property("expected").value<QColor>();
        const QColor got = shot.pixelColor(spot.toPoint());
        // the software renderer may round a channel by one step
        const int diff = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                   std::abs(got.blue() - want.blue())});
        EXPECT_LE(diff, 2) << panel->objectName().toStdString() << " " << got.name().toStdString()
                           << " instead of " << want.name().toStdString();
        ++checked;
    }
    // Seven rows with two panels each. The count also fails if the search finds no panels, when
    // the loop would have compared nothing.
    EXPECT_EQ(checked, 14);
    // Puts the shared theme back to dark for later tests.
    kestova::design::KvTheme::instance()->setMode("dark");
}
