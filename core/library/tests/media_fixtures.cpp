/*
 * Makes small media files with ffmpeg when a test first asks for them and reads tags back with
 * ffprobe. fixture() looks up a recipe, builds the file in a folder shared by the whole process
 * and returns the same path on later calls. TempDir::copy gives a test its own copy, which it may
 * change without touching the shared one. Both tools are started through run(), which captures
 * their standard output and exit code.
 */
#include "media_fixtures.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

// POSIX leaves this declaration to the program. Passing it on gives the child the same environment
// as the test.
extern char** environ;

namespace kestova::library::testing {

namespace fs = std::filesystem;

// Returns the child's standard output and exit code; standard error is discarded. A child ended by
// a signal gives status -1, and one that cannot be started gives a default Run.
Run run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of all, so they are taken only once that vector has its
    // final size; growing it later could move the strings.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec keeps the pipe out of other children started meanwhile. A stray copy of the
    // write end would hold back the end of file that stops the read loop; the parent closes its
    // own copy after the spawn for the same reason.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid{};
    int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    Run result;
    if (rc != 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    // A tool that hangs is killed after a minute, so a test fails instead of waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[65536];
    for (;;) {
        // Worked out afresh on each pass, so the minute covers the whole run and does not restart
        // with every chunk of output.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{pipe_fds[0], POLLIN, 0};
        // The remaining time is tested first, because poll treats a negative timeout as no limit.
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
        // Zero is end of file: every write end is closed, normally because the tool has exited.
        if (n <= 0) break;
        result.out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

// Throws on failure with the recipe's arguments in the message, since run() discards what ffmpeg
// prints to standard error.
void ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    Run r = run("ffmpeg", all);
    if (r.status != 0) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        throw std::runtime_error("ffmpeg failed: " + line);
    }
}

using Args = std::vector<std::string>;

// Takes its first list by value, so extending kTone leaves the shared constant unchanged.
Args cat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds input options alone; recipes append their output options, because ffmpeg applies options
// to the file that follows them.
const Args kTone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};

Args clip(const std::string& size) {
    return cat({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10:duration=1"}, kTone);
}

// How each fixture is made; "@name" stands for another fixture's path.
const std::map<std::string, Args>& recipes() {
    // The key is also the file name, and ffmpeg picks the container from its extension. Recipes
    // leave out the output path, which fixture() adds at the end.
    static const std::map<std::string, Args> table{
        {"mp3_320.mp3", cat(kTone, {"-c:a", "libmp3lame", "-b:a", "320k"})},
        {"flac_24_96.flac",
         cat(kTone, {"-ar", "96000", "-sample_fmt", "s32", "-c:a", "flac", "-bits_per_raw_sample", "24"})},
        // No INFO chunk: ffmpeg would prefer it to the ID3v2 chunk when reading the tags back.
        {"pcm.wav", cat(kTone, {"-fflags", "+bitexact", "-flags:a", "+bitexact", "-c:a", "pcm_s16le"})},
        {"pcm.aiff", cat(kTone, {"-c:a", "pcm_s16be"})},
        {"aac.m4a", cat(kTone, {"-c:a", "aac", "-b:a", "128k"})},
        {"vorbis.ogg", cat(kTone, {"-c:a", "libvorbis"})},
        {"opus.opus", cat(kTone, {"-c:a", "libopus"})},
        {"tagged.mp3", cat(kTone, {"-c:a", "libmp3lame", "-metadata", "title=Made by ffmpeg", "-metadata",
                                   "date=2019-05-01", "-metadata", "track=7/9", "-metadata", "TBPM=128",
                                   "-write_id3v1", "1"})},
        {"tagged.flac", cat(kTone, {"-c:a", "flac", "-metadata", "title=Made by ffmpeg", "-metadata",
                                    "date=2019", "-metadata", "track=7", "-metadata", "BPM= 120,5 "})},
        {"cover.mp3", {"-i", "@mp3_320.mp3", "-f", "lavfi", "-i", "color=c=red:s=64x64:d=0.1",
                       "-frames:v", "1", "-map", "0:a", "-map", "1:v", "-c:a", "copy", "-c:v", "mjpeg",
                       "-disposition:v", "attached_pic", "-id3v2_version", "3"}},
        {"video.mkv", cat(clip("320x240"), {"-c:v", "mpeg4", "-c:a", "libvorbis"})},
        {"hd.mp4", cat(clip("1920x1080"), {"-c:v", "mpeg4", "-c:a", "aac"})},
        {"small.mp4", cat(clip("200x100"), {"-c:v", "mpeg4", "-c:a", "aac"})},
    };
    return table;
}

const fs::path& fixture_dir() {
    static const fs::path dir = [] {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/kv-media-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
        fs::path d = tmpl;
        // Keeps its own copy of the path: it is constructed before dir is complete, so at exit dir
        // is destroyed first.
        static struct Cleanup {
            fs::path d;
            ~Cleanup() {
                std::error_code ec;
                fs::remove_all(d, ec);
            }
        } cleanup{d};
        return d;
    }();
    return dir;
}

}  // namespace

fs::path fixture(const std::string& name) {
    static std::recursive_mutex mutex;  // a recipe may need another fixture
    std::lock_guard lock(mutex);
    const fs::path path = fixture_dir() / name;
    // An existing file counts as finished and is handed out again, so callers must treat fixtures
    // as read-only.
    if (fs::exists(path)) return path;
    if (name == "not_audio.mp3") {
        std::ofstream(path) << "This is a text file, not an MP3.\n";
        return path;
    }
    auto recipe = recipes().find(name);
    if (recipe == recipes().end()) throw std::runtime_error("no fixture " + name);
    // A copy, as the table is const and "@name" is replaced here. For cover.mp3, "@mp3_320.mp3"
    // calls fixture() again and becomes that file's full path. Recipes must not refer to each
    // other in a circle, or this would recurse without end.
    Args args = recipe->second;
    for (auto& a : args)
        if (a.starts_with("@")) a = fixture(a.substr(1)).string();
    args.push_back(path.string());
    ffmpeg(args);
    return path;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/kv-tags-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::copy(const std::string& fixture, const std::string& name) const {
    fs::path target = path_ / (name.empty() ? fixture : name);
    // The parameter hides the function of the same name, hence the qualified call. Copying to the
    // same name again restores the original bytes.
    fs::copy_file(testing::fixture(fixture), target, fs::copy_options::overwrite_existing);
    return target;
}

nlohmann::json probe_json(const fs::path& file) {
    Run r = run("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                            file.string()});
    // A file that ffprobe rejects gives a null value, which probed_tag() answers with nullopt.
    if (r.status != 0) return nlohmann::json();
    return nlohmann::json::parse(r.out);
}

// The container's tags win over those of the streams, which are searched in order; Ogg files, for
// example, carry their tags on the stream. Keys are compared without regard to case, and values
// that are not strings are passed over.
std::optional<std::string> probed_tag(const nlohmann::json& report, const std::string& key) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto look = [&](const nlohmann::json& holder) -> std::optional<std::string> {
        if (!holder.is_object() || !holder.contains("tags")) return std::nullopt;
        for (const auto& [k, v] : holder["tags"].items())
            if (lower(k) == lower(key) && v.is_string()) return v.get<std::string>();
        return std::nullopt;
    };
    if (!report.is_object()) return std::nullopt;
    if (report.contains("format"))
        if (auto v = look(report["format"])) return v;
    if (report.contains("streams"))
        for (const auto& s : report["streams"])
            if (auto v = look(s)) return v;
    return std::nullopt;
}

// Binary mode keeps the bytes exact; a file that cannot be opened gives an empty string.
std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kestova::library::testing
