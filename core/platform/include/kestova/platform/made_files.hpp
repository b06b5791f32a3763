// Files the app makes beside a person's files that only a kill can leave behind: the empty claim
// of a final name (a move where neither no-replace renames nor hard links exist) and a partial
// file (a picture being encoded). Each is noted in a folder of the app's data before it is made,
// then with its identity (device, inode) once it exists; the note goes when the file has gone or
// has become the result. Notes are synced with their folder before the step they mark.
//
// The first `set_made_files_folder` of a process removes what the notes of earlier processes
// name, and nothing else: a regular file under the noted name in the noted folder with the noted
// identity, and for a claim only while it is still empty. Permission bits tell nothing (FAT,
// exFAT, NTFS through FUSE and SMB show 0644 for every file). A note without an identity (a kill
// between the create and the note) cannot tell the file at its name from a person's: that file
// is kept. Notes are read without following links, only as regular files of at most 64 KiB,
// whatever other names (a backup's hard links) they have.
//
// Threads: any thread; the folder is set at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestova::platform {

enum class MadeKind : std::uint8_t {
    claim = 0,    // an empty file that holds a name until the result replaces it
    partial = 1,  // a file being written under a name of its own
};

// The note of one file; forgotten when destroyed. Notes nothing while no folder is set.
class MadeFileNote {
public:
    MadeFileNote() = default;
    // Notes `path` (absolute) before it is made.
    MadeFileNote(const std::filesystem::path& path, MadeKind kind);
    MadeFileNote(MadeFileNote&& other) noexcept;
    MadeFileNote& operator=(MadeFileNote&& other) noexcept;
    MadeFileNote(const MadeFileNote&) = delete;
    MadeFileNote& operator=(const MadeFileNote&) = delete;
    ~MadeFileNote();

    // The file exists now with this identity.
    void made(std::uint64_t device, std::uint64_t inode);
    // The file has gone or has become the result: the note goes.
    void forget();

private:
    std::string id_;  // the note's name in the folder; empty when nothing is noted
    std::filesystem::path path_;
    MadeKind kind_ = MadeKind::claim;
};

// Sets the folder of this process's notes (made when missing). The first call of a process also
// cleans what earlier processes left (`clean_made_files`) and answers how many notes it handled;
// later calls answer 0.
std::size_t set_made_files_folder(const std::filesystem::path& folder);

// The start's clean-up of `folder`; only before this process has noted anything there.
std::size_t clean_made_files(const std::filesystem::path& folder);

// Tests: called with the name of each step of a move or a note ("claimed": a claim is made and
// noted, before its rename; "linked": the result's hard link is made, before the source's name
// goes), so that a test can kill the process there. An empty function ends it.
void set_made_files_step_hook(std::function<void(std::string_view step)> hook);
void made_files_step(std::string_view step);

}  // namespace kestova::platform
