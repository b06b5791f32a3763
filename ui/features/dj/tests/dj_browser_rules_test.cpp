// The track browser's sources, analysis panel and scope rules, and the side panel's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dj_side_panel_rules.hpp"
#include "dj_sources_rules.hpp"

namespace kestova::dj {
namespace {

// Checks the track browser and side panel rules as plain functions: a test builds library items,
// analyses or a whole DjState in memory and compares the texts, rows and id lists that come back.
// States are made by filling a DjStateChange, wrapping its containers with freeze and applying it
// with copy, and a second copy on top keeps what its change leaves unset. Rules that produce text
// take the language table first, so one input can be checked in several languages. The tests share
// no state, so their order does not matter.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }
const l10n::L10n& mg() { return l10n::lookup_l10n(l10n::Language::mg); }

// The title is built from the id, so an expected "Track 1" further down comes from id 1. The item
// counts as music unless the test sets video or focusKind afterwards. Several items may share one
// path, since the expected lists identify tracks by id.
api::LibraryItem item(TrackId id, std::string path, std::optional<std::string> genre = std::nullopt,
                      std::optional<std::string> artist = std::nullopt) {
    api::LibraryItem i;
    i.id = id;
    i.title = "Track " + std::to_string(id);
    i.path = std::move(path);
    i.video = false;
    i.genre = std::move(genre);
    i.artist = std::move(artist);
    return i;
}

// Everything except the library keeps its default, so this state has no analyses, no scope and no
// run in progress.
DjState withLibrary(std::vector<api::LibraryItem> library) {
    DjStateChange c;
    c.library = freeze(std::move(library));
    return DjState{}.copy(c);
}

DjAnalysis analysis(double bpm, double energy) {
    DjAnalysis a;
    a.bpm = bpm;
    a.energy = energy;
    a.confidence = 1;
    return a;
}

TEST(DjFolderLabel, ShortLabelOfAPath) {
    // The label keeps the last two parts of the path, whichever slash separates them, and a
    // trailing slash adds no part. "D:\Audio\Rock" has three parts and loses the drive, while
    // "D:/Audio/" has two and keeps it. A path without any part comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"D:\\Audio\\Rock", "Audio \u203A Rock"},
        {"E:\\", "E:"},
        {"D:/Audio/", "D: \u203A Audio"},
        {"", ""},
        {"//\\/", "//\\/"},
        {"/home/ana/Music", "ana \u203A Music"},
        {"\\\\nas\\share\\DJ", "share \u203A DJ"},
    };
    for (const auto& [path, label] : cases) EXPECT_EQ(djFolderLabel(path), label) << path;
}

TEST(DjSourceValue, EqualityAndHashFollowEachKindsRule) {
    struct Case {
        DjSource a, b;
        bool equal;
    };
    // Genres compare without regard to case, but a trailing space makes another source. Folder
    // paths compare exactly, so a different slash or case is a different source. The last two rows
    // show that the kind takes part too: the same text under another kind does not match.
    const std::vector<Case> cases = {
        {DjSource::all(), DjSource::all(), true},
        {DjSource::playlistOf(4), DjSource::playlistOf(4), true},
        {DjSource::playlistOf(4), DjSource::playlistOf(5), false},
        {DjSource::genreOf("Rock"), DjSource::genreOf("rOCK"), true},
        {DjSource::genreOf("Rock"), DjSource::genreOf("Rock "), false},
        {DjSource::folderOf("C:/Music"), DjSource::folderOf("C:/Music"), true},
        {DjSource::folderOf("C:/Music"), DjSource::folderOf("c:/music"), false},
        {DjSource::folderOf("C:/Music"), DjSource::folderOf("C:\\Music"), false},
        {DjSource::genreOf("x"), DjSource::folderOf("x"), false},
        {DjSource::all(), DjSource::playlistOf(0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.text << " / " << c.b.text;
        // Hashes are compared for equal pairs only: equal sources must hash alike for hashed
        // lookups to work, whereas unequal ones may collide.
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash()) << c.a.text;
        }
    }
}

TEST(DjGenreEntries, MergeSpellingsSkipPlaceholdersAndKeepTwelve) {
    std::vector<api::LibraryItem> lib;
    // Ids follow the order of insertion, which the expected list below relies on: Rock 1 to 5,
    // Jazz 6 to 8, "rock " 9 and 10, placeholders 11 to 15, no genre 16, the video 17 and spoken
    // word 18 to 20.
    TrackId id = 1;
    for (int i = 0; i < 5; ++i) lib.push_back(item(id++, "/m/a.mp3", "Rock"));
    for (int i = 0; i < 3; ++i) lib.push_back(item(id++, "/m/b.mp3", "Jazz"));
    for (int i = 0; i < 2; ++i) lib.push_back(item(id++, "/m/c.mp3", "rock "));
    for (const char* g : {" Musique ", "unknown", "Other", "   ", ""}) lib.push_back(item(id++, "/m/d.mp3", g));
    lib.push_back(item(id++, "/m/e.mp3"));
    // The video has the genre Jazz, as does the podcast below, so counting either by mistake would
    // raise Jazz above 3.
    auto video = item(id++, "/m/f.mkv", "Jazz");
    video.video = true;
    lib.push_back(video);
    // Spoken word is not music here: its genres are not listed.
    for (auto [genre, kind] : {std::pair{"Audiobook", api::FocusKind::audiobook}, {"Course", api::FocusKind::course},
                               {"Jazz", api::FocusKind::podcast}}) {
        auto spoken = item(id++, "/m/g.mp3", genre);
        spoken.focusKind = kind;
        lib.push_back(spoken);
    }

    const auto entries = djGenreEntries(lib);
    // Spellings are merged after trimming and without regard to case: 5 "Rock" and 2 "rock " make
    // 7 under one name. The most frequent genre comes first.
    ASSERT_EQ(entries, (std::vector<DjGenreEntry>{{"Rock", 7}, {"Jazz", 3}}));

    // Genre Rock as a source: every spelling, library order.
    const auto ids = djSourceTracks(DjSource::genreOf("Rock"), lib, std::nullopt);
    // Ids 9 and 10 are the "rock " items. Finding a genre's tracks is thus more lenient than
    // comparing two genre sources, where the extra space counts.
    EXPECT_EQ(ids, (std::vector<TrackId>{1, 2, 3, 4, 5, 9, 10}));

    // Thirteen genres: the least frequent one is left out, in the column and in the scope menu.
    std::vector<api::LibraryItem> many;
    id = 1;
    // Genre number g gets g + 1 tracks, so no two genres tie: G0 has 1 and G12 has 13. With twelve
    // kept, G0 drops out and G1 with 2 tracks is the last.
    for (int g = 0; g < 13; ++g)
        for (int n = 0; n <= g; ++n) many.push_back(item(id++, "/m/x.mp3", "G" + std::to_string(g)));
    const auto twelve = djGenreEntries(many);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.front(), (DjGenreEntry{"G12", 13}));
    EXPECT_EQ(twelve.back(), (DjGenreEntry{"G1", 2}));
    const auto menu = djScopeMenu(en(), {}, twelve);
    // The divider takes an index of its own, which puts the first genre at index 2.
    ASSERT_EQ(menu.size(), 1u + 1u + 12u);  // all music, divider, genres
    EXPECT_EQ(menu[2].text, "Genre G12 (13)");
    EXPECT_EQ(menu[2].value, "genre:G12");
}

TEST(DjFolderEntries, MusicFoldersAlwaysOthersOnlyWithMusic) {
    // Track 2 differs from the watched "D:/Mix/" in case and slashes and still counts as inside
    // it. Track 4 lies in "Mix2", which only begins with the same letters, so a plain prefix test
    // would wrongly count 3 tracks instead of 2.
    std::vector<api::LibraryItem> lib = {item(1, "D:\\Mix\\a.mp3"), item(2, "d:/mix/sub/b.flac"),
                                         item(3, "/home/ana/Videos/clip.mp3"), item(4, "D:\\Mix2\\c.mp3")};
    auto video = item(5, "/home/ana/Movies/film.mkv");
    video.video = true;
    lib.push_back(video);
    // A focus folder of lessons holds no music: not listed.
    auto lesson = item(6, "/home/ana/Cours/l1.mp3");
    lesson.focusKind = api::FocusKind::course;
    lib.push_back(lesson);
    // The flag marks a music folder, which is listed even when empty. The others need at least one
    // music track: Movies holds only a video and Cours only a lesson, so both are left out.
    const std::vector<DjWatchedFolder> folders = {{"D:/Mix/", true},
                                                  {"/home/ana/Empty", true},
                                                  {"/home/ana/Movies", false},
                                                  {"/home/ana/Cours", false},
                                                  {"/home/ana/Videos", false}};
    // The callback tells whether a folder is connected. It answers no for "D:/Mix/" alone, yet
    // that folder stays listed with its count and only its connected field turns false.
    const auto entries = djFolderEntries(lib, folders, [](const std::string& p) { return p != "D:/Mix/"; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (DjFolderEntry{2, "D: \u203A Mix", false, "D:/Mix/"}));
    EXPECT_EQ(entries[1], (DjFolderEntry{0, "ana \u203A Empty", true, "/home/ana/Empty"}));
    // A video folder is listed once a music track of the DJ library lies inside it.
    EXPECT_EQ(entries[2], (DjFolderEntry{1, "ana \u203A Videos", true, "/home/ana/Videos"}));
    // The folder source matches paths by the same rule as the count above, so the row's number and
    // the table agree.
    EXPECT_EQ(djSourceTracks(DjSource::folderOf("D:/Mix/"), lib, std::nullopt), (std::vector<TrackId>{1, 2}));
}

TEST(DjPlaylistSource, CountsEveryEntryAndGivesTheTableOnlyDjTracks) {
    // The DJ library holds no videos: entries 20 and 21 are videos, 30 was never loaded.
    const std::vector<api::LibraryItem> lib = {item(1, "/m/1.mp3"), item(2, "/m/2.mp3")};
    api::PlaylistDetail detail;
    detail.info.id = 9;
    detail.info.name = "Warm-up";
    // The playlist row takes its number from this field, so it shows all five entries, videos and
    // repeats included, even though the table lists only three.
    detail.info.itemCount = 5;
    for (TrackId id : {2, 20, 1, 21, 2}) detail.items.push_back(item(id, "/m/x"));
    EXPECT_EQ(djPlaylistEntries({detail.info}), (std::vector<DjPlaylistEntry>{{9, "Warm-up", 5}}));
    // Playlist order and repeats are kept: 2, 20, 1, 21, 2 becomes 2, 1, 2 once the ids absent
    // from the library are dropped.
    EXPECT_EQ(djSourceTracks(DjSource::playlistOf(9), lib, detail), (std::vector<TrackId>{2, 1, 2}));
    // Loading, failed or gone (none), or the detail of another playlist: nothing.
    EXPECT_TRUE(djSourceTracks(DjSource::playlistOf(9), lib, std::nullopt).empty());
    EXPECT_TRUE(djSourceTracks(DjSource::playlistOf(8), lib, detail).empty());
}

TEST(DjAnalysisPanel, FiguresStateWordAndButton) {
    std::vector<api::LibraryItem> lib;
    // Tracks 1 to 4 are House and the rest Jazz. With 1, 2 and 5 analysed below, the whole library
    // stands at 3 of 10 and House at 2 of 4.
    for (TrackId id = 1; id <= 10; ++id) lib.push_back(item(id, "/m/a.mp3", id <= 4 ? "House" : "Jazz"));
    std::map<TrackId, DjAnalysis> all, some;
    for (TrackId id = 1; id <= 10; ++id) all[id] = analysis(120, 0.5);
    for (TrackId id : {1, 2, 5}) some[id] = analysis(120, 0.5);

    struct Case {
        const char* name;
        std::vector<api::LibraryItem> library;
        std::map<TrackId, DjAnalysis> analyses;
        bool running;
        int runDone, runTotal;
        std::optional<std::string> scope;
        double fraction;
        std::string counter, word, button, label;
    };
    // The bar shows the run's own progress when there is one, 3 of 4 giving 0.75, and otherwise
    // the scope's share, 3 of 10 giving 0.3. A run with a total of 0 falls back to that share, and
    // an empty scope gives 0 and does not read as done. The scope "genre:house" finds the genre
    // "House" despite the case.
    const std::vector<Case> cases = {
        {"all analysed", lib, all, false, 0, 0, {}, 1.0, "10/10", "Done", "RUN AGAIN", "Analyse new tracks"},
        {"nothing in scope", {}, {}, false, 0, 0, {}, 0.0, "0/0", "Paused", "RESUME", "Analyse new tracks"},
        {"partly", lib, some, false, 0, 0, {}, 0.3, "3/10", "Paused", "RESUME", "Analyse new tracks"},
        // A run follows its own counters; the counter keeps the scope's figures.
        {"running", lib, some, true, 3, 4, {}, 0.75, "3/10", "Running", "PAUSE", "Pause the analysis"},
        {"running, no total", lib, some, true, 0, 0, {}, 0.3, "3/10", "Running", "PAUSE", "Pause the analysis"},
        {"genre scope", lib, some, false, 0, 0, "genre:house", 0.5, "2/4", "Paused", "RESUME", "Analyse new tracks"},
    };
    for (const Case& c : cases) {
        DjStateChange ch;
        ch.library = freeze(c.library);
        ch.analyses = freeze(c.analyses);
        ch.analysing = c.running;
        ch.analysed = c.runDone;
        ch.analysisTotal = c.runTotal;
        // Left unset, the scope keeps its default, which is the whole library.
        if (c.scope) ch.analysisScope = *c.scope;
        const DjState s = DjState{}.copy(ch);
        const auto figures = djAnalysisFigures(s);
        const auto texts = djAnalysisTexts(en(), figures);
        EXPECT_DOUBLE_EQ(figures.fraction, c.fraction) << c.name;
        EXPECT_EQ(texts.counter, c.counter) << c.name;
        EXPECT_EQ(texts.stateWord, c.word) << c.name;
        EXPECT_EQ(texts.button, c.button) << c.name;
        EXPECT_EQ(texts.buttonLabel, c.label) << c.name;
    }
    const auto f = djAnalysisFigures(withLibrary(lib));
    EXPECT_EQ(djAnalysisTexts(en(), f).barValue, "0 of 10 tracks analysed");
    EXPECT_EQ(djAnalysisTexts(fr(), f).barValue, "0 titres analysés sur 10");
    EXPECT_EQ(djAnalysisTexts(mg(), f).barValue, "Hira 0 nodinihina amin\u2019ny 10");
}

TEST(DjScope, LabelAndMenu) {
    EXPECT_EQ(djScopeLabel(en(), std::nullopt), "All music");
    EXPECT_EQ(djScopeLabel(fr(), std::nullopt), "Toute la musique");
    // A scope is a single string: none means all music, the prefix "genre:" marks a genre, and
    // anything else is a folder path shortened to its last two parts.
    EXPECT_EQ(djScopeLabel(en(), std::string("genre:House")), "Genre House");
    EXPECT_EQ(djScopeLabel(fr(), std::string("genre:House")), "Genre House");
    EXPECT_EQ(djScopeLabel(mg(), std::string("genre:House")), "Karazany House");
    EXPECT_EQ(djScopeLabel(en(), std::string("E:\\Sets\\Friday")), "Sets \u203A Friday");

    const std::vector<DjFolderEntry> folders = {{3, "ana \u203A Music", true, "/home/ana/Music"},
                                                {0, "E:", false, "E:\\"}};
    // Without genres the menu has no divider either. All music is the entry with an empty value,
    // and a folder that is not connected stays in the menu but is flagged and says so in its text.
    const auto noGenres = djScopeMenu(fr(), folders, {});
    EXPECT_EQ(noGenres, (std::vector<DjScopeItem>{{"Toute la musique", "", false, false},
                                                   {"ana \u203A Music", "/home/ana/Music", false, false},
                                                   {"E: (non connecté)", "E:\\", true, false}}));
    const auto withGenre = djScopeMenu(mg(), folders, {{"Rock", 7}});
    // All music, two folders, the divider and one genre make five entries.
    ASSERT_EQ(withGenre.size(), 5u);
    EXPECT_TRUE(withGenre[3].divider);
    EXPECT_EQ(withGenre[4], (DjScopeItem{"Karazany Rock (7)", "genre:Rock", false, false}));
}

TEST(DjSourceTexts, RowsAndFolderToasts) {
    EXPECT_EQ(djSourceRowName(en(), "E:", true), "E: \u00B7 not connected");
    EXPECT_EQ(djSourceRowName(en(), "E:", false), "E:");
    EXPECT_EQ(djSourceRowLabel(en(), "Rock", 7, false), "Rock, 7 tracks");
    EXPECT_EQ(djSourceRowLabel(fr(), "E:", 2, true), "E:, 2 titres, non connecté");
    EXPECT_EQ(djSourceRowLabel(mg(), "Jazz", 3, false), "Jazz, hira 3");
    // A name holding a place of the text stays as it is.
    EXPECT_EQ(djSourceRowLabel(en(), "{count}", 1, false), "{count}, 1 tracks");

    struct Case {
        const l10n::L10n& texts;
        int count;
        std::string text;
    };
    // The count picks the sentence: none found, one or several. The third language uses the same
    // form for 1 and 5.
    const std::vector<Case> cases = {
        {en(), 0, "No tracks found in USB \u203A Set."},
        {en(), 1, "1 track added from USB \u203A Set."},
        {en(), 40, "40 tracks added from USB \u203A Set."},
        {fr(), 0, "Aucun morceau trouvé dans USB \u203A Set."},
        {fr(), 2, "2 morceaux ajoutés depuis USB \u203A Set."},
        {mg(), 1, "Hira 1 nampidirina avy amin\u2019ny USB \u203A Set."},
        {mg(), 5, "Hira 5 nampidirina avy amin\u2019ny USB \u203A Set."},
    };
    for (const Case& c : cases) EXPECT_EQ(djFolderAddedText(c.texts, c.count, "USB \u203A Set"), c.text);
}

// ---------------------------------------------------------------------------------------------
// Side panel

DjState party(std::vector<api::LibraryItem> library, std::vector<api::LibraryItem> queue, bool locked) {
    DjStateChange c;
    c.library = freeze(std::move(library));
    c.queue = freeze(std::move(queue));
    // The lock concerns the first track of the queue, the next one to play.
    c.lockedNext = locked;
    return DjState{}.copy(c);
}

TEST(DjSidePanelQueue, TabLabelsAndRows) {
    EXPECT_EQ(djQueueTabLabel(en(), 3), "QUEUE \u00B7 3");
    EXPECT_EQ(djQueueTabLabel(fr(), 3), "FILE \u00B7 3");
    EXPECT_EQ(djQueueTabLabel(mg(), 3), "FILAHARANA \u00B7 3");
    EXPECT_EQ(djQueueTabLabel(en(), 0), "QUEUE \u00B7 0");

    const auto a = item(1, "/m/1.mp3", std::nullopt, "Nina");
    const auto b = item(2, "/m/2.mp3");
    const auto c = item(3, "/m/3.mp3", std::nullopt, "Ode");
    DjState s = party({a, b, c}, {a, b, c}, true);
    DjStateChange ch;
    // Track 3 gets no analysis, which produces the dash in its BPM column below. Track 2 has both
    // an analysis of 90 and a correction of 123.56, so the row shows which one is used.
    ch.analyses = freeze(std::map<TrackId, DjAnalysis>{{1, analysis(128.04, 0.2)}, {2, analysis(90, 0.1)}});
    ch.bpmOverrides = freeze(std::map<TrackId, double>{{2, 123.56}});
    // Copying from s keeps the library, queue and lock set by party.
    s = s.copy(ch);

    const auto locked = djQueueRows(en(), s);
    ASSERT_EQ(locked.size(), 3u);
    EXPECT_EQ(locked[0].detail, "Nina, locked");
    EXPECT_TRUE(locked[0].first && locked[0].locked);
    EXPECT_EQ(locked[0].bpm, "128.0");
    // Track 2 has no artist, so a dash takes its place. Being neither first nor locked, it gets no
    // further words.
    EXPECT_EQ(locked[1].detail, "\u2014");
    EXPECT_EQ(locked[1].bpm, "123.6");  // the correction wins over the analysis
    EXPECT_FALSE(locked[1].canMoveUp);   // nothing moves before a locked next track
    // The third track may move to second place, since that leaves the locked one where it is.
    EXPECT_TRUE(locked[2].canMoveUp);
    EXPECT_EQ(locked[2].bpm, "\u2014");
    EXPECT_EQ(locked[2].position, "3");

    const auto open = djQueueRows(fr(), party({a, b, c}, {a, b, c}, false));
    EXPECT_EQ(open[0].detail, "Nina, prochain titre");
    EXPECT_FALSE(open[0].locked);
    EXPECT_TRUE(open[1].canMoveUp);
    // The first row has nowhere to go, so it cannot move up even without a lock.
    EXPECT_FALSE(open[0].canMoveUp);
}

TEST(DjSidePanelSuggestions, HeaderNamesTheAudibleDeck) {
    const auto a = item(1, "/m/1.mp3");
    const auto b = item(2, "/m/2.mp3");
    std::map<TrackId, DjAnalysis> analyses;
    // Four analysed tracks by rising energy: track 2 is the fourth of five → level 4.
    analyses[10] = analysis(100, 0.1);
    analyses[11] = analysis(100, 0.2);
    analyses[12] = analysis(100, 0.3);
    // The level comes from the rank among the analysed tracks and not from the energy value
    // itself: 0.9 is fourth of the five energies, hence level 4.
    analyses[2] = analysis(123.6, 0.9);
    analyses[13] = analysis(100, 0.95);
    // Index 0 is deck A and index 1 deck B. An empty optional leaves that deck without a track.
    const auto deckState = [&](std::optional<api::LibraryItem> onA, std::optional<api::LibraryItem> onB, double x,
                               const std::map<TrackId, DjAnalysis>& an) {
        std::vector<DjDeck> decks(2);
        decks[0].item = onA;
        decks[1].item = onB;
        DjStateChange ch;
        ch.decks = freeze(std::move(decks));
        ch.crossfader = x;
        ch.analyses = freeze(an);
        return DjState{}.copy(ch);
    };
    // Deck B is the reference at 0.7 and also at exactly 0.5, so the middle goes to B. The header
    // rounds to whole BPM, 123.6 becoming 124.
    EXPECT_EQ(djSuggestionsHeader(en(), deckState(a, b, 0.7, analyses)), "REFERENCE B  124 BPM  EN. 4");
    EXPECT_EQ(djSuggestionsHeader(fr(), deckState(a, b, 0.5, analyses)), "RÉFÉRENCE B  124 BPM  ÉN. 4");
    EXPECT_EQ(djSuggestionsHeader(en(), deckState(a, b, 0.5, {})), "REFERENCE B  \u2014  EN. \u2014");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A crossfader that is not a number does not select deck A: A holds a track here, but the
    // header reports none because B is empty.
    EXPECT_EQ(djSuggestionsHeader(en(), deckState(a, std::nullopt, nan, {})), "REFERENCE: NO DECK LOADED");
    EXPECT_EQ(djSuggestionsHeader(mg(), deckState(a, std::nullopt, 0.2, {})), "FAMANTARANA A  \u2014  HERY \u2014");
}

TEST(DjSidePanelHistory, NewestFirstWithTheCurrentEntryPlaying) {
    const auto a = item(1, "/m/1.mp3", std::nullopt, "Nina");
    const auto b = item(2, "/m/2.mp3");
    const auto gone = item(3, "/m/3.mp3");
    // Times are minutes since the epoch. Read through the utc clock below, 9 * 60 + 5 gives 09:05
    // whatever the machine's time zone.
    const auto at = [](int minutes) { return DjTime(std::chrono::minutes(minutes)); };
    // The fields are the entry id, the track id, the deck (0 for A, 1 for B, or none), the time
    // and the stored status. Entries run from oldest to newest, and the rows reverse that order.
    std::vector<DjHistoryEntry> history = {
        {1, 1, 0, at(9 * 60 + 5), DjHistoryStatus::played},   // deck A's older entry of the same track
        {2, 3, 1, at(9 * 60 + 6), DjHistoryStatus::played},   // its track left the library
        {3, 2, 1, at(9 * 60 + 7), DjHistoryStatus::preloaded},
        {4, 1, 0, at(9 * 60 + 9), DjHistoryStatus::played},   // newest of deck A, playing: current
        {5, 2, std::nullopt, at(10 * 60), DjHistoryStatus::skipped},
        {6, 2, 1, at(10 * 60 + 1), DjHistoryStatus::error},
    };
    std::vector<DjDeck> decks(2);
    decks[0].item = a;
    decks[0].snapshot.status = engine::PlaybackStatus::playing;
    decks[1].item = b;
    // Deck B plays too, but its newest entry is the error and its older one is only preloaded, so
    // neither is shown as playing.
    decks[1].snapshot.status = engine::PlaybackStatus::playing;
    DjStateChange ch;
    // Track 3 is left out on purpose: entry 2 refers to it and gets no row, so six entries give
    // five rows.
    ch.library = freeze(std::vector<api::LibraryItem>{a, b});
    ch.history = freeze(history);
    ch.decks = freeze(decks);
    const DjState s = DjState{}.copy(ch);
    const DjLocalClock utc = [](DjTime t) {
        const auto m = std::chrono::duration_cast<std::chrono::minutes>(t.time_since_epoch()).count();
        return std::pair<int, int>(static_cast<int>(m / 60 % 24), static_cast<int>(m % 60));
    };

    const auto rows = djHistoryRows(en(), s, utc);
    std::vector<std::pair<std::int64_t, std::string>> shown;
    for (const auto& r : rows) shown.emplace_back(r.entry, r.status);
    // Entries 1 and 4 have the same track and deck. Only 4, the newer, turns into PLAYING, while 1
    // keeps its stored status.
    EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, std::string>>{
                         {6, "ERROR"}, {5, "SKIPPED"}, {4, "PLAYING"}, {3, "PRELOADED"}, {1, "PLAYED"}}));
    EXPECT_EQ(rows[2].tone, DjHistoryTone::playing);
    EXPECT_EQ(rows[2].detail, "Nina, deck A");
    EXPECT_EQ(rows[2].label, "09:09, Track 1, deck A, PLAYING");
    EXPECT_EQ(rows[1].detail, "\u2014");  // no deck, no deck part
    EXPECT_EQ(rows[4].time, "09:05");
    // Row 0 is entry 6: its track has no artist, so the dash stands before the deck.
    EXPECT_EQ(djHistoryRows(fr(), s, utc)[0].detail, "\u2014, platine B");

    // A paused deck, or a preloaded entry, shows no PLAYING.
    decks[0].snapshot.status = engine::PlaybackStatus::paused;
    DjStateChange paused;
    paused.decks = freeze(decks);
    // Index 2 is still entry 4. PLAYING is worked out from the deck's current status, so once the
    // deck is paused the stored "played" shows again.
    EXPECT_EQ(djHistoryRows(en(), s.copy(paused), utc)[2].status, "PLAYED");

    // Only the gone track's entry left: nothing to show, yet the reset still has work to do.
    DjStateChange onlyGone;
    onlyGone.history = freeze(std::vector<DjHistoryEntry>{history[1]});
    const DjState left = s.copy(onlyGone);
    EXPECT_TRUE(djHistoryRows(en(), left, utc).empty());
    // The reset rule looks at the history itself and not at the visible rows, so an entry without
    // a row still enables it.
    EXPECT_TRUE(djCanResetHistory(left));
    EXPECT_FALSE(djCanResetHistory(DjState{}));
}

TEST(DjSidePanelHistory, ExclusionNote) {
    struct Case {
        const l10n::L10n& texts;
        std::set<TrackId> tracks;
        DjArtists artists;
        std::string note;
    };
    // The two parts are joined by a dot only when both exist, and with neither the note is empty.
    // Artists keep the order in which they were left out, so c, a, b is not sorted.
    const std::vector<Case> cases = {
        {en(), {4, 5}, {"c", "a", "b"}, "2 tracks left out \u00B7 artists left out: c, a, b"},  // as left out
        {en(), {4}, {}, "1 track left out"},
        {fr(), {4, 5, 6}, {}, "3 titres exclus"},
        {fr(), {}, {"nina"}, "artistes écartés : nina"},
        {mg(), {4, 5}, {"nina"}, "hira 2 nesorina \u00B7 mpanakanto nesorina : nina"},
        {en(), {}, {}, ""},
    };
    for (const Case& c : cases) {
        DjStateChange ch;
        ch.excluded = freeze(c.tracks);
        ch.excludedArtists = freeze(c.artists);
        const DjState s = DjState{}.copy(ch);
        EXPECT_EQ(djExclusionNote(c.texts, s), c.note);
        // The history is empty in these states, so exclusions alone are enough to enable the
        // reset.
        EXPECT_EQ(djCanResetHistory(s), !c.note.empty());
    }
}

TEST(DjBpmText, RoundsToTheAskedDecimals) {
    EXPECT_EQ(djBpmText(123.56, 1), "123.6");
    EXPECT_EQ(djBpmText(128.0, 1), "128.0");
    // Rounding carries over into the whole part, and the decimal stays even when it is zero.
    EXPECT_EQ(djBpmText(99.95, 1), "100.0");
    EXPECT_EQ(djBpmText(123.5, 0), "124");
    EXPECT_EQ(djBpmText(std::nullopt, 1), "\u2014");
    // An infinite value is shown as a dash, just like a missing one.
    EXPECT_EQ(djBpmText(std::numeric_limits<double>::infinity(), 0), "\u2014");
}

}  // namespace
}  // namespace kestova::dj
