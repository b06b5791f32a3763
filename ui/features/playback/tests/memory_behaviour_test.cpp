// The playback memory over the scripted engine, a clock the test moves and a playback store in
// memory: judgements, saves, the listening clock, failed reads and overlapping writes.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/stores.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

// Lets GoogleTest print strings as text in failure messages. It has to stay in the global
// namespace, where QString lives, because it is found by argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The playback-state table in memory. `failReads` fails every read; `hold` keeps reads waiting
// until it is cleared.
class MemoryStore final : public PlaybackStore {
public:
    std::map<QString, QString> values;
    // Each batch as it arrived, deletions included. `values` shows just the final state, so tests
    // on the number or order of writes need this log.
    std::vector<PlaybackBatch> writes;
    bool failReads = false;
    bool hold = false;

    // Waiting comes before the failure check and the lookup, so a held read sees the flags and
    // values as they are on release. Sleeping between checks keeps the event loop running.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        while (hold) co_await QCoro::sleepFor(1ms);
        if (failReads) throw std::runtime_error("the disk is gone");
        auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // Writes are neither held nor failed, so a test that blocks reads still sees any write that
    // did not wait for one. An entry without a value deletes its key.
    QCoro::Task<void> write(PlaybackBatch batch) override {
        writes.push_back(batch);
        for (auto& [key, value] : batch) {
            if (value) {
                values[key] = *value;
            } else {
                values.erase(key);
            }
        }
        co_return;
    }
    // Every value written to `key`, in order (none: deleted).
    std::vector<std::optional<QString>> writesOf(const QString& key) const {
        std::vector<std::optional<QString>> out;
        for (const PlaybackBatch& b : writes)
            for (const auto& [k, v] : b)
                if (k == key) out.push_back(v);
        return out;
    }
    std::optional<QString> value(const QString& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

class ArtistLibrary final : public LibraryApi {
public:
    std::vector<int64_t> counted;
    QCoro::Task<api::LibraryPage> tracks(uint32_t, uint32_t) override { co_return api::LibraryPage{}; }
    // Each id has its own artist, "Artist 1" for id 1, which lets a test check the listening time
    // per artist.
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id) override {
        co_return library_item(id, "Artist " + std::to_string(id));
    }
    QCoro::Task<void> notePlayed(int64_t id) override {
        counted.push_back(id);
        co_return;
    }
};

struct Memory {
    // The fakes are declared further down but have default initialisers, which run before this
    // body, so they exist when the container is built. `container` is the last member and is
    // therefore destroyed first.
    Memory() {
        container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine)),
            state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(clock)),
            state::overrideWithValue(playbackStoreProvider, std::shared_ptr<PlaybackStore>(store)),
            state::overrideWithValue(libraryApiProvider, std::shared_ptr<LibraryApi>(library)),
        });
    }
    PlaybackMemory& memory() { return *container->read(playbackMemoryProvider); }
    void start(const QueueEntry& e, bool skipped = false) {
        bool done = false;
        // The coroutine reaches `done`, `ref` and `skipped` through this lambda's captures, so the
        // lambda must outlive it. That is why it is a named local and not a temporary called on
        // the spot.
        auto body = [&]() -> QCoro::Task<void> {
            const EntryRef ref = std::make_shared<const QueueEntry>(e);
            co_await memory().started(ref, skipped);
            done = true;
        };
        auto running = body();
        ASSERT_TRUE(wait_until([&] { return done; }));
        settle();
    }
    // Starts `e` and opens it in the engine, playing.
    void play(const QueueEntry& e, bool skipped = false) {
        // The memory is told of the track before the engine opens it, so the engine's first
        // snapshots already belong to that track.
        start(e, skipped);
        run(engine->open(e.source, true, std::nullopt));
    }
    // Waits until the memory reports that its pending work is done. Tests call it before they look
    // at stored values, which may otherwise still be on their way.
    void idle() {
        bool done = false;
        auto body = [&]() -> QCoro::Task<void> {
            co_await memory().idle();
            done = true;
        };
        auto running = body();
        ASSERT_TRUE(wait_until([&] { return done; }));
        settle();
    }
    const Taste& taste() { return container->read(tasteProvider); }
    double score(int64_t id) {
        const TrackTaste* t = taste().tracks().find(id);
        // -100 stands for a track without a taste record. A track that was started but not judged
        // has a record with score 0, and the tests need to tell the two apart.
        return t ? t->score : -100;
    }
    int64_t journalSeconds() {
        const ListenJournal j = ListenJournal::parse(store->value(QStringLiteral("kv:listenJournal:v1")));
        int64_t sum = 0;
        // Adding up all days keeps the result independent of the date on the fake clock.
        for (const auto& [k, d] : j.days()) sum += d.seconds;
        return sum;
    }

    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<ArtistLibrary> library = std::make_shared<ArtistLibrary>();
    std::unique_ptr<state::Container> container;
};

QueueEntry track(const char* title, int64_t id, std::optional<microseconds> duration) {
    QueueEntry e = library_entry(title, id);
    e.duration = duration;
    return e;
}

const QString kHistory = QStringLiteral("kv:playHistory:v1");

}  // namespace

TEST(PlaybackMemoryJudge, FinishedSkippedOrNeither) {
    // The values are the scores expected after one judgement, so a verdict can be compared with
    // score() directly.
    enum Verdict { finished = 1, skipped = -1, neither = 0 };
    struct Case {
        const char* name;
        std::optional<microseconds> length;
        std::chrono::milliseconds heard;
        bool skippedByUser;
        Verdict verdict;
    } cases[] = {
        {"3 min, skipped at 20 s", 180s, 20s, true, skipped},
        {"3 min, skipped at 100 s", 180s, 100s, true, neither},
        {"3 min, skipped at 150 s", 180s, 150s, true, finished},
        {"3 min, replaced at 150 s", 180s, 150s, false, finished},
        {"3 min, replaced at 20 s", 180s, 20s, false, neither},
        {"40 s, skipped at 19 s", 40s, 19s, true, skipped},
        {"40 s, skipped at 25 s", 40s, 25s, true, neither},
        {"40 s, replaced at 32 s", 40s, 32s, false, finished},
        {"unknown, skipped at 29 s", std::nullopt, 29s, true, skipped},
        {"unknown, skipped at 31 s", std::nullopt, 31s, true, neither},
        {"unknown, replaced at 20 min", std::nullopt, 1200s, false, neither},
    };
    for (const Case& c : cases) {
        Memory m;
        // The engine reports 0 for an unknown length, while the entry leaves its duration unset.
        m.engine->length = c.length.value_or(0us);
        m.play(track("A", 1, c.length));
        m.clock->advance(c.heard);
        // Starting B is what gets A judged. B itself is still open, so its score stays 0.
        m.start(track("B", 2, 180s), c.skippedByUser);
        m.idle();
        EXPECT_EQ(m.score(1), static_cast<double>(c.verdict)) << c.name;
        EXPECT_EQ(m.score(2), 0.0) << c.name;  // started, not judged
    }
}

TEST(PlaybackMemoryJudge, TheEndCountsAsFinishedOnceAndLinksCloseFinishes) {
    // The two gaps lie on either side of a limit: with 19 minutes between B's start and its end,
    // finishing A and then B links them with weight 1.0. At 20 minutes there is no link.
    for (const auto& [gap, weight] : {std::pair{19min, 1.0}, std::pair{20min, 0.0}}) {
        Memory m;
        m.engine->length = 10min;
        m.play(track("A", 1, 10min));
        // Only 2 s are heard after the seek, so the finish comes from the engine reaching the end
        // and not from the time listened.
        run(m.engine->seek(9min + 58s));  // seeking near the end still counts the end
        m.clock->advance(2s);
        m.engine->finish();
        settle();
        // The end has already judged A. If this start judged it again, the score would be 2.0.
        m.start(track("A", 1, 10min));  // repeated: judged once
        m.idle();
        EXPECT_EQ(m.score(1), 1.0);
        // The saved position goes at the end, otherwise the next play would resume there. The
        // history keeps the full 600 s.
        EXPECT_EQ(m.store->value(positionKey(1)), std::nullopt);
        EXPECT_EQ(parseHistory(m.store->value(kHistory)).front().position, 600);

        m.play(track("B", 2, 10min));
        m.clock->advance(gap);
        m.engine->finish();
        settle();
        m.idle();
        EXPECT_EQ(m.score(2), 1.0);
        EXPECT_EQ(m.taste().link(1, 2), weight) << gap.count();
    }
}

TEST(PlaybackMemorySaves, PositionsFollowMovesOfFiveSecondsAndStops) {
    Memory m;
    m.play(track("A", 1, 180s));
    const QString key = positionKey(1);
    m.engine->at(3s);
    settle();
    // So near the start nothing is written, not even a deletion, since no position is stored yet.
    EXPECT_TRUE(m.store->writesOf(key).empty());
    m.engine->at(9s);
    settle();
    m.engine->at(15s);  // 6 s on
    settle();
    m.engine->at(9s);  // 6 s back
    settle();
    m.engine->at(4s);  // too close to the start: deleted
    settle();
    m.engine->at(50s, PlaybackStatus::paused);
    // settle() after each step lets one position be handled before the next arrives; otherwise
    // steps could merge and the list below would be shorter. The pause saves 50.
    settle();
    m.idle();
    EXPECT_EQ(m.store->writesOf(key), (std::vector<std::optional<QString>>{
                                          QStringLiteral("9"), QStringLiteral("15"), QStringLiteral("9"),
                                          std::nullopt, QStringLiteral("50")}));
    EXPECT_EQ(parseHistory(m.store->value(kHistory)).front().position, 50);
}

TEST(PlaybackMemorySaves, ListeningSecondsCarryTheirRemainder) {
    Memory m;
    m.play(track("A", 1, 180s));
    // 1500 ms gives 1 whole second and leaves 500 ms. With the next 1700 ms that makes 2200 ms, so
    // 2 more seconds, 3 in all. Dropping the remainder would give 1 + 1 = 2.
    m.clock->advance(1500ms);
    run(m.engine->pause());
    m.idle();
    EXPECT_EQ(m.journalSeconds(), 1);
    run(m.engine->play());
    m.clock->advance(1700ms);
    run(m.engine->pause());
    m.idle();
    EXPECT_EQ(m.journalSeconds(), 3);
    const ListenMonth month =
        ListenMonths::parse(m.store->value(QStringLiteral("kv:listenMonths:v1")))[ListenMonths::monthKey(m.clock->now())];
    // The journal, the month and its totals per track and artist must agree on the same 3 seconds.
    EXPECT_EQ(month.seconds, 3);
    EXPECT_EQ(month.tracks.find(1) ? *month.tracks.find(1) : 0, 3);
    EXPECT_EQ(month.artists.find(QStringLiteral("Artist 1")) ? *month.artists.find(QStringLiteral("Artist 1")) : 0, 3);
}

TEST(PlaybackMemorySaves, WhatEachKindOfEntryLeaves) {
    struct Case {
        const char* name;
        QueueEntry entry;
        bool history, position, listening, tasted;
    };
    QueueEntry video = track("V", 2, 180s);
    video.isVideo = true;
    QueueEntry focus = track("F", 3, 180s);
    focus.focusKey = QStringLiteral("book");
    QueueEntry online = entry("O");
    online.onlineVideoId = QStringLiteral("abc");
    // History and position need a library id, so online audio leaves neither but still adds
    // listening time. Videos and focus items are remembered for resuming, yet stay out of
    // listening time and taste.
    const Case cases[] = {
        {"library audio", track("A", 1, 180s), true, true, true, true},
        {"library video", video, true, true, false, false},
        {"focus item", focus, true, true, false, false},
        {"online audio", online, false, false, true, false},
        {"outside file", entry("X"), false, false, false, false},
    };
    for (const Case& c : cases) {
        Memory m;
        m.play(c.entry);
        m.clock->advance(40s);
        m.engine->at(40s, PlaybackStatus::paused);
        settle();
        m.idle();
        // Entries without a library id are looked up under 0, where nothing may have been stored.
        const int64_t id = c.entry.libraryId.value_or(0);
        EXPECT_EQ(!parseHistory(m.store->value(kHistory)).empty(), c.history) << c.name;
        EXPECT_EQ(m.store->value(positionKey(id)).has_value(), c.position) << c.name;
        EXPECT_EQ(m.journalSeconds(), c.listening ? 40 : 0) << c.name;
        EXPECT_EQ(m.taste().has(id), c.tasted) << c.name;
    }
}

TEST(PlaybackMemoryHistory, ARestartWithinSixHoursKeepsOnePlay) {
    Memory m;
    m.start(track("A", 1, 180s));
    m.start(track("A", 1, 180s));
    EXPECT_EQ(parseHistory(m.store->value(kHistory)).size(), 1u);
    EXPECT_EQ(m.library->counted, (std::vector<int64_t>{1}));
    // The limit belongs to the new play: exactly six hours later the start counts again, both in
    // the history and in the library's play count.
    m.clock->advance(6h);
    m.start(track("A", 1, 180s));
    m.idle();
    const std::vector<PlayEntry> history = parseHistory(m.store->value(kHistory));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.front().at, m.clock->now());
    EXPECT_EQ(history.front().duration, 180.0);
    EXPECT_EQ(m.library->counted, (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(m.store->writesOf(kHistory).size(), 3u);  // written also when unchanged
}

// Clearing the history while a position save is on its way: the save, which read the history
// before the clear, cannot write the old list back after it, and the views are told only once the
// empty list is stored. A save after the clear keeps the history empty.
TEST(PlaybackMemoryHistory, AClearDuringASaveInFlightIsNotUndoneByIt) {
    Memory m;
    m.play(track("A", 1, 180s));
    m.engine->at(9s);
    settle();
    // The first save has to be finished, so that a history list with a play in it exists for the
    // held save to read.
    m.idle();
    ASSERT_EQ(parseHistory(m.store->value(kHistory)).size(), 1u);
    m.store->hold = true;  // the next save waits in its read of the history
    m.engine->at(20s);
    settle();
    bool cleared = false;
    auto clearBody = [&]() -> QCoro::Task<void> {
        co_await m.memory().clearHistory();
        cleared = true;
    };
    auto clearing = clearBody();
    settle();
    EXPECT_FALSE(cleared);  // behind the save
    // The counter is how views learn of a clear. Raised now, it would make them reload the old
    // list, which is still stored.
    EXPECT_EQ(m.container->read(playHistoryClearsProvider), 0);
    m.store->hold = false;
    ASSERT_TRUE(wait_until([&] { return cleared; }));
    EXPECT_EQ(m.container->read(playHistoryClearsProvider), 1);
    m.engine->at(30s);
    settle();
    m.idle();
    // The lists written: the save's at 20 s, then only empty ones.
    const std::vector<std::optional<QString>> lists = m.store->writesOf(kHistory);
    // The first "[]" in the log is the clear itself. The list before it must be the held save's,
    // at 20 s, which shows that the save was written first and not dropped.
    const auto clear = std::find(lists.begin(), lists.end(), std::optional<QString>(QStringLiteral("[]")));
    ASSERT_NE(clear, lists.end());
    ASSERT_NE(clear, lists.begin());
    EXPECT_EQ(parseHistory(*std::prev(clear)).front().position, 20);
    for (auto it = clear; it != lists.end(); ++it) EXPECT_EQ(*it, QStringLiteral("[]"));
    // Clearing the history does not stop positions from being saved: 30 s is stored although the
    // play is no longer listed.
    EXPECT_EQ(m.store->value(positionKey(1)), QStringLiteral("30"));
}

TEST(PlaybackMemoryReads, ResumeAndFailures) {
    Memory m;
    const EntryRef a = std::make_shared<const QueueEntry>(track("A", 1, 180s));
    m.store->values[positionKey(1)] = QStringLiteral("42");
    // The stored number is whole seconds, so "42" resumes at 42 s. An entry without a library id
    // has no saved position, and "0" under kv:resume turns resuming off for every track.
    EXPECT_EQ(QCoro::waitFor(m.memory().startFor(a)), microseconds(42s));
    EXPECT_EQ(QCoro::waitFor(m.memory().startFor(std::make_shared<const QueueEntry>(entry("X")))), std::nullopt);
    m.store->values[QStringLiteral("kv:resume")] = QStringLiteral("0");
    EXPECT_EQ(QCoro::waitFor(m.memory().startFor(a)), std::nullopt);
    m.store->values[QStringLiteral("kv:resume")] = QStringLiteral("no");
    // A position must be a whole number above zero; anything else reads as if nothing were saved.
    for (const char* stored : {"0", "-3", "4.5", "", "x"}) {
        m.store->values[positionKey(1)] = QString::fromUtf8(stored);
        EXPECT_EQ(QCoro::waitFor(m.memory().savedPosition(1)), std::nullopt) << stored;
    }
    m.store->failReads = true;
    // When the setting can't be read, resuming counts as enabled. The other reads come back empty
    // instead of passing the exception on.
    EXPECT_TRUE(QCoro::waitFor(m.memory().resumeEnabled()));
    EXPECT_EQ(QCoro::waitFor(m.memory().savedPosition(1)), std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(m.memory().history()).empty());
    EXPECT_TRUE(QCoro::waitFor(m.memory().listenJournal()).days().empty());
}

// A reader may hold the memory past its container (a home still computing when its screen's
// container goes): its reads then find nothing, and never reach into the container that is gone.
TEST(PlaybackMemoryReads, AReaderHoldingTheMemoryPastItsContainerFindsNothing) {
    Memory m;
    m.store->values[positionKey(1)] = QStringLiteral("42");
    m.store->values[kHistory] = QStringLiteral("[]");
    // Copying the shared pointer keeps the memory alive after reset(). The store still holds 42,
    // so an unset position shows that the memory no longer reads it.
    const std::shared_ptr<PlaybackMemory> held = m.container->read(playbackMemoryProvider);
    m.container.reset();
    EXPECT_EQ(QCoro::waitFor(held->savedPosition(1)), std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(held->history()).empty());
    EXPECT_TRUE(QCoro::waitFor(held->listenJournal()).days().empty());
}

TEST(PlaybackMemoryReads, AFailedReadWritesNothingAndTheSecondsWait) {
    Memory m;
    m.store->failReads = true;
    m.play(track("A", 1, 180s));
    m.clock->advance(40s);  // a journal tick on the way
    run(m.engine->pause());
    m.idle();
    // A failed read must not be taken for an empty table: writing after it would replace the
    // stored data with just the new changes.
    EXPECT_TRUE(m.store->writes.empty());
    EXPECT_EQ(m.score(1), 0.0);  // the start is applied in memory

    m.store->failReads = false;
    run(m.engine->play());
    m.clock->advance(5s);
    run(m.engine->pause());
    m.start(track("B", 2, 180s));
    m.idle();
    // The 40 s that could not be stored were kept in memory and are added to the 5 s heard later,
    // 45 in all.
    EXPECT_EQ(m.journalSeconds(), 45);
    const Taste stored = Taste::parse(m.store->value(QStringLiteral("kv:taste:v1")));
    EXPECT_TRUE(stored.has(1));  // the change made while the profile could not be read
    EXPECT_TRUE(stored.has(2));
}

TEST(PlaybackMemoryReads, OverlappingUpdatesLoseNothing) {
    Memory m;
    m.play(track("A", 1, 180s));
    // Each update reads a value, changes it and writes it back. If two ran at once, both would
    // start from the same old value and the later write would undo the earlier. Run one after the
    // other, they add 31 s and 9 s to 40.
    m.store->hold = true;   // reads wait
    m.clock->advance(31s);  // the tick's journal update waits in its read
    m.engine->at(36s);      // a save behind it
    settle();
    m.clock->advance(9s);
    run(m.engine->pause());  // the stop's journal update and save
    // Must come before idle(): the pending updates can't finish while their reads are held, so
    // idle() would time out.
    m.store->hold = false;
    m.idle();
    EXPECT_EQ(m.journalSeconds(), 40);
    EXPECT_EQ(m.store->value(positionKey(1)), QStringLiteral("36"));
    EXPECT_EQ(parseHistory(m.store->value(kHistory)).front().position, 36);
}
