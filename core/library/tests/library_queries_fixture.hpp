// A real library for the query, playlist and M3U tests: a migrated SQLite file in a private
// temporary folder, rows inserted through the storage operations.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

namespace kestova::library::testing {

// Owns a private folder for the length of a test. Copying is deleted because two owners would both
// remove the same folder.
class TempFolder {
public:
    // mkdtemp creates the folder and writes its final name over the X characters in place, so it
    // needs a mutable string, and the path is taken from that string afterwards.
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kv-library-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    // Truncation replaces the content of an existing file, so a second write leaves no old bytes
    // behind.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The members depend on their order: the folder must exist before the database path is built, and
// the path before the connection opens. Destruction runs the other way, so the connection closes
// before its folder is removed.
struct Library {
    TempFolder dir;
    std::string db = dir / "kestova.db";
    storage::Connection c = open();

    // Tests also call this for further connections to the same file, to play another writer or a
    // reader that keeps nothing yet.
    storage::Connection open() {
        auto opened = storage::open_database(db);
        if (!opened) {
            ADD_FAILURE() << opened.error().message();
            std::abort();
        }
        return std::move(*opened);
    }

    // Inserts a row; `extra` ("column = value, …") is applied afterwards when not empty.
    int64_t add(const std::string& path, const std::string& title, const std::string& extra = "",
                storage::MediaKind kind = storage::MediaKind::Audio) {
        auto m = storage::upsert_media(c, {path, title, kind});
        EXPECT_TRUE(m) << m.error().message();
        if (!m) return 0;
        if (!extra.empty()) {
            // The extra text is pasted into the statement as SQL, so string values in it need
            // their own quotes; the id is bound.
            auto r = c.execute("UPDATE media SET " + extra + " WHERE id = ?1", m->id);
            EXPECT_TRUE(r) << r.error().message();
        }
        return m->id;
    }
};

}  // namespace kestova::library::testing
