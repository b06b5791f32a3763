// The downloads service's slot, its start and its small accessors.
#include "kestova/downloads/downloads_service.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/common/text.hpp"
#include "kestova/download/http_engine.hpp"
#include "kestova/download/ytdlp_engine.hpp"
#include "kestova/downloads/download_events.hpp"
#include "kestova/downloads/download_settings.hpp"
#include "kestova/downloads/extractor_update_check.hpp"
#include "kestova/library/covers.hpp"
#include "kestova/library/indexer_executors.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::downloads {

namespace fs = std::filesystem;

// ---- plan --------------------------------------------------------------------------------------

std::optional<ResourceMode> parse_resource_mode(std::string_view text) {
    // The match is exact and case-sensitive, so "Eco" or an empty text gives nothing and the
    // caller picks the fallback. These spellings must stay equal to those of resource_mode_text,
    // or a mode written as text would not be read back.
    if (text == "eco") return ResourceMode::eco;
    if (text == "balanced") return ResourceMode::balanced;
    if (text == "performance") return ResourceMode::performance;
    return std::nullopt;
}

// The inverse of parse_resource_mode. The switch has no default branch, so a compiler can warn
// about an enumerator that was left out; the return after it serves values outside the
// enumeration.
std::string_view resource_mode_text(ResourceMode mode) {
    switch (mode) {
        case ResourceMode::eco: return "eco";
        case ResourceMode::balanced: return "balanced";
        case ResourceMode::performance: return "performance";
    }
    return "balanced";
}

// Both inputs are brought into range first: a concurrency or CPU count of 0 becomes 1. Eco ignores
// both and uses fixed values. Balanced takes at most 3 from the concurrency and half the CPUs: 8
// CPUs give 4, while 1 CPU gives 1 / 2 = 0, raised to 1. Performance uses the whole clamped
// concurrency and all CPUs. The braced values are positional, so a change to the fields of
// ResourcePlan must be carried into each of these lists.
ResourcePlan plan_for(ResourceMode mode, uint64_t concurrency, uint64_t cpus) {
    const uint64_t t = std::clamp<uint64_t>(concurrency, 1, kConcurrencyMax);
    const uint64_t n = std::max<uint64_t>(cpus, 1);
    switch (mode) {
        case ResourceMode::eco: return {std::chrono::milliseconds(2000), 1, 1, 1, 1, 240, false, true};
        case ResourceMode::balanced:
            return {std::chrono::milliseconds(1000), std::min<uint64_t>(t, 3), 1, std::max<uint64_t>(n / 2, 1), 2, 360,
                    true, false};
        case ResourceMode::performance:
            return {std::chrono::milliseconds(1000), t, std::min<uint64_t>(n, 2), n, 4, 480, true, false};
    }
    return {};
}

ResourcePlan resource_plan(storage::Connection& connection) {
    // The default folder is passed empty because the plan reads only the mode and the concurrency
    // from these settings.
    const auto settings = read_download_settings(connection, {});
    // An unknown mode text in the settings falls back to balanced instead of failing the start.
    const auto mode = parse_resource_mode(settings.resourceMode).value_or(ResourceMode::balanced);
    return plan_for(mode, settings.concurrency, logical_cpu_count());
}

uint32_t logical_cpu_count() {
    // sysconf returns -1 when it cannot tell, and the count is then taken as 2, so callers never
    // see 0.
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 2;
}

download::ResourceLimits manager_limits(const ResourcePlan& plan) {
    download::ResourceLimits limits;
    limits.progress_interval = plan.interval;
    limits.concurrency = plan.max_downloads;
    limits.threads = plan.threads;
    limits.fragments = plan.fragments;
    limits.eco = plan.eco;
    return limits;
}

library::IndexerBudget indexer_budget(const ResourcePlan& plan) {
    return library::IndexerBudget{plan.parallel_jobs, plan.threads, plan.thumbnail_px};
}

// ---- parts -------------------------------------------------------------------------------------

ComponentLocations::ComponentLocations(std::filesystem::path data_folder,
                                       std::optional<std::filesystem::path> tools_folder)
    : data_folder_(std::move(data_folder)), tools_folder_(std::move(tools_folder)) {}

download::ComponentRoots ComponentLocations::roots() const { return {data_folder_ / "components", tools_folder_}; }

std::optional<MobileToolPaths> ComponentLocations::mobile_tools() const {
    // The optional is copied out while the mutex is held, so the caller can read the paths without
    // a lock while another thread stores them.
    std::lock_guard hold(mobile_mutex_);
    return mobile_;
}

bool ComponentLocations::store_mobile_tools(MobileToolPaths paths) {
    std::lock_guard hold(mobile_mutex_);
    // The first stored paths win: a second call changes nothing and returns false. The check and
    // the write share one lock, so of two threads arriving together just one gets true.
    if (mobile_) return false;
    mobile_ = std::move(paths);
    return true;
}

// Capacity 1 makes the channel a mutex that coroutines can await: the first send fills the place,
// and the next one waits until release empties it.
ToolWorkLock::ToolWorkLock(asio::any_io_executor executor) : permits_(std::move(executor), 1) {}

std::shared_ptr<ToolWorkLock> ToolWorkLock::create(asio::any_io_executor executor) {
    return std::shared_ptr<ToolWorkLock>(new ToolWorkLock(std::move(executor)));
}

// The permit is a message in the channel of one place: taking it sends, giving it back receives.
asio::awaitable<ToolWorkLock::Permit> ToolWorkLock::acquire(std::shared_ptr<ToolWorkLock> lock) {
    // The lock comes in by value, so the coroutine itself keeps the channel alive while it waits.
    // as_tuple hands the error back as a value instead of throwing it, and a failed send yields an
    // empty permit that releases nothing.
    auto [ec] = co_await lock->permits_.async_send(std::error_code{}, true, asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return Permit{};
    co_return Permit(std::move(lock));
}

ToolWorkLock::Permit ToolWorkLock::try_acquire(std::shared_ptr<ToolWorkLock> lock) {
    // Never waits: a full channel means that another permit is out, and the caller gets an empty
    // one.
    if (!lock->permits_.try_send(std::error_code{}, true)) return Permit{};
    return Permit(std::move(lock));
}

// Taking the message out frees the place and lets a waiting acquire go on. It must run once for
// each successful send, which is why the calls come from Permit, whose pointer is set only after a
// send succeeded.
void ToolWorkLock::release() { permits_.try_receive([](std::error_code, bool) {}); }

ToolWorkLock::Permit& ToolWorkLock::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        // The permit held so far is given back before the new one is taken over. Moving the
        // pointer leaves the other permit empty, so its destructor does not release a second time.
        // The self-check keeps a permit assigned to itself from being given back while still in
        // use.
        if (lock_) lock_->release();
        lock_ = std::move(other.lock_);
    }
    return *this;
}

ToolWorkLock::Permit::~Permit() {
    if (lock_) lock_->release();
}

// Members are initialised in the order of their declaration, not of this list. components_ reads
// indexer_ and tool_work_ reads executor_, because the matching fields of parts have been moved
// away by then; indexer_ and executor_ must therefore stay declared before them.
DownloadsService::DownloadsService(Parts parts)
    : indexer_(std::move(parts.indexer)),
      executor_(std::move(parts.executor)),
      blocking_(std::move(parts.blocking)),
      components_(std::move(parts.data_folder), indexer_.tools.tools_folder),
      default_download_dir_(std::move(parts.default_download_dir)),
      http_(std::move(parts.http)),
      manager_(std::move(parts.manager)),
      tool_work_(ToolWorkLock::create(executor_)) {}

std::filesystem::path DownloadsService::sources_folder() const {
    return library::sources_folder(library()->thumbnails_folder());
}

std::optional<std::filesystem::path> DownloadsService::download_folder_override() const {
    // Returned as a copy made under the mutex, so a later set_download_folder_override cannot
    // change the path a caller is working with.
    std::lock_guard hold(override_mutex_);
    return override_;
}

void DownloadsService::set_download_folder_override(std::optional<std::filesystem::path> folder) {
    std::lock_guard hold(override_mutex_);
    override_ = std::move(folder);
}

// ---- the slot ----------------------------------------------------------------------------------

namespace {

// Immortal: bridge workers may still look the service up while the process exits.
struct ServiceSlot {
    // Guards the pointer below, which stays null until a start has succeeded.
    std::mutex mutex;
    std::shared_ptr<DownloadsService> service;
};
ServiceSlot& service_slot() {
    // A local static is initialised once even when several threads arrive together. As the object
    // is never deleted, no destructor at exit can take the mutex from under a late caller.
    static auto* slot = new ServiceSlot();
    return *slot;
}

// The user's download folder: $XDG_DOWNLOAD_DIR, else its line in user-dirs.dirs, else
// ~/Downloads; the home from $HOME, else the password database. Never relative to the root: no
// home gives nothing.
std::optional<fs::path> user_download_folder() {
    std::string home;
    // Only an absolute home counts. An unset, empty or relative $HOME leads to the password
    // database, and if that has no absolute folder either, home stays empty. The result of
    // getpwuid lies in storage that later calls may overwrite, hence the copy into home.
    if (const char* h = std::getenv("HOME"); h && *h == '/') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') {
        home = pw->pw_dir;
    }
    // Turns a configured value into an absolute path or nothing. With home /home/ana,
    // "$HOME/Files" loses its first 5 characters and becomes /home/ana/Files; "Files" is relative
    // and gives nothing, and so does a $HOME value when no home is known.
    auto expand = [&](std::string value) -> std::optional<fs::path> {
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return std::nullopt;
            value = home + value.substr(5);
        }
        if (value.empty() || value[0] != '/') return std::nullopt;
        return fs::path(value);
    };
    // A value that is set but unusable does not end the search; it goes on with user-dirs.dirs.
    if (const char* d = std::getenv("XDG_DOWNLOAD_DIR"); d && *d)
        if (auto folder = expand(d)) return folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs = (config && *config == '/' ? fs::path(config) : fs::path(home) / ".config") / "user-dirs.dirs";
    // With neither a home nor an absolute $XDG_CONFIG_HOME, dirs would be relative to the working
    // directory, so the file is not read at all. A missing file just yields no lines.
    if (!home.empty() || (config && *config == '/')) {
        std::ifstream in(dirs);
        for (std::string line; std::getline(in, line);) {
            constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
            // The key holds the opening quote and is 18 characters long. For
            // XDG_DOWNLOAD_DIR="$HOME/Files", 30 characters, the value is the 30 - 18 - 1 = 11
            // characters between the quotes. The size check rejects a line that ends right after
            // the opening quote: that quote would pass as the closing one, and the length would
            // wrap below zero.
            if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
            if (auto folder = expand(line.substr(key.size(), line.size() - key.size() - 1))) return folder;
        }
    }
    if (home.empty()) return std::nullopt;
    return fs::path(home) / "Downloads";
}

constexpr download::RetryPolicy kRetryPolicy{std::chrono::milliseconds(2000), std::chrono::milliseconds(60000), 5};

}  // namespace

// The result is empty when no folder is found. With home /home/ana and nothing configured it is
// /home/ana/Downloads/Kestova. The folder is only named here, not created.
std::string default_download_folder() {
    auto folder = user_download_folder();
    return folder ? (*folder / "Kestova").string() : std::string();
}

Status start_downloads_service(const std::string& given_download_dir) {
    // An empty or relative folder stands for the user's own.
    const std::string default_download_dir =
        fs::path(given_download_dir).is_absolute() ? given_download_dir : default_download_folder();
    auto indexer = library::indexer_handle();
    if (!indexer) return fail(std::move(indexer.error()));

    auto& slot = service_slot();
    // Held until the function returns, so two simultaneous starts cannot build two services, and a
    // lookup during the start waits for its outcome.
    std::lock_guard hold(slot.mutex);
    // Starting again on the same database does nothing, and the folder given this time is ignored.
    // Another database path builds a new service, which replaces the one in the slot at the end.
    if (slot.service && slot.service->database_path() == indexer->database_path) return {};

    std::shared_ptr<download::HttpClient> http;
    // The exception ends here, because callers expect failures as a Status.
    try {
        http = download::HttpClient::create();  // its defaults are the service's: user agent, 15 s, 30 s, 10
    } catch (const std::exception& e) {
        return fail(Error(e.what()));
    }

    const auto plan = indexer->connection->with([](storage::Connection& c) { return resource_plan(c); });
    auto executor = library::runtime_executor(*indexer->runtime);
    auto blocking = library::blocking_executor(*indexer->runtime);
    // Shared by two sides: the manager gets it as its events, and the pump spawned below gets the
    // same channel.
    auto channel = std::make_shared<download::TaskEventChannel>(executor, download::kTaskEventCapacity);

    // The manager's data folder is the indexer's: the components live in <data folder>/components.
    auto data_folder = indexer->tools.components_folder.parent_path();
    ComponentLocations locations(data_folder, indexer->tools.tools_folder);

    download::ManagerOptions options;
    options.database = indexer->connection;
    options.engines = {std::make_shared<download::HttpEngine>(http),
                       std::make_shared<download::YtDlpEngine>(locations.roots())};
    options.events = channel;
    options.runtime = executor;
    options.blocking = blocking;
    options.retry = kRetryPolicy;
    // A finished file becomes a library row on the completion path itself, before the task's
    // completed state is published; the service exists by the time any runner starts.
    auto owner = std::make_shared<std::weak_ptr<DownloadsService>>();
    // The service holds the manager and the manager holds this callback, so a shared pointer here
    // would form a cycle that keeps both alive. The extra shared cell exists because the service
    // can be built only after the manager; until the cell is filled, lock() gives null and the
    // callback does nothing.
    options.on_completed = [owner](const storage::TaskRecord& task) {
        if (auto service = owner->lock()) add_download_to_library(*service, task);
    };
    auto manager = download::DownloadManager::create(std::move(options));
    // The plan is split in two: the manager gets its share here, the indexer gets its own through
    // set_indexer_budget below.
    manager->set_resource_limits(manager_limits(plan));

    auto service = std::make_shared<DownloadsService>(DownloadsService::Parts{
        *indexer, executor, blocking, std::move(data_folder), default_download_dir, http, manager});
    *owner = service;
    library::set_indexer_budget(*service->library(), indexer_budget(plan));
    spawn_event_pump(service, channel);

    const auto settings =
        indexer->connection->with([&](storage::Connection& c) { return read_download_settings(c, default_download_dir); });
    // Must precede start_queued_tasks, so that the first tasks already run with the stored
    // preferences.
    manager->set_preferences(download_preferences(settings));

    // On failure the slot keeps what it had, so the start can be tried again.
    if (auto recovered = manager->recover_interrupted_tasks(); !recovered) {
        manager->close_events();  // ends the pump
        return fail(recovered.error().to_error());
    }
    add_unlisted_downloads(*service);
    manager->start_queued_tasks();
    spawn_daily_extractor_check(executor);

    // Published last, when each step that can fail has passed; a lookup therefore never returns a
    // service from a failed start.
    slot.service = std::move(service);
    return {};
}

Result<std::shared_ptr<DownloadsService>> lookup_downloads_service() {
    auto& slot = service_slot();
    std::lock_guard hold(slot.mutex);
    if (!slot.service) return fail(std::string(kDownloadsNotStarted));
    // The caller gets shared ownership, so the service stays alive for it even if a later start
    // puts another one into the slot.
    return slot.service;
}

// ---- accessors ---------------------------------------------------------------------------------

Result<api::GetSettings> load_download_settings() {
    auto service = lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    return (*service)->connection()->with(
        [&](storage::Connection& c) { return read_download_settings(c, (*service)->default_download_dir()); });
}

std::optional<std::pair<std::filesystem::path, std::filesystem::path>> service_ffmpeg_path() {
    auto service = lookup_downloads_service();
    if (!service) return std::nullopt;
    // The located program only tells the folder. Both ffmpeg and ffprobe must lie there as regular
    // files; if one is missing, neither is returned.
    auto program = download::ffmpeg_executable((*service)->components().roots());
    if (!program) return std::nullopt;
    const auto folder = std::filesystem::path(*program).parent_path();
    auto ffmpeg = folder / download::executable_name("ffmpeg");
    auto ffprobe = folder / download::executable_name("ffprobe");
    std::error_code ec;
    // The overloads with an error code do not throw: a missing or unreadable path simply counts as
    // no regular file.
    if (!std::filesystem::is_regular_file(ffmpeg, ec) || !std::filesystem::is_regular_file(ffprobe, ec))
        return std::nullopt;
    return std::pair{std::move(ffmpeg), std::move(ffprobe)};
}

std::filesystem::path choose_download_folder(DownloadsService& service, bool prefer_override) {
    if (prefer_override) {
        // Without an override the choice falls through to the settings, which are read afresh on
        // each call.
        if (auto folder = service.download_folder_override()) return *folder;
    }
    return service.connection()->with([&](storage::Connection& c) {
        return std::filesystem::path(read_download_settings(c, service.default_download_dir()).downloadDir);
    });
}

// The text is cut to 300 characters first, then control characters become spaces, then the ends
// are trimmed. A line break between two words thus still separates them, and one at the end
// disappears. Because the cut comes first, 300 spaces followed by a title give nothing, not the
// title.
std::optional<std::string> clean_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto head = kestova::text::first_scalars(*text, 300);
    std::string out;
    out.reserve(head.size());
    for (std::size_t i = 0; i < head.size();) {
        // next_scalar moves i past the character it read, which is why the loop has no step of its
        // own.
        const char32_t c = kestova::text::next_scalar(head, i);
        kestova::text::append_utf8(out, kestova::text::is_control(c) ? U' ' : c);
    }
    auto trimmed = kestova::text::trim_white(out);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace kestova::downloads
