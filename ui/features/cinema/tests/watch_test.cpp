// The watch screen's view model and the video adjustments: over a scripted engine for what the
// screen asks of the engine, and over the real libmpv engine (no sound, no picture output) on the
// fixture's watch videos for tracks, chapters, the series language and subtitle files.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <filesystem>
#include <map>

#include "fixture_library.hpp"
#include "kestova/cinema/series_audio.hpp"
#include "kestova/cinema/watch_model.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/engine/video_view.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/keymap.hpp"
#include "kestova/shell/shell_services.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::cinema;
using namespace kestova::playback::testing;
using playback::PlaybackStatus;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace fs = std::filesystem;

namespace {

// The playback-state table in memory, answering at once.
class InstantPlaybackStore final : public playback::PlaybackStore {
public:
    std::map<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto it = values.find(key);
        std::optional<QString> v;
        if (it != values.end()) v = it->second;
        co_return v;
    }
    QCoro::Task<void> write(playback::PlaybackBatch batch) override {
        for (auto& [k, v] : batch) {
            if (v)
                values[k] = *v;
            else
                values.erase(k);
        }
        co_return;
    }
};

std::vector<state::Override> watch_overrides(std::shared_ptr<InstantPlaybackStore> store, bool desktop = true) {
    auto keys = std::make_shared<shell::KeymapStore>();
    keys->read = []() -> QCoro::Task<QJsonValue> { co_return QJsonValue(); };
    keys->write = [](QJsonObject) -> QCoro::Task<void> { co_return; };
    return {state::overrideWithValue(shell::keymapStoreProvider, keys),
            state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(store)),
            state::overrideWithValue(router::desktopShellProvider, desktop),
            state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/listen/cinema"))};
}

playback::QueueEntry episode(const QString& path, const QString& title, const QString& series = QStringLiteral("Harbour Lights")) {
    playback::QueueEntry e;
    e.source = engine::MediaSource::file(path, title);
    e.title = title;
    e.album = series;
    e.isVideo = true;
    return e;
}

// A rig with a scripted engine playing two episodes, and the view model over it.
struct Watch {
    explicit Watch(bool desktop = true, double width = 1280) : rig({}, watch_overrides(store, desktop)) {
        run(rig.queue().playAll({episode(QStringLiteral("/v/E1.mkv"), QStringLiteral("E1")),
                                 episode(QStringLiteral("/v/E2.mkv"), QStringLiteral("E2"))},
                                0, true));
        vm.setContainer(rig.container.get());
        vm.setWidth(width);
        vm.setIntervals(seconds(3), milliseconds(40));  // the controls hide on the rig's clock
        vm.componentComplete();
        settle();
    }
    engine::PlaybackSnapshot now() { return rig.engine->current(); }
    void fullscreen(bool on) {
        rig.container->notifier(shell::videoFullscreenProvider).set(on);
        settle();
    }
    QVariantMap row(const QString& action) {
        for (const QVariant& r : vm.menuRows())
            if (r.toMap().value(QStringLiteral("action")) == action) return r.toMap();
        return {};
    }
    QVariantMap line(const QString& label) {
        for (const QVariant& r : vm.menuRows())
            if (r.toMap().value(QStringLiteral("label")) == label) return r.toMap();
        return {};
    }
    std::shared_ptr<InstantPlaybackStore> store = std::make_shared<InstantPlaybackStore>();
    Rig rig;
    WatchModel vm;
};

}  // namespace

// ------------------------------------------------------------------------------ adjustments

TEST(VideoAdjust, StepsClampAndSendTheirValues) {
    Watch w;
    auto& adjust = w.rig.container->notifier(videoAdjustProvider);
    auto& cmds = w.rig.engine->commands;
    run(adjust.nudgeAudio(+1));
    run(adjust.nudgeAudio(+1));
    EXPECT_EQ(adjust.state().audioDelayMs, 100);
    EXPECT_EQ(cmds.back(), QStringLiteral("audio-delay 100"));
    for (int i = 0; i < 203; ++i) QCoro::waitFor(adjust.nudgeAudio(-1));
    EXPECT_EQ(adjust.state().audioDelayMs, -10000);
    EXPECT_EQ(cmds.back(), QStringLiteral("audio-delay -10000"));  // clamped, and sent again

    run(adjust.nudgeSubtitles(+1));
    EXPECT_EQ(cmds.back(), QStringLiteral("sub-delay 100"));
    run(adjust.stepSubtitleSize(+1));
    EXPECT_DOUBLE_EQ(adjust.state().subScale, 1.2);
    for (int i = 0; i < 8; ++i) QCoro::waitFor(adjust.stepSubtitleSize(-1));
    EXPECT_DOUBLE_EQ(adjust.state().subScale, 0.6);
    EXPECT_EQ(cmds.back(), QStringLiteral("sub-scale 0.6"));

    // The loop: A; A moved back without a command; B sends the loop; the next step clears it.
    cmds.clear();
    run(adjust.abStep(seconds(30)));
    run(adjust.abStep(seconds(10)));
    EXPECT_EQ(adjust.state().abA, std::chrono::microseconds(seconds(10)));
    EXPECT_TRUE(cmds.empty());
    run(adjust.abStep(seconds(60)));
    run(adjust.abStep(seconds(70)));
    EXPECT_EQ(cmds, (std::vector<QString>{QStringLiteral("ab-loop 10000 60000"), QStringLiteral("ab-loop no no")}));
    EXPECT_FALSE(adjust.state().abA);
}

TEST(VideoAdjust, AnotherSourceResetsOnlyWhatWasChanged) {
    Watch w;
    auto& adjust = w.rig.container->notifier(videoAdjustProvider);
    auto& cmds = w.rig.engine->commands;
    adjust.setFill(true);
    adjust.setAspect(QStringLiteral("4:3"));
    run(w.rig.engine->open(engine::MediaSource::file(QStringLiteral("/v/E1.mkv")), true, std::nullopt));  // same file
    EXPECT_TRUE(adjust.state().fill);

    run(w.rig.engine->open(engine::MediaSource::file(QStringLiteral("/v/Other.mkv")), true, std::nullopt));
    EXPECT_EQ(adjust.state(), kNeutralAdjust);
    EXPECT_TRUE(cmds.empty());  // aspect and fill need no command

    run(adjust.nudgeAudio(+1));
    run(adjust.nudgeSubtitles(-1));
    cmds.clear();
    run(w.rig.engine->open(engine::MediaSource::file(QStringLiteral("/v/Third.mkv")), true, std::nullopt));
    settle();
    EXPECT_EQ(cmds, (std::vector<QString>{QStringLiteral("audio-delay 0"), QStringLiteral("sub-delay 0")}));
}

TEST(VideoAdjust, WithoutAnEngineTheStateStillChanges) {
    auto store = std::make_shared<InstantPlaybackStore>();
    auto o = watch_overrides(store);
    o.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()));
    state::Container c(std::move(o));
    auto& adjust = c.notifier(videoAdjustProvider);
    run(adjust.nudgeSubtitles(+1));
    run(adjust.abStep(seconds(5)));
    run(adjust.abStep(seconds(9)));
    EXPECT_EQ(adjust.state().subDelayMs, 100);
    EXPECT_EQ(adjust.state().abB, std::chrono::microseconds(seconds(9)));
}

// ------------------------------------------------------------------------------- the screen

TEST(WatchScreen, TitleFollowsTheEntryAndFullScreen) {
    {
        auto store = std::make_shared<InstantPlaybackStore>();
        Rig empty({}, watch_overrides(store));
        WatchModel vm;
        vm.setContainer(empty.container.get());
        vm.componentComplete();
        EXPECT_FALSE(vm.hasEntry());  // no "Listen only"
        EXPECT_EQ(vm.title(), QStringLiteral("No video playing"));
    }
    Watch w;
    EXPECT_EQ(w.vm.title(), QStringLiteral("E1"));
    w.fullscreen(true);
    EXPECT_EQ(w.vm.title(), QStringLiteral("Harbour Lights · E1"));
    EXPECT_TRUE(w.vm.overlay());
    EXPECT_EQ(w.vm.nextTitle(), QStringLiteral("E2"));
}

TEST(WatchScreen, ControlsHideOnlyInFullScreenWhilePlayingWithNothingOpen) {
    Watch w;
    FakeClock& clock = *w.rig.clock;
    const auto later = [&](milliseconds span) {
        clock.advance(span);
        settle();
    };
    w.vm.wake();
    later(seconds(10));
    EXPECT_TRUE(w.vm.shown());  // windowed: never

    w.fullscreen(true);
    w.vm.wake();
    later(milliseconds(2900));
    EXPECT_TRUE(w.vm.shown());
    later(milliseconds(200));
    EXPECT_FALSE(w.vm.shown());
    EXPECT_TRUE(w.vm.key(Qt::Key_Right, 0, false) == false);  // not a video key: the app-wide shortcuts
    EXPECT_TRUE(w.vm.shown());                                 // ... but every key wakes
    later(seconds(3));
    EXPECT_FALSE(w.vm.shown());

    w.vm.toggleMenu(QStringLiteral("speed"));
    later(seconds(10));
    EXPECT_TRUE(w.vm.shown());  // a menu keeps them
    w.vm.closeMenu();

    run(w.rig.engine->pause());
    w.vm.wake();
    later(seconds(10));
    EXPECT_TRUE(w.vm.shown());  // paused: never

    run(w.rig.engine->play());
    w.vm.wake();
    later(seconds(3));
    ASSERT_FALSE(w.vm.shown());
    engine::PlaybackSnapshot end = w.now();  // the end brings them back
    end.status = PlaybackStatus::ended;
    w.rig.engine->send(end);
    EXPECT_TRUE(wait_until([&] { return w.vm.shown(); }));
}

// The subtitles stand above the controls while these show over the picture (full screen, the
// phone), and come down to the picture's edge when they hide or stand below it (windowed).
TEST(WatchScreen, SubtitlesStandAboveTheControlsOverThePicture) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        Watch w(desktop);
        w.vm.setControlsHeight(120);
        if (desktop) {
            EXPECT_EQ(w.vm.subtitleInset(), 0);  // windowed: the bar is below the picture
            w.fullscreen(true);
        }
        w.vm.wake();
        EXPECT_EQ(w.vm.subtitleInset(), 120);
        w.rig.clock->advance(seconds(4));
        settle();
        ASSERT_FALSE(w.vm.shown());
        EXPECT_EQ(w.vm.subtitleInset(), 0);
        w.vm.wake();
        EXPECT_EQ(w.vm.subtitleInset(), 120);
        if (!desktop) {
            w.vm.setLocked(true);  // only the unlock button
            EXPECT_EQ(w.vm.subtitleInset(), 0);
        }
    }
}

// While the picture plays the scene repeats hover events at a pointer that rests: those must not
// keep the controls up. Leaving full screen while they are hidden brings them (and the pointer)
// back in the windowed layout.
TEST(WatchScreen, OnlyAPointerThatMovesWakesTheControls) {
    Watch w;
    FakeClock& clock = *w.rig.clock;
    w.fullscreen(true);
    w.vm.pointerMoved(640, 400);
    for (int i = 0; i < 30; ++i) {  // 15 s of frames with the pointer at rest
        w.vm.pointerMoved(640, 400);
        clock.advance(milliseconds(500));
        settle();
    }
    EXPECT_FALSE(w.vm.shown());
    w.vm.pointerMoved(641, 400);
    EXPECT_TRUE(w.vm.shown());
    clock.advance(seconds(3));
    settle();
    ASSERT_FALSE(w.vm.shown());

    w.fullscreen(false);  // a double click on the video, or Escape
    EXPECT_FALSE(w.vm.overlay());
    EXPECT_TRUE(w.vm.shown());
    w.vm.pointerMoved(100, 100);
    clock.advance(seconds(10));
    settle();
    EXPECT_TRUE(w.vm.shown());
}

TEST(WatchScreen, KeysAndTheOrderOfEscape) {
    Watch w;
    auto& fs = w.rig.container->notifier(shell::videoFullscreenProvider);
    EXPECT_TRUE(w.vm.key(Qt::Key_F, 0, false));
    EXPECT_TRUE(fs.state());
    EXPECT_TRUE(w.vm.key(Qt::Key_F, 0, true));  // held: once
    EXPECT_TRUE(fs.state());
    EXPECT_TRUE(w.vm.key(Qt::Key_C, 0, false));
    EXPECT_EQ(w.vm.menu(), QStringLiteral("subtitles"));
    EXPECT_TRUE(w.vm.key(Qt::Key_C, 0, true));
    EXPECT_EQ(w.vm.menu(), QStringLiteral("subtitles"));
    EXPECT_TRUE(w.vm.key(Qt::Key_A, 0, false));
    EXPECT_EQ(w.vm.menu(), QStringLiteral("audio"));
    w.rig.engine->commands.clear();
    EXPECT_TRUE(w.vm.key(Qt::Key_Period, 0, false));
    EXPECT_TRUE(w.vm.key(Qt::Key_Period, 0, true));
    settle();
    EXPECT_EQ(w.rig.engine->commands, (std::vector<QString>{QStringLiteral("frame-step"), QStringLiteral("frame-step")}));
    EXPECT_FALSE(w.vm.key(Qt::Key_Space, 0, false));  // play/pause is the app's

    auto router = w.rig.container->read(router::routerProvider);
    router->push(QStringLiteral("/listen/cinema/watch"));
    EXPECT_TRUE(w.vm.key(Qt::Key_Escape, 0, false));  // 1: the menu
    EXPECT_EQ(w.vm.menu(), QString());
    EXPECT_TRUE(fs.state());
    EXPECT_TRUE(w.vm.key(Qt::Key_Escape, 0, true));  // held: nothing more
    EXPECT_TRUE(fs.state());
    EXPECT_TRUE(w.vm.key(Qt::Key_Escape, 0, false));  // 2: full screen
    EXPECT_FALSE(fs.state());
    EXPECT_EQ(router->path(), QStringLiteral("/listen/cinema/watch"));
    EXPECT_TRUE(w.vm.key(Qt::Key_Escape, 0, false));  // 3: back
    EXPECT_EQ(router->path(), QStringLiteral("/listen/cinema"));
    EXPECT_TRUE(w.vm.key(Qt::Key_Escape, 0, false));  // nothing below: the cinema
    EXPECT_EQ(router->path(), QStringLiteral("/listen/cinema"));
}

TEST(WatchScreen, SkipsAreClampedToTheItem) {
    Watch w;
    w.rig.engine->at(seconds(4));
    w.vm.skip(-10);
    w.rig.engine->at(w.now().duration - seconds(5));
    w.vm.skip(10);
    settle();
    ASSERT_EQ(w.rig.engine->seeks.size(), 2u);
    EXPECT_EQ(w.rig.engine->seeks[0], std::chrono::microseconds(0));
    EXPECT_EQ(w.rig.engine->seeks[1], w.now().duration);
}

TEST(WatchScreen, PhoneDoubleTapsShowARunningTotal) {
    Watch w(false);
    ASSERT_TRUE(w.vm.gestures());
    for (int i = 0; i < 3; ++i) {
        w.vm.doubleTapDown(30);
        w.vm.doubleTapVideo(300);
    }
    EXPECT_EQ(w.vm.flashText(), QStringLiteral("−30 s"));
    EXPECT_DOUBLE_EQ(w.vm.flashX(), -0.6);
    w.vm.doubleTapDown(280);
    w.vm.doubleTapVideo(300);
    EXPECT_EQ(w.vm.flashText(), QStringLiteral("+10 s"));
    EXPECT_DOUBLE_EQ(w.vm.flashX(), 0.6);
    ASSERT_TRUE(wait_until([&] { return w.vm.flashText().isEmpty(); }));
    w.vm.doubleTapDown(30);
    w.vm.doubleTapVideo(300);
    EXPECT_EQ(w.vm.flashText(), QStringLiteral("−10 s"));  // a new total after the bubble went

    // One pinch switches once however far it goes; the lock turns the gestures off.
    auto& adjust = w.rig.container->notifier(videoAdjustProvider);
    w.vm.pinchStart();
    w.vm.pinchUpdate(1.1, 2);
    EXPECT_FALSE(adjust.state().fill);
    w.vm.pinchUpdate(1.3, 2);
    w.vm.pinchUpdate(0.5, 2);
    EXPECT_TRUE(adjust.state().fill);
    EXPECT_EQ(w.vm.flashText(), QStringLiteral("Fill the screen"));
    w.vm.setLocked(true);
    EXPECT_FALSE(w.vm.gestures());
    w.vm.tapVideo();  // a tap still shows or hides the overlay
    EXPECT_FALSE(w.vm.shown());
}

TEST(WatchScreen, MenuPagesFollowTheSnapshot) {
    Watch w;
    engine::PlaybackSnapshot s = w.now();
    s.audioTracks = {engine::TrackInfo{QStringLiteral("1"), std::nullopt, QStringLiteral("fre"), QStringLiteral("vorbis")}};
    s.selectedAudio = QStringLiteral("1");
    s.speed = 1.1;
    w.rig.engine->send(s);
    settle();
    w.vm.toggleMenu(QStringLiteral("audio"));
    ASSERT_EQ(w.vm.menuRows().size(), 2);
    EXPECT_EQ(w.vm.menuRows()[0].toMap().value(QStringLiteral("label")), QStringLiteral("No other track in this file"));
    EXPECT_EQ(w.vm.menuTitle(), QStringLiteral("AUDIO TRACK"));

    w.vm.toggleMenu(QStringLiteral("speed"));
    for (const QVariant& r : w.vm.menuRows()) EXPECT_FALSE(r.toMap().value(QStringLiteral("selected")).toBool());
    w.vm.toggleMenu(QStringLiteral("video"));
    EXPECT_EQ(w.line(QStringLiteral("Speed")).value(QStringLiteral("less")), QStringLiteral("-"));
    EXPECT_EQ(w.line(QStringLiteral("Speed")).value(QStringLiteral("more")), QStringLiteral("-"));
    s.speed = 2.0;
    w.rig.engine->send(s);
    settle();
    EXPECT_EQ(w.line(QStringLiteral("Speed")).value(QStringLiteral("less")), QStringLiteral("slower"));
    EXPECT_EQ(w.line(QStringLiteral("Speed")).value(QStringLiteral("more")), QStringLiteral("-"));
    w.vm.act(QStringLiteral("slower"));
    w.vm.act(QStringLiteral("aspect"));
    w.vm.act(QStringLiteral("audioLater"));
    settle();
    EXPECT_EQ(w.rig.engine->commands, (std::vector<QString>{QStringLiteral("speed 1.5"), QStringLiteral("audio-delay 50")}));
    EXPECT_EQ(w.line(QStringLiteral("Aspect ratio")).value(QStringLiteral("value")), QStringLiteral("16:9"));
    EXPECT_EQ(w.line(QStringLiteral("Audio sync")).value(QStringLiteral("value")), QStringLiteral("+50 ms"));
    EXPECT_DOUBLE_EQ(w.vm.aspectRatio(), 16.0 / 9.0);

    w.rig.engine->decoder = QStringLiteral("vaapi");
    w.vm.toggleMenu(QStringLiteral("video"));
    w.vm.toggleMenu(QStringLiteral("video"));
    EXPECT_TRUE(wait_until([&] { return w.line(QStringLiteral("Hardware decoding")).value(QStringLiteral("value")) == QStringLiteral("Auto (VAAPI)"); }));
    // The next episode has a decoder of its own: the open page follows it.
    w.rig.engine->decoder = QStringLiteral("nvdec");
    run(w.rig.queue().next());
    EXPECT_TRUE(wait_until([&] { return w.line(QStringLiteral("Hardware decoding")).value(QStringLiteral("value")) == QStringLiteral("Auto (NVDEC)"); }));
}

TEST(WatchScreen, NextEpisodeCardAndSidePanel) {
    Watch w(true, 1100);
    EXPECT_TRUE(w.vm.sidePanel());
    w.vm.setWidth(1099);
    EXPECT_FALSE(w.vm.sidePanel());
    run(w.rig.queue().next());
    EXPECT_FALSE(w.vm.hasNext());
    run(w.rig.queue().cycleRepeat());  // off -> all
    EXPECT_TRUE(w.vm.hasNext());  // the bar's button wraps around ...
    EXPECT_EQ(w.vm.nextTitle(), QString());  // ... the card does not
}

// The engine goes on by itself to each next episode (gapless): the title and the next-episode
// card follow, also when the prepared episode's queue entry was replaced meanwhile (a favourite
// mark copies the entries).
TEST(WatchScreen, TitleAndCardFollowTheEngineToEachNextEpisode) {
    struct Case {
        const char* name;
        std::optional<int64_t> favorite;  // marked while the first episode plays
    };
    for (const Case& k : {Case{"as prepared", std::nullopt}, Case{"the next episode marked", 12},
                          Case{"the playing episode marked", 11}}) {
        SCOPED_TRACE(k.name);
        auto store = std::make_shared<InstantPlaybackStore>();
        Rig rig({}, watch_overrides(store));
        std::vector<playback::QueueEntry> eps;
        for (int n = 1; n <= 3; ++n) {
            playback::QueueEntry e = episode(QStringLiteral("/v/E%1.mkv").arg(n), QStringLiteral("E%1 · Episode %1").arg(n));
            e.libraryId = 10 + n;
            eps.push_back(std::move(e));
        }
        run(rig.queue().playAll(eps, 0, true));
        WatchModel vm;
        vm.setContainer(rig.container.get());
        vm.componentComplete();
        settle();
        ASSERT_EQ(rig.engine->next() ? rig.engine->next()->uri.fileName() : QString(), QStringLiteral("E2.mkv"));
        if (k.favorite) rig.queue().markFavorite(*k.favorite, true);
        settle();
        rig.engine->finish();
        settle();
        EXPECT_EQ(vm.title(), QStringLiteral("E2 · Episode 2"));
        EXPECT_EQ(vm.nextTitle(), QStringLiteral("E3 · Episode 3"));
        ASSERT_EQ(rig.engine->next() ? rig.engine->next()->uri.fileName() : QString(), QStringLiteral("E3.mkv"));
        rig.engine->finish();
        settle();
        EXPECT_EQ(vm.title(), QStringLiteral("E3 · Episode 3"));
        EXPECT_EQ(vm.nextTitle(), QString());
        EXPECT_EQ(rig.engine->opens, std::vector<QString>{QStringLiteral("E1.mkv")});
    }
}

// ------------------------------------------------------------------ opening and watched state

namespace {

api::CinemaItem harbour_episode(int64_t id, uint32_t number) {
    api::CinemaItem e;
    e.item.id = id;
    e.item.title = "Harbour Lights " + std::to_string(number);
    e.item.path = "/v/Harbour.Lights.S01E0" + std::to_string(number) + ".mkv";
    e.item.video = true;
    e.item.duration = 1800;
    e.kind = api::CinemaKind::episode;
    e.series = "Harbour Lights";
    e.season = 1;
    e.episode = number;
    return e;
}

// One series of three episodes (ids 11, 12, 13), and the catalogue a test sets.
class HarbourLights final : public CinemaApi {
public:
    api::CinemaLibrary catalogue;
    bool unreadable = false;
    QCoro::Task<api::CinemaLibrary> library() override {
        if (unreadable) throw std::runtime_error("database disk image is malformed");
        co_return catalogue;
    }
    QCoro::Task<std::optional<api::SeriesDetail>> series(QString name) override {
        std::optional<api::SeriesDetail> d;
        if (name != QStringLiteral("Harbour Lights")) co_return d;
        d.emplace();
        d->name = "Harbour Lights";
        for (uint32_t n = 1; n <= 3; ++n) d->episodes.push_back(harbour_episode(10 + n, n));
        co_return d;
    }
    QCoro::Task<std::optional<api::CinemaItem>> item(int64_t id) override {
        std::optional<api::CinemaItem> e;
        if (id >= 11 && id <= 13) e = harbour_episode(id, static_cast<uint32_t>(id - 10));
        co_return e;
    }
};

std::vector<state::Override> with_series(std::vector<state::Override> o,
                                        std::shared_ptr<HarbourLights> api = std::make_shared<HarbourLights>()) {
    o.push_back(state::overrideWithValue(cinemaApiProvider, std::shared_ptr<CinemaApi>(std::move(api))));
    return o;
}

api::CinemaItem personal_video(int64_t id, const char* title, std::optional<double> seconds, bool missing, int64_t addedAt) {
    api::CinemaItem v;
    v.item.id = id;
    v.item.title = title;
    v.item.path = std::string("/v/") + title + ".mp4";
    v.item.video = true;
    v.item.duration = seconds;
    v.item.missing = missing;
    v.kind = api::CinemaKind::personal;
    v.addedAt = addedAt;
    return v;
}

// An unfinished play of a video in the history.
playback::PlayEntry video_play(int64_t id, double duration) {
    playback::PlayEntry play;
    play.id = id;
    play.title = QStringLiteral("Video %1").arg(id);
    play.kind = QStringLiteral("video");
    play.at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    play.duration = duration;
    return play;
}

// The tiles of a view model's grid rows, in order.
QVariantList tiles_of(const QVariantList& rows) {
    QVariantList out;
    for (const QVariant& r : rows) out += r.toMap().value(QStringLiteral("tiles")).toList();
    return out;
}

}  // namespace

// A video opened from History, search or a home page plays within its series, so the next
// episode follows.
TEST(WatchOpening, AnEpisodeOpenedElsewherePlaysWithinItsSeries) {
    auto store = std::make_shared<InstantPlaybackStore>();
    Rig rig({}, with_series(watch_overrides(store)));
    const api::CinemaItem second = harbour_episode(12, 2);
    run(views::open_media(*rig.container, second.item, false, [] { return true; }));
    const playback::QueueState& q = rig.state();
    ASSERT_EQ(q.entries.size(), 3u);
    ASSERT_NE(q.current(), nullptr);
    EXPECT_EQ(q.current()->libraryId, std::optional<int64_t>(12));
    EXPECT_TRUE(q.hasNext());
    EXPECT_EQ(rig.container->read(router::routerProvider)->path(), QStringLiteral("/listen/cinema/watch"));

    // A video the catalogue does not hold still plays, alone.
    api::LibraryItem clip;
    clip.id = 99;
    clip.title = "Clip";
    clip.path = "/v/clip.mp4";
    clip.video = true;
    run(views::open_media(*rig.container, clip, false, [] { return false; }));
    ASSERT_EQ(rig.state().entries.size(), 1u);
    EXPECT_EQ(rig.state().current()->libraryId, std::optional<int64_t>(99));
}

// The personal videos screen: its phases, the count line, the tiles (dates, length badges,
// progress, dimmed missing files) and playing from a tile.
TEST(PersonalVideos, CountDatesBadgesAndPlayingFromATile) {
    auto store = std::make_shared<InstantPlaybackStore>();
    auto api = std::make_shared<HarbourLights>();
    const int64_t march4 = QDateTime(QDate(2025, 3, 4), QTime(12, 0)).toMSecsSinceEpoch();
    const int64_t june30 = QDateTime(QDate(2024, 6, 30), QTime(23, 30)).toMSecsSinceEpoch();
    api->catalogue.personal = {personal_video(21, "Beach", 95.4, false, march4),
                               personal_video(22, "Birthday", std::nullopt, true, june30),
                               personal_video(23, "Concert", 3725, false, march4)};
    store->values[playback::positionKey(23)] = QStringLiteral("1800");
    store->values[QStringLiteral("kv:playHistory:v1")] = playback::encodeHistory({video_play(23, 3725)});
    Rig rig({}, with_series(watch_overrides(store), api));

    PersonalVideosModel vm;
    vm.setContainer(rig.container.get());
    vm.setWidth(1100);
    vm.componentComplete();
    ASSERT_TRUE(wait_until([&] { return vm.phase() == QStringLiteral("content") && vm.rows().size() > 1; }));
    EXPECT_EQ(vm.countLine(), QStringLiteral("3 videos"));
    ASSERT_TRUE(wait_until([&] { return tiles_of(vm.rows()).size() == 3 && tiles_of(vm.rows())[2].toMap().value(QStringLiteral("progress")).toDouble() > 0; }));
    const QVariantList tiles = tiles_of(vm.rows());
    struct Want {
        const char* title;
        const char* subtitle;
        const char* badge;
        bool dimmed;
    };
    const Want want[] = {{"Beach", "Mar 4, 2025", "1:35", false},
                         {"Birthday", "Jun 30, 2024", "", true},  // no length: no badge
                         {"Concert", "Mar 4, 2025", "1:02:05", false}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap t = tiles[i].toMap();
        EXPECT_EQ(t.value(QStringLiteral("title")).toString(), QString::fromUtf8(want[i].title));
        EXPECT_EQ(t.value(QStringLiteral("subtitle")).toString(), QString::fromUtf8(want[i].subtitle)) << i;
        EXPECT_EQ(t.value(QStringLiteral("badge")).toString(), QString::fromUtf8(want[i].badge)) << i;
        EXPECT_EQ(t.value(QStringLiteral("dimmed")).toBool(), want[i].dimmed) << i;
    }
    EXPECT_DOUBLE_EQ(tiles[0].toMap().value(QStringLiteral("progress")).toDouble(), 0.0);
    EXPECT_NEAR(tiles[2].toMap().value(QStringLiteral("progress")).toDouble(), 1800.0 / 3725.0, 1e-6);

    // The missing one is left out around the tapped one; the tapped one plays first.
    vm.activate(2);
    ASSERT_TRUE(wait_until([&] { return rig.state().current() && rig.state().current()->libraryId == std::optional<int64_t>(23); }));
    EXPECT_EQ(rig.state().entries.size(), 2u);
    vm.activate(1);  // a missing video still plays when it is the one tapped
    ASSERT_TRUE(wait_until([&] { return rig.state().current() && rig.state().current()->libraryId == std::optional<int64_t>(22); }));
    EXPECT_EQ(rig.state().entries.size(), 3u);

    // No personal video: the empty page; an unreadable library: the error view.
    api->catalogue.personal.clear();
    vm.retry();
    ASSERT_TRUE(wait_until([&] { return vm.phase() == QStringLiteral("empty"); }));
    EXPECT_EQ(vm.countLine(), QStringLiteral("no videos"));
    api->unreadable = true;
    vm.retry();
    ASSERT_TRUE(wait_until([&] { return vm.phase() == QStringLiteral("error"); }));
    EXPECT_EQ(vm.error(), QStringLiteral("database disk image is malformed"));
}

// Closing the watch screen (or anything that invalidates the video watched state) reads the
// positions written meanwhile; clearing the history empties both watched states.
TEST(WatchOpening, TheWatchedStateReadsNewPositionsAndAClearedHistory) {
    auto store = std::make_shared<InstantPlaybackStore>();
    Rig rig({}, with_series(watch_overrides(store)));
    store->values[QStringLiteral("kv:playHistory:v1")] = playback::encodeHistory({video_play(12, 3600)});
    store->values[playback::positionKey(12)] = QStringLiteral("100");
    state::Container& c = *rig.container;
    const auto resume = [&]() -> std::optional<milliseconds> {
        const auto* v = c.read(watchStateProvider).value();
        return v && !c.read(watchStateProvider).isLoading() ? v->resumeOf(12) : std::nullopt;
    };
    state::Subscription kept = c.watch(watchStateProvider, [](const auto&) {});
    ASSERT_TRUE(wait_until([&] { return resume() == milliseconds(100'000); }));

    store->values[playback::positionKey(12)] = QStringLiteral("1800");  // written while watching
    {
        WatchModel vm;  // the watch screen opens and closes
        vm.setContainer(&c);
        vm.componentComplete();
        settle();
    }
    EXPECT_TRUE(wait_until([&] { return resume() == milliseconds(1'800'000); }));

    // The clear waits for the memory's pending updates and then reaches every watched state.
    run(library::clearHistory(c));
    EXPECT_EQ(store->values[QStringLiteral("kv:playHistory:v1")], QStringLiteral("[]"));
    EXPECT_TRUE(wait_until([&] {
        const auto* v = c.read(watchStateProvider).value();
        return v && !c.read(watchStateProvider).isLoading() && v->recent.empty();
    }));
}

namespace {
// The stored values on a later turn of the event loop, as the core answers them.
class SlowPlaybackStore final : public playback::PlaybackStore {
public:
    InstantPlaybackStore kept;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await QCoro::sleepFor(milliseconds(3));
        co_return co_await kept.read(std::move(key));
    }
    QCoro::Task<void> write(playback::PlaybackBatch batch) override {
        co_await QCoro::sleepFor(milliseconds(3));
        co_await kept.write(std::move(batch));
    }
};
}  // namespace

// The series page stays open while the episodes play on, one after the other: it follows, once
// the memory has noted the end of one and the start of the next.
TEST(WatchOpening, AnOpenSeriesPageFollowsTheEpisodesAsTheyPlayOn) {
    auto store = std::make_shared<SlowPlaybackStore>();
    auto o = with_series(watch_overrides(std::make_shared<InstantPlaybackStore>()));
    o.push_back(state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(store)));
    Rig rig({}, std::move(o));
    rig.engine->length = seconds(1800);
    SeriesModel page;
    page.setContainer(rig.container.get());
    page.setName(QStringLiteral("Harbour Lights"));
    page.componentComplete();
    const auto shows = [&](const QString& caption, const QString& play) {
        return wait_until([&] {
            return page.caption() == caption && page.header().value(QStringLiteral("playLabel")).toString() == play;
        });
    };
    ASSERT_TRUE(shows(QStringLiteral("0 watched of 3 · "), QStringLiteral("Play S1 · E1")));
    page.playNext(false);
    ASSERT_TRUE(wait_until([&] { return rig.engine->next().has_value(); }));
    rig.engine->at(seconds(1799));
    settle();
    rig.engine->finish();  // the player goes on to the second by itself
    EXPECT_TRUE(shows(QStringLiteral("1 watched of 3 · "), QStringLiteral("Play S1 · E2")))
        << qPrintable(page.caption()) << " " << qPrintable(page.header().value(QStringLiteral("playLabel")).toString());
    ASSERT_TRUE(wait_until([&] { return rig.engine->next().has_value(); }));
    rig.engine->at(seconds(1799));
    settle();
    rig.engine->finish();
    EXPECT_TRUE(shows(QStringLiteral("2 watched of 3 · "), QStringLiteral("Play S1 · E3")))
        << qPrintable(page.caption()) << " " << qPrintable(page.header().value(QStringLiteral("playLabel")).toString());
}

// ---------------------------------------------------------------------------- real engine

namespace {

struct RealWatch {
    RealWatch() {
        videos = fixtures::make_watch_videos(fs::path(KV_WATCH_FIXTURES));
        engine::MpvEngine::Config config;
        config.options = {{"ao", "null"}, {"vo", "null"}};
        engine = std::make_shared<engine::MpvEngine>(config);
        auto o = watch_overrides(store);
        o.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>(engine)));
        o.push_back(state::overrideWithValue(app::playbackPrefsProvider, prefs_controller({})));
        o.push_back(state::overrideWithValue(playback::clockProvider, std::shared_ptr<playback::Clock>(std::make_shared<FakeClock>())));
        o.push_back(state::overrideWithValue(playback::libraryApiProvider, std::shared_ptr<playback::LibraryApi>(std::make_shared<MemoryLibrary>())));
        o.push_back(state::overrideWithValue(playback::presenceCheckProvider,
                                             playback::PresenceCheck([](int64_t) -> QCoro::Task<bool> { co_return true; })));
        o.push_back(state::overrideWithValue(subtitlePickerProvider, SubtitlePicker([this]() -> QCoro::Task<std::optional<QString>> {
                                                 std::optional<QString> p = picked;
                                                 co_return p;
                                             })));
        container = std::make_unique<state::Container>(std::move(o));
        series = container->watch(seriesAudioProvider, [](const bool&) {});
        run(container->notifier(playback::queueProvider)
                .playAll({episode(QString::fromStdString(videos.episode1.string()), QStringLiteral("Night")),
                          episode(QString::fromStdString(videos.episode2.string()), QStringLiteral("Storm"))},
                         0, true));
        vm.setContainer(container.get());
        vm.componentComplete();
    }
    ~RealWatch() { engine->dispose(); }
    engine::PlaybackSnapshot now() const { return engine->current(); }

    fixtures::WatchVideos videos;
    std::shared_ptr<InstantPlaybackStore> store = std::make_shared<InstantPlaybackStore>();
    std::shared_ptr<engine::MpvEngine> engine;
    std::unique_ptr<state::Container> container;
    state::Subscription series;
    std::optional<QString> picked;
    WatchModel vm;
};

}  // namespace

TEST(WatchEngine, TracksChaptersAndTheSeriesLanguage) {
    RealWatch w;
    ASSERT_TRUE(wait_until([&] { return w.now().audioTracks.size() == 2 && w.now().subtitleTracks.size() == 2 && w.vm.chapters().size() == 3; },
                           seconds(30)));
    EXPECT_EQ(w.vm.chapters()[1].toMap().value(QStringLiteral("title")), QStringLiteral("Storm"));
    EXPECT_EQ(w.vm.chapters()[2].toMap().value(QStringLiteral("clock")), QStringLiteral("0:08"));

    // The audio page lists both languages; choosing English selects it and remembers it for the series.
    w.vm.toggleMenu(QStringLiteral("audio"));
    QString english;
    for (const auto& t : w.now().audioTracks)
        if (t.language == QStringLiteral("eng")) english = t.id;
    ASSERT_FALSE(english.isEmpty());
    w.vm.act(QStringLiteral("audio:") + english);
    EXPECT_TRUE(wait_until([&] { return w.now().selectedAudio == english; }));
    EXPECT_TRUE(wait_until([&] { return w.store->values[seriesAudioKey(QStringLiteral("Harbour Lights"))] == QStringLiteral("eng"); }));

    // Subtitles off and on again from the subtitles page.
    w.vm.toggleMenu(QStringLiteral("subtitles"));
    w.vm.act(QStringLiteral("sub:"));
    EXPECT_TRUE(wait_until([&] { return !w.now().selectedSubtitle; }));
    const QString first = w.now().subtitleTracks.front().id;
    w.vm.act(QStringLiteral("sub:") + first);
    EXPECT_TRUE(wait_until([&] { return w.now().selectedSubtitle == first; }));

    // Without hardware decoding the decoder line reads "Software".
    w.vm.toggleMenu(QStringLiteral("video"));
    settle();
    const QVariantList videoRows = w.vm.menuRows();
    const auto decoderRow = std::find_if(videoRows.begin(), videoRows.end(), [](const QVariant& r) {
        return r.toMap().value(QStringLiteral("label")) == QStringLiteral("Hardware decoding");
    });
    ASSERT_NE(decoderRow, videoRows.end()) << "no decoder line on the Video page";
    EXPECT_EQ(decoderRow->toMap().value(QStringLiteral("value")), QStringLiteral("Software"));

    // Episode 2 opens with the series' language (the first track of the file is French).
    w.vm.next();
    ASSERT_TRUE(wait_until([&] { return w.now().source && w.now().source->uri.fileName() == QStringLiteral("Harbour.Lights.S01E02.mkv"); }));
    EXPECT_TRUE(wait_until([&] {
        const auto s = w.now();
        return s.audioTracks.size() == 2 && s.selectedAudio &&
               std::any_of(s.audioTracks.begin(), s.audioTracks.end(),
                           [&](const auto& t) { return t.id == *s.selectedAudio && t.language == QStringLiteral("eng"); });
    }, seconds(20))) << "selected " << w.now().selectedAudio.value_or("none").toStdString() << " of "
                      << w.now().audioTracks.size() << " stored " << w.store->values.size();
}

// The engine's view follows the model: its subtitles stand above the overlay's controls.
TEST(WatchEngine, TheVideoViewTakesTheSubtitlePlace) {
    RealWatch w;
    QQuickItem holder;
    holder.setSize(QSizeF(1280, 720));
    w.vm.showVideoIn(&holder);
    auto* view = holder.findChild<engine::VideoView*>();
    ASSERT_TRUE(view);
    w.vm.setControlsHeight(96);
    EXPECT_EQ(view->subtitleInset(), 0);
    w.container->notifier(shell::videoFullscreenProvider).set(true);
    settle();
    w.vm.wake();
    EXPECT_EQ(view->subtitleInset(), 96);
}

TEST(WatchEngine, ASubtitleFileNameIsOneArgument) {
    // Names that a command string would split into a second command that runs a program: the
    // one of the report, and one whose program would leave a mark in a folder of this test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // /tmp/x is a shared name another program may use meanwhile: only its appearance counts.
    const bool existed = QFileInfo::exists(QStringLiteral("/tmp/x"));
    const QString mark = dir.filePath(QStringLiteral("ran"));
    // Its slashes make folders: the path as a whole holds the text.
    const QString name = dir.path() + QStringLiteral("/\"; run touch /tmp/x; \".srt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:10,000\nInjected?\n");
    }
    RealWatch w;
    ASSERT_TRUE(wait_until([&] { return w.now().subtitleTracks.size() == 2; }, seconds(30)));
    w.picked = name;
    w.vm.toggleMenu(QStringLiteral("subtitles"));
    w.vm.act(QStringLiteral("loadSub"));
    // The file is loaded as one more track and selected: the whole name reached the player as one
    // argument.
    ASSERT_TRUE(wait_until([&] { return w.now().subtitleTracks.size() == 3; }, seconds(20)));
    EXPECT_TRUE(wait_until([&] { return w.now().selectedSubtitle == w.now().subtitleTracks.back().id; }));
    // The second name: loaded as well, and still nothing has run.
    const QString second = dir.filePath(QStringLiteral("a\"; run touch ") + mark + QStringLiteral("; \"\nrun touch ") + mark + QStringLiteral(".srt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(second).path()));
    ASSERT_TRUE(QFile::copy(name, second));
    w.picked = second;
    w.vm.act(QStringLiteral("loadSub"));
    ASSERT_TRUE(wait_until([&] { return w.now().subtitleTracks.size() == 4; }, seconds(20)));
    settle(50);
    EXPECT_FALSE(QFileInfo::exists(mark));
    if (!existed) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x")));
    }
}
