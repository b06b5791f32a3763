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
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/common/error.hpp"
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
        // Recovered recordings are named after the local time their folder's name holds.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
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
        for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) ::umount2(m->c_str(), MNT_DETACH);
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

    // A tools folder whose prober is the shipped one and whose ffmpeg is the shell `script`.
    fs::path tools_with_joiner(const std::string& name, const std::string& script) const {
        const fs::path dir = root / name;
        fs::create_directories(dir);
        write_all(dir / "ffmpeg", script);
        fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
        fs::create_symlink(ffprobe, dir / "ffprobe");
        return dir / "ffmpeg";
    }
    // A small tmpfs at `at`: another file system than the one of the videos folder.
    bool mount_tmpfs(const fs::path& at) {
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=32m,mode=0700") != 0) return false;
        mounts.push_back(at);
        return true;
    }
    // A join as a stop leaves it when it was cut off after its mark: the join folder `joining`
    // with its file (a copy of `one` joined twice) and the mark naming it.
    void plant_join(const fs::path& folder, const std::string& joining, const std::string& format = "mkv") const {
        fs::create_directories(folder / joining);
        const fs::path part = folder / joining / ("final.part." + format);
        ASSERT_TRUE(run(ffmpeg, {"-hide_banner", "-loglevel", "error", "-y", "-i", one.string(), "-i", one.string(),
                                 "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "libx264",
                                 "-preset", "veryfast", "-f", format == "mkv" ? "matroska" : format, part.string()}));
        struct stat st {};
        ASSERT_EQ(::stat(part.c_str(), &st), 0);
        write_all(folder / kJoinedMark, joining + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                                            std::to_string(st.st_size) + "\n");
    }
    // The folder's name of a recording started at `ms`, in the videos folder, named with "clip".
    static std::string clip_at(const char* minute, const char* extension = ".mkv") {
        return std::string("clip 2025-12-17 ") + minute + extension;
    }

    fs::path ffmpeg, ffprobe, joiner, root, videos, outside, one;
    std::vector<fs::path> mounts;
    std::vector<fs::path> registered;
    std::unique_ptr<Recorder> recorder;
};

// Links planted at the names of the join list, of the joined file and of segments: the join
// writes only into a folder of its own, and follows no link to read.
TEST_F(Recovery, LinksAreNeitherWrittenThroughNorRead) {
    const fs::path folder = plant(1766000000000, 2);
    const std::string notes(3700, 'n'), other = "a list of the person's";
    write_all(outside / "notes.txt", notes);
    write_all(outside / "other.txt", other);
    fs::create_symlink(outside / "notes.txt", folder / "list.txt");
    fs::create_hard_link(outside / "other.txt", folder / "final.part.mkv");
    fs::copy_file(one, outside / "linked.mkv");
    fs::create_symlink(outside / "linked.mkv", folder / "part-002.mkv");
    const auto linked_size = fs::file_size(one);

    const auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    const fs::path saved = videos / clip_at("19-33");
    EXPECT_EQ(found[0].recording->path, saved.string());
    EXPECT_NEAR(seconds_of(saved), 2.0, 0.2);  // the folder's own two segments only
    EXPECT_EQ(read_all(outside / "notes.txt"), notes);
    EXPECT_EQ(read_all(outside / "other.txt"), other);  // its second name went, the file stays
    EXPECT_EQ(fs::hard_link_count(outside / "other.txt"), 1u);
    EXPECT_EQ(fs::file_size(outside / "linked.mkv"), linked_size);
    // What the recorder did not make stays where it was found.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"list.txt", "part-002.mkv"}));
    EXPECT_EQ(registered, std::vector<fs::path>{saved});
    EXPECT_TRUE(recover().empty());  // no plan any more: no recording folder
}

// A plan file that is a FIFO, a link (to a device, to a plan elsewhere) or far too long is no plan: the folder is not the recorder's, nothing waits on it and nothing
// is read without bound.
TEST_F(Recovery, APlanFileThatIsNoFileHoldsNothing) {
    std::vector<fs::path> folders;
    for (uint64_t i = 0; i < 4; ++i) folders.push_back(plant(1766000000100 + i, 1));
    const fs::path fifo = folders[0] / kPlanFileName;
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::remove(folders[1] / kPlanFileName);
    fs::create_symlink("/dev/zero", folders[1] / kPlanFileName);
    write_all(outside / "plan.txt", "mkv 30\n");
    fs::remove(folders[2] / kPlanFileName);
    fs::create_symlink(outside / "plan.txt", folders[2] / kPlanFileName);
    write_all(folders[3] / kPlanFileName, "mkv 30\n" + std::string(1 << 20, ' '));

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
// in place: the next call saves that recording once (found where it was placed), never a second
// copy.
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
        // Placed by the child, the file has the child's name; otherwise this call names it.
        const std::string name = std::string(point) == "joined" ? clip_at("19-33") : "clip.mkv";
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
        EXPECT_EQ(found[0].recording->path, (videos / name).string());
        EXPECT_NEAR(found[0].recording->duration, 2.0, 0.2);
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(names_in(videos), std::set<std::string>{name});
        EXPECT_NEAR(seconds_of(videos / name), 2.0, 0.2);
        EXPECT_TRUE(recover().empty());
        fs::remove(videos / name);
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
    const auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    EXPECT_EQ(found[0].recording->path, (videos / "clip.mkv").string());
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
            joiner = tools_with_joiner("no-joiner", "#!/bin/sh\nexit 1\n");
            const auto found = recover();
            ASSERT_EQ(found.size(), 1u);
            ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
            EXPECT_EQ(found[0].recording->path, (videos / clip_at("19-33")).string());
            EXPECT_NEAR(seconds_of(videos / clip_at("19-33")), 2.0, 0.2);
            EXPECT_FALSE(fs::exists(active.temporary));
            fs::remove(videos / clip_at("19-33"));
        }
        fs::remove(videos / "clip.mkv");
    }
    ::umask(mask);
}

// A done mark that leads to no usable join is no mark: garbage, an empty mark (ext4 after a power
// cut, before the mark was synced), a missing line feed, a join folder that is missing or a link,
// a joined file that is empty or text. The segments are joined as if there were none, once; a
// whole join named by its mark is placed as it stands.
TEST_F(Recovery, ADoneMarkThatLeadsNowhereKeepsTheRecording) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> leave;
        std::set<std::string> kept = {};  // what the recorder did not make stays, with its folder
    } cases[] = {
        {"garbage", [&](const fs::path& f) { write_all(f / kJoinedMark, "\x01\x02 not a mark\n"); }},
        {"an empty mark after a power cut",
         [&](const fs::path& f) {
             plant_join(f, "joining-Pw0rCt");
             write_all(f / kJoinedMark, "");
         }},
        {"no line feed",
         [&](const fs::path& f) {
             plant_join(f, "joining-NoLfAa");
             const std::string mark = read_all(f / kJoinedMark);
             write_all(f / kJoinedMark, mark.substr(0, mark.size() - 1));
         }},
        {"a missing join folder", [&](const fs::path& f) { write_all(f / kJoinedMark, "joining-Gone00\n"); }},
        {"a join folder that is a link",
         [&](const fs::path& f) {
             fs::create_directories(outside / "elsewhere");
             fs::copy_file(one, outside / "elsewhere" / "final.part.mkv");
             fs::create_directory_symlink(outside / "elsewhere", f / "joining-Link00");
             write_all(f / kJoinedMark, "joining-Link00\n");
         },
         {"joining-Link00"}},
        {"an empty joined file",
         [&](const fs::path& f) {
             fs::create_directories(f / "joining-Empty0");
             write_all(f / "joining-Empty0" / "final.part.mkv", "");
             write_all(f / kJoinedMark, "joining-Empty0\n");
         }},
        {"a joined file of text",
         [&](const fs::path& f) {
             fs::create_directories(f / "joining-Text00");
             write_all(f / "joining-Text00" / "final.part.mkv", std::string(5000, 't'));
             write_all(f / kJoinedMark, "joining-Text00\n");
         }},
    };
    uint64_t ms = 1766000001000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = plant(ms++, 2);
        c.leave(folder);
        const auto found = recover();
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
        EXPECT_NEAR(found[0].recording->duration, 2.0, 0.2);
        EXPECT_NEAR(seconds_of(found[0].recording->path), 2.0, 0.2);
        if (c.kept.empty()) {
            EXPECT_FALSE(fs::exists(folder));
        } else {
            EXPECT_EQ(names_in(folder), c.kept);
        }
        EXPECT_TRUE(recover().empty()) << "saved once";
        EXPECT_EQ(names_in(videos).count(clip_at("19-33")), 1u);
        fs::remove(videos / clip_at("19-33"));
        if (!c.kept.empty()) fs::remove_all(folder);
    }
    EXPECT_EQ(read_all(outside / "elsewhere" / "final.part.mkv"), read_all(one)) << "never read through the link";

    // A whole join with its mark: placed without joining again (the segments' ffmpeg is gone).
    const fs::path folder = plant(ms++, 2);
    plant_join(folder, "joining-Whole0");
    joiner = tools_with_joiner("no-joiner", "#!/bin/sh\nexit 1\n");
    const auto found = recover();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    EXPECT_NEAR(found[0].recording->duration, 2.0, 0.2);
    EXPECT_FALSE(fs::exists(folder));
}

// Hard links are what backups make (cp -al, rsnapshot): segments, a plan and a finished join with
// a second name are read and placed like any others, and the backup's names keep their files.
TEST_F(Recovery, FilesWithASecondNameAreReadAndPlaced) {
    const fs::path backup = outside / "backup";
    fs::create_directories(backup);
    const fs::path segments = plant(1766000002000, 2);
    for (const char* name : {"part-000.mkv", "part-001.mkv", "recording.txt"})
        fs::create_hard_link(segments / name, backup / (std::string("a-") + name));
    const fs::path joined = plant(1766000002001, 2, "mp4 30\n");
    plant_join(joined, "joining-Backup", "mp4");
    fs::create_hard_link(joined / "joining-Backup" / "final.part.mp4", backup / "b-final.mp4");

    auto found = recover();
    ASSERT_EQ(found.size(), 2u);
    for (const auto& f : found) {
        ASSERT_EQ(f.outcome, "saved") << f.folder << ": " << f.error.value_or("");
        EXPECT_NEAR(f.recording->duration, 2.0, 0.2) << f.folder;
    }
    EXPECT_EQ(found[0].recording->path, (videos / clip_at("19-33")).string());
    EXPECT_EQ(found[1].recording->path, (videos / clip_at("19-33", ".mp4")).string());
    EXPECT_EQ(fs::hard_link_count(found[1].recording->path), 2u) << "the joined file itself, placed";
    EXPECT_FALSE(fs::exists(segments) || fs::exists(joined));
    EXPECT_EQ(names_in(backup), (std::set<std::string>{"a-part-000.mkv", "a-part-001.mkv", "a-recording.txt", "b-final.mp4"}));
    EXPECT_EQ(read_all(backup / "a-part-000.mkv"), read_all(one));
    EXPECT_TRUE(recover().empty());
}

// A FIFO, a link or a folder standing at the mark's name is no mark: the recording is saved (the
// FIFO is never waited on), and no join folder is left behind; a folder that holds something is
// kept, and then so is the recording folder, with nothing of the join's.
TEST_F(Recovery, AnythingButAFileAtTheMarksNameIsNoMark) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant_at;
        bool saved;
    } cases[] = {
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
        {"a link", [&](const fs::path& at) { fs::create_symlink(outside / "mark.txt", at); }, true},
        {"an empty folder", [](const fs::path& at) { fs::create_directory(at); }, true},
        {"a folder with a file", [](const fs::path& at) {
             fs::create_directory(at);
             write_all(at / "kept.txt", "the person's");
         }, false},
    };
    write_all(outside / "mark.txt", "joining-AbCdEf\n");
    uint64_t ms = 1766000003000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = plant(ms++, 2);
        c.plant_at(folder / kJoinedMark);
        for (int call = 0; call < 2; ++call) {
            auto answered = std::async(std::launch::async, [this] { return recover(); });
            ASSERT_EQ(answered.wait_for(60s), std::future_status::ready) << "waits on the mark";
            const auto found = answered.get();
            if (c.saved && call == 1) {
                EXPECT_TRUE(found.empty());
                continue;
            }
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].outcome, c.saved ? "saved" : "failed") << found[0].error.value_or("");
            if (!c.saved) {
                std::set<std::string> left = names_in(folder);
                EXPECT_EQ(left, (std::set<std::string>{"joined.txt", "part-000.mkv", "part-001.mkv", "recording.txt"}));
            }
        }
        if (c.saved) {
            EXPECT_FALSE(fs::exists(folder));
            EXPECT_EQ(names_in(videos), std::set<std::string>{clip_at("19-33")});
            fs::remove(videos / clip_at("19-33"));
        } else {
            EXPECT_EQ(read_all(folder / kJoinedMark / "kept.txt"), "the person's");
        }
    }
    EXPECT_EQ(read_all(outside / "mark.txt"), "joining-AbCdEf\n");
}

// A folder of the earlier naming (no tail after the time) with a plan is a recording of the
// app's, recovered like the others and named after when it was recorded; without a plan it is
// left alone.
TEST_F(Recovery, FoldersOfTheEarlierNamingAreRecovered) {
    const fs::path earlier = videos / ".kestova-rec-1767225600000";  // 2026-01-01 00:00 UTC
    fs::create_directory(earlier);
    write_all(earlier / kPlanFileName, "mp4 30\n");
    for (std::size_t i = 0; i < 2; ++i) fs::copy_file(one, earlier / segment_name(i));
    const fs::path unplanned = videos / ".kestova-rec-1767225600001";
    fs::create_directory(unplanned);
    fs::copy_file(one, unplanned / segment_name(0));
    const fs::path current = plant(1766000004000, 1);

    const auto found = recover();
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    EXPECT_EQ(found[0].folder, current.string());
    EXPECT_EQ(found[0].recording->path, (videos / clip_at("19-33")).string());
    ASSERT_EQ(found[1].outcome, "saved") << found[1].error.value_or("");
    EXPECT_EQ(found[1].folder, earlier.string());
    EXPECT_EQ(found[1].recording->path, (videos / "clip 2026-01-01 00-00.mp4").string());
    EXPECT_NEAR(seconds_of(found[1].recording->path), 2.0, 0.2);
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_EQ(names_in(unplanned), std::set<std::string>{segment_name(0)});
}

// A recording folder on another file system than the videos folder (a union mount's branches):
// its join, and a marked join left there, are placed by a copy, checked, and only then does the
// folder go. A failure's text carries no back trace, also where back traces are on.
TEST_F(Recovery, AFolderOnAnotherFileSystemIsPlacedByACopy) {
    const mode_t mask = ::umask(022);
    const fs::path segments = videos / ".kestova-rec-1766000005000-Mount1";
    if (!mount_tmpfs(segments)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    write_all(segments / kPlanFileName, "mkv 30\n");
    for (std::size_t i = 0; i < 2; ++i) fs::copy_file(one, segments / segment_name(i));
    const fs::path marked = plant(1766000005001, 2);
    ASSERT_TRUE(mount_tmpfs(marked / "joining-Mount2"));
    plant_join(marked, "joining-Mount2");

    auto found = recover();
    ASSERT_EQ(found.size(), 2u);
    for (const auto& f : found) {
        ASSERT_EQ(f.outcome, "saved") << f.folder << ": " << f.error.value_or("");
        EXPECT_NEAR(seconds_of(f.recording->path), 2.0, 0.2);
        EXPECT_EQ(f.recording->sizeBytes, fs::file_size(f.recording->path));
        EXPECT_EQ(fs::status(f.recording->path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    EXPECT_EQ(names_in(videos), (std::set<std::string>{clip_at("19-33"), "clip 2025-12-17 19-33 (1).mkv",
                                                       segments.filename().string(), marked.filename().string()}))
        << "no copy left beside them";
    EXPECT_TRUE(names_in(segments).empty()) << "the mount point stays, emptied";
    EXPECT_EQ(names_in(marked), std::set<std::string>{"joining-Mount2"});
    EXPECT_TRUE(names_in(marked / "joining-Mount2").empty());
    EXPECT_TRUE(recover().empty());

    // A child killed by SIGKILL while it copies across: once the copy is whole and marked, before
    // it has its name, and once it is in place. The next call saves the recording once.
    for (const char* point : {"copied", "placed"}) {
        SCOPED_TRACE(point);
        const fs::path cut = videos / (std::string(".kestova-rec-1766000005010-Kill") + (point[0] == 'c' ? "C1" : "P1"));
        ASSERT_TRUE(mount_tmpfs(cut));
        write_all(cut / kPlanFileName, "mkv 30\n");
        for (std::size_t i = 0; i < 2; ++i) fs::copy_file(one, cut / segment_name(i));
        const auto before = names_in(videos);
        auto child = platform::run_to_completion({KV_FINISH_CHILD, {cut.string(), ffmpeg.string(), "killed", point},
                                                  platform::Stdio::null, platform::Stdio::null, platform::Stdio::null, false},
                                                 0, platform::Deadline::after(120s), 5s);
        ASSERT_TRUE(child);
        ASSERT_EQ(child->status.signal, SIGKILL) << child->status.describe();
        const auto again = recover();
        ASSERT_EQ(again.size(), 1u);
        ASSERT_EQ(again[0].outcome, "saved") << again[0].error.value_or("");
        // Named by the child once placed; otherwise by this call.
        const fs::path saved = again[0].recording->path;
        if (point[0] == 'p') {
            EXPECT_EQ(saved, videos / "killed.mkv");
        }
        EXPECT_EQ(saved.parent_path(), videos);
        EXPECT_NEAR(seconds_of(saved), 2.0, 0.2);
        auto after = names_in(videos);
        EXPECT_EQ(after.size(), before.size() + 1) << "one recording, no copy left";
        EXPECT_TRUE(after.count(saved.filename().string()));
        EXPECT_TRUE(names_in(cut).empty());
        EXPECT_TRUE(recover().empty());
        fs::remove(saved);
    }

    // A copy that fails (the videos folder is read-only): the folder keeps everything.
    for (const auto& f : found) fs::remove(f.recording->path);
    ::umount2(segments.c_str(), MNT_DETACH);
    mounts.erase(mounts.begin());
    fs::remove(segments);
    const fs::path kept = videos / ".kestova-rec-1766000005002-Mount3";
    ASSERT_TRUE(mount_tmpfs(kept));
    write_all(kept / kPlanFileName, "mkv 30\n");
    fs::copy_file(one, kept / segment_name(0));
    // Read-only above its mounts, which stay writable: detached first when the test ends.
    ASSERT_EQ(::mount(videos.c_str(), videos.c_str(), nullptr, MS_BIND | MS_REC, nullptr), 0);
    mounts.push_back(videos);
    ASSERT_EQ(::mount(nullptr, videos.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    Error::set_backtraces_enabled(true);
    found = recover();
    Error::set_backtraces_enabled(false);
    ASSERT_FALSE(found.empty());
    for (const auto& f : found) {
        if (f.folder != kept.string()) continue;
        EXPECT_EQ(f.outcome, "failed");
        EXPECT_EQ(f.error.value_or("").find("Stack backtrace"), std::string::npos) << f.error.value_or("");
        EXPECT_NE(f.error.value_or("").find("Read-only file system"), std::string::npos) << f.error.value_or("");
    }
    EXPECT_TRUE(fs::exists(kept / segment_name(0)));
    ::umask(mask);
}

// The call that removes the folders the user was told are lost looks at nothing else: a folder
// whose join failed is not joined a second time in the same start.
TEST_F(Recovery, RemovingTheLostOnesJoinsNothingAgain) {
    const fs::path lost = plant(1766000006000, 0);
    write_all(lost / "part-000.mkv", std::string(4096, 'x'));
    const fs::path failing = plant(1766000006001, 2);
    const fs::path log = root / "joins.log";
    joiner = tools_with_joiner("counting", "#!/bin/sh\necho join >> '" + log.string() + "'\nexit 1\n");

    auto found = recover();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].outcome, "lost");
    EXPECT_EQ(found[1].outcome, "failed");
    EXPECT_EQ(read_all(log), "join\n");
    found = recover({lost});
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(read_all(log), "join\n") << "the failed folder was joined again";
    EXPECT_FALSE(fs::exists(lost));
    EXPECT_TRUE(fs::exists(failing / segment_name(1)));
}

// A recordings folder reached through a link (Videos linked to another disk): the recording is
// placed, checked and found there like anywhere else.
TEST_F(Recovery, ARecordingsFolderReachedThroughALink) {
    const fs::path linked = root / "linked-videos";
    fs::create_directory_symlink(videos, linked);
    const fs::path folder = plant(1766000007000, 2);
    auto found = recorder->recover(linked, "clip", {});
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_EQ(found->size(), 1u);
    ASSERT_EQ((*found)[0].outcome, "saved") << (*found)[0].error.value_or("");
    EXPECT_EQ((*found)[0].recording->path, (linked / clip_at("19-33")).string());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(names_in(videos), std::set<std::string>{clip_at("19-33")});
}

}  // namespace
}  // namespace kestova::recorder
