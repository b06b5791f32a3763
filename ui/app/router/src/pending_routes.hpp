// The screens that are not built yet: their routes show the plain page with the route's path.
// When a screen lands, delete its name here and give its route's component in app_routes.cpp
// (a test checks that the two agree).
#pragma once

#include <string_view>

namespace kestova::router {

inline constexpr std::string_view kPendingScreens[] = {
    "DjScreen",
};

}  // namespace kestova::router
