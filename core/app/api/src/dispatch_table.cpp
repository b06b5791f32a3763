// The decoding stubs of every function number, one instantiation per row of the table.
#include <exception>
#include <string>
#include <tuple>
#include <utility>

#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/pending.hpp"
#include "kestova/bridge/dispatch.hpp"
#include "kestova/bridge/fatal.hpp"
#include "kestova/bridge/frames.hpp"
#include "kestova/bridge/handler.hpp"

namespace kestova::app::api {
namespace {

// Reads all arguments as one tuple and only then closes the input. This happens outside run_body,
// so its catch blocks do not cover decoding.
template <class F>
typename F::Args decode_args(bridge::CallInput& input) {
    auto args = kestova::api::read<typename F::Args>(input.reader());
    input.finish();
    return args;
}

// Bodies report expected failures through their Result. An exception that gets this far ends the
// process with the function's name in the message, since noexcept leaves it no way out.
template <class F>
kestova::api::WireBuffer run_body(typename F::Args&& args) noexcept {
    try {
        if constexpr (writes_reply<F>) {
            kestova::api::Writer reply = bridge::value_frame_writer();
            auto written =
                std::apply([&](auto&&... a) { return body(F{}, reply, std::move(a)...); }, std::move(args));
            // The body may already have written part of its reply. That writer is dropped and a
            // separate error frame is sent, so a client never gets half a value.
            if (!written) return bridge::error_reply_frame(F::name, written.error());
            return reply.release();
        } else {
            auto outcome = [&] {
                // The branch not taken is discarded at compile time, so a pending function needs
                // no body to link against.
                if constexpr (is_pending<F>) {
                    return not_available<F>();
                } else {
                    return std::apply([](auto&&... a) { return body(F{}, std::move(a)...); }, std::move(args));
                }
            }();
            // Only fallible functions answer a Result that has to be unwrapped; the outcome of the
            // others is itself the value.
            if constexpr (F::fallible) {
                if (!outcome) return bridge::error_reply_frame(F::name, outcome.error());
                return bridge::value_frame(*outcome);
            } else {
                return bridge::value_frame(outcome);
            }
        }
    } catch (const std::exception& e) {
        bridge::fatal(std::string(F::name) + " failed unexpectedly: " + e.what());
    } catch (...) {
        bridge::fatal(std::string(F::name) + " failed unexpectedly");
    }
}

template <class F>
void async_stub(int64_t port, bridge::CallInput& input) {
    // Decoded before the push, because the input is only borrowed for this call while the job runs
    // later on a pool thread. The job owns the arguments, and its lambda is mutable so that they
    // can be moved into the body.
    auto args = decode_args<F>(input);
    bridge::handler().pool().push(bridge::make_job([port, args = std::move(args)]() mutable {
        bridge::post_message(port, run_body<F>(std::move(args)), "reply");
    }));
}

template <class F>
kestova::api::WireBuffer sync_stub(bridge::CallInput& input) {
    auto args = decode_args<F>(input);
    return run_body<F>(std::move(args));
}

template <class... F>
bridge::DispatchTable make_table(TypeList<F...>) {
    bridge::DispatchTable table;
    (
        [&] {
            // Each function fills one slot, in the array of its kind, under its id. Ids must fit
            // the array and be unique within a kind: of two sync functions with the same id, only
            // the later in the list would be reachable.
            if constexpr (F::kind == CallKind::sync) {
                table.sync[F::id] = &sync_stub<F>;
            } else {
                table.async[F::id] = &async_stub<F>;
            }
        }(),
        ...);
    return table;
}

}  // namespace
}  // namespace kestova::app::api

namespace kestova::bridge {

const DispatchTable& dispatch_table() noexcept {
    // Never destroyed: pool workers dispatch while exit() runs the destructors of statics.
    static const DispatchTable* const table = new DispatchTable(app::api::make_table(kestova::api::AllFunctions{}));
    return *table;
}

}  // namespace kestova::bridge
