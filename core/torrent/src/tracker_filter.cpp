#include "kestova/torrent/tracker_filter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <kestova/common/text.hpp>
#include <kestova/platform/process.hpp>
#include <kestova/url/url.hpp>

#include "numbers.hpp"

namespace kestova::torrent {

namespace {

bool refused_ipv4(std::uint32_t a) {
    const auto in = [a](std::uint32_t network, int bits) { return (a >> (32 - bits)) == (network >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||
           in(0xA9FE0000, 16) || in(0x64400000, 10) || in(0xE0000000, 4) || a == 0 || a == 0xFFFFFFFF;
}

bool refused_ipv6(const std::array<std::uint16_t, 8>& p) {
    const bool zero_prefix = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0;
    if (zero_prefix && p[5] == 0 && p[6] == 0 && (p[7] == 0 || p[7] == 1)) return true;  // :: and ::1
    if (zero_prefix && p[5] == 0xFFFF) return refused_ipv4(static_cast<std::uint32_t>(p[6]) << 16 | p[7]);
    return (p[0] & 0xFFC0) == 0xFE80 || (p[0] & 0xFF00) == 0xFF00 || (p[0] & 0xFE00) == 0xFC00;
}

bool refused_domain(std::string_view host) {
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    std::string name(host);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto ends_with = [&name](std::string_view suffix) { return std::string_view(name).ends_with(suffix); };
    return name == "localhost" || ends_with(".localhost") || ends_with(".local");
}

void append_byte_string(std::string& out, std::string_view content) {
    out += std::to_string(content.size());
    out.push_back(':');
    out += content;
}

bool allowed_content(std::string_view raw, bool refuse_udp) {
    return tracker_allowed(platform::decode_utf8_lossy(raw), refuse_udp);
}

using Tiers = std::vector<std::vector<std::string_view>>;

// The tiers of an "announce-list" value spanning [begin, end): a list of lists of byte strings.
std::optional<Tiers> read_tiers(std::string_view bytes, std::size_t begin, std::size_t end) {
    Tiers tiers;
    std::size_t p = begin;
    if (bytes[p++] != 'l') return std::nullopt;
    while (p < end && bytes[p] != 'e') {
        if (bytes[p++] != 'l') return std::nullopt;
        auto& tier = tiers.emplace_back();
        while (p < end && bytes[p] != 'e') {
            auto address = scan_byte_string(bytes, p);
            if (!address || address->second > end) return std::nullopt;
            tier.push_back(address->first);
            p = address->second;
        }
        if (p++ >= end) return std::nullopt;
    }
    if (p++ >= end || p != end) return std::nullopt;
    return tiers;
}

// "application/x-www-form-urlencoded" decoding: "+" is a space, valid percent escapes are bytes.
std::string form_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(s[i + 1]) << 4 | hex_digit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return platform::decode_utf8_lossy(out);
}

// True when the engine's own reading of the address could name another host than the URL
// parser's. The engine ends the authority at the first "/" only, takes everything up to an "@"
// in it as user information, and treats a backslash as an ordinary character, while the parser
// ends the host at a backslash, "?" or "#" and user information at the last "@". An address holding
// any of these, several "@", user information, white space or a control character is refused
// rather than judged by one of two readings.
bool readings_may_differ(std::string_view address, const url::Url& parsed) {
    if (!parsed.username.empty() || !parsed.password.empty()) return true;
    if (address.find('\\') != std::string_view::npos) return true;
    if (std::count(address.begin(), address.end(), '@') > 1) return true;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F) return true;
    }
    std::string_view authority = address;
    if (const std::size_t slashes = authority.find("://"); slashes != std::string_view::npos) {
        authority.remove_prefix(slashes + 3);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        authority.remove_prefix(colon + 1);
    }
    authority = authority.substr(0, authority.find('/'));
    return authority.find_first_of("@?#") != std::string_view::npos;
}

}  // namespace

bool tracker_allowed(std::string_view address, bool refuse_udp) {
    const std::string_view trimmed = text::trim_white(address);
    auto parsed = url::parse(trimmed);
    if (!parsed || parsed->host_kind == url::HostKind::None || parsed->host_kind == url::HostKind::Empty) return false;
    if (readings_may_differ(trimmed, *parsed)) return false;
    if (parsed->scheme == "udp" && !refuse_udp) {
        // udp is not a special scheme, so its host stays opaque ("127.0.0.1" as a name, "0x7f.1"
        // unread). The engine resolves it like any host: judge it as an http host.
        parsed = url::parse("http" + std::string(trimmed.substr(trimmed.find(':'))));
        if (!parsed) return false;
    } else if (parsed->scheme != "http" && parsed->scheme != "https") {
        return false;
    }
    switch (parsed->host_kind) {
        case url::HostKind::Domain: return !refused_domain(parsed->host);
        case url::HostKind::Ipv4: return parsed->ipv4 && !refused_ipv4(*parsed->ipv4);
        case url::HostKind::Ipv6: return parsed->ipv6 && !refused_ipv6(*parsed->ipv6);
        default: return false;
    }
}

std::optional<std::pair<std::string_view, std::size_t>> scan_byte_string(std::string_view bytes, std::size_t pos) {
    const std::size_t colon = bytes.find(':', pos);
    if (colon == std::string_view::npos) return std::nullopt;
    const auto length = parse_unsigned_decimal(bytes.substr(pos, colon - pos));
    const std::size_t start = colon + 1;
    if (!length || *length > bytes.size() - start) return std::nullopt;
    return std::pair{bytes.substr(start, *length), start + *length};
}

std::optional<std::size_t> skip_value(std::string_view bytes, std::size_t pos, int depth) {
    if (depth > kMaxBencodeDepth || pos >= bytes.size()) return std::nullopt;
    const char c = bytes[pos];
    if (c >= '0' && c <= '9') {
        auto s = scan_byte_string(bytes, pos);
        if (!s) return std::nullopt;
        return s->second;
    }
    if (c == 'i') {
        const std::size_t e = bytes.find('e', pos + 1);
        if (e == std::string_view::npos) return std::nullopt;
        return e + 1;
    }
    if (c != 'l' && c != 'd') return std::nullopt;
    std::size_t p = pos + 1;
    while (p < bytes.size() && bytes[p] != 'e') {
        auto next = skip_value(bytes, p, depth + 1);
        if (!next) return std::nullopt;
        p = *next;
    }
    if (p >= bytes.size()) return std::nullopt;
    return p + 1;
}

std::optional<std::string> filter_announce(std::string_view bytes, bool refuse_udp) {
    if (bytes.size() < 2 || bytes[0] != 'd') return std::nullopt;
    struct Entry {
        std::string_view key;
        std::size_t value_begin, value_end;
    };
    std::vector<Entry> entries;
    std::size_t p = 1;
    while (p < bytes.size() && bytes[p] != 'e') {
        auto key = scan_byte_string(bytes, p);
        if (!key) return std::nullopt;
        auto end = skip_value(bytes, key->second, 0);
        if (!end) return std::nullopt;
        entries.push_back({key->first, key->second, *end});
        p = *end;
    }
    if (p + 1 != bytes.size()) return std::nullopt;  // no closing "e", or bytes after it

    std::string out = "d";
    for (const Entry& entry : entries) {
        const std::string_view value = bytes.substr(entry.value_begin, entry.value_end - entry.value_begin);
        if (entry.key == "announce") {
            auto address = scan_byte_string(bytes, entry.value_begin);
            if (!address || address->second != entry.value_end) return std::nullopt;
            if (!allowed_content(address->first, refuse_udp)) continue;
        } else if (entry.key == "announce-list") {
            auto tiers = read_tiers(bytes, entry.value_begin, entry.value_end);
            if (!tiers) return std::nullopt;
            std::string list = "l";
            for (const auto& tier : *tiers) {
                std::string kept;
                for (std::string_view address : tier) {
                    if (allowed_content(address, refuse_udp)) append_byte_string(kept, address);
                }
                if (!kept.empty()) list += "l" + kept + "e";
            }
            if (list.size() == 1) continue;
            append_byte_string(out, entry.key);
            out += list + "e";
            continue;
        }
        append_byte_string(out, entry.key);
        out += value;
    }
    return out + "e";
}

std::string filter_magnet_trackers(std::string_view magnet, bool refuse_udp) {
    const std::size_t question = magnet.find('?');
    if (question == std::string_view::npos) return std::string(magnet);
    std::string out(magnet.substr(0, question + 1));
    bool first = true;
    std::string_view rest = magnet.substr(question + 1);
    for (;;) {
        const std::size_t amp = rest.find('&');
        const std::string_view param = rest.substr(0, amp);
        const std::size_t eq = param.find('=');
        const bool tracker = eq == 2 && (param[0] == 't' || param[0] == 'T') && (param[1] == 'r' || param[1] == 'R');
        if (!tracker || tracker_allowed(form_decoded(param.substr(eq + 1)), refuse_udp)) {
            if (!first) out.push_back('&');
            out += param;
            first = false;
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

}  // namespace kestova::torrent
