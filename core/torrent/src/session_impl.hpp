// The inside of TorrentSession, for the module's own files and its tests: the engine's session,
// the numeric ids, the rate limits and the waits on the engine's notifications.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <libtorrent/alert.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_handle.hpp>

#include "kestova/torrent/session.hpp"

namespace kestova::torrent {

struct TorrentSession::Impl : std::enable_shared_from_this<TorrentSession::Impl> {
    // One wait on the engine for one torrent. `on_alert` sees every notification about that
    // torrent and answers a result when the wait is over.
    struct Waiter {
        lt::sha1_hash hash;
        std::function<std::optional<TorrentResult<void>>(const lt::alert&)> on_alert;
        Completion done;
    };

    Impl(lt::session_params params, Post post);
    ~Impl();

    // The running engine session; null once stopped.
    std::shared_ptr<lt::session> engine() const;

    // The wrapper's id of a torrent of the session, given on first sight (from 0 up).
    std::uint64_t remember(const lt::torrent_handle& handle);
    std::optional<lt::sha1_hash> hash_of_id(std::uint64_t id) const;
    void forget(const lt::sha1_hash& hash);

    // The live handle of a reference, or nothing.
    std::optional<lt::torrent_handle> find(const TorrentRef& ref) const;

    // Registers a wait; answers its key for `claim`.
    std::uint64_t add_waiter(std::shared_ptr<Waiter> waiter);
    // Takes the wait out of the table: true for the one caller that then completes it.
    bool claim(std::uint64_t key);
    // Ends every open wait with `error`.
    void fail_waiters(const TorrentError& error);

    void wake();   // from the engine's thread: schedules a drain
    void drain();  // pops the notifications and hands them to the waits

    Post post;
    mutable std::mutex mutex;  // everything below; never held across an engine call
    std::shared_ptr<lt::session> session;
    std::uint64_t next_id = 0;
    std::map<std::uint64_t, lt::sha1_hash> ids;
    std::map<lt::sha1_hash, std::uint64_t> id_of_hash;
    std::uint64_t next_waiter = 0;
    std::map<std::uint64_t, std::shared_ptr<Waiter>> waiters;
    std::uint32_t download_limit = 0;
    std::uint32_t upload_limit = 0;
    std::set<lt::sha1_hash> listing;  // magnets added only for their metadata

    bool refuse_udp = false;  // the tracker rule of this session
    // Peers to contact again after a restart, per torrent ("ip:port", "[v6]:port"): those it was
    // added with, those of its resume data and those it was connected to when the store was written.
    std::map<lt::sha1_hash, std::vector<std::string>> peers;

    // The session store (session_store.hpp); empty for a session without one.
    std::filesystem::path store_folder;
    bool save_dht = false;  // the DHT state goes to <torrents>/dht.json when the session stops
    std::mutex store_mutex;  // one writer of the store at a time

    std::mutex drain_mutex;  // one drain at a time: notifications stay valid until the next pop
};

// Writes session.json from the torrents of `engine`; does nothing without a store.
void write_store_entries(TorrentSession::Impl& impl, lt::session& engine);
// Called by stop_all once every torrent was asked to pause, before the engine stops: writes the
// store with the engine's resume data. Does nothing for a session without a store.
void save_store_at_stop(TorrentSession::Impl& impl, lt::session& engine);

// Once the engine removed a torrent: its metadata and resume data leave the store.
void forget_stored_torrent(TorrentSession::Impl& impl, const lt::sha1_hash& hash);

// A session for `params` whose notifications are drained through `post`.
std::unique_ptr<TorrentSession> make_torrent_session(lt::session_params params, Post post);

}  // namespace kestova::torrent
