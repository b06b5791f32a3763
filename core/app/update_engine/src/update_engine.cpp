// The update engine's state, runtime, configuration, saved state, preferences, manifest check,
// download, installation and status.
#include "kestova/update/update_engine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>

#include <kestova/json/json.hpp>

#include "kestova/download/engine.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/platform/detached_start.hpp"
#include "kestova/platform/power_network.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/database_slot.hpp"
#include "kestova/storage/settings_store.hpp"

#ifndef KV_UPDATE_BASE_URL
#define KV_UPDATE_BASE_URL ""
#endif
#ifndef KV_UPDATE_PUBLIC_KEY
#define KV_UPDATE_PUBLIC_KEY ""
#endif

namespace kestova::update {
namespace {

using namespace asio::experimental::awaitable_operators;
namespace fs = std::filesystem;

constexpr std::size_t kManifestCap = 65536;
constexpr std::size_t kHashChunk = 1048576;

struct UpdateConfig {
    std::string app_version;
    std::string data_dir;
    std::string db_path;
};

struct UpdatePaths {
    fs::path installer, part, saved, saved_tmp;
};

// Process-wide, never destroyed: the runtime's thread and the bridge workers may still read it
// while the process exits.
struct EngineState {
    std::mutex options_mutex;
    UpdateEngineOptions options;

    std::mutex config_mutex;
    std::optional<UpdateConfig> config;

    std::mutex cancel_mutex;
    std::shared_ptr<download::CancelSignal> cancel;

    std::mutex pending_mutex;
    std::optional<Release> pending;

    std::atomic<uint64_t> progress{0};
    std::atomic<bool> permit_taken{false};

    std::once_flag runtime_once;
    asio::io_context* runtime = nullptr;
};

EngineState& engine() {
    static EngineState* state = [] {
        auto* s = new EngineState;
        s->options.base_url = KV_UPDATE_BASE_URL;
        if (auto key = decode_hex(KV_UPDATE_PUBLIC_KEY)) s->options.public_key = std::move(*key);
        return s;
    }();
    return *state;
}

// The engine's own runtime: one thread named "kestova-updates" that runs for the rest of the
// process.
asio::io_context& update_runtime() {
    EngineState& e = engine();
    std::call_once(e.runtime_once, [&] {
        e.runtime = new asio::io_context(1);
        std::thread([ctx = e.runtime] {
            pthread_setname_np(pthread_self(), "kestova-updates");
            auto guard = asio::make_work_guard(*ctx);
            ctx->run();
        }).detach();
    });
    return *e.runtime;
}

// Runs `make()`'s coroutine on the runtime and waits for its answer. The answer is handed over
// on the runtime's own thread: asio::use_future would post it to asio's global system context,
// which exit() destroys while this thread, never joined, may still be inside that post.
template <class T, class Make>
T block_on(Make make) {
    std::promise<T> promise;
    std::future<T> answer = promise.get_future();
    asio::co_spawn(update_runtime(), make(), [promise = std::move(promise)](std::exception_ptr error, T value) mutable {
        if (error) promise.set_exception(std::move(error));
        else promise.set_value(std::move(value));
    });
    return answer.get();
}

class Permit {
public:
    static std::optional<Permit> try_take() {
        bool expected = false;
        if (!engine().permit_taken.compare_exchange_strong(expected, true)) return std::nullopt;
        return Permit();
    }
    Permit(Permit&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
        if (held_) engine().permit_taken.store(false);
    }

private:
    Permit() = default;
    bool held_ = true;
};

std::optional<UpdateConfig> config() {
    std::lock_guard lock(engine().config_mutex);
    return engine().config;
}

UpdateResult<UpdatePaths> update_paths() {
    auto c = config();
    if (!c) return update_fail(std::string(kNotConfigured));
    const fs::path dir(c->data_dir);
    return UpdatePaths{dir / "kestova-update.exe", dir / "kestova-update.part", dir / "kestova-update.json",
                       dir / "kestova-update.json.tmp"};
}

UpdateResult<Version> app_release_version() {
    auto c = config();
    if (!c) return update_fail(std::string(kNotConfigured));
    return parse_release_version(c->app_version);
}

void set_pending(std::optional<Release> release) {
    std::lock_guard lock(engine().pending_mutex);
    engine().pending = std::move(release);
}

std::optional<Release> pending() {
    std::lock_guard lock(engine().pending_mutex);
    return engine().pending;
}

uint64_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

void remove_update_files(const UpdatePaths& paths) {
    std::error_code ec;
    fs::remove(paths.installer, ec);
    fs::remove(paths.part, ec);
    fs::remove(paths.saved, ec);
}

UpdateError system_error(int error) { return UpdateError{"update", std::strerror(error)}; }

// A file descriptor closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens `path` only as a regular file: a link is not followed, and the open does not wait on a
// pipe or a device standing there (a FIFO would hold the engine, and its operation permit, for
// good). Writers with O_CREAT make a regular file where nothing is.
UpdateResult<int> open_regular(const fs::path& path, int flags, mode_t mode = 0600) {
    const auto not_regular = [&] { return update_fail(path.filename().string() + " is not a regular file"); };
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0 && errno == ENXIO) return not_regular();  // a FIFO that nobody reads, opened to write
    if (fd < 0) return tl::unexpected(system_error(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return not_regular();
    }
    // Reads and writes of a regular file block as usual.
    if (const int now = ::fcntl(fd, F_GETFL); now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

UpdateResult<std::string> read_whole(const fs::path& path) {
    auto opened = open_regular(path, O_RDONLY);
    if (!opened) return tl::unexpected(opened.error());
    const int fd = *opened;
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return tl::unexpected(system_error(e));
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
        // The saved state holds a manifest of at most 64 KiB, escaped: anything far larger is not ours.
        if (out.size() > 8 * kManifestCap) {
            ::close(fd);
            return update_fail("the saved update state is too large");
        }
    }
    ::close(fd);
    return out;
}

struct SavedRead {
    Saved saved;
    Release release;
};

UpdateResult<SavedRead> read_saved_update(const fs::path& path) {
    auto text = read_whole(path);
    if (!text) return tl::unexpected(text.error());
    auto saved = parse_saved(*text);
    if (!saved) return tl::unexpected(saved.error());
    auto release = check_update_manifest(saved->manifest, saved->channel);
    if (!release) return tl::unexpected(release.error());
    return SavedRead{std::move(*saved), std::move(*release)};
}

UpdateResult<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(system_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

UpdateResult<void> write_saved_update(const UpdatePaths& paths, const Saved& saved) {
    // The temporary is the engine's own: whatever stands at its name (a file left by a crash, a
    // pipe) goes, and a new file is made.
    ::unlink(paths.saved_tmp.c_str());
    auto opened = open_regular(paths.saved_tmp, O_WRONLY | O_CREAT | O_EXCL);
    if (!opened) return tl::unexpected(opened.error());
    const int fd = *opened;
    auto written = write_all(fd, serialize_saved(saved));
    if (written && ::fsync(fd) != 0) written = tl::unexpected(system_error(errno));
    if (::close(fd) != 0 && written) written = tl::unexpected(system_error(errno));
    if (!written) return written;
    if (::rename(paths.saved_tmp.c_str(), paths.saved.c_str()) != 0) return tl::unexpected(system_error(errno));
    return {};
}

// Feeds the open file whole into `digest`, 1 MiB at a time.
UpdateResult<void> hash_fd(int fd, SizedDigest& digest) {
    std::vector<char> buffer(kHashChunk);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(system_error(errno));
        }
        if (got == 0) return {};
        if (auto fed = digest.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got))); !fed) return fed;
    }
}

UpdateResult<void> hash_update_file(const fs::path& path, SizedDigest& digest) {
    auto opened = open_regular(path, O_RDONLY);
    if (!opened) return tl::unexpected(opened.error());
    const int fd = *opened;
    auto hashed = hash_fd(fd, digest);
    ::close(fd);
    return hashed;
}

bool visible_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
    }
    return true;
}

std::optional<std::string> header(const download::HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return value;
    }
    return std::nullopt;
}

std::optional<uint64_t> content_range_start(const download::HttpHeaders& headers) {
    auto value = header(headers, "content-range");
    if (!value || !visible_ascii(*value) || value->size() < 6 || value->compare(0, 6, "bytes ") != 0) return std::nullopt;
    std::string_view rest = std::string_view(*value).substr(6);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view number = rest.substr(0, dash);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

std::optional<std::string> response_validator(const download::HttpHeaders& headers) {
    if (auto tag = header(headers, "etag"); tag && visible_ascii(*tag) && tag->rfind("W/", 0) != 0) return tag;
    if (auto date = header(headers, "last-modified"); date && visible_ascii(*date)) return date;
    return std::nullopt;
}

std::string reason_phrase(uint16_t status) {
    switch (status) {
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

UpdateError network_error(const download::HttpClientError& e) { return UpdateError{"update_network", e.message}; }

std::shared_ptr<download::HttpClient> build_update_client() {
    download::HttpClient::Options o;
    o.connect_timeout = std::chrono::milliseconds(20000);
    o.stall_timeout = std::chrono::milliseconds(60000);
    o.max_redirects = 0;
    return download::HttpClient::create(std::move(o));
}

// ---- the manifest check ------------------------------------------------------------------------

asio::awaitable<UpdateResult<std::optional<Candidate>>> find_newer_release_async() {
    const UpdateEngineOptions options = update_engine_options();
    // Without the build's key nothing can verify: this build has no updates, and no request is
    // worth sending.
    if (options.public_key.size() != 32) co_return update_fail(std::string(kUnavailable), "update_unavailable");
    auto client = build_update_client();
    const UpdatePrefs prefs = read_update_prefs();
    std::vector<UpdateChannel> channels{UpdateChannel::stable};
    if (prefs.channel == UpdateChannel::beta) channels.push_back(UpdateChannel::beta);
    std::optional<Candidate> kept;
    for (UpdateChannel channel : channels) {
        const std::string address = options.base_url + "/updates/" + std::string(channel_text(channel)) +
                                    ".json?t=" + std::to_string(storage::now_millis());
        auto parsed = url::parse(address);
        if (!parsed) co_return update_fail("the update address is invalid: " + address, "update_network");
        download::HttpRequest request;
        request.url = *parsed;
        auto got = co_await client->get(std::move(request));
        if (!got) co_return tl::unexpected(network_error(got.error()));
        const std::unique_ptr<download::HttpResponse> response = std::move(*got);
        const uint16_t status = response->status();
        if (channel == UpdateChannel::beta && status == 404) continue;
        if (status >= 400 && status <= 599) co_return update_fail(download::status_error(status)->message);
        if (auto length = header(response->headers(), "content-length")) {
            uint64_t declared = 0;
            bool digits = !length->empty();
            for (char c : *length) {
                if (c < '0' || c > '9' || declared > UINT64_MAX / 10) {
                    digits = false;
                    break;
                }
                declared = declared * 10 + static_cast<uint64_t>(c - '0');
            }
            if (digits && declared > kManifestCap) co_return update_fail("Update manifest too large");
        }
        std::string body, piece;
        for (;;) {
            auto next = co_await response->read(piece);
            if (!next) co_return tl::unexpected(network_error(next.error()));
            if (!*next) break;
            if (body.size() + piece.size() > kManifestCap) co_return update_fail("Update manifest too large");
            body += piece;
        }
        auto release = check_update_manifest(body, channel);
        if (!release) co_return tl::unexpected(release.error());
        auto version = parse_release_version(release->version);
        if (!kept || *version > *parse_release_version(kept->release.version))
            kept = Candidate{std::move(*release), std::move(body), channel};
    }
    auto app = app_release_version();
    if (!app) co_return tl::unexpected(app.error());
    if (kept && *parse_release_version(kept->release.version) > *app) co_return kept;
    co_return std::optional<Candidate>{};
}

// ---- the download ------------------------------------------------------------------------------

std::string as_valid_text(const std::string& bytes) {
    // json::quote replaces what is not UTF-8; reading its output back gives the text with U+FFFD.
    auto back = json::parse(json::quote(bytes));
    if (back && back->is_string()) return *back->get_if<std::string>();
    return bytes;
}

asio::awaitable<UpdateResult<Release>> download_update_async(std::shared_ptr<download::CancelSignal> cancel) {
    EngineState& e = engine();
    set_pending(std::nullopt);
    e.progress.store(0);

    auto found = co_await find_newer_release_async();
    if (!found) co_return tl::unexpected(found.error());
    if (!*found) co_return update_fail("No newer release available");
    const Candidate candidate = std::move(**found);
    const Release& release = candidate.release;

    auto paths_or = update_paths();
    if (!paths_or) co_return tl::unexpected(paths_or.error());
    const UpdatePaths paths = *paths_or;
    std::error_code ec;
    fs::create_directories(paths.saved.parent_path(), ec);
    if (ec) co_return update_fail(ec.message());

    std::optional<Saved> kept;
    if (auto saved = read_saved_update(paths.saved); saved && saved->release == release) kept = saved->saved;

    if (kept && kept->ready && file_size_or_zero(paths.installer) == release.size) {
        SizedDigest digest(release.size);
        if (hash_update_file(paths.installer, digest) && digest.finish(release.sha256)) {
            e.progress.store(release.size);
            set_pending(release);
            co_return release;
        }
    }
    if (!kept) remove_update_files(paths);

    Saved next{as_valid_text(candidate.envelope), candidate.channel, kept ? kept->validator : std::nullopt, false};
    auto digest = std::make_unique<SizedDigest>(release.size);
    uint64_t offset = 0;
    const uint64_t part_size = file_size_or_zero(paths.part);
    if (next.validator && part_size > 0 && part_size < release.size) {
        if (auto hashed = hash_update_file(paths.part, *digest); !hashed) co_return tl::unexpected(hashed.error());
        offset = part_size;
    }

    auto client = build_update_client();
    download::HttpRequest request;
    auto address = url::parse(release.url);
    if (!address) co_return update_fail("Invalid release metadata");
    request.url = std::move(*address);
    if (offset > 0) {
        request.headers.emplace_back("range", "bytes=" + std::to_string(offset) + "-");
        request.headers.emplace_back("if-range", *next.validator);
    }
    auto answered = co_await (client->get(std::move(request)) || cancel->wait());
    if (answered.index() == 1) co_return update_fail("Update download canceled", "update_canceled");
    auto& got = std::get<0>(answered);
    if (!got) co_return tl::unexpected(network_error(got.error()));
    const std::unique_ptr<download::HttpResponse> response = std::move(*got);
    const uint16_t status = response->status();
    bool append = false;
    if (status < 200 || status > 299) {
        if (offset > 0) fs::remove(paths.part, ec);
        std::string text = "Update server answered " + std::to_string(status);
        if (auto phrase = reason_phrase(status); !phrase.empty()) text += " " + phrase;
        co_return update_fail(std::move(text));
    }
    if (status == 206 && offset > 0 && content_range_start(response->headers()) == offset) {
        append = true;
    } else if (status != 200) {
        fs::remove(paths.part, ec);
        co_return update_fail("Unexpected answer from the update server");
    } else {
        digest = std::make_unique<SizedDigest>(release.size);
    }

    next.validator = response_validator(response->headers());
    if (auto w = write_saved_update(paths, next); !w) co_return tl::unexpected(w.error());

    auto opened = open_regular(paths.part, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (!opened) co_return tl::unexpected(opened.error());
    Fd file(*opened);
    e.progress.store(digest->count());

    std::string piece;
    for (;;) {
        if (cancel->is_set()) co_return update_fail("Update download canceled", "update_canceled");
        auto next_piece = response->try_read(piece);
        if (!next_piece) {
            auto raced = co_await (response->read(piece) || cancel->wait());
            if (raced.index() == 1) co_return update_fail("Update download canceled", "update_canceled");
            next_piece = std::move(std::get<0>(raced));
        }
        if (!*next_piece) co_return tl::unexpected(network_error(next_piece->error()));
        if (!**next_piece) break;
        if (auto fed = digest->feed(piece); !fed) {
            ::close(std::exchange(file.fd, -1));
            fs::remove(paths.part, ec);
            co_return tl::unexpected(fed.error());
        }
        if (auto w = write_all(file.fd, piece); !w) co_return tl::unexpected(w.error());
        e.progress.store(digest->count());
    }
    if (::fsync(file.fd) != 0) co_return tl::unexpected(system_error(errno));
    if (::close(std::exchange(file.fd, -1)) != 0) co_return tl::unexpected(system_error(errno));
    if (auto finished = digest->finish(release.sha256); !finished) {
        fs::remove(paths.part, ec);
        co_return tl::unexpected(finished.error());
    }
    if (fs::exists(paths.installer, ec)) {
        fs::remove(paths.installer, ec);
        if (ec) co_return update_fail(ec.message());
    }
    if (::rename(paths.part.c_str(), paths.installer.c_str()) != 0) co_return tl::unexpected(system_error(errno));
    next.ready = true;
    if (auto w = write_saved_update(paths, next); !w) co_return tl::unexpected(w.error());
    set_pending(release);
    co_return release;
}

}  // namespace

// ---- options and configuration ------------------------------------------------------------------

UpdateEngineOptions update_engine_options() {
    std::lock_guard lock(engine().options_mutex);
    return engine().options;
}

void set_update_engine_options(UpdateEngineOptions options) {
    std::lock_guard lock(engine().options_mutex);
    engine().options = std::move(options);
}

UpdateResult<void> updates_start(const std::string& app_version, const std::string& data_dir,
                                 const std::string& db_path) {
    if (auto v = parse_release_version(app_version); !v) return tl::unexpected(v.error());
    {
        std::lock_guard lock(engine().config_mutex);
        if (engine().config) return update_fail("Updates already configured");
        engine().config = UpdateConfig{app_version, data_dir, db_path};
    }
    const UpdatePaths paths = *update_paths();
    auto saved = read_saved_update(paths.saved);
    if (!saved) {
        remove_update_files(paths);
        return {};
    }
    auto version = parse_release_version(saved->release.version);
    if (!version || !(*version > *app_release_version())) {
        remove_update_files(paths);
        return {};
    }
    if (saved->saved.ready && file_size_or_zero(paths.installer) == saved->release.size) set_pending(saved->release);
    return {};
}

UpdatePrefs read_update_prefs() {
    UpdatePrefs prefs;
    auto c = config();
    if (!c) return prefs;
    auto guard = storage::database_slot().acquire(c->db_path);
    if (!guard) return prefs;
    if (auto v = storage::read_setting(guard->connection(), "update_channel"); v && *v) {
        auto parsed = json::parse(**v);
        if (parsed && parsed->is_string() && *parsed->get_if<std::string>() == "beta") prefs.channel = UpdateChannel::beta;
    }
    if (auto v = storage::read_setting(guard->connection(), "update_auto_download"); v && *v) {
        auto parsed = json::parse(**v);
        if (parsed) {
            if (const auto* b = parsed->get_if<bool>()) prefs.auto_download = *b;
        }
    }
    return prefs;
}

UpdateResult<UpdatePrefs> set_update_prefs(std::string_view channel, bool auto_download) {
    const UpdateChannel chosen = channel == "beta" ? UpdateChannel::beta : UpdateChannel::stable;
    auto c = config();
    if (!c) return update_fail(std::string(kNotConfigured));
    {
        auto guard = storage::database_slot().acquire(c->db_path);
        if (!guard) return update_fail(guard.error().to_error().message());
        if (auto r = storage::upsert_setting(guard->connection(), "update_channel", json::quote(channel_text(chosen))); !r)
            return update_fail(r.error().to_error().message());
        if (auto r = storage::upsert_setting(guard->connection(), "update_auto_download", auto_download ? "true" : "false");
            !r)
            return update_fail(r.error().to_error().message());
    }
    return read_update_prefs();
}

// ---- the blocking calls --------------------------------------------------------------------------

UpdateResult<std::optional<Candidate>> find_newer_release() {
    return block_on<UpdateResult<std::optional<Candidate>>>([] { return find_newer_release_async(); });
}

UpdateResult<Release> download_update() {
    auto permit = Permit::try_take();
    if (!permit) return update_fail("An update operation is already running");
    auto cancel = download::CancelSignal::create();
    {
        std::lock_guard lock(engine().cancel_mutex);
        engine().cancel = cancel;
    }
    return block_on<UpdateResult<Release>>([cancel] { return download_update_async(cancel); });
}

void cancel_update() {
    std::shared_ptr<download::CancelSignal> signal;
    {
        std::lock_guard lock(engine().cancel_mutex);
        signal = std::move(engine().cancel);
    }
    if (signal) signal->set();
}

uint64_t update_progress() { return engine().progress.load(); }

bool media_work_running(const MediaWorkReadings& readings) {
    if (readings.converting && readings.converting()) return true;
    if (readings.recorder_busy && readings.recorder_busy()) return true;
    return readings.download_processing && readings.download_processing().value_or(false);
}

UpdateResult<void> install_update(bool media_work_running) {
    auto permit = Permit::try_take();
    if (!permit) return update_fail("An update operation is already running");
    auto release = pending();
    if (!release) return update_fail("Download the update first");
    if (media_work_running)
        return update_fail("A conversion is running; install once it is finished", "update_converting");
    auto paths = update_paths();
    if (!paths) return tl::unexpected(paths.error());

    // The installer is verified and started through one open file: nothing can swap it by name
    // between the check and the start.
    const auto changed = [&]() -> UpdateResult<void> {
        set_pending(std::nullopt);
        remove_update_files(*paths);
        return update_fail("Update file changed; download it again");
    };
    auto opened = open_regular(paths->installer, O_RDONLY);
    if (!opened) return changed();
    Fd file(*opened);
    SizedDigest digest(release->size);
    if (!hash_fd(file.fd, digest) || !digest.finish(release->sha256)) return changed();
    if (::fchmod(file.fd, 0700) != 0) return tl::unexpected(system_error(errno));
    if (auto started = platform::start_detached_from_fd(file.fd); !started)
        return update_fail(started.error().message());
    return {};
}

UpdateResult<UpdateStatus> update_status() {
    bool busy = false;
    if (auto probe = Permit::try_take(); !probe) busy = true;
    auto c = config();
    if (!c) return update_fail(std::string(kNotConfigured));
    UpdateStatus status;
    status.current_version = c->app_version;
    status.busy = busy;
    if (auto p = pending()) {
        status.release = *p;
        status.ready = true;
        status.downloaded = p->size;
        return status;
    }
    const UpdatePaths paths = *update_paths();
    auto saved = read_saved_update(paths.saved);
    if (!saved) return status;
    auto version = parse_release_version(saved->release.version);
    auto app = app_release_version();
    if (!version || !app || !(*version > *app)) return status;
    status.release = saved->release;
    if (busy) {
        status.downloaded = update_progress();
    } else if (saved->saved.validator) {
        status.downloaded = std::min(file_size_or_zero(paths.part), saved->release.size);
    }
    return status;
}

bool auto_download_allowed() {
    if (!read_update_prefs().auto_download) return false;
    if (platform::battery_saver_on().value_or(false)) return false;
    return platform::connection_unmetered().value_or(false);
}

}  // namespace kestova::update
