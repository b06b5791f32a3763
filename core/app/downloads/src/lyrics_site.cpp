/*
 * Searches a lyrics web site and turns its pages into plain text, by plain string search rather
 * than a full HTML parse. A search builds a query address, fetches it and picks song links out of
 * the result blocks. A song page is read twice at once, and the two copies are merged line by line
 * so that words found in just one copy drop out. Addresses are validated before they are fetched,
 * and failure shows up as an empty optional or an empty list, with no reason given. The code keeps
 * no state of its own between calls.
 */
#include "kestova/app/downloads/lyrics_site.hpp"

#include <cstdint>
#include <tuple>
#include <utility>

#include <asio/experimental/awaitable_operators.hpp>

#include "kestova/common/text.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/lyrics_site_pages.hpp"
#include "text_edit.hpp"
#include "kestova/links/link_checks.hpp"

namespace kestova::app::downloads {
namespace {

namespace dl = kestova::download;
using namespace asio::experimental::awaitable_operators;

// Matched byte for byte, so a page with other classes or spacing in this tag gives no results.
constexpr std::string_view kResultBlock = "<div class=\"border p-2 mb-3\">";
constexpr std::string_view kBlockEnd = "</div>";
constexpr std::string_view kLyricsMarker = "Nalaina tao amin";

// N newlines give N + 1 lines: "a\n\nb" gives "a", "" and "b", and empty text gives one empty
// line. The views point into `text`, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0;;) {
        const auto nl = text.find('\n', i);
        lines.push_back(text.substr(i, nl == std::string_view::npos ? nl : nl - i));
        if (nl == std::string_view::npos) return lines;
        i = nl + 1;
    }
}

// Only the plain space separates words, and runs of spaces give no empty words. The views point
// into `line`.
std::vector<std::string_view> space_words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < line.size();) {
        const auto sp = line.find(' ', i);
        const auto end = sp == std::string_view::npos ? line.size() : sp;
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// More than kMaxMergeWords words, found without listing them.
bool too_many_words(std::string_view line) {
    std::size_t words = 0;
    bool in_word = false;
    for (const char c : line) {
        if (c == ' ') {
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            // Counted on a word's first character, so a huge line is left as soon as the limit is
            // passed.
            if (++words > kMaxMergeWords) return true;
        }
    }
    return false;
}

void join_into(std::string& out, std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
}

// Exactly two non-empty path segments in what follows "/hira/".
bool song_path(std::string_view rest) {
    int segments = 0;
    // Empty segments are not counted, so "a/b", "a/b/" and "a//b" all pass while "a" and "a/b/c"
    // do not. At i == rest.size() the pass finds nothing and ends the loop.
    for (std::size_t i = 0; i <= rest.size();) {
        auto slash = rest.find('/', i);
        if (slash == std::string_view::npos) slash = rest.size();
        if (slash > i) ++segments;
        i = slash + 1;
    }
    return segments == 2;
}

// The merged line: the longest common subsequence of the two word lists, read from the start.
// `budget` is what is left of the page's table cells.
std::string merge_line(std::string_view first, std::string_view second, std::size_t& budget) {
    // Checked before any list or table is built. A line over a limit is returned unmerged and
    // costs nothing from the budget.
    if (too_many_words(first) || too_many_words(second)) return std::string(first);
    const auto a = space_words(first), b = space_words(second);
    const std::size_t n = a.size(), m = b.size();
    // The extra row and column stay zero and stand for an exhausted list; 3 words against 4 need 4
    // * 5 = 20 cells.
    const std::size_t cells = (n + 1) * (m + 1);
    if (cells > kMaxMergeCells || cells > budget) return std::string(first);
    budget -= cells;
    // rest[i][j]: the length of the common subsequence of a[i..] and b[j..].
    std::vector<uint32_t> rest((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> uint32_t& { return rest[i * (m + 1) + j]; };
    // Runs from the end because each cell needs its neighbours below, to the right and diagonally
    // below right.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::string out;
    std::size_t i = 0, j = 0;
    // "x y z" against "x q z": x is taken, y and then q are skipped, z is taken, giving "x z".
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            join_into(out, a[i]);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            // On a tie the word of the first line is skipped, so "a b" against "b a" gives "b".
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

std::optional<url::Url> checked(std::string_view address) {
    auto u = links::validate_download_link(address);
    if (!u) return std::nullopt;
    return std::move(*u);
}

// The parameters are taken by value so that the coroutine frame owns them while it is suspended.
asio::awaitable<std::optional<std::string>> fetch_page(std::shared_ptr<dl::HttpClient> client, url::Url address) {
    auto got = co_await dl::fetch_lyrics_text(std::move(client), std::move(address), kSitePageCap);
    // Two layers are tested: the fetch itself may fail, or succeed and still hold no text.
    if (!got || !*got) co_return std::nullopt;
    co_return std::move(**got);
}

}  // namespace

// Results keep page order and duplicates are not removed. A block without a usable song link is
// skipped, and the others still count.
std::vector<SiteResult> parse_site_results(std::string_view html, std::string_view site) {
    const std::string song_prefix = std::string(site) + "/hira/";
    const std::string singer_prefix = std::string(site) + "/mpihira/";
    std::vector<SiteResult> results;
    for (auto at = html.find(kResultBlock); at != std::string_view::npos;) {
        const auto from = at + kResultBlock.size();
        const auto next = html.find(kResultBlock, from);
        std::string_view block = html.substr(from, next == std::string_view::npos ? next : next - from);
        // Advanced before the checks below, since their `continue` would otherwise repeat the same
        // block forever.
        at = next;
        if (const auto end = block.find(kBlockEnd); end != std::string_view::npos) block = block.substr(0, end);

        dl::SiteLinks links(block);
        auto song = links.next();
        // The first link in the block must be the song, with some text and an address of the form
        // site/hira/x/y.
        if (!song || song->text.empty() || !song->address.starts_with(song_prefix) ||
            !song_path(std::string_view(song->address).substr(song_prefix.size())))
            continue;
        SiteResult r{std::move(song->text), std::move(song->address), std::nullopt};
        // The singer is optional. Only the second link is considered, and if it is something else
        // the result stays without an artist.
        if (auto singer = links.next(); singer && !singer->text.empty() && singer->address.starts_with(singer_prefix))
            r.artist = std::move(singer->text);
        results.push_back(std::move(r));
    }
    return results;
}

// Takes the first "<div id=" after the marker and reads up to the next closing div, so a nested
// div would end the lyrics early.
std::optional<std::string> read_site_lyrics(std::string_view html) {
    const auto marker = html.find(kLyricsMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    const auto div = html.find("<div id=", marker);
    if (div == std::string_view::npos) return std::nullopt;
    const auto open = html.find('>', div);
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = html.find(kBlockEnd, open + 1);
    if (close == std::string_view::npos) return std::nullopt;

    std::string block(html.substr(open + 1, close - open - 1));
    // Line ends in the source are mere layout. They become spaces before the br tags become
    // newlines, or a br followed by a source newline would give an extra line.
    for (char& c : block) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    for (const std::string_view br : {"<br />", "<br/>", "<br>"}) replace_all(block, br, "\n");
    // Entities are decoded after the tags are stripped, so an escaped "<" in the lyrics is not
    // taken for a tag.
    const std::string text = dl::decode_html_entities(dl::strip_html_tags(block));

    std::vector<std::string> kept;
    std::size_t filled = 0;
    for (const auto line : split_lines(text)) {
        std::string clean;
        for (const auto word : dl::white_space_words(line)) {
            if (dl::lacks_lyrics_site_name(word)) join_into(clean, word);
        }
        // Drops blank lines at the start and after another blank, so stanzas stay one blank line
        // apart.
        if (clean.empty() && (kept.empty() || kept.back().empty())) continue;
        if (!clean.empty()) ++filled;
        kept.push_back(std::move(clean));
    }
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    // `kept` also holds blank lines, hence the separate count: fewer than two lines with words is
    // not taken as lyrics.
    if (filled < 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '\n';
        out += kept[i];
    }
    return out;
}

std::string merge_lyrics_copies(std::string_view first, std::string_view second) {
    const auto a = split_lines(first), b = split_lines(second);
    // Lines are paired by index, so with unequal counts the pairs would not match and the first
    // copy is returned whole.
    if (a.size() != b.size()) return std::string(first);
    std::string out;
    // Shared by all lines of the page, which bounds the total work and not just that of one line.
    std::size_t budget = kMaxMergePageCells;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += '\n';
        out += merge_line(a[i], b[i], budget);
    }
    return out;
}

// Tries title with artist, then title alone. A refused address, a failed fetch or an empty result
// moves on to the next attempt, and the first non-empty list wins.
asio::awaitable<std::vector<SiteResult>> search_lyrics_site(std::shared_ptr<dl::HttpClient> client, std::string title,
                                                            std::optional<std::string> artist) {
    const std::string site = dl::lyrics_hosts().site;
    std::vector<std::optional<std::string>> attempts;
    if (artist) attempts.push_back(artist);
    attempts.emplace_back(std::nullopt);
    for (const auto& with : attempts) {
        std::vector<std::pair<std::string_view, std::string_view>> query{{"lohateny", title}};
        if (with) query.emplace_back("mpihira", *with);
        const auto address = checked(site + "/tononkira?" + dl::form_encoded(query));
        if (!address) continue;
        const auto html = co_await fetch_page(client, *address);
        if (!html) continue;
        auto results = parse_site_results(*html, site);
        if (!results.empty()) co_return results;
    }
    co_return std::vector<SiteResult>{};
}

asio::awaitable<std::optional<std::string>> scrape_site_page(std::shared_ptr<dl::HttpClient> client, std::string page) {
    const auto address = checked(page);
    if (!address) co_return std::nullopt;
    const auto html = co_await fetch_page(std::move(client), *address);
    if (!html) co_return std::nullopt;
    co_return read_site_lyrics(*html);
}

asio::awaitable<std::optional<std::string>> fetch_site_lyrics(std::shared_ptr<dl::HttpClient> client, std::string page) {
    // The page must lie under the site's song path, so no other address is fetched through here.
    if (!page.starts_with(dl::lyrics_hosts().site + "/hira/") || !checked(page)) co_return std::nullopt;
    // Creating the coroutines starts nothing; both run when awaited together below, each with its
    // own copy of the client pointer and address.
    auto first_read = scrape_site_page(client, page);
    auto second_read = scrape_site_page(client, page);
    auto [first, second] = co_await (std::move(first_read) && std::move(second_read));
    // One good copy is enough. If both failed, the empty second one is returned.
    if (!first) co_return second;
    if (!second) co_return first;
    co_return merge_lyrics_copies(*first, *second);
}

}  // namespace kestova::app::downloads
