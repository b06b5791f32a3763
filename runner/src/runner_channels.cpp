/*
 * Links a window and the process to the UI module through the shared Messenger. The handler from
 * install_app_channel() answers calls coming from the UI, while DropChannel and
 * forward_arguments() send calls the other way and wait for no answer. DropChannel sees a window's
 * events before the window does, and on a drop passes the URLs through dropped_paths().
 */
#include "runner_channels.hpp"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QWindow>

#include <cstdio>
#include <cstdlib>

#include "kestova/app_services/channels.hpp"

namespace kestova::runner {

using app::ChannelReply;
using app::Messenger;

void install_app_channel() {
    Messenger::instance().setHandler(QString::fromLatin1(app::kAppChannel),
                                     [](const QString& method, const QVariant&, app::ReplyFn reply) {
                                         if (method != QLatin1String("terminate")) {
                                             reply(ChannelReply::notImplemented());
                                             return;
                                         }
                                         // The answer must go out first, because _Exit() below
                                         // does not return.
                                         reply(ChannelReply::ok());
                                         // _Exit() does not flush stdio, so text still buffered,
                                         // as when output goes to a pipe, would be lost without
                                         // these two calls.
                                         std::fflush(stdout);
                                         std::fflush(stderr);
                                         std::_Exit(0);
                                     });
}

QStringList dropped_paths(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& url : urls) {
        // The limit counts paths kept, not URLs seen: 10 web links followed by 600 files give the
        // first 500 files.
        if (out.size() >= kDropLimit) break;
        if (url.isLocalFile()) out << url.toLocalFile();
    }
    return out;
}

// The window becomes the QObject parent and deletes this filter with itself. It must not be null,
// as it is dereferenced here.
DropChannel::DropChannel(QWindow* window) : QObject(window) { window->installEventFilter(this); }

bool DropChannel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Returning false leaves a drag without URLs to the window's own handling.
            if (!drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;
            drop->acceptProposedAction();
            QVariantList files;
            // A drop of web links alone is still accepted and sends an empty list.
            for (const QString& p : dropped_paths(drop->mimeData()->urls())) files << p;
            Messenger::instance().invoke(QString::fromLatin1(app::kDropChannel), QStringLiteral("files"), files);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

void forward_arguments(QWindow* window, const QStringList& arguments) {
    // Without a window the arguments are still sent.
    if (window) {
        // Back as it was before it was minimised: a maximised or full-screen window stays so.
        if (window->windowStates() & Qt::WindowMinimized) window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
    QVariantList list;
    for (const QString& a : arguments) list << a;
    Messenger::instance().invoke(QString::fromLatin1(app::kOpenWithChannel), QStringLiteral("args"), list);
}

}  // namespace kestova::runner
