// The file and folder dialogs: the desktop portal's file chooser draws the desktop's own dialog;
// where there is no portal (or it refuses), the app's own Qt Quick dialogs take its place.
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

#include <optional>
#include <tuple>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/file_dialogs.hpp"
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
    // 0: picked, 1: cancelled by the user, 2: ended another way (no dialog could be shown).
    void response(uint code, const QVariantMap& results) {
        QStringList files;
        if (code == 0) {
            for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
                const QUrl url(uri);
                if (url.isLocalFile()) files << url.toLocalFile();
            }
        }
        emit done(code <= 1, files);
    }
signals:
    void done(bool shown, QStringList files);
};

}  // namespace

namespace {

// The portal's answer; none when there is no portal to ask or it could not show a dialog.
QCoro::Task<std::optional<QStringList>> portal_request(QString method, QString title, QVariantMap options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return std::nullopt;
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
        qInfo("file dialog: no desktop portal (%s): the app draws its own", qPrintable(watcher.error().message()));
        co_return std::nullopt;
    }
    const std::tuple<bool, QStringList> answer = co_await qCoro(&receiver, &PortalResponse::done);
    if (!std::get<0>(answer)) co_return std::nullopt;
    co_return std::get<1>(answer);
}

// The same request for the app's own dialog.
DialogRequest fallback_request(const QString& method, const QString& title, const QVariantMap& options) {
    DialogRequest r;
    r.title = title;
    if (method == QLatin1String("SaveFile"))
        r.kind = DialogRequest::Kind::saveFile;
    else if (options.value(QStringLiteral("directory")).toBool())
        r.kind = DialogRequest::Kind::folder;
    else if (options.value(QStringLiteral("multiple")).toBool())
        r.kind = DialogRequest::Kind::openFiles;
    // A folder dialog without a title of its own still says what it is for.
    if (r.title.isEmpty() && r.kind == DialogRequest::Kind::folder)
        r.title = QString::fromUtf8(l10n::L10nQml::instance()->current().dialogChooseFolder().data());
    r.suggestedName = options.value(QStringLiteral("current_name")).toString();
    for (const PortalFilter& f : options.value(QStringLiteral("filters")).value<QList<PortalFilter>>()) {
        // The app's dialog matches names by case: camera files (CLIP.MP4, Photo.JPG) are listed
        // by their upper-case pattern too.
        QStringList globs;
        for (const PortalPattern& p : f.patterns) {
            globs << p.pattern;
            if (p.pattern.toUpper() != p.pattern) globs << p.pattern.toUpper();
        }
        r.nameFilters << QStringLiteral("%1 (%2)").arg(f.label, globs.join(QLatin1Char(' ')));
    }
    return r;
}

QCoro::Task<QStringList> file_dialog(QString method, QString title, QVariantMap options) {
    if (std::optional<QStringList> picked = co_await portal_request(method, title, options)) co_return *picked;
    const DialogRequest request = fallback_request(method, title, options);
    if (std::optional<QStringList> picked = co_await FileDialogBroker::instance().ask(request)) co_return *picked;
    qWarning("file dialog: neither the desktop portal nor the app's window can show a dialog");
    co_return QStringList();
}

void register_filter_types() {
    qDBusRegisterMetaType<PortalPattern>();
    qDBusRegisterMetaType<QList<PortalPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

}  // namespace

QCoro::Task<QStringList> portal_open_file(QString title, QVariantMap options) {
    co_return co_await file_dialog(QStringLiteral("OpenFile"), std::move(title), std::move(options));
}

QCoro::Task<QStringList> portal_save_file(QString title, QVariantMap options) {
    co_return co_await file_dialog(QStringLiteral("SaveFile"), std::move(title), std::move(options));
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
