#include "kestova/views/reveal.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <exception>
#include <stdexcept>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::views {

bool revealInFileManager(const QString& path, bool select) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QFileInfo info(path);
    // Folder mode opens a folder, never a file: a file stands for the folder that holds it.
    const QString target = select || info.isDir() ? path : info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"),
            select ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
        call << QStringList{QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
    }
    const QString folder = select ? info.absolutePath() : target;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
}

const state::Provider<Reveal> revealProvider = state::Provider<Reveal>([](state::Ref) -> Reveal {
    return [](QString path, bool select) -> QCoro::Task<void> {
        if (!revealInFileManager(path, select)) throw std::runtime_error("the file manager could not be started");
        co_return;
    };
}).named("reveal");

QCoro::Task<bool> revealOrSay(state::Container& container, QString path, bool select,
                              std::function<void(const QString& notice)> say) {
    const Reveal reveal = container.read(revealProvider);
    try {
        co_await reveal(std::move(path), select);
        co_return true;
    } catch (...) {
        qWarning("show in folder failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    if (say) say(QString::fromUtf8(l10n::L10nQml::instance()->current().revealNoFileManager().data()));
    co_return false;
}

QCoro::Task<void> revealOrSay(state::Container& container, QObject* view, QString path, bool select) {
    QPointer<QObject> shown(view);
    // Named first: a temporary in a co_await expression is destroyed twice by this compiler.
    std::function<void(const QString&)> say = [shown](const QString& notice) {
        if (!shown) return;
        Toast t;
        t.message = notice;
        t.icon = 0xE4E0;
        show_kv_toast(shown, std::move(t));
    };
    co_await revealOrSay(container, std::move(path), select, std::move(say));
}

}  // namespace kestova::views
