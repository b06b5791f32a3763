#include "kestova/platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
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

}  // namespace kestova::platform
