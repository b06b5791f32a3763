// The video item in a real window under Xvfb, once per way the scene graph draws (CMakeLists.txt:
// OpenGL with Mesa's software OpenGL, and Qt Quick's software scene graph with its basic and its
// threaded render loop), on a session bus with a stand-in screen saver: the picture is drawn and
// follows the item's size and fit, the display is held awake while playing, and an engine disposed
// under a live view takes nothing down.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtQuick/QSGRendererInterface>

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine_support.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/video_view.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_EnginePlugin)

namespace kestova::engine::testing {

// org.freedesktop.ScreenSaver as a desktop offers it, counting what it was asked.
class ScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    int inhibits = 0, uninhibits = 0;
    uint lastCookie = 0;
    QString lastReason;

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString&, const QString& reason) {
        ++inhibits;
        lastReason = reason;
        return lastCookie = 40 + static_cast<uint>(inhibits);
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        if (cookie == lastCookie) ++uninhibits;
    }
};

}  // namespace kestova::engine::testing

namespace kestova::engine {
namespace {

using namespace std::chrono;
using namespace testing;

QString video_with_subtitles() {
    const QString srt = media_dir() + "/subs.srt";
    QFile f(srt);
    if (f.open(QIODevice::WriteOnly)) f.write("1\n00:00:00,000 --> 00:00:10,000\nSubtitles drawn by the player\n");
    f.close();
    // A still picture: red, with a dark box at its top left (which way up it is drawn shows).
    return make_media("video.mkv", {"-f", "lavfi", "-i",
                                    "color=c=red:s=640x360:r=25:d=6,drawbox=x=0:y=0:w=160:h=90:color=0x303030:t=fill", "-f", "lavfi",
                                    "-i", "sine=duration=6", "-i", srt, "-map", "0", "-map", "1", "-map", "2",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                    "-c:s", "srt", "-metadata:s:s:0", "language=fre"});
}

// The graphics API this run is meant to draw with (KV_GRAPHICS, set by the test's table).
QSGRendererInterface::GraphicsApi wanted_api() {
    return qgetenv("KV_GRAPHICS").startsWith("software") ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL;
}

// Where a screenshot of this run goes: named after the case of the table.
QString screenshot(const QString& name) {
    return qEnvironmentVariable("KESTOVA_SCREENSHOT_DIR", QDir::currentPath()) + "/" + name + "_" +
           qEnvironmentVariable("KV_GRAPHICS", "opengl") + ".png";
}

// The harness window with the item of `engine` in it, shown.
// Whether Qt's software render thread, if there is one, is asleep (the kernel's state S): once its
// window is hidden it has nothing to draw, and it sleeps only while it waits for events.
bool software_render_thread_asleep() {
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task)), stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // The kernel keeps the first 15 characters of the thread's name, QSGSoftwareRenderThread.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "QSGSoftwareRend") continue;
        if (!stat.open(QIODevice::ReadOnly)) return true;  // gone
        const QByteArray fields = stat.readAll();
        const qsizetype end = fields.lastIndexOf(')');
        return end < 0 || fields.mid(end + 2, 1) == "S";
    }
    return true;
}

struct HarnessWindow {
    QQuickView window;
    VideoView* view = nullptr;

    // Qt's threaded software render loop (6.4) loses its render thread's end when a window is
    // destroyed while that thread is drawing: the thread goes back to waiting for events, and the
    // window's destructor waits for the thread to end, for ever. The window is hidden first, which
    // ends the drawing, and destroyed once the render thread waits.
    ~HarnessWindow() {
        if (qgetenv("QSG_RENDER_LOOP") != "threaded" ||
            window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            return;
        window.hide();
        EXPECT_TRUE(wait_until(software_render_thread_asleep)) << "the render thread did not come to rest";
    }

    explicit HarnessWindow(MediaEngine& engine, bool translucent = false) {
        if (translucent) {
            QSurfaceFormat format = window.format();
            format.setAlphaBufferSize(8);
            window.setFormat(format);
            window.setColor(Qt::transparent);
        }
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setSource(QUrl::fromLocalFile(QStringLiteral(KV_HARNESS_QML)));
        if (window.status() == QQuickView::Ready) view = window.rootObject()->findChild<VideoView*>("video");
        if (view) view->setEngine(&engine);
        window.show();
    }
};

enum class Hue { background, red, blue };

bool looks(QColor c, Hue hue) {
    if (c.alpha() != 255) return false;
    switch (hue) {
    case Hue::background: return std::abs(c.red() - 8) <= 3 && std::abs(c.green() - 8) <= 3 && std::abs(c.blue() - 8) <= 3;
    case Hue::red: return c.red() > 200 && c.green() < 16 && c.blue() < 16;
    case Hue::blue: return c.red() < 16 && c.green() < 16 && c.blue() > 200;
    }
    return false;
}

// Waits until the window's picture has `hue` at `at` (looking every 20 ms); `seen` keeps the last
// colour found there.
bool shows(QQuickWindow& window, QPoint at, Hue hue, QColor& seen) {
    QElapsedTimer since;
    bool found = false;
    return wait_until([&] {
        if (found || (since.isValid() && since.elapsed() < 20)) return found;
        since.start();
        if (!window.isExposed()) return false;
        const QImage shot = window.grabWindow();
        if (!shot.rect().contains(at)) return false;
        seen = shot.pixelColor(at);
        return found = looks(seen, hue);
    }, seconds(10));
}

TEST(VideoView, DrawsTheVideoAndHoldsTheDisplayAwakeWhilePlaying) {
    ScreenSaver saver;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportScriptableSlots));

    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    auto engine = std::make_unique<MpvEngine>(config);
    HarnessWindow harness(*engine);
    QQuickView& window = harness.window;
    VideoView* view = harness.view;
    ASSERT_TRUE(view);

    Recorder rec(*engine);
    EnginePreferences prefs;
    run(engine->applyPreferences(prefs));  // French subtitles by default
    run(engine->open(MediaSource::file(video_with_subtitles(), "video")));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(1500); }, seconds(20)));
    ASSERT_TRUE(wait_until([&] { return saver.inhibits == 1; }, seconds(5)));
    EXPECT_TRUE(view->keepingAwake());
    EXPECT_EQ(saver.lastReason, QStringLiteral("Playing a video"));
    EXPECT_EQ(engine->current().videoSize, (VideoSize{640, 360}));
    EXPECT_EQ(engine->current().selectedSubtitle, QStringLiteral("1"));

    // The picture is drawn, and the right way up: the dark box is at the top left.
    QColor below;
    EXPECT_TRUE(shows(window, {4, 300}, Hue::red, below)) << qPrintable(below.name(QColor::HexArgb));
    const QImage shot = window.grabWindow();
    shot.save(screenshot("video_view"));
    const QColor box = shot.pixelColor(4, 4);
    EXPECT_LT(box.red(), 120) << qPrintable(box.name());

    run(engine->pause());
    ASSERT_TRUE(wait_until([&] { return saver.uninhibits == 1; }, seconds(5)));
    EXPECT_FALSE(view->keepingAwake());

    // The engine goes first; the view keeps drawing its background and is torn down cleanly.
    engine->dispose();
    engine.reset();
    spin(milliseconds(200));
    window.grabWindow();
    EXPECT_EQ(saver.inhibits, 1);
}

// A red second, then blue, at 16:9: the item's 640 × 360 shows it whole. The picture follows
// the frames, the item's size (also while paused, without a new frame) and its fit. The window
// is translucent, so its picture keeps the alpha that the item draws: the video must be opaque.
TEST(VideoView, ShowsEachFrameAndFollowsTheItemsSizeAndFit) {
    const QString video = make_media("red_then_blue.mkv",
                                     {"-f", "lavfi", "-i",
                                      "color=c=red:s=320x180:r=25:d=1[r];color=c=blue:s=320x180:r=25:d=20[b];"
                                      "[r][b]concat=n=2:v=1:a=0",
                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    MpvEngine engine(config);
    HarnessWindow harness(engine, true);
    ASSERT_TRUE(harness.view);
    QQuickView& window = harness.window;
    VideoView& view = *harness.view;
    ASSERT_TRUE(wait_until([&] { return window.isExposed() && window.rendererInterface(); }));
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), wanted_api()) << "the run draws with another graphics API";

    const QPoint centre(320, 180), leftEdge(40, 180), wideCentre(450, 180), wideLeftOfPicture(140, 180),
        tallBottom(450, 500), tallCorner(20, 20);
    struct Probe {
        QPoint at;
        Hue hue;
    };
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<Probe> probes;
    } steps[] = {
        {"before the first frame: the background", [] {}, {{centre, Hue::background}}},
        {"the first frames", [&] { run(engine.open(MediaSource::file(video, "video"))); }, {{centre, Hue::red}}},
        {"a later frame", [] {}, {{centre, Hue::blue}}},
        {"wider: contained between bars of background", [&] { window.resize(900, 400); },
         {{leftEdge, Hue::background}, {wideLeftOfPicture, Hue::blue}, {wideCentre, Hue::blue}}},
        {"paused, covering: the width filled",
         [&] {
             run(engine.pause());
             view.setFit(VideoView::Cover);
         },
         {{leftEdge, Hue::blue}}},
        // The player has no new frame for this: the item draws the one it has again.
        {"paused, taller", [&] { window.resize(900, 600); }, {{tallBottom, Hue::blue}, {tallCorner, Hue::blue}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        for (const Probe& probe : step.probes) {
            QColor seen;
            EXPECT_TRUE(shows(window, probe.at, probe.hue, seen))
                << "at " << probe.at.x() << "," << probe.at.y() << ": " << qPrintable(seen.name(QColor::HexArgb));
        }
    }
    window.grabWindow().save(screenshot("video_view_cover"));
    engine.dispose();
}

// A video with sound of `seconds`, 320 × 180, `hue` the colour of its picture.
QString clip(const QString& name, const char* hue, int seconds) {
    return make_media(name, {"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=320x180:r=25:d=%2").arg(hue).arg(seconds),
                             "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// The view that drew the player goes away while a video plays (the watch screen closed, its
// window stays): the video plays on as sound, and the next one, whether the player moves on to
// it by itself or it is opened, plays with no view on screen; a view that comes back shows its
// picture.
TEST(VideoView, VideosPlayOnWithoutAViewOnceTheViewThatDrewThemIsGone) {
    const MediaSource first = MediaSource::file(clip("alone_1.mkv", "red", 3), "first");
    const MediaSource second = MediaSource::file(clip("alone_2.mkv", "blue", 3), "second");
    const MediaSource third = MediaSource::file(clip("alone_3.mkv", "blue", 20), "third");
    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    MpvEngine engine(config);
    Recorder rec(engine);
    HarnessWindow harness(engine);
    ASSERT_TRUE(harness.view);
    run(engine.open(first));
    run(engine.prepareNext(second));
    QColor seen;
    ASSERT_TRUE(shows(harness.window, {320, 180}, Hue::red, seen)) << qPrintable(seen.name(QColor::HexArgb));

    QQuickItem* page = harness.view->parentItem();
    delete harness.view;  // the screen closes: its view goes, the window stays
    const auto playsOn = [&](const MediaSource& source) {
        const size_t from = rec.size();
        const bool moved = rec.waitFor([&](const PlaybackSnapshot& s) {
            return (s.source == source && s.position > milliseconds(800)) || is(s, PlaybackStatus::error);
        }, seconds(15), from);
        const PlaybackSnapshot now = engine.current();
        EXPECT_TRUE(moved) << "no progress of " << qPrintable(source.uri.fileName());
        EXPECT_EQ(now.source, source);
        EXPECT_NE(now.status, PlaybackStatus::error) << qPrintable(now.error ? now.error->message : QString());
        EXPECT_FALSE(now.error) << qPrintable(now.error ? now.error->message : QString());
    };
    {
        SCOPED_TRACE("the successor, joined by the player itself");
        playsOn(second);
    }
    {
        SCOPED_TRACE("a video opened with no view");
        run(engine.open(third));
        playsOn(third);
    }
    // A view again: the picture of the video playing.
    auto* again = new VideoView(page);
    again->setSize(QSizeF(640, 360));
    again->setEngine(&engine);
    EXPECT_TRUE(shows(harness.window, {320, 180}, Hue::blue, seen)) << qPrintable(seen.name(QColor::HexArgb));
    engine.dispose();
}

// A video without sound (a screen recording without its sound) opened while no view holds the
// picture's output has nothing to play until a view shows it: it waits, with no error, and plays
// once a view comes.
TEST(VideoView, AVideoWithoutSoundWaitsForAViewAndThenPlays) {
    const MediaSource silent = MediaSource::file(
        make_media("silent.mkv", {"-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=6", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p"}),
        "silent");
    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    MpvEngine engine(config);
    Recorder rec(engine);
    HarnessWindow harness(engine);
    ASSERT_TRUE(harness.view);
    QQuickItem* page = harness.view->parentItem();
    delete harness.view;  // no view holds the output
    run(engine.open(silent));
    EXPECT_FALSE(rec.waitFor([](const PlaybackSnapshot& s) { return is(s, PlaybackStatus::error); }, seconds(2)))
        << qPrintable(engine.current().error ? engine.current().error->message : QString());
    auto* view = new VideoView(page);
    view->setSize(QSizeF(640, 360));
    view->setEngine(&engine);
    QColor seen;
    EXPECT_TRUE(shows(harness.window, {320, 180}, Hue::red, seen)) << qPrintable(seen.name(QColor::HexArgb));
    EXPECT_TRUE(rec.waitFor([&](const PlaybackSnapshot& s) { return s.source == silent && s.position > milliseconds(500); },
                            seconds(15)));
    EXPECT_FALSE(engine.current().error);
    engine.dispose();
}

TEST(VideoView, BuiltByTheEngineShowsItsOutput) {
    auto engine = createPlatformEngine(quiet_config());
    std::unique_ptr<QQuickItem> item(engine->buildVideoView(16.0 / 9.0, VideoFit::cover));
    auto* view = qobject_cast<VideoView*>(item.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->engineObject(), engine->videoEngine());
    EXPECT_EQ(view->fit(), VideoView::Cover);
    EXPECT_DOUBLE_EQ(view->aspectRatio(), 16.0 / 9.0);
    engine->dispose();
}

}  // namespace
}  // namespace kestova::engine

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    kestova::engine::init_media_layer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "video_view_test.moc"
