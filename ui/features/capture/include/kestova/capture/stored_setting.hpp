// One value kept under a settings-store key and owned by its controller: read once (on the turn
// after the controller is made), then changed only through change(), which publishes the new value
// at once and stores it through the key's chained writer (settings_writer.hpp).
//
// While the first read runs the state is not loaded and holds the default value; a change made
// meanwhile applies to that default and wins over the value the read then brings. A failed read
// leaves the state failed (with the error text) and the default value; changes still work.
//
// Traits: `static QString key()`, `static V fromJson(const QJsonValue&)` (never fails) and
// `static QJsonValue toJson(const V&)`.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "kestova/capture/settings_writer.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

// Opens once; awaiting an open gate goes on at once.
class LoadGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const noexcept { return open_; }
    void open() {
        open_ = true;
        emit opened();
    }
    static QCoro::Task<void> wait(std::shared_ptr<LoadGate> gate) {
        if (!gate->open_) co_await qCoro(gate.get(), &LoadGate::opened);
    }
signals:
    void opened();

private:
    bool open_ = false;
};

template <class V>
struct StoredValue {
    bool loaded = false;
    std::optional<QString> error;  // the failed read's text
    V value{};
    bool operator==(const StoredValue&) const = default;
};

template <class Traits>
class StoredSettingController : public state::Notifier<StoredValue<typename Traits::Value>> {
public:
    using V = typename Traits::Value;
    using State = StoredValue<V>;

    State build(state::Ref ref) override {
        auto store = ref.read(playback::settingsStoreProvider);
        writer_ = std::make_shared<SettingsKeyWriter>(Traits::key(), [store] { return store; });
        gate_ = std::make_shared<LoadGate>();
        std::weak_ptr<const void> alive = this->lifetime();
        QMetaObject::invokeMethod(gate_.get(), [this, alive, store, gate = gate_] {
            if (alive.expired()) return;
            load(this, alive, store, gate);
        }, Qt::QueuedConnection);
        return State{};
    }

    // The value now: the loaded one, else the default.
    const V& current() const { return this->state().value; }

    // Publishes fn(current) at once, then stores it; completes when stored (store failures reach
    // the caller, the value stays published).
    QCoro::Task<void> change(std::function<V(const V&)> fn) {
        changed_ = true;
        State s = this->state();
        s.value = fn(s.value);
        const QJsonValue json = Traits::toJson(s.value);
        this->setState(std::move(s));
        std::shared_ptr<SettingsKeyWriter> writer = writer_;
        co_await SettingsKeyWriter::write(writer, json);
    }

    // The same after the first read has ended (for changes that build on the stored value).
    QCoro::Task<void> changeLoaded(std::function<V(const V&)> fn) {
        std::weak_ptr<const void> alive = this->lifetime();
        co_await LoadGate::wait(gate_);
        if (alive.expired()) co_return;
        co_await change(std::move(fn));
    }

    // Completes once the first read has ended, whatever its outcome.
    QCoro::Task<void> loaded() { co_await LoadGate::wait(gate_); }

private:
    static QCoro::Task<void> load(StoredSettingController* self, std::weak_ptr<const void> alive,
                                  std::shared_ptr<playback::SettingsStore> store, std::shared_ptr<LoadGate> gate) {
        std::optional<V> value;
        std::optional<QString> error;
        try {
            if (!store) throw std::runtime_error("no settings store");
            const QJsonValue stored = co_await store->read(Traits::key());
            value = Traits::fromJson(stored);
        } catch (...) {
            error = state::error_text(std::current_exception());
        }
        if (alive.expired()) co_return;
        State s = self->state();
        s.loaded = true;
        s.error = error;
        if (value && !self->changed_) s.value = *value;
        self->setState(std::move(s));
        gate->open();
    }

    std::shared_ptr<SettingsKeyWriter> writer_;
    std::shared_ptr<LoadGate> gate_;
    bool changed_ = false;
};

}  // namespace kestova::capture
