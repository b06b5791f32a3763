// Media rows, playlists, tasks, browser history, settings and playback state on real files.
#include <map>
#include <set>
#include <span>
#include <utility>

#include <gtest/gtest.h>

#include "kestova/storage/browser_history_store.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/playlist_store.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/storage/task_store.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

// Each test opens its own database file, so ids start afresh and counts see only the test's own
// rows. The unnamed namespace keeps this type apart from the Db of other test sources.
struct Db {
    testing::TempFolder dir;
    Connection c = *open_database((dir / "kestova.db").string());

    // Reads the first column of the first row only, so the query must yield at least one row with
    // an integer there. Some tests use it to fetch an id or a maximum instead of a count.
    int64_t count(const std::string& sql) {
        auto st = c.prepare(sql);
        EXPECT_TRUE(st) << st.error().message();
        EXPECT_TRUE(*st->step());
        return *st->integer(0);
    }
    // One text per row of `sql`'s single text column.
    std::vector<std::string> texts(const std::string& sql) {
        auto st = c.prepare(sql);
        EXPECT_TRUE(st) << st.error().message();
        std::vector<std::string> out;
        while (*st->step()) out.push_back(*st->text(0));
        return out;
    }
    // This is an upsert, so adding a path twice returns the existing row and does not make a
    // second one. The default title "t" matters to the delete test, which searches the full-text
    // index for it.
    MediaRecord add(const std::string& path, const std::string& title = "t", MediaKind kind = MediaKind::Audio) {
        auto m = upsert_media(c, {path, title, kind});
        EXPECT_TRUE(m) << m.error().message();
        return *m;
    }
};

// ------------------------------------------------------------------------------------------------
// Media rows

TEST(MediaStore, UpsertClearsTheTombstoneAndRefreshesOnlyFileFacts) {
    Db db;
    // A row in media_removed is the tombstone of a path. Storing that path again has to take it
    // away.
    ASSERT_TRUE(db.c.execute_batch("INSERT INTO media_removed (path, removed_at) VALUES ('/m/a.mp3', 1)"));
    auto first = upsert_media(db.c, {"/m/a.mp3", "First", MediaKind::Audio, "host", "https://h/a", "t1", 10});
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(db.count("SELECT count(*) FROM media_removed"), 0);
    ASSERT_TRUE(set_media_missing(db.c, first->id, true));
    // Every field but the path differs from the first call, so each check below tells whether the
    // stored or the new value won. Title, kind and added_at stay as stored, while size, task and
    // the missing flag follow the new call.
    auto second = upsert_media(db.c, {"/m/a.mp3", "Second", MediaKind::Video, std::nullopt, std::nullopt, "t2", 20});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(second->title, "First");
    EXPECT_EQ(second->kind, MediaKind::Audio);
    EXPECT_EQ(second->added_at, first->added_at);
    EXPECT_EQ(second->size_bytes, 20u);
    EXPECT_FALSE(second->missing);
    // The second call passed no URL, and an absent value must not erase a stored one.
    EXPECT_EQ(second->source_url, "https://h/a");
    EXPECT_EQ(second->task_id, "t2");
    // Not strictly greater, because both calls may fall within the same clock tick.
    EXPECT_GE(second->modified_at, first->modified_at);
}

TEST(MediaStore, AFailedInsertKeepsTheTombstone) {
    Db db;
    // A temporary trigger belongs to this connection and leaves the database file's schema alone.
    // It makes the insert fail, so a tombstone deleted in the same upsert has to come back with
    // the rollback.
    ASSERT_TRUE(db.c.execute_batch("INSERT INTO media_removed (path, removed_at) VALUES ('/m/a.mp3', 1);"
                                   "CREATE TEMP TRIGGER refuse BEFORE INSERT ON media BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    auto m = upsert_media(db.c, {"/m/a.mp3", "A", MediaKind::Audio});
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind(), StorageError::Kind::Sqlite);
    EXPECT_EQ(db.count("SELECT count(*) FROM media_removed"), 1);
    // A transaction left open here would make the next BEGIN on this connection fail.
    EXPECT_FALSE(db.c.in_transaction());
}

// Both batch forms store what upsert_media stores row by row: new rows, a known row refreshed, a
// tombstone cleared, the full-text index; 300 rows cross every statement size. The bulk form
// writes the full-text rows by itself and ends with the insert trigger in place.
using BatchUpsert = StorageStatus (*)(Connection&, std::span<const NewMedia>);
// The two forms share one signature, so the same test body runs over both, and the name tells in a
// failure which one it was.
const std::pair<const char*, BatchUpsert> kBatchUpserts[] = {{"batch", upsert_media_batch}, {"bulk", upsert_media_bulk}};

// One database filled row by row serves as the reference, and each batch form fills a fresh
// database from the same seed. The two are then compared as text, so a difference in any compared
// column shows up as a differing row.
TEST(MediaStore, BatchUpsertStoresWhatSingleUpsertsStore) {
    // The known row starts as missing so that a refresh is visible. Of the two tombstones, one
    // names a path in the batch and must go, the other names a path that is not in it and must
    // stay.
    const char* seed =
        "INSERT INTO media (path, title, kind, source_url, missing, size_bytes, added_at, modified_at) "
        "VALUES ('/m/known.mp3', 'Known', 'audio', 'https://h/k', 1, 5, 1, 1);"
        "INSERT INTO media_removed (path, removed_at) VALUES ('/m/removed 7.mp3', 1), ('/m/other.mp3', 1);";
    std::vector<NewMedia> rows;
    // Every fifth row is a video and every tenth has a host, which mixes values and NULLs within
    // one statement.
    for (int i = 0; i < 300; ++i) {
        NewMedia m{"/m/removed " + std::to_string(i) + ".mp3", "night dance " + std::to_string(i),
                   i % 5 ? MediaKind::Audio : MediaKind::Video};
        if (i % 10 == 0) m.source_host = "example.org";
        m.size_bytes = static_cast<uint64_t>(i);
        rows.push_back(std::move(m));
    }
    // The known row goes in among new ones, so a refresh happens in mid-batch. It brings the total
    // to 301 rows.
    rows.insert(rows.begin() + 100, NewMedia{"/m/known.mp3", "Other", MediaKind::Video, "known.example", std::nullopt, "t9", 77});

    Db single;
    ASSERT_TRUE(single.c.execute_batch(seed));
    for (const auto& m : rows) ASSERT_TRUE(upsert_media(single.c, m));
    // quote() turns NULL into the word NULL; without it a single NULL would make the whole
    // concatenated row NULL. The ids are compared too, so a batch must hand them out in input
    // order. The added and modified times are left out, as they depend on the clock.
    const std::string columns =
        "SELECT quote(id) || ' ' || quote(path) || ' ' || quote(title) || ' ' || kind || ' ' || quote(source_host) || ' ' || "
        "quote(source_url) || ' ' || quote(task_id) || ' ' || size_bytes || ' ' || missing || probed || tags_read "
        "FROM media ORDER BY id";
    // Comparing the SQL of the triggers, and not just their number, shows that any trigger taken
    // away during the load is back with the same definition.
    const char* trigger = "SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name";
    for (const auto& [name, upsert] : kBatchUpserts) {
        SCOPED_TRACE(name);
        Db batch;
        ASSERT_TRUE(batch.c.execute_batch(seed));
        auto stored = upsert(batch.c, rows);
        ASSERT_TRUE(stored) << stored.error().message();

        EXPECT_EQ(batch.texts(columns), single.texts(columns));
        EXPECT_EQ(batch.texts(columns).size(), 301u);
        for (const char* sql : {"SELECT path FROM media_removed ORDER BY path",
                                "SELECT group_concat(rowid) FROM media_fts WHERE media_fts MATCH 'dance'",
                                "SELECT group_concat(rowid) FROM media_fts WHERE media_fts MATCH 'example'",
                                "SELECT group_concat(rowid) FROM media_fts WHERE media_fts MATCH 'known'", trigger})
            EXPECT_EQ(batch.texts(sql), single.texts(sql)) << sql;
        // Checked against a fixed value as well, since two databases that are wrong in the same
        // way would pass the comparison above.
        EXPECT_EQ(batch.texts("SELECT path FROM media_removed"), std::vector<std::string>{"/m/other.mp3"});
        // This special insert adds no row: it runs the full-text index's own consistency check and
        // fails if the index is damaged.
        EXPECT_TRUE(batch.c.execute_batch("INSERT INTO media_fts (media_fts) VALUES ('integrity-check')"));
        // A row added afterwards still reaches the full-text index by the trigger.
        batch.add("/m/later.mp3", "Lateness");
        EXPECT_EQ(batch.count("SELECT count(*) FROM media_fts WHERE media_fts MATCH 'lateness'"), 1);
    }
}

TEST(MediaStore, AFailedBatchStoresNothingAndKeepsTombstones) {
    for (const auto& [name, upsert] : kBatchUpserts) {
        SCOPED_TRACE(name);
        Db db;
        // Taken before the temporary trigger is made. That one is listed in sqlite_temp_master and
        // not here, so the lists before and after can be compared directly.
        const auto triggers = db.texts("SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
        // The refused row is number 290 of 300, and the tombstone belongs to the very first. A
        // batch that committed piece by piece would leave early rows stored and the tombstone
        // gone.
        ASSERT_TRUE(db.c.execute_batch("INSERT INTO media_removed (path, removed_at) VALUES ('/m/0.mp3', 1);"
                                       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON media WHEN new.path = '/m/290.mp3' "
                                       "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        std::vector<NewMedia> rows;
        for (int i = 0; i < 300; ++i) rows.push_back({"/m/" + std::to_string(i) + ".mp3", "t", MediaKind::Audio});
        auto stored = upsert(db.c, rows);
        ASSERT_FALSE(stored);
        EXPECT_EQ(db.count("SELECT count(*) FROM media"), 0);
        EXPECT_EQ(db.count("SELECT count(*) FROM media_removed"), 1);
        EXPECT_FALSE(db.c.in_transaction());
        // A failed load must put back the triggers too, or rows stored later would silently miss
        // the full-text index.
        EXPECT_EQ(db.texts("SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"), triggers);
    }
}

TEST(MediaStore, MissingFlagsOfManyRowsAndChangedFiles) {
    Db db;
    std::vector<int64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(db.add("/m/" + std::to_string(i) + ".mp3").id);
    // All rows start with their tags read, so the single row reset further down stands out.
    ASSERT_TRUE(db.c.execute_batch("UPDATE media SET tags_read = 1"));
    // The unknown id 999 is passed over without an error, unlike in set_media_missing, which
    // answers NotFound for it.
    ASSERT_TRUE(set_media_missing_batch(db.c, std::vector<int64_t>{ids[1], ids[3], 999}, true));
    // One digit per row in id order: the second and fourth rows are flagged, hence 01010. The
    // inner query does the ordering, because group_concat takes rows as they come.
    EXPECT_EQ(db.texts("SELECT group_concat(missing, '') FROM (SELECT missing FROM media ORDER BY id)"),
              std::vector<std::string>{"01010"});
    ASSERT_TRUE(set_media_missing_batch(db.c, std::vector<int64_t>{ids[3]}, false));
    // An empty list means no rows, not all rows. Only ids[1] is still flagged, so the count stays
    // 1, where a missing filter would give 5.
    ASSERT_TRUE(set_media_missing_batch(db.c, {}, true));
    EXPECT_EQ(db.count("SELECT count(*) FROM media WHERE missing = 1"), 1);

    // Besides storing the new size and time, this clears tags_read.
    ASSERT_TRUE(mark_media_changed(db.c, ids[2], 1234, 99));
    auto row = get_media_by_id(db.c, ids[2]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size_bytes, 1234u);
    EXPECT_EQ(row->modified_at, 99);
    EXPECT_EQ(db.count("SELECT id FROM media WHERE tags_read = 0"), ids[2]);
    auto absent = mark_media_changed(db.c, 999, 1, 1);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind(), StorageError::Kind::NotFound);
}

TEST(MediaStore, PresenceUnderAPrefixOfIdsAndOfPresentRows) {
    Db db;
    std::map<std::string, int64_t> id;
    // The names are near misses for the prefix "/m/". "/m0.mp3" and "/m.mp3" sort just after and
    // just before it, since '0' follows '/' and '.' precedes it. "/m" is the prefix without its
    // slash, and "/n/m/x.mp3" has it in the middle.
    for (const char* p : {"/m/a.mp3", "/m/b/c.mp3", "/m0.mp3", "/m", "/n/m/x.mp3", "/m.mp3"}) id[p] = db.add(p).id;
    // A missing file must still be listed under its prefix, but must be left out when only present
    // rows are visited.
    ASSERT_TRUE(set_media_missing(db.c, id["/m/b/c.mp3"], true));
    // Collecting into a set leaves the order of the rows open. A failed result is reported and
    // then read as empty, so the comparison still runs.
    auto paths = [](const StorageResult<std::vector<MediaPresence>>& rows) {
        EXPECT_TRUE(rows.has_value());
        std::set<std::string> out;
        for (const auto& r : rows.value_or(std::vector<MediaPresence>{})) out.insert(r.path);
        return out;
    };
    EXPECT_EQ(paths(list_media_presence_under(db.c, "/m/")), (std::set<std::string>{"/m/a.mp3", "/m/b/c.mp3"}));
    EXPECT_EQ(paths(list_media_presence_under(db.c, "/zz/")), std::set<std::string>{});
    // An id without a row, here 999, is left out of the answer and is not an error.
    EXPECT_EQ(paths(list_media_presence_of(db.c, std::vector<int64_t>{id["/m0.mp3"], id["/m"], 999})),
              (std::set<std::string>{"/m0.mp3", "/m"}));
    std::set<std::string> present;
    // The path comes as a string_view, which owns nothing, so it is copied before it is kept.
    ASSERT_TRUE(visit_present_media(db.c, [&](int64_t, std::string_view p) { present.insert(std::string(p)); }));
    EXPECT_EQ(present.size(), 5u);
    EXPECT_FALSE(present.contains("/m/b/c.mp3"));
}

TEST(MediaStore, PathLookups) {
    Db db;
    // Three paths differ only in case and the fourth is unique, which sets up each step of the
    // lookup: the exact name first, then a match without case if there is just one.
    auto lower = db.add("/m/song.mp3");
    auto upper = db.add("/m/SONG.mp3");
    auto solo = db.add("/m/Solo.mp3");
    auto upper_present = db.add("/m/Song.mp3");
    ASSERT_TRUE(set_media_missing(db.c, upper.id, true));
    ASSERT_TRUE(set_media_missing(db.c, solo.id, true));
    const struct {
        const char* path;
        std::optional<int64_t> id;
    } lookups[] = {
        {"/m/SONG.mp3", upper.id},  // the exact name, though missing and not the lowest id
        {"/m/song.mp3", lower.id},
        {"/M/solo.MP3", solo.id},   // the only one without case
        {"/M/song.MP3", std::nullopt},  // several without case: none is a guess
        {"/m/other.mp3", std::nullopt},
    };
    // The outer star takes the optional out of the result. A path that is not found is therefore
    // an empty optional and not an error.
    for (const auto& k : lookups) EXPECT_EQ(*find_media_id_by_path(db.c, k.path), k.id) << k.path;
    EXPECT_EQ((*get_media_by_path(db.c, "/m/Song.mp3"))->id, upper_present.id);
    EXPECT_FALSE(*get_media_by_path(db.c, "/m/SOng.mp3"));  // exact
    auto absent = get_media_by_id(db.c, 999);
    ASSERT_FALSE(absent);
    // The not-found text uses the word "task" for media rows as well.
    EXPECT_EQ(absent.error().message(), "task 999 not found");
}

TEST(MediaStore, ProbeResultsRespectAChosenCover) {
    Db db;
    auto chosen = db.add("/m/a.flac");
    auto plain = db.add("/m/b.mkv");
    // cover_custom marks the thumbnail as chosen, and a probe must then leave it alone while still
    // storing its other findings.
    ASSERT_TRUE(db.c.execute("UPDATE media SET thumbnail = '/covers/mine.jpg', cover_custom = 1 WHERE id = ?1", chosen.id));
    ProbeFields probe;
    probe.duration_secs = 12.5;
    probe.sample_rate = 96000;
    probe.bit_depth = 24;
    ASSERT_TRUE(save_probe_result(db.c, chosen.id, probe, std::string("/thumbs/new.jpg")));
    // The same probe is used again with only has_video changed, so the flag alone explains why the
    // second row turns from audio to video.
    probe.has_video = true;
    ASSERT_TRUE(save_probe_result(db.c, plain.id, probe, std::string("/thumbs/b.jpg")));
    ASSERT_TRUE(save_probe_result(db.c, plain.id, probe, std::nullopt));  // absent keeps it
    auto a = *get_media_by_id(db.c, chosen.id);
    auto b = *get_media_by_id(db.c, plain.id);
    EXPECT_EQ(a.thumbnail, "/covers/mine.jpg");
    EXPECT_TRUE(a.probed);
    EXPECT_EQ(a.kind, MediaKind::Audio);
    EXPECT_EQ(a.sample_rate, 96000u);
    EXPECT_EQ(b.thumbnail, "/thumbs/b.jpg");
    EXPECT_EQ(b.kind, MediaKind::Video);
    // All three calls run while the list is being built. Each must report the unknown id, where an
    // UPDATE that matches no row would otherwise pass as success.
    for (auto r : {save_probe_result(db.c, 999, probe, std::nullopt), mark_media_probed(db.c, 999),
                   set_media_missing(db.c, 999, true)}) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), StorageError::Kind::NotFound);
    }
}

TEST(MediaStore, DeleteRemovesTheResumePositionEvenOfAnAbsentRow) {
    Db db;
    auto m = db.add("/m/a.mp3");
    // 777 has a resume position but no media row, which stands for a leftover of a row that is
    // already gone.
    ASSERT_TRUE(apply_playback_batch(db.c, {{position_key(m.id), "12"}, {"kv:position:777", "3"}}));
    ASSERT_TRUE(delete_media(db.c, m.id));
    // The call answers NotFound and still removes the position, so the error must not roll that
    // deletion back.
    auto absent = delete_media(db.c, 777);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message(), "task 777 not found");
    EXPECT_EQ(db.count("SELECT count(*) FROM playback_state"), 0);
    // "t" is the title given by add(), so a hit here would mean that the index outlived its row.
    EXPECT_EQ(db.count("SELECT count(*) FROM media_fts WHERE media_fts MATCH 't'"), 0);
}

TEST(MediaStore, MergingPassesEntriesAndTheFavouriteToTheKeptRow) {
    Db db;
    auto drop = db.add("/m/a.mp3");
    auto keep = db.add("/m/b.mp3");
    auto other = db.add("/m/c.mp3");
    auto list = create_playlist(db.c, "L", {drop.id, keep.id});
    ASSERT_TRUE(list);
    // The first id is the dropped row, the second the kept one. The list held both, and the
    // dropped entry now points to the kept row, so that id appears twice: entries are redirected,
    // not removed as duplicates.
    ASSERT_TRUE(merge_duplicate_media(db.c, drop.id, keep.id));
    EXPECT_EQ(*list_playlist_media_ids(db.c, list->id), (std::vector<int64_t>{keep.id, keep.id}));
    EXPECT_FALSE(get_media_by_id(db.c, keep.id)->favorite);
    ASSERT_TRUE(db.c.execute("UPDATE media SET favorite = 1 WHERE id = ?1", other.id));
    // Only the source is a favourite here, so the mark on the kept row must come from the merge.
    ASSERT_TRUE(merge_duplicate_media(db.c, other.id, keep.id));
    EXPECT_TRUE(get_media_by_id(db.c, keep.id)->favorite);
    // Merging back shows that the row dropped earlier still exists, since it can receive the mark.
    // The source keeps its own mark as well.
    ASSERT_TRUE(merge_duplicate_media(db.c, keep.id, drop.id));  // never the other way round for a non-favourite
    EXPECT_TRUE(get_media_by_id(db.c, drop.id)->favorite);
    EXPECT_TRUE(get_media_by_id(db.c, keep.id)->favorite);
}

TEST(MediaStore, TagTextsAreClamped) {
    TagFields t;
    t.title = std::string(600, 'x');
    t.genre = "   ";
    t.artist = "  \u00c9t\u00e9 ";
    t.lyrics = std::string(20001, 'l');
    // The text has 2501 characters in 2502 bytes. The limit is 2000 characters, which leaves the
    // accented letter and 1999 plain ones, or 2001 bytes.
    t.comment = "\xc3\xa9" + std::string(2500, 'c');  // counts characters, not bytes
    // A number out of range becomes absent and is not moved to the nearest bound: year 0 and disc
    // 1000 vanish, while track 9999 is kept.
    t.year = 0;
    t.disc_number = 1000;
    t.track_number = 9999;
    auto c = clamp_tag_fields(t);
    EXPECT_EQ(c.title, std::string(500, 'x'));
    // Text of nothing but spaces counts as no value at all.
    EXPECT_FALSE(c.genre);
    EXPECT_EQ(c.artist, "\u00c9t\u00e9");
    EXPECT_EQ(c.lyrics->size(), 20000u);
    EXPECT_EQ(c.comment, "\xc3\xa9" + std::string(1999, 'c'));
    EXPECT_FALSE(c.year);
    EXPECT_FALSE(c.disc_number);
    EXPECT_EQ(c.track_number, 9999u);
    // The highest accepted values, 9999 for the year and 999 for the disc, must come through
    // unchanged.
    t.year = 9999;
    t.disc_number = 999;
    EXPECT_EQ(clamp_tag_fields(t).year, 9999);
    EXPECT_EQ(clamp_tag_fields(t).disc_number, 999u);
}

// ------------------------------------------------------------------------------------------------
// Playlists

TEST(Playlists, NamesAreCleaned) {
    // Both a name of white space only and an empty one are refused, so the check looks at the
    // cleaned text.
    for (const char* blank : {"\t\n  ", ""}) {
        auto r = check_playlist_name(blank);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "refused: a playlist needs a name");
    }
    // The control character is deleted and not replaced by a space, which joins the two words. The
    // hex escape ends at the 't', as that is not a hex digit.
    EXPECT_EQ(*check_playlist_name(" Road\x07trip "), "Roadtrip");
    EXPECT_EQ(*check_playlist_name(std::string(130, 'n')), std::string(120, 'n'));
}

TEST(Playlists, ReplacingKeepsDensePositionsAndDropsUnknownMedia) {
    Db db;
    auto a = db.add("/m/a.mp3");
    // The unknown id 999 is dropped, but the repeated one is kept, since a playlist may hold a
    // track twice. The two entries get positions 0 and 1 without a gap.
    auto list = create_playlist(db.c, "Mix", {a.id, 999, a.id});
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->item_count, 2u);
    EXPECT_EQ(db.count("SELECT max(position) FROM playlist_items"), 1);

    // The cut to 5000 ids comes before unknown ones are dropped: 5000 less one leaves 4999 entries
    // at positions 0 to 4998. The other order would have stored a full 5000.
    std::vector<int64_t> many(6000, a.id);
    many[10] = 424242;  // no such row: the first 5000 ids hold 4999 real ones
    ASSERT_TRUE(replace_playlist_items(db.c, list->id, many));
    EXPECT_EQ(db.count("SELECT count(*) FROM playlist_items"), 4999);
    EXPECT_EQ(db.count("SELECT max(position) FROM playlist_items"), 4998);

    auto absent = replace_playlist_items(db.c, 31337, {a.id});
    ASSERT_FALSE(absent);  // the foreign key refuses the entry first
    EXPECT_EQ(absent.error().kind(), StorageError::Kind::Sqlite);
    EXPECT_EQ(db.count("SELECT count(*) FROM playlist_items"), 4999);
    // With no entries there is nothing for the foreign key to refuse, so the function has to
    // notice by itself that the playlist does not exist.
    auto empty = replace_playlist_items(db.c, 31337, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message(), "task 31337 not found");
}

TEST(Playlists, SummariesAndReads) {
    Db db;
    std::vector<int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        auto m = db.add("/m/" + std::to_string(i) + ".mp3");
        // Five rows last 10 seconds and the first lasts 0, so the total of the full list is 50.
        ASSERT_TRUE(db.c.execute("UPDATE media SET thumbnail = ?2, duration_secs = ?3 WHERE id = ?1", m.id,
                                 "/t/" + std::to_string(i), i == 0 ? 0.0 : 10.0));
        ids.push_back(m.id);
    }
    auto empty = create_playlist(db.c, "Empty", {});
    // The ids go in backwards, so an answer sorted by media id and not by position would be
    // caught.
    auto full = create_playlist(db.c, "Full", {ids[5], ids[4], ids[3], ids[2], ids[1], ids[0]});
    ASSERT_TRUE(empty && full);
    auto all = *list_playlists(db.c);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, full->id);  // most recently changed first
    // Only the first four covers are returned, in playlist order.
    EXPECT_EQ(all[0].covers, (std::vector<std::string>{"/t/5", "/t/4", "/t/3", "/t/2"}));
    EXPECT_DOUBLE_EQ(all[0].total_duration, 50.0);
    EXPECT_EQ(all[1].item_count, 0u);
    // In SQL a sum over no rows is NULL, yet the summary has to read 0.
    EXPECT_DOUBLE_EQ(all[1].total_duration, 0.0);
    EXPECT_TRUE(all[1].covers.empty());

    auto [name, rows] = *list_playlist_media(db.c, full->id);
    EXPECT_EQ(name, "Full");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front().id, ids[5]);
    // Once the playlist is gone, the plain id list is just empty, while the two calls that need
    // the playlist's own row answer NotFound.
    ASSERT_TRUE(db.c.execute("DELETE FROM playlists WHERE id = ?1", full->id));
    EXPECT_TRUE(list_playlist_media_ids(db.c, full->id)->empty());
    EXPECT_EQ(list_playlist_media(db.c, full->id).error().kind(), StorageError::Kind::NotFound);
    EXPECT_EQ(get_playlist_info(db.c, full->id).error().kind(), StorageError::Kind::NotFound);
}

TEST(Playlists, AThousandIsTheLimit) {
    Db db;
    // 999 rows are written directly, so the next two calls fall on each side of the limit: the
    // thousandth is accepted and the one after it refused.
    ASSERT_TRUE(db.c.execute_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                   "INSERT INTO playlists (name, created_at, updated_at) SELECT 'p', 1, 1 FROM n"));
    ASSERT_TRUE(create_playlist(db.c, "the thousandth", {}));
    auto refused = create_playlist(db.c, "one more", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "refused: too many playlists");
    EXPECT_EQ(db.count("SELECT count(*) FROM playlists"), 1000);
}

// ------------------------------------------------------------------------------------------------
// Tasks

void insert_task(Db& db, const std::string& id, const std::string& state, int64_t position) {
    // A failed ASSERT here leaves only this helper and not the calling test. The state is written
    // as given, which lets a test store one that the reader refuses. The total of 10000000 is the
    // starting value for the progress test.
    ASSERT_TRUE(db.c.execute("INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, "
                             "dest_dir, file_name, created_at, updated_at, total_bytes) VALUES "
                             "(?1, 'https://h/x', 'h', 'T', 'audio', 'http', 'mp3', ?2, ?3, '/d', 'x.mp3', 1, 1, 10000000)",
                             id, state, position));
}

TEST(Tasks, UpdatesAndNotFound) {
    Db db;
    insert_task(db, "a", "downloading", 0);
    // An absent total keeps the stored one, but a total of 0 is a real value and replaces it.
    ASSERT_TRUE(update_task_progress(db.c, "a", 5, std::nullopt));
    EXPECT_EQ(get_task(db.c, "a")->total_bytes, 10000000u);
    ASSERT_TRUE(update_task_progress(db.c, "a", 6, uint64_t{0}));
    EXPECT_EQ(get_task(db.c, "a")->total_bytes, 0u);
    EXPECT_EQ(get_task(db.c, "a")->downloaded_bytes, 6u);
    ASSERT_TRUE(set_task_error(db.c, "a", std::string("http_404"), std::string("gone")));
    // Here absent values do clear what is stored, unlike the absent total above.
    ASSERT_TRUE(set_task_error(db.c, "a", std::nullopt, std::nullopt));
    EXPECT_FALSE(get_task(db.c, "a")->error_code);
    EXPECT_FALSE(get_task(db.c, "a")->error_message);
    ASSERT_TRUE(set_task_paths(db.c, "a", std::string("/d/x.part"), std::nullopt));
    EXPECT_EQ(get_task(db.c, "a")->part_path, "/d/x.part");

    ASSERT_TRUE(db.c.execute("DELETE FROM tasks"));
    // The row is deleted first, so all four updates match nothing and each must say so with the
    // same text.
    for (auto r : {reset_task_attempts(db.c, "a"), update_task_progress(db.c, "a", 1, std::nullopt),
                   set_task_error(db.c, "a", std::nullopt, std::nullopt), set_task_paths(db.c, "a", std::nullopt, std::nullopt)}) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "task a not found");
    }
    EXPECT_EQ(get_task(db.c, "a").error().kind(), StorageError::Kind::NotFound);
}

TEST(Tasks, NamedConditionsSelectAndOrder) {
    Db db;
    // The tasks go in out of position order, so a result in insertion order would not pass.
    insert_task(db, "q2", "queued", 2);
    insert_task(db, "w1", "waiting", 1);
    insert_task(db, "q3", "queued", 3);
    insert_task(db, "d0", "downloading", 0);
    insert_task(db, "c9", "completed", 9);
    insert_task(db, "x8", "canceled", 8);
    insert_task(db, "p4", "processing", 4);
    auto ids = [&](TaskCondition cond) {
        std::vector<std::string> out;
        auto list = list_tasks_where(db.c, cond);
        EXPECT_TRUE(list) << list.error().message();
        for (const auto& t : *list) out.push_back(t.id);
        return out;
    };
    // Completed and canceled tasks are left out, and the rest come by position, 0 to 4.
    EXPECT_EQ(ids(TaskCondition::unfinished()), (std::vector<std::string>{"d0", "w1", "q2", "q3", "p4"}));
    // Only queued and waiting tasks can be started. The downloading one at position 0 is skipped,
    // and the limit of 2 then cuts off q3.
    EXPECT_EQ(ids(TaskCondition::startable(2)), (std::vector<std::string>{"w1", "q2"}));
    // A limit of 0 gives nothing; it does not mean unlimited.
    EXPECT_EQ(ids(TaskCondition::startable(0)), std::vector<std::string>{});
    auto running = ids(TaskCondition::was_running());
    // Sorted here because the test does not fix an order for this condition.
    std::sort(running.begin(), running.end());
    EXPECT_EQ(running, (std::vector<std::string>{"d0", "p4"}));

    // The capital letter makes this state unknown. The error can only appear if the query selects
    // the row, so an unknown state counts as unfinished and is reported, not silently left out.
    insert_task(db, "bad", "Paused", 5);
    auto broken = list_tasks_where(db.c, TaskCondition::unfinished());
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "corrupted value in column tasks.state");
}

TEST(Tasks, HistoryNewestFirst) {
    Db db;
    // The last two entries share the time 200, so the higher id decides and 'c' comes first. The
    // limit of 2 leaves out 'a', which is read by its id to show that -1 bytes becomes 0.
    ASSERT_TRUE(db.c.execute_batch(
        "INSERT INTO history (task_id, title, source_host, format_label, status, finished_at, url, done_bytes) VALUES "
        "('a', 'A', 'h', 'f', 'completed', 100, 'u', -1), ('b', 'B', 'h', 'f', 'failed', 200, 'u', 5),"
        "('c', 'C', 'h', 'f', 'canceled', 200, 'u', 5);"));
    auto list = list_history(db.c, 2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].task_id, "c");
    EXPECT_EQ((*list)[1].status, HistoryStatus::Failed);
    EXPECT_EQ(get_history(db.c, 1)->done_bytes, 0u);
}

// ------------------------------------------------------------------------------------------------
// Browser history

TEST(BrowserHistory, TextsAreCleaned) {
    EXPECT_EQ(clean_history_text(std::string(500, 'a')), std::string(300, 'a'));
    // The tab inside the text is removed and leaves no space behind.
    EXPECT_EQ(clean_history_text("  Hello\tWorld \n"), "HelloWorld");
    EXPECT_EQ(clean_history_text("\x01 padded \x01"), " padded ");  // trimmed before controls go
    // The limit of 300 counts characters: 299 letters and one accented letter fit, though they
    // take 301 bytes. The second accented letter goes as a whole, never half of it.
    EXPECT_EQ(clean_history_text(std::string(299, 'a') + "\u00e9\u00e9"), std::string(299, 'a') + "\u00e9");
}

TEST(BrowserHistory, SearchIsLiteralAndNewestFirst) {
    Db db;
    // The rows come in pairs that differ only where a LIKE wildcard would blur them: "100%"
    // against "1000", "a_b" against "axb", and a backslash that is there or not.
    ASSERT_TRUE(db.c.execute_batch(
        "INSERT INTO browser_history (id, url, title, visited_at) VALUES "
        "(1, 'https://a/1', '100% pure', 10), (2, 'https://a/2', '1000 things', 20), (3, 'https://a/3', 'a_b', 30),"
        "(4, 'https://a/4', 'axb', 40), (5, 'https://a/5', 'C:\\dir', 50), (6, 'https://a/6', 'C:dir', 50),"
        "(7, 'https://example/ABC', 'x', 60);"));
    auto ids = [&](const char* q, uint32_t limit = 100) {
        std::vector<int64_t> out;
        auto found = search_browser_history(db.c, q, limit);
        EXPECT_TRUE(found) << found.error().message();
        for (const auto& v : *found) out.push_back(v.id);
        return out;
    };
    // As a wildcard, the percent sign would also match "1000 things" in row 2.
    EXPECT_EQ(ids("100%"), std::vector<int64_t>{1});
    EXPECT_EQ(ids("a_b"), std::vector<int64_t>{3});
    // The C++ literal holds a single backslash, which must be searched for as itself and not taken
    // as an escape.
    EXPECT_EQ(ids("C:\\"), std::vector<int64_t>{5});
    // The match is in the URL and not in the title, and it ignores case.
    EXPECT_EQ(ids("abc"), std::vector<int64_t>{7});
    // A blank query returns everything up to the limit.
    EXPECT_EQ(ids("  ", 3), (std::vector<int64_t>{7, 6, 5}));  // same time: newest id first

    // The result is the number of rows changed. An empty title keeps the stored one, while the
    // later call with "New" replaces it.
    EXPECT_EQ(*touch_history_visit(db.c, 1, 99, ""), 1);
    auto touched = search_browser_history(db.c, "pure", 1);
    EXPECT_EQ((*touched)[0].title, "100% pure");
    EXPECT_EQ((*touched)[0].visited_at, 99);
    EXPECT_EQ(*touch_history_visit(db.c, 1, 100, "New"), 1);
    EXPECT_EQ((*search_browser_history(db.c, "New", 1))[0].id, 1);
    // Deleting an unknown visit gives 0 and no error.
    EXPECT_EQ(*delete_history_visit(db.c, 424242), 0);
    EXPECT_EQ(*delete_history_visit(db.c, 1), 1);
    // Seven rows were stored and one was deleted, so six are left to clear.
    EXPECT_EQ(*clear_browser_history(db.c), 6);
}

// ------------------------------------------------------------------------------------------------
// Settings and playback state

TEST(Settings, ValuesAreStoredCompactWithSortedMembers) {
    EXPECT_EQ(*canonical_json(R"({"b":1, "a":[true, null]})"), R"({"a":[true,null],"b":1})");
    // Members are sorted at every depth, and "e" comes before the accented letter. In the raw
    // string the escape is JSON's own, and it comes back as the plain character.
    EXPECT_EQ(*canonical_json(R"( {"z":{"y":2,"x":{"\u00e9":1,"e":0}}} )"), "{\"z\":{\"x\":{\"e\":0,\"\u00e9\":1},\"y\":2}}");
    EXPECT_FALSE(canonical_json("dark"));
    EXPECT_FALSE(canonical_json("{\"a\":1} trailing"));
    // The byte ff is not valid UTF-8, so the text is refused even though its quotes are in order.
    EXPECT_FALSE(canonical_json("\"\xff\""));

    Db db;
    ASSERT_TRUE(upsert_setting(db.c, "k", "1"));
    ASSERT_TRUE(upsert_setting(db.c, "k", R"({"b":2,"a":1})"));
    // The first star unwraps the result, the second the optional: a key that was never stored is
    // absent, not an error.
    EXPECT_EQ(**read_setting(db.c, "k"), R"({"a":1,"b":2})");
    EXPECT_FALSE(*read_setting(db.c, "never"));
    // Writing does not check the value. The broken text is stored without complaint and the error
    // appears on reading.
    ASSERT_TRUE(upsert_setting(db.c, "broken", "{oops"));
    auto broken = read_setting(db.c, "broken");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message().rfind("invalid settings value: ", 0), 0u);
}

TEST(Settings, NestingBeyondTheReadersLimitIsRefusedAndAStoredOneReadsAsAbsent) {
    // Builds an array nested to the given depth: 2 gives [[]].
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(*canonical_json(nested(256)), nested(256));
    // 1,000,000 levels overflow any thread's stack in a recursive reader.
    for (std::size_t depth : {257u, 70'000u, 1'000'000u}) {
        auto refused = canonical_json(nested(depth));
        ASSERT_FALSE(refused) << depth;
        EXPECT_EQ(refused.error().message(), "invalid JSON: nested deeper than 256 levels");
    }
    // A repeated key keeps its last value, in the canonical form as before.
    EXPECT_EQ(*canonical_json(R"({"b":1,"a":{"x":1,"x":2},"b":3})"), R"({"a":{"x":2},"b":3})");

    Db db;
    // A stored value that is too deep reads as absent, unlike malformed text, which reads as an
    // error.
    ASSERT_TRUE(upsert_setting(db.c, "deep", nested(1'000'000)));
    auto deep = read_setting(db.c, "deep");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(*deep);
    // The key stays usable: a value at the limit replaces the deep one and reads back unchanged.
    ASSERT_TRUE(upsert_setting(db.c, "deep", nested(256)));
    EXPECT_EQ(**read_setting(db.c, "deep"), nested(256));
}

TEST(PlaybackState, KeysAreAcceptedFromAClosedSet) {
    // The position number may have up to 19 digits.
    for (const char* key : {"kv:player:v1", "kv:theme", "meta:imported", "kv:dailyMix:v1", "kv:position:42",
                            "kv:position:1234567890123456789", "kv:series-audio:x"}) {
        EXPECT_TRUE(playback_key_accepted(key)) << key;
    }
    // These miss by little: no number, a letter after the digits, 20 digits, an empty suffix,
    // wrong case, a trailing space, no key at all and a sign.
    for (const char* key : {"kv:position:", "kv:position:12a", "kv:position:12345678901234567890", "kv:series-audio:",
                            "KV:THEME", "kv:theme ", "", "kv:position:-1"}) {
        EXPECT_FALSE(playback_key_accepted(key)) << key;
    }
}

TEST(PlaybackState, BatchesAreRefusedWhole) {
    Db db;
    ASSERT_TRUE(apply_playback_batch(db.c, {{"kv:theme", "dark"}, {"kv:lang", "fr"}}));
    // Exactly as long as allowed. The refused case adds one character, and the accepted batch
    // below stores this very text.
    const std::string limit(kMaxPlaybackValue, 'v');
    struct Case {
        PlaybackBatch batch;
        const char* error;
    };
    // In both batches the first entry is valid and the second is not. Applied entry by entry,
    // kv:lang would become "mg"; it must stay "fr".
    const Case refused[] = {
        {{{"kv:lang", "mg"}, {"kv:position:12a", "1"}}, "refused: unknown playback key: kv:position:12a"},
        {{{"kv:lang", "mg"}, {"kv:eq:v1", limit + "v"}}, "refused: playback value too large: kv:eq:v1"},
    };
    for (const auto& tc : refused) {
        auto r = apply_playback_batch(db.c, tc.batch);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), tc.error);
        EXPECT_EQ(**get_playback_value(db.c, "kv:lang"), "fr");
    }
    // An absent value deletes its key, and for a key given twice the last value wins.
    ASSERT_TRUE(apply_playback_batch(db.c, {{"kv:position:42", "7"}, {"kv:theme", std::nullopt}, {"kv:eq:v1", limit},
                                            {"kv:lang", "a"}, {"kv:lang", "b"}}));
    EXPECT_FALSE(*get_playback_value(db.c, "kv:theme"));
    EXPECT_EQ(**get_playback_value(db.c, "kv:lang"), "b");
    EXPECT_EQ((*get_playback_value(db.c, "kv:eq:v1"))->size(), kMaxPlaybackValue);
    // One distinct time for two keys shows that the whole batch is stamped once.
    EXPECT_EQ(db.count("SELECT count(DISTINCT updated_at) FROM playback_state WHERE key IN ('kv:position:42', 'kv:lang')"), 1);
}

TEST(PlaybackState, FiftyThousandRowsAtMost) {
    Db db;
    ASSERT_TRUE(db.c.execute_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
                                   "INSERT INTO playback_state (key, value, updated_at) SELECT 'kv:position:' || i, '1', 1 FROM n"));
    ASSERT_TRUE(apply_playback_batch(db.c, {{"kv:theme", "x"}}));  // 50,000
    // Two new keys and one deletion would end at 50,001 rows, so all of it is refused. The
    // deletion must be undone too, which is why kv:theme still reads "x".
    auto r = apply_playback_batch(db.c, {{"kv:lang", "x"}, {"kv:theme", std::nullopt}, {"kv:resume", "0"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "refused: too many playback entries");
    EXPECT_EQ(db.count("SELECT count(*) FROM playback_state"), 50000);
    EXPECT_EQ(**get_playback_value(db.c, "kv:theme"), "x");
    EXPECT_FALSE(*get_playback_value(db.c, "kv:lang"));
}

}  // namespace
}  // namespace kestova::storage
