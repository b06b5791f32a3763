// Test helpers: one QCoreApplication per process, settling a task on the event loop, and a byte
// builder that spells expected argument bytes without the codec under test.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kestova::ui::detail {
// The one-shot ports still open: calls of the core client whose reply has not been delivered.
std::size_t pending_reply_count() noexcept;
}  // namespace kestova::ui::detail

namespace kestova::ui::testing {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "core_client_tests";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

// Runs the event loop until `done` holds or the time is up. The limit only bounds a run that is
// truly stuck: a loaded machine (a build beside the tests) can take seconds to start a child.
template <class Pred>
bool spin_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Lets the core answer every call still on its way, so that the coroutines awaiting the replies
// end while what they use is alive; a test calls it before its state goes. False when some call
// is still unanswered at the limit.
inline bool settle_core_replies(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (!spin_until([] { return detail::pending_reply_count() == 0; }, limit)) return false;
        // The resumptions that the last replies queued run, and may ask again.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (detail::pending_reply_count() == 0) return true;
        if (timer.elapsed() > limit.count()) return false;
    }
}

template <class T>
struct Settled {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;

    // The error's type and text, or "" when the task succeeded.
    std::string other_text() const {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        } catch (...) {
            return "other";
        }
    }
    template <class E>
    std::string error_text() const {
        if (!error) return "";
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e.what();
        } catch (...) {
            return other_text();
        }
    }
};

template <class T>
Settled<T> settle(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto out = std::make_shared<Settled<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Settled<T>> o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                o->value = true;
            } else {
                o->value = co_await t;
            }
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), out);
    if (!spin_until([&] { return out->done; }, limit)) throw std::runtime_error("task did not settle in time");
    return std::move(*out);
}

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
    Bytes& flag(bool v) { return u8(v ? 1 : 0); }
    template <class N>
    Bytes& num(N v) {
        for (std::size_t i = 0; i < sizeof v; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& i32(int32_t v) { return num(static_cast<uint32_t>(v)); }
    Bytes& u32(uint32_t v) { return num(v); }
    Bytes& i64(int64_t v) { return num(static_cast<uint64_t>(v)); }
    Bytes& u64(uint64_t v) { return num(v); }
    Bytes& text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& none() { return u8(0); }
    Bytes& some() { return u8(1); }
    operator std::vector<uint8_t>() const { return b; }
};

}  // namespace kestova::ui::testing
