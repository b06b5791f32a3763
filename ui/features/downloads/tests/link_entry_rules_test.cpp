// The Get home's rules: the note under the field, the suggested fix, the analysis location.
#include <gtest/gtest.h>

#include <cmath>

#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/get_home_model.hpp"
#include "kestova/downloads/link_entry_rules.hpp"

namespace kestova::downloads {
namespace {

using l10n::Language;
using l10n::lookup_l10n;

// Only data() is passed on, without a length, so the text has to be null-terminated.
QString en(l10n::Text key) { return QString::fromUtf8(lookup_l10n(Language::en).text(key).data()); }

TEST(LinkEntryRules, FixCandidate) {
    struct Case {
        const char* typed;
        std::optional<QString> fix;
    } cases[] = {
        {"example.com/watch?v=1", QStringLiteral("https://example.com/watch?v=1")},
        {"  example.com  ", QStringLiteral("https://example.com")},
        {"//example.com/a", QStringLiteral("https://example.com/a")},
        {"exa mple.com", std::nullopt},       // white space inside
        {"localhost/a", std::nullopt},        // no dot
        {"http://example.com", std::nullopt}, // already has a scheme
        {"   ", std::nullopt},
    };
    // Compares the optionals themselves, so a suggestion where none is expected fails as well as a
    // wrong one.
    for (const auto& c : cases) EXPECT_EQ(fix_candidate(QString::fromUtf8(c.typed)), c.fix) << c.typed;
}

TEST(LinkEntryRules, IssueByCoreCode) {
    const auto& texts = lookup_l10n(Language::en);
    // Only "empty" doesn't block, as nothing has been typed wrongly yet. A missing code shares the
    // blocking text of "malformed" and "missing_host".
    struct Case {
        std::optional<std::string> code;
        const char* message;
        bool blocking;
    } cases[] = {
        {"empty", "Paste a link to analyze.", false},
        {"too_long", "This link is too long.", true},
        {"unsupported_scheme", "Only http and https links are supported.", true},
        {"contains_credentials", "Links containing a user name or password are not accepted.", true},
        {"malformed", "This doesn’t look like a complete link. Check for a missing “https://”.", true},
        {"missing_host", "This doesn’t look like a complete link. Check for a missing “https://”.", true},
        {std::nullopt, "This doesn’t look like a complete link. Check for a missing “https://”.", true},
    };
    for (const auto& c : cases) {
        const LinkIssue issue = link_issue(texts, c.code, std::nullopt);
        EXPECT_EQ(issue.message, QString::fromUtf8(c.message)) << c.code.value_or("(none)");
        EXPECT_EQ(issue.blocking, c.blocking);
        EXPECT_FALSE(issue.fix);
    }
    // With a fix to offer, the text names the missing prefix instead of the general advice, and
    // the issue still blocks until the link is changed.
    const LinkIssue fixed = link_issue(texts, "missing_host", QStringLiteral("https://example.com/a"));
    EXPECT_EQ(fixed.message, QStringLiteral("This link is missing “https://”."));
    EXPECT_TRUE(fixed.blocking);
    EXPECT_EQ(fixed.fix, QStringLiteral("https://example.com/a"));
    // Adding a scheme can only help a link that lacks one, so codes with another cause, or no
    // code, answer false.
    EXPECT_TRUE(fix_may_help("malformed"));
    EXPECT_FALSE(fix_may_help("unsupported_scheme"));
    EXPECT_FALSE(fix_may_help(std::nullopt));

    const LinkIssue clip = empty_clipboard_issue(texts);
    EXPECT_FALSE(clip.blocking);
    EXPECT_EQ(clip.message, en(l10n::Text::getClipboardEmpty));
}

TEST(LinkEntryRules, LayoutAndCounts) {
    // The switch from two tiles to four happens at exactly 1000.
    EXPECT_EQ(tiles_per_row(999), 2);
    EXPECT_EQ(tiles_per_row(1000), 4);
    // Four tiles have three gaps of 14 between them: (1000 - 42) / 4 = 239.5.
    EXPECT_DOUBLE_EQ(tile_width(1000), (1000 - 3 * 14) / 4.0);
    // Seconds are rounded to the nearest minute, halves up: 149.9 s is 2.498 and gives 2, 150 s is
    // 2.5 and gives 3. The result is held between 1 and 9999, so 0 s still reads 1 and 1e9 s
    // doesn't overflow the text.
    struct Case {
        double remaining;
        int minutes;
    } cases[] = {{90, 2}, {20, 1}, {0, 1}, {149.9, 2}, {150, 3}, {1e9, 9999}};
    for (const auto& c : cases) EXPECT_EQ(minutes_left(c.remaining), c.minutes) << c.remaining;
}

TEST(LinkEntryRules, RecentDownloadsAreTheFirstFourCompleted) {
    std::vector<api::HistoryInfo> history;
    // Completed entries sit at 1, 2, 4, 5, 6 and 7; the first four are kept in history order, and
    // 6 and 7 fall off.
    const bool completed[] = {false, true, true, false, true, true, true, true};
    for (int i = 0; i < 8; ++i) {
        api::HistoryInfo h;
        h.id = i;
        h.completed = completed[i];
        history.push_back(h);
    }
    const auto recent = recent_downloads(history);
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[0].id, 1);
    EXPECT_EQ(recent[1].id, 2);
    EXPECT_EQ(recent[2].id, 4);
    EXPECT_EQ(recent[3].id, 5);
}

// An empty `total` stands for a size that isn't known.
TaskPtr task(std::string title, std::string state, int64_t downloaded, std::optional<int64_t> total) {
    auto t = std::make_shared<DownloadTask>();
    t->info.title = std::move(title);
    t->info.state = std::move(state);
    t->downloaded = downloaded;
    t->total = total;
    return t;
}

// The phone card shows the first running task, else the first active one, and moves without a
// value while that task's size is unknown.
TEST(LinkEntryRules, PhoneDownloadsCard) {
    const auto& fr = lookup_l10n(Language::fr);
    DownloadsSummary none;
    EXPECT_FALSE(phone_card(fr, none).value(QStringLiteral("shown")).toBool());

    DownloadsSummary s;
    s.active = {task("Paused", "paused", 10, 100), task("Running", "downloading", 333, 1000)};
    // The same shared task as in `active`, where the paused one comes first; the title "Running"
    // therefore proves that `running` is looked at before `active`.
    s.running = {s.active[1]};
    s.queued = {task("Q1", "queued", 0, {}), task("Q2", "queued", 0, {}), task("Q3", "queued", 0, {})};
    // 1.5 × 1048576 bytes per second, shown as "1,5" with the French decimal comma.
    s.speed = 1572864;
    QVariantMap card = phone_card(fr, s);
    EXPECT_TRUE(card.value(QStringLiteral("shown")).toBool());
    EXPECT_EQ(card.value(QStringLiteral("title")).toString(), QStringLiteral("Running"));
    // The first number counts all active tasks, the paused one included, not just the running one.
    EXPECT_EQ(card.value(QStringLiteral("counts")).toString(), QStringLiteral("2 en cours · 3 en attente"));
    EXPECT_EQ(card.value(QStringLiteral("speed")).toString(), QStringLiteral("1,5 Mo/s"));
    EXPECT_EQ(card.value(QStringLiteral("percentText")).toString(), QStringLiteral("33 %"));
    // The text is cut to whole percent while the fraction keeps its precision for the bar.
    EXPECT_NEAR(card.value(QStringLiteral("fraction")).toDouble(), 0.333, 1e-9);

    s.running.clear();
    s.speed = 0;
    s.active = {task("Unknown size", "paused", 10, std::nullopt)};
    card = phone_card(lookup_l10n(Language::en), s);
    EXPECT_EQ(card.value(QStringLiteral("title")).toString(), QStringLiteral("Unknown size"));
    EXPECT_EQ(card.value(QStringLiteral("speed")).toString(), QString());
    // NaN is the marker for an unknown size. It needs isnan because NaN never equals itself; a
    // missing key would read as 0.0 and fail here.
    EXPECT_TRUE(std::isnan(card.value(QStringLiteral("fraction")).toDouble()));
}

}  // namespace
}  // namespace kestova::downloads
