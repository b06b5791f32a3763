// The address bar's rules: an address, a host name to complete, or words to search for.
#include <cstdio>

#include "kestova/app/browser/browser.hpp"
#include "kestova/common/text.hpp"
#include "kestova/url/url.hpp"

namespace kestova::app::browser {
namespace {

// Steps by whole scalars, with next_scalar moving i on, so a multi-byte character is tested as one
// character and not as loose bytes.
bool has_white_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (text::is_white_space(text::next_scalar(s, i))) return true;
    }
    return false;
}

bool is_dotted_ipv4(std::string_view s) {
    if (s.size() > 15) return false;
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        int value = 0;
        // At most four digits are added up: enough to see a part over 255, far from overflowing.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (i - start < 4) value = value * 10 + (s[i] - '0');
            ++i;
        }
        if (i == start || i - start > 3 || value > 255) return false;
        ++parts;
        if (i == s.size()) return parts == 4;
        if (s[i] != '.') return false;
        ++i;
    }
}

// Path, user info and port are cut away before the host is judged. "example.com:8080/a" leaves
// "example.com", whose last label is letters, so it passes; "3.14" has a last label of digits and
// is not four parts, so it becomes a search.
bool looks_like_host(std::string_view text) {
    std::string_view host = text.substr(0, text.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find(':'));
    if (host == "localhost") return true;
    // A dot in first place does not count, so ".com" is searched for.
    if (auto dot = host.rfind('.'); dot != std::string_view::npos && dot != 0) {
        std::string_view top = host.substr(dot + 1);
        bool letters = top.size() >= 2;
        for (char c : top) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (letters) return true;
    }
    return is_dotted_ipv4(host);
}

// application/x-www-form-urlencoded, as browsers write a form's query.
std::string form_encode(std::string_view s) {
    // Works on bytes: "a b&c" gives "a+b%26c", and a two-byte character gives two escapes. The
    // loop variable is unsigned so that bytes from 0x80 up print as two hex digits.
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Passes an empty optional through, so a parse result can be handed in unchecked.
std::optional<url::Url> accept_web_url(std::optional<url::Url> u) {
    if (!u || (u->scheme != "http" && u->scheme != "https") || u->host.empty()) return std::nullopt;
    return u;
}

// The address to load is taken before the credentials are cleared; the stored one is written
// after, so it lacks them.
AddressTarget target_of(url::Url u) {
    AddressTarget t;
    t.load = u.href();
    u.username.clear();
    u.password.clear();
    t.stored = u.href();
    return t;
}

}  // namespace

bool is_http_url(std::string_view text) noexcept {
    return text.starts_with("https://") || text.starts_with("http://");
}

// Text that does not parse or holds no credentials comes back exactly as given, not rewritten by
// the parser.
std::string without_credentials(std::string_view text) {
    auto u = url::parse(text);
    if (!u || (u->username.empty() && u->password.empty())) return std::string(text);
    return target_of(std::move(*u)).stored;
}

Result<AddressTarget> resolve_address_input(std::string_view input) {
    std::string_view text = text::trim_white(input);
    if (text.empty() || text.size() > kMaxInputBytes) return fail("not_a_web_address");
    if (text.find("://") != std::string_view::npos) {
        auto u = accept_web_url(url::parse(text));
        if (!u) return fail("unsupported_address");
        return target_of(std::move(*u));
    }
    if (!has_white_space(text) && looks_like_host(text)) {
        // When the parser refuses the completed address, control falls through to the search
        // below.
        if (auto u = accept_web_url(url::parse("https://" + std::string(text)))) return target_of(std::move(*u));
    }
    auto search = url::parse(std::string(kSearchPage) + "?q=" + form_encode(text));
    if (!search) return fail("not_a_web_address");
    return target_of(std::move(*search));
}

}  // namespace kestova::app::browser
