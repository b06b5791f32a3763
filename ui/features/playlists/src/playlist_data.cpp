/*
 * Passes playlist calls on to the core library and defines the providers for the api object and
 * for single playlists. The methods are coroutines of one shape: dbPath_ gives the path, the path
 * stays in a local that lives in the coroutine frame for the whole core call, and the result is
 * handed back. The path is asked inside the coroutine body, so a throw from dbPath_ reaches the
 * caller at its co_await and not at the call itself.
 */
#include "kestova/playlists/playlist_data.hpp"

#include "kestova/library/library_data.hpp"

namespace kestova::playlists {

QCoro::Task<std::vector<api::PlaylistInfo>> CorvaPlaylistApi::list() {
    const std::string db = dbPath_();
    co_return co_await lib_.api().playlistsList(db);
}

QCoro::Task<std::optional<api::PlaylistDetail>> CorvaPlaylistApi::get(int64_t id) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().playlistGet(db, id);
}

QCoro::Task<void> CorvaPlaylistApi::add(int64_t id, std::vector<int64_t> mediaIds) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistAdd(db, id, mediaIds);
}

QCoro::Task<api::PlaylistInfo> CorvaPlaylistApi::create(std::string name, std::vector<int64_t> mediaIds) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().playlistCreate(db, name, mediaIds);
}

QCoro::Task<void> CorvaPlaylistApi::remove(int64_t id, uint32_t position) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistRemove(db, id, position);
}

QCoro::Task<void> CorvaPlaylistApi::move(int64_t id, uint32_t from, uint32_t to) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistMove(db, id, from, to);
}

QCoro::Task<void> CorvaPlaylistApi::exportM3u(int64_t id, std::string path) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistExportM3U(db, id, path);
}

QCoro::Task<api::ImportReport> CorvaPlaylistApi::importM3u(std::string path) {
    const std::string db = dbPath_();
    co_return co_await lib_.api().playlistImportM3U(db, path);
}

QCoro::Task<void> CorvaPlaylistApi::deletePlaylist(int64_t id) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistDelete(db, id);
}

QCoro::Task<void> CorvaPlaylistApi::rename(int64_t id, std::string name) {
    const std::string db = dbPath_();
    co_await lib_.api().playlistRename(db, id, name);
}

const state::Provider<std::shared_ptr<PlaylistApi>> playlistApiProvider =
    state::Provider<std::shared_ptr<PlaylistApi>>([](state::Ref ref) -> std::shared_ptr<PlaylistApi> {
        // The api object is shared and can outlive its container, so the closure holds a QPointer
        // and tests it at each call. A caller then gets a std::runtime_error, not a CoreError.
        QPointer<state::Container> c(&ref.container());
        return std::make_shared<CorvaPlaylistApi>(ui::CorvaLib::instance(), [c]() -> std::string {
            if (!c) throw std::runtime_error("the state container is gone");
            return c->read(library::dbPathProvider).toStdString();
        });
    }).named("playlistApi");

const state::FutureFamily<std::optional<api::PlaylistDetail>, int64_t> playlistProvider =
    state::FutureFamily<std::optional<api::PlaylistDetail>, int64_t>(
        [](state::Ref ref, int64_t id) -> QCoro::Task<std::optional<api::PlaylistDetail>> {
            // Watching ties the loaded playlist to the api provider, and the shared_ptr in the
            // coroutine frame keeps the api alive until get() has finished.
            std::shared_ptr<PlaylistApi> api = ref.watch(playlistApiProvider);
            co_return co_await api->get(id);
        })
        .named("playlist");

}  // namespace kestova::playlists
