// Real conversions through the queue with the shipped ffmpeg, read back with ffprobe: every
// category and operation, failures, an unwritable and a full folder, stops and removals half-way,
// the pacing of progress, and screenshot encoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

#include <sys/mount.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include "converter_test_support.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/converter/left_parts.hpp"
#include "kestova/converter/output_names.hpp"
#include "kestova/platform/disk.hpp"
#include "kestova/platform/made_files.hpp"
#include "kestova/converter/screenshot_encoding.hpp"

namespace kestova::converter {
namespace {

using namespace kestova::converter::testing;

class Conversions : public ::testing::Test {
protected:
    void SetUp() override {
        auto found = shipped_tools();
        if (!found) GTEST_SKIP() << "no shipped ffmpeg in this build";
        tools = *found;
        out = temp_folder("kv-conversions");
        ASSERT_FALSE(out.empty());
    }
    void TearDown() override {
        if (out.empty()) return;
        fs::remove(out.parent_path() / (out.filename().string() + "-paced-ffmpeg"));
        fs::remove_all(out);
    }

    api::ConvertOptions options(std::string quality = "high") const {
        api::ConvertOptions o;
        o.quality = std::move(quality);
        o.outDir = out.string();
        return o;
    }
    api::ConvertJob add_one(ConverterQueue& queue, const std::string& category, const std::string& action,
                            std::vector<std::string> paths, const api::ConvertOptions& o) {
        auto added = queue.add(category, action, paths, o);
        EXPECT_TRUE(added) << (added ? "" : added.error().message());
        return added && !added->empty() ? added->front() : api::ConvertJob{};
    }
    library::ProbeResult probe(const fs::path& file) const {
        auto r = library::probe_media_blocking(tools.ffprobe, file.string());
        EXPECT_TRUE(r) << file << ": " << (r ? "" : r.error().message());
        return r ? *r : library::ProbeResult{};
    }
    // The names in the output folder, hidden ones too.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
        return names;
    }

    // The shipped ffmpeg reading its first input at its own pace: a 30 s clip takes 30 s, so a
    // stop always finds it running.
    ConverterTools paced_tools() const {
        const fs::path script = out / ".." / (out.filename().string() + "-paced-ffmpeg");
        std::ofstream(script) << "#!/bin/sh\nexec " << tools.ffmpeg.string() << " -re \"$@\"\n";
        ::chmod(script.c_str(), 0755);
        return ConverterTools{fs::canonical(script), tools.ffprobe};
    }

    ConverterTools tools;
    fs::path out;
    EventLog log;
};

std::string s(const fs::path& p) { return p.string(); }

TEST_F(Conversions, EveryCategoryAndOperationWithTwoWorkers) {
    const auto& in = inputs();
    ConverterQueue queue(test_services(tools, log, 2));
    // A name that looks like a protocol list is read as that one file.
    const fs::path odd = out / "sources" / "concat:clip.mp4|part two.mp4";
    fs::create_directories(odd.parent_path());
    fs::copy_file(in.mov, odd);
    std::ofstream(out / "song.mp3") << "taken";

    struct Case {
        std::string category, action;
        std::vector<std::string> paths;
        std::function<void(api::ConvertOptions&)> change;
        std::function<void(const api::ConvertJob&, const library::ProbeResult&)> check;
    };
    auto near = [](std::optional<double> d, double want, double slack = 0.35) {
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, want, slack);
    };
    auto none = [](api::ConvertOptions&) {};
    const std::vector<Case> cases = {
        {"video", "mp4", {s(in.mkv)}, [](auto& o) { o.height = 480; },
         [&](auto&, const auto& p) {
             EXPECT_EQ(p.video_codec, "h264");
             EXPECT_EQ(p.audio_codec, "aac");
             EXPECT_EQ(p.height, 360u);  // never enlarged
             near(p.duration, 3);
         }},
        {"video", "mkv", {s(in.mp4)}, [](auto& o) { o.quality = "source"; },
         [&](auto&, const auto& p) { EXPECT_EQ(p.container, "matroska"); }},
        {"video", "webm", {s(in.mov)}, none,
         [&](auto&, const auto& p) {
             EXPECT_EQ(p.video_codec, "vp9");
             EXPECT_EQ(p.audio_codec, "opus");
         }},
        {"video", "avi", {s(in.mov)}, none,
         [&](auto&, const auto& p) {
             EXPECT_EQ(p.video_codec, "mpeg4");
             EXPECT_EQ(p.audio_codec, "mp3");
         }},
        {"video", "mov", {s(odd)}, none,
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "concat_clip.mp4_part two.mov");
             EXPECT_EQ(p.width, 320u);  // its own pictures, not a concatenation
             near(p.duration, 2);
         }},
        {"video", "3gp", {s(in.mp4)}, [](auto& o) { o.height = 240; o.quality = "medium"; },
         [&](auto&, const auto& p) {
             EXPECT_EQ(p.height, 240u);
             EXPECT_EQ(p.video_codec, "h264");
         }},
        {"video", "gif", {s(in.mov)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.video_codec, "gif"); }},
        {"video", "join", {s(in.joinA), s(in.joinB)}, none,
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "part one (fusion).mp4");
             EXPECT_NEAR(job.source.totalDuration, 4, 0.3);
             EXPECT_EQ(p.width, 320u);  // the second part is fitted into the first one's frame
             EXPECT_EQ(p.height, 240u);
             near(p.duration, 4);
         }},
        {"video", "cut", {s(in.mov)}, [](auto& o) { o.fromMs = 500; o.toMs = 1500; },
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "holiday (extrait).mov");
             near(p.duration, 1.0, 0.5);
         }},
        {"video", "crop", {s(in.mp4)}, [](auto& o) { o.crop = "1:1"; },
         [&](auto&, const auto& p) {
             EXPECT_EQ(p.width, 360u);
             EXPECT_EQ(p.height, 360u);
         }},
        {"video", "compress", {s(in.mp4)}, [](auto& o) { o.codec = "h264"; o.targetMb = 1; },
         [&](auto& job, const auto& p) {
             EXPECT_LT(*job.outputBytes, 1024u * 1024u);
             EXPECT_EQ(p.video_codec, "h264");
         }},
        {"video", "compress", {s(in.mov)}, [](auto& o) { o.codec = "av1"; o.quality = "small"; },
         [&](auto&, const auto& p) { EXPECT_EQ(p.video_codec, "av1"); }},
        {"video", "frames", {s(in.mp4)}, none,
         [&](auto& job, const auto&) {
             std::size_t n = 0;
             for (const auto& e : fs::directory_iterator(*job.output)) n += e.path().extension() == ".jpg";
             EXPECT_GE(n, 3u);
             EXPECT_LE(n, 4u);
             EXPECT_TRUE(fs::exists(fs::path(*job.output) / "0001.jpg"));
         }},
        {"audio", "mp3", {s(in.flac)}, none,
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "song (1).mp3");
             EXPECT_EQ(p.audio_codec, "mp3");
             near(p.duration, 3);
         }},
        {"audio", "m4a", {s(in.wav)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.audio_codec, "aac"); }},
        {"audio", "flac", {s(in.wav)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.audio_codec, "flac"); }},
        {"audio", "wav", {s(in.flac)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.audio_codec, "pcm_s16le"); }},
        {"audio", "ogg", {s(in.flac)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.audio_codec, "vorbis"); }},
        {"audio", "opus", {s(in.flac)}, [](auto& o) { o.kbps = 320; },
         [&](auto&, const auto& p) { EXPECT_EQ(p.audio_codec, "opus"); }},
        {"audio", "extract", {s(in.mp4)}, none,
         [&](auto&, const auto& p) {
             EXPECT_FALSE(p.has_video);
             EXPECT_EQ(p.audio_codec, "mp3");
         }},
        {"audio", "cut", {s(in.wav)}, [](auto& o) { o.fromMs = 500; o.toMs = 1500; },
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "voice (extrait).wav");
             near(p.duration, 1);
         }},
        {"audio", "join", {s(in.flac), s(in.wav)}, none, [&](auto&, const auto& p) { near(p.duration, 5); }},
        {"image", "jpg", {s(in.png)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.video_codec, "mjpeg"); }},
        {"image", "webp", {s(in.png)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.video_codec, "webp"); }},
        {"image", "ico", {s(in.png)}, none, [&](auto&, const auto& p) { EXPECT_LE(p.width.value_or(999), 256u); }},
        {"image", "bmp", {s(in.png)}, none, [&](auto&, const auto& p) { EXPECT_EQ(p.video_codec, "bmp"); }},
        {"image", "resize", {s(in.png)}, [](auto& o) { o.width = 400; },
         [&](auto& job, const auto& p) {
             EXPECT_EQ(fs::path(*job.output).filename(), "picture (400 px).png");
             EXPECT_EQ(p.width, 400u);
             EXPECT_EQ(p.height, 240u);
         }},
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        auto o = options();
        c.change(o);
        ids.push_back(add_one(queue, c.category, c.action, c.paths, o).id);
    }
    ASSERT_TRUE(queue.start(true));
    EXPECT_TRUE(queue.running());
    ASSERT_TRUE(eventually([&] { return !queue.running(); }, std::chrono::seconds(300)));

    const auto jobs = queue.jobs();
    ASSERT_EQ(jobs.size(), cases.size());
    std::set<std::string> converting_at_once;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& job = jobs[i];
        SCOPED_TRACE(cases[i].category + "/" + cases[i].action);
        EXPECT_EQ(job.id, ids[i]);
        ASSERT_EQ(job.state, "done") << job.error.value_or("");
        EXPECT_EQ(job.progress, 100);
        ASSERT_TRUE(job.output && job.outputBytes);
        if (cases[i].action != "frames") {
            EXPECT_EQ(fs::file_size(*job.output), *job.outputBytes);
            cases[i].check(job, probe(*job.output));
        } else {
            cases[i].check(job, {});
        }
        // Each job: taken once, ended once, the end last.
        const auto events = log.of(job.id);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front().job.state, "converting");
        EXPECT_EQ(events.back().job.state, "done");
    }
    // Two workers ran side by side at some moment.
    std::set<std::string> taken;
    int live = 0, most = 0;
    for (const auto& e : log.all()) {
        if (e.job.state == "converting" && taken.insert(e.job.id).second) ++live;
        if (e.job.state == "done") --live;
        most = std::max(most, live);
    }
    EXPECT_EQ(most, 2);
    // Nothing hidden is left behind.
    for (const auto& name : listing()) EXPECT_NE(name.front(), '.') << name;
}

TEST_F(Conversions, FailuresAreRecordedAndLeaveNothing) {
    const auto& in = inputs();
    ConverterQueue queue(test_services(tools, log, 1));
    const auto join = add_one(queue, "video", "join", {s(in.joinA), s(in.silent)}, options());
    const auto broken = add_one(queue, "video", "mp4", {s(in.notMedia)}, options());
    ASSERT_TRUE(queue.start(false));
    const auto j = log.wait_state(join.id, "failed");
    ASSERT_TRUE(j);
    EXPECT_EQ(j->error->rfind("Stream specifier ':a:0' in filtergraph description", 0), 0u) << *j->error;
    EXPECT_EQ(j->error->size(), 300u);  // cut to its first 300 characters
    const auto b = log.wait_state(broken.id, "failed");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->error->empty());
    EXPECT_LE(b->error->size(), 1200u);
    EXPECT_FALSE(b->output);
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    EXPECT_TRUE(listing().empty());
    // Done and failed jobs are not run again.
    ASSERT_TRUE(queue.start(false));
    EXPECT_FALSE(queue.running());
}

TEST_F(Conversions, AddChecksBeforeItProbes) {
    const auto& in = inputs();
    ConverterQueue queue(test_services(tools, log));
    auto error = [&](std::string c, std::string a, std::vector<std::string> paths, api::ConvertOptions o) {
        auto r = queue.add(c, a, paths, o);
        return r ? std::string("<added>") : r.error().message();
    };
    EXPECT_EQ(error("audio", "crop", {s(in.flac)}, options()), "unknown conversion");
    EXPECT_EQ(error("audio", "mp3", {}, options()), "no files");
    EXPECT_EQ(error("audio", "mp3", std::vector<std::string>(201, s(in.flac)), options()), "no files");
    EXPECT_EQ(error("audio", "mp3", {s(in.flac), s(out / "gone.wav")}, options()), "not a file: " + s(out / "gone.wav"));
    EXPECT_EQ(error("audio", "mp3", {s(in.root)}, options()), "not a file: " + s(in.root));
    EXPECT_EQ(error("audio", "mp3", {"song.flac"}, options()), "not a file: song.flac");
    auto bad = options();
    bad.fromMs = bad.toMs = 700;
    EXPECT_EQ(error("audio", "cut", {s(in.flac)}, bad), "invalid options");
    EXPECT_EQ(error("audio", "join", {s(in.flac)}, options()), "join needs two files");
    EXPECT_TRUE(queue.jobs().empty());

    // One job per path, in order, with the source facts of each.
    auto added = queue.add("audio", "mp3", {s(in.flac), s(in.wav)}, options());
    ASSERT_TRUE(added);
    ASSERT_EQ(added->size(), 2u);
    EXPECT_EQ((*added)[0].name, "song.flac");
    EXPECT_EQ((*added)[0].state, "waiting");
    EXPECT_NEAR((*added)[0].source.duration, 3, 0.05);
    EXPECT_EQ((*added)[0].source.sizeBytes, fs::file_size(in.flac));
    EXPECT_EQ((*added)[0].source.kbps,
              static_cast<uint32_t>((*added)[0].source.sizeBytes * 8 / (*added)[0].source.duration / 1000));
    EXPECT_EQ((*added)[1].inputs, std::vector<std::string>{s(in.wav)});
    // A join is one job: its first input's facts, the total of all.
    auto joined = queue.add("video", "join", {s(in.joinA), s(in.joinB)}, options());
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->size(), 1u);
    EXPECT_EQ(joined->front().source.width, 320u);
    EXPECT_NEAR(joined->front().source.duration, 2, 0.1);
    EXPECT_NEAR(joined->front().source.totalDuration, 4, 0.1);
    EXPECT_EQ(queue.jobs().size(), 3u);
    queue.clear();
    EXPECT_TRUE(queue.jobs().empty());
}

// Two jobs that reach for one name at once, and a file saved under the claimed name meanwhile:
// every result keeps its own name and nothing is replaced.
TEST_F(Conversions, JobsOfOneNameNeverOverwriteEachOtherNorAFileSavedMeanwhile) {
    for (const char* folder : {"a", "b", "c"}) {
        fs::create_directories(out / "src" / folder);
        fs::copy_file(inputs().wav, out / "src" / folder / "song.wav");
    }
    const fs::path dest = out / "dest";
    auto o = options();
    o.outDir = dest.string();
    ConverterQueue queue(test_services(tools, log, 2));
    const auto a = add_one(queue, "audio", "flac", {s(out / "src/a/song.wav")}, o);
    const auto b = add_one(queue, "audio", "flac", {s(out / "src/b/song.wav")}, o);
    ASSERT_TRUE(queue.start(true));
    const auto da = log.wait_state(a.id, "done");
    const auto db = log.wait_state(b.id, "done");
    ASSERT_TRUE(da && db);
    EXPECT_NE(*da->output, *db->output);
    EXPECT_EQ(probe(*da->output).audio_codec, "flac");
    EXPECT_EQ(probe(*db->output).audio_codec, "flac");
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));

    // A job at its own pace holds its name; a person who writes a file there meanwhile keeps it.
    EventLog slow_log;
    ConverterQueue slow_queue(test_services(paced_tools(), slow_log, 1));
    auto lo = o;
    lo.outDir = (out / "dest2").string();
    const auto slow = add_one(slow_queue, "audio", "wav", {s(inputs().flac)}, lo);
    ASSERT_TRUE(slow_queue.start(false));
    ASSERT_TRUE(slow_log.wait_for(slow.id, [](const auto& j) { return j.progress > 0; }));
    const fs::path claimed = out / "dest2" / "song.wav";
    ASSERT_EQ(fs::file_size(claimed), 0u);
    fs::remove(claimed);
    std::ofstream(claimed) << "mine";
    const auto done = slow_log.wait_state(slow.id, "done");
    ASSERT_TRUE(done);
    EXPECT_EQ(*done->output, s(out / "dest2" / "song (1).wav"));
    std::ifstream kept(claimed);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
}

// A "%" in a folder or file name is a character, not a counter.
TEST_F(Conversions, PercentSignsInPathsAreTakenLiterally) {
    const fs::path pictures = out / "Pictures %d";
    auto o = options();
    o.outDir = pictures.string();
    fs::create_directories(out / "in %d");
    fs::copy_file(inputs().mov, out / "in %d" / "100% fun.mov");
    fs::copy_file(inputs().png, out / "in %d" / "picture.png");
    ConverterQueue queue(test_services(tools, log, 2));
    const auto jpg = add_one(queue, "image", "jpg", {s(out / "in %d" / "picture.png")}, o);
    const auto png = add_one(queue, "image", "resize", {s(inputs().png)}, [&] { auto r = o; r.width = 400; return r; }());
    const auto frames = add_one(queue, "video", "frames", {s(out / "in %d" / "100% fun.mov")}, o);
    ASSERT_TRUE(queue.start(true));
    const auto j = log.wait_for(jpg.id, [](const auto& job) { return job.state == "done" || job.state == "failed"; });
    ASSERT_TRUE(j);
    ASSERT_EQ(j->state, "done") << j->error.value_or("");
    EXPECT_EQ(*j->output, s(pictures / "picture.jpg"));
    EXPECT_EQ(probe(*j->output).width, 1000u);  // the prober reads it where it is
    const auto r = log.wait_state(png.id, "done");
    ASSERT_TRUE(r);
    EXPECT_EQ(probe(*r->output).width, 400u);
    const auto f = log.wait_state(frames.id, "done");
    ASSERT_TRUE(f) << log.of(frames.id).back().job.error.value_or("");
    EXPECT_EQ(*f->output, s(pictures / "100% fun (images)"));
    EXPECT_TRUE(fs::exists(pictures / "100% fun (images)" / "0001.jpg"));
    EXPECT_FALSE(fs::exists(out / "Pictures 1"));
    EXPECT_FALSE(fs::exists(out / "in 1"));
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(pictures)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"picture.jpg", "picture (400 px).png", "100% fun (images)"}));
}

// Results get the permissions of a new file under the umask, not the temporary's private ones.
TEST_F(Conversions, ResultsTakeTheUmasksPermissions) {
    ConverterQueue queue(test_services(tools, log, 1));
    for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
        const mode_t before = ::umask(mask);
        auto o = options();
        o.outDir = (out / std::to_string(mask)).string();
        const auto file = add_one(queue, "audio", "mp3", {s(inputs().wav)}, o);
        const auto frames = add_one(queue, "video", "frames", {s(inputs().mov)}, o);
        ASSERT_TRUE(queue.start(false));
        const auto f = log.wait_state(file.id, "done");
        const auto d = log.wait_state(frames.id, "done");
        ::umask(before);
        ASSERT_TRUE(f && d);
        EXPECT_EQ(fs::status(*f->output).permissions(), static_cast<fs::perms>(0666 & ~mask)) << mask;
        EXPECT_EQ(fs::status(*d->output).permissions(), static_cast<fs::perms>(0777 & ~mask)) << mask;
        ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    }
}

// The app that gets killed below: two slow jobs on two workers, until the end.
TEST_F(Conversions, KilledAppRole) {
    const char* dest = std::getenv("KV_KILLED_APP_DEST");
    if (!dest) GTEST_SKIP() << "the other side of AKilledRunLeavesNoHalfResultAndTheNextStartCleansUp";
    fs::remove_all(out);
    out.clear();
    set_running_parts_folder(std::getenv("KV_KILLED_APP_NOTES"));
    ConverterQueue queue(test_services(ConverterTools{std::getenv("KV_KILLED_APP_FFMPEG"), tools.ffprobe}, log, 2));
    api::ConvertOptions o;
    o.quality = "high";
    o.outDir = dest;
    ASSERT_TRUE(queue.add("video", "frames", {s(inputs().longClip)}, o));
    ASSERT_TRUE(queue.add("video", "webm", {s(inputs().longClip)}, o));
    ASSERT_TRUE(queue.start(true));
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

// The app killed during a file conversion and a frame extraction: nothing stands half-made under
// a final name, and the next start removes the hidden parts and the empty claims, and nothing else.
TEST_F(Conversions, AKilledRunLeavesNoHalfResultAndTheNextStartCleansUp) {
    const fs::path notes = out / "notes";
    const fs::path dest = out / "dest";
    const auto paced = paced_tools();
    fs::create_directories(dest);
    std::ofstream(dest / ".c1-1.part.wav") << "not noted";
    std::ofstream(dest / "keep.wav") << "not the app's";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("KV_KILLED_APP_DEST", dest.c_str(), 1);
        ::setenv("KV_KILLED_APP_NOTES", notes.c_str(), 1);
        ::setenv("KV_KILLED_APP_FFMPEG", paced.ffmpeg.c_str(), 1);
        ::execl("/proc/self/exe", "converter-app", "--gtest_filter=Conversions.KilledAppRole", nullptr);
        ::_exit(127);
    }
    auto frames_written = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
            const auto name = it->path().filename().string();
            if (name.size() > 13 && name.compare(name.size() - 12, 12, ".part.frames") == 0 &&
                fs::exists(it->path() / "0002.jpg"))
                return true;
        }
        return false;
    };
    const bool started = eventually(frames_written);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(started);
    ASSERT_EQ(std::distance(fs::directory_iterator(notes), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::is_empty(dest / "long (images)"));
    EXPECT_EQ(fs::file_size(dest / "long.webm"), 0u);
    EXPECT_EQ(clean_left_parts(notes), 2u);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dest)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{".c1-1.part.wav", "keep.wav"}));
    EXPECT_TRUE(fs::is_empty(notes));
}

// A folder that refuses writes and one that fills: tests run as root and mount their own.
class MountedFolder : public Conversions {
protected:
    bool mount_tmpfs(unsigned long flags, const char* data) {
        target = out / "mounted";
        fs::create_directories(target);
        if (::mount("tmpfs", target.c_str(), "tmpfs", flags, data) != 0) return false;
        mounted = true;
        return true;
    }
    void TearDown() override {
        if (mounted) ::umount2(target.c_str(), MNT_DETACH);
        Conversions::TearDown();
    }
    fs::path target;
    bool mounted = false;
};

TEST_F(MountedFolder, AReadOnlyFolderFailsClearly) {
    if (!mount_tmpfs(MS_RDONLY, "size=1m")) GTEST_SKIP() << "no mount rights";
    ConverterQueue queue(test_services(tools, log, 1));
    auto o = options();
    o.outDir = target.string();
    const auto job = add_one(queue, "audio", "mp3", {s(inputs().flac)}, o);
    ASSERT_TRUE(queue.start(false));
    const auto failed = log.wait_state(job.id, "failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed->error, "the output folder cannot be written: Read-only file system");
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(MountedFolder, AFullDiskFailsAndLeavesNothing) {
    if (!mount_tmpfs(0, "size=64k")) GTEST_SKIP() << "no mount rights";
    ConverterQueue queue(test_services(tools, log, 1));
    auto o = options();
    o.outDir = target.string();
    const auto job = add_one(queue, "audio", "wav", {s(inputs().longClip)}, o);
    ASSERT_TRUE(queue.start(false));
    const auto failed = log.wait_state(job.id, "failed");
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->error->find("No space left on device"), std::string::npos) << *failed->error;
    EXPECT_TRUE(fs::is_empty(target));
}

// This FFmpeg exits 0 when the trailer of a flac could not be written: the job fails all the same,
// and so does a screenshot whose picture was cut short (its caller would delete the source).
TEST_F(MountedFolder, AFileCutShortByAFullDiskIsNoSuccess) {
    if (!mount_tmpfs(0, "size=600k")) GTEST_SKIP() << "no mount rights";
    const fs::path long_wav = out / "minute.wav";
    ASSERT_EQ(std::system((tools.ffmpeg.string() + " -v error -f lavfi -i sine=d=60 -ac 2 " + s(long_wav)).c_str()), 0);
    ConverterQueue queue(test_services(tools, log, 1));
    auto o = options();
    o.outDir = target.string();
    const auto job = add_one(queue, "audio", "flac", {s(long_wav)}, o);
    ASSERT_TRUE(queue.start(false));
    const auto failed = log.wait_state(job.id, "failed");
    ASSERT_TRUE(failed) << log.of(job.id).back().job.state;
    EXPECT_NE(failed->error->find("No space left on device"), std::string::npos) << *failed->error;
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    EXPECT_TRUE(fs::is_empty(target));

    for (const char* format : {"jpg", "webp"}) {
        // Nearly full: the picture starts but cannot end.
        std::ofstream(target / "filler") << std::string(600 * 1024 - 24 * 1024, 'x');
        const fs::path shot = target / (std::string("shot.") + format);
        EXPECT_EQ(encode_screenshot(tools.ffmpeg, s(inputs().png), s(shot), format).error().message(), "encode_failed")
            << format;
        fs::remove(target / "filler");
        EXPECT_TRUE(fs::is_empty(target)) << format;
    }
}

TEST_F(Conversions, AStopEndsTheRunningJobAndLeavesTheWaitingOnes) {
    const auto& in = inputs();
    ConverterQueue queue(test_services(paced_tools(), log, 1));
    const auto slow = add_one(queue, "video", "webm", {s(in.longClip)}, options());
    const auto quick = add_one(queue, "audio", "mp3", {s(in.wav)}, options());
    ASSERT_TRUE(queue.start(false));
    ASSERT_TRUE(log.wait_for(slow.id, [](const auto& j) { return j.progress > 0; }));
    // While it runs, the folder holds the hidden temporary file and the empty claim of its name.
    EXPECT_EQ(listing(), (std::set<std::string>{"." + slow.id + ".part.webm", "long.webm"}));
    EXPECT_EQ(fs::file_size(out / "long.webm"), 0u);
    queue.stop();
    const auto stopped = log.wait_state(slow.id, "stopped");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->progress, 0);
    ASSERT_TRUE(log.wait_state(quick.id, "stopped"));
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    EXPECT_TRUE(listing().empty());

    // A later start runs the stopped jobs again.
    queue.remove(slow.id);
    ASSERT_TRUE(queue.start(false));
    ASSERT_TRUE(log.wait_state(quick.id, "done"));
    EXPECT_EQ(listing(), std::set<std::string>{"voice.mp3"});
}

TEST_F(Conversions, RemovingARunningFramesJobEndsItWithoutTrace) {
    ConverterQueue queue(test_services(paced_tools(), log, 1));
    auto o = options();
    o.height = 720;
    const auto frames = add_one(queue, "video", "frames", {s(inputs().longClip)}, o);
    ASSERT_TRUE(queue.start(false));
    ASSERT_TRUE(log.wait_for(frames.id, [](const auto& j) { return j.progress > 0; }));
    EXPECT_EQ(listing(), (std::set<std::string>{"long (images)", "." + frames.id + ".part.frames"}));
    EXPECT_TRUE(fs::is_empty(out / "long (images)"));  // the frames go there only once complete
    queue.remove(frames.id);
    const auto removed_at = log.all().size();
    ASSERT_TRUE(eventually([&] { return !queue.running(); }));
    EXPECT_TRUE(listing().empty()) << *listing().begin();
    EXPECT_EQ(log.all().size(), removed_at);  // nothing more about it
    EXPECT_TRUE(queue.jobs().empty());
}

TEST_F(Conversions, ProgressComesAtMostOnceASecondAndTheEndAlways) {
    ConverterQueue queue(test_services(tools, log, 1));
    const auto job = add_one(queue, "video", "mp4", {s(inputs().longClip)}, options("small"));
    ASSERT_TRUE(queue.start(false));
    ASSERT_TRUE(log.wait_state(job.id, "done"));
    const auto events = log.of(job.id);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().job.state, "converting");
    EXPECT_EQ(events.back().job.progress, 100);
    double last = -1;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].job.state, "converting");
        EXPECT_GE(events[i].job.progress, last);
        last = events[i].job.progress;
        if (i >= 2) {
            EXPECT_GE(events[i].at - events[i - 1].at, std::chrono::milliseconds(900));
        }
    }
}

TEST_F(Conversions, ScreenshotsAreEncodedOrCleanlyRefused) {
    const auto& in = inputs();
    const fs::path jpg = out / "shot.jpg";
    ASSERT_TRUE(encode_screenshot(tools.ffmpeg, s(in.png), s(jpg), "jpg"));
    auto p = probe(jpg);
    EXPECT_EQ(p.video_codec, "mjpeg");
    EXPECT_EQ(p.width, 1000u);
    // An existing output is replaced.
    const fs::path webp = out / "shot.webp";
    std::ofstream(webp) << "old";
    ASSERT_TRUE(encode_screenshot(tools.ffmpeg, s(in.png), s(webp), "webp"));
    EXPECT_EQ(probe(webp).video_codec, "webp");
    EXPECT_EQ(listing(), (std::set<std::string>{"shot.jpg", "shot.webp"}));

    EXPECT_EQ(encode_screenshot(tools.ffmpeg, s(in.png), s(out / "x.png"), "png").error().message(),
              "format png not supported");
    EXPECT_EQ(encode_screenshot(tools.ffmpeg, s(in.notMedia), s(out / "x.jpg"), "jpg").error().message(),
              "encode_failed");
    EXPECT_EQ(listing(), (std::set<std::string>{"shot.jpg", "shot.webp"}));
}

TEST_F(Conversions, AScreenshotPastItsLimitIsKilledAndRemoved) {
    // A program that writes its partial output and then hangs.
    const fs::path fake = out / "ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\nfor last; do :; done\necho partial > \"${last#file:}\"\nsleep 60\n";
    ::chmod(fake.c_str(), 0755);
    const fs::path target = out / "shot.jpg";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(encode_screenshot(fake, s(inputs().png), s(target), "jpg", std::chrono::milliseconds(500)).error().message(),
              "encode_failed");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(listing(), (std::set<std::string>{"ffmpeg"}));
}

// A new picture gets the permissions of a new file under the umask, whatever its format.
TEST_F(Conversions, ScreenshotsTakeTheUmasksPermissions) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}}) {
        for (const char* format : {"jpg", "webp"}) {
            SCOPED_TRACE(std::to_string(mask) + " " + format);
            const fs::path target = out / (std::to_string(mask) + "." + format);
            const mode_t before = ::umask(mask);
            const auto encoded = encode_screenshot(tools.ffmpeg, s(inputs().png), s(target), format);
            ::umask(before);
            ASSERT_TRUE(encoded) << encoded.error().message();
            EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
        }
    }
}

// The app that gets killed below, while its FFmpeg writes the picture.
TEST_F(Conversions, ScreenshotKilledRole) {
    const char* target = std::getenv("KV_SHOT_TARGET");
    if (!target) GTEST_SKIP() << "the other side of AScreenshotCutOffByAKillLeavesNothingTheNextStartKeeps";
    platform::set_made_files_folder(std::getenv("KV_SHOT_NOTES"));
    (void)encode_screenshot(std::getenv("KV_SHOT_FFMPEG"), s(inputs().png), target, "jpg");
    ::_exit(3);
}

// The app killed for real while FFmpeg writes a picture: what it leaves is hidden, blocks no later
// capture of the same name, and the next start removes it; the person's files stay.
TEST_F(Conversions, AScreenshotCutOffByAKillLeavesNothingTheNextStartKeeps) {
    const fs::path notes = out / "notes";
    const fs::path pictures = out / "Pictures";
    fs::create_directories(pictures);
    std::ofstream(pictures / "holiday.jpg") << "a person's picture";
    const fs::path slow = out / "slow-ffmpeg";
    std::ofstream(slow) << "#!/bin/sh\nfor last; do :; done\necho partial > \"${last#file:}\"\nsleep 60\n";
    ::chmod(slow.c_str(), 0755);
    const fs::path target = pictures / "Capture 2025-03-07 14-05.jpg";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("KV_SHOT_TARGET", target.c_str(), 1);
        ::setenv("KV_SHOT_NOTES", notes.c_str(), 1);
        ::setenv("KV_SHOT_FFMPEG", slow.c_str(), 1);
        ::execl("/proc/self/exe", "converter-app", "--gtest_filter=Conversions.ScreenshotKilledRole", nullptr);
        ::_exit(127);
    }
    auto partial_written = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec)) {
            const auto name = it->path().filename().string();
            if (name.front() == '.' && name.ends_with(".part") && fs::file_size(it->path(), ec) > 0) return true;
        }
        return false;
    };
    const bool written = eventually(partial_written);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(written);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const auto again = encode_screenshot(tools.ffmpeg, s(inputs().png), s(target), "jpg");
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(probe(target).video_codec, "mjpeg");
    EXPECT_EQ(platform::clean_made_files(notes), 1u);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(pictures)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Capture 2025-03-07 14-05.jpg", "holiday.jpg"}));
    EXPECT_EQ(fs::file_size(pictures / "holiday.jpg"), 18u);
}

// ---- a file system without no-replace renames ----------------------------------------------------

// NFS homes and FUSE mounts refuse no-replace renames (EINVAL) and hard links (EPERM): a file and
// a folder of frames still reach their names, and a file saved meanwhile under a claimed name is kept.
TEST_F(Conversions, ResultsArePlacedWhereNoReplaceRenamesAndLinksAreRefused) {
    platform::simulate_file_system_without_no_replace(EINVAL, EPERM);
    struct Reset {
        ~Reset() { platform::simulate_file_system_without_no_replace(0, 0); }
    } reset;
    ConverterQueue queue(test_services(tools, log, 2));
    const auto file = add_one(queue, "audio", "mp3", {s(inputs().wav)}, options());
    const auto frames = add_one(queue, "video", "frames", {s(inputs().mov)}, options());
    ASSERT_TRUE(queue.start(true));
    ASSERT_TRUE(eventually([&] { return !queue.running(); }, std::chrono::seconds(120)));
    const auto jobs = queue.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) ASSERT_EQ(job.state, "done") << job.action << ": " << job.error.value_or("");
    EXPECT_EQ(probe(out / "voice.mp3").audio_codec, "mp3");
    EXPECT_TRUE(fs::exists(out / "holiday (images)" / "0001.jpg"));
    EXPECT_EQ(listing(), (std::set<std::string>{"voice.mp3", "holiday (images)"}));
}

// ---- the notes of running parts, and the start after a kill --------------------------------------

// One job run on this thread, as a worker runs it.
ConversionResult run_one(const fs::path& ffmpeg, const std::string& id, const std::string& category,
                         const std::string& action, const fs::path& input, const fs::path& dest) {
    ConversionRun run;
    run.job.id = id;
    run.job.category = category;
    run.job.action = action;
    run.job.source.duration = 2;
    run.inputs = {input};
    run.options.quality = "high";
    run.options.outDir = dest.string();
    run.ffmpeg = ffmpeg;
    run.encoder = "libx264";
    StopSignal stop;
    return run_conversion_job(run, stop, [](double) {});
}

// The app killed at one step of a run (the other side of AKillAtAnyStepLeavesWhatTheNextStartCanTell).
TEST_F(Conversions, KilledAtAStepRole) {
    const char* step = std::getenv("KV_KILL_AT_STEP");
    if (!step) GTEST_SKIP() << "the other side of AKillAtAnyStepLeavesWhatTheNextStartCanTell";
    set_running_parts_folder(std::getenv("KV_KILL_NOTES"));
    const std::string wanted = step;
    set_conversion_step_hook([wanted](std::string_view reached) {
        if (reached == wanted) ::kill(::getpid(), SIGKILL);
    });
    // "linked": a file system without no-replace renames (NFS), killed between the result's hard
    // link and the removal of the part's own name.
    if (wanted == "linked") platform::simulate_file_system_without_no_replace(EINVAL, 0);
    platform::set_made_files_step_hook([wanted](std::string_view reached) {
        if (reached == wanted) ::kill(::getpid(), SIGKILL);
    });
    const bool frames = std::string(std::getenv("KV_KILL_FRAMES")) == "1";
    run_one(tools.ffmpeg, "c7-1", frames ? "video" : "audio", frames ? "frames" : "mp3",
            frames ? inputs().mov : inputs().wav, std::getenv("KV_KILL_DEST"));
    ::_exit(3);  // the step was never reached
}

// A real SIGKILL once the part and the claim exist but before the note says the part's identity,
// once the part is complete but before it reached its name, and once a hard link put the result
// at its name but before the part's own name went: the next start removes the first run's part
// and claim, places the second one's result and removes the third one's hidden second name; the
// person's own files, an empty one among them, stay. The claim is told by what the run noted,
// also where the file system shows fixed permission bits (FAT, exFAT, NTFS through FUSE, SMB:
// 0644 and 0755 for everything, as the test sets them after the kill).
TEST_F(Conversions, AKillAtAnyStepLeavesWhatTheNextStartCanTell) {
    struct Case {
        const char* step;
        bool frames;
        bool fixed_modes;
        std::set<std::string> killed;  // what the kill left in the folder, besides the person's files
        std::set<std::string> after;   // what the next start leaves
    } cases[] = {
        {"claimed", false, false, {".c7-1.part.mp3", "voice.mp3"}, {}},
        {"claimed", true, false, {".c7-1.part.frames", "holiday (images)"}, {}},
        {"claimed", false, true, {".c7-1.part.mp3", "voice.mp3"}, {}},
        {"claimed", true, true, {".c7-1.part.frames", "holiday (images)"}, {}},
        {"complete", false, false, {".c7-1.part.mp3", "voice.mp3"}, {"voice.mp3"}},
        {"complete", true, false, {".c7-1.part.frames", "holiday (images)"}, {"holiday (images)"}},
        {"complete", false, true, {".c7-1.part.mp3", "voice.mp3"}, {"voice.mp3"}},
        {"linked", false, false, {".c7-1.part.mp3", "voice.mp3"}, {"voice.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.frames ? " frames" : " file") + (c.fixed_modes ? " fixed modes" : ""));
        const fs::path notes = out / "notes";
        const fs::path dest = out / "dest";
        fs::remove_all(notes);
        fs::remove_all(dest);
        fs::create_directories(dest);
        std::ofstream(dest / "keep.txt") << "not the app's";
        std::ofstream(dest / "empty.mp3");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("KV_KILL_AT_STEP", c.step, 1);
            ::setenv("KV_KILL_FRAMES", c.frames ? "1" : "0", 1);
            ::setenv("KV_KILL_NOTES", notes.c_str(), 1);
            ::setenv("KV_KILL_DEST", dest.c_str(), 1);
            ::execl("/proc/self/exe", "converter-app", "--gtest_filter=Conversions.KilledAtAStepRole", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        auto left = [&] {
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(dest)) names.insert(e.path().filename().string());
            names.erase("keep.txt");
            names.erase("empty.mp3");
            return names;
        };
        EXPECT_EQ(left(), c.killed);
        if (c.fixed_modes) {
            for (const auto& e : fs::directory_iterator(dest))
                fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
        }
        EXPECT_EQ(clean_left_parts(notes), 1u);
        EXPECT_EQ(left(), c.after);
        EXPECT_TRUE(fs::is_empty(notes));
        EXPECT_EQ(fs::file_size(dest / "keep.txt"), 13u);
        EXPECT_TRUE(fs::exists(dest / "empty.mp3"));
        if (c.after.empty()) continue;
        if (c.frames) {
            EXPECT_TRUE(fs::exists(dest / "holiday (images)" / "0001.jpg"));
            EXPECT_EQ(fs::status(dest / "holiday (images)").permissions(), static_cast<fs::perms>(new_entry_mode(true)));
        } else {
            EXPECT_EQ(probe(dest / "voice.mp3").audio_codec, "mp3");
            EXPECT_EQ(fs::hard_link_count(dest / "voice.mp3"), 1u);
            if (!c.fixed_modes) {
                EXPECT_EQ(fs::status(dest / "voice.mp3").permissions(), static_cast<fs::perms>(new_entry_mode(false)));
            }
        }
    }
}

// Where the file system shows every file as 0644 and every folder as 0755 (the test sets the
// claim so as soon as it exists), a result still reaches the name claimed for it, and a failed
// job still gives its claim up: nothing empty is left and nothing gets " (1)".
TEST_F(Conversions, ClaimsAreTheRunsOwnWhereTheFileSystemShowsFixedPermissions) {
    struct Case {
        const char* name;
        const char* category;
        const char* action;
        fs::path input;
        bool done;
        std::set<std::string> left;
    } cases[] = {
        {"file", "audio", "mp3", inputs().wav, true, {"voice.mp3"}},
        {"frames", "video", "frames", inputs().mov, true, {"holiday (images)"}},
        {"failed", "audio", "mp3", inputs().notMedia, false, {}},
    };
    struct Reset {
        ~Reset() { set_conversion_step_hook({}); }
    } reset;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dest = out / c.name;
        fs::create_directories(dest);
        set_conversion_step_hook([&](std::string_view step) {
            if (step != "claimed") return;
            for (const auto& e : fs::directory_iterator(dest)) {
                if (e.path().filename().string().front() == '.') continue;  // the hidden part
                fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
            }
        });
        const auto result = run_one(tools.ffmpeg, "c9-1", c.category, c.action, c.input, dest);
        EXPECT_EQ(result.has_value(), c.done) << (result ? "" : result.error().message);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dest)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, c.left);
        if (c.done) {
            EXPECT_EQ(result->path.filename(), *c.left.begin());
        }
    }
}

// The device and inode of what stands at `p` (a link itself, not what it points to).
std::pair<uint64_t, uint64_t> identity_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

// The parts of a running job in `folder`: its part and the claim of `claim_name` (no identities).
RunningParts running_parts(const fs::path& folder, std::string part, const std::string& claim_name) {
    RunningParts parts;
    parts.stage = RunningParts::Stage::running;
    parts.folder = folder;
    parts.part = std::move(part);
    parts.claim.path = folder / claim_name;
    parts.claim.name = claim_name;
    return parts;
}

// Runs `note` in a child process whose notes folder is `notes` and that ends without forgetting
// what it noted, as a killed app leaves its notes; whether the child ended well.
bool noted_by_an_ended_process(const fs::path& notes, const std::function<void()>& note) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        set_running_parts_folder(notes);
        note();
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Notes written by an earlier process (a child that ends without forgetting them) that name what
// no run made: the start removes nothing of the person's.
TEST_F(Conversions, TheStartTrustsNoNoteBeyondWhatItsRunMade) {
    const fs::path notes = out / "notes";
    const fs::path docs = out / "docs";
    // A folder of documents under a part's name, a person's empty file under a claim's name (the
    // identity of the claim that stood there noted), documents elsewhere named in a note, a folder
    // named like a part elsewhere.
    fs::create_directories(docs / ".c3-1.part.frames");
    for (const char* name : {"a.txt", "b.txt", "0001.txt"}) std::ofstream(docs / ".c3-1.part.frames" / name) << name;
    std::ofstream(docs / "empty.mp3");
    std::ofstream(docs / "letter.odt") << "letter";
    const fs::path away = out / "away";
    fs::create_directories(away / ".c3-2.part.frames");
    std::ofstream(away / ".c3-2.part.frames" / "thesis.odt") << "thesis";
    ASSERT_TRUE(noted_by_an_ended_process(notes, [&] {
        RunningParts frames = running_parts(docs, ".c3-1.part.frames", "letter.odt");
        std::tie(frames.part_device, frames.part_inode) = identity_of(docs / ".c3-1.part.frames");
        frames.claim.folder = true;
        note_running_parts("c3-1", frames);
        RunningParts empty = running_parts(docs, ".c3-3.part.mp3", "empty.mp3");
        // The claim the run made there went (its identity noted), and the person saved an empty
        // file of that name since: another file.
        std::ofstream(docs / "claimed.mp3");
        std::tie(empty.claim.device, empty.claim.inode) = identity_of(docs / "claimed.mp3");
        note_running_parts("c3-3", empty);
        RunningParts outside = running_parts(docs, "../away/.c3-2.part.frames", "x");  // reaching out of its folder
        outside.claim.path = docs / "../letter.odt";
        note_running_parts("c3-2", outside);
    }));
    ASSERT_EQ(std::distance(fs::directory_iterator(notes), fs::directory_iterator()), 3);
    // A note of 3 GiB (sparse), and a note that is a link to a person's file named like a note.
    {
        std::ofstream(notes / "c3-4");
        fs::resize_file(notes / "c3-4", 3ull << 30);
        std::ofstream(docs / "c3-5") << "a person's file";
        fs::create_symlink(docs / "c3-5", notes / "c3-5");
    }
    auto peak_kib = [] {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peak_kib();
    EXPECT_EQ(clean_left_parts(notes), 5u);
    EXPECT_LT(peak_kib() - before, 256 * 1024);  // the big note is never read whole
    EXPECT_TRUE(fs::is_empty(notes));
    for (const char* name : {"a.txt", "b.txt", "0001.txt"}) EXPECT_TRUE(fs::exists(docs / ".c3-1.part.frames" / name)) << name;
    EXPECT_TRUE(fs::exists(docs / "empty.mp3"));
    EXPECT_EQ(fs::file_size(docs / "letter.odt"), 6u);
    EXPECT_EQ(fs::file_size(away / ".c3-2.part.frames" / "thesis.odt"), 6u);
    EXPECT_EQ(fs::file_size(docs / "c3-5"), 15u);

    // The notes folder itself a link to a folder of the person's with files named like notes.
    const fs::path linked = out / "linked-notes";
    fs::create_symlink(docs, linked);
    std::ofstream(docs / "c3-6") << "kept";
    EXPECT_EQ(clean_left_parts(linked), 0u);
    EXPECT_EQ(set_running_parts_folder(linked), 0u);
    EXPECT_EQ(fs::file_size(docs / "c3-6"), 4u);
    EXPECT_EQ(fs::file_size(docs / "c3-5"), 15u);
}

// A backup of the app's data made after a kill (`cp -al`, rsnapshot: each note has a second name)
// changes nothing: the next start still reads the notes and removes the run's part and claim.
TEST_F(Conversions, NotesThatABackupHardLinkedStillCleanUp) {
    const fs::path notes = out / "notes";
    const fs::path dest = out / "dest";
    fs::create_directories(dest);
    ASSERT_TRUE(noted_by_an_ended_process(notes, [&] {
        RunningParts parts = running_parts(dest, ".c4-1.part.mp3", "song.mp3");
        std::ofstream(dest / parts.part) << "half a song";
        std::ofstream(parts.claim.path);
        std::tie(parts.part_device, parts.part_inode) = identity_of(dest / parts.part);
        std::tie(parts.claim.device, parts.claim.inode) = identity_of(parts.claim.path);
        note_running_parts("c4-1", parts);
    }));
    const fs::path backup = out / "backup";
    fs::create_directories(backup);
    ASSERT_EQ(::link((notes / "c4-1").c_str(), (backup / "c4-1").c_str()), 0);

    EXPECT_EQ(clean_left_parts(notes), 1u);
    EXPECT_TRUE(fs::is_empty(notes));
    EXPECT_TRUE(fs::is_empty(dest));
    EXPECT_TRUE(fs::exists(backup / "c4-1"));  // the backup's own name stays
}

// A second start in one process (indexerStart again) leaves the running job's part alone.
TEST_F(Conversions, ASecondStartInOneProcessLeavesTheRunningJobsAlone) {
    const fs::path notes = out / "notes";
    set_running_parts_folder(notes);
    ConverterQueue queue(test_services(paced_tools(), log, 1));
    auto o = options();
    const auto slow = add_one(queue, "audio", "wav", {s(inputs().flac)}, o);
    ASSERT_TRUE(queue.start(false));
    ASSERT_TRUE(log.wait_for(slow.id, [](const auto& j) { return j.progress > 0; }));
    ASSERT_TRUE(fs::exists(notes / slow.id));
    EXPECT_EQ(set_running_parts_folder(notes), 0u);
    EXPECT_TRUE(fs::exists(out / ("." + slow.id + ".part.wav")));
    const auto done = log.wait_for(slow.id, [](const auto& j) { return j.state == "done" || j.state == "failed"; });
    ASSERT_TRUE(done);
    EXPECT_EQ(done->state, "done") << done->error.value_or("");
    EXPECT_TRUE(fs::is_empty(notes));
}

// captureEncode never writes through a link: not one planted at its partial file, not one given
// as the output; a relative output is refused; "%" in the folder is a character.
TEST_F(Conversions, ScreenshotsNeverWriteThroughALinkNorIntoTheWorkingFolder) {
    const fs::path victim = out / "victim.txt";
    std::ofstream(victim) << "precious";
    const fs::path pictures = out / "Pictures %d";
    fs::create_directories(pictures);
    const fs::path source = pictures / "Capture.jpg.source.png";
    fs::copy_file(inputs().png, source);

    // A link where an earlier partial file would have stood is neither followed nor in the way.
    fs::create_symlink(victim, pictures / "a.jpg.part");
    ASSERT_TRUE(encode_screenshot(tools.ffmpeg, s(source), s(pictures / "a.jpg"), "jpg"));
    EXPECT_TRUE(fs::is_symlink(pictures / "a.jpg.part"));
    fs::create_symlink(victim, pictures / "b.jpg");
    EXPECT_EQ(encode_screenshot(tools.ffmpeg, s(source), s(pictures / "b.jpg"), "jpg").error().message(), "File exists");
    EXPECT_TRUE(fs::is_symlink(pictures / "b.jpg"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(pictures)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Capture.jpg.source.png", "a.jpg", "a.jpg.part", "b.jpg"}));
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");

    const fs::path cwd = fs::current_path();
    fs::current_path(out);
    const auto relative = encode_screenshot(tools.ffmpeg, s(source), "relative.jpg", "jpg");
    fs::current_path(cwd);
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().message(), "the output path is not absolute: relative.jpg");
    EXPECT_FALSE(fs::exists(out / "relative.jpg"));

    ASSERT_TRUE(encode_screenshot(tools.ffmpeg, s(source), s(pictures / "Capture.jpg"), "jpg"));
    EXPECT_EQ(probe(pictures / "Capture.jpg").video_codec, "mjpeg");
    EXPECT_FALSE(fs::exists(out / "Pictures 1"));
}

}  // namespace
}  // namespace kestova::converter
