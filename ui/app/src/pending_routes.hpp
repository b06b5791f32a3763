// The screens that are not built yet: their routes show the plain page with the route's path.
// When a screen lands, delete its name here and give its route's component in app_routes.cpp
// (a test checks that the two agree). Every screen is built today.
#pragma once

#include <array>
#include <string_view>

namespace kestova::router {

inline constexpr std::array<std::string_view, 0> kPendingScreens{};

}  // namespace kestova::router
