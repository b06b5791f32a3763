// The battery saver and the connection cost, read from stand-in power and network services on a
// private bus (the test's session bus, named as the system bus for the calls).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "kestova/platform/power_network.hpp"

namespace kestova::platform {
namespace {

// A service that answers one property of one object.
template <class T>
class FakeService {
public:
    FakeService(const std::string& name, const std::string& path, const std::string& interface,
                const std::string& property, T value)
        : value_(std::make_shared<T>(std::move(value))) {
        connection_ = sdbus::createSessionBusConnection(name);
        object_ = sdbus::createObject(*connection_, path);
        // The getter holds its own shared pointer to the value, so a later set() shows up in the
        // next property read and the value lives as long as the handler does.
        auto held = value_;
        object_->registerProperty(property).onInterface(interface).withGetter([held] { return *held; });
        object_->finishRegistration();
        // The loop runs on a thread of its own, which lets the test thread block in a call while
        // this service answers it.
        connection_->enterEventLoopAsync();
    }
    ~FakeService() {
        // The object goes before the connection it was created on.
        object_.reset();
        connection_->leaveEventLoop();
    }
    void set(T value) { *value_ = std::move(value); }

private:
    std::shared_ptr<T> value_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
};

void use_session_bus_as_system_bus() {
    const char* session = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(session, nullptr);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
}

TEST(PowerNetwork, ProfilesAndMeteredStates) {
    use_session_bus_as_system_bus();
    // Nothing owns the service names on the bus yet, so the answer is empty rather than false.
    EXPECT_EQ(battery_saver_on(), std::nullopt);
    EXPECT_EQ(connection_unmetered(), std::nullopt);

    FakeService<std::string> power("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                                   "ActiveProfile", "power-saver");
    EXPECT_EQ(battery_saver_on(), true);
    power.set("balanced");
    EXPECT_EQ(battery_saver_on(), false);

    // The template argument fixes the D-Bus type of the property: uint32_t is sent as an unsigned
    // 32-bit integer.
    FakeService<uint32_t> network("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                  "org.freedesktop.NetworkManager", "Metered", 0u);
    // unknown, yes, no, guessed yes, guessed no
    const std::pair<uint32_t, bool> metered[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};
    // Only 2 and 4 count as unmetered. State 0 (unknown) gives false, not an empty result, because
    // the service did answer.
    for (auto [state, unmetered] : metered) {
        network.set(state);
        EXPECT_EQ(connection_unmetered(), unmetered) << state;
    }
}

TEST(PowerNetworkNoBus, NothingAnswers) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestova-system-bus", 1);
    // No socket exists at this address, so connecting itself fails; that must give an empty
    // result, just like a missing service.
    EXPECT_EQ(battery_saver_on(), std::nullopt);
    EXPECT_EQ(connection_unmetered(), std::nullopt);
}

}  // namespace
}  // namespace kestova::platform
