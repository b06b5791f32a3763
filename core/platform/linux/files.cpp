#include "kestova/platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova::platform {

Status write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                             std::string_view bytes) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return fail(std::string(std::strerror(errno)));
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
    if (::fsync(fd) != 0) return failed(errno, true);
    if (::close(fd) != 0) return failed(errno, false);
    if (::rename(temp.c_str(), target.c_str()) != 0) return failed(errno, false);
    return {};
}

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

tl::expected<int, std::error_code> open_regular_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(last_error());
    struct stat st {};
    std::error_code refused;
    if (::fstat(fd, &st) != 0) {
        refused = last_error();
    } else if (!S_ISREG(st.st_mode)) {
        refused = std::make_error_code(std::errc::invalid_argument);
    } else if (st.st_nlink != 1) {
        refused = std::make_error_code(std::errc::too_many_links);
    } else {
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
    auto fd = open_regular_file(path);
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

}  // namespace kestova::platform
