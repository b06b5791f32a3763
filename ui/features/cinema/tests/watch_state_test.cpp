// The watched state, the seen marks, the next episode and the queue hand-over, on plain values.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "kestova/cinema/cinema_data.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::cinema;
using std::chrono::seconds;

namespace {

// Position and duration are in seconds, but the time of play is in milliseconds since the epoch,
// the same unit as the time in a SeenMark, so the two can be compared.
playback::PlayEntry play(int64_t id, int64_t position, double duration, int64_t atMs, QString kind = "video") {
    playback::PlayEntry e;
    e.id = id;
    e.title = QStringLiteral("v%1").arg(id);
    e.kind = kind;
    e.at = QDateTime::fromMSecsSinceEpoch(atMs);
    e.position = position;
    e.duration = duration;
    return e;
}

// Runs the asynchronous computation to its end and returns a plain value. The saved map stands in
// for the stored resume positions, in seconds by id.
WatchState compute(std::vector<playback::PlayEntry> history, std::vector<SeenMark> marks = {},
                   std::map<int64_t, int64_t> saved = {}, QString kind = "video") {
    auto s = ui::testing::settle(compute_watch_state(
        std::move(history), kind, std::move(marks),
        [saved](int64_t id) -> QCoro::Task<std::optional<seconds>> {
            // An id without a saved position gives nullopt and not 0, so "no position" stays
            // distinct from the very start.
            auto it = saved.find(id);
            if (it == saved.end()) co_return std::nullopt;
            co_return seconds(it->second);
        }));
    // A run that ends without a value becomes an empty state, so the expectations on its contents
    // fail instead of the test reading an absent value.
    return s.value ? *s.value : WatchState{};
}

// Unlike the other fields, the length has a default of 2700 s; passing nullopt gives the unknown
// length that the progress test needs.
api::CinemaItem episode(int64_t id, std::optional<uint32_t> season, std::optional<uint32_t> number, bool missing = false,
                        std::optional<double> duration = 2700) {
    api::CinemaItem c;
    c.item.id = id;
    c.item.title = "Episode file " + std::to_string(id);
    c.item.path = "/v/" + std::to_string(id) + ".mkv";
    c.item.video = true;
    c.item.missing = missing;
    c.item.duration = duration;
    c.kind = api::CinemaKind::episode;
    c.series = "Blue Coast";
    c.season = season;
    c.episode = number;
    return c;
}

}  // namespace

TEST(WatchState, FinishedPlaysResumePositionsAndOnlyTheNewestPlayOfAnId) {
    // newest first: 1 finished within 5 s of the end, 2 at exactly 95 %, 3 short of it, then an
    // older play of 3 that had finished (ignored) and an audio play (another kind).
    const WatchState s = compute({play(1, 3596, 3600, 5000), play(2, 3420, 3600, 4000), play(3, 3400, 3600, 3000),
                                  play(3, 3600, 3600, 2000), play(4, 10, 100, 1000, "audio")},
                                 {}, {{3, 3400}, {2, 3420}});
    EXPECT_EQ(s.seen, (std::set<int64_t>{1, 2}));
    // Newest play first, with each id once: the second play of 3 adds nothing, and the audio play
    // is filtered out by kind.
    EXPECT_EQ(s.recent, (std::vector<int64_t>{1, 2, 3}));
    // Saved positions are read in seconds and kept in milliseconds: 3400 becomes 3400000.
    EXPECT_EQ(s.resumeOf(3), std::chrono::milliseconds(3400000));
    EXPECT_FALSE(s.resumeOf(2)) << "a finished play has no resume position";
    // an unknown duration is never finished
    EXPECT_TRUE(compute({play(5, 100, 0, 1)}).seen.empty());
}

TEST(WatchState, MarksWinOnlyWhenNotOlderThanTheLastPlay) {
    const std::vector<playback::PlayEntry> history{play(1, 60, 3600, 1000), play(2, 60, 3600, 1000),
                                                   play(3, 3600, 3600, 1000)};
    // Each play is at time 1000, so the mark times 999, 1000 and 2000 fall before, at and after
    // it.
    const std::map<int64_t, int64_t> saved{{1, 60}, {2, 60}};
    const WatchState s = compute(history,
                                 {{1, true, 999},    // before the last play: ignored
                                  {2, true, 1000},   // at it: wins, the position goes
                                  {3, false, 2000},  // not watched: the seen state goes
                                  {9, true, 5}},     // never played: seen
                                 saved);
    // With its mark ignored, the play itself decides: 60 of 3600 s is unfinished, so the video is
    // unseen and keeps its position.
    EXPECT_FALSE(s.isSeen(1));
    EXPECT_TRUE(s.resumeOf(1));
    EXPECT_TRUE(s.isSeen(2));
    EXPECT_FALSE(s.resumeOf(2));
    // This play ran to its end and would count as seen; the newer mark overrides that.
    EXPECT_FALSE(s.isSeen(3));
    EXPECT_TRUE(s.isSeen(9));
    const WatchState kept = compute({play(4, 60, 3600, 1000)}, {{4, false, 2000}}, {{4, 60}});
    EXPECT_TRUE(kept.resumeOf(4)) << "a not-watched mark leaves the position alone";
}

TEST(SeenMarks, KeepTheirInsertionOrderThroughTheStoredFormAndEvictTheOldest) {
    std::vector<SeenMark> marks;
    std::vector<int64_t> ids;
    // One id more than the limit, so exactly one mark, that of id 1, has to be evicted.
    for (int64_t i = 1; i <= 5001; ++i) ids.push_back(i);
    marks = with_marks(marks, ids, true, 10);
    ASSERT_EQ(marks.size(), kSeenMarksLimit);
    EXPECT_EQ(marks.front().id, 2) << "the oldest inserted goes first";
    // marking an old id again moves it to the end: it is evicted last
    marks = with_marks(marks, {2}, false, 20);
    // Moving id 2 to the end replaced its mark and kept the size at the limit, leaving 3 at the
    // front. This new id goes one over, which evicts 3 and puts 4 first.
    marks = with_marks(marks, {9001}, true, 30);
    EXPECT_EQ(marks.front().id, 4);
    // The moved mark carries its new state and time, so marking again updates the entry and
    // doesn't leave a second one.
    EXPECT_EQ(marks[marks.size() - 2], (SeenMark{2, false, 20}));

    // The stored text survives a round trip through sorted JSON keys with its order: the settings
    // store writes objects back sorted, an array keeps its order.
    const QJsonValue stored = seen_marks_to_json(marks);
    const QJsonDocument again = QJsonDocument::fromJson(QJsonDocument(stored.toArray()).toJson());
    EXPECT_EQ(seen_marks_from_json(again.array()), marks);
}

TEST(SeenMarks, ReadsTheObjectFormByMarkTimeAndSkipsMalformedMembers) {
    QJsonObject object;
    // In the object form the key is the id and the value is the pair of state and time. The key
    // order says nothing about age, because QJsonObject sorts keys as text and puts "12" before
    // "7". Ordering by time puts 7 at 100 before 12 at 300.
    object["12"] = QJsonArray{true, 300};
    object["7"] = QJsonArray{false, 100};
    object["x"] = QJsonArray{true, 1};             // not an id
    object["8"] = QJsonArray{true};                // one element
    object["9"] = QJsonArray{1, 5};                // not a boolean
    object["10"] = QJsonArray{true, 2.5};          // not an integer
    object["11"] = QJsonArray{true, 200, 4};       // three elements
    EXPECT_EQ(seen_marks_from_json(object), (std::vector<SeenMark>{{7, false, 100}, {12, true, 300}}));
    // In the array form each member holds id, state and time, and the order of the array is kept.
    // An id given as text is skipped, and one bad member doesn't discard the others.
    QJsonArray array{QJsonArray{5, true, 1}, QJsonArray{"5", true, 2}, QJsonValue("junk"), QJsonArray{6, false, 3}};
    EXPECT_EQ(seen_marks_from_json(array), (std::vector<SeenMark>{{5, true, 1}, {6, false, 3}}));
    // A value that is neither an object nor an array, null included, reads as no marks and not as
    // an error.
    EXPECT_TRUE(seen_marks_from_json(QJsonValue("text")).empty());
    EXPECT_TRUE(seen_marks_from_json(QJsonValue()).empty());
}

TEST(Progress, SeenIsFullUnknownLengthIsNothingElseResumeOverLength) {
    WatchState s;
    s.seen = {1};
    s.positions = {{2, std::chrono::milliseconds(900000)}, {3, std::chrono::milliseconds(60000)}};
    // Being seen is checked before the length, so a video of unknown length still shows as full.
    EXPECT_EQ(progressOf(episode(1, 1, 1, false, std::nullopt), s), 1.0);
    // 900000 ms is 900 s, a third of 2700 s; the position must be brought to the length's unit
    // before dividing.
    EXPECT_DOUBLE_EQ(progressOf(episode(2, 1, 2, false, 2700), s), 1.0 / 3.0);
    // There is a position of 60 s here but no length to divide by, so the result is 0.
    EXPECT_EQ(progressOf(episode(3, 1, 3, false, std::nullopt), s), 0.0);
    EXPECT_EQ(progressOf(episode(4, 1, 4), s), 0.0);
}

TEST(NextEpisode, FollowsTheLastPlayedEpisode) {
    api::SeriesDetail d;
    // Episode 3 is missing, so the answers below have to step over it, and episode 4 opens the
    // second season.
    d.episodes = {episode(1, 1, 1), episode(2, 1, 2), episode(3, 1, 3, true), episode(4, 2, 1)};
    struct Case {
        const char* what;
        WatchState state;
        int64_t id;
        bool resumes;
    };
    // Each state lists positions, seen ids and recent ids, newest first. After 2 is seen the
    // search skips the missing 3 and crosses into season 2 to reach 4. When 4 is seen nothing
    // follows, so the first unseen present episode is taken. The missing 3 is not in the seen set
    // of the last case, yet that case counts as all seen.
    const std::vector<Case> cases{
        {"nothing played: the first unseen", {{}, {}, {}}, 1, false},
        {"last played has a position", {{{2, std::chrono::milliseconds(5000)}}, {}, {2, 1}}, 2, true},
        {"last played seen: the next present one", {{}, {1, 2}, {2}}, 4, false},
        {"last played not seen", {{}, {}, {2}}, 2, false},
        {"last of the series seen: the first unseen", {{}, {1, 4}, {4}}, 2, false},
        {"all seen: the first", {{}, {1, 2, 4}, {4}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = nextEpisode(d, c.state);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->episode.item.id, c.id);
        // A resume time is given only where a position is stored. The unseen last-played episode
        // without one is offered from its start.
        EXPECT_EQ(n->resumeAt.has_value(), c.resumes);
    }
    api::SeriesDetail gone;
    gone.episodes = {episode(1, 1, 1, true), episode(2, 1, 2, true)};
    // With no present episode there is nothing to play, so the result is empty and not a missing
    // file.
    EXPECT_FALSE(nextEpisode(gone, {}));
}

TEST(VideoQueue, KeepsTheStartEvenMissingAndDropsTheOtherMissing) {
    std::vector<api::CinemaItem> items{episode(1, 1, 1, true), episode(2, 1, 2), episode(3, 1, 3, true),
                                       episode(4, 1, 4, true), episode(5, 1, 5)};
    // The start is an index into the items: 2 means the episode with id 3. Dropping the missing 1
    // and 4 leaves 2, 3 and 5, so the returned start moves to 1 and still points at the same
    // episode.
    auto [entries, start] = video_queue(items, 2, [](const api::CinemaItem& c) {
        return QStringLiteral("E%1").arg(*c.episode);
    });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(entries[1].libraryId, 3);
    EXPECT_EQ(entries[1].title, "E3");
    EXPECT_EQ(entries[1].album, QString("Blue Coast")) << "the series name is what the audio memory reads";
    EXPECT_TRUE(entries[1].isVideo);

    api::CinemaItem film;
    film.item.id = 9;
    film.item.title = "Night Harbour";
    film.item.thumbnail = "/t.jpg";
    film.kind = api::CinemaKind::film;
    film.year = 1998;
    film.poster = "/p.png";
    // A film keeps its own title whatever is passed in. Its year goes where the artist would be,
    // it has no album, and the poster is chosen over the thumbnail.
    const playback::QueueEntry e = videoEntry(film, QStringLiteral("ignored for films"));
    EXPECT_EQ(e.title, "Night Harbour");
    EXPECT_EQ(e.artist, QString("1998"));
    EXPECT_FALSE(e.album);
    EXPECT_EQ(e.cover, QString("/p.png"));
}

// A build that waits for another provider's first value ends when the container goes first.
TEST(SettledValue, AWaitEndsWhenTheContainerGoes) {
    // The gate keeps the first provider from finishing until the test opens it. Sharing it lets
    // the waiting coroutine and the test both hold it.
    auto gate = std::make_shared<library::Gate>();
    const state::FutureProvider<int> slow = state::FutureProvider<int>([gate](state::Ref) -> QCoro::Task<int> {
        library::Gate::Awaiter wait{gate};
        co_await wait;
        co_return 7;
    }).named("slow");
    // Held by shared pointer because the build writes to it after the container that started it is
    // gone. An empty value means the wait has not ended in either way.
    auto ended = std::make_shared<std::optional<std::string>>();
    const state::FutureProvider<int> waiting = state::FutureProvider<int>([slow, ended](state::Ref ref) -> QCoro::Task<int> {
        try {
            const int v = co_await settled_value(ref, slow);
            *ended = std::to_string(v);
            co_return v;
        } catch (const state::StateError& e) {
            *ended = e.what();
            // The error is recorded for the test and then passed on, so the provider's build still
            // ends as failed and not with a value.
            throw;
        }
    }).named("waiting");

    // Held by pointer so that the container can be destroyed while the build is still waiting. The
    // read before the reset is what starts that build.
    auto c = std::make_unique<state::Container>();
    c->read(waiting);
    c.reset();
    // The limit of 5 s turns a wait that never ends into a failed check and not a hanging test.
    ASSERT_TRUE(ui::testing::spin_until([&] { return ended->has_value(); }, seconds(5)));
    EXPECT_EQ(**ended, "rebuilt while waiting");
    gate->open();  // the other build ends too
    // The opened gate may resume its waiter through the event loop, so a few rounds let that
    // coroutine finish before the test returns.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
