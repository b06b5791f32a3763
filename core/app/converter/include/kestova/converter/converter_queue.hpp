// The conversion queue: jobs added by the UI, run by one to four workers, followed through events.
//
// Jobs keep their insertion order and leave only through `remove` and `clear`; nothing is stored.
// A run (`start`) hands the waiting jobs to its workers, each taking the first waiting job under
// the queue's lock, so two workers never take the same job. Events carry one `ConvertJob` each:
// when a worker takes a job ("converting"), on progress (at most once per second per job), when a
// job ends ("done", "failed", "stopped"), and for each job a stopped run leaves waiting. `add`,
// `start`, `remove` and `clear` emit nothing; their callers use the answer or `jobs`.
//
// Threads: every call may come from any thread. One lock guards the queue; it is held only to
// read or change entries, never across a probe, a process or an emit (events are copied under the
// lock and emitted after it is released). `add` checks its arguments first, then probes its files
// in a small pool of threads outside the lock, and takes the lock only to append.
//
// Failure: `add` answers "ffmpeg_missing", "unknown conversion", "no files", "not a file: <path>",
// "invalid options" or "join needs two files" and then adds nothing; `start` answers
// "ffmpeg_missing", the download settings' error or "indexer not started" and then starts nothing.
// A job's own failure is recorded in the job (state "failed", its error) and emitted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"

namespace kestova::converter {

inline constexpr std::size_t kMaxInputs = 200;
inline constexpr uint32_t kMaxWorkers = 4;

struct ConverterTools {
    std::filesystem::path ffmpeg;
    std::filesystem::path ffprobe;
};

// Facts of one input as the prober gives them.
struct ProbedSource {
    std::optional<double> duration;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
};

// Runs blocking work on the threads the runs live on.
using Poster = std::function<void(std::function<void()>)>;

// What the queue needs of the rest of the core.
struct ConverterServices {
    std::function<std::optional<ConverterTools>()> tools;
    // None when the file could not be probed (or no prober runs).
    std::function<std::optional<ProbedSource>(const std::filesystem::path& ffprobe, const std::filesystem::path& file)>
        probe;
    // The download settings' parallel jobs (multi runs only).
    std::function<Result<uint32_t>()> parallel_jobs;
    // "indexer not started" when the runtime is not there.
    std::function<Result<Poster>()> runtime;
    std::function<std::string(const std::filesystem::path& ffmpeg)> encoder;
    std::function<void(const api::ConvertJob&)> emit;
};

class ConverterQueue {
public:
    explicit ConverterQueue(ConverterServices services);
    ConverterQueue(const ConverterQueue&) = delete;
    ConverterQueue& operator=(const ConverterQueue&) = delete;

    Result<std::vector<api::ConvertJob>> add(const std::string& category, const std::string& action,
                                             const std::vector<std::string>& paths, const api::ConvertOptions& options);
    // Starts a run over the waiting and stopped jobs (nothing when one runs or none waits).
    Status start(bool multi);
    // Stops the run: running jobs end "stopped", waiting ones become "stopped" when it has ended.
    void stop();
    // Removes the job, ending its process first when it runs; its result is dropped.
    void remove(const std::string& id);
    void clear();
    std::vector<api::ConvertJob> jobs() const;
    // True from a start that found work until its last worker has ended.
    bool running() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Checks of converterAdd that need no file: the category and action, and the options.
bool known_conversion(const std::string& category, const std::string& action);
bool valid_options(const std::string& action, const api::ConvertOptions& options);

// "c<creation ms>-<process-wide counter>".
std::string new_job_id();

}  // namespace kestova::converter
