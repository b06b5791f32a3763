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

#include "kestova/platform/notes.hpp"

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

std::string note_text(const RunningParts& p) {
    return platform::note_of_fields({kNoteMark, std::to_string(static_cast<int>(p.stage)), p.folder.string(), p.part,
                                     std::to_string(p.part_device), std::to_string(p.part_inode),
                                     p.claim.path.filename().string(), p.claim.name, p.claim.folder ? "1" : "0",
                                     std::to_string(p.claim.device), std::to_string(p.claim.inode),
                                     std::to_string(p.claim.mode)});
}

std::optional<RunningParts> read_note(std::string_view text, std::string_view id) {
    const auto f = platform::fields_of_note(text);
    if (f.size() != 12 || f[0] != kNoteMark) return std::nullopt;
    RunningParts p;
    const auto stage = platform::note_number(f[1]);
    const auto part_device = platform::note_number(f[4]), part_inode = platform::note_number(f[5]);
    const auto claim_device = platform::note_number(f[9]), claim_inode = platform::note_number(f[10]),
               mode = platform::note_number(f[11]);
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
    if (!p.folder.is_absolute() || p.folder.lexically_normal() != p.folder || !platform::is_plain_file_name(f[6]) ||
        !platform::is_plain_file_name(p.claim.name) || !is_part_name(p.part, id, p.claim.folder))
        return std::nullopt;
    p.claim.path = p.folder / f[6];
    return p;
}

int open_folder_at(int at, const std::string& name) {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool folder_empty_at(int at, const std::string& name) {
    const int fd = open_folder_at(at, name);
    if (fd < 0) return false;
    const bool empty = platform::folder_entries(fd).empty();
    ::close(fd);
    return empty;
}

bool same_file(const struct stat& st, uint64_t device, uint64_t inode) {
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
}

// Whether `name` in the folder `at` is still what the run made. A part: the noted identity (other
// names of it, a backup's hard links, do not matter), or, not noted yet, an empty file of one
// name or an empty folder. A claim: only with its noted identity, and still empty; a claim not
// noted yet tells nothing (permission bits are no mark: FAT and SMB show 0644 for every file).
bool still_made(int at, const std::string& name, bool folder, uint64_t device, uint64_t inode, bool is_claim) {
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    const bool noted = device != 0 || inode != 0;
    if (noted && !same_file(st, device, inode)) return false;
    if (!noted && (is_claim || (!folder && st.st_nlink != 1))) return false;
    if (noted && !is_claim) return true;
    return folder ? folder_empty_at(at, name) : st.st_size == 0;
}

// Another name of the file (`device`, `inode`) in the folder `at` than `besides`: the result that
// a move by hard link made before the kill cut it off.
bool has_other_name(int at, const std::string& besides, uint64_t device, uint64_t inode) {
    for (const auto& entry : platform::folder_entries(at)) {
        struct stat st {};
        if (entry != besides && ::fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            same_file(st, device, inode))
            return true;
    }
    return false;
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
    for (const auto& entry : platform::folder_entries(fd)) {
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
        struct stat st {};
        if (p.stage != RunningParts::Stage::complete) {
            if (folder) {
                remove_frames_folder(at, p.part);
            } else {
                ::unlinkat(at, p.part.c_str(), 0);
            }
        } else if (!folder && p.part_inode != 0 && ::fstatat(at, p.part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   st.st_nlink > 1 && has_other_name(at, p.part, p.part_device, p.part_inode)) {
            // Placed by a hard link and cut off before the part's own name went: the result
            // holds the same file, so the hidden name alone goes.
            ::unlinkat(at, p.part.c_str(), 0);
        } else {
            // The run ended well and was cut off before its part reached its name.
            ::close(at);
            (void)place_claimed_output(p.folder / p.part, p.claim);
            return;
        }
    }
    if (still_made(at, claim_name, folder, p.claim.device, p.claim.inode, true))
        ::unlinkat(at, claim_name.c_str(), folder ? AT_REMOVEDIR : 0);
    ::close(at);
}

}  // namespace

std::size_t clean_left_parts(const fs::path& folder) {
    return platform::clean_notes(folder, is_job_id, kMaxNoteBytes,
                                 [](const std::string& id, const std::optional<std::string>& text) {
                                     if (!text) return;
                                     if (const auto parts = read_note(*text, id)) clean_up(*parts);
                                 });
}

std::size_t set_running_parts_folder(const fs::path& folder) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd >= 0) ::close(n.folder_fd);
    n.folder_fd = platform::open_notes_folder(folder);
    if (n.cleaned || n.folder_fd < 0) return 0;
    n.cleaned = true;
    return clean_left_parts(folder);
}

void note_running_parts(const std::string& job_id, const RunningParts& parts) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0 || !is_job_id(job_id)) return;
    (void)platform::write_note(n.folder_fd, job_id, note_text(parts));
}

void forget_running_parts(const std::string& job_id) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0 || !is_job_id(job_id)) return;
    ::unlinkat(n.folder_fd, job_id.c_str(), 0);
}

}  // namespace kestova::converter
