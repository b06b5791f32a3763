// The mixer's state value, its records' JSON forms and the scope, genre, energy and tempo rules.
#include <gtest/gtest.h>

#include "kestova/dj/dj_model.hpp"

namespace kestova::dj {
namespace {

// Only the id and path are always set. An artist or genre left out stays an absent optional, which
// the rules below tell apart from a blank string.
api::LibraryItem item(TrackId id, std::string path = "/m/x.mp3", std::optional<std::string> artist = {},
                      std::optional<std::string> genre = {}) {
    api::LibraryItem i;
    i.id = id;
    i.path = std::move(path);
    i.artist = std::move(artist);
    i.genre = std::move(genre);
    return i;
}

// Text that does not parse fails the test but still yields a default value, so the caller goes on
// instead of dereferencing an empty result.
json::Value parsed(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : json::Value();
}

TEST(DjStateValue, CopyKeepsIdentityAndClearFlagsWin) {
    DjState s;
    // An empty change must share the frozen library and analyses rather than copy them. The checks
    // compare pointers, so equal contents in a new allocation would fail.
    const DjState same = s.copy({});
    EXPECT_EQ(same.library.get(), s.library.get());
    EXPECT_EQ(same.analyses.get(), s.analyses.get());
    EXPECT_EQ(same.listView(), s.listView());

    DjStateChange change;
    change.message = DjMessage{DjNotice::paused, std::nullopt};
    // The message is set and cleared in the same change, and the clear flag has to win.
    change.clearMessage = true;
    change.analysisScope = "genre:House";
    EXPECT_FALSE(s.copy(change).message);
    EXPECT_EQ(s.copy(change).analysisScope, "genre:House");
    DjStateChange clear;
    clear.clearAnalysisScope = true;
    EXPECT_FALSE(s.copy(change).copy(clear).analysisScope);

    DjStateChange library;
    library.library = freeze(std::vector<api::LibraryItem>{item(1)});
    const DjState withLibrary = s.copy(library);
    EXPECT_NE(withLibrary.listView(), s.listView());
    // A change that replaces the library leaves the decks alone: the two of the default state are
    // still there.
    EXPECT_EQ(withLibrary.decks->size(), 2u);
}

TEST(DjStateValue, DerivedValues) {
    DjState s;
    DjStateChange c;
    DjAnalysis withBpm, without;
    withBpm.bpm = 124;
    c.analyses = freeze(std::map<TrackId, DjAnalysis>{{1, withBpm}, {2, without}});
    // Track 1 has an analysed 124 and an override of 62, and the override is what counts. Track 2
    // was analysed without a tempo and track 3 has no analysis, so both give no value.
    c.bpmOverrides = freeze(std::map<TrackId, double>{{1, 62.0}});
    c.excludedArtists = freeze(DjArtists{"daft punk"});
    c.library = freeze(std::vector<api::LibraryItem>{item(1, "/music/house/a.mp3"), item(2, "/music/rock/b.mp3")});
    s = s.copy(c);
    EXPECT_EQ(s.effectiveBpm(1), 62.0);
    EXPECT_FALSE(s.effectiveBpm(2));
    EXPECT_FALSE(s.effectiveBpm(3));
    // The artist is trimmed and compared without case, so "  Daft PUNK " meets the stored "daft
    // punk". A blank or absent artist matches no exclusion.
    EXPECT_TRUE(s.artistExcluded(item(9, "", "  Daft PUNK ")));
    EXPECT_FALSE(s.artistExcluded(item(9, "", "   ")));
    EXPECT_FALSE(s.artistExcluded(item(9)));
    // With no scope set, the library pointer itself comes back. A folder scope builds a filtered
    // list, here track 1 alone.
    EXPECT_EQ(s.analysisTracks().get(), s.library.get());
    DjStateChange scope;
    scope.analysisScope = "/music/house";
    const auto tracks = s.copy(scope).analysisTracks();
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_EQ(tracks->front().id, 1);
    EXPECT_FALSE(s.playing());
}

TEST(DjRecords, HistoryEntryJson) {
    DjHistoryEntry e;
    e.id = 7;
    e.track = 42;
    e.deck = 1;
    e.at = DjTime(std::chrono::milliseconds(1700000000123));
    e.status = DjHistoryStatus::played;
    const std::string text = e.toJson().dump();
    // The dump is compared as text, so the order of the keys counts as well as their values, and
    // the time keeps its milliseconds.
    EXPECT_EQ(text, R"({"id":7,"track":42,"at":1700000000123,"status":"played","deck":1})");
    EXPECT_EQ(DjHistoryEntry::fromJson(parsed(text)), e);
    // A deck of 2 is outside the pair 0 and 1. It is dropped and the entry kept, whereas an
    // unknown status or a time written as text refuses the whole entry.
    const auto noDeck = DjHistoryEntry::fromJson(parsed(R"({"id":1,"track":2,"at":3,"status":"played","deck":2})"));
    ASSERT_TRUE(noDeck);
    EXPECT_FALSE(noDeck->deck);
    EXPECT_FALSE(DjHistoryEntry::fromJson(parsed(R"({"id":1,"track":2,"at":3,"status":"heard"})")));
    EXPECT_FALSE(DjHistoryEntry::fromJson(parsed(R"({"id":1,"track":2,"at":"3","status":"played"})")));
    EXPECT_FALSE(DjHistoryEntry::fromJson(parsed(R"({"id":1.5,"track":2,"at":3,"status":"played"})")))
        << "a fraction is no integer";
    EXPECT_EQ(e.withStatus(DjHistoryStatus::skipped).status, DjHistoryStatus::skipped);
}

TEST(DjRecords, SessionInfoJson) {
    EXPECT_FALSE(DjSessionInfo::fromJson(parsed(R"({"id":"","name":"x"})")));
    EXPECT_FALSE(DjSessionInfo::fromJson(parsed(R"({"id":"a"})")));
    // The name is trimmed on reading, and a missing update time reads as zero, which is then
    // written out as 0.
    const auto info = DjSessionInfo::fromJson(parsed(R"({"id":"a","name":"  Friday  "})"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Friday");
    EXPECT_EQ(info->updated.time_since_epoch().count(), 0);
    EXPECT_EQ(info->toJson().dump(), R"({"id":"a","name":"Friday","updated":0})");
}

TEST(DjRules, FoldersScopesAndGenres) {
    struct Folder {
        const char* path;
        const char* folder;
        bool in;
    };
    // Case and the slash direction do not matter, accented letters included. A match must end at a
    // separator, so Music2 is not in Music, a folder is not inside itself, and an empty or
    // all-slash folder holds nothing.
    for (const Folder& f : std::vector<Folder>{{"c:/music/a.mp3", "C:\\Music", true},
                                               {"C:\\Music2\\a.mp3", "C:\\Music", false},
                                               {"D:\\Mix\\", "d:/mix", false},
                                               {"d:/mix/x.mp3", "D:\\Mix\\", true},
                                               {"/m/Été/a.mp3", "/M/ÉTÉ", true},
                                               {"/m/a.mp3", "", false},
                                               {"/m/a.mp3", "///", false}})
        EXPECT_EQ(djInFolder(f.path, f.folder), f.in) << f.path << " in " << f.folder;

    EXPECT_TRUE(djInScope(item(1, "/x", {}, "House"), "genre:house"));
    // A blank genre is no genre, so even the scope with nothing after "genre:" does not take it
    // in.
    EXPECT_FALSE(djInScope(item(1, "/x", {}, "   "), "genre:"));
    EXPECT_FALSE(djInScope(item(1, "/x", {}, "   "), "genre:house"));
    EXPECT_TRUE(djInScope(item(1, "/music/a.mp3"), "/music"));
    // Some placeholder genres count as none, whatever their case or outer spaces. A real genre is
    // trimmed but keeps its capitals.
    EXPECT_FALSE(djGenre(item(1, "/x", {}, " Musique ")));
    EXPECT_FALSE(djGenre(item(1, "/x", {}, "Genre Inconnu")));
    EXPECT_EQ(djGenre(item(1, "/x", {}, "House ")), "House");
}

TEST(DjRules, EnergyLevelsByQuintile) {
    EXPECT_TRUE(djEnergyLevels(freeze(std::map<TrackId, DjAnalysis>{}))->empty());
    std::map<TrackId, DjAnalysis> ten;
    // Energy falls as the id rises, from 0.95 for track 1 to 0.5 for track 10, so a level given by
    // id order instead of energy would show.
    for (TrackId id = 1; id <= 10; ++id) ten[id].energy = 1.0 - 0.05 * static_cast<double>(id);
    const auto map = freeze(ten);
    const auto levels = djEnergyLevels(map);
    // The first result is still held here, so an equal address means a shared object and not
    // memory used again.
    EXPECT_EQ(levels.get(), djEnergyLevels(map).get()) << "the same map gives the very same levels";
    std::vector<int> byEnergy;
    for (TrackId id = 10; id >= 1; --id) byEnergy.push_back(levels->at(id));
    EXPECT_EQ(byEnergy, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    std::map<TrackId, DjAnalysis> three;
    for (TrackId id = 1; id <= 3; ++id) three[id].energy = static_cast<double>(id);
    const auto l3 = djEnergyLevels(freeze(three));
    // Three tracks cannot fill five levels. Ranks 0, 1 and 2 times 5/3, rounded down, plus 1, give
    // 1, 2 and 4.
    EXPECT_EQ((std::vector<int>{l3->at(1), l3->at(2), l3->at(3)}), (std::vector<int>{1, 2, 4}));
}

TEST(DjRules, TempoCloseness) {
    EXPECT_TRUE(djTempoClose(128, 64));
    EXPECT_TRUE(djTempoClose(128, 256));
    // Besides half and double tempo a small gap is allowed: 135 is about 5.5% above 128 and
    // passes, 136 is 6.25% above and does not. An absent or zero tempo is close to nothing.
    EXPECT_TRUE(djTempoClose(128, 135));
    EXPECT_FALSE(djTempoClose(128, 136));
    EXPECT_FALSE(djTempoClose(128, std::nullopt));
    EXPECT_FALSE(djTempoClose(0, 128));
}

}  // namespace
}  // namespace kestova::dj
