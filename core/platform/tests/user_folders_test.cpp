// The user folders: the profile when set, else the XDG user folders, else the home folder's.
#include "kestova/platform/user_folders.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <map>

namespace kestova::platform {
namespace {

namespace fs = std::filesystem;

TEST(UserFolders, ProfileThenXdgUserFoldersThenHome) {
    // mkdtemp overwrites the XXXXXX in place, so this must be a writable array.
    char pattern[] = "/tmp/kv-user-folders-XXXXXX";
    const fs::path config = ::mkdtemp(pattern);
    // Images differs from the fallback name Pictures, so the expected path shows which source
    // answered. Videos points at the home folder itself, which must give /h/Videos, not /h/.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                                                "XDG_VIDEOS_DIR=\"$HOME/\"\n";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        UserFolder folder;
        fs::path expected;
    } cases[] = {
        {"profile", {{"USERPROFILE", "/p/demo"}, {"HOME", "/h"}, {"XDG_CONFIG_HOME", config}}, UserFolder::pictures, "/p/demo/Pictures"},
        {"XDG folder", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", config}}, UserFolder::pictures, "/h/Images"},
        {"XDG folder set to home", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", config}}, UserFolder::videos, "/h/Videos"},
        {"no user-dirs file", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", config / "none"}}, UserFolder::videos, "/h/Videos"},
        {"nothing set", {}, UserFolder::videos, "Videos"},
    };
    for (const auto& c : cases) {
        // Lookups read the case's map instead of the process environment; an unset name gives an
        // empty string.
        const auto env = [&](const char* name) {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::string() : found->second;
        };
        // A failed EXPECT does not leave the test, so the later cases and the folder's removal
        // still run.
        EXPECT_EQ(user_folder(c.folder, env), c.expected) << c.what;
    }
    fs::remove_all(config);
}

TEST(UserFolders, UserDirsEntriesNameAbsoluteFoldersOnly) {
    // The first key merely starts with the wanted name, so a prefix match would answer /old. The
    // blanks around the second entry must not matter.
    const std::string dirs = "XDG_VIDEOS_DIR_OLD=\"/old\"\n  XDG_VIDEOS_DIR=\"/srv/films\"  \nXDG_MUSIC_DIR=\"Music\"\n";
    EXPECT_EQ(user_dirs_entry(dirs, "XDG_VIDEOS_DIR", "/h"), "/srv/films");
    // A relative value is not joined to /h.
    EXPECT_EQ(user_dirs_entry(dirs, "XDG_MUSIC_DIR", "/h"), "");
    EXPECT_EQ(user_dirs_entry(dirs, "XDG_PICTURES_DIR", "/h"), "");
}

}  // namespace
}  // namespace kestova::platform
