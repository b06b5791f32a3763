// The torrent engine across the ends of a process: a core killed while two torrents download
// keeps their data (the next session restores both from its store, reconnects and fetches only
// what had not reached the disk), and a core that shuts down or exits stops its session.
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
    std::vector<std::uint64_t> kept;
    for (const auto& m : made) {
        ASSERT_TRUE(eventually([&] {
            auto st = torrent::torrent_status(*require_session().value()->session, m.hash);
            return st && st->state != torrent::TorrentState::Checking;
        })) << m.hash;
        kept.push_back(torrent::torrent_status(*require_session().value()->session, m.hash)->bytes_done);
        EXPECT_GE(kept.back(), kKillAfter - kInFlight);
    }
    // No tracker or DHT here: the restored torrents reconnect to the peers their magnets named,
    // which the store kept.
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(eventually([&] {
            auto st = torrent::torrent_status(*require_session().value()->session, made[i].hash);
            return st && st->state == torrent::TorrentState::Finished;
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

// Runs `body` in a child process forked before this process has threads; answers its exit
// status (-1 when it did not exit by itself).
template <class F>
int in_child(F body) {
    const pid_t child = ::fork();
    if (child == 0) body();
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// After the shutdown call no session starts; a session still running when the process exits is
// stopped by the exit (its store written) before the libraries below the engine clean up.
TEST(TorrentEngineExit, NoSessionAfterShutdownAndTheExitStopsARunningOne) {
    const fs::path root = make_temp_folder("kv-torrent-exit");
    auto start_core = [&root] {
        if (!library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt)) ::_exit(3);
        tune_for_loopback();
    };
    EXPECT_EQ(in_child([&] {
                  start_core();
                  if (!shutdown_torrent_engine()) ::_exit(4);
                  auto enabled = torrents_enable((root / "data").string());
                  if (enabled || enabled.error().message() != "torrent_disabled") ::_exit(5);
                  ::_exit(require_session() ? 6 : 0);
              }),
              0);
    EXPECT_FALSE(fs::exists(root / "data" / "torrents" / "session" / "session.json"));
    EXPECT_EQ(in_child([&] {
                  start_core();
                  if (!torrents_enable((root / "data").string())) ::_exit(4);
                  std::exit(0);
              }),
              0);
    EXPECT_EQ(read_file(root / "data" / "torrents" / "session" / "session.json"), R"({"torrents":{}})");
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestova::torrent_engine::test
