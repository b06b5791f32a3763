// The rules of the torrents screen, apart from Qt: what a torrent card shows for a row, the
// texts of rates and ratios, which core failure gives which message, when an edited limit or
// sharing rule is worth sending, and the numbering of the screen's list requests.
//
// Pure functions over the api/ records and one small value type; any thread that owns the value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::torrents {

// The card's reading of a row's state; an unknown state reads as downloading.
enum class CardState { checking, downloading, finished, paused, error, inactive };
CardState card_state(std::string_view state) noexcept;

// A rate: from 1 MiB/s in MiB/s with one decimal, else whole KiB/s; French writes a decimal comma
// and "Mo/s"/"Ko/s", the units coming from `texts`.
std::string rate_text(double bytesPerSec, const l10n::L10n& texts);
// The row's upload ratio with one decimal ("0.0" for an empty torrent), a point in every language.
std::string row_ratio_text(const api::TorrentRow& row);
// A sharing ratio as the limits panel writes it: one decimal for whole values (2.0), else the
// shortest form (1.25).
std::string sharing_ratio_text(double ratio);

// How sizes and times left are written (the downloads screens' formatters).
struct CardFormat {
    std::function<std::string(uint64_t bytes)> size;
    std::function<std::string(int64_t seconds)> eta;
};

enum class Tone { plain, sharing, download };
struct CardStat {
    l10n::Text label;
    std::string value;
    Tone tone = Tone::plain;
};

// Everything a card shows and allows for one row.
struct CardView {
    CardState state = CardState::downloading;
    std::string status;            // the status line
    std::vector<CardStat> stats;   // side by side below the bar
    double progress = 0;           // 0..1
    l10n::Text mainLabel = l10n::Text::torrentPause;
    std::string mainAction;        // "pause" or "resume"
    bool mainEnabled = false;
    bool folderEnabled = false;
    bool removeEnabled = false;
};
CardView card_view(const api::TorrentRow& row, bool busy, bool sessionOn, const l10n::L10n& texts,
                   const CardFormat& format);

// The message of a failed action: the first core code the failure's text holds, in the screen's
// order; anything else is the generic message.
l10n::Text torrent_error(std::string_view failure) noexcept;

// The speed limits to send (bytes per second) for the typed KiB/s texts, or none when they equal
// the snapshot's. Text that is no whole number counts as 0 (no limit).
std::optional<std::pair<uint64_t, uint64_t>> limits_to_send(std::string_view down, std::string_view up,
                                                            const api::TorrentSnapshot& current);
// The sharing rule to send for the typed ratio and hours, clamped (ratio 0..100, hours 0..8760),
// or none when it equals the snapshot's. Text that is no number counts as 0 (no limit).
std::optional<std::pair<double, uint32_t>> sharing_to_send(std::string_view ratio, std::string_view hours,
                                                           const api::TorrentSnapshot& current);

// The screen's list requests: each one numbered; an answer is applied only when it is newer
// than the last one applied, so a slow old answer cannot put an earlier state back; the timer's
// tick asks for none while one of its own is still out.
class ListRequests {
public:
    // A tick of the poll: the number of the request to send, or none while a tick's request runs.
    std::optional<uint64_t> tick();
    // A refresh after an action, sent whatever else is out.
    uint64_t refresh();
    // The answer (or failure) of request `n` came back: whether its answer is to be applied.
    bool answered(uint64_t n, bool succeeded);

private:
    uint64_t issued_ = 0;
    uint64_t applied_ = 0;
    std::optional<uint64_t> tickOut_;
};

}  // namespace kestova::torrents
