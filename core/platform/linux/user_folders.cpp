/*
 * Works out where the user's pictures or videos live, from environment variables and the XDG
 * user-dirs.dirs file. The one-argument user_folder passes a std::getenv wrapper to the overload
 * taking a lookup function, which reads the file and gives its text to user_dirs_entry. An empty
 * path from there means no usable entry, and the default name under the home folder is used.
 */
#include "kestova/platform/user_folders.hpp"

#include <cstdlib>
#include <fstream>

#include "kestova/common/text.hpp"

namespace kestova::platform {

namespace fs = std::filesystem;

fs::path user_dirs_entry(std::string_view dirs, std::string_view key, const fs::path& home) {
    while (!dirs.empty()) {
        const auto end = dirs.find('\n');
        const std::string_view line = text::trim_white(dirs.substr(0, end));
        dirs = end == std::string_view::npos ? std::string_view{} : dirs.substr(end + 1);
        // The size test comes first so that line[key.size()] stays in range. Requiring '=' right
        // after the key stops a longer name with the same beginning from matching.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') continue;
        std::string_view value = text::trim_white(line.substr(key.size() + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        std::string path(value);
        if (value.substr(0, 5) == "$HOME") path = home.string() + std::string(value.substr(5));
        if (path.empty() || path.front() != '/') return {};
        // With home "/home/a", the value "$HOME/" normalises to "/home/a/", which is not equal to
        // "/home/a"; hence the two comparisons below.
        const fs::path folder = fs::path(path).lexically_normal();
        // The XDG tools read a folder set to the home folder itself as "none".
        if (folder == home.lexically_normal() || folder == (home / "").lexically_normal()) return {};
        return folder;
    }
    return {};
}

fs::path user_folder(UserFolder folder, const std::function<std::string(const char*)>& env) {
    const char* piece = folder == UserFolder::pictures ? "Pictures" : "Videos";
    if (const std::string profile = env("USERPROFILE"); !profile.empty()) return fs::path(profile) / piece;
    const std::string home = env("HOME");
    if (home.empty()) return piece;
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::string dirs(64 * 1024, '\0');
    std::ifstream in(fs::path(config) / "user-dirs.dirs", std::ios::binary);
    // A file that cannot be opened gives a gcount of 0, so dirs becomes empty and the default
    // folder is chosen.
    in.read(dirs.data(), static_cast<std::streamsize>(dirs.size()));
    dirs.resize(static_cast<std::size_t>(in.gcount()));
    const fs::path named =
        user_dirs_entry(dirs, folder == UserFolder::pictures ? "XDG_PICTURES_DIR" : "XDG_VIDEOS_DIR", home);
    return named.empty() ? fs::path(home) / piece : named;
}

fs::path user_folder(UserFolder folder) {
    return user_folder(folder, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

}  // namespace kestova::platform
