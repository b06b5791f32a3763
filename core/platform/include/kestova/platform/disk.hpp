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

// True for the answers of a file system that has no no-replace rename (NFS, many FUSE mounts such
// as an NTFS drive: EINVAL, ENOTSUP, ENOSYS).
bool no_replace_rename_refused(const std::error_code& ec) noexcept;

// Moves the file `from` to `to` without ever replacing anything at `to`, on every file system:
// a no-replace rename; where that is refused, a hard link at `to` and the unlink of `from`; where
// hard links are refused too (EPERM, ENOTSUP, EMLINK), `to` claimed exclusively (never through a
// link, noted as a made file first: made_files.hpp) and `from` renamed over that claim while it is
// still the empty file made; a file saved at `to` meanwhile stays and answers EEXIST. EEXIST when
// `to` is taken; on any failure `from` is still where it was and nothing of this call is left at
// `to`. For files only: folders need their own claim.
std::error_code move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Tests: makes this process's no-replace renames answer `rename_errno` (EINVAL as NFS does) and,
// when `link_errno` is not 0, its hard links in move_file_no_replace answer it too. (0, 0) ends it.
void simulate_file_system_without_no_replace(int rename_errno, int link_errno = 0) noexcept;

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
