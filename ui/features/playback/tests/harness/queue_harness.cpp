// Draws the queue panel into a PNG, for looking at it:
//   queue_harness <full|empty> <en|fr|mg> <dark|light> <width> <height> <out.png>
// "full": a library queue playing its second track, four tracks up next and similar tracks
// suggested from an in-memory library; "empty": nothing queued.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <cstdio>

#include "../queue_support.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"

// The macros pull the statically linked QML modules into the executable and register them. Without
// them the linker may drop a module that no C++ code refers to, and its QML import would then
// fail.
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

namespace {
// A null `album` leaves the field unset and puts "singles" in the path, so track 7 gets
// "/music/The Quiet Tides/singles/Slow Currents.flac". `title` and `artist` must not be null,
// because they are made into strings.
api::LibraryItem track(int64_t id, const char* title, const char* artist, const char* album, double seconds) {
    api::LibraryItem i;
    i.id = id;
    i.title = title;
    i.artist = artist;
    if (album) i.album = album;
    i.path = std::string("/music/") + artist + "/" + (album ? album : "singles") + "/" + title + ".flac";
    i.duration = seconds;
    return i;
}
}  // namespace

int main(int argc, char** argv) {
    // Built before the count is checked, because Qt takes its own options, such as -platform, out
    // of argc and argv.
    QGuiApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s scene lang theme width height out.png\n", argv[0]);
        return 2;
    }
    const QString scene = QString::fromUtf8(argv[1]);
    design::load_fonts();
    l10n::L10nQml::instance()->setPreferredLanguage(QString::fromUtf8(argv[2]));
    design::KvTheme::instance()->setMode(QString::fromUtf8(argv[3]));

    // Declared before the view, so it is destroyed after it: the view's engine is attached to the
    // rig's container.
    Rig rig;
    const std::vector<api::LibraryItem> library{
        track(1, "Harbour Lights", "The Quiet Tides", "Low Water", 241),
        track(2, "Salt and Cedar", "The Quiet Tides", "Low Water", 198),
        track(3, "Paper Lanterns", "Mira Okafor", "Night Market", 224),
        track(4, "Northbound", "Lune Rouge", "Cartes postales", 263),
        track(5, "Glass Orchard", "Mira Okafor", "Night Market", 187),
        track(6, "Tidewater Hymn", "The Quiet Tides", "Low Water", 305),
        track(7, "Slow Currents", "The Quiet Tides", nullptr, 212),
        track(8, "Undertow", "The Quiet Tides", "Deep Channel", 251),
        track(9, "Beacon", "Fjell", "Beacon", 176),
    };
    rig.library->items = library;
    // Any other scene name gives the empty queue.
    if (scene == QLatin1String("full")) {
        std::vector<QueueEntry> entries;
        for (int i = 0; i < 5; ++i) entries.push_back(queue_entry_of(library[i], std::nullopt));
        QCoro::waitFor(rig.queue().playAll(entries, 1, true));
        PlaybackSnapshot s;
        s.status = PlaybackStatus::playing;
        // The snapshot has to match the entry started at index 1: `entries[1]` is "Salt and
        // Cedar", whose length is 198 s.
        s.source = entries[1].source;
        s.duration = std::chrono::seconds(198);
        rig.engine->send(s);
    }

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The import path and the container must be in place before setSource(), which creates the QML
    // objects.
    rig.container->attach(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(atoi(argv[4]), atoi(argv[5]));
    view.setSource(QUrl::fromLocalFile(QStringLiteral(KV_HARNESS_DIR "/QueueHarness.qml")));
    if (view.status() == QQuickView::Error) {
        for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();
    const QString out = QString::fromUtf8(argv[6]);
    // The delay gives the scene time to load and draw before the grab. Capturing by reference
    // works because exec() keeps this frame alive until quit().
    QTimer::singleShot(1500, &app, [&] {
        view.grabWindow().save(out);
        app.quit();
    });
    return app.exec();
}
