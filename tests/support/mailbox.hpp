// A stand-in for the UI's ports in tests: every posted message is copied into the mailbox of its
// port, where a test can wait for it. Ports in `closed` refuse messages, as a closed port does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace kestova::testing {

class Mailbox {
public:
    using Message = std::vector<uint8_t>;

    // Never destroyed: the core's workers may still post while the test program exits.
    static Mailbox& instance() {
        static auto* box = new Mailbox();
        return *box;
    }

    // Copies a posted message; answers false for a closed port. The caller frees the original.
    bool deliver(int64_t port, const uint8_t* data, int32_t length) {
        std::lock_guard lock(mutex_);
        if (closed_.count(port)) return false;
        messages_[port].emplace_back(data, data + length);
        arrived_.notify_all();
        return true;
    }

    void close(int64_t port) {
        std::lock_guard lock(mutex_);
        closed_.insert(port);
    }

    // Waits for the `index`th message of a port (counting from 0).
    std::optional<Message> wait(int64_t port, std::size_t index = 0,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, limit, [&] { return messages_[port].size() > index; })) return std::nullopt;
        return messages_[port][index];
    }

    std::vector<Message> messages(int64_t port) {
        std::lock_guard lock(mutex_);
        return messages_[port];
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<int64_t, std::vector<Message>> messages_;
    std::set<int64_t> closed_;
};

}  // namespace kestova::testing
