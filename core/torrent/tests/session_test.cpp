/*
 * Drives the torrent session and its store against a real libtorrent engine on loopback and real
 * files in a per-test folder. The fixture writes the torrent's data first, then opens the session,
 * whose tasks go to a worker thread. A test starts an operation, blocks on a future that the
 * completion fills, then reads back the status, the engine's own flags and settings, or the disk.
 * Teardown must end the session before the worker, and both before the folder goes. The store
 * tests need no session: they plant links and FIFOs, run a repair and compare the folder.
 */
#include "kestova/torrent/session.hpp"

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <random>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "kestova/torrent/session_store.hpp"
#include "session_impl.hpp"
#include "temp_dir.hpp"

namespace kestova::torrent {
namespace {

using Kind = TorrentError::Kind;

// One thread that runs what is posted to it, in order (the session's drains). Standalone Asio
// cannot share a translation unit with the engine's Boost.Asio.
class Worker {
public:
    Worker() : thread_([this] { run(); }) {}
    // Ends the thread even if nobody called join(); after an earlier join() it finds no joinable
    // thread and returns at once.
    ~Worker() { join(); }
    // May be called from any thread, a running task included. What is posted after join() has
    // returned stays in the queue and never runs.
    void post(std::function<void()> f) {
        std::lock_guard hold(mutex_);
        queue_.push_back(std::move(f));
        wake_.notify_one();
    }
    // Runs what is queued, then ends.
    void join() {
        {
            // The flag changes under the mutex, so the worker cannot miss it between testing its
            // condition and going to sleep.
            std::lock_guard hold(mutex_);
            ending_ = true;
            wake_.notify_one();
        }
        // Waits with the mutex released, because run() needs it to empty the queue. Must not be
        // called from a posted task: a thread cannot join itself.
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_lock hold(mutex_);
        for (;;) {
            wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
            // The wait ended with an empty queue, so ending_ is set. While tasks remain this is
            // not reached, so those queued before join() still run, and so do the ones they post
            // in turn.
            if (queue_.empty()) return;
            auto f = std::move(queue_.front());
            queue_.pop_front();
            // The task runs without the lock: it may call post(), and locking a std::mutex twice
            // from one thread is undefined. It was moved out and popped first, so later changes to
            // the queue cannot touch it.
            hold.unlock();
            f();
            hold.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    // Declared last, because the thread starts while the members are being built and run() uses
    // the four above at once.
    std::thread thread_;
};

// A loopback session with nothing that reaches beyond this machine, holding one hybrid (v1 and
// v2) torrent of a 64 KiB file whose data is already on disk.
class TorrentSessionOps : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(dir_ / "data");
        std::string content(65'536, '\0');
        // A fixed seed gives the same bytes, and so the same piece hashes, in each run. The loop
        // keeps the low byte of each 32-bit number.
        std::mt19937 random(7);
        for (char& c : content) c = static_cast<char>(random());
        std::ofstream(dir_ / "data" / "clip.bin", std::ios::binary) << content;

        lt::file_storage fs;
        lt::add_files(fs, (dir_ / "data" / "clip.bin").string());
        // 65,536 bytes in pieces of 16,384 make four pieces. No format flag is passed; the
        // assertion below confirms that both hash versions came out.
        lt::create_torrent maker(fs, 16'384);
        // The torrent names the file just "clip.bin", so hashing starts from its parent folder,
        // the same one add() gives as the save path.
        lt::set_piece_hashes(maker, dir_.string() + "/data");
        std::vector<char> bytes;
        lt::bencode(std::back_inserter(bytes), maker.generate());
        info_ = std::make_shared<lt::torrent_info>(bytes, lt::from_span);
        ASSERT_TRUE(info_->info_hashes().has_v1() && info_->info_hashes().has_v2());
        // A hybrid torrent passes the checks; the session knows it by its v1 hash.
        ASSERT_TRUE(check_torrent_bytes(std::string_view(bytes.data(), bytes.size())));

        lt::settings_pack settings;
        settings.set_bool(lt::settings_pack::enable_dht, false);
        settings.set_bool(lt::settings_pack::enable_lsd, false);
        settings.set_bool(lt::settings_pack::enable_upnp, false);
        settings.set_bool(lt::settings_pack::enable_natpmp, false);
        settings.set_str(lt::settings_pack::dht_bootstrap_nodes, "");
        // Port 0 lets the system pick a free port, so test processes running side by side do not
        // compete for one.
        settings.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
        // The session hands its tasks to pool_ through a lambda that holds this fixture, so both
        // must outlive the session.
        session_ = make_torrent_session(lt::session_params(settings),
                                        [this](std::function<void()> f) { pool_.post(std::move(f)); });
    }

    void TearDown() override {
        // The session goes first, while the worker can still run what its shutdown posts; join()
        // then empties the queue, and the folder is removed once nothing uses it. With a null
        // session, after a failed SetUp, the reset does nothing.
        session_.reset();
        pool_.join();
        TempDirTest::TearDown();
    }

    lt::session& engine() { return *session_->impl().engine(); }

    // Adds the torrent (paused or live) over the data folder; answers its id text.
    std::string add(bool paused) { return add(paused, dir_ / "data"); }
    // The save path is the folder that holds clip.bin, not the file itself; one test passes the
    // file on purpose to provoke an engine error.
    std::string add(bool paused, const std::filesystem::path& save_path) {
        lt::add_torrent_params params;
        params.ti = info_;
        params.save_path = save_path.string();
        // An auto-managed torrent is paused and started by libtorrent's own queue, which would
        // change the state behind a test's back.
        params.flags &= ~lt::torrent_flags::auto_managed;
        if (paused) {
            params.flags |= lt::torrent_flags::paused;
        } else {
            // Clearing is needed, not just leaving it unset: libtorrent's default flags include
            // paused.
            params.flags &= ~lt::torrent_flags::paused;
        }
        handle_ = engine().add_torrent(params);
        // The torrent went straight to the engine, so the session learns of it only through
        // remember(), whose number is the id that the operations take as text.
        return std::to_string(session_->impl().remember(handle_));
    }

    std::string hash() const {
        InfoHash bytes{};
        // Copies as many bytes as InfoHash holds, which must not exceed the 20 of a SHA-1 digest.
        std::memcpy(bytes.data(), info_->info_hashes().v1.data(), bytes.size());
        return to_hex(bytes);
    }

    template <class Op>
    TorrentResult<void> wait(Op op) {
        // The promise lives on this stack and the completion holds a reference to it, which works
        // because get() does not return before the completion has run. The completion must run
        // exactly once: a second set_value throws, and a missing one blocks the test for good, as
        // there is no time limit.
        std::promise<TorrentResult<void>> promise;
        op([&promise](TorrentResult<void> r) { promise.set_value(std::move(r)); });
        return promise.get_future().get();
    }

    std::shared_ptr<lt::torrent_info> info_;
    // Declared before session_, so that it is destroyed after it.
    Worker pool_;
    std::unique_ptr<TorrentSession> session_;
    // The torrent of the last add(), for reading engine flags directly; an invalid handle until
    // then.
    lt::torrent_handle handle_;
};

TEST_F(TorrentSessionOps, ResumeWaitsForTheCheckThenStatusReadsTheTorrent) {
    const std::string id = add(false);
    // A live torrent: resume only waits until the engine has checked the data on disk.
    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));

    auto status = torrent_status(*session_, id);
    ASSERT_TRUE(status.has_value());
    // All four pieces are on disk and match, so the check alone brings the torrent to its end
    // without a peer: 65,536 of 65,536 bytes, and one progress entry for the single file.
    EXPECT_EQ(status->state, TorrentState::Finished);
    EXPECT_FALSE(status->error.has_value());
    EXPECT_EQ(status->bytes_done, 65'536u);
    EXPECT_EQ(status->total_bytes, 65'536u);
    EXPECT_EQ(status->file_progress, std::vector<std::uint64_t>{65'536});

    // The same torrent by its id, its v1 hash in either case, and "+id".
    std::string upper = hash();
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& ref : {id, "+" + id, hash(), upper}) EXPECT_TRUE(torrent_exists(*session_, ref)) << ref;
    // A leading plus is accepted above, but a minus is not, even before zero. The other texts are
    // an unused id, a hash of the right length that no torrent has, and text that is neither
    // number nor hash.
    for (std::string_view ref : {"", "1", "-0", "0000000000000000000000000000000000000000", "zz"}) {
        EXPECT_FALSE(torrent_exists(*session_, ref)) << ref;
        EXPECT_EQ(torrent_status(*session_, ref).error().kind, Kind::NotFound) << ref;
    }
}

TEST_F(TorrentSessionOps, PauseAndResumeReachTheirStateAndRepeatQuietly) {
    const std::string id = add(false);
    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));

    ASSERT_TRUE(wait([&](Completion done) { pause_torrent(*session_, id, std::move(done)); }));
    auto status = torrent_status(*session_, id);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->state, TorrentState::Paused);
    EXPECT_EQ(status->download_rate, 0);
    EXPECT_EQ(status->connected_peers, 0u);
    // A second pause has no state change to wait for and must still complete, with success. It
    // also shows that operations accept the hash as well as the id.
    EXPECT_TRUE(wait([&](Completion done) { pause_torrent(*session_, hash(), std::move(done)); }));

    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));
    EXPECT_EQ(torrent_status(*session_, id)->state, TorrentState::Finished);
    EXPECT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));

    // An unknown id and a text that is no reference at all give the same error kind, and it
    // arrives through the completion.
    EXPECT_EQ(wait([&](Completion done) { pause_torrent(*session_, "7", std::move(done)); }).error().kind, Kind::NotFound);
    EXPECT_EQ(wait([&](Completion done) { resume_torrent(*session_, "x", std::move(done)); }).error().kind, Kind::NotFound);
}

// A torrent paused while it still starts up (the engine sends no notification then) is paused.
TEST_F(TorrentSessionOps, APauseRightAfterTheAddEnds) {
    const std::string id = add(false);
    // Shared rather than on the stack as in wait(): if the bounded wait below fails, the test
    // returns while the completion may still come, and the lambda's copy keeps the promise alive
    // for it.
    auto promise = std::make_shared<std::promise<TorrentResult<void>>>();
    auto paused = promise->get_future();
    pause_torrent(*session_, id, [promise](TorrentResult<void> r) { promise->set_value(std::move(r)); });
    // Bounded: before, this wait never ended.
    ASSERT_EQ(paused.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(paused.get());
    EXPECT_EQ(torrent_status(*session_, id)->state, TorrentState::Paused);
}

TEST_F(TorrentSessionOps, ResumeStartsATorrentAddedPaused) {
    const std::string id = add(true);
    // The state is readable straight after the add, with no operation to wait for first.
    EXPECT_EQ(torrent_status(*session_, id)->state, TorrentState::Paused);
    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));
    // Started: no longer paused (it may still be checking its data).
    EXPECT_NE(torrent_status(*session_, id)->state, TorrentState::Paused);
}

TEST_F(TorrentSessionOps, ATorrentWithAnErrorReportsItAndCanBePaused) {
    // Its folder is a file: the engine cannot check or store anything.
    const std::string id = add(false, dir_ / "data" / "clip.bin");
    // Resume completes with success even though the check fails; the failure shows in the status,
    // not in the result.
    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));
    auto status = torrent_status(*session_, id);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->state, TorrentState::Error);
    EXPECT_TRUE(status->error.has_value() && !status->error->empty());

    ASSERT_TRUE(wait([&](Completion done) { pause_torrent(*session_, id, std::move(done)); }));
    // Asks the engine for the flag instead of the status, so the check does not depend on whether
    // a paused torrent with an error reads as Paused or Error.
    EXPECT_TRUE(handle_.flags() & lt::torrent_flags::paused);
}

TEST_F(TorrentSessionOps, DeleteAnswersTheEngineTextsAndRemovesFiles) {
    const std::string id = add(false);
    ASSERT_TRUE(wait([&](Completion done) { resume_torrent(*session_, id, std::move(done)); }));

    // The form of the reference chooses the answer: an unknown 40-digit hash and an unknown number
    // get two different engine texts, while "-1" is neither and gives plain not-found.
    const struct {
        std::string ref;
        TorrentError error;
    } refused[] = {
        {"0123456789abcdef0123456789abcdef01234567", TorrentError::other("no such torrent in db")},
        {"99", TorrentError::other("torrent with id 99 did not exist")},
        {"-1", TorrentError::not_found()},
    };
    for (const auto& c : refused) {
        // File deletion is requested here too, so the check after the loop proves that a refused
        // delete leaves the disk alone.
        auto r = wait([&](Completion done) { delete_torrent(*session_, c.ref, true, std::move(done)); });
        ASSERT_FALSE(r.has_value()) << c.ref;
        EXPECT_EQ(r.error(), c.error) << c.ref;
    }
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "clip.bin"));

    ASSERT_TRUE(wait([&](Completion done) { delete_torrent(*session_, id, true, std::move(done)); }));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "clip.bin"));
    EXPECT_FALSE(torrent_exists(*session_, id));
    EXPECT_FALSE(torrent_exists(*session_, hash()));
    // Once deleted, the id answers like one that was never given out.
    auto again = wait([&](Completion done) { delete_torrent(*session_, id, false, std::move(done)); });
    EXPECT_EQ(again.error(), TorrentError::other("torrent with id " + id + " did not exist"));
}

TEST_F(TorrentSessionOps, DeleteKeepsFilesWhenAsked) {
    add(false);
    // Deletes right after the add, without waiting for the check of the data to end.
    ASSERT_TRUE(wait([&](Completion done) { delete_torrent(*session_, hash(), false, std::move(done)); }));
    EXPECT_FALSE(torrent_exists(*session_, hash()));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "clip.bin"));
}

TEST_F(TorrentSessionOps, InOrderSetsTheEngineFlag) {
    const std::string id = add(true);
    // Returns its result directly, unlike pause, resume and delete, so no completion is needed.
    ASSERT_TRUE(set_in_order(*session_, id));
    EXPECT_TRUE(handle_.flags() & lt::torrent_flags::sequential_download);
    EXPECT_EQ(set_in_order(*session_, "5").error().kind, Kind::NotFound);
}

TEST_F(TorrentSessionOps, RateLimitsAreClampedAndAppliedOnChangeOnly) {
    const auto engine_limit = [&](int setting) { return engine().get_settings().get_int(setting); };
    // Nonzero limits are held between 16,384 and 2,147,483,647: 1 is raised to 16,384, 16,385
    // passes unchanged and 5,000,000,000 comes down to the top. Zero, which libtorrent reads as
    // unlimited, is not raised to the minimum.
    const struct {
        std::uint64_t asked;
        std::uint32_t kept;
        int engine;
    } cases[] = {
        {1, 16'384, 16'384},
        {16'383, 16'384, 16'384},
        {16'385, 16'385, 16'385},
        {2'147'483'647, 2'147'483'647u, 2'147'483'647},
        // Above the engine's signed 32-bit limiter: kept as the engine holds it.
        {2'147'483'648, 2'147'483'647u, 2'147'483'647},
        {5'000'000'000, 2'147'483'647u, 2'147'483'647},
        {0, 0, 0},
    };
    // The cases share one session and run in order, so a case may find its kept value already set,
    // as 16,383 does after 1.
    for (const auto& c : cases) {
        set_download_limit(*session_, c.asked);
        set_upload_limit(*session_, c.asked);
        EXPECT_EQ(session_->download_limit(), c.kept) << c.asked;
        EXPECT_EQ(session_->upload_limit(), c.kept) << c.asked;
        EXPECT_EQ(engine_limit(lt::settings_pack::download_rate_limit), c.engine) << c.asked;
        EXPECT_EQ(engine_limit(lt::settings_pack::upload_rate_limit), c.engine) << c.asked;
    }

    // The same limit again leaves the engine's limiter alone.
    set_download_limit(*session_, 20'000);
    lt::settings_pack elsewhere;
    elsewhere.set_int(lt::settings_pack::download_rate_limit, 30'000);
    engine().apply_settings(elsewhere);
    // The engine now holds 30,000 while the session still remembers 20,000. Asking for 20,000
    // equals the remembered value, so nothing is sent and 30,000 stays; a session that applied it
    // regardless would put 20,000 back.
    set_download_limit(*session_, 20'000);
    EXPECT_EQ(engine_limit(lt::settings_pack::download_rate_limit), 30'000);
}

TEST_F(TorrentSessionOps, ResumeWaitsForMetadataUntilTheSessionStops) {
    // A magnet torrent with nobody to fetch its metadata from stays in that state.
    lt::add_torrent_params params;
    // Only the hashes are given and no torrent_info, which is what makes the engine wait for
    // metadata.
    params.info_hashes = info_->info_hashes();
    params.save_path = (dir_ / "data").string();
    params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    const std::string id = std::to_string(session_->impl().remember(engine().add_torrent(params)));
    EXPECT_EQ(torrent_status(*session_, id)->state, TorrentState::Checking);

    std::promise<TorrentResult<void>> resumed;
    // This completion stays pending until stop_all() ends it with an error. Both promises are held
    // by reference, so both futures must be read before the test returns.
    resume_torrent(*session_, id, [&](TorrentResult<void> r) { resumed.set_value(std::move(r)); });
    std::promise<void> stopped;
    stop_all(*session_, [&] { stopped.set_value(); });
    EXPECT_EQ(resumed.get_future().get(), tl::unexpected(TorrentError::other("the torrent session stopped")));
    stopped.get_future().get();
}

TEST_F(TorrentSessionOps, StopAllEndsTheSession) {
    const std::string id = add(false);
    std::promise<void> stopped;
    stop_all(*session_, [&] { stopped.set_value(); });
    stopped.get_future().get();
    // The id was valid before the stop; afterwards lookups find nothing and operations complete
    // with NotFound instead of hanging.
    EXPECT_FALSE(torrent_exists(*session_, id));
    EXPECT_EQ(wait([&](Completion done) { pause_torrent(*session_, id, std::move(done)); }).error().kind, Kind::NotFound);
    set_download_limit(*session_, 1);  // no session: nothing to change, nothing to crash
}

// The store is rewritten through a temporary of a name no one can foresee. A link to a person's
// file, a second name of it or a FIFO planted at the store's own name or at a name where a
// temporary could be expected is never written through (nor waited on), and the write leaves
// nothing beside the store.
class SessionStoreFiles : public test::TempDirTest {
protected:
    // Follows links and gives an empty string for a file that cannot be opened. Not for a FIFO,
    // where opening would block until a writer comes.
    std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Collects names without opening the entries, so a FIFO does not block it; the set makes
    // comparison independent of directory order.
    std::set<std::string> listing() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(SessionStoreFiles, ARepairNeverWritesThroughWhatStandsBesideTheStore) {
    namespace fs = std::filesystem;
    // The one entry has no hash, so a repair drops it and the file must change. That makes a write
    // certain to be attempted.
    const std::string broken = R"({"torrents":{"x":{"name":"no hash"}}})";
    const std::string repaired = R"({"torrents":{}})";
    const auto store = dir_ / "session.json";
    const auto victim = dir_ / "victim.txt";
    // Hides the error-kind alias of the same name inside this test.
    struct Kind {
        const char* name;
        // Returns nothing because the ASSERT macros need a void function; a failed one leaves only
        // the lambda, not the test.
        std::function<void(const fs::path& at)> plant;
        std::function<bool(const fs::path& at)> still_there;
    } kinds[] = {
        {"link", [&](const fs::path& at) { fs::create_symlink(victim, at); },
         [&](const fs::path& at) { return fs::is_symlink(at) && fs::read_symlink(at) == victim; }},
        {"hard link", [&](const fs::path& at) { ASSERT_EQ(::link(victim.c_str(), at.c_str()), 0) << std::strerror(errno); },
         [&](const fs::path& at) { return fs::equivalent(at, victim); }},
        {"FIFO", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno); },
         [&](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
    };
    // Names a writer of the store might use for its temporary, this one's earlier name among them.
    const std::vector<std::string> foreseeable = {"session.json.zqd-tmp", "session.json.tmp", "session.json.part",
                                                  "session.json~", ".session.json.tmp", ".session.json.part",
                                                  ".session.json.swp"};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        {
            SCOPED_TRACE("beside the store");
            // Starts from an empty folder, since planting fails at a name that already exists.
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            // The victim must exist before the planting, as a hard link needs a file to point to.
            // The temporary stream closes at the end of the statement, so the text is on disk by
            // then.
            std::ofstream(victim) << "a person's file";
            for (const auto& name : foreseeable) kind.plant(dir_ / name);
            std::ofstream(store) << broken;
            const auto before = listing();
            repair_session_file(store, false);
            EXPECT_EQ(read(store), repaired);
            // symlink_status does not follow links, so this proves that the store itself is a
            // regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store)));
            EXPECT_EQ(read(victim), "a person's file");
            for (const auto& name : foreseeable) EXPECT_TRUE(kind.still_there(dir_ / name)) << name;
            EXPECT_EQ(listing(), before) << "nothing is left beside the store";
        }
        {
            // A person's file that looks like a store to repair, reached at the store's name.
            SCOPED_TRACE("at the store's name");
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            // The victim holds repairable text on purpose: a repair that wrote through the planted
            // entry would turn it into the repaired form, and the comparison below would show it.
            std::ofstream(victim) << broken;
            kind.plant(store);
            const auto before = listing();
            repair_session_file(store, false);
            // Reads the victim and not the store's name, which may be a FIFO here.
            EXPECT_EQ(read(victim), broken);
            EXPECT_EQ(listing(), before) << "nothing is left beside the store";
        }
    }
}

}  // namespace
}  // namespace kestova::torrent
