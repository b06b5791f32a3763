// The user's own folders (pictures, videos) under which the app proposes its output folders.
//
// USERPROFILE, when set, is the profile folder and the folder is <profile>/Pictures or
// <profile>/Videos. Otherwise the XDG user folder (XDG_PICTURES_DIR or XDG_VIDEOS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs) when it names a folder
// other than the home folder, else ~/Pictures or ~/Videos; the relative path "Pictures" or
// "Videos" when HOME is not set either. Nothing is created.
//
// Threads: reads the environment and one small file; any thread (the environment must not change
// meanwhile).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestova::platform {

enum class UserFolder { pictures, videos };

// `env` answers an environment variable's value, empty when unset.
std::filesystem::path user_folder(UserFolder folder, const std::function<std::string(const char*)>& env);
std::filesystem::path user_folder(UserFolder folder);

// The folder a user-dirs.dirs text gives for `key` ("$HOME/…" or an absolute path, in double
// quotes); empty when the key is missing, names no absolute path, or names the home folder.
std::filesystem::path user_dirs_entry(std::string_view dirs, std::string_view key, const std::filesystem::path& home);

}  // namespace kestova::platform
