// A started indexer in a folder of its own, the torrent engine tuned for loopback (no DHT and
// friends, 127.0.0.1 only, a clock the test sets, no automatic watcher pass), and the download
// folder under the same folder.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kestova/library/indexer.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/torrent/session.hpp"
#include "kestova/torrent_engine/torrent_engine.hpp"
#include "loopback.hpp"
#include "session_impl.hpp"

namespace kestova::torrent_engine::test {

namespace fs = std::filesystem;

// Gives each test its own temporary folder, an indexer on a database inside it and helpers that go
// through the engine's calls. SetUp makes the folder before start(), which builds its paths from
// it; no session runs until the test calls enable(). The clock is shared by the whole process and
// not set back between tests, so a test should count from its current value. It is atomic because
// the engine's threads may read it while a test moves it.
inline std::atomic<std::int64_t> g_clock{1'700'000'000};

inline fs::path make_temp_folder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real path
    // afterwards.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

inline TorrentTuning tuning_for_loopback() {
    TorrentTuning t;
    t.reach_out = false;
    // Port 0 lets the system pick a free one; app_endpoint asks the session which it got.
    t.listen_interfaces = "127.0.0.1:0";
    t.micro_transport = false;
    // Longer than a test should run, so that passes happen when a test calls sharing_pass.
    t.sharing_interval = std::chrono::hours(1);
    t.list_limit = std::chrono::seconds(30);
    t.now_seconds = [] { return g_clock.load(); };
    return t;
}
inline void tune_for_loopback() { set_torrent_tuning(tuning_for_loopback()); }

class TorrentEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_folder("kv-torrent-engine");
        start();
    }
    void TearDown() override {
        (void)stop_torrent_session();
        std::error_code ec;
        // Comes after the stop, so that no session still writes here. The error_code form keeps a
        // failed removal from throwing.
        fs::remove_all(root_, ec);
    }

    // Starts the indexer on this folder's database and points the engine at it.
    void start() {
        ASSERT_TRUE(library::start_indexer((root_ / "kestova.db").string(), root_ / "data", std::nullopt));
        tune_for_loopback();
        // Captures the path by value, because the engine keeps the source after this fixture is
        // gone.
        set_download_folder_source([dir = downloads()]() -> Result<fs::path> { return dir; });
    }

    fs::path data() const { return root_ / "data"; }
    fs::path downloads() const { return root_ / "downloads"; }
    Status enable() { return torrents_enable(data().string()); }

    std::optional<std::string> setting(const std::string& key) {
        auto handle = library::indexer_handle();
        return handle->connection->with([&](storage::Connection& c) { return storage::read_setting_raw(c, key).value(); });
    }
    void put_setting(const std::string& key, const std::string& value) {
        auto handle = library::indexer_handle();
        ASSERT_TRUE(handle->connection->with([&](storage::Connection& c) { return storage::upsert_setting(c, key, value); }));
    }

    // The running session's engine, for its listening port.
    lt::session& app_engine() { return *require_session().value()->session->impl().engine(); }
    lt::tcp::endpoint app_endpoint() { return {lt::make_address("127.0.0.1"), static_cast<std::uint16_t>(app_engine().listen_port())}; }

    std::optional<api::TorrentRow> row(const std::string& hash) {
        auto list = torrents_list();
        if (!list) return std::nullopt;
        for (const auto& r : list->torrents) {
            if (r.hash == hash) return r;
        }
        return std::nullopt;
    }
    // Polls until the row shows `state`, for up to the 60 seconds that eventually allows; a
    // missing row or a failed list counts as not yet.
    bool reaches(const std::string& hash, const std::string& state) {
        return eventually([&] {
            auto r = row(hash);
            return r && r->state == state;
        });
    }

    fs::path root_;
};

}  // namespace kestova::torrent_engine::test
