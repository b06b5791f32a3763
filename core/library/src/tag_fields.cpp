// The pure half of tags: caps, writable types, the temporary name and the error codes.
#include <kestova/api/utf8.hpp>
#include <kestova/library/tags.hpp>

#include <array>

#include "text.hpp"

namespace kestova::library {
namespace {

void clamp_text(std::optional<std::string>& text, std::size_t cap) {
    if (!text) return;
    std::string_view kept = detail::first_code_points(detail::trim_unicode(*text), cap);
    if (kept.empty())
        text.reset();
    else
        text = std::string(kept);
}

template <class T>
void keep_between(std::optional<T>& value, T low, T high) {
    if (value && (*value < low || *value > high)) value.reset();
}

}  // namespace

bool TagFields::empty() const noexcept {
    return !title && !artist && !album && !album_artist && !year && !genre && !track_number &&
           !disc_number && !comment && !lyrics;
}

TagFields clamp_tag_fields(TagFields fields) {
    clamp_text(fields.title, kTagTextCap);
    clamp_text(fields.artist, kTagTextCap);
    clamp_text(fields.album, kTagTextCap);
    clamp_text(fields.album_artist, kTagTextCap);
    clamp_text(fields.genre, kTagTextCap);
    clamp_text(fields.comment, kCommentCap);
    clamp_text(fields.lyrics, kLyricsCap);
    keep_between<int32_t>(fields.year, 1, 9999);
    keep_between<uint32_t>(fields.track_number, 1, 9999);
    keep_between<uint32_t>(fields.disc_number, 1, 999);
    return fields;
}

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
