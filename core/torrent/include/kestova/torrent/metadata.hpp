// What the torrent wrapper accepts before anything reaches the BitTorrent session: .torrent files
// (read with a size bound), magnet links, the checks of a torrent's bytes, and the references
// ("12", or a 40-digit info hash) that name a torrent of the session.
//
// `check_torrent_bytes` runs the engine's own structural reading first and then the wrapper's
// checks of every file path for a Windows disk: each component decoded and judged by itself,
// padding files skipped, names differing only by letter case refused. Only torrents with a v1
// info hash are accepted (hybrid torrents are known by their v1 hash).
//
// Every function is pure apart from `read_torrent_file`, which blocks on the file: run it on a
// blocking thread. Failures are values; nothing is logged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "kestova/common/error.hpp"

namespace kestova::torrent {

struct TorrentError {
    enum class Kind : unsigned char { Decode, BadName, Timeout, NotFound, Other };

    Kind kind = Kind::Other;
    std::string path;    // BadName: the file's display path (may be empty)
    std::string reason;  // BadName: why the path was refused
    std::string text;    // Other: the engine's or the wrapper's message

    static TorrentError decode() { return {Kind::Decode, {}, {}, {}}; }
    static TorrentError bad_name(std::string path, std::string_view reason) {
        return {Kind::BadName, std::move(path), std::string(reason), {}};
    }
    static TorrentError timeout() { return {Kind::Timeout, {}, {}, {}}; }
    static TorrentError not_found() { return {Kind::NotFound, {}, {}, {}}; }
    static TorrentError other(std::string text) { return {Kind::Other, {}, {}, std::move(text)}; }

    // A one-line description for logs and causes inside the core.
    std::string message() const;

    bool operator==(const TorrentError&) const = default;
};

template <class T>
using TorrentResult = tl::expected<T, TorrentError>;

inline constexpr std::uint64_t kMaxTorrentFileBytes = 10'485'760;
inline constexpr std::size_t kMaxMagnetBytes = 16'384;
inline constexpr std::string_view kTooLargeTorrentFile = "larger than a .torrent file can be";
inline constexpr std::string_view kNoNameReason = "a file without a name";
inline constexpr std::string_view kCaseDuplicateReason = "two files whose names differ only by letter case";

using InfoHash = std::array<std::uint8_t, 20>;

// A torrent of the session: the wrapper's numeric id, or its (v1) info hash.
using TorrentRef = std::variant<std::uint64_t, InfoHash>;

// The whole file, refused when it holds more than kMaxTorrentFileBytes. Open and read failures
// come back with the system's text.
Result<std::string> read_torrent_file(const std::filesystem::path& path);

// The link without surrounding white space when it is a magnet link ("magnet:?" in any ASCII
// case), at most kMaxMagnetBytes long before trimming; nothing otherwise.
std::optional<std::string> accept_magnet(std::string_view text);

// Nothing when the bytes are a torrent the session may be given, else the first failure.
TorrentResult<void> check_torrent_bytes(std::string_view bytes);

// "12", "+12" or 40 hexadecimal digits; NotFound for anything else.
TorrentResult<TorrentRef> parse_torrent_ref(std::string_view text);

// The info hash as 40 lower-case hexadecimal digits.
std::string to_hex(const InfoHash& hash);

}  // namespace kestova::torrent
