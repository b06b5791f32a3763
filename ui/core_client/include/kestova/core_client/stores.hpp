// Adapters over the typed operations that the app's data code uses: the JSON settings store,
// the playback-state store, and the track query builder of the library screens. Each takes the
// database path once. UI thread only; errors of the core arrive as CoreError from the awaited
// task, a call before CorvaLib::init as StateError.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kestova/core_client/corva_lib.hpp"

namespace kestova::ui {

// Settings as JSON values. read() answers Null for a key never written; write() stores the value's
// compact JSON text. A stored text that is not JSON fails read() with std::runtime_error.
class CorvaSettingsStore {
public:
    CorvaSettingsStore(CorvaLib& lib, std::string dbPath) : lib_(lib), dbPath_(std::move(dbPath)) {}
    QCoro::Task<QJsonValue> read(QString key);
    QCoro::Task<void> write(QString key, QJsonValue value);

    // The JSON text of any value, scalars included, and back (nullopt when not JSON).
    static QString encode(const QJsonValue& value);
    static std::optional<QJsonValue> decode(const QString& text);

private:
    CorvaLib& lib_;
    std::string dbPath_;
};

// The playback-state store: texts under keys. write() sends the whole map as one all-or-nothing
// batch; a null (or invalid) value deletes its key, any other value is stored as its text.
class CorvaPlaybackStore {
public:
    CorvaPlaybackStore(CorvaLib& lib, std::string dbPath) : lib_(lib), dbPath_(std::move(dbPath)) {}
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QVariantMap changes);

    // The batch as it goes on the wire (keys in the map's order). Throws std::invalid_argument for
    // a value that is neither null nor convertible to text.
    static api::PlaybackEntries entries(const QVariantMap& changes);

private:
    CorvaLib& lib_;
    std::string dbPath_;
};

// A page of tracks as the library screens ask for it. The first four are the positional
// arguments of the screens; `recent` sorts by "added" whatever `sort` says.
struct TracksQuery {
    bool favoritesOnly = false;
    uint32_t limit = 200;
    uint32_t offset = 0;
    std::string search;
    std::optional<int64_t> addedSinceMs;  // milliseconds since 1970
    std::optional<std::string> album;
    std::optional<std::string> artist;
    bool hiRes = false;
    bool neverPlayed = false;
    bool recent = false;
    bool reverse = false;
    std::string sort = "title";
};

class CorvaLibraryApi {
public:
    CorvaLibraryApi(CorvaLib& lib, std::string dbPath) : lib_(lib), dbPath_(std::move(dbPath)) {}
    // libraryTracks with the query's fields in wire order.
    QCoro::Task<api::LibraryPage> tracks(const TracksQuery& query) const;

private:
    CorvaLib& lib_;
    std::string dbPath_;
};

}  // namespace kestova::ui
