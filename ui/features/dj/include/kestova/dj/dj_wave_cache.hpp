// The DJ wave cache: one file per library track, "<track id>.kvdw" in the folder
// <local application data>/org.kestova.media/dj-waves, in the format of DjWave::encode.
//
// The local application-data folder is $LOCALAPPDATA when set and not empty, else
// $XDG_CACHE_HOME when absolute, else $HOME/.cache; without any of them there is no folder and no
// wave is written, read or trimmed.
//
// Writing goes through "<path>.tmp", flushed to the disk and renamed over the final name, so a
// reader never sees a partial file under it; the temporary is created anew (what stood at its name
// is removed first). Only regular files are read: a link or a pipe at a wave path reads as absent,
// without being followed or waited on. Reading checks the file's size against the format's
// bound before it reads anything: a file longer than DjWave::kMaxFileBytes, or one that fails a
// check of the format, reads as absent.
//
// Plain file operations; any thread. File-system failures throw std::filesystem::filesystem_error
// (writeWaveFile, readWaveFile); trimWaveCache skips a file it cannot delete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kestova/dj/dj_analysis.hpp"

namespace kestova::dj {

// `env` reads a variable (tests pass their own); none when no folder can be named.
std::optional<std::filesystem::path> djWaveDir(const std::function<std::optional<std::string>(const char*)>& env = {});

std::filesystem::path djWavePath(const std::filesystem::path& folder, std::int64_t trackId);

void writeWaveFile(const std::filesystem::path& path, const DjWave& wave);
// None when no file is there, the file is oversized, or its content fails a check.
std::optional<DjWave> readWaveFile(const std::filesystem::path& path);
// Whether a wave file stands whole at `path`: a regular file whose header passes the format's
// checks and whose length is the one its header announces (one read of the header). A file cut
// short or emptied, a link or a pipe is not.
bool waveFileWhole(const std::filesystem::path& path);

// Deletes the least recently modified "*.kvdw" files of the folder (no sub-folders, no links, no
// ".tmp") until their total size is at most `limit` bytes. Answers the bytes left counted.
std::uint64_t trimWaveCache(const std::filesystem::path& folder, std::uint64_t limit);

inline constexpr std::uint64_t kWaveCacheLimit = 268435456;  // 256 MiB

}  // namespace kestova::dj
