// The five stream sink slots.
//
// Each slot holds at most one sink under its own lock. A registration replaces the sink; the old
// one is released outside the lock, and when its last holder lets go its port receives an
// end-of-stream frame. A service emits an event by encoding it and handing it to the slot, which
// posts it under the lock when a sink is registered and drops it otherwise. The lock is held only
// for the replacement or for one post.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "kestova/api/functions.hpp"
#include "kestova/bridge/frames.hpp"

namespace kestova::bridge {

class Sink {
public:
    explicit Sink(int64_t port) noexcept : port_(port) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink();  // posts the end-of-stream frame

    int64_t port() const noexcept { return port_; }

private:
    int64_t port_;
};

class SinkSlot {
public:
    void replace(std::shared_ptr<Sink> sink);
    // The sink now registered, or null.
    std::shared_ptr<Sink> current() const;
    // Posts one already framed event; answers false when it was dropped.
    bool post(api::WireBuffer frame);

    template <class T>
    bool emit(const T& event) {
        return post(value_frame(event));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Sink> sink_;
};

enum class Stream { download_events, browser_events, converter_events, recorder_events, media_buttons };

SinkSlot& sink_slot(Stream stream) noexcept;

// The body of a plain stream registration: the sink replaces the slot's one.
void register_sink(Stream stream, api::StreamSink sink);

}  // namespace kestova::bridge
