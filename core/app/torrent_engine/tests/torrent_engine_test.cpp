// The torrent calls on a started indexer, with the application's session and plain sessions on
// 127.0.0.1 as the other peers.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "kestova/app/api/bodies.hpp"

namespace kestova::torrent_engine::test {
namespace {

namespace api = kestova::app::api;
namespace fn = kestova::api::fn;

std::string error_of(const Status& s) { return s ? std::string("ok") : s.error().message(); }
template <class T>
std::string error_of(const Result<T>& r) {
    return r ? std::string("ok") : r.error().message();
}

TEST(TorrentCallsWithoutIndexer, AnswerIndexerNotStarted) {
    const std::vector<std::string> errors = {
        error_of(api::body(fn::torrentsEnable{}, "/tmp/x")),
        error_of(api::body(fn::torrentsDisable{})),
        error_of(api::body(fn::torrentsPreview{}, std::string("magnet:?xt=urn:btih:") + std::string(40, 'a'), std::nullopt)),
        error_of(api::body(fn::torrentsList{})),
        error_of(api::body(fn::torrentsAction{}, std::string(40, 'a'), "pause")),
        error_of(api::body(fn::torrentsLimits{}, 0, 0)),
        error_of(api::body(fn::torrentsSharing{}, 1.0, 2)),
    };
    for (const auto& e : errors) EXPECT_EQ(e, "indexer not started");
    set_download_folder_source({});
    EXPECT_EQ(error_of(api::body(fn::torrentsStart{}, std::string(40, 'a'), std::vector<uint32_t>{0}, false)),
              "downloads not started");
}

// Each value set aside is added to those set aside before, each text once.
TEST_F(TorrentEngineTest, UnreadableRecordsAreSetAsideOneByOneAndEachIsKept) {
    const std::string good = R"({"hash":"g","name":"n","folder":"/f","sequential":false,"finishedAt":null})";
    const struct {
        std::string stored, aside, remaining;
    } cases[] = {
        {R"([{"hash":"h","name":"n"}])", R"([{"hash":"h","name":"n"}])", "[]"},
        {"[" + good + R"(,7,["x"]])", R"([{"hash":"h","name":"n"},7,["x"]])", "[" + good + "]"},
        // No list at all: set aside whole, as one element (a text when it is no JSON).
        {R"({"hash":"h"})", R"([{"hash":"h","name":"n"},7,["x"],{"hash":"h"}])", "[]"},
        {"[{not json", R"([{"hash":"h","name":"n"},7,["x"],{"hash":"h"},"[{not json"])", "[]"},
        {R"([{"hash":"h","name":"n"}])", R"([{"hash":"h","name":"n"},7,["x"],{"hash":"h"},"[{not json"])", "[]"},
    };
    for (const auto& c : cases) {
        put_setting(std::string(kRecordsKey), c.stored);
        ::testing::internal::CaptureStderr();
        auto list = torrents_list();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(list) << list.error().message();
        EXPECT_EQ(list->torrents.size(), c.remaining == "[]" ? 0u : 1u) << c.stored;
        EXPECT_NE(said.find("torrent records unreadable"), std::string::npos) << said;
        EXPECT_EQ(setting(std::string(kRecordsAsideKey)), c.aside) << c.stored;
        EXPECT_EQ(setting(std::string(kRecordsKey)), c.remaining) << c.stored;
    }
    // Every later call reads the fresh list.
    EXPECT_TRUE(enable());
    EXPECT_EQ(error_of(torrents_action(std::string(40, 'a'), "pause")), "torrent");
}

// A torrent the store restores without a record (its record was unreadable, or lost): paused,
// listed and removable, its store files removed with it.
TEST_F(TorrentEngineTest, ATorrentWithoutARecordIsPausedListedAndRemovable) {
    const fs::path store = data() / "torrents" / "session";
    fs::create_directories(store);
    const MadeTorrent made = make_torrent(root_ / "content", "orphan", {{"a.bin", 40'000}, {"b.bin", 30'000}}, 16'384, true);
    std::ofstream(store / (made.hash + ".torrent"), std::ios::binary) << made.bytes;
    std::ofstream(store / "session.json") << "{\"torrents\":{\"" + made.hash + "\":{\"info_hash\":\"" + made.hash +
                                                 "\",\"save_path\":\"" + (root_ / "content").string() +
                                                 "\",\"paused\":false}}}";
    ASSERT_TRUE(enable());
    auto r = row(made.hash);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "orphan");
    EXPECT_EQ(r->folder, (root_ / "content").string());
    EXPECT_TRUE(reaches(made.hash, "paused"));
    ASSERT_TRUE(torrents_action(made.hash, "remove"));
    EXPECT_FALSE(row(made.hash));
    EXPECT_FALSE(torrent::torrent_exists(*require_session().value()->session, made.hash));
    EXPECT_TRUE(eventually([&] { return !fs::exists(store / (made.hash + ".torrent")); }));
    EXPECT_EQ(read_file(store / "session.json").find(made.hash), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "content" / "orphan" / "a.bin"));
}

// A store that brings back one torrent, "kept", whose record is stored with a repeated key beside
// a good record of another torrent.
struct RepeatedKeyStore {
    MadeTorrent made;
    std::string good, bad;
};
RepeatedKeyStore store_with_a_repeated_key(const fs::path& root, const fs::path& data) {
    const fs::path store = data / "torrents" / "session";
    fs::create_directories(store);
    RepeatedKeyStore s;
    s.made = make_torrent(root / "content", "kept", {{"a.bin", 40'000}}, 16'384, true);
    std::ofstream(store / (s.made.hash + ".torrent"), std::ios::binary) << s.made.bytes;
    std::ofstream(store / "session.json") << "{\"torrents\":{\"" + s.made.hash + "\":{\"info_hash\":\"" +
                                                 s.made.hash + "\",\"save_path\":\"" + (root / "content").string() +
                                                 "\",\"paused\":false}}}";
    s.good = R"({"hash":")" + std::string(40, 'b') + R"(","name":"other","folder":"/f","sequential":false,"finishedAt":null})";
    s.bad = R"({"hash":")" + s.made.hash + R"(","name":"kept","name":"again","folder":"/g","sequential":true,)"
            R"("finishedAt":1700000123})";
    return s;
}

// The record with the repeated key is set aside alone; the torrent the store brings back gets a
// record again, with the sequential setting and finish time the set-aside one told.
TEST_F(TorrentEngineTest, ARepeatedKeySetsOnlyItsRecordAsideAndTheAdoptedTorrentKeepsItsSettings) {
    const RepeatedKeyStore s = store_with_a_repeated_key(root_, data());
    put_setting(std::string(kRecordsKey), "[" + s.good + ",\n  " + s.bad + " ]");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(enable());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(setting(std::string(kRecordsAsideKey)), "[" + s.bad + "]");
    auto stored = parse_records(setting(std::string(kRecordsKey)).value_or(""));
    ASSERT_TRUE(stored) << stored.error().message();
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[0].hash, std::string(40, 'b'));
    EXPECT_EQ((*stored)[1].hash, s.made.hash);
    EXPECT_TRUE((*stored)[1].sequential);
    EXPECT_EQ((*stored)[1].finishedAt, 1'700'000'123);
    EXPECT_TRUE(reaches(s.made.hash, "paused"));
}

// A record set aside stays for the torrent adopted later, when another one was set aside meanwhile.
TEST_F(TorrentEngineTest, AnEarlierRecordSetAsideStillGivesItsSettingsAfterAnother) {
    const RepeatedKeyStore s = store_with_a_repeated_key(root_, data());
    const std::string other_bad = R"({"hash":")" + std::string(40, 'c') + R"(","name":"x","name":"y","folder":"/h"})";
    ::testing::internal::CaptureStderr();
    put_setting(std::string(kRecordsKey), "[" + s.good + "," + s.bad + "]");
    ASSERT_TRUE(torrents_list());
    put_setting(std::string(kRecordsKey), "[" + s.good + "," + other_bad + "]");
    ASSERT_TRUE(torrents_list());
    ASSERT_TRUE(enable());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(setting(std::string(kRecordsAsideKey)), "[" + s.bad + "," + other_bad + "]");
    auto stored = parse_records(setting(std::string(kRecordsKey)).value_or(""));
    ASSERT_TRUE(stored) << stored.error().message();
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[1].hash, s.made.hash);
    EXPECT_TRUE((*stored)[1].sequential);
    EXPECT_EQ((*stored)[1].finishedAt, 1'700'000'123);
}

// A list that has to set a record aside, read while another call adopts a torrent: the rewrite
// does not drop the record that call saved.
TEST_F(TorrentEngineTest, SettingRecordsAsideFromTheListKeepsARecordSavedMeanwhile) {
    const RepeatedKeyStore s = store_with_a_repeated_key(root_, data());
    put_setting(std::string(kRecordsKey), "[" + s.good + "," + s.bad + "]");
    std::atomic<bool> met{false};
    TorrentTuning t = tuning_for_loopback();
    t.records_read = [&] {
        if (!met.exchange(true)) {
            ASSERT_TRUE(enable());  // its own read comes back here once more
        }
    };
    set_torrent_tuning(std::move(t));
    ::testing::internal::CaptureStderr();
    auto list = torrents_list();
    ::testing::internal::GetCapturedStderr();
    set_torrent_tuning(tuning_for_loopback());
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->torrents.size(), 2u);
    auto stored = parse_records(setting(std::string(kRecordsKey)).value_or(""));
    ASSERT_TRUE(stored) << stored.error().message();
    ASSERT_EQ(stored->size(), 2u) << "the adopted torrent's record was overwritten";
    EXPECT_EQ((*stored)[1].hash, s.made.hash);
}

TEST_F(TorrentEngineTest, LimitsAndSharingAreCheckedStoredAndShown) {
    EXPECT_EQ(error_of(torrents_limits(0, 0)), "torrent_disabled");
    EXPECT_EQ(error_of(torrents_limits(4'294'967'296, 0)), "torrent");
    struct Case {
        double ratio;
        std::uint32_t hours;
        const char* answer;
    };
    for (const Case& c : {Case{100, 8760, "ok"}, Case{100.5, 0, "torrent"}, Case{-0.1, 0, "torrent"},
                          Case{std::nan(""), 0, "torrent"}, Case{INFINITY, 0, "torrent"}, Case{1, 8761, "torrent"},
                          Case{1.5, 24, "ok"}}) {
        EXPECT_EQ(error_of(torrents_sharing(c.ratio, c.hours)), c.answer) << c.ratio << " " << c.hours;
    }
    EXPECT_EQ(setting(std::string(kSharingKey)), R"({"ratio":1.5,"hours":24})");
    auto idle = torrents_list();
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->running);
    EXPECT_EQ(idle->ratio, 1.5);
    EXPECT_EQ(idle->hours, 24u);
    EXPECT_EQ(idle->downloadLimit, 0u);

    // A stored value that is not two numbers fails the start with the settings text.
    put_setting(std::string(kLimitsKey), "[1]");
    EXPECT_EQ(error_of(enable()).rfind("invalid settings value: ", 0), 0u);
    put_setting(std::string(kLimitsKey), "[0,0]");
    ASSERT_TRUE(enable());
    // Stored and listed as the engine holds them.
    ASSERT_TRUE(torrents_limits(1, 4'294'967'295));
    EXPECT_EQ(setting(std::string(kLimitsKey)), "[16384,2147483647]");
    auto live = torrents_list();
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->running);
    EXPECT_EQ(live->downloadLimit, 16'384u);
    EXPECT_EQ(live->uploadLimit, 2'147'483'647u);
    EXPECT_EQ(app_engine().get_settings().get_int(lt::settings_pack::download_rate_limit), 16'384);
    EXPECT_EQ(app_engine().get_settings().get_int(lt::settings_pack::upload_rate_limit), 2'147'483'647);

    // The stored limits come back with the next session.
    ASSERT_TRUE(stop_torrent_session());
    ASSERT_TRUE(enable());
    EXPECT_EQ(torrents_list()->downloadLimit, 16'384u);
    ASSERT_TRUE(torrents_limits(0, 0));
    EXPECT_EQ(torrents_list()->uploadLimit, 0u);
    EXPECT_EQ(app_engine().get_settings().get_int(lt::settings_pack::upload_rate_limit), 0);
}

TEST_F(TorrentEngineTest, EnableTwiceAndDisableWithoutASession) {
    EXPECT_TRUE(stop_torrent_session());
    ASSERT_TRUE(enable());
    lt::session* first = &app_engine();
    ASSERT_TRUE(enable());
    EXPECT_EQ(&app_engine(), first);
    EXPECT_TRUE(fs::is_directory(data() / "torrents" / "unsorted"));
    ASSERT_TRUE(stop_torrent_session());
    EXPECT_EQ(error_of(require_session()), "torrent_disabled");
    EXPECT_FALSE(torrents_list()->running);
}

TEST_F(TorrentEngineTest, TheSessionFileIsRepairedAndItsTorrentsRestored) {
    const fs::path store = data() / "torrents" / "session";
    fs::create_directories(store);
    // A torrent whose data is complete, listed with a tracker on this machine and one outside.
    const MadeTorrent kept = make_torrent(root_ / "content", "kept", {{"a.bin", 40'000}, {"b.bin", 30'000}}, 16'384, true);
    std::ofstream(store / (kept.hash + ".torrent"), std::ios::binary) << kept.bytes;
    const std::string gone(40, 'b');
    std::ofstream(store / (gone + ".bitv")) << "x";
    const std::string file = "{\"torrents\":{\"" + kept.hash + "\":{\"info_hash\":\"" + kept.hash +
                             "\",\"save_path\":\"" + (root_ / "content").string() +
                             "\",\"trackers\":[\"http://127.0.0.1:6969/announce\",\"http://tracker.example.org/a\",7],"
                             "\"engine_own\":{\"k\":1}},\"" +
                             gone + "\":{\"info_hash\":\"" + gone + "\"},\"odd\":{\"trackers\":[]}},\"version\":2}";
    std::ofstream(store / "session.json") << file;
    put_setting(std::string(kRecordsKey), "[[\"" + kept.hash + "\",\"kept\",\"/x\",true]]");

    ASSERT_TRUE(enable());
    const std::string repaired = read_file(store / "session.json");
    EXPECT_EQ(repaired.find(gone), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find("odd"), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find("127.0.0.1"), std::string::npos) << repaired;
    EXPECT_FALSE(fs::exists(store / (gone + ".bitv")));
    // The store writes no hidden file of its own: a hidden name there is a temporary of its writes
    // (".<name>.XXXXXX.part") that was left behind.
    for (const auto& entry : fs::directory_iterator(store))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    // The kept torrent is back, with its in-order setting and the remaining tracker.
    ASSERT_TRUE(reaches(kept.hash, "finished"));
    auto handle = app_engine().find_torrent(lt::sha1_hash(lt::torrent_info(lt::span<char const>(kept.bytes.data(), static_cast<std::ptrdiff_t>(kept.bytes.size())), lt::from_span).info_hashes().v1));
    EXPECT_TRUE(handle.flags() & lt::torrent_flags::sequential_download);
    ASSERT_EQ(handle.trackers().size(), 1u);
    EXPECT_EQ(handle.trackers()[0].url, "http://tracker.example.org/a");
}

TEST_F(TorrentEngineTest, ASessionFileThatIsNotJsonIsLeftAlone) {
    const fs::path store = data() / "torrents" / "session";
    fs::create_directories(store);
    std::ofstream(store / "session.json") << "{not json";
    ASSERT_TRUE(enable());
    ASSERT_TRUE(stop_torrent_session());
    // The stop writes the (empty) store in its own form.
    EXPECT_EQ(read_file(store / "session.json"), R"({"torrents":{}})");
}

TEST_F(TorrentEngineTest, APreviewedMagnetDownloadsFromALoopbackSeedAndIsActedOn) {
    PlainSession seed;
    const MadeTorrent made = make_torrent(root_ / "seed", "Album", {{"one.flac", 300'000}, {"two.flac", 200'000}}, 32'768, false);
    seed.seed(made);
    ASSERT_TRUE(enable());

    auto preview = torrents_preview(seed.magnet(made), std::string("/does/not/matter.torrent"));
    ASSERT_TRUE(preview) << preview.error().message();
    EXPECT_EQ(preview->hash, made.hash);
    EXPECT_EQ(preview->name, "Album");
    // Hybrid torrents pad their files to piece boundaries: the padding keeps its index.
    ASSERT_EQ(preview->files.size(), 2u);
    EXPECT_EQ(preview->files[0].index, 0u);
    EXPECT_EQ(preview->files[0].path, "one.flac");
    EXPECT_EQ(preview->files[0].sizeBytes, 300'000u);
    EXPECT_EQ(preview->files[1].index, 2u);
    EXPECT_EQ(error_of(torrents_start(made.hash, {1}, false)), "torrent_selection");
    EXPECT_EQ(error_of(torrents_start(made.hash, {}, false)), "torrent_selection");
    EXPECT_FALSE(fs::exists(downloads() / "Torrents"));

    // The first folder suffix is taken: the next one serves.
    fs::create_directories(downloads() / "Torrents" / (made.hash + "-0"));
    ASSERT_TRUE(torrents_start(made.hash, {0, 2}, true));
    ASSERT_TRUE(reaches(made.hash, "finished"));
    const fs::path folder = downloads() / "Torrents" / (made.hash + "-1");
    EXPECT_EQ(read_file(folder / "Album" / "two.flac"), read_file(root_ / "seed" / "Album" / "two.flac"));
    auto r = row(made.hash);
    EXPECT_EQ(r->folder, folder.string());
    EXPECT_EQ(r->doneBytes, 500'000u);
    EXPECT_EQ(r->totalBytes, 500'000u);
    EXPECT_EQ(load_torrent_records().value().at(0), (Record{made.hash, "Album", folder.string(), true, std::nullopt}));

    // Started once: the preview is gone, and a new preview finds the record.
    EXPECT_EQ(error_of(torrents_start(made.hash, {0}, false)), "torrent_expired");
    std::ofstream(root_ / "album.torrent", std::ios::binary) << made.bytes;
    ASSERT_TRUE(torrents_preview(std::nullopt, (root_ / "album.torrent").string()));
    EXPECT_EQ(error_of(torrents_start(made.hash, {0}, false)), "torrent_duplicate");
    // A magnet of a torrent the session holds is no preview.
    EXPECT_EQ(error_of(torrents_preview(seed.magnet(made), std::nullopt)), "torrent");

    struct Step {
        std::string hash, action, answer, state;
    };
    for (const Step& s : {Step{made.hash, "pause", "ok", "paused"}, Step{made.hash, "pause", "ok", "paused"},
                          Step{made.hash, "resume", "ok", "finished"}, Step{made.hash, "resume", "ok", "finished"},
                          Step{made.hash, "stop", "torrent", "finished"},
                          Step{std::string(40, 'c'), "pause", "torrent", "finished"}}) {
        EXPECT_EQ(error_of(torrents_action(s.hash, s.action)), s.answer) << s.action;
        EXPECT_TRUE(reaches(made.hash, s.state)) << s.action;
    }
    ASSERT_TRUE(stop_torrent_session());
    EXPECT_EQ(error_of(torrents_action(made.hash, "pause")), "torrent_disabled");
    EXPECT_EQ(row(made.hash)->state, "inactive");
    ASSERT_TRUE(enable());
    ASSERT_TRUE(reaches(made.hash, "finished"));
    ASSERT_TRUE(torrents_action(made.hash, "remove"));
    EXPECT_FALSE(row(made.hash));
    EXPECT_TRUE(fs::exists(folder / "Album" / "one.flac"));
    EXPECT_FALSE(torrent::torrent_exists(*require_session().value()->session, made.hash));
    // Its metadata and resume data left the store with it.
    const fs::path store = data() / "torrents" / "session";
    EXPECT_FALSE(fs::exists(store / (made.hash + ".torrent")));
    EXPECT_FALSE(fs::exists(store / (made.hash + ".bitv")));
}

// The engine's own reading of a torrent's trackers and web seeds is what gets judged: a torrent
// whose tracker entries the byte-level rewrite cannot read reaches the engine without any, and
// web seeds on this machine or its network never reach it.
TEST_F(TorrentEngineTest, TrackersAndWebSeedsReachTheEngineFilteredOrNotAtAll) {
    ASSERT_TRUE(enable());
    const auto bstr = [](std::string_view s) { return std::to_string(s.size()) + ":" + std::string(s); };
    const std::string local = bstr("http://127.0.0.1:1/ann");
    const std::string outside = bstr("http://tracker.example.org/a");
    const std::string seeds = "8:url-listl" + bstr("http://192.168.1.1/seed") + bstr("http://seed.example.org/se") + "e";
    const struct {
        const char* what;
        std::string keys;        // spliced in front of the torrent's own entries
        std::string trailing;    // after the torrent
        std::vector<std::string> trackers;
    } cases[] = {
        {"readable", "13:announce-listll" + local + "el" + outside + "ee" + seeds, "", {"http://tracker.example.org/a"}},
        {"a string tier", "13:announce-listl" + local + "l" + outside + "ee" + seeds, "", {}},
        {"an integer in a tier", "13:announce-listll" + local + "i1e" + outside + "ee" + seeds, "", {}},
        {"a trailing byte", "13:announce-listll" + local + "el" + outside + "ee" + seeds, "x", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const MadeTorrent made = make_torrent(root_ / ("t" + std::to_string(n)), "f.bin", {{"f.bin", 1000}}, 16'384, true, 40 + n);
        const fs::path file = root_ / ("t" + std::to_string(n++) + ".torrent");
        std::ofstream(file, std::ios::binary) << "d" + c.keys + made.bytes.substr(1) + c.trailing;
        auto preview = torrents_preview(std::nullopt, file.string());
        ASSERT_TRUE(preview) << c.what << ": " << preview.error().message();
        ASSERT_TRUE(torrents_start(made.hash, {0}, false)) << c.what;
        lt::torrent_handle h = app_engine().find_torrent(lt::torrent_info(
            lt::span<char const>(made.bytes.data(), static_cast<std::ptrdiff_t>(made.bytes.size())), lt::from_span).info_hashes().v1);
        std::vector<std::string> urls;
        for (const auto& t : h.trackers()) urls.push_back(t.url);
        EXPECT_EQ(urls, c.trackers) << c.what;
        const std::set<std::string> web = h.url_seeds();
        EXPECT_EQ(web.count("http://192.168.1.1/seed"), 0u) << c.what;
        EXPECT_EQ(web.size(), c.trackers.empty() ? 0u : 1u) << c.what;
    }
}

// The preview lists the names the engine will write: its "utf-8" forms first, without the
// characters that turn the writing direction.
TEST_F(TorrentEngineTest, ThePreviewShowsTheNamesTheEngineWrites) {
    ASSERT_TRUE(enable());
    const auto bstr = [](std::string_view s) { return std::to_string(s.size()) + ":" + std::string(s); };
    const auto file = [&](std::string_view path, std::string_view utf8) {
        return "d6:lengthi5e4:pathl" + bstr(path) + "e" + (utf8.empty() ? "" : "10:path.utf-8l" + bstr(utf8) + "e") + "e";
    };
    const std::string info = "d5:filesl" + file("a.txt", "b.txt") + file("c\u200E.txt", "") + file("d.txt", "") + "e" +
                             "4:name" + bstr("album") + "10:name.utf-8" + bstr("Album \u202Eok") +
                             "12:piece lengthi16384e6:pieces20:" + std::string(20, 'x') + "e";
    std::ofstream(root_ / "names.torrent", std::ios::binary) << "d4:info" + info + "e";
    auto preview = torrents_preview(std::nullopt, (root_ / "names.torrent").string());
    ASSERT_TRUE(preview) << preview.error().message();
    EXPECT_EQ(preview->name, "Album ok");
    std::vector<std::string> paths;
    for (const auto& f : preview->files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"b.txt", "c.txt", "d.txt"}));
}

TEST_F(TorrentEngineTest, TheDiscoverySettingKeepsTheSessionToItself) {
    TorrentTuning open;
    open.listen_interfaces = "127.0.0.1:0";
    set_torrent_tuning(open);
    put_setting(std::string(kDiscoveryKey), "false");
    ASSERT_TRUE(enable());
    const lt::settings_pack pack = app_engine().get_settings();
    for (int name : {lt::settings_pack::enable_dht, lt::settings_pack::enable_lsd, lt::settings_pack::enable_upnp,
                     lt::settings_pack::enable_natpmp}) {
        EXPECT_FALSE(pack.get_bool(name)) << name;
    }
    tune_for_loopback();
}

TEST_F(TorrentEngineTest, PreviewSourcesPendingTableAndSessionChanges) {
    ASSERT_TRUE(enable());
    EXPECT_EQ(error_of(torrents_preview(std::nullopt, std::nullopt)), "torrent_link");
    EXPECT_EQ(error_of(torrents_preview(std::string("http://example.org/x.torrent"), std::nullopt)), "torrent_link");
    EXPECT_EQ(error_of(torrents_preview(std::nullopt, (root_ / "missing.torrent").string())), "torrent");
    std::ofstream(root_ / "junk.torrent") << "d4:infoi1ee";
    EXPECT_EQ(error_of(torrents_preview(std::nullopt, (root_ / "junk.torrent").string())), "torrent");

    // Only torrents with a v1 info hash are taken.
    EXPECT_EQ(error_of(torrents_preview("magnet:?xt=urn:btmh:1220" + std::string(64, 'a'), std::nullopt)), "torrent");
    // The engine refuses a torrent without a name.
    const std::string pieces(20, '\x11');
    std::ofstream(root_ / "nameless.torrent", std::ios::binary)
        << "d4:infod6:lengthi5e12:piece lengthi16384e6:pieces20:" + pieces + "ee";
    EXPECT_EQ(error_of(torrents_preview(std::nullopt, (root_ / "nameless.torrent").string())), "torrent");

    // Nine previews: the table is emptied before the ninth goes in.
    std::vector<std::string> hashes;
    for (int i = 0; i < 9; ++i) {
        const auto made = make_torrent(root_ / ("t" + std::to_string(i)), "f.bin", {{"f.bin", 1000}}, 16'384, true, i + 10);
        const fs::path file = root_ / ("t" + std::to_string(i) + ".torrent");
        std::ofstream(file, std::ios::binary) << made.bytes;
        ASSERT_TRUE(torrents_preview(std::nullopt, file.string()));
        hashes.push_back(made.hash);
    }
    EXPECT_EQ(error_of(torrents_start(hashes[0], {0}, false)), "torrent_expired");
    EXPECT_EQ(error_of(torrents_start(hashes[7], {0}, false)), "torrent_expired");
    // A disable and enable forgets the previews.
    ASSERT_TRUE(stop_torrent_session());
    ASSERT_TRUE(enable());
    EXPECT_EQ(error_of(torrents_start(hashes[8], {0}, false)), "torrent_expired");

    // A magnet nobody answers runs out of time.
    TorrentTuning quick;
    quick.reach_out = false;
    quick.listen_interfaces = "127.0.0.1:0";
    quick.list_limit = std::chrono::milliseconds(200);
    set_torrent_tuning(quick);
    EXPECT_EQ(error_of(torrents_preview("magnet:?xt=urn:btih:" + std::string(40, 'd'), std::nullopt)), "torrent");
    tune_for_loopback();
}

TEST_F(TorrentEngineTest, TheWatcherStopsSharingByTimeAndByRatio) {
    PlainSession seed;
    const MadeTorrent made = make_torrent(root_ / "seed", "clip.bin", {{"clip.bin", 262'144}}, 16'384, true);
    seed.seed(made);
    ASSERT_TRUE(enable());
    ASSERT_TRUE(torrents_preview(seed.magnet(made), std::nullopt));
    ASSERT_TRUE(torrents_start(made.hash, {0}, false));
    ASSERT_TRUE(reaches(made.hash, "finished"));

    // No rule: finished torrents share on; the first pass stamps the finish time.
    g_clock = 1'000'000;
    sharing_pass();
    EXPECT_EQ(load_torrent_records().value().at(0).finishedAt, 1'000'000);
    EXPECT_EQ(row(made.hash)->state, "finished");

    ASSERT_TRUE(torrents_sharing(0, 1));
    g_clock = 1'000'000 + 3599;
    sharing_pass();
    EXPECT_EQ(row(made.hash)->state, "finished");
    g_clock = 1'000'000 + 3600;
    sharing_pass();
    EXPECT_EQ(row(made.hash)->state, "paused");
    EXPECT_EQ(load_torrent_records().value().at(0).finishedAt, 1'000'000);

    // By ratio: once a leecher took the whole torrent from the application, sharing ends.
    ASSERT_TRUE(torrents_sharing(1, 0));
    ASSERT_TRUE(torrents_action(made.hash, "resume"));
    sharing_pass();
    EXPECT_EQ(row(made.hash)->state, "finished");
    PlainSession leecher;
    lt::torrent_handle taking = leecher.add(made, root_ / "leecher");
    taking.connect_peer(app_endpoint());
    ASSERT_TRUE(eventually([&] { return taking.status().is_finished; }));
    ASSERT_TRUE(eventually([&] { return row(made.hash)->uploadedBytes >= 262'144; }));
    sharing_pass();
    EXPECT_EQ(row(made.hash)->state, "paused");
}

}  // namespace
}  // namespace kestova::torrent_engine::test
