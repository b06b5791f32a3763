// The file layout of a torrent as its metadata states it, read from the raw bencode with the
// engine's decoder: the raw name, and every file with its raw path components, its length and
// its padding flag, in metadata order. Shared by the checks and the listing of a torrent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libtorrent/file_storage.hpp>

#include "kestova/torrent/metadata.hpp"
#include "kestova/torrent/name_encoding.hpp"

namespace kestova::torrent {

// A single-file torrent without a name stores its file under this name.
inline constexpr std::string_view kUnnamedContent = "torrent-content";

struct LayoutFile {
    std::vector<std::string> components;  // raw bytes, one string per component
    std::uint64_t length = 0;
    bool padding = false;  // "attr" holds the letter p
};

struct TorrentLayout {
    std::optional<std::string> name;  // raw; "name.utf-8" when present, as the engine reads it
    std::vector<LayoutFile> files;    // paths from "path.utf-8" when present
    bool multi_file = false;          // the files sit in a folder named after the torrent
};

// Decode: the bytes are not a bencoded dictionary with an "info" dictionary whose values have
// the expected types. Other: single and multi-file keys both or neither present, an empty file
// list, a total length of 0.
TorrentResult<TorrentLayout> read_layout(std::string_view bytes);

// The encoding guessed from the name and every path component.
NameEncoding guess_encoding(const TorrentLayout& layout);

// The text without the characters the engine drops from every name it writes (those that turn
// the writing direction: U+200E, U+200F, U+202A to U+202E).
std::string without_direction_marks(std::string_view text);

// The path components the engine gives file `index` below the torrent's save folder (the
// torrent's folder first for a multi-file torrent).
std::vector<std::string> engine_path(const lt::file_storage& files, lt::file_index_t index);

// The file's components decoded one by one up to the first that cannot be decoded, without the
// characters the engine drops.
std::vector<std::string> decoded_path(const LayoutFile& file, const NameEncoding& encoding);

std::string join_path(const std::vector<std::string>& components, char separator);

// The Windows-safety checks of every file that is not padding: each decoded component judged by
// check_entry_name, and no two paths equal once lower-cased. BadName on the first failure.
TorrentResult<void> check_file_names(const TorrentLayout& layout, const NameEncoding& encoding);

}  // namespace kestova::torrent
