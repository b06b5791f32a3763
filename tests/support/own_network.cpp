// Linked into a test program, this moves the whole program into a network namespace of its own,
// with only its loopback interface, up, before main runs: nothing the program sends can leave the
// machine (a torrent session's discovery services above all), and its servers on 127.0.0.1 still
// answer. Tests run as root, which may make the namespace.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

[[gnu::constructor]] void enter_own_network() {
    if (::unshare(CLONE_NEWNET) != 0) {
        std::perror("unshare(CLONE_NEWNET)");
        ::_exit(1);
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &lo) != 0 || (lo.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &lo)) != 0) {
        std::perror("loopback up");
        ::_exit(1);
    }
    ::close(s);
}

}  // namespace
