// The updates calls, on the application's update engine.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/storage/records.hpp"
#include "kestova/update/update_engine.hpp"

namespace kestova::app::api {
namespace {

namespace up = kestova::update;

// Keeps only the text of the engine's error; on success the value is moved out of the by-value
// parameter.
template <class T>
Result<T> answer_update(up::UpdateResult<T> r) {
    if (!r) return fail(r.error().text());
    return std::move(*r);
}

// A void result has no value to move out, so it needs its own overload; being no template, it is
// preferred over the one above for UpdateResult<void>.
Result<Unit> answer_update(up::UpdateResult<void> r) {
    if (!r) return fail(r.error().text());
    return Unit{};
}

UpdateRelease release_record(const up::Release& r) { return UpdateRelease{r.version, r.notes, r.size}; }

UpdatePrefsInfo prefs_record(const up::UpdatePrefs& p) {
    return UpdatePrefsInfo{std::string(up::channel_text(p.channel)), p.auto_download};
}

// Work that an installation would break: a conversion run, a recorder that is not idle, or a
// download task in its post-processing.
up::MediaWorkReadings media_work() {
    // Each reading is a function, so the state is read when it is called, not when this record is
    // built.
    return {
        .converting = [] { return converter_is_running(); },
        .recorder_busy = [] { return process_recorder().busy(); },
        .download_processing = []() -> std::optional<bool> {
            // Three answers: true for a task in post-processing, false when the open tasks were
            // listed and none is, and nullopt when the service or its list cannot be had, so that
            // an unknown state is not reported as idle.
            auto service = downloads::lookup_downloads_service();
            if (!service) return std::nullopt;
            auto open = (*service)->manager()->list_open_tasks();
            if (!open) return std::nullopt;
            for (const auto& task : *open) {
                if (task.state == storage::TaskState::Processing) return true;
            }
            return false;
        },
    };
}

}  // namespace

Result<Unit> body(fn::updatesStart, Text app_version, Text data_dir, Text db) {
    return answer_update(up::updates_start(app_version, data_dir, db));
}

UpdatePrefsInfo body(fn::updatesPrefs) { return prefs_record(up::read_update_prefs()); }

Result<UpdatePrefsInfo> body(fn::updatesSetPrefs, Text channel, bool auto_download) {
    auto r = up::set_update_prefs(channel, auto_download);
    if (!r) return fail(r.error().text());
    return prefs_record(*r);
}

Result<std::optional<UpdateRelease>> body(fn::updatesCheck) {
    auto r = up::find_newer_release();
    if (!r) return fail(r.error().text());
    // No newer release is a success with an empty optional; only a failed search is an error.
    if (!*r) return std::optional<UpdateRelease>{};
    return std::optional<UpdateRelease>(release_record((*r)->release));
}

Result<UpdateRelease> body(fn::updatesDownload) {
    auto r = up::download_update();
    if (!r) return fail(r.error().text());
    return release_record(*r);
}

Unit body(fn::updatesCancel) {
    up::cancel_update();
    return Unit{};
}

uint64_t body(fn::updatesProgress) { return up::update_progress(); }

// The work is read while the argument is built, before install_update is entered, which gets the
// outcome as a value.
Result<Unit> body(fn::updatesInstall) { return answer_update(up::install_update(up::media_work_running(media_work()))); }

Result<UpdateStatusInfo> body(fn::updatesStatus) {
    auto r = up::update_status();
    if (!r) return fail(r.error().text());
    UpdateStatusInfo info;
    info.currentVersion = r->current_version;
    // Stays empty when the engine's status holds no release.
    if (r->release) info.release = release_record(*r->release);
    info.ready = r->ready;
    info.downloadedBytes = r->downloaded;
    info.busy = r->busy;
    return info;
}

bool body(fn::updatesAutoAllowed) { return up::auto_download_allowed(); }

}  // namespace kestova::app::api
