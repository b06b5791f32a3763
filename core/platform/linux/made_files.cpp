/*
 * Keeps notes on disk about files being made, so that leftovers of a process that ended early can
 * be removed. A MadeFileNote writes its note on construction with a zero device and inode, made()
 * rewrites it with the file's real identity, and forget(), which the destructor also runs, deletes
 * it. set_made_files_folder opens the shared notes folder and has clean_made_files go through the
 * old notes the first time this succeeds. One mutex guards the folder descriptor and the note
 * counter; while no folder is open, no notes are written.
 */
#include "kestova/platform/made_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/notes.hpp"

namespace kestova::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteMark = "kestova-made-file-1";
constexpr std::size_t kMaxNoteBytes = 64 * 1024;

struct Notes {
    std::mutex mutex;
    int folder_fd = -1;  // opened without following a link; -1: nothing is noted
    bool cleaned = false;
    uint64_t next = 0;
};

Notes& notes() {
    static auto* n = new Notes;  // used by moves that may outlive statics at exit
    return *n;
}

std::mutex hook_mutex;
std::function<void(std::string_view)>& hook() {
    static auto* h = new std::function<void(std::string_view)>;
    return *h;
}

// "<digits>-<digits>": the process and its count.
bool is_note_name(std::string_view name) {
    const auto dash = name.find('-');
    // Accepts "12-3" but not "-3", "12-" or "1-2-3", whose second dash fails the digit check
    // below. 41 characters leave room for two 20-digit numbers and the dash.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size() || name.size() > 41) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
    }
    return true;
}

struct Noted {
    MadeKind kind = MadeKind::claim;
    fs::path folder;
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// read_note picks these fields by index, so their order and number must change in both places
// together.
std::string note_text(const fs::path& path, MadeKind kind, uint64_t device, uint64_t inode) {
    return note_of_fields({kNoteMark, std::to_string(static_cast<int>(kind)), path.parent_path().string(),
                           path.filename().string(), std::to_string(device), std::to_string(inode)});
}

std::optional<Noted> read_note(std::string_view text) {
    const auto f = fields_of_note(text);
    if (f.size() != 6 || f[0] != kNoteMark) return std::nullopt;
    const auto kind = note_number(f[1]), device = note_number(f[4]), inode = note_number(f[5]);
    // The kind is range-checked before it is cast to MadeKind.
    if (!kind || *kind > 1 || !device || !inode) return std::nullopt;
    Noted n;
    n.kind = static_cast<MadeKind>(*kind);
    n.folder = f[2];
    n.name = f[3];
    n.device = *device;
    n.inode = *inode;
    // The folder must be absolute and already normalized: "/a/../b" normalizes to "/b", differs
    // from itself and is refused.
    if (!n.folder.is_absolute() || n.folder.lexically_normal() != n.folder || !is_plain_file_name(n.name)) return std::nullopt;
    return n;
}

// Removes what the note names while it is still what the process made.
void clean_up(const Noted& n) {
    if (n.device == 0 && n.inode == 0) return;  // never made, or made without a word: nothing tells it
    // Check and removal both work relative to this descriptor, so they concern the same folder
    // even if its path is renamed in between.
    const int at = ::open(n.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) return;
    struct stat st {};
    // Device and inode tell the noted file from a later one under the same name. A claim must also
    // still be empty; one that has received content stays.
    if (::fstatat(at, n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_dev) == n.device && static_cast<uint64_t>(st.st_ino) == n.inode &&
        (n.kind != MadeKind::claim || st.st_size == 0)) {
        ::unlinkat(at, n.name.c_str(), 0);
        (void)::fsync(at);
    }
    ::close(at);
}

}  // namespace

// If no note is written, id_ stays empty, which turns made() and forget() into no-ops.
MadeFileNote::MadeFileNote(const fs::path& path, MadeKind kind) : path_(path), kind_(kind) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0 || !path.is_absolute() || !is_plain_file_name(path.filename().string())) return;
    std::string id = std::to_string(::getpid()) + "-" + std::to_string(++n.next);
    if (write_note(n.folder_fd, id, note_text(path_.lexically_normal(), kind_, 0, 0))) id_ = std::move(id);
}

MadeFileNote::MadeFileNote(MadeFileNote&& other) noexcept
    : id_(std::move(other.id_)), path_(std::move(other.path_)), kind_(other.kind_) {
    // A moved-from string has no guaranteed value; without this, the source's destructor could
    // delete the note that now belongs to this object.
    other.id_.clear();
}

MadeFileNote& MadeFileNote::operator=(MadeFileNote&& other) noexcept {
    if (this != &other) {
        // The note held so far goes first; once id_ is overwritten, nothing could find it again.
        forget();
        id_ = std::move(other.id_);
        path_ = std::move(other.path_);
        kind_ = other.kind_;
        other.id_.clear();
    }
    return *this;
}

MadeFileNote::~MadeFileNote() { forget(); }

// Reuses the same id, so the note with the zero identity is replaced and no second one appears.
void MadeFileNote::made(uint64_t device, uint64_t inode) {
    if (id_.empty()) return;
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd < 0) return;
    (void)write_note(n.folder_fd, id_, note_text(path_.lexically_normal(), kind_, device, inode));
}

void MadeFileNote::forget() {
    if (id_.empty()) return;
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd >= 0) ::unlinkat(n.folder_fd, id_.c_str(), 0);
    id_.clear();
}

std::size_t clean_made_files(const fs::path& folder) {
    return clean_notes(folder, is_note_name, kMaxNoteBytes, [](const std::string&, const std::optional<std::string>& text) {
        if (!text) return;
        if (const auto noted = read_note(*text)) clean_up(*noted);
    });
}

// Cleaning runs with the notes mutex held. The mutex is not recursive, so nothing called from here
// may create, update or forget a MadeFileNote. A folder that fails to open leaves `cleaned` unset,
// and a later call can still clean.
std::size_t set_made_files_folder(const fs::path& folder) {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.folder_fd >= 0) ::close(n.folder_fd);
    n.folder_fd = open_notes_folder(folder);
    if (n.cleaned || n.folder_fd < 0) return 0;
    n.cleaned = true;
    return clean_made_files(folder);
}

void set_made_files_step_hook(std::function<void(std::string_view)> h) {
    std::lock_guard lock(hook_mutex);
    hook() = std::move(h);
}

void made_files_step(std::string_view step) {
    std::function<void(std::string_view)> h;
    {
        std::lock_guard lock(hook_mutex);
        // The hook is copied and then called without the lock, so it may replace itself without a
        // deadlock.
        h = hook();
    }
    if (h) h(step);
}

}  // namespace kestova::platform
