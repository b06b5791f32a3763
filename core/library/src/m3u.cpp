#include <kestova/library/m3u.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include <unicode/unistr.h>

#include <kestova/library/playlists.hpp>
#include <kestova/platform/files.hpp>
#include <kestova/storage/media_store.hpp>
#include <kestova/storage/playlist_store.hpp>

#include "text.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;

tl::unexpected<Error> os_failure(int error) { return fail(std::string(std::strerror(error))); }

// Without U+0000–U+001F and U+007F–U+009F (texts read from the database are valid UTF-8).
std::string without_controls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7F) continue;
        if (b == 0xC2 && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Whole seconds, halves away from zero; -1 unknown, 0 for a value that is no number.
int64_t whole_seconds(const std::optional<double>& duration) {
    if (!duration) return -1;
    const double r = std::round(*duration);
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

std::string utf8_with_replacement(std::string_view bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool has_drive_letter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Absolute here or in a library that came from Windows: "/…", "C:\…", "C:/…", "\\server\…".
bool is_absolute_entry(std::string_view p) {
    if (p.starts_with('/') || p.starts_with("\\\\")) return true;
    return has_drive_letter(p) && p.size() >= 3 && (p[2] == '\\' || p[2] == '/');
}

bool is_unc(std::string_view p) { return p.starts_with("\\\\"); }

// The path of a file:/// line from `rest`, the text after the scheme and its three slashes. The
// text as written decides, before any decoding: a drive letter and colon (file:///C:/x) or two
// backslashes (file:///\\server%5Cshare) start a Windows path, taken decoded as it is; any other path
// keeps its leading slash (file:///home/x is /home/x; file:///a%3A%0A is "/a:" and a line break).
std::string file_link_path(std::string_view rest) {
    std::string decoded = percent_decode(rest);
    if (has_drive_letter(rest) || is_unc(rest)) return decoded;
    return "/" + decoded;
}

// Whether the import would not read `path` back from a line of its own: a line break splits it,
// white space at its ends is trimmed, and a "://" in it reads as a link.
bool needs_file_link(std::string_view path) {
    return path.find_first_of("\r\n") != std::string_view::npos || detail::trim_unicode(path).size() != path.size() ||
           path.find("://") != std::string_view::npos;
}

std::string replace_all(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// The file link forms of an entry, lower-cased: no host, or the local host by name.
constexpr std::string_view kFileLink = "file:///";
constexpr std::string_view kLocalhostLink = "file://localhost/";

// A relative entry on the playlist's folder, normalised lexically ("./", "../" and doubled
// separators resolved without looking at the disk, so that it can equal a stored path). A
// backslash separates names here too: playlists written on Windows use it.
std::string joined_entry(const fs::path& base, std::string_view entry) {
    return (base / replace_all(std::string(entry), '\\', '/')).lexically_normal().string();
}

}  // namespace

std::string m3u_export_text(std::string_view name, const std::vector<storage::MediaRecord>& rows) {
    std::string out = "#EXTM3U\n#PLAYLIST:" + without_controls(name) + "\n";
    for (const auto& row : rows) {
        const std::string label = row.artist ? *row.artist + " - " + row.title : row.title;
        out += "#EXTINF:" + std::to_string(whole_seconds(row.duration_secs)) + "," + without_controls(label) + "\n";
        out += needs_file_link(row.path) ? file_link_for_path(row.path) : row.path;
        out += '\n';
    }
    return out;
}

Status write_m3u_file(const std::string& output, std::string_view text) {
    return platform::write_file_atomically(output, text);
}

std::string file_link_for_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:///";
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    } else if (has_drive_letter(path) || is_unc(path)) {
        // The prefix that tells the import a Windows path follows stays as written.
        out += path.substr(0, 2);
        path.remove_prefix(2);
    }
    for (char ch : path) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                          b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return utf8_with_replacement(bytes);
}

M3uList parse_m3u(std::string_view raw, const std::string& m3u_path) {
    M3uList list;
    std::string text = utf8_with_replacement(raw);
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);

    const fs::path file(m3u_path);
    const fs::path base = file.parent_path();
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = detail::trim_unicode(rest.substr(0, end));
        if (!line.empty() && !line.starts_with('#')) {
            const std::string head = detail::ascii_lower(line.substr(0, kLocalhostLink.size()));
            if (head.starts_with(kFileLink)) {
                list.paths.push_back(file_link_path(line.substr(kFileLink.size())));
            } else if (head == kLocalhostLink) {
                list.paths.push_back(file_link_path(line.substr(kLocalhostLink.size())));
            } else if (line.find("://") != std::string_view::npos) {
                ++list.links_skipped;
            } else if (is_absolute_entry(line)) {
                list.paths.emplace_back(line);
            } else {
                list.paths.push_back(joined_entry(base, line));
            }
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    const std::string stem = file.stem().string();
    list.name = detail::trim_unicode(stem).empty() ? std::string("Playlist") : stem;
    return list;
}

Result<M3uList> read_m3u_file(const std::string& m3u_path) {
    struct stat meta {};
    if (::stat(m3u_path.c_str(), &meta) != 0) return os_failure(errno);
    if (static_cast<uint64_t>(meta.st_size) > kMaxM3uFileBytes) return fail("playlist file too large");

    const int fd = ::open(m3u_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_failure(errno);
    // Never more than the limit and one byte, whatever the metadata said (a growing file, a device).
    std::string bytes(kMaxM3uFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return os_failure(error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxM3uFileBytes) return fail("playlist file too large");
    bytes.resize(got);
    return parse_m3u(bytes, m3u_path);
}

Result<api::ImportReport> import_m3u_entries(storage::Connection& c, const M3uList& list) {
    std::vector<int64_t> ids;
    uint64_t unmatched = 0;
    for (const auto& path : list.paths) {
        const std::string variants[] = {path, replace_all(path, '/', '\\'), replace_all(path, '\\', '/')};
        std::optional<int64_t> id;
        for (std::size_t k = 0; k < 3 && !id; ++k) {
            if (k > 0 && (variants[k] == variants[0] || (k == 2 && variants[2] == variants[1]))) continue;
            auto found = storage::find_media_id_by_path(c, variants[k]);
            if (!found) return fail(found.error().to_error());
            id = *found;
        }
        if (id) {
            ids.push_back(*id);
        } else {
            ++unmatched;
        }
    }
    const std::size_t kept = std::min(ids.size(), storage::kMaxPlaylistItems);
    const uint64_t over = ids.size() - kept;
    ids.resize(kept);
    auto created = playlist_create(c, list.name, ids);
    if (!created) return fail(created.error().to_error());

    api::ImportReport report;
    report.playlist = std::move(*created);
    report.added = static_cast<uint32_t>(kept);
    report.skipped = static_cast<uint32_t>(std::min<uint64_t>(list.links_skipped + unmatched + over, UINT32_MAX));
    return report;
}

Status export_playlist_m3u(storage::DatabaseSlot& slot, std::string_view db, int64_t playlist_id,
                           const std::string& output) {
    auto media = slot.with(db, [&](storage::Connection& c) { return storage::list_playlist_media(c, playlist_id); });
    if (!media) return fail(media.error().to_error());
    // The slot is free again: the text is built and the file written without it.
    return write_m3u_file(output, m3u_export_text(media->first, media->second));
}

Result<api::ImportReport> import_playlist_m3u(storage::DatabaseSlot& slot, std::string_view db,
                                              const std::string& m3u_path) {
    auto list = read_m3u_file(m3u_path);
    if (!list) return tl::unexpected(std::move(list.error()));
    auto guard = slot.acquire(db);
    if (!guard) return fail(guard.error().to_error());
    return import_m3u_entries(guard->connection(), *list);
}

}  // namespace kestova::library
