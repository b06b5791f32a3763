// Whether the machine has a route to the internet at all (the "offline" check of the downloads).
//
// Asks the system for a route to a documentation address (IPv4 198.51.100.1, then IPv6
// 2001:db8::1) by connecting a UDP socket; nothing is sent. Any thread; a few system calls.
#pragma once

namespace kestova::platform {

bool has_network_route();

}  // namespace kestova::platform
