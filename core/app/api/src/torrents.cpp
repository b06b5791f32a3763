// The torrent calls, on the application's torrent engine.
#include "kestova/app/api/bodies.hpp"
#include "kestova/torrent_engine/torrent_engine.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {
namespace {

namespace te = kestova::torrent_engine;

// For the engine calls that answer only a Status: gives them the Result<Unit> the API declares.
// The preview and the list carry a value and are returned without it.
Result<Unit> unit(Status s) { return answer(std::move(s)); }

}  // namespace

Result<Unit> body(fn::torrentsEnable, Text data_folder) { return unit(te::torrents_enable(data_folder)); }

Result<Unit> body(fn::torrentsDisable) { return unit(te::stop_torrent_session()); }

Result<TorrentPreview> body(fn::torrentsPreview, OptText magnet, OptText file) { return te::torrents_preview(magnet, file); }

Result<Unit> body(fn::torrentsStart, Text hash, std::vector<uint32_t> selected, bool sequential) {
    return unit(te::torrents_start(hash, selected, sequential));
}

Result<TorrentSnapshot> body(fn::torrentsList) { return te::torrents_list(); }

Result<Unit> body(fn::torrentsAction, Text hash, Text action) { return unit(te::torrents_action(hash, action)); }

// Both limits have the same type, so the compiler would not notice them swapped: download comes
// first, here and in the engine call.
Result<Unit> body(fn::torrentsLimits, uint64_t download, uint64_t upload) {
    return unit(te::torrents_limits(download, upload));
}

// Ratio first, then hours; swapped numbers would still convert implicitly.
Result<Unit> body(fn::torrentsSharing, double ratio, uint32_t hours) { return unit(te::torrents_sharing(ratio, hours)); }

}  // namespace kestova::app::api
