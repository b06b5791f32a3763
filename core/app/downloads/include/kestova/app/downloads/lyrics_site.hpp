// The Malagasy lyrics site, read as HTML: its search form's result list and the plain lyrics of
// a song page (read twice at once and merged, since the site scatters words of its own name
// through the text). The site's address is `lyrics_hosts().site`.
//
// Coroutines on the caller's executor; nothing fails: any fault (a refused address, the network,
// a status outside 200 to 299, a page over 1 MiB, missing markers) answers nothing or an empty
// list. Requests are sequential except the two reads of a song page.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "kestova/download/http_client.hpp"

namespace kestova::app::downloads {

// Cap of every page of the site.
inline constexpr std::size_t kSitePageCap = 1'048'576;

struct SiteResult {
    std::string title;                  // never empty
    std::string page;                   // begins with "<site>/hira/"
    std::optional<std::string> artist;  // never empty when present

    bool operator==(const SiteResult&) const = default;
};

// The results of the site's search, with the artist first and then, when that finds nothing,
// without it.
asio::awaitable<std::vector<SiteResult>> search_lyrics_site(std::shared_ptr<download::HttpClient> client,
                                                            std::string title, std::optional<std::string> artist);

// The lyrics of a song page of the site ("\n" between lines), or none.
asio::awaitable<std::optional<std::string>> fetch_site_lyrics(std::shared_ptr<download::HttpClient> client,
                                                              std::string page);

// One read of a song page.
asio::awaitable<std::optional<std::string>> scrape_site_page(std::shared_ptr<download::HttpClient> client,
                                                             std::string page);

// The result list of one search page (`site` is the site's address).
std::vector<SiteResult> parse_site_results(std::string_view html, std::string_view site);

// The lyrics text of one song page.
std::optional<std::string> read_site_lyrics(std::string_view html);

// Two reads of the same lyrics merged line by line into the words both share, in order. Copies
// with different line counts give the first. A line pair too large to compare (more than
// kMaxMergeWords words on either side, more than kMaxMergeCells table cells, or more cells than
// the page has left of kMaxMergePageCells) keeps the first copy's line: the merge's memory and
// time stay bounded on any page (real lyrics use a few thousand cells).
inline constexpr std::size_t kMaxMergeWords = 1000;
inline constexpr std::size_t kMaxMergeCells = 1'000'000;
inline constexpr std::size_t kMaxMergePageCells = 4'000'000;
std::string merge_lyrics_copies(std::string_view first, std::string_view second);

}  // namespace kestova::app::downloads
