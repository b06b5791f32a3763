// The app-wide state the desktop frame reads and writes, as providers of the state container.
// Each sits behind the provider name its owner uses; the subsystems that own the real data
// (downloads, media tools, cinema, library screens, playlists) replace these definitions without
// the frame changing. UI thread only.
//
// - lastLocationProvider: the place the now-playing screen and the settings' Back return to;
//   starts at "/listen/music/tracks"; the shell writes it after each frame (not "/now", not a
//   settings page).
// - navHistoryProvider: back/forward history of visited locations (at most 50, the newest last).
// - sidebarCollapsedProvider: the user's choice; unset = automatic (narrower than 1280 px).
// - videoFullscreenProvider: the watch screen is in full screen; the flag drives the window.
// - recorderProvider, convertProvider: idle until the start-up mirrors the recorder's phase and time
//   and the converter's run flag into them; downloadsSummaryProvider: idle until replaced.
// - libraryStatsProvider, favoritesCountProvider, healthCountsProvider, playlistsProvider: asked of
//   the core for the opened database (app::databasePathProvider); a failure leaves the badge out.
// - firstFrameProvider: false until the main window has shown its first frame (start-up sets it).
//   The sidebar asks for the health counts, a duplicate search over the whole library, only from
//   then on, so that the search does not compete with the start for the processor.
// expose_shell_providers() publishes them to QML under the names in quotes below.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/shell/shell_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::shell {

class LastLocation : public state::Notifier<QString> {
public:
    QString build(state::Ref) override { return QStringLiteral("/listen/music/tracks"); }
    void set(const QString& location) { setState(location); }
};
inline const state::NotifierProvider<LastLocation> lastLocationProvider =
    state::NotifierProvider<LastLocation>().named("lastLocation");  // QML "lastLocation"

struct NavHistory {
    QStringList entries;  // oldest first
    int index = -1;       // -1 while empty
    bool operator==(const NavHistory&) const = default;
};
inline constexpr int kNavHistoryLimit = 50;

class NavHistoryController : public state::Notifier<NavHistory> {
public:
    NavHistory build(state::Ref) override { return {}; }
    void visit(const QString& location);
    // The location to navigate to, or none at either end (nothing changes then).
    std::optional<QString> back() { return move(-1); }
    std::optional<QString> forward() { return move(+1); }
    const std::optional<QString>& pending() const noexcept { return pending_; }

private:
    std::optional<QString> move(int delta);
    std::optional<QString> pending_;
};
inline const state::NotifierProvider<NavHistoryController> navHistoryProvider =
    state::NotifierProvider<NavHistoryController>().named("navHistory");  // QML "navHistory"

class SidebarCollapsed : public state::Notifier<std::optional<bool>> {
public:
    std::optional<bool> build(state::Ref) override { return std::nullopt; }
    void set(std::optional<bool> collapsed) { setState(collapsed); }
};
inline const state::NotifierProvider<SidebarCollapsed> sidebarCollapsedProvider =
    state::NotifierProvider<SidebarCollapsed>().named("sidebarCollapsed");  // QML "sidebarCollapsed": bool or null

// The video full-screen flag. In desktop mode a change also takes the main window into or out of
// full screen (leaving it restores a maximised window); without a window only the flag changes.
class VideoFullscreen : public state::Notifier<bool> {
public:
    bool build(state::Ref ref) override;
    // Nothing when the flag already has this value.
    void set(bool on);
    void toggle() { set(!state()); }

private:
    bool desktop_ = true;
    bool wasMaximized_ = false;
};
inline const state::NotifierProvider<VideoFullscreen> videoFullscreenProvider =
    state::NotifierProvider<VideoFullscreen>().named("videoFullscreen");  // QML "videoFullscreen"

class FirstFrame : public state::Notifier<bool> {
public:
    bool build(state::Ref) override { return false; }
    void set() { setState(true); }
};
inline const state::NotifierProvider<FirstFrame> firstFrameProvider =
    state::NotifierProvider<FirstFrame>().named("firstFrame");

struct RecorderState {
    RecPhase phase = RecPhase::idle;
    int64_t elapsedMs = 0;
    bool operator==(const RecorderState&) const = default;
};
class RecorderController : public state::Notifier<RecorderState> {
public:
    RecorderState build(state::Ref) override { return {}; }
    // The recorder feature mirrors its phase and time here (the frame cannot depend on it).
    void set(RecorderState s) { setState(s); }
};
inline const state::NotifierProvider<RecorderController> recorderProvider =
    state::NotifierProvider<RecorderController>().named("recorder");

struct ConvertState {
    bool running = false;
    bool operator==(const ConvertState&) const = default;
};
class ConvertController : public state::Notifier<ConvertState> {
public:
    ConvertState build(state::Ref) override { return {}; }
    // The converter feature's run flag, mirrored here by the start-up (as the recorder's).
    void set(ConvertState s) { setState(s); }
};
inline const state::NotifierProvider<ConvertController> convertProvider =
    state::NotifierProvider<ConvertController>().named("convert");

inline const state::Provider<DownloadsSummary> downloadsSummaryProvider =
    state::Provider<DownloadsSummary>([](state::Ref) { return DownloadsSummary{}; }).named("downloadsSummary");

extern const state::FutureProvider<api::LibrarySummary> libraryStatsProvider;
extern const state::FutureProvider<int64_t> favoritesCountProvider;
extern const state::FutureProvider<std::optional<api::HealthCounts>> healthCountsProvider;
extern const state::FutureProvider<std::vector<api::PlaylistInfo>> playlistsProvider;

// Publishes "lastLocation", "navHistory", "sidebarCollapsed" and "videoFullscreen" to QML. Once per
// process is enough; later calls do nothing.
void expose_shell_providers();

}  // namespace kestova::shell
