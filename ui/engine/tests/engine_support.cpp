/*
 * Makes the media the engine tests play and lets them wait for what the engines publish. Media
 * files are made by running ffmpeg in a temporary folder and are found again by name. Waiting
 * happens in a nested event loop, so player events and coroutines go on while a test stands still.
 * A Recorder collects snapshots during those waits, and its own wait searches what has been
 * collected.
 */
#include "engine_support.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

namespace kestova::engine::testing {

QString media_dir() {
    static QTemporaryDir dir;
    return dir.path();
}

QString make_media(const QString& name, const QStringList& args) {
    const QString path = media_dir() + QLatin1Char('/') + name;
    // The name alone identifies a file: a second call with other arguments gets the first file
    // back, so different content needs a different name.
    if (QFileInfo::exists(path)) return path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} + args + QStringList{path});
    // A missing ffmpeg also ends here, since the wait fails when the process cannot start. With
    // the channels merged, readAll() carries ffmpeg's error text into the exception.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg could not make " + name.toStdString() + ": " + ffmpeg.readAll().toStdString());
    return path;
}

QString tone(const QString& name, double seconds, int hz) {
    return make_media(name, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(hz).arg(seconds),
                             QStringLiteral("-ac"), QStringLiteral("2")});
}

MpvEngine::Config quiet_config() {
    MpvEngine::Config c;
    c.options = {{"ao", "null"}, {"vo", "null"}};
    return c;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // A nested loop that sleeps between events, checked every millisecond.
    if (done()) return true;
    QEventLoop loop;
    QTimer poll, limit;
    // `done` is captured by reference, which holds because exec() returns before this function
    // does.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(timeout);
    loop.exec();
    // Asked again, because the loop may have ended by the limit just as the condition became true.
    return done();
}

void spin(std::chrono::milliseconds span) {
    wait_until([] { return false; }, span);
}

Recorder::Recorder(MediaEngine& engine) : stream_(engine.snapshots()) {
    // The listener keeps `this`, so the destructor has to cancel it. Both lists grow together, so
    // one index serves a snapshot and its arrival time.
    stream_.listen([this](const PlaybackSnapshot& s) {
        got_.push_back(s);
        arrived_.push_back(std::chrono::steady_clock::now());
    });
}

Recorder::~Recorder() { stream_.cancel(); }

bool Recorder::waitFor(const std::function<bool(const PlaybackSnapshot&)>& match, std::chrono::milliseconds timeout,
                       size_t from) {
    // Kept across the polls, so each snapshot is tested once. Counting starts at `from` itself:
    // passing an earlier size() skips exactly what had arrived by then, while 0 also accepts old
    // snapshots.
    size_t seen = from;
    return wait_until([&] {
        for (; seen < got_.size(); ++seen)
            if (match(got_[seen])) return true;
        return false;
    }, timeout);
}

bool is(const PlaybackSnapshot& s, PlaybackStatus status) { return s.status == status; }

}  // namespace kestova::engine::testing
