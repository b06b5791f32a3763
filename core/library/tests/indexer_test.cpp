// The indexer end to end through its API bodies: real folders, a real database file, copies of
// the system's ffmpeg and ffprobe laid out as an installed FFmpeg component.
//
// The indexer slot is process-wide: each test starts the indexer for a database of its own, and
// the test of the calls before any start comes first.
#include <kestova/app/api/bodies.hpp>
#include <kestova/download/components.hpp>
#include <kestova/library/indexer.hpp>
#include <kestova/library/tags.hpp>
#include <kestova/platform/process.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "ffmpeg_tools.hpp"
#include "indexer_runtime.hpp"
#include "media_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
namespace fn = api::fn;
using app::api::body;
using namespace std::chrono_literals;
using testing::TempDir;

void install_ffmpeg(const fs::path& tools_root) { testing::lay_out_ffmpeg(tools_root); }

api::IndexStatus status_of(const std::string& db) {
    auto s = body(fn::indexerStatus{}, db);
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().text());
    return s.value_or(api::IndexStatus{});
}

// Polls until `done` holds for the status, at most 60 s.
template <class Pred>
api::IndexStatus wait_for(const std::string& db, Pred done) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    api::IndexStatus s = status_of(db);
    while (!done(s) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        s = status_of(db);
    }
    return s;
}

storage::MediaRecord row_at(const std::string& db, const fs::path& path) {
    auto c = storage::open_database(db);
    EXPECT_TRUE(c.has_value());
    auto r = storage::get_media_by_path(*c, path.string());
    EXPECT_TRUE(r && *r) << path;
    return r && *r ? **r : storage::MediaRecord{};
}

int indexer_threads() {
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        n += name == "kestova-indexer";
    }
    return n;
}

TEST(Indexer, WakeSignalStoresOneWakeUp) {
    asio::io_context io;
    WakeSignal wake;
    std::vector<bool> woken;
    std::chrono::steady_clock::duration raised_wait{};
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        wake.raise();
        wake.raise();
        woken.push_back(co_await wait_for_wake(wake, 10s));    // pending: at once
        woken.push_back(co_await wait_for_wake(wake, 100ms));  // the second raise counted once
        std::thread raiser([&] {
            std::this_thread::sleep_for(50ms);
            wake.raise();
        });
        const auto start = std::chrono::steady_clock::now();
        woken.push_back(co_await wait_for_wake(wake, 10s));    // raised from another thread while waiting
        raised_wait = std::chrono::steady_clock::now() - start;
        raiser.join();
    }, asio::detached);
    io.run();
    EXPECT_EQ(woken, (std::vector<bool>{true, false, true}));
    EXPECT_LT(raised_wait, 2s);
}

TEST(Indexer, CallsBeforeStartAnswerNotStarted) {
    TempDir dir;
    const std::string db = (dir.path() / "kestova.db").string();
    for (auto r : {body(fn::indexerScan{}, {dir.path().string()}), body(fn::indexerSyncListed{}, {})}) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), "indexer not started");
    }
    ASSERT_FALSE(library_of_indexer().has_value());
    EXPECT_EQ(library_of_indexer().error().text(), "indexer not started");
    EXPECT_FALSE(body(fn::indexerSetProber{}, api::UiFunction{1}).has_value());
    // The status reads the given database and works without an indexer.
    const auto s = status_of(db);
    EXPECT_EQ(s.total, 0u);
    EXPECT_FALSE(s.ffmpegFound);
}

TEST(Indexer, TagsProbesAndPicturesFillIn) {
    static TempDir dir;  // kept for the process: the indexer keeps its database open
    const std::string db = (dir.path() / "kestova.db").string();
    const fs::path data = dir.path() / "data", tools = dir.path() / "tools", music = dir.path() / "music";
    install_ffmpeg(tools);
    fs::create_directories(music / "sub");
    for (const char* name : {"mp3_320.mp3", "tagged.mp3", "video.mkv", "not_audio.mp3"})
        fs::copy_file(testing::fixture(name), music / name);
    fs::copy_file(testing::fixture("hd.mp4"), music / "sub" / "hd.mp4");
    {
        // A row whose file has vanished before the indexer saw it.
        auto c = storage::open_database(db);
        ASSERT_TRUE(c.has_value());
        storage::NewMedia gone{(dir.path() / "gone.mp3").string(), "gone", storage::MediaKind::Audio, {}, {}, {}, 1};
        ASSERT_TRUE(storage::upsert_media(*c, gone).has_value());
    }

    const uint64_t generation = body(fn::indexerGeneration{});
    ASSERT_TRUE(body(fn::indexerStart{}, db, data.string(), tools.string()).has_value());
    // Same database again: nothing changes, whatever the other arguments.
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "elsewhere").string(), std::nullopt).has_value());
    auto lib = library_of_indexer();
    ASSERT_TRUE(lib.has_value());
    EXPECT_EQ((*lib)->thumbnails_folder(), data / "thumbnails");
    set_indexer_budget(**lib, IndexerBudget{4, 2, 360});

    auto totals = body(fn::indexerScan{}, {music.string()});
    ASSERT_TRUE(totals.has_value()) << totals.error().text();
    EXPECT_EQ(totals->added, 5u);
    const uint64_t folder_changes = folder_change_counter();

    const auto s = wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0 && s.probePending == 0; });
    EXPECT_EQ(s.tagsPending, 0u);
    EXPECT_EQ(s.probePending, 0u);
    EXPECT_EQ(s.total, 5u);  // the vanished row is missing now and counts nowhere
    EXPECT_EQ(s.audio, 3u);
    EXPECT_EQ(s.video, 2u);
    EXPECT_EQ(s.noDuration, 1u);  // the text file named .mp3 could not be probed
    EXPECT_TRUE(s.ffmpegFound);
    EXPECT_GT(body(fn::indexerGeneration{}), generation + 1);
    // The tags and probes wrote rows and thumbnails alone: the folders' pictures still hold.
    EXPECT_EQ(folder_change_counter(), folder_changes);

    EXPECT_EQ(row_at(db, music / "tagged.mp3").title, "Made by ffmpeg");
    for (const fs::path& video : {music / "video.mkv", music / "sub" / "hd.mp4"}) {
        const auto row = row_at(db, video);
        EXPECT_EQ(row.kind, storage::MediaKind::Video);
        ASSERT_TRUE(row.thumbnail) << video;
        EXPECT_EQ(fs::path(*row.thumbnail), data / "thumbnails" / (std::to_string(row.id) + ".jpg"));
        EXPECT_TRUE(fs::is_regular_file(*row.thumbnail));
    }
    const auto mp3 = row_at(db, music / "mp3_320.mp3");
    EXPECT_TRUE(mp3.probed);
    EXPECT_EQ(mp3.bit_rate, 320u);
    EXPECT_FALSE(mp3.thumbnail);
    const auto gone = row_at(db, dir.path() / "gone.mp3");
    EXPECT_TRUE(gone.missing);
    EXPECT_FALSE(gone.probed);
}

TEST(Indexer, AnotherDatabaseWithoutToolsProbesOnceToolsArrive) {
    static TempDir dir;
    const std::string db = (dir.path() / "other.db").string();
    const fs::path tools = dir.path() / "tools", music = dir.path() / "music";
    fs::create_directories(music);
    for (const char* name : {"mp3_320.mp3", "opus.opus"}) fs::copy_file(testing::fixture(name), music / name);

    // The process layer's spawner thread takes the name of the thread that first spawns: let
    // this thread be the one, so that only the runtimes' threads carry the indexer's name.
    platform::ProcessSpec spec;
    spec.program = "/bin/true";
    ASSERT_TRUE(platform::run_to_completion(spec, 0, platform::Deadline::after(5s), 5s).has_value());
    // Some indexer runs first (each test may run in a process of its own).
    ASSERT_TRUE(body(fn::indexerStart{}, (dir.path() / "first.db").string(), (dir.path() / "data").string(),
                     std::nullopt).has_value());
    std::this_thread::sleep_for(300ms);
    const int threads_of_one_indexer = indexer_threads();
    EXPECT_GE(threads_of_one_indexer, 2);

    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), tools.string()).has_value());
    auto totals = body(fn::indexerScan{}, {music.string()});
    ASSERT_TRUE(totals.has_value());
    EXPECT_EQ(totals->added, 2u);
    auto s = wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0; });
    EXPECT_EQ(s.tagsPending, 0u);
    std::this_thread::sleep_for(200ms);
    s = status_of(db);
    EXPECT_EQ(s.probePending, 2u);  // no tools: nothing probed
    EXPECT_FALSE(s.ffmpegFound);

    install_ffmpeg(tools);
    auto lib = library_of_indexer();
    ASSERT_TRUE(lib.has_value());
    raise_wake(**lib);
    s = wait_for(db, [](const api::IndexStatus& s) { return s.probePending == 0; });
    EXPECT_EQ(s.probePending, 0u);
    EXPECT_EQ(indexer_threads(), threads_of_one_indexer);  // the old runtime's threads are gone
    EXPECT_FALSE(s.ffmpegFound);  // the start flag stays as it was at the start
}

TEST(Indexer, ExternalProberServesProbesAndPictures) {
    static TempDir dir;
    const std::string db = (dir.path() / "third.db").string();
    const fs::path music = dir.path() / "music";
    fs::create_directories(music);
    for (const char* name : {"video.mkv", "mp3_320.mp3", "opus.opus"}) fs::copy_file(testing::fixture(name), music / name);
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), std::nullopt).has_value());

    struct Call {
        std::string path;
        std::optional<std::string> target;
        int32_t edge;
    };
    auto calls = std::make_shared<std::vector<Call>>();
    auto mutex = std::make_shared<std::mutex>();
    ASSERT_TRUE(set_indexer_prober([calls, mutex](const std::string& path, const std::optional<std::string>& target,
                                                  int32_t edge) -> std::optional<ProbeResult> {
                    std::lock_guard<std::mutex> hold(*mutex);
                    calls->push_back({path, target, edge});
                    if (path.ends_with(".opus")) return std::nullopt;  // could not read it
                    ProbeResult r;
                    r.has_video = path.ends_with(".mkv");
                    if (r.has_video) r.duration = 42.5;  // no duration for the MP3
                    if (r.has_video && target) std::ofstream(*target) << "picture";
                    return r;
                }).has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());
    // A round of the indexer may probe rows that the scan added after its tag pass: their
    // TagLib length then arrives with the next round's tag pass, so both queues must be empty.
    const auto s = wait_for(db, [](const api::IndexStatus& s) { return s.probePending == 0 && s.tagsPending == 0; });
    EXPECT_EQ(s.probePending, 0u);
    EXPECT_EQ(s.tagsPending, 0u);
    // Where the prober found no duration, or could not read the file, TagLib's length stands.
    EXPECT_EQ(s.noDuration, 0u);
    for (const char* name : {"mp3_320.mp3", "opus.opus"}) {
        const auto row = row_at(db, music / name);
        EXPECT_TRUE(row.probed) << name;
        ASSERT_TRUE(row.duration_secs) << name;
        EXPECT_NEAR(*row.duration_secs, 1.0, 0.1) << name;
    }

    const auto video = row_at(db, music / "video.mkv");
    EXPECT_EQ(video.duration_secs, 42.5);
    ASSERT_TRUE(video.thumbnail);
    EXPECT_EQ(fs::path(*video.thumbnail), dir.path() / "data" / "thumbnails" / (std::to_string(video.id) + ".jpg"));
    const auto audio = row_at(db, music / "mp3_320.mp3");
    EXPECT_EQ(audio.kind, storage::MediaKind::Audio);
    EXPECT_FALSE(audio.thumbnail);  // the prober wrote no picture for it
    std::lock_guard<std::mutex> hold(*mutex);
    ASSERT_EQ(calls->size(), 3u);
    for (const auto& c : *calls) EXPECT_EQ(c.edge, 360) << c.path;
}

// A WAV file whose format chunk claims no channels: ffprobe refuses it, TagLib still measures it
// from its byte rate.
fs::path wav_without_channels(const fs::path& to) {
    std::string bytes = testing::file_bytes(testing::fixture("pcm.wav"));
    const auto fmt = bytes.find("fmt ");
    EXPECT_NE(fmt, std::string::npos);
    bytes[fmt + 10] = bytes[fmt + 11] = '\0';
    std::ofstream(to, std::ios::binary) << bytes;
    return to;
}

TEST(Indexer, TagLibsLengthStandsWhereTheProbeFindsNone) {
    static TempDir dir;
    const std::string db = (dir.path() / "lengths.db").string();
    const fs::path tools = dir.path() / "tools", music = dir.path() / "music";
    install_ffmpeg(tools);
    fs::create_directories(music);
    const fs::path refused = wav_without_channels(music / "refused.wav");
    ASSERT_NE(testing::run("ffprobe", {"-v", "error", "-i", refused.string()}).status, 0);
    const fs::path mp3 = dir.copy("mp3_320.mp3", "music/probed.mp3");

    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), tools.string()).has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());
    const auto s = wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0 && s.probePending == 0; });
    ASSERT_EQ(s.probePending, 0u);
    EXPECT_EQ(s.noDuration, 0u);

    const auto row = row_at(db, refused);
    EXPECT_TRUE(row.probed);
    EXPECT_EQ(row.duration_secs, 1.0);
    // ffprobe's duration, where it has one, replaces TagLib's.
    const double probed = std::stod(testing::probe_json(mp3)["format"]["duration"].get<std::string>());
    ASSERT_TRUE(row_at(db, mp3).duration_secs);
    EXPECT_DOUBLE_EQ(*row_at(db, mp3).duration_secs, probed);
}

// TagLib reads no Matroska tags: the tags ffprobe reports for the container fill the row as
// TagLib's would, while a Matroska file without tags keeps the title of its file name.
TEST(Indexer, ContainerTagsFillRowsTagLibCannotRead) {
    static TempDir dir;
    const std::string db = (dir.path() / "containers.db").string();
    const fs::path tools = dir.path() / "tools", films = dir.path() / "films";
    install_ffmpeg(tools);
    fs::create_directories(films);
    const fs::path tagged = films / "Night Harbour (1998).mkv", bare = films / "Dawn Ferry (2003).mkv";
    auto make = [](const fs::path& out, std::vector<std::string> metadata) {
        std::vector<std::string> args{"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=5", "-t", "1"};
        for (auto& m : metadata) args.insert(args.end(), {"-metadata", std::move(m)});
        args.push_back(out.string());
        ASSERT_EQ(testing::run("ffmpeg", args).status, 0) << out;
    };
    make(tagged, {"title=Night Harbour", "date=1998-05-01", "ARTIST=Ines Varga", "genre=Drama", "track=3/12"});
    make(bare, {});
    ASSERT_FALSE(read_tags(tagged));  // what this is about: TagLib sees nothing in it

    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), tools.string()).has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {films.string()}).has_value());
    const auto s = wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0 && s.probePending == 0; });
    ASSERT_EQ(s.probePending, 0u);

    const auto row = row_at(db, tagged);
    EXPECT_TRUE(row.probed);
    EXPECT_EQ(row.title, "Night Harbour");
    EXPECT_EQ(row.year, 1998);
    EXPECT_EQ(row.artist, "Ines Varga");
    EXPECT_EQ(row.genre, "Drama");
    EXPECT_EQ(row.track_no, 3u);
    EXPECT_FALSE(row.album);
    const auto untagged = row_at(db, bare);
    EXPECT_TRUE(untagged.probed);
    EXPECT_EQ(untagged.title, "Dawn Ferry (2003)");
    EXPECT_FALSE(untagged.year);
}

TEST(Indexer, AFileAddedToTheLibraryIsProbedWithoutAScan) {
    static TempDir dir;
    const std::string db = (dir.path() / "added.db").string();
    const fs::path tools = dir.path() / "tools", music = dir.path() / "music";
    install_ffmpeg(tools);
    fs::create_directories(music);
    dir.copy("mp3_320.mp3", "music/scanned.mp3");
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), tools.string()).has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());
    // The scanned file done, the loop sleeps until it is woken.
    ASSERT_EQ(wait_for(db, [](const api::IndexStatus& s) { return s.probePending == 0; }).probePending, 0u);

    fs::create_directories(dir.path() / "elsewhere");
    const fs::path added = dir.copy("opus.opus", "elsewhere/added.opus");
    auto id = body(fn::libraryAddFile{}, db, added.string(), "added", false, fs::file_size(added));
    ASSERT_TRUE(id.has_value()) << id.error().text();
    const auto s = wait_for(db, [](const api::IndexStatus& s) { return s.probePending == 0 && s.tagsPending == 0; });
    EXPECT_EQ(s.probePending, 0u);
    const auto row = row_at(db, added);
    EXPECT_TRUE(row.probed);
    EXPECT_TRUE(row.duration_secs);
    EXPECT_EQ(row.audio_codec, "opus");
}

TEST(Indexer, RefusedUpdatesDoNotSpinTheLoop) {
    static TempDir dir;
    const std::string db = (dir.path() / "refusing.db").string();
    const fs::path music = dir.path() / "music";
    fs::create_directories(music);
    fs::copy_file(testing::fixture("mp3_320.mp3"), music / "a.mp3");
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), std::nullopt).has_value());
    auto lib = library_of_indexer();
    ASSERT_TRUE(lib.has_value());
    auto refuse = [&](const char* sql) {
        ASSERT_TRUE((*lib)->with_connection([&](storage::Connection& c) { return c.execute_batch(sql); }).has_value());
    };
    // Only the indexer's own connection refuses updates of media rows.
    refuse("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON media BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());
    const uint64_t before = change_counter();
    std::this_thread::sleep_for(1s);
    // One pass per wake-up or back-off; a loop that selected the batch again at once would have
    // run its change hook thousands of times by now.
    EXPECT_LE(change_counter() - before, 3u);
    EXPECT_EQ(status_of(db).tagsPending, 1u);

    refuse("DROP TRIGGER refuse;");
    raise_wake(**lib);
    EXPECT_EQ(wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0; }).tagsPending, 0u);
}

// A save killed between its file write and its row update leaves the row behind the file: the
// next scan sees the file's new size and time, and the indexer reads its tags again.
TEST(Indexer, AFileChangedBehindItsRowGetsItsTagsReadAgain) {
    static TempDir dir;
    const std::string db = (dir.path() / "behind.db").string();
    const fs::path music = dir.path() / "music";
    fs::create_directories(music);
    const fs::path song = music / "song.mp3";
    fs::copy_file(testing::fixture("tagged.mp3"), song);
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), std::nullopt).has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());
    ASSERT_EQ(wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0; }).tagsPending, 0u);
    ASSERT_EQ(row_at(db, song).title, "Made by ffmpeg");

    TagFields changed;
    changed.title = "Written before the kill";
    changed.artist = "Someone";
    ASSERT_TRUE(write_tags(song, changed).has_value());  // and no row update
    auto totals = body(fn::indexerScan{}, {music.string()});
    ASSERT_TRUE(totals.has_value());
    EXPECT_EQ(totals->added + totals->missing + totals->restored, 0u);
    EXPECT_EQ(wait_for(db, [](const api::IndexStatus& s) { return s.tagsPending == 0; }).tagsPending, 0u);
    const auto row = row_at(db, song);
    EXPECT_EQ(row.title, "Written before the kill");
    EXPECT_EQ(row.artist, "Someone");
    EXPECT_EQ(row.size_bytes, fs::file_size(song));
}

// The tag phase stores its batch in one transaction: another connection sees none of a batch's
// updates or all of them. (A trigger of the indexer's connection makes each update slow, so that
// a reader would catch updates committed one by one.)
TEST(Indexer, ATagBatchIsStoredInOneTransaction) {
    static TempDir dir;
    const std::string db = (dir.path() / "batch.db").string();
    const fs::path music = dir.path() / "music";
    fs::create_directories(music);
    for (int i = 0; i < 70; ++i) std::ofstream(music / ("t" + std::to_string(i) + ".mp3")) << "no audio";
    ASSERT_TRUE(body(fn::indexerStart{}, db, (dir.path() / "data").string(), std::nullopt).has_value());
    auto lib = library_of_indexer();
    ASSERT_TRUE(lib.has_value());
    ASSERT_TRUE((*lib)->with_connection([](storage::Connection& c) {
        return c.execute_batch("CREATE TEMP TRIGGER slow AFTER UPDATE OF tags_read ON main.media BEGIN "
                               "SELECT count(*) FROM main.media a, main.media b, main.media c; END;");
    }).has_value());
    auto reader = storage::open_database(db);
    ASSERT_TRUE(reader.has_value());
    ASSERT_TRUE(body(fn::indexerScan{}, {music.string()}).has_value());

    std::set<int64_t> seen;
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (int64_t read = 0; read < 70 && std::chrono::steady_clock::now() < until;) {
        auto st = reader->prepare("SELECT count(*) FROM media WHERE tags_read = 1");
        ASSERT_TRUE(st.has_value());
        ASSERT_TRUE(st->step().value_or(false));
        read = st->integer(0).value_or(-1);
        seen.insert(read);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(seen.contains(70));
    for (int64_t n : seen) EXPECT_TRUE(n == 0 || n == 64 || n == 70) << n << " rows read";
}

}  // namespace
}  // namespace kestova::library
