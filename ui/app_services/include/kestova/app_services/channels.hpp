// The named message channels between the runner and the UI module, in one process.
//
// A channel carries method calls: a method name and one argument (a QVariant: a string, a list of
// strings, a map, or nothing). The side that serves a channel installs a handler; the other side
// invokes methods on it. Every invocation gets exactly one answer: the handler's success (with an
// optional value), its error (a code such as "bad-arguments" and a message), or "not implemented"
// when the handler does not know the method; a channel without a handler answers "missing".
// Calls that expect no answer pass no reply function.
//
// Delivery is queued: invoke() returns at once and the handler runs on a later turn of the event
// loop, in invocation order, as the platform's channels behave. A handler may answer later; an
// answer given twice is ignored after the first.
//
// Threads: the UI thread only (the one that owns the application object). Nothing here throws into
// the event loop: a throwing handler is logged and answered with the error code "handler-failed".
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace kestova::app {

inline constexpr const char* kAppChannel = "org.kestova.media/app";
inline constexpr const char* kDropChannel = "org.kestova.media/drop";
inline constexpr const char* kOpenWithChannel = "org.kestova.media/open_with";
inline constexpr const char* kTaskbarChannel = "kestova/taskbar";
inline constexpr const char* kScreenToolsChannel = "org.kestova.media/screen_tools";
// A channel that carries calls both ways has one handler at each end: the runner's under the
// channel's name, the UI's under this name.
inline QString ui_end(const char* channel) { return QString::fromLatin1(channel) + QStringLiteral("#ui"); }

struct ChannelReply {
    enum class Kind { success, error, notImplemented, missing };
    Kind kind = Kind::success;
    QVariant value;    // success
    QString code;      // error
    QString message;   // error

    static ChannelReply ok(QVariant value = {}) { return {Kind::success, std::move(value), {}, {}}; }
    static ChannelReply failure(QString code, QString message = {}) {
        return {Kind::error, {}, std::move(code), std::move(message)};
    }
    static ChannelReply notImplemented() { return {Kind::notImplemented, {}, {}, {}}; }
    bool succeeded() const noexcept { return kind == Kind::success; }
};

// An answer other than success, as an exception: its kind, and the code of an error answer.
class ChannelError : public std::runtime_error {
public:
    explicit ChannelError(const ChannelReply& reply);
    ChannelReply::Kind kind() const noexcept { return kind_; }
    const QString& code() const noexcept { return code_; }

private:
    ChannelReply::Kind kind_;
    QString code_;
};

// The value of a successful answer; throws ChannelError for any other answer.
QVariant answer_value(const ChannelReply& reply);

using ReplyFn = std::function<void(const ChannelReply&)>;
using MethodHandler = std::function<void(const QString& method, const QVariant& argument, ReplyFn reply)>;

namespace detail {
// Carries one answer to an awaiting coroutine.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    ChannelReply reply;
    bool done = false;
signals:
    void arrived();
};
}  // namespace detail

class Messenger {
public:
    static Messenger& instance();

    // Installs (or with an empty handler removes) the handler of a channel.
    void setHandler(const QString& channel, MethodHandler handler);
    bool hasHandler(const QString& channel) const { return handlers_.contains(channel); }

    // Queues one call; `reply` (optional) receives the one answer on the UI thread.
    void invoke(const QString& channel, const QString& method, const QVariant& argument = {}, ReplyFn reply = {});
    // The same, awaiting the answer.
    QCoro::Task<ChannelReply> call(QString channel, QString method, QVariant argument = {});

private:
    QHash<QString, MethodHandler> handlers_;
};

}  // namespace kestova::app
