// The phone frame's rules (Qt Core only): which frame a location gets, the four tabs and their
// taps, the frame's measures, and the mini player's gestures and motion constants.
#pragma once

#include <QtCore/QString>

#include <array>
#include <optional>

namespace kestova::shell {

// "/listen/dj": the screen alone; under "/get/browser": the screen clear of the top and side
// insets; anything else: the tabbed frame with the mini player.
enum class MobileFrameKind { bare, browser, tabbed };
MobileFrameKind mobile_frame_of(const QString& path);
QString mobile_frame_name(MobileFrameKind kind);

struct MobileTab {
    const char* labelKey;  // key of the localized label
    int glyph;             // outline glyph; the filled one is the same code point in the filled style
    const char* prefix;
    const char* route;
    const char* ink;   // colour token of glyph and label when active
    const char* pill;  // colour token of the pill when active
};
const std::array<MobileTab, 4>& mobile_tabs();

// Active when the path starts with the tab's prefix, or for Music on "/listen".
bool tab_active(const MobileTab& tab, const QString& path);
// Where a tap goes: the tab's route, except on that very route (no tap action).
std::optional<QString> tab_tap_target(const MobileTab& tab, const QString& path);

// Distances from the bottom edge of the window, in pixels.
struct MobileLayout {
    double bar;           // tab bar height: 72 + the bottom inset
    double screenBottom;  // the screen ends this far above the bottom
    double miniBottom;    // the mini player's bottom edge: overlapping the bar by 1 px, or hidden behind it
    double toastBottom;
};
MobileLayout mobile_layout(double bottomInset, bool mini);
inline constexpr double kMiniPlayerHeight = 81;
inline constexpr double kTabBarBase = 72;

// The end of a horizontal drag on the mini player: beyond 80 px or 700 px/s either way it
// skips (left: next, right: previous); anything less springs back.
enum class MiniSwipe { none, next, previous };
inline constexpr double kMiniSwipeDistance = 80;
inline constexpr double kMiniSwipeVelocity = 700;
MiniSwipe mini_swipe(double dragOffset, double velocity);
QString mini_swipe_name(MiniSwipe swipe);
// A vertical drag ending faster than 300 px/s upward opens the player.
inline constexpr double kMiniOpenFlingVelocity = -300;
bool mini_fling_opens(double verticalVelocity);

// The mini player's motion: it follows the finger by dragOffset / 1200 of its width and springs
// back (and slides in and out over the tab bar) on an overshooting cubic curve over the album
// duration; it fades linearly.
struct MiniMotion {
    double dragDivisor = 1200;
    std::array<double, 4> springCurve{0.34, 1.32, 0.64, 1.0};
    int slideMs = 240;
    int reducedSlideMs = 120;
    int fadeMs = 160;
};
inline constexpr MiniMotion kMiniMotion{};
// The box's horizontal shift for a drag offset, in pixels.
double mini_drag_shift(double dragOffset, double width);

// Where opening the mini player goes: the video page for a video, the music player for music
// (and without an entry), the focus player for podcasts, courses and audiobooks.
QString mini_open_target(bool hasEntry, bool opensVideo, bool isFocus);

}  // namespace kestova::shell
