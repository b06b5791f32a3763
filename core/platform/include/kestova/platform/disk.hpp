// Disk services: a move that never replaces, free space, and the file-system identity of a path.
//
// Threads: plain system calls; any thread. Failure: a `std::error_code` from the system (the
// callers map ENOSPC/EDQUOT, EACCES/EPERM and EEXIST to their own error kinds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kestova::platform {

// Renames `from` to `to` when nothing exists at `to`; fails with EEXIST otherwise (atomically:
// a file created meanwhile is never replaced). Fails with EXDEV across file systems.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Bytes available to an unprivileged user on the file system of `path` or of its nearest existing
// ancestor; nullopt when it cannot be read.
std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& path);

// The same volume's bytes available to an unprivileged user and its total size.
struct DiskSpace {
    std::uint64_t available = 0;
    std::uint64_t total = 0;
};
std::optional<DiskSpace> disk_space(const std::filesystem::path& path);

// The device id of the file system holding `path` (not following a final symbolic link).
std::optional<std::uint64_t> device_of(const std::filesystem::path& path);

}  // namespace kestova::platform
