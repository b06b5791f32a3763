#include "kestova/views/reveal.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <qcoro/qcorosignal.h>

#include <exception>
#include <optional>
#include <stdexcept>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvReveal, "kestova.views.reveal")

namespace kestova::views {

namespace {

struct RevealAsk {
    QDBusMessage call;  // the file manager's method with the target's URI
    QString folder;     // what "xdg-open" opens instead
};

// The file manager's call and the folder to open without it; none for a path that is not absolute.
std::optional<RevealAsk> reveal_ask(const QString& path, bool select) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    const QFileInfo info(path);
    // Folder mode opens a folder, never a file: a file stands for the folder that holds it.
    const QString target = select || info.isDir() ? path : info.absolutePath();
    RevealAsk ask;
    ask.call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), select ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
    ask.call << QStringList{QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)} << QString();
    ask.folder = select ? info.absolutePath() : target;
    return ask;
}

bool open_folder(const QString& folder) { return QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); }

// The file manager's answer is awaited on the event loop, never by blocking it: a file manager
// that is slow or silent must not hold the window. Its refusal, its absence or no answer within
// kRevealAnswerMs opens the folder instead.
QCoro::Task<bool> reveal_by_bus(RevealAsk ask) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusPendingCallWatcher watcher(bus.asyncCall(ask.call, kRevealAnswerMs));
        if (!watcher.isFinished()) {
            auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);  // named: see DESIGN §11
            co_await std::move(finished);
        }
        if (!watcher.isError()) co_return true;
        qCInfo(kvReveal).noquote() << "the file manager did not show the file (" << watcher.error().name() << "): opening the folder";
    }
    co_return open_folder(ask.folder);
}

}  // namespace

bool revealInFileManager(const QString& path, bool select) {
    std::optional<RevealAsk> ask = reveal_ask(path, select);
    if (!ask) return false;
    if (!QDBusConnection::sessionBus().isConnected()) return open_folder(ask->folder);
    [](RevealAsk a) -> QCoro::Task<void> {
        if (!co_await reveal_by_bus(std::move(a))) qCWarning(kvReveal) << "no file manager could be started";
    }(std::move(*ask));
    return true;
}

QCoro::Task<bool> revealInFileManagerAsync(QString path, bool select) {
    std::optional<RevealAsk> ask = reveal_ask(path, select);
    if (!ask) co_return false;
    co_return co_await reveal_by_bus(std::move(*ask));
}

const state::Provider<Reveal> revealProvider = state::Provider<Reveal>([](state::Ref) -> Reveal {
    return [](QString path, bool select) -> QCoro::Task<void> {
        if (!co_await revealInFileManagerAsync(std::move(path), select))
            throw std::runtime_error("the file manager could not be started");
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
