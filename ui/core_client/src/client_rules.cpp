/*
 * Applies the client's rules to data from the core: which format to offer by default, how events
 * change the download mirror, and how torrent and lyrics figures are computed.
 * DownloadsMirror::apply handles single events and withListed merges a freshly read list; both
 * leave their own mirror unchanged and return a new one that shares the unchanged parts.
 * DownloadTask::fromRecord joins a new record with the task held before, to carry over speed, time
 * left and retry data. The free functions keep no state between calls.
 */
#include "kestova/core_client/client_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestova::ui {

// A plain cast of a value above 2^63 - 1 would come out negative; here 2^63 becomes
// 9223372036854775807 instead.
int64_t saturate_i64(uint64_t value) noexcept {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return value > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
}

namespace {
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }
std::optional<int64_t> saturate(std::optional<uint64_t> v) {
    if (!v) return std::nullopt;
    return saturate_i64(*v);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Offers

uint32_t offer_height(std::string_view label) noexcept {
    // Reads digits up to the first other character: "1080p60" gives 1080, while "Original file"
    // and an empty label give 0.
    uint64_t h = 0;
    std::size_t i = 0;
    for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) {
        h = h * 10 + static_cast<uint64_t>(label[i] - '0');
        // Checked after each digit, so h is at most 4294967295 before the next multiplication and
        // the 64-bit sum cannot wrap.
        if (h > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(h);
}

namespace {
// The highest offer with a height from 1 to `limit`; the first of equal heights wins. A label
// without a leading height ("Original file") is never a candidate.
std::optional<std::size_t> highest(const std::vector<api::FormatOffer>& offers, uint32_t limit) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const uint32_t h = offer_height(offers[i].label);
        if (h == 0 || h > limit) continue;
        if (!best || h > offer_height(offers[*best].label)) best = i;
    }
    return best;
}
}  // namespace

// Falls through four choices: the best offer within the configured height, the one badged as
// recommended, the best within 1080, then the first. With 720 and 1080 on offer and 480
// configured, the first choice finds nothing and the badge decides; a configured height of 0 skips
// that choice.
std::optional<std::size_t> default_video_offer(const std::vector<api::FormatOffer>& offers,
                                               uint32_t configuredHeight) {
    if (offers.empty()) return std::nullopt;
    if (configuredHeight > 0) {
        if (auto i = highest(offers, configuredHeight)) return i;
    }
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i].badge && *offers[i].badge == "Recommended") return i;
    if (auto i = highest(offers, 1080)) return i;
    return std::size_t{0};
}

// "mp3-320" looks for an mp3 offer whose label contains "320 kbps" and takes no other bitrate in
// its place; any other setting is compared with the whole extension.
std::optional<std::size_t> match_audio_offer(const std::vector<api::FormatOffer>& offers,
                                             std::string_view defaultAudio) {
    if (defaultAudio.substr(0, 4) == "mp3-") {
        const std::string wanted = std::string(defaultAudio.substr(4)) + " kbps";
        for (std::size_t i = 0; i < offers.size(); ++i)
            if (offers[i].extension == "mp3" && contains(offers[i].label, wanted)) return i;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i].extension == defaultAudio) return i;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {
bool is_state(const api::TaskInfo& t, std::string_view s) { return t.state == s; }
}  // namespace

DownloadTask DownloadTask::fromRecord(const api::TaskInfo& info, const DownloadTask* previous) {
    DownloadTask t;
    t.info = info;
    // Within one state the byte count does not step back: 900 held and 700 listed stays 900, as
    // the record can be older than the last progress event. After a change of state the listed 700
    // is taken.
    const bool sameState = previous && previous->info.state == info.state;
    const int64_t listed = saturate_i64(info.downloadedBytes);
    t.downloaded = sameState ? std::max(previous->downloaded, listed) : listed;
    t.total = info.totalBytes ? saturate(info.totalBytes) : (previous ? previous->total : std::nullopt);
    const bool downloading = is_state(info, "downloading");
    // Speed and time left are set by progress events, not read from the record, so they are
    // carried over while the task downloads and dropped in any other state.
    t.bytesPerSec = downloading && previous ? previous->bytesPerSec : 0;
    if (downloading && previous) t.etaSecs = previous->etaSecs;
    t.supportsResume = info.supportsResume;
    // A retrying event sets these fields; they survive a new record as long as that record still
    // says waiting.
    if (is_state(info, "waiting") && previous) {
        t.retryInSecs = previous->retryInSecs;
        t.retryAtMs = previous->retryAtMs;
        t.offline = previous->offline;
    }
    return t;
}

bool DownloadTask::running() const noexcept { return is_state(info, "downloading") || is_state(info, "processing"); }
// A waiting task with a retry countdown is neither queued nor running; without one it counts as
// queued.
bool DownloadTask::queued() const noexcept {
    return is_state(info, "queued") || (is_state(info, "waiting") && !retryInSecs);
}
bool DownloadTask::open() const noexcept { return !is_state(info, "completed") && !is_state(info, "canceled"); }
double DownloadTask::percent() const noexcept {
    if (!total || *total <= 0) return 0;
    return std::clamp(static_cast<double>(downloaded) / static_cast<double>(*total) * 100.0, 0.0, 100.0);
}

namespace {
// A finished task never comes back: a completed or canceled task has no later state, so a record
// that still shows it open is older than its end (the start call's reply, a list read before the
// end, a state sent late from another thread of the core). The end is known from the task held
// as completed or from its entry in the history, which outlives the task in the mirror.
bool ended(const DownloadsMirror::Tasks& tasks, const std::vector<api::HistoryInfo>& history, const std::string& id) {
    if (auto it = tasks.find(id); it != tasks.end() && is_state(it->second->info, "completed")) return true;
    return std::any_of(history.begin(), history.end(),
                       [&](const api::HistoryInfo& h) { return h.taskId == id && (h.completed || h.canceled); });
}
bool open_record(const api::TaskInfo& info) { return !is_state(info, "completed") && !is_state(info, "canceled"); }
}  // namespace

// A nullopt result means that the event was ignored; a removal yields a new mirror even when the
// id is not held.
std::optional<DownloadsMirror> DownloadsMirror::apply(const api::GetEvent& e, int64_t nowMs) const {
    DownloadsMirror next = *this;
    // Copies the map of pointers, not the tasks, so an untouched task keeps its pointer, which
    // withListed relies on to detect changes. It moves `next` out, so it must be the last step of
    // a case.
    auto withTasks = [&](auto&& edit) {
        auto copy = std::make_shared<Tasks>(*tasks);
        edit(*copy);
        next.tasks = std::move(copy);
        return std::optional<DownloadsMirror>(std::move(next));
    };
    switch (e.kind) {
        case api::GetEventKind::progress: {
            // Progress for an id that is not held is dropped, so a late event cannot bring back a
            // removed task.
            const DownloadTask* old = find(e.taskId);
            if (!old) return std::nullopt;
            auto t = std::make_shared<DownloadTask>(*old);
            t->downloaded = saturate_i64(e.downloaded);
            if (e.total) t->total = saturate(e.total);
            t->bytesPerSec = e.bytesPerSec;
            t->etaSecs = saturate(e.etaSecs);
            t->supportsResume = e.supportsResume;
            t->retryInSecs.reset();
            t->retryAtMs.reset();
            t->offline = false;
            return withTasks([&](Tasks& m) { m[e.taskId] = std::move(t); });
        }
        case api::GetEventKind::task: {
            if (!e.task) return std::nullopt;
            const api::TaskInfo& info = *e.task;
            if (info.state == "canceled") return withTasks([&](Tasks& m) { m.erase(info.id); });
            if (open_record(info) && ended(*tasks, *history, info.id)) return std::nullopt;
            auto t = std::make_shared<const DownloadTask>(DownloadTask::fromRecord(info, find(info.id)));
            return withTasks([&](Tasks& m) { m[info.id] = std::move(t); });
        }
        case api::GetEventKind::removed:
            return withTasks([&](Tasks& m) { m.erase(e.taskId); });
        case api::GetEventKind::retrying: {
            const DownloadTask* old = find(e.taskId);
            if (!old) return std::nullopt;
            auto t = std::make_shared<DownloadTask>(*old);
            t->retryInSecs = saturate_i64(e.retryInSecs);
            t->retryAtMs = nowMs;
            t->offline = e.offline;
            return withTasks([&](Tasks& m) { m[e.taskId] = std::move(t); });
        }
        case api::GetEventKind::history: {
            if (!e.history) return std::nullopt;
            // The new entry goes first and replaces one with the same id: B' applied to [A, B]
            // gives [B', A].
            auto list = std::make_shared<std::vector<api::HistoryInfo>>();
            list->reserve(history->size() + 1);
            list->push_back(*e.history);
            for (const auto& h : *history)
                if (h.id != e.history->id) list->push_back(h);
            next.history = std::move(list);
            return next;
        }
        case api::GetEventKind::toolProgress: {
            auto copy = std::make_shared<Tools>(*tools);
            (*copy)[e.taskId] = ToolBytes{saturate_i64(e.downloaded), e.total ? saturate_i64(*e.total) : 0};
            next.tools = std::move(copy);
            return next;
        }
    }
    return std::nullopt;
}

// Merges a list read from the core into the mirror as it is now; `before` is the mirror from when
// the read began. With before {A, B}, now {A', C} and A, B, D listed, the result is A', C and D,
// provided D has not ended: A' and C are newer than the list, and B was removed meanwhile.
DownloadsMirror DownloadsMirror::withListed(const std::vector<api::TaskInfo>& listed,
                                            std::vector<api::HistoryInfo> list,
                                            const DownloadsMirror& before) const {
    // Compares pointers, not contents: apply stores a new pointer for each task it changes.
    auto changedSince = [&](const std::string& id, const TaskPtr& now) {
        auto was = before.tasks->find(id);
        return was == before.tasks->end() || was->second != now;
    };
    auto out = std::make_shared<Tasks>();
    for (const auto& [id, t] : *tasks)
        if (changedSince(id, t)) out->emplace(id, t);
    for (const api::TaskInfo& info : listed) {
        if (out->count(info.id) || info.state == "canceled") continue;
        if (before.find(info.id) && !find(info.id)) continue;  // removed while the list was read
        // The end may be recorded in the present history or in the one just read, so both are
        // searched.
        if (open_record(info) && (ended(*tasks, *history, info.id) || ended({}, list, info.id))) continue;
        out->emplace(info.id, std::make_shared<const DownloadTask>(DownloadTask::fromRecord(info, find(info.id))));
    }
    DownloadsMirror next = *this;
    next.tasks = std::move(out);
    next.history = std::make_shared<const std::vector<api::HistoryInfo>>(std::move(list));
    return next;
}

std::vector<DownloadsMirror::TaskPtr> DownloadsMirror::ordered() const {
    std::vector<TaskPtr> out;
    out.reserve(tasks->size());
    for (const auto& [id, t] : *tasks) out.push_back(t);
    std::stable_sort(out.begin(), out.end(),
                     [](const TaskPtr& a, const TaskPtr& b) { return a->info.position < b->info.position; });
    return out;
}

const DownloadTask* DownloadsMirror::find(const std::string& id) const {
    auto it = tasks->find(id);
    return it == tasks->end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Torrents and limits

namespace {
uint64_t saturating_mul(uint64_t a, uint64_t b) noexcept {
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}
}  // namespace

// 2^54 KiB times 1024 is 2^64, which does not fit and becomes the largest uint64_t. The way back
// rounds down: 1535 bytes give 1.
uint64_t kib_per_sec_to_bytes(uint64_t kib) noexcept { return saturating_mul(kib, 1024); }
uint64_t bytes_to_kib_per_sec(uint64_t bytes) noexcept { return bytes / 1024; }

std::optional<double> parse_sharing_ratio(std::string_view typed) {
    std::string text(typed);
    // "1,5" is read as 1.5; from_chars accepts only the point as decimal mark.
    std::replace(text.begin(), text.end(), ',', '.');
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "1.5x" is refused. from_chars also accepts "inf" and
    // "nan", hence the finite test. The clamp then turns -1 into 0 and 250 into 100.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 100.0);
}

uint32_t clamp_sharing_hours(int64_t hours) noexcept {
    return static_cast<uint32_t>(std::clamp<int64_t>(hours, 0, 8760));
}

double torrent_progress(const api::TorrentRow& row) noexcept {
    if (row.totalBytes == 0) return 0;
    return static_cast<double>(row.doneBytes) / static_cast<double>(row.totalBytes);
}

std::optional<int64_t> torrent_seconds_left(const api::TorrentRow& row) noexcept {
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(row.downloadRate > 0)) return std::nullopt;
    const int64_t left = saturate_i64(row.totalBytes) - saturate_i64(row.doneBytes);
    if (left <= 0) return int64_t{0};
    const double secs = std::round(static_cast<double>(left) / row.downloadRate);
    // A tiny rate can give more seconds than int64_t holds, and converting such a double is
    // undefined; the limit lies just below 2^63, about 9.223e18.
    if (secs >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(secs);
}

bool torrent_sharing_on_screen(const api::TorrentRow& row) noexcept {
    return row.state == "downloading" || row.state == "finished";
}
// A state other than the four named in this pair counts as sharing here but not in
// torrent_sharing_on_screen.
bool torrent_sharing_for_updates(const api::TorrentRow& row) noexcept {
    return row.state != "paused" && row.state != "error";
}

// ---------------------------------------------------------------------------------------------
// Lyrics

std::optional<int64_t> lyrics_length_ms(std::optional<double> seconds) noexcept {
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    return static_cast<int64_t>(std::llround(*seconds * 1000.0));
}

}  // namespace kestova::ui
