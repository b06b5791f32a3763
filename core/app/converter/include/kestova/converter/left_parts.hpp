// What a killed conversion leaves behind: its hidden part ".<id>.part.<ext>" (a file, or a folder
// of frames) and the claim of its final name. A run notes both in a folder of the app's data before
// it makes either, brings the note up to date as soon as each exists (their identities) and once
// its part is complete, and forgets it at its end. The next start of the app places each complete
// part at its name and removes the rest, and nothing else: only the noted part and claim, inside
// the folder the job wrote to, under their own names, while they are still what the run made: a
// part with the noted identity (or, made just before the note caught up, empty), a claim with the
// noted identity and still empty. Permission bits tell nothing (FAT, exFAT, NTFS through FUSE and
// SMB show 0644 for every file): a claim whose identity was never noted is kept. A complete part
// that a move by hard link already put at its name (a kill before the part's own name went) loses
// that hidden name only. A part folder loses only the frames FFmpeg wrote into it.
//
// Notes are written whole and synced (platform/notes.hpp). The notes folder is used only when it
// is a folder of its own (a link there is not followed); notes are read without following links,
// only as regular files of at most kMaxNoteBytes.
//
// Threads: any thread; the folder is set at start, before runs begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kestova/converter/output_names.hpp"

namespace kestova::converter {

inline constexpr std::size_t kMaxNoteBytes = 64 * 1024;

struct RunningParts {
    enum class Stage : uint8_t { claiming = 0, running = 1, complete = 2 };
    Stage stage = Stage::claiming;
    std::filesystem::path folder;  // the job's output folder, absolute and canonical
    std::string part;              // the part's file name in it
    ClaimedOutput claim;           // device and inode 0 until it exists
    uint64_t part_device = 0;      // 0 until the part exists
    uint64_t part_inode = 0;
};

// Sets the folder of this process's notes. The first call of a process also cleans what the runs
// of earlier processes left there (`clean_left_parts`) and answers how many notes it handled;
// later calls clean nothing (the notes there are then this process's running jobs) and answer 0.
std::size_t set_running_parts_folder(const std::filesystem::path& folder);

// The start's clean-up of `folder`; only before this process's runs have noted anything there.
std::size_t clean_left_parts(const std::filesystem::path& folder);

// Writes (or replaces) the note of `job_id`; nothing happens while no folder is set.
void note_running_parts(const std::string& job_id, const RunningParts& parts);
void forget_running_parts(const std::string& job_id);

}  // namespace kestova::converter
