// The mini player's window under a real window manager (Xvfb and openbox): the compact size and
// its limits, keep-on-top as the window manager sees it, moving by pointer, and the way back. Also
// draws the mini player and the sound panel in English and French into PNG files in the working
// folder (or KESTOVA_SCREENSHOT_DIR) for looking at them.
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTemporaryFile>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <gtest/gtest.h>

#include "kestova/design/design_qml.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/equalizer.hpp"
#include "kestova/playback/mini_player.hpp"
#include "queue_support.hpp"

// Runs a QML scene in a real QQuickView and compares what the app believes about its window with
// what the X server and window manager report. Scene writes the QML to a temporary file, loads it
// against a state container with overridden providers, and shows the window. The tests then drive
// the container's notifiers, while xprop reads the window's properties and xdotool acts as the
// user. Window changes arrive asynchronously, so results are polled rather than read straight
// after a call. The plugin imports below make the linker keep the statically linked QML modules
// that the scenes import by name.
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {

// Blocks for up to ten seconds, and the view handles no events meanwhile, so the effect of a
// command shows only once a later wait has run. Exit code and error output are not looked at; a
// program that can't start gives an empty string.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString shot_path(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("KESTOVA_SCREENSHOT_DIR") ? qEnvironmentVariable("KESTOVA_SCREENSHOT_DIR")
                                                                            : QDir::currentPath();
    return dir + QLatin1Char('/') + name;
}

struct Scene {
    // All members already exist when the body runs, so the window callback can hand out the view's
    // address. That callback captures this, so a Scene has to stay where it was built. A null
    // engine is put into its provider as it is.
    explicit Scene(const QString& qml, QSize size, std::shared_ptr<MediaEngine> engine = nullptr) {
        prefs = prefs_controller({});
        // Without a frame the view's own geometry is also the outer window's, which keeps the
        // position comparisons in the tests exact.
        view.setFlag(Qt::FramelessWindowHint, true);
        container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(mediaEngineProvider, engine),
            state::overrideWithValue(app::playbackPrefsProvider, prefs),
            state::overrideWithValue(appWindowProvider, std::shared_ptr<AppWindow>(std::make_shared<NativeAppWindow>(
                                                            [this]() -> QWindow* { return &view; }))),
        });
        // Import path and container must be in place before setSource, which loads a local file at
        // once and creates its items.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(design::KvTheme::instance()->colors().background);
        // A QTemporaryFile has no final name until it is opened, and setSource needs that name.
        file.open();
        file.write(qml.toUtf8());
        // The engine reads the file by name while it is still open here, so buffered bytes have to
        // reach it first.
        file.flush();
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        // ADD_FAILURE marks the test as failed but lets the constructor carry on, so every QML
        // error gets listed.
        for (const auto& e : view.errors()) ADD_FAILURE() << qPrintable(e.toString());
        view.resize(size);
        view.setPosition(100, 100);
        view.show();
        wait_until([&] { return view.isExposed(); });
        settle(50);
    }
    QString winId() const { return QString::number(view.winId()); }
    void save(const QString& name) {
        // The condition is never true, so this is simply a half-second wait.
        wait_until([] { return false; }, 500ms);  // animations run on real time
        view.grabWindow().save(shot_path(name));
    }

    // Destroyed in reverse: the view before the container it watches.
    std::shared_ptr<app::PlaybackPrefsController> prefs;
    std::unique_ptr<state::Container> container;
    // The X's become a unique part of the name, the .qml ending stays, and the file is removed
    // with the Scene.
    QTemporaryFile file{QDir::tempPath() + QStringLiteral("/sceneXXXXXX.qml")};
    QQuickView view;
};

}  // namespace

TEST(MiniWindow, CompactLimitsKeepOnTopMoveAndBack) {
    design::load_fonts();
    Scene scene(QStringLiteral("import QtQuick\nimport Kestova.Playback\nItem { MiniPlayer {} }"), QSize(1000, 700));
    ASSERT_TRUE(wait_until([&] { return scene.view.geometry().size() == QSize(1000, 700); }));
    // Taken only after the full size has arrived, because the last check compares position and
    // size with it.
    const QRect before = scene.view.geometry();
    MiniController& mini = scene.container->notifier(miniPlayerProvider);

    run(mini.enter());
    ASSERT_TRUE(wait_until([&] { return scene.view.geometry().size() == kCompactSize; })) << scene.view.width() << "x" << scene.view.height();
    const QString hints = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), scene.winId(), QStringLiteral("WM_NORMAL_HINTS")});
    // Equal minimum and maximum widths fix the width at 340, leaving only the height free between
    // 120 and 340.
    EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: 340 by 120"))) << qPrintable(hints);
    EXPECT_TRUE(hints.contains(QStringLiteral("maximum size: 340 by 340"))) << qPrintable(hints);
    // The window manager updates this property in its own time, so each poll starts a fresh xprop.
    ASSERT_TRUE(wait_until([&] {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), scene.winId(), QStringLiteral("_NET_WM_STATE")})
            .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    }));
    for (const char* lang : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
        scene.save(QStringLiteral("mini-player-%1.png").arg(QLatin1String(lang)));
    }

    // Taller is allowed up to 340, wider is not.
    tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), scene.winId(), QStringLiteral("600"), QStringLiteral("500")});
    // Height is the sign that the request was handled, since the width should stay at 340
    // throughout.
    ASSERT_TRUE(wait_until([&] { return scene.view.height() > 120; }, 3s));
    settle(30);
    EXPECT_EQ(scene.view.width(), 340);
    EXPECT_LE(scene.view.height(), 340);
    // A known height of 300 keeps the later grab point, at y 290, inside the window.
    tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), scene.winId(), QStringLiteral("340"), QStringLiteral("300")});
    ASSERT_TRUE(wait_until([&] { return scene.view.height() == 300; }, 3s));
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    scene.save(QStringLiteral("mini-player-tall-en.png"));

    // Press on the view's free space and move: the window follows the pointer.
    const QPoint from = scene.view.position();
    // Half of the 340 width and 10 pixels above the bottom edge, turned into screen coordinates
    // for xdotool.
    const QPoint grab = scene.view.mapToGlobal(QPoint(170, 290));
    tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                                     QStringLiteral("mousedown"), QStringLiteral("1")});
    // A first small step starts the window manager's move; the rest of the way is the move.
    tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x() + 10), QString::number(grab.y() + 5)});
    wait_until([] { return false; }, 300ms);
    // Ten steps of 20 by 10 add up to 200 by 100. The tolerances of 25 and 15 also cover the first
    // step of 10 by 5, whether or not the window manager counts it.
    for (int i = 1; i <= 10; ++i) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x() + 10 + 20 * i),
                                         QString::number(grab.y() + 5 + 10 * i)});
        wait_until([] { return false; }, 20ms);
    }
    wait_until([] { return false; }, 200ms);
    tool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(wait_until([&] { return scene.view.position() != from; }, 3s));
    // The position has changed at least once by now; this pause lets the last moves arrive before
    // measuring.
    wait_until([] { return false; }, 200ms);
    const QPoint moved = scene.view.position() - from;
    EXPECT_NEAR(moved.x(), 200, 25);
    EXPECT_NEAR(moved.y(), 100, 15);

    // Keep-on-top off, then back to the full window.
    run(mini.setOnTop(false));
    ASSERT_TRUE(wait_until([&] {
        return !tool(QStringLiteral("xprop"), {QStringLiteral("-id"), scene.winId(), QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    }));
    run(mini.leave());
    // The window was dragged in between, so equality here means leaving restores the old position
    // as well as the old size.
    ASSERT_TRUE(wait_until([&] { return scene.view.geometry() == before; })) << scene.view.x() << "," << scene.view.y()
                                                                             << " " << scene.view.width() << "x" << scene.view.height();
    EXPECT_FALSE(scene.container->read(miniPlayerProvider).compact);
}

TEST(SoundPanel, DrawsInEnglishAndFrench) {
    design::load_fonts();
    engine::MpvEngine::Config c;
    // mpv's null outputs play without a sound device and open no video window.
    c.options = {{"ao", "null"}, {"vo", "null"}};
    auto e = std::make_shared<engine::MpvEngine>(c);
    Scene scene(QStringLiteral("import QtQuick\nimport Kestova.Design\nimport Kestova.Playback\n"
                               "Rectangle { color: KvTheme.colors.surface; SoundView { anchors.fill: parent } }"),
                QSize(400, 640), e);
    // The value is dropped: the provider is read for its effect, and the next line waits until a
    // route is known.
    scene.container->read(equalizerKeeperProvider);
    ASSERT_TRUE(wait_until([&] { return scene.container->read(equalizerProvider).route.has_value(); }));
    run(scene.container->notifier(equalizerProvider).setPreset(EqPreset::bass));
    // Comes after the preset so that the pictures show a curve with one gain changed by hand.
    run(scene.container->notifier(equalizerProvider).setGain(5, 7.5));
    for (const char* lang : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
        scene.save(QStringLiteral("sound-view-%1.png").arg(QLatin1String(lang)));
    }
    // The language belongs to a process-wide instance, so it is put back for whatever test runs
    // next.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    e->dispose();
}
