// Calling a function of the UI from the core.
//
// A UI function arrives as the handle the UI made for it: the port on which the UI serves it.
// Each call takes the next call number, registers a one-shot answer slot under it, posts
// (call number, arguments) to the port, and blocks until the UI delivers its answer frame through
// kv_ui_function_answer. An error answer is fatal: the callable has no error channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova/api/wire.hpp"

namespace kestova::bridge {

// Registers a call, posts `message` (already holding the call number first) and waits for the
// answer's payload (the bytes after action byte 0).
std::vector<uint8_t> call_ui_function(int64_t port, int64_t call, api::WireBuffer message);

// Takes the next call number.
int64_t next_ui_call_number() noexcept;

// Hands an answer frame to the waiting call; an answer for no waiting call is dropped with a
// warning.
void deliver_ui_answer(int64_t call, const uint8_t* frame, std::size_t length);

class UiCallable {
public:
    explicit UiCallable(api::UiFunction function) noexcept : port_(static_cast<int64_t>(function.handle)) {}

    template <class Reply, class... Args>
    Reply call(const Args&... args) const {
        int64_t number = next_ui_call_number();
        api::Writer w(64);
        w.put_number(number);
        (api::write(w, args), ...);
        std::vector<uint8_t> payload = call_ui_function(port_, number, w.release());
        return api::decode<Reply>(payload);
    }

    int64_t port() const noexcept { return port_; }

private:
    int64_t port_;
};

// The prober a UI can hand to the indexer: (file path, optional hint, s32) → optional facts.
inline std::optional<api::ProbeFacts> call_prober(const UiCallable& prober, const std::string& path,
                                                  const std::optional<std::string>& hint, int32_t number) {
    return prober.call<std::optional<api::ProbeFacts>>(path, hint, number);
}

}  // namespace kestova::bridge
