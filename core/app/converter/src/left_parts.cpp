#include "kestova/converter/left_parts.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/files.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteMark = "kestova-running-parts-1";

struct Notes {
    std::mutex mutex;
    int folder_fd = -1;  // the notes folder, opened without following a link; -1: no notes
    bool cleaned = false;
};

Notes& notes() {
    static auto* n = new Notes;  // read by runs that may outlive statics at exit
    return *n;
}

bool is_job_id(std::string_view id) {
    // "c<digits>-<digits>"
    if (id.size() < 4 || id[0] != 'c') return false;
    const auto dash = id.find('-');
    if (dash == std::string_view::npos || dash < 2 || dash + 1 == id.size()) return false;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (i == dash) continue;
        if (id[i] < '0' || id[i] > '9') return false;
    }
    return true;
}

// One plain name inside a folder: no separator, not "." or "..".
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// ".<id>.part.<ext>" with the job's own id; "frames" for a folder part.
bool is_part_name(std::string_view name, std::string_view id, bool folder) {
    const std::string head = "." + std::string(id) + ".part.";
    if (name.substr(0, head.size()) != head) return false;
    const std::string_view ext = name.substr(head.size());
    if (folder) return ext == "frames";
    if (ext.empty() || ext.size() > 16 || ext == "frames") return false;
    for (char c : ext) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::vector<std::string> split_nul(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        fields.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return fields;
}

std::optional<uint64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

std::string note_text(const RunningParts& p) {
    const std::vector<std::string> fields = {std::string(kNoteMark),
                                             std::to_string(static_cast<int>(p.stage)),
                                             p.folder.string(),
                                             p.part,
                                             std::to_string(p.part_device),
                                             std::to_string(p.part_inode),
                                             p.claim.path.filename().string(),
                                             p.claim.name,
                                             p.claim.folder ? "1" : "0",
                                             std::to_string(p.claim.device),
                                             std::to_string(p.claim.inode),
                                             std::to_string(p.claim.mode)};
    std::string text;
    for (const auto& f : fields) {
        text += f;
        text += '\0';
    }
    return text;
}

std::optional<RunningParts> read_note(std::string_view text, std::string_view id) {
    const auto f = split_nul(text);
    if (f.size() != 12 || f[0] != kNoteMark) return std::nullopt;
    RunningParts p;
    const auto stage = number(f[1]);
    const auto part_device = number(f[4]), part_inode = number(f[5]);
    const auto claim_device = number(f[9]), claim_inode = number(f[10]), mode = number(f[11]);
    if (!stage || *stage > 2 || !part_device || !part_inode || !claim_device || !claim_inode || !mode) return std::nullopt;
    if (f[8] != "0" && f[8] != "1") return std::nullopt;
    p.stage = static_cast<RunningParts::Stage>(*stage);
    p.folder = f[2];
    p.part = f[3];
    p.part_device = *part_device;
    p.part_inode = *part_inode;
    p.claim.folder = f[8] == "1";
    p.claim.name = f[7];
    p.claim.device = *claim_device;
    p.claim.inode = *claim_inode;
    p.claim.mode = static_cast<uint32_t>(*mode & 0777);
    if (!p.folder.is_absolute() || p.folder.lexically_normal() != p.folder || !is_plain_name(f[6]) ||
        !is_plain_name(p.claim.name) || !is_part_name(p.part, id, p.claim.folder))
        return std::nullopt;
    p.claim.path = p.folder / f[6];
    return p;
}

// The entries of the folder `fd` (which stays open), without "." and "..".
std::vector<std::string> entries_of(int fd) {
    std::vector<std::string> names;
    const int own = ::dup(fd);
    if (own < 0) return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

int open_folder_at(int at, const std::string& name) {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool folder_empty_at(int at, const std::string& name) {
    const int fd = open_folder_at(at, name);
    if (fd < 0) return false;
    const bool empty = entries_of(fd).empty();
    ::close(fd);
    return empty;
}

// Whether `name` in the folder `at` is still what the run made: a part with the noted identity,
// or (not noted yet) empty; a claim empty and without permissions, with the noted identity once
// there is one.
bool still_made(int at, const std::string& name, bool folder, uint64_t device, uint64_t inode, bool is_claim) {
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !(S_ISREG(st.st_mode) && st.st_nlink == 1)) return false;
    const bool noted = device != 0 || inode != 0;
    if (noted && (static_cast<uint64_t>(st.st_dev) != device || static_cast<uint64_t>(st.st_ino) != inode)) return false;
    if (is_claim && (st.st_mode & 07777) != 0) return false;
    if (noted && !is_claim) return true;
    return folder ? folder_empty_at(at, name) : st.st_size == 0;
}

bool is_frame_name(std::string_view name) {
    if (name.size() < 5 || name.substr(name.size() - 4) != ".jpg") return false;
    for (char c : name.substr(0, name.size() - 4)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A part folder loses the frames FFmpeg wrote, then goes when nothing else is inside.
void remove_frames_folder(int at, const std::string& name) {
    const int fd = open_folder_at(at, name);
    if (fd < 0) return;
    for (const auto& entry : entries_of(fd)) {
        struct stat st {};
        if (is_frame_name(entry) && ::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, entry.c_str(), 0);
    }
    ::close(fd);
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

void clean_up(const RunningParts& p) {
    const int at = ::open(p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) return;
    const std::string claim_name = p.claim.path.filename().string();
    const bool folder = p.claim.folder;
    if (still_made(at, p.part, folder, p.part_device, p.part_inode, false)) {
        if (p.stage == RunningParts::Stage::complete) {
            // The run ended well and was cut off before its part reached its name.
            ::close(at);
            (void)place_claimed_output(p.folder / p.part, p.claim);
            return;
        }
        if (folder) {
            remove_frames_folder(at, p.part);
        } else {
            ::unlinkat(at, p.part.c_str(), 0);
        }
    }
    if (still_made(at, claim_name, folder, p.claim.device, p.claim.inode, true))
        ::unlinkat(at, claim_name.c_str(), folder ? AT_REMOVEDIR : 0);
    ::close(at);
}

}  // namespace

std::size_t clean_left_parts(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t cleaned = 0;
    for (const auto& name : entries_of(fd)) {
        if (name.size() > 5 && name.front() == '.' && name.compare(name.size() - 4, 4, ".new") == 0 &&
            is_job_id(std::string_view(name).substr(1, name.size() - 5))) {
            ::unlinkat(fd, name.c_str(), 0);  // a note cut off while it was written
            continue;
        }
        if (!is_job_id(name)) continue;
        const auto text = platform::read_regular_file(folder / name, kMaxNoteBytes);
        if (text) {
            if (const auto parts = read_note(*text, name)) clean_up(*parts);
        }
        // Whatever stands under a note's name in the notes folder is the app's: it goes (a link
        // itself, never what it points to; a folder stays).
        ::unlinkat(fd, name.c_str(), 0);
        ++cleaned;
    }
    ::close(fd);
    return cleaned;
}

std::size_t set_running_parts_folder(const fs::path& folder) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    if (n.folder_fd >= 0) ::close(n.folder_fd);
    n.folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (n.cleaned || n.folder_fd < 0) return 0;
    n.cleaned = true;
    return clean_left_parts(folder);
}

void note_running_parts(const std::string& job_id, const RunningParts& parts) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0 || !is_job_id(job_id)) return;
    const std::string text = note_text(parts);
    const std::string writing = "." + job_id + ".new";
    int fd = ::openat(n.folder_fd, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        ::unlinkat(n.folder_fd, writing.c_str(), 0);
        fd = ::openat(n.folder_fd, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    ::close(fd);
    if (done == text.size()) {
        ::renameat(n.folder_fd, writing.c_str(), n.folder_fd, job_id.c_str());
    } else {
        ::unlinkat(n.folder_fd, writing.c_str(), 0);
    }
}

void forget_running_parts(const std::string& job_id) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0 || !is_job_id(job_id)) return;
    ::unlinkat(n.folder_fd, job_id.c_str(), 0);
}

}  // namespace kestova::converter
