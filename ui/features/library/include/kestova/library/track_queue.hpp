// What the library screens ask of the play queue: play a list, play next or add to the queue,
// start a radio, mark a favourite. The playback subsystem's QueueController does not offer
// enqueue, radio or favourite marks yet, so this seam holds their least forms over playAll:
//   - enqueue with nothing current plays the entries in order; otherwise the queue is rebuilt
//     with the entries placed after the current one (next) or at the end, positioned on the
//     current entry (which reloads it);
//   - startRadio picks up to 25 audio tracks of the seed's artist (else its album) from the
//     library, the seed left out, and plays the seed followed by them; 0 picks leave the queue;
//   - markFavorite only changes the library (queued copies keep their flag).
// trackQueueProvider is replaced when the queue offers these itself.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

class TrackQueue {
public:
    virtual ~TrackQueue() = default;
    virtual QCoro::Task<void> playAll(std::vector<playback::QueueEntry> entries, int start, bool inOrder) = 0;
    virtual QCoro::Task<void> enqueue(std::vector<playback::QueueEntry> entries, bool next) = 0;
    // Answers the number of picks queued behind the seed.
    virtual QCoro::Task<int> startRadio(playback::QueueEntry seed, QString unknownArtist) = 0;
    virtual void markFavorite(int64_t id, bool favorite) = 0;
    // The library id of the current entry, none when nothing is current or it is no library item.
    virtual std::optional<int64_t> currentId() const = 0;
};

extern const state::Provider<std::shared_ptr<TrackQueue>> trackQueueProvider;

}  // namespace kestova::library
