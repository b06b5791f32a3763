// A settings store in memory whose writes finish on a later turn of the event loop, so that
// writes in a row overlap as they do against the core.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QTimer>
#include <qcoro/qcorotimer.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "kestova/playback/stores.hpp"

namespace kestova::capture::testing {

class MemoryStore final : public playback::SettingsStore {
public:
    std::map<QString, QJsonValue> values;
    std::vector<std::pair<QString, QJsonValue>> writes;
    int failWrites = 0;  // the next n writes fail
    bool failReads = false;
    int delayMs = 1;

    QCoro::Task<QJsonValue> read(QString key) override {
        QTimer t;
        t.start(delayMs);
        co_await t;
        if (failReads) throw std::runtime_error("database locked");
        co_return values.count(key) ? values[key] : QJsonValue();
    }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        QTimer t;
        t.start(delayMs);
        co_await t;
        if (failWrites > 0) {
            --failWrites;
            throw std::runtime_error("disk full");
        }
        writes.emplace_back(key, value);
        values[key] = value;
    }
};

}  // namespace kestova::capture::testing
