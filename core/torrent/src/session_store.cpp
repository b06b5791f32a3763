/*
 * Keeps a session's torrents on disk and brings them back. The store holds session.json with an
 * entry for each torrent, and beside it a .torrent file with the metadata and a .bitv file with
 * the resume data, both named by the info hash. start_session repairs the store, starts the engine
 * and restores the entries; adding a torrent writes session.json again, and stopping also saves
 * resume data. Magnets are listed by adding them to the engine for a while, marked in impl.listing
 * so that the store leaves them out. Locks are taken in the order store_mutex, drain_mutex,
 * impl.mutex.
 */
#include "kestova/torrent/session_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "kestova/json/json.hpp"
#include "kestova/platform/files.hpp"
#include "kestova/torrent/entry_names.hpp"
#include "kestova/torrent/tracker_filter.hpp"
#include "session_impl.hpp"
#include "torrent_layout.hpp"

namespace kestova::torrent {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStoreFile = "session.json";
constexpr auto kStopSaveLimit = std::chrono::seconds(10);
constexpr auto kRemoveLimit = std::chrono::seconds(10);
// merge_peers stops at this size and keeps what came first, so older peers are preferred to new
// ones.
constexpr std::size_t kMaxStoredPeers = 64;

// The largest store file read back (the store, a torrent's metadata, its resume data).
constexpr std::size_t kStoreFileLimit = 64u << 20;

// A store file as the store wrote it: a regular file, never read through a link or waited on as a
// FIFO planted at its name.
std::optional<std::string> read_whole(const fs::path& path) {
    auto bytes = platform::read_regular_file(path, kStoreFileLimit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

lt::span<char const> span_of(std::string_view bytes) { return {bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())}; }

InfoHash info_hash_of(const lt::sha1_hash& h) {
    InfoHash out{};
    std::copy(h.begin(), h.end(), out.begin());
    return out;
}

// This text names the store's files and entries and is compared as plain text, so both sides of a
// comparison must come in to_hex's form.
std::string hex_of(const lt::sha1_hash& h) { return to_hex(info_hash_of(h)); }

std::string endpoint_text(const lt::tcp::endpoint& ep) {
    const std::string ip = ep.address().to_string();
    const std::string port = std::to_string(ep.port());
    return ep.address().is_v6() ? "[" + ip + "]:" + port : ip + ":" + port;
}

// Splits at the last colon, because a v6 address has colons of its own, and drops a pair of
// brackets around the host. The host must be a numeric address, as make_address resolves no names.
std::optional<lt::tcp::endpoint> parse_endpoint(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    lt::error_code ec;
    const lt::address address = lt::make_address(host, ec);
    if (ec) return std::nullopt;
    unsigned long port = 0;
    try {
        std::size_t used = 0;
        port = std::stoul(text.substr(colon + 1), &used);
        // stoul stops at the first character it cannot use and reports how far it got: for "80x"
        // it used 2 of 3 characters, and the text is refused. An empty port makes it throw. The
        // range check keeps the cast to 16 bits exact.
        if (used != text.size() - colon - 1 || port == 0 || port > 65535) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return lt::tcp::endpoint(address, static_cast<std::uint16_t>(port));
}

// Waits for one notification about `hash` that `until` accepts (true) or refuses (false).
class AlertWait {
public:
    AlertWait(TorrentSession::Impl& impl, const lt::sha1_hash& hash, std::function<std::optional<bool>(const lt::alert&)> until)
        : impl_(impl), state_(std::make_shared<State>()) {
        auto waiter = std::make_shared<TorrentSession::Impl::Waiter>();
        waiter->hash = hash;
        waiter->on_alert = [until = std::move(until)](const lt::alert& a) -> std::optional<TorrentResult<void>> {
            auto answer = until(a);
            if (!answer) return std::nullopt;
            if (*answer) return TorrentResult<void>{};
            return tl::unexpected(TorrentError::other("refused"));
        };
        // The completion owns the state together with this object. A drain that has already
        // claimed the key may call done after the AlertWait is gone, for example just after a
        // timeout.
        waiter->done = [state = state_](TorrentResult<void> r) {
            std::lock_guard hold(state->mutex);
            state->result = std::move(r);
            state->ready.notify_all();
        };
        key_ = impl_.add_waiter(std::move(waiter));
    }
    // Takes the waiter out of the table after a timeout; if the wait was already completed, the
    // claim finds nothing.
    ~AlertWait() { impl_.claim(key_); }

    // Nothing when `limit` passed first.
    std::optional<TorrentResult<void>> wait(std::chrono::milliseconds limit) {
        // Blocks the calling thread, while the result arrives through a drain run by the session's
        // post function. It must therefore not be called on the thread that runs those drains, or
        // the drain could not start before the limit passed.
        std::unique_lock hold(state_->mutex);
        if (!state_->ready.wait_for(hold, limit, [&] { return state_->result.has_value(); })) return std::nullopt;
        return state_->result;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<TorrentResult<void>> result;
    };
    TorrentSession::Impl& impl_;
    std::shared_ptr<State> state_;
    std::uint64_t key_ = 0;
};

// The store's files are the app's own: private, written whole through the core's one write.
bool write_store_file(const fs::path& path, std::string_view bytes) {
    return platform::write_file_atomically(path, bytes, 0600).has_value();
}

void remove_file_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// `into` with the texts of `more` it does not hold yet, at most kMaxStoredPeers in all.
void merge_peers(std::vector<std::string>& into, const std::vector<std::string>& more) {
    // The limit is tested before each text: with 63 held and three new ones, the first is added
    // and the other two are dropped. A list that is already full stays as it is.
    for (const std::string& p : more) {
        if (into.size() >= kMaxStoredPeers) return;
        if (std::find(into.begin(), into.end(), p) == into.end()) into.push_back(p);
    }
}

// The trackers and web seeds the engine will use, cut to those the tracker rule allows (web
// seeds are http or https only). Judged on the engine's own reading of the torrent, so that
// nothing the byte-level rewrite of filter_announce reads otherwise gets past it; a torrent
// whose tracker entries that rewrite cannot read (`own_readable` false) keeps none of its own.
void keep_allowed_sources(lt::add_torrent_params& atp, bool own_readable, bool refuse_udp) {
    // The torrent's own trackers are collected first, then those of atp. Of two equal URLs the
    // first is kept, so the tier in the torrent wins over the one in atp.
    std::vector<std::pair<std::string, int>> trackers;
    if (atp.ti) {
        std::vector<lt::web_seed_entry> seeds;
        if (own_readable) {
            for (const lt::announce_entry& ae : atp.ti->trackers()) trackers.emplace_back(ae.url, ae.tier);
            for (const lt::web_seed_entry& ws : atp.ti->web_seeds()) {
                if (tracker_allowed(ws.url, true)) seeds.push_back(ws);
            }
        }
        // The engine would use the trackers left in the torrent_info beside those of atp. They are
        // emptied here, and the allowed ones reach the engine through atp alone.
        atp.ti->clear_trackers();
        atp.ti->set_web_seeds(std::move(seeds));
    }
    for (std::size_t i = 0; i < atp.trackers.size(); ++i) {
        trackers.emplace_back(atp.trackers[i], i < atp.tracker_tiers.size() ? atp.tracker_tiers[i] : 0);
    }
    atp.trackers.clear();
    atp.tracker_tiers.clear();
    for (auto& [url, tier] : trackers) {
        if (!tracker_allowed(url, refuse_udp)) continue;
        if (std::find(atp.trackers.begin(), atp.trackers.end(), url) != atp.trackers.end()) continue;
        atp.trackers.push_back(std::move(url));
        atp.tracker_tiers.push_back(tier);
    }
    std::erase_if(atp.url_seeds, [](const std::string& url) { return !tracker_allowed(url, true); });
}

// ---- restore -----------------------------------------------------------------------------------

std::optional<lt::add_torrent_params> restore_params(const fs::path& folder, const json::Value& entry, bool refuse_udp) {
    const auto* hash = entry.find("info_hash");
    const auto* save_path = entry.find("save_path");
    if (!hash || !hash->is_string() || !save_path || !save_path->is_string()) return std::nullopt;
    const std::string& hex = *hash->get_if<std::string>();
    auto bytes = read_whole(folder / (hex + ".torrent"));
    if (!bytes) return std::nullopt;
    lt::error_code ec;
    auto ti = std::make_shared<lt::torrent_info>(span_of(*bytes), ec, lt::from_span);
    // The file's name proves nothing about its content: the hash computed from the bytes must give
    // the same text as the entry, or the entry is not restored.
    if (ec || hex_of(ti->info_hashes().v1) != hex) return std::nullopt;

    lt::add_torrent_params atp;
    // Resume data is optional. Without it, or with bytes that do not decode, atp keeps its
    // defaults and the engine has to find out itself what is on disk.
    if (auto resume = read_whole(folder / (hex + ".bitv"))) {
        // The decoder first: the resume reader may throw on malformed bytes.
        lt::error_code bad;
        (void)lt::bdecode(span_of(*resume), bad);
        if (!bad) {
            // Read into a separate object and taken over only on success, so that a failed read
            // leaves nothing half filled in atp.
            lt::add_torrent_params read = lt::read_resume_data(span_of(*resume), bad);
            if (!bad) atp = std::move(read);
        }
    }
    // From here the metadata file and the store's entry replace what the resume data says. This
    // must follow the move of `read` above, which overwrites all of atp.
    atp.ti = std::move(ti);
    atp.info_hashes = atp.ti->info_hashes();
    atp.save_path = *save_path->get_if<std::string>();
    atp.trackers.clear();
    atp.tracker_tiers.clear();
    if (const auto* trackers = entry.find("trackers"); trackers && trackers->is_array()) {
        for (const json::Value& t : *trackers->get_if<json::Array>()) {
            if (t.is_string()) atp.trackers.push_back(*t.get_if<std::string>());
        }
    }
    // The store's list joins the torrent's own trackers; all are judged by the tracker rule.
    keep_allowed_sources(atp, filter_announce(*bytes, refuse_udp).has_value(), refuse_udp);
    // The peers of the store join those of the resume data: a torrent killed before it saved
    // any resume data still knows where to reconnect.
    if (const auto* peers = entry.find("peers"); peers && peers->is_array()) {
        for (const json::Value& p : *peers->get_if<json::Array>()) {
            const auto* text = p.get_if<std::string>();
            auto ep = text ? parse_endpoint(*text) : std::nullopt;
            if (ep && std::find(atp.peers.begin(), atp.peers.end(), *ep) == atp.peers.end()) atp.peers.push_back(*ep);
        }
    }
    if (const auto* priorities = entry.find("file_priorities"); priorities && priorities->is_array()) {
        atp.file_priorities.clear();
        for (const json::Value& p : *priorities->get_if<json::Array>()) {
            const auto* n = p.get_if<std::uint64_t>();
            // The engine's priorities run from 0, do not download, to 7, with 4 as the default. A
            // stored 9 becomes 7, and a value that is no unsigned number becomes 4. Each element
            // must fill a slot, since a slot's position is the index of its file.
            atp.file_priorities.push_back(lt::download_priority_t(static_cast<std::uint8_t>(n ? std::min<std::uint64_t>(*n, 7) : 4)));
        }
    }
    // libtorrent's default flags include paused and auto_managed, and resume data may bring its
    // own. All three are cleared so that the entry's "paused" field alone decides: auto_managed
    // would let the queue start a paused torrent, and upload_mode would keep it from downloading.
    atp.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused | lt::torrent_flags::upload_mode);
    const auto* paused = entry.find("paused");
    if (paused && paused->get_if<bool>() && *paused->get_if<bool>()) atp.flags |= lt::torrent_flags::paused;
    return atp;
}

// A missing or unreadable store restores nothing and is no error; a broken entry is skipped
// without stopping the others.
void restore_torrents(TorrentSession::Impl& impl, lt::session& engine, const std::optional<std::set<std::string>>& known) {
    auto text = read_whole(impl.store_folder / kStoreFile);
    if (!text) return;
    auto root = json::parse(*text);
    if (!root) return;
    const auto* torrents = root->find("torrents");
    if (!torrents || !torrents->is_object()) return;
    for (const auto& [key, entry] : *torrents->get_if<json::Object>()) {
        auto atp = restore_params(impl.store_folder, entry, impl.refuse_udp);
        if (!atp) continue;
        std::vector<std::string> peers;
        for (const auto& ep : atp->peers) peers.push_back(endpoint_text(ep));
        const lt::sha1_hash hash = atp->info_hashes.v1;
        // When `known` is given, a torrent whose hash is not in it is still restored, but paused
        // whatever its entry says. An empty set thus pauses them all, while no set leaves the
        // entry's own state.
        if (known && known->count(hex_of(hash)) == 0) atp->flags |= lt::torrent_flags::paused;
        // The saved peers are handed over once the check of the data has ended, not with the
        // torrent: a peer the engine tries while it checks is dropped again, and the engine then
        // waits its reconnect time (a minute) before it tries that peer once more.
        std::vector<lt::tcp::endpoint> saved = std::move(atp->peers);
        atp->peers.clear();
        // Registered before add_torrent, because the checked alert may come as soon as the engine
        // has the torrent.
        const std::uint64_t waiting = impl.add_waiter(std::make_shared<TorrentSession::Impl::Waiter>(TorrentSession::Impl::Waiter{
            hash,
            [saved](const lt::alert& a) -> std::optional<TorrentResult<void>> {
                if (const auto* checked = lt::alert_cast<lt::torrent_checked_alert>(&a)) {
                    for (const auto& ep : saved) checked->handle.connect_peer(ep);
                    return TorrentResult<void>{};
                }
                // A removal ends the wait as well; otherwise the waiter would stay in the table
                // until the session stops.
                if (lt::alert_cast<lt::torrent_removed_alert>(&a) != nullptr) return TorrentResult<void>{};
                return std::nullopt;
            },
            [](TorrentResult<void>) {}}));
        lt::error_code ec;
        lt::torrent_handle handle = engine.add_torrent(std::move(*atp), ec);
        if (ec) {
            (void)impl.claim(waiting);
            continue;
        }
        // Ids count up in the order in which entries are restored and are not part of the store,
        // so a torrent can have another id after a restart; its hash stays the same.
        impl.remember(handle);
        std::lock_guard hold(impl.mutex);
        merge_peers(impl.peers[hash], peers);
    }
}

// The whole torrent for the info dictionary of a listed magnet, with the magnet's trackers.
std::string metadata_of(const lt::torrent_info& ti, const std::vector<std::string>& trackers) {
    // The info section is copied byte for byte, since the info hash is computed over exactly these
    // bytes. With one tracker of 20 characters the result is d13:announce-listll20:, the URL,
    // ee4:info, the section and a closing e.
    const auto info = ti.info_section();
    std::string out = "d";
    if (!trackers.empty()) {
        out += "13:announce-listl";
        // Each tracker gets a list of its own and so its own tier, in the given order. Bencode
        // wants sorted keys, hence announce-list before info.
        for (const std::string& t : trackers) out += "l" + std::to_string(t.size()) + ":" + t + "e";
        out += "e";
    }
    out += "4:info";
    out.append(info.data(), static_cast<std::size_t>(info.size()));
    out += "e";
    return out;
}

// The file list, name and checks of listed metadata. The names shown are those the engine
// will write (its own reading of the metadata), below the torrent's folder.
TorrentResult<ListedTorrent> describe(std::string metadata, const lt::sha1_hash& hash) {
    // The module's own checks come first and their errors are passed on; bytes that they accept
    // but the engine cannot parse give a decode error.
    if (auto checked = check_torrent_bytes(metadata); !checked) return tl::unexpected(checked.error());
    auto layout = read_layout(metadata);
    if (!layout) return tl::unexpected(layout.error());
    lt::error_code ec;
    const lt::torrent_info ti(span_of(metadata), ec, lt::from_span);
    if (ec) return tl::unexpected(TorrentError::decode());
    const lt::file_storage& files = ti.files();
    ListedTorrent out;
    out.hash = info_hash_of(hash);
    if (!ti.name().empty()) out.name = ti.name();
    for (const lt::file_index_t i : files.file_range()) {
        std::vector<std::string> path = engine_path(files, i);
        // In a multi-file torrent the first part is the torrent's folder and is dropped: the parts
        // album, disc1 and a.flac are listed as disc1\a.flac. In a single-file torrent the one
        // part is the file's name and stays.
        if (layout->multi_file && !path.empty()) path.erase(path.begin());
        out.files.push_back({join_path(path, '\\'), static_cast<std::uint64_t>(files.file_size(i)), files.pad_file_at(i)});
    }
    out.metadata = std::move(metadata);
    return out;
}

// Blocks for up to `limit` for the metadata and then up to kRemoveLimit for the removal. The
// magnet runs in upload mode, so the engine fetches its metadata but none of its files. Once the
// engine took it, each outcome, timeout included, passes through the removal at the end.
TorrentResult<ListedTorrent> list_magnet(TorrentSession::Impl& impl, const std::string& magnet,
                                         std::chrono::milliseconds limit) {
    auto engine = impl.engine();
    if (!engine) return tl::unexpected(TorrentError::other("the torrent session stopped"));
    lt::error_code ec;
    lt::add_torrent_params atp = lt::parse_magnet_uri(magnet, ec);
    if (ec) return tl::unexpected(TorrentError::other(ec.message()));
    if (!atp.info_hashes.has_v1()) {
        return tl::unexpected(TorrentError::other("a torrent without a v1 info hash is not supported"));
    }
    const lt::sha1_hash hash = atp.info_hashes.v1;
    // Listing ends with a removal, which would take a torrent that is already in the session away
    // from the user, so such a magnet is refused.
    if (engine->find_torrent(hash).is_valid()) {
        return tl::unexpected(TorrentError::other("the torrent was started instead of listed"));
    }
    // A magnet brings no torrent_info, so only its trackers and web seeds in atp are judged.
    keep_allowed_sources(atp, false, impl.refuse_udp);
    const std::vector<std::string> trackers = atp.trackers;
    std::vector<std::string> peers;
    for (const auto& ep : atp.peers) peers.push_back(endpoint_text(ep));
    // The engine wants a save path although upload mode fetches no file data; without a store the
    // system's temporary folder serves.
    atp.save_path = (impl.store_folder.empty() ? fs::temp_directory_path() : impl.store_folder.parent_path() / "unsorted").string();
    atp.flags |= lt::torrent_flags::upload_mode;
    atp.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
    {
        std::lock_guard hold(impl.mutex);
        // Marked before the engine gets the torrent, so a store written meanwhile on another
        // thread leaves it out. Unlist takes the mark away on every return, which is after the
        // removal when the listing ran to its end.
        impl.listing.insert(hash);
    }
    struct Unlist {
        TorrentSession::Impl& impl;
        lt::sha1_hash hash;
        ~Unlist() {
            std::lock_guard hold(impl.mutex);
            impl.listing.erase(hash);
        }
    } unlist{impl, hash};

    AlertWait metadata(impl, hash, [](const lt::alert& a) -> std::optional<bool> {
        if (lt::alert_cast<lt::metadata_received_alert>(&a)) return true;
        if (lt::alert_cast<lt::torrent_removed_alert>(&a)) return false;
        return std::nullopt;
    });
    lt::torrent_handle handle = engine->add_torrent(std::move(atp), ec);
    if (ec) return tl::unexpected(TorrentError::other(ec.message()));

    // Stays the answer when the wait runs out: an empty `got` enters neither branch below.
    TorrentResult<ListedTorrent> result = tl::unexpected(TorrentError::timeout());
    try {
        std::optional<TorrentResult<void>> got;
        if (handle.status().has_metadata) got = TorrentResult<void>{};
        else got = metadata.wait(limit);
        if (got && *got) {
            auto ti = handle.torrent_file();
            std::vector<lt::peer_info> seen;
            handle.get_peer_info(seen);
            for (const auto& p : seen) {
                std::string text = endpoint_text(p.ip);
                if (std::find(peers.begin(), peers.end(), text) == peers.end()) peers.push_back(std::move(text));
            }
            if (!ti) result = tl::unexpected(TorrentError::other("the engine answered without metadata"));
            else {
                result = describe(metadata_of(*ti, trackers), hash);
                if (result) result->peers = peers;
            }
        } else if (got) {
            result = tl::unexpected(TorrentError::other("the torrent left the session while it was listed"));
        }
    } catch (const std::exception& e) {
        result = tl::unexpected(TorrentError::other(e.what()));
    }
    // Out of the session again before the caller can start it.
    AlertWait removed(impl, hash, [](const lt::alert& a) -> std::optional<bool> {
        if (lt::alert_cast<lt::torrent_removed_alert>(&a)) return true;
        return std::nullopt;
    });
    try {
        // add_torrent refuses a torrent that the engine still holds, so the removal is awaited
        // before returning. The wait is bounded, and the result found above is returned even if
        // the removal was not reported in time.
        engine->remove_torrent(handle);
        (void)removed.wait(kRemoveLimit);
    } catch (const std::exception&) {
    }
    impl.forget(hash);
    return result;
}

std::string store_text(lt::session& engine, TorrentSession::Impl& impl) {
    std::vector<json::Object::Member> entries;
    std::set<lt::sha1_hash> listing;
    {
        std::lock_guard hold(impl.mutex);
        listing = impl.listing;
    }
    for (const lt::torrent_handle& h : engine.get_torrents()) {
        try {
            const lt::sha1_hash hash = h.info_hashes().v1;
            if (listing.count(hash) != 0) continue;
            const lt::torrent_status st = h.status(lt::torrent_handle::query_save_path);
            // An entry can be restored only with its metadata file, so a torrent that has no
            // metadata yet is not written.
            if (!st.has_metadata) continue;
            json::Array trackers;
            for (const auto& t : h.trackers()) trackers.emplace_back(t.url);
            json::Array priorities;
            for (const auto p : h.get_file_priorities()) priorities.emplace_back(static_cast<std::uint64_t>(static_cast<std::uint8_t>(p)));
            std::vector<std::string> connected;
            std::vector<lt::peer_info> seen;
            h.get_peer_info(seen);
            for (const auto& p : seen) connected.push_back(endpoint_text(p.ip));
            json::Array peers;
            {
                std::lock_guard hold(impl.mutex);
                // The remembered peers stay in front and the connected ones are added behind them.
                // Once kMaxStoredPeers are known, new connections no longer enter the store.
                auto& known = impl.peers[hash];
                merge_peers(known, connected);
                for (const std::string& p : known) peers.emplace_back(p);
            }
            const std::string hex = hex_of(hash);
            entries.emplace_back(hex, json::Object({{"file_priorities", std::move(priorities)},
                                                    {"info_hash", hex},
                                                    {"paused", static_cast<bool>(st.flags & lt::torrent_flags::paused)},
                                                    {"peers", std::move(peers)},
                                                    {"save_path", st.save_path},
                                                    {"trackers", std::move(trackers)}}));
        } catch (const std::exception&) {
            // The torrent left the session meanwhile.
        }
    }
    return json::Value(json::Object({{"torrents", json::Object(std::move(entries))}})).dump();
}

}  // namespace

// Brings the store in line with the tracker rule before the engine reads it. Entries without a
// usable hash or with missing or refused metadata are dropped, and trackers that are not allowed
// are cut from the rest. A file that does not parse is left as it is, and fields unknown here are
// copied unchanged.
void repair_session_file(const fs::path& session_json, bool refuse_udp) {
    auto text = read_whole(session_json);
    if (!text) return;
    auto root = json::parse(*text);
    if (!root || !root->is_object()) return;
    const auto* torrents = root->find("torrents");
    if (!torrents || !torrents->is_object()) return;
    const fs::path folder = session_json.parent_path();
    bool changed = false;
    std::vector<json::Object::Member> kept;
    for (const auto& [key, entry] : *torrents->get_if<json::Object>()) {
        const auto* hash = entry.find("info_hash");
        if (!hash || !hash->is_string()) {
            changed = true;
            continue;
        }
        const std::string& hex = *hash->get_if<std::string>();
        // A hash text is one file name of the folder, nothing more.
        const bool plain = !hex.empty() && hex.find_first_of("/\\") == std::string::npos && hex != "." && hex != "..";
        const fs::path torrent_file = folder / (hex + ".torrent");
        auto bytes = plain ? read_whole(torrent_file) : std::nullopt;
        if (!bytes || !check_torrent_bytes(*bytes)) {
            // A hash text such as ../a would lead out of the folder. Its entry is dropped like the
            // others, but no file is read or removed for it.
            if (plain) {
                remove_file_quietly(torrent_file);
                remove_file_quietly(folder / (hex + ".bitv"));
            }
            changed = true;
            continue;
        }
        // Compared first so that a file with nothing to cut is not written again. `changed` stays
        // as it is, since it speaks of session.json and this touches the metadata file alone.
        if (auto filtered = filter_announce(*bytes, refuse_udp); filtered && *filtered != *bytes) {
            (void)write_store_file(torrent_file, *filtered);
        }
        const auto* trackers = entry.find("trackers");
        if (!entry.is_object() || !trackers || !trackers->is_array()) {
            kept.emplace_back(key, entry);
            continue;
        }
        json::Array allowed;
        for (const json::Value& t : *trackers->get_if<json::Array>()) {
            if (t.is_string() && tracker_allowed(*t.get_if<std::string>(), refuse_udp)) allowed.push_back(t);
        }
        if (allowed.size() == trackers->get_if<json::Array>()->size()) {
            kept.emplace_back(key, entry);
            continue;
        }
        changed = true;
        std::vector<json::Object::Member> fields;
        for (const auto& [name, value] : *entry.get_if<json::Object>()) {
            fields.emplace_back(name, name == "trackers" ? json::Value(allowed) : value);
        }
        kept.emplace_back(key, json::Object(std::move(fields)));
    }
    if (!changed) return;
    std::vector<json::Object::Member> top;
    for (const auto& [name, value] : *root->get_if<json::Object>()) {
        top.emplace_back(name, name == "torrents" ? json::Value(json::Object(kept)) : value);
    }
    // Through a temporary of its own, flushed before it replaces the file.
    (void)write_store_file(session_json, json::Value(json::Object(std::move(top))).dump());
}

// The order of steps counts: the folders must exist before the repair, the repair must end before
// the restore reads the store, and impl must have its store folder and tracker rule before
// restore_torrents uses them.
TorrentResult<std::unique_ptr<TorrentSession>> start_session(const SessionOptions& options) {
    const fs::path store = options.torrents_folder / "session";
    std::error_code ec;
    fs::create_directories(store, ec);
    if (!ec) fs::create_directories(options.torrents_folder / "unsorted", ec);
    if (ec) return tl::unexpected(TorrentError::other(ec.message()));
    repair_session_file(store / kStoreFile, options.refuse_udp);

    lt::session_params params;
    if (options.reach_out) {
        // The saved DHT state is a help, not a need: if it is missing, does not decode or makes
        // the reader throw, the session starts from default parameters.
        if (auto dht = read_whole(options.torrents_folder / "dht.json")) {
            lt::error_code bad;
            (void)lt::bdecode(span_of(*dht), bad);
            if (!bad) {
                try {
                    params = lt::read_session_params(span_of(*dht), lt::session_handle::save_dht_state);
                } catch (const std::exception&) {
                    params = lt::session_params();
                }
            }
        }
    }
    auto& pack = params.settings;
    pack.set_str(lt::settings_pack::user_agent, std::string(kUserAgent));
    pack.set_bool(lt::settings_pack::enable_dht, options.reach_out);
    pack.set_bool(lt::settings_pack::enable_lsd, options.reach_out);
    pack.set_bool(lt::settings_pack::enable_upnp, options.reach_out);
    pack.set_bool(lt::settings_pack::enable_natpmp, options.reach_out);
    if (!options.reach_out) pack.set_str(lt::settings_pack::dht_bootstrap_nodes, "");
    if (!options.listen_interfaces.empty()) pack.set_str(lt::settings_pack::listen_interfaces, options.listen_interfaces);
    if (!options.micro_transport) {
        pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
        pack.set_bool(lt::settings_pack::enable_incoming_utp, false);
    }
    std::unique_ptr<TorrentSession> session;
    try {
        session = make_torrent_session(std::move(params), options.post);
    } catch (const std::exception& e) {
        return tl::unexpected(TorrentError::other(e.what()));
    }
    auto& impl = session->impl();
    impl.store_folder = store;
    impl.save_dht = options.reach_out;
    impl.refuse_udp = options.refuse_udp;
    if (auto engine = impl.engine()) restore_torrents(impl, *engine, options.known);
    return session;
}

TorrentResult<ListedTorrent> list_torrent(const TorrentSession& session, const std::string& source, bool magnet,
                                          std::chrono::milliseconds limit) {
    // The limit matters for a magnet alone; the bytes of a torrent file are read on the spot
    // without asking the engine.
    if (magnet) return list_magnet(session.impl(), source, limit);
    lt::error_code ec;
    const lt::torrent_info ti(span_of(source), ec, lt::from_span);
    if (ec) return tl::unexpected(TorrentError::decode());
    if (!ti.info_hashes().has_v1()) {
        return tl::unexpected(TorrentError::other("a torrent without a v1 info hash is not supported"));
    }
    return describe(source, ti.info_hashes().v1);
}

TorrentResult<std::string> add_torrent(const TorrentSession& session, const AddRequest& request) {
    auto& impl = session.impl();
    auto engine = impl.engine();
    if (!engine) return tl::unexpected(TorrentError::other("the torrent session stopped"));
    lt::error_code ec;
    auto ti = std::make_shared<lt::torrent_info>(span_of(request.metadata), ec, lt::from_span);
    if (ec) return tl::unexpected(TorrentError::other(ec.message()));
    const lt::sha1_hash expected = ti->info_hashes().v1;
    if (engine->find_torrent(expected).is_valid()) {
        return tl::unexpected(TorrentError::other("the torrent was listed instead of started"));
    }
    lt::add_torrent_params atp;
    const int files = ti->num_files();
    // Everything starts as not wanted, and the selected files are then raised to the default
    // priority. With 3 files and a selection of 0, 2 and 9, files 0 and 2 are downloaded, file 1
    // is not, and 9 is ignored because it is past the end.
    atp.file_priorities.assign(static_cast<std::size_t>(files), lt::dont_download);
    for (std::uint64_t index : request.selected) {
        if (index < static_cast<std::uint64_t>(files)) atp.file_priorities[index] = lt::default_priority;
    }
    atp.ti = std::move(ti);
    atp.save_path = request.folder.string();
    keep_allowed_sources(atp, filter_announce(request.metadata, impl.refuse_udp).has_value(), impl.refuse_udp);
    std::vector<std::string> peers;
    for (const std::string& peer : request.peers) {
        if (auto ep = parse_endpoint(peer)) {
            atp.peers.push_back(*ep);
            peers.push_back(endpoint_text(*ep));
        }
    }
    atp.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
    if (!impl.store_folder.empty()) {
        const std::string hex = hex_of(expected);
        // Resume data left from an earlier use of the same hash would be read by the next restore
        // and describe pieces that this start may not have.
        remove_file_quietly(impl.store_folder / (hex + ".bitv"));
        (void)write_store_file(impl.store_folder / (hex + ".torrent"), request.metadata);
    }
    lt::torrent_handle handle = engine->add_torrent(std::move(atp), ec);
    if (ec) return tl::unexpected(TorrentError::other(ec.message()));
    impl.remember(handle);
    {
        std::lock_guard hold(impl.mutex);
        auto& known = impl.peers[expected];
        known.clear();
        merge_peers(known, peers);
    }
    // Written now rather than at the stop, so the torrent is restored even if the program ends
    // early. It must follow the update of impl.peers, from which store_text takes the peers.
    write_store_entries(impl, *engine);
    try {
        return hex_of(handle.info_hashes().v1);
    } catch (const std::exception& e) {
        return tl::unexpected(TorrentError::other(e.what()));
    }
}

TorrentResult<std::string> info_hash_hex(std::string_view bytes) {
    lt::error_code ec;
    const lt::torrent_info ti(span_of(bytes), ec, lt::from_span);
    if (ec) return tl::unexpected(TorrentError::decode());
    return hex_of(ti.info_hashes().v1);
}

void save_session_store(const TorrentSession& session) {
    auto& impl = session.impl();
    if (auto engine = impl.engine()) write_store_entries(impl, *engine);
}

void write_store_entries(TorrentSession::Impl& impl, lt::session& engine) {
    if (impl.store_folder.empty()) return;
    // Held while the text is collected as well as while it is written; otherwise a slower writer
    // could put an older list over a newer one.
    std::lock_guard one_writer(impl.store_mutex);
    (void)write_store_file(impl.store_folder / kStoreFile, store_text(engine, impl));
}

void forget_stored_torrent(TorrentSession::Impl& impl, const lt::sha1_hash& hash) {
    {
        // Released before store_mutex is taken below: store_text locks the two in the opposite
        // order, and holding both here could deadlock.
        std::lock_guard hold(impl.mutex);
        impl.peers.erase(hash);
    }
    if (impl.store_folder.empty()) return;
    const std::string hex = hex_of(hash);
    std::lock_guard one_writer(impl.store_mutex);
    // session.json is not rewritten here. If it still has an entry for the hash at the next start,
    // repair_session_file drops it because its metadata file is gone.
    remove_file_quietly(impl.store_folder / (hex + ".torrent"));
    remove_file_quietly(impl.store_folder / (hex + ".bitv"));
}

std::vector<SessionTorrent> session_torrents(const TorrentSession& session) {
    auto& impl = session.impl();
    std::vector<SessionTorrent> out;
    auto engine = impl.engine();
    if (!engine) return out;
    std::set<lt::sha1_hash> listing;
    {
        std::lock_guard hold(impl.mutex);
        listing = impl.listing;
    }
    for (const lt::torrent_handle& h : engine->get_torrents()) {
        try {
            const lt::torrent_status st = h.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
            // Magnets being listed are left out, but unlike in store_text a torrent without
            // metadata is included.
            if (listing.count(st.info_hashes.v1) != 0) continue;
            out.push_back({hex_of(st.info_hashes.v1), st.name, st.save_path});
        } catch (const std::exception&) {
            // The torrent left the session meanwhile.
        }
    }
    return out;
}

// Pops the engine's alerts itself, which is why it holds drain_mutex: a drain in parallel would
// take the resume data alerts and make the ones being read here invalid. stop_all has switched the
// notifications off before this is called.
void save_store_at_stop(TorrentSession::Impl& impl, lt::session& engine) {
    if (impl.store_folder.empty()) return;
    std::lock_guard one_writer(impl.store_mutex);
    std::lock_guard one_drain(impl.drain_mutex);
    std::set<lt::sha1_hash> listing;
    {
        std::lock_guard hold(impl.mutex);
        listing = impl.listing;
    }
    // Counts the requests not yet answered. The engine answers each with either a saved or a
    // failed alert, and both lower the count, so one failure does not hold up the loop.
    std::size_t open = 0;
    for (const lt::torrent_handle& h : engine.get_torrents()) {
        try {
            if (listing.count(h.info_hashes().v1) != 0 || !h.status().has_metadata) continue;
            h.save_resume_data(lt::torrent_handle::flush_disk_cache);
            ++open;
        } catch (const std::exception&) {
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + kStopSaveLimit;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // Waits in steps of half a second so that the deadline is looked at even when no alert
        // comes; with silence the loop ends after about 10.5 seconds at the latest. The call
        // leaves the alert in the queue for pop_alerts.
        if (engine.wait_for_alert(std::chrono::milliseconds(500)) == nullptr) continue;
        std::vector<lt::alert*> alerts;
        engine.pop_alerts(&alerts);
        // Other alerts of the batch are dropped here. Waits that were hoping for them are ended by
        // stop_all, which calls fail_waiters after this.
        for (const lt::alert* a : alerts) {
            if (const auto* saved = lt::alert_cast<lt::save_resume_data_alert>(a)) {
                const std::vector<char> buffer = lt::write_resume_data_buf(saved->params);
                (void)write_store_file(impl.store_folder / (hex_of(saved->params.info_hashes.v1) + ".bitv"),
                                            std::string_view(buffer.data(), buffer.size()));
                --open;
            } else if (lt::alert_cast<lt::save_resume_data_failed_alert>(a) != nullptr) {
                --open;
            }
        }
    }
    // Taken while the engine still runs, as stop_all aborts it afterwards. The store's parent is
    // the torrents folder, where start_session looks for the file.
    if (impl.save_dht) {
        const std::vector<char> dht = lt::write_session_params_buf(engine.session_state(lt::session_handle::save_dht_state),
                                                                   lt::session_handle::save_dht_state);
        (void)write_store_file(impl.store_folder.parent_path() / "dht.json", std::string_view(dht.data(), dht.size()));
    }
}

}  // namespace kestova::torrent
