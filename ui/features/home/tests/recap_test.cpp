// The month recap's rules in the Paris time zone (the test sets TZ=Europe/Paris), across month
// lengths and the changes to and from summer time.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>

#include "kestova/home/home_screens.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/listen_records.hpp"

using namespace kestova;
using namespace kestova::home;

namespace {

// Noon by default, because it occurs exactly once on any Paris date, while the hours around a
// summer time change can be skipped or repeated.
QDateTime at(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime); }

}  // namespace

TEST(RecapBars, OneBarPerDayOfTheMonth) {
    struct Case {
        // The keys cover the four month lengths, with a leap February. March 2026 lasts 743 hours
        // in Paris, so dividing its length by 24 would give 30 bars, one too few.
        const char* key;
        int bars;
    } cases[] = {{"2026-04", 30}, {"2024-02", 29}, {"2025-02", 28}, {"2026-03", 31}, {"2026-10", 31}, {"2026-12", 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto first = playback::ListenMonths::monthOf(QString::fromLatin1(c.key));
        // The month's first day is dereferenced just below, so a key that does not parse must end
        // the test here.
        ASSERT_TRUE(first);
        // A listening day on the month's last day, after any change of summer time.
        const playback::ListenMonths months =
            playback::ListenMonths().add(at(first->date().year(), first->date().month(), c.bars, 23), 600, {}, {});
        const auto bars = recap_month_bars(QString::fromLatin1(c.key), months[QString::fromLatin1(c.key)]);
        ASSERT_EQ(static_cast<int>(bars.size()), c.bars);
        EXPECT_EQ(bars.front().day, 1);
        EXPECT_EQ(bars.back().day, c.bars);
        EXPECT_EQ(bars.back().seconds, 600) << "the last day's listening lands on the last bar";
        // The last day is the only one with listening, so it is also the best.
        EXPECT_EQ(bars.back().tone, RecapBar::Tone::best);
    }
}

TEST(RecapBars, HeightsAndTheFirstRecordedBestDay) {
    // Recorded in this order: day 12 three hours, day 3 one second, day 20 three hours (a tie).
    const playback::ListenMonths months = playback::ListenMonths()
                                              .add(at(2026, 10, 12), 3 * 3600, QStringLiteral("A"), 1)
                                              .add(at(2026, 10, 3), 1, QStringLiteral("B"), 2)
                                              .add(at(2026, 10, 20), 3 * 3600, QStringLiteral("C"), 3);
    const auto bars = recap_month_bars(QStringLiteral("2026-10"), months[QStringLiteral("2026-10")]);
    ASSERT_EQ(bars.size(), 31u);
    // Bars are indexed from 0, so day 3 is bars[2]. In proportion to 86 for 10800 s, one second
    // would get about 0.008; the 8 is a floor that keeps a heard day taller than a silent one at
    // 4.
    EXPECT_DOUBLE_EQ(bars[2].height, 8);   // 1 s next to 3 h
    EXPECT_DOUBLE_EQ(bars[11].height, 86);
    EXPECT_DOUBLE_EQ(bars[19].height, 86);
    EXPECT_DOUBLE_EQ(bars[0].height, 4);   // no listening
    // Days 12 and 20 both have 10800 s. The earlier record wins the tie, and day 20 stays an
    // ordinary heard day at the same height.
    EXPECT_EQ(bars[11].tone, RecapBar::Tone::best);
    EXPECT_EQ(bars[19].tone, RecapBar::Tone::heard);
    EXPECT_EQ(bars[2].tone, RecapBar::Tone::heard);
    EXPECT_EQ(bars[0].tone, RecapBar::Tone::silent);
    int best = 0;
    // The comparison adds 1 or 0, so this counts the best bars; a tie must not mark two.
    for (const auto& b : bars) best += b.tone == RecapBar::Tone::best;
    EXPECT_EQ(best, 1);
    // A month without days: all 4 pixels, none best.
    const auto empty = recap_day_bars(QDate(2026, 2, 1), {}, std::nullopt);
    ASSERT_EQ(empty.size(), 28u);
    for (const auto& b : empty) EXPECT_EQ(b.tone, RecapBar::Tone::silent);
}

TEST(RecapTexts, NamesDaysAndDurations) {
    // The day after each change of summer time keeps its calendar date.
    EXPECT_EQ(recap_day_name(QStringLiteral("2026-03"), 30, QStringLiteral("fr")), QStringLiteral("lundi 30 mars"));
    // 25 October 2026 has 25 hours in Paris. Adding 25 × 24 hours to midnight on the 1st would
    // land at 23:00 on the 25th and name the wrong day.
    EXPECT_EQ(recap_day_name(QStringLiteral("2026-10"), 26, QStringLiteral("fr")), QStringLiteral("lundi 26 octobre"));
    EXPECT_EQ(recap_day_name(QStringLiteral("2026-10"), 31, QStringLiteral("en")), QStringLiteral("Saturday, October 31"));
    // French writes month names in lower case, as in the day names above, but here the month opens
    // a title and takes a capital.
    EXPECT_EQ(recap_month_name(QStringLiteral("2026-03"), QStringLiteral("fr")), QStringLiteral("Mars 2026"));
    EXPECT_EQ(recap_month_name(QStringLiteral("2026-03"), QStringLiteral("en")), QStringLiteral("March 2026"));
    // A key that is no month comes back unchanged, so the caller still has a text to show.
    EXPECT_EQ(recap_month_name(QStringLiteral("soon"), QStringLiteral("en")), QStringLiteral("soon"));

    EXPECT_EQ(duration_words(3000), QStringLiteral("50 min"));
    // 3660 s is 61 minutes, split into one hour and one minute.
    EXPECT_EQ(duration_words(3660), QStringLiteral("1 h 1 min"));
    // Cutting the fraction off first would leave 59 s and then 0 min; the expected text needs
    // rounding up to the full minute.
    EXPECT_EQ(duration_words(59.6), QStringLiteral("1 min"));

    struct Case {
        l10n::Language language;
        int days;
        const char* text;
    } cases[] = {
        {l10n::Language::en, 0, "No listening day"},       {l10n::Language::en, 1, "1 listening day"},
        {l10n::Language::en, 2, "2 listening days"},       {l10n::Language::fr, 0, "Aucun jour d’écoute"},
        {l10n::Language::fr, 12, "12 jours d’écoute"},     {l10n::Language::mg, 1, "Andro 1 nihainoana"},
        {l10n::Language::mg, 5, "Andro 5 nihainoana"},
    };
    // The expected texts hold accents and curly apostrophes as UTF-8 bytes, so they need fromUtf8;
    // fromLatin1 would garble them. The table covers the separate wording for zero, the singular
    // and the plural.
    for (const auto& c : cases)
        EXPECT_EQ(listening_days_text(l10n::lookup_l10n(c.language), c.days), QString::fromUtf8(c.text));
}

TEST(MixTexts, TitlesAndSubtitle) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    PhoneHome home;
    // The title follows the day part stored with the home, not the clock at the time of display,
    // so this gives the night title whenever the test runs.
    home.dayPart = 0;  // computed at 05:59
    EXPECT_EQ(mixKindTitle(en, MixKind::moment, home), QStringLiteral("Night mix"));
    EXPECT_EQ(mixTitle(en, 7), QStringLiteral("Evening mix"));
    EXPECT_EQ(mixKindTitle(fr, MixKind::discover, home), QStringLiteral("À découvrir"));

    std::vector<api::LibraryItem> items(3);
    items[0].duration = 1800;
    // A track without a duration counts as a track but adds nothing to the length: 1800 + 1860 =
    // 3660 s, shown as 1 h 1 min beside 3 tracks.
    items[1].duration = std::nullopt;
    items[2].duration = 1860;
    items[0].thumbnail = "/a.jpg";
    items[1].thumbnail = "/b.jpg";
    items[2].thumbnail = "/a.jpg";
    EXPECT_EQ(mix_subtitle(en, items), QStringLiteral("3 tracks · 1 h 1 min"));
    // An empty list gets its own wording, with no separator and no length after it.
    EXPECT_EQ(mix_subtitle(fr, {}), QStringLiteral("Aucun titre"));
    // The single default item brings no length, so the count stands alone instead of being
    // followed by a zero duration.
    EXPECT_EQ(mix_subtitle(l10n::lookup_l10n(l10n::Language::mg), std::vector<api::LibraryItem>(1)), QStringLiteral("Hira 1"));
    // The repeated /a.jpg is kept once, at its first place, so the covers follow the order of the
    // tracks.
    EXPECT_EQ(distinct_covers(items), (QStringList{"/a.jpg", "/b.jpg"}));  // three covers or fewer: no grid
}
