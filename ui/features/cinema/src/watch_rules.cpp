/*
 * Turns playback state, gestures and key presses into the words and small decisions a video screen
 * needs. Each function works from its arguments and keeps nothing between calls, so the caller
 * holds the running values, such as the skip sum or the current aspect, and passes them back in.
 * Missing or unknown input mostly comes back as an empty string or nullopt instead of an error.
 * Labels made of several parts collect those that are present and join them with kDot, so a gap
 * leaves no stray separator.
 */
#include "kestova/cinema/watch_rules.hpp"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kestova/library/library_rules.hpp"

namespace kestova::cinema {

using l10n::Text;
using library::filled;
using library::qtext;

namespace {
const QString kDot = QStringLiteral(" \u00B7 ");
// formatClock is given milliseconds; the integer division drops what is below one.
QString clock(microseconds us) { return library::formatClock(us.count() / 1000); }

struct Aspect {
    const char* name;
    double ratio;
};
// The order here is the order next_aspect steps through, and that function spells out the four
// entries as 4 and 3, so a change to the table must reach it too.
constexpr Aspect kAspects[] = {{"16:9", 16.0 / 9.0}, {"4:3", 4.0 / 3.0}, {"21:9", 7.0 / 3.0}, {"1:1", 1.0}};
}  // namespace

QString watch_menu_name(WatchMenu menu) {
    switch (menu) {
    case WatchMenu::subtitles: return QStringLiteral("subtitles");
    case WatchMenu::audio: return QStringLiteral("audio");
    case WatchMenu::speed: return QStringLiteral("speed");
    case WatchMenu::video: return QStringLiteral("video");
    }
    return {};
}

// Searches by way of watch_menu_name, so the two directions cannot disagree. A new menu must also
// join this list, or its name gives nullopt.
std::optional<WatchMenu> watch_menu_named(const QString& name) {
    for (WatchMenu m : {WatchMenu::subtitles, WatchMenu::audio, WatchMenu::speed, WatchMenu::video})
        if (watch_menu_name(m) == name) return m;
    return std::nullopt;
}

std::optional<int> speed_index(double speed) {
    for (std::size_t i = 0; i < kWatchSpeeds.size(); ++i)
        if (std::abs(speed - kWatchSpeeds[i]) <= 0.01 + 1e-9) return static_cast<int>(i);
    return std::nullopt;
}

// Gives "2×" for 2.0, "1,5×" for 1.5 and "1,25×" for 1.25, with a comma in every language. The
// isfinite test comes first because infinity equals its own floor and cannot be cast to an
// integer.
QString speedLabel(double speed) {
    QString text;
    if (std::isfinite(speed) && speed == std::floor(speed)) {
        text = QString::number(static_cast<long long>(speed));
    } else {
        text = QString::number(speed, 'f', 2);
        if (text.endsWith(QLatin1Char('0'))) text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QChar(0x00D7);
}

// Whole tenths get one decimal, others two: 500 gives "+0.5 s", -250 gives "-0.25 s", or "-0,25 s"
// in French. The number brings its own minus; only the plus is added.
QString signed_ms(int ms, l10n::Language language) {
    const int decimals = ((ms % 100) + 100) % 100 == 0 ? 1 : 2;
    QString text = QString::number(ms / 1000.0, 'f', decimals);
    if (language == l10n::Language::fr) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return (ms > 0 ? QStringLiteral("+") : QString()) + text + QStringLiteral(" s");
}

QString audio_sync_text(int ms) { return (ms > 0 ? QStringLiteral("+") : QString()) + QString::number(ms) + QStringLiteral(" ms"); }

QString track_row_label(const engine::TrackInfo& track) {
    QStringList parts;
    for (const auto* part : {&track.title, &track.language})
        if (*part && !(*part)->isEmpty()) parts << **part;
    return parts.isEmpty() ? track.label() : parts.join(kDot);
}

// Keeps the part of the language before the first "-" or "_", in capitals: "pt-BR" becomes "PT".
// Empty when no subtitle is selected, its id is not listed or it has no language.
QString subtitle_code(const engine::PlaybackSnapshot& s) {
    if (!s.selectedSubtitle) return {};
    for (const engine::TrackInfo& t : s.subtitleTracks) {
        if (t.id != *s.selectedSubtitle) continue;
        static const QRegularExpression cut(QStringLiteral("[-_]"));
        return t.language.value_or(QString()).toUpper().split(cut).first();
    }
    return {};
}

QString techLine(const l10n::L10n& tx, const engine::PlaybackSnapshot& s, const playback::QueueEntry* entry) {
    QStringList parts;
    if (entry) {
        const QString path = entry->source.uri.path();
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // Accepts an ending of one to four characters. The slash test rejects a dot in a folder
        // name: in "/v1.2/ab" the last dot is followed by "2/ab", which is short enough but no
        // extension.
        if (dot > 0 && path.size() - dot - 1 <= 4 && path.size() - dot - 1 >= 1 &&
            path.indexOf(QLatin1Char('/'), dot) < 0)
            parts << path.mid(dot + 1).toUpper();
    }
    if (s.videoSize && std::llround(s.videoSize->height) > 0)
        parts << QString::number(std::llround(s.videoSize->height)) + QStringLiteral("p");
    if (s.selectedAudio) {
        for (const engine::TrackInfo& t : s.audioTracks) {
            if (t.id != *s.selectedAudio) continue;
            if (t.codec && !t.codec->isEmpty()) parts << t.codec->toUpper();
            break;
        }
    }
    // A single audio track is not worth a count, while subtitles are counted from the first one.
    if (s.audioTracks.size() > 1)
        parts << filled(tx.text(Text::watTracks), {{"count", QString::number(s.audioTracks.size())}});
    if (!s.subtitleTracks.empty())
        parts << filled(tx.text(Text::watSubsCount), {{"count", QString::number(s.subtitleTracks.size())}});
    return parts.join(kDot);
}

// A duration of zero or less sets no upper limit. With 100 s, a skip of +10 s from 95 s stops at
// 100 s; -10 s from 5 s stops at 0.
microseconds skip_target(microseconds position, microseconds duration, microseconds delta) {
    microseconds target = std::max(position + delta, microseconds(0));
    if (duration > microseconds(0)) target = std::min(target, duration);
    return target;
}

// Skips in one direction add up, 10 then 10 giving 20; a turn starts afresh, so 20 followed by -10
// gives -10.
int next_skip_sum(int sum, int step) { return (sum > 0) == (step > 0) && sum != 0 ? sum + step : step; }

QString skip_bubble(int sum) {
    return (sum < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + QString::number(std::abs(sum)) + QStringLiteral(" s");
}

// On a width of 900, x below 300 goes back and above 600 goes forward; 300 and 600 themselves
// belong to the middle, which does nothing.
int double_tap_step(double x, double width) {
    if (x < width / 3) return -10;
    if (x > 2 * width / 3) return 10;
    return 0;
}

int pinch_decision(double scale) {
    if (scale >= 0.87 && scale <= 1.15) return 0;
    return scale > 1 ? 1 : -1;
}

std::optional<QString> next_aspect(const std::optional<QString>& current) {
    int index = -1;
    if (current)
        for (int i = 0; i < 4; ++i)
            if (*current == QLatin1String(kAspects[i].name)) index = i;
    // Must be told apart from an unknown name, since index is -1 for both: no choice starts the
    // cycle at 16:9, an unknown name goes back to no choice, as does 1:1.
    if (!current) return QString::fromLatin1(kAspects[0].name);
    if (index < 0 || index == 3) return std::nullopt;
    return QString::fromLatin1(kAspects[index + 1].name);
}

std::optional<double> aspect_ratio_of(const std::optional<QString>& aspect) {
    if (!aspect) return std::nullopt;
    for (const Aspect& a : kAspects)
        if (*aspect == QLatin1String(a.name)) return a.ratio;
    return std::nullopt;
}

// Without a the loop counts as off, whatever b holds; loop_caption tests in the same order, so
// value and caption describe the same state.
QString loop_value(const l10n::L10n& tx, std::optional<microseconds> a, std::optional<microseconds> b) {
    if (!a) return qtext(tx.text(Text::watLoopOff));
    if (!b) return filled(tx.text(Text::watAAt), {{"clock", clock(*a)}});
    return clock(*a) + QStringLiteral(" \u2192 ") + clock(*b);
}

QString loop_caption(const l10n::L10n& tx, std::optional<microseconds> a, std::optional<microseconds> b) {
    if (!a) return qtext(tx.text(Text::watTapA));
    if (!b) return qtext(tx.text(Text::watTapB));
    return qtext(tx.text(Text::watTapStop));
}

// Rounds to the nearest second, so a chapter at 89.999 s shows as 90 s, not 89. A negative start
// counts as 0.
QString chapter_clock(std::chrono::microseconds start) {
    const int64_t seconds = (std::max<int64_t>(start.count(), 0) + 500'000) / 1'000'000;
    return clock(std::chrono::seconds(seconds));
}

QString chapter_title(const l10n::L10n& tx, const engine::ChapterInfo& chapter, int index) {
    if (chapter.title && !chapter.title->isEmpty()) return *chapter.title;
    return qtext(tx.text(Text::watChapters)) + QLatin1Char(' ') + QString::number(index + 1);
}

QString decoder_value(const l10n::L10n& tx, const std::optional<QString>& decoder) {
    if (!decoder || decoder->trimmed().isEmpty()) return qtext(tx.text(Text::watSoftware));
    return filled(tx.text(Text::watHwAuto), {{"name", decoder->trimmed().toUpper()}});
}

bool overlay_layout(bool desktop, bool fullscreen) { return fullscreen || !desktop; }

// Never true together with overlay_layout, which covers fullscreen and non-desktop use.
bool side_panel_shown(bool desktop, bool fullscreen, double width) {
    return desktop && !fullscreen && width >= kSidePanelFrom;
}

// A held key must not flip a toggle back and forth, so its repeats are swallowed; frameStep lets
// them through to keep stepping. Swallowed differs from none, which means no binding matched.
WatchKey watch_key(WatchKeyInput in) {
    using B = WatchKeyInput::Bound;
    switch (in.bound) {
    case B::none: return WatchKey::none;
    case B::fullscreen: return in.repeat ? WatchKey::swallowed : WatchKey::fullscreen;
    case B::subtitles: return in.repeat ? WatchKey::swallowed : WatchKey::subtitles;
    case B::audioTrack: return in.repeat ? WatchKey::swallowed : WatchKey::audio;
    case B::frameStep: return WatchKey::frameStep;
    case B::other: return WatchKey::swallowed;
    }
    return WatchKey::none;
}

}  // namespace kestova::cinema
