// A core killed while two torrents download keeps their data: the next session restores both
// from its store and fetches only what had not reached the disk.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace kestova::torrent_engine::test {
namespace {

constexpr std::uint64_t kSize = 8 << 20;
constexpr std::uint64_t kKillAfter = 2 << 20;  // bytes the seed sent of each torrent
constexpr std::uint64_t kInFlight = 1 << 20;   // sent but perhaps not yet on disk at the kill

std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

// The child: a core that previews and starts the two magnets it is sent, then waits to die.
[[noreturn]] void run_child(const fs::path& root, int from_parent) {
    const std::string first = read_line(from_parent);
    const std::string second = read_line(from_parent);
    bool ok = library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt).has_value();
    tune_for_loopback();
    set_download_folder_source([root]() -> Result<fs::path> { return root / "downloads"; });
    ok = ok && torrents_enable((root / "data").string()).has_value();
    for (const std::string& magnet : {first, second}) {
        auto preview = ok ? torrents_preview(magnet, std::nullopt) : Result<api::TorrentPreview>(fail("no"));
        ok = preview && torrents_start(preview->hash, {0}, false).has_value();
    }
    if (!ok) ::_exit(3);
    for (;;) ::pause();
}

TEST(TorrentEngineRestart, AKilledCoreResumesBothTorrentsFromTheirData) {
    const fs::path root = make_temp_folder("kv-torrent-restart");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Forked before any thread of this process exists.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[1]);
        run_child(root, pipe_fds[0]);
    }
    ::close(pipe_fds[0]);

    PlainSession seed;
    std::vector<MadeTorrent> made;
    std::vector<lt::torrent_handle> seeding;
    for (int i = 0; i < 2; ++i) {
        made.push_back(make_torrent(root / ("seed" + std::to_string(i)), "part.bin", {{"part.bin", kSize}}, 16'384, true, i + 1));
        seeding.push_back(seed.seed(made.back()));
        // The session's own limits leave peers on this machine alone; a torrent's limit does not.
        seeding.back().set_upload_limit(1 << 20);
    }
    const std::string magnets = seed.magnet(made[0]) + "\n" + seed.magnet(made[1]) + "\n";
    ASSERT_EQ(::write(pipe_fds[1], magnets.data(), magnets.size()), static_cast<ssize_t>(magnets.size()));
    const bool halfway = eventually([&] {
        return seeding[0].status().total_payload_upload >= static_cast<std::int64_t>(kKillAfter) &&
               seeding[1].status().total_payload_upload >= static_cast<std::int64_t>(kKillAfter);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child ended by itself: " << status;
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(halfway);
    for (auto& h : seeding) {
        EXPECT_LT(h.status().total_payload_upload, static_cast<std::int64_t>(kSize)) << "the download ended before the kill";
    }

    // This process is the core now, on the same database and data folder.
    ASSERT_TRUE(library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt));
    tune_for_loopback();
    ASSERT_TRUE(torrents_enable((root / "data").string()));
    auto& app = *require_session().value()->session->impl().engine();
    std::vector<std::uint64_t> kept;
    for (const auto& m : made) {
        ASSERT_TRUE(eventually([&] {
            auto st = torrent::torrent_status(*require_session().value()->session, m.hash);
            return st && st->state != torrent::TorrentState::Checking;
        })) << m.hash;
        kept.push_back(torrent::torrent_status(*require_session().value()->session, m.hash)->bytes_done);
        EXPECT_GE(kept.back(), kKillAfter - kInFlight);
    }
    // No tracker or DHT here: the application is told where its seed is, again whenever it has
    // no connection (the seed may still hold the killed core's).
    auto torrent_of = [&](const MadeTorrent& m) {
        lt::sha1_hash hash;
        for (std::size_t b = 0; b < 20; ++b) hash[b] = static_cast<char>(std::stoi(m.hash.substr(2 * b, 2), nullptr, 16));
        return app.find_torrent(hash);
    };
    const lt::tcp::endpoint seed_at{lt::make_address("127.0.0.1"), static_cast<std::uint16_t>(seed.port())};
    for (std::size_t i = 0; i < made.size(); ++i) {
        auto last_call = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        ASSERT_TRUE(eventually([&] {
            auto st = torrent::torrent_status(*require_session().value()->session, made[i].hash);
            if (st && st->state == torrent::TorrentState::Finished) return true;
            if (st && st->connected_peers == 0 && std::chrono::steady_clock::now() - last_call > std::chrono::milliseconds(500)) {
                torrent_of(made[i]).connect_peer(seed_at);
                last_call = std::chrono::steady_clock::now();
            }
            return false;
        })) << i << " state " << static_cast<int>(torrent::torrent_status(*require_session().value()->session, made[i].hash)->state)
            << " peers " << torrent::torrent_status(*require_session().value()->session, made[i].hash)->connected_peers
            << " seed peers " << seeding[i].status().num_peers;
        // Only the pieces missing after the restart travelled again (a few blocks asked of two
        // connections at the end aside).
        const std::uint64_t fetched = torrent::torrent_status(*require_session().value()->session, made[i].hash)->fetched_bytes;
        EXPECT_LE(fetched, kSize - kept[i] + 16'384 * 4) << i;
        EXPECT_GE(fetched, kSize - kept[i]) << i;
        EXPECT_EQ(read_file(root / "downloads" / "Torrents" / (made[i].hash + "-0") / "part.bin"),
                  read_file(root / ("seed" + std::to_string(i)) / "part.bin"));
    }
    (void)stop_torrent_session();
    ::close(pipe_fds[1]);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestova::torrent_engine::test
