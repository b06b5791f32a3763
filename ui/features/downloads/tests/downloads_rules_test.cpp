#include <gtest/gtest.h>

#include <QtCore/QMap>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/downloads_list.hpp"

namespace {

namespace api = kestova::api;
using namespace kestova::downloads;
using kestova::l10n::Language;
using kestova::l10n::lookup_l10n;

const kestova::l10n::L10n& en() { return lookup_l10n(Language::en); }

api::FormatOffer offer(std::string label, std::string ext = "mp4", std::optional<std::string> badge = {}) {
    api::FormatOffer o;
    o.id = label;
    o.label = std::move(label);
    o.extension = std::move(ext);
    o.badge = std::move(badge);
    return o;
}

DownloadTask task(std::string state, int64_t done = 0, std::optional<int64_t> total = {}) {
    api::TaskInfo info;
    info.id = "t";
    info.title = "Song";
    info.state = std::move(state);
    info.destDir = "/music";
    info.fileName = "song.mp3";
    DownloadTask t = DownloadTask::fromRecord(info);
    t.downloaded = done;
    t.total = total;
    return t;
}

TEST(DownloadLabels, SizesRatesAndTimes) {
    struct Case {
        int64_t bytes;
        const char* lang;
        const char* shown;
    } sizes[] = {
        {1023, "en", "1023 B"},       {1024, "en", "1 KB"},           {1536, "fr", "2 Ko"},
        {1610612736, "fr", "1,50 Go"}, {1572864, "en", "2 MB"},        {2621440, "en", "3 MB"},
        {1610612736, "mg", "1.50 GB"}, {-5, "en", "-5 B"},
    };
    for (const Case& c : sizes) EXPECT_EQ(formatBytes(c.bytes, c.lang), c.shown) << c.bytes << " " << c.lang;
    EXPECT_EQ(formatSpeed("fr", 1572864), "1,5 Mo/s");
    EXPECT_EQ(formatSpeed("en", 0), "0.0 MB/s");
    const std::pair<int64_t, const char*> times[] = {{-5, "0:00"}, {245, "4:05"}, {3599, "59:59"},
                                                     {3600, "1:00:00"}, {90061, "25:01:01"}};
    for (const auto& [secs, shown] : times) EXPECT_EQ(etaLabel(secs), shown) << secs;
}

TEST(DownloadLabels, RetryCountdown) {
    DownloadTask t = task("waiting");
    EXPECT_EQ(retryIn(t, 1000), 0) << "no retry announced";
    t.retryInSecs = 5;
    t.retryAtMs = 10'000;
    EXPECT_EQ(retryIn(t, 10'400), 5);
    EXPECT_EQ(retryIn(t, 11'000), 4);
    EXPECT_EQ(retryIn(t, 15'000), 0);
    EXPECT_EQ(retryIn(t, 99'000), 0) << "a countdown that ran out shows 0";
}

TEST(DownloadLabels, TitlesAndAudioLabels) {
    EXPECT_EQ(shortQuality(offer("1080p \u00B7 MP4")), "1080p");
    EXPECT_EQ(shortQuality(offer("Original")), "Original");
    api::MediaInfo media;
    media.title = "Clip";
    EXPECT_EQ(downloadTitle(media, offer("720p \u00B7 WEBM")), "Clip (720p)");
    api::FormatOffer original = offer("Original file");
    original.id = "original";
    EXPECT_EQ(downloadTitle(media, original), "Clip");
    EXPECT_TRUE(isAudioLabel("flac \u00B7 lossless"));
    EXPECT_TRUE(isAudioLabel("Opus"));
    EXPECT_FALSE(isAudioLabel("1080p \u00B7 MP4"));
}

TEST(FormatChoice, DefaultAndPreferredOffers) {
    const std::vector<api::FormatOffer> video = {offer("1080p \u00B7 MP4"), offer("720p \u00B7 MP4"), offer("720p \u00B7 WEBM")};
    const std::vector<api::FormatOffer> audio = {offer("MP3 \u00B7 320 kbps", "mp3"), offer("MP3 \u00B7 256 kbps", "mp3"),
                                                 offer("M4A", "m4a")};
    api::GetSettings s;
    s.defaultVideoHeight = 720;
    s.defaultAudio = "mp3-256";
    EXPECT_EQ(preferredFormat(video, s, false)->label, "720p \u00B7 MP4") << "the earlier of equal heights";
    s.defaultVideoHeight = 100;
    EXPECT_EQ(preferredFormat(video, s, false)->label, "1080p \u00B7 MP4") << "below every offer: the advised one";
    s.defaultVideoHeight = 4320;
    EXPECT_EQ(preferredFormat(video, s, false)->label, "1080p \u00B7 MP4") << "above every offer: the tallest";
    EXPECT_EQ(preferredFormat(audio, s, true)->label, "MP3 \u00B7 256 kbps");
    s.defaultAudio = "flac";
    EXPECT_EQ(preferredFormat(audio, s, true)->label, defaultFormat(audio)->label);
    EXPECT_EQ(preferredFormat(video, std::nullopt, false)->label, "1080p \u00B7 MP4");

    const std::vector<api::FormatOffer> badged = {offer("2160p"), offer("480p", "mp4", "Recommended")};
    EXPECT_EQ(defaultFormat(badged)->label, "480p");
    const std::vector<api::FormatOffer> words = {offer("Best"), offer("Small")};
    EXPECT_EQ(defaultFormat(words)->label, "Best");
    EXPECT_FALSE(defaultFormat({}));
    EXPECT_FALSE(preferredFormat({}, s, true));
}

TEST(DownloadRows, StatusLines) {
    struct Case {
        const char* what;
        DownloadTask task;
        const char* label;
        const char* detail;
        Tone tone;
    };
    auto with = [](DownloadTask t, auto change) {
        change(t);
        return t;
    };
    static constexpr int64_t now = 20000;
    const Case cases[] = {
        {"offline wins over the state", with(task("downloading", 512, 1024), [](DownloadTask& t) {
             t.offline = true;
             t.retryInSecs = 30;
             t.retryAtMs = now;
             t.supportsResume = true;
         }), "Paused \u00B7 offline", "resumes at 50 %", Tone::warning},
        {"retry countdown", with(task("waiting"), [](DownloadTask& t) {
             t.retryInSecs = 30;
             t.retryAtMs = now - 10'000;
         }), "Connection lost \u00B7 retrying in 20 s", "", Tone::danger},
        {"downloading", with(task("downloading", 1048576, 2097152), [](DownloadTask& t) {
             t.bytesPerSec = 1572864;
             t.etaSecs = 65;
         }), "Downloading", "1 MB / 2 MB \u00B7 1.5 MB/s \u00B7 1:05", Tone::success},
        {"no rate, no total", task("downloading", 2048), "Starting\u2026", "2 KB", Tone::success},
        {"audio conversion", with(task("processing"), [](DownloadTask& t) { t.info.audio = true; }),
         "Converting to MP3", "step 2/2", Tone::success},
        {"video finalizing", with(task("processing"), [](DownloadTask& t) { t.info.fileName = "a.b.mkv"; }),
         "Finalizing MKV", "step 2/2", Tone::success},
        {"no extension", with(task("processing"), [](DownloadTask& t) { t.info.fileName = "clip"; }), "Processing",
         "step 2/2", Tone::success},
        {"paused, cannot resume", task("paused", 300, 1000), "Paused \u00B7 will restart", "1000 B", Tone::warning},
        {"paused, no total", with(task("paused", 0), [](DownloadTask& t) { t.supportsResume = true; }), "Paused", "0 %",
         Tone::warning},
        {"disk full", with(task("failed", 10, 100), [](DownloadTask& t) {
             t.info.errorCode = "insufficient_space";
             t.supportsResume = true;
         }), "Failed \u00B7 disk full", "resumes at 10 % \u00B7 free some space, then retry", Tone::danger},
        {"folder refused", with(task("failed"), [](DownloadTask& t) { t.info.errorCode = "access_denied"; }),
         "Failed \u00B7 folder not writable", "choose another folder", Tone::danger},
        {"other failure", with(task("failed"), [](DownloadTask& t) { t.info.errorCode = "http_404"; }), "Failed", "",
         Tone::danger},
        {"analyzing", task("analyzing"), "Reading formats\u2026", "", Tone::muted},
        {"queued with size", task("queued", 0, 2048), "Queued", "2 KB", Tone::muted},
    };
    for (const Case& c : cases) {
        const Status s = statusOf(c.task, now, en(), "en");
        EXPECT_EQ(s.label, QString::fromUtf8(c.label)) << c.what;
        EXPECT_EQ(s.detail, QString::fromUtf8(c.detail)) << c.what;
        EXPECT_EQ(s.tone, c.tone) << c.what;
    }
}

QStringList words(const Row& row) {
    QStringList out;
    for (const RowAction& a : row.actions) out << (a.does == Does::none ? QStringLiteral("-") : a.word.isEmpty() ? a.label : a.word);
    return out;
}

TEST(DownloadRows, ActionsProgressAndReorder) {
    DownloadTask waiting = task("waiting");
    Row r = taskRow(waiting, waiting.queued(), 0, en(), "en");
    EXPECT_EQ(words(r), (QStringList{"start_now", "Open folder", "cancel"}));
    EXPECT_EQ(r.actions[0].label, "Start Song now");
    EXPECT_EQ(r.actions.back().does, Does::confirmCancel);
    EXPECT_TRUE(r.reorder);
    EXPECT_EQ(r.reorderLabel, "Reorder Song (Alt + Up and Down arrows, or drag)");
    EXPECT_EQ(r.status.label, "Queued");

    waiting.retryInSecs = 4;
    waiting.retryAtMs = 0;
    r = taskRow(waiting, waiting.queued(), 0, en(), "en");
    EXPECT_FALSE(r.reorder);
    EXPECT_EQ(r.progressTone, Tone::danger);

    DownloadTask failed = task("failed", 0);
    r = taskRow(failed, false, 0, en(), "en");
    EXPECT_EQ(words(r), (QStringList{"retry", "Open folder", "cancel"})) << "nothing downloaded: no start over";
    EXPECT_EQ(r.actions.back().does, Does::send) << "a failed task is removed without a question";
    failed.downloaded = 5;
    EXPECT_EQ(words(taskRow(failed, false, 0, en(), "en")), (QStringList{"retry", "restart", "Open folder", "cancel"}));

    EXPECT_EQ(words(taskRow(task("processing"), false, 0, en(), "en")), (QStringList{"-", "Open folder", "cancel"}));
    const Row paused = taskRow(task("paused", 25, 100), false, 0, en(), "en");
    EXPECT_EQ(words(paused), (QStringList{"resume", "Open folder", "cancel"}));
    EXPECT_EQ(paused.progressTone, Tone::muted);
    EXPECT_DOUBLE_EQ(paused.progress, 0.25);
    EXPECT_EQ(paused.percent, "25%");

    const Row queued = taskRow(task("queued", 0, 100), true, 0, en(), "en");
    EXPECT_EQ(queued.progress, 0);
    EXPECT_EQ(queued.percent, "");
    EXPECT_EQ(taskRow(task("downloading", 10), false, 0, en(), "en").progress, -1) << "no total: indeterminate";
    EXPECT_EQ(taskRow(task("processing"), false, 0, en(), "en").progress, -1);
}

TEST(DownloadRows, HistoryRowsAndFailureReasons) {
    const std::pair<std::optional<std::string>, std::optional<QString>> reasons[] = {
        {std::nullopt, std::nullopt},
        {"the disk is full", "Disk full"},
        {"not enough free space: 3 GB needed", "Not enough disk space for this file"},
        {"the destination folder cannot be written to (/x)", "Destination folder is not writable"},
        {"http 404", "http 404"},
    };
    for (const auto& [reason, shown] : reasons) EXPECT_EQ(failureReason(reason, en()), shown);

    api::HistoryInfo h;
    h.id = 7;
    h.title = "Tune";
    h.formatLabel = "FLAC";
    h.doneBytes = 2048;
    h.completed = true;
    Row done = doneRow(h, 0, en(), "en");
    EXPECT_TRUE(done.audio);
    EXPECT_EQ(done.status.detail, "2 KB");
    EXPECT_EQ(done.actions[0].label, "Play Tune");
    EXPECT_EQ(done.actions[1].does, Does::none) << "no final path: Show in folder is disabled";
    h.finalPath = "/music/tune.flac";
    EXPECT_EQ(doneRow(h, 0, en(), "en").actions[1].does, Does::showInFolder);
    h.completed = false;
    const Row failed = failedHistoryRow(h, 0, en());
    EXPECT_EQ(failed.status.label, "Failed");
    EXPECT_TRUE(failed.actions.empty());
    EXPECT_FALSE(failed.hasProgress);
}

DownloadsState state_of(const std::vector<std::pair<std::string, std::string>>& tasks) {
    DownloadsState s;
    std::vector<api::TaskInfo> listed;
    int64_t position = 1;
    for (const auto& [id, st] : tasks) {
        api::TaskInfo t;
        t.id = id;
        t.state = st;
        t.position = position++;
        listed.push_back(t);
    }
    s.mirror = s.mirror.withListed(listed, {}, s.mirror);
    return s;
}

TEST(DownloadRows, MovesOfQueuedTasks) {
    const DownloadsState s = state_of({{"F", "failed"}, {"A", "queued"}, {"B", "queued"}, {"C", "completed"}});
    EXPECT_EQ(movePosition(s, "B", "A"), 1u) << "A's index among F, A and B";
    EXPECT_EQ(movePosition(s, "A", "B"), 2u);
    EXPECT_EQ(movePosition(s, "A", "A"), std::nullopt);
    EXPECT_EQ(movePosition(s, "A", "C"), std::nullopt) << "a finished target";
    EXPECT_EQ(movePosition(s, "A", "gone"), std::nullopt);

    const ListFacts f = ListFacts::of(s);
    EXPECT_EQ(f.queuedIds, (QStringList{"A", "B"}));
    EXPECT_EQ(keyMoveTarget(f.queuedIds, "A", -1), std::nullopt) << "Alt+Up on the first";
    EXPECT_EQ(keyMoveTarget(f.queuedIds, "B", 1), std::nullopt) << "Alt+Down on the last";
    EXPECT_EQ(keyMoveTarget(f.queuedIds, "B", -1), QString("A"));
    EXPECT_EQ(f.failed.size(), 1u);
}

TEST(DownloadRows, SummaryLine) {
    DownloadsState s = state_of({{"A", "paused"}});
    ListFacts f = ListFacts::of(s);
    EXPECT_EQ(summaryLine(f, DownloadsSummary::of(s), std::nullopt, en(), "en"), "All paused");
    s = state_of({{"A", "queued"}});
    f = ListFacts::of(s);
    EXPECT_EQ(summaryLine(f, DownloadsSummary::of(s), std::nullopt, en(), "en"), "Nothing running \u00B7 up to 3 at once");
    api::GetSettings settings;
    settings.maxDownloads = 5;
    EXPECT_EQ(summaryLine(f, DownloadsSummary::of(s), settings, lookup_l10n(Language::fr), "fr"),
              "Rien en cours \u00B7 jusqu\u2019\u00E0 5 \u00E0 la fois");

    // A download that lost its connection waits for its next attempt: neither paused nor idle,
    // here or on the sidebar's card.
    s = state_of({{"A", "waiting"}, {"B", "paused"}});
    api::GetEvent retry;
    retry.kind = api::GetEventKind::retrying;
    retry.taskId = "A";
    retry.retryInSecs = 20;
    s.mirror = *s.mirror.apply(retry, 1000);
    f = ListFacts::of(s);
    EXPECT_EQ(summaryLine(f, DownloadsSummary::of(s), std::nullopt, en(), "en"), "Nothing running \u00B7 waiting to retry");
    EXPECT_EQ(summaryLine(f, DownloadsSummary::of(s), std::nullopt, lookup_l10n(Language::fr), "fr"),
              "Rien en cours \u00B7 en attente d\u2019un nouvel essai");
    EXPECT_TRUE(DownloadsSummary::of(s).anyRetrying);
}

// A stored label keeps the original-file suffix of the language it was made in; it is shown in
// the current one.
TEST(DownloadRows, OriginalFileSuffixInTheCurrentLanguage) {
    const auto& fr = lookup_l10n(Language::fr);
    const auto& mg = lookup_l10n(Language::mg);
    EXPECT_EQ(shownFormatLabel(fr, "MP3 \u00B7 original file"), QString("MP3 \u00B7 fichier d\u2019origine"));
    EXPECT_EQ(shownFormatLabel(mg, "MP4 \u00B7 fichier d\u2019origine"), QString("MP4 \u00B7 rakitra tany am-boalohany"));
    EXPECT_EQ(shownFormatLabel(en(), "MP4 \u00B7 rakitra tany am-boalohany"), QString("MP4 \u00B7 original file"));
    EXPECT_EQ(shownFormatLabel(fr, "1080p \u00B7 MP4"), QString("1080p \u00B7 MP4"));
    api::HistoryInfo h;
    h.title = "Tune";
    h.completed = true;
    h.formatLabel = "FLAC \u00B7 original file";
    EXPECT_EQ(doneRow(h, 0, fr, "fr").formatLabel, QString("FLAC \u00B7 fichier d\u2019origine"));
    // The core's words in a stored label read in the current language too.
    h.formatLabel = "MP4 \u00B7 best available";
    EXPECT_EQ(doneRow(h, 0, fr, "fr").formatLabel, QString("MP4 \u00B7 meilleure disponible"));
    EXPECT_EQ(shownFormatLabel(mg, "FLAC \u00B7 Lossless \u00B7 original file"),
              QString("FLAC \u00B7 Tsy misy very \u00B7 rakitra tany am-boalohany"));
}

TEST(DownloadsSummaryRules, ListsAndFigures) {
    DownloadsState s = state_of({{"a", "downloading"}, {"b", "queued"}, {"c", "paused"}, {"d", "failed"},
                                 {"e", "completed"}, {"f", "waiting"}});
    const DownloadsSummary sum = DownloadsSummary::of(s);
    auto ids = [](const std::vector<TaskPtr>& v) {
        std::vector<std::string> out;
        for (const auto& t : v) out.push_back(t->id());
        return out;
    };
    EXPECT_EQ(ids(sum.active), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(ids(sum.running), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(sum.queued), (std::vector<std::string>{"b", "f"}));
    EXPECT_EQ(sum.openCount, 5);
    EXPECT_EQ(sum.percent, 0);
}

TEST(DownloadLogs, LinksLoseUserPartsAndQueries) {
    const std::pair<const char*, const char*> cases[] = {
        {"failed: https://bob:secret@host.example/a/b.mp4?token=1#x now", "failed: https://host.example/a/b.mp4 now"},
        {"http://host/p?q=1", "http://host/p"},
        {"no link here", "no link here"},
        {"HTTPS://u@h", "HTTPS://h"},
    };
    for (const auto& [text, logged] : cases) EXPECT_EQ(log_safe(text), logged) << text;
}

TEST(DownloadFolder, PlatformDownloadsFolder) {
    auto env = [](QMap<QString, QString> vars) {
        return [vars](const char* name) { return vars.value(QString::fromLatin1(name)); };
    };
    EXPECT_EQ(defaultDownloadDir(env({{"USERPROFILE", "/p"}})), "/p/Downloads/Kestova");
    EXPECT_EQ(defaultDownloadDir(env({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/nowhere"}})), "/h/Downloads/Kestova");
    EXPECT_THROW(defaultDownloadDir(env({})), std::runtime_error) << "never a path from the root";
    EXPECT_THROW(defaultDownloadDir(env({{"HOME", "relative"}})), std::runtime_error);
}

}  // namespace

namespace {

// Whether an event tells the controller that the core's channel dropped earlier ones (then it
// reads the lists again), against a mirror holding task "t" in the given state.
TEST(DownloadsMirrorGaps, EventsThatShowLostOnesAreSpotted) {
    struct Case {
        const char* shown;  // state of "t" in the mirror, nullptr when it holds none
        api::GetEventKind kind;
        const char* names;  // the task the event names
        bool lost;
    };
    using K = api::GetEventKind;
    const Case cases[] = {
        {"downloading", K::progress, "t", false},
        {"processing", K::progress, "t", false},
        {"waiting", K::progress, "t", true},  // its move to downloading was lost
        {"paused", K::progress, "t", true},
        {nullptr, K::progress, "t", true},
        {"waiting", K::retrying, "t", false},
        {nullptr, K::retrying, "t", true},
        {"completed", K::history, "t", false},  // the usual order: the last state, then history
        {"failed", K::history, "t", false},
        {nullptr, K::history, "t", false},  // canceled: the task left the list first
        {"downloading", K::history, "t", true},  // its completion was lost
        {"processing", K::history, "t", true},
        {"queued", K::history, "t", true},
        {"downloading", K::history, "other", false},
        {"downloading", K::removed, "x", false},
        {"downloading", K::toolProgress, "t", false},
    };
    for (const Case& c : cases) {
        DownloadsState shown;
        if (c.shown) {
            api::GetEvent add;
            add.kind = K::task;
            add.task.emplace();
            add.task->id = "t";
            add.task->state = c.shown;
            shown.mirror = *shown.mirror.apply(add, 0);
        }
        api::GetEvent e;
        e.kind = c.kind;
        if (c.kind == K::history) {
            e.history.emplace();
            e.history->taskId = c.names;
            e.history->completed = true;
        } else {
            e.taskId = c.names;
        }
        EXPECT_EQ(events_were_lost(shown, e), c.lost)
            << (c.shown ? c.shown : "none") << " " << static_cast<int>(c.kind) << " " << c.names;
    }
}

}  // namespace
