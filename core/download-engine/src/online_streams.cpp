/*
 * Turns an extractor's JSON answer into a RawStream and draws from extractor data what playback
 * and search lists need: tracks, request headers, expiry times, subtitles and an audio manifest.
 * parse_raw_stream reads into StreamFields first, then convert checks and copies the three nested
 * values. The helpers after it work on data already parsed and answer with an empty result where
 * something does not fit. They share only the host setting, which is copied out under its lock, so
 * a replacement counts from the next call on.
 */
#include "kestova/download/online_streams.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include <kestova/json/records.hpp>

#include "kestova/download/playlist_entries.hpp"
#include "kestova/links/link_checks.hpp"
#include "kestova/common/text.hpp"
#include "setting_slot.hpp"

namespace kestova::download {
namespace {

// What the reader fills before the three whole values are converted.
struct StreamFields {
    std::optional<std::string> id, url, ext;
    std::optional<double> abr;
    std::optional<std::string> acodec, vcodec;
    std::optional<bool> is_live;
    // Kept as raw JSON, so its type is not judged here; parse_raw_stream hands it on unchanged.
    json::Value has_drm;
    std::optional<std::string> protocol;
    std::optional<double> duration;
    std::optional<std::string> live_status;
    // Read whole, so that a repeated top-level key refuses the answer (inside them a repeated key
    // keeps its later value), then converted.
    json::Value formats, subtitles, http_headers;
};

}  // namespace
}  // namespace kestova::download

namespace kestova::json {

// Must be declared before parse_raw_stream uses read_record with StreamFields, because C++
// requires an explicit specialisation ahead of the use that would instantiate the general
// template.
template <>
struct RecordFields<download::StreamFields> {
    using S = download::StreamFields;
    static constexpr std::string_view name = "RawStream";
    static constexpr std::array fields{
        field<&S::id>("id"),           field<&S::url>("url"),
        field<&S::ext>("ext"),         field<&S::abr>("abr"),
        field<&S::acodec>("acodec"),   field<&S::vcodec>("vcodec"),
        field<&S::is_live>("is_live"), field<&S::has_drm>("has_drm"),
        field<&S::protocol>("protocol"), field<&S::duration>("duration"),
        field<&S::live_status>("live_status"),
        field<&S::formats>("formats", json::Reading::later_keys_win),
        field<&S::subtitles>("subtitles", json::Reading::later_keys_win),
        field<&S::http_headers>("http_headers", json::Reading::later_keys_win),
    };
};

}  // namespace kestova::json

namespace kestova::download {
namespace {

// The slot is built on the first call, by exactly one thread even if several arrive together, and
// holds the hosts below until set_video_site_hosts replaces them.
SettingSlot<VideoSiteHosts>& host_slot() {
    // Immortal: read by workers until the process ends.
    static auto* const slot = new SettingSlot<VideoSiteHosts>(
        VideoSiteHosts{"https://www.youtube.com/watch?v=", "youtube.com", "googlevideo.com", "ytimg.com"});
    return *slot;
}

using Refusal = tl::unexpected<std::string>;

// A text field of a two-field record: a text, null or absent; anything else refuses.
tl::expected<std::optional<std::string>, std::string> text_of(const json::Value* v, std::string_view what) {
    // Both cases give the same empty optional, so callers cannot tell an absent key from an
    // explicit null.
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (const auto* s = v->get_if<std::string>()) return *s;
    return Refusal("wrong type of " + std::string(what));
}

// A two-field record from an object by key, or from an array of the two fields in order.
tl::expected<std::pair<std::optional<std::string>, std::optional<std::string>>, std::string> pair_record(
    const json::Value& v, std::string_view record, std::string_view first, std::string_view second) {
    const json::Value* a = nullptr;
    const json::Value* b = nullptr;
    // The object form ignores keys other than the two named ones and accepts their absence. The
    // array form must have exactly two elements, so a list of one or three falls through to the
    // refusal.
    if (v.is_object()) {
        a = v.find(first);
        b = v.find(second);
    } else if (const auto* array = v.get_if<json::Array>(); array != nullptr && array->size() == 2) {
        a = &(*array)[0];
        b = &(*array)[1];
    } else {
        return Refusal("wrong type of " + std::string(record));
    }
    auto x = text_of(a, first);
    if (!x) return Refusal(x.error());
    auto y = text_of(b, second);
    if (!y) return Refusal(y.error());
    return std::pair{std::move(*x), std::move(*y)};
}

// Fills the three nested members of `out`, leaving a member unset when its value is null. The
// first fault stops the work with `out` partly filled, which does no harm because parse_raw_stream
// then drops it.
tl::expected<void, std::string> convert(const json::Value& formats, const json::Value& subtitles,
                                        const json::Value& http_headers, RawStream& out) {
    if (!formats.is_null()) {
        const auto* list = formats.get_if<json::Array>();
        if (list == nullptr) return Refusal("formats is not a list");
        // Set before the loop, so that an empty list stays distinct from an absent one.
        out.formats.emplace();
        for (const auto& item : *list) {
            auto p = pair_record(item, "RawManifestFormat", "protocol", "manifest_url");
            if (!p) return Refusal(p.error());
            out.formats->push_back({std::move(p->first), std::move(p->second)});
        }
    }
    if (!subtitles.is_null()) {
        const auto* map = subtitles.get_if<json::Object>();
        if (map == nullptr) return Refusal("subtitles is not a map");
        out.subtitles.emplace();
        for (const auto& [language, tracks] : *map) {
            const auto* list = tracks.get_if<json::Array>();
            if (list == nullptr) return Refusal("a subtitle list is not a list");
            // Creates the language's entry before its tracks are read, so a language with an empty
            // list is still present.
            auto& kept = (*out.subtitles)[language];
            for (const auto& item : *list) {
                auto p = pair_record(item, "RawSubtitleTrack", "ext", "url");
                if (!p) return Refusal(p.error());
                kept.push_back({std::move(p->first), std::move(p->second)});
            }
        }
    }
    if (!http_headers.is_null()) {
        const auto* map = http_headers.get_if<json::Object>();
        if (map == nullptr) return Refusal("http_headers is not a map");
        out.http_headers.emplace();
        for (const auto& [name, value] : *map) {
            // A null refuses here as well, unlike the null fields that pair_record lets through.
            const auto* text = value.get_if<std::string>();
            if (text == nullptr) return Refusal("a header value is not a text");
            out.http_headers->emplace(name, *text);
        }
    }
    return {};
}

// The address in its normalised form, when it is an absolute https address with a host and no
// credentials. No length rule: signed manifest, subtitle and picture addresses run long, and
// they are played or fetched, never stored as a task's link.
std::optional<url::Url> checked_https(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // White space around the address is dropped before parsing, so padding alone does not refuse
    // it.
    auto checked = url::parse(text::trim_white(*text));
    if (!checked || checked->scheme != "https" || checked->host.empty()) return std::nullopt;
    if (!checked->username.empty() || !checked->password.empty()) return std::nullopt;
    return std::move(*checked);
}

// Covers C0, DEL and C1, tab and line breaks included. It needs a decoded character: tested byte
// by byte, UTF-8 continuation bytes from 0x80 to 0x9f would pass for C1 controls.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Changes A to Z only and ignores the locale; bytes of non-ASCII characters pass through
// untouched.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Accepts decimal digits with one optional leading plus: "+12" gives 12, while "", "+", "-1" and
// "1 " give nothing.
std::optional<uint64_t> valid_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, as the product itself could wrap. With n at
        // 1844674407370955161 a next digit of 5 just fits the maximum, and a 6 is refused.
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

// The -1 for other characters is what form_decoded tests to recognise a broken escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One name or value of a URL-encoded form: "+" is a space, "%hh" its byte.
std::string form_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign, so a text ending in "%2" is never
        // read past its end. "a%3Db+c" becomes "a=b c", since 3 * 16 + 13 is 61, the code of "=".
        const int hi = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(text[i + 2]) : -1;
        if (lo >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            // The percent sign of a broken escape is kept as it is, and the characters after it
            // are then read normally: "%zz" stays "%zz".
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

// A text of white space alone counts as missing, which lets callers fall back or skip with one
// test.
std::optional<std::string> trimmed_nonempty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t(text::trim_white(*text));
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

VideoSiteHosts video_site_hosts() { return host_slot().get(); }

void set_video_site_hosts(VideoSiteHosts hosts) { host_slot().set(std::move(hosts)); }

// Gives either a whole stream or an error text, never a partly filled stream. The size limit is
// handed to the reader, and the nested values are converted only after the top level has been
// read.
tl::expected<RawStream, std::string> parse_raw_stream(std::string_view answer) {
    auto fields = json::read_record<StreamFields>(answer, {.max_bytes = kMaxExtractorAnswerBytes});
    if (!fields) return Refusal(std::string(fields.error().description()));
    RawStream out;
    out.id = std::move(fields->id);
    out.url = std::move(fields->url);
    out.ext = std::move(fields->ext);
    out.abr = fields->abr;
    out.acodec = std::move(fields->acodec);
    out.vcodec = std::move(fields->vcodec);
    out.is_live = fields->is_live;
    out.has_drm = std::move(fields->has_drm);
    out.protocol = std::move(fields->protocol);
    out.duration = fields->duration;
    out.live_status = std::move(fields->live_status);
    if (auto converted = convert(fields->formats, fields->subtitles, fields->http_headers, out); !converted)
        return Refusal(converted.error());
    return out;
}

// An empty text has no such character and gives false, so a caller that needs a real id must check
// the length too, as is_video_id does.
bool contains_non_id_char(std::string_view text) {
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return true;
    }
    return false;
}

bool is_video_id(std::string_view text) { return text.size() == 11 && !contains_non_id_char(text); }

// The id is appended without escaping, which works because is_video_id admits only letters,
// digits, "-" and "_".
std::optional<std::string> watch_url_for_id(std::string_view id) {
    if (!is_video_id(id)) return std::nullopt;
    return video_site_hosts().watch_prefix + std::string(id);
}

// Keeps the order of the entries and drops each one that fails a test, without reporting it. An
// absent type or live status passes; an absent id, duration or title does not.
std::vector<api::OnlineTrack> filter_search_results(std::vector<RawEntry> entries) {
    std::vector<api::OnlineTrack> tracks;
    std::unordered_set<std::string> seen;
    for (auto& entry : entries) {
        if (entry.type && *entry.type != "url") continue;
        if (entry.live_status &&
            (*entry.live_status == "is_upcoming" || *entry.live_status == "post_live" || *entry.live_status == "is_live")) {
            continue;
        }
        if (!entry.id || !is_video_id(*entry.id)) continue;
        // Written as a negated comparison so that NaN is dropped too: NaN > 0 is false. Infinity
        // passes that test and is caught by isfinite.
        if (!entry.duration || !(*entry.duration > 0) || !std::isfinite(*entry.duration)) continue;
        auto title = trimmed_nonempty(entry.title);
        if (!title) continue;
        // Recorded only after the other tests, so an entry dropped for a missing title does not
        // shut out a later, complete entry with the same id.
        if (!seen.insert(*entry.id).second) continue;
        api::OnlineTrack track;
        track.videoId = *entry.id;
        track.title = std::move(*title);
        track.channel = trimmed_nonempty(entry.channel);
        // The uploader stands in when the channel is absent or blank.
        if (!track.channel) track.channel = trimmed_nonempty(entry.uploader);
        track.durationSecs = *entry.duration;
        auto picture = pick_entry_thumbnail(entry);
        // The check only decides whether the picture is kept; the stored text is the original, not
        // the normalised address. A refused picture costs the track its thumbnail and nothing
        // else.
        if (checked_https(picture)) track.thumbnail = std::move(picture);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Names are compared in lower case but returned as they were spelled. An unsuitable value drops
// its header whole; it is not cut or cleaned.
std::vector<std::pair<std::string, std::string>> kept_stream_headers(
    const std::optional<std::map<std::string, std::string>>& headers) {
    static constexpr std::array<std::string_view, 6> kPassed{"user-agent", "accept",  "accept-language",
                                                             "referer",    "origin",  "sec-fetch-mode"};
    std::vector<std::pair<std::string, std::string>> kept;
    if (!headers) return kept;
    for (const auto& [name, value] : *headers) {
        const std::string lower = lower_ascii(name);
        if (std::find(kPassed.begin(), kPassed.end(), lower) == kPassed.end()) continue;
        if (value.size() > 1024) continue;
        bool clean = true;
        // next_scalar moves `i` forward, which is why the loop has no step of its own. CR and LF
        // count as controls, and in HTTP/1.1 they would end the header line early.
        for (std::size_t i = 0; i < value.size() && clean;) clean = !is_control(text::next_scalar(value, i));
        if (clean) kept.emplace_back(name, value);
    }
    return kept;
}

// Looks for "expire" as a query parameter first and as a path segment second. Both the query
// "a=1&expire=1700000000" and the path "/x/expire/1700000000/y" give 1700000000.
std::optional<uint64_t> stream_url_expiry(const url::Url& address) {
    if (address.query) {
        std::string_view rest = *address.query;
        while (true) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            if (!pair.empty()) {
                const auto eq = pair.find('=');
                if (form_decoded(pair.substr(0, eq)) == "expire") {
                    const std::string value = eq == std::string_view::npos ? "" : form_decoded(pair.substr(eq + 1));
                    // Only the first "expire" parameter is judged. If its value is no number, the
                    // search goes on in the path, not in later parameters.
                    if (auto n = valid_number(value)) return n;
                    break;
                }
            }
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
    }
    if (address.opaque_path()) return std::nullopt;
    std::string_view path = address.path;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    bool after_expire = false;
    while (true) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // The segment right after "expire" decides alone: a number is returned, anything else ends
        // the search with no result.
        if (after_expire) return valid_number(segment);
        after_expire = segment == "expire";
        if (slash == std::string_view::npos) return std::nullopt;
        path.remove_prefix(slash + 1);
    }
}

// A clock set before 1970 gives 0, where a plain cast of the negative count would give a huge
// time.
uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

// A known expiry is returned even if it has passed; an unknown one becomes an hour from now.
uint64_t expiry_or_default(std::optional<uint64_t> expiry) { return expiry ? *expiry : unix_now() + 3600; }

// The text "none" means the same as an absent codec to callers; the comparison is exact, and other
// texts pass unchanged.
std::optional<std::string> codec_or_none(const std::optional<std::string>& codec) {
    if (!codec || *codec == "none") return std::nullopt;
    return codec;
}

bool host_within(const url::Url& address, std::string_view domain) {
    const std::string_view host = address.host;
    if (domain.empty()) return false;
    if (host == domain) return true;
    // The dot test keeps look-alike names out: for the domain "example.com", "a.example.com"
    // passes and "badexample.com" fails. The length test comes first so that the index cannot wrap
    // below zero.
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// Gives at most one address per language, from its first acceptable "vtt" track, in the map's
// order of languages.
std::vector<std::pair<std::string, std::string>> vtt_subtitle_tracks(
    const std::optional<std::map<std::string, std::vector<RawSubtitleTrack>>>& subtitles) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!subtitles) return pairs;
    const std::string domain = video_site_hosts().main_domain;
    for (const auto& [language, tracks] : *subtitles) {
        if (language == "live_chat") continue;
        for (const auto& track : tracks) {
            if (track.ext != "vtt") continue;
            auto address = checked_https(track.url);
            // A refused address only moves on to the language's next track, since the break is
            // reached after a track is kept.
            if (!address || !host_within(*address, domain)) continue;
            pairs.emplace_back(language, address->href());
            break;
        }
    }
    return pairs;
}

// The first match in list order wins; bit rates and codecs are not compared. The prefix test takes
// "m3u8" and longer names such as "m3u8_native".
std::optional<std::string> pick_audio_stream(const std::optional<std::vector<RawManifestFormat>>& formats) {
    if (!formats) return std::nullopt;
    const std::string domain = video_site_hosts().stream_domain;
    for (const auto& format : *formats) {
        if (!format.protocol || !format.protocol->starts_with("m3u8")) continue;
        auto address = checked_https(format.manifest_url);
        if (address && host_within(*address, domain)) return address->href();
    }
    return std::nullopt;
}

}  // namespace kestova::download
