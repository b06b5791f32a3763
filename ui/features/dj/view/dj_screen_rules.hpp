// The rules of the DJ screen and of its session controls, as plain values: which top bar a width
// gives, the message bar, the status bar, the replace and tempo dialogs, the decision taken when a
// track is put on a deck, the session picker's menu and questions, and the session bar's title.
// Everything here reads one DjState and the interface language; nothing calls the controller.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <string_view>
#include <vector>

#include "dj_screen_texts.hpp"
#include "kestova/dj/dj_model.hpp"

namespace kestova::dj {

std::string djText(l10n::Language language, DjScreenText text);

// --- top bar ---------------------------------------------------------------------------------
// The bar's width is measured in text-scaled units (width / text scale): wide from 1180 (title and
// master figure), very wide from 1320 (the session picker).
struct DjTopBarLayout {
    bool wide = false;
    bool veryWide = false;
    bool operator==(const DjTopBarLayout&) const = default;
};
DjTopBarLayout djTopBarLayout(double width, double textScale);
// round(master × 100) as a whole number, "80".
std::string djMasterFigure(double master);

// --- message bar -----------------------------------------------------------------------------
std::string djMessageText(l10n::Language language, const DjMessage& message);
enum class DjMessageAction { none, resumeParty, resumeAuto, retryLoad };
struct DjMessageBarView {
    bool shown = false;
    std::string tag;
    std::string text;
    DjMessageAction action = DjMessageAction::none;
    std::string actionLabel;  // empty without action
};
DjMessageBarView djMessageBar(l10n::Language language, const DjState& state);

// --- status bar ------------------------------------------------------------------------------
struct DjStatusTexts {
    std::string audio, player, output, offline, saved;
};
// `savedAt` is shown in local time as hours and minutes ("SAVED 21:07").
DjStatusTexts djStatusTexts(l10n::Language language, bool mixerOwnsAudio, std::optional<DjTime> savedAt);

// --- loading a track on a deck ---------------------------------------------------------------
enum class DjLoadStep {
    unknown,  // the id is not a track of the mixer's library: nothing happens
    missing,  // the file is known to be gone: a toast, the controller is not called
    ask,      // the deck plays: the replace dialog decides
    load,     // loaded at once
};
DjLoadStep djLoadStep(const DjState& state, int deck, TrackId id);
std::optional<api::LibraryItem> djLibraryItem(const DjState& state, TrackId id);

struct DjReplaceTexts {
    std::string caption, headline, body, cancel, queue, replace;
};
DjReplaceTexts djReplaceTexts(l10n::Language language, int deck, const std::optional<api::LibraryItem>& current,
                              const api::LibraryItem& incoming);

// --- tempo correction ------------------------------------------------------------------------
// The field's first text: the effective BPM with exactly one decimal ("128.0"), empty without one.
std::string djBpmInitialText(std::optional<double> bpm);
// The value the dialog closes with for a typed text: trimmed, "," read as ".", a finite number
// from 30 to 300 written as the shortest text that reads back as the same number, with ".0" for a
// whole number ("128,5" gives "128.5", "1e2" gives "100.0"); none when refused.
std::optional<std::string> djBpmFromText(std::string_view text);

// --- session picker --------------------------------------------------------------------------
struct DjMenuEntry {
    std::string value;  // empty for a divider
    std::string label;
    bool enabled = true;
    bool checked = false;
    bool grey = false;
    bool divider() const { return value.empty(); }
};
std::vector<DjMenuEntry> djSessionMenu(l10n::Language language, const DjState& state);
// The question asked before opening a listed session, with its shown name.
std::string djOpenQuestion(l10n::Language language, const DjState& state, std::string_view id);
std::string djStartQuestion(l10n::Language language, std::string_view name);
// The forget dialog's headline: the listed session's shown name ("Party" when not listed).
std::string djForgetHeadline(l10n::Language language, const DjState& state, std::string_view id);

// The flow of a value chosen in the session menu, one dialog at a time. choose() starts it and
// answer() takes the open dialog's value: none for Cancel, Escape or a click outside, a text from
// the name dialog, a flag from the music-playing and forget dialogs. Each gives what to apply now
// (none while a dialog asks or when the flow ends without a change). Opening and starting ask
// first while music plays. The dialogs belong to the picker: a flow whose picker left the screen
// ends with its dialog, without a change.
struct DjSessionAction {
    enum class Kind { none, open, create, rename, forget };
    Kind kind = Kind::none;
    std::string value;  // the session id, or the name
    bool operator==(const DjSessionAction&) const = default;
};
struct DjSessionDialog {
    enum class Kind { none, name, playing, forget };
    Kind kind = Kind::none;
    std::string caption, headline, initialText;
};
class DjSessionFlow {
public:
    using Answer = std::optional<std::variant<bool, std::string>>;
    DjSessionAction choose(l10n::Language language, const DjState& state, const std::string& value);
    DjSessionAction answer(l10n::Language language, const DjState& state, const Answer& value);
    const DjSessionDialog& dialog() const noexcept { return dialog_; }

private:
    DjSessionAction ask(DjSessionDialog::Kind kind, std::string caption, std::string headline, std::string initial);
    // Opens or starts at once when nothing plays, else asks first.
    DjSessionAction stopFirst(l10n::Language language, const DjState& state, DjSessionAction then,
                              std::string question);
    DjSessionAction::Kind flow_ = DjSessionAction::Kind::none;
    DjSessionAction pending_;
    DjSessionDialog dialog_;
};

// --- session bar -----------------------------------------------------------------------------
struct DjSessionBarView {
    std::string title;
    bool playing = false;
    std::string toggleTip;
};
DjSessionBarView djSessionBar(l10n::Language language, const DjState& state);

}  // namespace kestova::dj
