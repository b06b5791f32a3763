// Tracker addresses that may reach the BitTorrent engine, and the rewrites that drop the others
// from a .torrent file and from a magnet link before the engine sees them.
//
// An address is refused when it would make the engine contact this machine or its local network
// (localhost names, ".local", private, loopback, link-local, shared and multicast ranges, in IPv4
// and IPv6, IPv4-mapped IPv6 included), or uses a scheme other than http, https and (unless
// `refuse_udp`) udp. Hosts are judged as the engine would resolve them: IPv4 number forms such as
// "0x7f.1" count as the address they name, for udp addresses as well.
//
// `filter_announce` rewrites only the top-level "announce" and "announce-list" entries; every
// other entry, the "info" dictionary above all, is copied byte for byte, so the info hash stays.
// It reads the bytes with a small bencode scanner of its own that stops at nesting depth 64.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestova::torrent {

inline constexpr int kMaxBencodeDepth = 64;

bool tracker_allowed(std::string_view address, bool refuse_udp);

// The torrent without its refused trackers (an "announce-list" tier left empty goes, and so does
// an entry left without any address); nothing when the bytes are not one well-formed top-level
// dictionary as far as the scanner can tell, or the tracker entries have an unexpected form. The
// caller then hands the bytes on unchanged.
std::optional<std::string> filter_announce(std::string_view bytes, bool refuse_udp);

// The magnet link without its refused "tr" parameters; the rest stays as written.
std::string filter_magnet_trackers(std::string_view magnet, bool refuse_udp);

// The content of the byte string at `pos` and the position after it.
std::optional<std::pair<std::string_view, std::size_t>> scan_byte_string(std::string_view bytes, std::size_t pos);

// The position after the value at `pos`; nothing when it is malformed, runs past the end or
// nests deeper than kMaxBencodeDepth.
std::optional<std::size_t> skip_value(std::string_view bytes, std::size_t pos, int depth);

}  // namespace kestova::torrent
