/*
 * Checks the client's rules on plain values, without a core or an event loop: choosing a format
 * offer, folding download events into a mirror, the flags derived from a task, torrent figures and
 * small number conversions. The helpers build records and events with just the fields a test cares
 * about, and the rest keep their defaults. The download tests pass such events with a time through
 * fold, which applies them one after another, and then look tasks up in the resulting mirror.
 * Times are arguments, so no test depends on the real clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "kestova/core_client/client_rules.hpp"

namespace {

namespace api = kestova::api;
using namespace kestova::ui;

api::FormatOffer offer(std::string label, std::string ext = "mp4", std::optional<std::string> badge = {}) {
    api::FormatOffer o;
    o.label = std::move(label);
    o.extension = std::move(ext);
    o.badge = std::move(badge);
    return o;
}

// The expected value is an index into the offers, and a configured height of 0 means none is set.
// The rows pin the order of the rules: the tallest offer within the configured height, then the
// badged one, then the tallest up to 1080, then the first. With 720 configured, plain has 360p and
// 720p within the limit, so index 3 wins.
TEST(OfferChoice, DefaultVideoOffer) {
    const std::vector<api::FormatOffer> plain = {offer("360p"), offer("2160p"), offer("1080p"), offer("720p")};
    const std::vector<api::FormatOffer> badged = {offer("2160p"), offer("480p", "mp4", "Recommended"), offer("1080p")};
    const std::vector<api::FormatOffer> tall = {offer("1440p"), offer("2160p")};
    const std::vector<api::FormatOffer> unlabeled = {offer("Best"), offer("Original")};
    struct Case {
        const char* what;
        // Points at one of the named vectors of this test, which have to outlive the table.
        const std::vector<api::FormatOffer>* offers;
        uint32_t configured;
        std::optional<std::size_t> expected;
    };
    const std::vector<api::FormatOffer> none;
    // "Original file" has no digits and so height 0. Compared as a plain number it would fit under
    // 1080 and win with index 2; the rule expects the first offer instead.
    const std::vector<api::FormatOffer> tallAndOriginal = {offer("2160p"), offer("1440p"), offer("Original file")};
    const std::vector<api::FormatOffer> originalFirst = {offer("Original file"), offer("480p"), offer("360p")};
    const Case cases[] = {
        {"highest up to 1080", &plain, 0, 2},
        {"recommended wins", &badged, 0, 1},
        {"configured height caps", &plain, 720, 3},
        {"configured height beats the badge", &badged, 1080, 2},
        {"nothing fits the configured height: default choice", &tall, 480, 0},
        {"all above 1080: first", &tall, 0, 0},
        {"labels without digits count as height 0", &unlabeled, 0, 0},
        {"no offers", &none, 0, std::nullopt},
        {"unbadged, a label without height is not up to 1080", &tallAndOriginal, 0, 0},
        {"a label without height is no candidate under the configured height", &originalFirst, 720, 1},
        {"nor under 1080", &originalFirst, 0, 1},
    };
    // The row's text is printed on failure, and EXPECT lets the remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(default_video_offer(*c.offers, c.configured), c.expected) << c.what;
}

// The wanted format is an extension with an optional bitrate after a dash, and both parts have to
// match. "mp3-256" finds two mp3 offers but neither has 256 in its label, so the answer is nullopt
// and not the nearest bitrate.
TEST(OfferChoice, AudioDefaultMatching) {
    const std::vector<api::FormatOffer> offers = {offer("MP3 · 128 kbps", "mp3"), offer("MP3 · 320 kbps", "mp3"),
                                                  offer("M4A", "m4a"), offer("FLAC", "flac")};
    EXPECT_EQ(match_audio_offer(offers, "mp3-320"), 1u);
    EXPECT_EQ(match_audio_offer(offers, "mp3-128"), 0u);
    EXPECT_EQ(match_audio_offer(offers, "mp3-256"), std::nullopt);
    EXPECT_EQ(match_audio_offer(offers, "flac"), 3u);
    EXPECT_EQ(match_audio_offer(offers, "opus"), std::nullopt);
}

// A total left out stays absent, which the mirror treats as "the record does not know" and not as
// a size of 0.
api::TaskInfo task(std::string id, std::string state, uint64_t done = 0, std::optional<uint64_t> total = {},
                   int64_t position = 0) {
    api::TaskInfo t;
    t.id = std::move(id);
    t.state = std::move(state);
    t.downloadedBytes = done;
    t.totalBytes = total;
    t.position = position;
    return t;
}

// Common start of the event helpers. The id field also carries the tool's name in tool progress
// events.
api::GetEvent of(api::GetEventKind kind, std::string id = {}) {
    api::GetEvent e;
    e.kind = kind;
    e.taskId = std::move(id);
    return e;
}

api::GetEvent task_event(api::TaskInfo t) {
    // The id is copied before t is moved into the event; after the move it could no longer be
    // relied on.
    api::GetEvent e = of(api::GetEventKind::task, t.id);
    e.task = std::move(t);
    return e;
}

// total and eta may be absent. An absent total leaves the mirror's earlier one in place, whereas
// an absent eta clears the time left.
api::GetEvent progress(std::string id, uint64_t done, std::optional<uint64_t> total, double rate,
                       std::optional<uint64_t> eta) {
    api::GetEvent e = of(api::GetEventKind::progress, std::move(id));
    e.downloaded = done;
    e.total = total;
    e.bytesPerSec = rate;
    e.etaSecs = eta;
    return e;
}

// Folds events in order; an event that changes nothing leaves the mirror as it was.
DownloadsMirror fold(DownloadsMirror m, const std::vector<std::pair<api::GetEvent, int64_t>>& events) {
    // apply does not change the mirror it is called on: it returns a new one, or nothing when the
    // event has no effect. The second member of each pair is the time of the event in
    // milliseconds.
    for (const auto& [e, at] : events)
        if (auto next = m.apply(e, at)) m = std::move(*next);
    return m;
}

TEST(DownloadsFold, ProgressAndRetriesOnlyForKnownTasks) {
    DownloadsMirror m;
    // Progress alone never creates a task, since an event that carries only figures has no record
    // to build one from.
    EXPECT_FALSE(m.apply(progress("ghost", 5, 10, 1, 1), 0));
    api::GetEvent retry = of(api::GetEventKind::retrying, "t");
    retry.retryInSecs = 30;
    retry.offline = true;
    EXPECT_FALSE(m.apply(retry, 0)) << "a retry of an unknown task adds nothing";

    m = fold(m, {{task_event(task("t", "waiting")), 0}, {retry, 1000}});
    const DownloadTask* t = m.find("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->retryInSecs, 30);
    // This is the time the retry event came, not the time the retry is due: the event came at 1000
    // and the 30 seconds are kept apart in retryInSecs, so a countdown needs both.
    EXPECT_EQ(t->retryAtMs, 1000);
    EXPECT_TRUE(t->offline);
    EXPECT_FALSE(t->queued()) << "a waiting task with a retry pending is active";

    // A progress event ends the countdown and the offline mark; the total it lacks stays.
    m = fold(m, {{progress("t", 50, 100, 2048, 3), 2000}, {progress("t", 60, std::nullopt, 2048, std::nullopt), 3000}});
    // Looked up again because the earlier pointer came from the mirror value that the assignment
    // has just replaced.
    t = m.find("t");
    EXPECT_EQ(t->retryInSecs, std::nullopt);
    EXPECT_FALSE(t->offline);
    // With the retry gone the state is still "waiting", so the same task counts as queued again.
    EXPECT_TRUE(t->queued());
    EXPECT_EQ(t->downloaded, 60);
    EXPECT_EQ(t->total, 100);
    EXPECT_EQ(t->etaSecs, std::nullopt);
}

// A task record and the progress events both report figures, and the record may be older. While
// the state is the same the larger count wins, 700 over 400, and a total missing from the record
// does not erase the known 1000.
TEST(DownloadsFold, TaskRecordsKeepLiveFiguresTheyLack) {
    DownloadsMirror m = fold({}, {{task_event(task("t", "downloading", 0)), 0}, {progress("t", 700, 1000, 512, 9), 0},
                                  // Same state, smaller stored count, no total: the live figures stay.
                                  {task_event(task("t", "downloading", 400)), 0}});
    const DownloadTask* t = m.find("t");
    EXPECT_EQ(t->downloaded, 700);
    EXPECT_EQ(t->total, 1000);
    EXPECT_EQ(t->bytesPerSec, 512);
    EXPECT_EQ(t->etaSecs, 9);

    // A new state: the record's count counts, rate and time left go.
    m = fold(m, {{task_event(task("t", "processing", 650)), 0}});
    t = m.find("t");
    // 650 is less than the live 700 but is taken all the same, because the record brings a new
    // state. Only the total survives, since the record has none of its own.
    EXPECT_EQ(t->downloaded, 650);
    EXPECT_EQ(t->total, 1000);
    EXPECT_EQ(t->bytesPerSec, 0);
    EXPECT_EQ(t->etaSecs, std::nullopt);
    EXPECT_EQ(t->info.state, "processing");
}

// Covers both ways out of the mirror: "a" leaves by a record with the state canceled, "c" by a
// removed event. The canceled record of the unknown "ghost" must not add a task, so only "b" is
// left.
TEST(DownloadsFold, CanceledAndRemovedTasksLeaveTheMirror) {
    DownloadsMirror m = fold({}, {{task_event(task("a", "queued", 0, {}, 2)), 0},
                                  {task_event(task("b", "queued", 0, {}, 1)), 0},
                                  {task_event(task("c", "queued", 0, {}, 3)), 0},
                                  {task_event(task("a", "canceled")), 0},
                                  {of(api::GetEventKind::removed, "c"), 0},
                                  {task_event(task("ghost", "canceled")), 0}});
    ASSERT_EQ(m.ordered().size(), 1u);
    EXPECT_EQ(m.ordered()[0]->id(), "b");
}

// A completed or canceled task has no later state: a record that still shows it open (the start
// call's reply, a state the core sent late, a list read before the end) never brings it back,
// neither while the mirror holds it completed nor once only the history tells its end. A failed
// task may be retried.
TEST(DownloadsFold, AFinishedTaskNeverComesBackAsRunning) {
    // Builds a history event. The task is named inside the history entry and not in the event's
    // own id, and that inner id is what later blocks stale records. The entry's id is just the
    // length of the task id, which is enough because each mirror here gets one entry.
    auto history = [](std::string taskId, bool completed, bool canceled) {
        api::GetEvent e = of(api::GetEventKind::history);
        e.history = api::HistoryInfo{};
        e.history->id = static_cast<int64_t>(taskId.size());
        e.history->taskId = std::move(taskId);
        e.history->completed = completed;
        e.history->canceled = canceled;
        return e;
    };
    // Holds the completed task together with its history entry. The checks below start from this
    // same value.
    const DownloadsMirror done = fold({}, {{task_event(task("t", "downloading", 0, 1000)), 0},
                                           {progress("t", 1000, 1000, 4096, 0), 0},
                                           {task_event(task("t", "completed", 1000, 1000)), 0},
                                           {history("t", true, false), 0}});
    const auto stale = {task("t", "processing", 1000, 1000), task("t", "downloading", 1000, 1000), task("t", "queued")};
    for (const api::TaskInfo& record : stale) {
        // fold takes its mirror by value, so done is unchanged and each stale record meets the
        // same start.
        const DownloadsMirror after = fold(done, {{task_event(record), 0}});
        ASSERT_TRUE(after.find("t")) << record.state;
        EXPECT_EQ(after.find("t")->info.state, "completed") << record.state;
        EXPECT_FALSE(after.find("t")->running()) << record.state;
    }
    // The task left the mirror (a list read after its end no longer holds it): its history entry
    // keeps it out, from an event as from a list read before the end.
    const DownloadsMirror listedAfter = done.withListed({}, *done.history, done);
    // "t" was in the mirror when the read began and is not in the list, so it goes. From here on
    // only the history entry knows that it ended.
    ASSERT_FALSE(listedAfter.find("t"));
    for (const api::TaskInfo& record : stale) {
        // The next two checks send the same stale record by the two ways a task can enter, an
        // event and a list read; both have to consult the history.
        EXPECT_FALSE(fold(listedAfter, {{task_event(record), 0}}).find("t")) << record.state;
        EXPECT_FALSE(listedAfter.withListed({record}, *done.history, listedAfter).find("t")) << record.state;
    }
    // Canceled: the same, from its history entry.
    const DownloadsMirror canceled = fold({}, {{task_event(task("c", "downloading")), 0},
                                               {task_event(task("c", "canceled")), 0},
                                               {history("c", false, true), 0}});
    // The mirror no longer holds "c" at this point, so it is the canceled flag in the history that
    // refuses the queued record.
    EXPECT_FALSE(fold(canceled, {{task_event(task("c", "queued")), 0}}).find("c"));
    // A failed task goes back to the queue when retried.
    const DownloadsMirror failed = fold({}, {{task_event(task("f", "failed")), 0}, {history("f", false, false), 0},
                                             {task_event(task("f", "queued")), 0}});
    // The failed task's history entry has both completed and canceled false. A rule that looked
    // only for the presence of an entry would block the retry.
    ASSERT_TRUE(failed.find("f"));
    EXPECT_EQ(failed.find("f")->info.state, "queued");
    // The completed record itself still lands.
    EXPECT_EQ(fold(done, {{task_event(task("t", "completed", 1000, 1000)), 0}}).find("t")->info.state, "completed");
}

TEST(DownloadsFold, EarlierValuesStayUnchanged) {
    // Every change makes a new value: what a screen holds does not move under it.
    const DownloadsMirror before = fold({}, {{task_event(task("t", "downloading", 0)), 0}});
    const DownloadsMirror after = fold(before, {{progress("t", 10, 20, 1, 1), 0}});
    // fold worked on a copy of before. If the copy shared a task that apply wrote to, this would
    // read 10.
    EXPECT_EQ(before.find("t")->downloaded, 0);
    EXPECT_EQ(after.find("t")->downloaded, 10);
}

// Id 1 arrives twice. The second entry replaces the first and moves to the front, so the order is
// 1, 2 and the size 2, not 3.
TEST(DownloadsFold, HistoryNewestFirstWithoutDuplicatesAndToolBytes) {
    DownloadsMirror m;
    for (int64_t id : {1, 2, 1}) {
        api::GetEvent e = of(api::GetEventKind::history);
        e.history = api::HistoryInfo{};
        e.history->id = id;
        e.history->title = "v" + std::to_string(id);
        m = fold(m, {{e, 0}});
    }
    ASSERT_EQ(m.history->size(), 2u);
    EXPECT_EQ((*m.history)[0].id, 1);
    EXPECT_EQ((*m.history)[1].id, 2);

    api::GetEvent tool = of(api::GetEventKind::toolProgress, "ffmpeg");
    // The event counts in uint64_t and the mirror in int64_t. The largest value has to stop at the
    // signed maximum, because a plain cast would make it negative.
    tool.downloaded = std::numeric_limits<uint64_t>::max();
    m = fold(m, {{tool, 0}});
    EXPECT_EQ(m.tools->at("ffmpeg").downloaded, std::numeric_limits<int64_t>::max());  // saturated
    EXPECT_EQ(m.tools->at("ffmpeg").total, 0) << "an unknown total is 0";
}

// The list is a snapshot that may already be outdated when it arrives, so it is merged with what
// events changed in the meantime and does not simply replace the mirror.
TEST(DownloadsFold, ListedTasksRepairWhatLostEventsLeftWrong) {
    // The mirror missed the removal of "gone" and the pause of "late"; "new" came by event while
    // the list was read, and "dropped" was removed by an event in that time.
    const DownloadsMirror before = fold({}, {{task_event(task("gone", "downloading")), 0},
                                             {task_event(task("late", "downloading", 10)), 0},
                                             {task_event(task("dropped", "queued")), 0}});
    const DownloadsMirror during = fold(before, {{task_event(task("new", "queued", 0, {}, 9)), 0},
                                                 {of(api::GetEventKind::removed, "dropped"), 0}});
    // The last argument is the mirror as it was when the read began, and the comparison with it
    // decides each case. "gone" was there and is not listed, so it goes; "new" was not there, so
    // it stays; "dropped" is listed but has left since, so it stays out; "listed" is unknown to
    // both mirrors and is added.
    const DownloadsMirror read = during.withListed(
        {task("late", "paused", 40), task("dropped", "queued"), task("listed", "queued")}, {}, before);
    std::vector<std::string> ids;
    for (const auto& t : read.ordered()) ids.push_back(t->id());
    // Sorted because this test is about which tasks are present, not about their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"late", "listed", "new"}));
    EXPECT_EQ(read.find("late")->info.state, "paused");
    // Paused is a new state, so the count of the list applies.
    EXPECT_EQ(read.find("late")->downloaded, 40);
}

// A task is open unless it is completed or canceled, so a failed one is open. Running covers
// downloading and processing. Queued covers queued and waiting, except for a waiting task with a
// retry pending.
TEST(DownloadTaskRules, DerivedFlagsAndPercent) {
    struct Case {
        const char* state;
        std::optional<int64_t> retry;
        bool running, queued, open;
    } cases[] = {
        {"queued", {}, false, true, true},       {"waiting", {}, false, true, true},
        {"waiting", 5, false, false, true},      {"downloading", {}, true, false, true},
        {"processing", {}, true, false, true},   {"paused", {}, false, false, true},
        {"failed", {}, false, false, true},      {"completed", {}, false, false, false},
        {"canceled", {}, false, false, false},
    };
    for (const Case& c : cases) {
        DownloadTask t = DownloadTask::fromRecord(task("t", c.state));
        // Set by hand because the retry delay comes from events and is not part of a task record.
        t.retryInSecs = c.retry;
        EXPECT_EQ(t.running(), c.running) << c.state;
        EXPECT_EQ(t.queued(), c.queued) << c.state;
        EXPECT_EQ(t.open(), c.open) << c.state;
    }
    DownloadTask t = DownloadTask::fromRecord(task("t", "downloading"));
    // Without a total, or with a total of 0, the percentage is 0 and nothing is divided. 150 of
    // 100 stops at 100.
    EXPECT_EQ(t.percent(), 0);
    t.total = 0;
    EXPECT_EQ(t.percent(), 0);
    t.total = 100;
    t.downloaded = 150;
    EXPECT_EQ(t.percent(), 100);
    t.downloaded = 25;
    EXPECT_EQ(t.percent(), 25);
}

// The limits are in KiB per second on one side and bytes per second on the other: 100 times 1024
// is 102400. The largest value has to stay at the maximum, because a wrapped product would turn a
// huge limit into a small one.
TEST(Torrents, FiguresAndLimits) {
    EXPECT_EQ(kib_per_sec_to_bytes(100), 102400u);
    EXPECT_EQ(bytes_to_kib_per_sec(102400), 100u);
    EXPECT_EQ(kib_per_sec_to_bytes(UINT64_MAX), UINT64_MAX);

    struct Ratio {
        const char* typed;
        std::optional<double> expected;
    };
    // Typed text may use a comma or a point and have blanks around it. Numbers are held between 0
    // and 100, so 250 gives 100 and -3 gives 0, while text that is no number gives nullopt and not
    // 0.
    for (const Ratio& r : std::initializer_list<Ratio>{
             {"1,5", 1.5}, {" 2.25 ", 2.25}, {"250", 100.0}, {"-3", 0.0}, {"abc", std::nullopt}, {"", std::nullopt}})
        EXPECT_EQ(parse_sharing_ratio(r.typed), r.expected) << r.typed;
    // Out-of-range hours move to the nearest limit, 0 or 8760, and are not rejected.
    EXPECT_EQ(clamp_sharing_hours(-1), 0u);
    EXPECT_EQ(clamp_sharing_hours(10000), 8760u);

    api::TorrentRow row;
    row.state = "downloading";
    EXPECT_EQ(torrent_progress(row), 0.0);  // total 0
    EXPECT_EQ(torrent_seconds_left(row), std::nullopt);
    row.totalBytes = 1000;
    row.doneBytes = 250;
    row.downloadRate = 100;
    // 250 of 1000 is done. The remaining 750 bytes at 100 per second give the time checked next.
    EXPECT_EQ(torrent_progress(row), 0.25);
    EXPECT_EQ(torrent_seconds_left(row), 8);  // 7.5 rounds up

    struct Sharing {
        const char* state;
        bool screen, updates;
    };
    // The two questions differ on purpose for checking and inactive: the screen does not show them
    // as sharing, but for updates they still count. Paused and error count for neither.
    for (const Sharing& s : std::initializer_list<Sharing>{{"downloading", true, true},
                                                           {"finished", true, true},
                                                           {"checking", false, true},
                                                           {"inactive", false, true},
                                                           {"paused", false, false},
                                                           {"error", false, false}}) {
        row.state = s.state;
        EXPECT_EQ(torrent_sharing_on_screen(row), s.screen) << s.state;
        EXPECT_EQ(torrent_sharing_for_updates(row), s.updates) << s.state;
    }
}

// 183.4566 seconds are 183456.6 milliseconds, so the expected 183457 shows rounding and not
// truncation. In "1080p60" only the first number is the height, and a label without digits gives
// 0.
TEST(Small, LengthsAndSaturation) {
    EXPECT_EQ(lyrics_length_ms(183.4566), 183457);
    EXPECT_EQ(lyrics_length_ms(std::nullopt), std::nullopt);
    EXPECT_EQ(saturate_i64(UINT64_MAX), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturate_i64(42), 42);
    EXPECT_EQ(offer_height("1080p60"), 1080u);
    EXPECT_EQ(offer_height("Audio"), 0u);
}

}  // namespace
