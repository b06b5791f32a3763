// The playlists' plain rules: the stored form of smart playlists (lenient reading, equality,
// ids), the summary lines, the age texts, the keyboard, what a play queues, and the export name.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

#include "kestova/playlists/playlist_rules.hpp"
#include "kestova/playlists/smart_playlists.hpp"

namespace kestova::playlists {
namespace {

// Wraps the text in an object because QJsonDocument parses an object or an array at the top level;
// this way a case can also be a bare null or string.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}").object().value("v");
}
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// Goes from values that are no object, through a complete set of rules, to sets where single
// values are of the wrong kind, and checks that a bad value takes no good one with it.
TEST(SmartRulesJson, ReadsLenientlyValueByValue) {
    struct Case {
        const char* stored;
        SmartRules expected;
    };
    // Every field is set away from its default, so a key that the reader overlooks makes the
    // comparison fail.
    SmartRules full;
    full.text = "live";
    full.artist = "Nina";
    full.album = "Blue";
    full.favorites = full.neverPlayed = full.hiRes = full.reverse = true;
    full.addedDays = 30;
    full.sort = TrackSort::duration;
    full.limit = 250;
    // Expected wherever the text is the one usable value.
    SmartRules textOnly;
    textOnly.text = "x";
    const Case cases[] = {
        {"null", SmartRules{}},
        {"[1,2]", SmartRules{}},
        {"\"rules\"", SmartRules{}},
        {R"({"text":"live","artist":"Nina","album":"Blue","favorites":true,"neverPlayed":true,"hiRes":true,
             "addedDays":30,"sort":"duration","reverse":true,"limit":250})", full},
        // Values of the wrong kind or outside the allowed sets fall back one by one.
        {R"({"text":"x","artist":3,"album":null,"favorites":"yes","neverPlayed":1,"hiRes":null,
             "addedDays":14,"sort":"bpm","reverse":"true","limit":10})", textOnly},
        {R"({"text":"x","addedDays":30.5,"limit":"25"})", textOnly},
        {R"({"text":"x","sort":7})", textOnly},
    };
    for (const Case& c : cases) {
        // The cases share one EXPECT line, so the trace tells which stored text failed.
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(rules_from_json(json(c.stored)), c.expected);
    }
}

// Sets just two of the rules, so that the unset ones show how they are written.
TEST(SmartRulesJson, WritesEveryKeyAndReadsItsOwnFormBack) {
    SmartRules r;
    r.artist = "Nina";
    r.addedDays = 7;
    const QJsonObject o = to_json(r);
    EXPECT_EQ(o.keys().size(), 10);
    // An unset limit is present as null; a key left out would give an undefined value, for which
    // isNull is false.
    EXPECT_TRUE(o.value("limit").isNull());
    EXPECT_EQ(o.value("addedDays").toInt(), 7);
    EXPECT_EQ(o.value("sort").toString(), "added");
    // Back through the reader, the null limit has to become an empty optional again, or the JSON
    // forms would differ.
    EXPECT_EQ(rules_from_json(o), r);
}

// Checks operator== and state_key side by side, because both rest on to_json and have to agree on
// what counts as a difference.
TEST(SmartRulesJson, EqualityAndKeyFollowTheJsonValues) {
    SmartRules a, b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(state_key(a), state_key(b));
    b.limit = 25;
    EXPECT_FALSE(a == b);
    EXPECT_NE(state_key(a), state_key(b));
    // The limit goes back to unset so that the blank text is the one difference left for the next
    // comparison.
    b.limit.reset();
    b.text = " ";  // texts are compared as stored, untrimmed
    EXPECT_FALSE(a == b);
    EXPECT_NE(state_key(a), state_key(b));
}

// Six entries go in and three come out: the number id, the bare string and the entry without a
// name are dropped. "s3" has no rules and "s5" has an array in their place, and both are kept with
// default rules.
TEST(SmartListJson, DropsBadEntriesAndKeepsTheOrder) {
    const auto list = smart_list_from_json(json(R"([
        {"id":"s1","name":"One","rules":{"sort":"title"}},
        {"id":2,"name":"Number id"},
        "text",
        {"id":"s3","name":"Three"},
        {"id":"s4"},
        {"id":"s5","name":"Five","rules":[]}])"));
    // A fatal check, since the lines after it index the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "s1");
    EXPECT_EQ(list[0].rules.sort, TrackSort::title);
    EXPECT_EQ(list[1].id, "s3");
    EXPECT_EQ(list[1].rules, SmartRules{});
    EXPECT_EQ(list[2].id, "s5");
    // A single playlist object where an array is due gives an empty list; it is not taken as a
    // list of one.
    EXPECT_TRUE(smart_list_from_json(json(R"({"id":"s1","name":"One"})")).empty());
    // The kept entries survive a write and a read, with their order and the defaults filled in.
    EXPECT_EQ(smart_list_from_json(QJsonValue(to_json(list))), list);
}

TEST(SmartIds, AreMicrosecondsInLowerCaseBase36) {
    EXPECT_EQ(smart_id(0), "s0");
    EXPECT_EQ(smart_id(35), "sz");
    // 36 is the first value that needs two digits.
    EXPECT_EQ(smart_id(36), "s10");
    // The expected text comes from the same QString::number, so this case checks the prefix and
    // that a value beyond 32 bits passes whole.
    EXPECT_EQ(smart_id(1766131200000000), "s" + QString::number(1766131200000000LL, 36));
    const QString fresh = new_smart_id();
    EXPECT_TRUE(fresh.startsWith('s'));
    EXPECT_EQ(fresh, fresh.toLower());
    // Tells microseconds from milliseconds: a present time of about 1.7e15 µs takes ten base-36
    // digits, eleven characters with the prefix, while 1.7e12 ms would take eight digits and stop
    // at nine characters.
    EXPECT_GE(fresh.size(), 10);
}

TEST(SmartQuery, FollowsTheRules) {
    // A fixed time makes the cut-off exact: 7 days are 604,800,000 ms, so addedSinceMs is
    // 999,395,200,000.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000'000'000);
    SmartRules r;
    r.text = "  live ";
    r.artist = "  ";
    r.album = " Blue ";
    r.addedDays = 7;
    r.sort = TrackSort::artist;
    ui::TracksQuery q = smart_query(r, now);
    EXPECT_EQ(q.limit, 2000u);  // "All"
    EXPECT_EQ(q.search, "live");
    // A blank artist has to stay unset; an empty string in the query would be a different request.
    EXPECT_FALSE(q.artist.has_value());
    EXPECT_EQ(q.album, std::optional<std::string>("Blue"));
    EXPECT_EQ(q.sort, "artist");
    EXPECT_EQ(q.addedSinceMs, std::optional<int64_t>(1'000'000'000'000 - 7LL * 24 * 3600 * 1000));
    // The same rules again with a limit and without the days, to show that both values follow the
    // rules and not the query made before.
    r.limit = 50;
    r.addedDays.reset();
    q = smart_query(r, now);
    EXPECT_EQ(q.limit, 50u);
    EXPECT_FALSE(q.addedSinceMs.has_value());
}

TEST(RulesLine, JoinsThePartsThatApply) {
    // Texts of spaces alone count as absent, so this line has to equal the one for default rules.
    SmartRules blanks;
    blanks.text = "  ";
    blanks.artist = " ";
    SmartRules all;
    all.text = " live ";
    all.artist = "Nina";
    all.album = "Blue";
    all.favorites = all.neverPlayed = all.hiRes = true;
    all.addedDays = 30;
    all.sort = TrackSort::title;
    // Set on purpose although no expected line mentions it: the direction of the sort is not part
    // of the text.
    all.reverse = true;
    all.limit = 25;
    struct Case {
        const l10n::L10n* texts;
        SmartRules rules;
        const char* line;
    };
    const Case cases[] = {
        {&en(), SmartRules{}, "Recently added"},
        {&en(), blanks, "Recently added"},
        {&en(), all, "« live » · Nina · Blue · Favourites only · Never played · Hi-res · Last 30 days · Title · 25 tracks"},
        {&fr(), all, "« live » · Nina · Blue · Favoris uniquement · Jamais écoutés · Hi-res · 30 derniers jours · Titre · 25 titres"},
        {&mg(), all, "« live » · Nina · Blue · Tiako indrindra ihany · Mbola tsy nohenoina · Hi-res · 30 andro farany · Lohateny · Hira 25"},
    };
    // The literals hold « » and · as UTF-8, which fromUtf8 decodes.
    for (const Case& c : cases) EXPECT_EQ(rules_line(*c.texts, c.rules), QString::fromUtf8(c.line));
    // The labels stand in the order of TrackSort's enumerators, because the loop casts 0 to 5 to
    // that type; reordering the enum means reordering this array.
    const char* sorts[] = {"Title", "Artist", "Album", "Format", "Duration", "Recently added"};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(sort_label(en(), static_cast<TrackSort>(s)), sorts[s]);
}

// Covers the edges of each part: counts of 0, 1 and more, a duration just under the minute, and
// one or two missing entries. 3725 s is 1 h 2 min 5 s and reads "1 h 02", with the seconds
// dropped.
TEST(PlaylistLine, CountsDurationAndMissingEntries) {
    struct Case {
        const l10n::L10n* texts;
        uint32_t count;
        double seconds;
        int missing;
        const char* line;
    };
    const Case cases[] = {
        {&en(), 0, 0, 0, "no tracks"},
        {&en(), 1, 30, 0, "1 track"},
        {&en(), 3, 59.6, 0, "3 tracks"},
        {&en(), 3, 3725, 2, "3 tracks · 1 h 02 · 2 missing tracks"},
        {&en(), 2, 600, 1, "2 tracks · 10 min · 1 missing track"},
        {&fr(), 0, 0, 0, "aucun titre"},
        {&fr(), 3, 3725, 2, "3 titres · 1 h 02 · 2 titres introuvables"},
        {&mg(), 1, 0, 1, "hira 1 · hira 1 tsy hita"},
    };
    for (const Case& c : cases) EXPECT_EQ(playlist_line(*c.texts, c.count, c.seconds, c.missing), QString::fromUtf8(c.line));
}

// `before` is the distance back from `now`, in milliseconds. The cases sit at the unit edges: 59
// min 59 s still counts in minutes, 47 h is one day and 48 h two. The negative one lies five
// minutes ahead and reads "just now".
TEST(Ago, TruncatesToWholeUnits) {
    const int64_t now = 10'000'000'000;
    const int64_t s = 1000, m = 60 * s, h = 60 * m;
    struct Case {
        const l10n::L10n* texts;
        int64_t before;
        const char* text;
    };
    const Case cases[] = {
        {&en(), 30 * s, "just now"},
        {&en(), -5 * m, "just now"},
        {&en(), 59 * m + 59 * s, "59 min ago"},
        {&en(), 23 * h + 59 * m, "23 h ago"},
        {&en(), 24 * h, "yesterday"},
        {&en(), 47 * h, "yesterday"},
        {&en(), 48 * h, "2 days ago"},
        {&fr(), 5 * m, "il y a 5 min"},
        {&fr(), 72 * h, "il y a 3 jours"},
        {&mg(), 2 * h, "2 ora lasa izay"},
    };
    for (const Case& c : cases) EXPECT_EQ(ago(*c.texts, now - c.before, now), QString::fromUtf8(c.text)) << c.before;
}

// The fields of an event are the key, Alt and repeat, in that order. The cases pair them with a
// row count and a cursor, and expect either one filled action or an outcome left at its defaults.
TEST(PlaylistKeys, FollowTheCursor) {
    using K = KeyEvent::Key;
    struct Case {
        KeyEvent event;
        int count;
        std::optional<int> selected;
        KeyOutcome expected;
    };
    const auto sel = [](int s) { KeyOutcome o; o.handled = true; o.select = s; return o; };
    const auto mv = [](int f, int t) { KeyOutcome o; o.handled = true; o.move = std::make_pair(f, t); return o; };
    // What Alt with an arrow gives when the entry is already at that end: the key is taken, and no
    // action is set.
    KeyOutcome handledOnly;
    handledOnly.handled = true;
    KeyOutcome del;
    del.handled = true;
    del.remove = 2;
    KeyOutcome enter;
    enter.handled = true;
    enter.play = 2;
    const Case cases[] = {
        {{K::down, false, false}, 5, std::nullopt, sel(0)},
        {{K::down, true, false}, 5, std::nullopt, sel(0)},
        {{K::up, false, true}, 5, std::nullopt, sel(0)},
        {{K::down, false, true}, 5, 2, sel(3)},
        {{K::up, false, false}, 5, 0, sel(0)},
        {{K::down, false, false}, 5, 4, sel(4)},
        {{K::down, true, false}, 5, 2, mv(2, 3)},
        {{K::up, true, true}, 5, 2, mv(2, 1)},
        {{K::up, true, false}, 5, 0, handledOnly},    // nowhere to go: handled, nothing sent
        {{K::down, true, false}, 1, 0, handledOnly},
        {{K::del, false, false}, 5, 2, del},
        {{K::del, false, true}, 5, 2, KeyOutcome{}},  // a held Delete removes once
        {{K::enter, false, false}, 5, 2, enter},
        {{K::enter, false, true}, 5, 2, KeyOutcome{}},
        {{K::del, false, false}, 5, std::nullopt, KeyOutcome{}},
        {{K::enter, false, false}, 5, std::nullopt, KeyOutcome{}},
        {{K::other, false, false}, 5, 2, KeyOutcome{}},
        // An empty playlist: nothing to select, move, remove or play.
        {{K::down, false, false}, 0, std::nullopt, KeyOutcome{}},
        {{K::up, true, false}, 0, 0, KeyOutcome{}},
        {{K::del, false, false}, 0, 0, KeyOutcome{}},
        {{K::enter, false, false}, 0, 0, KeyOutcome{}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The index of the case, counted from zero, is what a failure shows.
        SCOPED_TRACE(i++);
        const KeyOutcome out = playlist_key(c.event, c.count, c.selected);
        // Compared field by field, so a failure names the part that differs.
        EXPECT_EQ(out.handled, c.expected.handled);
        EXPECT_EQ(out.select, c.expected.select);
        EXPECT_EQ(out.move, c.expected.move);
        EXPECT_EQ(out.remove, c.expected.remove);
        EXPECT_EQ(out.play, c.expected.play);
    }
}

// At an edge step_target gives nothing, whereas a plain arrow in playlist_key gives the same row
// again. After a removal the cursor keeps its index unless the last row went, and an emptied list
// has no cursor.
TEST(PlaylistSelection, StepsAndRemovals) {
    EXPECT_EQ(step_target(1, -1, 3), std::optional<int>(0));
    EXPECT_EQ(step_target(0, -1, 3), std::nullopt);
    EXPECT_EQ(step_target(2, 1, 3), std::nullopt);
    EXPECT_EQ(step_target(0, 1, 0), std::nullopt);
    EXPECT_EQ(selection_after_remove(4, 5), std::optional<int>(3));
    EXPECT_EQ(selection_after_remove(0, 5), std::optional<int>(0));
    EXPECT_EQ(selection_after_remove(0, 1), std::nullopt);
}

TEST(PlayPick, LeavesMissingFilesOutButTheStart) {
    std::vector<api::LibraryItem> items(4);
    items[0].missing = items[2].missing = true;
    // Item 0 is missing too, but it is the one asked for and so stays; item 2 is left out.
    PlayPick p = play_pick(items, 0);
    EXPECT_EQ(p.indexes, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(p.start, 0);
    // Now item 0 is left out and everything moves up one place, so the start at item 2 becomes
    // position 1 of the queue.
    p = play_pick(items, 2);
    EXPECT_EQ(p.indexes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.start, 1);
}

// For "../../etc/passwd" the slashes go first, giving ".._.._etc_passwd"; then each ".." becomes
// one more "_", which makes the four at the front. The ".." case ends as "_" and not as
// "playlist", because the replacement comes before the dots are cut.
TEST(ExportName, IsOneBareFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Road trip", "Road trip.m3u8"},
        {"../../etc/passwd", "____etc_passwd.m3u8"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.m3u8"},
        {"..", "_.m3u8"},
        {".hidden", "hidden.m3u8"},
        {"   ", "playlist.m3u8"},
        {"Été « live »", "Été « live ».m3u8"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(export_file_name(QString::fromUtf8(name)), QString::fromUtf8(file)) << name;
}

}  // namespace
}  // namespace kestova::playlists
