// The torrent engine across the ends of a process: a core killed while two torrents download
// keeps their data (the next session restores both from its store, reconnects as soon as the seed
// lets it and fetches only what had not reached the disk), and a core that shuts down or exits
// stops its session.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

#include <libtorrent/alert_types.hpp>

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

// What the seed knows of a torrent, for a failure's message.
std::string seed_side(PlainSession& seed, const lt::torrent_handle& h) {
    const lt::torrent_status st = h.status();
    std::string out = " | seed port " + std::to_string(seed.port()) + " state " + std::to_string(static_cast<int>(st.state)) +
                      " flags " + std::to_string(static_cast<std::uint64_t>(st.flags)) + " error '" + st.errc.message() +
                      "' peers " + std::to_string(st.num_peers) + " list " + std::to_string(st.list_peers) + " uploaded " +
                      std::to_string(st.total_payload_upload);
    std::vector<lt::peer_info> peers;
    h.get_peer_info(peers);
    for (const auto& p : peers)
        out += " [" + p.ip.address().to_string() + ":" + std::to_string(p.ip.port()) + " flags " +
               std::to_string(static_cast<std::uint32_t>(p.flags)) + " source " + std::to_string(static_cast<int>(p.source)) + "]";
    return out;
}

std::string seed_alerts(PlainSession& seed) {
    std::vector<lt::alert*> alerts;
    seed.engine().pop_alerts(&alerts);
    std::string out;
    for (const lt::alert* a : alerts) out += "\n  " + a->message();
    return out;
}

// Starts the core child (core_child.cpp) by exec with `mode` and `root`, `to_child` as its fd 3
// and `from_child` as its fd 4 (-1: none); answers its pid, or -1. The test process has threads
// by now (earlier tests started the indexer): a forked core would miss them and wait for ever.
pid_t start_core_child(const std::string& mode, const fs::path& root, int to_child = -1, int from_child = -1) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    // dup2 clears the close-on-exec flag of the copy; the originals stay closed in the child.
    if (to_child >= 0) ::posix_spawn_file_actions_adddup2(&actions, to_child, 3);
    if (from_child >= 0) ::posix_spawn_file_actions_adddup2(&actions, from_child, 4);
    std::string program = KV_TORRENT_CORE_CHILD;
    std::string root_text = root.string();
    std::string mode_text = mode;
    char* argv[] = {program.data(), mode_text.data(), root_text.data(), nullptr};
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

TEST(TorrentEngineRestart, AKilledCoreResumesBothTorrentsFromTheirData) {
    const fs::path root = make_temp_folder("kv-torrent-restart");
    // The core to kill: it previews the two magnets, says "listed", starts them when told "start".
    int pipe_fds[2], back_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(back_fds, O_CLOEXEC), 0);
    pid_t child = start_core_child("restart", root, pipe_fds[0], back_fds[1]);
    ASSERT_GT(child, 0);
    ::close(pipe_fds[0]);
    ::close(back_fds[1]);

    // TCP only, as the engine here: a connection of the killed core over uTP would stay on the
    // seed until uTP's own time-out, and uTP's timers drop connections of a starved process.
    lt::settings_pack seed_pack = loopback_settings();
    seed_pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    seed_pack.set_bool(lt::settings_pack::enable_incoming_utp, false);
    // One connection for each address and torrent, as seeds elsewhere keep it.
    seed_pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, false);
    seed_pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::connect | lt::alert_category::peer);
    PlainSession seed(seed_pack);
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
    ASSERT_EQ(read_line(back_fds[0]), "listed");
    // The listing's connections have left the seed before the torrents start.
    ASSERT_TRUE(eventually([&] { return seeding[0].status().num_peers == 0 && seeding[1].status().num_peers == 0; }));
    ASSERT_EQ(::write(pipe_fds[1], "start\n", 6), 6);
    const bool halfway = eventually([&] {
        return seeding[0].status().total_payload_upload >= static_cast<std::int64_t>(kKillAfter) &&
               seeding[1].status().total_payload_upload >= static_cast<std::int64_t>(kKillAfter);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child ended by itself: " << status;
    // The core stops dead, its connections still open: the seed holds them, as a seed does that
    // has not yet seen a killed core's connections end, and refuses the restarted core's.
    ::kill(child, SIGSTOP);
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    std::set<unsigned short> held;
    for (auto& h : seeding) {
        std::vector<lt::peer_info> peers;
        h.get_peer_info(peers);
        for (const auto& p : peers) held.insert(p.ip.port());
    }
    (void)seed_alerts(seed);
    auto kill_child = [&] {
        if (child == 0) return;
        ::kill(child, SIGKILL);
        (void)::waitpid(child, &status, 0);
        child = 0;
    };
    struct KillAtEnd {
        std::function<void()> f;
        ~KillAtEnd() { f(); }
    } kill_at_end{kill_child};
    ASSERT_TRUE(halfway) << seed_side(seed, seeding[0]) << seed_side(seed, seeding[1]);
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
    // Both restored torrents tried the seed and were refused; then the old connections end.
    int refused = 0;
    const auto refusing = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (refused < 2 && std::chrono::steady_clock::now() < refusing) {
        std::vector<lt::alert*> alerts;
        seed.engine().wait_for_alert(std::chrono::milliseconds(100));
        seed.engine().pop_alerts(&alerts);
        // A duplicate is closed as it arrives, before it belongs to a torrent.
        for (const lt::alert* a : alerts) {
            const auto* came = lt::alert_cast<lt::incoming_connection_alert>(a);
            if (came && held.count(came->endpoint.port()) == 0) ++refused;
        }
    }
    ASSERT_GE(refused, 2) << "the seed did not refuse the restarted core";
    kill_child();
    const auto let_in = std::chrono::steady_clock::now();
    // No tracker or DHT here: the restored torrents reconnect to the peers their magnets named,
    // which the store kept, soon after the seed refused them (not a reconnect minute later).
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(eventually([&] {
            auto st = torrent::torrent_status(*require_session().value()->session, made[i].hash);
            return st && st->state == torrent::TorrentState::Finished;
        })) << i << " state " << static_cast<int>(torrent::torrent_status(*require_session().value()->session, made[i].hash)->state)
            << " peers " << torrent::torrent_status(*require_session().value()->session, made[i].hash)->connected_peers
            << " done " << torrent::torrent_status(*require_session().value()->session, made[i].hash)->bytes_done
            << seed_side(seed, seeding[i]) << seed_alerts(seed);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - let_in).count();
        std::printf("torrent %zu finished %.1f s after the killed core's connections ended\n", i, took);
        EXPECT_LT(took, 30.0) << i;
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
    ::close(back_fds[0]);
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The core child's exit status in `mode` (-1 when it did not start or did not exit by itself).
int core_child_status(const std::string& mode, const fs::path& root) {
    const pid_t child = start_core_child(mode, root);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// After the shutdown call no session starts; a session still running when the process exits is
// stopped by the exit (its store written) before the libraries below the engine clean up.
TEST(TorrentEngineExit, NoSessionAfterShutdownAndTheExitStopsARunningOne) {
    const fs::path root = make_temp_folder("kv-torrent-exit");
    EXPECT_EQ(core_child_status("shutdown", root), 0);
    EXPECT_FALSE(fs::exists(root / "data" / "torrents" / "session" / "session.json"));
    EXPECT_EQ(core_child_status("exit", root), 0);
    EXPECT_EQ(read_file(root / "data" / "torrents" / "session" / "session.json"), R"({"torrents":{}})");
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestova::torrent_engine::test
