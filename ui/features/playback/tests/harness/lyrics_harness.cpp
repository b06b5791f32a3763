// Draws the lyrics panel into a PNG, for looking at it:
//   lyrics_harness <synced|plain|none|dialog> <en|fr|mg> <dark|light> <width> <height> <out.png>
// The panel runs against a scripted engine playing at 0:21, lyrics kept in a temporary cache, and
// scripted search results for the dialog.
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <cstdio>

#include "../scripted_engine.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/lyrics_sources.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;

namespace {

// Answers each search with the same three results, whatever the query, so the dialog can be drawn
// without a network. Each result lacks different fields, which shows how a row looks with and
// without them.
struct Results final : OnlineLyricsApi {
    QCoro::Task<std::vector<LyricsResult>> search(QString, std::optional<QString>, std::optional<milliseconds>) override {
        std::vector<LyricsResult> r(3);
        // Carries timed text but no link, and its length equals the 241 s of the scripted track.
        r[0] = {QStringLiteral("Midnight Harbour Lights"), QStringLiteral("The Quiet Tides"), std::nullopt,
                milliseconds(241000), QStringLiteral("lrclib"), QStringLiteral("[00:01.00]x"), std::nullopt};
        // Has a link in place of text, no artist, and a length of 4:23.5 that differs from the
        // track's.
        r[1] = {QStringLiteral("Midnight Harbour Lights (Live)"), std::nullopt, std::nullopt, milliseconds(263500),
                QStringLiteral("tononkira"), std::nullopt, QStringLiteral("https://example.org/a")};
        // Has no length, text or link: the barest row the dialog must draw.
        r[2] = {QStringLiteral("Harbour Lights"), QStringLiteral("Tides"), std::nullopt, std::nullopt,
                QStringLiteral("youtube"), std::nullopt, std::nullopt};
        co_return r;
    }
    // Neither fetch nor find yields anything, so the lyrics on the panel can come only from what
    // main puts in the cache.
    QCoro::Task<std::optional<QString>> fetch(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<LyricsFound>> find(LyricsFindQuery) override { co_return std::nullopt; }
};

// Each line opens with its start time as minutes, seconds and hundredths. At the scripted position
// of 22 s the fourth line is the current one, since it starts at 21.00 and the next at 26.50.
const char* kSynced =
    "[00:05.00]The harbour sleeps beneath a silver tide\n"
    "[00:10.50]And every lantern keeps a secret light\n"
    "[00:16.00]We walked the pier until the morning came\n"
    "[00:21.00]Midnight harbour lights, they call your name\n"
    "[00:26.50]Midnight harbour lights, they never fade\n"
    "[00:32.00]The gulls are quiet now, the ropes are still\n"
    "[00:37.50]A song of salt and wind upon the hill\n"
    "[00:43.00]And when the boats come home I'll wait for you\n"
    "[00:48.50]Midnight harbour lights will guide you through\n";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s scene lang theme width height out.png\n", argv[0]);
        return 2;
    }
    const QString scene = QString::fromUtf8(argv[1]);
    design::load_fonts();
    l10n::L10nQml::instance()->setPreferredLanguage(QString::fromUtf8(argv[2]));
    design::KvTheme::instance()->setMode(QString::fromUtf8(argv[3]));

    // Declared before the container, so the directory outlives the cache that uses it. It is
    // deleted with its contents when main returns.
    QTemporaryDir dir;
    auto engine = std::make_shared<testing::ScriptedEngine>();
    std::vector<state::Override> overrides;
    // Every scene gets the engine here, because the panel needs a current track even when it has
    // no lyrics to show.
    overrides.push_back(state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine)));
    overrides.push_back(state::overrideWithValue(
        lyricsCacheProvider, std::shared_ptr<LyricsCache>(std::make_shared<FileLyricsCache>(dir.path(), [] { return true; }))));
    overrides.push_back(state::overrideWithValue(onlineLyricsApiProvider, std::shared_ptr<OnlineLyricsApi>(std::make_shared<Results>())));
    state::Container container(std::move(overrides));

    QueueEntry e = testing::entry("Midnight Harbour Lights");
    e.artist = QStringLiteral("The Quiet Tides");
    // The queue is filled first, because the lyrics below are kept for a reference to its current
    // entry.
    QCoro::waitFor(container.notifier(queueProvider).playAll(std::vector<QueueEntry>{e}, 0));
    const EntryRef current = container.read(queueProvider).currentRef();
    // The dialog scene keeps the timed lyrics as well, so that the panel behind it is not empty.
    // The none scene matches neither branch and leaves the cache empty.
    if (scene == QLatin1String("synced") || scene == QLatin1String("dialog")) {
        QCoro::waitFor(keepLyrics(container, current, QString::fromUtf8(kSynced), QStringLiteral("LRCLIB"), true));
    } else if (scene == QLatin1String("plain")) {
        // The text has no time tags and the last argument is false, where the timed lyrics pass
        // true. The empty line makes a gap between two verses.
        QCoro::waitFor(keepLyrics(container, current,
                                  QStringLiteral("The harbour sleeps beneath a silver tide\nAnd every lantern keeps a secret light\n\n"
                                                 "We walked the pier until the morning came\nMidnight harbour lights, they call your name"),
                                  QStringLiteral("Midnight Harbour Lights.txt"), false));
    }
    PlaybackSnapshot s;
    // Paused, so the position should stay at 22 s, and the same line remain current, until the
    // picture is taken.
    s.status = PlaybackStatus::paused;
    s.position = std::chrono::milliseconds(22'000);
    s.duration = std::chrono::milliseconds(241'000);
    engine->send(s);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The lyrics are already kept and the snapshot sent, so the scene finds its final state as
    // soon as it is created.
    container.attach(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(atoi(argv[4]), atoi(argv[5]));
    view.setInitialProperties({{QStringLiteral("scene"), scene}});
    // The directory is a macro joined to the file name at compile time, so the program finds the
    // scene from whatever directory it is run in.
    view.setSource(QUrl::fromLocalFile(QStringLiteral(KV_HARNESS_DIR "/LyricsHarness.qml")));
    // A local file is loaded at once, so its errors are known here and the program ends with 1
    // instead of drawing an empty window.
    if (view.status() == QQuickView::Error) {
        for (const auto& err : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(err.toString()));
        return 1;
    }
    view.show();
    const QString out = QString::fromUtf8(argv[6]);
    // Runs once, 1.5 s after the event loop is entered or soon after. The window is grabbed before
    // quit(), while it is still shown.
    QTimer::singleShot(1500, &app, [&] {
        view.grabWindow().save(out);
        app.quit();
    });
    return app.exec();
}
