// The recorder: start, pause, resume, stop and abort of one recording at a time, its status and
// the microphone switch.
//
// Phases: idle → recording (a segment runs) ⇄ paused → finalizing (stop joins the segments) →
// idle. A status is emitted after a successful start, a pause that closed a segment, a successful
// resume, twice by a stop (finalizing, then idle), after every microphone change, when a sink is
// registered, once a second while recording (the ticker), once when an abort takes the recording
// out (back to idle with the counters cleared), and once when the segment's FFmpeg dies (paused).
//
// A segment's FFmpeg that ends by itself after its start was confirmed (its window closed, the
// screen changed) pauses the recording: the segments so far stay, its error goes to standard error, a
// stop joins the usable ones and a resume tries a new segment.
//
// At shutdown a running segment is ended with "q" like a pause, so that its file is whole, and the
// private folder stays on disk for the next start to find (recover).
//
// Threads: start, pause, resume and stop block their callers and run one after the other on the
// slot's lock (stop holds it through the join); a second start while one is being prepared is
// refused at once. `abort` and `end_for_shutdown` only try the lock. Lock order: slot, then
// progress; the progress lock is released before anything is emitted.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/recorder/recording.hpp"

namespace kestova::recorder {

struct RecorderServices {
    std::function<std::optional<std::filesystem::path>()> ffmpeg;  // none: "ffmpeg_missing"
    std::function<std::string(const std::filesystem::path& ffmpeg)> encoder;
    std::function<Status()> runtime;  // "indexer not started"
    std::function<std::optional<uint32_t>(const std::string& title)> find_window;
    std::function<void(const api::RecorderStatus&)> emit;
    RegisterFile register_file;
    SourceFactory sources = sound_server_source;
};

// The checks of recorderStart that need nothing but the options, in the order they are made.
Result<RecordingPlan> check_record_options(const api::RecordOptions& options);

class Recorder {
public:
    explicit Recorder(RecorderServices services);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    Status start(const api::RecordOptions& options);
    Status pause();
    Status resume();
    Result<api::Recording> stop(const std::string& stem);
    // Discards a recording that no call is working on: its FFmpeg and sound end at once, its folder
    // is removed; back to idle with one status.
    void abort();
    // At shutdown: the running segment ends with "q" (its file whole), the folder stays on disk.
    void end_for_shutdown();

    // The recording folders an earlier run left in `folder` (it ended while recording), each
    // joined into a recording named after `word` and the time the folder's recording started
    // ("Recording 2026-03-05 09-07") or reported lost (see recover_folder). Only real folders of
    // the recorder's name forms directly in `folder` are looked at, never the running recording's.
    // With `told_lost`, only the folders named there are looked at again: the lost ones are
    // removed and not answered again (the user has been told), anything else is answered.
    // Errors: "indexer not started", "folder must be absolute", "ffmpeg_missing".
    Result<std::vector<api::RecoveredRecording>> recover(const std::filesystem::path& folder, const std::string& word,
                                                         const std::vector<std::filesystem::path>& told_lost);

    api::RecorderStatus status() const;
    void set_mic_muted(bool muted);
    // A sink was registered: the status now, then the ticker (started once).
    void sink_registered();
    // "recording" or "paused" or "finalizing": media work the update installation waits for.
    bool busy() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kestova::recorder
