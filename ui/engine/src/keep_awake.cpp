/*
 * Holds off the screen saver over the session bus. setActive() records the wish in wanted_, and
 * settle() brings the service in line with it: Inhibit yields a cookie, and UnInhibit gives that
 * cookie back.
 */
#include "kestova/engine/keep_awake.hpp"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include "engine_log.hpp"

namespace kestova::engine {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

}  // namespace

ScreenKeepAwake::ScreenKeepAwake(QString reason, QObject* parent) : QObject(parent), reason_(std::move(reason)) {}

ScreenKeepAwake::~ScreenKeepAwake() {
    if (!cookie_) return;
    QDBusMessage m = call(QStringLiteral("UnInhibit"));
    m << *cookie_;
    QDBusConnection::sessionBus().send(m);
}

void ScreenKeepAwake::setActive(bool active) {
    if (active == wanted_) return;
    wanted_ = active;
    settle();
}

void ScreenKeepAwake::settle() {
    // One request at a time: if the wish changes before the reply, the reply handler settles
    // again. On followed quickly by off stores the cookie and then returns it at once.
    if (pending_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (wanted_ && !cookie_) {
        QDBusMessage m = call(QStringLiteral("Inhibit"));
        const QString app = QCoreApplication::applicationName();
        m << (app.isEmpty() ? QStringLiteral("kestova") : app) << reason_;
        pending_ = true;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            pending_ = false;
            QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCDebug(kvEngine, "the screen saver cannot be held off: %s", qPrintable(reply.error().message()));
                // wanted_ stays set, so a new attempt is made only after setActive(false) and
                // setActive(true).
                return;  // no service: nothing to undo
            }
            cookie_ = reply.value();
            settle();
        });
    } else if (!wanted_ && cookie_) {
        QDBusMessage m = call(QStringLiteral("UnInhibit"));
        // The cookie is cleared as it is sent, so it is returned once and the next activation asks
        // for a new one.
        m << *std::exchange(cookie_, std::nullopt);
        bus.send(m);
    }
}

}  // namespace kestova::engine
