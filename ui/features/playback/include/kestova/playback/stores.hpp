// The two stores of persistent UI state in the core's database.
//
// SettingsStore keeps JSON values under short keys (the core's settings table); PlaybackStore
// keeps texts under fixed keys, those of the UI beginning with "kv:" (the core's playback-state
// table, whose keys the core checks). Each operation takes the opened database's path and makes
// one core call; neither store caches, retries, catches or logs: a core failure fails the task
// with the core's text (CoreError), a call before the core client is initialised with StateError.
//
// SettingsStore::write(key, null) stores the JSON null, which reads back as null like a key never
// written. PlaybackStore::write sends the batch as one unit: checked whole, applied in one
// transaction in the batch's order, a none value deleting its key; an empty batch changes nothing.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/state/container.hpp"

namespace kestova::playback {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QCoro::Task<QJsonValue> read(QString key) = 0;  // Null when absent
    virtual QCoro::Task<void> write(QString key, QJsonValue value) = 0;
    // The stored JSON text, none when the key holds nothing: for readers that must tell integers
    // from other numbers, which QJsonValue does not. The core keeps a value's canonical text
    // (members in key order). Unless replaced, the text of read()'s value (none for Null).
    virtual QCoro::Task<std::optional<QString>> readText(QString key);
    // Stores JSON text. Unless replaced, write() of its value; text that is not JSON fails with
    // std::invalid_argument before anything is stored.
    virtual QCoro::Task<void> writeText(QString key, QString json);
};

// An ordered batch: keys with their new text, none deleting the key.
using PlaybackBatch = std::vector<std::pair<QString, std::optional<QString>>>;

class PlaybackStore {
public:
    virtual ~PlaybackStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(PlaybackBatch batch) = 0;
};

// The core's stores for the database of the container's databasePathProvider.
class CorvaSettingsStore final : public SettingsStore {
public:
    explicit CorvaSettingsStore(state::Container& container) : container_(&container) {}
    QCoro::Task<QJsonValue> read(QString key) override;
    QCoro::Task<void> write(QString key, QJsonValue value) override;
    QCoro::Task<std::optional<QString>> readText(QString key) override;
    QCoro::Task<void> writeText(QString key, QString json) override;

private:
    state::Container* container_;
};

// Keeps the database path it was made with (the container's fixed value), not the container: a
// reader may hold the store past its container, as a home still computing when its container goes.
class CorvaPlaybackStore final : public PlaybackStore {
public:
    explicit CorvaPlaybackStore(std::string databasePath) : db_(std::move(databasePath)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(PlaybackBatch batch) override;

private:
    std::string db_;
};

extern const state::Provider<std::shared_ptr<SettingsStore>> settingsStoreProvider;
extern const state::Provider<std::shared_ptr<PlaybackStore>> playbackStoreProvider;

}  // namespace kestova::playback
