/*
 * Holds the shell's application-wide state: full screen for video, the back and forward history,
 * and library figures loaded through the core client. The two notifiers change their state only
 * through setState, which is how listeners learn of a change. The figures are asynchronous
 * providers, and those that query the library take their database path from
 * app::databasePathProvider. expose_shell_providers publishes four shell providers to QML under
 * string names, converting each value to a QVariant.
 */
#include "kestova/shell/shell_services.hpp"

#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <mutex>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/router/router.hpp"

namespace kestova::shell {

namespace {
// The application's main window: the first visible top-level Qt Quick window without a parent.
QWindow* main_window() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->inherits("QQuickWindow") && !w->transientParent()) return w;
    return nullptr;
}
}  // namespace

// The desktop flag is read once here and kept for set(); the state starts as not full screen.
bool VideoFullscreen::build(state::Ref ref) {
    desktop_ = ref.read(router::desktopShellProvider);
    return false;
}

// The state changes on every platform, while the window itself is touched only in the desktop
// shell and only if one is found.
void VideoFullscreen::set(bool on) {
    if (on == state()) return;
    setState(on);
    if (!desktop_) return;
    QWindow* w = main_window();
    if (!w) return;
    if (on) {
        // Noted before showFullScreen() changes the window state, so that leaving can bring back a
        // maximized window as maximized.
        wasMaximized_ = (w->windowStates() & Qt::WindowMaximized) != 0;
        w->showFullScreen();
    } else if (w->windowStates() & Qt::WindowFullScreen) {
        // Reached only while the window is still full screen; one that left it some other way
        // keeps its present size.
        if (wasMaximized_)
            w->showMaximized();
        else
            w->showNormal();
    }
}

// Records a new location and drops the forward part. With entries a, b, c and index 0, visiting d
// gives a, d and index 1.
void NavHistoryController::visit(const QString& location) {
    // move() has already set the index for this location, so its arrival must not be added as a
    // new entry.
    if (pending_ && *pending_ == location) {
        pending_.reset();
        return;
    }
    const NavHistory& now = state();
    if (now.index >= 0 && now.index < now.entries.size() && now.entries[now.index] == location) return;
    NavHistory next;
    // An index of -1 gives an empty prefix, so the first visit starts the list.
    next.entries = now.entries.mid(0, now.index + 1);
    next.entries.append(location);
    while (next.entries.size() > kNavHistoryLimit) next.entries.removeFirst();
    next.index = static_cast<int>(next.entries.size()) - 1;
    setState(std::move(next));
}

// Returns the location for the caller to open, or nullopt past either end, where nothing changes.
std::optional<QString> NavHistoryController::move(int delta) {
    const NavHistory& now = state();
    const int i = now.index + delta;
    if (i < 0 || i >= now.entries.size()) return std::nullopt;
    NavHistory next{now.entries, i};
    pending_ = next.entries[i];
    setState(std::move(next));
    return pending_;
}

const state::FutureProvider<api::LibrarySummary> libraryStatsProvider =
    state::FutureProvider<api::LibrarySummary>([](state::Ref ref) -> QCoro::Task<api::LibrarySummary> {
        const std::string db = ref.watch(app::databasePathProvider);
        co_return co_await ui::CorvaLib::instance().api().librarySummary(db);
    }).named("libraryStats");

const state::FutureProvider<int64_t> favoritesCountProvider =
    state::FutureProvider<int64_t>([](state::Ref ref) -> QCoro::Task<int64_t> {
        const std::string db = ref.watch(app::databasePathProvider);
        // Named locals live in the coroutine frame, so they stay valid while the call is
        // suspended.
        const std::string none;
        const std::string sort = "title";
        const api::LibraryPage page = co_await ui::CorvaLib::instance().api().libraryTracks(
            db, none, true, std::nullopt, std::nullopt, sort, false, std::nullopt, false, false, 0u, 1u);
        // Only the total is used. A total of 2^63 or more is capped, since the cast could turn it
        // negative.
        co_return page.total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(page.total);
    }).named("favoritesCount");

// Unlike the other three, this one does not depend on the database path.
const state::FutureProvider<std::optional<api::HealthCounts>> healthCountsProvider =
    state::FutureProvider<std::optional<api::HealthCounts>>(
        [](state::Ref) -> QCoro::Task<std::optional<api::HealthCounts>> {
            co_return co_await ui::CorvaLib::instance().api().healthCounts();
        })
        .named("healthCounts");

const state::FutureProvider<std::vector<api::PlaylistInfo>> playlistsProvider =
    state::FutureProvider<std::vector<api::PlaylistInfo>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<api::PlaylistInfo>> {
            const std::string db = ref.watch(app::databasePathProvider);
            co_return co_await ui::CorvaLib::instance().api().playlistsList(db);
        })
        .named("playlists");

void expose_shell_providers() {
    // Later calls do nothing, so each name is registered once.
    static std::once_flag once;
    std::call_once(once, [] {
        state::exposeToQml(QStringLiteral("lastLocation"), lastLocationProvider,
                           [](const QString& v) { return QVariant(v); });
        state::exposeToQml(QStringLiteral("navHistory"), navHistoryProvider, [](const NavHistory& h) {
            return QVariant(QVariantMap{{QStringLiteral("entries"), h.entries}, {QStringLiteral("index"), h.index}});
        });
        // With no stored choice QML sees undefined, which it can tell apart from false.
        state::exposeToQml(QStringLiteral("sidebarCollapsed"), sidebarCollapsedProvider,
                           [](const std::optional<bool>& v) { return v ? QVariant(*v) : QVariant(); });
        state::exposeToQml(QStringLiteral("videoFullscreen"), videoFullscreenProvider,
                           [](const bool& v) { return QVariant(v); });
    });
}

}  // namespace kestova::shell
