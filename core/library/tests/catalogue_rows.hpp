// A real library database in a private temporary folder, with rows written the way scans,
// tags and probes leave them, and files laid out beside them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

namespace kestova::library::testing {

namespace fs = std::filesystem;

// One media row: where it is, what it is and the tags and probe facts it has.
struct Row {
    std::string path;
    std::string title;
    storage::MediaKind kind = storage::MediaKind::Audio;
    std::optional<double> duration;
    std::optional<std::string> album, artist, album_artist, genre, thumbnail, video_codec;
    std::optional<uint32_t> track, disc, width, height;
    std::optional<int32_t> year;
    int64_t added = 1000;
    bool missing = false;
};

class TempLibrary {
public:
    TempLibrary() {
        std::string tmpl = (fs::temp_directory_path() / "kv-catalogue-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        db_ = (dir_ / "kestova.db").string();
        auto opened = storage::open_database(db_);
        if (!opened) ADD_FAILURE() << opened.error().message();
        else c_ = std::move(*opened);
    }
    ~TempLibrary() {
        c_.close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    storage::Connection& c() { return c_; }
    const std::string& db() const { return db_; }
    const fs::path& dir() const { return dir_; }

    // A path below the folder (not created).
    std::string at(const std::string& relative) const { return (dir_ / relative).string(); }

    // Creates the file (and its folders) with the given bytes; answers its path.
    std::string file(const std::string& relative, const std::string& bytes = "x") const {
        const fs::path p = dir_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    int64_t add(const Row& r) {
        storage::NewMedia m;
        m.path = r.path;
        m.title = r.title;
        m.kind = r.kind;
        auto stored = storage::upsert_media(c_, m);
        if (!stored) {
            ADD_FAILURE() << stored.error().message();
            return 0;
        }
        auto updated = c_.execute(
            "UPDATE media SET duration_secs = ?2, album = ?3, artist = ?4, album_artist = ?5, genre = ?6, "
            "thumbnail = ?7, video_codec = ?8, track_no = ?9, disc_no = ?10, width = ?11, height = ?12, "
            "year = ?13, added_at = ?14, missing = ?15 WHERE id = ?1",
            stored->id, r.duration, r.album, r.artist, r.album_artist, r.genre, r.thumbnail, r.video_codec, r.track,
            r.disc, r.width, r.height, r.year, r.added, r.missing);
        if (!updated) ADD_FAILURE() << updated.error().message();
        return stored->id;
    }

private:
    fs::path dir_;
    std::string db_;
    storage::Connection c_;
};

}  // namespace kestova::library::testing
