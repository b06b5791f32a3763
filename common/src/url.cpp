/*
 * Parses an absolute or relative URL into its parts and writes them back as text. The input is
 * first stripped of outer spaces and inner newlines, then handed to a one-use Parser that moves a
 * single position forward through it. Each step consumes its part, fills the result and passes
 * control to the step that may follow: scheme, authority or file host, path, query, fragment.
 * Parts missing from a relative input are copied from the base before the rest is read. Hosts are
 * normalised on the way to a domain, an IPv4 or IPv6 address, or an opaque string. A failure at
 * any step yields no URL at all.
 */
#include "kestova/url/url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <vector>

#include <kestova/common/text.hpp>

namespace kestova::url {

namespace {

// Lies outside 0 to 255, so no input byte can be mistaken for the end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that pass is_hex. Setting bit 0x20 folds case: 'F' becomes 'f', and
// 'f' - 'a' + 10 is 15.
int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// "file" is tested by name because it is special but has no default port.
bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char c, EncodeSet set) {
    // Bytes outside printable ASCII are encoded in every set, so a non-ASCII character becomes one
    // escape per UTF-8 byte: "é" gives "%C3%A9". "%" is in no set, so escapes already present in
    // the input are not encoded twice.
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::C0Control: return false;
        case EncodeSet::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery: return in_set(c, EncodeSet::Query) || c == '\'';
        case EncodeSet::Path:
            return in_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
        case EncodeSet::Userinfo:
            return in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                   (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}

void append_encoded(std::string& out, char c, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(c);
    if (!in_set(b, set)) {
        out.push_back(c);
        return;
    }
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
}

std::string encoded(std::string_view s, EncodeSet set) {
    std::string out;
    for (char c : s) append_encoded(out, c, set);
    return out;
}

std::string percent_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An incomplete or non-hex escape is kept literally: "%41" becomes "A", while "%4" and
        // "%zz" stay as they are.
        if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
            out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool is_forbidden_host_point(unsigned char c) {
    switch (c) {
        case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
        case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// Adds "%" to the host set, so a domain that still holds a percent sign after one round of
// decoding is refused, as "%2541" would be.
bool is_forbidden_domain_point(unsigned char c) {
    return is_forbidden_host_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// "C:" or "C|" (a normalised letter only with ":").
bool is_drive_letter(std::string_view s, bool normalised_only = false) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalised_only && s[1] == '|'));
}

// --- IPv4 -------------------------------------------------------------------------------------

// A number part of an IPv4 address: decimal, octal with a leading "0", hex with "0x". Values
// beyond 2^32 are capped, as every such value fails the address anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
    // An empty part is no number, but a bare "0x" is: its digits are empty after the prefix is
    // removed, and the value is 0.
    if (s.empty()) return std::nullopt;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    uint64_t value = 0;
    for (char c : s) {
        const bool ok = radix == 16 ? is_hex(c) : radix == 10 ? is_digit(c) : (c >= '0' && c <= '7');
        if (!ok) return std::nullopt;
        // The cap keeps the multiplication from wrapping around however many digits follow, and
        // 2^40 still exceeds every limit that parse_ipv4 checks against.
        value = std::min<uint64_t>(value * radix + hex_value(c), uint64_t{1} << 40);
    }
    return value;
}

// Returns at least one part, even for empty input, so callers may use back() directly. A trailing
// dot adds an empty last part.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Decides whether a domain must be an IPv4 address; if so, parse_host fails when parse_ipv4 does.
// One trailing dot is ignored.
bool ends_in_number(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view s) {
    auto parts = split_dots(s);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    // The last number fills all the bytes the earlier ones leave over. With two parts the limit is
    // 2^24, so "127.1" gives 127 << 24 plus 1, which is 127.0.0.1. With four parts the limit is
    // 256.
    const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<uint32_t>(address);
}

std::string serialise_ipv4(uint32_t a) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((a >> shift) & 0xFF);
        if (shift) out.push_back('.');
    }
    return out;
}

// --- IPv6 -------------------------------------------------------------------------------------

std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view s) {
    std::array<uint16_t, 8> address{};
    int piece = 0;
    // Index of the first piece after "::", if one was seen. The "::" itself counts as one zero
    // piece.
    std::optional<int> compress;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : kEof; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != kEof) {
        if (piece == 8) return std::nullopt;
        // The colon after a piece is consumed with that piece, so a colon here is the second one
        // of "::". Only one "::" is allowed, as two would leave the split of zeros open.
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // Stops after four digits, so a fifth one is neither ":" nor the end and fails below. The
        // value therefore fits in 16 bits.
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + hex_value(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) return std::nullopt;
            // The digits were read as hex, so go back and read them again as decimal.
            p -= length;
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != kEof) {
                if (numbers_seen > 0) {
                    if (at(p) != '.' || numbers_seen >= 4) return std::nullopt;
                    ++p;
                }
                if (!is_digit(at(p))) return std::nullopt;
                std::optional<unsigned> part;
                while (is_digit(at(p))) {
                    const unsigned digit = at(p) - '0';
                    if (!part) {
                        part = digit;
                    } else if (*part == 0) {
                        // A further digit after a leading zero is refused: "0" is fine, "01" is
                        // not.
                        return std::nullopt;
                    } else {
                        part = *part * 10 + digit;
                    }
                    if (*part > 255) return std::nullopt;
                    ++p;
                }
                address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single trailing colon as in "1:" is an error, while in "1::" another colon still
            // follows here.
            if (at(p) == kEof) return std::nullopt;
        } else if (at(p) != kEof) {
            return std::nullopt;
        }
        address[piece++] = static_cast<uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first, leaving zeros in the gap. For
        // "1::2" the pieces are 1, 0, 2 with compress = 2 and piece = 3, so one swap takes the 2
        // from index 2 to index 7.
        int swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialise_ipv6(const std::array<uint16_t, 8>& a) {
    // The first longest run of two or more zero pieces becomes "::".
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && a[j] == 0) ++j;
        // Starting from a length of 1 leaves a lone zero piece written as "0", and the strict
        // comparison keeps the first of two equally long runs.
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            // The piece before the run has already written one colon, so only a run at the start
            // needs both. 1,0,0,0,0,0,0,1 becomes "1:", then ":", then "1".
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (a[i] >> shift) & 0xF;
            // Skips leading zeros but not the last digit, so a zero piece still prints "0".
            if (digit == 0 && leading && shift) continue;
            leading = false;
            out.push_back(kHex[digit]);
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

// --- Domains ----------------------------------------------------------------------------------

// UTS-46 ToASCII with the options of the URL standard: no STD3 rules, no hyphen or DNS length
// checks, nontransitional processing, bidi and joiner checks.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
    // Opened once, on first use, and shared by all later calls; if opening fails, every domain is
    // refused.
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                                  UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                              &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    // ICU takes lengths as int32_t, so the size must be bounded before the casts below.
    if (!idna || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    std::string out(domain.size() + 64, '\0');
    // On overflow ICU reports the length it needs, so the second attempt runs with a buffer of
    // that size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                      out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // Problems with the name are reported in info.errors, not in status, so both need
        // checking. An empty result also fails: a domain made only of soft hyphens maps to
        // nothing.
        if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || length <= 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// Writes to url only once the host is accepted, so a false return leaves it untouched. The input
// must be the bare host, without port or user info.
bool parse_host(std::string_view input, bool special, Url& url) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return false;
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return false;
        url.host_kind = HostKind::Ipv6;
        url.ipv6 = address;
        url.host = serialise_ipv6(*address);
        return true;
    }
    if (!special) {
        if (std::any_of(input.begin(), input.end(), [](char c) { return is_forbidden_host_point(c); })) return false;
        url.host_kind = input.empty() ? HostKind::Empty : HostKind::Opaque;
        url.host = encoded(input, EncodeSet::C0Control);
        return true;
    }
    // The order matters: decoding and mapping can both produce characters that were not in the
    // input, such as "/" from "%2F", so the forbidden characters and the IPv4 form are checked on
    // the final ASCII text.
    auto ascii = domain_to_ascii(percent_decoded(input));
    if (!ascii) return false;
    if (std::any_of(ascii->begin(), ascii->end(), [](char c) { return is_forbidden_domain_point(c); })) return false;
    if (ends_in_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) return false;
        url.host_kind = HostKind::Ipv4;
        url.ipv4 = address;
        url.host = serialise_ipv4(*address);
        return true;
    }
    url.host_kind = HostKind::Domain;
    url.host = std::move(*ascii);
    return true;
}

// --- The parser -------------------------------------------------------------------------------

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

// Dots may be written as "%2e" in either case; the longest such form, "%2e%2e", has six
// characters.
bool is_double_dot(std::string_view s) {
    if (s.size() < 2 || s.size() > 6) return false;
    std::string l;
    for (char c : s) l.push_back(lower(c));
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The reverse of the joining in Parser::run. The path must be empty or start with "/", as the
// first character is skipped: "/a/b" gives "a" and "b", "/" gives one empty segment, and "" gives
// none.
std::vector<std::string> path_segments(const std::string& path) {
    std::vector<std::string> segments;
    if (path.empty()) return segments;
    for (std::size_t start = 1;;) {
        const auto slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return segments;
        start = slash + 1;
    }
}

// Holds its own copy of the input, which the views taken while parsing point into, but only a
// pointer to the base, which must stay alive until run returns. run moves the result out, so each
// object serves one input.
class Parser {
public:
    Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

    std::optional<Url> run() {
        const auto end = scheme_end();
        if (!(end ? with_scheme(*end) : no_scheme())) return std::nullopt;
        if (opaque_) {
            url_.path = std::move(opaque_path_);
        } else {
            url_.path.clear();
            // Each segment brings its own slash, so a trailing empty segment is what makes a path
            // end in "/".
            for (const auto& segment : segments_) url_.path += "/" + segment;
        }
        return std::move(url_);
    }

private:
    // The cast to unsigned char matters: where char is signed, the byte 0xFF would otherwise equal
    // kEof.
    int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof; }
    // A backslash counts as a slash only for special schemes, so special_ must be set before any
    // step calls this.
    bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }

    void copy_base_authority() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host_kind = base_->host_kind;
        url_.host = base_->host;
        url_.ipv4 = base_->ipv4;
        url_.ipv6 = base_->ipv6;
        url_.port = base_->port;
    }

    // Where the scheme's ":" stands, if the input starts with a scheme.
    std::optional<std::size_t> scheme_end() const {
        if (!is_alpha(at(0))) return std::nullopt;
        std::size_t end = 1;
        while (is_alpha(at(end)) || is_digit(at(end)) || at(end) == '+' || at(end) == '-' || at(end) == '.') ++end;
        if (at(end) != ':') return std::nullopt;
        return end;
    }

    bool with_scheme(std::size_t end) {
        for (std::size_t i = 0; i < end; ++i) url_.scheme.push_back(lower(in_[i]));
        special_ = is_special_scheme(url_.scheme);
        p_ = end + 1;
        if (url_.scheme == "file") return file();
        if (special_) {
            if (base_ && base_->scheme == url_.scheme) return relative();
            while (is_slash(at(p_))) ++p_;
            return authority();
        }
        if (at(p_) == '/') {
            if (at(p_ + 1) == '/') {
                p_ += 2;
                return authority();
            }
            ++p_;
            return path();
        }
        return opaque_path();
    }

    // No scheme: relative to the base, if there is one.
    bool no_scheme() {
        if (!base_) return false;
        if (base_->opaque_path()) {
            // A base such as "mailto:a" has no segments to resolve against, so only a fragment can
            // be added to it.
            if (at(0) != '#') return false;
            url_.scheme = base_->scheme;
            opaque_ = true;
            opaque_path_ = base_->path;
            url_.query = base_->query;
            p_ = 1;
            return fragment();
        }
        url_.scheme = base_->scheme;
        special_ = is_special_scheme(url_.scheme);
        return url_.scheme == "file" ? file() : relative();
    }

    // Two slashes start a new authority, one slash keeps the base's authority but replaces its
    // path, and anything else builds on the base's path and query as well.
    bool relative() {
        const int c = at(p_);
        if (is_slash(c)) {
            if (is_slash(at(p_ + 1))) {
                p_ += 2;
                if (special_)
                    while (is_slash(at(p_))) ++p_;
                return authority();
            }
            copy_base_authority();
            ++p_;
            return path();
        }
        copy_base_authority();
        segments_ = path_segments(base_->path);
        url_.query = base_->query;
        return continue_from_base();
    }

    // After the base's path and query were taken over: a query, a fragment or a relative path.
    bool continue_from_base() {
        // Empty input keeps the base's path and query, but not its fragment, which is not copied.
        // A fragment alone also keeps the query, while a "?" replaces it.
        if (at(p_) == kEof) return true;
        if (auto done = query_or_fragment()) return *done;
        url_.query.reset();
        // Drops the base's last segment: "c" against "/a/b" gives "/a/c".
        shorten();
        return path();
    }

    bool file() {
        url_.host_kind = HostKind::Empty;
        url_.host.clear();
        const bool file_base = base_ && base_->scheme == "file";
        if (is_slash(at(p_))) {
            if (is_slash(at(p_ + 1))) {
                p_ += 2;
                return file_host();
            }
            if (file_base) take_base_host();
            ++p_;
            return path();
        }
        if (file_base) {
            take_base_host();
            segments_ = path_segments(base_->path);
            url_.query = base_->query;
            return continue_from_base();
        }
        return path();
    }

    // The base's host, an IP address's numbers included.
    void take_base_host() {
        url_.host_kind = base_->host_kind;
        url_.host = base_->host;
        url_.ipv4 = base_->ipv4;
        url_.ipv6 = base_->ipv6;
    }

    bool file_host() {
        std::size_t end = p_;
        while (at(end) != kEof && !is_slash(at(end)) && at(end) != '?' && at(end) != '#') ++end;
        const std::string_view buffer = std::string_view(in_).substr(p_, end - p_);
        // "file://C:/x" names a drive, not a host.
        if (is_drive_letter(buffer)) return path();
        p_ = end;
        if (!buffer.empty()) {
            if (!parse_host(buffer, true, url_)) return false;
            if (url_.host_kind == HostKind::Domain && url_.host == "localhost") {
                url_.host_kind = HostKind::Empty;
                url_.host.clear();
            }
        }
        return path_start();
    }

    bool authority() {
        std::size_t end = p_;
        while (at(end) != kEof && !is_slash(at(end)) && at(end) != '?' && at(end) != '#') ++end;
        std::string_view rest = std::string_view(in_).substr(p_, end - p_);
        p_ = end;
        // The last "@" ends the user info and the first ":" within it starts the password. In
        // "a@b:c@h" the user name is "a%40b", the password "c" and the host "h".
        if (const auto at_sign = rest.rfind('@'); at_sign != std::string_view::npos) {
            const auto userinfo = rest.substr(0, at_sign);
            const auto colon = userinfo.find(':');
            url_.username = encoded(userinfo.substr(0, colon), EncodeSet::Userinfo);
            if (colon != std::string_view::npos)
                url_.password = encoded(userinfo.substr(colon + 1), EncodeSet::Userinfo);
            rest.remove_prefix(at_sign + 1);
            if (rest.empty()) return false;
        }
        bool in_brackets = false;
        std::size_t colon = std::string_view::npos;
        // Finds the port's colon, skipping those inside brackets: "[::1]:8080" splits into "[::1]"
        // and "8080".
        for (std::size_t i = 0; i < rest.size() && colon == std::string_view::npos; ++i) {
            if (rest[i] == '[') in_brackets = true;
            if (rest[i] == ']') in_brackets = false;
            if (rest[i] == ':' && !in_brackets) colon = i;
        }
        const auto host = rest.substr(0, colon);
        // Special schemes need a host; others may leave it out, but not together with a port
        // separator.
        if (host.empty() && (special_ || colon != std::string_view::npos)) return false;
        if (!parse_host(host, special_, url_)) return false;
        if (colon != std::string_view::npos) {
            const auto digits = rest.substr(colon + 1);
            if (!std::all_of(digits.begin(), digits.end(), is_digit)) return false;
            if (!digits.empty()) {
                uint32_t port = 0;
                for (char d : digits) {
                    port = port * 10 + static_cast<uint32_t>(d - '0');
                    // Checked after every digit, so port cannot overflow on long input. Leading
                    // zeros are harmless: "0080" is 80.
                    if (port > 65535) return false;
                }
                if (port != default_port(url_.scheme)) url_.port = static_cast<uint16_t>(port);
            }
        }
        return path_start();
    }

    bool path_start() {
        const int c = at(p_);
        if (special_) {
            if (is_slash(c)) ++p_;
            return path();
        }
        if (auto done = query_or_fragment()) return *done;
        if (c == '/') {
            ++p_;
            return path();
        }
        return true;
    }

    void shorten() {
        if (url_.scheme == "file" && segments_.size() == 1 && is_drive_letter(segments_[0], true)) return;
        if (!segments_.empty()) segments_.pop_back();
    }

    // Segments from here to the query or fragment, with "." and ".." (also written with "%2e")
    // resolved.
    bool path() {
        std::string buffer;
        for (;;) {
            const int c = at(p_);
            const bool slash = is_slash(c);
            if (c == kEof || slash || c == '?' || c == '#') {
                if (is_double_dot(buffer)) {
                    shorten();
                    // A dot segment at the end leaves a trailing slash: "/a/.." becomes "/" and
                    // "/a/." becomes "/a/". Before another slash nothing is added.
                    if (!slash) segments_.emplace_back();
                } else if (is_single_dot(buffer)) {
                    if (!slash) segments_.emplace_back();
                } else {
                    // The Path set leaves "|" unencoded, so "C|" is still recognised here and
                    // becomes "C:". This applies only to the first segment of a file URL.
                    if (url_.scheme == "file" && segments_.empty() && is_drive_letter(buffer)) buffer[1] = ':';
                    segments_.push_back(std::move(buffer));
                }
                // The buffer may have been moved from, so it is emptied explicitly before the next
                // segment.
                buffer.clear();
                ++p_;
                if (c == '?') return query();
                if (c == '#') return fragment();
                if (c == kEof) return true;
            } else {
                append_encoded(buffer, static_cast<char>(c), EncodeSet::Path);
                ++p_;
            }
        }
    }

    bool opaque_path() {
        opaque_ = true;
        for (; at(p_) != kEof; ++p_) {
            if (auto done = query_or_fragment()) return *done;
            append_encoded(opaque_path_, in_[p_], EncodeSet::C0Control);
        }
        return true;
    }

    // At a "?" or "#": the query or the fragment that starts there; nothing elsewhere.
    std::optional<bool> query_or_fragment() {
        const int c = at(p_);
        if (c != '?' && c != '#') return std::nullopt;
        ++p_;
        return c == '?' ? query() : fragment();
    }

    bool query() {
        const auto set = special_ ? EncodeSet::SpecialQuery : EncodeSet::Query;
        std::string q;
        for (; at(p_) != kEof && at(p_) != '#'; ++p_) append_encoded(q, in_[p_], set);
        // Set even when empty, so "?" with nothing after it differs from no query and href writes
        // it back.
        url_.query = std::move(q);
        if (at(p_) == '#') {
            ++p_;
            return fragment();
        }
        return true;
    }

    bool fragment() {
        url_.fragment = encoded(std::string_view(in_).substr(std::min(p_, in_.size())), EncodeSet::Fragment);
        p_ = in_.size();
        return true;
    }

    std::string in_;
    const Url* base_;
    std::size_t p_ = 0;
    Url url_;
    bool special_ = false;
    bool opaque_ = false;
    std::string opaque_path_;
    std::vector<std::string> segments_;
};

// Leading and trailing C0 controls and spaces go, and so does every tab and newline; invalid
// UTF-8 becomes U+FFFD so that the parser sees Unicode text.
std::string prepared(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size();) {
        const std::size_t start = i;
        const char32_t c = text::next_scalar(input, i);
        // Removed wherever they stand, even inside the scheme, so the parser steps do not need to
        // handle them.
        if (c == '\t' || c == '\n' || c == '\r') continue;
        // A step of one byte marks a malformed byte; a real U+FFFD takes three bytes and is copied
        // as it is.
        if (c == 0xFFFD && i - start == 1) {
            text::append_utf8(out, c);
        } else {
            out.append(input.substr(start, i - start));
        }
    }
    return out;
}

std::optional<Url> run(std::string_view input, const Url* base) {
    return Parser(prepared(input), base).run();
}

}  // namespace

bool Url::special() const noexcept { return is_special_scheme(scheme); }

// Works from the stored parts alone: no host, and a path that does not start with "/".
bool Url::opaque_path() const noexcept { return host_kind == HostKind::None && (path.empty() || path[0] != '/'); }

std::optional<uint16_t> Url::port_or_default() const noexcept { return port ? port : default_port(scheme); }

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host_kind != HostKind::None) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += authority_host();
    } else if (path.size() > 1 && path[0] == '/' && path[1] == '/') {
        // Without a host, a path starting with "//" would read back as an authority.
        out += "/.";
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::string Url::authority_host() const { return port ? host + ":" + std::to_string(*port) : host; }

std::optional<Url> parse(std::string_view input) { return run(input, nullptr); }

std::optional<Url> parse(std::string_view input, const Url& base) { return run(input, &base); }

}  // namespace kestova::url
