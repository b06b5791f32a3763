// The torrent engine across the ends of a process: a core killed while two torrents download
// keeps their data (the next session restores both from its store, reconnects as soon as the seed
// lets it and fetches only what had not reached the disk), and a core that shuts down or exits
// stops its session.
#include <signal.h>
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

// The child: a core that previews the two magnets it is sent, says "listed", and starts them when
// told "start", then waits to die. Starting apart from the listing is what a person does (they
// read the preview first); started at once, the seed may still hold the listing's connection and
// refuse the new one as a duplicate, which the engine only retries after its minute of back-off.
[[noreturn]] void run_child(const fs::path& root, int from_parent, int to_parent) {
    const std::string first = read_line(from_parent);
    const std::string second = read_line(from_parent);
    bool ok = library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt).has_value();
    tune_for_loopback();
    set_download_folder_source([root]() -> Result<fs::path> { return root / "downloads"; });
    ok = ok && torrents_enable((root / "data").string()).has_value();
    std::vector<std::string> hashes;
    for (const std::string& magnet : {first, second}) {
        auto preview = ok ? torrents_preview(magnet, std::nullopt) : Result<api::TorrentPreview>(fail("no"));
        ok = preview.has_value();
        if (ok) hashes.push_back(preview->hash);
    }
    if (!ok) ::_exit(3);
    if (::write(to_parent, "listed\n", 7) != 7) ::_exit(4);
    if (read_line(from_parent) != "start") ::_exit(5);
    for (const std::string& hash : hashes) {
        if (!torrents_start(hash, {0}, false)) ::_exit(6);
    }
    for (;;) ::pause();
}

TEST(TorrentEngineRestart, AKilledCoreResumesBothTorrentsFromTheirData) {
    const fs::path root = make_temp_folder("kv-torrent-restart");
    int pipe_fds[2], back_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ASSERT_EQ(::pipe(back_fds), 0);
    // Forked before any thread of this process exists.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[1]);
        ::close(back_fds[0]);
        run_child(root, pipe_fds[0], back_fds[1]);
    }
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
