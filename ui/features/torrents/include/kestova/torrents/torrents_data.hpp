// The torrents screen's access to the core's BitTorrent session for what needs more than a plain
// core call: listing, starting the session and storing the speed limits, each after the start of
// the core services (the indexer, then the downloads service) has been attempted, since every
// torrent call of the core needs the started indexer. And the file picker for .torrent files.
//
// TorrentsApi keeps no state: every value comes fresh from the core. The other torrent calls
// (torrentsDisable, torrentsPreview, torrentsStart, torrentsAction, torrentsSharing) need no
// waiting and go straight to the core client.
//
// Failures: without a loaded core, list answers a stopped session with no torrents and enable
// fails with ui::StateError("unsupported_platform"); the core's own refusals arrive as
// ui::CoreError with its text unchanged. The wait for the services' start never fails.
//
// UI thread only. Several list calls may be out at once; each completes on its own.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::torrents {

namespace api = kestova::api;

class TorrentsApi {
public:
    virtual ~TorrentsApi() = default;
    virtual QCoro::Task<api::TorrentSnapshot> list() = 0;
    virtual QCoro::Task<void> enable() = 0;
    // Bytes per second; 0 for no limit.
    virtual QCoro::Task<void> limits(int64_t download, int64_t upload) = 0;
};

// One CorvaTorrentsApi over the container it was read from.
extern const state::Provider<std::shared_ptr<TorrentsApi>> torrentsApiProvider;

// The open-file dialog for one .torrent file: the type group's label; answers a path or none.
using TorrentFilePicker = std::function<QCoro::Task<std::optional<QString>>(QString label)>;
extern const state::Provider<TorrentFilePicker> torrentFilePickerProvider;

}  // namespace kestova::torrents
