// The core with a running indexer and downloads service on a temporary data folder, driven
// through the C entries, and a reader of the getEvents stream that waits on events, not on time.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "kestova/storage/database.hpp"
#include "support/bridge_client.hpp"

namespace kestova::testing {

class DownloadsCore {
public:
    explicit DownloadsCore(std::string data_folder) : data_(std::move(data_folder)) {}

    std::string database() const { return data_ + "/kestova.db"; }
    std::string downloads() const { return data_ + "/Downloads/Kestova"; }
    std::string data() const { return data_; }

    // The reply frame of one call on a port of its own.
    template <class F, class... A>
    std::optional<Bytes> call(const A&... args) {
        const int64_t port = next_port_++;
        call_async(F::id, port, args...);
        return Mailbox::instance().wait(port, 0, std::chrono::seconds(60));
    }
    template <class F, class... A>
    typename F::Reply value(const A&... args) {
        return value_of<typename F::Reply>(call<F>(args...));
    }
    template <class F, class... A>
    std::string error(const A&... args) {
        return error_of(call<F>(args...));
    }

    // Registers the event stream, starts the indexer and the service (on `downloads()` unless
    // another default folder is given).
    void start(std::optional<std::string> default_folder = std::nullopt) {
        events_port_ = next_port_++;
        call_async(api::fn::getEvents::id, next_port_++, api::StreamSink{events_port_});
        ASSERT_EQ(call<api::fn::indexerStart>(database(), data_, api::OptText{}), Bytes{0});
        ASSERT_EQ(call<api::fn::getStart>(default_folder.value_or(downloads())), Bytes{0});
    }

    // The next stream event that `match` accepts, skipping the others; absent after `limit`
    // without one.
    std::optional<api::GetEvent> next_event(const std::function<bool(const api::GetEvent&)>& match,
                                            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        for (;;) {
            auto frame = Mailbox::instance().wait(events_port_, seen_, limit);
            if (!frame) return std::nullopt;
            ++seen_;
            if (frame->empty() || (*frame)[0] != 0) continue;  // the end of the stream
            api::Reader r(frame->data() + 1, frame->size() - 1);
            auto event = api::read<api::GetEvent>(r);
            note(event);
            if (match(event)) return event;
        }
    }
    std::optional<api::GetEvent> task_state(const std::string& id, const std::string& state) {
        return next_event([&](const api::GetEvent& e) { return e.task && e.task->id == id && e.task->state == state; });
    }

    // True once every one of `ids` has reported bytes. The tasks run side by side, so their
    // first bytes arrive in any order; a task whose answer then stalls reports them only once.
    bool all_under_way(std::set<std::string> ids) {
        return ids.empty() || next_event([&](const api::GetEvent& e) {
                                  if (e.kind == api::GetEventKind::progress && e.downloaded > 0) ids.erase(e.taskId);
                                  return ids.empty();
                              }).has_value();
    }

    // The last events read from the stream, one a line, for failure messages.
    std::string events_read() const {
        std::string out;
        for (const auto& line : log_) out += line + "\n";
        return out;
    }

    // A connection of the test's own to the core's database, for what no call shows.
    storage::Connection open() const {
        auto c = storage::open_database(database());
        if (!c) throw std::runtime_error("cannot open the database");
        return std::move(*c);
    }

private:
    void note(const api::GetEvent& e) {
        std::string line(api::enum_names<api::GetEventKind>()[static_cast<std::size_t>(e.kind)]);
        if (e.task) {
            line += " " + e.task->id + " " + e.task->state;
        } else {
            line += " " + e.taskId;
            if (e.kind == api::GetEventKind::progress) line += " " + std::to_string(e.downloaded) + " bytes";
            if (e.kind == api::GetEventKind::retrying) line += " in " + std::to_string(e.retryInSecs) + " s";
        }
        log_.push_back(std::move(line));
        if (log_.size() > 60) log_.pop_front();
    }

    std::string data_;
    // Ports are never reused within a process, whatever the number of cores made in it.
    static inline std::atomic<int64_t> next_port_{100};
    int64_t events_port_ = 0;
    std::size_t seen_ = 0;
    std::deque<std::string> log_;
};

}  // namespace kestova::testing
