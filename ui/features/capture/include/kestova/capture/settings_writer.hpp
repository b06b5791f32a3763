// Chained, coalescing writes of one settings-store key.
//
// write() hands a value to the key's writer and completes once that value, or a newer one that
// overtook it, is in the store. Writes run one at a time in the order they were asked for; a value
// overtaken while an earlier write still runs is never written, so the store never ends with an
// older value after a newer one. A failed store write reaches every caller whose value it carried
// (the newest value of the batch); later writes go on.
//
// Threads: the UI thread. The writer lives as long as a shared_ptr to it: a running chain keeps it.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/playback/stores.hpp"

namespace kestova::capture {

class SettingsKeyWriter : public QObject {
    Q_OBJECT
public:
    using StoreOf = std::function<std::shared_ptr<playback::SettingsStore>()>;
    SettingsKeyWriter(QString key, StoreOf store) : key_(std::move(key)), store_(std::move(store)) {}

    const QString& key() const noexcept { return key_; }

    static QCoro::Task<void> write(std::shared_ptr<SettingsKeyWriter> writer, QJsonValue value);

signals:
    void settled();

private:
    struct Batch {
        uint64_t last = 0;  // the newest request it carried
        std::exception_ptr error;
    };
    std::exception_ptr outcome(uint64_t request) const;

    QString key_;
    StoreOf store_;
    std::optional<QJsonValue> pending_;
    uint64_t requested_ = 0;
    uint64_t done_ = 0;
    bool running_ = false;
    std::deque<Batch> batches_;  // the recent ones, oldest first
};

}  // namespace kestova::capture
