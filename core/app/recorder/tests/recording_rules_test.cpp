// The recorder's rules: option checks, bit rates and command lines, the join list's quoting, and
// the sound path (queue bounds, the mix, the feeder's pace) on scripted sources.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "kestova/recorder/recorder.hpp"
#include "kestova/recorder/recording.hpp"
#include "kestova/recorder/sound_capture.hpp"

namespace kestova::recorder {
namespace {

namespace fs = std::filesystem;

// Joins without quoting, so an argument that contains a space would look like two in the expected
// text.
std::string joined(const Args& args) {
    std::string out;
    for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

// A request that passes every check at a valid size; the tests change single fields of it, so a
// refusal can be traced to that change.
api::RecordOptions region(uint32_t w, uint32_t h) {
    api::RecordOptions o;
    o.mode = "region";
    o.width = w;
    o.height = h;
    o.format = "mp4";
    o.fps = 30;
    o.quality = "medium";
    o.folder = "/videos";
    return o;
}

// The order shows where two fields are wrong at once: the fps 25 row also has a bad quality, and
// the fps message must win.
TEST(RecordOptionsCheck, InTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(api::RecordOptions&)> change;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"15 wide", [](auto& o) { o.width = 15; }, "zone too small"},
        {"17 wide records 16", [](auto& o) { o.width = 17; }, ""},
        {"16385 wide records 16384", [](auto& o) { o.width = 16385; }, ""},
        {"16386 wide", [](auto& o) { o.width = 16386; }, "zone too small"},
        {"a window of spaces", [](auto& o) { o.mode = "window"; o.window = "   "; }, "window not chosen"},
        {"a window with a line feed inside", [](auto& o) { o.mode = "window"; o.window = "a\nb"; }, "window not chosen"},
        {"a window ending in a line feed", [](auto& o) { o.mode = "window"; o.window = "Notes\n"; }, ""},
        {"a window title too long", [](auto& o) { o.mode = "window"; o.window = std::string(513, 'x'); }, "window not chosen"},
        {"another source", [](auto& o) { o.mode = "camera"; }, "source camera not supported"},
        {"fps 25 before the quality", [](auto& o) { o.fps = 25; o.quality = "best"; }, "fps 25 not supported"},
        {"quality", [](auto& o) { o.quality = "best"; }, "quality best not supported"},
        {"format", [](auto& o) { o.format = "avi"; }, "format avi not supported"},
        {"relative folder", [](auto& o) { o.folder = "videos"; }, "folder must be absolute"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that one row's change doesn't leak into the next.
        auto o = region(200, 200);
        c.change(o);
        auto plan = check_record_options(o);
        // An accepted plan is turned into an empty string, which lets one comparison cover both
        // acceptance and the exact refusal text.
        EXPECT_EQ(plan ? std::string() : plan.error().message(), c.error) << c.what;
    }
    // Odd widths are rounded down to even ones. This is why 16385 passes, as 16384, while 16386 is
    // refused in the table above.
    EXPECT_EQ(check_record_options(region(17, 200))->width, 16u);
    EXPECT_EQ(check_record_options(region(16385, 200))->width, 16384u);
    // Zero width and height show that a window is accepted without a size in the options.
    auto w = region(0, 0);
    w.mode = "window";
    w.window = "Notes\n";
    EXPECT_EQ(check_record_options(w)->window, "Notes\n");  // used as received
}

TEST(RecordingArgs, RatesAndCommandLines) {
    RecordingPlan p;
    p.source = "screen";
    p.width = 1920;
    p.height = 1080;
    p.fps = 30;
    p.quality = "medium";
    p.format = "mp4";
    // 1920 × 1080 × 30 × 0.08 is 4,976,640 bits a second, cut down to 4976 kbps.
    EXPECT_EQ(recording_kbps(p), 4976u);
    p.width = 3840, p.height = 2160, p.fps = 60, p.quality = "original";
    EXPECT_EQ(recording_kbps(p), 60000u);
    p.width = 320, p.height = 240, p.fps = 24, p.quality = "medium";
    // The same formula would give only 147 kbps for 320 × 240 at 24 fps, so 1000 is the lower
    // bound at work.
    EXPECT_EQ(recording_kbps(p), 1000u);
    p.source = "window";
    EXPECT_EQ(recording_kbps(p), 3981u);  // 1920×1080 × 24 × 0.08, whatever the window

    RecordingPlan r;
    r.source = "region";
    r.x = 10, r.y = 20, r.width = 1920, r.height = 1080, r.fps = 30, r.quality = "medium", r.format = "mp4";
    r.cursor = true;
    // The limits follow from the rate: maxrate is 1.5 × 4976 = 7464, bufsize 2 × 4976 = 9952, and
    // -g 60 is two seconds at 30 fps. The sound path adds the second input, its map and the AAC
    // options.
    EXPECT_EQ(joined(segment_arguments(r, "h264_nvenc", ":5", std::nullopt, fs::path("/t/sound-000.f32"), "/t/part-000.mkv")),
              "-hide_banner -loglevel error -y -nostats -progress pipe:1 -stats_period 0.05 -thread_queue_size 512 -probesize 32 -analyzeduration 0 -f x11grab -framerate 30 "
              "-draw_mouse 1 "
              "-video_size 1920x1080 -grab_x 10 -grab_y 20 -i :5 -thread_queue_size 1024 -probesize 32 -analyzeduration 0 -f f32le -ar 48000 -ac 2 "
              "-protocol_whitelist file -i file:/t/sound-000.f32 -map 0:v -map 1:a "
              "-vf crop=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -c:v h264_nvenc -preset p4 -tune ll "
              "-b:v 4976k -maxrate 7464k -bufsize 9952k -g 60 -c:a aac -b:a 160k -f matroska file:/t/part-000.mkv");
    r.source = "window";
    r.cursor = false;
    // The window id is passed in decimal: 0x400001 is 4194305. Without a sound path the second
    // input, the audio map and the audio codec must all be absent.
    EXPECT_EQ(joined(segment_arguments(r, "libx264", ":5", 0x400001u, std::nullopt, "/t/part-001.mkv")),
              "-hide_banner -loglevel error -y -nostats -progress pipe:1 -stats_period 0.05 -thread_queue_size 512 -probesize 32 -analyzeduration 0 -f x11grab -framerate 30 "
              "-draw_mouse 0 "
              "-window_id 4194305 -i :5 -map 0:v -vf crop=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -c:v libx264 "
              "-preset veryfast -tune zerolatency -b:v 4976k -maxrate 7464k -bufsize 9952k -g 60 -f matroska file:/t/part-001.mkv");
    EXPECT_EQ(segment_name(3), "part-003.mkv");

    RecordingPlan gif = r;
    gif.format = "gif";
    // Both sound flags are set on purpose: the format alone must be enough to turn sound off.
    gif.system_audio = gif.mic = true;
    EXPECT_FALSE(gif.with_sound());
    // The `true` marks the input as a join list, which brings in the concat demuxer; the
    // single-part call below passes false and reads the file directly. The plan's 30 fps doesn't
    // carry over, as a GIF is cut to 15.
    EXPECT_EQ(joined(final_arguments(gif, "/t/list.txt", true, "/t/final.part.gif")),
              "-hide_banner -nostdin -loglevel error -y -f concat -safe 0 -protocol_whitelist file -i file:/t/list.txt "
              "-map 0:v -vf fps=15:eof_action=pass,scale='min(960,iw)':-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
              "[b][p]paletteuse=dither=bayer -loop 0 -f gif file:/t/final.part.gif");
    RecordingPlan mp4 = r;
    mp4.format = "mp4";
    EXPECT_EQ(joined(final_arguments(mp4, "/t/part-000.mkv", false, "/t/final.part.mp4")),
              "-hide_banner -nostdin -loglevel error -y -protocol_whitelist file -i file:/t/part-000.mkv -map 0 -c copy "
              "-movflags +faststart -f mp4 file:/t/final.part.mp4");
    // The last argument is a length in milliseconds: 3045 becomes -t 3.045. The call above leaves
    // it out and gets no -t.
    EXPECT_EQ(joined(final_arguments(mp4, "/t/list.txt", true, "/t/final.part.mp4", 3'045)),
              "-hide_banner -nostdin -loglevel error -y -f concat -safe 0 -protocol_whitelist file -i file:/t/list.txt "
              "-map 0 -c copy -movflags +faststart -f mp4 -t 3.045 file:/t/final.part.mp4");

    // A quote can't be escaped inside a single-quoted name, so the name is closed, an escaped
    // quote added, and the name opened again.
    EXPECT_EQ(concat_list({"/v/a.mkv", "/v/it's/b.mkv"}), "file '/v/a.mkv'\nfile '/v/it'\\''s/b.mkv'\n");
}

TEST(SoundPath, QueueBoundsAndMix) {
    SoundQueue q;
    std::vector<float> block(28801, 0.1f);
    q.push(block.data(), block.size());
    EXPECT_EQ(q.size(), 28799u);  // two dropped: whole frames
    q.push(block.data(), 3);
    EXPECT_EQ(q.size(), 28800u);  // 28802: two dropped

    auto system = std::make_shared<SoundQueue>();
    auto mic = std::make_shared<SoundQueue>();
    // Eight samples are four stereo frames, so the two mixes of two frames below empty both queues
    // exactly.
    const std::vector<float> s(8, 0.8f), m(8, 0.7f), n(4, -0.5f);
    system->push(s.data(), s.size());
    mic->push(m.data(), m.size());
    const std::vector<SoundCapture::Source> sources = {{system, false}, {mic, true}};
    EXPECT_EQ(mix_tick(sources, 2, false), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));  // 1.5 clamped
    EXPECT_EQ(mix_tick(sources, 2, true), (std::vector<float>{0.8f, 0.8f, 0.8f, 0.8f}));   // muted, drained
    EXPECT_EQ(mic->size(), 0u);
    system->push(n.data(), n.size());
    // Four frames are asked for with two queued, so the second half must be silence. Leftover
    // system sound from the earlier mixes would show up here first.
    EXPECT_EQ(mix_tick(sources, 4, false), (std::vector<float>{-0.5f, -0.5f, -0.5f, -0.5f, 0, 0, 0, 0}));
}

// A source that gives a constant level at the device's pace.
class Steady final : public SoundSource {
public:
    explicit Steady(float level, bool opens = true) : level_(level), opens_(opens) {}
    std::optional<std::string> open() override {
        if (!opens_) return std::string("no such device");
        return std::nullopt;
    }
    bool read(std::vector<float>& samples, std::string&) override {
        // 960 samples are 480 stereo frames, or 10 ms at 48000 frames a second. Without the sleep
        // the capture thread would spin and keep overflowing its queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        samples.assign(960, level_);
        return true;
    }

private:
    float level_;
    bool opens_;
};

TEST(SoundPath, TheFeederWritesTheWallClocksFramesAndEndsWhenTheReaderGoes) {
    // A writable array, since mkdtemp replaces the X's in place. The new folder also guarantees
    // that mkfifo doesn't meet an existing path.
    char tmpl[] = "/tmp/kv-sound-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path fifo = fs::path(tmpl) / "sound.f32";
    auto muted = std::make_shared<std::atomic<bool>>(false);
    // The microphone cannot open: one line on standard error, the system sound goes on.
    auto capture = SoundCapture::start(fifo, true, true, muted, [](SourceKind k) -> std::unique_ptr<SoundSource> {
        return std::make_unique<Steady>(0.25f, k == SourceKind::system_sound);
    });
    ASSERT_TRUE(capture);
    EXPECT_EQ(fs::status(fifo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Every source has given its first block or failed: the picture may start.
    EXPECT_TRUE((*capture)->wait_until_heard(std::chrono::seconds(10)));
    // A second of sound (384000 bytes) arrives, and never ahead of the wall clock: the feeder
    // writes what 48000 frames a second call for since the connection, however the reader keeps up.
    // The clock starts before the open, which is where the connection is made: a reader descheduled
    // right after the open would otherwise see the first frames owed before its own start.
    const auto t0 = std::chrono::steady_clock::now();
    // This open blocks until the feeder, which tries every 10 ms, opens the writing end.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t bytes = 0, heard = 0;
    std::vector<char> buffer(65536);
    // The ten-second limit makes a stalled feeder fail the checks below and not hang the test.
    while (bytes < 384000 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        // Asks for no more than is still missing, so the total can stop at exactly 384000 bytes:
        // 48000 frames × 2 channels × 4 bytes.
        const ssize_t r = ::read(fd, buffer.data(), std::min<std::size_t>(buffer.size(), 384000 - bytes));
        if (r <= 0) break;
        bytes += static_cast<std::size_t>(r);
        for (ssize_t at = 0; at + 4 <= r; at += 4) {
            float v = 0;
            std::memcpy(&v, buffer.data() + at, 4);
            // Exact comparison works because 0.25 has an exact float form and the refused
            // microphone adds nothing to the mix.
            heard += v == 0.25f;
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(bytes, 384000u);
    EXPECT_GE(elapsed, 0.95);  // not faster than 48000 frames a second
    // The source's level, not silence, bar the ticks where the source, paced by its own sleeps,
    // had not delivered yet.
    EXPECT_GT(heard, bytes / 4 / 2);
    ::close(fd);  // the feeder's next write fails: it ends, the capture stops quickly
    // Times the stop alone. It has to join the feeder, whose reader is gone, and the system
    // source, which is at most one short sleep away from seeing the flag.
    const auto s0 = std::chrono::steady_clock::now();
    (*capture)->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - s0, std::chrono::seconds(5));
    fs::remove_all(tmpl);
}

}  // namespace
}  // namespace kestova::recorder
