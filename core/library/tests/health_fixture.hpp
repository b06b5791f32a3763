// A real library for the health tests: a SQLite file in a private temporary folder, opened and
// migrated by open_database, a Library built on it directly (no indexer runtime), real files on
// disk and rows written through the storage operations.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestova/library/indexer.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/playlist_store.hpp"

namespace kestova::library::testing {

namespace fs = std::filesystem;

// Callers fill this with designated initialisers, which must follow the order of declaration, so
// moving a field breaks them. An optional left empty is not written to the row.
struct RowSpec {
    std::string title;
    storage::MediaKind kind = storage::MediaKind::Audio;
    uint64_t size = 0;
    std::optional<double> duration;
    std::optional<std::string> artist;
    std::optional<std::string> audio_codec, video_codec;
    std::optional<uint32_t> height;
};

// Each object has its own folder and database, so tests do not see each other's rows. The hook
// given to the library holds a pointer to this object, which therefore has to stay where it was
// built.
class HealthLibrary {
public:
    HealthLibrary() {
        std::string tmpl = (fs::temp_directory_path() / "kv-health-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real folder name only after the call. The constructor aborts on failure because
        // GoogleTest's fatal checks cannot return from a constructor.
        if (!mkdtemp(tmpl.data())) std::abort();
        root_ = tmpl;
        auto c = storage::open_database((root_ / "kestova.db").string());
        if (!c) std::abort();
        library_ = std::make_shared<Library>(ToolLocator{root_ / "components", std::nullopt}, root_ / "thumbnails",
                                             std::move(*c), [this] { ++hooks; });
    }
    ~HealthLibrary() {
        // Lets go of the library, and with it the database, before the folder underneath is
        // deleted.
        library_.reset();
        // Selects the overload that reports errors instead of throwing, as a destructor must not
        // throw.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    Library& lib() { return *library_; }
    const fs::path& root() const { return root_; }
    // `relative` must not start with a slash: joining an absolute path would replace the root and
    // lead out of the temporary folder.
    fs::path at(const std::string& relative) const { return root_ / relative; }

    // A file of `size` bytes (sparse), its folders created.
    fs::path write_file(const std::string& relative, uint64_t size) const {
        fs::path p = at(relative);
        fs::create_directories(p.parent_path());
        { std::ofstream(p, std::ios::binary); }
        // The stream above is closed by its own block and has emptied the file, so this sets the
        // exact size without writing any data. Even the 90,000,000 byte clip is quick to make.
        fs::resize_file(p, size);
        return p;
    }

    // A row for `path` as a scan stores it, with the probe facts of `spec` when it has any.
    int64_t add_row(const fs::path& path, const RowSpec& spec) {
        return lib().with_connection([&](storage::Connection& c) {
            storage::NewMedia m;
            m.path = path.string();
            m.title = spec.title;
            m.kind = spec.kind;
            m.size_bytes = spec.size;
            auto row = storage::upsert_media(c, m);
            EXPECT_TRUE(row.has_value());
            // The check above records the failure but does not stop, so -1 stands in for the id.
            // It is spelled as int64_t because both returns of the lambda must have the same type.
            if (!row) return int64_t{-1};
            // Without any of these facts no probe result is saved, and the row stays as a scan
            // alone leaves it, for example with no duration.
            if (spec.duration || spec.audio_codec || spec.video_codec || spec.height) {
                storage::ProbeFields p;
                p.duration_secs = spec.duration;
                p.audio_codec = spec.audio_codec;
                p.video_codec = spec.video_codec;
                p.height = spec.height;
                p.has_video = spec.kind == storage::MediaKind::Video;
                EXPECT_TRUE(storage::save_probe_result(c, row->id, p, std::nullopt).has_value());
            }
            if (spec.artist) {
                // Goes in by plain SQL once the row exists, as its id is needed to find it.
                EXPECT_TRUE(c.execute("UPDATE media SET artist = ?2 WHERE id = ?1", row->id, *spec.artist));
            }
            return row->id;
        });
    }

    // Answers whether the statement succeeded and records no test failure itself, so the caller
    // has to check the result.
    template <class... A>
    bool run(std::string_view sql, const A&... args) {
        return lib().with_connection([&](storage::Connection& c) { return c.execute(sql, args...).has_value(); });
    }

    void set_missing(int64_t id, bool missing) {
        lib().with_connection([&](storage::Connection& c) { EXPECT_TRUE(storage::set_media_missing(c, id, missing)); });
    }
    // A failed read also comes back as nullopt, without a test failure of its own.
    std::optional<storage::MediaRecord> row(int64_t id) {
        auto r = lib().with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, id); });
        if (!r) return std::nullopt;
        return std::move(*r);
    }
    // Answers the first column of the first row, or -1 when the statement cannot be prepared,
    // gives no row or fails to yield an integer. A real count is never negative, so the two cannot
    // be confused.
    int64_t count(const std::string& sql) {
        return lib().with_connection([&](storage::Connection& c) -> int64_t {
            auto st = c.prepare(sql);
            if (!st || !st->step().value_or(false)) return -1;
            return st->integer(0).value_or(-1);
        });
    }
    // Looks in the stored set of removed paths for exactly this text. It answers false as well
    // when the set cannot be loaded.
    bool tombstoned(const std::string& path) {
        return lib().with_connection([&](storage::Connection& c) {
            auto set = storage::load_removed_paths(c);
            return set && set->count(path) > 0;
        });
    }
    // A failure is recorded in the test and answered with -1.
    int64_t playlist(const std::vector<int64_t>& ids) {
        return lib().with_connection([&](storage::Connection& c) {
            auto p = storage::create_playlist(c, "Mix", ids);
            EXPECT_TRUE(p.has_value());
            return p ? p->id : -1;
        });
    }
    // Gives an empty list when reading fails, the same as for a playlist without entries.
    std::vector<int64_t> playlist_ids(int64_t playlist) {
        return lib().with_connection([&](storage::Connection& c) {
            return storage::list_playlist_media_ids(c, playlist).value_or(std::vector<int64_t>{});
        });
    }

    // Counts the calls of the callback given to the library. It is never reset here, so a test
    // that wants the effect of one step compares the values before and after it.
    int hooks = 0;

private:
    fs::path root_;
    std::shared_ptr<Library> library_;
};

}  // namespace kestova::library::testing
