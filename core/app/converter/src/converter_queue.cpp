/*
 * Keeps the list of conversions and runs them on workers posted to a runtime supplied by the
 * services. add() checks and probes the files and appends waiting entries; start() posts one or
 * more workers, which take waiting entries in order until none is left or the run is stopped. The
 * entries are shared under one mutex, which is released for probing, converting and telling
 * listeners. Two kinds of stop signal work together: one for the run, which keeps workers from
 * taking more jobs, and one for each job being converted, which ends its process. The last worker
 * to go closes the run.
 */
#include "kestova/converter/converter_queue.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "kestova/common/text.hpp"
#include "kestova/converter/conversion_job.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFfmpegMissing = "ffmpeg_missing";
// Counts the calling thread too, so add() starts at most three more.
constexpr std::size_t kProbeThreads = 4;

template <class T>
bool one_of(const T& value, std::initializer_list<T> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

struct Entry {
    api::ConvertJob job;
    api::ConvertOptions options;
    // The job keeps the paths as they were given, for display; these resolved ones are what is
    // probed and converted.
    std::vector<fs::path> inputs;  // canonical
    // Set only while a worker is converting this entry; null otherwise, which stop() and remove()
    // rely on.
    std::shared_ptr<StopSignal> stop;
};

uint64_t now_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

// What is unknown stays at 0 or at its default, so a failed probe does not keep a file out of the
// queue. The size comes from the file system and is filled in even without a probe.
api::SourceInfo source_info(const fs::path& file, const std::optional<ProbedSource>& probed) {
    api::SourceInfo info;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    info.sizeBytes = ec ? 0 : size;
    if (!probed) return info;
    info.width = probed->width.value_or(0);
    info.height = probed->height.value_or(0);
    if (probed->duration && *probed->duration > 0) {
        info.duration = *probed->duration;
        info.totalDuration = *probed->duration;
        // Average over the whole file: 15,000,000 bytes in 60 s are 2000 kbps.
        const double kbps = static_cast<double>(info.sizeBytes) * 8.0 / *probed->duration / 1000.0;
        // Limited before the cast, because converting a double outside the range of uint32_t is
        // undefined behaviour; a tiny duration can get there.
        info.kbps = kbps >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(std::max(0.0, kbps));
    }
    return info;
}

}  // namespace

struct ConverterQueue::State {
    ConverterServices services;
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    bool running = false;
    std::shared_ptr<StopSignal> run_stop;

    // The pointer leads into the vector, so it is good only while the mutex is held and no entry
    // is added or erased.
    Entry* find(const std::string& id) {
        for (auto& e : entries)
            if (e.job.id == id) return &e;
        return nullptr;
    }
    // Called with the mutex released and given a copy, so a listener may call back into the queue.
    void emit(const api::ConvertJob& job) const {
        if (services.emit) services.emit(job);
    }
};

namespace {

using State = ConverterQueue::State;

// Ends a run when the last of its workers is gone, whether it ran or was dropped unrun.
struct RunEnd {
    RunEnd(std::shared_ptr<State> s, std::shared_ptr<StopSignal> stop) : state(std::move(s)), run_stop(std::move(stop)) {}
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    std::shared_ptr<State> state;
    std::shared_ptr<StopSignal> run_stop;
    // Each posted task holds a share of this object, so this runs once, when the last share goes.
    // If the run was stopped, entries that no worker took go from waiting to stopped; in a run
    // that ended by itself they are left alone. The changes are collected under the lock and sent
    // after it.
    ~RunEnd() {
        std::vector<api::ConvertJob> changed;
        {
            std::lock_guard lock(state->mutex);
            state->running = false;
            state->run_stop.reset();
            if (run_stop->fired()) {
                for (auto& e : state->entries) {
                    if (e.job.state != "waiting") continue;
                    e.job.state = "stopped";
                    e.job.progress = 0;
                    changed.push_back(e.job);
                }
            }
        }
        for (const auto& job : changed) state->emit(job);
    }
};

// Loops over the queue rather than owning a fixed share of it, so entries added during a run are
// picked up as well.
void conversion_worker(const std::shared_ptr<State>& state, const std::shared_ptr<RunEnd>& run, fs::path ffmpeg,
                       std::string encoder) {
    for (;;) {
        ConversionRun work;
        std::shared_ptr<StopSignal> stop;
        {
            std::lock_guard lock(state->mutex);
            // Under the lock that stop() fires under: either the stop came first and no job is
            // taken, or it comes later and finds this job's own signal to fire.
            if (run->run_stop->fired()) return;
            auto it = std::find_if(state->entries.begin(), state->entries.end(),
                                   [](const Entry& e) { return e.job.state == "waiting"; });
            if (it == state->entries.end()) return;
            // The signal and the new state are set in the same locked step as the search, so two
            // workers cannot take one entry and a stop cannot miss it. The local share keeps the
            // signal alive if the entry is removed during the conversion.
            it->stop = stop = std::make_shared<StopSignal>();
            it->job.state = "converting";
            // Everything the run needs is copied, since the entry may move or vanish once the lock
            // is released.
            work = ConversionRun{it->job, it->inputs, it->options, ffmpeg, encoder};
        }
        state->emit(work.job);
        const std::string id = work.job.id;
        auto progress = [&](double percent) {
            std::optional<api::ConvertJob> copy;
            {
                std::lock_guard lock(state->mutex);
                // The entry is looked up by id each time. If it has been removed, the progress is
                // dropped without a message.
                if (Entry* e = state->find(id); e && e->job.state == "converting") {
                    e->job.progress = percent;
                    copy = e->job;
                }
            }
            if (copy) state->emit(*copy);
        };
        auto result = run_conversion_job(work, *stop, progress);
        std::optional<api::ConvertJob> copy;
        {
            std::lock_guard lock(state->mutex);
            Entry* e = state->find(id);
            // Matching the signal as well as the id makes sure the result goes to the entry this
            // worker took. After remove() or clear() nothing is found, and the result is not
            // reported.
            if (e && e->stop == stop) {
                if (result) {
                    e->job.state = "done";
                    e->job.progress = 100;
                    e->job.output = result->path.string();
                    e->job.outputBytes = result->bytes;
                } else if (result.error().stopped) {
                    e->job.state = "stopped";
                    e->job.progress = 0;
                } else {
                    e->job.state = "failed";
                    e->job.error = cut_error_text(result.error().message);
                }
                // Cleared together with the final state, so a later stop() does not fire at a
                // finished job.
                e->stop.reset();
                copy = e->job;
            }
        }
        if (copy) state->emit(*copy);
    }
}

}  // namespace

// The action must fit its category: "cut" is known for video and audio but not for image, and
// "extract" only for audio.
bool known_conversion(const std::string& c, const std::string& a) {
    using S = std::string;
    if (c == "video")
        return one_of<S>(a, {"mp4", "mkv", "webm", "avi", "mov", "3gp", "gif", "join", "cut", "crop", "compress", "frames"});
    if (c == "audio") return one_of<S>(a, {"mp3", "m4a", "flac", "wav", "ogg", "opus", "extract", "cut", "join"});
    if (c == "image") return one_of<S>(a, {"png", "jpg", "webp", "ico", "bmp", "resize"});
    return false;
}

// Accepts only values from fixed lists, for all fields whatever the action. Zero, or an empty
// crop, passes as not set.
bool valid_options(const std::string& action, const api::ConvertOptions& o) {
    using S = std::string;
    if (!one_of<S>(o.quality, {"source", "high", "medium", "small"})) return false;
    // The 3gp presets of the screens send 360, 240 and 144 too.
    const bool height_ok = one_of<uint32_t>(o.height, {0, 2160, 1080, 720, 480}) ||
                           (action == "3gp" && one_of<uint32_t>(o.height, {360, 240, 144}));
    if (!height_ok) return false;
    if (!one_of<uint32_t>(o.kbps, {0, 128, 192, 256, 320})) return false;
    if (!one_of<S>(o.crop, {"", "16:9", "4:3", "1:1", "9:16"})) return false;
    if (!one_of<uint32_t>(o.frameEvery, {0, 1, 5, 10, 30})) return false;
    if (!one_of<uint32_t>(o.width, {0, 3840, 1920, 1280, 800, 400})) return false;
    // toMs 0 means no end. Otherwise the end must lie after the start, so 5000 to 5000 is refused;
    // the source's length is not looked at here.
    if (o.toMs != 0 && o.toMs <= o.fromMs) return false;
    return !text::trim_white(o.outDir).empty();
}

// The counter separates ids made in the same millisecond, as in "c1700000000000-0" and
// "c1700000000000-1"; the time separates them from those of an earlier process. The id also
// becomes part of a file name, so it must hold no path separator.
std::string new_job_id() {
    static std::atomic<uint32_t> counter{0};
    return "c" + std::to_string(now_ms()) + "-" + std::to_string(counter.fetch_add(1));
}

ConverterQueue::ConverterQueue(ConverterServices services) : state_(std::make_shared<State>()) {
    state_->services = std::move(services);
}

Result<std::vector<api::ConvertJob>> ConverterQueue::add(const std::string& category, const std::string& action,
                                                         const std::vector<std::string>& paths,
                                                         const api::ConvertOptions& options) {
    const auto tools = state_->services.tools();
    if (!tools) return fail(std::string(kFfmpegMissing));
    if (!known_conversion(category, action)) return fail("unknown conversion");
    if (paths.empty() || paths.size() > kMaxInputs) return fail("no files");
    std::vector<fs::path> inputs;
    inputs.reserve(paths.size());
    for (const auto& p : paths) {
        std::error_code ec;
        const fs::path given(p);
        // Relative paths are refused, since they would depend on the working directory. One bad
        // path fails the whole call, and nothing has been queued by then.
        fs::path real = given.is_absolute() ? fs::canonical(given, ec) : fs::path();
        if (!given.is_absolute() || ec || !fs::is_regular_file(real, ec)) return fail("not a file: " + p);
        inputs.push_back(std::move(real));
    }
    if (!valid_options(action, options)) return fail("invalid options");
    const bool join = action == "join";
    if (join && inputs.size() < 2) return fail("join needs two files");

    // Probes: every input of a join (for the total), the first of every other job; in a few
    // threads and outside the queue's lock.
    std::vector<std::optional<ProbedSource>> probed(inputs.size());
    {
        std::atomic<std::size_t> next{0};
        auto probe_some = [&] {
            // The shared counter gives each index to exactly one thread, which writes only that
            // element of a vector already at full size, so no lock is needed. The probe service
            // must bear being called from several threads at once.
            for (std::size_t i = next++; i < inputs.size(); i = next++) {
                probed[i] = state_->services.probe ? state_->services.probe(tools->ffprobe, inputs[i]) : std::nullopt;
            }
        };
        std::vector<std::thread> pool;
        const std::size_t threads = std::min(kProbeThreads, inputs.size());
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(probe_some);
        // The calling thread takes its share too; with a single input no other thread is started.
        probe_some();
        for (auto& t : pool) t.join();
    }

    // Builds an entry from positions in paths, inputs and probed, which run in parallel. Name and
    // source data come from the first position, so the list must not be empty.
    auto make_job = [&](std::vector<std::size_t> indexes) {
        Entry e;
        e.job.id = new_job_id();
        for (auto i : indexes) {
            e.job.inputs.push_back(paths[i]);
            e.inputs.push_back(inputs[i]);
        }
        e.job.name = fs::path(paths[indexes.front()]).filename().string();
        e.job.category = category;
        e.job.action = action;
        e.job.source = source_info(inputs[indexes.front()], probed[indexes.front()]);
        if (join) {
            double total = 0;
            // Inputs of 60 s and 30 s give 90; one with an unknown length adds 0.
            for (auto i : indexes) total += source_info(inputs[i], probed[i]).duration;
            e.job.source.totalDuration = total;
        }
        e.job.state = "waiting";
        e.options = options;
        return e;
    };
    std::vector<Entry> made;
    if (join) {
        std::vector<std::size_t> all(inputs.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        made.push_back(make_job(std::move(all)));
    } else {
        for (std::size_t i = 0; i < inputs.size(); ++i) made.push_back(make_job({i}));
    }
    std::vector<api::ConvertJob> answer;
    answer.reserve(made.size());
    // Copied before the entries are moved into the queue. The caller learns of the new jobs from
    // this answer; no message is emitted for them.
    for (const auto& e : made) answer.push_back(e.job);
    // All entries go in under one lock, so a run in progress sees the whole batch or none of it.
    std::lock_guard lock(state_->mutex);
    for (auto& e : made) state_->entries.push_back(std::move(e));
    return answer;
}

Status ConverterQueue::start(bool multi) {
    auto& services = state_->services;
    const auto tools = services.tools();
    if (!tools) return fail(std::string(kFfmpegMissing));
    uint32_t workers = 1;
    if (multi) {
        auto parallel = services.parallel_jobs();
        if (!parallel) return fail(std::move(parallel.error()));
        // An answer of 0 still gives one worker.
        workers = std::clamp<uint32_t>(*parallel, 1, kMaxWorkers);
    }
    auto poster = services.runtime();
    if (!poster) return fail(std::move(poster.error()));

    auto run_stop = std::make_shared<StopSignal>();
    {
        std::lock_guard lock(state_->mutex);
        // A second start during a run, or one on an empty queue, is a success that does nothing.
        if (state_->running || state_->entries.empty()) return {};
        bool any = false;
        for (auto& e : state_->entries) {
            // Stopped jobs are queued again along with the waiting ones; done and failed jobs stay
            // as they are.
            if (e.job.state != "waiting" && e.job.state != "stopped") continue;
            e.job.state = "waiting";
            e.job.progress = 0;
            e.job.error.reset();
            any = true;
        }
        if (!any) return {};
        // Both are set in the locked step that tested running, so two callers cannot both start a
        // run and stop() can reach this one from here on.
        state_->running = true;
        state_->run_stop = run_stop;
    }
    // Asked outside the lock. If a stop comes meanwhile, the workers find the run's signal fired
    // and return, and RunEnd marks the waiting jobs as stopped.
    const std::string encoder = services.encoder(tools->ffmpeg);
    // The local share keeps the run open until all workers are posted, even if the first ones
    // finish at once. Workers beyond the number of jobs find nothing waiting and leave.
    auto run = std::make_shared<RunEnd>(state_, run_stop);
    for (uint32_t w = 0; w < workers; ++w) {
        (*poster)([state = state_, run, ffmpeg = tools->ffmpeg, encoder] {
            conversion_worker(state, run, ffmpeg, encoder);
        });
    }
    return {};
}

void ConverterQueue::stop() {
    // The run's signal and the jobs' signals fire under one lock, so no worker can take a job in
    // between. The kill callbacks therefore run with this mutex held and must not use the queue.
    // The running flag stays true until the last worker is gone.
    std::lock_guard lock(state_->mutex);
    if (auto run_stop = std::move(state_->run_stop)) run_stop->fire();
    for (auto& e : state_->entries)
        if (e.stop) e.stop->fire();
}

void ConverterQueue::remove(const std::string& id) {
    std::lock_guard lock(state_->mutex);
    // Fired before the entry is erased, because afterwards the queue has no way to reach the
    // worker's signal. An unknown id changes nothing.
    if (Entry* e = state_->find(id); e && e->stop) e->stop->fire();
    std::erase_if(state_->entries, [&](const Entry& e) { return e.job.id == id; });
}

void ConverterQueue::clear() {
    // stop() takes and releases the mutex itself, so it must be called before the lock below; the
    // mutex cannot be taken twice.
    stop();
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

// Returns copies in queue order, so the caller holds a snapshot that later progress does not
// change.
std::vector<api::ConvertJob> ConverterQueue::jobs() const {
    std::lock_guard lock(state_->mutex);
    std::vector<api::ConvertJob> out;
    out.reserve(state_->entries.size());
    for (const auto& e : state_->entries) out.push_back(e.job);
    return out;
}

bool ConverterQueue::running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

}  // namespace kestova::converter
