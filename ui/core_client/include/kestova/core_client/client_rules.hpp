// The client-side rules that go with the core's answers: default offer choices, the fold of the
// download events into the UI's mirror of the queue, and unit conversions. Plain C++ over the
// api/ records, no Qt, no core: pure functions and one value type, usable from any thread that
// owns the value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"

namespace kestova::ui {

// u64 figures where the UI computes with them: saturated at the signed 64-bit bound.
int64_t saturate_i64(uint64_t value) noexcept;

// ---------------------------------------------------------------------------------------------
// Download offers

// The leading digits of a video label ("1080p" -> 1080); 0 without leading digits.
uint32_t offer_height(std::string_view label) noexcept;

// The video offer chosen by default: with a configured height (not 0), the highest offer not
// above it, else the default choice; the default choice is the "Recommended" offer, else the
// highest offer of at most 1080 pixels, else the first. nullopt for no offers. Answers an index.
std::optional<std::size_t> default_video_offer(const std::vector<api::FormatOffer>& offers,
                                               uint32_t configuredHeight = 0);

// The audio offer matching a configured default: "mp3-<n>" matches extension "mp3" with a label
// containing "<n> kbps"; anything else matches by extension. nullopt when none matches.
std::optional<std::size_t> match_audio_offer(const std::vector<api::FormatOffer>& offers,
                                             std::string_view defaultAudio);

// ---------------------------------------------------------------------------------------------
// Download events

// One unfinished download as the screens show it: the core's last record of the task and the live
// figures that only events carry (rate, time left, retry countdown).
struct DownloadTask {
    api::TaskInfo info;
    int64_t downloaded = 0;
    std::optional<int64_t> total;
    double bytesPerSec = 0;
    std::optional<int64_t> etaSecs;
    bool supportsResume = false;
    std::optional<int64_t> retryInSecs;  // an announced automatic retry
    std::optional<int64_t> retryAtMs;    // when it was announced (ms since 1970)
    bool offline = false;                // the retry waits for the network

    // A task from a record; `previous` is the entry held for the same id. While the state stays
    // the same the count never goes back; rate and time left survive only while downloading, the
    // retry countdown only while waiting.
    static DownloadTask fromRecord(const api::TaskInfo& info, const DownloadTask* previous = nullptr);

    const std::string& id() const noexcept { return info.id; }
    bool running() const noexcept;  // downloading or processing
    bool queued() const noexcept;   // queued, or waiting without a retry countdown
    bool open() const noexcept;     // neither completed nor canceled (a failed task is open)
    double percent() const noexcept;  // 0..100; 0 without a positive total
};

// The UI's mirror of the download queue: a persistent value (shared, never changed in place) so
// that every change can be published as a new state without copying the tasks or the history.
struct DownloadsMirror {
    struct ToolBytes {
        int64_t downloaded = 0;
        int64_t total = 0;  // 0 when unknown
        bool operator==(const ToolBytes&) const = default;
    };
    using TaskPtr = std::shared_ptr<const DownloadTask>;
    using Tasks = std::map<std::string, TaskPtr>;
    using Tools = std::map<std::string, ToolBytes>;

    std::shared_ptr<const Tasks> tasks = std::make_shared<const Tasks>();
    std::shared_ptr<const std::vector<api::HistoryInfo>> history =
        std::make_shared<const std::vector<api::HistoryInfo>>();  // newest first
    std::shared_ptr<const Tools> tools = std::make_shared<const Tools>();

    // The mirror after one event received at `nowMs`; nullopt when the event changes nothing
    // (progress or retry of an unknown task, a task or history event without its record).
    std::optional<DownloadsMirror> apply(const api::GetEvent& event, int64_t nowMs) const;
    // The mirror with the core's lists read while `before` was current (the read began then): an
    // entry that events changed or added since `before` wins over the list; every other entry
    // follows the list (refreshed through fromRecord, or gone when the list no longer holds it),
    // so that events the core's channel dropped cannot leave the mirror wrong. The history
    // becomes `history`.
    DownloadsMirror withListed(const std::vector<api::TaskInfo>& listed, std::vector<api::HistoryInfo> history,
                               const DownloadsMirror& before) const;
    // The tasks by queue position (ties by id).
    std::vector<TaskPtr> ordered() const;
    const DownloadTask* find(const std::string& id) const;
};

// ---------------------------------------------------------------------------------------------
// Torrents and speed limits

// A limit typed in KiB/s to the bytes per second sent, and back for display.
uint64_t kib_per_sec_to_bytes(uint64_t kib) noexcept;
uint64_t bytes_to_kib_per_sec(uint64_t bytes) noexcept;

// A typed sharing ratio ("1,5" reads as 1.5), clamped to 0..100; nullopt when not a number.
std::optional<double> parse_sharing_ratio(std::string_view typed);
uint32_t clamp_sharing_hours(int64_t hours) noexcept;

double torrent_progress(const api::TorrentRow& row) noexcept;  // 0 when total is 0
// Whole seconds left, only while the download rate is positive.
std::optional<int64_t> torrent_seconds_left(const api::TorrentRow& row) noexcept;
bool torrent_sharing_on_screen(const api::TorrentRow& row) noexcept;      // downloading or finished
bool torrent_sharing_for_updates(const api::TorrentRow& row) noexcept;   // anything but paused/error

// ---------------------------------------------------------------------------------------------
// Lyrics

// A lyrics candidate's length in whole milliseconds.
std::optional<int64_t> lyrics_length_ms(std::optional<double> seconds) noexcept;

}  // namespace kestova::ui
