// The play queue with the real pieces: the core (its database, library rows and health check) and
// the application's engine on libmpv without output devices, over tracks of the generated fixture
// library. With a session bus (the test runs under dbus-run-session) the system media controls are
// driven end to end through playerctl.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusMessage>

#include <mpv/client.h>

#include <gtest/gtest.h>

#include "fixture_library.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/engine/crossfade_engine.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "mpv_player.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {

ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }

template <class T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The core's error text of a failing task, empty when it succeeded. (QCoro::waitFor does not
// return from a task that throws.)
QString failure_of(QCoro::Task<void> task) {
    QString text;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (const ui::CoreError& e) {
            text = QString::fromStdString(e.message());
        } catch (...) {
            text = QStringLiteral("other error");
        }
        done = true;
    };
    auto running = body();
    wait_until([&] { return done; });
    return text;
}

class RealQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ui::CorvaLib::instance().initialized())
            QCoro::waitFor(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        library_ = new fixtures::FixtureLibrary(fixtures::make_fixture_library(KV_FIXTURE_DIR));
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const api::DatabaseOpen open = await(core().appOpenDatabase(dir_.path().toStdString()));
        ASSERT_EQ(open.code, "");
        db_ = open.databasePath;
        const std::string data = dir_.path().toStdString();
        await(core().indexerStart(db_, data, std::nullopt));
    }

    // The library row of a file, added now.
    api::LibraryItem add(const std::filesystem::path& file) {
        const std::string path = file.string(), title = file.stem().string();
        const int64_t id = await(core().libraryAddFile(db_, path, title, false,
                                                       static_cast<uint64_t>(std::filesystem::file_size(file))));
        return *await(core().libraryItem(db_, id));
    }

    std::unique_ptr<state::Container> container(std::shared_ptr<MediaEngine> engine, QJsonObject prefs,
                                                std::vector<state::Override> more = {}) {
        std::vector<state::Override> o{
            state::overrideWithValue(mediaEngineProvider, engine),
            state::overrideWithValue(app::databasePathProvider, db_),
            state::overrideWithValue(app::playbackPrefsProvider, prefs_controller(std::move(prefs))),
        };
        for (auto& m : more) o.push_back(std::move(m));
        return std::make_unique<state::Container>(std::move(o));
    }

    static std::shared_ptr<MediaEngine> quiet_engine() {
        engine::MpvEngine::Config config;
        config.options = {{"ao", "null"}, {"vo", "null"}};
        return engine::createPlatformEngine(config);
    }

    std::vector<QueueEntry> first_tracks(int n) {
        std::vector<QueueEntry> out;
        for (int i = 0; i < n; ++i) out.push_back(queue_entry_of(add(library_->tracks.at(i).path), std::nullopt));
        return out;
    }

    static fixtures::FixtureLibrary* library_;
    QTemporaryDir dir_;
    std::string db_;
};
fixtures::FixtureLibrary* RealQueue::library_ = nullptr;

// Every distinct source the engine published while playing, and whether an `ended` came.
struct Watch {
    explicit Watch(MediaEngine& e) : stream(e.snapshots()) {
        stream.listen([this](const PlaybackSnapshot& s) {
            if (s.status == PlaybackStatus::ended && played.size() < 3) ++endedEarly;
            if (s.status != PlaybackStatus::playing || !s.source) return;
            const QString name = s.source->uri.fileName();
            if (played.empty() || played.back() != name) played.push_back(name);
        });
    }
    ~Watch() { stream.cancel(); }
    state::Stream<PlaybackSnapshot> stream;
    std::vector<QString> played;
    int endedEarly = 0;  // ends published before the third track played
};

}  // namespace

TEST_F(RealQueue, ThreeTracksInOrderThroughGaplessAndCrossfadedHandOvers) {
    for (const int crossfade : {0, 2}) {
        SCOPED_TRACE(crossfade);
        std::shared_ptr<MediaEngine> engine = quiet_engine();
        auto c = container(engine, QJsonObject{{"gapless", true}, {"crossfadeSecs", crossfade}, {"autoplay", false}});
        Watch watch(*engine);
        const std::vector<QueueEntry> tracks = first_tracks(3);
        QueueController& queue = c->notifier(queueProvider);
        run(queue.playAll(tracks));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(wait_until([&] {
                const PlaybackSnapshot s = engine->current();
                return c->read(queueProvider).position == i && s.status == PlaybackStatus::playing &&
                       s.duration > 0us && s.source && s.source->uri == tracks[i].source.uri;
            })) << "track " << i << " position " << c->read(queueProvider).position << " status "
                << static_cast<int>(engine->current().status) << " played " << watch.played.size();
            // Close to the end, so the hand-over comes soon: inside the crossfade window, or the
            // last second for a gapless succession.
            const microseconds left = crossfade > 0 ? 2500ms : 1000ms;
            run(engine->seek(engine->current().duration - left));
        }
        ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::ended; }));
        EXPECT_EQ(c->read(queueProvider).position, 2);
        std::vector<QString> expected;
        for (const QueueEntry& t : tracks) expected.push_back(t.source.uri.fileName());
        EXPECT_EQ(watch.played, expected);
        EXPECT_EQ(watch.endedEarly, 0);  // only the last track ends: the others were handed over
        engine->dispose();
    }
}

TEST_F(RealQueue, PreviousGoesBackBeforeThreeSecondsAndRestartsAfter) {
    std::shared_ptr<MediaEngine> engine = quiet_engine();
    auto c = container(engine, QJsonObject{{"gapless", false}, {"autoplay", false}});
    const std::vector<QueueEntry> tracks = first_tracks(2);
    QueueController& queue = c->notifier(queueProvider);
    // A second either side of the limit: a paused player may report its position up to an audio
    // buffer (0.2 s) short of where a seek put it.
    for (const auto& [at, back] : {std::pair{2000ms, true}, std::pair{4000ms, false}}) {
        run(queue.playAll(tracks, 1));
        ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::playing; }));
        run(engine->pause());
        // Paused before the seek, so that the position stays where the seek put it.
        ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::paused; }));
        run(engine->seek(at));
        ASSERT_TRUE(wait_until([&, at = at] { return std::chrono::abs(engine->current().position - at) < 250ms; }));
        run(queue.previous());
        EXPECT_EQ(c->read(queueProvider).position, back ? 0 : 1) << at.count();
        if (!back) {
            EXPECT_TRUE(wait_until([&] { return engine->current().position < 1s; }));
        }
    }
    engine->dispose();
}

TEST_F(RealQueue, MissingFilesFoundByTheCoreAreSkipped) {
    std::shared_ptr<MediaEngine> engine = quiet_engine();
    auto c = container(engine, QJsonObject{{"autoplay", false}});
    std::vector<QueueEntry> list;
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path copy = dir_.filePath(QStringLiteral("gone-%1.mp3").arg(i)).toStdString();
        std::filesystem::copy_file(library_->tracks.at(0).path, copy);
        list.push_back(queue_entry_of(add(copy), std::nullopt));
        std::filesystem::remove(copy);
    }
    list.push_back(first_tracks(1).front());
    std::vector<SkippedMissing> notices;
    auto watch = c->watch(skippedMissingProvider, [&](const std::optional<SkippedMissing>& n) {
        if (n) notices.push_back(*n);
    });
    run(c->notifier(queueProvider).playAll(list));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(notices[0].skipped && notices[1].skipped);
    EXPECT_EQ(c->read(queueProvider).position, 2);
    EXPECT_TRUE(wait_until([&] {
        const PlaybackSnapshot s = engine->current();
        return s.status == PlaybackStatus::playing && s.source && s.source->uri == list[2].source.uri;
    }));
    engine->dispose();
}

TEST_F(RealQueue, SystemMediaControlsOnTheSessionBus) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    std::shared_ptr<MediaEngine> engine = quiet_engine();
    auto c = container(engine, QJsonObject{{"gapless", false}, {"autoplay", false}});
    c->notifier(systemMediaProvider);
    const std::vector<QueueEntry> tracks = first_tracks(2);
    run(c->notifier(queueProvider).playAll(tracks));
    ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::playing; }));
    auto playerctl = [](QStringList args) {
        QProcess p;
        p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("kestova")} + args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    QString title;
    ASSERT_TRUE(wait_until([&] {
        title = playerctl({QStringLiteral("metadata"), QStringLiteral("title")});
        return !title.isEmpty();
    }));
    EXPECT_EQ(title, tracks[0].title);
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("artist")}), tracks[0].artist.value_or(QString()));
    EXPECT_TRUE(wait_until([&] { return playerctl({QStringLiteral("status")}) == QStringLiteral("Playing"); }));

    playerctl({QStringLiteral("next")});
    EXPECT_TRUE(wait_until([&] { return c->read(queueProvider).position == 1; }));
    EXPECT_TRUE(wait_until([&] { return playerctl({QStringLiteral("metadata"), QStringLiteral("title")}) == tracks[1].title; }));
    ASSERT_TRUE(wait_until([&] {
        const PlaybackSnapshot s = engine->current();
        return s.status == PlaybackStatus::playing && s.source && s.source->uri == tracks[1].source.uri;
    }));
    playerctl({QStringLiteral("pause")});
    EXPECT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::paused; }));
    EXPECT_TRUE(wait_until([&] { return playerctl({QStringLiteral("status")}) == QStringLiteral("Paused"); }));
    engine->dispose();
}

// The player's own pause flag, read from libmpv (the engine's view of it is what is tested).
bool player_paused(MediaEngine& e) {
    auto* primary = dynamic_cast<engine::CrossfadeEngine&>(e).primary().videoEngine();
    int paused = -1;
    mpv_get_property(primary->player()->handle, "pause", MPV_FORMAT_FLAG, &paused);
    return paused == 1;
}

QDBusMessage player_call(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.kestova"),
                                          QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
}

// A media key through the bus, without waiting for its answer.
void press(const char* method) {
    QDBusConnection::sessionBus().send(player_call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method)));
}

// The keys pressed so far reach the controls' thread while this (the UI) thread is busy: it waits,
// without its event loop, for the answer to a read made after them, so that all of them are
// queued for the UI when it turns again, and handled there in one go.
void answered() {
    QDBusConnection::sessionBus().call(player_call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
                                           << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus"),
                                       QDBus::Block);
}

bool offers_next() {
    QDBusInterface player(QStringLiteral("org.mpris.MediaPlayer2.kestova"), QStringLiteral("/org/mpris/MediaPlayer2"),
                          QStringLiteral("org.mpris.MediaPlayer2.Player"), QDBusConnection::sessionBus());
    return player.property("CanGoNext").toBool();
}

TEST_F(RealQueue, AFloodOfMediaKeysLeavesTheEngineTrueToThePlayer) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    std::shared_ptr<MediaEngine> engine = quiet_engine();
    auto c = container(engine, QJsonObject{{"gapless", true}, {"autoplay", false}});
    c->notifier(systemMediaProvider);
    run(c->notifier(queueProvider).playAll(first_tracks(3)));
    ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::playing; }));
    // Past 3 s, Previous goes back to the start of the track.
    run(engine->seek(5s));
    ASSERT_TRUE(wait_until([&] { return engine->current().position > 4s; }));
    ASSERT_TRUE(wait_until(offers_next));  // the controls show the queue
    QElapsedTimer sending;
    sending.start();
    for (int i = 0; i < 10'000; ++i)
        for (const char* method : {"PlayPause", "Next", "Previous"}) press(method);
    press("Play");
    answered();
    // The controls' thread drains the bus while the UI is busy: the 30,000 keys go out in about
    // 0.3-0.5 s on a quiet machine. A thread that waited on the UI for each key would hold them for
    // far longer than this bound, which leaves room for a heavily loaded machine.
    EXPECT_LT(sending.elapsed(), 10'000);
    // Play, last of all, plays: the engine says so, and so does the player itself.
    EXPECT_TRUE(wait_until([&] {
        return engine->current().status == PlaybackStatus::playing && !player_paused(*engine) &&
               engine->current().position > 500ms;
    }, 30s)) << "engine status " << static_cast<int>(engine->current().status) << ", player paused "
             << player_paused(*engine);
    engine->dispose();
}

TEST_F(RealQueue, OfTwoOppositeKeysHandledInOneGoTheSecondWins) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    std::shared_ptr<MediaEngine> engine = quiet_engine();
    auto c = container(engine, QJsonObject{{"gapless", false}, {"autoplay", false}});
    c->notifier(systemMediaProvider);
    run(c->notifier(queueProvider).playAll(first_tracks(1)));
    ASSERT_TRUE(wait_until([&] { return engine->current().status == PlaybackStatus::playing; }));
    // Both keys are handled before the player has reported what the first one did. A seek asked
    // once they are handled is the mark: when its position is reported, the player has done and
    // reported what came before it.
    auto after_a_seek_to = [&](microseconds at) {
        settle();
        run(engine->seek(at));
        EXPECT_TRUE(wait_until([&] { return std::chrono::abs(engine->current().position - at) < 300ms; }, 5s));
        return std::pair{engine->current().status, player_paused(*engine)};
    };
    const auto playing = std::pair{PlaybackStatus::playing, false}, paused = std::pair{PlaybackStatus::paused, true};
    press("Pause");
    press("Play");
    answered();
    EXPECT_EQ(after_a_seek_to(1s), playing);
    press("Pause");
    answered();
    EXPECT_EQ(after_a_seek_to(2s), paused);
    press("Play");
    press("Pause");
    answered();
    EXPECT_EQ(after_a_seek_to(3s), paused);
    engine->dispose();
}

TEST_F(RealQueue, StoresKeepJsonAndApplyBatchesWhole) {
    auto c = container(nullptr, QJsonObject{});
    std::shared_ptr<SettingsStore> settings = c->read(settingsStoreProvider);
    std::shared_ptr<PlaybackStore> playback = c->read(playbackStoreProvider);
    EXPECT_TRUE(await(settings->read(QStringLiteral("never written"))).isNull());
    await(settings->write(QStringLiteral("nothing"), QJsonValue()));
    EXPECT_TRUE(await(settings->read(QStringLiteral("nothing"))).isNull());
    const QJsonObject nested{{"bands", QJsonArray{1, QJsonArray{2, 3}}}, {"on", true}};
    await(settings->write(QStringLiteral("equalizer"), nested));
    EXPECT_EQ(await(settings->read(QStringLiteral("equalizer"))), QJsonValue(nested));
    // Text keeps integers apart from fractions; the core stores its canonical form (members in
    // key order).
    await(settings->writeText(QStringLiteral("dj.analysis.7"), QStringLiteral(R"({"z":1,"a":1.5,"m":[2,null]})")));
    EXPECT_EQ(await(settings->readText(QStringLiteral("dj.analysis.7"))),
              QStringLiteral(R"({"a":1.5,"m":[2,null],"z":1})"));
    EXPECT_EQ(await(settings->readText(QStringLiteral("never written"))), std::nullopt);

    const std::optional<QString> none;
    await(playback->write({{QStringLiteral("kv:position:42"), QStringLiteral("61")},
                           {QStringLiteral("kv:listenJournal:v1"), QStringLiteral("{}")}}));
    EXPECT_EQ(await(playback->read(QStringLiteral("kv:position:42"))), QStringLiteral("61"));
    // A refused key fails the whole batch: nothing of it is kept.
    for (const QString& bad : {QStringLiteral("kv:position:12345678901234567890"), QStringLiteral("kv:position:4x")}) {
        PlaybackBatch batch{{QStringLiteral("kv:position:42"), QStringLiteral("99")}, {bad, QStringLiteral("1")}};
        const QString text = failure_of(playback->write(std::move(batch)));
        EXPECT_TRUE(text.endsWith(QStringLiteral("unknown playback key: ") + bad)) << text.toStdString();
        EXPECT_EQ(await(playback->read(QStringLiteral("kv:position:42"))), QStringLiteral("61"));
    }
    const QString mib(1'048'576, QLatin1Char('x'));
    await(playback->write({{QStringLiteral("kv:dailyMix:v1"), mib}}));
    PlaybackBatch tooLarge{{QStringLiteral("kv:dailyMix:v1"), mib + QLatin1Char('x')}};
    const QString tooLargeText = failure_of(playback->write(std::move(tooLarge)));
    EXPECT_TRUE(tooLargeText.endsWith(QStringLiteral("playback value too large: kv:dailyMix:v1"))) << tooLargeText.toStdString();
    // Setting and deleting in one batch, in the batch's order.
    await(playback->write({{QStringLiteral("kv:position:42"), none}, {QStringLiteral("kv:position:42"), QStringLiteral("7")},
                           {QStringLiteral("kv:listenJournal:v1"), none}}));
    EXPECT_EQ(await(playback->read(QStringLiteral("kv:position:42"))), QStringLiteral("7"));
    EXPECT_EQ(await(playback->read(QStringLiteral("kv:listenJournal:v1"))), none);
}

TEST(EngineProviders, OneEngineForTheContainerAndTheIdleSnapshotWithoutOne) {
    auto c = std::make_unique<state::Container>();
    const std::shared_ptr<MediaEngine> engine = c->read(mediaEngineProvider);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(c->read(mediaEngineProvider), engine);
    EXPECT_EQ(currentSnapshot(*c), engine::idle_snapshot());  // nothing delivered yet: the engine's current
    bool closed = false;
    state::Stream<PlaybackSnapshot> stream = engine->snapshots();
    stream.listen([](const PlaybackSnapshot&) {}, {}, [&] { closed = true; });
    c.reset();  // the container disposes its engine
    EXPECT_TRUE(wait_until([&] { return closed; }));

    state::Container none({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>())});
    auto watch = none.watch(playbackProvider, [](const auto&) {});
    settle();
    ASSERT_TRUE(none.read(playbackProvider).hasValue());
    EXPECT_EQ(*none.read(playbackProvider).value(), engine::idle_snapshot());
    EXPECT_EQ(currentSnapshot(none), engine::idle_snapshot());
}
