// A tiny bencoder for crafted torrents in the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova::torrent::test {

inline std::string bstr(std::string_view s) { return std::to_string(s.size()) + ":" + std::string(s); }
inline std::string bint(std::int64_t n) { return "i" + std::to_string(n) + "e"; }
inline std::string blist(const std::vector<std::string>& items) {
    std::string out = "l";
    for (const auto& item : items) out += item;
    return out + "e";
}
// Keys in sorted order, as the format wants them.
inline std::string bdict(const std::map<std::string, std::string>& entries) {
    std::string out = "d";
    for (const auto& [key, value] : entries) out += bstr(key) + value;
    return out + "e";
}

struct CraftedFile {
    std::vector<std::string> path;  // raw components
    std::int64_t length = 1;
    std::string attr;  // "p" for padding
};

inline std::string file_entry(const CraftedFile& f) {
    std::vector<std::string> path;
    for (const auto& c : f.path) path.push_back(bstr(c));
    std::map<std::string, std::string> entry{{"length", bint(f.length)}, {"path", blist(path)}};
    if (!f.attr.empty()) entry["attr"] = bstr(f.attr);
    return bdict(entry);
}

// A v1 torrent with the given info entries besides "piece length" and "pieces"; the piece
// hashes are zeros of the right count for `total` bytes.
inline std::string torrent_of(std::map<std::string, std::string> info, std::int64_t total,
                              std::int64_t piece_length = 16384) {
    const std::int64_t pieces = piece_length > 0 ? (total + piece_length - 1) / piece_length : 1;
    info["piece length"] = bint(piece_length);
    info["pieces"] = bstr(std::string(static_cast<std::size_t>(pieces) * 20, '\0'));
    return bdict({{"info", bdict(info)}});
}

inline std::string multi_file(const std::vector<CraftedFile>& files, std::string_view name = "album") {
    std::vector<std::string> entries;
    std::int64_t total = 0;
    for (const auto& f : files) {
        entries.push_back(file_entry(f));
        total += f.length;
    }
    return torrent_of({{"name", bstr(name)}, {"files", blist(entries)}}, total);
}

}  // namespace kestova::torrent::test
