// The app's route table: every screen by name, with the QML file that shows it.
//
// Start-up hands it to the router as it registers its other services (an override of
// router::routeTableProvider with appRouteTableProvider); nothing below ui/app sees it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "kestova/router/router.hpp"
#include "kestova/state/container.hpp"

namespace kestova::router {

// Member names of the enumerations that routes read.
QStringList mix_kind_names();        // moment, discover, mostPlayed
QStringList now_tab_names();         // lyrics, queue, sound
QStringList settings_section_names();// general … about, in navigation order

// The app's routes: "/alarm", "/player", (phone only: the focus player and the watch screen outside
// the shell), then the shell "DesktopShell" (or "MobileShell") with the screens in table order;
// "/listen/cinema/watch", "/listen/focus/player", "/get/convert", "/get/recorder" and
// "/get/screenshot" are inside the shell with the desktop shell only. Screens that are not built
// yet have an empty component; the host shows a plain page with the route's path for them.
RouteTable appRoutes(bool desktopShell);

// Whether a screen is still waiting to be built (its route shows the plain pending page).
bool is_pending_screen(const QString& screen);

// appRoutes for the shell that desktopShellProvider names.
extern const state::Provider<RouteTable> appRouteTableProvider;

}  // namespace kestova::router
