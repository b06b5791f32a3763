#include "kestova/platform/network_route.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestova::platform {
namespace {

// A UDP connect() only picks the route and the source address: it fails with ENETUNREACH when
// there is no route.
bool can_route(const sockaddr* address, socklen_t length) {
    const int fd = ::socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool routed = ::connect(fd, address, length) == 0;
    ::close(fd);
    return routed;
}

}  // namespace

bool has_network_route() {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(9);
    ::inet_pton(AF_INET, "198.51.100.1", &v4.sin_addr);
    if (can_route(reinterpret_cast<const sockaddr*>(&v4), sizeof v4)) return true;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(9);
    ::inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
    return can_route(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
}

}  // namespace kestova::platform
