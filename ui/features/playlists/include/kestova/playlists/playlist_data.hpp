// The UI's only door to the stored playlists: PlaylistApi over the core's ten playlist calls, the
// providers the playlists screens watch, and editPlaylists, the one way to change a playlist.
//
// - PlaylistApi: each call reads the database path afresh (library dbPathProvider) and fails with
//   the core's error (CoreError) unchanged; nothing here catches, translates or caches.
// - playlistApiProvider: one CorvaPlaylistApi per container.
// - playlistsProvider: every playlist, newest change first. It is the frame's provider of the same
//   name, so the sidebar's count, the library refresh and every edit here reach one cache.
// - playlistProvider(id): one playlist with its entries; none for an unknown id. Kept while watched.
// - editPlaylists(container, action, id): runs the action; only when it succeeded, invalidates the
//   list and, with an id, that playlist; answers what the action answered. A failing action
//   invalidates nothing and its error reaches the caller.
//
// UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playlists {

class PlaylistApi {
public:
    virtual ~PlaylistApi() = default;
    virtual QCoro::Task<std::vector<api::PlaylistInfo>> list() = 0;
    virtual QCoro::Task<std::optional<api::PlaylistDetail>> get(int64_t id) = 0;
    // Appends the media ids at the end, in their order.
    virtual QCoro::Task<void> add(int64_t id, std::vector<int64_t> mediaIds) = 0;
    // The core trims the name and refuses an empty one.
    virtual QCoro::Task<api::PlaylistInfo> create(std::string name, std::vector<int64_t> mediaIds) = 0;
    virtual QCoro::Task<void> remove(int64_t id, uint32_t position) = 0;
    virtual QCoro::Task<void> move(int64_t id, uint32_t from, uint32_t to) = 0;
    virtual QCoro::Task<void> exportM3u(int64_t id, std::string path) = 0;
    virtual QCoro::Task<api::ImportReport> importM3u(std::string path) = 0;
    virtual QCoro::Task<void> deletePlaylist(int64_t id) = 0;
    virtual QCoro::Task<void> rename(int64_t id, std::string name) = 0;
};

class CorvaPlaylistApi final : public PlaylistApi {
public:
    // `dbPath` is asked at every call.
    CorvaPlaylistApi(ui::CorvaLib& lib, std::function<std::string()> dbPath) : lib_(lib), dbPath_(std::move(dbPath)) {}
    QCoro::Task<std::vector<api::PlaylistInfo>> list() override;
    QCoro::Task<std::optional<api::PlaylistDetail>> get(int64_t id) override;
    QCoro::Task<void> add(int64_t id, std::vector<int64_t> mediaIds) override;
    QCoro::Task<api::PlaylistInfo> create(std::string name, std::vector<int64_t> mediaIds) override;
    QCoro::Task<void> remove(int64_t id, uint32_t position) override;
    QCoro::Task<void> move(int64_t id, uint32_t from, uint32_t to) override;
    QCoro::Task<void> exportM3u(int64_t id, std::string path) override;
    QCoro::Task<api::ImportReport> importM3u(std::string path) override;
    QCoro::Task<void> deletePlaylist(int64_t id) override;
    QCoro::Task<void> rename(int64_t id, std::string name) override;

private:
    ui::CorvaLib& lib_;
    std::function<std::string()> dbPath_;
};

extern const state::Provider<std::shared_ptr<PlaylistApi>> playlistApiProvider;
using shell::playlistsProvider;
extern const state::FutureFamily<std::optional<api::PlaylistDetail>, int64_t> playlistProvider;

template <class Action>
auto editPlaylists(state::Container& container, Action action, std::optional<int64_t> id = std::nullopt)
    -> std::invoke_result_t<Action, std::shared_ptr<PlaylistApi>> {
    QPointer<state::Container> guard(&container);
    std::shared_ptr<PlaylistApi> api = container.read(playlistApiProvider);
    using Task = std::invoke_result_t<Action, std::shared_ptr<PlaylistApi>>;
    if constexpr (std::is_same_v<Task, QCoro::Task<void>>) {
        co_await action(api);
        if (guard) {
            guard->invalidate(playlistsProvider);
            if (id) guard->invalidate(playlistProvider(*id));
        }
    } else {
        auto result = co_await action(api);
        if (guard) {
            guard->invalidate(playlistsProvider);
            if (id) guard->invalidate(playlistProvider(*id));
        }
        co_return result;
    }
}

}  // namespace kestova::playlists
