// The recorder calls, on the process-wide recorder.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/bridge/sink_slots.hpp"
#include "kestova/converter/h264_encoder.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/platform/window_lookup.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::app::api {

namespace {

namespace fs = std::filesystem;

// Tells whether the indexer's handle can be had at this moment. The handle is dropped on return,
// so success does not keep the indexer running.
Status indexer_runtime() {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    return {};
}

// A finished recording enters the library (a gif does not: it is no media kind of the library).
void register_recording(const fs::path& file) {
    auto handle = library::indexer_handle();
    // There is nobody to report to here: when a step fails, the file stays on disk and simply gets
    // no library row from this call.
    if (!handle) return;
    const auto kind = library::media_kind_for_path(file);
    std::error_code ec;
    // The kind is tested first, so a gif ends here without a look at the disk. The error_code
    // overloads keep a file system failure from throwing.
    if (!kind || !fs::is_regular_file(file, ec)) return;
    storage::NewMedia row;
    row.path = file.string();
    row.title = library::title_from_path(file);
    row.kind = *kind;
    const auto size = fs::file_size(file, ec);
    // On failure file_size answers the largest value of its type, so the size is stored as 0
    // instead.
    row.size_bytes = ec ? 0 : size;
    auto stored = handle->library->with_connection([&](storage::Connection& c) { return storage::upsert_media(c, row); });
    if (!stored) return;
    // Both calls come after with_connection has returned and only for a stored row: first the
    // change is announced, then the indexer is woken to pick the row up.
    library::run_change_hook(*handle->library);
    library::raise_wake(*handle->library);
}

// The recorder reaches the rest of the process through these callbacks. They look up the tool
// path, the indexer and the sink when called, so the recorder can be built before any of these is
// ready.
recorder::RecorderServices process_services() {
    recorder::RecorderServices s;
    s.ffmpeg = []() -> std::optional<fs::path> {
        auto found = downloads::service_ffmpeg_path();
        if (!found) return std::nullopt;
        return found->first;
    };
    s.encoder = [](const fs::path& ffmpeg) { return converter::h264_encoder(ffmpeg); };
    s.runtime = indexer_runtime;
    s.find_window = [](const std::string& title) { return platform::find_window_by_title(title); };
    // The slot is looked up for each status, so a newly registered sink is used without rebuilding
    // the recorder.
    s.emit = [](const RecorderStatus& status) { bridge::sink_slot(bridge::Stream::recorder_events).emit(status); };
    s.register_file = register_recording;
    return s;
}

Result<Unit> unit(Status s) {
    if (!s) return tl::unexpected(std::move(s.error()));
    return Unit{};
}

}  // namespace

recorder::Recorder& process_recorder() {
    // Built once, on the first call from any thread, and never deleted, so that a thread still
    // running during exit does not meet a destroyed recorder.
    static auto* r = new recorder::Recorder(process_services());
    return *r;
}

// Runs as the first step of appShutdown. If nothing used the recorder before, this call builds it.
void end_recording_job() { process_recorder().end_for_shutdown(); }

Result<Unit> body(fn::recorderStart, RecordOptions options) { return unit(process_recorder().start(options)); }
Result<Unit> body(fn::recorderPause) { return unit(process_recorder().pause()); }
Result<Unit> body(fn::recorderResume) { return unit(process_recorder().resume()); }
Result<Recording> body(fn::recorderStop, Text stem) { return process_recorder().stop(stem); }

Unit body(fn::recorderAbort) {
    process_recorder().abort();
    return {};
}

RecorderStatus body(fn::recorderStatus) { return process_recorder().status(); }

Result<std::vector<RecoveredRecording>> body(fn::recorderRecover, Text folder, Text word, Texts told_lost) {
    return process_recorder().recover(folder, word, std::vector<fs::path>(told_lost.begin(), told_lost.end()));
}

Unit body(fn::recorderSetMicMuted, bool muted) {
    process_recorder().set_mic_muted(muted);
    return {};
}

Result<Unit> body(fn::recorderEvents, StreamSink sink) {
    if (auto runtime = indexer_runtime(); !runtime) return unit(std::move(runtime));  // the earlier sink stays
    bridge::register_sink(bridge::Stream::recorder_events, sink);
    // Told only after the registration, so that a status sent in response reaches the new sink and
    // not the earlier one.
    process_recorder().sink_registered();
    return Unit{};
}

}  // namespace kestova::app::api
