// The playback basics: the queue entry, the one media engine of the run and its snapshots.
//
// The engine is the engine module's contract (kestova::engine::MediaEngine); its value types are
// used here under their own names. mediaEngineProvider builds the application's one engine on its
// first read (createDeferredPlatformEngine: its players come once libmpv is open) and disposes it
// with the container; a container may override it with none, and every reader then treats
// nothing as able to play.
//
// Units: positions and durations are microseconds. Threads: UI thread only. Failures: operations
// complete with the engine's or a neighbour's error; callers at the event loop's edge catch and
// log (run_logged).
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

class QWindow;

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/engine/media_engine.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

using std::chrono::microseconds;
using engine::EngineCapabilities;
using engine::MediaEngine;
using engine::MediaSource;
using engine::PlaybackSnapshot;
using engine::PlaybackStatus;
using engine::RepeatSetting;

QString repeat_name(RepeatSetting repeat);  // "off", "one", "all"

// One item of the play queue: what the engine opens and the facts the players need about it.
struct QueueEntry {
    MediaSource source;  // its uri identifies the item
    QString title;
    std::optional<QString> artist;
    std::optional<int64_t> libraryId;
    bool favorite = false;
    std::optional<QString> album;
    std::optional<microseconds> duration;
    std::optional<QString> qualityLabel;
    std::optional<QString> cover;  // a file path or an address
    bool isVideo = false;
    std::optional<QString> focusKey;       // audiobooks, podcasts, courses
    std::optional<QString> onlineVideoId;  // online items: the stream is resolved before playing

    // The seed of placeholder covers: the library id, else a stable hash of the title.
    int64_t seed() const;
    bool isOnline() const noexcept { return onlineVideoId.has_value(); }
    bool isFocus() const noexcept { return focusKey.has_value(); }
    bool isLibraryAudio() const noexcept { return libraryId.has_value() && !isVideo && !focusKey; }
    bool operator==(const QueueEntry&) const = default;
};

// Entries are shared and never changed: the queue compares them by identity, so the same track
// queued twice is two entries.
using EntryRef = std::shared_ptr<const QueueEntry>;

// The entry of a library item: its file, title, artist (else `unknownArtist`, else none), id,
// favourite flag, album, length, quality text, picture and video flag.
QueueEntry queue_entry_of(const api::LibraryItem& item, const std::optional<QString>& unknownArtist);

// Whether the position is shown to someone: the main window is on screen (not hidden, not
// minimised). The engine publishes its position at the player's pace only while it is, about once
// a second otherwise (MediaEngine::setPositionsShown). Shown until a window says otherwise.
class PositionAudience {
public:
    bool shown() const noexcept { return shown_; }
    // Hands a change to the engine that follows the audience.
    void setShown(bool shown);
    // From now on `engine` follows the audience; it is told the current value at once.
    void follow(const std::shared_ptr<MediaEngine>& engine);

private:
    bool shown_ = true;
    std::weak_ptr<MediaEngine> engine_;
};
extern const state::Provider<std::shared_ptr<PositionAudience>> positionAudienceProvider;
// The audience follows the window's visibility from now on, starting with its visibility now,
// for as long as both live.
void follow_window(const std::shared_ptr<PositionAudience>& audience, QWindow* window);

// The application's engine, or none (an override). Built on first read, following the position
// audience; disposed with the container.
extern const state::Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider;
// The engine's snapshots; without an engine one idle snapshot.
extern const state::StreamProvider<PlaybackSnapshot> playbackProvider;

// The latest snapshot of the stream, else the engine's current one, else the idle snapshot. Inside
// a build it makes the caller depend on both providers.
PlaybackSnapshot currentSnapshot(const state::Ref& ref);
PlaybackSnapshot currentSnapshot(state::Container& container);

// Lets a task run on by itself; its failure is logged under `what`, never thrown into the loop.
void run_logged(QCoro::Task<void> task, QString what);

// 0.75 → "0,75×", 1.0 → "1×", 2.0 → "2×" (a comma in every language).
QString speed_label(double speed);

}  // namespace kestova::playback
