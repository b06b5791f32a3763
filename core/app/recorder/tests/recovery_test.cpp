// Recording folders that an earlier run left, planted in real folders and recovered with the
// shipped ffmpeg: links and FIFOs where the recorder's files belong, a person's folders of the
// same name form, probers that cannot run, a child killed by SIGKILL while it places the file,
// a folder of garbage, and final moves on file systems without no-replace renames.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/components.hpp"
#include "kestova/platform/disk.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/recorder/recorder.hpp"

namespace kestova::recorder {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef KV_TEST_SHIPPED_TOOLS_DIR
        const auto found = download::ffmpeg_executable({"/nonexistent", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)});
        if (found) ffmpeg = *found;
#endif
        if (ffmpeg.empty()) GTEST_SKIP() << "no shipped ffmpeg";
        ffprobe = ffmpeg.parent_path() / "ffprobe";
        std::string tmpl = (fs::temp_directory_path() / "kv-recovery-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        root = tmpl;
        videos = root / "videos";
        outside = root / "outside";
        fs::create_directories(videos);
        fs::create_directories(outside);
        one = root / "one.mkv";
        ASSERT_TRUE(run(ffmpeg, {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=duration=1:rate=30:size=320x240", "-c:v", "libx264", "-preset", "veryfast", "-g",
                                 "30", "-f", "matroska", one.string()}));
        joiner = ffmpeg;
        RecorderServices s;
        s.ffmpeg = [this] { return std::optional<fs::path>(joiner); };
        s.encoder = [](const fs::path&) { return std::string("libx264"); };
        s.runtime = []() -> Status { return {}; };
        s.find_window = [](const std::string&) { return std::optional<uint32_t>(); };
        s.register_file = [this](const fs::path& p) { registered.push_back(p); };
        recorder = std::make_unique<Recorder>(std::move(s));
    }
    void TearDown() override {
        platform::simulate_file_system_without_no_replace(0, 0);
        recorder.reset();
        if (!root.empty()) fs::remove_all(root);
    }
    static bool run(const fs::path& program, std::vector<std::string> arguments) {
        auto done = platform::run_to_completion({program, std::move(arguments), platform::Stdio::null, platform::Stdio::pipe,
                                                 platform::Stdio::null, false},
                                                1 << 16, platform::Deadline::after(60s), 5s);
        return done && done->status.success();
    }
    double seconds_of(const fs::path& file) const {
        auto done = platform::run_to_completion({ffprobe, {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()},
                                                 platform::Stdio::null, platform::Stdio::pipe, platform::Stdio::null, false},
                                                1 << 16, platform::Deadline::after(60s), 5s);
        return done ? std::atof(done->outputs.stdout_bytes.c_str()) : -1;
    }
    // A recording folder as the recorder leaves it, with its plan and `segments` copies of `one`.
    fs::path plant(uint64_t ms, int segments, const std::string& plan = "mkv 30\n") const {
        const fs::path folder = videos / (".kestova-rec-" + std::to_string(ms) + "-aB3xYz");
        fs::create_directory(folder);
        write_all(folder / kPlanFileName, plan);
        for (int i = 0; i < segments; ++i) fs::copy_file(one, folder / segment_name(static_cast<std::size_t>(i)));
        return folder;
    }
    std::vector<api::RecoveredRecording> recover(const std::vector<fs::path>& told = {}) {
        auto found = recorder->recover(videos, "clip", told);
        EXPECT_TRUE(found) << (found ? "" : found.error().message());
        return found ? *found : std::vector<api::RecoveredRecording>{};
    }
    // A tools folder whose ffmpeg is the shipped one and whose prober is `prober` (none: missing).
    fs::path tools_with_prober(const std::string& name, const std::optional<std::string>& prober) const {
        const fs::path dir = root / name;
        fs::create_directories(dir);
        fs::create_symlink(ffmpeg, dir / "ffmpeg");
        if (prober) {
            write_all(dir / "ffprobe", *prober);
            fs::permissions(dir / "ffprobe", fs::perms::owner_all);
        }
        return dir / "ffmpeg";
    }

    fs::path ffmpeg, ffprobe, joiner, root, videos, outside, one;
    std::vector<fs::path> registered;
    std::unique_ptr<Recorder> recorder;
};

// Links planted at the names of the join list, of the joined file and of segments: the join
// writes only into a folder of its own, and reads only the recorder's own segments.
TEST_F(Recovery, LinksAreNeitherWrittenThroughNorRead) {
    const fs::path folder = plant(1766000000000, 2);
    const std::string notes(3700, 'n'), other = "a list of the person's";
    write_all(outside / "notes.txt", notes);
    write_all(outside / "other.txt", other);
    fs::create_symlink(outside / "notes.txt", folder / "list.txt");
    fs::create_hard_link(outside / "other.txt", folder / "final.part.mkv");
    fs::copy_file(one, outside / "linked.mkv");
    fs::create_symlink(outside / "linked.mkv", folder / "part-002.mkv");
    fs::copy_file(one, outside / "hard.mkv");
    fs::create_hard_link(outside / "hard.mkv", folder / "part-003.mkv");
    const auto linked_size = fs::file_size(one);

    const auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    EXPECT_EQ(found[0].recording->path, (videos / "clip.mkv").string());
    EXPECT_NEAR(seconds_of(videos / "clip.mkv"), 2.0, 0.2);  // the folder's own two segments only
    EXPECT_EQ(read_all(outside / "notes.txt"), notes);
    EXPECT_EQ(read_all(outside / "other.txt"), other);
    EXPECT_EQ(fs::file_size(outside / "linked.mkv"), linked_size);
    EXPECT_EQ(fs::file_size(outside / "hard.mkv"), linked_size);
    // What the recorder did not make stays where it was found.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"final.part.mkv", "list.txt", "part-002.mkv", "part-003.mkv"}));
    EXPECT_EQ(registered, std::vector<fs::path>{videos / "clip.mkv"});
    EXPECT_TRUE(recover().empty());  // no plan any more: no recording folder
}

// A plan file that is a FIFO, a link (to a device, to a plan elsewhere), a second name of a file
// or far too long is no plan: the folder is not the recorder's, nothing waits on it and nothing
// is read without bound.
TEST_F(Recovery, APlanFileThatIsNoFileHoldsNothing) {
    std::vector<fs::path> folders;
    for (uint64_t i = 0; i < 5; ++i) folders.push_back(plant(1766000000100 + i, 1));
    const fs::path fifo = folders[0] / kPlanFileName;
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::remove(folders[1] / kPlanFileName);
    fs::create_symlink("/dev/zero", folders[1] / kPlanFileName);
    write_all(outside / "plan.txt", "mkv 30\n");
    fs::remove(folders[2] / kPlanFileName);
    fs::create_symlink(outside / "plan.txt", folders[2] / kPlanFileName);
    fs::remove(folders[3] / kPlanFileName);
    fs::create_hard_link(outside / "plan.txt", folders[3] / kPlanFileName);
    write_all(folders[4] / kPlanFileName, "mkv 30\n" + std::string(1 << 20, ' '));

    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call == 0 ? "the first call" : "a later call");
        auto answered = std::make_shared<std::promise<std::vector<api::RecoveredRecording>>>();
        auto answer = answered->get_future();
        std::thread([this, answered] { answered->set_value(recover()); }).detach();
        if (answer.wait_for(30s) != std::future_status::ready) {
            // Let a reader that waits on the FIFO go before failing.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            FAIL() << "the recovery waits on the plan file";
        }
        EXPECT_TRUE(answer.get().empty());
    }
    for (const auto& f : folders) EXPECT_TRUE(fs::exists(f / segment_name(0))) << f;
}

// Folders of the person's whose names look like the recorder's are never touched; in a folder the
// recorder made, only its own files go.
TEST_F(Recovery, APersonsFoldersAreLeftAlone) {
    const fs::path holiday = videos / ".kestova-rec-2024 holiday", unplanned = videos / ".kestova-rec-1766000000200-abcDEF";
    for (const auto& f : {holiday, unplanned}) {
        fs::create_directory(f);
        for (const char* photo : {"beach.jpg", "hill.jpg", "sea.jpg"}) write_all(f / photo, std::string(2048, 'p'));
        write_all(f / "part-000.mkv", std::string(4096, 'x'));
    }
    const fs::path ours = plant(1766000000300, 0);
    write_all(ours / "part-000.mkv", std::string(4096, 'x'));
    write_all(ours / "photo.jpg", "the person's");
    fs::create_directory(ours / "album");

    auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, ours.string());
    EXPECT_EQ(found[0].outcome, "lost");
    EXPECT_TRUE(recover({holiday, unplanned, ours}).empty());
    for (const auto& f : {holiday, unplanned})
        EXPECT_EQ(names_in(f), (std::set<std::string>{"beach.jpg", "hill.jpg", "part-000.mkv", "sea.jpg"})) << f;
    EXPECT_EQ(names_in(ours), (std::set<std::string>{"album", "photo.jpg"}));
    EXPECT_TRUE(recover({ours}).empty());
    EXPECT_TRUE(fs::exists(ours / "photo.jpg"));
}

// A prober that is missing, cannot start its program or is killed says nothing about the
// segments: the folder is "failed" and keeps them, even once the user has been told it was lost.
TEST_F(Recovery, AProberThatCannotRunLeavesTheSegments) {
    const fs::path folder = plant(1766000000400, 2);
    struct Case {
        const char* name;
        std::optional<std::string> prober;
    } cases[] = {{"missing", std::nullopt},
                 {"exit 127", "#!/bin/sh\necho 'ffprobe: not found' >&2\nexit 127\n"},
                 {"killed", "#!/bin/sh\nkill -9 $$\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        joiner = tools_with_prober(std::string("tools-") + std::to_string(&c - cases), c.prober);
        for (int call = 0; call < 2; ++call) {
            const auto found = recover({folder});
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].outcome, "failed");
            EXPECT_NE(found[0].error.value_or("").find("could not be examined"), std::string::npos) << found[0].error.value_or("");
        }
        EXPECT_TRUE(fs::exists(folder / segment_name(0)) && fs::exists(folder / segment_name(1)));
    }
    joiner = ffmpeg;
    const auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    EXPECT_NEAR(found[0].recording->duration, 2.0, 0.2);
}

// A child that finishes a folder is killed by SIGKILL once the join is whole, and once the file is
// in place: the next call saves that recording once, never a second copy.
TEST_F(Recovery, AKillWhileTheFileIsPlacedSavesItOnce) {
    for (const char* point : {"joined", "placed"}) {
        SCOPED_TRACE(point);
        const fs::path folder = plant(1766000000500, 2);
        auto child = platform::run_to_completion({KV_FINISH_CHILD, {folder.string(), ffmpeg.string(), "clip", point},
                                                  platform::Stdio::null, platform::Stdio::null, platform::Stdio::null, false},
                                                 0, platform::Deadline::after(120s), 5s);
        ASSERT_TRUE(child);
        ASSERT_EQ(child->status.signal, SIGKILL) << child->status.describe();
        const auto found = recover();
        if (std::string(point) == "joined") {
            ASSERT_EQ(found.size(), 1u);
            ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
            EXPECT_EQ(found[0].recording->path, (videos / "clip.mkv").string());
        } else {
            EXPECT_TRUE(found.empty());
        }
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(names_in(videos), std::set<std::string>{"clip.mkv"});
        EXPECT_NEAR(seconds_of(videos / "clip.mkv"), 2.0, 0.2);
        EXPECT_TRUE(recover().empty());
        fs::remove(videos / "clip.mkv");
    }
}

// A move by hard link cut off before its unlink (a file system without no-replace renames): the
// joined file has its final name and its name in the folder; only the folder's name goes.
TEST_F(Recovery, AMoveCutBetweenItsLinkAndItsUnlinkLeavesOneRecording) {
    const fs::path folder = plant(1766000000550, 2);
    fs::create_directory(folder / "joining-Q1w2E3");
    write_all(folder / kJoinedMark, "joining-Q1w2E3\n");
    fs::copy_file(one, videos / "clip.mkv");
    fs::create_hard_link(videos / "clip.mkv", folder / "joining-Q1w2E3" / "final.part.mkv");
    EXPECT_TRUE(recover().empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(names_in(videos), std::set<std::string>{"clip.mkv"});
    EXPECT_EQ(fs::hard_link_count(videos / "clip.mkv"), 1u);
    EXPECT_EQ(read_all(videos / "clip.mkv"), read_all(one));
}

// Thousands of garbage segments are not probed one by one: the folder is answered at once and kept.
TEST_F(Recovery, AFolderOfGarbageIsAnsweredAtOnce) {
    const fs::path folder = plant(1766000000600, 0);
    const std::string garbage(4096, 'x');
    for (std::size_t i = 0; i < 2000; ++i) write_all(folder / segment_name(i), garbage);
    const auto began = std::chrono::steady_clock::now();
    const auto found = recover();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].outcome, "failed");
    EXPECT_TRUE(fs::exists(folder / segment_name(1999)));
}

// The stop's final move where the file system refuses no-replace renames (NFS, FUSE): the hard
// link, or an exclusive claim where links are refused too. A move that fails outright keeps the
// joined file in the folder, and the next start places it without joining again.
TEST_F(Recovery, TheFinalMoveOnFileSystemsWithoutNoReplaceRenames) {
    struct Case {
        const char* name;
        int rename_errno, link_errno;
        bool placed;
    } cases[] = {{"NFS", EINVAL, 0, true}, {"FUSE without links", ENOTSUP, EPERM, true}, {"a failing move", EINVAL, EIO, false}};
    const mode_t mask = ::umask(022);
    uint64_t ms = 1766000000700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveRecording active;
        active.plan.format = "mkv";
        active.plan.fps = 30;
        active.plan.folder = videos;
        active.ffmpeg = ffmpeg;
        std::string tmpl = recording_folder_template(videos, ms++).string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        active.temporary = tmpl;
        ASSERT_TRUE(write_plan_file(active.temporary, active.plan));
        for (std::size_t i = 0; i < 2; ++i) {
            fs::copy_file(one, active.temporary / segment_name(i));
            active.segments.push_back(active.temporary / segment_name(i));
        }
        platform::simulate_file_system_without_no_replace(c.rename_errno, c.link_errno);
        auto done = finish_recording(active, "clip", 2000, nullptr);
        platform::simulate_file_system_without_no_replace(0, 0);
        if (c.placed) {
            ASSERT_TRUE(done) << done.error().message();
            EXPECT_EQ(done->path, (videos / "clip.mkv").string());
            EXPECT_NEAR(seconds_of(done->path), 2.0, 0.2);
            EXPECT_EQ(fs::status(done->path).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
            EXPECT_FALSE(fs::exists(active.temporary));
        } else {
            ASSERT_FALSE(done);
            EXPECT_NE(done.error().message().find(std::error_code(EIO, std::system_category()).message()), std::string::npos)
                << done.error().message();
            EXPECT_TRUE(fs::exists(active.temporary / segment_name(0)));
            EXPECT_EQ(names_in(videos).count("clip.mkv"), 0u);
            // An FFmpeg that cannot join: the file is placed as it was joined.
            joiner = tools_with_prober("no-joiner", "#!/bin/sh\nexit 1\n");
            fs::remove(joiner);
            write_all(joiner, "#!/bin/sh\nexit 1\n");
            fs::permissions(joiner, fs::perms::owner_all);
            const auto found = recover();
            ASSERT_EQ(found.size(), 1u);
            ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
            EXPECT_EQ(found[0].recording->path, (videos / "clip.mkv").string());
            EXPECT_NEAR(seconds_of(videos / "clip.mkv"), 2.0, 0.2);
            EXPECT_FALSE(fs::exists(active.temporary));
        }
        fs::remove(videos / "clip.mkv");
    }
    ::umask(mask);
}

}  // namespace
}  // namespace kestova::recorder
