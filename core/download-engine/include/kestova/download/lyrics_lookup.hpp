// The pieces of the lyrics lookup: the bounded fetch of a text answer, the LRCLIB addresses and
// the reading of its answers, the choice of one synced text or of a list of candidates, the
// clean-up of titles and artist names used as queries, and the reading of clock times.
//
// The two outside addresses (the LRCLIB API base and the lyrics site's base) are settings of the
// core: build defaults that `set_lyrics_hosts` replaces (tests point them at loopback servers).
//
// Everything but the fetch is a pure computation on any thread; the readers and selectors never
// fail (an unreadable answer gives no lyrics or no candidates). The fetch is a coroutine on the
// caller's executor that sets no time limit of its own: the client's time-outs apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/url/url.hpp"

namespace kestova::download {

// Cap of every LRCLIB answer and subtitle file.
inline constexpr std::size_t kLyricsAnswerCap = 524'288;

struct LyricsHosts {
    std::string lrclib_api;  // the API root, without a trailing "/" ("/get", "/search" follow)
    std::string site;        // the lyrics site's address, without a trailing "/"
};
// The current addresses; any thread.
LyricsHosts lyrics_hosts();
void set_lyrics_hosts(LyricsHosts hosts);

// GET `address`: the body as UTF-8 text (invalid sequences replaced by U+FFFD) for a status of
// 200 to 299; none for 404; Http for any other status; the client's failure as a download error;
// Unsupported "the answer is too large" once the body passes `cap` bytes (exactly `cap` is read).
asio::awaitable<tl::expected<std::optional<std::string>, DownloadError>> fetch_lyrics_text(
    std::shared_ptr<HttpClient> client, url::Url address, std::size_t cap);

// Query pairs in the form encoding of URL queries ("a=b+c&d=%26"): letters, digits and "*-._"
// stay, a space becomes "+", every other byte is percent-encoded.
std::string form_encoded(std::span<const std::pair<std::string_view, std::string_view>> pairs);

// The LRCLIB API base followed by `path` and the form-encoded query; none when that address does
// not parse.
std::optional<url::Url> lrclib_url(std::string_view path,
                                   std::span<const std::pair<std::string_view, std::string_view>> query);
// "/search?q=<query>".
std::optional<url::Url> lrclib_search_url(std::string_view query);
// "/search?track_name=<title>[&artist_name=<artist>]".
std::optional<url::Url> lrclib_get_url(std::string_view title, const std::optional<std::string>& artist);

struct LrclibEntry {
    std::optional<std::string> syncedLyrics;
    std::optional<double> duration;  // seconds
    bool instrumental = false;
    std::optional<std::string> trackName;
    std::optional<std::string> artistName;
    std::optional<std::string> albumName;

    bool operator==(const LrclibEntry&) const = default;
};

// A JSON array of entries, each an object (unknown members skipped) or an array of the six
// values in declaration order. A member of the wrong type or given twice refuses the whole
// answer; the message says why.
tl::expected<std::vector<LrclibEntry>, std::string> parse_lrclib_entries(std::string_view answer);

// The untrimmed synced lyrics of the first usable entry (not instrumental, within 4 s of
// `duration` when both are known, synced text holding "[" and at least 11 bytes once trimmed).
// A lone entry object is read as a list of one.
std::optional<std::string> pick_synced_lyrics(std::string_view answer, std::optional<double> duration);

// At most 20 usable entries that also carry a track name, closest to `duration` first (entries
// without a duration last, ties in the service's order); an unreadable answer gives none.
std::vector<LrclibEntry> lyrics_candidates(std::string_view answer, std::optional<double> duration);

// The words of a text split at Unicode white space (runs count as one separator).
std::vector<std::string_view> white_space_words(std::string_view text);

// The word lower-cased (Unicode) with the characters that are neither letters nor digits trimmed
// from both ends.
std::string lyrics_word_core(std::string_view word);
// One of the 22 words that titles carry for decoration ("official", "video", "4k", "remix" …),
// given as `lyrics_word_core` answers it.
bool is_lyrics_noise_word(std::string_view core);

// False for a year 2000 to 2099 written alone and for a decoration word.
bool title_word_kept(std::string_view word);
// The kept words joined by single spaces, without white space, "," or "-" at either end.
std::string clean_title_for_lyrics(std::string_view text);

// The byte offset of the earliest occurrence of any marker in `text`, ASCII case ignored (the
// markers are lower-case ASCII); none when no marker occurs.
std::optional<std::size_t> first_marker(std::string_view text, std::span<const std::string_view> markers);
// The name before its first collaboration marker (" feat", " ft.", " ft ", " x ", " & ", ",",
// " avec "), cleaned like a title.
std::string main_artist_for_lyrics(std::string_view name);

// "m:ss[.fff]" or "h:mm:ss[.fff]" in milliseconds; at most three fraction digits are read, and
// any further characters are not looked at.
std::optional<uint64_t> parse_clock_time(std::string_view text);

}  // namespace kestova::download
