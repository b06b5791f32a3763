// The playback memory with the real core's playback-state table: tracks of the generated fixture
// library played through the queue controller (over the scripted engine and a clock the test
// moves) leave the stored history, positions, listening records and taste profile; a store whose
// reads fail leaves every stored value as it was; a record the core refuses leaves the position.
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "fixture_library.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/stores.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }

template <class T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The real store, with reads that fail on demand; `oversizeHistory` makes every history value
// one byte longer than the core takes, so that the core refuses its batch.
class FailingReads final : public PlaybackStore {
public:
    explicit FailingReads(std::shared_ptr<PlaybackStore> real) : real_(std::move(real)) {}
    bool fail = false;
    bool oversizeHistory = false;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (fail) throw std::runtime_error("the database is locked");
        co_return co_await real_->read(std::move(key));
    }
    QCoro::Task<void> write(PlaybackBatch batch) override {
        for (auto& [key, value] : batch)
            if (oversizeHistory && key == QLatin1String("kv:playHistory:v1")) value = QString(1048577, u'x');
        co_await real_->write(std::move(batch));
    }

private:
    std::shared_ptr<PlaybackStore> real_;
};

class RealMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ui::CorvaLib::instance().initialized())
            QCoro::waitFor(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        library_ = new fixtures::FixtureLibrary(fixtures::make_fixture_library(KV_FIXTURE_DIR));
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("APPDATA", dir_.path().toUtf8());
        const api::DatabaseOpen open = await(core().appOpenDatabase(dir_.path().toStdString()));
        ASSERT_EQ(open.code, "");
        db_ = open.databasePath;
        for (int i = 0; i < 3; ++i) {
            const std::filesystem::path file = library_->tracks.at(i).path;
            const int64_t id = await(core().libraryAddFile(db_, file.string(), file.stem().string(), false,
                                                           static_cast<uint64_t>(std::filesystem::file_size(file))));
            QueueEntry e = queue_entry_of(*await(core().libraryItem(db_, id)), std::nullopt);
            e.duration = 180s;  // judged as three-minute tracks
            tracks_.push_back(e);
        }
        engine_->length = 180s;
        makeContainer();
    }
    void TearDown() override { container_.reset(); }

    // A run of the application: a new container, its store failing reads when `failReads_`.
    void makeContainer() {
        container_.reset();
        engine_ = std::make_shared<ScriptedEngine>();
        engine_->length = 180s;
        std::vector<state::Override> o{
            state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine_)),
            state::overrideWithValue(app::databasePathProvider, db_),
            state::overrideWithValue(app::playbackPrefsProvider, prefs_controller(QJsonObject{})),
            state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(clock_)),
            state::overrideWith(playbackStoreProvider,
                                state::Provider<std::shared_ptr<PlaybackStore>>([this](state::Ref ref) {
                                    store_ = std::make_shared<FailingReads>(
                                        std::make_shared<CorvaPlaybackStore>(ref.read(app::databasePathProvider)));
                                    store_->fail = failReads_;
                                    return std::shared_ptr<PlaybackStore>(store_);
                                })),
        };
        container_ = std::make_unique<state::Container>(std::move(o));
    }

    int64_t id(int i) const { return *tracks_.at(i).libraryId; }
    QueueController& queue() { return container_->notifier(queueProvider); }

    // Waits until the memory's and the profile's writes have ended.
    void idle() {
        settle();
        bool done = false;
        auto body = [&]() -> QCoro::Task<void> {
            co_await container_->read(playbackMemoryProvider)->idle();
            co_await container_->notifier(tasteProvider).idle();
            co_await container_->read(playbackMemoryProvider)->idle();
            done = true;
        };
        auto running = body();
        ASSERT_TRUE(wait_until([&] { return done; }));
    }
    void playing(int index) {
        ASSERT_TRUE(wait_until([&] {
            const PlaybackSnapshot s = engine_->current();
            return s.status == PlaybackStatus::playing && s.source && s.source->uri == tracks_.at(index).source.uri &&
                   container_->read(queueProvider).position == index;
        }));
        idle();
    }
    // Listens `span` from the current position.
    void listen(std::chrono::seconds span) {
        clock_->advance(span);
        engine_->at(engine_->current().position + span);
        settle();
    }

    std::map<QString, std::optional<QString>> stored() {
        ui::CorvaPlaybackStore s(ui::CorvaLib::instance(), db_);
        std::map<QString, std::optional<QString>> out;
        for (const QString& key : {QStringLiteral("kv:playHistory:v1"), QStringLiteral("kv:listenJournal:v1"),
                                  QStringLiteral("kv:listenMonths:v1"), QStringLiteral("kv:taste:v1"),
                                  positionKey(id(0)), positionKey(id(1)), positionKey(id(2))})
            out[key] = await(s.read(key));
        return out;
    }

    static fixtures::FixtureLibrary* library_;
    QTemporaryDir dir_;
    std::string db_;
    std::vector<QueueEntry> tracks_;
    std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>();
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::shared_ptr<FailingReads> store_;
    bool failReads_ = false;
    std::unique_ptr<state::Container> container_;
};
fixtures::FixtureLibrary* RealMemory::library_ = nullptr;

}  // namespace

TEST_F(RealMemory, ThreeTracksLeaveTheirRecords) {
    const QDateTime start = clock_->now();
    run(queue().playAll(tracks_, 0, true));
    playing(0);
    listen(178s);
    engine_->finish();  // gapless: the engine moves on by itself; finished at 99 %, nothing to resume
    playing(1);
    listen(20s);
    run(queue().next());  // skipped after 20 s
    playing(2);
    listen(50s);
    run(engine_->pause());
    idle();

    const std::map<QString, std::optional<QString>> values = stored();
    EXPECT_EQ(values.at(positionKey(id(0))), std::nullopt);
    EXPECT_EQ(values.at(positionKey(id(1))), QStringLiteral("20"));
    EXPECT_EQ(values.at(positionKey(id(2))), QStringLiteral("50"));

    const std::vector<PlayEntry> history = parseHistory(values.at(QStringLiteral("kv:playHistory:v1")));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].id, id(2));
    EXPECT_EQ(history[1].id, id(1));
    EXPECT_EQ(history[2].id, id(0));
    EXPECT_EQ(history[2].position, 178);
    EXPECT_EQ(history[1].position, 20);
    EXPECT_EQ(history[0].position, 50);
    EXPECT_EQ(history[2].at, start);
    EXPECT_EQ(history[2].title, tracks_[0].title);
    EXPECT_EQ(history[2].duration, 180.0);

    const ListenJournal journal = ListenJournal::parse(values.at(QStringLiteral("kv:listenJournal:v1")));
    ASSERT_EQ(journal.days().size(), 1u);
    const ListenDay& day = journal.days().entries().front().second;
    EXPECT_EQ(day.seconds, 248);
    if (tracks_[0].artist) {
        EXPECT_GE(day.artists.find(*tracks_[0].artist) ? *day.artists.find(*tracks_[0].artist) : 0, 178);
    }

    const ListenMonth month = ListenMonths::parse(values.at(QStringLiteral("kv:listenMonths:v1")))
                                  [ListenMonths::monthKey(clock_->now())];
    EXPECT_EQ(month.seconds, 248);
    EXPECT_EQ(month.activeDays(), 1);
    EXPECT_EQ(*month.tracks.find(id(0)), 178);
    EXPECT_EQ(*month.tracks.find(id(1)), 20);
    EXPECT_EQ(*month.tracks.find(id(2)), 50);

    const Taste taste = Taste::parse(values.at(QStringLiteral("kv:taste:v1")));
    EXPECT_EQ(taste.tracks().size(), 3u);
    EXPECT_EQ(taste.tracks().find(id(0))->score, 1.0);
    EXPECT_EQ(taste.tracks().find(id(1))->score, -1.0);
    EXPECT_EQ(taste.tracks().find(id(2))->score, 0.0);
    EXPECT_TRUE(taste.lastPlayed(id(2)).has_value());
    EXPECT_EQ(taste.partShare(id(0), dayPart(start.addSecs(178))), 1.0);
    EXPECT_EQ(taste, container_->read(tasteProvider));  // what is stored is what the run holds

    // The play counts reached the library rows.
    const std::optional<api::LibraryItem> first = await(core().libraryItem(db_, id(0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->playCount, 1u);
}

TEST_F(RealMemory, FailingReadsLeaveEveryStoredValue) {
    run(queue().playAll(tracks_, 0, true));
    playing(0);
    listen(40s);
    run(engine_->pause());
    idle();
    const std::map<QString, std::optional<QString>> before = stored();
    ASSERT_TRUE(before.at(QStringLiteral("kv:taste:v1")));
    ASSERT_TRUE(before.at(QStringLiteral("kv:listenJournal:v1")));

    // The next run cannot read the store: it plays on, and writes nothing over what it could not read.
    failReads_ = true;
    makeContainer();
    clock_->advance(1h);
    run(queue().playAll(tracks_, 0, true));
    playing(0);
    listen(178s);
    engine_->finish();
    playing(1);
    listen(20s);
    run(queue().next());
    playing(2);
    listen(10s);
    run(engine_->pause());
    idle();
    EXPECT_EQ(stored(), before);
}

// A title from the tags far over the store's limit per value is clipped: its play and resume
// position are stored. A history the core refuses leaves the position written all the same.
TEST_F(RealMemory, NoRecordTakesTheResumePositionDown) {
    tracks_[0].title = QString(1'500'000, QChar(0xE9));  // 3 MB of UTF-8
    run(queue().playAll(tracks_, 0, true));
    playing(0);
    listen(40s);
    run(engine_->pause());
    idle();
    std::map<QString, std::optional<QString>> values = stored();
    EXPECT_EQ(values.at(positionKey(id(0))), QStringLiteral("40"));
    std::vector<PlayEntry> history = parseHistory(values.at(QStringLiteral("kv:playHistory:v1")));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].title, QString(kRecordTextChars, QChar(0xE9)));
    EXPECT_EQ(history[0].position, 40);
    EXPECT_TRUE(values.at(QStringLiteral("kv:listenJournal:v1")));

    store_->oversizeHistory = true;
    run(queue().next());
    playing(1);
    listen(30s);
    run(engine_->pause());
    idle();
    values = stored();
    EXPECT_EQ(values.at(positionKey(id(1))), QStringLiteral("30"));
    EXPECT_EQ(parseHistory(values.at(QStringLiteral("kv:playHistory:v1"))).size(), 1u);  // refused, as it was
}
