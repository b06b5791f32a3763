/*
 * Prepares what a lyrics lookup needs from loosely written text. One entry point reduces a media
 * title and an optional artist to a cleaner pair, by removing bracket groups, trailing tags,
 * quotes and credits. The other turns timed subtitle cues into LRC lines that carry a start stamp
 * and text. Both work on strings alone, with no shared state and no input or output, and both
 * depend on the order of their cleaning steps.
 */
#include "kestova/app/downloads/lyrics_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kestova/common/text.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/lyrics_site_pages.hpp"
#include "text_edit.hpp"

namespace kestova::app::downloads {
namespace {

namespace dl = kestova::download;

// Compared with a trimmed, lower-cased name, so entries must be in lower case.
constexpr std::array<std::string_view, 3> kUnknownArtists = {"artiste inconnu", "unknown artist",
                                                             "mpanakanto tsy fantatra"};
constexpr std::array<std::string_view, 5> kCreditWords = {"feat", "ft", "featuring", "with", "by"};
// Openers and closers are not paired by kind. Only depth is tracked, so a group opened with "("
// may be closed by "]".
constexpr std::array<char32_t, 5> kOpening = {U'(', U'[', U'{', U'「', U'【'};
constexpr std::array<char32_t, 5> kClosing = {U')', U']', U'}', U'」', U'】'};
constexpr std::array<char32_t, 5> kQuotes = {U'"', U'“', U'”', U'«', U'»'};
// Tried in this order, so an earlier entry wins even if a later one stands further left in the
// title.
constexpr std::array<std::string_view, 4> kSeparators = {"-", "–", "—", ":"};
constexpr std::array<std::string_view, 4> kChannelSuffixes = {" - Topic", "VEVO", "Officiel", "Official"};
// The leading space keeps letters inside a word, as in "soft", from counting as a credit.
constexpr std::array<std::string_view, 3> kTitleCredits = {" feat", " ft.", " ft "};

template <class A, class T>
bool contains(const A& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

using dl::white_space_words;

// A word counts against its group when it is noise, a credit word or a year from 2000 to 2099:
// "2019" does, "1999" does not.
bool condemns_group(std::string_view word) {
    const std::string core = dl::lyrics_word_core(word);
    if (dl::is_lyrics_noise_word(core) || contains(kCreditWords, std::string_view(core))) return true;
    return core.size() == 4 && core.starts_with("20") &&
           std::all_of(core.begin(), core.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bracketed groups: kept as "(…)" unless empty or condemned by one of their words.
std::string drop_bracket_groups(std::string_view title) {
    std::string out, group;
    int depth = 0;
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t from = i;
        const char32_t c = text::next_scalar(title, i);
        const std::string_view raw = title.substr(from, i - from);
        if (contains(kOpening, c)) {
            ++depth;
            // Inner brackets are flattened to a space so that words do not run together:
            // "(one(two))" becomes "(one two)".
            if (depth >= 2) group += ' ';
        } else if (contains(kClosing, c)) {
            // A closer without an opener is ordinary text and stays in the title.
            if (depth == 0) {
                out += raw;
            } else if (depth >= 2) {
                --depth;
            } else {
                depth = 0;
                const std::string_view trimmed = text::trim_white(group);
                const auto words = white_space_words(trimmed);
                // One condemned word removes the whole group, so "Tune (2019)" loses its year
                // along with the brackets.
                if (!trimmed.empty() && std::none_of(words.begin(), words.end(), condemns_group)) {
                    out += '(';
                    out += trimmed;
                    out += ')';
                }
                group.clear();
            }
        } else {
            (depth > 0 ? group : out) += raw;
        }
    }
    return out;
}

std::string replace_quotes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        const char32_t c = text::next_scalar(text, i);
        // A space rather than nothing, so that words on both sides of a quote stay apart.
        if (contains(kQuotes, c)) out += ' ';
        else out += text.substr(from, i - from);
    }
    return out;
}

struct Split {
    std::string artist_part, title;
};

// For each separator the spaced form is tried before the bare one. "A: B - C" splits at " - " into
// "A: B" and "C", because the hyphen comes before the colon in the list.
std::optional<Split> split_artist(std::string_view text) {
    for (const auto sep : kSeparators) {
        const std::string spaced = " " + std::string(sep) + " ";
        if (const auto at = text.find(spaced); at != std::string_view::npos)
            return Split{std::string(text.substr(0, at)), std::string(text.substr(at + spaced.size()))};
        if (const auto at = text.find(sep); at != std::string_view::npos) {
            const auto before = text.substr(0, at), after = text.substr(at + sep.size());
            // A bare separator needs text on both sides, so "-B" is not split here.
            if (!text::trim_white(before).empty() && !text::trim_white(after).empty())
                return Split{std::string(before), std::string(after)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> non_empty(std::string s) {
    if (s.empty()) return std::nullopt;
    return s;
}

std::string collapse_white(std::string_view text) {
    std::string out;
    for (const auto w : white_space_words(text)) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// False for text made up of spaces, hyphens and the note signs U+2669 to U+266C, and for empty
// text: "♪ ♪" fails, "♪ la" passes.
bool carries_words(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::next_scalar(text, i);
        if (c != U' ' && c != U'-' && (c < 0x2669 || c > 0x266C)) return true;
    }
    return false;
}

// Minutes are not carried into hours and hundredths are cut, not rounded: 3725430 ms gives
// [62:05.43].
void append_stamp(std::string& out, uint64_t ms) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "[%02llu:%02llu.%02llu]", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>((ms / 1000) % 60), static_cast<unsigned long long>((ms % 1000) / 10));
    out += buf;
}

}  // namespace

// An artist found in the title takes precedence; the given one is used only when the title does
// not split.
CleanedQuery clean_lyrics_query(std::string_view title, const std::optional<std::string>& artist) {
    std::optional<std::string> given;
    if (artist && !contains(kUnknownArtists, text::unicode_lower(text::trim_white(*artist)))) given = *artist;

    // Bracket groups go first, so a "|", "@" or "#" inside a dropped group does not cut the title
    // short.
    std::string text = drop_bracket_groups(title);
    for (const char cut : {'|', '@', '#'}) text = text.substr(0, text.find(cut));
    text = replace_quotes(text);

    CleanedQuery out;
    std::string rest;
    if (auto split = split_artist(text)) {
        out.artist = non_empty(dl::main_artist_for_lyrics(split->artist_part));
        rest = std::move(split->title);
    } else {
        rest = std::move(text);
        if (given) {
            std::string name(text::trim_white(*given));
            // Suffixes are removed in list order, so "NameVEVO - Topic" loses " - Topic" first and
            // then "VEVO", leaving "Name".
            for (const auto suffix : kChannelSuffixes) {
                while (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
            }
            out.artist = non_empty(dl::main_artist_for_lyrics(name));
        }
    }
    const auto credit = dl::first_marker(rest, kTitleCredits);
    out.title = dl::clean_title_for_lyrics(credit ? std::string_view(rest).substr(0, *credit) : std::string_view(rest));
    return out;
}

// Returns nothing when no cue yields a line. Cues are written in input order and are not sorted by
// time.
std::optional<std::string> subtitles_to_lrc(std::string_view vtt) {
    std::vector<std::string_view> lines;
    // These lines are views into `vtt`; the cue text is copied only when it is joined below.
    for (std::size_t i = 0; i <= vtt.size();) {
        auto nl = vtt.find('\n', i);
        if (nl == std::string_view::npos) nl = vtt.size();
        std::string_view line = vtt.substr(i, nl - i);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        i = nl + 1;
    }

    std::string out;
    struct Kept {
        std::string text;
        uint64_t end;
    };
    std::optional<Kept> previous;
    std::size_t k = 0;
    while (k < lines.size()) {
        const std::string_view timing = lines[k++];
        const auto arrow = timing.find("-->");
        // Skips headers, cue numbers and notes. The text under a timing line with an unreadable
        // start is passed over the same way.
        if (arrow == std::string_view::npos) continue;
        const auto start = dl::parse_clock_time(timing.substr(0, arrow));
        if (!start) continue;
        // Cue settings may follow the end time, so only the first word is read. Without a readable
        // end, the start stands in for it.
        const auto after = white_space_words(timing.substr(arrow + 3));
        const auto end_time = after.empty() ? std::nullopt : dl::parse_clock_time(after.front());
        const uint64_t end = end_time.value_or(*start);

        std::string joined;
        while (k < lines.size()) {
            const std::string_view line = text::trim_white(lines[k]);
            // The next timing line is left unread, so cues without a blank line between them are
            // still separated.
            if (line.empty() || line.find("-->") != std::string_view::npos) break;
            if (!joined.empty()) joined += ' ';
            joined += line;
            ++k;
        }
        // Tags go before entities are decoded, so that an escaped "<" in the text survives as a
        // character.
        std::string cue = dl::strip_html_tags(joined);
        for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"&amp;", "&"},
                                       {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}, {"&#39;", "'"},
                                       {"&quot;", "\""}})
            replace_all(cue, from, to);
        cue = collapse_white(cue);
        if (!carries_words(cue)) {
            // Forgetting the last cue lets the same words be written again after a pause or a run
            // of notes.
            previous.reset();
            continue;
        }
        // The same text starting at most 50 ms after the previous end is one cue repeated: after
        // an end of 2000, a start of 2040 is absorbed and 2051 is written as a new line.
        if (previous && previous->text == cue && *start <= previous->end + 50) {
            previous->end = end;
            continue;
        }
        append_stamp(out, *start);
        out += cue;
        out += '\n';
        previous = Kept{std::move(cue), end};
    }
    return non_empty(std::move(out));
}

}  // namespace kestova::app::downloads
