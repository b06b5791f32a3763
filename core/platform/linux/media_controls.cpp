// The media controls as an MPRIS2 player on the session bus (sdbus-c++, wrapped here only).
//
// sd-bus connections are not thread-safe, and sdbus-c++ builds every variant on one shared
// pseudo-connection, so the bus is touched by one thread at a time: the opening thread until the
// bus thread starts, then the bus thread alone until it has stopped. update() only records what to
// publish under the state lock and wakes the bus thread through an eventfd; the bus thread emits
// PropertiesChanged for what changed, answers property reads and method calls, and hands pressed
// keys to the handler. The state lock is held only to copy or swap values, never across a bus call.
//
// The position is never signalled: readers get it extrapolated from the last update at the time
// of their read, and a jump (a published position that the running timeline does not explain) goes
// out as Seeked.
#include "kestova/platform/media_controls.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kestova/common/text.hpp"

namespace kestova::platform {
namespace {

constexpr const char* kBusName = "org.mpris.MediaPlayer2.kestova";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kTrackPathPrefix = "/kestova/track/";
constexpr std::size_t kMaxTextChars = 300;
constexpr std::uintmax_t kMaxArtworkBytes = 4 * 1024 * 1024;
// Opening runs on the caller's (UI) thread: a bus that does not answer must not hold it long.
constexpr std::chrono::seconds kOpeningCallTimeout{2};
// A published position further than this from the running timeline is a jump (Seeked). The UI
// publishes again when its own view drifts by 2 s, and a pause or a resume lands well within it.
constexpr int64_t kJumpUs = 1'000'000;

using Clock = std::chrono::steady_clock;

// A text as the bus can carry it: well-formed UTF-8 (an invalid byte becomes U+FFFD), no NUL,
// at most the first 300 characters.
std::string bus_text(std::string_view s) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size() && count < kMaxTextChars;) {
        const char32_t c = text::next_scalar(s, i);
        ++count;
        if (c != U'\0') text::append_utf8(out, c);
    }
    return out;
}

// The file:// URI of an absolute path; every byte outside the unreserved set and '/' is escaped.
std::string file_uri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~' || b == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 0xF];
        }
    }
    return uri;
}

// The artwork URI of a thumbnail path: only a local regular file of 1 byte to 4 MiB is shown.
std::string artwork_uri(const std::optional<std::string>& thumbnail) {
    if (!thumbnail || thumbnail->empty()) return {};
    const std::filesystem::path path(*thumbnail);
    if (!path.is_absolute()) return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxArtworkBytes) return {};
    return file_uri(*thumbnail);
}

// What the player shows, derived from the published states.
struct Shown {
    bool active = false;
    bool playing = false;
    bool canNext = false;
    bool canPrevious = false;
    // The display; rewritten only when its identity (texts, thumbnail, video flag) changes.
    std::string identity;
    uint64_t track = 0;  // numbers the displays written, for mpris:trackid
    std::string title, artist, album, artUrl;
    // The track's timeline, kept while updates report no duration; a new display has none until
    // a duration is known, so that it never shows the length of the track before it.
    std::optional<int64_t> lengthUs;
    int64_t positionUs = 0;  // at the time `at`
    Clock::time_point at{};

    // Where the timeline stands at `now`: it runs at rate 1 while playing, up to the length.
    int64_t position_at(Clock::time_point now) const {
        int64_t p = positionUs;
        if (active && playing && now > at) p += std::chrono::duration_cast<std::chrono::microseconds>(now - at).count();
        if (lengthUs) p = std::min(p, *lengthUs);
        return std::max<int64_t>(p, 0);
    }
    std::string status() const { return !active ? "Stopped" : playing ? "Playing" : "Paused"; }
    bool offers_next() const { return active && canNext; }
    bool offers_previous() const { return active && canPrevious; }
    bool same_metadata(const Shown& o) const {
        return active == o.active && track == o.track && lengthUs == o.lengthUs;
    }
};

Shown next_shown(const Shown& last, const MediaControlsState& s, Clock::time_point now) {
    Shown next = last;
    // The timeline goes on from where it has run to; a new position below replaces it.
    next.positionUs = last.position_at(now);
    next.at = now;
    next.active = s.active;
    next.playing = s.playing;
    next.canNext = s.canNext;
    next.canPrevious = s.canPrevious;
    if (!s.active) {
        // Switched off: the next active state writes its display afresh.
        next.identity.clear();
        next.lengthUs.reset();
        next.positionUs = 0;
        return next;
    }
    std::string identity = s.title;
    for (const std::string* part : {&s.artist, &s.album}) identity += '\x01' + *part;
    identity += '\x01' + s.thumbnail.value_or("") + '\x01' + (s.video ? "1" : "0");
    if (identity != last.identity || !last.active) {
        next.identity = std::move(identity);
        next.track = last.track + 1;
        next.title = bus_text(s.title);
        next.artist = bus_text(s.artist);
        next.album = s.video ? std::string() : bus_text(s.album);
        next.artUrl = artwork_uri(s.thumbnail);
        next.lengthUs.reset();
        next.positionUs = 0;
    }
    if (s.durationMs > 0) {
        const uint64_t duration = std::min<uint64_t>(s.durationMs, INT64_MAX / 1000);
        next.lengthUs = static_cast<int64_t>(duration * 1000);
        next.positionUs = static_cast<int64_t>(std::min(s.positionMs, duration) * 1000);
    }
    return next;
}

// The Player properties whose values differ between two shown states, by their bus names.
std::set<std::string> changed_properties(const Shown& a, const Shown& b) {
    std::set<std::string> names;
    if (a.status() != b.status()) names.insert("PlaybackStatus");
    if (!a.same_metadata(b)) names.insert("Metadata");
    if (a.active != b.active) names.insert({"CanPlay", "CanPause"});
    if (a.offers_next() != b.offers_next()) names.insert("CanGoNext");
    if (a.offers_previous() != b.offers_previous()) names.insert("CanGoPrevious");
    return names;
}

// Whether `next` moves the timeline of the same track away from where it ran to by `now`.
bool jumped(const Shown& last, const Shown& next, const MediaControlsState& s, Clock::time_point now) {
    if (!last.active || !next.active || next.track != last.track || s.durationMs == 0) return false;
    const int64_t ran = last.position_at(now);
    return next.positionUs > ran + kJumpUs || next.positionUs < ran - kJumpUs;
}

std::map<std::string, sdbus::Variant> metadata_of(const Shown& s) {
    std::map<std::string, sdbus::Variant> m;
    if (!s.active) return m;  // no current track: an empty map
    m["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath(kTrackPathPrefix + std::to_string(s.track)));
    if (!s.title.empty()) m["xesam:title"] = sdbus::Variant(s.title);
    if (!s.artist.empty()) m["xesam:artist"] = sdbus::Variant(std::vector<std::string>{s.artist});
    if (!s.album.empty()) m["xesam:album"] = sdbus::Variant(s.album);
    if (!s.artUrl.empty()) m["mpris:artUrl"] = sdbus::Variant(s.artUrl);
    if (s.lengthUs) m["mpris:length"] = sdbus::Variant(*s.lengthUs);
    return m;
}

Error platform_error(std::string step, const std::exception& e) {
    return Error(std::move(step)).caused_by(Error(e.what()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

enum class Command { play, pause, play_pause, stop, next, previous };

class MprisPlayer final : public MediaControls {
public:
    MprisPlayer(std::unique_ptr<sdbus::IConnection> connection, MediaButtonHandler on_button, MediaControlsClock clock,
                int wake_fd)
        : connection_(std::move(connection)),
          on_button_(std::move(on_button)),
          clock_(clock ? std::move(clock) : MediaControlsClock([] { return Clock::now(); })),
          wake_(wake_fd) {}

    ~MprisPlayer() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
        // The bus thread is gone: the object and then the connection are released on this thread.
    }

    // Registers the object and claims the name; throws sdbus::Error.
    void register_on_bus() {
        object_ = sdbus::createObject(*connection_, kObjectPath);
        auto& o = *object_;

        o.registerMethod("Raise").onInterface(kRootInterface).implementedAs([] {});
        o.registerMethod("Quit").onInterface(kRootInterface).implementedAs([] {});
        constant(kRootInterface, "Identity", std::string("Kestova Media"));
        constant(kRootInterface, "DesktopEntry", std::string("kestova_media"));
        for (const char* name : {"CanQuit", "CanRaise", "HasTrackList"}) constant(kRootInterface, name, false);
        for (const char* name : {"SupportedUriSchemes", "SupportedMimeTypes"})
            constant(kRootInterface, name, std::vector<std::string>{});

        const std::pair<const char*, Command> commands[] = {
            {"Play", Command::play}, {"Pause", Command::pause}, {"PlayPause", Command::play_pause},
            {"Stop", Command::stop}, {"Next", Command::next},   {"Previous", Command::previous},
        };
        for (const auto& [name, command] : commands)
            o.registerMethod(name).onInterface(kPlayerInterface).implementedAs([this, c = command] { press(c); });
        // Seeking is not offered (CanSeek is false): these have no effect, as MPRIS prescribes.
        o.registerMethod("Seek").onInterface(kPlayerInterface).withInputParamNames("Offset")
            .implementedAs([](int64_t) {});
        o.registerMethod("SetPosition").onInterface(kPlayerInterface).withInputParamNames("TrackId", "Position")
            .implementedAs([](sdbus::ObjectPath, int64_t) {});
        o.registerMethod("OpenUri").onInterface(kPlayerInterface).withInputParamNames("Uri")
            .implementedAs([](const std::string&) {
                throw sdbus::Error("org.freedesktop.DBus.Error.NotSupported", "no URI scheme is supported");
            });
        o.registerSignal("Seeked").onInterface(kPlayerInterface).withParameters<int64_t>("Position");

        changing("PlaybackStatus", [this] { return shown().status(); });
        changing("Metadata", [this] { return metadata_of(shown()); });
        changing("CanGoNext", [this] { return shown().offers_next(); });
        changing("CanGoPrevious", [this] { return shown().offers_previous(); });
        for (const char* name : {"CanPlay", "CanPause"}) changing(name, [this] { return shown().active; });
        // MPRIS clients read the position when they need it; it is never signalled, only its jumps.
        o.registerProperty("Position").onInterface(kPlayerInterface)
            .withGetter([this] { return shown().position_at(clock_()); })
            .withUpdateBehavior(sdbus::Flags::EMITS_NO_SIGNAL);
        for (const char* name : {"Rate", "MinimumRate", "MaximumRate"}) constant(kPlayerInterface, name, 1.0);
        constant(kPlayerInterface, "CanSeek", false);
        constant(kPlayerInterface, "CanControl", true);
        o.finishRegistration();

        connection_->setMethodCallTimeout(
            std::chrono::duration_cast<std::chrono::microseconds>(kOpeningCallTimeout).count());
        connection_->requestName(kBusName);
    }

    void start() {
        thread_ = std::thread([this] { serve(); });
        ::pthread_setname_np(thread_.native_handle(), "kestova-mpris");
    }

    Status update(const MediaControlsState& state) override {
        // Only this (the updating) thread writes shown_, so it may read it without the lock; the
        // new display, with its file check, is prepared outside the lock.
        const Clock::time_point now = clock_();
        Shown next = next_shown(shown_, state, now);
        const std::set<std::string> changed = changed_properties(shown_, next);
        const bool jump = jumped(shown_, next, state, now);
        {
            std::lock_guard lock(mutex_);
            if (failure_) return fail(*failure_);
            if (jump) seeked_ = next.positionUs;
            shown_ = std::move(next);
            pending_.insert(changed.begin(), changed.end());
        }
        if (!changed.empty() || jump) wake();
        return {};
    }

private:
    template <class Value>
    void constant(const char* interface, const char* name, Value value) {
        object_->registerProperty(name).onInterface(interface).withGetter([value] { return value; })
            .withUpdateBehavior(sdbus::Flags::CONST_PROPERTY_VALUE);
    }
    // A Player property whose changes update() signals.
    template <class Getter>
    void changing(const char* name, Getter getter) {
        object_->registerProperty(name).onInterface(kPlayerInterface).withGetter(std::move(getter));
    }

    Shown shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    void wake() noexcept {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
    }

    void press(Command command) {
        const Shown s = shown();
        if (!s.active) return;  // switched off: no key is offered
        std::optional<MediaButton> button;
        switch (command) {
            case Command::play: button = MediaButton::play; break;
            case Command::pause: button = MediaButton::pause; break;
            case Command::play_pause: button = s.playing ? MediaButton::pause : MediaButton::play; break;
            case Command::stop: button = MediaButton::stop; break;
            case Command::next:
                if (s.offers_next()) button = MediaButton::next;
                break;
            case Command::previous:
                if (s.offers_previous()) button = MediaButton::previous;
                break;
        }
        if (!button) return;
        try {
            on_button_(*button);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestova: media key handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "kestova: media key handler failed\n");
        }
    }

    // The bus thread: serves requests and emits the changes update() recorded, until stopped or
    // until the connection fails, which later updates then report.
    void serve() {
        try {
            for (;;) {
                while (connection_->processPendingRequest()) {
                }
                const auto poll_data = connection_->getEventLoopPollData();
                pollfd fds[2] = {{poll_data.fd, poll_data.events, 0}, {wake_.get(), POLLIN, 0}};
                if (::poll(fds, 2, poll_data.getPollTimeout()) < 0) {
                    if (errno == EINTR) continue;
                    throw std::system_error(errno, std::system_category(), "poll");
                }
                if (!(fds[1].revents & POLLIN)) continue;
                uint64_t count = 0;
                [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
                std::vector<std::string> names;
                std::optional<int64_t> seeked;
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) return;
                    names.assign(pending_.begin(), pending_.end());
                    pending_.clear();
                    seeked = std::exchange(seeked_, std::nullopt);
                }
                if (!names.empty()) object_->emitPropertiesChangedSignal(kPlayerInterface, names);
                if (seeked) object_->emitSignal("Seeked").onInterface(kPlayerInterface).withArguments(*seeked);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestova: media controls left the session bus: %s\n", e.what());
            std::lock_guard lock(mutex_);
            failure_ = platform_error("the session bus connection of the media controls failed", e);
        }
    }

    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;  // released before the connection
    const MediaButtonHandler on_button_;
    const MediaControlsClock clock_;
    FileDescriptor wake_;
    std::thread thread_;

    mutable std::mutex mutex_;  // guards the members below
    Shown shown_;
    std::set<std::string> pending_;  // Player properties changed since the last emission
    std::optional<int64_t> seeked_;  // the position of a jump not signalled yet
    bool stopping_ = false;
    std::optional<Error> failure_;
};

}  // namespace

Result<std::unique_ptr<MediaControls>> open_media_controls(MediaButtonHandler on_button, MediaControlsClock clock) {
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& e) {
        // A desktop without a session bus is a condition to report, not a fault: no back trace.
        return fail(Error::from_parts("could not connect to the session bus", {e.what()}));
    }
    const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) {
        return fail(Error("could not create the media controls' wake-up descriptor")
                        .caused_by(Error(std::strerror(errno))));
    }
    auto player = std::make_unique<MprisPlayer>(std::move(connection), std::move(on_button), std::move(clock), wake_fd);
    try {
        player->register_on_bus();
    } catch (const sdbus::Error& e) {
        return fail(platform_error(std::string("could not publish the media player ") + kBusName, e));
    }
    try {
        player->start();
    } catch (const std::system_error& e) {
        return fail(platform_error("could not start the media controls' bus thread", e));
    }
    return std::unique_ptr<MediaControls>(std::move(player));
}

}  // namespace kestova::platform
