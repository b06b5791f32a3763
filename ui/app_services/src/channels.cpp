/*
 * Carries method calls to handlers registered by channel name and hands the caller at most one
 * answer. invoke() queues the call on the event loop, looks the handler up when the queued step
 * runs, and turns an absent handler or a thrown exception into a ChannelReply. call() wraps
 * invoke() for coroutines, and answer_value() turns a reply that did not succeed into a
 * ChannelError.
 */
#include "kestova/app_services/channels.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <qcoro/qcorosignal.h>

#include <exception>
#include <string>

namespace kestova::app {

namespace {
std::string describe(const ChannelReply& reply) {
    switch (reply.kind) {
    case ChannelReply::Kind::success: return "channel: success";
    case ChannelReply::Kind::notImplemented: return "channel: not implemented";
    case ChannelReply::Kind::missing: return "channel: no handler";
    case ChannelReply::Kind::error: break;
    }
    // Error replies are built from their code, with the message added when there is one:
    // "handler-failed" with message "x" gives "channel: handler-failed: x".
    std::string text = "channel: " + reply.code.toStdString();
    if (!reply.message.isEmpty()) text += ": " + reply.message.toStdString();
    return text;
}
}  // namespace

ChannelError::ChannelError(const ChannelReply& reply)
    : std::runtime_error(describe(reply)), kind_(reply.kind), code_(reply.code) {}

QVariant answer_value(const ChannelReply& reply) {
    if (!reply.succeeded()) throw ChannelError(reply);
    return reply.value;
}

Messenger& Messenger::instance() {
    static Messenger messenger;
    return messenger;
}

void Messenger::setHandler(const QString& channel, MethodHandler handler) {
    // An empty handler unregisters the channel; later calls to it are answered with kind missing.
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

void Messenger::invoke(const QString& channel, const QString& method, const QVariant& argument, ReplyFn reply) {
    // One answer at most, whatever the handler does.
    auto answered = std::make_shared<bool>(false);
    ReplyFn once = [answered, reply = std::move(reply)](const ChannelReply& r) {
        if (*answered) return;
        *answered = true;
        if (!reply) return;
        // once() may run inside the handler, so an exception let through here would be taken for a
        // failure of the handler.
        try {
            reply(r);
        } catch (const std::exception& e) {
            qWarning("channel reply handler failed: %s", e.what());
        } catch (...) {
            qWarning("channel reply handler failed");
        }
    };
    // Deferred, so invoke() returns before the handler runs, and a handler registered before the
    // queued step still receives the call.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, channel, method, argument, once] {
        auto it = handlers_.constFind(channel);
        if (it == handlers_.constEnd()) {
            once(ChannelReply{ChannelReply::Kind::missing, {}, {}, {}});
            return;
        }
        MethodHandler handler = *it;  // a handler may replace itself while it runs
        try {
            handler(method, argument, once);
        } catch (const std::exception& e) {
            qWarning("channel %s: handler of %s failed: %s", qPrintable(channel), qPrintable(method), e.what());
            // Has no effect when the handler had already answered before it threw.
            once(ChannelReply::failure(QStringLiteral("handler-failed"), QString::fromUtf8(e.what())));
        } catch (...) {
            once(ChannelReply::failure(QStringLiteral("handler-failed")));
        }
    });
}

QCoro::Task<ChannelReply> Messenger::call(QString channel, QString method, QVariant argument) {
    auto answer = std::make_shared<detail::PendingAnswer>();
    invoke(channel, method, argument, [answer](const ChannelReply& r) {
        answer->reply = r;
        answer->done = true;
        emit answer->arrived();
    });
    // The callback and this coroutine share the PendingAnswer, so it lives as long as either needs
    // it. The task waits until the handler answers.
    if (!answer->done) co_await qCoro(answer.get(), &detail::PendingAnswer::arrived);
    co_return answer->reply;
}

}  // namespace kestova::app
