// The machine's power and network conditions that decide whether a large background transfer may
// start by itself: the battery saver and the cost of the connection.
//
// Linux reads them from the system bus: power-profiles-daemon's active profile
// (net.hadess.PowerProfiles, "power-saver" is the battery saver) and NetworkManager's "Metered"
// property of its main object. The bus is the one `DBUS_SYSTEM_BUS_ADDRESS` names when set (tests
// run private buses with their own services), else the system bus.
//
// Threads: any thread; each call opens a connection of its own and makes one or two synchronous
// property reads.
#pragma once

#include <optional>

namespace kestova::platform {

// Whether the battery saver is on; absent when no power service answers.
std::optional<bool> battery_saver_on();

// Whether the connection is known to be unmetered; absent when no network service answers. A
// metered, guessed-metered or unknown connection is not unmetered.
std::optional<bool> connection_unmetered();

}  // namespace kestova::platform
