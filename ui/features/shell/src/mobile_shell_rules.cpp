/*
 * Holds the phone shell's decisions as functions of their arguments, without touching QML, the
 * router or the queue: frame kind by path, tab state, bar geometry, and what a drag or fling
 * means. MobileShellModel applies the results.
 */
#include "kestova/shell/mobile_shell_rules.hpp"

namespace kestova::shell {

MobileFrameKind mobile_frame_of(const QString& path) {
    if (path == QLatin1String("/listen/dj")) return MobileFrameKind::bare;
    if (path.startsWith(QLatin1String("/get/browser"))) return MobileFrameKind::browser;
    return MobileFrameKind::tabbed;
}

QString mobile_frame_name(MobileFrameKind kind) {
    switch (kind) {
    case MobileFrameKind::bare: return QStringLiteral("bare");
    case MobileFrameKind::browser: return QStringLiteral("browser");
    case MobileFrameKind::tabbed: break;
    }
    return QStringLiteral("tabbed");
}

const std::array<MobileTab, 4>& mobile_tabs() {
    static const std::array<MobileTab, 4> tabs{{
        {"navMusic", 0xE340, "/listen/music", "/listen", "playText", "playSoft"},
        {"navCinema", 0xE8C2, "/listen/cinema", "/listen/cinema", "playText", "playSoft"},
        {"navFocus", 0xE2A6, "/listen/focus", "/listen/focus", "playText", "playSoft"},
        {"spaceGet", 0xE20C, "/get", "/get", "accentBright", "accentSoft"},
    }};
    return tabs;
}

// Matches by prefix, so pages below a tab keep it lit: "/get/browser" lights the "/get" tab.
bool tab_active(const MobileTab& tab, const QString& path) {
    if (path.startsWith(QLatin1String(tab.prefix))) return true;
    return QLatin1String(tab.route) == QLatin1String("/listen") && path == QLatin1String("/listen");
}

std::optional<QString> tab_tap_target(const MobileTab& tab, const QString& path) {
    // An exact match is required, so a tap from a deeper page returns to the tab's route.
    if (tab_active(tab, path) && path == QLatin1String(tab.route)) return std::nullopt;
    return QString::fromLatin1(tab.route);
}

// The inset is part of the bar height, so it shifts the next two values too; without the mini
// player those drop by kMiniPlayerHeight - 1.
MobileLayout mobile_layout(double bottomInset, bool mini) {
    const double bar = kTabBarBase + bottomInset;
    return MobileLayout{
        bar,
        mini ? bar + kMiniPlayerHeight - 1 : bar,
        mini ? bar - 1 : bar - (kMiniPlayerHeight - 1),
        mini ? 160.0 : 80.0,
    };
}

// Distance or speed alone is enough, and values exactly on a limit do not count. The negative side
// is tested first: a drag beyond the limit to that side means next even if the release velocity
// points the other way.
MiniSwipe mini_swipe(double dragOffset, double velocity) {
    if (dragOffset < -kMiniSwipeDistance || velocity < -kMiniSwipeVelocity) return MiniSwipe::next;
    if (dragOffset > kMiniSwipeDistance || velocity > kMiniSwipeVelocity) return MiniSwipe::previous;
    return MiniSwipe::none;
}

QString mini_swipe_name(MiniSwipe swipe) {
    switch (swipe) {
    case MiniSwipe::next: return QStringLiteral("next");
    case MiniSwipe::previous: return QStringLiteral("previous");
    case MiniSwipe::none: break;
    }
    return {};
}

bool mini_fling_opens(double verticalVelocity) { return verticalVelocity < kMiniOpenFlingVelocity; }

// Scales linearly: a drag of dragDivisor shifts by one full width, half of it by half a width.
double mini_drag_shift(double dragOffset, double width) { return dragOffset / kMiniMotion.dragDivisor * width; }

QString mini_open_target(bool hasEntry, bool opensVideo, bool isFocus) {
    // Video is tested before focus, so an entry that is both opens the watch page; without an
    // entry the result is "/player".
    if (hasEntry && opensVideo) return QStringLiteral("/listen/cinema/watch");
    if (!hasEntry || !isFocus) return QStringLiteral("/player");
    return QStringLiteral("/listen/focus/player");
}

}  // namespace kestova::shell
