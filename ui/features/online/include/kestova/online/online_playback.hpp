// Online tracks in the play queue: their placeholder addresses (kestova-online:<id>, with "?clip"
// for the video clip), the queue entries of tracks and clips, playing results and clips, resolving
// ahead, and the resolver the queue calls before it loads an online entry (helper first, core
// second).
//
// Only an absolute http or https stream address with a host, and only headers whose name is a
// token and whose value holds no CR, LF or NUL, reach the player: anything else fails the
// resolution with `unavailable` (safe_stream). Stream addresses and headers are never logged.
//
// Failures: resolve fails with playback::OnlineFailure; playOnline, playOnlineClip and
// prepareOnline never fail because of a picture or a prefetch. UI thread only.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::online {

QUrl onlineSourceUri(const QString& videoId);
QUrl onlineClipUri(const QString& videoId);

// The track as a queue entry: the placeholder source titled with the track, its channel or
// `unknownArtist`, its length in whole milliseconds, `cover`, its video id.
playback::QueueEntry onlineEntry(const api::OnlineTrack& track, const std::optional<QString>& cover,
                                 const QString& unknownArtist);
playback::QueueEntry onlineClipEntry(const std::optional<QString>& cover, std::optional<std::chrono::microseconds> duration,
                                     const QString& artist, const QString& title, const QString& videoId);
// Seconds to whole milliseconds, rounded.
int64_t online_millis(double seconds);

// The source carrying the stream when the address and headers may reach the player.
std::optional<playback::MediaSource> safe_stream(const playback::MediaSource& source, const QUrl& stream,
                                                 const std::map<QString, QString>& headers);

class CorvaOnlineStreams final : public playback::OnlineStreams {
public:
    explicit CorvaOnlineStreams(state::Container& container) : container_(&container) {}
    QCoro::Task<playback::MediaSource> resolve(playback::MediaSource source, QString videoId, bool fresh, bool ahead,
                                               bool clip) override;

private:
    state::Container* container_;
};
// The resolver that replaces the play queue's least one (start-up overrides
// playback::onlineStreamsProvider with it).
extern const state::Provider<std::shared_ptr<playback::OnlineStreams>> corvaOnlineStreamsProvider;

// Picture files of result pictures, kept for the app's life.
extern const state::FutureFamily<std::optional<QString>, QString> onlineThumbnailProvider;

// Plays `tracks` from `start`: library copies (by video id in `local`) from the library, the
// others as online entries with their pictures known within 1.5 s.
QCoro::Task<void> playOnline(state::Container& container, std::vector<api::OnlineTrack> tracks, int start,
                             std::map<QString, api::LibraryItem> local, QString unknownArtist,
                             std::chrono::milliseconds pictureWait = std::chrono::milliseconds(1500));
// Plays the clip alone (or in place of the current entry) and opens the watch screen.
void playOnlineClip(state::Container& container, std::optional<QString> cover,
                    std::optional<std::chrono::microseconds> duration, QString artist, QString title, QString videoId,
                    std::optional<std::chrono::microseconds> at = std::nullopt, bool replace = false);
// Resolves ahead the first three tracks without a library copy; answers and failures dropped.
void prepareOnline(state::Container& container, const std::vector<api::OnlineTrack>& tracks,
                   const std::map<QString, api::LibraryItem>& local);

}  // namespace kestova::online
