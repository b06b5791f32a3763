/*
 * Builds the databases that benchmarks run on from seeded random draws. One route makes plain rows
 * in memory with generated_library, which open_filled can store and complete with the caller's
 * SQL; the other, open_music_library, draws the albums first, then puts each track into one of
 * them and tags it in the same transaction. Both take titles from one word list. The sequence of
 * draws decides the data, so a draw added or dropped changes the rows after it.
 */
#include "generated_library.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <system_error>

namespace kestova::bench {

namespace fs = std::filesystem;
using namespace kestova::storage;

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's in place, so tmpl holds the real folder
    // afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do; a folder that can't be removed is left behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

const std::vector<std::string>& title_words() {
    static const std::vector<std::string> words = {
        "love",  "night", "heart",  "dream", "fire",    "rain",    "summer", "baby",
        "time",  "light", "dance",  "world", "soul",    "blue",    "river",  "road",
        "home",  "star",  "moon",   "girl",  "forever", "tonight", "remix",  "live",
        "déjà", "café",  "été", "naïve", "Straße", "Noël",  "Beatles", "Sale"};
    return words;
}

std::vector<NewMedia> generated_library(LibraryShape shape) {
    const std::vector<std::string>& words = title_words();
    std::mt19937 rng(42);
    auto word = [&] { return words[rng() % words.size()]; };
    std::vector<NewMedia> out;
    out.reserve(kLibraryRows);
    for (int i = 0; i < kLibraryRows; ++i) {
        NewMedia m;
        std::string artist = "artist" + std::to_string(rng() % 2000);
        std::string album = "album" + std::to_string(rng() % 8000);
        m.title = word() + " " + word() + (rng() % 3 == 0 ? " " + word() : "");
        m.kind = rng() % 5 == 0 ? MediaKind::Video : MediaKind::Audio;
        // The index keeps each path distinct even when artist, album and title repeat.
        m.path = "/music/" + artist + "/" + album + "/" + std::to_string(i) + " " + m.title +
                 (shape.video_extension && m.kind == MediaKind::Video ? ".mkv" : ".mp3");
        m.size_bytes = 1000000 + rng() % 9000000;
        // With source_hosts off the draw is skipped too, so the rows after the first differ from
        // those made with it on. video_extension costs no draw and changes only the paths.
        if (shape.source_hosts && rng() % 10 == 0) m.source_host = "example.org";
        out.push_back(std::move(m));
    }
    return out;
}

void insert_rows(Connection& c, const std::vector<NewMedia>& rows) {
    auto tx = Transaction::begin(c);
    if (!tx) std::abort();
    for (const auto& m : rows) {
        if (!upsert_media(c, m)) std::abort();
    }
    if (!tx->commit()) std::abort();
}

void checkpoint(Connection& c) {
    if (!c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)")) std::abort();
}

Connection open_filled(const fs::path& file, const std::vector<NewMedia>& rows, std::string_view fill_sql) {
    auto opened = open_database(file.string());
    if (!opened) std::abort();
    insert_rows(*opened, rows);
    if (!opened->execute_batch(fill_sql)) std::abort();
    checkpoint(*opened);
    return std::move(*opened);
}

MusicShape music_shape() {
    MusicShape shape;
    // Text that is not a number gives 0 from atoi and leaves the default sizes.
    if (const char* n = std::getenv("KV_BENCH_TRACKS"); n && std::atoi(n) > 0) {
        shape.tracks = std::atoi(n);
        // A million tracks give 83000 albums and 21000 artists. Ten tracks would give 0 of both,
        // so each is raised to 1: the counts are used as divisors when albums and artists are
        // drawn. The product is taken in 64 bits because 83 times the tracks leaves int's range at
        // about 26 million.
        shape.albums = std::max(1, static_cast<int>(int64_t{shape.tracks} * 83 / 1000));
        shape.artists = std::max(1, static_cast<int>(int64_t{shape.tracks} * 21 / 1000));
    }
    return shape;
}

fs::path music_library_file(const fs::path& fallback) {
    const char* kept = std::getenv("KV_BENCH_LIBRARY");
    const fs::path file = kept && *kept ? fs::path(kept) : fallback;
    // A kept file that exists is used as it is, whatever KV_BENCH_TRACKS says now; the fallback is
    // filled on each call.
    if (!kept || !*kept || !fs::exists(file)) open_music_library(file).close();
    return file;
}

Connection open_music_library(const fs::path& file) {
    const MusicShape shape = music_shape();
    auto opened = open_database(file.string());
    if (!opened) std::abort();
    Connection& c = *opened;
    const std::vector<std::string>& words = title_words();
    std::mt19937 rng(7);
    auto word = [&] { return words[rng() % words.size()]; };

    struct Album {
        std::string name, artist, folder;
        bool compilation;
        int year;
        int64_t added_at;
        bool flac, high_resolution;
        int tracks = 0;
    };
    std::vector<Album> albums;
    albums.reserve(shape.albums);
    const int64_t day = 86400000;
    for (int a = 0; a < shape.albums; ++a) {
        Album al;
        // Albums 7, 57, 107 and so on, so a library of fewer than eight albums has no compilation.
        al.compilation = a % 50 == 7;
        al.artist = al.compilation ? "Various Artists" : "Artist " + std::to_string(rng() % shape.artists);
        al.name = word() + " " + word() + " " + std::to_string(a);
        al.folder = "/music/" + al.artist + "/" + al.name;
        al.year = 1960 + static_cast<int>(rng() % 65);
        // Whole days apart, plus the album's index in milliseconds, so albums of the same day
        // still differ. Album 12 on day 3 gets 1600259200012, and its first track, for which
        // update adds the track number, 1600259200013.
        al.added_at = 1600000000000 + static_cast<int64_t>(rng() % 2000) * day + a;
        al.flac = rng() % 3 == 0;
        al.high_resolution = al.flac && rng() % 4 == 0;
        albums.push_back(std::move(al));
    }

    auto tx = Transaction::begin(c);
    if (!tx) std::abort();
    // Fills in the tag and probe columns of a row just stored, and must hit exactly one. The album
    // artist stays null except on compilations, durations run from 120 to 419.99 seconds, and the
    // cover path hashes the album folder, so an album's tracks share one cover.
    auto update = [&](int64_t id, const Album& al, const std::string& artist, int track) {
        auto r = c.execute(
            "UPDATE media SET artist = ?2, album = ?3, album_artist = ?4, year = ?5, track_no = ?6, "
            "duration_secs = ?7, added_at = ?8, play_count = ?9, audio_codec = ?10, container = ?11, "
            "bit_depth = ?12, sample_rate = ?13, bit_rate = ?14, thumbnail = ?15, probed = 1, tags_read = 1 "
            "WHERE id = ?1",
            id, artist, al.name,
            al.compilation ? std::optional<std::string>(al.artist) : std::optional<std::string>(), al.year, track,
            120.0 + static_cast<double>(rng() % 30000) / 100.0, al.added_at + track,
            rng() % 3 == 0 ? 0 : static_cast<int64_t>(1 + rng() % 40), al.flac ? "flac" : "mp3",
            al.flac ? "flac" : "mp3", al.flac ? std::optional<int64_t>(al.high_resolution ? 24 : 16) : std::nullopt,
            std::optional<int64_t>(al.high_resolution ? 96000 : 44100), al.flac ? 900000 : 320000,
            "/covers/" + std::to_string(std::hash<std::string>{}(al.folder)) + ".jpg");
        if (!r || *r != 1) std::abort();
    };
    for (int i = 0; i < shape.tracks; ++i) {
        // A reference, because the count kept in the album numbers its tracks 1, 2, 3 without gaps
        // although the albums come up in random order.
        Album& al = albums[rng() % albums.size()];
        const int track = ++al.tracks;
        NewMedia m;
        m.kind = MediaKind::Audio;
        m.title = word() + " " + word() + (rng() % 3 == 0 ? " " + word() : "");
        m.path = al.folder + "/" + std::to_string(track) + " " + m.title + (al.flac ? ".flac" : ".mp3");
        m.size_bytes = al.flac ? 20000000 + rng() % 30000000 : 3000000 + rng() % 9000000;
        auto row = upsert_media(c, m);
        if (!row) std::abort();
        const std::string artist = al.compilation ? "Artist " + std::to_string(rng() % shape.artists) : al.artist;
        update(row->id, al, artist, track);
    }
    if (!tx->commit()) std::abort();
    // After the commit, since SQLite refuses a checkpoint while this connection's write
    // transaction is open.
    checkpoint(c);
    return std::move(*opened);
}

}  // namespace kestova::bench
