/*
 * Drives one recording at a time through the phases idle, recording, paused and finalizing.
 * Options are first checked into a plan; `start` and `resume` each run a new FFmpeg segment in the
 * recording's private folder, `pause` closes it, and `stop` closes the last one and has all usable
 * segments joined. Calls that change the recording hold `slot_mutex` for their whole length, while
 * phase and elapsed time sit under `progress_mutex`, so status can be read during a long stop. The
 * shared `State` is also reached through weak pointers by two kinds of detached thread: the one
 * that handles an FFmpeg that ended by itself, and the one-second status ticker. Folders left by
 * an earlier run are found by name and saved by `recover`.
 */
#include "kestova/recorder/recorder.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "kestova/common/text.hpp"

namespace kestova::recorder {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

enum class Phase { idle, recording, paused, finalizing };

const char* phase_name(Phase p) {
    switch (p) {
        case Phase::recording: return "recording";
        case Phase::paused: return "paused";
        case Phase::finalizing: return "finalizing";
        case Phase::idle: break;
    }
    return "idle";
}

// Wall-clock time, used only for the recording folder's name; elapsed time uses the steady clock,
// which a change of the system time does not move. A clock set before 1970 gives 0 rather than a
// huge unsigned number.
uint64_t wall_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

// The text and its line feed go out in one `write`, so lines from several threads are less likely
// to mix. A failed write is ignored: the message is only informative.
void write_stderr_line(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, text.data(), text.size());
}

uint64_t ms_since(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace

// Turns the caller's options into a plan, or fails with the text of the first check that does not
// hold. Nothing is touched on disk, so a refusal needs no cleanup.
Result<RecordingPlan> check_record_options(const api::RecordOptions& o) {
    RecordingPlan plan;
    plan.source = o.mode;
    if (o.mode == "screen" || o.mode == "region") {
        // Sides are rounded down to even numbers: 1921 x 1081 becomes 1920 x 1080. The lower bound
        // is tested on the side as given and the upper one on the rounded side, so 16385 passes as
        // 16384 and 16386 fails.
        const uint32_t w = o.width & ~1u, h = o.height & ~1u;
        if (o.width < 16 || o.height < 16 || w > 16384 || h > 16384) return fail("zone too small");
        plan.x = o.x;
        plan.y = o.y;
        plan.width = w;
        plan.height = h;
    } else if (o.mode == "window") {
        // The title is trimmed only for the check; the plan keeps it as given, and the window is
        // looked up by that text. The explicit length 3 keeps the leading NUL in the set of
        // refused characters, which a plain C string would end at.
        const std::string_view trimmed = text::trim_white(o.window);
        if (trimmed.empty() || trimmed.size() > 512 || trimmed.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
            return fail("window not chosen");
        plan.window = o.window;
    } else {
        return fail("source " + o.mode + " not supported");
    }
    if (o.fps != 24 && o.fps != 30 && o.fps != 60) return fail("fps " + std::to_string(o.fps) + " not supported");
    if (o.quality != "medium" && o.quality != "high" && o.quality != "original")
        return fail("quality " + o.quality + " not supported");
    if (o.format != "mp4" && o.format != "mkv" && o.format != "webm" && o.format != "gif")
        return fail("format " + o.format + " not supported");
    if (!fs::path(o.folder).is_absolute()) return fail("folder must be absolute");
    plan.fps = o.fps;
    plan.quality = o.quality;
    plan.format = o.format;
    plan.system_audio = o.systemAudio;
    plan.mic = o.mic;
    plan.cursor = o.cursor;
    plan.folder = o.folder;
    return plan;
}

// Owned by the `Recorder` through a shared pointer, so that a detached thread in the middle of its
// work keeps it valid. Where both mutexes are needed, `slot_mutex` is taken before
// `progress_mutex`; the opposite order could deadlock.
struct Recorder::State {
    RecorderServices services;
    std::mutex slot_mutex;  // the recording slot
    // Null means no recording. A recording whose `running` is null is paused: its earlier segments
    // stay listed until a stop.
    std::unique_ptr<ActiveRecording> active;
    std::atomic<bool> preparing{false};
    std::shared_ptr<std::atomic<bool>> mic_muted = std::make_shared<std::atomic<bool>>(false);

    mutable std::mutex progress_mutex;
    Phase phase = Phase::idle;
    // Set only while a segment's time is counting; `finished_ms` holds the time of the closed
    // ones. With 4000 ms finished and a segment begun 1500 ms ago, the status says 5500 ms.
    std::optional<Clock::time_point> segment_start;
    uint64_t finished_ms = 0;
    bool mic_flag = false;

    std::atomic<bool> ticker_started{false};
    // Tells the ticker to end even when another thread still holds the state after the `Recorder`
    // is gone.
    std::atomic<bool> alive{true};

    api::RecorderStatus status_now() const {
        std::lock_guard lock(progress_mutex);
        api::RecorderStatus s;
        s.state = phase_name(phase);
        s.elapsedMs = finished_ms + (segment_start ? ms_since(*segment_start) : 0);
        s.micMuted = mic_flag;
        return s;
    }
    // `status_now` has released `progress_mutex` before the sink is called. Callers must not hold
    // that mutex, which is not recursive. `stop` calls this with `slot_mutex` held, so a sink must
    // not call back into a method that waits for the slot.
    void emit_status() const {
        if (services.emit) services.emit(status_now());
    }
    void set_idle() {
        std::lock_guard lock(progress_mutex);
        phase = Phase::idle;
        segment_start.reset();
        finished_ms = 0;
    }
    // The answer of a call that found no recording.
    static Status not_recording() { return fail("not recording"); }
};

namespace {

using State = Recorder::State;

// The segment's FFmpeg ended by itself (its window closed, the screen changed): the segment is
// closed and stays listed with the ones before it, and the recording is paused; a stop joins the
// usable ones, a resume tries a new segment.
void recording_died(const std::shared_ptr<State>& state, uint64_t generation, std::string error) {
    std::unique_lock slot(state->slot_mutex);
    auto& active = state->active;
    // The wait for the slot may have let a pause, stop or resume go first. If generation 3 died
    // but a resume has started generation 4, the numbers differ and the new segment is left alone.
    if (!active || active->generation != generation || !active->running) return;
    std::string detail(text::trim_white(error));
    // FFmpeg can end without an error line; its exit status is then the only explanation. It is
    // read before `kill_segment`, which gives up the job.
    if (detail.empty() && active->running->job) {
        if (auto status = active->running->job->wait(platform::Deadline::never()); status && *status)
            detail = "FFmpeg ended (" + (*status)->describe() + ")";
    }
    kill_segment(*active);
    {
        std::lock_guard lock(state->progress_mutex);
        if (state->segment_start) state->finished_ms += ms_since(*state->segment_start);
        state->segment_start.reset();
        state->phase = Phase::paused;
    }
    slot.unlock();
    write_stderr_line("recorder: the segment's FFmpeg ended, recording paused: " + std::string(text::first_scalars(detail, 300)));
    state->emit_status();
}

// The callback holds the state weakly: a strong pointer would form a cycle, since the state owns
// the recording whose reader thread holds the callback.
std::function<void(uint64_t, std::string)> death_watch(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    return [weak](uint64_t generation, std::string error) {
        // Off the segment's reader thread, which the handling joins.
        std::thread([weak, generation, error = std::move(error)]() mutable {
            if (auto s = weak.lock()) recording_died(s, generation, std::move(error));
        }).detach();
    };
}

}  // namespace

Recorder::Recorder(RecorderServices services) : state_(std::make_shared<State>()) {
    state_->services = std::move(services);
}

// Waits for a call that holds the slot, then lets the recording's destructor kill a running
// segment. The folder is not removed, so `recover` can still find what it holds.
Recorder::~Recorder() {
    state_->alive = false;
    std::lock_guard slot(state_->slot_mutex);
    state_->active.reset();
}

Status Recorder::start(const api::RecordOptions& options) {
    auto& s = *state_;
    auto plan = check_record_options(options);
    if (!plan) return fail(std::move(plan.error()));
    const auto ffmpeg = s.services.ffmpeg();
    if (!ffmpeg) return fail("ffmpeg_missing");
    const std::string encoder = s.services.encoder(*ffmpeg);
    if (auto runtime = s.services.runtime(); !runtime) return runtime;
    // A second start is refused at once instead of waiting for the first one's slot. `Prepared`
    // clears the flag on every way out, failures included.
    if (s.preparing.exchange(true)) return fail("already recording");
    struct Prepared {
        std::atomic<bool>& flag;
        ~Prepared() { flag = false; }
    } prepared{s.preparing};
    // May wait for a stop or a recovery under way; only then does `active` tell whether the place
    // is free.
    std::unique_lock slot(s.slot_mutex);
    if (s.active) return fail("already recording");
    std::optional<uint32_t> window_id;
    if (plan->source == "window") {
        window_id = s.services.find_window(plan->window);
        if (!window_id) return fail("record_failed: no window is titled \"" + plan->window + "\"");
    }
    std::error_code ec;
    fs::create_directories(plan->folder, ec);
    if (ec) return fail(plan->folder.string() + ": " + ec.message());
    // `mkdtemp` writes the chosen letters over the X's in place, so `tmpl` is the real folder name
    // from here on.
    std::string tmpl = recording_folder_template(plan->folder, wall_ms()).string();
    if (!::mkdtemp(tmpl.data())) return fail(tmpl + ": " + std::strerror(errno));
    // Without its plan file the folder would not be known as a recording's after a crash.
    if (auto planned = write_plan_file(tmpl, *plan); !planned) {
        remove_recording_folder(tmpl);
        return fail(std::move(planned.error()));
    }

    auto active = std::make_unique<ActiveRecording>();
    active->plan = std::move(*plan);
    active->ffmpeg = *ffmpeg;
    active->encoder = encoder;
    active->window_id = window_id;
    active->temporary = tmpl;
    auto started = run_recording_segment(*active, s.mic_muted, s.services.sources, death_watch(state_));
    if (!started) {
        remove_recording_folder(active->temporary);
        return fail(std::move(started.error()));
    }
    {
        std::lock_guard lock(s.progress_mutex);
        s.phase = Phase::recording;
        s.finished_ms = 0;
        // The time of the segment's first written frame where known, not of this line, so FFmpeg's
        // start-up is not counted as recorded.
        s.segment_start = *started;
    }
    // An FFmpeg that dies right after being confirmed is handled by a thread that waits for the
    // slot, so it finds the recording already stored here.
    s.active = std::move(active);
    slot.unlock();
    s.emit_status();
    return {};
}

// Pausing a paused recording succeeds and emits nothing. The segment is closed for good; a resume
// begins another file.
Status Recorder::pause() {
    auto& s = *state_;
    if (auto runtime = s.services.runtime(); !runtime) return runtime;
    std::unique_lock slot(s.slot_mutex);
    if (!s.active) return s.not_recording();
    if (!s.active->running) return {};
    {
        // The segment's time ends at the call, not once FFmpeg has written its end.
        std::lock_guard lock(s.progress_mutex);
        if (s.segment_start) s.finished_ms += ms_since(*s.segment_start);
        s.segment_start.reset();
        s.phase = Phase::paused;
    }
    close_segment(*s.active);
    slot.unlock();
    s.emit_status();
    return {};
}

// A failed resume leaves the recording paused with its earlier segments, so it can be tried again
// or stopped.
Status Recorder::resume() {
    auto& s = *state_;
    if (auto runtime = s.services.runtime(); !runtime) return runtime;
    std::unique_lock slot(s.slot_mutex);
    if (!s.active) return s.not_recording();
    if (s.active->running) return {};
    auto started = run_recording_segment(*s.active, s.mic_muted, s.services.sources, death_watch(state_));
    if (!started) return fail(std::move(started.error()));
    {
        std::lock_guard lock(s.progress_mutex);
        s.segment_start = *started;
        s.phase = Phase::recording;
    }
    slot.unlock();
    s.emit_status();
    return {};
}

// Holds the slot until the joined file is in place, so a start or pause from another thread waits
// for the whole join.
Result<api::Recording> Recorder::stop(const std::string& stem) {
    auto& s = *state_;
    if (auto runtime = s.services.runtime(); !runtime) return fail(std::move(runtime.error()));
    std::unique_lock slot(s.slot_mutex);
    // Taken out before the join: whether it succeeds or not, the recorder is free afterwards.
    // Segments left by a failed join stay in their folder for `recover`.
    auto active = std::move(s.active);
    if (!active) {
        auto answer = s.not_recording();
        return fail(std::move(answer.error()));
    }
    uint64_t recorded = 0;
    {
        // As with a pause, the time recorded ends at the call.
        std::lock_guard lock(s.progress_mutex);
        if (s.segment_start) s.finished_ms += ms_since(*s.segment_start);
        s.segment_start.reset();
        s.phase = Phase::finalizing;
        // Also the length limit given to the join. After 5000 ms, a pause, and 2500 ms more it is
        // 7500; a stop while paused adds nothing, as `segment_start` is empty.
        recorded = s.finished_ms;
    }
    s.emit_status();
    if (active->running) close_segment(*active);
    auto result = finish_recording(*active, stem, recorded, s.services.register_file);
    s.set_idle();
    s.emit_status();
    active.reset();
    return result;
}

namespace {

void take_out(State& s, bool remove_folder) {
    // Does not wait: when another call holds the slot, such as a stop that is joining, this
    // returns without doing anything and that call goes on.
    std::unique_lock slot(s.slot_mutex, std::try_to_lock);
    if (!slot.owns_lock() || !s.active) return;
    if (remove_folder) {
        kill_segment(*s.active);
    } else {
        close_segment(*s.active);  // a whole segment file stays for the next start to find
    }
    if (remove_folder) remove_recording_folder(s.active->temporary);
    s.active.reset();
    s.set_idle();
    slot.unlock();
    s.emit_status();
}

}  // namespace

void Recorder::abort() { take_out(*state_, true); }
void Recorder::end_for_shutdown() { take_out(*state_, false); }

// Tries each recording folder left in `folder` and answers with what was saved, lost or failed.
// With `told_lost` empty it looks at all of them; otherwise only at those named there, which are
// removed if still lost.
Result<std::vector<api::RecoveredRecording>> Recorder::recover(const fs::path& folder, const std::string& word,
                                                                const std::vector<fs::path>& told_lost) {
    auto& s = *state_;
    if (auto runtime = s.services.runtime(); !runtime) return fail(std::move(runtime.error()));
    if (!folder.is_absolute()) return fail("folder must be absolute");
    const auto ffmpeg = s.services.ffmpeg();
    if (!ffmpeg) return fail("ffmpeg_missing");
    // Held throughout: no recording starts in the folder meanwhile.
    std::unique_lock slot(s.slot_mutex);
    // The current recording's own folder, paused or not, must be skipped, or its segments would be
    // joined while it is still in use.
    const std::optional<fs::path> running = s.active ? std::optional(s.active->temporary.lexically_normal()) : std::nullopt;
    const auto told = [&](const fs::path& p) {
        return std::any_of(told_lost.begin(), told_lost.end(),
                           [&](const fs::path& t) { return t.lexically_normal() == p.lexically_normal(); });
    };
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!is_recording_folder_name(it->path().filename().string())) continue;
        // `symlink_status` does not follow links, so a link with a recording folder's name is
        // passed over.
        if (it->symlink_status(type_ec).type() != fs::file_type::directory || type_ec) continue;
        if (running && it->path().lexically_normal() == *running) continue;
        // The call that removes what the user was told is lost looks at nothing else: a folder
        // that failed is not joined a second time in the same start.
        if (!told_lost.empty() && !told(it->path())) continue;
        // Collected first and handled after the listing, because recovery adds files to this same
        // directory and removes folders from it.
        found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<api::RecoveredRecording> answer;
    for (const auto& temporary : found) {
        const bool lost_told = told(temporary);
        // Named after when it was recorded, not when it is recovered.
        const auto started = recording_folder_start_ms(temporary.filename().string());
        const std::string stem = recording_stem(word, started.value_or(0));
        auto recovered = recover_folder(temporary, *ffmpeg, stem, lost_told, s.services.register_file);
        // An empty result means the folder gave nothing to report, for instance because it has no
        // plan file. A loss the user already knows of is not reported twice.
        if (!recovered || (lost_told && recovered->outcome == "lost")) continue;
        answer.push_back(std::move(*recovered));
    }
    return answer;
}

api::RecorderStatus Recorder::status() const { return state_->status_now(); }

// Works with or without a recording, and the setting carries over to later ones. The atomic is
// shared with the sound capture; `mic_flag` is the copy that the status reads under its mutex.
void Recorder::set_mic_muted(bool muted) {
    state_->mic_muted->store(muted);
    {
        std::lock_guard lock(state_->progress_mutex);
        state_->mic_flag = muted;
    }
    state_->emit_status();
}

// The new sink gets the present status at once. The ticker is started on the first call only and
// serves later sinks too.
void Recorder::sink_registered() {
    state_->emit_status();
    if (state_->ticker_started.exchange(true)) return;
    std::weak_ptr<State> weak = state_;
    std::thread([weak] {
        auto next = Clock::now();
        for (;;) {
            // Counted from the previous due time rather than from now, so the time an emission
            // takes does not add up into drift.
            next += std::chrono::seconds(1);
            std::this_thread::sleep_until(next);
            // A strong pointer is held only for the length of a tick, so the sleeping thread does
            // not keep the state alive; it ends at its next wake-up after the `Recorder` is
            // destroyed.
            auto s = weak.lock();
            if (!s || !s->alive) return;
            bool recording;
            {
                // Released before `emit_status`, which locks the same mutex.
                std::lock_guard lock(s->progress_mutex);
                recording = s->phase == Phase::recording;
            }
            if (recording) s->emit_status();
        }
    }).detach();
}

// True while paused and while a stop is joining. A start still under way counts as idle until its
// first segment runs.
bool Recorder::busy() const {
    std::lock_guard lock(state_->progress_mutex);
    return state_->phase != Phase::idle;
}

}  // namespace kestova::recorder
