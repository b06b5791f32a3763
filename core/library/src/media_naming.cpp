// Naming rules of films and series (see media_naming.hpp).
#include "kestova/library/media_naming.hpp"

#include <kestova/common/text.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace kestova::library {
namespace fs = std::filesystem;

namespace {

// Derives titles, years, episode numbers, artwork, subtitles and description texts from the names
// and side files of films and series. The text rules work on the list from decode_utf8, pairs of
// code point and byte offset closed by an entry for the end of the text, so matches found by
// character can be cut out by byte. parse_episode_marker splits a name at its marker and sends
// both halves through clean_title, the front one also through split_title_year. The functions that
// touch the disk report a failure as an empty result, not as an error.
bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Decodes one well-formed sequence at `i`; answers its length, 0 for a malformed one. On a
// malformed sequence `bad` gets the length of its maximal valid prefix (at least 1), so that each
// maximal invalid subpart becomes one replacement character.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t need;
    // The narrowed bounds apply to the second byte only. E0 and F0 raise the lower bound to refuse
    // overlong forms, ED lowers the upper one to refuse surrogates, and F4 to refuse values above
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF can't start a sequence.
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            // The text ends inside the sequence: E2 82 at the very end gives bad = 2, so both
            // bytes become one replacement character.
            bad = k;
            return 0;
        }
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            // The offending byte is not counted, as it may start a character of its own: in E2 41
            // only E2 is bad and the A survives.
            bad = k;
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

// Trims every code point for which `drop` holds from both ends.
template <class Pred>
std::string_view trim_if(std::string_view text, Pred drop) {
    auto cps = decode_utf8(text);
    std::size_t first = 0, last = cps.size() - 1;  // the last entry is the end offset
    while (first < last && drop(cps[first].first)) ++first;
    while (last > first && drop(cps[last - 1].first)) --last;
    // Works for an empty result too: first equals last then, and the length is 0.
    return text.substr(cps[first].second, cps[last].second - cps[first].second);
}

// Always answers at least one piece. An empty text gives one empty piece, and two spaces in a row
// give an empty piece between them, so callers must check before they look at a first character.
std::vector<std::string_view> split_spaces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(' ', start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::string join_spaces(std::span<const std::string_view> words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out.push_back(' ');
        out.append(words[i]);
    }
    return out;
}

// At most `max` ASCII digits from `at`: (value, count); count 0 when none.
std::pair<uint32_t, std::size_t> read_digits(const std::vector<std::pair<char32_t, std::size_t>>& cps,
                                             std::size_t at, std::size_t max) {
    uint32_t value = 0;
    std::size_t n = 0;
    // Leaves out the closing entry, which is an offset and not a character.
    const std::size_t end = cps.size() - 1;
    while (n < max && at + n < end && is_ascii_digit(cps[at + n].first)) {
        value = value * 10 + static_cast<uint32_t>(cps[at + n].first - U'0');
        ++n;
    }
    return {value, n};
}

}  // namespace

bool is_word_char(char32_t c) { return text::is_alphanumeric(c); }

// Goes through char8_t so that the path library reads the bytes as UTF-8 whatever the native
// narrow encoding is. text_of is the way back.
fs::path path_of(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string text_of(const fs::path& path) {
    const std::u8string u = path.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

// Runs of dots, underscores and white space become one space, then leftover separators are trimmed
// from both ends. "The.Show_-_" is first "The Show -" and then "The Show".
std::string clean_title(std::string_view text) {
    std::string spaced;
    spaced.reserve(text.size());
    bool pending_space = false;
    for (const auto& [cp, off] : decode_utf8(text)) {
        if (off == text.size()) break;
        if (cp == U'.' || cp == U'_' || text::is_white_space(cp)) {
            pending_space = true;
            continue;
        }
        // A space is written only once another character follows, so none appears at the start or
        // the end.
        if (pending_space && !spaced.empty()) spaced.push_back(' ');
        pending_space = false;
        text::append_utf8(spaced, cp);
    }
    return std::string(trim_if(spaced, [](char32_t c) {
        return text::is_white_space(c) || c == U'-' || c == U':' || c == U'\u00B7' || c == U'\u2013';
    }));
}

std::pair<std::string, std::optional<int32_t>> split_title_year(std::string_view text) {
    const auto pieces = split_spaces(text);
    // A lone piece stays the title, so a film called "2012" does not lose its name to the year.
    if (pieces.size() < 2) return {std::string(text), std::nullopt};
    std::string_view last = pieces.back();
    auto bracket = [](char c) { return c == '(' || c == ')' || c == '[' || c == ']'; };
    while (!last.empty() && bracket(last.front())) last.remove_prefix(1);
    while (!last.empty() && bracket(last.back())) last.remove_suffix(1);
    if (last.size() == 4 && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int32_t year = (last[0] - '0') * 1000 + (last[1] - '0') * 100 + (last[2] - '0') * 10 + (last[3] - '0');
        // A number outside this range belongs to the title, and the text is returned unchanged.
        if (year >= 1900 && year <= 2100) {
            // Cleaned again, because dropping the year can bare a separator: "Film - (1999)"
            // leaves "Film -", which becomes "Film" with the year 1999.
            return {clean_title(join_spaces(std::span(pieces).first(pieces.size() - 1))), year};
        }
    }
    return {std::string(text), std::nullopt};
}

// Finds the first marker from the left, either S01E02 (one or two season digits, one to three
// episode digits) or 1x02 (at least two episode digits). Without one the answer is empty.
std::optional<EpisodeMarker> parse_episode_marker(std::string_view text) {
    const auto cps = decode_utf8(text);
    const std::size_t n = cps.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // A marker must begin a word; an "s" or a digit inside one is passed over.
        if (i > 0 && is_word_char(cps[i - 1].first)) continue;
        std::optional<std::size_t> end;
        uint32_t season = 0, episode = 0;
        const char32_t c = cps[i].first;
        if (c == U's' || c == U'S') {
            const auto [s, sn] = read_digits(cps, i + 1, 2);
            const std::size_t j = i + 1 + sn;
            if (sn > 0 && j < n && (cps[j].first == U'e' || cps[j].first == U'E')) {
                const auto [e, en] = read_digits(cps, j + 1, 3);
                const std::size_t k = j + 1 + en;
                // Only a further digit spoils this form: S01E1234 is refused, while S01E02E03 is
                // accepted as episode 2.
                if (en > 0 && (k == n || !is_ascii_digit(cps[k].first))) {
                    end = k;
                    season = s;
                    episode = e;
                }
            }
        }
        if (!end && is_ascii_digit(c)) {
            // At most two digits are read, which keeps a picture size such as 1920x1080 out: after
            // "19" comes a 2 and not an x, and the later digits do not begin a word.
            const auto [s, sn] = read_digits(cps, i, 2);
            const std::size_t j = i + sn;
            if (j < n && (cps[j].first == U'x' || cps[j].first == U'X')) {
                const auto [e, en] = read_digits(cps, j + 1, 3);
                const std::size_t k = j + 1 + en;
                // Stricter than the S form: no letter or digit may follow.
                if (en >= 2 && (k == n || !is_word_char(cps[k].first))) {
                    end = k;
                    season = s;
                    episode = e;
                }
            }
        }
        if (!end) continue;

        EpisodeMarker m;
        m.season = season;
        m.episode = episode;
        // For "Show.Name.2019.S01E02" the front part is cleaned to "Show Name 2019" and split into
        // "Show Name" and 2019.
        auto [series, year] = split_title_year(clean_title(text.substr(0, cps[i].second)));
        if (!series.empty()) m.series = std::move(series);
        m.year = year;

        // When the marker ends the text, *end is the closing entry, so this is an empty remainder
        // and not a read past the list.
        const std::string after = clean_title(text.substr(cps[*end].second));
        std::vector<std::string_view> kept;
        for (std::string_view word : split_spaces(after)) {
            // The episode title ends at the first bracketed word or release tag: "The Pilot [Web]"
            // keeps "The Pilot". The empty check covers a remainder without words.
            if (!word.empty() && (word.front() == '[' || word.front() == '(')) break;
            const std::string lower = unicode_lower(word);
            if (std::find(std::begin(kReleaseTags), std::end(kReleaseTags), lower) != std::end(kReleaseTags)) break;
            kept.push_back(word);
        }
        std::string title = clean_title(join_spaces(kept));
        if (!title.empty()) m.episode_title = std::move(title);
        return m;
    }
    return std::nullopt;
}

// The folder that stands for the series: the video's own folder, or the one above it when the own
// folder is a season folder. "Show/Season 2/a.mkv" gives "Show".
std::optional<fs::path> series_folder(const fs::path& video) {
    if (!video.has_parent_path()) return std::nullopt;
    const fs::path folder = video.parent_path();
    if (!folder.has_filename()) return std::nullopt;
    const std::string name = unicode_lower(trim_white(text_of(folder.filename())));
    std::string_view rest;
    if (name.starts_with("season") || name.starts_with("saison")) {
        // Both words are six bytes long.
        rest = std::string_view(name).substr(6);
    } else if (name.starts_with("s")) {
        rest = std::string_view(name).substr(1);
    } else {
        return folder;
    }
    rest = trim_white(rest);
    // Only a pure number makes it a season folder. "Seven" leaves "even" after its s and is
    // therefore taken as the series folder itself.
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // A season folder with nothing above it names no series.
        if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
        return folder.parent_path();
    }
    return folder;
}

// The order of base_names outranks the extension: the first name is tried with each extension
// before the second name gets its turn.
std::optional<fs::path> find_artwork(const fs::path& folder, std::span<const std::string> base_names) {
    for (const std::string& base : base_names) {
        for (std::string_view ext : kArtworkExtensions) {
            fs::path candidate = folder / path_of(base + "." + std::string(ext));
            std::error_code ec;
            // The error code form does not throw; a candidate that can't be examined counts as
            // absent.
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_folder_art(const fs::path& folder) {
    // Never destroyed: indexer threads may still look for art while exit() runs.
    static const auto& kNames = *new std::array<std::string, 3>{"poster", "folder", "cover"};
    return find_artwork(folder, kNames);
}

// Content of the first element with this name, found by plain text search and not by an XML
// parser. An opening tag with attributes does not match, and a missing end tag or blank content
// answers nothing.
std::optional<std::string> nfo_text(std::string_view document, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = document.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t body = start + open.size();
    const std::size_t stop = document.find(close, body);
    if (stop == std::string_view::npos) return std::nullopt;
    std::string_view inner = trim_white(document.substr(body, stop - body));
    constexpr std::string_view kCdataOpen = "<![CDATA[", kCdataClose = "]]>";
    // 12 is the length of both CDATA marks together (9 + 3), so the subtraction below can't go
    // under zero.
    if (inner.size() >= 12 && inner.starts_with(kCdataOpen) && inner.ends_with(kCdataClose)) {
        inner = inner.substr(kCdataOpen.size(), inner.size() - kCdataOpen.size() - kCdataClose.size());
    }
    std::string text(inner);
    auto replace_all = [&text](std::string_view from, std::string_view to) {
        std::string out;
        out.reserve(text.size());
        std::size_t at = 0;
        for (;;) {
            const std::size_t hit = text.find(from, at);
            if (hit == std::string::npos) break;
            out.append(text, at, hit - at);
            out.append(to);
            // Continues behind the match, so replaced text is not searched again in the same pass.
            at = hit + from.size();
        }
        out.append(text, at, std::string::npos);
        text = std::move(out);
    };
    replace_all("&lt;", "<");
    replace_all("&gt;", ">");
    replace_all("&quot;", "\"");
    replace_all("&apos;", "'");
    // Must come last: "&amp;lt;" stands for the text "&lt;" and would turn into "<" if the
    // ampersand were decoded first.
    replace_all("&amp;", "&");
    std::string trimmed(trim_white(text));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> read_nfo_file(const fs::path& file) {
    // Only regular files are opened: a named pipe or a device would block the reader (and the
    // database slot it holds) or hand out endless bytes.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Longer files are cut at the limit. If the cut falls inside a character, the loop below turns
    // the remainder into U+FFFD.
    std::string raw(kNfoReadLimit, '\0');
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    // A file shorter than the buffer sets the end and fail flags but not bad, so it is no error
    // here; gcount tells how much arrived.
    if (in.bad()) return std::nullopt;
    raw.resize(static_cast<std::size_t>(in.gcount()));

    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        const std::size_t len = decode_one(raw, i, cp, bad);
        if (len == 0) {
            text::append_utf8(out, U'\uFFFD');
            // bad is at least 1, so the loop moves on after a malformed byte as well.
            i += bad;
        } else {
            out.append(raw, i, len);
            i += len;
        }
    }
    return out;
}

// An unreadable folder gives an empty list, and an error on the way ends the listing with the
// entries found so far. The order is whatever the file system delivers.
std::vector<fs::path> list_folder(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    while (!ec && it != end) {
        out.push_back(it->path());
        it.increment(ec);
    }
    return out;
}

// Picks the subtitles that belong to one video. Entry names are lower-cased before the comparison
// but video_stem is not, so the caller must pass it in lower case.
std::vector<SubtitleFile> subtitle_files(std::span<const fs::path> entries, std::string_view video_stem) {
    std::vector<SubtitleFile> out;
    for (const fs::path& entry : entries) {
        std::string ext = text_of(entry.extension());
        // Also protects the next line, where substr(1) drops the dot and would throw on an empty
        // text.
        if (ext.empty()) continue;
        ext = unicode_lower(std::string_view(ext).substr(1));
        if (std::find(std::begin(kSubtitleExtensions), std::end(kSubtitleExtensions), ext) ==
            std::end(kSubtitleExtensions)) {
            continue;
        }
        const std::string stem = unicode_lower(text_of(entry.stem()));
        if (!stem.starts_with(video_stem)) continue;
        std::string_view rest = std::string_view(stem).substr(video_stem.size());
        auto separator = [](char c) { return c == '-' || c == '.' || c == '_'; };
        // What follows the video's stem must begin with a separator, so "film2" is not taken for a
        // subtitle of "film".
        if (!rest.empty() && !separator(rest.front())) continue;
        while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
        SubtitleFile file{entry, std::move(ext), std::nullopt};
        // "film.en" beside "film" gives "en". Whatever follows the separators is taken unchecked,
        // and an equal stem leaves the language unset.
        if (!rest.empty()) file.language = std::string(rest);
        out.push_back(std::move(file));
    }
    return out;
}

}  // namespace kestova::library
