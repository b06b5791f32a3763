// The indexer slot, its runtime, the Library and the loop that tags and probes new rows.
#include "kestova/library/indexer.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include "indexer_runtime.hpp"
#include "kestova/library/probe_run.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/library/tags.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/records.hpp"

namespace kestova::library {
namespace fs = std::filesystem;

namespace {

constexpr const char* kThreadName = "kestova-indexer";
// The page cache of the indexer's connection: 16 MiB, a quarter of what every connection gets.
constexpr const char* kIndexerCacheSize = "PRAGMA cache_size = -16384";
constexpr std::size_t kWorkerThreads = 2;
// After a batch whose every update failed the loop rests this long (unless woken) before it
// selects again, so a database that refuses writes cannot keep a core busy.
constexpr std::chrono::milliseconds kFailureBackoff{5'000};
constexpr std::chrono::milliseconds kIdleWait = std::chrono::hours(24);

std::atomic<uint64_t> g_change_counter{0};
std::atomic<uint64_t> g_folder_change_counter{0};
// Set while the loop tells of its own tag and probe writes, which touch no file of the library's
// folders (the pictures it makes go to the thumbnails folder, named by row).
thread_local bool t_rows_only = false;


bool regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A task that throws breaks an invariant of the loop: end the process with one line.
[[noreturn]] void task_failed(std::exception_ptr e) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        what = x.what();
    } catch (...) {
    }
    std::fprintf(stderr, "kestova: indexer task failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void report_failure(std::exception_ptr e) {
    if (e) task_failed(e);
}

}  // namespace

// ---- wake signal -------------------------------------------------------------------------------

struct WakeSignal::State {
    std::mutex mutex;
    bool pending = false;
    asio::steady_timer* waiter = nullptr;  // the timer of the wait in progress
};

WakeSignal::WakeSignal() : state_(std::make_shared<State>()) {}
WakeSignal::~WakeSignal() = default;

void WakeSignal::raise() noexcept {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->pending = true;
    if (state_->waiter) {
        // Timers are not safe across threads: cancel on the waiter's own executor.
        asio::post(state_->waiter->get_executor(), [state = state_] {
            std::lock_guard<std::mutex> inner(state->mutex);
            if (state->waiter) state->waiter->cancel();
        });
    }
}

bool WakeSignal::take() noexcept {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return std::exchange(state_->pending, false);
}

asio::awaitable<bool> WakeWait::wait(WakeSignal& signal, std::chrono::milliseconds timeout) {
    using State = WakeSignal::State;
    const std::shared_ptr<State> state_ = signal.state_;
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, timeout);
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        if (std::exchange(state_->pending, false)) co_return true;
        state_->waiter = &timer;
    }
    // Clears the waiter however this frame ends, also when a stopped runtime destroys it.
    struct Unregister {
        State* state;
        ~Unregister() {
            std::lock_guard<std::mutex> hold(state->mutex);
            state->waiter = nullptr;
        }
    } unregister{state_.get()};
    std::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->waiter = nullptr;
    co_return std::exchange(state_->pending, false);
}

// ---- Library -----------------------------------------------------------------------------------

Library::Library(ToolLocator tools, fs::path thumbnails_folder, storage::Connection connection,
                 std::function<void()> change_hook)
    : tools_(std::move(tools)),
      thumbnails_folder_(std::move(thumbnails_folder)),
      connection_(std::make_shared<LockedConnection>(std::move(connection))),
      change_hook_(std::move(change_hook)),
      wake_(std::make_unique<WakeSignal>()) {}

void Library::run_change_hook() const {
    if (change_hook_) change_hook_();
}

IndexerBudget Library::budget() const {
    std::lock_guard<std::mutex> hold(budget_mutex_);
    return budget_;
}

void Library::store_budget(const IndexerBudget& budget) {
    std::lock_guard<std::mutex> hold(budget_mutex_);
    budget_ = budget;
}

std::optional<ExternalProber> Library::prober() const {
    std::lock_guard<std::mutex> hold(prober_mutex_);
    return prober_;
}

void Library::store_prober(ExternalProber prober) {
    std::lock_guard<std::mutex> hold(prober_mutex_);
    prober_ = std::move(prober);
}

void run_change_hook(const Library& library) { library.run_change_hook(); }
void run_rows_change_hook(const Library& library) {
    t_rows_only = true;
    library.run_change_hook();
    t_rows_only = false;
}
void raise_wake(const Library& library) { library.wake().raise(); }

void set_indexer_budget(Library& library, const IndexerBudget& budget) {
    library.store_budget(budget);
    library.wake().raise();
}

ProbeTools find_probe_tools(const Library& library) {
    if (auto prober = library.prober()) return ExternalTools{std::move(*prober)};
    // Both programs are checked like every tool the app runs: only after their digests matched.
    const auto roots = library.tools().roots();
    const auto* record = download::pinned_component(download::ComponentKind::media_converter);
    if (!record) return NoTools{};
    auto ffmpeg = download::component_program(roots, *record);
    if (!ffmpeg) return NoTools{};
    auto ffprobe = download::component_program(roots, *record, download::executable_name("ffprobe"));
    if (!ffprobe) return NoTools{};
    return ConverterTools{std::move(*ffmpeg), std::move(*ffprobe)};
}

uint64_t change_counter() noexcept { return g_change_counter.load(std::memory_order_acquire); }
void bump_change_counter() noexcept {
    if (!t_rows_only) g_folder_change_counter.fetch_add(1, std::memory_order_acq_rel);
    g_change_counter.fetch_add(1, std::memory_order_acq_rel);
}
uint64_t folder_change_counter() noexcept { return g_folder_change_counter.load(std::memory_order_acquire); }

// ---- runtime -----------------------------------------------------------------------------------

class IndexerRuntime {
public:
    IndexerRuntime() = default;
    IndexerRuntime(const IndexerRuntime&) = delete;
    IndexerRuntime& operator=(const IndexerRuntime&) = delete;
    ~IndexerRuntime() { shutdown(); }

    Status start(std::size_t blocking_threads) {
        try {
            for (std::size_t i = 0; i < kWorkerThreads; ++i) workers_.emplace_back([this] { serve(io_); });
            for (std::size_t i = 0; i < blocking_threads; ++i) blocking_.emplace_back([this] { serve_blocking(); });
        } catch (const std::system_error& e) {
            shutdown();
            return fail(Error("the indexer runtime could not be started").caused_by(Error(e.what())));
        }
        return {};
    }

    asio::any_io_executor executor() { return io_.get_executor(); }
    asio::any_io_executor blocking_executor() { return blocking_io_.get_executor(); }
    const std::shared_ptr<JobCanceller>& canceller() const { return canceller_; }

    // Kills the programs in flight, stops both pools and joins their threads; work in progress on
    // a blocking thread ends first, queued work and suspended tasks are dropped.
    void shutdown() {
        canceller_->cancel();
        io_guard_.reset();
        blocking_guard_.reset();
        io_.stop();
        for (auto& t : workers_)
            if (t.joinable()) t.join();
        blocking_io_.stop();
        for (auto& t : blocking_)
            if (t.joinable()) t.join();
        workers_.clear();
        blocking_.clear();
    }

    // At process exit: the loop and its tasks stop before the process's static objects go away.
    // The programs in flight are killed; the blocking threads end the step at hand (a file
    // operation, a statement) and are joined, so that none reads a static that exit() destroys.
    // One that still runs after kExitJoinLimit (it may wait for an answer of the UI that will
    // never come) is left detached: what it can reach is immortal.
    void stop_for_exit() {
        canceller_->cancel();
        io_guard_.reset();
        blocking_guard_.reset();
        io_.stop();
        blocking_io_.stop();
        for (auto& t : workers_)
            if (t.joinable()) t.join();
        std::unique_lock hold(exit_mutex_);
        const bool ended = blocking_ended_.wait_for(hold, kExitJoinLimit, [&] { return blocking_running_ == 0; });
        hold.unlock();
        for (auto& t : blocking_) {
            if (!t.joinable()) continue;
            if (ended) t.join();
            else t.detach();
        }
    }

private:
    static constexpr std::chrono::seconds kExitJoinLimit{3};

    static void serve(asio::io_context& io) {
        ::pthread_setname_np(::pthread_self(), kThreadName);
        io.run();
    }
    void serve_blocking() {
        {
            std::lock_guard hold(exit_mutex_);
            ++blocking_running_;
        }
        serve(blocking_io_);
        std::lock_guard hold(exit_mutex_);
        --blocking_running_;
        blocking_ended_.notify_all();
    }

    asio::io_context io_{static_cast<int>(kWorkerThreads)};
    asio::io_context blocking_io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> io_guard_{io_.get_executor()};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> blocking_guard_{
        blocking_io_.get_executor()};
    std::shared_ptr<JobCanceller> canceller_ = std::make_shared<JobCanceller>();
    std::vector<std::thread> workers_;
    std::vector<std::thread> blocking_;
    std::mutex exit_mutex_;
    std::condition_variable blocking_ended_;
    std::size_t blocking_running_ = 0;
};


asio::any_io_executor runtime_executor(IndexerRuntime& runtime) { return runtime.executor(); }
asio::any_io_executor blocking_executor(IndexerRuntime& runtime) { return runtime.blocking_executor(); }

// ---- the loop ----------------------------------------------------------------------------------

namespace {

using TagBatch = std::vector<std::pair<int64_t, std::string>>;
// One row's tag read: its tags, and TagLib's length of the file, which fills the row's duration
// until (and unless) the probe finds one.
struct TagResult {
    int64_t id;
    std::optional<storage::TagFields> fields;
    std::optional<double> length_secs;
};
using TagResults = std::vector<TagResult>;

storage::ProbeFields to_fields(const ProbeResult& p) {
    storage::ProbeFields f;
    f.duration_secs = p.duration;
    f.width = p.width;
    f.height = p.height;
    f.video_codec = p.video_codec;
    f.audio_codec = p.audio_codec;
    f.container = p.container;
    f.has_video = p.has_video;
    f.sample_rate = p.sample_rate;
    f.bit_depth = p.bit_depth;
    f.bit_rate = p.bit_rate;
    return f;
}

std::optional<TagBatch> select_tag_batch(Library& library) {
    auto rows = library.with_connection([](storage::Connection& c) -> storage::StorageResult<TagBatch> {
        auto st = c.prepare(
            "SELECT id, path FROM media WHERE tags_read = 0 AND missing = 0 ORDER BY added_at DESC LIMIT ?1");
        if (!st) return storage::storage_fail(std::move(st.error()));
        if (auto b = st->bind(1, static_cast<int64_t>(kTagBatchSize)); !b) return storage::storage_fail(std::move(b.error()));
        return storage::read_all(*st, [](const storage::Statement& r) -> storage::StorageResult<std::pair<int64_t, std::string>> {
            auto id = r.integer(0);
            if (!id) return storage::storage_fail(std::move(id.error()));
            auto path = r.text(1);
            if (!path) return storage::storage_fail(std::move(path.error()));
            return std::make_pair(*id, std::move(*path));
        });
    });
    if (!rows || rows->empty()) return std::nullopt;
    return std::move(*rows);
}

// One batch of tag reads; file I/O only, no lock.
TagResults read_tags_blocking(const TagBatch& batch) {
    TagResults out;
    out.reserve(batch.size());
    for (const auto& [id, path] : batch) {
        TagsAndLength read = read_tags_and_length(fs::path(path));
        std::optional<storage::TagFields> fields;
        if (read.tags) {
            storage::TagFields clamped = storage::clamp_tag_fields(std::move(*read.tags));
            if (!clamped.empty()) fields = std::move(clamped);
        }
        out.push_back(TagResult{id, std::move(fields), read.length_secs});
    }
    return out;
}

// Stores one row's tag read: its tags (when any were read) and its length. A duration already
// known (probed) stays; the length only fills a gap.
storage::StorageResult<int64_t> store_row_tags(storage::Connection& c, int64_t id,
                                               const std::optional<storage::TagFields>& fields,
                                               std::optional<double> length) {
    if (!fields)
        return c.execute("UPDATE media SET tags_read = 1, "
                         "duration_secs = CASE WHEN duration_secs > 0 THEN duration_secs ELSE coalesce(?2, duration_secs) END "
                         "WHERE id = ?1",
                         id, length);
    const auto& t = *fields;
    return c.execute(
        "UPDATE media SET title = coalesce(?2, title), artist = ?3, album = ?4, album_artist = ?5, "
        "year = ?6, genre = ?7, track_no = ?8, disc_no = ?9, comment = ?10, lyrics = ?11, tags_read = 1, "
        "duration_secs = CASE WHEN duration_secs > 0 THEN duration_secs ELSE coalesce(?12, duration_secs) END "
        "WHERE id = ?1",
        id, t.title, t.artist, t.album, t.album_artist, t.year, t.genre, t.track_number, t.disc_number, t.comment,
        t.lyrics, length);
}

// Stores a batch of tag results under one lock and in one transaction (one commit for the batch,
// not one per row); answers how many updates were stored. A failing update is passed over. When
// a failure made SQLite end the transaction itself (a full disk, say), the updates before it are
// gone with it: they count as not stored, their rows stay unread for the next batch, and the
// rest of this batch is stored row by row.
std::size_t store_tags(Library& library, const TagResults& results) {
    auto guard = library.lock();
    storage::Connection& c = guard.connection();
    std::optional<storage::Transaction> tx;
    if (auto begun = storage::Transaction::begin(c)) tx.emplace(std::move(*begun));
    std::size_t stored = 0;
    for (const auto& [id, fields, length] : results) {
        auto r = store_row_tags(c, id, fields, length);
        if (r) {
            ++stored;
        } else if (tx && !c.in_transaction()) {
            tx.reset();
            stored = 0;
        }
    }
    if (tx && !tx->commit()) return 0;
    return stored;
}

std::optional<std::vector<storage::MediaRecord>> select_probe_batch(Library& library) {
    // Never destroyed: an indexer thread may still be here while exit() runs (see Clock::system).
    static const std::string& sql = *new std::string(
        "SELECT " + std::string(storage::kMediaColumns) +
        " FROM media WHERE probed = 0 AND missing = 0 ORDER BY added_at DESC LIMIT ?1");
    auto rows = library.with_connection([](storage::Connection& c) -> storage::StorageResult<std::vector<storage::MediaRecord>> {
        auto st = c.prepare(sql);
        if (!st) return storage::storage_fail(std::move(st.error()));
        if (auto b = st->bind(1, static_cast<int64_t>(kProbeBatchSize)); !b) return storage::storage_fail(std::move(b.error()));
        return storage::read_all(*st, storage::read_media_row);
    });
    if (!rows || rows->empty()) return std::nullopt;
    return std::move(*rows);
}

template <class F>
bool under_lock(Library& library, F&& f) {
    return static_cast<bool>(library.with_connection(std::forward<F>(f)));
}

// One row's probe, on a blocking thread. Answers whether the row left the queue (its final
// statement succeeded). Nothing is written once the runtime is shutting down: a probe killed by
// the shutdown must not mark the row probed.
bool probe_media_record(Library& library, const ProbeTools& tools, const storage::MediaRecord& row,
                        const IndexerBudget& budget, const std::shared_ptr<JobCanceller>& canceller) {
    const int64_t id = row.id;
    if (!regular_file(row.path)) {
        if (canceller->cancelled()) return false;
        return under_lock(library, [&](storage::Connection& c) { return storage::set_media_missing(c, id, true); });
    }
    const bool has_picture = row.thumbnail && regular_file(*row.thumbnail);
    const fs::path target = library.thumbnails_folder() / (std::to_string(id) + ".jpg");
    auto make_folder = [&] {
        std::error_code ec;
        fs::create_directories(library.thumbnails_folder(), ec);
        return !ec;
    };

    std::optional<ProbeResult> facts;
    std::optional<std::string> picture;
    if (const auto* converter = std::get_if<ConverterTools>(&tools)) {
        ProbeLimits limits;
        limits.canceller = canceller;
        auto probed = probe_media_blocking(converter->ffprobe, row.path, limits);
        if (probed) {
            facts = std::move(*probed);
            if (facts->has_video && !has_picture && make_folder()) {
                FrameLimits frame;
                frame.canceller = canceller;
                auto made = extract_video_frame_blocking(converter->ffmpeg, thumbnail_seek_seconds(facts->duration),
                                                         row.path, target.string(), std::max<uint64_t>(budget.ffmpeg_threads, 1),
                                                         budget.longest_edge, frame);
                if (made) picture = target.string();
            }
        }
    } else if (const auto* external = std::get_if<ExternalTools>(&tools)) {
        std::optional<std::string> handed;
        if (!has_picture && make_folder()) handed = target.string();
        const auto edge = static_cast<int32_t>(std::min<uint32_t>(budget.longest_edge, std::numeric_limits<int32_t>::max()));
        facts = external->prober(row.path, handed, edge);
        if (facts && handed && regular_file(*handed)) picture = handed;
    } else {
        return false;
    }

    if (canceller->cancelled()) return false;
    if (!facts) return under_lock(library, [&](storage::Connection& c) { return storage::mark_media_probed(c, id); });
    storage::ProbeFields fields = to_fields(*facts);
    // A probe that found no duration keeps the one the row has (TagLib's length from the tag read).
    auto positive = [](const std::optional<double>& d) { return d && *d > 0.0; };
    if (!positive(fields.duration_secs) && positive(row.duration_secs)) fields.duration_secs = row.duration_secs;
    // Where TagLib reads no tags (Matroska, WebM and other containers it does not know), the
    // container's own tags fill the row as TagLib's would; a file TagLib reads keeps its tags.
    std::optional<storage::TagFields> container_tags;
    if (!facts->tags.empty() && !read_tags(fs::path(row.path))) container_tags = container_tag_fields(facts->tags);
    return under_lock(library, [&](storage::Connection& c) -> storage::StorageStatus {
        if (container_tags)
            if (auto stored = store_row_tags(c, id, container_tags, std::nullopt); !stored)
                return storage::storage_fail(std::move(stored.error()));
        return storage::save_probe_result(c, id, fields, picture);
    });
}

// The probes of one batch, at most `permits` at once, rows started in batch order.
struct ProbeBatch {
    std::vector<storage::MediaRecord> rows;
    ProbeTools tools;
    IndexerBudget budget;
    std::size_t next = 0;
    std::size_t running = 0;
    std::size_t left_queue = 0;
    std::optional<asio::steady_timer> done;
};

asio::awaitable<void> probe_worker(std::shared_ptr<Library> library, std::shared_ptr<ProbeBatch> batch,
                                   asio::any_io_executor blocking, std::shared_ptr<JobCanceller> canceller) {
    while (batch->next < batch->rows.size()) {
        const storage::MediaRecord* row = &batch->rows[batch->next++];
        auto probe = [library, batch, row, canceller] {
            return probe_media_record(*library, batch->tools, *row, batch->budget, canceller);
        };
        const bool left = co_await run_blocking(blocking, std::move(probe));
        if (left) ++batch->left_queue;
    }
    if (--batch->running == 0) batch->done->cancel();
}

asio::awaitable<void> run_indexer(std::shared_ptr<Library> library, asio::any_io_executor blocking,
                                  std::shared_ptr<JobCanceller> canceller) {
    auto strand = co_await asio::this_coro::executor;
    for (;;) {
        bool stalled = false;

        // Tags: newest rows first, 64 at a time, read on a blocking thread.
        // (No declarations in loop conditions and no temporaries across co_await here: g++ 12
        // destroys such objects twice inside coroutines.)
        for (;;) {
            std::optional<TagBatch> batch = select_tag_batch(*library);
            if (!batch) break;
            auto read = [b = std::move(*batch)] { return read_tags_blocking(b); };
            TagResults results = co_await run_blocking(blocking, std::move(read));
            const std::size_t stored = store_tags(*library, results);
            run_rows_change_hook(*library);
            if (stored == 0) {  // nothing could be written: on to the probes, then rest
                stalled = true;
                break;
            }
        }

        // Probes: 32 rows at a time, as many at once as the budget allows.
        for (;;) {
            ProbeTools tools = find_probe_tools(*library);
            if (std::holds_alternative<NoTools>(tools)) break;
            auto rows = select_probe_batch(*library);
            if (!rows) break;
            auto batch = std::make_shared<ProbeBatch>();
            batch->rows = std::move(*rows);
            batch->tools = std::move(tools);
            batch->budget = library->budget();
            const std::size_t permits =
                std::min<uint64_t>(std::max<uint64_t>(batch->budget.parallel_probes, 1), batch->rows.size());
            batch->done.emplace(strand, asio::steady_timer::time_point::max());
            batch->running = permits;
            for (std::size_t i = 0; i < permits; ++i)
                asio::co_spawn(strand, probe_worker(library, batch, blocking, canceller), report_failure);
            std::error_code ec;
            co_await batch->done->async_wait(asio::redirect_error(asio::use_awaitable, ec));
            run_rows_change_hook(*library);
            if (batch->left_queue == 0) {
                stalled = true;
                break;
            }
        }

        co_await wait_for_wake(library->wake(), stalled ? kFailureBackoff : kIdleWait);
    }
}

// ---- the slot ----------------------------------------------------------------------------------

struct Slot {
    std::mutex mutex;
    std::shared_ptr<IndexerRuntime> runtime;
    std::string database_path;
    ToolLocator tools;
    std::shared_ptr<Library> library;
    bool ffmpeg_found = false;
};

// Never destroyed: the runtime's threads may still run while the process exits.
Slot& slot() {
    static Slot* s = new Slot;
    return *s;
}

std::size_t blocking_thread_count() {
    return std::max<std::size_t>(8, std::thread::hardware_concurrency());
}

void stop_at_exit() {
    std::shared_ptr<IndexerRuntime> runtime;
    {
        std::lock_guard<std::mutex> hold(slot().mutex);
        runtime = slot().runtime;
    }
    if (runtime) runtime->stop_for_exit();
}

// Registers stop_at_exit once. The objects the loop reaches in other modules are created first,
// so that they are destroyed only after it ran (exit handlers run in the reverse order of their
// registration, interleaved with the destruction of static objects). The component records and
// digest checks are never destroyed.
void stop_loop_at_exit() {
    static std::once_flag once;
    std::call_once(once, [] {
        (void)platform::Clock::system();
        std::atexit(stop_at_exit);
    });
}

}  // namespace

Status start_indexer(const std::string& database_path, const fs::path& data_folder,
                     const std::optional<fs::path>& tools_folder) {
    std::shared_ptr<IndexerRuntime> displaced;
    std::shared_ptr<Library> displaced_library;
    {
        std::lock_guard<std::mutex> hold(slot().mutex);
        if (slot().runtime && slot().database_path == database_path) return {};

        ToolLocator tools{data_folder / "components", tools_folder};
        const bool ffmpeg_found = download::ffmpeg_executable(tools.roots()).has_value();
        auto connection = storage::open_database(database_path);
        if (!connection) return fail(connection.error().to_error());
        // The indexer's writes and lists go through the file's pages once or in batches; the
        // large page cache serves the screens' connection, where pages are read again and again.
        if (auto r = connection->execute_batch(kIndexerCacheSize); !r) return fail(r.error().to_error());
        auto library = std::make_shared<Library>(tools, data_folder / "thumbnails", std::move(*connection),
                                                 [] { bump_change_counter(); });
        stop_loop_at_exit();
        auto runtime = std::make_shared<IndexerRuntime>();
        if (auto started = runtime->start(blocking_thread_count()); !started) return fail(std::move(started.error()));
        asio::co_spawn(asio::make_strand(runtime->executor()),
                       run_indexer(library, runtime->blocking_executor(), runtime->canceller()), report_failure);

        displaced = std::exchange(slot().runtime, std::move(runtime));
        displaced_library = std::exchange(slot().library, std::move(library));
        slot().database_path = database_path;
        slot().tools = std::move(tools);
        slot().ffmpeg_found = ffmpeg_found;
    }
    // The old runtime stops outside the slot's lock: its tasks may be waiting for that lock.
    if (displaced) displaced->shutdown();
    return {};
}

Status set_indexer_prober(ExternalProber prober) {
    std::lock_guard<std::mutex> hold(slot().mutex);
    if (!slot().library) return fail(std::string(kIndexerNotStarted));
    slot().library->store_prober(std::move(prober));
    slot().library->wake().raise();
    return {};
}

void post_to_runtime(IndexerRuntime& runtime, std::function<void()> f) { asio::post(runtime.executor(), std::move(f)); }

void post_after(IndexerRuntime& runtime, std::chrono::milliseconds delay, std::function<void()> f) {
    auto timer = std::make_shared<asio::steady_timer>(runtime.executor(), delay);
    timer->async_wait([timer, f = std::move(f)](const std::error_code& ec) {
        if (!ec) f();
    });
}

void post_blocking(IndexerRuntime& runtime, std::function<void()> f) { asio::post(runtime.blocking_executor(), std::move(f)); }

Result<IndexerHandle> indexer_handle() {
    std::lock_guard<std::mutex> hold(slot().mutex);
    if (!slot().runtime) return fail(std::string(kIndexerNotStarted));
    return IndexerHandle{slot().runtime, slot().database_path, slot().tools, slot().library,
                         slot().library->connection()};
}

Result<std::shared_ptr<Library>> library_of_indexer() {
    std::lock_guard<std::mutex> hold(slot().mutex);
    if (!slot().library) return fail(std::string(kIndexerNotStarted));
    return slot().library;
}

bool indexer_ffmpeg_found() {
    std::lock_guard<std::mutex> hold(slot().mutex);
    return slot().runtime && slot().ffmpeg_found;
}

}  // namespace kestova::library
