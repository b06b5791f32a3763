// The DJ screen's rules: top bar widths, the message and status bars, the decision and texts of
// putting a track on a deck, the tempo field, the session picker's menu and questions, and the
// session bar's title, in the three languages where the wording is the point.
#include <gtest/gtest.h>

#include <ctime>

#include "dj_screen_rules.hpp"

namespace kestova::dj {
namespace {

using l10n::Language;

// The path is built from the id, so two tracks never share one, and the missing flag is set by
// hand without looking at the disk.
api::LibraryItem track(TrackId id, std::string title, bool missing = false) {
    api::LibraryItem i;
    i.id = id;
    i.title = std::move(title);
    i.path = "/music/" + std::to_string(id) + ".flac";
    i.missing = missing;
    return i;
}

// The status is set directly in the snapshot with no engine behind it, so a deck can be described
// as playing even with no track.
DjDeck deckWith(std::optional<api::LibraryItem> item, engine::PlaybackStatus status) {
    DjDeck d;
    d.item = std::move(item);
    d.snapshot.status = status;
    return d;
}

// The first deck is A and the second B. The crossfader defaults to 0.0, fully on A's side.
DjState withDecks(DjDeck a, DjDeck b, double crossfader = 0.0) {
    DjStateChange c;
    c.decks = freeze(std::vector<DjDeck>{std::move(a), std::move(b)});
    c.crossfader = crossfader;
    return DjState{}.copy(c);
}

TEST(DjScreenRules, TopBarWidthsAreMeasuredInTextScaledUnits) {
    struct Case {
        // The width is divided by the text scale before it meets the limits of 1180 and 1320, both
        // inclusive. At scale 1.2, 1300 counts as about 1083 and is not wide, 1500 as 1250 and is
        // wide, and 1584 as 1320 and is very wide.
        double width, scale;
        bool wide, veryWide;
    };
    const Case cases[] = {
        {1179.5, 1.0, false, false}, {1180, 1.0, true, false},  {1319, 1.0, true, false},
        {1320, 1.0, true, true},     {1300, 1.2, false, false}, {1584, 1.2, true, true},
        {1500, 1.2, true, false},    {1200, 0.0, true, false},  // an unusable scale counts as 1
    };
    for (const Case& c : cases) {
        const DjTopBarLayout l = djTopBarLayout(c.width, c.scale);
        EXPECT_EQ(l, (DjTopBarLayout{c.wide, c.veryWide})) << c.width << " at " << c.scale;
    }
    EXPECT_EQ(djMasterFigure(0.8), "80");
    // Half a percent rounds up to 1, and a level above full is held at 100.
    EXPECT_EQ(djMasterFigure(0.005), "1");
    EXPECT_EQ(djMasterFigure(1.4), "100");
}

TEST(DjScreenRules, TheTempoFieldTakesCommasAndKeepsTheRange) {
    // An empty expectation means refused. A comma stands for the decimal point, outer spaces are
    // dropped, and 30 and 300 are both allowed. The whole text must be one plain number: an
    // exponent passes, but hexadecimal, a second comma or trailing letters do not, nor do values
    // that overflow or are not finite.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"128,5", "128.5"}, {" 128 ", "128.0"}, {"1e2", "100.0"},  {"30", "30.0"},   {"300", "300.0"},
        {"128.25", "128.25"}, {"29.9", {}},     {"300.1", {}},     {"abc", {}},      {"", {}},
        {"   ", {}},          {"inf", {}},      {"nan", {}},       {"1e999", {}},    {"128.5x", {}},
        {"12 8", {}},         {"0x80", {}},     {"128,5,1", {}},   {"-128", {}},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(djBpmFromText(typed), expected) << '"' << typed << '"';
    // The value written reads back as the same number: nothing is rounded.
    EXPECT_EQ(djBpmFromText("127.123456789"), "127.123456789");

    EXPECT_EQ(djBpmInitialText(std::nullopt), "");
    EXPECT_EQ(djBpmInitialText(128.0), "128.0");
    // The text first shown in the field is rounded to one decimal, so 127.96 reads 128.0, unlike a
    // typed value, which keeps its digits.
    EXPECT_EQ(djBpmInitialText(127.96), "128.0");
    EXPECT_EQ(djBpmInitialText(99.54), "99.5");
}

TEST(DjScreenRules, NoticesReadInEachLanguageWithTheirDetail) {
    const DjMessage failed{DjNotice::actionFailed, std::string("disk full")};
    EXPECT_EQ(djMessageText(Language::en, failed), "Action failed: disk full");
    EXPECT_EQ(djMessageText(Language::fr, failed), "Action impossible : disk full");
    EXPECT_EQ(djMessageText(Language::mg, failed), "Tsy azo natao : disk full");
    EXPECT_EQ(djMessageText(Language::en, {DjNotice::audioError, std::string("B")}), "Audio error on deck B.");
    // With no detail its place is left empty, and the space before it stays.
    EXPECT_EQ(djMessageText(Language::en, {DjNotice::unavailableSkipped, std::nullopt}), "Unavailable track skipped: ");
    // A detail is put in as it is, places inside it included.
    EXPECT_EQ(djMessageText(Language::en, {DjNotice::actionFailed, std::string("{detail}")}), "Action failed: {detail}");
    EXPECT_EQ(djMessageText(Language::fr, {DjNotice::focusRefused, std::nullopt}),
              "La sortie audio est occupée (un appel ?) : rien ne joue.");
    // The loop goes through the notices by number up to bpmSetAside. A notice placed after that
    // one would not be checked until this bound moves.
    for (int n = 0; n <= static_cast<int>(DjNotice::bpmSetAside); ++n)
        for (Language l : {Language::en, Language::fr, Language::mg})
            EXPECT_FALSE(djMessageText(l, {static_cast<DjNotice>(n), std::nullopt}).empty()) << n;
}

TEST(DjScreenRules, TheMessageBarTagAndButtonFollowPauseBeforeAutoDj) {
    struct Case {
        bool paused, suspended;
        const char* tag;
        DjMessageAction action;
        const char* label;
    };
    // The first row has both flags set: the pause decides the tag and the button, and the
    // suspended auto DJ shows once the pause is over.
    const Case cases[] = {
        {true, true, "PAUSE", DjMessageAction::resumeParty, "RESUME THE PARTY"},
        {true, false, "PAUSE", DjMessageAction::resumeParty, "RESUME THE PARTY"},
        {false, true, "AUTO DJ", DjMessageAction::resumeAuto, "RESUME AUTO DJ"},
        {false, false, "DJ", DjMessageAction::none, ""},
    };
    for (const Case& c : cases) {
        DjStateChange change;
        // The rows share one notice, so any difference in tag or button can come only from the two
        // flags.
        change.message = DjMessage{DjNotice::autoSuspended, std::nullopt};
        change.sessionPaused = c.paused;
        change.autoSuspended = c.suspended;
        const DjMessageBarView v = djMessageBar(Language::en, DjState{}.copy(change));
        EXPECT_TRUE(v.shown);
        EXPECT_EQ(v.tag, c.tag);
        EXPECT_EQ(v.action, c.action);
        EXPECT_EQ(v.actionLabel, c.label);
        EXPECT_EQ(v.text, "Auto DJ paused: you took over.");
    }
    // The library that did not load is tried again from its notice.
    DjStateChange failed;
    // Neither flag is set here. In the table above that gives no button, so the retry comes from
    // the notice itself.
    failed.message = DjMessage{DjNotice::libraryFailed, std::nullopt};
    const struct {
        Language language;
        const char* label;
    } retries[] = {{Language::en, "TRY AGAIN"}, {Language::fr, "RÉESSAYER"}, {Language::mg, "ANDRAMO INDRAY"}};
    for (const auto& r : retries) {
        const DjMessageBarView v = djMessageBar(r.language, DjState{}.copy(failed));
        EXPECT_EQ(v.action, DjMessageAction::retryLoad);
        EXPECT_EQ(v.actionLabel, r.label);
    }
    DjStateChange noMessage;
    // A pause by itself does not open the bar; without a message there is nothing to show.
    noMessage.sessionPaused = true;
    EXPECT_FALSE(djMessageBar(Language::en, DjState{}.copy(noMessage)).shown);
}

TEST(DjScreenRules, TheStatusBarNamesTheAudioOwnerAndTheLocalSaveTime) {
    const DjStatusTexts free = djStatusTexts(Language::en, false, std::nullopt);
    EXPECT_EQ(free.audio, "AUDIO: FREE");
    EXPECT_EQ(free.player, "REGULAR PLAYER: AVAILABLE");
    EXPECT_EQ(free.output, "OUTPUT: DEFAULT DEVICE");
    EXPECT_EQ(free.offline, "OFFLINE: OK");
    // With no save yet, a dash takes the place of the time.
    EXPECT_EQ(free.saved, "SAVED —");

    std::tm at{};
    // The year counts from 1900 and the month from 0, so 11 is December.
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 28;
    at.tm_hour = 9;
    at.tm_min = 5;
    at.tm_sec = 42;
    // A negative value lets the C library work out whether summer time applies. A fixed 0 could
    // move the hour in a zone where it does.
    at.tm_isdst = -1;
    // mktime reads the fields as local time, so the expected 09:05 holds in whatever zone the test
    // runs. The 42 seconds and 999 milliseconds show that the minute is cut and not rounded up to
    // 09:06. The cast before the multiplication keeps the product in 64 bits.
    const DjTime saved{std::chrono::milliseconds(static_cast<std::int64_t>(std::mktime(&at)) * 1000 + 999)};
    const DjStatusTexts owned = djStatusTexts(Language::fr, true, saved);
    EXPECT_EQ(owned.audio, "AUDIO : SESSION DJ");
    EXPECT_EQ(owned.player, "LECTEUR NORMAL : SUSPENDU");
    EXPECT_EQ(owned.saved, "SAUVEGARDE 09:05");
    EXPECT_EQ(djStatusTexts(Language::mg, true, std::nullopt).saved, "VOATAHIRY —");
}

TEST(DjScreenRules, PuttingATrackOnADeckAsksOnlyWhenThatDeckPlays) {
    using S = engine::PlaybackStatus;
    DjStateChange lib;
    // Track 2 is in the library but marked missing, which is a different answer from id 99, which
    // is not there at all.
    lib.library = freeze(std::vector<api::LibraryItem>{track(1, "One"), track(2, "Gone", true), track(3, "Three")});
    // The second copy adds the library and leaves the decks as they were. Deck A plays track 3 and
    // deck B is empty.
    const DjState s = withDecks(deckWith(track(3, "Three"), S::playing), deckWith(std::nullopt, S::idle)).copy(lib);
    const DjState paused = withDecks(deckWith(track(3, "Three"), S::paused), deckWith(std::nullopt, S::idle)).copy(lib);
    EXPECT_EQ(djLoadStep(s, 0, 1), DjLoadStep::ask);
    EXPECT_EQ(djLoadStep(s, 1, 1), DjLoadStep::load);       // the empty deck loads at once
    EXPECT_EQ(djLoadStep(paused, 0, 1), DjLoadStep::load);  // a paused deck too
    EXPECT_EQ(djLoadStep(s, 0, 2), DjLoadStep::missing);    // missing wins over the question
    EXPECT_EQ(djLoadStep(s, 1, 2), DjLoadStep::missing);
    // Deck A is playing here too, yet an id outside the library gives no question to ask.
    EXPECT_EQ(djLoadStep(s, 0, 99), DjLoadStep::unknown);
}

TEST(DjScreenRules, TheReplaceDialogNamesBothTracks) {
    // The first title contains the name of a place in the sentence. It has to come out as typed,
    // so a title already put in must not be searched again for places.
    const DjReplaceTexts t = djReplaceTexts(Language::en, 1, track(3, "Night {incoming}"), track(1, "Dawn"));
    EXPECT_EQ(t.caption, "AUDIBLE DECK");
    EXPECT_EQ(t.headline, "Replace the track on deck B?");
    EXPECT_EQ(t.body, "“Night {incoming}” is playing now. Replacing it with “Dawn” cuts the music on this deck.");
    EXPECT_EQ(t.cancel, "CANCEL");
    EXPECT_EQ(t.queue, "QUEUE IT");
    EXPECT_EQ(t.replace, "REPLACE AND CUT");
    // A deck with no known track still gets a full sentence, with general words where the title
    // would be.
    const DjReplaceTexts fr = djReplaceTexts(Language::fr, 0, std::nullopt, track(1, "Dawn"));
    EXPECT_EQ(fr.headline, "Remplacer le morceau de la platine A ?");
    EXPECT_EQ(fr.body, "«\u00a0Le morceau en cours\u00a0» joue en ce moment. Le remplacer par «\u00a0Dawn\u00a0» coupe la "
              "musique sur cette platine.");
}

TEST(DjScreenRules, AGuillemetStaysWithItsWords) {
    // The space inside guillemets never breaks: a line never starts with "»" nor ends with "«".
    std::vector<std::string> texts;
    // English is left out because its texts use curly quotes. The loop by number up to barEnd
    // covers the screen's own texts, and the side panel's empty queue text is added from the
    // shared table.
    for (Language l : {Language::fr, Language::mg}) {
        for (int k = 0; k <= static_cast<int>(DjScreenText::barEnd); ++k)
            texts.emplace_back(djScreenText(l, static_cast<DjScreenText>(k)));
        texts.emplace_back(l10n::lookup_l10n(l).text(l10n::Text::djSideEmptyQueue));
    }
    for (const std::string& text : texts) {
        // The search is for an ordinary space. A no-break space has other bytes in UTF-8, so the
        // correct form is not found.
        EXPECT_EQ(text.find("« "), std::string::npos) << text;
        EXPECT_EQ(text.find(" »"), std::string::npos) << text;
    }
}

// The current name is given apart from the list, so a test can make it differ from the name stored
// for the same id.
DjState withSessions(std::vector<DjSessionInfo> sessions, std::string current, std::string currentName) {
    DjStateChange c;
    c.sessions = freeze(std::move(sessions));
    c.sessionId = std::move(current);
    c.sessionName = std::move(currentName);
    return DjState{}.copy(c);
}

TEST(DjSessionRules, TheMenuListsEveryPartyAndForgetsOnlyTheOthers) {
    const DjState alone = withSessions({{"default", "stored", {}}}, "default", "Friday");
    const std::vector<DjMenuEntry> one = djSessionMenu(Language::en, alone);
    // A party alone gives itself, a divider, new and rename. There is nothing to forget, so the
    // second divider is missing as well.
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0].value, "open:default");
    EXPECT_EQ(one[0].label, "Friday");  // the current name, not the stored one
    EXPECT_TRUE(one[0].checked);
    // The party already open is ticked but cannot be chosen.
    EXPECT_FALSE(one[0].enabled);
    EXPECT_TRUE(one[1].divider());
    EXPECT_EQ(one[2].value, "new");
    EXPECT_EQ(one[2].label, "New party…");
    EXPECT_EQ(one[3].value, "rename");

    // An empty name and one of spaces both appear under the general name. The current party is
    // last, so the list keeps its given order instead of putting the open one first.
    const DjState three = withSessions({{"default", "", {}}, {"17", "  ", {}}, {"18", "Gala", {}}}, "18", "Gala");
    const std::vector<DjMenuEntry> menu = djSessionMenu(Language::fr, three);
    std::vector<std::string> seen;
    for (const DjMenuEntry& e : menu) seen.push_back(e.divider() ? "—" : e.value + "=" + e.label);
    // The two parties that are not open can be forgotten; 18 has no such entry because it is the
    // current one.
    EXPECT_EQ(seen, (std::vector<std::string>{"open:default=Soirée", "open:17=Soirée", "open:18=Gala", "—",
                                              "new=Nouvelle soirée…", "rename=Renommer cette soirée…", "—",
                                              "delete:default=Oublier «\u00a0Soirée\u00a0»", "delete:17=Oublier «\u00a0Soirée\u00a0»"}));
    EXPECT_TRUE(menu[0].enabled);
    EXPECT_FALSE(menu[2].enabled);
    EXPECT_TRUE(menu.back().grey);
}

TEST(DjSessionRules, QuestionsNameThePartyAsShown) {
    const DjState s = withSessions({{"default", "", {}}, {"17", "Gala", {}}}, "default", "");
    EXPECT_EQ(djOpenQuestion(Language::en, s, "17"), "Open the party “Gala”?");
    EXPECT_EQ(djOpenQuestion(Language::fr, s, "17"), "Ouvrir la soirée «\u00a0Gala\u00a0» ?");
    // A blank name is asked about under the general name, the one the menu would show.
    EXPECT_EQ(djStartQuestion(Language::en, "   "), "Start “Party”?");
    EXPECT_EQ(djStartQuestion(Language::mg, "Fety"), "Hanomboka «\u00a0Fety\u00a0» ?");
    EXPECT_EQ(djForgetHeadline(Language::en, s, "17"), "Gala");
    // An id that is not in the list falls back to the general name as well, instead of failing.
    EXPECT_EQ(djForgetHeadline(Language::en, s, "gone"), "Party");
}

TEST(DjSessionRules, TheFlowsAskWhatTheyMustAndCancelKeepsEverything) {
    using A = DjSessionAction::Kind;
    using D = DjSessionDialog::Kind;
    using Answer = DjSessionFlow::Answer;
    // The current party is "Friday" while its entry in the list has an empty name, so a text taken
    // from the wrong one shows up.
    const DjState quiet = withSessions({{"default", "", {}}, {"17", "Gala", {}}}, "default", "Friday");
    // Both states have the same sessions; the decks are the one difference, so the added question
    // can come only from the music.
    DjState playing = quiet;
    {
        DjStateChange c;
        c.decks = freeze(std::vector<DjDeck>{deckWith(track(1, "Dawn"), engine::PlaybackStatus::playing), DjDeck{}});
        playing = quiet.copy(c);
    }
    struct Step {
        // A question closes with true or false, the name dialog with the typed text, and either
        // can close with no value when cancelled.
        Answer answer;                       // the value the shown dialog closes with
        D asked;                             // the dialog shown before that answer
        // Left empty, the headline is not checked for that step.
        std::string headline;
    };
    struct Case {
        const char* what;
        const DjState* state;
        std::string value;
        std::vector<Step> steps;
        // An empty action means that nothing is applied.
        DjSessionAction done;               // what is applied at the end
    };
    const Answer cancel = std::nullopt;  // Cancel, Escape or a click outside
    // Steps are listed in the order the dialogs appear. New while music plays goes: choose opens
    // the name dialog, "Late" leads to the question, and true gives create with "Late". A row with
    // no steps must be settled by the choice alone.
    const Case cases[] = {
        {"open with nothing playing: at once", &quiet, "open:17", {}, {A::open, "17"}},
        {"open while music plays: asks, Continue opens", &playing, "open:17",
         {{true, D::playing, "Open the party “Gala”?"}}, {A::open, "17"}},
        {"open while music plays: Cancel keeps everything", &playing, "open:17",
         {{false, D::playing, "Open the party “Gala”?"}}, {}},
        {"open while music plays: Escape keeps everything", &playing, "open:17", {{cancel, D::playing, ""}}, {}},
        {"the current party is not opened again", &quiet, "open:default", {}, {}},
        {"new with nothing playing: the name, then started", &quiet, "new",
         {{std::string("Late"), D::name, "Party name"}}, {A::create, "Late"}},
        {"new while music plays: the name, then the question", &playing, "new",
         {{std::string("Late"), D::name, ""}, {true, D::playing, "Start “Late”?"}}, {A::create, "Late"}},
        {"new while music plays, Escape at the question", &playing, "new",
         {{std::string("Late"), D::name, ""}, {cancel, D::playing, ""}}, {}},
        {"new, Cancel at the name", &playing, "new", {{cancel, D::name, ""}}, {}},
        {"an empty name is passed on", &quiet, "new", {{std::string(""), D::name, ""}}, {A::create, ""}},
        {"rename asks for the name even while music plays", &playing, "rename",
         {{std::string("Later"), D::name, ""}}, {A::rename, "Later"}},
        {"rename, Escape keeps the name", &quiet, "rename", {{cancel, D::name, ""}}, {}},
        {"forget asks, FORGET forgets", &quiet, "delete:17", {{true, D::forget, "Gala"}}, {A::forget, "17"}},
        {"forget, Cancel keeps it", &quiet, "delete:17", {{false, D::forget, "Gala"}}, {}},
        {"forget, Escape keeps it", &quiet, "delete:17", {{cancel, D::forget, ""}}, {}},
        {"the current party is not forgotten", &quiet, "delete:default", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DjSessionFlow flow;
        // Choosing either gives the action at once or opens a dialog and gives an empty one.
        // Answering works the same way, so one variable can follow the whole exchange.
        DjSessionAction applied = flow.choose(Language::en, *c.state, c.value);
        for (const Step& step : c.steps) {
            // Checked before each answer: an action given while a question is still open would
            // take effect without consent.
            EXPECT_EQ(applied, DjSessionAction{}) << "nothing before the answer";
            EXPECT_EQ(flow.dialog().kind, step.asked);
            if (!step.headline.empty()) {
                EXPECT_EQ(flow.dialog().headline, step.headline);
            }
            applied = flow.answer(Language::en, *c.state, step.answer);
        }
        EXPECT_EQ(applied, c.done);
        // A cancelled flow must close its dialog too, not just apply nothing.
        EXPECT_EQ(flow.dialog().kind, D::none) << "no dialog left open";
    }
    // The name dialog: its caption, and the current name when renaming.
    DjSessionFlow flow;
    flow.choose(Language::fr, quiet, "rename");
    EXPECT_EQ(flow.dialog().caption, "RENOMMER");
    // The field starts with the current name, not with the empty one in the list.
    EXPECT_EQ(flow.dialog().initialText, "Friday");
    // The rename dialog was never answered. A new choice simply takes its place.
    flow.choose(Language::en, playing, "open:17");
    EXPECT_EQ(flow.dialog().caption, "MUSIC PLAYING");
    // A value that does not belong to the open dialog is ignored.
    EXPECT_EQ(flow.answer(Language::en, playing, std::string("x")), DjSessionAction{});
}

TEST(DjSessionRules, TheSessionBarNamesTheAudibleDeck) {
    using S = engine::PlaybackStatus;
    struct Case {
        // The crossfader alone picks the deck named in the title: below 0.5 it is A, from 0.5 on
        // it is B, even when the other one is playing.
        double crossfader;
        std::optional<api::LibraryItem> a, b;
        S statusA, statusB;
        const char* title;
        // True as soon as either deck plays. In the third row the fader is on the empty deck A
        // while B plays, so the title says paused and the button still offers the pause.
        bool playing;
    };
    const Case cases[] = {
        {0.49, track(1, "Dawn"), track(2, "Dusk"), S::playing, S::paused, "Ravevi DE · Dawn", true},
        {0.5, track(1, "Dawn"), track(2, "Dusk"), S::playing, S::paused, "Ravevi DE · Dusk", true},
        {0.0, std::nullopt, track(2, "Dusk"), S::idle, S::playing, "Ravevi DE · Session paused", true},
        {1.0, track(1, "Dawn"), track(2, "Dusk"), S::paused, S::paused, "Ravevi DE · Dusk", false},
    };
    for (const Case& c : cases) {
        const DjSessionBarView v = djSessionBar(Language::en, withDecks(deckWith(c.a, c.statusA), deckWith(c.b, c.statusB), c.crossfader));
        EXPECT_EQ(v.title, c.title) << c.crossfader;
        EXPECT_EQ(v.playing, c.playing) << c.crossfader;
        // The tip follows the playing flag and not the title, so it names what a press would do.
        EXPECT_EQ(v.toggleTip, c.playing ? "Pause the party" : "Resume the party");
    }
    // With both decks empty and the fader at its default, the title falls back to the paused
    // wording in the chosen language.
    EXPECT_EQ(djSessionBar(Language::fr, withDecks(deckWith(std::nullopt, S::idle), deckWith(std::nullopt, S::idle))).title,
              "RE zideroru · Session en pause");
}

}  // namespace
}  // namespace kestova::dj
