/*
 * Stores small records, called notes, as files in one folder and hands them back once. A note's
 * text is a run of NUL-terminated fields. It is written under a temporary name and renamed into
 * place, so a note under its final name was written in full. clean_notes later passes each
 * accepted note to a handler, deletes it, and also sweeps up temporary files that an interrupted
 * write left behind.
 */
#include "kestova/platform/notes.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/files.hpp"

namespace kestova::platform {

namespace fs = std::filesystem;

// The last field gets its NUL too: {"a", "b"} becomes the four bytes a, NUL, b, NUL.
// fields_of_note relies on that final NUL to spot a cut-off text, and a NUL inside a field would
// split it in two on reading.
std::string note_of_fields(std::initializer_list<std::string_view> fields) {
    std::string text;
    for (const auto f : fields) {
        text += f;
        text += '\0';
    }
    return text;
}

// Empty text and text that doesn't end in NUL both give an empty vector.
std::vector<std::string> fields_of_note(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        fields.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start != text.size()) fields.clear();  // cut off after its last field
    return fields;
}

std::optional<std::uint64_t> note_number(std::string_view text) {
    std::uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, n);  // digits only, no sign, no overflow
    // from_chars stops at the first character it can't use, so "12a" parses 12 but leaves stop
    // short of end and is refused.
    if (text.empty() || ec != std::errc{} || stop != end) return std::nullopt;
    return n;
}

bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int open_notes_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    // The mkdir result is ignored because the folder may exist already; this open decides.
    // O_NOFOLLOW refuses a symlink in the folder's place. The caller owns the descriptor, -1 on
    // failure.
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool write_note(int folder_fd, const std::string& name, std::string_view text) {
    const std::string writing = "." + name + ".new";
    int fd = ::openat(folder_fd, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // An earlier write that was cut short can leave the temporary file behind; it is removed and
    // the exclusive create tried once more.
    if (fd < 0 && errno == EEXIST) {
        ::unlinkat(folder_fd, writing.c_str(), 0);
        fd = ::openat(folder_fd, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool whole = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || ::renameat(folder_fd, writing.c_str(), folder_fd, name.c_str()) != 0) {
        ::unlinkat(folder_fd, writing.c_str(), 0);
        return false;
    }
    // Syncing the folder makes the rename itself durable. If this fails the result is false
    // although the note is already in place.
    return ::fsync(folder_fd) == 0;
}

std::vector<std::string> folder_entries(int fd) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the caller's fd is duplicated first. The
    // duplicate shares its read position, hence the rewind before reading.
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

std::size_t clean_notes(const fs::path& folder, const std::function<bool(std::string_view)>& is_note, std::size_t limit,
                        const std::function<void(const std::string&, const std::optional<std::string>&)>& handle) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t cleaned = 0;
    for (const auto& name : folder_entries(fd)) {
        // The dot and ".new" take five characters, so a longer name has something between them:
        // ".a.new" is tested as "a". These leftovers are deleted without reaching the handler or
        // the count.
        if (name.size() > 5 && name.front() == '.' && name.compare(name.size() - 4, 4, ".new") == 0 &&
            is_note(std::string_view(name).substr(1, name.size() - 5))) {
            ::unlinkat(fd, name.c_str(), 0);
            continue;
        }
        if (!is_note(name)) continue;
        std::optional<std::string> text;
        if (auto read = read_regular_file(folder / name, limit)) text = std::move(*read);
        // A note that could not be read arrives without text and is still deleted. Deletion
        // follows the handler, so a crash inside it leaves the note for the next run.
        handle(name, text);
        ::unlinkat(fd, name.c_str(), 0);
        ++cleaned;
    }
    ::close(fd);
    return cleaned;
}

}  // namespace kestova::platform
