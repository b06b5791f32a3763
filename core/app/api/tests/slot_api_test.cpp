// The bodies that run on the shared database slot, through their calls on a real library file:
// values come back, and an open failure or a storage error arrives as its text.
#include <gtest/gtest.h>

#include "catalogue_rows.hpp"
#include "kestova/app/api/bodies.hpp"

namespace kestova::app::api {
namespace {

using library::testing::Row;
using library::testing::TempLibrary;

const std::string kNowhere = "/nonexistent-folder-kv/kestova.db";

std::vector<std::string> titles(const SearchResults& r) {
    std::vector<std::string> out;
    for (const auto& h : r.hits) out.push_back(h.item.title);
    return out;
}

TEST(SlotApi, SearchAnswersATermlessQueryWithoutTheDatabase) {
    auto empty = body(fn::librarySearch{}, kNowhere, " .,;! ", 200);
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->hits.empty());
    EXPECT_EQ(empty->total, 0u);
    EXPECT_FALSE(body(fn::librarySearch{}, kNowhere, "song", 200));  // a real query needs the file

    TempLibrary lib;
    lib.add(Row{.path = lib.at("lib/Song.mp3"), .title = "Song"});
    auto found = body(fn::librarySearch{}, lib.db(), "song", 200);
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(titles(*found), std::vector<std::string>{"Song"});
}

TEST(SlotApi, LibraryAndPlaylistCallsAnswerValuesAndErrorTexts) {
    TempLibrary lib;
    const int64_t id = lib.add(Row{.path = lib.at("lib/Song.mp3"), .title = "Song"});

    ASSERT_TRUE(body(fn::librarySetFavorite{}, lib.db(), id, true));
    ASSERT_TRUE(body(fn::libraryNotePlayed{}, lib.db(), id));
    auto item = body(fn::libraryItem{}, lib.db(), id);
    ASSERT_TRUE(item && *item) << (item ? "none" : item.error().text());
    EXPECT_TRUE((*item)->favorite);
    EXPECT_EQ((*item)->playCount, 1u);

    auto created = body(fn::playlistCreate{}, lib.db(), "Mix", Ids{id, 4242});
    ASSERT_TRUE(created) << created.error().text();
    EXPECT_EQ(created->itemCount, 1u);

    struct Case {
        const char* name;
        Result<Unit> outcome;
        const char* text;
    } cases[] = {
        {"a missing media row", body(fn::libraryNotePlayed{}, lib.db(), 999), "task 999 not found"},
        {"a missing playlist", body(fn::playlistExportM3U{}, lib.db(), 999, lib.at("x.m3u8")), "task 999 not found"},
        {"a refused name", body(fn::playlistRename{}, lib.db(), created->id, " "), "refused: a playlist needs a name"},
    };
    for (const auto& k : cases) {
        ASSERT_FALSE(k.outcome) << k.name;
        EXPECT_EQ(k.outcome.error().text(), k.text) << k.name;
    }
    // The slot cannot open a database in a folder that does not exist.
    EXPECT_FALSE(body(fn::libraryItem{}, kNowhere, id));
    EXPECT_FALSE(body(fn::playlistsList{}, kNowhere));
}

// The groups' list is written into the reply by its body: it decodes to the groups, and a failure
// answers its text (the dispatch then sends the error frame, not the part written).
TEST(SlotApi, TheGroupsListIsWrittenIntoTheReply) {
    TempLibrary lib;
    lib.add(Row{.path = lib.at("lib/a.mp3"), .title = "A", .duration = 61.5, .album = "Blue", .artist = "Ann",
                .thumbnail = "/covers/blue.jpg", .year = 1999});
    lib.add(Row{.path = lib.at("lib/b.mp3"), .title = "B", .album = "Red", .artist = "Bob"});
    Writer reply;
    ASSERT_TRUE(body(fn::libraryGroups{}, reply, lib.db(), "album"));
    const auto groups = decode<std::vector<LibraryGroup>>(reply.data(), reply.size());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Blue");
    EXPECT_EQ(groups[0].detail, "Ann");
    EXPECT_EQ(groups[0].cover, "/covers/blue.jpg");
    EXPECT_EQ(groups[0].year, 1999);
    EXPECT_DOUBLE_EQ(groups[0].totalDuration, 61.5);
    EXPECT_EQ(groups[1].name, "Red");
    EXPECT_EQ(groups[1].cover, std::nullopt);

    Writer refused;
    const auto unknown = body(fn::libraryGroups{}, refused, lib.db(), "folder");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(), "unknown grouping: folder");
    Writer unopened;
    EXPECT_FALSE(body(fn::libraryGroups{}, unopened, kNowhere, "album"));
}

}  // namespace
}  // namespace kestova::app::api
