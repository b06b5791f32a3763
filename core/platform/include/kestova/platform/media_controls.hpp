// The desktop's media controls for this process: the now-playing display (title, artist, album,
// artwork, timeline, playing or paused) and the media keys pressed by the user. On Linux they are
// an MPRIS2 player on the session bus, named org.mpris.MediaPlayer2.kestova.
//
// What is shown comes only from update(); the controls decide nothing about playback. A pressed
// key is reported to the handler given at opening, and only while the published state offers it:
// nothing while no item is active, "next" and "previous" only when enabled.
//
// The timeline runs by itself between updates: the position a client reads is the last published
// one plus the time since it was published while playing (at most the length). A published
// position more than a second away from where the timeline has run to is a jump, which clients
// are told of by the Seeked signal.
//
// Threads: open_media_controls and update run on the caller's thread (the UI thread in the app);
// the controls serve the bus on a thread of their own, which calls the handler. The handler must
// be quick and must not call back into the controls. Destroying the controls stops that thread
// (after a running handler returned) and takes the player off the bus.
//
// Failure: opening fails when the session bus cannot be reached or the player's name is owned by
// someone else; update fails once the bus connection is lost. The error names the step, with the
// platform's message as its cause. Controls that failed stay failed: drop them and open anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestova/common/error.hpp"

namespace kestova::platform {

struct MediaControlsState {
    bool active = false;   // an item is loaded; false switches the display off
    bool playing = false;  // playing, else paused
    bool video = false;    // a video: the artist is its subtitle line and the album is not shown
    std::string title;
    std::string artist;
    std::string album;
    std::optional<std::string> thumbnail;  // artwork: an image file's absolute path
    bool canNext = false;
    bool canPrevious = false;
    uint64_t positionMs = 0;
    uint64_t durationMs = 0;  // 0 when unknown: the timeline keeps its last known values
};

enum class MediaButton { play, pause, stop, next, previous };

using MediaButtonHandler = std::function<void(MediaButton)>;
// The time the timeline runs on; called from both threads. The steady clock unless a test gives one.
using MediaControlsClock = std::function<std::chrono::steady_clock::time_point()>;

class MediaControls {
public:
    virtual ~MediaControls() = default;

    // Publishes `state`. The display's texts are cut to their first 300 characters; artwork is
    // shown only for a regular file of 1 byte to 4 MiB.
    virtual Status update(const MediaControlsState& state) = 0;
};

// Puts the controls on the desktop, showing nothing until the first update.
Result<std::unique_ptr<MediaControls>> open_media_controls(MediaButtonHandler on_button,
                                                           MediaControlsClock clock = {});

}  // namespace kestova::platform
