// The system media controls: systemMediaUpdate publishes the UI's now-playing state, and each
// media key pressed goes to the systemMediaButtons stream as its word (the registration is in
// app.cpp).
//
// The controls belong to the thread that calls systemMediaUpdate (the UI thread), kept in its
// thread-local storage: no lock guards them. The first call opens them; when that fails (no
// session bus, say) nothing is kept and the next call tries again. Controls whose bus connection
// failed are dropped after answering the error, so the next call opens them afresh. The controls'
// bus thread only posts key words to the stream's sink slot.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "kestova/app/api/bodies.hpp"
#include "kestova/bridge/sink_slots.hpp"
#include "kestova/platform/media_controls.hpp"

namespace kestova::app::api {
namespace {

const char* word_of(platform::MediaButton button) {
    switch (button) {
        case platform::MediaButton::play: return "play";
        case platform::MediaButton::pause: return "pause";
        case platform::MediaButton::stop: return "stop";
        case platform::MediaButton::next: return "next";
        case platform::MediaButton::previous: return "previous";
    }
    return "";
}

// Runs on the controls' bus thread; a key pressed before the stream is listened to is dropped.
void post_button(platform::MediaButton button) noexcept {
    try {
        bridge::sink_slot(bridge::Stream::media_buttons).emit(std::string(word_of(button)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestova: media key not delivered: %s\n", e.what());
    }
}

platform::MediaControlsState to_platform(SystemMediaState&& s) {
    platform::MediaControlsState p;
    p.active = s.active;
    p.playing = s.playing;
    p.video = s.video;
    p.title = std::move(s.title);
    p.artist = std::move(s.artist);
    p.album = std::move(s.album);
    p.thumbnail = std::move(s.thumbnail);
    p.canNext = s.canNext;
    p.canPrevious = s.canPrevious;
    p.positionMs = s.positionMs;
    p.durationMs = s.durationMs;
    return p;
}

thread_local std::unique_ptr<platform::MediaControls> t_controls;

}  // namespace

Result<Unit> body(fn::systemMediaUpdate, SystemMediaState state) {
    if (!t_controls) {
        auto opened = platform::open_media_controls(&post_button);
        if (!opened) return fail(std::move(opened.error()));
        t_controls = std::move(*opened);
    }
    if (auto published = t_controls->update(to_platform(std::move(state))); !published) {
        t_controls.reset();
        return fail(std::move(published.error()));
    }
    return Unit{};
}

}  // namespace kestova::app::api
