/*
 * Pulls links and plain text out of HTML pages by simple text search, without building a document
 * tree. SiteLinks walks a page from its stored position and hands out one link per call, using
 * strip_html_tags and then decode_html_entities for the visible text. lacks_lyrics_site_name tests
 * a text for the site's own name.
 */
#include "kestova/download/lyrics_site_pages.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "kestova/common/text.hpp"

#ifndef KV_LYRICS_SITE_NAME
// Must be lower case, because it is searched for in lowered text.
#define KV_LYRICS_SITE_NAME "serasera"
#endif

namespace kestova::download {
namespace {

// Names are matched exactly and with their case. Other names, such as "eacute", stay in the text
// as written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamedEntities = {{
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}}};

// The scalar value a numeric reference names ("#65", "#x41"); none for anything else.
std::optional<char32_t> numeric_reference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    // The length check above guarantees at least one character here, so reading digits[0] is
    // valid.
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x') {
        digits.remove_prefix(1);
        base = 16;
        if (digits.empty() || digits.size() > 7) return std::nullopt;
    }
    uint32_t code = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Values past the Unicode range and surrogates are no scalar values and have no valid UTF-8
    // form.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(code);
}

}  // namespace

std::optional<SiteLink> SiteLinks::next() {
    const auto open = page_.find("<a ", at_);
    if (open == std::string_view::npos) return std::nullopt;
    constexpr std::string_view kHref = "href=\"";
    const auto href = page_.find(kHref, open);
    if (href == std::string_view::npos) return std::nullopt;
    const auto address_start = href + kHref.size();
    const auto quote = page_.find('"', address_start);
    if (quote == std::string_view::npos) return std::nullopt;
    // Searching from the closing quote keeps a ">" inside the address from ending the tag early.
    const auto gt = page_.find('>', quote);
    if (gt == std::string_view::npos) return std::nullopt;
    const auto close = page_.find("</a>", gt + 1);
    if (close == std::string_view::npos) {
        // With no closing tag left, the position moves to the end, so later calls return none at
        // once.
        at_ = page_.size();
        return std::nullopt;
    }
    SiteLink link;
    link.address = std::string(page_.substr(address_start, quote - address_start));
    const std::string inner = strip_html_tags(page_.substr(gt + 1, close - gt - 1));
    // Tags go before entities are decoded; the other way round, an escaped "<" in the text would
    // be taken for a tag. The address, by contrast, keeps its entities as written.
    link.text = decode_html_entities(text::trim_white(inner));
    at_ = close + 4;
    return link;
}

// Tags vanish without leaving a blank. A "<" that is never closed drops the rest of the text, so
// "a <b" gives "a ".
std::string strip_html_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lt = text.find('<', i);
        out.append(text.substr(i, lt == std::string_view::npos ? lt : lt - i));
        if (lt == std::string_view::npos) break;
        const auto gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) break;
        i = gt + 1;
    }
    return out;
}

// Works in one pass, so decoded output is never decoded again: an escaped ampersand followed by
// "lt;" stays as that text.
std::string decode_html_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto amp = text.find('&', i);
        out.append(text.substr(i, amp == std::string_view::npos ? amp : amp - i));
        if (amp == std::string_view::npos) break;
        i = amp + 1;  // unless an entity is read, the "&" stays and the copy goes on after it
        const auto semi = text.find(';', amp + 1);
        // Names longer than nine characters are not looked up, so a bare "&" far from the next ";"
        // stays an ordinary character.
        if (semi == std::string_view::npos || semi - amp > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        bool read = false;
        for (const auto& [entity, replacement] : kNamedEntities) {
            if (name == entity) {
                out += replacement;
                read = true;
                break;
            }
        }
        if (!read) {
            if (const auto code = numeric_reference(name)) {
                text::append_utf8(out, *code);
                read = true;
            }
        }
        if (read) {
            i = semi + 1;
        } else {
            out += '&';
        }
    }
    return out;
}

bool lacks_lyrics_site_name(std::string_view text) {
    return text::unicode_lower(text).find(KV_LYRICS_SITE_NAME) == std::string::npos;
}

}  // namespace kestova::download
