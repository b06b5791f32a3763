/*
 * Decides whether a link may be used and names the reason when it may not. check_handed_link first
 * looks at the raw text and then relies on validate_download_link, so both entry points share one
 * set of URL rules. The two switch functions turn a refusal into an API code or a display text.
 */
#include "kestova/links/link_checks.hpp"

#include <utility>

#include <kestova/common/text.hpp>

namespace kestova::links {

std::string_view link_error_code(LinkError error) {
    switch (error) {
        case LinkError::Empty: return "empty";
        case LinkError::TooLong: return "too_long";
        case LinkError::Malformed: return "malformed";
        case LinkError::UnsupportedScheme: return "unsupported_scheme";
        case LinkError::MissingHost: return "missing_host";
        case LinkError::ContainsCredentials: return "contains_credentials";
    }
    // Reached only by a value outside the enumerators.
    return "malformed";
}

std::string_view link_error_text(LinkError error) {
    switch (error) {
        case LinkError::Empty: return "the link is empty";
        case LinkError::TooLong: return "the link is too long";
        case LinkError::Malformed: return "this doesn't look like a complete link";
        case LinkError::UnsupportedScheme: return "only http and https links are supported";
        case LinkError::MissingHost: return "the link has no host";
        case LinkError::ContainsCredentials: return "links containing a user name or password are not accepted";
    }
    return "this doesn't look like a complete link";
}

tl::expected<url::Url, LinkError> validate_download_link(std::string_view text) {
    const auto trimmed = text::trim_white(text);
    if (trimmed.empty()) return tl::unexpected(LinkError::Empty);
    // Counted after trimming, so 2048 bytes with spaces around them still pass.
    if (trimmed.size() > kMaxLinkBytes) return tl::unexpected(LinkError::TooLong);
    auto url = url::parse(trimmed);
    if (!url) return tl::unexpected(LinkError::Malformed);
    if (url->scheme != "http" && url->scheme != "https") return tl::unexpected(LinkError::UnsupportedScheme);
    if (url->host_kind == url::HostKind::None || url->host.empty()) return tl::unexpected(LinkError::MissingHost);
    if (!url->username.empty() || !url->password.empty()) return tl::unexpected(LinkError::ContainsCredentials);
    return std::move(*url);
}

tl::expected<std::string, LinkError> check_handed_link(std::string_view text) {
    // Bytes that are not UTF-8 reach the app's command line as U+FFFD, which is refused too.
    if (!text::valid_utf8(text)) return tl::unexpected(LinkError::Malformed);
    // next_scalar moves i forward, which is why the loop has no step of its own. It runs on the
    // untrimmed text, so even a trailing line break is refused.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::next_scalar(text, i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFD) {
            return tl::unexpected(LinkError::Malformed);
        }
    }
    if (auto checked = validate_download_link(text); !checked) return tl::unexpected(checked.error());
    // Passes on the text as written, not the normalised URL.
    return std::string(text::trim_white(text));
}

}  // namespace kestova::links
