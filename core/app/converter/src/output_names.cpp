#include "kestova/converter/output_names.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/final_placement.hpp"
#include "kestova/platform/disk.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& path) {
    std::error_code ec;
    // A dangling link counts as taken too: nothing may be written through it.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::string naming_error_text(download::NamingError error) {
    return download::make_error_code(error).message();
}

tl::expected<fs::path, download::NamingError> unique_output_path(const fs::path& folder, std::string_view stem,
                                                                 std::optional<std::string_view> extension) {
    auto sanitized = download::sanitize_file_name(stem, extension ? *extension : std::string_view("d"));
    if (!sanitized) return tl::unexpected(sanitized.error());
    std::string name = std::move(*sanitized);
    if (!extension) {
        while (name.size() >= 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
    }
    if (!taken(folder / name)) return folder / name;

    std::string base = name;
    std::optional<std::string> ext;
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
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

bool still_our_claim(const ClaimedOutput& claim) {
    struct stat st {};
    if (::lstat(claim.path.c_str(), &st) != 0) return false;
    if (static_cast<uint64_t>(st.st_dev) != claim.device || static_cast<uint64_t>(st.st_ino) != claim.inode) return false;
    if (claim.folder) return S_ISDIR(st.st_mode);
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

tl::expected<ClaimedOutput, std::string> claim_output_path(const fs::path& folder, std::string_view stem,
                                                           std::optional<std::string_view> extension) {
    for (int attempt = 0; attempt < download::kMaxFailedMoves; ++attempt) {
        auto free = unique_output_path(folder, stem, extension);
        if (!free) return tl::unexpected(naming_error_text(free.error()));
        ClaimedOutput claim;
        claim.path = *free;
        claim.folder = !extension;
        auto asked = download::sanitize_file_name(stem, extension ? *extension : std::string_view("d"));
        claim.name = asked ? *asked : free->filename().string();
        if (!extension) {
            while (claim.name.size() >= 2 && claim.name.compare(claim.name.size() - 2, 2, ".d") == 0)
                claim.name.resize(claim.name.size() - 2);
        }
        int rc = -1;
        if (claim.folder) {
            rc = ::mkdir(free->c_str(), 0777);
        } else {
            const int fd = ::open(free->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) ::close(fd);
            rc = fd >= 0 ? 0 : -1;
        }
        if (rc != 0) {
            if (errno == EEXIST) continue;  // taken between the test and the create
            return tl::unexpected("the output folder cannot be written: " + std::string(std::strerror(errno)));
        }
        struct stat st {};
        if (::lstat(free->c_str(), &st) == 0) {
            claim.device = static_cast<uint64_t>(st.st_dev);
            claim.inode = static_cast<uint64_t>(st.st_ino);
            claim.mode = static_cast<uint32_t>(st.st_mode & 0777);
        }
        return claim;
    }
    return tl::unexpected(std::string("the output name keeps being taken"));
}

void release_claim(const ClaimedOutput& claim) {
    if (!still_our_claim(claim)) return;
    if (claim.folder) {
        ::rmdir(claim.path.c_str());  // only while empty
    } else {
        ::unlink(claim.path.c_str());
    }
}

tl::expected<fs::path, std::error_code> place_claimed_output(const fs::path& finished, const ClaimedOutput& claim) {
    if (::chmod(finished.c_str(), claim.mode) != 0) {
        const std::error_code ec(errno, std::system_category());
        release_claim(claim);
        return tl::unexpected(ec);
    }
    // The claimed name itself when nobody took it meanwhile, else the first free one.
    release_claim(claim);
    const auto ec = platform::rename_no_replace(finished, claim.path);
    if (!ec) return claim.path;
    if (ec != std::errc::file_exists && ec != std::errc::invalid_argument && ec != std::errc::function_not_supported)
        return tl::unexpected(ec);
    return download::move_to_final_name(finished, claim.path.parent_path(), claim.name);
}

}  // namespace kestova::converter
