// The torrents of the application: the one BitTorrent session of the process, the torrents the
// user started (records in the settings table), the pending previews, the rate limits and the
// sharing rule, and the watcher that stops finished torrents from sharing.
//
// Every call needs a started indexer ("indexer not started" otherwise): the torrent settings
// live on its database connection and the session drains the engine's notifications, arms the
// watcher's timer and runs each watcher pass on its runtime. A call does its own work on the
// calling thread (a bridge worker, which may block) and waits there for the engine.
//
// Locks, always in this order: the operations lock (held by enable, stop, start, actions, limits,
// each watcher pass and the end of a preview), the session slot, the pending table. The list,
// `require_session` and the sharing settings take none but the slot, briefly.
//
// Errors reach the UI as short codes, the message of the error: "torrent", "torrent_disabled",
// "torrent_link", "torrent_session_changed", "torrent_expired", "torrent_selection",
// "torrent_duplicate". The errors of the indexer handle, the download folder and the settings
// store keep their own texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"

namespace kestova::torrent {
class TorrentSession;
}
namespace kestova::library {
class IndexerRuntime;
}

namespace kestova::torrent_engine {

inline constexpr std::string_view kRecordsKey = "torrent_records_v1";
inline constexpr std::string_view kRecordsAsideKey = "torrent_records_v1.bad";
inline constexpr std::string_view kLimitsKey = "torrent_limits_v1";
inline constexpr std::string_view kSharingKey = "torrent_sharing_v1";
// The stored text "false" keeps the session's DHT, local peer discovery, UPnP and NAT-PMP off
// (test runs of the whole app, which stay on this machine); anything else leaves them on.
inline constexpr std::string_view kDiscoveryKey = "torrentDiscovery";
inline constexpr std::uint64_t kMaxLimit = 4'294'967'295;
inline constexpr double kMaxRatio = 100;
inline constexpr std::uint32_t kMaxHours = 8760;
inline constexpr std::size_t kPendingCapacity = 8;
inline constexpr int kFolderAttempts = 1000;

// One torrent the user started.
struct Record {
    std::string hash;  // v1 info hash, 40 lower-case hexadecimal digits
    std::string name;
    std::string folder;  // its own download folder
    bool sequential = false;
    std::optional<std::int64_t> finishedAt;  // seconds since 1970 UTC, first seen finished

    bool operator==(const Record&) const = default;
};

struct Sharing {
    double ratio = 0;        // 0: no ratio limit
    std::uint32_t hours = 0; // 0: no time limit

    bool operator==(const Sharing&) const = default;
};

// The running session, shared by the slot, the watcher and the calls using it.
struct SessionState {
    std::unique_ptr<torrent::TorrentSession> session;
    std::filesystem::path session_folder;
    bool refuse_udp = false;  // no proxy is configured: always false
    std::shared_ptr<library::IndexerRuntime> runtime;

    ~SessionState();
};

// What the tests change; the defaults are the application's.
struct TorrentTuning {
    std::chrono::milliseconds sharing_interval{30'000};
    std::chrono::milliseconds list_limit{60'000};  // a magnet's metadata
    std::function<std::int64_t()> now_seconds;     // empty: the system clock
    bool reach_out = true;                         // DHT, LSD, UPnP, NAT-PMP
    std::string listen_interfaces;                 // empty: the engine's default
    bool micro_transport = true;                   // uTP beside TCP
    // Called each time the stored records have been read, before anything is written back
    // (tests meet a concurrent call there).
    std::function<void()> records_read;
};
void set_torrent_tuning(TorrentTuning tuning);

// Where torrents are downloaded (under its "Torrents"): set by the downloads service when it
// starts; until then a torrent start answers "downloads not started".
using DownloadFolderSource = std::function<Result<std::filesystem::path>()>;
void set_download_folder_source(DownloadFolderSource source);

// ---- records and settings -----------------------------------------------------------------------

// The stored list, in order. Records that cannot be read are moved aside under
// kRecordsAsideKey as a list of their own (a line on standard error) and the others stay; a
// stored value that is no list at all is moved aside whole and the list starts empty again.
// What is set aside is added to the list set aside before (a whole value as one element of it),
// so that each bad record stays for a look by hand and for the adoption of its torrent.
Result<std::vector<Record>> load_torrent_records();
Status save_torrent_records(const std::vector<Record>& records);
// Never fails: anything unreadable is ratio 0 and hours 0.
Sharing load_sharing();
// "torrent_selection" for an empty selection, a repeated index, one out of range or a padding file.
Status check_file_selection(const std::vector<bool>& padding_of_files, const std::vector<std::uint64_t>& selected);

// The compact JSON forms, keys in field order.
std::string records_json(const std::vector<Record>& records);
Result<std::vector<Record>> parse_records(std::string_view text);
// The stored list read record by record: the records that read, and each element that does not
// (as it was written) with its reason; a key repeated inside one record refuses that record
// alone. An error only when the text is no JSON list.
struct RecordList {
    std::vector<Record> records;
    std::vector<std::string> unreadable;
    std::vector<std::string> reasons;
};
Result<RecordList> split_records(std::string_view text);
std::optional<Sharing> parse_sharing(std::string_view text);

// ---- the session ----------------------------------------------------------------------------------

// Starts the session (once; a second call while it runs does nothing). Torrents the session
// restores from its store without a record get one: they are paused, listed and removable.
// After shutdown_torrent_engine it starts nothing and answers "torrent_disabled".
Status torrents_enable(const std::string& data_folder);
Status stop_torrent_session();
// The application is ending: the session is stopped and none starts again in this process.
// The first session also arms an exit handler that does the same, so that the engine's
// threads end before the libraries they use clean up at exit.
Status shutdown_torrent_engine();
Result<std::shared_ptr<SessionState>> require_session();

Result<api::TorrentPreview> torrents_preview(const std::optional<std::string>& magnet, const std::optional<std::string>& file);
Status torrents_start(const std::string& hash, const std::vector<std::uint32_t>& selected, bool sequential);
Result<api::TorrentSnapshot> torrents_list();
Status torrents_action(const std::string& hash, const std::string& action);
Status torrents_limits(std::uint64_t download, std::uint64_t upload);
Status torrents_sharing(double ratio, std::uint32_t hours);

// One pass of the sharing watcher over the running session (what the watcher runs every
// sharing interval). Does nothing without a session.
void sharing_pass();

}  // namespace kestova::torrent_engine
