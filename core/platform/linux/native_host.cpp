/*
 * Manages the per-user places where browsers look for a native messaging host's manifest, each
 * kept as a symbolic link to the manifest. native_host_places lists the paths, and the other
 * functions read, set or remove one of them.
 */
#include "kestova/platform/native_host.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace kestova::platform {

namespace fs = std::filesystem;

std::vector<NativeHostPlace> native_host_places(std::string_view host_name) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const fs::path config = fs::path(home) / ".config";
    const std::string file = std::string(host_name) + ".json";
    return {
        {HostBrowser::chrome, config / "google-chrome" / "NativeMessagingHosts" / file},
        {HostBrowser::chrome, config / "chromium" / "NativeMessagingHosts" / file},
        {HostBrowser::edge, config / "microsoft-edge" / "NativeMessagingHosts" / file},
    };
}

// Gives nullopt if nothing is there or its status cannot be read, an empty string for an entry
// that is no link or an unreadable one, and otherwise the target as stored, even if it no longer
// exists.
std::optional<std::string> read_native_host_place(const fs::path& entry) {
    std::error_code error;
    const auto status = fs::symlink_status(entry, error);
    if (error || !fs::exists(status)) return std::nullopt;
    if (!fs::is_symlink(status)) return std::string();
    auto target = fs::read_symlink(entry, error);
    if (error) return std::string();
    return target.string();
}

Status point_native_host_place(const fs::path& entry, const fs::path& manifest) {
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    if (error) return fail(error.message());
    // symlink cannot replace an existing name, so the link is made beside the entry and renamed
    // over it; readers find the old entry or the new one.
    fs::path temp = entry;
    temp += ".tmp";
    ::unlink(temp.c_str());
    if (::symlink(manifest.c_str(), temp.c_str()) != 0) return fail(std::string(std::strerror(errno)));
    if (::rename(temp.c_str(), entry.c_str()) != 0) {
        // Saved because the unlink may change errno.
        const int e = errno;
        ::unlink(temp.c_str());
        return fail(std::string(std::strerror(e)));
    }
    return {};
}

void remove_native_host_place(const fs::path& entry) { ::unlink(entry.c_str()); }

}  // namespace kestova::platform
