// appOpenDatabase: the start-up check of the library database, and the outside hosts stored for
// test runs.
#include <kestova/json/json.hpp>
#include <kestova/url/url.hpp>

#include "kestova/app/api/bodies.hpp"
#include "kestova/download/extractor_update.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/online_streams.hpp"
#include "kestova/storage/app_database.hpp"
#include "kestova/storage/database_slot.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::app::api {
namespace {

bool loopback_host(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

// An http(s) address on this machine, without a trailing "/".
std::optional<std::string> loopback_base(const json::Value* v) {
    if (!v || !v->is_string()) return std::nullopt;
    std::string text = *v->get_if<std::string>();
    auto parsed = url::parse(text);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || !loopback_host(parsed->host))
        return std::nullopt;
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The stored setting "loopbackHosts" (test runs of the whole app) points every built-in internet
// host at this machine: "lrclib" and "lyricsSite" (the lyrics services), "videoSite" (the video
// site: its watch addresses, stream and picture domains and its search page, which the online
// home's discovery search uses) and "extractorReleases" (the code host of the extractor's daily
// update check, its API and downloads). A host the object does not name, or names with an
// address that is not a loopback one, goes to kDeadLoopback, where nothing answers: with the
// setting present nothing leaves the machine.
constexpr const char* kDeadLoopback = "http://127.0.0.1:9";

void apply_loopback_hosts(const std::string& db) {
    auto guard = storage::database_slot().acquire(db);
    if (!guard) return;
    auto stored = storage::read_setting(guard->connection(), "loopbackHosts");
    if (!stored || !*stored) return;
    auto value = json::parse(**stored);
    if (!value || !value->is_object()) return;
    const json::Object& o = *value->get_if<json::Object>();
    const auto base = [&](std::string_view key) { return loopback_base(o.find(key)).value_or(kDeadLoopback); };
    download::set_lyrics_hosts({base("lrclib"), base("lyricsSite")});
    const std::string watch = base("videoSite");
    download::VideoSiteHosts video = download::video_site_hosts();
    video.watch_prefix = watch + "/watch?v=";
    video.search_prefix = watch + "/results?";
    const std::string host = url::parse(watch)->host;
    video.main_domain = video.stream_domain = video.image_domain = host;
    download::set_video_site_hosts(video);
    const std::string releases = base("extractorReleases");
    download::set_extractor_release_hosts({releases, releases});
}

}  // namespace

DatabaseOpen body(fn::appOpenDatabase, Text data_folder) {
    auto out = storage::open_app_database(data_folder);
    DatabaseOpen reply;
    reply.code = std::move(out.code);
    reply.databasePath = std::move(out.database_path);
    reply.schemaBefore = out.schema_before;
    reply.schemaAfter = out.schema_after;
    reply.foundSchema = out.found;
    reply.supportedSchema = out.supported;
    reply.backupPath = std::move(out.backup_path);
    reply.detail = std::move(out.detail);
    if (reply.code.empty() && !reply.databasePath.empty()) apply_loopback_hosts(reply.databasePath);
    return reply;
}

}  // namespace kestova::app::api
