// The track table: which source tracks are kept, the words and states of its rows, their cells
// and labels, and when the table rebuilds.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>

#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>

#include "dj_row_actions.hpp"
#include "dj_track_table.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::dj {
namespace {

// The three text tables are handed to the rules as arguments, so one test can compare languages
// without switching any application setting.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// The path is derived from the id alone, so two calls with one id give the same path. No artist
// (nullopt), an empty artist and a blank one are separate inputs here, and the tests below expect
// different results from them.
api::LibraryItem track(TrackId id, std::string title = "T", std::optional<std::string> artist = {}) {
    api::LibraryItem i;
    i.id = id;
    i.title = std::move(title);
    i.path = "/music/" + std::to_string(id) + ".mp3";
    i.artist = std::move(artist);
    return i;
}

// A null `bpm` stands for an analysis that found no tempo, which differs from a track with no
// entry in `analyses`: the first reads "Uncertain", the second "Pending". The default confidence
// of 1.0 lies well above the 0.5 limit, so callers that leave it out get "Reliable".
DjAnalysis analysis(std::optional<double> bpm, double confidence = 1.0, double energy = 0.5) {
    DjAnalysis a;
    a.bpm = bpm;
    a.confidence = confidence;
    a.energy = energy;
    return a;
}

// A state built field by field, each collection a new object.
struct StateBuilder {
    std::vector<api::LibraryItem> library;
    std::map<TrackId, DjAnalysis> analyses;
    // An override needs no analysis beside it: a track found only here reads "Corrected" and takes
    // part in the tempo filter with this BPM.
    std::map<TrackId, double> overrides;
    std::map<TrackId, std::string> errors;
    std::set<TrackId> played, excluded;
    // Keys are in the form the lookup compares: lower case, without blanks around them.
    DjArtists artists;
    std::vector<api::LibraryItem> queue;
    std::optional<api::LibraryItem> deckA, deckB;
    double crossfader = 0.0;

    // The builder stays usable afterwards: a test may change one field and build again, and the
    // states built before keep their own frozen copies.
    DjState build() const {
        DjStateChange c;
        c.library = freeze(library);
        c.analyses = freeze(analyses);
        c.bpmOverrides = freeze(overrides);
        c.analysisErrors = freeze(errors);
        c.played = freeze(played);
        c.excluded = freeze(excluded);
        c.excludedArtists = freeze(artists);
        c.queue = freeze(queue);
        // Both decks are present even when nothing is loaded; index 0 is deck A and index 1 deck
        // B, and an empty optional leaves that deck without a track.
        std::vector<DjDeck> decks(2);
        decks[0].item = deckA;
        decks[1].item = deckB;
        c.decks = freeze(decks);
        c.crossfader = crossfader;
        return DjState{}.copy(c);
    }
};

// Several tracks match two rules at once, and those pin the order. For the state, missing beats a
// deck, a deck beats the queue, and played beats an error. For the word, a correction beats an
// error. Moving a rule in either function should make one of these rows fail.
TEST(DjTrackRules, AnalysisWordAndRowStateTakeTheFirstMatchingRule) {
    api::LibraryItem missing = track(9, "Gone");
    missing.missing = true;
    StateBuilder b;
    b.analyses = {{1, analysis(128, 0.5)}, {2, analysis(128, 0.49)}, {3, analysis(std::nullopt, 0.9)},
                  {4, analysis(120)},      {5, analysis(120)},       {6, analysis(120)},
                  {7, analysis(120)},      {8, analysis(120)}};
    // Track 10 has both an override and an error, so its word and its state come from different
    // facts: "Corrected" beside "ERROR".
    b.overrides = {{10, 100.0}};
    b.errors = {{10, "Analyse indisponible"}, {11, "Analyse indisponible"}, {12, "Analyse indisponible"}};
    b.played = {12, 8};
    b.excluded = {6};
    b.artists = {"the rockers"};
    b.queue = {track(4), track(5)};
    b.deckA = track(4);
    // The missing file is also loaded on deck B, so this row would read "ON B" if the deck were
    // looked at first.
    b.deckB = missing;
    const DjState s = b.build();

    struct Case {
        api::LibraryItem track;
        const char* word;
        std::uint32_t wordColor;
        const char* state;
        std::uint32_t stateColor;
    };
    const Case cases[] = {
        {track(1), "Reliable", djrow::midGrey, "", djrow::dimGrey},              // confidence exactly 0.5
        {track(2), "Uncertain", djrow::amber, "", djrow::dimGrey},               // 0.49
        {track(3), "Uncertain", djrow::amber, "", djrow::dimGrey},               // no BPM
        {track(4), "Reliable", djrow::midGrey, "ON A", djrow::deckA},       // on deck A and queued
        {track(5), "Reliable", djrow::midGrey, "QUEUED", djrow::nearWhite},
        {track(6), "Reliable", djrow::midGrey, "EXCLUDED", djrow::dimGrey},
        {track(7, "x", " The Rockers "), "Reliable", djrow::midGrey, "EXCLUDED", djrow::dimGrey},  // its artist
        {track(8), "Reliable", djrow::midGrey, "PLAYED", djrow::lightGrey},
        {missing, "Pending", djrow::dimGrey, "MISSING", djrow::red},             // missing, on deck B
        {track(10), "Corrected", djrow::midGrey, "ERROR", djrow::red},           // corrected although failed
        {track(11), "Unavailable", djrow::red, "ERROR", djrow::red},
        {track(12), "Unavailable", djrow::red, "PLAYED", djrow::lightGrey},      // played wins over the error
        {track(13), "Pending", djrow::dimGrey, "", djrow::dimGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track.id);
        // Text and colour are compared as one DjWord, so a right word in the wrong colour fails
        // too.
        EXPECT_EQ(djAnalysisWord(en(), s, c.track), (DjWord{c.word, c.wordColor}));
        EXPECT_EQ(djRowState(en(), s, c.track), (DjWord{c.state, c.stateColor}));
    }

    // Deck B of the state above holds the missing track, whose row says "MISSING", so the "ON B"
    // text needs a state of its own.
    StateBuilder onB;
    onB.deckB = track(1);
    EXPECT_EQ(djRowState(en(), onB.build(), track(1)).text, "ON B");
    // The language follows the texts given; the Malagasy ones hold the typographic apostrophe.
    EXPECT_EQ(djRowState(fr(), s, track(4)).text, "SUR A");
    EXPECT_EQ(djRowState(mg(), s, track(5)).text, "AO AMIN\u2019NY FILAHARANA");
    EXPECT_EQ(djAnalysisWord(fr(), s, track(13)).text, "En attente");
}

TEST(DjTrackRules, SearchAndFiltersKeepSourceTracksInOrder) {
    api::LibraryItem video = track(20, "Rock video");
    // Its title contains "Rock", so the searches below would find it if the video flag were not
    // checked as well.
    video.video = true;
    const std::vector<api::LibraryItem> tracks{
        track(1, "Rock Anthem", "Kora"), track(2, "Night", "The Rockers"), track(3, "Anthem", "Theo"),
        track(4, "Café", "Zaza"),        video,                            track(5, "Other", "Nobody"),
        track(1, "Rock Anthem", "Kora"),  // a playlist may hold a track twice
    };
    StateBuilder b;
    b.library = tracks;
    b.played = {2};
    b.analyses = {{1, analysis(120)}, {3, analysis(120)}};
    const DjState s = b.build();

    struct Case {
        const char* what;
        DjTableFilter filter;
        // Positions in `tracks`, not track ids: the second copy of track 1 is position 6, and the
        // video at position 4 appears in no result.
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"no filter: every track but the video", {}, {0, 1, 2, 3, 5, 6}},
        {"blanks around, any case", {"  ROCK \t"}, {0, 1, 6}},
        {"title and artist are one text joined by a space", {"anthem the"}, {2}},
        {"accents are not folded", {"cafe"}, {}},
        {"accented key", {"CAFÉ"}, {3}},
        {"not played", {"", false, true, false}, {0, 2, 3, 5, 6}},
        {"analysed", {"", false, false, true}, {0, 2, 6}},
        {"search and analysed", {"rock", false, false, true}, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(djTableRows(s, tracks, c.filter), c.kept);
        // One text for each source track, the video included, because the texts are looked up by
        // the same positions as the tracks. Passing them only saves building them again; the
        // result must equal that of the call without them.
        std::vector<std::string> texts;
        for (const auto& t : tracks) texts.push_back(djSearchText(t));
        EXPECT_EQ(djTableRows(s, tracks, c.filter, &texts), c.kept) << "with the kept search texts";
    }
}

// Tempos also match at double or half speed. Against 128 BPM, 124 is near as it stands, 64 doubles
// to 128 and 250 halves to 125, while 140 is too far. Track 5 has no tempo and drops out; track 6
// passes through its override of 129. The positions kept are therefore 0, 1, 2 and 5.
TEST(DjTrackRules, CloseTempoComparesWithTheAudibleDeck) {
    const std::vector<api::LibraryItem> tracks{track(1), track(2), track(3), track(4), track(5), track(6)};
    StateBuilder b;
    b.library = tracks;
    b.analyses = {{1, analysis(124)}, {2, analysis(64)}, {3, analysis(250)}, {4, analysis(140)},
                  {5, analysis(std::nullopt)}, {7, analysis(128)}, {8, analysis(90)}};
    b.overrides = {{6, 129.0}};
    // The deck tracks 8 and 7 are not in the library or the list; their tempo is found through
    // `analyses` by id.
    b.deckA = track(8);
    b.deckB = track(7);
    DjTableFilter close{"", true, false, false};

    b.crossfader = 0.5;  // exactly 0.5: deck B (128 BPM) is the reference
    EXPECT_EQ(djReferenceBpm(b.build()), 128.0);
    EXPECT_EQ(djTableRows(b.build(), tracks, close), (std::vector<std::size_t>{0, 1, 2, 5}));

    b.crossfader = 0.49;  // deck A at 90 BPM
    // Even with halving and doubling nothing comes near 90: the closest is 140 halved to 70, still
    // 20 BPM away.
    EXPECT_EQ(djTableRows(b.build(), tracks, close), (std::vector<std::size_t>{}));

    // The crossfader is still at 0.49 and deck B still holds its 128 BPM track, so this also shows
    // that the reference does not fall back to the other deck.
    b.deckA.reset();  // an empty reference deck lists nothing
    EXPECT_FALSE(djReferenceBpm(b.build()));
    EXPECT_TRUE(djTableRows(b.build(), tracks, close).empty());
    b.deckA = track(5);  // a reference track without tempo neither
    EXPECT_TRUE(djTableRows(b.build(), tracks, close).empty());
}

TEST(DjTrackRules, CellsLabelsAndCounts) {
    // The decimal stays even when it is zero: 127.96 rounds to 128.0, not to 128.
    EXPECT_EQ(djBpmCell(127.96), "128.0");
    EXPECT_EQ(djBpmCell(124.44), "124.4");
    EXPECT_EQ(djBpmCell(std::nullopt), "—");

    const DjWord reliable{"Reliable", djrow::midGrey}, queued{"QUEUED", djrow::nearWhite}, none{"", djrow::dimGrey};
    EXPECT_EQ(djRowLabel(en(), track(1, "Night Drive", "Kora Lane"), 124.4, reliable, queued),
              "Night Drive, Kora Lane, 124 BPM, Reliable, QUEUED");
    // The label rounds to whole beats, 127.5 going up to 128, and an empty state adds neither a
    // word nor a trailing comma.
    EXPECT_EQ(djRowLabel(en(), track(1, "A"), 127.5, reliable, none), "A, Unknown artist, 128 BPM, Reliable");
    // Only an absent artist is replaced by "Unknown artist"; an empty one is kept, which leaves
    // the gap between the two commas.
    EXPECT_EQ(djRowLabel(en(), track(1, "A", ""), 127.96, reliable, none), "A, , 128 BPM, Reliable");
    EXPECT_EQ(djRowLabel(fr(), track(1, "A"), std::nullopt, {"En attente", 0}, none),
              "A, Artiste inconnu, tempo inconnu, En attente");

    struct Count {
        std::size_t n;
        const char *en, *fr, *mg;
    };
    // English and French change the noun between 1 and the other counts, zero taking the plural.
    // Malagasy keeps one form and puts the number after it, so the number cannot simply be glued
    // in front of a word.
    for (const Count& c : {Count{0, "0 tracks", "0 titres", "hira 0"}, Count{1, "1 track", "1 titre", "hira 1"},
                           Count{2, "2 tracks", "2 titres", "hira 2"}}) {
        EXPECT_EQ(djTrackCount(en(), c.n), c.en);
        EXPECT_EQ(djTrackCount(fr(), c.n), c.fr);
        EXPECT_EQ(djTrackCount(mg(), c.n), c.mg);
    }

    EXPECT_EQ(djEnergyLabel(en(), 3), "Energy 3 of 5");
    EXPECT_EQ(djEnergyLabel(fr(), 5), "Énergie 5 sur 5");
    EXPECT_EQ(djEnergyLabel(en(), std::nullopt), "Unknown energy");

    api::LibraryItem t = track(1);
    // Seconds become milliseconds, 187.4 giving 187400. Zero and negative durations count as
    // unknown, just like an absent one.
    for (auto [duration, ms] : {std::pair<std::optional<double>, std::optional<std::int64_t>>{187.4, 187400},
                                {0.0, std::nullopt}, {std::nullopt, std::nullopt}, {-3.0, std::nullopt}}) {
        t.duration = duration;
        EXPECT_EQ(djLengthMs(t), ms);
    }

    // 474 fixed; 240 left over share 14:10; a narrow table leaves the flexible columns at 0.
    EXPECT_EQ(djColumnWidths(714), (std::vector<double>{22, 140, 100, 56, 104, 62, 48, 84, 98}));
    // 300 is 174 less than the fixed columns need. The negative rest is not shared out, so the
    // columns still add up to 474, wider than the table itself.
    EXPECT_EQ(djColumnWidths(300), (std::vector<double>{22, 0, 0, 56, 104, 62, 48, 84, 98}));

    EXPECT_TRUE(djHasArtist(track(1, "A", "Kora")));
    EXPECT_FALSE(djHasArtist(track(1, "A", "  \t")));
    EXPECT_FALSE(djHasArtist(track(1, "A")));
}

// The table as QML uses it: rows and their roles, the menu, and when it rebuilds.
TEST(DjTrackTableModel, RebuildsOnlyForWhatItShows) {
    StateBuilder b;
    b.library = {track(1, "Rock Anthem", "Kora"), track(2, "Blank", "   "), track(3, "Calm")};
    b.analyses = {{1, analysis(128, 1, 0.9)}, {3, analysis(90, 1, 0.1)}};
    DjState s = b.build();
    DjTrackTable table;
    table.rebuildWith(s);  // no source given: the mixer's library
    ASSERT_EQ(table.count(), 3);
    // The row model is fetched once and read again after later rebuilds, so it must stay the same
    // object while its contents change.
    DjTrackRows* rows = table.rows();
    const auto role = [&](int row, int r) { return rows->data(rows->index(row), r); };
    // The shown number counts from 1, whereas the odd flag follows the index from 0: the row
    // numbered 2 is the odd one.
    EXPECT_EQ(role(0, DjTrackRows::NumberRole).toInt(), 1);
    EXPECT_FALSE(role(0, DjTrackRows::OddRole).toBool());
    EXPECT_TRUE(role(1, DjTrackRows::OddRole).toBool());
    EXPECT_EQ(role(0, DjTrackRows::BpmRole).toString(), QStringLiteral("128.0"));
    EXPECT_EQ(role(1, DjTrackRows::BpmRole).toString(), QStringLiteral("—"));
    EXPECT_EQ(role(1, DjTrackRows::ArtistRole).toString(), QStringLiteral("   "));  // the blanks as they are
    EXPECT_EQ(role(0, DjTrackRows::EnergyRole).toInt(), 3);  // two analysed: the calmer 1, the other 3
    EXPECT_EQ(role(2, DjTrackRows::EnergyRole).toInt(), 1);
    // Track 2 has no analysis; 0 lies outside the levels 1 to 5 and so can mean "unknown" in a
    // plain integer role.
    EXPECT_EQ(role(1, DjTrackRows::EnergyRole).toInt(), 0);
    EXPECT_EQ(role(0, DjTrackRows::TrackRole).toMap().value("id").toLongLong(), 1);
    EXPECT_EQ(role(0, DjTrackRows::WordColorRole).value<QColor>(), QColor::fromRgba(djrow::midGrey));

    // The artist's choices only for an artist that is not blank.
    const auto values = [&](const QVariantList& items) {
        // Joining the values checks their presence and their order in a single comparison.
        QStringList v;
        for (const QVariant& i : items) v << i.toMap().value("value").toString();
        return v.join(',');
    };
    EXPECT_EQ(values(table.menuItems(0)), QStringLiteral("A,B,queue,bpm,reanalyse,exclude,artist"));
    EXPECT_EQ(values(table.menuItems(1)), QStringLiteral("A,B,queue,bpm,reanalyse,exclude"));
    // This list leaves out loading and queueing and has an order of its own, so a change to the
    // menu does not carry over to it by itself.
    EXPECT_EQ(values(table.accessibilityActions(0)), QStringLiteral("bpm,exclude,reanalyse,artist"));
    EXPECT_EQ(values(table.accessibilityActions(1)), QStringLiteral("bpm,exclude,reanalyse"));

    // Deck positions, gains and notices leave listView alone: no rebuild.
    const int builds = table.builds();
    DjStateChange noise;
    noise.master = 0.3;
    noise.message = DjMessage{DjNotice::paused, std::nullopt};
    std::vector<DjDeck> decks(2);
    decks[0].snapshot.position = std::chrono::seconds(42);
    // The decks are a new frozen object although their tracks are unchanged. A check that only
    // compared the collection's identity would rebuild here, and so on each move of the playing
    // position.
    noise.decks = freeze(decks);
    s = s.copy(noise);
    table.follow(s);
    table.setQuery(QString());  // unchanged input
    EXPECT_EQ(table.builds(), builds);

    // A queued track changes its row in place.
    DjStateChange queue;
    queue.queue = freeze(std::vector<api::LibraryItem>{track(3)});
    // `s` itself is not updated; only the table receives the queued state. The filters that follow
    // work on that state, since setQuery rebuilds from the last one the table was given.
    table.follow(s.copy(queue));
    EXPECT_EQ(table.builds(), builds + 1);
    EXPECT_EQ(role(2, DjTrackRows::StateRole).toString(), QStringLiteral("QUEUED"));

    table.setQuery(QStringLiteral(" rock"));
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.countText(), QStringLiteral("1 track"));
    table.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(table.countText(), QStringLiteral("0 tracks"));
    EXPECT_EQ(table.emptyText(), QStringLiteral("No track matches."));

    // The query "zzz" is still set, yet the text must speak of the empty source: having no tracks
    // at all takes precedence over having no match.
    table.setSource(freeze(std::vector<api::LibraryItem>{}));
    table.rebuildWith(DjState{});
    EXPECT_EQ(table.emptyText(), QStringLiteral("No tracks. Add your music to the Kestova library."));
}

TEST(DjTrackTableModel, ASourceOfIdsTakesTheLibrarysTracks) {
    // A playlist's ids in its order, one twice, one the DJ library does not hold.
    StateBuilder b;
    b.library = {track(1, "One"), track(2, "Two"), track(3, "Three")};
    DjTrackTable table;
    // The ids arrive before any state, so they can only be resolved once rebuildWith brings the
    // library. Of 3, 1, 99, 3 the unknown 99 is dropped and the repeated 3 kept, which leaves
    // three rows.
    table.setTracks(QVariant::fromValue(QList<qint64>{3, 1, 99, 3}));
    table.rebuildWith(b.build());
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.track(0).toMap().value("title").toString(), QStringLiteral("Three"));
    EXPECT_EQ(table.track(1).toMap().value("title").toString(), QStringLiteral("One"));
    EXPECT_EQ(table.track(2).toMap().value("title").toString(), QStringLiteral("Three"));
    const int builds = table.builds();
    // This is a newly made list with equal contents, so the ids must be compared by value to
    // notice that nothing changed.
    table.setTracks(QVariant::fromValue(QList<qint64>{3, 1, 99, 3}));  // handed again: no rebuild
    EXPECT_EQ(table.builds(), builds);
    // Here the numbers come as a list of variants instead of a QList of qint64; both forms must be
    // accepted, and the new source shows without another rebuildWith.
    table.setTracks(QVariantList{2});  // a JS array
    EXPECT_EQ(table.track(0).toMap().value("title").toString(), QStringLiteral("Two"));
}

// Once the first list is released, its memory may be given to the second, so an address alone
// cannot tell them apart. Both hold two tracks, so their length cannot either. With the texts "a"
// and "b" left over, the search for "b" would keep position 1 instead of 0.
TEST(DjTrackTableModel, ASourceWithTheSameAddressIsSearchedAnew) {
    // The search texts are kept by the source's identity; a new list must not reuse them.
    DjTrackTable table;
    table.setQuery(QStringLiteral("b"));
    table.setSource(freeze(std::vector<api::LibraryItem>{track(1, "a"), track(2, "b")}));
    table.rebuildWith(DjState{});
    EXPECT_EQ(table.kept(), (std::vector<std::size_t>{1}));
    table.setSource(freeze(std::vector<api::LibraryItem>{track(3, "b"), track(4, "a")}));
    // setSource rebuilds by itself from the state given earlier; no second rebuildWith is needed.
    EXPECT_EQ(table.kept(), (std::vector<std::size_t>{0}));
}

TEST(DjAccessibleRowNode, OffersItsActionsToAssistiveTechnology) {
    // Qt reads the platform when the application object is constructed, so this must come first;
    // "offscreen" lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so both must live as long as it does; as
    // locals they would dangle after this test.
    static int argc = 1;
    static char name[] = "dj_table_tests";
    static char* argv[] = {name, nullptr};
    // A process may hold only one application object, so one is created only if none exists. It is
    // left alive on purpose of the static pointer, and a repeated run of the test finds it again.
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    (void)app;

    DjAccessibleRow row;
    row.setName(QStringLiteral("Night Drive, Kora Lane, 124 BPM, Reliable"));
    QVariantList actions;
    // Each action has two names: assistive technology sees and asks for `text`, while the
    // `triggered` signal carries `value`, which does not change with the language.
    for (auto [value, text] : {std::pair{"bpm", "Correct the BPM"}, {"exclude", "Leave out of this party"},
                               {"reanalyse", "Analyse again"}})
        actions.push_back(QVariantMap{{"value", value}, {"text", text}});
    row.setActions(actions);
    QString ran;
    QObject::connect(&row, &DjAccessibleRow::triggered, [&](const QString& v) { ran = v; });

    // QAccessible owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::ListItem);
    EXPECT_EQ(node->text(QAccessible::Name), row.name());
    EXPECT_EQ(node->childCount(), 0);
    QAccessibleActionInterface* act = node->actionInterface();
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->actionNames(),
              (QStringList{"Correct the BPM", "Leave out of this party", "Analyse again"}));
    act->doAction(QStringLiteral("Analyse again"));
    EXPECT_EQ(ran, QStringLiteral("reanalyse"));
    // Without this, the "reanalyse" left from the call before would hide whether the unknown
    // action emitted anything.
    ran.clear();
    act->doAction(QStringLiteral("Play"));  // not one of its actions
    EXPECT_TRUE(ran.isEmpty());
}

}  // namespace
}  // namespace kestova::dj
