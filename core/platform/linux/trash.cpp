/*
 * Moves a file or folder into the desktop trash by renaming it, never by copying, so the trash
 * folder has to be on the item's own file system. The home trash is used when it qualifies,
 * otherwise one at the top of the item's mount. Each entry is a pair: a record in info/ and the
 * item under the matching name in files/. The record is created first and reserves the name; it is
 * removed again if the move fails.
 */
#include "kestova/platform/trash.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/disk.hpp"

namespace fs = std::filesystem;

namespace kestova::platform {

namespace {

// Bounds the search for a free name in move_to_trash.
constexpr int kMaxNames = 10000;

struct TrashDir {
    fs::path root;      // holds files/ and info/
    fs::path topdir;    // empty for the home trash: its records carry absolute paths
};

std::string sys(int err) { return std::strerror(err); }

fs::path home_trash_path() {
    // A relative or empty XDG_DATA_HOME is ignored and HOME is used instead.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return fs::path(data) / "Trash";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local/share/Trash";
}

// The trash may not exist yet. Its nearest existing ancestor tells which file system it would be
// created on, so the check needs no folder made first.
std::optional<dev_t> nearest_existing_device(fs::path p) {
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) return st.st_dev;
        if (!p.has_relative_path()) return std::nullopt;
        p = p.parent_path();
    }
}

// Creates `dir` (and its parents) private to the user; an existing one must be a real folder.
bool ensure_private_dir(const fs::path& dir) {
    std::error_code ec;
    struct stat st {};
    // lstat doesn't follow links, so a symlink to a folder is refused here.
    if (::lstat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!dir.parent_path().empty() && dir.parent_path() != dir) {
        fs::create_directories(dir.parent_path(), ec);
    }
    // EEXIST is accepted because another process may have created the folder since the check
    // above; the lstat below then confirms that it is a real folder.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ensure_trash(const fs::path& root) {
    return ensure_private_dir(root) && ensure_private_dir(root / "files") && ensure_private_dir(root / "info");
}

// The top folder of the mount that holds `item` (absolute, parent already canonical).
fs::path mount_top(const fs::path& item, dev_t dev) {
    fs::path top = item.parent_path();
    for (;;) {
        // The root is its own parent, which ends the climb. For /mnt/usb/a/b.txt with usb mounted,
        // top goes from /mnt/usb/a to /mnt/usb and stops there, because /mnt is on another device.
        const fs::path up = top.parent_path();
        if (up == top) return top;
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) return top;
        top = up;
    }
}

std::optional<TrashDir> topdir_trash(const fs::path& top) {
    const std::string uid = std::to_string(::getuid());
    // $topdir/.Trash/$uid, only when the administrator made .Trash a real sticky folder.
    const fs::path shared = top / ".Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
        if (ensure_trash(shared / uid)) return TrashDir{shared / uid, top};
    }
    const fs::path own = top / (".Trash-" + uid);
    if (ensure_trash(own)) {
        // A folder of this name may already exist and belong to someone else, so its owner is
        // checked before use.
        if (::lstat(own.c_str(), &st) == 0 && st.st_uid == ::getuid()) return TrashDir{own, top};
    }
    return std::nullopt;
}

bool keep_unescaped(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

// Works on bytes, not characters: a space becomes %20, a literal % becomes %25, and a two-byte
// UTF-8 letter becomes two escapes. Slashes stay, so the path keeps its structure. The loop
// variable is unsigned so that c >> 4 stays within 0 to 15 for bytes above 127.
std::string percent_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (keep_unescaped(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// "clip.mp4", "clip.2.mp4", "clip.3.mp4" …; a name without extension (or a dot file) gets ".2".
std::string candidate_name(const std::string& name, int n) {
    if (n == 1) return name;
    const auto dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" with n = 2 becomes "a.tar.2.gz", and ".profile" becomes
    // ".profile.2".
    if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// write may take fewer bytes than asked, so the loop goes on from done. On false, errno still
// holds the cause for the caller's message.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Result<fs::path> move_to_trash(const fs::path& path) {
    const std::string shown = path.string();
    auto refused = [&](const std::string& why) {
        return fail("could not move " + shown + " to the trash: " + why);
    };
    if (path.empty()) return refused("no path given");
    std::error_code ec;
    fs::path item = fs::absolute(path, ec);
    if (ec) return refused(ec.message());
    item = item.lexically_normal();
    // A trailing slash leaves an empty file name: "a/b/" is cut back to "a/b".
    if (item.filename().empty()) item = item.parent_path();
    // Just the parent is resolved. Resolving the whole path would follow a symlink given as the
    // item and trash its target instead of the link.
    const fs::path parent = fs::weakly_canonical(item.parent_path(), ec);
    if (ec) return refused(ec.message());
    item = parent / item.filename();
    const std::string name = item.filename().string();
    if (name.empty() || name == "." || name == ".." || item == item.root_path()) {
        return refused("this path cannot be put in the trash");
    }

    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0) return refused(sys(errno));
    const dev_t dev = st.st_dev;

    std::optional<TrashDir> trash;
    const fs::path home = home_trash_path();
    // If the home trash is on the right device but can't be created, the search goes on with the
    // mount's trash.
    if (nearest_existing_device(home) == dev && ensure_trash(home)) {
        trash = TrashDir{home, {}};
    } else {
        const fs::path top = mount_top(item, dev);
        // When the item is itself a mount point, its parent lies on another device; this test then
        // leaves trash empty and the move is refused.
        if (device_of(top) == dev) trash = topdir_trash(top);
    }
    // files/ could be a mount of its own, so the device is checked on the folder that receives the
    // item.
    if (!trash || device_of(trash->root / "files") != dev) {
        return refused("no trash folder on its file system can take it");
    }
    std::string recorded;
    if (trash->topdir.empty()) {
        recorded = item.string();
    } else {
        // Records in a mount's trash are relative to its top, so they hold wherever it is mounted:
        // /mnt/usb/a/b.txt is recorded as a/b.txt.
        recorded = item.lexically_relative(trash->topdir).string();
    }
    const std::string info_text = "[Trash Info]\nPath=" + percent_encode(recorded) +
                                  "\nDeletionDate=" + local_time_now() + "\n";

    for (int n = 1; n <= kMaxNames; ++n) {
        const std::string entry = candidate_name(name, n);
        const fs::path info = trash->root / "info" / (entry + ".trashinfo");
        // O_EXCL makes creating the record the claim on the name: of two processes trashing a
        // "clip.mp4", one gets it and the other moves on to "clip.2.mp4".
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return refused("its trash record cannot be written: " + sys(errno));
        }
        // The record is synced before the item moves, so its original path is on disk by the time
        // it leaves its place.
        const bool written = write_all(fd, info_text) && ::fsync(fd) == 0;
        // Saved at once, since close and unlink may change errno.
        const int write_err = errno;
        ::close(fd);
        if (!written) {
            ::unlink(info.c_str());
            return refused("its trash record cannot be written: " + sys(write_err));
        }
        const fs::path target = trash->root / "files" / entry;
        // The rename must not replace: a file already in files/ under this name would otherwise be
        // lost.
        const std::error_code moved = rename_no_replace(item, target);
        if (!moved) return target;
        ::unlink(info.c_str());
        if (moved == std::errc::file_exists) continue;  // a leftover without record: next name
        return refused(moved.message());
    }
    return refused("too many files of that name are in the trash");
}

}  // namespace kestova::platform
