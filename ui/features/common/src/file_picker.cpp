// The open-files dialog through the desktop portal: Qt's own dialogs need a widgets application or
// a platform theme, and the app has neither; the portal draws the desktop's native dialog.
#include <QtCore/QDebug>
#include <QtCore/QEventLoop>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>
#include <qcoro/qcorosignal.h>

#include "kestova/views/open_media.hpp"

namespace {

struct PortalPattern {
    uint kind = 0;  // 0: glob
    QString pattern;
};
struct PortalFilter {
    QString label;
    QList<PortalPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& a, const PortalPattern& p) {
    a.beginStructure();
    a << p.kind << p.pattern;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalPattern& p) {
    a.beginStructure();
    a >> p.kind >> p.pattern;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const PortalFilter& f) {
    a.beginStructure();
    a << f.label << f.patterns;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalFilter& f) {
    a.beginStructure();
    a >> f.label >> f.patterns;
    a.endStructure();
    return a;
}

}  // namespace

Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilter)

namespace kestova::views {

namespace {

// Receives the portal's one Response signal of a request.
class PortalResponse final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void response(uint code, const QVariantMap& results) {
        QStringList files;
        if (code == 0) {
            for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
                const QUrl url(uri);
                if (url.isLocalFile()) files << url.toLocalFile();
            }
        }
        emit done(files);
    }
signals:
    void done(QStringList files);
};

}  // namespace

namespace {

QCoro::Task<QStringList> portal_request(QString method, QString title, QVariantMap options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("file dialog: no session bus, so no dialog");
        co_return QStringList();
    }
    const QString token = QStringLiteral("kestova") + QUuid::createUuid().toString(QUuid::Id128);
    options.insert(QStringLiteral("handle_token"), token);

    // The request's object path is known from the token, so the answer cannot be missed.
    QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalResponse receiver;
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), &receiver, SLOT(response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.FileChooser"), method);
    call << QString() << title << options;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        qWarning("file dialog: the desktop portal refused: %s", qPrintable(watcher.error().message()));
        co_return QStringList();
    }
    const QStringList files = co_await qCoro(&receiver, &PortalResponse::done);
    co_return files;
}

void register_filter_types() {
    qDBusRegisterMetaType<PortalPattern>();
    qDBusRegisterMetaType<QList<PortalPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

}  // namespace

QCoro::Task<QStringList> portal_open_file(QString title, QVariantMap options) {
    co_return co_await portal_request(QStringLiteral("OpenFile"), std::move(title), std::move(options));
}

QCoro::Task<QStringList> portal_save_file(QString title, QVariantMap options) {
    co_return co_await portal_request(QStringLiteral("SaveFile"), std::move(title), std::move(options));
}

QVariantMap portal_type_group(QString label, QStringList extensions) {
    register_filter_types();
    PortalFilter filter{label, {}};
    for (const QString& ext : extensions) filter.patterns.push_back(PortalPattern{0, QStringLiteral("*.") + ext});
    QVariantMap options;
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    return options;
}

QCoro::Task<QStringList> pick_media_files(QString groupLabel, QStringList extensions) {
    QVariantMap options = portal_type_group(groupLabel, std::move(extensions));
    options.insert(QStringLiteral("multiple"), true);
    co_return co_await portal_open_file(groupLabel, std::move(options));
}

}  // namespace kestova::views

#include "file_picker.moc"
