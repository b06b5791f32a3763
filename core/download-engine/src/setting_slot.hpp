// A value of the core's settings that any thread may read or replace, the newest write winning.
#pragma once

#include <mutex>
#include <utility>

namespace kestova::download {

template <class T>
class SettingSlot {
public:
    explicit SettingSlot(T value) : value_(std::move(value)) {}
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

}  // namespace kestova::download
