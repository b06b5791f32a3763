// The video item in a real OpenGL scene (Xvfb with Mesa's software OpenGL) on a session bus with
// a stand-in screen saver: the picture is drawn, the display is held awake while playing, and an
// engine disposed under a live view takes nothing down.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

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
    return make_media("video.mkv", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-f", "lavfi",
                                    "-i", "sine=duration=6", "-i", srt, "-map", "0", "-map", "1", "-map", "2",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                    "-c:s", "srt", "-metadata:s:s:0", "language=fre"});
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
    QQuickView window;
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setSource(QUrl::fromLocalFile(QStringLiteral(KV_HARNESS_QML)));
    ASSERT_EQ(window.status(), QQuickView::Ready);
    auto* view = window.rootObject()->findChild<VideoView*>("video");
    ASSERT_TRUE(view);
    view->setEngine(engine.get());
    window.show();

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

    spin(milliseconds(300));
    const QImage shot = window.grabWindow();
    const QString out = qEnvironmentVariable("KESTOVA_SCREENSHOT_DIR", QDir::currentPath()) + "/video_view.png";
    shot.save(out);
    // testsrc2 fills the frame with colour bars, red on the left, under a dark clock box at the
    // top left: the picture is drawn, and the right way up.
    const QColor clockBox = shot.pixelColor(4, 4), leftBar = shot.pixelColor(4, 300);
    EXPECT_GT(leftBar.red(), 200) << qPrintable(leftBar.name());
    EXPECT_LT(leftBar.green(), 60) << qPrintable(leftBar.name());
    EXPECT_LT(clockBox.red(), 120) << qPrintable(clockBox.name());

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
