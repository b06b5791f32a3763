// A broadcast of items with asynchronous delivery: publish() hands the item to the listeners
// registered at that moment on a later turn of the event loop, in publishing order; a listener
// that starts later gets only the items published after it started. close() ends every listener
// after the items already published; a stream listened to after close() ends at once. A listener
// that throws is logged and the others still get the item. Items published with no listener are
// lost.
//
// Threads: the thread that owns the broadcast (its posts run on that thread's event loop and die
// with the broadcast).
#pragma once

#include <QtCore/QObject>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kestova/state/container.hpp"

namespace kestova::state {

template <class T>
class Broadcast {
public:
    Broadcast() : shared_(std::make_shared<Shared>()) {}
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;

    // A stream of the items published from the moment it is listened to.
    Stream<T> stream() { return Stream<T>(std::make_shared<Source>(shared_)); }

    void publish(const T& item) {
        if (shared_->closed || shared_->listeners.empty()) return;
        shared_->post([targets = shared_->listeners, item] {
            for (const auto& l : targets) {
                if (!l->onItem) continue;  // cancelled meanwhile
                try {
                    l->onItem(item);
                } catch (...) {
                    qCWarning(kvState, "a broadcast listener failed: %s", qPrintable(error_text(std::current_exception())));
                }
            }
        });
    }

    void close() {
        if (shared_->closed) return;
        shared_->closed = true;
        shared_->post([targets = std::exchange(shared_->listeners, {})] {
            for (const auto& l : targets) {
                if (!l->onDone) continue;
                try {
                    l->onDone();
                } catch (...) {
                    qCWarning(kvState, "a broadcast listener failed: %s", qPrintable(error_text(std::current_exception())));
                }
            }
        });
    }

    bool closed() const { return shared_->closed; }

private:
    struct Listener {
        std::function<void(const T&)> onItem;
        std::function<void()> onDone;
    };
    struct Shared {
        QObject context;  // posts die with the broadcast
        std::vector<std::shared_ptr<Listener>> listeners;
        bool closed = false;
        template <class Step>
        void post(Step step) { QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection); }
    };
    // One listener: registers itself when listened to, unregisters on cancel.
    class Source final : public StreamSource<T> {
    public:
        explicit Source(std::weak_ptr<Shared> shared) : shared_(std::move(shared)) {}
        void listen(std::function<void(const T&)> onItem, std::function<void(std::exception_ptr)>,
                    std::function<void()> onDone) override {
            auto shared = shared_.lock();
            listener_ = std::make_shared<Listener>(Listener{std::move(onItem), std::move(onDone)});
            if (!shared || shared->closed) {
                auto l = listener_;
                if (shared) shared->post([l] { if (l->onDone) l->onDone(); });
                return;
            }
            shared->listeners.push_back(listener_);
        }
        void cancel() noexcept override {
            if (!listener_) return;
            listener_->onItem = nullptr;
            listener_->onDone = nullptr;
            if (auto shared = shared_.lock()) std::erase(shared->listeners, listener_);
            listener_.reset();
        }

    private:
        std::weak_ptr<Shared> shared_;
        std::shared_ptr<Listener> listener_;
    };

    std::shared_ptr<Shared> shared_;
};

}  // namespace kestova::state
