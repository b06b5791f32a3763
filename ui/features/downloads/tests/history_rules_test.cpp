// The download history rules: day groups by local calendar days, row icons and status texts, and
// where "Try again" leads.
#include "kestova/downloads/history_rules.hpp"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::downloads;

namespace {
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }

// Builds the epoch milliseconds from a wall-clock time in the machine's own zone, the same
// Qt::LocalTime the tests use for `now`, so the expected day groups don't depend on where the
// tests run.
int64_t at(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch();
}
// The two flags give three outcomes: completed by default, failed when both are false, cancelled
// when only `canceled` is true. Tests about status texts pass 0 as the time because no status text
// shows it.
api::HistoryInfo entry(int64_t ms, bool completed = true, bool canceled = false) {
    api::HistoryInfo e;
    e.taskId = "t1";
    e.url = "https://example.org/v?a=1&b=é #x";
    e.title = "T";
    e.sourceHost = "example.org";
    e.completed = completed;
    e.canceled = canceled;
    e.finishedAt = ms;
    return e;
}
}  // namespace

TEST(HistoryRules, GroupsByLocalCalendarDay) {
    // 23:59 yesterday is one calendar day back one minute past midnight (not 24 hours).
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 1), Qt::LocalTime);
    // Deliberately out of time order, since the groups refer to entries by their index here.
    const std::vector<api::HistoryInfo> list{entry(at(2026, 3, 10, 0, 0)), entry(at(2026, 3, 9, 23, 59)),
                                             entry(at(2026, 3, 10, 0, 1)), entry(at(2026, 3, 5, 12, 0)),
                                             entry(at(2026, 3, 9, 1, 0))};
    const auto groups = groupHistory(en(), list, now);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].heading, "TODAY");
    // Indexes into `list` in input order, not sorted by time: 00:00 (0) stays ahead of 00:01 (2).
    EXPECT_EQ(groups[0].entries, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(groups[1].heading, "YESTERDAY");
    EXPECT_EQ(groups[1].entries, (std::vector<std::size_t>{1, 4}));
    // Five days back is past the two named days, so the heading is the weekday and date in the
    // language's own order.
    EXPECT_EQ(groups[2].heading, "THURSDAY, MARCH 5");
    EXPECT_EQ(groupHistory(fr(), list, now)[2].heading, "JEUDI 5 MARS");
    // The same entry moves on when the clock passes midnight.
    const std::vector<api::HistoryInfo> late{entry(at(2026, 3, 9, 23, 59))};
    // With the clock at 23:59:30 the entry is still from today; in the list above, two minutes
    // past its 23:59 was enough for YESTERDAY.
    EXPECT_EQ(groupHistory(en(), late, QDateTime(QDate(2026, 3, 9), QTime(23, 59, 30), Qt::LocalTime))[0].heading, "TODAY");
    EXPECT_EQ(historyTime(late[0]), "23:59");
}

TEST(HistoryRules, IconsAndStatusTexts) {
    // The codec must be the whole first word, in any letter case: "MP34" and "flac2" begin with a
    // known name and still don't count as audio.
    struct Audio {
        const char* label;
        bool audio;
    } labels[] = {{"flac", true}, {"FLAC · 16 bit", true}, {"Mp3 · 320 kbps", true}, {"MP4 · 1080p", false},
                  {"MP34", false}, {"flac2", false}, {"WEBM", false}, {"", false}};
    for (const Audio& a : labels) EXPECT_EQ(isAudioFormatLabel(a.label), a.audio) << a.label;

    auto done = entry(0);
    done.formatLabel = "MP3 · 320 kbps";
    // No size is known yet, so that part drops out together with its separator instead of reading
    // "0 B".
    done.doneBytes = 0;
    EXPECT_EQ(historyStatus(en(), done), "MP3 · 320 kbps · example.org");
    // The total wins over the bytes done: 2048 gives "2 KB" although only 10 were counted.
    done.totalBytes = 2048;
    done.doneBytes = 10;
    EXPECT_EQ(historyStatus(en(), done), "MP3 · 320 kbps · 2 KB · example.org");
    // Without a reason the status is the bare word; unlike the completed and cancelled texts, a
    // failed one leaves the host out.
    auto failed = entry(0, false);
    EXPECT_EQ(historyStatus(fr(), failed), "Échec");
    failed.reason = "the disk is full (28)";
    EXPECT_EQ(historyStatus(en(), failed), "Failed · Disk full");
    // A reason that isn't recognised is shown as it came.
    failed.reason = "http:404";
    EXPECT_EQ(historyStatus(en(), failed), "Failed · http:404");
    EXPECT_EQ(historyKind(entry(0, false, true)), HistoryKind::cancelled);
    EXPECT_EQ(historyStatus(en(), entry(0, false, true)), "Cancelled · example.org");
}


// Where the other answers lead is checked against the app's table beside it (ui/app's tests).
TEST(HistoryRules, RetryGoesThroughTheCoreOnlyForAFailedTask) {
    const auto e = entry(0, false);
    const auto failedTask = historyRetry(e, [](const QString& id) { return id == "t1" ? std::optional<QString>("failed") : std::nullopt; });
    EXPECT_EQ(failedTask.taskId, "t1");
    // Neither a task that is no longer known (no state) nor one that has completed may be retried
    // by its id.
    for (const std::optional<QString>& state : {std::optional<QString>(), std::optional<QString>("completed")}) {
        EXPECT_FALSE(historyRetry(e, [&](const QString&) { return state; }).taskId);
    }
}
