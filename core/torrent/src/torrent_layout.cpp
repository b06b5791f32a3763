#include "torrent_layout.hpp"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>

#include "kestova/torrent/entry_names.hpp"
#include "kestova/common/text.hpp"

namespace kestova::torrent {

namespace {

std::string string_of(const lt::bdecode_node& node) { return std::string(node.string_value()); }

// A file entry's length and "attr" letters; false when their types are wrong.
bool read_file_entry(const lt::bdecode_node& entry, LayoutFile& file) {
    const lt::bdecode_node length = entry.dict_find("length");
    if (length.type() != lt::bdecode_node::int_t || length.int_value() < 0) return false;
    file.length = static_cast<std::uint64_t>(length.int_value());
    const lt::bdecode_node attr = entry.dict_find("attr");
    if (attr.type() == lt::bdecode_node::string_t) file.padding = attr.string_value().find('p') != std::string_view::npos;
    return true;
}

}  // namespace

TorrentResult<TorrentLayout> read_layout(std::string_view bytes) {
    lt::error_code ec;
    const lt::bdecode_node root =
        lt::bdecode(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec);
    if (ec || root.type() != lt::bdecode_node::dict_t) return tl::unexpected(TorrentError::decode());
    const lt::bdecode_node info = root.dict_find_dict("info");
    if (!info) return tl::unexpected(TorrentError::decode());

    TorrentLayout layout;
    // The engine prefers the "utf-8" forms of the name and of each path.
    lt::bdecode_node name = info.dict_find_string("name.utf-8");
    if (!name) name = info.dict_find("name");
    if (name) {
        if (name.type() != lt::bdecode_node::string_t) return tl::unexpected(TorrentError::decode());
        layout.name = string_of(name);
    }
    const lt::bdecode_node length = info.dict_find("length");
    const lt::bdecode_node files = info.dict_find("files");
    if (files && files.type() != lt::bdecode_node::list_t) return tl::unexpected(TorrentError::decode());

    if (length && !files) {
        LayoutFile single;
        if (!read_file_entry(info, single)) return tl::unexpected(TorrentError::decode());
        single.padding = false;
        single.components.push_back(layout.name.value_or(std::string(kUnnamedContent)));
        layout.files.push_back(std::move(single));
    } else if (!length && files) {
        layout.multi_file = true;
        if (files.list_size() == 0) {
            return tl::unexpected(TorrentError::other("expected multi-file torrent to have at least one file"));
        }
        for (int i = 0; i < files.list_size(); ++i) {
            const lt::bdecode_node entry = files.list_at(i);
            LayoutFile file;
            if (entry.type() != lt::bdecode_node::dict_t || !read_file_entry(entry, file)) {
                return tl::unexpected(TorrentError::decode());
            }
            lt::bdecode_node path = entry.dict_find_list("path.utf-8");
            if (!path) path = entry.dict_find_list("path");
            if (!path) return tl::unexpected(TorrentError::decode());
            for (int j = 0; j < path.list_size(); ++j) {
                const lt::bdecode_node component = path.list_at(j);
                if (component.type() != lt::bdecode_node::string_t) return tl::unexpected(TorrentError::decode());
                file.components.push_back(string_of(component));
            }
            layout.files.push_back(std::move(file));
        }
    } else {
        return tl::unexpected(TorrentError::other("torrent can't be both in single and multi-file mode"));
    }

    std::uint64_t total = 0;
    for (const LayoutFile& file : layout.files) {
        // Lengths are non-negative 63-bit values: the sum of two cannot wrap, and once past
        // 2^63 the total is certainly not 0.
        total += file.length;
        if (total >= (std::uint64_t{1} << 63)) break;
    }
    if (total == 0) return tl::unexpected(TorrentError::other("torrent with 0 length is useless"));
    return layout;
}

NameEncoding guess_encoding(const TorrentLayout& layout) {
    EncodingGuess guess;
    if (layout.name) guess.feed(*layout.name);
    for (const LayoutFile& file : layout.files) {
        for (const std::string& component : file.components) guess.feed(component);
    }
    return guess.guess();
}

std::string without_direction_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = text::next_scalar(text, i);
        if (c == U'\u200E' || c == U'\u200F' || (c >= U'\u202A' && c <= U'\u202E')) continue;
        out.append(text.substr(start, i - start));
    }
    return out;
}

std::vector<std::string> engine_path(const lt::file_storage& files, lt::file_index_t index) {
    std::vector<std::string> out;
    const std::string path = files.file_path(index);
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > begin) out.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos) break;
        begin = slash + 1;
    }
    return out;
}

std::vector<std::string> decoded_path(const LayoutFile& file, const NameEncoding& encoding) {
    std::vector<std::string> path;
    for (const std::string& raw : file.components) {
        auto decoded = decode_name_component(raw, encoding);
        if (!decoded) break;
        path.push_back(without_direction_marks(*decoded));
    }
    return path;
}

std::string join_path(const std::vector<std::string>& components, char separator) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out.push_back(separator);
        out += components[i];
    }
    return out;
}

}  // namespace kestova::torrent
