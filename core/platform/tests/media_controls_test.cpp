// The media controls as seen by the desktop: an MPRIS2 player on a private session bus (the test
// runs under dbus-run-session), read and driven by playerctl, dbus-send and dbus-monitor.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "kestova/platform/media_controls.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tool's standard output, without its last line feed; "<failed: ...>" when it did not succeed.
std::string tool(const std::string& program, std::vector<std::string> arguments) {
    ProcessSpec spec;
    spec.program = fs::path("/usr/bin") / program;
    spec.arguments = std::move(arguments);
    spec.stdout_mode = Stdio::pipe;
    spec.stderr_mode = Stdio::pipe;
    auto done = run_to_completion(spec, 1 << 20, Deadline::after(10s), 2s);
    if (!done) return "<failed: " + done.error().error.text() + ">";
    std::string out = done->outputs.stdout_bytes;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (!done->status.success()) {
        std::string err;
        for (const auto& line : done->outputs.stderr_tail) err += line + ' ';
        return "<failed: " + done->status.describe() + ": " + err + out + ">";
    }
    return out;
}

std::string playerctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--player=kestova");
    return tool("playerctl", std::move(arguments));
}

std::string metadata(const std::string& key) { return playerctl({"metadata", "--format", "{{" + key + "}}"}); }

// A property's value as dbus-send prints it after "variant", white space runs made one space:
// "boolean true", "string \"Kestova Media\"", "array [ string \"a\" ]".
std::string property(const std::string& interface, const std::string& name) {
    const std::string reply = tool("dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.kestova",
                                                 "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                                                 "string:" + interface, "string:" + name});
    const auto at = reply.find("variant ");
    if (at == std::string::npos) return reply;
    std::string value;
    for (const char c : reply.substr(at + 8)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!value.empty() && value.back() != ' ') value += ' ';
        } else {
            value += c;
        }
    }
    if (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}
std::string player_property(const std::string& name) { return property("org.mpris.MediaPlayer2.Player", name); }

// Calls a Player method directly, without playerctl's own checks.
std::string call(const std::string& method, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.kestova",
                                         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player." + method});
    return tool("dbus-send", std::move(arguments));
}

class Buttons {
public:
    MediaButtonHandler handler() {
        return [this](MediaButton b) {
            std::lock_guard lock(mutex_);
            pressed_.push_back(b);
            arrived_.notify_all();
        };
    }
    // Waits briefly for `count` presses and answers all seen so far, forgetting them.
    std::vector<MediaButton> take(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 5s, [&] { return pressed_.size() >= count; });
        return std::exchange(pressed_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<MediaButton> pressed_;
};

MediaControlsState song() {
    MediaControlsState s;
    s.active = true;
    s.playing = true;
    s.title = "Blue Hour";
    s.artist = "Nadia Ro";
    s.album = "Tides";
    s.canNext = true;
    s.canPrevious = true;
    s.positionMs = 1500;
    s.durationMs = 215000;
    return s;
}

// The controls' time: it stands still unless the test moves it on.
class TestClock {
public:
    std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::time_point(std::chrono::microseconds(us_.load()));
    }
    void advance(std::chrono::microseconds by) { us_ += by.count(); }

private:
    std::atomic<int64_t> us_{1'000'000'000};
};

class MediaControlsOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = open_media_controls(buttons.handler(), [this] { return clock.now(); });
        ASSERT_TRUE(opened) << opened.error().text();
        controls = std::move(*opened);
        dir = fs::temp_directory_path() / ("kv-media-controls-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void publish(const MediaControlsState& s) {
        auto done = controls->update(s);
        ASSERT_TRUE(done) << done.error().text();
    }
    fs::path file_of(const std::string& name, std::size_t bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
        return p;
    }

    Buttons buttons;
    TestClock clock;
    std::unique_ptr<MediaControls> controls;
    fs::path dir;
};

TEST_F(MediaControlsOnBus, ThePlayerDescribesItselfAndItsTrack) {
    EXPECT_EQ(property("org.mpris.MediaPlayer2", "Identity"), "string \"Kestova Media\"");
    for (const char* name : {"CanQuit", "CanRaise", "HasTrackList"})
        EXPECT_EQ(property("org.mpris.MediaPlayer2", name), "boolean false") << name;
    EXPECT_EQ(property("org.mpris.MediaPlayer2", "DesktopEntry"), "string \"kestova_media\"");
    for (const char* name : {"SupportedUriSchemes", "SupportedMimeTypes"})
        EXPECT_EQ(property("org.mpris.MediaPlayer2", name), "array [ ]") << name;
    // Nothing is loaded before the first update.
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    EXPECT_EQ(player_property("CanPlay"), "boolean false");

    MediaControlsState s = song();
    s.canPrevious = false;
    s.thumbnail = file_of("cover art é.jpg", 10).string();
    publish(s);
    EXPECT_EQ(metadata("xesam:title"), "Blue Hour");
    EXPECT_EQ(metadata("xesam:artist"), "Nadia Ro");
    EXPECT_NE(player_property("Metadata").find("string \"xesam:artist\" variant array [ string \"Nadia Ro\" ]"),
              std::string::npos) << player_property("Metadata");
    EXPECT_EQ(metadata("xesam:album"), "Tides");
    EXPECT_EQ(metadata("mpris:length"), "215000000");
    EXPECT_EQ(metadata("mpris:artUrl"), "file://" + dir.string() + "/cover%20art%20%C3%A9.jpg");
    EXPECT_NE(player_property("Metadata").find("string \"mpris:trackid\" variant object path \"/kestova/track/"),
              std::string::npos) << player_property("Metadata");
    EXPECT_EQ(playerctl({"status"}), "Playing");
    EXPECT_EQ(player_property("Position"), "int64 1500000");
    const std::pair<const char*, const char*> flags[] = {
        {"CanGoNext", "boolean true"}, {"CanGoPrevious", "boolean false"}, {"CanPlay", "boolean true"},
        {"CanPause", "boolean true"},  {"CanSeek", "boolean false"},       {"CanControl", "boolean true"},
    };
    for (const auto& [name, value] : flags) EXPECT_EQ(player_property(name), value) << name;

    // A video shows its artist line but no album; a position past the duration shows the duration.
    s.video = true;
    s.positionMs = 999999;
    publish(s);
    EXPECT_EQ(metadata("xesam:artist"), "Nadia Ro");
    EXPECT_EQ(metadata("xesam:album"), "");
    EXPECT_EQ(player_property("Position"), "int64 215000000");
    // An unknown duration leaves the timeline as it was.
    s.durationMs = 0;
    s.positionMs = 3000;
    publish(s);
    EXPECT_EQ(metadata("mpris:length"), "215000000");
    EXPECT_EQ(player_property("Position"), "int64 215000000");
    // ...but a new track does not inherit it.
    s.title = "Low Tide";
    publish(s);
    EXPECT_EQ(metadata("mpris:length"), "");
    EXPECT_EQ(player_property("Position"), "int64 0");

    // Switched off: stopped, no track, nothing offered.
    publish(MediaControlsState{});
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    EXPECT_EQ(player_property("Metadata"), "array [ ]");
    EXPECT_EQ(player_property("CanGoNext"), "boolean false");
}

TEST_F(MediaControlsOnBus, ArtworkAndTextsAreBounded) {
    const std::string four_mib = file_of("exact.png", 4 * 1024 * 1024).string();
    const struct {
        std::string thumbnail;
        bool shown;
    } cases[] = {
        {four_mib, true},
        {file_of("over.png", 4 * 1024 * 1024 + 1).string(), false},
        {file_of("empty.png", 0).string(), false},
        {(dir / "missing.png").string(), false},
        {"exact.png", false},  // not an absolute path
        {dir.string(), false},  // a folder
        {"https://example.com/cover.jpg", false},
    };
    MediaControlsState s = song();
    for (const auto& c : cases) {
        s.thumbnail = c.thumbnail;
        publish(s);
        EXPECT_EQ(metadata("mpris:artUrl"), c.shown ? "file://" + c.thumbnail : "") << c.thumbnail;
    }

    std::string title;
    for (int i = 0; i < 400; ++i) title += "é";
    s.title = title;
    s.artist = std::string(301, 'a');
    publish(s);
    EXPECT_EQ(metadata("xesam:title"), title.substr(0, 600));  // 300 characters of two bytes
    EXPECT_EQ(metadata("xesam:artist"), std::string(300, 'a'));
}

TEST_F(MediaControlsOnBus, CommandsArriveAsTheirButtons) {
    MediaControlsState s = song();
    publish(s);
    const std::pair<const char*, MediaButton> commands[] = {
        {"next", MediaButton::next},   {"previous", MediaButton::previous},   {"pause", MediaButton::pause},
        {"play", MediaButton::play},   {"play-pause", MediaButton::pause},  // playing: the toggle pauses
        {"stop", MediaButton::stop},
    };
    for (const auto& [command, button] : commands) {
        EXPECT_EQ(playerctl({command}), "") << command;
        EXPECT_EQ(buttons.take(), std::vector<MediaButton>{button}) << command;
    }
    s.playing = false;
    publish(s);
    EXPECT_EQ(playerctl({"play-pause"}), "");
    EXPECT_EQ(buttons.take(), std::vector<MediaButton>{MediaButton::play});

    // What the state does not offer sends nothing, whatever the client asks.
    s.canNext = false;
    s.canPrevious = false;
    publish(s);
    call("Next");
    call("Previous");
    publish(MediaControlsState{});
    for (const char* method : {"Play", "Pause", "PlayPause", "Stop", "Next"}) call(method);
    EXPECT_EQ(call("Seek", {"int64:5000000"}).rfind("<failed", 0), std::string::npos);  // no effect, no error
    EXPECT_EQ(buttons.take(0), std::vector<MediaButton>{});
}

// dbus-monitor's view of the player's signals of one interface (PropertiesChanged by default).
class SignalWatch {
public:
    explicit SignalWatch(const std::string& interface = "org.freedesktop.DBus.Properties") {
        ProcessSpec spec;
        spec.program = "/usr/bin/dbus-monitor";
        spec.arguments = {"--session", "type='signal',path='/org/mpris/MediaPlayer2',interface='" + interface + "'"};
        spec.stdout_mode = Stdio::pipe;
        auto job = spawn_in_kill_job(spec);
        if (!job) throw std::runtime_error(job.error().text());
        job_.emplace(std::move(*job));
        // dbus-monitor announces itself once its match rule is in place.
        wait_for("NameLost");
        text_.clear();
    }

    // Waits for output holding `needle` (what was read stays for take()).
    bool wait_for(const std::string& needle, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (text_.find(needle) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd pfd{job_->stdout_fd(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            const auto n = ::read(job_->stdout_fd(), buf, sizeof buf);
            if (n <= 0) return false;
            text_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The signals seen so far, forgotten.
    std::string take() { return std::exchange(text_, {}); }

private:
    std::optional<Job> job_;
    std::string text_;
};

TEST_F(MediaControlsOnBus, ChangesAreSignalled) {
    SignalWatch watch;
    MediaControlsState s = song();
    publish(s);
    ASSERT_TRUE(watch.wait_for("\"Playing\"")) << watch.take();
    ASSERT_TRUE(watch.wait_for("CanGoPrevious")) << watch.take();
    std::string first = watch.take();
    EXPECT_NE(first.find("xesam:title"), std::string::npos) << first;

    // A new position alone is not signalled (MPRIS clients read it when they need it); pausing is.
    s.positionMs = 9000;
    publish(s);
    s.playing = false;
    publish(s);
    ASSERT_TRUE(watch.wait_for("\"Paused\"")) << watch.take();
    std::string paused = watch.take();
    EXPECT_EQ(paused.find("Metadata"), std::string::npos) << paused;
    EXPECT_EQ(paused.find("CanGoNext"), std::string::npos) << paused;

    // A new title rewrites the track.
    s.title = "Low Tide";
    publish(s);
    ASSERT_TRUE(watch.wait_for("\"Low Tide\"")) << watch.take();
    EXPECT_EQ(watch.take().find("PlaybackStatus"), std::string::npos);
}

TEST_F(MediaControlsOnBus, TheTimelineRunsWhilePlayingAndJumpsAreSignalled) {
    SignalWatch seeks("org.mpris.MediaPlayer2.Player");
    MediaControlsState s = song();  // playing at 1.5 s of 215 s
    publish(s);
    clock.advance(2s);
    EXPECT_EQ(player_property("Position"), "int64 3500000");
    // playerctl runs its own clock on from its read.
    EXPECT_NEAR(std::stod(playerctl({"position"})), 3.5, 0.1);

    // Paused a little later than the timeline says: it stands at the pause's position from then on.
    s.playing = false;
    s.positionMs = 3600;
    publish(s);
    clock.advance(5s);
    EXPECT_EQ(player_property("Position"), "int64 3600000");
    // Resumed, it runs again from there; an update that only confirms the timeline is no jump.
    s.playing = true;
    publish(s);
    clock.advance(10s);
    s.positionMs = 13700;
    publish(s);
    EXPECT_EQ(player_property("Position"), "int64 13700000");

    // A seek forward and one back are jumps; the timeline stops at the length.
    s.positionMs = 60000;
    publish(s);
    ASSERT_TRUE(seeks.wait_for("int64 60000000")) << seeks.take();
    s.positionMs = 2000;
    publish(s);
    ASSERT_TRUE(seeks.wait_for("int64 2000000")) << seeks.take();
    clock.advance(500s);
    EXPECT_EQ(player_property("Position"), "int64 215000000");

    // A new track starts its own timeline without a jump.
    s.title = "Low Tide";
    s.positionMs = 0;
    publish(s);
    clock.advance(1s);
    EXPECT_EQ(player_property("Position"), "int64 1000000");
    // One more jump, so that anything signalled before it has arrived: three in all.
    s.positionMs = 30000;
    publish(s);
    ASSERT_TRUE(seeks.wait_for("int64 30000000")) << seeks.take();
    const std::string seen = seeks.take();
    std::size_t count = 0;
    for (auto at = seen.find("member=Seeked"); at != std::string::npos; at = seen.find("member=Seeked", at + 1)) ++count;
    EXPECT_EQ(count, 3u) << seen;
}

TEST_F(MediaControlsOnBus, TheNameBelongsToOnePlayerAtATime) {
    publish(song());
    Buttons other;
    auto second = open_media_controls(other.handler());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "could not publish the media player org.mpris.MediaPlayer2.kestova");
    ASSERT_EQ(second.error().causes().size(), 1u);
    EXPECT_EQ(playerctl({"status"}), "Playing");  // the first one still serves

    // Closed, the player leaves the bus and its name is free again.
    controls.reset();
    EXPECT_EQ(tool("playerctl", {"--list-all"}).find("kestova"), std::string::npos);
    auto again = open_media_controls(other.handler());
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(playerctl({"status"}), "Stopped");
}

// Run without a reachable session bus (the CTest entry gives it a dead address).
TEST(MediaControlsNoBus, OpeningFailsWithThePlatformsMessage) {
    Error::set_backtraces_enabled(true);  // as in the app
    auto opened = open_media_controls([](MediaButton) {});
    Error::set_backtraces_enabled(false);
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().backtrace()) << "an expected condition, no fault";
    EXPECT_EQ(opened.error().message(), "could not connect to the session bus");
    ASSERT_EQ(opened.error().causes().size(), 1u);
    EXPECT_NE(opened.error().causes()[0].find("Failed to open bus"), std::string::npos) << opened.error().text();
}

}  // namespace
}  // namespace kestova::platform
