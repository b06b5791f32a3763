// An engine that plays nothing: it records what it was asked and sends the snapshots a test
// scripts. Shared by the tests and the screenshot harness.
#pragma once

#include <memory>
#include <vector>

#include "kestova/playback/playback_state.hpp"

namespace kestova::playback::testing {

class FakeEngine final : public MediaEngine {
public:
    // A test may also set this directly: snapshot() then returns it, but stream listeners hear
    // nothing until send().
    PlaybackSnapshot current;
    std::vector<microseconds> seeks;
    std::vector<double> volumes;
    std::vector<QString> loads;
    int plays = 0, pauses = 0;

    void send(PlaybackSnapshot s) {
        current = s;
        // Before the first snapshots() call there is no pipe, so the snapshot is only remembered.
        if (pipe_) pipe_->push(s);
    }

    PlaybackSnapshot snapshot() const override { return current; }
    state::Stream<PlaybackSnapshot> snapshots() override {
        auto [stream, pipe] = state::Stream<PlaybackSnapshot>::pipe();
        // Each call replaces the pipe, so later snapshots go only to the newest stream. The
        // current one is not replayed to it.
        pipe_ = pipe;
        return stream;
    }
    std::optional<MediaSource> loadedSource() const override { return loaded_; }
    Capabilities capabilities() const override { return {}; }
    // Records the request but leaves the snapshot alone: status and duration change only when the
    // test sends them. play, pause and seek behave the same way.
    QCoro::Task<void> load(QueueEntry entry, bool) override {
        loads.push_back(entry.source.address());
        loaded_ = entry.source;
        co_return;
    }
    QCoro::Task<void> play() override {
        ++plays;
        co_return;
    }
    QCoro::Task<void> pause() override {
        ++pauses;
        co_return;
    }
    QCoro::Task<void> seek(microseconds position) override {
        seeks.push_back(position);
        co_return;
    }
    QCoro::Task<void> setVolume(double volume) override {
        volumes.push_back(volume);
        // Unlike the other requests, this one answers with a snapshot, so listeners see the new
        // volume at once.
        PlaybackSnapshot s = current;
        s.volume = volume;
        send(s);
        co_return;
    }
    QCoro::Task<void> setSpeed(double) override { co_return; }

private:
    std::shared_ptr<state::Pipe<PlaybackSnapshot>> pipe_;
    std::optional<MediaSource> loaded_;
};

inline QueueEntry entry(const char* title, bool video = false) {
    QueueEntry e;
    e.title = QString::fromUtf8(title);
    // The address follows from the title: "Opening" gives /music/Opening.mp3, or .mkv for a video.
    e.source = MediaSource::file(QStringLiteral("/music/") + e.title + (video ? ".mkv" : ".mp3"), e.title);
    e.artist = QStringLiteral("Artist");
    e.video = video;
    return e;
}

}  // namespace kestova::playback::testing
