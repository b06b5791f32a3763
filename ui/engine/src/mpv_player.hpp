// One libmpv player handle, shared by its engine and the video renderer that draws it.
//
// The renderer frees its render context before it lets go of the handle, so the handle is only
// destroyed (mpv_terminate_destroy) after every render context on it is gone. The last owner may
// be the scene-graph thread: the destruction is then posted to the UI thread.
//
// The player has one render context. A renderer claims it before making it and gives the claim
// back after freeing it; each change is told to the engine's listener on the engine's thread
// (outputChanged), so that the engine selects a picture only while an output exists. A renderer
// that found the context claimed by another leaves a wake-up, run when that one gives it back.
#pragma once

#include <mpv/client.h>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace kestova::engine {

struct MpvPlayer {
    explicit MpvPlayer(mpv_handle* h) : handle(h) {}
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    mpv_handle* const handle;
    // A renderer holds the player's one render context, or is making it.
    std::atomic<bool> claimed{false};
    // The view whose renderer holds the context (its update link), none while no one does.
    std::atomic<const void*> holder{nullptr};

    // The engine's listener: `told(true)` once a render context exists, `told(false)` once it is
    // freed, each posted to `owner`'s thread. Set to none before the owner goes.
    void listen(QObject* owner, std::function<void(bool)> told) {
        std::lock_guard guard(lock_);
        owner_ = owner;
        told_ = std::move(told);
    }
    // Any thread: the render context was made (true) or freed (false).
    void outputChanged(bool ready) {
        std::function<void()> wake;
        {
            std::lock_guard guard(lock_);
            if (owner_ && told_) QMetaObject::invokeMethod(owner_, [told = told_, ready] { told(ready); }, Qt::QueuedConnection);
            if (!ready) wake = std::exchange(waiting_, {});
        }
        if (wake) wake();
    }
    // Any thread: `wake` runs when the claim is given back (the newest one left stands).
    void waitForOutput(std::function<void()> wake) {
        std::lock_guard guard(lock_);
        waiting_ = std::move(wake);
    }

private:
    std::mutex lock_;
    QObject* owner_ = nullptr;
    std::function<void(bool)> told_;
    std::function<void()> waiting_;
};

}  // namespace kestova::engine
