// The stream registrations (start-up and shutdown are in lifecycle.cpp).
#include "kestova/app/api/bodies.hpp"
#include "kestova/bridge/sink_slots.hpp"

namespace kestova::app::api {

using bridge::Stream;

Result<Unit> body(fn::getEvents, StreamSink sink) {
    bridge::register_sink(Stream::download_events, sink);
    return Unit{};
}

Result<Unit> body(fn::browserEvents, StreamSink sink) {
    bridge::register_sink(Stream::browser_events, sink);
    return Unit{};
}

Result<Unit> body(fn::converterEvents, StreamSink sink) {
    bridge::register_sink(Stream::converter_events, sink);
    return Unit{};
}

Result<Unit> body(fn::systemMediaButtons, StreamSink sink) {
    bridge::register_sink(Stream::media_buttons, sink);
    return Unit{};
}

}  // namespace kestova::app::api

namespace kestova::app::api {

// Kept in the table for clients that expect it; its numbers are all zero.
SourceInfo body(fn::sourceInfoPlaceholder) { return SourceInfo{}; }

}  // namespace kestova::app::api
