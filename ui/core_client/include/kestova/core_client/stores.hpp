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
#include <functional>
#include <vector>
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

// The UI's library operations. Every operation reads the database path at its call (so none
// starts before the data folder is known) and fails with the core's error (CoreError) unchanged;
// nothing here catches. Tests replace the whole interface where they need scripted answers.
class LibraryApi {
public:
    virtual ~LibraryApi() = default;
    virtual QCoro::Task<api::LibraryPage> tracks(TracksQuery query) = 0;
    // None for an unknown id, or a path no row has; never an error for those.
    virtual QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id) = 0;
    virtual QCoro::Task<std::optional<api::LibraryItem>> itemByPath(std::string path) = 0;
    virtual QCoro::Task<std::vector<api::LibraryGroup>> groups(std::string kind) = 0;  // "album", "artist"
    // The groups changed or gone since the answer whose token is `token` (0 for none), to merge into
    // that answer (api/group_changes.hpp). Unless replaced, every group, as a full answer.
    virtual QCoro::Task<api::LibraryGroupChanges> groupChanges(std::string kind, uint64_t token);
    virtual QCoro::Task<api::LibrarySummary> summary() = 0;                           // no recent rows
    virtual QCoro::Task<void> notePlayed(int64_t id) = 0;
    virtual QCoro::Task<void> setFavorite(int64_t id, bool favorite) = 0;
    // Reads the file's size first: a file that cannot be read fails with its file-system error
    // (std::filesystem::filesystem_error) and nothing reaches the core. Answers the library id.
    virtual QCoro::Task<int64_t> addFile(std::string path, bool video) = 0;
};

class CorvaLibraryApi final : public LibraryApi {
public:
    // `dbPath` is asked at every call.
    CorvaLibraryApi(CorvaLib& lib, std::function<std::string()> dbPath) : lib_(lib), dbPath_(std::move(dbPath)) {}
    CorvaLibraryApi(CorvaLib& lib, std::string dbPath)
        : lib_(lib), dbPath_([path = std::move(dbPath)] { return path; }) {}

    // libraryTracks with the query's fields in wire order.
    QCoro::Task<api::LibraryPage> tracks(TracksQuery query) override;
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id) override;
    QCoro::Task<std::optional<api::LibraryItem>> itemByPath(std::string path) override;
    QCoro::Task<std::vector<api::LibraryGroup>> groups(std::string kind) override;
    QCoro::Task<api::LibraryGroupChanges> groupChanges(std::string kind, uint64_t token) override;
    QCoro::Task<api::LibrarySummary> summary() override;
    QCoro::Task<void> notePlayed(int64_t id) override;
    QCoro::Task<void> setFavorite(int64_t id, bool favorite) override;
    QCoro::Task<int64_t> addFile(std::string path, bool video) override;

private:
    CorvaLib& lib_;
    std::function<std::string()> dbPath_;
};

}  // namespace kestova::ui
