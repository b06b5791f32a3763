// What a killed conversion leaves behind: its hidden temporary ".c<id>.part.<ext>" (a file, or a
// folder of frames) and the empty claim of its final name. While a run works it notes both in a
// folder of the app's data and forgets them at its end; the next start of the app removes whatever
// is still noted there, and nothing else (files of other programs never match a note).
//
// Threads: any thread; the folder is set once at start, before runs begin.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "kestova/converter/output_names.hpp"

namespace kestova::converter {

// Sets the folder of the notes and removes what the runs of an earlier process left; answers how
// many left runs were cleaned up.
std::size_t set_running_parts_folder(const std::filesystem::path& folder);

// Nothing happens while no folder is set.
void note_running_parts(const std::string& job_id, const std::filesystem::path& temporary, const ClaimedOutput& claim);
void forget_running_parts(const std::string& job_id);

}  // namespace kestova::converter
