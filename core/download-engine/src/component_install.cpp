/*
 * Installs the pinned components that cannot be found yet: each is downloaded into a staging
 * folder, compared with its pinned size and SHA-256, unpacked there, and renamed into its final
 * folder. `install_missing` walks the records under a lock, so runs on one installer do not share
 * the staging folder at the same time. Within a run the order matters: nothing is unpacked before
 * the digest matches, and the final folder is touched only once the unpacked one is complete.
 * Network work is awaited on the coroutine, while unpacking and renaming go to the blocking
 * executor.
 */
#include "kestova/download/component_install.hpp"

#include <array>
#include <cerrno>
#include <exception>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include "kestova/platform/disk.hpp"
#include "tool_transfer.hpp"

namespace fs = std::filesystem;

namespace kestova::download {

namespace {

using Status = tl::expected<void, DownloadError>;

using detail::errno_error;
using detail::Fd;

// Creates or truncates `name` inside the folder `dir` (never following a link there), fills it
// through `fill` (which answers the errno of a write failure or its own error), and makes it
// executable.
template <class Fill>
Status write_program(int dir, const std::string& name, Fill fill) {
    // The file gets its execute permission only after `fill` has succeeded, so a partly written
    // program stays at 0600. If two entries map to the same name, the later one truncates and
    // replaces the earlier.
    Fd out(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0) return tl::unexpected(errno_error(errno));
    if (auto filled = fill(out.fd); !filled) return filled;
    if (::fchmod(out.fd, 0755) != 0) return tl::unexpected(errno_error(errno));
    // Closed by hand because close can still report a delayed write error, which a destructor
    // would lose. `release` keeps `out` from closing the descriptor a second time.
    if (::close(out.release()) != 0) return tl::unexpected(errno_error(errno));
    return {};
}

constexpr std::size_t kCopyBuffer = 1 << 16;

Status copy_executable(const fs::path& from, int dir, const std::string& name) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return tl::unexpected(errno_error(errno));
    return write_program(dir, name, [&](int out) -> Status {
        std::array<char, kCopyBuffer> buf;
        for (;;) {
            const ssize_t n = ::read(in.fd, buf.data(), buf.size());
            if (n < 0) {
                // A signal interrupted the read before any data came; the read is simply repeated.
                if (errno == EINTR) continue;
                return tl::unexpected(errno_error(errno));
            }
            if (n == 0) return {};
            if (const int err = detail::write_all(out, std::string_view(buf.data(), static_cast<std::size_t>(n))); err != 0) {
                return tl::unexpected(errno_error(err));
            }
        }
    });
}

bool is_link_entry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    // Unix archivers keep the file mode in the upper 16 bits. For example 0xA1FF0000 shifts to
    // 0xA1FF, and its type bits 0xA000 mean a symbolic link. The data of such an entry is the
    // link's target path, not a program.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The file name under which an entry is taken, or none: the entry must lie directly in a folder
// "bin", and its name is a single plain path component the filter accepts.
std::optional<std::string> accepted_name(std::string name, bool (*filter)(std::string_view)) {
    // Backslashes count as separators too, so a name written in Windows style is split in the same
    // way and cannot carry a path into the file name.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const auto slash = name.rfind('/');
    // A name without a folder is refused, and so is one whose only slash comes first, because
    // `slash - 1` below would wrap around.
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const auto parent_start = name.rfind('/', slash - 1);
    // For "pkg/bin/tool", `slash` is 7 and `parent_start` is 3, so `from` is 4, the parent is
    // "bin" and the file is "tool". For "bin/tool" there is no earlier slash and the parent starts
    // at 0.
    const std::size_t from = parent_start == std::string::npos ? 0 : parent_start + 1;
    const std::string_view parent = std::string_view(name).substr(from, slash - from);
    std::string file = name.substr(slash + 1);
    // Any ".." inside the name refuses it, so "a..b" is dropped as well. Only the last component
    // is kept, which puts every accepted file directly into the unpack folder.
    if (parent != "bin" || file.empty() || file == "." || file.find("..") != std::string::npos) return std::nullopt;
    // A record without a filter accepts no entry at all.
    if (!filter || !filter(file)) return std::nullopt;
    return file;
}

DownloadError zip_failure(std::string_view what, const std::string& detail) {
    return DownloadError::io(std::string(what) + ": " + detail);
}

Status unpack_archive(const PinnedComponent& record, const fs::path& download_file, int dir) {
    Fd in(::open(download_file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return tl::unexpected(errno_error(errno));
    int code = 0;
    // On success the archive takes over the descriptor. On failure it stays with `in`, which
    // closes it on return.
    zip_t* archive = zip_fdopen(in.fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return tl::unexpected(zip_failure("the archive could not be read", text));
    }
    in.release();  // the archive owns it now
    struct Closer {
        zip_t* a;
        // The archive was opened only for reading, so it is discarded, which frees it without
        // trying to write anything back.
        ~Closer() { zip_discard(a); }
    } closer{archive};

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::array<char, kCopyBuffer> buf;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            return tl::unexpected(zip_failure("the archive could not be read", zip_strerror(archive)));
        }
        const std::string stored = st.name;
        if (stored.empty() || stored.back() == '/' || stored.back() == '\\' || is_link_entry(archive, index)) continue;
        const auto name = accepted_name(stored, record.artifact.entry_filter);
        if (!name) continue;
        // Checked only for entries that are taken; an ignored entry without a size does not fail
        // the archive.
        if (!(st.valid & ZIP_STAT_SIZE)) return tl::unexpected(zip_failure(stored, "no size in the archive"));
        zip_file_t* entry = zip_fopen_index(archive, index, 0);
        if (!entry) return tl::unexpected(zip_failure(stored, zip_strerror(archive)));
        struct EntryCloser {
            zip_file_t* f;
            ~EntryCloser() { zip_fclose(f); }
        } entry_closer{entry};
        // The declared size bounds what is written: the reader does not hold an entry to it.
        const zip_uint64_t declared = st.size;
        auto copied = write_program(dir, *name, [&](int out) -> Status {
            zip_uint64_t total = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(entry, buf.data(), buf.size());
                if (n < 0) return tl::unexpected(zip_failure(stored, zip_file_strerror(entry)));
                if (n == 0) break;
                total += static_cast<zip_uint64_t>(n);
                // Tested before the write, so no byte past the declared size reaches the disk.
                // With 100000 declared, reads of 65536 and 34464 bytes bring the total to exactly
                // 100000, and the next read must answer 0.
                if (total > declared) return tl::unexpected(zip_failure(stored, "more data than the archive declares"));
                if (const int err = detail::write_all(out, std::string_view(buf.data(), static_cast<std::size_t>(n))); err != 0) {
                    return tl::unexpected(errno_error(err));
                }
            }
            if (total != declared) return tl::unexpected(zip_failure(stored, "less data than the archive declares"));
            return {};
        });
        if (!copied) return copied;
    }
    return {};
}

std::uint64_t space_needed(std::uint64_t size) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Three times the download size, held at the maximum instead of wrapping: a size above a third
    // of the range would overflow when multiplied.
    return size > kMax / 3 ? kMax : 3 * size;
}

std::string integrity_failure(const PinnedComponent& record) {
    return record.name + " failed its integrity check and was discarded";
}

}  // namespace

tl::expected<void, DownloadError> unpack_component(const PinnedComponent& record, const fs::path& download_file,
                                                   const fs::path& unpack_folder) {
    // The folder must already exist. Files are created relative to this descriptor, so they land
    // in the folder opened here even if its path is changed meanwhile.
    Fd dir(::open(unpack_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return tl::unexpected(errno_error(errno));
    if (record.artifact.type == ComponentArtifact::Type::executable) {
        return copy_executable(download_file, dir.fd, record.artifact.file_name);
    }
    return unpack_archive(record, download_file, dir.fd);
}

struct ComponentInstaller::State {
    explicit State(ComponentInstallOptions o) : options(std::move(o)) {}
    ComponentInstallOptions options;
    detail::SerialLock lock;
};

ComponentInstaller::ComponentInstaller(ComponentInstallOptions options)
    : state_(std::make_unique<State>(std::move(options))) {}

ComponentInstaller::~ComponentInstaller() = default;

namespace {

asio::awaitable<Status> install_one(const ComponentInstallOptions& o, const PinnedComponent& record) {
    const fs::path& main = o.roots.main;
    // Staging lies under the main root so that the final rename stays within one file system,
    // where it moves the folder without copying.
    const fs::path staging = main / ".staging";
    // The names come from the digest, so a retry of the same record meets its own leftovers, and a
    // record with another digest prefix uses other names.
    const std::string prefix = digest_prefix16(record.sha256);
    const fs::path download_file = staging / (prefix + ".download");
    const fs::path unpack_folder = staging / prefix;

    const auto address = url::parse(record.download_address);
    if (!address) co_return tl::unexpected(DownloadError::unsupported(record.name + " has no download address"));
    if (auto made = detail::create_folders(staging); !made) co_return made;

    auto response = co_await detail::get_ok(*o.client, *address);
    if (!response) co_return tl::unexpected(std::move(response.error()));

    // When the free space cannot be read, the check is skipped and the download goes ahead.
    if (const auto free = platform::free_disk_space(main)) {
        const std::uint64_t needed = space_needed(record.size);
        // The first test protects the unsigned subtraction: with 200 free and 300 needed, `*free -
        // needed` would wrap to a huge number. Subtracting also avoids an overflow in `needed`
        // plus the margin.
        if (*free < needed || *free - needed < kInstallSpaceMargin) {
            co_return tl::unexpected(DownloadError::insufficient_space(needed, *free));
        }
    }

    // Starting from now holds back the first report until one interval has passed; the final count
    // is reported separately once the body is complete.
    auto last_report = std::chrono::steady_clock::now();
    auto report = [&](std::uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (o.progress && now - last_report >= o.progress_interval) {
            last_report = now;
            o.progress(record.name, {total, record.size});
        }
    };
    auto streamed = co_await detail::stream_body_to_file(**response, download_file, record.size, report);
    response->reset();
    std::optional<DownloadError> failure;
    if (!streamed) {
        // A body longer than the pinned size cannot be the pinned file, so it gets the same error
        // as a wrong digest; other transfer errors are passed on as they are.
        failure = streamed.error().too_large ? DownloadError::unsupported(integrity_failure(record))
                                             : std::move(streamed.error().error);
    } else {
        if (o.progress) o.progress(record.name, {streamed->size, record.size});
        if (streamed->size != record.size || streamed->sha256 != record.sha256) {
            failure = DownloadError::unsupported(integrity_failure(record));
        }
    }
    if (failure) {
        std::error_code ignored;
        // A failure to delete is ignored so that the caller gets the error that stopped the
        // download.
        fs::remove(download_file, ignored);
        co_return tl::unexpected(std::move(*failure));
    }

    // Runs on the blocking executor and refers to this coroutine's locals, which stay alive
    // because the coroutine is suspended until the step ends.
    auto place = [&]() -> Status {
        // An attempt that failed during unpacking leaves its folder behind; it is cleared so that
        // old files cannot mix with the new ones.
        detail::remove_tree(unpack_folder);
        std::error_code ec;
        if (!fs::create_directory(unpack_folder, ec)) {
            // `create_directory` also answers false, with no error code, when the folder already
            // exists; that case gets a text of its own.
            return tl::unexpected(ec ? download_error_from_io(ec) : DownloadError::io("could not create the unpack folder"));
        }
        if (auto unpacked = unpack_component(record, download_file, unpack_folder); !unpacked) return unpacked;
        std::error_code ignored;
        fs::remove(download_file, ignored);
        if (record.artifact.type == ComponentArtifact::Type::archive) {
            // Done while the folder is still in staging, so a failure here leaves an installed
            // folder as it was.
            if (auto listed = record_component_digests(unpack_folder); !listed) {
                return tl::unexpected(DownloadError::io(listed.error().message()));
            }
        }
        const fs::path final_folder = component_dir(main, record);
        if (auto made = detail::create_folders(final_folder.parent_path()); !made) return made;
        // A rename cannot replace a folder that has content, so the old one must go first. This
        // waits until everything that can fail in staging has succeeded.
        detail::remove_tree(final_folder);
        fs::rename(unpack_folder, final_folder, ec);
        if (ec) return tl::unexpected(download_error_from_io(ec));
        return {};
    };
    auto placed = co_await detail::blocking_step<void>(o.blocking, place);
    if (!placed) co_return placed;

    // Uses the same lookup by which `install_missing` decides what to skip. Without this check, a
    // package lacking the expected program would count as installed here and be downloaded again
    // on the next call.
    if (!find_component_executable(o.roots, record)) {
        co_return tl::unexpected(DownloadError::io(record.executable + " was not found in the archive"));
    }
    co_return Status{};
}

}  // namespace

asio::awaitable<tl::expected<void, DownloadError>> ComponentInstaller::install_missing() {
    State& s = *state_;
    // Held until the coroutine ends. A second caller waits here, then looks for each component
    // afresh and skips what the first one installed.
    auto guard = co_await s.lock.acquire();
    for (const auto& record : s.options.records) {
        if (find_component_executable(s.options.roots, record)) continue;
        auto installed = co_await install_one(s.options, record);
        // The first failure ends the run. Components installed before it stay in place, so a later
        // call goes on with those still missing.
        if (!installed) co_return installed;
    }
    co_return Status{};
}

}  // namespace kestova::download
