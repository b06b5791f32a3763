// The lyrics calls: the automatic lookup of one track's lyrics (the online video's subtitles,
// then LRCLIB by fields, by track search and by free text, then the Malagasy lyrics site), the
// list of candidates for a typed title, and the lyrics of one chosen site page.
//
// None of them fails: an unreachable source, a status outside 200 to 299, a body over its cap or
// an unreadable answer passes on to the next source, and the call ends with nothing when no
// source gives lyrics. Requests within one call are sequential (the site's two page reads
// excepted). The coroutines run on the caller's executor; the `run_…` forms run them on the
// downloads runtime under the call's time limit and block the calling thread, so they must
// never be called from a thread of that runtime. Nothing is kept between calls.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "kestova/api/records.hpp"
#include "kestova/app/downloads/downloads_http_context.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::app::downloads {

// A whole call ends after this long, with its empty answer.
inline constexpr std::chrono::milliseconds kLyricsCallLimit{20'000};

// (language code, WebVTT address), as stream resolution keeps them for a video.
using SubtitlePair = std::pair<std::string, std::string>;
// The subtitles of a video whose cached resolution stays valid for more than 300 s; none
// otherwise.
using SubtitleLookup = std::function<std::optional<std::vector<SubtitlePair>>(std::string_view video_id)>;

// The body of a checked address, read to 512 KiB; none for no address, a refused one, or any
// failure of the fetch.
asio::awaitable<std::optional<std::string>> fetch_lyrics_url(std::shared_ptr<download::HttpClient> client,
                                                             std::optional<std::string> address);

// Malagasy ("mg", "mg-…") before French before English before any other code; exact and
// case-sensitive.
bool lyrics_language_rank(std::string_view a, std::string_view b);

asio::awaitable<std::optional<api::FoundLyrics>> lyrics_find(std::shared_ptr<download::HttpClient> client,
                                                             api::LyricsQuery query, SubtitleLookup subtitles);
asio::awaitable<std::vector<api::LyricsChoice>> lyrics_search(std::shared_ptr<download::HttpClient> client,
                                                              std::string title, std::optional<std::string> artist,
                                                              std::optional<double> duration);

std::optional<api::FoundLyrics> run_lyrics_find(const DownloadsHttpContext& context, api::LyricsQuery query,
                                                SubtitleLookup subtitles,
                                                std::chrono::milliseconds limit = kLyricsCallLimit);
std::vector<api::LyricsChoice> run_lyrics_search(const DownloadsHttpContext& context, std::string title,
                                                 std::optional<std::string> artist, std::optional<double> duration,
                                                 std::chrono::milliseconds limit = kLyricsCallLimit);
std::optional<std::string> run_lyrics_fetch(const DownloadsHttpContext& context, std::string url,
                                            std::chrono::milliseconds limit = kLyricsCallLimit);

}  // namespace kestova::app::downloads
