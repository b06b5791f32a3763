// The indexer calls: starting it, the UI's prober, folder scans and listed sync, and the status
// counters the UI polls.
#include <limits>

#include "kestova/app/api/bodies.hpp"
#include "kestova/bridge/ui_function.hpp"
#include "kestova/converter/left_parts.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/library/status.hpp"
#include "kestova/platform/made_files.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {
namespace {

ScanTotals to_totals(const library::ScanCounts& c) { return ScanTotals{c.added, c.missing, c.restored}; }

library::ProbeResult to_probe_result(const ProbeFacts& f) {
    library::ProbeResult r;
    r.duration = f.duration;
    r.width = f.width;
    r.height = f.height;
    r.video_codec = f.videoCodec;
    r.audio_codec = f.audioCodec;
    r.container = f.container;
    r.has_video = f.hasVideo;
    r.sample_rate = f.sampleRate;
    r.bit_depth = f.bitDepth;
    r.bit_rate = f.bitRate;
    return r;
}

// Runs a scan on the running indexer's library; no indexer, or a failed scan, is the error.
template <class F>
Result<ScanTotals> on_indexer_library(F&& scan) {
    auto lib = library::library_of_indexer();
    if (!lib) return fail(std::move(lib.error()));
    auto counts = scan(**lib);
    if (!counts) return fail(std::move(counts.error()));
    return to_totals(*counts);
}

}  // namespace

Result<Unit> body(fn::indexerStart, Text db, Text data_folder, OptText tools_folder) {
    std::optional<std::filesystem::path> tools;
    if (tools_folder) tools = std::filesystem::path(*tools_folder);
    if (auto r = library::start_indexer(db, std::filesystem::path(data_folder), tools); !r) return fail(std::move(r.error()));
    // Conversions of an earlier run that was killed leave hidden parts, and moves and screenshots
    // claims and partial files: they go now.
    converter::set_running_parts_folder(std::filesystem::path(data_folder) / "running-conversions");
    platform::set_made_files_folder(std::filesystem::path(data_folder) / "made-files");
    return Unit{};
}

Result<Unit> body(fn::indexerSetProber, UiFunction prober) {
    bridge::UiCallable callable(prober);
    library::ExternalProber wrapped = [callable](const std::string& path, const std::optional<std::string>& target,
                                                 int32_t longest_edge) -> std::optional<library::ProbeResult> {
        auto facts = bridge::call_prober(callable, path, target, longest_edge);
        if (!facts) return std::nullopt;
        return to_probe_result(*facts);
    };
    if (auto r = library::set_indexer_prober(std::move(wrapped)); !r) return fail(std::move(r.error()));
    return Unit{};
}

Result<ScanTotals> body(fn::indexerScan, Texts folders) {
    return on_indexer_library([&](library::Library& lib) { return library::scan_folders(lib, folders); });
}

Result<ScanTotals> body(fn::indexerSyncListed, Texts files) {
    return on_indexer_library([&](library::Library& lib) { return library::sync_listed_files(lib, files); });
}

uint32_t body(fn::indexerCount, Text folder) {
    const auto found = library::scan_media_folder(std::filesystem::path(folder)).size();
    return static_cast<uint32_t>(std::min<std::size_t>(found, std::numeric_limits<uint32_t>::max()));
}

uint64_t body(fn::indexerGeneration) { return library::change_counter(); }

Unit body(fn::indexerSetFocusFolders, Texts folders) {
    library::set_focus_folders(folders);
    return Unit{};
}

Result<IndexStatus> body(fn::indexerStatus, Text db) {
    // The indexer slot's lock and the database slot's lock are taken one after the other.
    const bool ffmpeg_found = library::indexer_ffmpeg_found();
    auto counts = on_slot<library::IndexCounts>(db, [](storage::Connection& c) { return library::index_counts(c); });
    if (!counts) return fail(std::move(counts.error()));
    IndexStatus s;
    s.total = counts->total;
    s.tagsPending = counts->tags_pending;
    s.probePending = counts->probe_pending;
    s.noDuration = counts->no_duration;
    s.audio = counts->audio;
    s.video = counts->video;
    s.albums = counts->albums;
    s.ffmpegFound = ffmpeg_found;
    return s;
}

}  // namespace kestova::app::api
