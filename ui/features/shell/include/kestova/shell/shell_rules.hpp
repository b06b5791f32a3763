// The desktop frame's decisions in plain C++: which frame a location gets, when the sidebar
// collapses, which sidebar entry is active, how badges read, and where toasts float. Pure
// functions of their arguments; any thread.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestova::shell {

inline constexpr double kCollapseBelowWidth = 1280;  // a width of exactly 1280 stays expanded
inline constexpr int kSidebarCollapsedWidth = 64;
inline constexpr int kSidebarExpandedWidth = 232;
inline constexpr int kToastWidth = 400;
inline constexpr int kCompactStageWidth = 1280;
inline constexpr int kCompactStageHeight = 800;

// Frames in the order they are tested.
enum class FrameKind { compact, fullscreenVideo, dj, tools, standard };
QString frame_kind_name(FrameKind kind);  // "compact", "fullscreenVideo", "dj", "tools", "standard"

enum class BottomBar { none, playback, djSession };
QString bottom_bar_name(BottomBar bar);  // "none", "playback", "djSession"

struct FrameInputs {
    QString path;                       // the location's path, without query
    double windowWidth = 0;             // logical px; not-a-number counts as wide
    std::optional<bool> collapsedFlag;  // the user's choice; unset = automatic
    bool compact = false;               // the window is the compact mini player
    bool videoFullscreen = false;
    bool djOwnsAudio = false;
};

struct FrameChoice {
    FrameKind kind = FrameKind::standard;
    bool sidebarCollapsed = false;
    int sidebarWidth = kSidebarExpandedWidth;  // also the title bar's left block
    bool showSidebar = false;                  // standard frame only
    bool showSearch = false;                   // standard frame only
    BottomBar bottomBar = BottomBar::none;     // standard frame only
    int toastBottom = 16;
    int toastWidth = kToastWidth;
    bool operator==(const FrameChoice&) const = default;
};

// The path of a location: "/get/convert?x=1#f" -> "/get/convert".
QString path_of(const QString& location);
bool is_tools_route(const QString& path);  // decided on the path only
bool sidebar_collapsed(std::optional<bool> flag, double windowWidth);
FrameChoice choose_frame(const FrameInputs& in);
// Whether a shown path becomes the place the now-playing screen and "Back" return to: not "/now",
// and not a settings page (so "Back" from the settings leads out of them).
bool records_last_location(const QString& path);

// Sidebar ---------------------------------------------------------------------------------------

bool is_get_space(const QString& location);
bool entry_active(const QString& route, const QString& location);
// Decimal digits with U+202F before every group of three from the right (1234 -> "1 234").
QString group_digits(int64_t n);
// Minutes and seconds of a recording, each padded to two digits ("07:05", "123:40").
QString elapsed_text(int64_t elapsedMs);

enum class BadgeStyle { none, plain, accent, warning, live };

struct SidebarEntry {
    QString key;    // the text key of its label (L10n), also a stable id for tests
    QString route;
    int codePoint = 0;
    QString badge;  // empty: none
    BadgeStyle style = BadgeStyle::none;
    bool active = false;
    QString tourSpot;  // "tools" for PC tools, "settings" for Settings, else empty
};

struct SidebarSection {
    QString titleKey;  // empty: no title
    std::vector<SidebarEntry> entries;
};

enum class RecPhase { idle, countdown, recording, paused, finalizing };

// What the badges read; an unset value leaves its badge out.
struct SidebarCounts {
    std::optional<int64_t> tracks;
    std::optional<int64_t> playlists;
    std::optional<int64_t> favorites;
    int64_t missing = 0;     // an absent health count is zero
    int64_t duplicates = 0;
    std::optional<int64_t> openDownloads;
    bool converting = false;
    RecPhase recorder = RecPhase::idle;
    int64_t recorderElapsedMs = 0;
};

std::vector<SidebarSection> sidebar_sections(const QString& location, const SidebarCounts& counts);
SidebarEntry settings_entry(const QString& location);

// The downloads' summary as the sidebar's card reads it.
struct DownloadsSummary {
    int running = 0;          // active and downloading or processing
    bool offline = false;     // any task waiting for the network
    bool retrying = false;    // any task waiting for its next attempt
    int active = 0;           // open, not queued
    int queued = 0;           // queued, or waiting without a retry timer
    int open = 0;             // neither completed nor canceled
    double speedBps = 0;      // total of the running ones
    double meanPercent = 0;   // over the active ones, 0 when none
    bool operator==(const DownloadsSummary&) const = default;
};

enum class CardTitle { downloading, pausedOffline, waitingRetry, allPaused, none };
CardTitle downloads_card_title(const DownloadsSummary& summary);
// Mebibytes per second with one decimal, in the unit of the language ("en", "fr", "mg").
QString format_speed(const QString& language, double bytesPerSecond);

}  // namespace kestova::shell
