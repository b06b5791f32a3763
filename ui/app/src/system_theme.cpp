/*
 * Follows the desktop's colour scheme over the D-Bus settings portal and keeps the palette's dark
 * flag in step with it. An asynchronous first read and later change signals take the same path:
 * color_scheme_of unwraps the answer to a small number, dark_from_color_scheme turns that into
 * dark, light or no preference, and apply writes the result to KvTheme. Bus and portal failures
 * are logged and leave the flag as it was.
 */
#include "kestova/app/system_theme.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <exception>

#include "kestova/design/design_qml.hpp"

Q_LOGGING_CATEGORY(kvSystemTheme, "kestova.app.theme")

namespace kestova::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Receives the portal's answers and changes; holds the palette guess for "no preference".
class SystemThemeFollower final : public QObject {
    Q_OBJECT
public:
    explicit SystemThemeFollower(QObject* parent)
        : QObject(parent), fallback_(design::KvTheme::instance()->systemDark()) {}

    // Subscribes before reading, so that a change made while the read is under way is not lost. A
    // failed subscription only warns, and the current scheme is still read.
    void start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCInfo(kvSystemTheme, "no session bus: the theme keeps the palette's lightness");
            return;
        }
        // SLOT matches by text at run time: renaming settingChanged or its parameter type still
        // compiles, but the connection then fails.
        if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QDBusMessage))))
            qCWarning(kvSystemTheme, "the portal's setting changes are not followed: %s",
                      qPrintable(bus.lastError().message()));
        read(QStringLiteral("ReadOne"));
    }

public slots:
    // (namespace, key, value): taken from the message itself, so that a sender's slightly
    // different signature cannot keep the change out.
    void settingChanged(const QDBusMessage& message) {
        // Qt does not support exceptions that leave a slot, so they end here.
        try {
            const QList<QVariant> args = message.arguments();
            if (args.size() < 3 || args[0].toString() != kNamespace || args[1].toString() != kKey) return;
            apply(color_scheme_of(args[2]));
        } catch (const std::exception& e) {
            qCWarning(kvSystemTheme, "colour scheme change not applied: %s", e.what());
        } catch (...) {
            qCWarning(kvSystemTheme, "colour scheme change not applied");
        }
    }

private:
    // ReadOne first (newer portals); Read, which older ones have, when that is unknown.
    void read(const QString& method) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call << kNamespace << kKey;
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
            // The watcher is still emitting finished and is read below, so it must not be deleted
            // at once.
            watcher->deleteLater();
            try {
                QDBusPendingReply<QDBusVariant> reply = *watcher;
                if (reply.isError()) {
                    // Any error from ReadOne leads to one try with Read; an error from Read ends
                    // the chain, so at most two calls are made.
                    if (method == QLatin1String("ReadOne")) {
                        read(QStringLiteral("Read"));
                        return;
                    }
                    qCInfo(kvSystemTheme, "no colour scheme from the portal (%s): the theme keeps the palette's lightness",
                           qPrintable(reply.error().name()));
                    return;
                }
                apply(color_scheme_of(QVariant::fromValue(reply.value())));
            } catch (const std::exception& e) {
                qCWarning(kvSystemTheme, "colour scheme not read: %s", e.what());
            } catch (...) {
                qCWarning(kvSystemTheme, "colour scheme not read");
            }
        });
    }

    void apply(std::optional<unsigned> scheme) {
        // An unusable value counts as no preference. Starting light, scheme 1 sets dark and a
        // following 0 goes back to light.
        design::KvTheme::instance()->setSystemDark(dark_from_color_scheme(scheme).value_or(fallback_));
    }

    // The palette's lightness before this object first writes it; read later, it could be the last
    // applied scheme instead.
    bool fallback_;
};

}  // namespace

// Each pass strips one wrapper, held either as QDBusVariant or as a still marshalled
// QDBusArgument. For v(v(u)) two passes reach the number and the third stops; a value still
// wrapped after four passes gives nullopt.
std::optional<unsigned> color_scheme_of(const QVariant& reply) {
    QVariant v = reply;
    // Read answers v(v(u)); a bounded unwrap, as the reply comes from another process.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType) return std::nullopt;
            v = qdbus_cast<QDBusVariant>(arg).variant();
        } else {
            break;
        }
    }
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        // Checked before narrowing: with a 32-bit unsigned, 4294967297 would otherwise become 1
        // and read as dark.
        if (n < 0 || n > 0xFFFF) return std::nullopt;
        return static_cast<unsigned>(n);
    }
    default: return std::nullopt;
    }
}

std::optional<bool> dark_from_color_scheme(std::optional<unsigned> scheme) {
    // An empty optional equals neither number, so it ends as nullopt, as do 0 and values above 2.
    if (scheme == 1u) return true;
    if (scheme == 2u) return false;
    return std::nullopt;
}

// The follower is a child of owner and stops following when owner is destroyed.
void follow_system_theme(QObject* owner) {
    try {
        (new SystemThemeFollower(owner))->start();
    } catch (const std::exception& e) {
        qCWarning(kvSystemTheme, "the system theme is not followed: %s", e.what());
    }
}

}  // namespace kestova::app

#include "system_theme.moc"
