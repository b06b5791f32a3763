/*
 * Checks the rules behind the torrents screen by calling them directly with rows and snapshots
 * built by hand, with no session and no window. The card tests build a row, pass it through
 * card_view with a plain formatter and compare the texts, statistics and buttons that come out.
 * The other tests give rates, error texts, typed limits and request numbers to their functions.
 * What the tests share is constant, so they do not depend on the order in which they run.
 */
#include "kestova/torrents/torrent_rules.hpp"

#include <gtest/gtest.h>

namespace kestova::torrents {
namespace {

using l10n::Language;
using l10n::Text;

const l10n::L10n& en = l10n::lookup_l10n(Language::en);

// Bare numbers with a unit keep expected texts such as "4B / 10B" and "3s" free of rounding and
// language. The first function takes bytes, the second seconds.
CardFormat plain_format() {
    return {[](uint64_t b) { return std::to_string(b) + "B"; }, [](int64_t s) { return std::to_string(s) + "s"; }};
}

// Upload rate and peers are fixed, so cards differ only by the arguments. The download rate is 0
// unless given, which leaves no time to estimate.
api::TorrentRow row(std::string state, uint64_t done, uint64_t total, double down = 0, uint64_t uploaded = 0) {
    api::TorrentRow r;
    r.hash = "h";
    r.name = "n";
    r.state = std::move(state);
    r.doneBytes = done;
    r.totalBytes = total;
    r.downloadRate = down;
    r.uploadedBytes = uploaded;
    r.uploadRate = 2048;
    r.peers = 3;
    return r;
}

// Keeps the order of the statistics, so comparing the result checks their order as well as their
// presence.
std::vector<Text> labels(const CardView& v) {
    std::vector<Text> out;
    for (const auto& s : v.stats) out.push_back(s.label);
    return out;
}

TEST(TorrentCard, StatusLineAndStatisticsByState) {
    struct Case {
        api::TorrentRow row;
        std::string status;
        std::vector<Text> stats;
    };
    // A paused row reads "Done" once its bytes are complete (10 of 10), but 0 of 0 stays "Paused"
    // although both counts are equal. "Left" needs a download rate above 0, hence the two
    // downloading rows.
    const std::vector<Case> cases = {
        {row("finished", 10, 10), "Done · 10B · sharing", {Text::torrentStatSharing, Text::torrentStatRatio, Text::torrentStatPeers}},
        {row("paused", 0, 0), "Paused · 0B / 0B", {Text::torrentStatRatio}},
        {row("paused", 4, 10), "Paused · 4B / 10B", {Text::torrentStatRatio}},
        {row("paused", 10, 10), "Done · 10B", {Text::torrentStatRatio}},
        {row("error", 4, 10), "Error · the transfer stopped", {}},
        {row("checking", 4, 10), "Checking files", {}},
        {row("inactive", 4, 10), "Session stopped", {}},
        {row("downloading", 4, 10), "4B / 10B", {Text::torrentStatDown, Text::torrentStatUp, Text::torrentStatPeers}},
        {row("downloading", 4, 10, 2), "4B / 10B",
         {Text::torrentStatDown, Text::torrentStatUp, Text::torrentStatPeers, Text::torrentStatLeft}},
        {row("metadata", 4, 10), "4B / 10B", {Text::torrentStatDown, Text::torrentStatUp, Text::torrentStatPeers}},
    };
    for (const Case& c : cases) {
        const CardView v = card_view(c.row, false, true, en, plain_format());
        EXPECT_EQ(v.status, c.status) << c.row.state;
        EXPECT_EQ(labels(v), c.stats) << c.row.state;
    }
    // 6 bytes left at 2 bytes per second.
    EXPECT_EQ(card_view(row("downloading", 4, 10, 2), false, true, en, plain_format()).stats.back().value, "3s");
}

TEST(TorrentCard, ActionsFollowStateBusyAndSession) {
    struct Case {
        std::string state;
        bool busy, on;
        Text label;
        std::string action;
        bool main, folder, remove;
    };
    // Each row has 1 of 2 bytes, so "finished" gets its label from the state and not from the
    // counts. Checking blocks only the main button, a stopped session leaves only the folder, and
    // busy blocks all three while label and action stay.
    const std::vector<Case> cases = {
        {"downloading", false, true, Text::torrentPause, "pause", true, true, true},
        {"finished", false, true, Text::torrentStopSharing, "pause", true, true, true},
        {"paused", false, true, Text::torrentResume, "resume", true, true, true},
        {"error", false, true, Text::torrentResume, "resume", true, true, true},
        {"checking", false, true, Text::torrentPause, "pause", false, true, true},
        {"inactive", false, false, Text::torrentPause, "pause", false, true, false},
        {"paused", true, true, Text::torrentResume, "resume", false, false, false},
    };
    for (const Case& c : cases) {
        const CardView v = card_view(row(c.state, 1, 2), c.busy, c.on, en, plain_format());
        EXPECT_EQ(v.mainLabel, c.label) << c.state;
        EXPECT_EQ(v.mainAction, c.action) << c.state;
        // Busy is printed too because "paused" occurs twice in the table.
        EXPECT_EQ(v.mainEnabled, c.main) << c.state << c.busy;
        EXPECT_EQ(v.folderEnabled, c.folder) << c.state << c.busy;
        EXPECT_EQ(v.removeEnabled, c.remove) << c.state << c.busy;
    }
}

TEST(TorrentTexts, RatesAndRatios) {
    const auto& fr = l10n::lookup_l10n(Language::fr);
    const auto& mg = l10n::lookup_l10n(Language::mg);
    EXPECT_EQ(rate_text(1048576, en), "1.0 MB/s");
    // One byte below 1024 * 1024 stays in KB: 1048575 / 1024 is 1023.999, which rounds to 1024.
    EXPECT_EQ(rate_text(1048575, en), "1024 KB/s");
    EXPECT_EQ(rate_text(1572864, fr), "1,5 Mo/s");
    EXPECT_EQ(rate_text(1572864, mg), "1.5 MB/s");
    EXPECT_EQ(rate_text(0, fr), "0 Ko/s");
    // Nothing was downloaded and the size is 0, so there is nothing to divide the 50 bytes by; the
    // answer is "0.0".
    EXPECT_EQ(row_ratio_text(row("paused", 0, 0, 0, 50)), "0.0");
    EXPECT_EQ(row_ratio_text(row("finished", 10, 10, 0, 25)), "2.5");
    EXPECT_EQ(sharing_ratio_text(2), "2.0");
    EXPECT_EQ(sharing_ratio_text(0), "0.0");
    // A second decimal is kept when it is needed, while whole numbers still get one.
    EXPECT_EQ(sharing_ratio_text(1.25), "1.25");
}

TEST(TorrentErrors, FirstCodeGivesTheMessage) {
    // The code is also found inside a longer text. The bare "torrent" begins the other codes and
    // must not be taken for one of them.
    const std::vector<std::pair<std::string, Text>> cases = {
        {"torrent_link", Text::torrentsErrorLink},
        {"CoreError(torrent_duplicate)", Text::torrentsErrorDuplicate},
        {"torrent_selection", Text::torrentsErrorSelection},
        {"torrent_session_changed", Text::torrentsErrorSession},
        {"torrent_expired", Text::torrentsErrorSession},
        {"torrent", Text::torrentsErrorOther},
        {"torrent_disabled", Text::torrentsErrorOther},
        {"unsupported_platform", Text::torrentsErrorOther},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(torrent_error(text), message) << text;
}

TEST(TorrentLimits, CommitOnlyWhatChanged) {
    // The snapshot holds bytes per second while the fields are typed in units of 1024, so "100"
    // equals the stored 102400.
    api::TorrentSnapshot s;
    s.downloadLimit = 100 * 1024;
    s.uploadLimit = 0;
    s.ratio = 2;
    s.hours = 5;
    using Limits = std::optional<std::pair<uint64_t, uint64_t>>;
    // An empty optional means that there is nothing to send.
    EXPECT_EQ(limits_to_send("100", "0", s), Limits());
    EXPECT_EQ(limits_to_send(" 100 ", "", s), Limits());           // empty is 0, as stored
    EXPECT_EQ(limits_to_send("", "0", s), Limits(std::pair{0, 0}));  // emptied: unlimited
    // 4194304 * 1024 is 4294967296, one more than 32 bits hold, so the product has to be computed
    // in 64 bits.
    EXPECT_EQ(limits_to_send("4194304", "1", s), Limits(std::pair{4294967296ULL, 1024ULL}));
    EXPECT_EQ(limits_to_send("12a", "0", s), Limits(std::pair{0, 0}));

    using Sharing = std::optional<std::pair<double, uint32_t>>;
    EXPECT_EQ(sharing_to_send("2.0", "5", s), Sharing());
    EXPECT_EQ(sharing_to_send("1,5", "5", s), Sharing(std::pair{1.5, 5u}));
    // The ratio is capped at 100 and, below, the hours at 8760.
    EXPECT_EQ(sharing_to_send("150", "5", s), Sharing(std::pair{100.0, 5u}));
    EXPECT_EQ(sharing_to_send("1.2.3", "5", s), Sharing(std::pair{0.0, 5u}));
    EXPECT_EQ(sharing_to_send("2", "9999", s), Sharing(std::pair{2.0, 8760u}));
}

// An answer older than the last applied one is dropped, and a tick waits for its own request.
TEST(TorrentListRequests, OldAnswersAreDroppedAndTicksDoNotPileUp) {
    ListRequests r;
    const auto first = r.tick();
    ASSERT_TRUE(first);
    EXPECT_FALSE(r.tick());                 // still out
    // A refresh is not held back by the open tick and gets a newer number. Its answer can
    // therefore overtake the first one, which is then dropped but still frees the tick.
    const uint64_t afterAction = r.refresh();
    EXPECT_TRUE(r.answered(afterAction, true));
    EXPECT_FALSE(r.answered(*first, true));  // older than what is shown
    const auto next = r.tick();              // the tick's request came back: a new one goes out
    ASSERT_TRUE(next);
    EXPECT_FALSE(r.answered(*next, false));  // a failure applies nothing...
    const auto again = r.tick();             // ...but frees the tick
    ASSERT_TRUE(again);
    EXPECT_TRUE(r.answered(*again, true));
}

}  // namespace
}  // namespace kestova::torrents
