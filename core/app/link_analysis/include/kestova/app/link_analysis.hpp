// What can be downloaded behind a link, before any task exists.
//
// `analyze_link` checks the link, then either hands it to the media extractor (a known media
// site, a playlist request, a web page) or settles it with one ranged GET probe (a direct file),
// and answers one `Analysis`: a medium with its offers, a playlist with its entries and preset
// offers, no media with a reason, or the tools that are missing. Only an invalid link is an error
// of the call; everything else the user can act on travels inside the record.
//
// Threads: the coroutines run on the caller's executor (the downloads runtime); several analyses
// may run at once and share the HTTP client. Thumbnail files are written on `blocking`. Nothing
// is stored in the database. The pure functions run on any thread.
//
// Time limits: the probe gives up after `probe_limit` (no answer counts as a network failure),
// the extractor after `extractor_limit`, a thumbnail after `thumbnail_limit` (the analysis then
// has none). All three are fields so that tests need not wait.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include <kestova/api/records.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/extractor_answer.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/download/offers.hpp"
#include "kestova/url/url.hpp"

namespace kestova::app {

// What an analysis uses of the downloads service.
struct AnalysisContext {
    std::shared_ptr<download::HttpClient> client;
    download::ComponentRoots roots;
    std::filesystem::path thumbnails;  // the "sources" folder of stored pictures
    asio::any_io_executor blocking;
    std::chrono::milliseconds probe_limit{15000};
    std::chrono::milliseconds extractor_limit = download::kAnalysisTimeLimit;
    std::chrono::milliseconds thumbnail_limit{8000};
};

// Hosts that always go to the extractor: an entry or any subdomain of it.
bool is_known_media_site(std::string_view host);

// The verdict "no media" for an engine error: reason "network", "http:<status>", "unsupported"
// (the reason as detail) or "other" (the error's text as detail).
api::Analysis no_media_analysis(const download::DownloadError& error);

// The ready analysis of a 2xx probe answer when it is a direct media file; none when the answer
// is something else (a page, a manifest) that the extractor should look at.
std::optional<api::Analysis> direct_file_analysis(const url::Url& link, uint16_t status,
                                                  const download::HttpHeaders& headers);

// The bridge records of download choices, in order; each id is the choice's format request.
std::vector<api::FormatOffer> format_spec_json(const std::vector<download::Offer>& offers);

// The tool list, in installation order (yt-dlp, FFmpeg, QuickJS-NG): the status of every record
// of `records`, and in its place one for a tool the app needs (kNeededTools) that has no record,
// as on a build whose system lacked the program, so that a missing tool is always shown. Such a
// tool has no version, licence or size and is not installed, except the extractor when an update
// made one active (installed, with that version).
std::vector<api::ToolStatus> tool_statuses(const download::ComponentRoots& roots,
                                           const std::vector<download::PinnedComponent>& records =
                                               download::pinned_components());

// The analysis of an extractor answer for `link`, without its thumbnail; `picture` gets the
// address of the picture to show with it (when there is one).
api::Analysis extractor_analysis(const download::RawInfo& info, const url::Url& link, bool ffmpeg,
                                 std::optional<std::string>& picture);

// The stored picture's path for an address; none for an absent or refused address, a failed
// fetch or one slower than the limit.
asio::awaitable<std::optional<std::string>> fetch_analysis_thumbnail(const AnalysisContext& context,
                                                                     std::optional<std::string> address);

// One extractor run on an already checked link; always an analysis.
asio::awaitable<api::Analysis> analyze_with_extractor(const AnalysisContext& context, url::Url link, bool playlist);

// The whole analysis; fails only with the link check's display text.
asio::awaitable<tl::expected<api::Analysis, std::string>> analyze_link(const AnalysisContext& context,
                                                                      std::string link, bool playlist);

// The verdict on a typed link: its normal form and host, or the refusal's code.
api::LinkCheck check_link(std::string_view text);

// The preset choices as the bridge shows them.
api::PresetOffers preset_offers(bool ffmpeg);

}  // namespace kestova::app
