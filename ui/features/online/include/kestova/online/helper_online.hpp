// The online helper client: the separate helper program that searches the video site and resolves
// streams, found in the tools folder, started on demand as a child process, spoken to in JSON lines
// over its standard input and output, and stopped after ten idle minutes. Also the rule "helper
// first, core second" (native_first) shared by online search and online playback.
//
// Installation: <folder of the executable>/tools/online holds runtime/bin/java (the Java runtime)
// and lib/*.jar; the helper counts as installed when the runtime file and the lib folder exist and
// one jar path ends with "online-helper.jar". Nothing of it ships with this build, so find()
// answers none and the core serves every online call.
//
// Messages: one compact JSON object per line each way, matched by "id". Output lines must be strict
// UTF-8 and at most kMaxHelperLine bytes; any other line (bad bytes, too long, not JSON, not an
// object, no pending id) is dropped. The child dies with the app: it is killed when the client is
// destroyed or the application quits, and the kernel kills it if the app dies (parent-death
// signal, set in the child; the UI thread that starts it lives as long as the process).
//
// Failures: every operation fails with playback::OnlineFailure (tools when the start fails, slow
// on a time-out, other "helper stopped" when the process ends with requests pending, the reply's
// kind otherwise). UI thread only.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

using playback::OnlineFailure;
using playback::OnlineFailureKind;

inline constexpr qsizetype kMaxHelperLine = 8 * 1024 * 1024;

// An in-app online source.
struct NativeStream {
    QUrl url;  // https
    std::optional<QString> mime;
};
class NativeOnline {
public:
    virtual ~NativeOnline() = default;
    virtual QCoro::Task<std::vector<api::OnlineTrack>> search(QString query, int limit) = 0;
    virtual QCoro::Task<NativeStream> resolve(QString videoId, bool clip, bool fresh) = 0;
};

// What find() found: the runtime and the class path.
struct HelperInstall {
    QString runtime;
    QString classPath;
};
// The installation in `toolsFolder` (…/tools), or none when it is incomplete.
std::optional<HelperInstall> find_helper(const QString& toolsFolder);
// The language argument: the locale name before its first "_" or "-", "fr" when that is empty.
QString helper_language(const QString& localeName);

namespace detail {
class PendingReply : public QObject {
    Q_OBJECT
public:
    std::optional<QJsonObject> reply;
    bool done = false;
    std::optional<OnlineFailure> failure;
signals:
    void settled();
};
}  // namespace detail

// The time limits of a search and of a resolve, and the idle period before the helper stops.
struct HelperTiming {
    std::chrono::milliseconds search{30'000};
    std::chrono::milliseconds resolve{60'000};
    std::chrono::milliseconds idle{600'000};
};

class HelperOnline final : public QObject, public NativeOnline {
    Q_OBJECT
public:
    using Timing = HelperTiming;
    HelperOnline(HelperInstall install, QString language, Timing timing = Timing());
    ~HelperOnline() override;

    QCoro::Task<std::vector<api::OnlineTrack>> search(QString query, int limit) override;
    QCoro::Task<NativeStream> resolve(QString videoId, bool clip, bool fresh) override;

    // For tests: the running process's id (0 when none) and the requests waiting for a reply.
    qint64 processId() const;
    std::size_t pendingCount() const { return pending_.size(); }

private:
    QCoro::Task<QJsonObject> ask(QJsonObject request, std::chrono::milliseconds limit);
    QCoro::Task<void> ensureStarted();
    void onOutput();
    void onLine(const QByteArray& line);
    void onExit(QProcess* which);
    void armIdle();
    void stop();

    HelperInstall install_;
    QString language_;
    Timing timing_;
    int64_t nextId_ = 1;
    std::map<int64_t, std::shared_ptr<detail::PendingReply>> pending_;
    QPointer<QProcess> process_;
    std::shared_ptr<detail::PendingReply> starting_;
    QTimer idle_;
    QByteArray buffer_;
    qsizetype scanned_ = 0;  // the first bytes of buffer_ already searched for a line end
    bool discarding_ = false;  // inside an over-long line, until its end
};

// The helper of the running program's tools folder, or none; looked at once per container.
extern const state::Provider<std::shared_ptr<NativeOnline>> nativeOnlineProvider;

// Helper first, core second: the native operation when given; a failure of it other than
// `canceled` is logged and the core operation runs; any other error passes through.
template <class T>
QCoro::Task<T> native_first(std::function<QCoro::Task<T>()> native, std::function<QCoro::Task<T>()> core);
void log_native_failure(const OnlineFailure& failure);
// The id of a helper reply: a JSON number that is a whole number within ±2^53, else none.
std::optional<int64_t> helper_reply_id(const QJsonValue& value);

template <class T>
QCoro::Task<T> native_first(std::function<QCoro::Task<T>()> native, std::function<QCoro::Task<T>()> core) {
    if (native) {
        std::optional<OnlineFailure> failed;
        try {
            co_return co_await native();
        } catch (const OnlineFailure& f) {
            if (f.kind() == OnlineFailureKind::canceled) throw;
            failed = f;
        }
        log_native_failure(*failed);
    }
    co_return co_await core();
}

}  // namespace kestova::online
