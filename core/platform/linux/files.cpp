/*
 * Opens, reads, creates and atomically replaces files through raw descriptors. Reads go through
 * open_regular_file, which checks the opened descriptor instead of the path, so the file checked
 * is the file read. The writing side is layered: unique_file_name draws a random name,
 * create_exclusive_file claims it, create_unique_file retries when it is taken, and
 * write_file_atomically fills that file, syncs it and renames it over the target. A descriptor
 * handed back in a success value belongs to the caller, who must close it.
 */
#include "kestova/platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova::platform {

namespace {

// Call this straight after the failing call: a later library call may overwrite errno.
std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

tl::expected<int, std::error_code> open_regular_file(const std::filesystem::path& path, OtherNames other_names) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. O_NOFOLLOW refuses a
    // link as the last path component only; links among the parent folders are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(last_error());
    struct stat st {};
    std::error_code refused;
    if (::fstat(fd, &st) != 0) {
        refused = last_error();
    } else if (!S_ISREG(st.st_mode)) {
        refused = std::make_error_code(std::errc::invalid_argument);
    } else if (other_names == OtherNames::refused && st.st_nlink != 1) {
        // A count of 0, a file unlinked since the open, is refused here as well as a count above
        // 1.
        refused = std::make_error_code(std::errc::too_many_links);
    } else {
        // Non-blocking mode was wanted for the open alone, so the caller gets an ordinary blocking
        // descriptor.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = last_error();
    }
    if (refused) {
        ::close(fd);
        return tl::unexpected(refused);
    }
    return fd;
}

tl::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    auto fd = open_regular_file(path, OtherNames::accepted);
    if (!fd) return tl::unexpected(fd.error());
    std::string out;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const auto ec = last_error();
            ::close(*fd);
            return tl::unexpected(ec);
        }
        if (n == 0) break;
        // Counts the bytes really read, so a file that grows meanwhile is caught too. Exactly
        // `limit` bytes pass; with a limit of 10, 8 bytes held and 3 more read make 11 and fail.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            ::close(*fd);
            return tl::unexpected(std::make_error_code(std::errc::file_too_large));
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(*fd);
    return out;
}

tl::expected<int, std::error_code> create_exclusive_file(const std::filesystem::path& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return tl::unexpected(last_error());
    return fd;
}

std::string unique_file_name(std::string_view prefix, std::string_view suffix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    // sizeof includes the closing NUL: 63 - 2 = 61, the index of the last of the 62 letters, as
    // both bounds are inclusive.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    name += suffix;
    return name;
}

tl::expected<UniqueFile, std::error_code> create_unique_file(const std::filesystem::path& folder, std::string_view prefix,
                                                             std::string_view suffix, unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = folder / unique_file_name(prefix, suffix);
        auto fd = create_exclusive_file(path, mode);
        if (fd) return UniqueFile{*fd, path};
        // Only a taken name is worth another draw; other errors, such as a missing folder, are
        // returned at once.
        if (fd.error() != std::errc::file_exists) return tl::unexpected(fd.error());
    }
    return tl::unexpected(std::make_error_code(std::errc::file_exists));
}

std::string hidden_prefix_of(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    if (name.size() > 96) {
        // Steps back over UTF-8 continuation bytes so that no character is split: if a three-byte
        // character fills bytes 95 to 97, the cut moves from 96 to 95 and drops it whole.
        std::size_t cut = 96;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return "." + name + ".";
}

namespace {

// Flushes the folder's entries (a rename into it) to the disk; a folder that cannot be opened
// or synced (some network file systems) is left to the system.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode) {
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    auto made = create_unique_file(folder, hidden_prefix_of(target), ".part", mode);
    if (!made) return fail(made.error().message());
    const int fd = made->fd;
    const std::filesystem::path& temp = made->path;
    // `error` is taken by value before close and unlink can change errno. `open` is false once
    // close has been tried, as the descriptor must not be closed twice.
    auto failed = [&](int error, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return fail(std::string(std::strerror(error)));
    };
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno, true);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (::fsync(fd) != 0) return failed(errno, true);
    if (::close(fd) != 0) return failed(errno, false);
    if (::rename(temp.c_str(), target.c_str()) != 0) return failed(errno, false);
    sync_folder(folder);
    return {};
}

}  // namespace kestova::platform
