// Absolute http(s) and other URLs parsed the WHATWG way, for everything that takes a link from
// outside: download links, trackers, the browser's address field and the extension host.
//
// The parser follows the WHATWG URL standard's basic parser for absolute URLs (and relative ones
// against a base): scheme, credentials, host (domains through UTS-46 with ICU, the IPv4 number
// forms such as "2130706433" and "0x7f.1", bracketed IPv6), port, dot segments, the percent-encode
// sets, query and fragment. Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::url {

enum class HostKind : unsigned char {
    None,    // no host (a "mailto:" or "data:" URL)
    Empty,   // an empty host ("file:///x")
    Domain,  // an ASCII (punycode) lower-case domain
    Ipv4,    // see `ipv4`
    Ipv6,    // see `ipv6`
    Opaque,  // the host of a non-special scheme, percent-encoded as given
};

struct Url {
    std::string scheme;                 // lower case, without ":"
    std::string username, password;     // percent-encoded, empty when absent
    HostKind host_kind = HostKind::None;
    std::string host;                   // serialised: domain, dotted IPv4, "[…]" IPv6, opaque
    std::optional<uint32_t> ipv4;       // the address when host_kind is Ipv4
    std::optional<std::array<uint16_t, 8>> ipv6;  // the pieces when host_kind is Ipv6
    std::optional<uint16_t> port;       // absent when none was given or it is the scheme's default
    std::string path;                   // serialised path ("/a/b"; opaque paths as they stand)
    std::optional<std::string> query;     // without the leading "?"
    std::optional<std::string> fragment;  // without the leading "#"

    bool special() const noexcept;      // http, https, ws, wss, ftp, file
    // No host and a path that is not a list of segments ("mailto:a@b", "data:,x").
    bool opaque_path() const noexcept;
    // The port given, else the scheme's default (80, 443 …), else absent.
    std::optional<uint16_t> port_or_default() const noexcept;
    std::string href() const;           // the whole serialisation
    // "host" or "host:port" as the Host header writes it.
    std::string authority_host() const;
    bool operator==(const Url&) const = default;
};

// Absent when the WHATWG parser fails (a text without a scheme, a bad host, a bad port …).
std::optional<Url> parse(std::string_view input);
std::optional<Url> parse(std::string_view input, const Url& base);

}  // namespace kestova::url
