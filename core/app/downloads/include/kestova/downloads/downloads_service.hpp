// The downloads service: the core's long-lived object behind every downloads call.
//
// `start_downloads_service` (the getStart call) builds it once the indexer runs and files it in a
// process-wide slot; every other downloads call finds it with `lookup_downloads_service` and
// answers "downloads not started" until a start succeeded. The service owns the HTTP client that
// the downloads calls share, the task manager with its two engines ("http" and "ytdlp") and the
// event pump that turns task events into the getEvents stream (download_events.hpp). It has no
// runtime of its own: its tasks run on the indexer's runtime ("kestova-indexer"), its file work on
// the indexer's blocking threads, and every downloads read or write goes through the indexer's
// one connection (the Library's lock).
//
// Threads: every function may be called from any thread. The slot lock is held only to copy the
// reference, except by the start, which holds it to the end so that concurrent starts run one
// after the other. Lock order: the Library's connection, then the manager's own locks; the
// manager's operations that take the connection themselves (starting queued tasks) are called
// with it released.
//
// Failure: the lookup answers "downloads not started" (or "get lock poisoned"); the start answers
// "indexer not started", the HTTP client's build error, or the storage error of the recovery of
// interrupted tasks (the new service is then not stored). Settings never fail a start.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/download/components.hpp"
#include "kestova/download/download_manager.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/locked_connection.hpp"

namespace kestova::downloads {

inline constexpr std::string_view kDownloadsNotStarted = "downloads not started";
inline constexpr std::string_view kSlotLockPoisoned = "get lock poisoned";

enum class ResourceMode { eco, balanced, performance };

// "eco", "balanced", "performance"; absent for any other text.
std::optional<ResourceMode> parse_resource_mode(std::string_view text);
std::string_view resource_mode_text(ResourceMode mode);

// How much the downloads and the indexer may take of the machine.
struct ResourcePlan {
    std::chrono::milliseconds interval{1000};  // progress interval handed to each download
    uint64_t max_downloads = 3;                // downloads running at once
    uint64_t parallel_jobs = 1;                // parallel probes and conversions
    uint64_t threads = 1;                      // threads of each ffmpeg run
    uint64_t fragments = 2;                    // fragments the extractor fetches at once
    uint32_t thumbnail_px = 360;               // longest edge of the indexer's pictures
    bool full_speed = true;
    bool eco = false;

    bool operator==(const ResourcePlan&) const = default;
};

// The plan of a mode for a concurrency setting (0 counts as 1, more than 8 as 8) on a machine of
// `cpus` logical processors (0 counts as 1).
ResourcePlan plan_for(ResourceMode mode, uint64_t concurrency, uint64_t cpus);
// The plan of the stored "concurrency" and "resource_mode" settings on this machine.
ResourcePlan resource_plan(storage::Connection& connection);
// The processors the system reports online; 2 when it reports none.
uint32_t logical_cpu_count();

// Tool paths a host registers once (getRegisterTools); the first record stored wins.
struct MobileToolPaths {
    std::array<std::string, 9> paths;
};

// Where the external tools are installed: the data folder (its "components") and the tools
// folder beside the program, searched first.
class ComponentLocations {
public:
    ComponentLocations(std::filesystem::path data_folder, std::optional<std::filesystem::path> tools_folder);

    const std::filesystem::path& data_folder() const noexcept { return data_folder_; }
    const std::optional<std::filesystem::path>& tools_folder() const noexcept { return tools_folder_; }
    // The roots the component lookup searches (<data folder>/components, then the tools folder).
    download::ComponentRoots roots() const;

    std::optional<MobileToolPaths> mobile_tools() const;
    // False when a record is already stored (it stays).
    bool store_mobile_tools(MobileToolPaths paths);

private:
    std::filesystem::path data_folder_;
    std::optional<std::filesystem::path> tools_folder_;
    mutable std::mutex mobile_mutex_;
    std::optional<MobileToolPaths> mobile_;
};

// A semaphore of one permit for the installation and update of the external tools. The permit
// is released when the returned object goes away (on any thread).
class ToolWorkLock {
public:
    class Permit {
    public:
        Permit() = default;
        explicit Permit(std::shared_ptr<ToolWorkLock> lock) : lock_(std::move(lock)) {}
        Permit(Permit&&) noexcept = default;
        Permit& operator=(Permit&& other) noexcept;
        ~Permit();
        explicit operator bool() const noexcept { return lock_ != nullptr; }

    private:
        std::shared_ptr<ToolWorkLock> lock_;
    };

    static std::shared_ptr<ToolWorkLock> create(asio::any_io_executor executor);
    // Waits until the permit is free.
    static asio::awaitable<Permit> acquire(std::shared_ptr<ToolWorkLock> lock);
    // The permit when it is free now; an empty permit otherwise.
    static Permit try_acquire(std::shared_ptr<ToolWorkLock> lock);

private:
    explicit ToolWorkLock(asio::any_io_executor executor);
    void release();
    // (asio 1.22 cannot instantiate a channel of a lone error code: the bool carries nothing.)
    asio::experimental::concurrent_channel<void(std::error_code, bool)> permits_;
};

class DownloadsService : public std::enable_shared_from_this<DownloadsService> {
public:
    struct Parts {
        library::IndexerHandle indexer;
        asio::any_io_executor executor;  // the indexer's runtime
        asio::any_io_executor blocking;  // the indexer's blocking threads
        std::filesystem::path data_folder;
        std::string default_download_dir;
        std::shared_ptr<download::HttpClient> http;
        std::shared_ptr<download::DownloadManager> manager;
    };
    explicit DownloadsService(Parts parts);
    DownloadsService(const DownloadsService&) = delete;
    DownloadsService& operator=(const DownloadsService&) = delete;

    // The indexer's runtime: the service's tasks are spawned here.
    const asio::any_io_executor& executor() const noexcept { return executor_; }
    // The indexer's blocking threads: file work and child processes.
    const asio::any_io_executor& blocking_executor() const noexcept { return blocking_; }
    // The path of the indexer's database, which tells a repeated start.
    const std::string& database_path() const noexcept { return indexer_.database_path; }
    ComponentLocations& components() noexcept { return components_; }
    const ComponentLocations& components() const noexcept { return components_; }
    // getStart's argument.
    const std::string& default_download_dir() const noexcept { return default_download_dir_; }
    // The indexer's connection (the Library's lock), shared by all downloads reads and writes.
    const std::shared_ptr<storage::LockedConnection>& connection() const noexcept { return indexer_.connection; }
    const std::shared_ptr<download::DownloadManager>& manager() const noexcept { return manager_; }
    const std::shared_ptr<download::HttpClient>& http() const noexcept { return http_; }
    // The indexer's shared state: thumbnails folder, work budget, change hook, wake signal.
    const std::shared_ptr<library::Library>& library() const noexcept { return indexer_.library; }
    // <thumbnails folder>/sources: the pictures the downloads calls keep.
    std::filesystem::path sources_folder() const;
    const std::shared_ptr<ToolWorkLock>& tool_work() const noexcept { return tool_work_; }

    // Set only by getRegisterTools; audio downloads prefer it.
    std::optional<std::filesystem::path> download_folder_override() const;
    void set_download_folder_override(std::optional<std::filesystem::path> folder);

private:
    library::IndexerHandle indexer_;
    asio::any_io_executor executor_;
    asio::any_io_executor blocking_;
    ComponentLocations components_;
    std::string default_download_dir_;
    std::shared_ptr<download::HttpClient> http_;
    std::shared_ptr<download::DownloadManager> manager_;
    std::shared_ptr<ToolWorkLock> tool_work_;
    mutable std::mutex override_mutex_;
    std::optional<std::filesystem::path> override_;
};

// ---- the slot ----------------------------------------------------------------------------------

// getStart: see the top of this file. A repeated start on the same database does nothing; a start
// after the indexer moved to another database builds a new service and replaces the old one,
// which is not stopped.
Status start_downloads_service(const std::string& default_download_dir);
Result<std::shared_ptr<DownloadsService>> lookup_downloads_service();

// ---- accessors ---------------------------------------------------------------------------------

// The settings of the running service, its default folder as the fallback folder.
Result<api::GetSettings> load_download_settings();
// (ffmpeg, ffprobe) of the installed FFmpeg component, both existing files; nothing without a
// running service or without the tool. Touches only the file system.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> service_ffmpeg_path();
// The override when `prefer_override` is set and one is stored; else the stored download folder.
std::filesystem::path choose_download_folder(DownloadsService& service, bool prefer_override);
// The first 300 characters, controls (below U+0020, U+007F to U+009F) as blanks, trimmed;
// nothing when absent or blank.
std::optional<std::string> clean_text(const std::optional<std::string>& text);

// The manager's resource limits for a plan.
download::ResourceLimits manager_limits(const ResourcePlan& plan);
// The indexer's work budget for a plan.
library::IndexerBudget indexer_budget(const ResourcePlan& plan);

}  // namespace kestova::downloads
