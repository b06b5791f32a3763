// A recording in segments: each start and resume runs one FFmpeg that grabs the X screen (a zone
// with x11grab, or one window by its id) with the mixed sound from a FIFO as a second input, and
// writes one Matroska segment into the recording's private folder; pause and stop end it with "q".
// Stop joins the usable segments (more than 1024 bytes) into the final file of the chosen format
// under a free name.
//
// The private folder is made with mkdtemp (0700) beside the final file; the sound FIFO (0600) and
// the segments live in it. Every FFmpeg is ended on every path: "q", then a kill after 10 s.
//
// Threads: the functions block their caller (a bridge worker under the recorder's slot lock). A
// segment's standard error is read by a thread of its own; when FFmpeg ends while the segment was
// not being closed, that thread calls the segment's `on_died` with the error text (on its own
// thread; the callback must not destroy the segment from there).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/recorder/sound_capture.hpp"

namespace kestova::recorder {

using Args = std::vector<std::string>;

inline constexpr std::size_t kUsableSegmentBytes = 1024;
// The longest wait for the sound's first block before a segment's FFmpeg starts: an output renders
// ahead by at most 2 s with the sound server's default latency.
inline constexpr std::chrono::milliseconds kSoundConnect{2500};
inline constexpr std::chrono::seconds kQuitGrace{10};
// The longest wait at a stop for FFmpeg's written time to reach the moment of the stop: a loaded
// machine encodes behind the grab, and what is still queued when "q" comes is dropped.
inline constexpr std::chrono::seconds kCatchUpLimit{5};
// The longest wait for a segment's first written frame, where its recorded time starts; an FFmpeg
// still running without one then is taken as started, its time counted from then.
inline constexpr std::chrono::seconds kFirstFrameLimit{10};

// The checked options of a recording.
struct RecordingPlan {
    std::string source;  // "screen", "region" or "window"
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;  // even
    std::string window;              // the title, as received
    std::string format;
    uint32_t fps = 30;
    std::string quality;
    bool system_audio = false, mic = false, cursor = false;
    std::filesystem::path folder;
    bool with_sound() const { return (system_audio || mic) && format != "gif"; }
};

// The video rate of the segments, kbit/s (1000..60000; a window counts as 1920×1080).
uint32_t recording_kbps(const RecordingPlan& plan);

// The segment's FFmpeg arguments. `window_id` for a window, `sound` the FIFO when the plan has sound.
Args segment_arguments(const RecordingPlan& plan, const std::string& encoder, const std::string& display,
                       std::optional<uint32_t> window_id, const std::optional<std::filesystem::path>& sound,
                       const std::filesystem::path& segment);
// "file '<path>'" lines with each "'" written as '\'' (the concat demuxer's quoting).
std::string concat_list(const std::vector<std::filesystem::path>& segments);
// The joining FFmpeg's arguments; a `length_ms` above 0 ends the file there (the time recorded).
Args final_arguments(const RecordingPlan& plan, const std::filesystem::path& input, bool is_list,
                     const std::filesystem::path& part, uint64_t length_ms = 0);
// "part-003.mkv" for n = 3.
std::string segment_name(std::size_t n);

// When a segment's first frame was written and how much FFmpeg has written since, from its
// progress lines.
struct SegmentProgress;

struct RunningSegment {
    std::optional<platform::Job> job;
    std::unique_ptr<SoundCapture> sound;
    std::filesystem::path fifo;
    std::thread reader;
    std::thread progress;  // drains FFmpeg's progress lines
    std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::string> error_text = std::make_shared<std::string>();
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<SegmentProgress> written;
};

struct ActiveRecording {
    RecordingPlan plan;
    std::filesystem::path ffmpeg;
    std::string encoder;
    std::optional<uint32_t> window_id;
    std::filesystem::path temporary;
    std::vector<std::filesystem::path> segments;
    std::unique_ptr<RunningSegment> running;
    uint64_t generation = 0;  // counts segment starts, tells one segment's death from another's
    ~ActiveRecording();
};

// Starts the next segment; on success it is the running one and listed, and the answer is the
// instant its first frame was written (known from FFmpeg's progress lines; the call returns then,
// or after kFirstFrameLimit at most), from which its recorded time counts. Errors:
// "record_failed: " and FFmpeg's first 300 characters when it ends before its first frame (its
// segment file is removed and the list is unchanged), the system's text otherwise.
Result<std::chrono::steady_clock::time_point> run_recording_segment(
    ActiveRecording& recording, std::shared_ptr<std::atomic<bool>> mic_muted, SourceFactory sources,
    std::function<void(uint64_t generation, std::string error)> on_died);

// Ends the running segment ("q", at most 10 s, then a kill), its sound and its reader.
void close_segment(ActiveRecording& recording);
// Ends the running segment at once (an abort or a death).
void kill_segment(ActiveRecording& recording);

// Library registration of a finished file, handed in by the caller.
using RegisterFile = std::function<void(const std::filesystem::path& file)>;

// The segments a join takes: those that are regular files (never a link or a FIFO; a file with
// other names, a backup's hard links, is read like any other) larger than 1024 bytes, in order.
std::vector<std::filesystem::path> usable_segments(const std::vector<std::filesystem::path>& segments);

// The private folder of a recording is "<folder>/.kestova-rec-<start ms>-XXXXXX" (made by mkdtemp;
// an earlier version named it "<folder>/.kestova-rec-<start ms>"). Besides the segments and the
// sound FIFOs it holds the plan file, written when the folder is made (it tells a later start how
// to finish the recording: "<format> <fps>"), and at a stop the join's own folder "joining-XXXXXX"
// (mkdtemp; the join list and FFmpeg's output, each created there exclusively) and the mark
// "joined.txt" naming it and the joined file's identity (device, inode, size), made (synced with
// the folder) once the joined file is whole and on the disk, and before it moves out. The
// recorder knows a folder as its own by that name form and its plan file (or its mark), and
// removes there only the names it makes.
inline constexpr const char* kPlanFileName = "recording.txt";
inline constexpr const char* kJoinedMark = "joined.txt";
std::filesystem::path recording_folder_template(const std::filesystem::path& folder, uint64_t start_ms);
bool is_recording_folder_name(std::string_view name);
// When the recording of a folder of that name started (ms since 1970); none for other names.
std::optional<uint64_t> recording_folder_start_ms(std::string_view name);
// "<word> 2026-03-05 09-07": the file stem of a recording started at `start_ms`, in local time.
std::string recording_stem(std::string_view word, uint64_t start_ms);
// The plan file, created exclusively (never through a link).
Status write_plan_file(const std::filesystem::path& temporary, const RecordingPlan& plan);
// Removes what the recorder makes in the folder (each only when a regular file, or the sound's
// FIFO), then the folder when it is empty; anything else stays, with the folder.
void remove_recording_folder(const std::filesystem::path& temporary);

// A private folder that an earlier run left behind (it ended while recording, or while its stop
// was placing the file). A folder whose mark counts (it parses and names a join folder of the
// folder's own): the marked file is the recording. Found in the recordings folder (it was placed,
// or copied there across file systems), it is "saved" there (a copy takes a free name first) and
// registered; else the join's file is placed under a free name when the prober reads it as a
// whole media file. A mark that leads to no usable join counts as none: its usable segments that
// the prober finds a frame in (the one being written at the end is cut short but readable up to
// there) are joined like a stop into a recording named after `stem` beside the folder, of the
// format its plan file names, and registered. Nothing usable: "lost", and the folder is removed
// only when `remove_lost` (the user has been told). A prober that cannot run or ends otherwise than
// by reading the file, a failed join or placement, more than 1000 segments or more than two
// minutes of probing: "failed" with its error (never a back trace), the folder stays. None for a
// folder the recorder did not make (see above; owned by someone else), and for a marked folder
// without its plan (a removal cut off, which goes on).
std::optional<api::RecoveredRecording> recover_folder(const std::filesystem::path& temporary,
                                                      const std::filesystem::path& ffmpeg, const std::string& stem,
                                                      bool remove_lost, const RegisterFile& register_file);

// Joins the usable segments into the final file under a free name and registers it. Errors:
// "nothing recorded", "finish_failed: <FFmpeg's first 300 characters>", the naming errors, the
// system's text. A join that fails before its mark leaves no join folder behind. The final move
// takes a free name without replacing anything, by a copy when the folder is on another file
// system; the segments go only once the file at the final name is the joined one and its name is
// on the disk. A final move that fails leaves the joined file and the mark in the folder.
Result<api::Recording> finish_recording(ActiveRecording& recording, const std::string& stem, uint64_t recorded_ms,
                                        const RegisterFile& register_file);

// Tests: called at "joined" (the join is whole and marked), at "copied" (its copy across file
// systems is whole and marked, not yet named) and at "placed" (the file is at its final name, the
// folder not yet removed), to stop the process there.
using FinishPointHook = void (*)(const char* point);
void set_finish_point_hook(FinishPointHook hook);

}  // namespace kestova::recorder
