// The operations of the torrent wrapper on a running BitTorrent session, each addressed by a
// reference text: the wrapper's numeric id of a torrent ("12", "+12") or its 40-digit v1 info
// hash. A text that does not parse and a torrent the session does not hold both answer NotFound.
//
// `TorrentSession` owns the engine's session (its type stays inside the module), the wrapper's
// numeric ids, the current rate limits and the waits on the engine. The engine's notifications
// only wake the session: they are drained through the `post` function the session was made with
// (one drain at a time), and the waits of `pause_torrent`, `resume_torrent` and `delete_torrent`
// complete there.
//
// Threads: every operation may be called from any thread and from several at once; the engine
// serialises its own state and the wrapper holds no lock of its own across an engine call. The
// asynchronous operations call `done` exactly once: on the calling thread when they finish at
// once, otherwise from a drain. A wait still open when the session stops ends with Other.
// After `stop_all` every operation answers NotFound (or does nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/torrent/metadata.hpp"

namespace kestova::torrent {

// How the session schedules the drain of the engine's notifications (on its runtime).
using Post = std::function<void(std::function<void()>)>;
using Completion = std::function<void(TorrentResult<void>)>;

class TorrentSession {
public:
    struct Impl;  // the engine's session and the wrapper's tables
    explicit TorrentSession(std::shared_ptr<Impl> impl);
    ~TorrentSession();
    TorrentSession(const TorrentSession&) = delete;
    TorrentSession& operator=(const TorrentSession&) = delete;

    Impl& impl() const noexcept { return *impl_; }

    // The limits last set through set_download_limit/set_upload_limit (bytes per second, 0 is
    // unlimited), as the engine holds them (engine_rate_limit).
    std::uint32_t download_limit() const;
    std::uint32_t upload_limit() const;

private:
    std::shared_ptr<Impl> impl_;
};

enum class TorrentState : std::uint8_t { Checking = 0, Downloading = 1, Finished = 2, Paused = 3, Error = 4 };

struct TorrentStatus {
    TorrentState state = TorrentState::Checking;
    std::optional<std::string> error;  // the engine's text, when the torrent has an error
    std::uint64_t bytes_done = 0;      // of the wanted files
    std::uint64_t total_bytes = 0;     // of the wanted files
    std::uint64_t bytes_uploaded = 0;  // over the torrent's whole life
    std::vector<std::uint64_t> file_progress;  // bytes per file, metadata order; empty without metadata
    double download_rate = 0;  // bytes per second; 0 without live figures
    double upload_rate = 0;
    // Live figures of a downloading or finished torrent, 0 otherwise.
    std::uint64_t fetched_bytes = 0;    // payload bytes received in this session
    std::uint32_t connected_peers = 0;  // peers connected now
    std::uint32_t known_peers = 0;      // peers the torrent knows of
};

// Rate limits in bytes per second (engine_rate_limit below).
inline constexpr std::uint32_t kMinRateLimit = 16'384;
inline constexpr std::uint32_t kMaxRateLimit = 2'147'483'647;

bool torrent_exists(const TorrentSession& session, std::string_view ref);
// Without `file_progress` the per-file byte counts stay empty (one engine query less).
TorrentResult<TorrentStatus> torrent_status(const TorrentSession& session, std::string_view ref, bool file_progress = true);
// The statuses of several torrents (without file progress) from one question to the engine, in
// the order of `refs`; NotFound for each that does not parse or that the session does not hold.
std::vector<TorrentResult<TorrentStatus>> torrent_statuses(const TorrentSession& session, const std::vector<std::string>& refs);

// Succeeds at once when the torrent is already paused; otherwise asks the engine to pause it
// (its queue no longer manages it) and completes once the engine has paused it.
void pause_torrent(const TorrentSession& session, std::string_view ref, Completion done);

// Waits while the torrent is still starting up (checking files, fetching metadata); then starts
// it when it is paused and completes once the engine has started it. Any other state: nothing.
void resume_torrent(const TorrentSession& session, std::string_view ref, Completion done);

// Removes the torrent from the session and, with `delete_files`, deletes its files (and the
// folders of its layout that this leaves empty). A reference the session does not hold answers
// Other "no such torrent in db" (a hash) or "torrent with id N did not exist" (an id); files that
// could not all be deleted answer Other "torrent deleted, but could not delete files: …".
void delete_torrent(const TorrentSession& session, std::string_view ref, bool delete_files, Completion done);

// Pieces are fetched in order from now on.
TorrentResult<void> set_in_order(const TorrentSession& session, std::string_view ref);

// Asks the engine to pause every torrent (failures ignored), then stops the session and calls
// `done` once its threads have ended (on a thread of its own).
void stop_all(const TorrentSession& session, std::function<void()> done);

// The limit the engine holds for a requested one: 0 stays 0 (unlimited), 1 to 16,383 becomes
// 16,384, above 2,147,483,647 (the engine's limiter is a signed 32-bit value) becomes that.
std::uint32_t engine_rate_limit(std::uint64_t bytes_per_second);

// The engine's limiter changes only when the clamped value differs from the current limit.
void set_download_limit(const TorrentSession& session, std::uint64_t bytes_per_second);
void set_upload_limit(const TorrentSession& session, std::uint64_t bytes_per_second);

}  // namespace kestova::torrent
