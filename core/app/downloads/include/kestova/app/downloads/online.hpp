// Online listening: the video site searched through the extractor, a video's audio stream
// resolved for the player, the download choices for a track heard online and its preview picture.
//
// Every call takes `online_context`, the running downloads service's component locations and
// runtime, held for the call. The search and the resolution block the calling bridge worker on that
// runtime for the extractor run (30 s and 60 s). They fail with one text, a kind, ": " and a detail,
// the kind one of tools, network, slow, blocked, unavailable, canceled and other.
//
// Process-wide state, each behind its own mutex, never held across a run: the search cache (50
// answers for 600 s, keyed by the limit and the query's words in lower case) and the resolve cache
// (100 entries by video id, answering until 300 s before the stream expires); the latest
// interactive search and the latest playing-now resolve, which a newer one cancels (a resolve only
// when it is for another video); one permit each for background searches and resolves ahead of
// time, which therefore run one at a time and are never cancelled.
//
// Stream addresses and their headers carry signed tokens: nothing here writes them to a log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <tl/expected.hpp>

#include "kestova/api/records.hpp"
#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"

namespace kestova::app::downloads {

inline constexpr std::string_view kOnlineNotStarted = "Kestova Media has not started";

struct OnlineContext {
    download::ComponentRoots roots;
    asio::any_io_executor runtime;
    std::shared_ptr<void> owner;  // the service, for the length of the call
};

// None while the downloads service does not run.
std::optional<OnlineContext> online_context();

// "<kind>: <detail>" for an engine failure.
std::string online_error_text(const download::DownloadError& error);

tl::expected<api::OnlineResults, std::string> online_search(const std::string& query, uint32_t limit, bool background);

struct OnlineResolveEntry {
    api::OnlineStreamInfo info;  // its expiresAtMs unused: see expires_at
    uint64_t expires_at = 0;     // seconds since 1970
    std::vector<std::pair<std::string, std::string>> subtitles;  // (language code, WebVTT address)
};

tl::expected<api::OnlineStreamInfo, std::string> online_resolve(const std::string& video_id, bool fresh, bool ahead);

// A copy of the cached entry while it stays valid for more than 300 seconds.
std::optional<OnlineResolveEntry> resolve_cache_lookup(std::string_view video_id);

// The service runs and its extractor is installed.
bool online_available();
// "original", then the two MP3 choices when FFmpeg is installed.
std::vector<api::OnlineOffer> online_offers();
// The picture of an https address on the site's image domain, stored in the service's "sources"
// folder (reused when present); none for any other address or any failure, within 15 s.
std::optional<std::string> online_thumbnail(const std::string& address);

}  // namespace kestova::app::downloads
