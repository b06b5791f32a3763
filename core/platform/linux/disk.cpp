#include "kestova/platform/disk.hpp"

#include "kestova/platform/made_files.hpp"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestova::platform {

namespace {

std::atomic<int> simulated_rename_refusal{0};
std::atomic<int> simulated_link_refusal{0};

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

void simulate_file_system_without_no_replace(int rename_errno, int link_errno) noexcept {
    simulated_rename_refusal.store(rename_errno, std::memory_order_relaxed);
    simulated_link_refusal.store(link_errno, std::memory_order_relaxed);
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int refusal = simulated_rename_refusal.load(std::memory_order_relaxed)) {
        return {refusal, std::system_category()};
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    return last_error();
}

bool no_replace_rename_refused(const std::error_code& ec) noexcept {
    if (ec.category() != std::system_category()) return false;
    const int v = ec.value();
    return v == EINVAL || v == ENOTSUP || v == ENOSYS;
}

namespace {

// Whether `path` is still the empty claim `claim` made (same file, nothing written into it).
bool still_claim(const std::filesystem::path& path, const struct stat& claim) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0) return false;
    return S_ISREG(now.st_mode) && now.st_dev == claim.st_dev && now.st_ino == claim.st_ino && now.st_size == 0;
}

}  // namespace

std::error_code move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto ec = rename_no_replace(from, to);
    if (!no_replace_rename_refused(ec)) return ec;
    // A hard link cannot replace anything either; the source goes once the name holds it.
    const int link_refusal = simulated_link_refusal.load(std::memory_order_relaxed);
    if (link_refusal == 0 && ::link(from.c_str(), to.c_str()) == 0) {
        made_files_step("linked");
        ::unlink(from.c_str());
        return {};
    }
    const int link_errno = link_refusal != 0 ? link_refusal : errno;
    if (link_errno != EPERM && link_errno != ENOTSUP && link_errno != EMLINK &&
        link_errno != ENOSYS) {
        return {link_errno, std::system_category()};
    }
    // No hard links either (FAT-like mounts): take the name with an empty file of our own, then
    // rename over that claim. The claim is noted before it is made and with its identity once it
    // is, so that the next start removes it after a kill; right before the rename it must still
    // be that empty file, so that a file saved at the name meanwhile stays.
    struct stat src {};
    if (::lstat(from.c_str(), &src) != 0) return last_error();
    if (!S_ISREG(src.st_mode)) return std::make_error_code(std::errc::operation_not_supported);
    MadeFileNote note(std::filesystem::absolute(to), MadeKind::claim);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return last_error();
    struct stat claim {};
    const int got = ::fstat(fd, &claim);
    const auto stat_error = last_error();
    ::close(fd);
    if (got != 0) {
        ::unlink(to.c_str());  // just made exclusively, not given away yet
        return stat_error;
    }
    note.made(static_cast<std::uint64_t>(claim.st_dev), static_cast<std::uint64_t>(claim.st_ino));
    made_files_step("claimed");
    if (!still_claim(to, claim)) return std::make_error_code(std::errc::file_exists);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const auto failed = last_error();
        if (still_claim(to, claim)) ::unlink(to.c_str());
        return failed;
    }
    return {};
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
