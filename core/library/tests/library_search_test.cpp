/*
 * Runs library_search against throwaway libraries and checks which rows come back, in what order
 * and with what total. Rows are built by row(), stored through TempLibrary::add, then searched
 * over the connection that lib.c() gives; titles() reduces the hits to a list that can be
 * compared. The tests cover word matching, the per-section card fields, the limit and the effect
 * of a row that cannot be read.
 */
#include <kestova/library/library_search.hpp>

#include <gtest/gtest.h>

#include "catalogue_rows.hpp"

namespace kestova::library {
namespace {

using api::SearchSection;
using storage::MediaKind;
using testing::Row;
using testing::TempLibrary;

// The path is derived from title and kind, so "Moon Film" as Video gives lib/Moon Film.mkv; two
// rows with the same title and kind in one library would share a path.
Row row(TempLibrary& lib, const std::string& title, MediaKind kind = MediaKind::Audio) {
    Row r;
    r.path = lib.at("lib/" + title + (kind == MediaKind::Audio ? ".mp3" : ".mkv"));
    r.title = title;
    r.kind = kind;
    return r;
}

std::vector<std::string> titles(const api::SearchResults& r) {
    std::vector<std::string> out;
    for (const auto& h : r.hits) out.push_back(h.item.title);
    return out;
}

TEST(LibrarySearch, FindsByWordBeginningsAccentsAndTypos) {
    TempLibrary lib;
    for (const char* t : {"Beatles For Sale", "Café del Mar", "Night Fever", "Nightcall"}) lib.add(row(lib, t));
    struct Case {
        const char* query;
        std::vector<std::string> hits;
        uint64_t total;
    } cases[] = {
        {"beatls", {"Beatles For Sale"}, 1},        // only the fuzzy pass finds the typo
        {"cafe", {"Café del Mar"}, 1},              // accents fold in the index
        {"night", {"Night Fever", "Nightcall"}, 2},  // prefixes, sorted by title; fuzzy adds nothing new
        {"...", {}, 0},
        {"   ", {}, 0},
        {"zzzz", {}, 0},
    };
    for (const auto& c : cases) {
        auto got = library_search(lib.c(), c.query, 200);
        // Punctuation or blanks must give a successful, empty result, not an error.
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(titles(*got), c.hits) << c.query;
        EXPECT_EQ(got->total, c.total) << c.query;
    }
}

TEST(LibrarySearch, SectionsCarryWhatTheirCardsNeed) {
    TempLibrary lib;
    Row film = row(lib, "Moon Film", MediaKind::Video);
    film.duration = 6000;
    Row book = row(lib, "Moon Book");
    // Genre decides the section here: both audio rows have the same kind, but "Audiobook" leads to
    // focus and "Pop" to music. The album comes back as the hit's program.
    book.genre = "Audiobook";
    book.album = "Moon Saga";
    Row song = row(lib, "Moon Song");
    song.genre = "Pop";
    lib.add(film);
    lib.add(book);
    lib.add(song);

    auto got = library_search(lib.c(), "moon", 200);
    ASSERT_TRUE(got) << got.error().message();
    // Fatal on mismatch, because the fixed indexes 0 to 2 below rely on these three hits in this
    // order.
    ASSERT_EQ(titles(*got), (std::vector<std::string>{"Moon Book", "Moon Film", "Moon Song"}));
    const auto& b = got->hits[0];
    EXPECT_EQ(b.section, SearchSection::focus);
    EXPECT_EQ(b.focusKind, api::FocusKind::audiobook);
    EXPECT_EQ(b.program, "Moon Saga");
    EXPECT_FALSE(b.cinema);
    const auto& f = got->hits[1];
    EXPECT_EQ(f.section, SearchSection::cinema);
    ASSERT_TRUE(f.cinema);
    EXPECT_EQ(f.cinema->kind, api::CinemaKind::film);
    EXPECT_EQ(f.cinema->item.id, f.item.id);
    EXPECT_FALSE(f.focusKind);
    const auto& s = got->hits[2];
    EXPECT_EQ(s.section, SearchSection::music);
    EXPECT_FALSE(s.cinema);
    EXPECT_FALSE(s.focusKind);
    EXPECT_FALSE(s.program);
}

TEST(LibrarySearch, LimitsAndTotals) {
    TempLibrary lib;
    // Stored in reverse, so the ascending titles expected below cannot come from insertion order.
    for (const char* t : {"Star f", "Star e", "Star d", "Star c", "Star b", "Star a"}) lib.add(row(lib, t));
    Row gone = row(lib, "Star gone");
    gone.missing = true;
    lib.add(gone);

    // More than four index matches: no fuzzy pass; the total counts beyond the limit.
    auto three = library_search(lib.c(), "star", 3);
    ASSERT_TRUE(three) << three.error().message();
    EXPECT_EQ(titles(*three), (std::vector<std::string>{"Star a", "Star b", "Star c"}));
    // Six of the seven stored rows count: "Star gone" is marked missing, and the limit of 3 cuts
    // hits but not total.
    EXPECT_EQ(three->total, 6u);

    auto zero = library_search(lib.c(), "star", 0);  // 0 counts as 1
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->hits.size(), 1u);

    // Few index matches: the fuzzy pass appends the rows the index missed, each counted once;
    // "Moon a" is found by both passes and listed once.
    lib.add(row(lib, "Mooon b"));
    lib.add(row(lib, "Moon a"));
    auto fill = library_search(lib.c(), "moon", 200);
    ASSERT_TRUE(fill) << fill.error().message();
    EXPECT_EQ(titles(*fill), (std::vector<std::string>{"Moon a", "Mooon b"}));
    EXPECT_EQ(fill->total, 2u);

    auto gone_only = library_search(lib.c(), "gone", 200);  // missing rows are found by neither pass
    ASSERT_TRUE(gone_only);
    EXPECT_TRUE(gone_only->hits.empty());
}

TEST(LibrarySearch, AnUnreadableRowFailsTheWholeSearch) {
    TempLibrary lib;
    const int64_t id = lib.add(row(lib, "Broken"));
    // A readable second match: a search that merely dropped the bad row would still succeed with
    // this one, and the test would notice.
    lib.add(row(lib, "Brokenhearted"));
    // SQLite enforces CHECK constraints on updates too, so enforcement is switched off on this
    // connection before the invalid kind is written.
    ASSERT_TRUE(lib.c().execute_batch("PRAGMA ignore_check_constraints = ON"));
    ASSERT_TRUE(lib.c().execute("UPDATE media SET kind = 'music' WHERE id = ?1", id));
    EXPECT_FALSE(library_search(lib.c(), "broken", 200));
}

}  // namespace
}  // namespace kestova::library
