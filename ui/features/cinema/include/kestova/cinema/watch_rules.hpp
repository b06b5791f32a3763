// The rules of the watch screen, without views: the texts of its controls, menus and technical
// line, the skip target and the running skip total, the layouts, and what a key means there.
//
// All functions of their inputs; texts in the language of `texts`. Positions in microseconds.
#pragma once

#include <QtCore/QString>

#include <array>
#include <chrono>
#include <optional>

#include "kestova/engine/media_engine.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::cinema {

using std::chrono::microseconds;

// The pages of the menu panel, in this order.
enum class WatchMenu { subtitles, audio, speed, video };
QString watch_menu_name(WatchMenu menu);  // "subtitles", "audio", "speed", "video"
std::optional<WatchMenu> watch_menu_named(const QString& name);

// The speeds the menu offers; a speed matches an entry within 0.01 of it.
inline constexpr std::array<double, 6> kWatchSpeeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
// The index of the entry `speed` matches, none when it matches none.
std::optional<int> speed_index(double speed);

// "1×", "1,25×", "1,5×", "0,75×": whole values without decimals, others with two decimals of which
// one trailing zero is dropped; a decimal comma in every language.
QString speedLabel(double speed);

// A subtitle delay in seconds: one decimal for whole tenths, else two; "+" above zero; a decimal
// comma in French only ("+0.2 s", "-1,5 s").
QString signed_ms(int ms, l10n::Language language);
// The audio sync value: "0 ms", "+50 ms", "-250 ms".
QString audio_sync_text(int ms);

// Title and language joined with " · ", else the track's own label (title, language, codec, or
// "Piste <id>").
QString track_row_label(const engine::TrackInfo& track);
// The selected subtitle track's language, upper-cased and cut before the first "-" or "_"; empty
// when there is none.
QString subtitle_code(const engine::PlaybackSnapshot& snapshot);

// Container, height, audio codec and track counts joined by " · " ("MKV · 1080p · EAC3 · 2 tracks ·
// 3 subs"); empty when none applies.
QString techLine(const l10n::L10n& texts, const engine::PlaybackSnapshot& snapshot, const playback::QueueEntry* entry);

// The current position plus `delta`, not below 0 and, with a known duration, not beyond it.
microseconds skip_target(microseconds position, microseconds duration, microseconds delta);
// The running total of double-tap skips after a step: added while the direction stays, else the step.
int next_skip_sum(int sum, int step);
// "+20 s", "−10 s" (U+2212) of a running total in seconds.
QString skip_bubble(int sum);
// The step of a double tap at `x` on a video area `width` wide: −10, +10, or 0 (the middle third and
// its borders: play or pause).
int double_tap_step(double x, double width);
// A pinch's decision: +1 (fill), −1 (whole picture) or 0 (not yet) for the gesture's scale factor.
int pinch_decision(double scale);

// The next aspect choice after `current`: none → 16:9 → 4:3 → 21:9 → 1:1 → none; anything else → none.
std::optional<QString> next_aspect(const std::optional<QString>& current);
// The ratio of a forced aspect ("16:9" → 16/9 ...), none for none or an unknown text.
std::optional<double> aspect_ratio_of(const std::optional<QString>& aspect);

// "Off", "A at 0:30", "0:10 → 1:00", and the caption that explains the next tap.
QString loop_value(const l10n::L10n& texts, std::optional<microseconds> a, std::optional<microseconds> b);
QString loop_caption(const l10n::L10n& texts, std::optional<microseconds> a, std::optional<microseconds> b);

// A chapter's title, or "Chapters <n>" (counted from 1) for one without.
QString chapter_title(const l10n::L10n& texts, const engine::ChapterInfo& chapter, int index);
// A chapter's start as a clock, to the nearest second: the engine counts chapter times from the
// file's first timestamp, a few milliseconds in, so a chapter set at 5:00 reads 299.993 s.
QString chapter_clock(std::chrono::microseconds start);

// The decoder line's value: "Software" without a decoder, else "Auto (<NAME>)".
QString decoder_value(const l10n::L10n& texts, const std::optional<QString>& decoder);

// Layouts: the overlay layout is full screen or phone mode; the side panel stands in desktop mode,
// windowed, from a width of 1100 px.
inline constexpr double kSidePanelFrom = 1100;
bool overlay_layout(bool desktop, bool fullscreen);
bool side_panel_shown(bool desktop, bool fullscreen, double width);

// What a key of the video scope does on the watch screen.
enum class WatchKey { fullscreen, subtitles, audio, frameStep, swallowed, none };
// The action bound to the key among the video scope's actions: full screen, subtitles and audio
// track act on a first press only (a repeat is swallowed), a frame step on repeats too; `none`
// leaves the key to the app-wide shortcuts.
struct WatchKeyInput {
    enum class Bound { none, fullscreen, subtitles, audioTrack, frameStep, other };
    Bound bound = Bound::none;
    bool repeat = false;
};
WatchKey watch_key(WatchKeyInput input);

}  // namespace kestova::cinema
