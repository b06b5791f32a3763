/*
 * Finds lyrics for a song by asking several sources in turn, and offers a list of choices for a
 * manual search. The automatic lookup stops at the first hit: the video's subtitles, then LRCLIB,
 * both giving synced text, and last a lyrics site with plain text. The search instead gathers
 * entries from LRCLIB and the site into one list. The coroutines do the network work, and the run_
 * functions at the end wrap them for callers outside coroutines, with a time limit. A source that
 * fails counts as one without an answer, so callers see no error.
 */
#include "kestova/app/downloads/lyrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include "kestova/app/downloads/lyrics_site.hpp"
#include "kestova/app/downloads/lyrics_text.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/links/link_checks.hpp"
#include "run_limited.hpp"

namespace kestova::app::downloads {
namespace {

namespace dl = kestova::download;
using namespace asio::experimental::awaitable_operators;

constexpr std::size_t kMaxSiteChoices = 20;

// Lower ranks come first. A code matches a language exactly or with a region after a hyphen: "fr"
// and "fr-CA" rank 1, but "fra" ranks 3 because its third character is no hyphen. The size
// comparison runs first and keeps the index inside the text.
int language_rank(std::string_view code) {
    const auto is = [&](std::string_view lang) {
        return code == lang || (code.size() > lang.size() && code.starts_with(lang) && code[lang.size()] == '-');
    };
    if (is("mg")) return 0;
    if (is("fr")) return 1;
    if (is("en")) return 2;
    return 3;
}

std::optional<std::string> href_of(const std::optional<url::Url>& u) {
    if (!u) return std::nullopt;
    return u->href();
}

// The letters and digits of a text, lower-cased; everything else dropped.
std::string match_key(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::next_scalar(text, i);
        // Dropping spaces and punctuation lets different spellings meet: "Don't Stop!" and "dont
        // stop" both become "dontstop". A title made only of punctuation gives an empty key.
        if (text::is_alphanumeric(c)) text::append_utf8(kept, c);
    }
    return text::unicode_lower(kept);
}

// Exact keys are tried over the whole list first, so a partial match early in it cannot beat an
// exact one further down. The second pass accepts containment either way: "lovesong" matches
// "love" and the reverse. title_key must not be empty, since an empty text is contained in every
// key. The result points into results and is valid only as long as that vector.
const SiteResult* choose_site_result(const std::vector<SiteResult>& results, const std::string& title_key) {
    for (const auto& r : results) {
        if (match_key(r.title) == title_key) return &r;
    }
    for (const auto& r : results) {
        const std::string key = match_key(r.title);
        if (!key.empty() && (key.find(title_key) != std::string::npos || title_key.find(key) != std::string::npos))
            return &r;
    }
    return nullptr;
}

std::string free_query(const std::optional<std::string>& artist, std::string_view title) {
    const std::string q = artist.value_or("") + " " + std::string(title);
    // Without an artist the joined text starts with a space, which the trim removes.
    return std::string(text::trim_white(q));
}

api::FoundLyrics synced_from(std::string lrc, std::string source) {
    api::FoundLyrics found;
    found.lrc = std::move(lrc);
    found.source = std::move(source);
    found.synced = true;
    return found;
}

// The LRCLIB answer at `address`, and its first synced text near `duration`.
asio::awaitable<std::optional<std::string>> lrclib_synced(std::shared_ptr<dl::HttpClient> client,
                                                          std::optional<std::string> address,
                                                          std::optional<double> duration) {
    const auto body = co_await fetch_lyrics_url(std::move(client), std::move(address));
    if (!body) co_return std::nullopt;
    co_return dl::pick_synced_lyrics(*body, duration);
}

asio::awaitable<std::vector<dl::LrclibEntry>> lrclib_ranked(std::shared_ptr<dl::HttpClient> client,
                                                            std::optional<std::string> address,
                                                            std::optional<double> duration) {
    const auto body = co_await fetch_lyrics_url(std::move(client), std::move(address));
    if (!body) co_return std::vector<dl::LrclibEntry>{};
    co_return dl::lyrics_candidates(*body, duration);
}

}  // namespace

// The common way to fetch a lyrics address. A missing address, a link that fails validation, a
// failed request and an answer without text all give nothing, so callers simply go on to their
// next source. The link is validated before the request is made.
asio::awaitable<std::optional<std::string>> fetch_lyrics_url(std::shared_ptr<dl::HttpClient> client,
                                                             std::optional<std::string> address) {
    if (!address) co_return std::nullopt;
    auto checked = links::validate_download_link(*address);
    if (!checked) co_return std::nullopt;
    auto got = co_await dl::fetch_lyrics_text(std::move(client), std::move(*checked), dl::kLyricsAnswerCap);
    // Two layers are tested: the request may have failed, or it may have succeeded without a text.
    if (!got || !*got) co_return std::nullopt;
    co_return std::move(**got);
}

bool lyrics_language_rank(std::string_view a, std::string_view b) { return language_rank(a) < language_rank(b); }

asio::awaitable<std::optional<api::FoundLyrics>> lyrics_find(std::shared_ptr<dl::HttpClient> client,
                                                             api::LyricsQuery query, SubtitleLookup subtitles) {
    // 1. The online video's own subtitles, in the order of their languages.
    if (query.videoId && subtitles) {
        if (auto pairs = subtitles(*query.videoId)) {
            // A stable sort keeps the given order among subtitles of equal rank, such as "en" and
            // "en-US".
            std::stable_sort(pairs->begin(), pairs->end(),
                             [](const SubtitlePair& a, const SubtitlePair& b) { return lyrics_language_rank(a.first, b.first); });
            for (auto& pair : *pairs) {
                const auto vtt = co_await fetch_lyrics_url(client, std::move(pair.second));
                // Subtitles that cannot be fetched or converted do not end the lookup; the next
                // language is tried.
                if (!vtt) continue;
                if (auto lrc = subtitles_to_lrc(*vtt)) co_return synced_from(std::move(*lrc), "youtube");
            }
        }
    }

    // 2. The plain title and main artist; nothing to ask for without a title.
    const CleanedQuery cleaned = clean_lyrics_query(query.title, query.artist);
    // Checked only after the subtitles, because those need just the video id and can succeed
    // without a title.
    if (cleaned.title.empty()) co_return std::nullopt;

    // 3 to 5. LRCLIB: by exact fields, by track search, by free text.
    std::vector<std::optional<std::string>> lrclib;
    // The exact query needs an artist; without one the list starts with the track search.
    if (cleaned.artist) {
        std::vector<std::pair<std::string_view, std::string_view>> fields{{"track_name", cleaned.title},
                                                                          {"artist_name", *cleaned.artist}};
        // Large enough for any finite double, whose whole part has at most 309 digits. fields
        // keeps only a view of this buffer, so the address must be built before the block ends.
        char rounded[400];
        if (query.duration && std::isfinite(*query.duration) && *query.duration > 0) {
            // A duration of 215.4 becomes "215". Unknown, infinite, zero or negative durations are
            // left out of the query.
            std::snprintf(rounded, sizeof rounded, "%.0f", std::round(*query.duration));
            fields.emplace_back("duration", rounded);
        }
        lrclib.push_back(href_of(dl::lrclib_url("/get", fields)));
    }
    lrclib.push_back(href_of(dl::lrclib_get_url(cleaned.title, cleaned.artist)));
    lrclib.push_back(href_of(dl::lrclib_search_url(free_query(cleaned.artist, cleaned.title))));
    // One request at a time, most specific first: the first answer with synced text near the
    // duration ends the lookup, and the later addresses are never asked.
    for (auto& address : lrclib) {
        auto synced = co_await lrclib_synced(client, std::move(address), query.duration);
        if (synced) co_return synced_from(std::move(*synced), "lrclib");
    }

    // 6. The Malagasy lyrics site: the result whose title matches, then its page.
    const auto results = co_await search_lyrics_site(client, cleaned.title, cleaned.artist);
    const std::string title_key = match_key(cleaned.title);
    // An empty key would count as contained in any result's key and choose an unrelated song.
    if (title_key.empty() || results.empty()) co_return std::nullopt;
    const SiteResult* chosen = choose_site_result(results, title_key);
    if (!chosen) co_return std::nullopt;
    auto text = co_await fetch_site_lyrics(client, chosen->page);
    if (!text) co_return std::nullopt;
    api::FoundLyrics found;
    found.lrc = std::move(*text);
    found.source = "tononkira";
    // The site's text carries no times, so it must not be marked as synced although it travels in
    // the lrc field.
    found.synced = false;
    co_return found;
}

// Unlike lyrics_find, this only trims the title and artist and does not clean them, so the words
// typed by the user are searched as they are. A blank title returns an empty list without a
// request.
asio::awaitable<std::vector<api::LyricsChoice>> lyrics_search(std::shared_ptr<dl::HttpClient> client,
                                                              std::string title, std::optional<std::string> artist,
                                                              std::optional<double> duration) {
    std::vector<api::LyricsChoice> choices;
    title = std::string(text::trim_white(title));
    if (title.empty()) co_return choices;
    if (artist) {
        artist = std::string(text::trim_white(*artist));
        // A blank artist becomes an absent one, so the queries are built as if none had been
        // given.
        if (artist->empty()) artist.reset();
    }

    auto entries = co_await lrclib_ranked(client, href_of(dl::lrclib_get_url(title, artist)), duration);
    // The free-text search is a fallback, made only when the track search gave no candidates.
    if (entries.empty())
        entries = co_await lrclib_ranked(client, href_of(dl::lrclib_search_url(free_query(artist, title))), duration);
    for (auto& e : entries) {
        api::LyricsChoice c;
        c.track = std::move(*e.trackName);
        c.artist = std::move(e.artistName);
        c.album = std::move(e.albumName);
        c.duration = e.duration;
        c.source = "lrclib";
        c.lrc = std::move(e.syncedLyrics);
        choices.push_back(std::move(c));
    }

    auto results = co_await search_lyrics_site(client, title, artist);
    // The site's results are cut to the first 20, so 35 results lose their last 15; the LRCLIB
    // entries before them are not counted.
    if (results.size() > kMaxSiteChoices) results.resize(kMaxSiteChoices);
    for (auto& r : results) {
        api::LyricsChoice c;
        c.track = std::move(r.title);
        c.artist = std::move(r.artist);
        c.source = "tononkira";
        // Site choices carry the address of their page and no text, which saves one request per
        // result; run_lyrics_fetch takes such an address and loads the text.
        c.url = std::move(r.page);
        choices.push_back(std::move(c));
    }
    co_return choices;
}

std::optional<api::FoundLyrics> run_lyrics_find(const DownloadsHttpContext& context, api::LyricsQuery query,
                                                SubtitleLookup subtitles, std::chrono::milliseconds limit) {
    // The result is nested: the outer value is missing when run_limited has no result to give, the
    // inner one when the lookup found no lyrics. Both reach the caller as nothing.
    auto found = run_limited(context.runtime, lyrics_find(context.client, std::move(query), std::move(subtitles)), limit);
    if (!found) return std::nullopt;
    return std::move(*found);
}

std::vector<api::LyricsChoice> run_lyrics_search(const DownloadsHttpContext& context, std::string title,
                                                 std::optional<std::string> artist, std::optional<double> duration,
                                                 std::chrono::milliseconds limit) {
    auto choices = run_limited(
        context.runtime, lyrics_search(context.client, std::move(title), std::move(artist), duration), limit);
    // The coroutine hands over its list only at its end, so without a result the choices gathered
    // up to then are lost too, and the caller gets an empty list.
    return choices.value_or(std::vector<api::LyricsChoice>{});
}

std::optional<std::string> run_lyrics_fetch(const DownloadsHttpContext& context, std::string url,
                                            std::chrono::milliseconds limit) {
    auto text = run_limited(context.runtime, fetch_site_lyrics(context.client, std::move(url)), limit);
    if (!text) return std::nullopt;
    return std::move(*text);
}

}  // namespace kestova::app::downloads
