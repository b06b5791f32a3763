// One libmpv player handle, shared by its engine and the video renderer that draws it.
//
// The renderer frees its render context before it lets go of the handle, so the handle is only
// destroyed (mpv_terminate_destroy) after every render context on it is gone. The last owner may
// be the scene-graph thread: the destruction is then posted to the UI thread.
#pragma once

#include <mpv/client.h>

#include <atomic>
#include <memory>

namespace kestova::engine {

struct MpvPlayer {
    explicit MpvPlayer(mpv_handle* h) : handle(h) {}
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    mpv_handle* const handle;
    // A view holds the player's one render context.
    std::atomic<bool> rendered{false};
};

}  // namespace kestova::engine
