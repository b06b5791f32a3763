// The converter calls and screenshot encoding.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/bridge/sink_slots.hpp"
#include "kestova/converter/h264_encoder.hpp"
#include "kestova/converter/screenshot_encoding.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/probe_run.hpp"

namespace kestova::app::api {

namespace {

namespace fs = std::filesystem;
using converter::ConverterTools;

// Asks the downloads service anew on each call and keeps nothing, so tools installed while the
// program runs are found by the next call. Empty means that there is no FFmpeg to use.
std::optional<ConverterTools> installed_tools() {
    auto found = downloads::service_ffmpeg_path();
    if (!found) return std::nullopt;
    return ConverterTools{found->first, found->second};
}

// The queue gets functions rather than values because it is built once and kept for the life of
// the process. Tools, parallel job count and runtime are therefore read when the queue asks for
// them, not frozen at its creation.
converter::ConverterServices process_services() {
    converter::ConverterServices s;
    s.tools = installed_tools;
    s.probe = [](const fs::path& ffprobe, const fs::path& file) -> std::optional<converter::ProbedSource> {
        // The handle is only tested, not used. A missing indexer and a failed probe both answer
        // empty, so the queue cannot tell them apart.
        if (!library::indexer_handle()) return std::nullopt;
        auto probed = library::probe_media_blocking(ffprobe, file.string());
        if (!probed) return std::nullopt;
        return converter::ProbedSource{probed->duration, probed->width, probed->height};
    };
    s.parallel_jobs = []() -> Result<uint32_t> {
        auto settings = downloads::load_download_settings();
        if (!settings) return fail(std::move(settings.error()));
        return settings->parallelJobs;
    };
    s.runtime = []() -> Result<converter::Poster> {
        auto handle = library::indexer_handle();
        if (!handle) return fail(std::move(handle.error()));
        // Captures its own copy of the runtime member, because the handle is a local that is gone
        // when the poster is used.
        return converter::Poster([runtime = handle->runtime](std::function<void()> work) {
            library::post_blocking(*runtime, std::move(work));
        });
    };
    s.encoder = [](const fs::path& ffmpeg) { return converter::h264_encoder(ffmpeg); };
    s.emit = [](const ConvertJob& job) { bridge::sink_slot(bridge::Stream::converter_events).emit(job); };
    return s;
}

Result<Unit> unit(Status s) {
    if (!s) return tl::unexpected(std::move(s.error()));
    return Unit{};
}

}  // namespace

// process_services runs only for the first caller; everyone after that shares the same queue and
// its job list.
converter::ConverterQueue& converter_queue() {
    static auto* queue = new converter::ConverterQueue(process_services());
    return *queue;
}

// Asking is enough to create the queue if no converter call has come before.
bool converter_is_running() { return converter_queue().running(); }

Result<std::vector<ConvertJob>> body(fn::converterAdd, Text category, Text action, Texts paths, ConvertOptions options) {
    return converter_queue().add(category, action, paths, options);
}

Result<Unit> body(fn::converterStart, bool multi) { return unit(converter_queue().start(multi)); }

Unit body(fn::converterStop) {
    converter_queue().stop();
    return {};
}

Unit body(fn::converterRemove, Text id) {
    converter_queue().remove(id);
    return {};
}

Unit body(fn::converterClear) {
    converter_queue().clear();
    return {};
}

std::vector<ConvertJob> body(fn::converterJobs) { return converter_queue().jobs(); }

bool body(fn::converterRunning) { return converter_is_running(); }

Result<Unit> body(fn::captureEncode, Text source, Text output, Text format) {
    // The tools are checked before the indexer, so when both are missing the caller sees
    // "ffmpeg_missing". The encoder runs only when both are there.
    const auto tools = installed_tools();
    if (!tools) return fail("ffmpeg_missing");
    if (auto handle = library::indexer_handle(); !handle) return fail(std::move(handle.error()));
    return unit(converter::encode_screenshot(tools->ffmpeg, source, output, format));
}

}  // namespace kestova::app::api
