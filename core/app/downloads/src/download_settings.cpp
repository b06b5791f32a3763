// The download preferences: reading them with their defaults, the setters, and handing the
// result to the manager and the indexer.
#include "kestova/downloads/download_settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "kestova/json/json.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::downloads {

namespace fs = std::filesystem;

namespace {

// Keeps the download preferences as JSON texts under one key each and turns them into the settings
// the interface shows. Reading never fails: a missing, unreadable or unaccepted value is replaced
// by its default, while the setters mostly refuse bad input before writing. Changes to the
// concurrency or the mode are stored first and then applied to the manager and the indexer from
// the stored state. The other preferences reach the manager through a separate call, and the
// folder is only stored.
constexpr std::array<uint32_t, 6> kVideoHeights{1080, 2160, 1440, 720, 480, 360};
constexpr std::array<std::string_view, 6> kAudioFormats{"mp3-320", "mp3-256", "mp3-192", "mp3-128", "m4a", "flac"};

// Tests exact membership, so the order of the lists has no effect on what is accepted.
template <class List, class T>
bool one_of(const List& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A failed read, an absent key and text that is not JSON all give nullopt, which lets the callers
// treat them alike and use a default.
std::optional<json::Value> stored_value(storage::Connection& c, const std::string& key) {
    auto text = storage::read_setting_raw(c, key);
    if (!text || !*text) return std::nullopt;
    auto value = json::parse(**text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::optional<std::string> stored_text(storage::Connection& c, const std::string& key) {
    auto value = stored_value(c, key);
    if (!value) return std::nullopt;
    const auto* text = value->get_if<std::string>();
    if (!text) return std::nullopt;
    return *text;
}

// The JSON type must match: a stored 3 is a number here, while a stored "3" in quotes counts as
// absent.
std::optional<uint64_t> stored_number(storage::Connection& c, const std::string& key) {
    auto value = stored_value(c, key);
    if (!value) return std::nullopt;
    const auto* number = value->get_if<uint64_t>();
    if (!number) return std::nullopt;
    return *number;
}

// The value is quoted as a JSON string because stored_value parses what it reads; a bare word such
// as fr would not parse and would read back as unset.
storage::StorageStatus store_text(storage::Connection& c, const std::string& key, std::string_view value) {
    return storage::upsert_setting(c, key, json::quote(value));
}

storage::StorageStatus store_number(storage::Connection& c, const std::string& key, uint64_t value) {
    return storage::upsert_setting(c, key, std::to_string(value));
}

Result<api::GetSettings> stored_then_applied(DownloadsService& service, storage::StorageStatus stored) {
    if (!stored) return fail(stored.error().to_error());
    return apply_resource_settings(service);
}

}  // namespace

api::GetSettings read_download_settings(storage::Connection& c, const std::string& default_folder) {
    api::GetSettings s;
    s.downloadDir = stored_text(c, "download_dir").value_or(default_folder);
    // The limit is applied before the narrowing cast. Without it a stored 4294967297 would wrap
    // around to 1.
    s.concurrency = static_cast<uint32_t>(std::min<uint64_t>(stored_number(c, "concurrency").value_or(3), UINT32_MAX));
    const auto mode = parse_resource_mode(stored_text(c, "resource_mode").value_or("")).value_or(ResourceMode::balanced);
    s.resourceMode = std::string(resource_mode_text(mode));
    const auto plan = plan_for(mode, s.concurrency, logical_cpu_count());
    s.maxDownloads = static_cast<uint32_t>(plan.max_downloads);
    s.parallelJobs = static_cast<uint32_t>(plan.parallel_jobs);
    s.concurrencyMax = kConcurrencyMax;
    const auto height = stored_number(c, "default_video_height");
    // The 64-bit value is compared before it is narrowed, so 4294968376, which would wrap to 1080,
    // is not mistaken for a listed height. A value outside the list, such as 1000, becomes 1080.
    s.defaultVideoHeight = height && one_of(kVideoHeights, *height) ? static_cast<uint32_t>(*height) : 1080;
    const auto audio = stored_text(c, "default_audio");
    s.defaultAudio = audio && one_of(kAudioFormats, std::string_view(*audio)) ? *audio : "mp3-320";
    const auto limit = stored_number(c, "speed_limit").value_or(0);
    // A limit above the maximum is dropped to 0 rather than lowered to the maximum, and
    // download_preferences passes 0 on as no limit.
    s.speedLimit = limit <= kSpeedLimitMax ? limit : 0;
    s.subtitles = subtitle_language(stored_text(c, "download_subtitles").value_or("")).value_or("");
    return s;
}

std::optional<std::string> subtitle_language(std::string_view text) {
    if (text == "fr" || text == "en") return std::string(text);
    return std::nullopt;
}

download::DownloadPreferences download_preferences(const api::GetSettings& settings) {
    download::DownloadPreferences p;
    if (settings.speedLimit > 0) p.speed_limit = settings.speedLimit;
    p.subtitle_language = subtitle_language(settings.subtitles);
    return p;
}

Result<api::GetSettings> apply_resource_settings(DownloadsService& service) {
    api::GetSettings settings;
    {
        // One lock covers the plan, the hand-over and the reading back, so the returned settings
        // describe the same stored state as the limits just set. It is released before queued
        // tasks are started.
        auto db = service.connection()->lock();
        const auto plan = resource_plan(*db);
        service.manager()->set_resource_limits(manager_limits(plan));
        library::set_indexer_budget(*service.library(), indexer_budget(plan));
        settings = read_download_settings(*db, service.default_download_dir());
    }
    // New limits may leave room for more downloads, so the queue is looked at again once they are
    // in force.
    service.manager()->start_queued_tasks();
    return settings;
}

Result<api::GetSettings> set_concurrency(DownloadsService& service, uint32_t count) {
    // Out-of-range counts are moved to the nearest bound instead of refused: 0 is stored as 1.
    const uint32_t clamped = std::clamp<uint32_t>(count, 1, kConcurrencyMax);
    auto stored = service.connection()->with([&](storage::Connection& c) { return store_number(c, "concurrency", clamped); });
    return stored_then_applied(service, std::move(stored));
}

Result<api::GetSettings> set_resource_mode(DownloadsService& service, std::string_view mode) {
    const auto parsed = parse_resource_mode(mode);
    if (!parsed) return fail("unknown mode: " + std::string(mode));
    auto stored = service.connection()->with(
        [&](storage::Connection& c) { return store_text(c, "resource_mode", resource_mode_text(*parsed)); });
    return stored_then_applied(service, std::move(stored));
}

Result<api::GetSettings> set_download_dir(DownloadsService& service, const std::string& folder) {
    const fs::path path(folder);
    std::error_code ec;
    // A relative path is refused because its meaning would change with the working directory.
    if (!path.is_absolute() || !fs::is_directory(path, ec)) return fail("not_a_folder");
    // A file created exclusively and deleted again proves the folder can be written.
    const auto probe = path / (".kestova-write-test-" + std::to_string(::getpid()));
    // O_EXCL makes the open fail if the name exists, so the probe neither opens nor later deletes
    // a file it did not create.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("not_writable");
    ::close(fd);
    fs::remove(probe, ec);
    return service.connection()->with([&](storage::Connection& c) -> Result<api::GetSettings> {
        if (auto stored = store_text(c, "download_dir", folder); !stored) return fail(stored.error().to_error());
        return read_download_settings(c, service.default_download_dir());
    });
}

Result<api::GetSettings> set_download_prefs(DownloadsService& service, uint32_t video_height, const std::string& audio,
                                            uint64_t speed_limit, const std::string& subtitles) {
    // All four values are checked before the first write, so an unaccepted one leaves the stored
    // preferences as they were. Empty subtitles are allowed and mean none.
    if (!one_of(kVideoHeights, video_height) || !one_of(kAudioFormats, std::string_view(audio)) ||
        speed_limit > kSpeedLimitMax || (!subtitles.empty() && !subtitle_language(subtitles)))
        return fail("invalid download preferences");
    auto settings = service.connection()->with([&](storage::Connection& c) -> Result<api::GetSettings> {
        // One statement per key, in this order: a failure leaves the earlier keys written.
        auto stored = store_number(c, "default_video_height", video_height);
        if (stored) stored = store_text(c, "default_audio", audio);
        if (stored) stored = store_number(c, "speed_limit", speed_limit);
        if (stored) stored = store_text(c, "download_subtitles", subtitles);
        if (!stored) return fail(stored.error().to_error());
        return read_download_settings(c, service.default_download_dir());
    });
    if (!settings) return settings;
    // The manager gets the values read back from storage, and only after every key was written.
    service.manager()->set_preferences(download_preferences(*settings));
    return settings;
}

}  // namespace kestova::downloads
