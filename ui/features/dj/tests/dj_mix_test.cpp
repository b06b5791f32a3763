// The mix arithmetic, the suggestions with their reasons and texts, and the mix-out snapping.
#include <gtest/gtest.h>

#include <cmath>

#include "kestova/dj/dj_mix.hpp"
#include "kestova/dj/dj_suggestions.hpp"

namespace kestova::dj {
namespace {

using engine::PlaybackStatus;
using std::chrono::milliseconds;

// Title and path are derived from the id, so item(7) is "t7" at "/m/7.flac". An empty artist or
// album is not assigned, which leaves the field at its default instead of holding an empty text.
api::LibraryItem item(TrackId id, std::string artist = "", std::string album = "") {
    api::LibraryItem i;
    i.id = id;
    i.title = "t" + std::to_string(id);
    i.path = "/m/" + std::to_string(id) + ".flac";
    if (!artist.empty()) i.artist = artist;
    if (!album.empty()) i.album = album;
    return i;
}

DjAnalysis analysis(std::optional<double> bpm, double confidence, double energy) {
    DjAnalysis a;
    a.bpm = bpm;
    a.confidence = confidence;
    a.energy = energy;
    a.seconds = 200;
    return a;
}

// The deck list inside a state is frozen, so the vector is copied, changed and frozen again, and
// s.copy takes over just that field. The deck number must be a valid index, as operator[] does not
// check it.
DjState withDeck(DjState s, int deck, const api::LibraryItem& track) {
    auto decks = *s.decks;
    decks[static_cast<std::size_t>(deck)].item = track;
    DjStateChange c;
    c.decks = freeze(std::move(decks));
    return s.copy(c);
}

TEST(DjGains, CrossfaderCurveDeckGainsAndTheCubeRootVolume) {
    // gainA and gainB are the linear gains from djDeckGains; engineA and engineB are what
    // djVolumeForGain makes of them, their cube roots. Without lufsA, track 1 has no analysis and
    // so no loudness correction.
    struct Case {
        double crossfader, master, volumeA;
        std::optional<double> lufsA;
        double gainA, gainB, engineA, engineB;
    };
    // The expected gains fit a cosine and sine pair with a dip in the middle: at 0.5, cos 45° ×
    // 0.85 = 0.60104 on both decks; at 0.25, cos 22.5° × 0.89393 = 0.82589 and sin 22.5° × 0.89393
    // = 0.34209. In the last row the 6 dB cut is a factor of 0.50119, and the deck volume of 0.5
    // halves that to 0.25059.
    const Case cases[] = {
        {0, 0.8, 1, {}, 0.8, 0, 0.928318, 0},
        {0.5, 1, 1, {}, 0.6010408, 0.6010408, 0.8439201, 0.8439201},
        {0.25, 1, 1, {}, 0.82589, 0.34209, std::cbrt(0.82589), std::cbrt(0.34209)},
        {1.3, 1, 1, {}, 0, 1, 0, 1},                            // beyond the end: deck B alone
        {0, 1, 0.5, -8, 0.5 * std::pow(10, -6 / 20.0), 0, std::cbrt(0.5 * std::pow(10, -6 / 20.0)), 0},  // 6 dB too loud
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crossfader);
        DjState s = withDeck(withDeck(DjState{}, 0, item(1)), 1, item(2));
        auto decks = *s.decks;
        decks[0].volume = c.volumeA;
        DjStateChange change;
        change.decks = freeze(std::move(decks));
        change.crossfader = c.crossfader;
        change.master = c.master;
        if (c.lufsA) {
            DjAnalysis a = analysis(120, 1, 0.5);
            a.lufs = c.lufsA;
            change.analyses = freeze(std::map<TrackId, DjAnalysis>{{1, a}});
        }
        s = s.copy(change);
        const auto g = djDeckGains(s);
        EXPECT_NEAR(g[0], c.gainA, 1e-5);
        EXPECT_NEAR(g[1], c.gainB, 1e-5);
        EXPECT_NEAR(djVolumeForGain(g[0]), c.engineA, 1e-5);
        EXPECT_NEAR(djVolumeForGain(g[1]), c.engineB, 1e-5);
    }
    // Full gain must come out as exactly 1, and a negative gain as 0, where a bare cube root of -2
    // would give about -1.26. In between, 0.125 gives 0.5 because 0.5³ = 0.125.
    EXPECT_EQ(djVolumeForGain(1.0), 1.0);
    EXPECT_DOUBLE_EQ(djVolumeForGain(0.125), 0.5);
    EXPECT_EQ(djVolumeForGain(-2), 0.0);
}

TEST(DjPlayheadsTest, RunsOnAtItsSpeedForOneSecondAndKeepsItsLeadOverAStaleReport) {
    std::int64_t now = 0;
    DjPlayheads heads([&] { return now; });
    std::vector<DjDeck> decks(2);
    decks[0].item = item(1);
    decks[0].snapshot.status = PlaybackStatus::paused;
    decks[0].snapshot.position = milliseconds(12345);
    heads.update(decks, true);
    EXPECT_DOUBLE_EQ(heads.seconds(0), 12.345);
    EXPECT_FALSE(heads.ticking());

    decks[0].snapshot.status = PlaybackStatus::playing;
    decks[0].snapshot.speed = 1.06;
    // This update anchors the playhead at 12.345 s and time 0. From there it advances by elapsed
    // time × speed: 0.5 s × 1.06 = 0.53 s.
    heads.update(decks, true);
    EXPECT_TRUE(heads.ticking());
    now = 500;
    EXPECT_NEAR(heads.seconds(0), 12.345 + 0.53, 1e-9);
    now = 3000;  // no report for 3 s: it stops 1 s after the anchor
    EXPECT_NEAR(heads.seconds(0), 12.345 + 1.06, 1e-9);

    // A report that changes only the speed carries the stale position: the lead is kept when it
    // is below 0.25 s, else the reported position wins.
    for (const auto& [lead, kept] : {std::pair{100, true}, std::pair{300, false}}) {
        DjPlayheads h([&] { return now; });
        now = 0;
        decks[0].snapshot.speed = 1.0;
        h.update(decks, true);
        // The reported position stays at 12345 ms while the clock has moved on, so the next update
        // is the stale one. A lead of 100 ms is kept and gives 12.445 s; 300 ms is over the limit
        // and falls back to 12.345 s.
        now = lead;
        decks[0].snapshot.speed = 1.02;
        h.update(decks, true);
        EXPECT_NEAR(h.seconds(0), kept ? 12.345 + lead / 1000.0 : 12.345, 1e-9) << lead;
    }
    DjPlayheads still([&] { return now; });
    // Deck 0 is still playing here, so it is the second argument alone that keeps ticking() false.
    still.update(decks, false);
    EXPECT_FALSE(still.ticking());

    // A new file's first report a little below 0 (the player's start delay) stands at 0, paused
    // or playing.
    for (const auto status : {PlaybackStatus::paused, PlaybackStatus::playing}) {
        DjPlayheads fresh([&] { return now; });
        now = 0;
        decks[0].snapshot.status = status;
        decks[0].snapshot.position = milliseconds(-103);
        fresh.update(decks, true);
        // Exactly 0 is expected, not -0.103. In the playing round the clock has not moved since
        // the update, so no run-on is added.
        EXPECT_EQ(fresh.seconds(0), 0.0);
    }
}

// One candidate against a reference at 128 BPM (confidence 1, energy 0.5) on deck A.
struct ReasonCase {
    const char* what;
    std::optional<double> bpm;
    double confidence;
    // Goes into bpmOverrides for track 2 and wins over the measured tempo: with 126 set, the
    // measured 90 and its confidence of 0.2 no longer matter.
    std::optional<double> corrected;
    // False leaves track 2 out of the analyses map altogether, so bpm and confidence are ignored.
    bool analysed;
    const char* en;
};

TEST(DjSuggestionsTest, ReasonsOfEachTempoCaseInTheirOrderOfWeight) {
    // The percentages are relative to 128: 129.2 is +0.9 % and shown without a figure, 134 is +4.7
    // % shown as +5, 120 is -6.25 % shown as -6, and 140 at +9.4 % is too far for a close tempo.
    // 64 doubled is 128. In these rows a sure tempo within 2 % comes before the intensity, a
    // looser or doubtful one after it.
    const ReasonCase cases[] = {
        {"1 % faster", 129.2, 1, {}, true, "129 BPM, close tempo, same intensity"},
        {"5 % faster", 134, 1, {}, true, "Same intensity, 134 BPM, close tempo (+5 %)"},
        {"6 % slower", 120, 1, {}, true, "Same intensity, 120 BPM, close tempo (-6 %)"},
        {"9 % faster", 140, 1, {}, true, "Same intensity, 140 BPM, fade advised"},
        {"half tempo", 64, 1, {}, true, "64 BPM, half or double tempo, same intensity"},
        {"corrected", 90, 0.2, 126.0, true, "126 BPM corrected, close tempo (-2 %), same intensity"},
        {"doubtful", 128, 0.3, {}, true, "Same intensity, 128 BPM, close tempo, uncertain tempo: simple fade"},
        {"not analysed", {}, 0, {}, false, "Unknown tempo"},
    };
    const api::LibraryItem reference = item(1, "Ref");
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<TrackId, DjAnalysis> analyses{{1, analysis(128, 1, 0.5)}};
        if (c.analysed) analyses[2] = analysis(c.bpm, c.confidence, 0.5);
        std::map<TrackId, double> overrides;
        if (c.corrected) overrides[2] = *c.corrected;
        DjStateChange change;
        change.library = freeze(std::vector<api::LibraryItem>{reference, item(2)});
        change.analyses = freeze(std::move(analyses));
        change.bpmOverrides = freeze(std::move(overrides));
        const DjState s = withDeck(DjState{}.copy(change), 0, reference);
        const auto list = djSuggestions(s);
        // Track 1 stands on deck A as the reference and is left out of the candidates, so one
        // suggestion remains.
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(djReasonsText(l10n::lookup_l10n(l10n::Language::en), list->front().reasons), c.en);
    }
}

TEST(DjSuggestionsTest, TextsInThreeLanguages) {
    // After the kind come the tempo to show, the difference in percent and whether the tempo was
    // corrected. Kinds that need no numbers leave them out.
    const std::vector<DjReason> near{{DjReasonKind::tempoNear, 134, 5, false}, {DjReasonKind::sameEnergy}};
    const std::vector<DjReason> corrected{{DjReasonKind::tempoNear, 120, -6, true}, {DjReasonKind::artistHeard}};
    const std::vector<DjReason> taste{{DjReasonKind::favorite}, {DjReasonKind::energyUp}, {DjReasonKind::uncertain}};
    struct Case {
        l10n::Language language;
        const std::vector<DjReason>* reasons;
        const char* line;
    };
    const Case cases[] = {
        {l10n::Language::en, &near, "134 BPM, close tempo (+5 %), same intensity"},
        {l10n::Language::fr, &near, "134 BPM, tempo proche (+5 %), même intensité"},
        {l10n::Language::mg, &near, "134 BPM, tempo akaiky (+5 %), hery mitovy"},
        {l10n::Language::en, &corrected, "120 BPM corrected, close tempo (-6 %), artist just heard"},
        {l10n::Language::fr, &corrected, "120 BPM corrigé, tempo proche (-6 %), artiste entendu à l\u2019instant"},
        {l10n::Language::mg, &corrected, "120 BPM nahitsy, tempo akaiky (-6 %), mpanakanto vao re"},
        {l10n::Language::en, &taste, "Favourite, rising intensity, uncertain tempo: simple fade"},
        {l10n::Language::fr, &taste, "Favori, intensité qui monte, tempo incertain : fondu simple"},
        {l10n::Language::mg, &taste, "Tiako indrindra, hery miakatra, tempo tsy azo antoka : fandimbiasana tsotra"},
    };
    // The reasons are joined in the order given, and the first letter of the line becomes a
    // capital: sameEnergy reads "same intensity" here in second place, but "Same intensity" where
    // it leads in the test above.
    for (const Case& c : cases) EXPECT_EQ(djReasonsText(l10n::lookup_l10n(c.language), *c.reasons), c.line);
    EXPECT_EQ(djReasonsText(l10n::lookup_l10n(l10n::Language::fr), {}), "");
    EXPECT_EQ(djReasonText(l10n::lookup_l10n(l10n::Language::fr), {DjReasonKind::notPlayed}), "pas encore joué");
}

TEST(DjSuggestionsTest, CandidatesOrderLookAheadTasteVarietyAndTheMemory) {
    // Reference: deck A, 128 BPM by "Ref" on album "X". Candidates with the same tempo and energy
    // differ only by taste and variety.
    std::vector<api::LibraryItem> library{item(1, "Ref", "X")};
    auto add = [&](TrackId id, std::string artist, std::string album, bool favorite, std::uint32_t plays) {
        api::LibraryItem i = item(id, artist, album);
        i.favorite = favorite;
        i.playCount = plays;
        library.push_back(i);
    };
    // Fifty plays would also make it often played, but the favourite reason takes the place of
    // that one.
    add(10, "Other", "", true, 50);  // favourite: only "favourite"
    // Five plays are enough for the often-played reason and four are not; 11 and 12 sit on the two
    // sides of that limit.
    add(11, "Other", "", false, 5);  // often played
    add(12, "Other", "", false, 4);  // not often enough
    // Matches "Ref" in spite of the spaces and capitals, so artist names are compared trimmed and
    // without regard to case.
    add(13, " REF ", "Y", false, 0); // the artist just heard
    add(14, "Other", "X", false, 0); // same album as the reference
    add(15, "Other", "", false, 4);  // the same score as 12: after it by id
    std::map<TrackId, DjAnalysis> analyses;
    // Runs before the tracks from 20 on are added, so those have no analysis. That alone does not
    // keep them out, as an unanalysed candidate is still suggested with "Unknown tempo"; each of
    // them has its own ground for exclusion.
    for (const auto& i : library) analyses[i.id] = analysis(128, 1, 0.5);
    api::LibraryItem missing = item(20), video = item(21), played = item(22), queued = item(23), left = item(24),
                     byLeftArtist = item(25, "Gone");
    missing.missing = true;
    video.video = true;
    library.insert(library.end(), {missing, video, played, queued, left, byLeftArtist});
    DjStateChange change;
    change.library = freeze(library);
    change.analyses = freeze(analyses);
    change.played = freeze(std::set<TrackId>{22});
    change.excluded = freeze(std::set<TrackId>{24});
    change.excludedArtists = freeze(DjArtists{"gone"});
    change.queue = freeze(std::vector<api::LibraryItem>{queued});
    const DjState s = withDeck(DjState{}.copy(change), 0, library[0]);
    const auto list = djSuggestions(s);
    std::vector<TrackId> order;
    for (const auto& sug : *list) order.push_back(sug.track.id);
    // Taste lifts 10 and 11 above the neutral 12 and 15. Repeating the reference's album or artist
    // puts 14 and 13 below them, the artist weighing more.
    EXPECT_EQ(order, (std::vector<TrackId>{10, 11, 12, 15, 14, 13}));
    for (std::size_t i = 1; i < list->size(); ++i) EXPECT_GE((*list)[i - 1].score, (*list)[i].score);
    EXPECT_EQ((*list)[2].score, (*list)[3].score);
    const auto kinds = [&](TrackId id) {
        std::vector<DjReasonKind> k;
        for (const auto& sug : *list)
            if (sug.track.id == id)
                for (const auto& r : sug.reasons) k.push_back(r.kind);
        return k;
    };
    EXPECT_EQ(kinds(10), (std::vector<DjReasonKind>{DjReasonKind::tempoClose, DjReasonKind::sameEnergy, DjReasonKind::favorite}));
    EXPECT_EQ(kinds(11), (std::vector<DjReasonKind>{DjReasonKind::tempoClose, DjReasonKind::sameEnergy, DjReasonKind::oftenPlayed}));
    EXPECT_EQ(kinds(12), (std::vector<DjReasonKind>{DjReasonKind::tempoClose, DjReasonKind::sameEnergy}));
    EXPECT_EQ(kinds(13), (std::vector<DjReasonKind>{DjReasonKind::tempoClose, DjReasonKind::sameEnergy, DjReasonKind::artistHeard}));

    // Asked again: the very same list. The crossfader past the middle makes deck B the reference.
    EXPECT_EQ(djSuggestions(s).get(), list.get());
    DjStateChange toB;
    toB.crossfader = 0.6;
    const DjState other = withDeck(s, 1, library[1]).copy(toB);
    const auto swapped = djSuggestions(other);
    EXPECT_NE(swapped.get(), list.get());
    // djLastSuggestions gives back the list of the latest call, so this check has to come before
    // djSuggestions is asked again.
    EXPECT_EQ(djLastSuggestions().get(), swapped.get());
    for (const auto& sug : *swapped) EXPECT_NE(sug.track.id, 10);  // on a deck: never suggested

    // Nothing eligible: an empty list.
    DjStateChange none;
    // A field set in a change replaces the old value, so 24 is named again; 20 to 23 and 25 stay
    // out through what s already holds.
    none.excluded = freeze(std::set<TrackId>{10, 11, 12, 13, 14, 15, 24});
    EXPECT_TRUE(djSuggestions(s.copy(none))->empty());
}

TEST(DjSuggestionsTest, SnapsTheMixOutPointToABarStartWithinEightBeats) {
    std::vector<std::uint32_t> every500;
    for (std::uint32_t t = 0; t <= 200000; t += 500) every500.push_back(t);
    struct Case {
        std::vector<std::uint32_t> beats;
        double mixOut, start, expected;
    };
    // A bar is four beats. For 61.3 the last bar start before it is 60.0, although 62.0 is nearer:
    // the point moves back, not forward. Counted from 0.5, the bars fall on 0.5, 2.5 and so on up
    // to 60.5. In the last row the bar starts are 0, 2 and 20 s, and 2 s lies 17 s back, far more
    // than eight beats of half a second.
    const Case cases[] = {
        {every500, 61.3, 0, 60.0},                                      // bars every 2 s
        {every500, 61.3, 0.5, 60.5},                                    // bars counted from the start
        {{1000, 1500, 2000, 2500, 3000, 3500, 4000}, 3.9, 0, 3.9},      // 7 beats: unchanged
        {every500, 0.2, 10, 0.2},                                       // before the first kept beat
        {{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 20000}, 19, 0, 19},  // bar starts too far back
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(djSnapMixOut(c.beats, c.mixOut, c.start), c.expected) << c.mixOut;
}

TEST(DjSuggestionsTest, PlansTheMixOutPointAndTheTransitionLength) {
    // The confidence defaults to 0, so an analysis that does not ask for a reliable beat grid is
    // not moved to a bar.
    const auto analysed = [](std::optional<double> endAt, std::optional<double> outroAt, double confidence = 0) {
        DjAnalysis a;
        a.endAt = endAt;
        a.outroAt = outroAt;
        a.startAt = 0.0;
        a.confidence = confidence;
        return a;
    };
    const DjAnalysis longOutro = analysed(195, 180), shortOutro = analysed(195, 190), noEnd = analysed({}, {});
    const DjAnalysis reliable = analysed(195, 180, 0.9), unreliable = analysed(195, 180, 0.4);
    std::vector<std::uint32_t> bars;  // a beat every 500 ms: a bar every 2 s
    for (std::uint32_t t = 0; t <= 200000; t += 500) bars.push_back(t);
    struct Case {
        const char* what;
        double duration;
        const DjAnalysis* analysis;
        const std::vector<std::uint32_t>* beats;
        double fade, at, end;
    };
    // Centred means outro - fade / 2: 180 - 4 = 176, and with a fade of 6.6 it is 180 - 3.3 =
    // 176.7. An outro at 190 leaves 5 s, too short for a fade of 8, so the fade is counted back
    // from the end: 195 - 8 = 187. For the 150 s file the end is cut to 150 and the point is 142.
    const Case cases[] = {
        {"end - outro 15 > 8: centred on the outro", 200, &longOutro, nullptr, 8, 176, 195},
        {"end - outro 5 <= 8: ends at the audible end", 200, &shortOutro, nullptr, 8, 187, 195},
        {"no analysis: duration - fade", 200, nullptr, nullptr, 8, 192, 200},
        {"an analysis without times: duration - fade", 200, &noEnd, nullptr, 8, 192, 200},
        {"an end past the file: the file's end", 150, &longOutro, nullptr, 8, 142, 150},
        {"a fade longer than the track: 0", 5, nullptr, nullptr, 8, 0, 5},
        {"a reliable grid, 177 s: back to the bar at 176 s", 200, &reliable, &bars, 6, 176, 195},
        {"a reliable grid, 176.7 s: back to 176 s", 200, &reliable, &bars, 6.6, 176, 195},
        {"an unreliable grid: not moved", 200, &unreliable, &bars, 6.6, 176.7, 195},
    };
    for (const Case& c : cases) {
        const DjMixOut p = djMixOutPoint(c.duration, c.analysis, c.beats, c.fade);
        EXPECT_NEAR(p.at, c.at, 1e-9) << c.what;
        EXPECT_EQ(p.end, c.end) << c.what;
    }

    struct Length {
        const char* what;
        double fade, end, position, speed, seconds;
    };
    // The length is the time left at the current speed, (end - position) / speed, kept between
    // 0.25 s and the full fade. At 180 with speed 0.94 that is 15 / 0.94 = 15.96 s, so the fade of
    // 8 stands. At speed 0 it is 0.5 / 0.1 = 5 s; the lower limit on the speed avoids a division
    // by zero.
    const Length lengths[] = {
        {"loaded before the mix-out point: the full fade", 8, 195, 176, 1, 8},
        {"switched on 3 s before the end: 3 s", 8, 195, 192, 1, 3},
        {"0.1 s left: a quarter of a second", 8, 195, 194.9, 1, 0.25},
        {"past the end: a quarter of a second", 8, 195, 196, 1, 0.25},
        {"speed 1.06: the time left divided by 1.06", 8, 195, 192, 1.06, 3 / 1.06},
        {"speed 0.94 with time to spare: the full fade", 8, 195, 180, 0.94, 8},
        {"a speed of 0 counts as 0.1", 8, 195, 194.5, 0, 5},
    };
    for (const Length& l : lengths)
        EXPECT_NEAR(djTransitionLength(l.fade, l.end, l.position, l.speed), l.seconds, 1e-9) << l.what;
}

}  // namespace
}  // namespace kestova::dj
