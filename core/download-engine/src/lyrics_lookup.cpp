/*
 * Prepares song titles and artist names for a lyrics search, builds the search address, downloads
 * the answer and reads timed lyrics out of its JSON. The steps fit together in that order: cleaned
 * text goes into lrclib_search_url or lrclib_get_url, the address into fetch_lyrics_text, and the
 * text into pick_synced_lyrics for one result or lyrics_candidates for a ranked list. The state
 * shared between calls is the host setting, which lrclib_url reads anew for each address. A
 * malformed answer ends as an empty result or an error text, never as half-read entries.
 */
#include "kestova/download/lyrics_lookup.hpp"

#include "setting_slot.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>

#include "kestova/common/text.hpp"
#include "kestova/download/http_rules.hpp"
#include "kestova/json/json.hpp"

#ifndef KV_LRCLIB_API_BASE
// Has no slash at its end, because the path that lrclib_url appends brings its own, as in
// "/search".
#define KV_LRCLIB_API_BASE "https://lrclib.net/api"
#endif
#ifndef KV_LYRICS_SITE_ADDRESS
#define KV_LYRICS_SITE_ADDRESS "https://tononkira.serasera.org"
#endif

namespace kestova::download {
namespace {

// Immortal: lyrics calls on worker threads may read it while the process exits.
SettingSlot<LyricsHosts>& host_slot() {
    static auto* slot = new SettingSlot<LyricsHosts>(LyricsHosts{KV_LRCLIB_API_BASE, KV_LYRICS_SITE_ADDRESS});
    return *slot;
}

// Compared with the result of lyrics_word_core, so entries must be lower case with no punctuation
// at their ends. The array size must match the number of words: a larger one would add empty
// entries, and those would match the empty core of a word such as "-".
constexpr std::array<std::string_view, 22> kNoiseWords = {
    "clip", "officiel", "officielle", "official", "video",     "vidéo", "lyrics",    "lyric",
    "paroles", "audio", "4k",         "hd",       "fhd",       "nouveauté", "nouveaute", "gasy",
    "music", "visualizer", "prod",    "live",     "version",   "remix"};

// Searched in lowered text, so these must be lower case. The blanks around "x" and "avec" keep
// letters inside a name from cutting it, while " feat" is left open at its end and so also finds "
// feat." and " featuring".
constexpr std::array<std::string_view, 7> kCollaborationMarkers = {" feat", " ft.", " ft ", " x ", " & ", ",", " avec "};

constexpr std::size_t kMaxCandidates = 20;

// Valid text passes through untouched. Otherwise the body is decoded scalar by scalar and encoded
// again, so the result is UTF-8 whatever the server sent; the loop advances because next_scalar
// moves `i`.
std::string to_utf8_lossy(std::string body) {
    if (text::valid_utf8(body)) return body;
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size();) text::append_utf8(out, text::next_scalar(body, i));
    return out;
}

// Optional text: a string, or null/absent.
bool read_text(const json::Value& v, std::optional<std::string>& out) {
    if (v.is_null()) return true;
    const auto* s = v.get_if<std::string>();
    if (!s) return false;
    out = *s;
    return true;
}

// The parser may deliver a number in any of three types, so 215 and 215.0 both end up as the same
// double. Null succeeds and leaves `out` unset.
bool read_number(const json::Value& v, std::optional<double>& out) {
    if (v.is_null()) return true;
    if (const auto* d = v.get_if<double>()) {
        out = *d;
    } else if (const auto* i = v.get_if<std::int64_t>()) {
        out = static_cast<double>(*i);
    } else if (const auto* u = v.get_if<std::uint64_t>()) {
        out = static_cast<double>(*u);
    } else {
        return false;
    }
    return true;
}

// Unlike the two readers above, null is refused here: `out` is a plain bool with no state for
// "unknown".
bool read_flag(const json::Value& v, bool& out) {
    const auto* b = v.get_if<bool>();
    if (!b) return false;
    out = *b;
    return true;
}

tl::expected<LrclibEntry, std::string> read_entry(const json::Value& v) {
    LrclibEntry e;
    // The array form has no names, so position decides the meaning: lyrics, duration, instrumental
    // flag, track, artist, album. The order must stay in step with whoever writes such arrays.
    if (const auto* a = v.get_if<json::Array>()) {
        if (a->size() != 6) return tl::unexpected(std::string("an entry array does not hold six values"));
        if (read_text((*a)[0], e.syncedLyrics) && read_number((*a)[1], e.duration) && read_flag((*a)[2], e.instrumental) &&
            read_text((*a)[3], e.trackName) && read_text((*a)[4], e.artistName) && read_text((*a)[5], e.albumName))
            return e;
        return tl::unexpected(std::string("an entry value has the wrong type"));
    }
    const auto* o = v.get_if<json::Object>();
    if (!o) return tl::unexpected(std::string("an entry is neither an object nor an array"));
    // Absent members keep their defaults and unknown ones are ignored; only a member of the wrong
    // type fails the entry. Once `ok` is false, the later reads are skipped.
    bool ok = true;
    if (const auto* m = o->find("syncedLyrics")) ok = ok && read_text(*m, e.syncedLyrics);
    if (const auto* m = o->find("duration")) ok = ok && read_number(*m, e.duration);
    if (const auto* m = o->find("instrumental")) ok = ok && read_flag(*m, e.instrumental);
    if (const auto* m = o->find("trackName")) ok = ok && read_text(*m, e.trackName);
    if (const auto* m = o->find("artistName")) ok = ok && read_text(*m, e.artistName);
    if (const auto* m = o->find("albumName")) ok = ok && read_text(*m, e.albumName);
    if (!ok) return tl::unexpected(std::string("an entry member has the wrong type"));
    return e;
}

tl::expected<json::Value, std::string> parse_answer(std::string_view answer) {
    json::Options options;
    // With repeated keys refused, a member lookup in read_entry can't depend on which of two equal
    // names wins.
    options.duplicate_keys = json::DuplicateKeys::refuse;
    auto v = json::parse(answer, options);
    if (!v) return tl::unexpected(std::move(v.error().message));
    return std::move(*v);
}

tl::expected<std::vector<LrclibEntry>, std::string> read_entries(const json::Value& v) {
    const auto* a = v.get_if<json::Array>();
    if (!a) return tl::unexpected(std::string("the answer is not a list"));
    std::vector<LrclibEntry> out;
    out.reserve(a->size());
    for (const auto& item : *a) {
        auto e = read_entry(item);
        // One bad entry rejects the whole list, so callers get either all entries or none.
        if (!e) return tl::unexpected(std::move(e.error()));
        out.push_back(std::move(*e));
    }
    return out;
}

bool has_usable_synced(const LrclibEntry& e) {
    if (e.instrumental || !e.syncedLyrics) return false;
    const std::string& s = *e.syncedLyrics;
    // A cheap test for at least one timed line. The stamp "[00:12.34]" alone is 10 bytes and
    // fails; with one letter after it the text reaches 11 and passes.
    return s.find('[') != std::string::npos && text::trim_white(s).size() >= 11;
}

// |entry − target|; none when either is unknown (or the difference is no number).
std::optional<double> duration_gap(const LrclibEntry& e, std::optional<double> target) {
    if (!target || !e.duration) return std::nullopt;
    const double gap = std::fabs(*e.duration - *target);
    // Infinity minus infinity gives NaN, which would break the ordering in lyrics_candidates, as
    // it compares false with everything.
    if (std::isnan(gap)) return std::nullopt;
    return gap;
}

void append_form(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : value) {
        // The unsigned value is needed for the table lookups below: a byte above 127 could be
        // negative as a plain char and index before kHex. Multi-byte characters are escaped byte
        // by byte, so "é" becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

}  // namespace

LyricsHosts lyrics_hosts() { return host_slot().get(); }

// Takes effect for addresses built afterwards; one already built keeps its old host.
void set_lyrics_hosts(LyricsHosts hosts) { host_slot().set(std::move(hosts)); }

asio::awaitable<tl::expected<std::optional<std::string>, DownloadError>> fetch_lyrics_text(
    std::shared_ptr<HttpClient> client, url::Url address, std::size_t cap) {
    using Out = tl::expected<std::optional<std::string>, DownloadError>;
    // `client` is held by value, so the coroutine's own share keeps it alive across the
    // suspensions below.
    HttpRequest request;
    request.url = std::move(address);
    auto got = co_await client->get(std::move(request));
    if (!got) co_return Out(tl::unexpect, download_error_from_http(got.error()));
    const std::unique_ptr<HttpResponse> response = std::move(*got);
    const uint16_t status = response->status();
    // Not found is an ordinary outcome: a success holding no text, which callers can tell apart
    // from a failed request.
    if (status == 404) co_return Out(std::nullopt);
    if (status < 200 || status > 299) co_return Out(tl::unexpect, DownloadError::http(status));
    std::string body;
    std::string piece;
    for (;;) {
        auto more = co_await response->read(piece);
        if (!more) co_return Out(tl::unexpect, download_error_from_http(more.error()));
        if (!*more) break;
        // Checked before appending, so `body` never grows past `cap`; exactly `cap` bytes still
        // pass. The limit counts bytes as received, before any UTF-8 repair.
        if (body.size() + piece.size() > cap)
            co_return Out(tl::unexpect, DownloadError::unsupported("the answer is too large"));
        body += piece;
    }
    co_return Out(to_utf8_lossy(std::move(body)));
}

// Keeps the order of the pairs. The single pair "q" and "a b&c" gives "q=a+b%26c", so a separator
// inside a value can't start a new pair.
std::string form_encoded(std::span<const std::pair<std::string_view, std::string_view>> pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        append_form(out, key);
        out += '=';
        append_form(out, value);
    }
    return out;
}

// Only the query is escaped; `path` goes in as it is and must start with a slash. The result is
// empty when the configured host makes an address that does not parse.
std::optional<url::Url> lrclib_url(std::string_view path,
                                   std::span<const std::pair<std::string_view, std::string_view>> query) {
    std::string address = lyrics_hosts().lrclib_api;
    address += path;
    address += '?';
    address += form_encoded(query);
    return url::parse(address);
}

std::optional<url::Url> lrclib_search_url(std::string_view query) {
    const std::pair<std::string_view, std::string_view> q[] = {{"q", query}};
    return lrclib_url("/search", q);
}

// Also goes to "/search", but with title and artist as separate fields instead of one free query.
// Without an artist the title is sent alone.
std::optional<url::Url> lrclib_get_url(std::string_view title, const std::optional<std::string>& artist) {
    std::vector<std::pair<std::string_view, std::string_view>> q{{"track_name", title}};
    if (artist) q.emplace_back("artist_name", *artist);
    return lrclib_url("/search", q);
}

tl::expected<std::vector<LrclibEntry>, std::string> parse_lrclib_entries(std::string_view answer) {
    auto v = parse_answer(answer);
    if (!v) return tl::unexpected(std::move(v.error()));
    return read_entries(*v);
}

std::optional<std::string> pick_synced_lyrics(std::string_view answer, std::optional<double> duration) {
    auto v = parse_answer(answer);
    if (!v) return std::nullopt;
    std::vector<LrclibEntry> entries;
    // A lone object counts as a list of one here, whereas parse_lrclib_entries accepts a list
    // only.
    if (v->is_object()) {
        auto one = read_entry(*v);
        if (!one) return std::nullopt;
        entries.push_back(std::move(*one));
    } else {
        auto list = read_entries(*v);
        if (!list) return std::nullopt;
        entries = std::move(*list);
    }
    for (auto& e : entries) {
        const auto gap = duration_gap(e, duration);
        // For a target of 200 seconds, an entry of 204 passes and one of 205 is skipped. An
        // unknown duration on either side rules nothing out, and the first entry that passes wins,
        // even if a later one is closer.
        if (gap && *gap > 4.0) continue;
        if (!has_usable_synced(e)) continue;
        return std::move(e.syncedLyrics);
    }
    return std::nullopt;
}

std::vector<LrclibEntry> lyrics_candidates(std::string_view answer, std::optional<double> duration) {
    auto entries = parse_lrclib_entries(answer);
    if (!entries) return {};
    std::vector<LrclibEntry> kept;
    for (auto& e : *entries) {
        if (has_usable_synced(e) && e.trackName && !text::trim_white(*e.trackName).empty()) kept.push_back(std::move(e));
    }
    if (duration) {
        // Sorting small keys with their indexes lets each entry be moved just once, into its final
        // place.
        std::vector<std::pair<std::optional<double>, std::size_t>> keys;
        keys.reserve(kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) keys.emplace_back(duration_gap(kept[i], duration), i);
        // Nearest duration first, unknown ones last, ties in answer order. For a target of 200,
        // entries of 210, unknown and 199 come out as 199, 210, unknown.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            if (a.first && b.first) return *a.first < *b.first;
            return a.first.has_value() && !b.first.has_value();
        });
        std::vector<LrclibEntry> sorted;
        sorted.reserve(kept.size());
        for (const auto& k : keys) sorted.push_back(std::move(kept[k.second]));
        kept = std::move(sorted);
    }
    // Cut only after sorting, so the closest entries survive rather than the first ones listed.
    if (kept.size() > kMaxCandidates) kept.resize(kMaxCandidates);
    return kept;
}

std::string lyrics_word_core(std::string_view word) {
    const std::string lower = text::unicode_lower(word);
    const auto chars = text::decode_utf8(lower);  // ends with {0, size}
    // `last` starts on the closing {0, size} element, which gives the end offset and keeps this
    // subtraction from wrapping for an empty word. "(HD)" is lowered, then narrowed to offsets 1
    // to 3, giving "hd"; a word of punctuation alone gives an empty string.
    std::size_t first = 0, last = chars.size() - 1;
    while (first < last && !text::is_alphanumeric(chars[first].first)) ++first;
    while (last > first && !text::is_alphanumeric(chars[last - 1].first)) --last;
    return lower.substr(chars[first].second, chars[last].second - chars[first].second);
}

bool is_lyrics_noise_word(std::string_view core) {
    return std::find(kNoiseWords.begin(), kNoiseWords.end(), core) != kNoiseWords.end();
}

bool title_word_kept(std::string_view word) {
    const std::string lower = text::unicode_lower(word);
    // Drops bare years from 2000 to 2099: "2021" goes, while "1999" and "20th" stay.
    if (lower.size() == 4 && lower.starts_with("20") &&
        std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return !is_lyrics_noise_word(lyrics_word_core(word));
}

// The words are views into `text`, which must outlive them. Runs of white space yield no empty
// words, since `at` then equals `start`.
std::vector<std::string_view> white_space_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (!text::is_white_space(text::next_scalar(text, i))) continue;
        if (at > start) words.push_back(text.substr(start, at - start));
        start = i;
    }
    if (start < text.size()) words.push_back(text.substr(start));
    return words;
}

// "Song - Clip Officiel (4K) 2021" loses its last four words, leaving "Song -", and the trim below
// makes it "Song". A title made of noise words alone comes back empty.
std::string clean_title_for_lyrics(std::string_view text) {
    std::string joined;
    for (const auto word : white_space_words(text)) {
        if (!title_word_kept(word)) continue;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    // The words hold no white space, so only "," and "-" (and the joining blanks) remain to trim.
    const auto edge = [](char c) { return c == ' ' || c == ',' || c == '-'; };
    std::size_t a = 0, b = joined.size();
    while (a < b && edge(joined[a])) ++a;
    while (b > a && edge(joined[b - 1])) --b;
    return joined.substr(a, b - a);
}

std::optional<std::size_t> first_marker(std::string_view text, std::span<const std::string_view> markers) {
    // Lowering ASCII letters alone keeps byte offsets unchanged, so a position found in `lower` is
    // also valid in `text`.
    const std::string lower = text::ascii_lower(text);
    std::optional<std::size_t> best;
    for (const auto marker : markers) {
        const auto at = lower.find(marker);
        if (at != std::string::npos && (!best || at < *best)) best = at;
    }
    return best;
}

// The earliest marker cuts, whatever its place in the list: "A & B feat. C" is cut at offset 1 and
// gives "A".
std::string main_artist_for_lyrics(std::string_view name) {
    const auto cut = first_marker(name, kCollaborationMarkers);
    return clean_title_for_lyrics(cut ? name.substr(0, *cut) : name);
}

// Reads "m:s" or "h:m:s" with an optional fraction into milliseconds: "1:02.5" is 62 seconds plus
// 500, so 62500. Parts may exceed 59, so "90:75" counts as 5475 seconds, but a lone number without
// a colon is refused.
std::optional<uint64_t> parse_clock_time(std::string_view text) {
    const std::string_view t = text::trim_white(text);
    const auto dot = t.find('.');
    const std::string_view clock = t.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view("0") : t.substr(dot + 1);
    fraction = fraction.substr(0, 3);
    if (fraction.empty()) return std::nullopt;
    uint64_t millis = 0;
    // Runs three times even for a short fraction, which pads it with zeros: "5" becomes 500 and
    // "05" becomes 50. Digits past the third were cut off above, without rounding.
    for (std::size_t i = 0; i < 3; ++i) {
        millis *= 10;
        if (i < fraction.size()) {
            if (fraction[i] < '0' || fraction[i] > '9') return std::nullopt;
            millis += static_cast<uint64_t>(fraction[i] - '0');
        }
    }
    std::vector<uint64_t> pieces;
    std::size_t from = 0;
    for (;;) {
        const auto colon = clock.find(':', from);
        const std::string_view piece = clock.substr(from, colon == std::string_view::npos ? colon : colon - from);
        uint64_t value = 0;
        // For an unsigned target, from_chars accepts no sign or blank, and the end check refuses
        // trailing characters such as the "a" in "12a".
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
        pieces.push_back(value);
        if (pieces.size() > 3) return std::nullopt;
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    static constexpr uint64_t kUnits2[] = {60, 1}, kUnits3[] = {3600, 60, 1};
    std::span<const uint64_t> units;
    if (pieces.size() == 2) {
        units = kUnits2;
    } else if (pieces.size() == 3) {
        units = kUnits3;
    } else {
        return std::nullopt;
    }
    uint64_t seconds = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        uint64_t part = 0;
        // Very large parts are refused rather than wrapped into a small, plausible time.
        if (__builtin_mul_overflow(pieces[i], units[i], &part) || __builtin_add_overflow(seconds, part, &seconds))
            return std::nullopt;
    }
    uint64_t total = 0;
    if (__builtin_mul_overflow(seconds, uint64_t{1000}, &total) || __builtin_add_overflow(total, millis, &total))
        return std::nullopt;
    return total;
}

}  // namespace kestova::download
