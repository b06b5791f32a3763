// The generated libraries the benchmarks share: a private scratch folder for the run, the word
// list with accents, 100,000 media rows (2000 artists over 8000 albums, short titles from the
// words, one row in five a video), and a music library of 100,000 tagged tracks, each from a fixed
// seed, so that every run measures the same rows. Any failure aborts the benchmark program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::bench {

inline constexpr int kLibraryRows = 100000;

// A private folder (0700, from mkdtemp) named after `prefix`, removed with everything in it when
// the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// The 32 title words: common English ones, a few with accents or ß, and "Beatles" and "Sale"
// for the searches.
const std::vector<std::string>& title_words();

struct LibraryShape {
    bool source_hosts = true;      // one row in ten from "example.org"
    bool video_extension = false;  // videos named ".mkv" (else every file ".mp3")
};

// kLibraryRows rows from seed 42, in path order of their index.
std::vector<storage::NewMedia> generated_library(LibraryShape shape = {});

// Stores the rows through upsert_media inside one transaction, as a folder scan batches them.
void insert_rows(storage::Connection& c, const std::vector<storage::NewMedia>& rows);

// Folds the write-ahead log back into the file: the database at rest.
void checkpoint(storage::Connection& c);

// Opens (and migrates) the database at `file`, inserts the rows, runs `fill_sql` (the tag and
// probe columns) and checkpoints.
storage::Connection open_filled(const std::filesystem::path& file, const std::vector<storage::NewMedia>& rows,
                                std::string_view fill_sql);

inline constexpr int kMusicArtists = 2100;
inline constexpr int kMusicAlbums = 8300;

// The size of the music library: KV_BENCH_TRACKS tracks when set (e.g. 1000000), else
// kLibraryRows; the albums and artists grow in proportion (83 and 21 per thousand tracks).
struct MusicShape {
    int tracks = kLibraryRows, albums = kMusicAlbums, artists = kMusicArtists;
};
MusicShape music_shape();

// The music library a benchmark runs on: with KV_BENCH_LIBRARY set, that file, generated there
// first when it does not exist yet (so that a library of a million tracks is made once for several
// runs; the runs' writes stay in it); else `fallback`, generated now.
std::filesystem::path music_library_file(const std::filesystem::path& fallback);

// A music library at rest in `file`: music_shape() audio tracks in its albums (one folder each,
// about twelve tracks, below a folder per artist) by its artists, every
// row tagged and probed as a scan leaves it. One album in fifty is a compilation ("Various
// Artists" as album artist, an artist per track); albums were added on different days, their
// tracks together; a third are FLAC (some 24-bit/96 kHz), the rest MP3; two tracks in three
// were played. Stored through upsert_media and tag updates in one transaction, then checkpointed.
storage::Connection open_music_library(const std::filesystem::path& file);

}  // namespace kestova::bench
