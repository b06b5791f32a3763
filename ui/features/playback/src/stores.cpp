/*
 * Settings and playback values are read and written here by key, through coroutines that call the
 * core library with a database path. The settings store takes that path from the container on each
 * call, while the playback store works with a path it already holds. The base settings class
 * offers text methods that convert JSON and go through its value methods; the class backed by the
 * core replaces them and passes the text straight on.
 */
#include "kestova/playback/stores.hpp"

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/stores.hpp"

#include <stdexcept>

namespace kestova::playback {

namespace {
std::string db_of(state::Container* c) { return c->read(app::databasePathProvider); }
}  // namespace

QCoro::Task<QJsonValue> CorvaSettingsStore::read(QString key) {
    ui::CorvaSettingsStore store(ui::CorvaLib::instance(), db_of(container_));
    co_return co_await store.read(std::move(key));
}

QCoro::Task<void> CorvaSettingsStore::write(QString key, QJsonValue value) {
    ui::CorvaSettingsStore store(ui::CorvaLib::instance(), db_of(container_));
    co_await store.write(std::move(key), std::move(value));
}

QCoro::Task<std::optional<QString>> CorvaSettingsStore::readText(QString key) {
    // The strings are locals of the coroutine, so they live until the awaited call has finished.
    const std::string name = key.toStdString();
    const std::string db = db_of(container_);
    std::optional<std::string> text = co_await ui::CorvaLib::instance().api().settingsGet(db, name);
    if (!text) co_return std::nullopt;
    co_return QString::fromStdString(*text);
}

QCoro::Task<void> CorvaSettingsStore::writeText(QString key, QString json) {
    const std::string name = key.toStdString();
    const std::string text = json.toStdString();
    const std::string db = db_of(container_);
    co_await ui::CorvaLib::instance().api().settingsSet(db, name, text);
}

QCoro::Task<std::optional<QString>> SettingsStore::readText(QString key) {
    const QJsonValue value = co_await read(std::move(key));
    // Null and undefined both come back as no text, so the text "null" is not produced here.
    if (value.isNull() || value.isUndefined()) co_return std::nullopt;
    co_return ui::CorvaSettingsStore::encode(value);
}

QCoro::Task<void> SettingsStore::writeText(QString key, QString json) {
    const std::optional<QJsonValue> value = ui::CorvaSettingsStore::decode(json);
    // Text that does not decode is refused before write is reached, so the stored value stays as
    // it was. The key is still whole for the message because it is moved only afterwards.
    if (!value) throw std::invalid_argument("settings value of \"" + key.toStdString() + "\" is not JSON");
    co_await write(std::move(key), *value);
}

QCoro::Task<std::optional<QString>> CorvaPlaybackStore::read(QString key) {
    ui::CorvaPlaybackStore store(ui::CorvaLib::instance(), db_);
    co_return co_await store.read(std::move(key));
}

QCoro::Task<void> CorvaPlaybackStore::write(PlaybackBatch batch) {
    // Encoded here rather than through a map, so that the batch keeps its order.
    api::PlaybackEntries entries;
    // An entry without a value is passed on with an empty optional rather than left out: a batch
    // of a with "1" and b with nothing gives two entries.
    for (auto& [key, value] : batch) {
        std::optional<std::string> text;
        if (value) text = value->toStdString();
        entries.emplace_back(key.toStdString(), std::move(text));
    }
    const std::string db = db_;
    co_await ui::CorvaLib::instance().api().playbackSet(db, entries);
}

const state::Provider<std::shared_ptr<SettingsStore>> settingsStoreProvider =
    state::Provider<std::shared_ptr<SettingsStore>>([](state::Ref ref) -> std::shared_ptr<SettingsStore> {
        return std::make_shared<CorvaSettingsStore>(ref.container());
    }).named("settingsStore");

const state::Provider<std::shared_ptr<PlaybackStore>> playbackStoreProvider =
    state::Provider<std::shared_ptr<PlaybackStore>>([](state::Ref ref) -> std::shared_ptr<PlaybackStore> {
        return std::make_shared<CorvaPlaybackStore>(ref.read(app::databasePathProvider));
    }).named("playbackStore");

}  // namespace kestova::playback
