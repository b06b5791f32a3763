// The system media calls through the core's C entries, against the desktop side of a real
// session bus: systemMediaUpdate publishes the track that playerctl reads, the keys playerctl
// presses arrive on the systemMediaButtons stream as their words, and without a bus the update
// answers the error and the core carries on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova/platform/process.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace {

namespace api = kestova::api;
using kestova::testing::Mailbox;
using namespace kestova::platform;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The core hands its messages to this function. When the mailbox takes one, the memory is ours and
// is freed here, after deliver() has returned; when it does not, false tells the core so and the
// message is left alone.
bool post_to_mailbox(int64_t port, uint8_t* message, int32_t length) {
    const bool taken = Mailbox::instance().deliver(port, message, length);
    if (taken) kv_message_free(message, length);
    return taken;
}

// Arguments must lie in memory from kv_args_new, because the core takes them over with the call;
// the callers here never free them. The copy is skipped for empty input, whose data() may be null.
uint8_t* core_copy(const Bytes& bytes) {
    uint8_t* data = kv_args_new(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

// Makes the call synchronously, so the reply comes back directly and not through the mailbox. It
// is copied out first and then returned to the core with kv_reply_free. The first byte is 0 for
// success and 1 for an error, whose text follows.
Bytes update(const api::SystemMediaState& state) {
    const Bytes args = api::encode(state);
    const auto size = static_cast<int32_t>(args.size());
    kv_reply r = kv_call_sync(api::fn::systemMediaUpdate::id, core_copy(args), size, size);
    Bytes out(r.data, r.data + r.length);
    kv_reply_free(r.data, r.length);
    return out;
}

// Uses two ports: the first gets the answer to the call itself, the second the button events that
// come later. Waiting for the answer means the stream is registered before a key is pressed.
void listen_buttons(int64_t reply_port, int64_t sink_port) {
    const Bytes args = api::encode(api::StreamSink{sink_port});
    const auto size = static_cast<int32_t>(args.size());
    kv_call_async(api::fn::systemMediaButtons::id, reply_port, core_copy(args), size, size);
    ASSERT_EQ(Mailbox::instance().wait(reply_port), Bytes{0});
}

Bytes frame(uint8_t action, const std::string& text) {
    Bytes b{action};
    const auto t = api::encode(text);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

// Drops the status byte and decodes the rest, so it suits error replies and button events but not
// a bare success frame with nothing after the byte.
std::string frame_text(const Bytes& f) { return f.empty() ? "" : api::decode<std::string>(f.data() + 1, f.size() - 1); }

// Speaks only to the player named kestova. A failure comes back as "<failed: ...>" text, so the
// caller's comparison fails and shows the reason; a key press that worked prints nothing and gives
// "".
std::string playerctl(std::vector<std::string> arguments) {
    ProcessSpec spec;
    spec.program = "/usr/bin/playerctl";
    spec.arguments = {"--player=kestova"};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.stdout_mode = Stdio::pipe;
    auto done = run_to_completion(spec, 1 << 16, Deadline::after(10s), 2s);
    if (!done) return "<failed: " + done.error().error.text() + ">";
    if (!done->status.success()) return "<failed: " + done->status.describe() + ">";
    std::string out = done->outputs.stdout_bytes;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

api::SystemMediaState track(std::string title) {
    api::SystemMediaState s;
    s.active = true;
    s.playing = true;
    s.title = std::move(title);
    s.artist = "Nadia Ro";
    s.album = "Tides";
    s.canNext = true;
    s.canPrevious = true;
    s.positionMs = 2000;
    s.durationMs = 180000;
    return s;
}

// The post function has to be in place before a test listens for buttons, since both the answer
// and the events reach the mailbox through it.
class SystemMediaOnBus : public ::testing::Test {
protected:
    void SetUp() override { kv_set_post(&post_to_mailbox); }
};
// Started where no session bus answers (the CTest entry gives it a dead address).
using SystemMediaOffBus = SystemMediaOnBus;

TEST_F(SystemMediaOnBus, TheDesktopShowsTheTrackAndItsKeysArriveOnTheStream) {
    // Listening comes before the first update, so no key pressed afterwards can be missed.
    listen_buttons(1, 2);
    ASSERT_EQ(update(track("Blue Hour")), Bytes{0});
    EXPECT_EQ(playerctl({"metadata", "--format", "{{xesam:title}} / {{xesam:artist}}"}), "Blue Hour / Nadia Ro");
    EXPECT_EQ(playerctl({"status"}), "Playing");

    // Pairs the playerctl command with the word expected on the stream. The toggle gives "pause"
    // even after the "pause" and "play" presses: a key only reports a wish, and the published
    // state stays "playing" until the next update.
    const char* commands[][2] = {{"next", "next"},   {"previous", "previous"}, {"pause", "pause"},
                                 {"play", "play"},   {"play-pause", "pause"},  {"stop", "stop"}};
    std::size_t index = 0;
    for (const auto& [command, word] : commands) {
        EXPECT_EQ(playerctl({command}), "") << command;
        // The mailbox is asked for the event by its number on port 2, so the index must move on
        // once per key, from 0 to 5 here and then 6 for the toggle after the loop.
        auto event = Mailbox::instance().wait(2, index++);
        ASSERT_TRUE(event) << command;
        EXPECT_EQ(*event, frame(0, word)) << command;
    }

    // The UI reports pausing: the desktop sees it, and the toggle key now asks to play.
    auto paused = track("Blue Hour");
    paused.playing = false;
    ASSERT_EQ(update(paused), Bytes{0});
    EXPECT_EQ(playerctl({"status"}), "Paused");
    EXPECT_EQ(playerctl({"play-pause"}), "");
    auto event = Mailbox::instance().wait(2, index++);
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, frame(0, "play"));
}

TEST_F(SystemMediaOffBus, WithoutASessionBusTheUpdateFailsAndTheCoreCarriesOn) {
    for (int attempt = 0; attempt < 2; ++attempt) {  // each call tries again
        const Bytes reply = update(track("Blue Hour"));
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply[0], 1);
        const std::string text = frame_text(reply);
        // Only the start is compared, up to the family of D-Bus errors; which error it is depends
        // on how the connection failed.
        const std::string head = "could not connect to the session bus\n\nCaused by:\n    [org.freedesktop.DBus.Error.";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    }
    listen_buttons(3, 4);  // the stream still registers
    // An inactive state with no track needs the bus as well, so it answers an error too.
    EXPECT_EQ(update(api::SystemMediaState{})[0], 1);
}

// A session bus of the test's own, started by dbus-daemon, that it can take away.
class OwnBus {
public:
    // Returns only when the daemon has printed its address, so the bus can be used at once. With
    // --nofork the daemon stays the very process that the job holds, which is what lets stop() end
    // it.
    OwnBus() {
        ProcessSpec spec;
        spec.program = "/usr/bin/dbus-daemon";
        spec.arguments = {"--session", "--nofork", "--print-address=1"};
        spec.stdout_mode = Stdio::pipe;
        auto job = spawn_in_kill_job(spec);
        if (!job) throw std::runtime_error(job.error().text());
        job_.emplace(std::move(*job));
        char buf[512];
        for (;;) {
            // The address may arrive in pieces, so reading goes on until a newline ends the text.
            // An end of output or a read error before that throws.
            const auto n = ::read(job_->stdout_fd(), buf, sizeof buf);
            if (n <= 0) throw std::runtime_error("dbus-daemon printed no address");
            address_.append(buf, static_cast<std::size_t>(n));
            if (address_.back() == '\n') break;
        }
        // The newline is not part of the address. Setting the variable with overwrite replaces the
        // dead address given by CTest, or that of an earlier bus.
        address_.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    // Ends the daemon but leaves the variable pointing at it, so updates keep failing until
    // another OwnBus is made.
    void stop() { job_.reset(); }

private:
    std::optional<Job> job_;
    std::string address_;
};

TEST_F(SystemMediaOffBus, ALostBusIsReportedAndTheNextUpdateFindsANewOne) {
    auto first = std::make_unique<OwnBus>();
    ASSERT_EQ(update(track("Blue Hour")), Bytes{0});
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "Blue Hour");

    first->stop();
    // The controls notice the loss on their own thread; from then on the update says so.
    Bytes reply{0};
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The loss is noticed at no fixed moment, so updates are repeated every 20 ms for up to 5
    // seconds. The reply starts out as a success frame so that the loop is entered, and the first
    // error ends it.
    while (reply == Bytes{0} && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        reply = update(track("Blue Hour"));
    }
    ASSERT_EQ(reply[0], 1);
    EXPECT_EQ(frame_text(reply).rfind("the session bus connection of the media controls failed\n\nCaused by:", 0), 0u)
        << frame_text(reply);

    // Its constructor publishes the new address, and the update after it has to connect afresh
    // without a restart of the core.
    OwnBus second;
    ASSERT_EQ(update(track("Low Tide")), Bytes{0});
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "Low Tide");
}

}  // namespace
