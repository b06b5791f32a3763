#include "kestova/platform/disk.hpp"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kestova::platform {

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    return {errno, std::system_category()};
}

std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& path) {
    auto space = disk_space(path);
    if (!space) return std::nullopt;
    return space->available;
}

std::optional<DiskSpace> disk_space(const std::filesystem::path& path) {
    std::filesystem::path probe = path;
    for (;;) {
        struct statvfs st {};
        if (::statvfs(probe.c_str(), &st) == 0) {
            const auto unit = static_cast<std::uint64_t>(st.f_frsize);
            return DiskSpace{static_cast<std::uint64_t>(st.f_bavail) * unit,
                             static_cast<std::uint64_t>(st.f_blocks) * unit};
        }
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        if (!probe.has_relative_path()) return std::nullopt;
        const auto parent = probe.parent_path();
        if (parent == probe) return std::nullopt;
        probe = parent;
    }
}

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace kestova::platform
