// Reading the lyrics site's HTML pages as text: the links of a page, tags removed, HTML entities
// decoded, and the test for words that name the site. Pure; any thread; nothing fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::download {

struct SiteLink {
    std::string address;  // exactly as written in the page, not decoded
    std::string text;     // the visible text: tags removed, trimmed, entities decoded

    bool operator==(const SiteLink&) const = default;
};

// The links of a page, one after the other: from an "<a " to its "href=\"…\"", the next ">" and
// the next "</a>". A link missing any of these ends the iteration (it is not skipped).
class SiteLinks {
public:
    explicit SiteLinks(std::string_view page) : page_(page) {}
    std::optional<SiteLink> next();

private:
    std::string_view page_;
    std::size_t at_ = 0;
};

// Everything from each "<" up to and including the next ">" dropped; a "<" never closed drops
// the rest of the text; a ">" outside a tag stays.
std::string strip_html_tags(std::string_view text);

// "&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&nbsp;" (as a plain space), "&#<decimal>;" and
// "&#x<hex>;" replaced in a single pass; anything else, a code that is no Unicode scalar value
// included, stays as written.
std::string decode_html_entities(std::string_view text);

// True when the text, lower-cased, does not contain the site's name word.
bool lacks_lyrics_site_name(std::string_view text);

}  // namespace kestova::download
