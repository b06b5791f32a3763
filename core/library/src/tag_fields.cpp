// The pure half of tags: writable types, the temporary name and the error codes.
#include <kestova/api/utf8.hpp>
#include <kestova/library/tags.hpp>

#include <array>

#include "text.hpp"

namespace kestova::library {

bool is_taggable_audio(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext.size() < 2 || !api::is_valid_utf8(ext)) return false;
    static constexpr std::array<std::string_view, 8> kWritable{"mp3", "flac", "m4a", "ogg",
                                                               "opus", "wav", "aiff", "aif"};
    const std::string lower = detail::ascii_lower(std::string_view(ext).substr(1));
    for (auto w : kWritable)
        if (lower == w) return true;
    return false;
}

std::filesystem::path tag_temp_path(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".kestova-tags.tmp");
}

std::string_view tag_error_code(TagFailure kind) noexcept {
    switch (kind) {
    case TagFailure::missing:
        return "file_missing";
    case TagFailure::unsupported:
        return "tags_unsupported";
    case TagFailure::read:
    case TagFailure::write:
        break;
    }
    return "tags_write";
}

}  // namespace kestova::library
