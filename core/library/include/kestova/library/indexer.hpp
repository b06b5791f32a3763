// The indexer: the library's background worker and the `Library` every background writer of
// library rows goes through.
//
// `start_indexer` (the indexerStart call) opens the indexer's own database connection, builds the
// `Library` and starts a runtime of two worker threads named "kestova-indexer" plus a pool of
// blocking threads. Its loop reads the tags of new rows (batches of 64, newest first, on a
// blocking thread; each batch's updates stored in one transaction), then probes unprobed rows (batches of 32, at most the budget's parallel
// probes at once) and makes a picture for every video, then sleeps until the wake signal is
// raised. The tag read also keeps TagLib's length of the file as the row's duration while the
// row has none; a probe's duration replaces it, a probe that fails or finds no duration leaves it. Starting again for the same database path changes nothing; for another path the new
// indexer is built first and the old runtime is then shut down (its tasks cancelled, its threads
// joined, a blocking batch in progress finishing first) and its Library released with its prober
// and budget.
//
// Services reach the running indexer with `indexer_handle` or `library_of_indexer`; before the
// first successful start both answer "indexer not started".
//
// Threads and locks:
// - The slot lock is held only to start the indexer or to copy its handle. Lock order: the slot
//   lock, then the prober lock. The database slot's lock is never taken while holding it.
// - `Library::lock` guards the connection. Hold it around statements only: never across a file
//   read, a child process, a wait or a reply. Storage operations run on the locked connection.
// - After committing a change to library rows, release the lock, then call `run_change_hook`;
//   call `raise_wake` when the change gives the indexer rows to tag or probe (new rows, rows
//   present again, relocated rows, tools installed).
// - The change counter and the wake signal are safe from any thread.
//
// Failure: the loop never ends on an error. Statement failures are dropped (a failed batch query
// ends that phase for this pass; a batch whose updates all failed ends the phase too and the
// loop waits for a wake-up or a back-off of a few seconds), unreadable tags count as no tags, a
// failed probe marks the row probed, a failed picture leaves the row without one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kestova/common/error.hpp"
#include "kestova/download/components.hpp"
#include "kestova/library/probe.hpp"
#include "kestova/storage/locked_connection.hpp"
#include "kestova/storage/sqlite.hpp"

namespace kestova::library {

inline constexpr std::string_view kIndexerNotStarted = "indexer not started";
inline constexpr std::size_t kTagBatchSize = 64;
inline constexpr std::size_t kProbeBatchSize = 32;

// Where the tools are looked up: the tools folder shipped beside the program first, then the
// data folder's "components". Copied freely.
struct ToolLocator {
    std::filesystem::path components_folder;            // <data folder>/components
    std::optional<std::filesystem::path> tools_folder;  // indexerStart's third argument

    download::ComponentRoots roots() const { return {components_folder, tools_folder}; }
};

// How much work probing may take at once; set by the downloads service's resource mode.
struct IndexerBudget {
    uint64_t parallel_probes = 1;  // probes of one batch running at once (0 counts as 1)
    uint64_t ffmpeg_threads = 1;   // threads given to ffmpeg for one picture (0 counts as 1)
    uint32_t longest_edge = 360;   // longest edge of a video picture, pixels

    bool operator==(const IndexerBudget&) const = default;
};

// A prober handed over by the UI (indexerSetProber): media path, optional target of a picture,
// longest edge. Answers the facts, or nothing when the file could not be read; a picture counts
// as written when the target is then an existing regular file. It blocks until the UI answers,
// so the indexer calls it on a blocking thread.
using ExternalProber = std::function<std::optional<ProbeResult>(
    const std::string& media_path, const std::optional<std::string>& picture_target, int32_t longest_edge)>;

// Which tools probe a row (find_probe_tools).
struct ExternalTools {
    ExternalProber prober;
};
struct ConverterTools {
    std::filesystem::path ffmpeg;
    std::filesystem::path ffprobe;  // in ffmpeg's folder
};
struct NoTools {};
using ProbeTools = std::variant<NoTools, ConverterTools, ExternalTools>;

// A notification that stores at most one pending wake-up: raising it while nobody waits makes
// the next wait return at once; raising it several times before that wait counts once. Raising
// is safe from any thread. The indexer loop waits for it on its runtime.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise() noexcept;
    // Consumes a pending wake-up; true when there was one.
    bool take() noexcept;

private:
    friend struct WakeWait;  // the runtime's side of the signal, inside the module
    struct State;
    std::shared_ptr<State> state_;
};

// One database connection behind a mutual-exclusion lock (shared with the download manager).
using LockedConnection = storage::LockedConnection;

// The library's shared state, built once per start and shared by counted reference.
class Library {
public:
    Library(ToolLocator tools, std::filesystem::path thumbnails_folder, storage::Connection connection,
            std::function<void()> change_hook);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const ToolLocator& tools() const noexcept { return tools_; }
    // <data folder>/thumbnails; created when the first picture is made.
    const std::filesystem::path& thumbnails_folder() const noexcept { return thumbnails_folder_; }

    // The indexer's connection under the Library's lock (statements only, see above).
    LockedConnection::Guard lock() { return connection_->lock(); }
    template <class F>
    auto with_connection(F&& f) -> decltype(f(std::declval<storage::Connection&>())) {
        return connection_->with(std::forward<F>(f));
    }
    const std::shared_ptr<LockedConnection>& connection() const noexcept { return connection_; }

    void run_change_hook() const;
    WakeSignal& wake() const noexcept { return *wake_; }

    IndexerBudget budget() const;
    void store_budget(const IndexerBudget& budget);  // without waking; see set_indexer_budget

    std::optional<ExternalProber> prober() const;
    void store_prober(ExternalProber prober);  // without waking

private:
    ToolLocator tools_;
    std::filesystem::path thumbnails_folder_;
    std::shared_ptr<LockedConnection> connection_;
    std::function<void()> change_hook_;
    mutable std::mutex budget_mutex_;
    IndexerBudget budget_;
    mutable std::mutex prober_mutex_;
    std::optional<ExternalProber> prober_;
    std::unique_ptr<WakeSignal> wake_;
};

// The running indexer's runtime: two workers for the loop and its tasks, a pool of blocking
// threads for file work and child processes. Opaque outside the module: its asynchronous
// runtime stays inside.
class IndexerRuntime;

// A copy of the running indexer's slot.
struct IndexerHandle {
    std::shared_ptr<IndexerRuntime> runtime;
    std::string database_path;
    ToolLocator tools;
    std::shared_ptr<Library> library;
    std::shared_ptr<LockedConnection> connection;  // the Library's connection
};

// Work that other services (the torrent engine) run on the indexer's runtime: `f` runs on one of
// its two workers, after `delay` for post_after, or on one of its blocking threads. `f` must not
// throw and must not block a worker (blocking work goes to post_blocking). Work posted to a
// runtime that has been shut down is dropped without running.
void post_to_runtime(IndexerRuntime& runtime, std::function<void()> f);
void post_after(IndexerRuntime& runtime, std::chrono::milliseconds delay, std::function<void()> f);
void post_blocking(IndexerRuntime& runtime, std::function<void()> f);

// ---- the slot ----------------------------------------------------------------------------------

// indexerStart: see the top of this file. Errors: the storage error's text of the database open,
// the runtime's build error. After a failed start a running indexer keeps running.
Status start_indexer(const std::string& database_path, const std::filesystem::path& data_folder,
                     const std::optional<std::filesystem::path>& tools_folder);

// indexerSetProber: installs the prober in the running indexer's Library and wakes the loop.
Status set_indexer_prober(ExternalProber prober);

// Errors: "indexer not started".
Result<IndexerHandle> indexer_handle();
Result<std::shared_ptr<Library>> library_of_indexer();

// Whether the FFmpeg component was found when the running indexer started; false when no
// indexer runs.
bool indexer_ffmpeg_found();

// ---- shared operations -------------------------------------------------------------------------

// Runs the Library's change hook (adds 1 to the change counter). Call without the Library's lock.
void run_change_hook(const Library& library);
// The same for a change that wrote media rows alone and added, removed or renamed no file in the
// library's folders (the indexer's tag and probe writes, a health check, a removal from the
// library, a relocation to a file already there, tags stored without writing the file): the
// artist pictures found in those folders stay (folder_change_counter does not move).
void run_rows_change_hook(const Library& library);
// Raises the indexer's wake signal.
void raise_wake(const Library& library);
// Stores the budget under its lock and wakes the loop; takes effect from the next probe batch.
void set_indexer_budget(Library& library, const IndexerBudget& budget);
// The installed external prober; else ffmpeg of the FFmpeg component with ffprobe beside it,
// both found and digest-checked by download::component_program; else none.
ProbeTools find_probe_tools(const Library& library);

// The process-wide change counter: 0 at process start, read atomically.
uint64_t change_counter() noexcept;
// Adds 1 (the change hook, and once at the end of every successful scan or listed sync).
void bump_change_counter() noexcept;
// What bump_change_counter adds to except for the indexer's own tag and probe writes, which touch
// no file of the library's folders: what the artist pictures found in those folders depend on.
uint64_t folder_change_counter() noexcept;

}  // namespace kestova::library
