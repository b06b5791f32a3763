// Notes the app keeps in a folder of its data about work that a kill can cut off (a conversion's
// parts, a claimed name, a partial file), so that the next start can tell what was the app's.
//
// A note is a list of text fields, each ended by a NUL; a text cut off before its last NUL is no
// note. A note is written whole and synced with its folder through ".<name>.new" before the step
// it marks. The folder is opened without following a link at its name; notes are read without
// following links, only as regular files within a bound (other names of a note, the hard links
// of a backup of the app's data, do not matter to a reader).
//
// Threads: plain system calls; callers serialise the writes of one folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::platform {

std::string note_of_fields(std::initializer_list<std::string_view> fields);
// The fields; empty when the text is not a whole note.
std::vector<std::string> fields_of_note(std::string_view text);
// A decimal number of at most 20 digits that fits 64 bits.
std::optional<std::uint64_t> note_number(std::string_view text);
// One plain name inside a folder: no separator, no NUL, not "." or "..".
bool is_plain_file_name(std::string_view name);

// The notes folder (made when missing, its parents too), opened without following a link at its
// name; -1 when it cannot be. The caller closes it.
int open_notes_folder(const std::filesystem::path& folder);
// Writes the note `name` in the folder `folder_fd`, whole and synced; false when it could not.
bool write_note(int folder_fd, const std::string& name, std::string_view text);

// The names in the open folder `fd` (which stays open), without "." and "..".
std::vector<std::string> folder_entries(int fd);

// A start's pass over a notes folder: a note cut off while it was written (".<note>.new") goes;
// each entry whose name `is_note` accepts is read (nullopt when it is no regular file of at most
// `limit` bytes, or not readable), handed to `handle`, then removed (a link itself, never what it
// points to; a folder stays). Answers how many notes were handled.
std::size_t clean_notes(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& is_note,
                        std::size_t limit,
                        const std::function<void(const std::string& name, const std::optional<std::string>& text)>& handle);

}  // namespace kestova::platform
