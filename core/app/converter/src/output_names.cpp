/*
 * Picks free names for converter outputs, claims them on disk and later moves the finished file or
 * folder there. unique_output_path only looks for a free name; claim_output_path creates an empty
 * entry at it, so that two conversions cannot get the same one, and records its device and inode.
 * place_claimed_output then sets the permissions and takes the claimed name, or another free one
 * when the claim was lost. The steps rest on still_our_claim: a claim is removed or reused only
 * while the entry has the recorded identity and is empty.
 */
#include "kestova/converter/output_names.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/final_placement.hpp"
#include "kestova/platform/disk.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

// Whether anything stands at the path. An error other than a missing path gives the type none, not
// not_found, so a path that cannot be examined counts as taken.
bool taken(const fs::path& path) {
    std::error_code ec;
    // A dangling link counts as taken too: nothing may be written through it.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::string naming_error_text(download::NamingError error) {
    return download::make_error_code(error).message();
}

// The asked name itself when free, else the same name with " (1)", " (2)" and so on before the
// extension. Nothing is created, so the name can be taken before it is used; claim_output_path
// deals with that.
tl::expected<fs::path, download::NamingError> unique_output_path(const fs::path& folder, std::string_view stem,
                                                                 std::optional<std::string_view> extension) {
    // A folder has no extension, but the sanitizer is given one: "d" stands in and is cut off
    // again below.
    auto sanitized = download::sanitize_file_name(stem, extension ? *extension : std::string_view("d"));
    if (!sanitized) return tl::unexpected(sanitized.error());
    std::string name = std::move(*sanitized);
    if (!extension) {
        while (name.size() >= 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
    }
    if (!taken(folder / name)) return folder / name;

    std::string base = name;
    std::optional<std::string> ext;
    // A dot at the very start does not begin an extension: ".x" is numbered as ".x (1)".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    // Bytes left for base and suffix once the extension and its dot are taken off. With a limit of
    // 180 and "mp3" that is 176, and " (1)" leaves 172 for the base.
    const std::size_t budget = ext ? download::kMaxNameBytes - 1 - ext->size() : download::kMaxNameBytes;
    for (int i = 1; i <= kMaxDuplicates; ++i) {
        const std::string suffix = " (" + std::to_string(i) + ")";
        const std::size_t room = budget > suffix.size() ? budget - suffix.size() : 0;
        std::string candidate = std::string(download::utf8_prefix(base, room)) + suffix;
        if (ext) candidate += "." + *ext;
        if (!taken(folder / candidate)) return folder / candidate;
    }
    return tl::unexpected(download::NamingError::TooManyDuplicates);
}

namespace {

bool folder_is_empty(const fs::path& path) {
    // A link, or a folder that cannot be opened, counts as not empty, so still_our_claim does not
    // take it for ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the stream owns the descriptor and closedir closes it; a separate close is needed
    // only when fdopendir fails.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// Sets the permission bits of `path` without following a link there. A file system that keeps no
// permissions of its own (FAT and exFAT refuse bits beyond their mount's mask with EPERM) leaves
// the file as it shows it.
int set_mode_no_follow(const fs::path& path, uint32_t mode, bool folder) {
    // O_NONBLOCK keeps the open from waiting when a pipe stands at the path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return -1;
    int rc = ::fchmod(fd, static_cast<mode_t>(mode));
    if (rc != 0 && (errno == EPERM || errno == ENOTSUP)) rc = 0;  // the part is ours: the file system refuses
    // close may change errno, and the caller reads it afterwards through last_error().
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc;
}

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

// The permission bits a plain create would give. Claims are made with 0700 or 0600, so the umask
// has to be applied by hand: with 022 a folder gets 0755 and a file 0644. 022 is also assumed when
// no Umask line can be read.
uint32_t new_entry_mode(bool folder) {
    // The umask can only be read by setting it, which races with other threads; Linux shows it here.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return static_cast<uint32_t>((folder ? 0777 : 0666) & ~mask);
}

// True only while the entry at the claimed path is the very one created and still empty. lstat
// looks at a link itself, so a link put there fails the identity test.
bool still_our_claim(const ClaimedOutput& claim) {
    struct stat st {};
    if (::lstat(claim.path.c_str(), &st) != 0) return false;
    if (claim.device == 0 && claim.inode == 0) return false;  // never made
    if (static_cast<uint64_t>(st.st_dev) != claim.device || static_cast<uint64_t>(st.st_ino) != claim.inode) return false;
    if (claim.folder) return S_ISDIR(st.st_mode) && folder_is_empty(claim.path);
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

// Creates an empty entry at the first free name and returns it with its identity. before_create
// runs once per attempt, with device and inode still 0, so a caller can note the path before
// anything exists there.
tl::expected<ClaimedOutput, std::string> claim_output_path(const fs::path& folder, std::string_view stem,
                                                           std::optional<std::string_view> extension,
                                                           const std::function<void(const ClaimedOutput&)>& before_create) {
    for (int attempt = 0; attempt < download::kMaxFailedMoves; ++attempt) {
        auto free = unique_output_path(folder, stem, extension);
        if (!free) return tl::unexpected(naming_error_text(free.error()));
        ClaimedOutput claim;
        claim.path = *free;
        claim.folder = !extension;
        claim.mode = new_entry_mode(claim.folder);
        auto asked = download::sanitize_file_name(stem, extension ? *extension : std::string_view("d"));
        // The name without a number, kept for placing: when "song (1).mp3" is claimed, claim.name
        // stays "song.mp3", so a later search does not start from "song (1)".
        claim.name = asked ? *asked : free->filename().string();
        if (!extension) {
            while (claim.name.size() >= 2 && claim.name.compare(claim.name.size() - 2, 2, ".d") == 0)
                claim.name.resize(claim.name.size() - 2);
        }
        if (before_create) before_create(claim);
        int rc = -1;
        struct stat st {};
        if (claim.folder) {
            // mkdir fails on an existing entry of any kind, as O_EXCL does for a file below; this
            // is what makes the claim exclusive.
            rc = ::mkdir(free->c_str(), 0700);
            // Without an identity the claim keeps 0 and 0, which still_our_claim refuses.
            if (rc == 0 && ::lstat(free->c_str(), &st) != 0) st = {};
        } else {
            const int fd = ::open(free->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0 && ::fstat(fd, &st) != 0) st = {};
            if (fd >= 0) ::close(fd);
            rc = fd >= 0 ? 0 : -1;
        }
        if (rc != 0) {
            if (errno == EEXIST) continue;  // taken between the test and the create
            return tl::unexpected("the output folder cannot be written: " + std::string(std::strerror(errno)));
        }
        claim.device = static_cast<uint64_t>(st.st_dev);
        claim.inode = static_cast<uint64_t>(st.st_ino);
        return claim;
    }
    return tl::unexpected(std::string("the output name keeps being taken"));
}

// Removes the claim while it is still ours, and does nothing when it was replaced, filled or is
// already gone.
void release_claim(const ClaimedOutput& claim) {
    if (!still_our_claim(claim)) return;
    if (claim.folder) {
        ::rmdir(claim.path.c_str());  // only while empty
    } else {
        ::unlink(claim.path.c_str());
    }
}

namespace {

// A finished folder: renamed over the claim while that is still the empty folder made, else over
// a new claim of the first free name. A rename can replace only an empty folder, so whatever else
// stands at the name meanwhile makes it fail, never go.
tl::expected<fs::path, std::error_code> place_folder(const fs::path& finished, const ClaimedOutput& claim) {
    const fs::path folder = claim.path.parent_path();
    std::optional<ClaimedOutput> target;
    // A lost claim leaves target empty, so the loop makes a new one first.
    if (still_our_claim(claim)) target = claim;
    for (int attempt = 0; attempt < download::kMaxFailedMoves; ++attempt) {
        if (!target) {
            auto next = claim_output_path(folder, claim.name, std::nullopt);
            if (!next) return tl::unexpected(std::make_error_code(std::errc::file_exists));
            target = std::move(*next);
        }
        if (::rename(finished.c_str(), target->path.c_str()) == 0) return target->path;
        const auto ec = last_error();
        // These four errors mean that something else now stands at the target, so another name is
        // tried; any other error ends the placement.
        if (ec != std::errc::directory_not_empty && ec != std::errc::file_exists && ec != std::errc::not_a_directory &&
            ec != std::errc::is_a_directory) {
            release_claim(*target);
            return tl::unexpected(ec);
        }
        release_claim(*target);
        target.reset();
    }
    return tl::unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace

// Gives the finished output its permissions, then its name, and returns the path it really got,
// which may differ from claim.path.
tl::expected<fs::path, std::error_code> place_claimed_output(const fs::path& finished, const ClaimedOutput& claim) {
    if (set_mode_no_follow(finished, claim.mode, claim.folder) != 0) {
        const auto ec = last_error();
        release_claim(claim);
        return tl::unexpected(ec);
    }
    if (claim.folder) return place_folder(finished, claim);
    // The claimed name itself when nobody took it meanwhile, else the first free one.
    release_claim(claim);
    // Releasing the claim frees the name for a moment, hence a move that refuses to replace: if
    // the name is taken in between, file_exists comes back and the search starts again from
    // claim.name.
    const auto ec = platform::move_file_no_replace(finished, claim.path);
    if (!ec) return claim.path;
    if (ec != std::errc::file_exists) return tl::unexpected(ec);
    return download::move_to_final_name(finished, claim.path.parent_path(), claim.name);
}

}  // namespace kestova::converter
