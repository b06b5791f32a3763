// Draws one scene of the shared views and the playback bar into a PNG, for looking at them:
//   views_harness <scene> <en|fr> <dark|light> <width> <height> <out.png>
// Scenes: states, trackbar, toasts, sheet, bar-empty, bar-playing, phone-playing. The playing bar
// and the phone player run against a scripted engine.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <chrono>
#include <cstdio>

#include "../scripted_engine.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

// Statically linked QML plugins have to be imported by name, or the QML engine cannot find their
// modules.
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Six arguments plus the program name. Qt has already removed its own options from argc by
    // now.
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s scene lang theme width height out.png\n", argv[0]);
        return 2;
    }
    const QString scene = QString::fromUtf8(argv[1]);
    design::load_fonts();
    // Language and theme are set before any QML is loaded, so the scene is built with them from
    // the start.
    l10n::L10nQml::instance()->setPreferredLanguage(QString::fromUtf8(argv[2]));
    design::KvTheme::instance()->setMode(QString::fromUtf8(argv[3]));

    auto engine = std::make_shared<testing::ScriptedEngine>();
    const bool playing = scene == QLatin1String("bar-playing") || scene == QLatin1String("phone-playing");
    std::vector<state::Override> overrides;
    // The still scenes get a null engine, which the views must cope with; only the two playing
    // scenes get the scripted one.
    overrides.push_back(state::overrideWithValue(
        mediaEngineProvider, playing ? std::shared_ptr<MediaEngine>(engine) : nullptr));
    // Declared before the view, so the view and its QML engine are destroyed first and do not
    // outlive the container they use.
    state::Container container(std::move(overrides));

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // Attached before setSource, which creates the scene's objects.
    container.attach(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(atoi(argv[4]), atoi(argv[5]));
    // Initial properties count only if they are given before the source is set.
    view.setInitialProperties({{QStringLiteral("scene"), scene}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(KV_HARNESS_DIR "/Harness.qml")));
    if (view.status() == QQuickView::Error) {
        for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();

    if (playing) {
        QueueEntry e = testing::entry("Midnight Harbour Lights");
        e.artist = QStringLiteral("The Quiet Tides");
        e.libraryId = 7;
        e.qualityLabel = QStringLiteral("FLAC");
        // A cover picture from the environment shows the cover tones at work.
        if (const QByteArray cover = qgetenv("KV_HARNESS_COVER"); !cover.isEmpty())
            e.cover = QString::fromUtf8(cover);
        // Starts at index 1, so the current entry has a neighbour on both sides. waitFor runs an
        // event loop until the task is done.
        QCoro::waitFor(container.notifier(queueProvider).playAll(std::vector<QueueEntry>{testing::entry("Opening"), e, testing::entry("Last")}, 1));
        QCoro::waitFor(container.notifier(queueProvider).toggleShuffle());
        PlaybackSnapshot s;
        s.status = PlaybackStatus::playing;
        // 1:23 of 4:01, with 2:30 buffered, so the played, buffered and remaining parts of the bar
        // can be told apart.
        s.position = std::chrono::milliseconds(83'000);
        s.duration = std::chrono::milliseconds(241'000);
        s.buffered = std::chrono::milliseconds(150'000);
        s.volume = 0.7;
        engine->send(s);
    }

    const QString out = QString::fromUtf8(argv[6]);
    // The delay leaves time for loading and animation before the picture is taken. Capturing by
    // reference is sound because exec() returns before main's locals go away.
    QTimer::singleShot(1200, &app, [&] {
        view.grabWindow().save(out);
        app.quit();
    });
    return app.exec();
}
