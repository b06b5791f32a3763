// The focus memory's reading and its limits, the chained writes of the memory and the speech
// aids, the speed and speech-aid watchers against the scripted engine, the items in progress, and
// the rules of times, texts, transcripts and the bookmarks export.
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/focus/focus_data.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/shell/global_shortcuts.hpp"
#include "kestova/views/open_media.hpp"
#include "queue_support.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::focus;
using namespace std::chrono_literals;
namespace test = kestova::ui::testing;
namespace pt = kestova::playback::testing;

namespace {

using pt::MemoryPlaybackStore;

// Keeps settings in memory. `values` holds the latest value of a key, while `writes` lists the
// written values in the order they finished, without their keys, so a test can count how many
// writes a run of saves really caused.
class MemorySettingsStore final : public playback::SettingsStore {
public:
    std::map<QString, QJsonValue> values;
    std::vector<QJsonValue> writes;
    QCoro::Task<QJsonValue> read(QString key) override {
        // Suspends before answering, so a controller's load is still under way when a test issues
        // its first changes.
        co_await QCoro::sleepFor(1ms);
        co_return values.count(key) ? values[key] : QJsonValue();
    }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        // The write is recorded only after this pause. Saves issued meanwhile find it still
        // running, which gives them the chance to merge; with an instant write the tests that
        // count writes would show nothing about it.
        co_await QCoro::sleepFor(2ms);
        writes.push_back(value);
        values[key] = value;
    }
};

// Answers from the two maps without ever suspending. A test fills them before it plays or reads
// anything.
class FakeFocusApi final : public FocusApi {
public:
    std::map<int64_t, api::FocusItem> entries;
    std::map<QString, std::vector<api::FocusItem>> programs;
    std::vector<int64_t> asked;
    QCoro::Task<api::FocusLibrary> library() override { co_return api::FocusLibrary{}; }
    QCoro::Task<std::optional<api::FocusItem>> entry(int64_t id) override {
        // Noted before the lookup, so ids without an entry appear in `asked` too. The in-progress
        // test relies on this to see which items were asked for and where the asking stopped.
        asked.push_back(id);
        if (!entries.count(id)) co_return std::nullopt;
        std::optional<api::FocusItem> copy = entries[id];
        co_return copy;
    }
    QCoro::Task<std::vector<api::FocusItem>> program(QString name) override {
        // An unknown name gives an empty list, as `operator[]` inserts one. That stands for a
        // programme that lists nothing.
        std::vector<api::FocusItem> copy = programs[name];
        co_return copy;
    }
};

// Derives title and path from the id and programme: id 3 in "maths" becomes "Lesson 3" at
// "/m/maths/3.mp3". The tests compare these titles to tell which item is playing.
api::FocusItem focus_item(int64_t id, const char* program, api::FocusKind kind = api::FocusKind::course, bool missing = false) {
    api::FocusItem f;
    f.item.id = id;
    f.item.title = "Lesson " + std::to_string(id);
    f.item.path = "/m/" + std::string(program) + "/" + std::to_string(id) + ".mp3";
    f.item.duration = 600;
    f.item.missing = missing;
    f.kind = kind;
    f.program = program;
    return f;
}

// Holds its own shared references to the stores and the fake API beside the container that uses
// them, so a test can seed them first and inspect them afterwards. Seed a store before the first
// read of the provider that loads from it.
struct Rig {
    std::shared_ptr<MemoryPlaybackStore> playbackStore = std::make_shared<MemoryPlaybackStore>();
    std::shared_ptr<MemorySettingsStore> settingsStore = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<FakeFocusApi> focusApi = std::make_shared<FakeFocusApi>();
    // Declared last and therefore destroyed first: the container goes while the stores and the
    // fake API above are still held.
    std::unique_ptr<pt::Rig> q;
    // `more` replaces the rig's own stores and fakes (a later override wins).
    explicit Rig(std::vector<state::Override> more = {}) {
        std::vector<state::Override> o{
            state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(playbackStore)),
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(settingsStore)),
            state::overrideWithValue(focusApiProvider, std::shared_ptr<FocusApi>(focusApi))};
        for (auto& m : more) o.push_back(std::move(m));
        q = std::make_unique<pt::Rig>(QJsonObject{}, std::move(o));
    }
    state::Container& c() { return *q->container; }
    FocusMemoryController& memory() { return c().notifier(focusMemoryProvider); }
    pt::ScriptedEngine& engine() { return *q->engine; }
    void play(std::vector<playback::QueueEntry> entries) { pt::run(q->queue().playAll(std::move(entries), 0, true)); }
};

// A library entry with a focus key added. The key, such as "course:maths", is also the one under
// which the memory keeps a programme's speed, and an entry without it counts as music for the
// watchers.
playback::QueueEntry focus_entry(const char* title, int64_t id, const char* key) {
    playback::QueueEntry e = pt::library_entry(title, id);
    e.focusKey = QString::fromLatin1(key);
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The stored memory

TEST(FocusMemory, ReadsLenientlyItemByItem) {
    // Each value is judged alone, so a bad one never costs its neighbours. Of the rates, 5 is out
    // of range and "1.25" is a string, which leaves 1.5 and 0.25. Of file 7's marks, 12.7 is cut
    // to 12, the negative and the string time are dropped, and the empty note at 40 becomes no
    // note. The survivors are sorted by time.
    const FocusMemory m = FocusMemory::parse(QStringLiteral(
        R"({"rates": {"course:maths": 1.5, "podcast:a": 5, "podcast:b": "1.25", "podcast:c": 0.25},
            "marks": {"7": [{"at": 30, "note": "b"}, {"at": 12.7}, {"at": -1}, {"at": "5"}, {"at": 40, "note": ""}],
                      "abc": [{"at": 1}], "8": "no list", "9": [{"at": -3}]}})"));
    ASSERT_EQ(m.rates().size(), 2u);
    EXPECT_EQ(m.rates()[0], std::make_pair(QStringLiteral("course:maths"), 1.5));
    EXPECT_EQ(m.rates()[1], std::make_pair(QStringLiteral("podcast:c"), 0.25));
    ASSERT_EQ(m.marks().size(), 1u);  // "abc", a non-list and a list left empty are dropped
    EXPECT_EQ(m.marksOf(7), (std::vector<Bookmark>{{12, std::nullopt}, {30, QStringLiteral("b")}, {40, std::nullopt}}));
    // Text that breaks off or whose root is no object gives the empty memory instead of an error,
    // and so does having no stored text.
    for (const char* bad : {"", "[]", "{\"rates\": {", "null", "42"})
        EXPECT_EQ(FocusMemory::parse(QString::fromLatin1(bad)), FocusMemory()) << bad;
    EXPECT_EQ(FocusMemory::parse(std::nullopt), FocusMemory());
}

TEST(FocusMemory, KeepsDocumentOrderAndWritesItBack) {
    // The keys stand out of sorted order on purpose: "z:last" before "a:first", 9 before 2. A
    // `QJsonObject` sorts its keys, so a round trip through one would lose the order, and with it
    // the knowledge of which entry is oldest and goes first at the limit.
    const QString text = QStringLiteral(R"({"rates":{"z:last":1.5,"a:first":2.0},"marks":{"9":[{"at":3,"note":"x"}],"2":[{"at":1}]}})");
    const FocusMemory m = FocusMemory::parse(text);
    EXPECT_EQ(m.rates()[0].first, QStringLiteral("z:last"));
    EXPECT_EQ(m.marks()[0].first, 9);
    // Compared character by character: 2.0 must keep its decimal, "at" comes before "note", and a
    // bookmark without a note writes no "note" at all.
    EXPECT_EQ(m.toJson(), text);
    EXPECT_EQ(FocusMemory::parse(m.toJson()), m);
}

TEST(FocusMemory, LoadKeepsTheFirst200BookmarksAndCutsNotes) {
    QString marks;
    // Builds 251 bookmarks, from 250 down to 1 with 0 last. Keeping 0 to 199 shows that the limit
    // is applied after sorting; in document order 250 to 51 would stay, and the one with the long
    // note would be lost.
    for (int i = 250; i > 0; --i) marks += QStringLiteral("{\"at\":%1},").arg(i);
    marks += QStringLiteral("{\"at\":0,\"note\":\"%1\"}").arg(QString(250, QLatin1Char('n')));
    const FocusMemory m = FocusMemory::parse(QStringLiteral("{\"marks\":{\"1\":[%1]}}").arg(marks));
    const std::vector<Bookmark> list = m.marksOf(1);
    ASSERT_EQ(list.size(), 200u);
    EXPECT_EQ(list.front().at, 0);
    EXPECT_EQ(list.front().note->size(), 200);
    EXPECT_EQ(list.back().at, 199);
}

TEST(FocusMemory, RatesAreMovedToTheEndRemovedAtOneAndCapped) {
    // Setting "a" again moves it behind "b" although its value is unchanged. The position records
    // the last use, not the last change.
    FocusMemory m = FocusMemory().withRate("a", 0.8).withRate("b", 1.5).withRate("a", 0.8);
    ASSERT_EQ(m.rates().size(), 2u);
    EXPECT_EQ(m.rates().back().first, QStringLiteral("a"));
    // A speed within a small distance of 1 counts as 1, so 1.0005 removes the entry. An absent key
    // reads as 1.0, which makes storing it needless.
    EXPECT_TRUE(m.withRate("a", 1.0005).rates().size() == 1 && m.withRate("a", 1.0).rateFor("a") == 1.0);
    // "b" and "a" are already there, so 500 more make 502. The two at the front go, which leaves
    // k0 to k499.
    for (int i = 0; i < 500; ++i) m = m.withRate(QStringLiteral("k%1").arg(i), 2.0);
    EXPECT_EQ(m.rates().size(), 500u);
    EXPECT_EQ(m.rateFor("a"), 1.0);  // the oldest two were dropped
    EXPECT_EQ(m.rates().front().first, QStringLiteral("k0"));
}

TEST(FocusMemory, BookmarksTheirLimitsAndNotes) {
    FocusMemory m = FocusMemory().withMark(1, 30).withMark(1, 10);
    EXPECT_EQ(m.marksOf(1), (std::vector<Bookmark>{{10, std::nullopt}, {30, std::nullopt}}));
    EXPECT_EQ(m.withMark(1, 30), m);  // the same second again
    FocusMemory full;
    for (int i = 0; i < 200; ++i) full = full.withMark(5, i);
    // A file with 200 bookmarks refuses a new one and stays as it was. The lists of speeds and of
    // files behave differently: they drop their oldest entry to make room.
    EXPECT_EQ(full.withMark(5, 999), full);
    // A note of blanks removes the note; a long one is cut; editing keeps the file's place.
    m = m.withMark(2, 1).withNote(1, 10, QStringLiteral("  intro  "));
    EXPECT_EQ(m.marksOf(1)[0].note, QStringLiteral("intro"));
    EXPECT_EQ(m.withNote(1, 10, QStringLiteral("   ")).marksOf(1)[0].note, std::nullopt);
    EXPECT_EQ(m.withNote(1, 10, QString(250, QLatin1Char('x'))).marksOf(1)[0].note->size(), 200);
    // File 2 was marked after file 1, yet file 1 stays in front: editing a note does not count as
    // recent use.
    EXPECT_EQ(m.withNote(1, 10, QStringLiteral("x")).marks()[0].first, 1);
    // File 3 has no bookmark at second 10, and a note never creates one.
    EXPECT_EQ(m.withNote(3, 10, QStringLiteral("x")), m);
    // Removing the last bookmark of a file drops the file.
    EXPECT_TRUE(m.withoutMark(2, 1).marksOf(2).empty());
    EXPECT_EQ(m.withoutMark(2, 1).marks().size(), 1u);
    // The 1001st file drops the one that least recently received a new bookmark.
    FocusMemory many;
    for (int id = 1; id <= 1000; ++id) many = many.withMark(id, 0);
    // File 1 gets only a note and remains the oldest, while file 2 gets a new bookmark and moves
    // to the end. File 1001 then pushes out file 1, and the count stays at 1000.
    many = many.withNote(1, 0, QStringLiteral("edit")).withMark(2, 5).withMark(1001, 0);
    EXPECT_TRUE(many.marksOf(1).empty());
    EXPECT_FALSE(many.marksOf(2).empty());
    EXPECT_EQ(many.marks().size(), 1000u);
}

TEST(SpeechAids, AFlagIsOnOnlyAsTheLiteralTrue) {
    // The string "true" and the number 1 both read as off, a missing key is off without touching
    // the other flag, and a root that is no object turns both off.
    const struct { const char* json; SpeechAids want; } cases[] = {
        {R"({"skipSilence": true, "voiceBoost": true})", {true, true}},
        {R"({"skipSilence": "true", "voiceBoost": 1})", {false, false}},
        {R"({"voiceBoost": true})", {false, true}},
        {R"([true, true])", {false, false}},
    };
    // The root is wrapped as an array or an object according to what was parsed. Calling
    // `object()` on an array document would give an empty object, and the array case would no
    // longer be tested.
    for (const auto& c : cases)
        EXPECT_EQ(SpeechAids::fromJson(QJsonDocument::fromJson(c.json).isArray()
                                           ? QJsonValue(QJsonDocument::fromJson(c.json).array())
                                           : QJsonValue(QJsonDocument::fromJson(c.json).object())),
                  c.want)
            << c.json;
}

// ---------------------------------------------------------------------------------------------
// The controllers

TEST(FocusMemoryController, ChangesBuildOnEachOtherAndOnlyTheNewestIsWrittenLast) {
    test::app();
    Rig r;
    r.playbackStore->texts[QStringLiteral("kv:focus:v1")] = QStringLiteral(R"({"rates":{"course:a":1.5},"marks":{}})");
    FocusMemoryController& m = r.memory();
    // Issued together before the load ended: none may lose the stored rate or another's change.
    auto a = test::settle(m.addMark(7, 12'900ms));
    // QCoro tasks start when they are called, so all three changes are under way before any is
    // waited for. The note is addressed to second 12 because the 12.9 s bookmark above is stored
    // in whole seconds, cut rather than rounded.
    QCoro::Task<void> tb = m.addMark(7, 40s), tc = m.setNote(7, 12, QStringLiteral("key idea")), td = m.setRate("course:b", 2.0);
    auto b = test::settle(std::move(tb));
    auto c = test::settle(std::move(tc));
    auto d = test::settle(std::move(td));
    ASSERT_TRUE(a.done && b.done && c.done && d.done);
    ASSERT_FALSE(a.error || b.error || c.error || d.error);
    const FocusMemory stored = FocusMemory::parse(r.playbackStore->texts[QStringLiteral("kv:focus:v1")]);
    // What was written and what the provider shows must be the same memory, file and speed order
    // included.
    EXPECT_EQ(stored, r.c().read(focusMemoryProvider).value());
    EXPECT_EQ(stored.rateFor("course:a"), 1.5);
    EXPECT_EQ(stored.rateFor("course:b"), 2.0);
    EXPECT_EQ(stored.marksOf(7), (std::vector<Bookmark>{{12, QStringLiteral("key idea")}, {40, std::nullopt}}));
    // Later changes coalesced into one write of the newest memory: fewer writes than changes, and
    // the last write is the newest.
    EXPECT_LT(r.playbackStore->writes.size(), 4u);
    EXPECT_EQ(r.playbackStore->writes.back(), stored.toJson());
}

TEST(FocusMemoryController, AFailedWriteReachesTheCallerAndTheChangeStays) {
    test::app();
    Rig r;
    // The load must be over before the failure is armed, so that it meets the bookmark's write and
    // nothing earlier.
    ASSERT_TRUE(test::settle(r.memory().loaded()).done);
    r.playbackStore->failNext = true;
    auto s = test::settle(r.memory().addMark(3, 5s));
    EXPECT_TRUE(s.error);
    // The change is not rolled back: the memory is now ahead of the store, whose list of writes is
    // still empty.
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().marksOf(3).size(), 1u);
    EXPECT_TRUE(r.playbackStore->writes.empty());
}

TEST(FocusMemoryController, AStoreThatAnswersAtOnceStillLoads) {
    // The load then ends inside the provider's first build.
    class Instant final : public playback::PlaybackStore {
    public:
        // Returns without suspending, so whoever awaits it goes on in the same call and no event
        // loop turn lies between the start and the end of the load.
        QCoro::Task<std::optional<QString>> read(QString) override {
            co_return std::optional<QString>(QStringLiteral(R"({"rates":{"course:a":1.5}})"));
        }
        QCoro::Task<void> write(playback::PlaybackBatch) override { co_return; }
    };
    test::app();
    Rig r({state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(std::make_shared<Instant>()))});
    // Nothing is waited for here: the very first read must already show the stored speed.
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().rateFor("course:a"), 1.5);
}

TEST(SpeechAidsController, SavesAreChainedToTheNewest) {
    test::app();
    Rig r;
    auto& aids = r.c().notifier(speechAidsProvider);
    // All three saves are issued before the first is waited for. The middle one may be skipped,
    // but the third must be what ends up stored.
    QCoro::Task<void> t1 = aids.save({false, true}), t2 = aids.save({true, false}), t3 = aids.save({false, false});
    test::settle(std::move(t1));
    test::settle(std::move(t2));
    test::settle(std::move(t3));
    ASSERT_FALSE(r.settingsStore->writes.empty());
    EXPECT_LT(r.settingsStore->writes.size(), 3u);
    EXPECT_EQ(r.settingsStore->values[QStringLiteral("focusSpeech")], (SpeechAids{false, false}.toJson()));
}

// ---------------------------------------------------------------------------------------------
// The watchers

TEST(FocusWatchers, TheProgrammeSpeedFollowsTheCurrentEntryAndMusicResetsIt) {
    test::app();
    Rig r;
    r.playbackStore->texts[QStringLiteral("kv:focus:v1")] = QStringLiteral(R"({"rates":{"course:maths":1.5}})");
    // The subscription lives in `keep` until the test ends, so the watcher stays in use
    // throughout. Its bool is ignored; what counts is what it sends to the engine.
    auto keep = r.c().watch(focusSpeedProvider, [](const bool&) {});
    r.c().read(focusSpeedProvider);
    r.play({focus_entry("L1", 1, "course:maths")});
    ASSERT_TRUE(pt::wait_until([&] { return !r.engine().speeds.empty(); }));
    // Exactly one speed is expected: 1.5 is sent straight away, with no 1.0 sent before it.
    EXPECT_EQ(r.engine().speeds, std::vector<double>{1.5});
    r.play({pt::library_entry("Song", 50)});
    // A fixed pause rather than a wait for a condition, so that a surplus speed command would have
    // time to arrive and break the exact comparison.
    pt::settle(20);
    EXPECT_EQ(r.engine().speeds, (std::vector<double>{1.5, 1.0}));
    // Music after music leaves the user's speed alone.
    r.play({pt::library_entry("Other song", 51)});
    pt::settle(20);
    EXPECT_EQ(r.engine().speeds.size(), 2u);
    // A programme without a remembered speed plays at 1.0.
    r.play({focus_entry("P1", 2, "podcast:news")});
    // The 1.0 is sent explicitly although the engine already runs at 1.0, which makes it the third
    // command.
    ASSERT_TRUE(pt::wait_until([&] { return r.engine().speeds.size() == 3; }));
    EXPECT_EQ(r.engine().speeds.back(), 1.0);
}

TEST(FocusWatchers, SpeedShortcutsRememberAFocusEntrysSpeed) {
    test::app();
    Rig r;
    auto keep = r.c().watch(focusSpeedProvider, [](const bool&) {});
    r.c().read(focusSpeedProvider);
    // With the speed watcher running the hook must be set. This has to be an ASSERT, as the next
    // step calls it.
    ASSERT_TRUE(shell::rememberedRateHook(r.c()));
    test::settle(shell::rememberedRateHook(r.c())(QStringLiteral("course:maths"), 1.25));
    // One call does both: it stores the speed under the key and passes it to the engine, here even
    // with nothing playing.
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().rateFor("course:maths"), 1.25);
    EXPECT_EQ(r.engine().speeds.back(), 1.25);
}

TEST(FocusWatchers, SpeechAidsApplyToFocusEntriesOnly) {
    test::app();
    Rig r;
    r.settingsStore->values[QStringLiteral("focusSpeech")] = SpeechAids{false, true}.toJson();
    auto keep = r.c().watch(focusSpeechProvider, [](const bool&) {});
    r.c().read(focusSpeechProvider);
    r.play({focus_entry("L1", 1, "course:maths")});
    // The engine records the aids as a pair, skip silence first and voice boost second, so
    // `second` is the flag that was switched on in the settings.
    ASSERT_TRUE(pt::wait_until([&] { return !r.engine().speechAids.empty() && r.engine().speechAids.back().second; }));
    r.play({pt::library_entry("Song", 50)});
    // Only the engine is switched off for music. The setting itself stays on, which is why the
    // next focus entry gets the voice boost back.
    ASSERT_TRUE(pt::wait_until([&] { return !r.engine().speechAids.back().second; }));
    r.play({focus_entry("L2", 2, "course:maths")});
    ASSERT_TRUE(pt::wait_until([&] { return r.engine().speechAids.back() == std::make_pair(false, true); }));
    // Switching the aid off while a focus entry plays reaches the engine at once.
    test::settle(r.c().notifier(speechAidsProvider).save({false, false}));
    // No further wait: once the save has ended, the engine must already have the new flags.
    EXPECT_EQ(r.engine().speechAids.back(), std::make_pair(false, false));
}

// ---------------------------------------------------------------------------------------------
// Items in progress

TEST(FocusInProgress, AtMostFivePresentUnfinishedFocusItemsNewestFirst) {
    test::app();
    WatchState listened;
    // The newest comes first, and the result must keep this order.
    listened.recent = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int64_t id : {1, 3, 4, 5, 6, 7, 8, 9}) listened.positions[id] = 60s;  // 2 is finished
    const state::FutureProvider<WatchState> fixed([listened](state::Ref) -> QCoro::Task<WatchState> {
        WatchState copy = listened;
        co_return copy;
    });
    Rig r({state::overrideWith(listenStateProvider, fixed)});
    for (int64_t id : {1, 2, 4, 5, 6, 7, 8, 9}) r.focusApi->entries[id] = focus_item(id, "maths", api::FocusKind::course, id == 4);
    // 3 is no focus item (music), 4 is missing.
    auto sub = r.c().watch(focusInProgressProvider, [](const auto&) {});
    ASSERT_TRUE(pt::wait_until([&] { return r.c().read(focusInProgressProvider).hasValue(); }));
    std::vector<int64_t> ids;
    for (const auto& f : *r.c().read(focusInProgressProvider).value()) ids.push_back(f.item.id);
    // Going through the list: 1 is taken, 2 has no position, 3 is not known to the focus API, 4 is
    // missing, then 5, 6, 7 and 8 make five.
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 5, 6, 7, 8}));
    // 2 is never asked for, since the listening state alone rules it out. 3 and 4 have to be asked
    // for, because only the answer tells. 9 is not reached, as the asking stops with the fifth
    // hit.
    EXPECT_EQ(r.focusApi->asked, (std::vector<int64_t>{1, 3, 4, 5, 6, 7, 8}));
}

TEST(FocusQueue, AProgrammePlaysInOrderFromTheItemEvenWithShuffle) {
    test::app();
    Rig r;
    r.focusApi->programs[QStringLiteral("maths")] = {focus_item(1, "maths"), focus_item(2, "maths"), focus_item(3, "maths")};
    // Shuffle is switched on first, so the queue is already in that mode when the programme
    // starts.
    pt::run(r.q->queue().toggleShuffle());
    test::settle(playFocusItem(r.c(), focus_item(3, "maths")));
    const playback::QueueState& s = r.q->state();
    // The whole programme is queued although playback begins at its last lesson, so the earlier
    // ones remain within reach.
    ASSERT_EQ(s.order.size(), 3u);
    EXPECT_EQ(r.q->currentTitle(), QStringLiteral("Lesson 3"));
    EXPECT_EQ(s.current()->focusKey, QStringLiteral("course:maths"));
    EXPECT_EQ(s.current()->artist, QStringLiteral("maths"));
    EXPECT_FALSE(s.current()->isVideo);
    // An item its programme no longer lists plays alone.
    test::settle(playFocusItem(r.c(), focus_item(9, "maths")));
    // The programme lists only 1 to 3, so item 9 replaces the queue as its single entry instead of
    // failing.
    EXPECT_EQ(r.q->state().order.size(), 1u);
}

TEST(FocusQueue, ALibraryItemOpenedElsewherePlaysWithItsProgrammeWhenItIsAFocusItem) {
    test::app();
    Rig r;
    r.focusApi->programs[QStringLiteral("maths")] = {focus_item(1, "maths"), focus_item(2, "maths")};
    // Both seeds are needed: this entry tells that library item 2 belongs to focus, and the
    // programme above supplies its neighbours.
    r.focusApi->entries[2] = focus_item(2, "maths");
    auto keep = r.c().watch(focusSpeedProvider, [](const bool&) {});
    r.c().read(focusSpeedProvider);
    std::function<bool()> hidden = [] { return false; };
    test::settle(views::open_media(r.c(), focus_item(2, "maths").item, false, hidden));
    EXPECT_EQ(r.q->state().order.size(), 2u);
    EXPECT_EQ(r.q->currentTitle(), QStringLiteral("Lesson 2"));
    // A music track (no focus entry) plays alone as a track.
    api::LibraryItem song = pt::library_item(50, "Artist");
    test::settle(views::open_media(r.c(), song, false, hidden));
    EXPECT_EQ(r.q->state().order.size(), 1u);
    // Without a key the entry counts as music, so no remembered speed or speech aid applies to it.
    EXPECT_FALSE(r.q->state().current()->focusKey);
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(FocusRules, TimeLeftAtASpeed) {
    // What remains is divided by the speed: (30 − 0) / 2 and (40 − 10) / 2 both give 15 minutes. A
    // position past the end gives zero, never a negative time.
    EXPECT_EQ(leftAt(30min, 0ms, 2.0), 15min);
    EXPECT_EQ(leftAt(40min, 10min, 2.0), 15min);
    EXPECT_EQ(leftAt(10min, 11min, 1.0), 0ms);
    // Before a load the engine reports no speed: it counts as 1.
    EXPECT_EQ(leftAt(10min, 0ms, 0.0), 10min);
    EXPECT_EQ(leftAt(10min, 0ms, -1.0), 10min);
}

TEST(FocusRules, TextsInThreeLanguages) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    const auto& mg = l10n::lookup_l10n(l10n::Language::mg);
    api::FocusLibrary lib;
    // The courses are left unset and read as none, which has its own wording. The 5400 seconds are
    // 1.5 hours and show as "2 h", so the total is rounded to whole hours.
    lib.podcasts = 1;
    lib.audiobooks = 3;
    lib.totalDuration = 5400;
    EXPECT_EQ(summaryLine(en, lib), QStringLiteral("1 podcast · no courses · 3 audiobooks · 2 h"));
    EXPECT_EQ(summaryLine(fr, lib), QStringLiteral("1 podcast · aucun cours · 3 livres audio · 2 h"));
    EXPECT_EQ(summaryLine(mg, lib), QStringLiteral("podcast 1 · tsy misy lesona · boky azo henoina 3 · 2 ora"));
    // One second short of an hour the total is left out, though rounding would make it 1 h. The
    // test for a full hour therefore comes before the rounding.
    lib.totalDuration = 3599;
    EXPECT_EQ(summaryLine(en, lib).count(QStringLiteral(" h")), 0);
    // Durations are cut, not rounded: the 30 seconds vanish, and 59 min 59 s stays "59 min". Past
    // an hour the minutes always have two digits.
    EXPECT_EQ(shortDuration(3h + 30s, en), QStringLiteral("3 h 00"));
    EXPECT_EQ(shortDuration(59min + 59s, en), QStringLiteral("59 min"));
    EXPECT_EQ(shortDuration(65min, en), QStringLiteral("1 h 05"));
    // 90 minutes at 1.5 leave 60. The speed has a decimal comma even in English, and a whole speed
    // has no decimals: 2.0 shows as "2×".
    EXPECT_EQ(timeLeftText(en, leftAt(90min, 0ms, 1.5), 1.5), QStringLiteral("1 h 00 left at 1,5×"));
    EXPECT_EQ(timeLeftText(fr, 15min, 2.0), QStringLiteral("reste 15 min à 2×"));
    EXPECT_EQ(itemsCount(en, api::FocusKind::course, 1), QStringLiteral("1 lesson"));
    EXPECT_EQ(itemsCount(fr, api::FocusKind::audiobook, 4), QStringLiteral("4 parties"));
    EXPECT_EQ(itemsCount(mg, api::FocusKind::podcast, 7), QStringLiteral("tapany 7"));
    // The name is put in lower case, so spellings that differ only in case share one remembered
    // speed.
    EXPECT_EQ(focusKeyOf(api::FocusKind::audiobook, QStringLiteral("Le Petit Prince")), QStringLiteral("audiobook:le petit prince"));
}

TEST(FocusRules, BookmarksTextAndItsFileName) {
    const std::vector<Bookmark> marks{{5, std::nullopt}, {65, QStringLiteral("key idea")}, {3700, std::nullopt}};
    const QString text = bookmarksText(
        [](int64_t s) -> std::optional<QString> { return s >= 60 ? std::optional<QString>(QStringLiteral("Chapter 2")) : std::nullopt; },
        [](int64_t s) { return QStringLiteral("c%1").arg(s); }, marks, QStringLiteral("/m/a.mp3"), QStringLiteral("Lesson"));
    // Second 5 lies before the first chapter and has no note, so its line is the time alone. 65
    // has all three parts, and 3700 has a chapter but no note. A part that is absent leaves no
    // separator behind.
    EXPECT_EQ(text, QStringLiteral("Lesson\n/m/a.mp3\n\nc5\nc65 · Chapter 2 · key idea\nc3700 · Chapter 2\n"));
    // Each of the nine characters becomes one underscore. A slash left in the title would
    // otherwise be taken for a folder.
    EXPECT_EQ(bookmarksFileName(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("Signets")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j - Signets.txt"));
    EXPECT_EQ(withTxt(QStringLiteral("/tmp/notes")), QStringLiteral("/tmp/notes.txt"));
    // The ending is compared without regard to case, so no second ".txt" is added.
    EXPECT_EQ(withTxt(QStringLiteral("/tmp/NOTES.TXT")), QStringLiteral("/tmp/NOTES.TXT"));
}

TEST(FocusTranscript, LooksBesideTheFileWithinItsName) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Audio.books"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An ASSERT inside this lambda leaves only the lambda, not the test. The file is closed when
    // `f` goes out of scope, so its bytes are on hand for the read that follows.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A dot in a folder name is no extension: "Audio.books/lesson" looks for "lesson.txt".
    put(dir.filePath(QStringLiteral("Audio.txt")), "wrong file");
    EXPECT_EQ(transcriptBase(folder + QStringLiteral("/lesson")), folder + QStringLiteral("/lesson"));
    // No "lesson.txt" exists yet, so the only text around is the decoy "Audio.txt", which must not
    // be picked up.
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/lesson")), std::nullopt);
    put(folder + QStringLiteral("/lesson.txt"), "  right file \n");
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/lesson")), QStringLiteral("right file"));
    // A dot that opens the file name does not start an extension, so nothing is cut off.
    EXPECT_EQ(transcriptBase(QStringLiteral("/m/.hidden")), QStringLiteral("/m/.hidden"));
    // .txt first; a blank .txt falls through to the .vtt.
    put(folder + QStringLiteral("/talk.mp3"), "");
    // Covers CRLF line ends, a cue number, a timing line and a voice tag; only the spoken word may
    // remain.
    put(folder + QStringLiteral("/talk.vtt"), "WEBVTT\r\n\r\n1\r\n00:00:00.000 --> 00:00:02.000\r\n<v Roger>Hello</v>\r\n");
    put(folder + QStringLiteral("/talk.txt"), " \n ");
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/talk.mp3")), QStringLiteral("Hello"));
    put(folder + QStringLiteral("/talk.txt"), "Plain text");
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/talk.mp3")), QStringLiteral("Plain text"));
    // At most 262,144 bytes; malformed UTF-8 is replaced, not refused.
    put(folder + QStringLiteral("/big.txt"), QByteArray(262145, 'a'));
    // One byte over the limit refuses the whole file rather than cutting it; exactly 262,144 is
    // still read. "big.mp3" itself does not exist: the transcript is found by name alone.
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/big.mp3")), std::nullopt);
    put(folder + QStringLiteral("/big.txt"), QByteArray(262144, 'a'));
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/big.mp3"))->size(), 262144);
    put(folder + QStringLiteral("/bad.txt"), "caf\xC3 ok");
    // The byte C3 opens a two-byte character, but a space follows. Only that byte is replaced, and
    // the space and the rest survive.
    EXPECT_EQ(loadSidecarTranscript(folder + QStringLiteral("/bad.mp3")), QStringLiteral("caf\uFFFD ok"));
    // The header, the note, the cue number and a timing without hours all go, as do nested tags,
    // while the line break between spoken lines stays.
    EXPECT_EQ(vttText(QStringLiteral("WEBVTT\nNOTE x\n\n12\n00:01.000 --> 00:02.000\n<c.a><b>Two</b></c> words\nlast")),
              QStringLiteral("Two words\nlast"));
}

// What stands beside a book under a transcript's name and is no regular file (a FIFO, a link) is
// skipped at once; the asynchronous load answers on the caller's thread, and the export's write
// goes off it too.
TEST(FocusTranscript, OnlyRegularFilesAreReadAndNoneOnTheCallersThread) {
    test::app();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("book"));
    // Opening a FIFO for reading normally blocks until a writer opens it, so a loader that simply
    // opened the ".txt" would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral(".txt")).constData(), 0600), 0);
    {
        QFile outside(dir.filePath(QStringLiteral("outside.txt")));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("not beside the book");
    }
    // The link takes the second name the loader tries. With both candidates unusable the answer
    // must be none, not the text from outside.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.txt")), base + QStringLiteral(".vtt")));
    // Should the read wait on the FIFO, a writer lets it go on after 3 s, late.
    const QByteArray fifo = QFile::encodeName(base + QStringLiteral(".txt"));
    std::thread writer([fifo] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // With `O_NONBLOCK`, opening for writing fails at once if nobody is reading, so this
        // thread ends in either case.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    QElapsedTimer held;
    held.start();
    EXPECT_EQ(loadSidecarTranscript(base + QStringLiteral(".mp3")), std::nullopt);
    // The limit lies well under the writer's 3 s, which separates a read that waited from one that
    // skipped the FIFO.
    EXPECT_LT(held.elapsed(), 1000);
    // Must run before `writer` is destroyed, since destroying a joinable thread ends the process.
    // For the same reason only EXPECT is used after the thread starts: a failed ASSERT would
    // return early.
    writer.join();

    // The link has to go first, or opening the same name for writing would follow it and overwrite
    // "outside.txt".
    QFile::remove(base + QStringLiteral(".vtt"));
    {
        QFile vtt(base + QStringLiteral(".vtt"));
        ASSERT_TRUE(vtt.open(QIODevice::WriteOnly));
        vtt.write("WEBVTT\n\nHello");
    }
    // The FIFO still stands under ".txt", so the asynchronous load must skip it as well to reach
    // the ".vtt".
    auto loaded = test::settle(loadSidecarTranscriptAsync(base + QStringLiteral(".mp3")));
    // Two levels of optional: the outer tells that the task ended with a result, the inner whether
    // a transcript was found.
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, std::optional<QString>(QStringLiteral("Hello")));
    auto written = test::settle(writeTextFileAsync(dir.filePath(QStringLiteral("marks.txt")), QStringLiteral("1:05 · idea\n")));
    ASSERT_TRUE(written.value);
    EXPECT_TRUE(*written.value);
    QFile marks(dir.filePath(QStringLiteral("marks.txt")));
    ASSERT_TRUE(marks.open(QIODevice::ReadOnly));
    // Read back from the disk as UTF-8, so the "·" also checks the encoding of the export.
    EXPECT_EQ(QString::fromUtf8(marks.readAll()), QStringLiteral("1:05 · idea\n"));
}
