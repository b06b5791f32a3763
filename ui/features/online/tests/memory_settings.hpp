// A settings store in memory for the online tests.
#pragma once

#include <QtCore/QJsonValue>

#include <map>

#include "kestova/playback/stores.hpp"

namespace kestova::online::testing {

class MemorySettings final : public playback::SettingsStore {
public:
    std::map<QString, QJsonValue> values;
    QCoro::Task<QJsonValue> read(QString key) override { co_return values.count(key) ? values[key] : QJsonValue(); }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        values[key] = value;
        co_return;
    }
};

}  // namespace kestova::online::testing
