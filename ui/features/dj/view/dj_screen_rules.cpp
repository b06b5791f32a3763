/*
 * Derives what the DJ screen shows and asks from a DjState, and runs the dialogs for switching,
 * creating, renaming and forgetting sessions. The free functions keep nothing between calls.
 * DjSessionFlow does: it remembers the open dialog, the flow it belongs to and the action waiting
 * for a yes. A menu value built by djSessionMenu goes to choose, which either returns an action to
 * carry out now or opens a dialog and returns an empty action. The reply then goes to answer,
 * which returns the action, drops it or asks a second question.
 */
#include "dj_screen_rules.hpp"

#include <charconv>
#include <cmath>
#include <ctime>
#include <system_error>

#include "kestova/common/text.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_mix.hpp"

namespace kestova::dj {
namespace {

using T = DjScreenText;
using l10n::Language;

std::string filled(Language l, T text, std::initializer_list<l10n::TextValue> values) {
    return l10n::fill(djScreenText(l, text), values);
}

std::string shownName(Language l, const std::string& name) { return djSessionName(l10n::lookup_l10n(l), name); }

// Null when the id is not listed. The pointer leads into the state's own list, so it must not
// outlive that list.
const DjSessionInfo* listed(const DjState& s, std::string_view id) {
    for (const DjSessionInfo& info : *s.sessions)
        if (info.id == id) return &info;
    return nullptr;
}

std::string twoDigits(int v) {
    std::string t = std::to_string(v);
    return t.size() < 2 ? "0" + t : t;
}

}  // namespace

std::string djText(Language language, DjScreenText text) { return std::string(djScreenText(language, text)); }

DjTopBarLayout djTopBarLayout(double width, double textScale) {
    // Larger text counts as a narrower bar: 1400 px at scale 1.1 is about 1273, which sets only
    // the first flag, and at 1.25 it is 1120, which sets neither. A zero, negative or non-finite
    // scale counts as 1.
    const double scale = std::isfinite(textScale) && textScale > 0 ? textScale : 1.0;
    const double w = width / scale;
    return {w >= 1180, w >= 1320};
}

std::string djMasterFigure(double master) {
    return std::to_string(static_cast<long>(std::lround(std::clamp(master, 0.0, 1.0) * 100)));
}

std::string djMessageText(Language language, const DjMessage& message) {
    return l10n::fill(djNoticeText(language, message.notice), {{"detail", message.detail.value_or("")}});
}

DjMessageBarView djMessageBar(Language l, const DjState& s) {
    DjMessageBarView v;
    if (!s.message) return v;
    v.shown = true;
    v.text = djMessageText(l, *s.message);
    // The order is a ranking: a paused session hides a suspended auto mode, and retrying a failed
    // library load is offered only when neither applies. Without a message the bar stays hidden
    // even while paused.
    if (s.sessionPaused) {
        v.tag = djText(l, T::tagPause);
        v.action = DjMessageAction::resumeParty;
        v.actionLabel = djText(l, T::resumeParty);
    } else if (s.autoSuspended) {
        v.tag = djText(l, T::tagAuto);
        v.action = DjMessageAction::resumeAuto;
        v.actionLabel = djText(l, T::resumeAuto);
    } else {
        v.tag = djText(l, T::tagDj);
        if (s.message->notice == DjNotice::libraryFailed) {
            v.action = DjMessageAction::retryLoad;
            v.actionLabel = djText(l, T::retryLoad);
        }
    }
    return v;
}

DjStatusTexts djStatusTexts(Language l, bool owns, std::optional<DjTime> savedAt) {
    DjStatusTexts t;
    t.audio = filled(l, T::audio, {{"state", djScreenText(l, owns ? T::audioDj : T::audioFree)}});
    t.player = filled(l, T::player, {{"state", djScreenText(l, owns ? T::playerSuspended : T::playerAvailable)}});
    t.output = djText(l, T::output);
    t.offline = djText(l, T::offline);
    if (!savedAt) {
        t.saved = djText(l, T::neverSaved);
    } else {
        // The count is in milliseconds and time_t in seconds: 90000 becomes 90, which reads 00:01
        // in UTC. The clock shown is local time.
        const std::time_t secs = static_cast<std::time_t>(savedAt->time_since_epoch().count() / 1000);
        std::tm local{};
        localtime_r(&secs, &local);
        const std::string clock = twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min);
        t.saved = filled(l, T::saved, {{"time", clock}});
    }
    return t;
}

// Returns a copy, so the result stays valid after the state's library is replaced.
std::optional<api::LibraryItem> djLibraryItem(const DjState& s, TrackId id) {
    for (const api::LibraryItem& item : *s.library)
        if (item.id == id) return item;
    return std::nullopt;
}

DjLoadStep djLoadStep(const DjState& s, int deck, TrackId id) {
    const std::optional<api::LibraryItem> item = djLibraryItem(s, id);
    if (!item) return DjLoadStep::unknown;
    // Checked before the deck, so a missing track does not lead to the replace question. Only a
    // playing deck asks; one in another status is loaded straight away.
    if (item->missing) return DjLoadStep::missing;
    const DjDeck& d = (*s.decks)[static_cast<std::size_t>(deck == 0 ? 0 : 1)];
    return d.snapshot.status == engine::PlaybackStatus::playing ? DjLoadStep::ask : DjLoadStep::load;
}

DjReplaceTexts djReplaceTexts(Language l, int deck, const std::optional<api::LibraryItem>& current,
                              const api::LibraryItem& incoming) {
    DjReplaceTexts t;
    t.caption = djText(l, T::replaceCaption);
    t.headline = filled(l, T::replaceHeadline, {{"letter", deck == 0 ? "A" : "B"}});
    const std::string now = current ? current->title : djText(l, T::replaceNoCurrent);
    t.body = filled(l, T::replaceBody, {{"current", now}, {"incoming", incoming.title}});
    t.cancel = djText(l, T::cancel);
    t.queue = djText(l, T::replaceQueue);
    t.replace = djText(l, T::replaceCut);
    return t;
}

// One decimal whatever the locale: 128 gives "128.0". A missing or non-finite value, or one too
// long for the buffer, gives an empty text.
std::string djBpmInitialText(std::optional<double> bpm) {
    if (!bpm || !std::isfinite(*bpm)) return {};
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, *bpm, std::chars_format::fixed, 1);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

// Turns typed text into a normalised number, or nothing when it is not a tempo from 30 to 300.
// "127,5" gives "127.5" and " 128 " gives "128.0", while "1,280" is read as 1.28 and falls below
// the range.
std::optional<std::string> djBpmFromText(std::string_view typed) {
    std::string t(text::trim_white(typed));
    for (char& c : t)
        if (c == ',') c = '.';
    if (t.empty()) return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // The whole text must be consumed, so "128 bpm" is refused instead of being read as 128.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    // from_chars also accepts "nan" and "inf", and NaN would pass both range comparisons.
    if (!std::isfinite(value) || value < 30 || value > 300) return std::nullopt;
    char buffer[64];
    const auto w = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (w.ec != std::errc()) return std::nullopt;
    std::string shortest(buffer, w.ptr);
    if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
    return shortest;
}

// Builds the entries whose values choose parses, so the "open:" and "delete:" prefixes and the
// words "new" and "rename" must match there.
std::vector<DjMenuEntry> djSessionMenu(Language l, const DjState& s) {
    std::vector<DjMenuEntry> menu;
    bool others = false;
    for (const DjSessionInfo& info : *s.sessions) {
        const bool current = info.id == s.sessionId;
        others = others || !current;
        // The current session takes its name from the state itself, not from its entry in the
        // list.
        menu.push_back({"open:" + info.id, shownName(l, current ? s.sessionName : info.name), !current, current, false});
    }
    menu.push_back({});
    menu.push_back({"new", djText(l, T::menuNew)});
    menu.push_back({"rename", djText(l, T::menuRename)});
    // Only other sessions can be forgotten, so with just the current one this group and the
    // divider before it are left out.
    if (others) {
        menu.push_back({});
        for (const DjSessionInfo& info : *s.sessions) {
            if (info.id == s.sessionId) continue;
            menu.push_back({"delete:" + info.id, filled(l, T::menuForget, {{"name", shownName(l, info.name)}}), true,
                            false, true});
        }
    }
    return menu;
}

std::string djOpenQuestion(Language l, const DjState& s, std::string_view id) {
    const DjSessionInfo* info = listed(s, id);
    return filled(l, T::askOpen, {{"name", shownName(l, info ? info->name : std::string())}});
}

std::string djStartQuestion(Language l, std::string_view name) {
    return filled(l, T::askStart, {{"name", shownName(l, std::string(name))}});
}

std::string djForgetHeadline(Language l, const DjState& s, std::string_view id) {
    const DjSessionInfo* info = listed(s, id);
    return shownName(l, info ? info->name : std::string());
}

DjSessionBarView djSessionBar(Language l, const DjState& s) {
    DjSessionBarView v;
    // The title follows the deck the crossfader favours, while the playing flag comes from the
    // state as a whole.
    const DjDeck& audible = (*s.decks)[static_cast<std::size_t>(djAudibleDeck(s.crossfader))];
    const std::string title = audible.item ? audible.item->title : djText(l, T::barNoTrack);
    v.title = filled(l, T::barTitle, {{"title", title}});
    v.playing = s.playing();
    v.toggleTip = djText(l, v.playing ? T::barPause : T::barResume);
    return v;
}

// --- session flow ------------------------------------------------------------------------------

DjSessionAction DjSessionFlow::ask(DjSessionDialog::Kind kind, std::string caption, std::string headline,
                                   std::string initial) {
    // Replaces whatever dialog was open. The empty action tells the caller that there is nothing
    // to carry out until answer is called.
    dialog_ = DjSessionDialog{kind, std::move(caption), std::move(headline), std::move(initial)};
    return {};
}

DjSessionAction DjSessionFlow::stopFirst(l10n::Language l, const DjState& state, DjSessionAction then,
                                         std::string question) {
    // With nothing playing there is nothing to confirm, so the action goes back at once and the
    // dialog closes. Otherwise it waits in pending_ for a yes.
    if (!state.playing()) {
        dialog_ = {};
        return then;
    }
    pending_ = std::move(then);
    return ask(DjSessionDialog::Kind::playing, djText(l, DjScreenText::playingCaption), std::move(question), {});
}

DjSessionAction DjSessionFlow::choose(l10n::Language l, const DjState& state, const std::string& value) {
    using K = DjSessionAction::Kind;
    // A new choice abandons an unanswered question. pending_ may keep an old action, but it is
    // read only for the playing and forget dialogs, and both set it before they open.
    dialog_ = {};
    flow_ = K::none;
    if (value.rfind("open:", 0) == 0) {
        // Cuts off the five characters of "open:", so an id that contains a colon stays whole.
        const std::string id = value.substr(5);
        if (id == state.sessionId) return {};
        flow_ = K::open;
        return stopFirst(l, state, {K::open, id}, djOpenQuestion(l, state, id));
    }
    if (value == "new") {
        // The name comes first; whether playback must stop is asked only once answer has the name.
        flow_ = K::create;
        return ask(DjSessionDialog::Kind::name, djText(l, DjScreenText::newCaption),
                   djText(l, DjScreenText::nameHeadline), {});
    }
    if (value == "rename") {
        flow_ = K::rename;
        return ask(DjSessionDialog::Kind::name, djText(l, DjScreenText::renameCaption),
                   djText(l, DjScreenText::nameHeadline), state.sessionName);
    }
    if (value.rfind("delete:", 0) == 0) {
        const std::string id = value.substr(7);
        if (id == state.sessionId) return {};
        flow_ = K::forget;
        // The current session was refused above, so forgetting needs no question about playback,
        // only its own confirmation.
        pending_ = {K::forget, id};
        return ask(DjSessionDialog::Kind::forget, djText(l, DjScreenText::forgetCaption), djForgetHeadline(l, state, id),
                   {});
    }
    return {};
}

DjSessionAction DjSessionFlow::answer(l10n::Language l, const DjState& state, const Answer& value) {
    using K = DjSessionAction::Kind;
    // Kind and flow are copied before the reset, because the switch needs them and the create
    // branch may open another dialog.
    const DjSessionDialog::Kind asked = dialog_.kind;
    const K flow = flow_;
    dialog_ = {};
    flow_ = K::none;
    // Only an explicit true is a yes; a missing reply or a text counts as no.
    const bool yes = value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    switch (asked) {
    case DjSessionDialog::Kind::none: return {};
    case DjSessionDialog::Kind::playing: return yes ? pending_ : DjSessionAction{};
    case DjSessionDialog::Kind::forget: return yes ? pending_ : DjSessionAction{};
    case DjSessionDialog::Kind::name:
        if (!text) return {};
        if (flow == K::rename) return {K::rename, *text};
        if (flow != K::create) return {};
        // Creating can take two replies. With a deck playing, "Friday" opens the playing question
        // and leaves {create, "Friday"} in pending_; a following true returns it.
        flow_ = K::create;
        {
            DjSessionAction start = stopFirst(l, state, {K::create, *text}, djStartQuestion(l, *text));
            // No dialog means stopFirst returned the action directly, so the flow ends here;
            // otherwise it stays set while the question is open.
            if (dialog_.kind == DjSessionDialog::Kind::none) flow_ = K::none;
            return start;
        }
    }
    return {};
}

}  // namespace kestova::dj
