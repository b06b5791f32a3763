/*
 * Finds and resolves online media by running an external extractor, and serves thumbnails and
 * download offers. Search and resolve take the same path: look in the cache, check the tools,
 * cancel an older interactive call or wait for a background permit, look again, run the extractor
 * and store the answer. Caches, latest-call slots and permits are shared by the whole process.
 * Calls that run the extractor or fetch a thumbnail block their thread until the work on the
 * runtime is done, so they must not be made from the runtime itself. Search and resolve errors are
 * strings of the form "kind: detail".
 */
#include "kestova/app/downloads/online.hpp"

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <semaphore>
#include <unordered_map>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>

#include "kestova/app/downloads/downloads_http_context.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/engine.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/online_streams.hpp"
#include "kestova/download/thumbnails.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/links/link_checks.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::app::downloads {
namespace {

namespace dl = kestova::download;
using Clock = std::chrono::steady_clock;
using Failure = tl::unexpected<std::string>;

constexpr std::size_t kSearchCacheSize = 50;
constexpr std::chrono::seconds kSearchCacheAge{600};
constexpr std::size_t kResolveCacheSize = 100;
// In seconds. An address with no more than this left counts as expired, so a returned one stays
// usable for a while.
constexpr uint64_t kResolveMargin = 300;
constexpr std::chrono::seconds kThumbnailLimit{15};

// Callers can tell errors apart by the word before the first colon, so keep the kinds stable.
Failure failure(std::string_view kind, std::string_view detail) {
    return Failure(std::string(kind) + ": " + std::string(detail));
}

// ---- search cache -----------------------------------------------------------------------------

struct SearchEntry {
    std::string key;
    // Steady time, so a change of the system clock does not alter an entry's age.
    Clock::time_point stored;
    std::vector<api::OnlineTrack> tracks;
};

struct SearchCache {
    std::mutex mutex;
    std::deque<SearchEntry> entries;  // newest first
};

SearchCache& search_cache() {
    // Allocated once and never deleted, so a thread still running at process exit cannot touch a
    // destroyed cache. The other shared objects below are made the same way.
    static auto* const cache = new SearchCache();
    return *cache;
}

// Queries that differ only in case or white space share a key, but the limit is part of it: "  Foo
// BAR " with limit 20 gives "20:foo bar".
std::string search_key(std::string_view query, uint32_t limit) {
    std::string words;
    bool gap = false;
    for (std::size_t i = 0; i < query.size();) {
        const char32_t c = text::next_scalar(query, i);
        if (text::is_white_space(c)) {
            // White space is only remembered here and written before the next character, so none
            // appears at either end.
            gap = !words.empty();
            continue;
        }
        if (gap) words.push_back(' ');
        gap = false;
        text::append_utf8(words, c);
    }
    return std::to_string(limit) + ":" + text::unicode_lower(words);
}

std::optional<std::vector<api::OnlineTrack>> cached_search(const std::string& key) {
    auto& cache = search_cache();
    std::lock_guard lock(cache.mutex);
    const auto now = Clock::now();
    for (const auto& e : cache.entries) {
        // The tracks are copied out while the lock is held, so the caller's list does not depend
        // on later changes to the cache.
        if (e.key == key && now - e.stored < kSearchCacheAge) return e.tracks;
    }
    return std::nullopt;
}

void store_search(std::string key, const std::vector<api::OnlineTrack>& tracks) {
    auto& cache = search_cache();
    std::lock_guard lock(cache.mutex);
    const auto now = Clock::now();
    // Removing the same key first keeps keys unique. It must happen before the push below, which
    // moves `key` away.
    std::erase_if(cache.entries, [&](const SearchEntry& e) { return e.key == key || now - e.stored >= kSearchCacheAge; });
    cache.entries.push_front({std::move(key), now, tracks});
    // New entries go in at the front, so the resize cuts off the oldest.
    if (cache.entries.size() > kSearchCacheSize) cache.entries.resize(kSearchCacheSize);
}

// ---- resolve cache ----------------------------------------------------------------------------

struct ResolveCache {
    std::mutex mutex;
    std::unordered_map<std::string, OnlineResolveEntry> entries;
};

ResolveCache& resolve_cache() {
    static auto* const cache = new ResolveCache();
    return *cache;
}

void store_resolve(const std::string& id, OnlineResolveEntry entry) {
    auto& cache = resolve_cache();
    std::lock_guard lock(cache.mutex);
    const uint64_t now = dl::unix_now();
    // The same limit as in resolve_cache_lookup, so entries that a lookup would refuse are cleared
    // here.
    std::erase_if(cache.entries, [&](const auto& e) { return e.second.expires_at <= now + kResolveMargin; });
    // Replacing an entry needs no room. A new id in a full cache pushes out the entry that expires
    // soonest, not the one stored first.
    if (cache.entries.size() >= kResolveCacheSize && !cache.entries.contains(id)) {
        auto earliest = cache.entries.begin();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if (it->second.expires_at < earliest->second.expires_at) earliest = it;
        }
        cache.entries.erase(earliest);
    }
    cache.entries.insert_or_assign(id, std::move(entry));
}

// ---- the latest interactive call and the background permits -------------------------------------

struct LatestCall {
    std::mutex mutex;
    std::string id;  // the video of the latest resolve; unused by searches
    std::shared_ptr<dl::CancelSignal> token;
};

// Cancels the call before it unless `keep` says it asked for the same thing.
void replace_latest(LatestCall& latest, std::shared_ptr<dl::CancelSignal> token, std::string id, bool keep_same_id) {
    std::lock_guard lock(latest.mutex);
    // With the same id kept, the older call runs on, but the slot then holds only the newer token.
    if (latest.token && !(keep_same_id && latest.id == id)) latest.token->set();
    latest.token = std::move(token);
    latest.id = std::move(id);
}

LatestCall& latest_search() {
    static auto* const slot = new LatestCall();
    return *slot;
}
LatestCall& latest_resolve() {
    static auto* const slot = new LatestCall();
    return *slot;
}

// Held for one background run; background runs wait on the bridge worker, never on the runtime.
class Permit {
public:
    // A null semaphore means an interactive call, which never waits. Otherwise this blocks until
    // the running holder is done.
    explicit Permit(std::binary_semaphore* s) : s_(s) {
        if (s_) s_->acquire();
    }
    ~Permit() {
        if (s_) s_->release();
    }
    // A copy would release the semaphore a second time and let two background runs in at once.
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;

private:
    std::binary_semaphore* s_;
};

// A count of one allows a single background search at a time. Resolves made ahead have their own
// semaphore, so neither kind holds up the other.
std::binary_semaphore* background_searches() {
    static auto* const s = new std::binary_semaphore(1);
    return s;
}
std::binary_semaphore* ahead_resolves() {
    static auto* const s = new std::binary_semaphore(1);
    return s;
}

// The extractor's answer to `arguments`, run on the context's runtime.
tl::expected<std::string, std::string> run_collecting(const OnlineContext& context, std::vector<std::string> arguments,
                                                      std::chrono::milliseconds limit,
                                                      std::shared_ptr<dl::CancelSignal> token) {
    auto command = dl::extractor_command(context.roots);
    if (!command) return Failure(online_error_text(command.error()));
    command->arguments = std::move(arguments);
    auto run = dl::run_extractor(std::move(*command), limit, std::move(token));
    // Waits on the future, so a runtime thread must be free to run the coroutine. Called on the
    // only such thread, this would never return.
    auto output = asio::co_spawn(asio::make_strand(context.runtime), std::move(run), asio::use_future).get();
    if (!output) return Failure(online_error_text(output.error()));
    return std::move(*output);
}

// Both a service that is not started and an absent extractor are reported under the kind "tools".
tl::expected<OnlineContext, std::string> installed_context() {
    auto context = online_context();
    if (!context) return failure("tools", kOnlineNotStarted);
    if (!dl::is_extractor_installed(context->roots)) return failure("tools", "the media extractor is not installed");
    return std::move(*context);
}

// Zero, negative, infinite and NaN values all become absent; NaN already fails the comparison with
// zero.
std::optional<double> positive(const std::optional<double>& v) {
    if (v && *v > 0 && std::isfinite(*v)) return v;
    return std::nullopt;
}

api::OnlineStreamInfo reply_of(const OnlineResolveEntry& entry) {
    api::OnlineStreamInfo info = entry.info;
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Tested before multiplying, so a huge expiry is held at the largest int64 instead of
    // overflowing when seconds become milliseconds.
    info.expiresAtMs = entry.expires_at > kMax / 1000 ? std::numeric_limits<int64_t>::max()
                                                      : static_cast<int64_t>(entry.expires_at * 1000);
    return info;
}

// The checks of a resolution answer, then the entry it gives.
tl::expected<OnlineResolveEntry, std::string> accept_stream(const std::string& id, dl::RawStream stream) {
    const auto refuse = [](std::string_view why) { return failure("unavailable", why); };
    // The entry is cached under `id`, so an answer for another video must not get that far.
    if (stream.id != id) return refuse("the extractor answered for another media");
    // An absent is_live flag does not count as live; only an explicit true or one of these two
    // statuses is refused.
    if (stream.is_live == true || stream.live_status == "is_upcoming" || stream.live_status == "is_live")
        return refuse("live streams are not supported");
    // The flag is put into an otherwise empty format so that the check made for formats can also
    // judge the whole stream.
    dl::RawFormat drm;
    drm.has_drm = stream.has_drm;
    if (dl::format_has_drm(drm)) return refuse("this media is protected (DRM) and cannot be played");
    // A codec that is absent altogether is let through; only an empty one or "none" says there is
    // no audio.
    if (stream.acodec && (stream.acodec->empty() || *stream.acodec == "none")) return refuse("no audio stream was found");
    if (!stream.url) return refuse("no audio stream was found");
    auto address = links::validate_download_link(*stream.url);
    if (!address) return refuse("the audio stream address is invalid");
    // Tested on the parsed address, and the stored URL is built from that same parsed form.
    if (address->scheme != "https") return refuse("the audio stream is not served securely");

    OnlineResolveEntry entry;
    entry.info.videoId = id;
    entry.info.url = address->href();
    for (auto& [name, value] : dl::kept_stream_headers(stream.http_headers)) entry.info.headers.push_back({name, value});
    // The expiry is read from the stream address, with a default when it gives none. The cache
    // relies on this value being in unix seconds.
    entry.expires_at = dl::expiry_or_default(dl::stream_url_expiry(*address));
    entry.info.durationSecs = positive(stream.duration);
    entry.info.ext = stream.ext;
    entry.info.audioCodec = dl::codec_or_none(stream.acodec);
    entry.info.bitrateKbps = positive(stream.abr);
    entry.info.clipUrl = dl::pick_audio_stream(stream.formats);
    entry.subtitles = dl::vtt_subtitle_tracks(stream.subtitles);
    return entry;
}

}  // namespace

std::optional<OnlineContext> online_context() {
    auto service = kestova::downloads::lookup_downloads_service();
    if (!service) return std::nullopt;
    OnlineContext context;
    context.roots = (*service)->components().roots();
    context.runtime = (*service)->executor();
    // Moved last, because the lines above still read through `service`.
    context.owner = std::move(*service);
    return context;
}

// Maps an engine error to the "kind: detail" form. Some kinds are chosen by words in the message,
// so rewording those messages changes the kind reported.
std::string online_error_text(const dl::DownloadError& error) {
    using K = dl::DownloadError::Kind;
    switch (error.kind) {
    case K::Network: {
        // A time-out arrives as a network error and is told apart only by its text; it becomes
        // "slow".
        if (error.message.find("too long") != std::string::npos) return "slow: " + error.message;
        // Extractor messages can run over many lines, so only the first is kept, up to 200
        // characters. Without a newline the whole message is taken.
        const std::string_view first_line = std::string_view(error.message).substr(0, error.message.find('\n'));
        return "network: " + std::string(text::first_scalars(first_line, 200));
    }
    case K::Http:
        // Status 403 and 429 mean a refusal and give "blocked"; any other, such as 500, gives
        // "network: HTTP 500".
        if (error.status == 403 || error.status == 429) return "blocked: the source refused the request";
        return "network: HTTP " + std::to_string(error.status);
    // The detail is empty, but the colon stays so that the string splits like the others.
    case K::Canceled: return "canceled: ";
    case K::Unsupported:
        if (error.message.find("not installed") != std::string::npos) return "tools: " + error.message;
        return "unavailable: " + error.message;
    default: return "other: " + error.text();
    }
}

// The reply carries the caller's own spelling of the query even when the tracks come from a
// differently typed one.
tl::expected<api::OnlineResults, std::string> online_search(const std::string& query, uint32_t limit, bool background) {
    const std::string key = search_key(query, limit);
    if (auto tracks = cached_search(key)) return api::OnlineResults{query, std::move(*tracks)};
    auto context = installed_context();
    if (!context) return Failure(context.error());

    auto token = dl::CancelSignal::create();
    // An interactive search cancels the one before it even for the same query, since no id is
    // kept. Background searches neither cancel nor get cancelled here.
    if (!background) replace_latest(latest_search(), token, {}, false);
    const Permit permit(background ? background_searches() : nullptr);
    // While this call waited for its permit, another may have stored the same search.
    if (auto tracks = cached_search(key)) return api::OnlineResults{query, std::move(*tracks)};

    std::vector<api::OnlineTrack> tracks;
    // When no arguments can be made, the extractor is not run and the empty list is the answer.
    if (auto arguments = dl::search_args(query, limit)) {
        auto output = run_collecting(*context, std::move(*arguments), dl::kSearchTimeLimit, token);
        if (!output) return Failure(output.error());
        auto info = dl::parse_extractor_info(*output);
        if (!info) return failure("unavailable", info.error());
        if (info->entries) tracks = dl::filter_search_results(std::move(*info->entries));
    }
    // Empty results are cached too, so a search without hits is not repeated for ten minutes.
    // Failures return earlier and are not stored.
    store_search(key, tracks);
    return api::OnlineResults{query, std::move(tracks)};
}

std::optional<OnlineResolveEntry> resolve_cache_lookup(std::string_view video_id) {
    auto& cache = resolve_cache();
    std::lock_guard lock(cache.mutex);
    const auto found = cache.entries.find(std::string(video_id));
    // With the clock at 1000, an entry that expires at 1300 is refused and one at 1301 is
    // returned.
    if (found == cache.entries.end() || dl::unix_now() + kResolveMargin >= found->second.expires_at) return std::nullopt;
    return found->second;
}

// `fresh` skips both cache lookups but still stores the new answer, replacing the old one. `ahead`
// marks a background resolve, which waits its turn and cancels nothing.
tl::expected<api::OnlineStreamInfo, std::string> online_resolve(const std::string& video_id, bool fresh, bool ahead) {
    // Checked before the id is used as a cache key or in an address.
    if (!dl::is_video_id(video_id)) return failure("unavailable", "this is not a valid video id");
    if (!fresh) {
        if (auto entry = resolve_cache_lookup(video_id)) return reply_of(*entry);
    }
    auto context = installed_context();
    if (!context) return Failure(context.error());

    auto token = dl::CancelSignal::create();
    // A repeated request for the same video leaves the earlier one running; a request for another
    // video cancels it.
    if (!ahead) replace_latest(latest_resolve(), token, video_id, true);
    const Permit permit(ahead ? ahead_resolves() : nullptr);
    if (!fresh) {
        if (auto entry = resolve_cache_lookup(video_id)) return reply_of(*entry);
    }
    const auto watch = dl::watch_url_for_id(video_id);
    if (!watch) return failure("unavailable", "this is not a valid video id");

    auto output = run_collecting(*context, dl::resolution_args(*watch), dl::kResolutionTimeLimit, token);
    if (!output) return Failure(output.error());
    auto stream = dl::parse_raw_stream(*output);
    if (!stream) return failure("unavailable", "the extractor gave an unreadable answer");
    auto entry = accept_stream(video_id, std::move(*stream));
    if (!entry) return Failure(entry.error());
    // Built before the entry is moved into the cache on the next line.
    api::OnlineStreamInfo reply = reply_of(*entry);
    store_resolve(video_id, std::move(*entry));
    return reply;
}

bool online_available() {
    const auto context = online_context();
    return context && dl::is_extractor_installed(context->roots);
}

std::vector<api::OnlineOffer> online_offers() {
    const auto offer = [](std::string id, const dl::FormatSpec& spec, std::string label, std::string ext) {
        return api::OnlineOffer{std::move(id), dl::encode_format_spec(spec), std::move(label), std::move(ext)};
    };
    // The first offer asks for the audio as it is, preferring m4a, and needs no conversion, so it
    // does not depend on ffmpeg.
    std::vector<api::OnlineOffer> offers{offer("original", {"ba[ext=m4a]/ba", {}, {}, {}, {}}, "M4A", "m4a")};
    const auto context = online_context();
    // The MP3 offers convert the audio, so they appear only when ffmpeg is present.
    if (context && dl::has_ffmpeg(context->roots)) {
        offers.push_back(offer("mp3-320", {"ba/b", {}, "mp3", 320, {}}, "MP3 · 320 kbps", "mp3"));
        offers.push_back(offer("mp3-128", {"ba/b", {}, "mp3", 128, {}}, "MP3 · 128 kbps", "mp3"));
    }
    return offers;
}

std::optional<std::string> online_thumbnail(const std::string& address) {
    // The address comes from the caller, so it must be https and lie within the video site's image
    // domain before anything is fetched.
    auto checked = links::validate_download_link(address);
    if (!checked || checked->scheme != "https" || !dl::host_within(*checked, dl::video_site_hosts().image_domain))
        return std::nullopt;
    auto context = downloads_http_context();
    if (!context || context->thumbnail_sources.empty()) return std::nullopt;
    // The fetch keeps its own time limit, away from its file work (no race around it here).
    auto fetch = dl::fetch_thumbnail(context->client, std::move(*checked), context->thumbnail_sources, context->blocking,
                                     kThumbnailLimit);
    // Blocks until the image is stored, so this too must be called away from the runtime.
    auto stored = asio::co_spawn(asio::make_strand(context->runtime), std::move(fetch), asio::use_future).get();
    if (!stored) return std::nullopt;
    return platform::decode_utf8_lossy(stored->string());
}

}  // namespace kestova::app::downloads
