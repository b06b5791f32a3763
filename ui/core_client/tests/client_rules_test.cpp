#include <gtest/gtest.h>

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

TEST(OfferChoice, DefaultVideoOffer) {
    const std::vector<api::FormatOffer> plain = {offer("360p"), offer("2160p"), offer("1080p"), offer("720p")};
    const std::vector<api::FormatOffer> badged = {offer("2160p"), offer("480p", "mp4", "Recommended"), offer("1080p")};
    const std::vector<api::FormatOffer> tall = {offer("1440p"), offer("2160p")};
    const std::vector<api::FormatOffer> unlabeled = {offer("Best"), offer("Original")};
    struct Case {
        const char* what;
        const std::vector<api::FormatOffer>* offers;
        uint32_t configured;
        std::optional<std::size_t> expected;
    };
    const std::vector<api::FormatOffer> none;
    const Case cases[] = {
        {"highest up to 1080", &plain, 0, 2},
        {"recommended wins", &badged, 0, 1},
        {"configured height caps", &plain, 720, 3},
        {"configured height beats the badge", &badged, 1080, 2},
        {"nothing fits the configured height: default choice", &tall, 480, 0},
        {"all above 1080: first", &tall, 0, 0},
        {"labels without digits count as height 0", &unlabeled, 0, 0},
        {"no offers", &none, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(default_video_offer(*c.offers, c.configured), c.expected) << c.what;
}

TEST(OfferChoice, AudioDefaultMatching) {
    const std::vector<api::FormatOffer> offers = {offer("MP3 · 128 kbps", "mp3"), offer("MP3 · 320 kbps", "mp3"),
                                                  offer("M4A", "m4a"), offer("FLAC", "flac")};
    EXPECT_EQ(match_audio_offer(offers, "mp3-320"), 1u);
    EXPECT_EQ(match_audio_offer(offers, "mp3-128"), 0u);
    EXPECT_EQ(match_audio_offer(offers, "mp3-256"), std::nullopt);
    EXPECT_EQ(match_audio_offer(offers, "flac"), 3u);
    EXPECT_EQ(match_audio_offer(offers, "opus"), std::nullopt);
}

TEST(OfferChoice, LinkRetryForm) {
    EXPECT_EQ(https_retry_input("//example.org/a", "malformed"), "https://example.org/a");
    EXPECT_EQ(https_retry_input("example.org", "missing_host"), "https://example.org");
    EXPECT_EQ(https_retry_input("ftp://x", "unsupported_scheme"), std::nullopt);
}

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

api::GetEvent of(api::GetEventKind kind, std::string id = {}) {
    api::GetEvent e;
    e.kind = kind;
    e.taskId = std::move(id);
    return e;
}

api::GetEvent task_event(api::TaskInfo t) {
    api::GetEvent e = of(api::GetEventKind::task, t.id);
    e.task = std::move(t);
    return e;
}

api::GetEvent progress(std::string id, uint64_t done, std::optional<uint64_t> total, double rate,
                       std::optional<uint64_t> eta) {
    api::GetEvent e = of(api::GetEventKind::progress, std::move(id));
    e.downloaded = done;
    e.total = total;
    e.bytesPerSec = rate;
    e.etaSecs = eta;
    return e;
}

TEST(DownloadsFold, ProgressOnlyForKnownTasksAndClearsTheRetryNote) {
    DownloadsMirror m;
    m.apply(progress("ghost", 5, 10, 1, 1), 0);
    EXPECT_TRUE(m.live.empty());

    m.apply(task_event(task("t", "waiting")), 0);
    api::GetEvent retry = of(api::GetEventKind::retrying, "t");
    retry.retryInSecs = 30;
    retry.offline = true;
    m.apply(retry, 1000);
    ASSERT_TRUE(m.retries.count("t"));
    EXPECT_EQ(m.retries["t"].delaySecs, 30);
    EXPECT_EQ(m.retries["t"].receivedAtMs, 1000);
    EXPECT_TRUE(m.retries["t"].offline);

    m.apply(progress("t", 50, 100, 2048, 3), 2000);
    EXPECT_FALSE(m.retries.count("t"));
    EXPECT_EQ(m.live["t"].downloaded, 50);
    EXPECT_EQ(m.live["t"].total, 100);
    EXPECT_EQ(m.live["t"].etaSecs, 3);
}

TEST(DownloadsFold, TaskRecordsKeepLiveFiguresTheyLack) {
    DownloadsMirror m;
    m.apply(task_event(task("t", "downloading", 0)), 0);
    m.apply(progress("t", 700, 1000, 512, 1), 0);

    // Same state, smaller stored count, no total: the live figures stay.
    m.apply(task_event(task("t", "downloading", 400)), 0);
    EXPECT_EQ(m.live["t"].downloaded, 700);
    EXPECT_EQ(m.live["t"].total, 1000);
    EXPECT_EQ(m.live["t"].bytesPerSec, 512);

    // A new state: the record's count counts, rate and time left go.
    m.apply(task_event(task("t", "paused", 650)), 0);
    EXPECT_EQ(m.live["t"].downloaded, 650);
    EXPECT_EQ(m.live["t"].total, 1000);
    EXPECT_EQ(m.live["t"].bytesPerSec, 0);
    EXPECT_EQ(m.live["t"].etaSecs, std::nullopt);
    EXPECT_EQ(m.tasks["t"].state, "paused");
}

TEST(DownloadsFold, CanceledAndRemovedTasksLeaveTheMirror) {
    DownloadsMirror m;
    m.apply(task_event(task("a", "queued", 0, {}, 2)), 0);
    m.apply(task_event(task("b", "queued", 0, {}, 1)), 0);
    m.apply(task_event(task("c", "queued", 0, {}, 3)), 0);
    m.apply(task_event(task("a", "canceled")), 0);
    m.apply(of(api::GetEventKind::removed, "c"), 0);
    ASSERT_EQ(m.ordered().size(), 1u);
    EXPECT_EQ(m.ordered()[0].id, "b");
    EXPECT_FALSE(m.live.count("a"));
}

TEST(DownloadsFold, HistoryNewestFirstWithoutDuplicatesAndToolBytes) {
    DownloadsMirror m;
    for (int64_t id : {1, 2, 1}) {
        api::GetEvent e = of(api::GetEventKind::history);
        e.history = api::HistoryInfo{};
        e.history->id = id;
        e.history->title = "v" + std::to_string(id);
        m.apply(e, 0);
    }
    ASSERT_EQ(m.history.size(), 2u);
    EXPECT_EQ(m.history[0].id, 1);
    EXPECT_EQ(m.history[1].id, 2);

    api::GetEvent tool = of(api::GetEventKind::toolProgress, "ffmpeg");
    tool.downloaded = std::numeric_limits<uint64_t>::max();
    tool.total = 10;
    m.apply(tool, 0);
    EXPECT_EQ(m.tools["ffmpeg"].downloaded, std::numeric_limits<int64_t>::max());  // saturated
    EXPECT_EQ(m.tools["ffmpeg"].total, 10);
}

TEST(Torrents, FiguresAndLimits) {
    EXPECT_EQ(kib_per_sec_to_bytes(100), 102400u);
    EXPECT_EQ(bytes_to_kib_per_sec(102400), 100u);
    EXPECT_EQ(kib_per_sec_to_bytes(UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(mib_per_sec_to_bytes(5), 5242880u);

    struct Ratio {
        const char* typed;
        std::optional<double> expected;
    };
    for (const Ratio& r : std::initializer_list<Ratio>{
             {"1,5", 1.5}, {" 2.25 ", 2.25}, {"250", 100.0}, {"-3", 0.0}, {"abc", std::nullopt}, {"", std::nullopt}})
        EXPECT_EQ(parse_sharing_ratio(r.typed), r.expected) << r.typed;
    EXPECT_EQ(clamp_sharing_hours(-1), 0u);
    EXPECT_EQ(clamp_sharing_hours(10000), 8760u);

    api::TorrentRow row;
    row.state = "downloading";
    EXPECT_EQ(torrent_progress(row), 0.0);  // total 0
    EXPECT_EQ(torrent_seconds_left(row), std::nullopt);
    row.totalBytes = 1000;
    row.doneBytes = 250;
    row.downloadRate = 100;
    EXPECT_EQ(torrent_progress(row), 0.25);
    EXPECT_EQ(torrent_seconds_left(row), 8);  // 7.5 rounds up

    struct Sharing {
        const char* state;
        bool screen, updates;
    };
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

TEST(ErrorCodes, ReducedAsTheScreensTellThemApart) {
    struct Case {
        std::string (*reduce)(std::string_view);
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {update_error_code, "download failed: update_network (timeout)", "update_network"},
        {update_error_code, "update_canceled and update_network", "update_network"},  // the list's order
        {update_error_code, "update: signature mismatch", "signature mismatch"},
        {update_error_code, "disk full", "disk full"},
        {extension_error_code, "host: bridge_missing here", "bridge_missing"},
        {extension_error_code, "access denied", "access denied"},
        {recorder_error_code, "finish_failed: concat", "finish_failed"},
        {recorder_error_code, "ffmpeg_missing", "ffmpeg_missing"},
        {recorder_error_code, "already recording", "record_failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reduce(c.text), c.code) << c.text;

    EXPECT_EQ(tag_error_code("tags_write: not_found"), "tags_write");
    EXPECT_EQ(tag_error_code("cover_refused"), "cover_refused");
    EXPECT_EQ(tag_error_code("disk I/O error"), std::nullopt);

    EXPECT_EQ(split_online_error("tools: the media extractor is not installed"),
              (std::pair<std::string, std::string>{"tools", "the media extractor is not installed"}));
    EXPECT_EQ(split_online_error("odd"), (std::pair<std::string, std::string>{"", "odd"}));
}

TEST(UpdatePhase, FromTheEnginesStatus) {
    api::UpdateStatusInfo s;
    EXPECT_EQ(update_phase(s), UpdatePhase::idle);
    s.ready = true;
    EXPECT_EQ(update_phase(s), UpdatePhase::idle);  // no release: idle whatever the flags
    s.release = api::UpdateRelease{};
    EXPECT_EQ(update_phase(s), UpdatePhase::ready);
    s.ready = false;
    s.busy = true;
    EXPECT_EQ(update_phase(s), UpdatePhase::downloading);
    s.busy = false;
    EXPECT_EQ(update_phase(s), UpdatePhase::available);
}

TEST(Small, StemsLengthsAndSaturation) {
    EXPECT_EQ(recording_stem("Enregistrement", 2026, 3, 7, 9, 5), "Enregistrement 2026-03-07 09-05");
    EXPECT_EQ(lyrics_length_ms(183.4566), 183457);
    EXPECT_EQ(lyrics_length_ms(std::nullopt), std::nullopt);
    EXPECT_EQ(saturate_i64(UINT64_MAX), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturate_i64(42), 42);
    EXPECT_EQ(offer_height("1080p60"), 1080u);
    EXPECT_EQ(offer_height("Audio"), 0u);
}

}  // namespace
