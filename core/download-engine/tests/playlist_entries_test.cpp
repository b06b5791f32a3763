/*
 * Checks how an extractor answer in JSON becomes a bounded list of playlist entries. Each test
 * builds JSON text, reads it with parse_extractor_info and hands the result to
 * parse_playlist_entries. The tests cover the limit of 200, which entries get a link, and how
 * durations and pictures are chosen. An entry that cannot be linked still takes up its position,
 * so numbering follows the source playlist.
 */
#include "kestova/download/playlist_entries.hpp"

#include <gtest/gtest.h>

#include <string>

#include "answer_fixtures.hpp"

using namespace kestova::download;
using kestova::download::fixtures::flat_playlist;

namespace {

// On a parse failure the test is marked failed and goes on with an empty answer, so the result is
// never dereferenced without a value. The error text is read only when the check fails.
RawInfo answer(const std::string& json) {
    auto info = parse_extractor_info(json);
    EXPECT_TRUE(info) << json << " -> " << info.error();
    return info ? *info : RawInfo{};
}

// Wraps one entry in a playlist answer. If the list comes back empty, a default entry is returned
// so that the caller's comparison fails instead of reading past the end.
PlaylistEntry only_entry(const std::string& entry_json) {
    const PlaylistEntries list = parse_playlist_entries(answer(R"({"_type":"playlist","entries":[)" + entry_json + "]}"));
    EXPECT_EQ(list.entries.size(), 1u);
    return list.entries.empty() ? PlaylistEntry{} : list.entries[0];
}

TEST(PlaylistEntries, KeepsTheFirst200InPlace) {
    const PlaylistEntries list = parse_playlist_entries(answer(flat_playlist(250, 250)));
    // This has to stop the test on failure, since entries up to index 199 are read below.
    ASSERT_EQ(list.entries.size(), 200u);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(list.playlist_count, 250u);
    // Positions count from 1.
    for (std::size_t i = 0; i < list.entries.size(); ++i) EXPECT_EQ(list.entries[i].position, i + 1);
    const PlaylistEntry& first = list.entries[0];
    EXPECT_EQ(first, (PlaylistEntry{1, "https://www.example.test/watch?v=v1", "Hira 1", 181.0, "https://i.example.test/v1.jpg"}));
    // A placeholder keeps its place and its title as written, without a link.
    EXPECT_EQ(list.entries[9], (PlaylistEntry{10, std::nullopt, "[Private video]", std::nullopt, std::nullopt}));
    EXPECT_EQ(list.entries[199].title, "[Private video]");
    EXPECT_EQ(list.entries[198].link, "https://www.example.test/watch?v=v199");

    // Here n is the number of entries sent and count the total the answer claims. Either one above
    // 200 marks the list as truncated: 3 entries with a count of 201 do, and so do 201 entries
    // with a count of 3. Exactly 200 of both does not.
    struct Case {
        int n, count;
        bool truncated;
    } cases[] = {{200, 200, false}, {3, 201, true}, {3, 3, false}, {201, 3, true}};
    for (const Case& c : cases) {
        const PlaylistEntries l = parse_playlist_entries(answer(flat_playlist(c.n, c.count)));
        EXPECT_EQ(l.entries.size(), std::min(c.n, 200)) << c.n;
        EXPECT_EQ(l.truncated, c.truncated) << c.n << " " << c.count;
    }
    EXPECT_TRUE(parse_playlist_entries(answer("{}")).entries.empty());
    EXPECT_FALSE(parse_playlist_entries(answer("{}")).truncated);
    // The claimed total is enough by itself, even with no entries at all.
    EXPECT_TRUE(parse_playlist_entries(answer(R"({"entries":[],"playlist_count":500})")).truncated);
}

TEST(PlaylistEntries, Links) {
    const std::string ok = R"("url":"https://www.example.test/watch?v=a")";
    // Links come out normalized, with scheme and host in lower case and "/a/../" resolved.
    // Placeholder titles match in any case after trimming, including a no-break space, but only as
    // the whole title, so "[Private video] live" keeps its link. _type and the endings of ie_key
    // are case-sensitive: "SoundcloudPlaylist" loses the link and "Someplaylist" does not. When
    // url is not a plain web address or carries a login, webpage_url is tried under the same rule.
    struct Case {
        std::string entry;
        std::optional<std::string> link;
    } cases[] = {
        {"{" + ok + "}", "https://www.example.test/watch?v=a"},
        {R"({"url":"HTTPS://WWW.Example.TEST/a/../watch?v=a"})", "https://www.example.test/watch?v=a"},
        {"{" + ok + R"(,"title":"  [PRIVATE VIDEO] "})", std::nullopt},
        {"{" + ok + R"(,"title":"[Deleted Video]"})", std::nullopt},
        {"{" + ok + R"(,"title":"[unavailable VIDEO]"})", std::nullopt},
        {"{" + ok + R"(,"title":"\u00a0[Private]\n"})", std::nullopt},
        {"{" + ok + R"(,"title":"[Private video] live"})", "https://www.example.test/watch?v=a"},
        {"{" + ok + R"(,"_type":"playlist"})", std::nullopt},
        {"{" + ok + R"(,"_type":"Playlist"})", "https://www.example.test/watch?v=a"},
        {"{" + ok + R"(,"ie_key":"YoutubeTab"})", std::nullopt},
        {"{" + ok + R"(,"ie_key":"Tab"})", std::nullopt},
        {"{" + ok + R"(,"ie_key":"SoundcloudPlaylist"})", std::nullopt},
        {"{" + ok + R"(,"ie_key":"Someplaylist"})", "https://www.example.test/watch?v=a"},
        {R"({"url":"ftp://e.test/a","webpage_url":"https://e.test/b"})", "https://e.test/b"},
        {R"({"url":"https://user:pw@e.test/a","webpage_url":"https://e.test/b"})", "https://e.test/b"},
        {R"({"url":"v=a","webpage_url":"javascript:void"})", std::nullopt},
        {R"({"title":"Hira","duration":3})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(only_entry(c.entry).link, c.link) << c.entry;

    // Without any address the other fields still survive, and the title keeps its outer spaces.
    const PlaylistEntry bare = only_entry(R"({"title":" Hira ","duration":3,"thumbnail":"https://i.e.test/t.jpg"})");
    EXPECT_EQ(bare, (PlaylistEntry{1, std::nullopt, " Hira ", 3.0, "https://i.e.test/t.jpg"}));
}

TEST(PlaylistEntries, Durations) {
    // The durations are raw JSON pieces, so a quoted "12" tests a text rather than a number. Zero
    // and below count as unknown.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0", std::nullopt}, {"-5", std::nullopt}, {"null", std::nullopt}, {"\"12\"", std::nullopt},
        {"0.5", 0.5},        {"212", 212.0}};
    for (const auto& [duration, expected] : cases)
        EXPECT_EQ(only_entry(std::string(R"({"duration":)") + duration + "}").duration, expected) << duration;
}

TEST(PlaylistEntries, Thumbnails) {
    auto thumbs = [](const std::string& list) { return std::string(R"({"thumbnail":"main","thumbnails":[)") + list + "]}"; };
    // Among widths 120, 480 and 320 the 480 one wins, and of two equal widths the later. When
    // every width is 640 or more, or none is given, the last picture with an address is taken.
    // Pictures without an address are passed over, and "main" is used only when none is left.
    struct Case {
        std::string entry;
        std::optional<std::string> picked;
    } cases[] = {
        {thumbs(R"({"url":"a","width":120},{"url":"b","width":480},{"url":"c","width":320})"), "b"},
        {thumbs(R"({"url":"a","width":120},{"url":"b"},{"url":"c","width":480},{"url":"d","width":480})"), "d"},
        {thumbs(R"({"url":"a","width":640},{"url":"b","width":1280})"), "b"},
        {thumbs(R"({"url":"a","width":90},{"url":"b","width":1280})"), "a"},
        {thumbs(R"({"url":"a"},{"url":"b"})"), "b"},
        {thumbs(R"({"width":100},{"url":"a","width":1280},{"width":200})"), "a"},
        {thumbs(R"({"width":100})"), "main"},
        {thumbs(""), "main"},
        {R"({"thumbnail":"main"})", "main"},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const RawInfo info = answer(R"({"entries":[)" + c.entry + "]}");
        // The picker is checked directly and through the full list, so the two cannot drift apart.
        EXPECT_EQ(pick_entry_thumbnail(info.entries->at(0)), c.picked) << c.entry;
        EXPECT_EQ(parse_playlist_entries(info).entries.at(0).thumbnail, c.picked) << c.entry;
    }
}

}  // namespace
