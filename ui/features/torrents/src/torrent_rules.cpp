/*
 * Turns torrent data into what a screen shows and typed settings into what is sent, as plain
 * functions that wait for nothing. card_view is the centre: it maps a row to a state, then picks
 * the texts, figures and enabled buttons for it, with size and time wording supplied by the caller
 * through CardFormat. ListRequests numbers the list requests so that a late answer cannot replace
 * a newer one; this works only if every number it issues comes back through answered, failures
 * included.
 */
#include "kestova/torrents/torrent_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kestova/core_client/client_rules.hpp"

namespace kestova::torrents {

using l10n::Text;

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The whole number of a typed text; 0 when it is none.
uint64_t whole_number(std::string_view typed) {
    const std::string_view s = trimmed(typed);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return 0;
    return value;
}

// `value` in fixed notation with `decimals` decimals, rounded as printf rounds ("%.1f").
std::string fixed(double value, int decimals) {
    char buffer[400];  // the widest double in fixed notation
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string one_decimal(double value) { return fixed(value, 1); }

}  // namespace

CardState card_state(std::string_view state) noexcept {
    if (state == "checking") return CardState::checking;
    if (state == "finished") return CardState::finished;
    if (state == "paused") return CardState::paused;
    if (state == "error") return CardState::error;
    if (state == "inactive") return CardState::inactive;
    return CardState::downloading;
}

std::string rate_text(double bytesPerSec, const l10n::L10n& texts) {
    const bool french = texts.language() == l10n::Language::fr;
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with negative rates.
    if (!(bytesPerSec >= 0)) bytesPerSec = 0;
    const bool mebibytes = bytesPerSec >= 1048576;
    // From 1048576 bytes up the rate has one decimal, so 1572864 gives "1.5" ("1,5" in French);
    // below that it is rounded to a whole number, so 1536 gives "2".
    std::string text = mebibytes ? one_decimal(bytesPerSec / 1048576) : fixed(std::round(bytesPerSec / 1024), 0);
    if (french && mebibytes) std::replace(text.begin(), text.end(), '.', ',');
    text += ' ';
    text += mebibytes ? texts.torrentMiBs() : texts.torrentKiBs();
    return text;
}

std::string row_ratio_text(const api::TorrentRow& row) {
    // A size of zero would make the division meaningless, so an unknown or empty size reads as
    // "0.0".
    if (row.totalBytes < 1) return "0.0";
    return one_decimal(static_cast<double>(row.uploadedBytes) / static_cast<double>(row.totalBytes));
}

std::string sharing_ratio_text(double ratio) {
    // Whole ratios keep one decimal, so 2 reads "2.0" while 1.25 stays "1.25". The isfinite test
    // is needed because infinity equals its own floor.
    if (std::floor(ratio) == ratio && std::isfinite(ratio)) return one_decimal(ratio);
    char buffer[64];
    // The shortest text that reads back as the same value.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ratio);
    if (ec != std::errc()) return one_decimal(ratio);
    return std::string(buffer, end);
}

CardView card_view(const api::TorrentRow& row, bool busy, bool sessionOn, const l10n::L10n& texts,
                   const CardFormat& format) {
    CardView v;
    v.state = card_state(row.state);
    v.progress = ui::torrent_progress(row);
    const std::string total = format.size(row.totalBytes);
    const std::string done = format.size(row.doneBytes);
    const std::string of = std::string(done) + std::string(texts.torrentOf()) + total;
    switch (v.state) {
    case CardState::finished:
        v.status = std::string(texts.torrentDone()) + total + std::string(texts.torrentSharingSuffix());
        v.stats = {{Text::torrentStatSharing, rate_text(row.uploadRate, texts), Tone::sharing},
                   {Text::torrentStatRatio, row_ratio_text(row)},
                   {Text::torrentStatPeers, std::to_string(row.peers)}};
        break;
    case CardState::paused:
        // A paused torrent may be complete or not: 50 of 100 bytes shows the paused text with both
        // sizes, 100 of 100 shows the done text. A size below 1 counts as incomplete.
        v.status = row.totalBytes < 1 || row.doneBytes < row.totalBytes
                       ? std::string(texts.torrentPaused()) + of
                       : std::string(texts.torrentDone()) + total;
        v.stats = {{Text::torrentStatRatio, row_ratio_text(row)}};
        break;
    case CardState::error: v.status = texts.torrentFailed(); break;
    case CardState::checking: v.status = texts.torrentChecking(); break;
    case CardState::inactive: v.status = texts.torrentsSessionStopped(); break;
    case CardState::downloading:
        v.status = of;
        v.stats = {{Text::torrentStatDown, rate_text(row.downloadRate, texts), Tone::download},
                   {Text::torrentStatUp, rate_text(row.uploadRate, texts)},
                   {Text::torrentStatPeers, std::to_string(row.peers)}};
        // The time left is added last and only when it can be worked out, so the number of stats
        // can change from one poll to the next.
        if (auto left = ui::torrent_seconds_left(row)) v.stats.push_back({Text::torrentStatLeft, format.eta(*left)});
        break;
    }
    switch (v.state) {
    case CardState::paused:
    case CardState::error:
        v.mainLabel = Text::torrentResume;
        v.mainAction = "resume";
        break;
    case CardState::finished:
        v.mainLabel = Text::torrentStopSharing;
        v.mainAction = "pause";
        break;
    default:
        v.mainLabel = Text::torrentPause;
        v.mainAction = "pause";
        break;
    }
    // Resume and pause need a running session and a state that can take them. Opening the folder
    // needs no session, so it waits only for the current action.
    v.mainEnabled = !busy && sessionOn && v.state != CardState::inactive && v.state != CardState::checking;
    v.folderEnabled = !busy;
    v.removeEnabled = !busy && sessionOn;
    return v;
}

// The codes are searched anywhere in the failure text, so surrounding words do no harm. The first
// match wins when a text holds several codes.
Text torrent_error(std::string_view failure) noexcept {
    auto has = [&](std::string_view code) { return failure.find(code) != std::string_view::npos; };
    if (has("torrent_link")) return Text::torrentsErrorLink;
    if (has("torrent_duplicate")) return Text::torrentsErrorDuplicate;
    if (has("torrent_selection")) return Text::torrentsErrorSelection;
    if (has("torrent_session_changed") || has("torrent_expired")) return Text::torrentsErrorSession;
    return Text::torrentsErrorOther;
}

std::optional<std::pair<uint64_t, uint64_t>> limits_to_send(std::string_view down, std::string_view up,
                                                            const api::TorrentSnapshot& current) {
    const uint64_t d = whole_number(down);
    const uint64_t u = whole_number(up);
    // Compared in the unit the fields are filled with, so fields left as they were send nothing.
    // If either one differs, both limits are sent.
    if (d == ui::bytes_to_kib_per_sec(current.downloadLimit) && u == ui::bytes_to_kib_per_sec(current.uploadLimit))
        return std::nullopt;
    return std::pair{ui::kib_per_sec_to_bytes(d), ui::kib_per_sec_to_bytes(u)};
}

std::optional<std::pair<double, uint32_t>> sharing_to_send(std::string_view ratio, std::string_view hours,
                                                           const api::TorrentSnapshot& current) {
    const double r = ui::parse_sharing_ratio(ratio).value_or(0);
    const uint64_t typed = whole_number(hours);
    const uint32_t h = ui::clamp_sharing_hours(ui::saturate_i64(typed));
    // The hours are compared as typed, before clamping, so a number outside the allowed range
    // still counts as a change and goes out clamped. A ratio that cannot be parsed counts as 0.
    if (r == current.ratio && typed == current.hours) return std::nullopt;
    return std::pair{r, h};
}

// Gives no number while the previous tick is unanswered, so slow answers do not pile up requests.
// refresh ignores that guard.
std::optional<uint64_t> ListRequests::tick() {
    if (tickOut_) return std::nullopt;
    tickOut_ = ++issued_;
    return tickOut_;
}

uint64_t ListRequests::refresh() { return ++issued_; }

bool ListRequests::answered(uint64_t n, bool succeeded) {
    if (tickOut_ == n) tickOut_.reset();
    // Say tick issued 4 and refresh issued 5: once 5 is applied, a late answer to 4 is refused,
    // though it has already freed the next tick. A failed answer leaves applied_ as it was.
    if (!succeeded || n <= applied_) return false;
    applied_ = n;
    return true;
}

}  // namespace kestova::torrents
