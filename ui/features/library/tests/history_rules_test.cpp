// The history screen's rows and day headers. Times are local to Europe/Paris, whose spring change
// of 29 March 2026 makes a day of 23 hours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "kestova/library/history_model.hpp"

// GoogleTest finds PrintTo through the argument's namespace, so for QString it has to sit in the
// global one; a failed comparison then prints quoted text.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library {
namespace {

// Runs during static initialisation, before a test builds its dates; tzset() makes the C library
// take up the new TZ.
const bool kParis = [] {
    ::setenv("TZ", "Europe/Paris", 1);
    ::tzset();
    return true;
}();

// A duration of 0 stands for an entry without a length of its own. itemDuration is the library
// item's length, kept apart because it can fill the status and progress but not finish a row.
HistoryRow row(const QDateTime& at, int64_t position, double duration, std::optional<double> itemDuration = std::nullopt) {
    HistoryRow r;
    r.entry.id = 1;
    r.entry.title = "t";
    r.entry.at = at;
    r.entry.position = position;
    r.entry.duration = duration;
    r.item.id = 1;
    r.item.title = "Song";
    r.item.artist = "Echo";
    r.item.duration = itemDuration;
    return r;
}

QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

QStringList headers(const QVariantList& lines) {
    QStringList out;
    for (const QVariant& v : lines)
        if (v.toMap()["header"].toBool()) out << v.toMap()["text"].toString();
    return out;
}

// Day names must follow calendar dates, not 24-hour steps: midnight of 30 March less 24 hours is
// 23:00 on the 28th, which would skip the 29th. A play dated after today gets its full date.
TEST(HistoryDays, HeadersAcrossMidnightAndASpringChange) {
    ASSERT_TRUE(kParis);
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    const QDate today(2026, 3, 30);  // the day after the 23-hour day
    const std::vector<HistoryRow> rows{row(local(2026, 3, 31, 9, 0), 0, 0), row(local(2026, 3, 30, 0, 1), 0, 0),
                                       row(local(2026, 3, 29, 23, 59), 0, 0), row(local(2026, 3, 29, 1, 0), 0, 0),
                                       row(local(2026, 3, 28, 12, 0), 0, 0)};
    EXPECT_EQ(headers(history_lines(en, rows, std::nullopt, today)),
              (QStringList{"Tuesday, March 31, 2026", "Today", "Yesterday", "Saturday, March 28, 2026"}));
    EXPECT_EQ(headers(history_lines(fr, rows, std::nullopt, today)),
              (QStringList{"Mardi 31 mars 2026", "Aujourd'hui", "Hier", "Samedi 28 mars 2026"}));
    // The first date is today, the second the day to name.
    EXPECT_EQ(day_label(en, QDate(2026, 10, 26), QDate(2026, 10, 25)), "Yesterday") << "after the 25-hour day";

    // Headers share the list with rows: 0 is the header of 31 March, 1 its row, 2 the "Today"
    // header and 3 the 00:01 row.
    const QVariantList lines = history_lines(en, rows, std::nullopt, today);
    EXPECT_TRUE(lines[0].toMap()["first"].toBool());
    EXPECT_FALSE(lines[2].toMap()["first"].toBool());
    EXPECT_EQ(lines[3].toMap()["time"].toString(), "00:01");
    EXPECT_EQ(lines[1].toMap()["second"].toString(), "Music · Echo");
    EXPECT_TRUE(history_lines(en, rows, HistorySection::cinema, today).isEmpty());
}

// 570 of 600 (95 %) is finished and 560 (93.3 %) is not, so the limit lies between them. A
// finished row shows full progress, even at 100 of 104. A length of 0 gives progress 0 rather than
// a division by zero.
TEST(HistoryRows, FinishedStatusAndProgress) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const QDateTime at = local(2026, 3, 30, 10, 0);
    const struct {
        HistoryRow r;
        bool finished;
        QString status;
        double progress;
    } cases[] = {
        {row(at, 100, 104), true, "Finished", 1},
        {row(at, 570, 600), true, "Finished", 1},
        {row(at, 560, 600), false, "9:20 of 10:00", 560.0 / 600},
        {row(at, 240, 0, 240.0), false, "4:00 of 4:00", 1},  // the item's duration never finishes a row
        {row(at, 30, 0, 0.0), false, "0:30 of 0:00", 0},
        {row(at, 30, 0), false, "0:30", 0},
    };
    for (const auto& c : cases) {
        // One row makes two lines, its day header and then itself, hence index 1.
        const QVariantMap line = history_lines(en, {c.r}, std::nullopt, at.date())[1].toMap();
        EXPECT_EQ(c.r.finished(), c.finished) << c.status.toStdString();
        EXPECT_EQ(line["status"].toString(), c.status);
        EXPECT_DOUBLE_EQ(line["progress"].toDouble(), c.progress) << c.status.toStdString();
        EXPECT_EQ(line["button"].toString(), c.finished ? "Play again" : "Resume");
    }
}

}  // namespace
}  // namespace kestova::library
