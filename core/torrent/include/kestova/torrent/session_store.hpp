// Starting a session with its store, listing a torrent without downloading it, adding one for
// download, and the session store that carries the torrents from one session to the next.
//
// The store lives in `<torrents>/session`: "session.json" lists the torrents ({"torrents":
// {"<hash>": {"info_hash", "trackers", "save_path", "file_priorities", "paused", "peers"}}};
// "peers" holds the addresses the torrent was added with and those it was connected to, so that a
// torrent restored without resume data reconnects), beside it
// `<hash>.torrent` holds each torrent's metadata as it was added and `<hash>.bitv` the engine's
// resume data (pieces had), written when the session stops. A torrent without resume data is
// checked against its files when it is restored, so a session that ended without a stop (a
// killed process) still keeps every piece that reached the disk. Every file of the store is
// written under a temporary name, flushed and renamed over the old one.
//
// Threads: like the operations of session.hpp. `list_torrent` and `add_torrent` block the caller
// until the engine has answered: call them from a thread that may block, never from the thread
// that drains the session's notifications.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestova/torrent/session.hpp"

namespace kestova::torrent {

inline constexpr std::string_view kUserAgent = "Drovemill/0.5";

struct SessionOptions {
    std::filesystem::path torrents_folder;  // <data>/torrents
    Post post;                              // where the engine's notifications are drained
    bool refuse_udp = false;
    // DHT (state in <torrents>/dht.json), local peer discovery, UPnP and NAT-PMP. Off in tests,
    // which stay on this machine.
    bool reach_out = true;
    std::string listen_interfaces;  // empty: the engine's default
    // uTP beside TCP. Off in tests on this machine: uTP keeps its own timers in the process, so a
    // peer starved of the processor for seconds (a loaded build machine) drops its connections as
    // timed out, where the kernel's TCP carries on.
    bool micro_transport = true;
    // When set, a torrent of the store whose hash (40 lower-case digits) it does not hold is
    // restored paused: its owner does not know it, so nothing of it runs unseen.
    std::optional<std::set<std::string>> known;
};

// Creates the torrents folder, repairs the session file, starts the engine (default download
// folder <torrents>/unsorted) and restores the torrents of the store. Other with the engine's
// or the file system's message when the session cannot start; a torrent of the store that
// cannot be restored is left out.
TorrentResult<std::unique_ptr<TorrentSession>> start_session(const SessionOptions& options);

// Best effort, before the engine starts: drops the entries of `session_json` without an
// "info_hash" text or whose `<hash>.torrent` is missing or refused by check_torrent_bytes
// (deleting that .torrent and its .bitv), rewrites .torrent files whose trackers the filter
// drops, and keeps of each "trackers" array the addresses tracker_allowed accepts. When anything
// changed the file is written compactly through a temporary beside it and renamed over it.
void repair_session_file(const std::filesystem::path& session_json, bool refuse_udp);

struct ListedFile {
    std::string path;  // decoded components joined with a backslash
    std::uint64_t size = 0;
    bool padding = false;
};

struct ListedTorrent {
    InfoHash hash{};                  // v1
    std::optional<std::string> name;  // decoded; nothing when absent, undecodable or empty
    std::vector<ListedFile> files;    // every file of the metadata, in order
    std::string metadata;             // the bencoded torrent (info dictionary byte for byte)
    std::vector<std::string> peers;   // "a.b.c.d:port" or "[v6]:port"
};

// The torrent's metadata without any of its content. A .torrent file's bytes are read as they
// are; a magnet link is added to the session in upload mode until its metadata arrived from
// peers (within `limit`, else Timeout), its peers are noted and it is removed again. A magnet of
// a torrent the session already holds answers Other "the torrent was started instead of
// listed". Decode for bytes that are no torrent, BadName for a refused file name.
TorrentResult<ListedTorrent> list_torrent(const TorrentSession& session, const std::string& source, bool magnet,
                                          std::chrono::milliseconds limit);

struct AddRequest {
    std::string metadata;                 // a whole .torrent
    std::vector<std::uint64_t> selected;  // file indices to download; the others are skipped
    std::filesystem::path folder;         // where its files go
    std::vector<std::string> peers;       // first peers to contact ("ip:port", "[v6]:port")
};

// Adds the torrent, running, and records it in the store. Answers the info hash of the torrent
// the engine added (v1, 40 lower-case digits). Other with the engine's message on failure, or
// "the torrent was listed instead of started" when the session already held it.
TorrentResult<std::string> add_torrent(const TorrentSession& session, const AddRequest& request);

// The v1 info hash of a .torrent's bytes as 40 lower-case digits; Decode when the engine cannot
// read them.
TorrentResult<std::string> info_hash_hex(std::string_view bytes);

// A torrent the session holds (torrents added only to be listed aside).
struct SessionTorrent {
    std::string hash;  // v1, 40 lower-case digits
    std::string name;  // as the engine names it; empty before its metadata arrived
    std::string save_path;
};
std::vector<SessionTorrent> session_torrents(const TorrentSession& session);

// Writes session.json from the torrents of the session now. Errors are ignored (best effort):
// the store is rewritten after every later change and when the session stops.
void save_session_store(const TorrentSession& session);

}  // namespace kestova::torrent
