// An engine that plays nothing: it records what it was asked and publishes the snapshots that a
// real engine would (through the engine module's SnapshotHub, so delivery is on a later turn of
// the event loop, as with the real one). Shared by the tests and the screenshot harness.
#pragma once

#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/playback/playback_state.hpp"

namespace kestova::playback::testing {

// Stands in for a media engine by logging calls in public members and keeping one current
// snapshot. The transport calls change that snapshot and send it, while speed and repeat just
// update it, and track, subtitle and delay commands merely add a line of text. A test steers it
// from the other side with send(), set(), finish() and at(), then reads the logs. The prepared
// successor links open(), prepareNext() and finish(). The coroutines do their work without
// suspending, so logs and state are up to date once a call has returned.
class ScriptedEngine final : public MediaEngine {
public:
    bool crossfade = false;                  // the capability
    microseconds length = std::chrono::seconds(180);  // the duration of every opened item
    std::vector<QString> opens;              // uri file names (or full uris) in call order
    // Runs parallel to opens: index i holds the start position asked for in the same call, or
    // nothing if none was given.
    std::vector<std::optional<microseconds>> openedAt;
    std::vector<std::pair<QString, microseconds>> prepared;  // "" for none, and the crossfade
    std::vector<microseconds> seeks;
    std::vector<double> volumes;
    std::vector<double> speeds;                         // every setSpeed
    std::vector<std::pair<bool, bool>> speechAids;      // every setSpeechAids (skip, boost)
    std::vector<RepeatSetting> repeats;
    std::vector<bool> video;
    std::vector<engine::EnginePreferences> preferences;  // every applyPreferences
    // Plain call counts; disposed also shows whether dispose() was called more than once.
    int plays = 0, pauses = 0, stops = 0, disposed = 0;
    std::vector<bool> positionsShown;        // every setPositionsShown
    // The video and track commands in call order ("audio-delay 100", "aid 2", "ab-loop 10000 60000").
    std::vector<QString> commands;
    std::optional<QString> decoder;          // what hardwareDecoder() answers

    static QString name(const MediaSource& s) { return s.uri.isLocalFile() ? s.uri.fileName() : s.uri.toString(); }

    // Publishes `s` as the new state.
    void send(PlaybackSnapshot s) {
        // The state is stored before it is published, so current() already answers with it while
        // listeners are still waiting for their delivery.
        current_ = s;
        hub_.publish(s);
    }
    // Sets the state without publishing (positions between two publications).
    void set(PlaybackSnapshot s) { current_ = std::move(s); }
    // The item reaches its end: the prepared successor plays (gapless), else `ended`.
    void finish() {
        PlaybackSnapshot s = current_;
        if (next_) {
            // The exchange empties the slot, so the successor plays once; a second finish()
            // without a new prepareNext() ends playback. The duration is carried over from the
            // finished item, and nothing is added to opens.
            s.source = std::exchange(next_, std::nullopt);
            s.status = PlaybackStatus::playing;
            s.position = microseconds(0);
        } else {
            s.status = PlaybackStatus::ended;
            // An ended item stands at its very end, for example at 180 s with the default length.
            s.position = s.duration;
        }
        send(s);
    }
    // Also sets the status, so calling it with a position alone turns a paused item into a playing
    // one. Pass the status to keep it paused.
    void at(microseconds position, PlaybackStatus status = PlaybackStatus::playing) {
        PlaybackSnapshot s = current_;
        s.position = position;
        s.status = status;
        send(s);
    }
    const std::optional<MediaSource>& next() const { return next_; }

    state::Stream<PlaybackSnapshot> snapshots() override { return hub_.stream(); }
    PlaybackSnapshot current() const override { return current_; }
    EngineCapabilities capabilities() const override {
        EngineCapabilities c;
        // Everything is switched on first and the exceptions follow; in the other order the fill
        // would overwrite them. Crossfade is read from the member on each call, so a test can set
        // it beforehand.
        c.flags.fill(true);
        c.flags[EngineCapabilities::crossfade] = crossfade;
        c.flags[EngineCapabilities::skipSilence] = false;
        return c;
    }
    // Sends two snapshots as a load would: first loading with position and duration at 0, then
    // playing or paused with the start position and the set length.
    QCoro::Task<void> open(MediaSource source, bool autoplay, std::optional<microseconds> startAt) override {
        opens.push_back(name(source));
        openedAt.push_back(startAt);
        // A successor prepared for the previous item must not follow the new one.
        next_.reset();
        PlaybackSnapshot s = current_;
        s.status = PlaybackStatus::loading;
        s.source = source;
        s.position = microseconds(0);
        s.duration = microseconds(0);
        // An error left by the last item would otherwise be carried into the new item's state,
        // since the snapshot starts as a copy of the current one.
        s.error.reset();
        send(s);
        s.status = autoplay ? PlaybackStatus::playing : PlaybackStatus::paused;
        s.position = startAt.value_or(microseconds(0));
        s.duration = length;
        send(s);
        co_return;
    }
    QCoro::Task<void> prepareNext(std::optional<MediaSource> source, microseconds fade) override {
        // Logged before the source is moved away on the next line. Passing no source logs an empty
        // name and clears the successor.
        prepared.emplace_back(source ? name(*source) : QString(), fade);
        next_ = std::move(source);
        co_return;
    }
    QCoro::Task<void> play() override {
        ++plays;
        PlaybackSnapshot s = current_;
        // Playing after the end starts over from 0; from any other status the position is kept.
        if (s.status == PlaybackStatus::ended) s.position = microseconds(0);
        s.status = PlaybackStatus::playing;
        send(s);
        co_return;
    }
    QCoro::Task<void> pause() override {
        ++pauses;
        PlaybackSnapshot s = current_;
        s.status = PlaybackStatus::paused;
        send(s);
        co_return;
    }
    QCoro::Task<void> stop() override {
        ++stops;
        // Starts from the idle state, which drops source and position, but carries over volume,
        // speed and repeat because these settings outlast a single item.
        PlaybackSnapshot s = engine::idle_snapshot();
        s.volume = current_.volume;
        s.speed = current_.speed;
        s.repeat = current_.repeat;
        send(s);
        co_return;
    }
    QCoro::Task<void> seek(microseconds position) override {
        // The position is logged and applied as given, without limiting it to the duration, and
        // the status stays as it was.
        seeks.push_back(position);
        PlaybackSnapshot s = current_;
        s.position = position;
        send(s);
        co_return;
    }
    QCoro::Task<void> setVolume(double volume) override {
        volumes.push_back(volume);
        PlaybackSnapshot s = current_;
        s.volume = volume;
        send(s);
        co_return;
    }
    QCoro::Task<void> setSpeed(double speed) override {
        commands.push_back(QStringLiteral("speed %1").arg(speed));
        // The log keeps the requested speed while the state takes the clamped one. Nothing is
        // published here; the new speed shows in current() and in later snapshots copied from it.
        speeds.push_back(speed);
        current_.speed = engine::clamped_speed(speed);
        co_return;
    }
    QCoro::Task<void> setRepeatMode(RepeatSetting mode) override {
        repeats.push_back(mode);
        current_.repeat = mode;
        co_return;
    }
    QCoro::Task<void> selectAudioTrack(QString id) override {
        commands.push_back(QStringLiteral("aid ") + id);
        co_return;
    }
    QCoro::Task<void> selectSubtitleTrack(std::optional<QString> id) override {
        // Switching subtitles off is logged as "sid no".
        commands.push_back(QStringLiteral("sid ") + id.value_or(QStringLiteral("no")));
        co_return;
    }
    QCoro::Task<void> loadExternalSubtitle(QUrl address) override {
        commands.push_back(QStringLiteral("sub-add ") + address.toString());
        co_return;
    }
    QCoro::Task<void> setSubtitleScale(double scale) override {
        commands.push_back(QStringLiteral("sub-scale %1").arg(scale));
        co_return;
    }
    QCoro::Task<void> setSubtitleDelay(microseconds delay) override {
        // Microseconds are logged as whole milliseconds: 100000 becomes 100, and 1500 is cut to 1.
        commands.push_back(QStringLiteral("sub-delay %1").arg(delay.count() / 1000));
        co_return;
    }
    QCoro::Task<void> setAudioDelay(microseconds delay) override {
        commands.push_back(QStringLiteral("audio-delay %1").arg(delay.count() / 1000));
        co_return;
    }
    QCoro::Task<void> setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) override {
        // Both ends are written in milliseconds and a missing end as "no", so a loop with just a
        // start at 10 s reads "ab-loop 10000 no".
        const auto ms = [](std::optional<microseconds> v) { return v ? QString::number(v->count() / 1000) : QStringLiteral("no"); };
        commands.push_back(QStringLiteral("ab-loop %1 %2").arg(ms(a), ms(b)));
        co_return;
    }
    QCoro::Task<void> frameStep() override {
        commands.push_back(QStringLiteral("frame-step"));
        co_return;
    }
    QCoro::Task<void> setVideoEnabled(bool on) override {
        video.push_back(on);
        co_return;
    }
    QCoro::Task<std::optional<QString>> hardwareDecoder() override {
        // Answers from a copy, so the member keeps its value for later calls.
        std::optional<QString> d = decoder;
        co_return d;
    }
    QCoro::Task<std::vector<engine::AudioOutput>> audioOutputs() override { co_return std::vector<engine::AudioOutput>{}; }
    QCoro::Task<bool> setEqualizer(std::optional<std::vector<double>>) override { co_return false; }
    QCoro::Task<void> setSpeechAids(bool skipSilence, bool voiceBoost) override {
        speechAids.emplace_back(skipSilence, voiceBoost);
        co_return;
    }
    QCoro::Task<void> applyPreferences(engine::EnginePreferences p) override {
        preferences.push_back(std::move(p));
        co_return;
    }
    QQuickItem* buildVideoView(std::optional<double>, engine::VideoFit) override { return nullptr; }
    engine::MpvEngine* videoEngine() override { return nullptr; }
    void setPositionsShown(bool shown) override { positionsShown.push_back(shown); }
    void dispose() override {
        ++disposed;
        // Closes the stream after the count has gone up; the recorded logs stay readable.
        hub_.close();
    }

private:
    PlaybackSnapshot current_ = engine::idle_snapshot();
    // Filled by prepareNext(), taken by finish() and cleared by open().
    std::optional<MediaSource> next_;
    engine::SnapshotHub hub_;
};

// The address is derived from the title, so two entries with the same title point to the same
// file: entry("A") is /music/A.mp3, and a video gets .mkv. No library id is set here.
inline QueueEntry entry(const char* title, bool video = false) {
    QueueEntry e;
    e.title = QString::fromUtf8(title);
    e.source = MediaSource::file(QStringLiteral("/music/") + e.title + (video ? ".mkv" : ".mp3"), e.title);
    e.artist = QStringLiteral("Artist");
    e.isVideo = video;
    return e;
}

}  // namespace kestova::playback::testing
