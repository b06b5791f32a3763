// The check every link from outside passes before the core touches the network: typed, pasted,
// dropped or sent by a browser, and every stored link a task is about to download.
//
// A link is accepted when, trimmed of white space, it has at most kMaxLinkBytes bytes, parses as
// an absolute URL, is http or https, has a host and carries no user name or password. The checks
// run in that order, so a text both too long and unparsable is TooLong. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include <kestova/url/url.hpp>

namespace kestova::links {

enum class LinkError : unsigned char { Empty, TooLong, Malformed, UnsupportedScheme, MissingHost, ContainsCredentials };

inline constexpr std::size_t kMaxLinkBytes = 2048;

// The short code the downloads API answers ("empty", "too_long", …).
std::string_view link_error_code(LinkError error);
// The display text ("the link is empty", …).
std::string_view link_error_text(LinkError error);

// The parsed URL (scheme and host in lower case, the path normalised) or why the link is refused.
tl::expected<url::Url, LinkError> validate_download_link(std::string_view text);

// A link handed to the app from another process: sent by a browser through the extension host, or
// given after "--link" on the command line. Both ends use this one check, so a link the host
// passes on is never dropped by the app. A text that is not UTF-8, or holds a C0 or C1 control,
// DEL, U+2028, U+2029 or U+FFFD (what the app's command line makes of bytes that are not UTF-8)
// anywhere (the ends included) is refused as Malformed before anything else; the rest is
// validate_download_link. Answers the trimmed text, which is what gets passed on.
tl::expected<std::string, LinkError> check_handed_link(std::string_view text);

}  // namespace kestova::links
