// Playlists to and from M3U files.
//
// Export writes one playlist as extended M3U in UTF-8 without byte-order mark, every line ended by
// "\n": "#EXTM3U", "#PLAYLIST:<name>", then per entry "#EXTINF:<whole seconds, -1 when unknown>,
// <artist - title | title>" and the row's path as stored. The name and labels lose their control
// characters, so every entry takes exactly two lines; a path that a line of its own would not give
// back (one holding a line break or "://", or with white space at either end) is written as a
// percent-encoded file:// address instead, which the import decodes back to the same path. The
// file goes through "<output without extension>.m3u8.part", flushed to disk, then renamed over
// the output; on failure the temporary file is removed and an older output stays as it was.
//
// Import reads an M3U or M3U8 file of at most 2 MiB (byte-order mark and "\r\n" accepted),
// takes every line that is not empty and not a "#" line as an entry, looks each up in the library
// by path (never opening, running or resolving it on disk) and creates a playlist named after the
// file from the entries found, at most 5000. A file link names a path with no host or with
// "localhost"; a relative entry is joined to the playlist's folder, "\" separating names as "/"
// does, and normalised lexically ("./", "../", "//"). A path matches its row exactly, else the one
// row it equals without case. Links to other resources, files that are not in the library and
// entries over the limit are counted, never errors.
//
// Threads: any worker. The export holds the database slot only while reading the playlist; the
// import reads and parses its file before taking the slot and holds it through the lookups and
// the creation. Failures: file errors answer the operating system's text; a file over 2 MiB
// answers "playlist file too large"; database errors and refusals answer the storage error's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/common/error.hpp>
#include <kestova/storage/database_slot.hpp>
#include <kestova/storage/records.hpp>

namespace kestova::library {

inline constexpr uint64_t kMaxM3uFileBytes = 2 * 1024 * 1024;

// The whole exported text of a playlist.
std::string m3u_export_text(std::string_view name, const std::vector<storage::MediaRecord>& rows);
// Writes `text` to `output` through the core's whole-file write (a unique hidden temporary beside
// it, flushed before the rename; platform::write_file_atomically).
Status write_m3u_file(const std::string& output, std::string_view text);

// A path as a file:/// address, every byte outside letters, digits and "-._~/" percent-encoded,
// except the prefix that marks a Windows path, which stays as written: "/a:b" is file:///a%3Ab,
// "C:\x" is file:///C:%5Cx, "\\srv\x" is file:///\\srv%5Cx. The import reads each back exactly
// (a path that starts with none of "/", a drive or "\\" comes back under "/").
std::string file_link_for_path(std::string_view path);
// "%" and two hexadecimal digits become their byte; any other "%" stays; the bytes are read as
// UTF-8, invalid sequences becoming U+FFFD.
std::string percent_decode(std::string_view text);

// The usable lines of an M3U file.
struct M3uList {
    std::string name;                // the file name without extension, else "Playlist"
    std::vector<std::string> paths;  // entries in file order, relative ones joined to the file's folder and normalised
    uint32_t links_skipped = 0;      // addresses of other resources
};

// Parses the file's text; `m3u_path` gives the playlist's name and the folder of relative entries.
M3uList parse_m3u(std::string_view text, const std::string& m3u_path);
// Reads and parses the file at `m3u_path`.
Result<M3uList> read_m3u_file(const std::string& m3u_path);
// Matches the entries to library rows (as written, then with backslashes, then with slashes; see
// storage::find_media_id_by_path for case) and creates the playlist on the caller's locked
// connection.
Result<api::ImportReport> import_m3u_entries(storage::Connection& c, const M3uList& list);

// The two calls, on `slot` opened for `db`.
Status export_playlist_m3u(storage::DatabaseSlot& slot, std::string_view db, int64_t playlist_id,
                           const std::string& output);
Result<api::ImportReport> import_playlist_m3u(storage::DatabaseSlot& slot, std::string_view db,
                                              const std::string& m3u_path);

}  // namespace kestova::library
