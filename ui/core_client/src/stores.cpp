/*
 * Puts typed stores over the core's asynchronous calls: a method turns its Qt or plain arguments
 * into what the call takes, awaits the answer and converts it back where needed. Settings travel
 * as JSON text, playback values as text or as absent, library records as the api types. The
 * library methods call dbPath_() anew for each request, while the other two stores pass dbPath_ as
 * it is.
 */
#include "kestova/core_client/stores.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <filesystem>

namespace kestova::ui {

// Qt 6.4 parses only objects and arrays at the top level, so a scalar travels inside a
// one-element array and the brackets are cut off again.
QString CorvaSettingsStore::encode(const QJsonValue& value) {
    // Compact output has exactly one bracket at each end, which the cut relies on: true becomes
    // [true], 6 bytes, and mid(1, 4) gives back true.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

std::optional<QJsonValue> CorvaSettingsStore::decode(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    // The size test rejects text that is valid only inside the brackets: "1,2" parses as two
    // elements and an empty text as none, and both give nullopt.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

QCoro::Task<QJsonValue> CorvaSettingsStore::read(QString key) {
    // Before init api() throws; inside the coroutine that error reaches the caller through the
    // task.
    auto& api = lib_.api();
    // Arguments are named locals: g++ 12 mishandles temporaries that live across a co_await.
    std::string name = key.toStdString();
    std::optional<std::string> text = co_await api.settingsGet(dbPath_, name);
    // A missing key reads as JSON null, so callers can't tell it from a stored null.
    if (!text) co_return QJsonValue(QJsonValue::Null);
    auto value = decode(QString::fromStdString(*text));
    if (!value) throw std::runtime_error("settings value of \"" + key.toStdString() + "\" is not JSON");
    co_return *value;
}

QCoro::Task<void> CorvaSettingsStore::write(QString key, QJsonValue value) {
    auto& api = lib_.api();
    std::string name = key.toStdString();
    std::string json = encode(value).toStdString();
    co_await api.settingsSet(dbPath_, name, json);
}

api::PlaybackEntries CorvaPlaybackStore::entries(const QVariantMap& changes) {
    api::PlaybackEntries out;
    out.reserve(static_cast<std::size_t>(changes.size()));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QVariant& v = it.value();
        // A variant without a value stays in the batch as a key without text; it is not skipped.
        if (!v.isValid() || v.isNull()) {
            out.emplace_back(it.key().toStdString(), std::nullopt);
        } else if (v.canConvert<QString>()) {
            out.emplace_back(it.key().toStdString(), v.toString().toStdString());
        } else {
            throw std::invalid_argument("playback value of \"" + it.key().toStdString() + "\" is not a text");
        }
    }
    return out;
}

QCoro::Task<std::optional<QString>> CorvaPlaybackStore::read(QString key) {
    auto& api = lib_.api();
    std::string name = key.toStdString();
    std::optional<std::string> text = co_await api.playbackGet(dbPath_, name);
    if (!text) co_return std::nullopt;
    co_return QString::fromStdString(*text);
}

QCoro::Task<void> CorvaPlaybackStore::write(QVariantMap changes) {
    auto& api = lib_.api();
    // The batch is complete before the call, so one value that is not a text throws and nothing is
    // sent.
    api::PlaybackEntries batch = entries(changes);
    co_await api.playbackSet(dbPath_, batch);
}

QCoro::Task<api::LibraryPage> CorvaLibraryApi::tracks(TracksQuery q) {
    const std::string db = dbPath_();
    // recent overrides the sort the caller chose, while reverse is passed on unchanged.
    const std::string sort = q.recent ? std::string("added") : q.sort;
    co_return co_await lib_.api().libraryTracks(db, q.search, q.favoritesOnly, q.album, q.artist, sort, q.reverse,
                                                q.addedSinceMs, q.neverPlayed, q.hiRes, q.offset, q.limit);
}

QCoro::Task<std::optional<api::LibraryItem>> CorvaLibraryApi::item(int64_t id) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().libraryItem(db, id);
}

QCoro::Task<std::optional<api::LibraryItem>> CorvaLibraryApi::itemByPath(std::string path) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().libraryItemByPath(db, path);
}

QCoro::Task<std::vector<api::LibraryGroup>> CorvaLibraryApi::groups(std::string kind) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().libraryGroups(db, kind);
}

// Fallback for implementations without change tracking: it ignores the token, reads all groups and
// marks the answer full, so the caller must replace its list and not merge.
QCoro::Task<api::LibraryGroupChanges> LibraryApi::groupChanges(std::string kind, uint64_t) {
    api::LibraryGroupChanges all;
    all.full = true;
    all.groups = co_await groups(std::move(kind));
    co_return all;
}

QCoro::Task<api::LibraryGroupChanges> CorvaLibraryApi::groupChanges(std::string kind, uint64_t token) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().libraryGroupChanges(db, kind, token);
}

QCoro::Task<api::LibrarySummary> CorvaLibraryApi::summary() {
    const std::string db = dbPath_();
    co_return co_await lib_.api().librarySummary(db);
}

QCoro::Task<void> CorvaLibraryApi::notePlayed(int64_t id) {
    const std::string db = dbPath_();
    co_await lib_.api().libraryNotePlayed(db, id);
}

QCoro::Task<void> CorvaLibraryApi::setFavorite(int64_t id, bool favorite) {
    const std::string db = dbPath_();
    co_await lib_.api().librarySetFavorite(db, id, favorite);
}

QCoro::Task<int64_t> CorvaLibraryApi::addFile(std::string path, bool video) {
    const std::filesystem::path file(path);
    const uint64_t size = static_cast<uint64_t>(std::filesystem::file_size(file));  // throws when unreadable
    const std::string db = dbPath_();
    // stem() drops only the last extension: "/m/a.b.mp3" gets the title "a.b".
    const std::string title = file.stem().string();
    co_return co_await lib_.api().libraryAddFile(db, path, title, video, size);
}

}  // namespace kestova::ui
