/*
 * Decides whether torrent metadata, magnet links and torrent references are acceptable before
 * other code uses them. The metadata check runs in stages: the layout is read, raw paths are
 * checked, one encoding is guessed for the names, decoded paths are compared, libtorrent parses
 * the same bytes, and finally the names of both readings are judged. The first stage that fails
 * supplies the error. The rest reads a file within a size limit, trims a magnet link, and converts
 * info hashes from and to hex.
 */
#include "kestova/torrent/metadata.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/torrent_info.hpp>

#include <kestova/common/text.hpp>

#include "numbers.hpp"
#include "kestova/torrent/entry_names.hpp"
#include "torrent_layout.hpp"

namespace kestova::torrent {

// BadName builds its text from path and reason, and Other passes on its stored text; the remaining
// kinds have fixed wording. The return after the switch covers a value outside the enumerators.
std::string TorrentError::message() const {
    switch (kind) {
        case Kind::Decode: return "not a torrent that can be decoded";
        case Kind::BadName: return "file name refused: " + path + ": " + reason;
        case Kind::Timeout: return "the torrent engine did not answer in time";
        case Kind::NotFound: return "no such torrent";
        case Kind::Other: return text;
    }
    return text;
}

Result<std::string> read_torrent_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("could not open " + path.string() + ": " + std::strerror(errno));
    // One byte more than the limit is requested: a file of exactly the limit passes, and a larger
    // one shows by filling the extra byte, without being read whole. A shorter file ends the read
    // with eof and fail set but not bad, so that is no error and gcount gives its real length.
    std::string bytes(kMaxTorrentFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return fail("could not read " + path.string() + ": " + std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxTorrentFileBytes) return fail(std::string(kTooLargeTorrentFile));
    return bytes;
}

std::optional<std::string> accept_magnet(std::string_view text) {
    // The limit applies to the text before trimming, so surrounding white space counts towards it.
    if (text.size() > kMaxMagnetBytes) return std::nullopt;
    const std::string_view trimmed = text::trim_white(text);
    // Eight is the length of "magnet:?", which keeps the indexing in the loop below within the
    // text. The scheme matches in any ASCII case, and the link is returned as written.
    if (trimmed.size() < 8) return std::nullopt;
    constexpr std::string_view kScheme = "magnet:?";
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = trimmed[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return std::nullopt;
    }
    return std::string(trimmed);
}

namespace {

TorrentResult<void> check_raw_paths(const TorrentLayout& layout) {
    for (const LayoutFile& file : layout.files) {
        if (file.components.empty()) return tl::unexpected(TorrentError::other("torrent has a file with no name"));
        for (const std::string& c : file.components) {
            if (c == "..") return tl::unexpected(TorrentError::other("path traversal detected, \"..\" in filename"));
            if (c.find_first_of("/\\") != std::string::npos) {
                return tl::unexpected(TorrentError::other("suspicious separator in filename"));
            }
        }
    }
    // Needed because the loop above accepts an empty list.
    if (layout.files.empty()) return tl::unexpected(TorrentError::other("no files in torrent"));
    return {};
}

// Compares whole component lists exactly, so "A" and "a" are still different here;
// check_file_names catches that pair later. A duplicate is reported after the loop, so a file
// without a name anywhere in the list takes precedence. Padding files are left out and may repeat
// a name.
TorrentResult<void> check_decoded_paths(const TorrentLayout& layout, const NameEncoding& encoding) {
    std::set<std::vector<std::string>> seen;
    bool duplicate = false;
    for (const LayoutFile& file : layout.files) {
        if (file.padding) continue;
        std::vector<std::string> path = decoded_path(file, encoding);
        if (path.empty()) return tl::unexpected(TorrentError::other("torrent has a file with no name"));
        duplicate = !seen.insert(std::move(path)).second || duplicate;
    }
    if (duplicate) return tl::unexpected(TorrentError::other("duplicate filenames in torrent"));
    return {};
}

}  // namespace

TorrentResult<void> check_file_names(const TorrentLayout& layout, const NameEncoding& encoding) {
    // The folder that holds a multi-file torrent's files is a name on the disk as well.
    if (layout.multi_file && layout.name) {
        if (auto root = decode_name_component(*layout.name, encoding)) {
            *root = without_direction_marks(*root);
            if (auto reason = check_entry_name(*root)) return tl::unexpected(TorrentError::bad_name(*root, *reason));
        }
    }
    std::set<std::string> lowered;
    for (const LayoutFile& file : layout.files) {
        if (file.padding) continue;
        const std::vector<std::string> path = decoded_path(file, encoding);
        if (path.empty()) return tl::unexpected(TorrentError::bad_name({}, kNoNameReason));
        std::string display = join_path(path, '/');
        for (const std::string& component : path) {
            if (auto reason = check_entry_name(component)) {
                return tl::unexpected(TorrentError::bad_name(std::move(display), *reason));
            }
        }
        // Two paths that differ by case alone would meet in one file on a case-insensitive disk:
        // "Docs/A.txt" and "docs/a.TXT" both become "docs/a.txt", and the second is refused.
        // Joining is unambiguous because check_entry_name has already refused any component
        // containing a slash.
        if (!lowered.insert(text::unicode_lower(display)).second) {
            return tl::unexpected(TorrentError::bad_name(std::move(display), kCaseDuplicateReason));
        }
    }
    return {};
}

// Applies the component and case rules of check_file_names to the paths libtorrent derived, which
// can differ from the decoded layout. Pad files are skipped here as well.
static TorrentResult<void> check_engine_names(const lt::torrent_info& info) {
    const lt::file_storage& files = info.files();
    std::set<std::string> lowered;
    for (const lt::file_index_t i : files.file_range()) {
        if (files.pad_file_at(i)) continue;
        const std::vector<std::string> path = engine_path(files, i);
        std::string display = join_path(path, '/');
        for (const std::string& component : path) {
            if (auto reason = check_entry_name(component)) {
                return tl::unexpected(TorrentError::bad_name(std::move(display), *reason));
            }
        }
        if (!lowered.insert(text::unicode_lower(display)).second) {
            return tl::unexpected(TorrentError::bad_name(std::move(display), kCaseDuplicateReason));
        }
    }
    return {};
}

TorrentResult<void> check_torrent_bytes(std::string_view bytes) {
    auto layout = read_layout(bytes);
    if (!layout) return tl::unexpected(layout.error());
    if (auto raw = check_raw_paths(*layout); !raw) return raw;
    // One guess serves both decoded_path checks, so they judge the same text.
    const NameEncoding encoding = guess_encoding(*layout);
    if (auto decoded = check_decoded_paths(*layout, encoding); !decoded) return decoded;

    // The engine's own reading of the metadata: piece length, piece hashes, v2 trees.
    lt::error_code ec;
    // With an error code argument libtorrent reports malformed metadata through ec instead of
    // throwing; every such failure is answered as Decode, without the engine's detail.
    const lt::torrent_info info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                                lt::from_span);
    if (ec) return tl::unexpected(TorrentError::decode());
    // Torrents are addressed by their v1 hash, so one with v2 hashes alone is refused; a hybrid
    // that carries both passes.
    if (!info.info_hashes().has_v1()) {
        return tl::unexpected(TorrentError::other("a torrent without a v1 info hash is not supported"));
    }
    if (auto names = check_file_names(*layout, encoding); !names) return names;
    // The engine writes the names of its own reading (it prefers the "utf-8" keys and drops
    // characters that turn the writing direction): those are judged as well.
    return check_engine_names(info);
}

TorrentResult<TorrentRef> parse_torrent_ref(std::string_view text) {
    // Length alone selects the form: 40 characters are read as a hash and never retried as a
    // number, so one bad digit means NotFound. Each pair of digits gives a byte, high half first:
    // "af" is 10 << 4 | 15, or 175.
    if (text.size() == 40) {
        InfoHash hash{};
        for (std::size_t i = 0; i < hash.size(); ++i) {
            const int hi = hex_digit(text[2 * i]);
            const int lo = hex_digit(text[2 * i + 1]);
            if (hi < 0 || lo < 0) return tl::unexpected(TorrentError::not_found());
            hash[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        return hash;
    }
    const auto id = parse_unsigned_decimal(text);
    if (!id) return tl::unexpected(TorrentError::not_found());
    return *id;
}

// The inverse of the hash branch in parse_torrent_ref: 175 becomes "af". Letters are always lower
// case, so equal hashes give equal text and can be compared as strings.
std::string to_hex(const InfoHash& hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(40);
    for (std::uint8_t b : hash) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

}  // namespace kestova::torrent
