#include "kestova/bridge/sink_slots.hpp"

#include <array>

#include "kestova/bridge/handler.hpp"

namespace kestova::bridge {

Sink::~Sink() { post_message(port_, end_of_stream_frame(), "end of stream"); }

void SinkSlot::replace(std::shared_ptr<Sink> sink) {
    std::shared_ptr<Sink> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(sink_, std::move(sink));
    }
    // `old` goes out of scope here, outside the lock; if it was the last holder its stream ends.
}

std::shared_ptr<Sink> SinkSlot::current() const {
    std::lock_guard lock(mutex_);
    return sink_;
}

bool SinkSlot::post(api::WireBuffer frame) {
    std::lock_guard lock(mutex_);
    if (!sink_) {
        std::free(frame.data);
        return false;
    }
    return post_message(sink_->port(), frame, "event");
}

SinkSlot& sink_slot(Stream stream) noexcept {
    // Process-lifetime slots, never destroyed: tearing them down at exit would post end-of-stream
    // frames into a client that may already be gone, while workers may still emit events.
    static auto* slots = new std::array<SinkSlot, 5>();
    return (*slots)[static_cast<std::size_t>(stream)];
}

void register_sink(Stream stream, api::StreamSink sink) {
    sink_slot(stream).replace(std::make_shared<Sink>(sink.port));
}

}  // namespace kestova::bridge
