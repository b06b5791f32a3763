// The folder dialog through the desktop portal (org.freedesktop.portal.FileChooser OpenFile with
// "directory"): the app has no widgets, and the portal draws the desktop's own dialog.
#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <qcoro/qcorosignal.h>

#include "kestova/library/folders.hpp"

namespace kestova::library {

namespace {

class FolderResponse final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void response(uint code, const QVariantMap& results) {
        QString folder;
        if (code == 0) {
            const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
            if (!uris.isEmpty() && QUrl(uris.first()).isLocalFile()) folder = QUrl(uris.first()).toLocalFile();
        }
        emit done(folder);
    }
signals:
    void done(QString folder);
};

}  // namespace

QCoro::Task<std::optional<QString>> pick_folder_portal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("folder dialog: no session bus, so no dialog");
        co_return std::nullopt;
    }
    const QString token = QStringLiteral("kestova") + QUuid::createUuid().toString(QUuid::Id128);
    QVariantMap options;
    options.insert(QStringLiteral("directory"), true);
    options.insert(QStringLiteral("handle_token"), token);
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    FolderResponse receiver;
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), &receiver, SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    call << QString() << QString() << options;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        qWarning("folder dialog: the desktop portal refused: %s", qPrintable(watcher.error().message()));
        co_return std::nullopt;
    }
    const QString folder = co_await qCoro(&receiver, &FolderResponse::done);
    if (folder.isEmpty()) co_return std::nullopt;
    co_return folder;
}

}  // namespace kestova::library

#include "folder_portal.moc"
