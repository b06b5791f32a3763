// Torrents of generated files and plain engine sessions on 127.0.0.1 (no DHT, local discovery,
// UPnP or NAT-PMP, no bootstrap nodes), for the tests and the benchmark.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

namespace kestova::torrent_engine::test {

struct MadeTorrent {
    std::string bytes;  // the .torrent
    std::string hash;   // v1, lower-case hexadecimal
    std::filesystem::path parent;  // the folder holding the content
};

inline std::string hex(const lt::sha1_hash& h) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : h) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Files `name/<file>` of random content under `parent`; one file only makes a single-file torrent
// named after it. Hybrid (v1 and v2, with padding files between the files) unless `v1_only`.
inline MadeTorrent make_torrent(const std::filesystem::path& parent, const std::string& name,
                                const std::vector<std::pair<std::string, std::uint64_t>>& files, int piece_size,
                                bool v1_only, std::uint64_t seed = 1) {
    std::mt19937_64 random(seed);
    const bool single = files.size() == 1;
    for (const auto& [file, size] : files) {
        const auto path = single ? parent / file : parent / name / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        std::vector<std::uint64_t> block(8192);
        for (std::uint64_t done = 0; done < size;) {
            for (auto& w : block) w = random();
            const std::uint64_t n = std::min<std::uint64_t>(size - done, block.size() * 8);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            done += n;
        }
    }
    lt::file_storage storage;
    lt::add_files(storage, (single ? parent / files[0].first : parent / name).string());
    lt::create_torrent maker(storage, piece_size, v1_only ? lt::create_torrent::v1_only : lt::create_flags_t{});
    lt::set_piece_hashes(maker, parent.string());
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), maker.generate());
    const lt::torrent_info info(bytes, lt::from_span);
    return {std::string(bytes.data(), bytes.size()), hex(info.info_hashes().v1), parent};
}

inline lt::settings_pack loopback_settings() {
    lt::settings_pack pack;
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_str(lt::settings_pack::dht_bootstrap_nodes, "");
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    pack.set_int(lt::settings_pack::alert_mask, 0);
    // Every peer here shares 127.0.0.1.
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    return pack;
}

// A plain engine session: a seed of torrents whose content is on disk, or a plain downloader.
class PlainSession {
public:
    explicit PlainSession(lt::settings_pack pack = loopback_settings())
        : session_(std::make_shared<lt::session>(lt::session_params(std::move(pack)))) {}

    lt::torrent_handle add(const MadeTorrent& t, const std::filesystem::path& save_path) {
        lt::add_torrent_params params;
        params.ti = std::make_shared<lt::torrent_info>(
            lt::span<char const>(t.bytes.data(), static_cast<std::ptrdiff_t>(t.bytes.size())), lt::from_span);
        params.save_path = save_path.string();
        params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
        return session_->add_torrent(std::move(params));
    }
    // A seed of `t`, answered once it serves: while it still checks its files it turns a peer away,
    // and that peer's engine waits a minute or more before it calls again.
    lt::torrent_handle seed(const MadeTorrent& t);

    int port() { return session_->listen_port(); }
    std::string magnet(const MadeTorrent& t) {
        return "magnet:?xt=urn:btih:" + t.hash + "&x.pe=127.0.0.1:" + std::to_string(port());
    }
    lt::session& engine() { return *session_; }

private:
    // Held as the product holds its session, so that its teardown inside libtorrent is the one the
    // ThreadSanitizer suppressions name (cmake/tsan.supp).
    std::shared_ptr<lt::session> session_;
};

// Polls `done` until it holds or `limit` passed; the state, not the time, ends a wait.
template <class F>
bool eventually(F done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline lt::torrent_handle PlainSession::seed(const MadeTorrent& t) {
    lt::torrent_handle h = add(t, t.parent);
    eventually([&] { return h.status().state == lt::torrent_status::seeding; });
    return h;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace kestova::torrent_engine::test
