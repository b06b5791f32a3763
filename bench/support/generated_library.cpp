#include "generated_library.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <random>
#include <system_error>

namespace kestova::bench {

namespace fs = std::filesystem;
using namespace kestova::storage;

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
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
        m.path = "/music/" + artist + "/" + album + "/" + std::to_string(i) + " " + m.title +
                 (shape.video_extension && m.kind == MediaKind::Video ? ".mkv" : ".mp3");
        m.size_bytes = 1000000 + rng() % 9000000;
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

}  // namespace kestova::bench
