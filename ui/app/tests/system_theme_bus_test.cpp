// The system theme against a stand-in desktop portal on a private session bus (dbus-run-session):
// the start-up read (ReadOne, or Read on older portals), changes, and "no preference".
#include "kestova/app/system_theme.hpp"

#include <QtCore/QElapsedTimer>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kestova/design/design_qml.hpp"

namespace {

// Replies and signals from the bus arrive through this thread's event loop, so waiting has to pump
// events. The condition is tested before the clock, so one that already holds returns true at
// once. False means that it did not come true within `ms`.
bool spin_until(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Qt exports the slots under their own names and the interface under the class info, so these
// names are the bus protocol and must not be changed. QDBusContext lets a slot answer with an
// error.
class Portal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    unsigned scheme = 0;
    bool hasReadOne = true;

public slots:
    QDBusVariant ReadOne(const QString& ns, const QString& key) {
        if (!hasReadOne) {
            // Once an error reply is sent, Qt ignores the slot's return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne"));
            return {};
        }
        return answer(ns, key);
    }
    // Older portals wrap the value once more.
    QDBusVariant Read(const QString& ns, const QString& key) {
        return QDBusVariant(QVariant::fromValue(answer(ns, key)));
    }

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant answer(const QString& ns, const QString& key) {
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        // The value stays unsigned, so it crosses the bus as an unsigned integer.
        return QDBusVariant(QVariant(scheme));
    }
};

// The portal on its own connection, so that its signals travel through the bus.
struct PortalService {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    Portal portal;
    PortalService() {
        EXPECT_TRUE(bus.isConnected());
        // The object is registered before the service name is taken, so whoever sees the name
        // finds the object ready to answer.
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    // Gives up the name while the connection still exists. The last part of the test needs this,
    // since it expects to find no portal on the bus.
    ~PortalService() {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }
    void change(const QString& ns, unsigned value) {
        portal.scheme = value;
        // The signal is built by hand so that it can carry any namespace. The stored value is
        // changed first, so a read made after the signal gives the same answer.
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                    QStringLiteral("org.freedesktop.portal.Settings"),
                                                    QStringLiteral("SettingChanged"));
        m << ns << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(QVariant(value)));
        EXPECT_TRUE(bus.send(m));
    }
};

}  // namespace

TEST(SystemThemeBus, FollowsThePortalAndFallsBackWithoutPreference) {
    auto* theme = kestova::design::KvTheme::instance();
    // Taken before anything follows the portal, because the theme is a singleton that later steps
    // overwrite. The values sent are chosen from it, so the test works with a light or a dark
    // palette: with a light guess the portal first says 1, and the theme must turn dark.
    const bool guess = theme->systemDark();  // the palette-lightness rule
    auto portal = std::make_unique<PortalService>();
    {
        // Start-up: the preference opposite to the guess wins.
        portal->portal.scheme = guess ? 2 : 1;
        QObject owner;
        kestova::app::follow_system_theme(&owner);
        ASSERT_TRUE(spin_until([&] { return theme->systemDark() == !guess; }));
        // Changes follow; another namespace is not ours; no preference goes back to the guess.
        portal->change(QStringLiteral("org.freedesktop.appearance"), guess ? 1 : 2);
        ASSERT_TRUE(spin_until([&] { return theme->systemDark() == guess; }));
        portal->change(QStringLiteral("org.example.other"), guess ? 2 : 1);
        portal->change(QStringLiteral("org.freedesktop.appearance"), 1);
        ASSERT_TRUE(spin_until([&] { return theme->systemDark(); }));
        // The theme is dark at this point, so with a light guess the value 0 must turn it light
        // again.
        portal->change(QStringLiteral("org.freedesktop.appearance"), 0);
        ASSERT_TRUE(spin_until([&] { return theme->systemDark() == guess; }));
    }
    {
        // An older portal without ReadOne answers through Read.
        theme->setSystemDark(guess);
        // The theme was just set back to the guess and no change signal is sent in this part, so
        // only the start-up read through Read can bring the opposite value.
        portal->portal.hasReadOne = false;
        portal->portal.scheme = guess ? 2 : 1;
        QObject owner;
        kestova::app::follow_system_theme(&owner);
        ASSERT_TRUE(spin_until([&] { return theme->systemDark() == !guess; }));
        // Back to the guess, so the last part does not start from the portal's answer.
        theme->setSystemDark(guess);
    }
    {
        // No portal at all: the guess stays.
        portal.reset();
        QObject owner;
        kestova::app::follow_system_theme(&owner);
        // The expected result is that nothing changes, so there is no condition to wait for; a
        // fixed time gives a wrong change the chance to show.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(theme->systemDark(), guess);
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both the palette and the event loop need this object, so it exists before the first test
    // runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "system_theme_bus_test.moc"
