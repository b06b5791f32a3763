// Battery saver and connection cost over the system bus.
#include "kestova/platform/power_network.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include <sdbus-c++/sdbus-c++.h>

namespace kestova::platform {
namespace {

std::unique_ptr<sdbus::IConnection> system_bus() {
    // sd-bus honours DBUS_SYSTEM_BUS_ADDRESS for the system bus.
    return sdbus::createSystemBusConnection();
}

// Opens a fresh connection for each read. T must match the property's D-Bus type, since get throws
// on a mismatch; that, a missing bus and an absent service all end as nullopt.
template <class T>
std::optional<T> read_property(const char* service, const char* path, const char* interface, const char* name) {
    try {
        auto connection = system_bus();
        auto proxy = sdbus::createProxy(*connection, service, path);
        sdbus::Variant value = proxy->getProperty(name).onInterface(interface);
        return value.get<T>();
    } catch (const sdbus::Error&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// nullopt means the profile could not be read, which differs from false: any profile other than
// "power-saver" gives false.
std::optional<bool> battery_saver_on() {
    auto profile = read_property<std::string>("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                              "net.hadess.PowerProfiles", "ActiveProfile");
    if (!profile) return std::nullopt;
    return *profile == "power-saver";
}

std::optional<bool> connection_unmetered() {
    // NMMetered: 0 unknown, 1 yes, 2 no, 3 guess yes, 4 guess no.
    auto metered = read_property<uint32_t>("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                           "org.freedesktop.NetworkManager", "Metered");
    if (!metered) return std::nullopt;
    // Guesses count like firm answers: 2 and 4 give true, 1 and 3 give false. The unknown value 0
    // also gives false, so nullopt is left for a failed read.
    return *metered == 2 || *metered == 4;
}

}  // namespace kestova::platform
