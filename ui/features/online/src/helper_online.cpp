/*
 * Runs a Java helper as a child process and turns its line-based JSON exchange into awaitable
 * calls. search() and resolve() build a request and hand it to ask(), which starts the process if
 * needed, numbers the request, writes it as one line and suspends until a reply, the time limit or
 * the end of the process settles it. onOutput() cuts the output into lines and onLine() matches a
 * reply to its ask through pending_, so several asks can be open together and be answered out of
 * order. An idle timer ends the process between requests, and the next ask starts it anew.
 */
#include "kestova/online/helper_online.hpp"

#include <cmath>
#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <qcoro/qcorosignal.h>

#include <csignal>
#include <sys/prctl.h>

// obtain_online.cpp declares this same category and links against this definition.
Q_LOGGING_CATEGORY(kvOnline, "kestova.online")

namespace kestova::online {

namespace {
const QString kStopped = QStringLiteral("helper stopped");

// Tries the kinds from 0 up to `other`, so a kind numbered after `other` would never be found. A
// name that no kind bears gives `other`.
OnlineFailureKind kind_named(const QString& name) {
    for (int k = 0; k <= static_cast<int>(OnlineFailureKind::other); ++k)
        if (OnlineFailure::kindName(static_cast<OnlineFailureKind>(k)) == name) return static_cast<OnlineFailureKind>(k);
    return OnlineFailureKind::other;
}

// Turns whatever JSON value the helper sent as `detail` into text, so a number or an object there
// is still readable in the failure. A missing value or null gives a null string.
QString text_form(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null: return QString();
        case QJsonValue::String: return v.toString();
        case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // Six significant digits at most: 1234567 becomes "1.23457e+06".
        case QJsonValue::Double: return QString::number(v.toDouble());
        case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

}  // namespace

// Checked before the conversion: a double outside the range of int64_t (1e300) has no defined
// conversion. Ids are counted from 1 on our side, so ±2^53 (every integer exact) is room enough.
std::optional<int64_t> helper_reply_id(const QJsonValue& v) {
    // The id must be a JSON number: 3 gives 3, while the string "3", 2.5 or a missing id gives
    // nothing, and onLine() then drops the reply.
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (!std::isfinite(d) || d < -kExact || d > kExact || std::trunc(d) != d) return std::nullopt;
    return static_cast<int64_t>(d);
}

// An install counts only when the bundled runtime, the lib folder and the helper's own jar are all
// there; otherwise the result is empty and no helper is offered.
std::optional<HelperInstall> find_helper(const QString& toolsFolder) {
    const QString folder = toolsFolder + QStringLiteral("/online");
    const QString runtime = folder + QStringLiteral("/runtime/bin/java");
    const QString lib = folder + QStringLiteral("/lib");
    if (!QFileInfo(runtime).isFile() || !QFileInfo(lib).isDir()) return std::nullopt;
    QStringList jars;
    bool helper = false;
    const QFileInfoList entries = QDir(lib).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& f : entries) {
        const QString path = f.filePath();
        if (!path.toLower().endsWith(QLatin1String(".jar"))) continue;
        jars << path;
        // This match is case-sensitive, unlike the extension test above: "Online-Helper.JAR" would
        // join the class path without counting as the helper.
        if (path.endsWith(QLatin1String("online-helper.jar"))) helper = true;
    }
    if (!helper) return std::nullopt;
    // The colon is the class path separator of Unix systems.
    return HelperInstall{runtime, jars.join(QLatin1Char(':'))};
}

// Keeps what stands before the first "_" or "-": "de_AT" gives "de", and "C" stays "C". An empty
// name, or one that begins with a separator, gives "fr".
QString helper_language(const QString& localeName) {
    const qsizetype cut = localeName.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    const QString lang = cut < 0 ? localeName : localeName.left(cut);
    return lang.isEmpty() ? QStringLiteral("fr") : lang;
}

void log_native_failure(const OnlineFailure& failure) {
    qCInfo(kvOnline, "online: in-app extractor failed (%s), yt-dlp", qPrintable(OnlineFailure::kindName(failure.kind())));
}

HelperOnline::HelperOnline(HelperInstall install, QString language, Timing timing)
    : install_(std::move(install)), language_(std::move(language)), timing_(timing) {
    idle_.setSingleShot(true);
    // A request may still be open when the timer fires, so the process is stopped only with
    // nothing pending.
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (pending_.empty()) stop();
    });
    if (auto* app = QCoreApplication::instance()) connect(app, &QCoreApplication::aboutToQuit, this, &HelperOnline::stop);
}

// stop() settles no waiting reply, so the destructor fails them here; their asks would otherwise
// sleep until their time limits.
HelperOnline::~HelperOnline() {
    stop();
    for (auto& [id, p] : pending_) {
        p->failure = OnlineFailure(OnlineFailureKind::other, kStopped);
        p->done = true;
        emit p->settled();
    }
}

qint64 HelperOnline::processId() const { return process_ ? process_->processId() : 0; }

// Blocks for up to two seconds while the killed process ends. The entries of pending_ are left as
// they are.
void HelperOnline::stop() {
    if (!process_) return;
    QProcess* p = process_;
    process_ = nullptr;
    starting_.reset();
    // Disconnected before the kill, so the process's last signals no longer reach onExit() through
    // this object.
    p->disconnect(this);
    p->kill();
    p->waitForFinished(2000);
    p->deleteLater();
}

// Returns once the process runs, or throws the failure of its start. Callers that arrive during a
// start share the one in starting_ instead of launching a second process.
QCoro::Task<void> HelperOnline::ensureStarted() {
    if (process_ && process_->state() == QProcess::Running) co_return;
    if (!starting_) {
        auto start = std::make_shared<detail::PendingReply>();
        starting_ = start;
        auto* p = new QProcess(this);
        p->setProgram(install_.runtime);
        // Options of the Java runtime come first (a heap of at most 192 MB among them), then the
        // class path and the main class. What follows the class name is passed to the helper's own
        // code, so the order matters.
        p->setArguments({QStringLiteral("-Xmx192m"), QStringLiteral("-XX:+UseSerialGC"), QStringLiteral("-Xshare:auto"),
                         QStringLiteral("-cp"), install_.classPath, QStringLiteral("OnlineHelper"), language_,
                         QStringLiteral("FR")});
        // Nothing here reads the error output, and QProcess would otherwise keep it in memory for
        // as long as the helper runs.
        p->setStandardErrorFile(QProcess::nullDevice());
        // The kernel ends the helper when the app dies without stopping it.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Half a line left by an earlier process must not become the beginning of this one's first
        // reply.
        buffer_.clear();
        scanned_ = 0;
        discarding_ = false;
        process_ = p;
        connect(p, &QProcess::readyReadStandardOutput, this, &HelperOnline::onOutput);
        // Either the closed output or the process's end can be noticed first. The first one runs
        // onExit() in full; a second call finds that `p` is no longer process_ and does nothing.
        connect(p, &QProcess::readChannelFinished, this, [this, p] { onExit(p); });
        connect(p, &QProcess::finished, this, [this, p] { onExit(p); });
        connect(p, &QProcess::started, this, [start] {
            start->done = true;
            emit start->settled();
        });
        connect(p, &QProcess::errorOccurred, this, [this, p, start](QProcess::ProcessError e) {
            // Only a failed start is handled here. A crash of a running helper arrives through the
            // two onExit() connections.
            if (e != QProcess::FailedToStart || start->done) return;
            start->failure = OnlineFailure(OnlineFailureKind::tools, p->errorString());
            start->done = true;
            // Clearing both members lets the next ask try a fresh start instead of meeting this
            // failure again.
            if (process_ == p) {
                process_ = nullptr;
                starting_.reset();
                p->deleteLater();
            }
            emit start->settled();
        });
        p->start(QIODevice::ReadWrite);
    }
    // A copy of its own, because stop(), onExit() and a failed start reset starting_ while this
    // coroutine is suspended.
    std::shared_ptr<detail::PendingReply> start = starting_;
    // The signal is not repeated for latecomers, so `done` has to be looked at before waiting.
    if (!start->done) co_await qCoro(start.get(), &detail::PendingReply::settled);
    if (start->failure) throw *start->failure;
}

// Sends one request and returns its whole reply, or throws an OnlineFailure. `limit` runs from the
// moment the request is written, so the time the helper takes to start is not counted.
QCoro::Task<QJsonObject> HelperOnline::ask(QJsonObject request, std::chrono::milliseconds limit) {
    QPointer<HelperOnline> self(this);
    try {
        co_await ensureStarted();
    } catch (const OnlineFailure&) {
        throw;
    } catch (...) {
        throw OnlineFailure(OnlineFailureKind::tools, state::error_text(std::current_exception()));
    }
    // This object may have been destroyed, or the process stopped, while the start was awaited.
    if (!self || !process_) throw OnlineFailure(OnlineFailureKind::other, kStopped);
    idle_.stop();
    const int64_t id = nextId_++;
    auto waiting = std::make_shared<detail::PendingReply>();
    pending_[id] = waiting;
    // JSON numbers are doubles to the helper's reply check, so the id goes out in the form in
    // which helper_reply_id() reads it back.
    request.insert(QStringLiteral("id"), static_cast<double>(id));
    // Compact JSON holds no raw line break, as those inside strings are escaped, so the newline
    // marks the end of the request.
    process_->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // The timer lives in the coroutine's frame and goes with it, so it cannot fire for a finished
    // ask.
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, waiting.get(), [waiting] {
        if (waiting->done) return;
        waiting->failure = OnlineFailure(OnlineFailureKind::slow, QStringLiteral("YouTube took too long"));
        waiting->done = true;
        emit waiting->settled();
    });
    timer.start(limit);
    if (!waiting->done) co_await qCoro(waiting.get(), &detail::PendingReply::settled);
    // The entry is gone already after a reply or an exit, but still there after a time-out. Once
    // it is erased, a late reply finds no id and is dropped.
    if (self) {
        pending_.erase(id);
        armIdle();
    }
    if (waiting->failure) throw *waiting->failure;
    // Whoever sets `done` sets either a failure or a reply, so a reply exists here.
    const QJsonObject reply = *waiting->reply;
    // Only the JSON value true passes: a missing `ok`, 1 or the string "true" is a failure, its
    // kind taken from `code`.
    if (reply.value(QStringLiteral("ok")) != QJsonValue(true))
        throw OnlineFailure(kind_named(reply.value(QStringLiteral("code")).toString()),
                            text_form(reply.value(QStringLiteral("detail"))));
    co_return reply;
}

// Restarts the countdown from zero, and leaves it stopped while another request is open.
void HelperOnline::armIdle() {
    idle_.stop();
    if (pending_.empty()) idle_.start(timing_.idle);
}

// Reads can end in the middle of a line. With "abc" buffered, scanned_ is 3; when "d\n" arrives,
// the search begins at index 3, finds the end at 4 and passes on "abcd". A "\r\n" ending yields an
// extra empty line, which onLine() ignores.
void HelperOnline::onOutput() {
    QProcess* p = process_;
    if (!p) return;
    buffer_ += p->readAllStandardOutput();
    qsizetype from = 0;
    for (;;) {
        qsizetype end = -1;
        // Only what arrived since the last read is searched: the rest holds no line end.
        for (qsizetype i = std::max(from, scanned_); i < buffer_.size(); ++i) {
            if (buffer_[i] == '\n' || buffer_[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0) break;
        if (!discarding_) onLine(buffer_.mid(from, end - from));
        // The line end that closes an oversized line also ends the discarding, so the following
        // line is read normally.
        discarding_ = false;
        from = end + 1;
        if (!process_) return;  // a reply may have ended the client's use of this process
    }
    // The consumed part is removed once after the loop, and the remainder is known to hold no line
    // end.
    buffer_.remove(0, from);
    scanned_ = buffer_.size();
    if (buffer_.size() > kMaxHelperLine) {
        // The rest of this line is dropped as it arrives.
        buffer_.clear();
        scanned_ = 0;
        discarding_ = true;
    }
}

// A line that fails a check is dropped without settling anything, so the ask it was meant for ends
// at its time limit.
void HelperOnline::onLine(const QByteArray& line) {
    if (line.isEmpty() || line.size() > kMaxHelperLine) return;
    // The strict decoder reports malformed bytes, and a sequence cut off at the end, as errors,
    // instead of letting replacement characters into titles.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict(line);
    if (strict.hasError()) return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject reply = doc.object();
    const std::optional<int64_t> id = helper_reply_id(reply.value(QStringLiteral("id")));
    if (!id) return;
    auto it = pending_.find(*id);
    if (it == pending_.end() || it->second->done) return;
    std::shared_ptr<detail::PendingReply> waiting = it->second;
    // Removed before the signal, since the waiting ask may go on from there and change pending_
    // itself.
    pending_.erase(it);
    waiting->reply = reply;
    waiting->done = true;
    emit waiting->settled();
}

void HelperOnline::onExit(QProcess* which) {
    if (which != process_) return;
    process_ = nullptr;
    starting_.reset();
    which->disconnect(this);
    which->deleteLater();
    // The entries are moved out first, because an ask resumed by settled() erases from pending_
    // and would disturb a loop over it.
    auto waiting = std::move(pending_);
    pending_.clear();
    for (auto& [id, p] : waiting) {
        if (p->done) continue;
        p->failure = OnlineFailure(OnlineFailureKind::other, kStopped);
        p->done = true;
        emit p->settled();
    }
}

// A reply without a `tracks` array gives an empty list, not a failure. `limit` is only passed to
// the helper; the list is not cut here.
QCoro::Task<std::vector<api::OnlineTrack>> HelperOnline::search(QString query, int limit) {
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("search")},
                        {QStringLiteral("query"), query},
                        {QStringLiteral("limit"), limit}};
    const QJsonObject reply = co_await ask(std::move(request), timing_.search);
    std::vector<api::OnlineTrack> tracks;
    const QJsonValue list = reply.value(QStringLiteral("tracks"));
    if (!list.isArray()) co_return tracks;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("videoId")), title = o.value(QStringLiteral("title")),
                         secs = o.value(QStringLiteral("durationSecs"));
        // Id, title and duration are required, and an entry lacking one is skipped while the rest
        // are kept. Channel and thumbnail may be absent.
        if (!id.isString() || !title.isString() || !secs.isDouble()) continue;
        api::OnlineTrack t;
        t.videoId = id.toString().toStdString();
        t.title = title.toString().toStdString();
        if (const QJsonValue c = o.value(QStringLiteral("channel")); c.isString()) t.channel = c.toString().toStdString();
        t.durationSecs = secs.toDouble();
        if (const QJsonValue th = o.value(QStringLiteral("thumbnail")); th.isString())
            t.thumbnail = th.toString().toStdString();
        tracks.push_back(std::move(t));
    }
    co_return tracks;
}

// Returns a stream only for an absolute https address; any other answer is reported as
// unavailable.
QCoro::Task<NativeStream> HelperOnline::resolve(QString videoId, bool clip, bool fresh) {
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("resolve")},
                        {QStringLiteral("videoId"), videoId},
                        {QStringLiteral("clip"), clip},
                        {QStringLiteral("fresh"), fresh}};
    const QJsonObject reply = co_await ask(std::move(request), timing_.resolve);
    const QJsonValue url = reply.value(QStringLiteral("url"));
    if (!url.isString() || !url.toString().startsWith(QLatin1String("https://")))
        throw OnlineFailure(OnlineFailureKind::unavailable, QStringLiteral("no stream"));
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        throw OnlineFailure(OnlineFailureKind::unavailable, QStringLiteral("no stream"));
    NativeStream s{parsed, std::nullopt};
    if (const QJsonValue m = reply.value(QStringLiteral("mime")); m.isString()) s.mime = m.toString();
    co_return s;
}

// Null when no helper is installed, so users of the provider must check. Creating the object
// starts no process; the first ask does.
const state::Provider<std::shared_ptr<NativeOnline>> nativeOnlineProvider =
    state::Provider<std::shared_ptr<NativeOnline>>([](state::Ref) -> std::shared_ptr<NativeOnline> {
        const QString tools = QCoreApplication::applicationDirPath() + QStringLiteral("/tools");
        std::optional<HelperInstall> install = find_helper(tools);
        if (!install) return nullptr;
        return std::make_shared<HelperOnline>(std::move(*install), helper_language(QLocale::system().name()));
    }).named("nativeOnline");

}  // namespace kestova::online
