// Which pictures belong to the application, for covers and thumbnails (the decision to delete
// one of them is cover_store.hpp's delete_owned_thumbnail).
//
// Folders, all derived from the thumbnails folder: "sources" inside it holds pictures saved
// from download sources; "covers" beside it (same parent) holds covers the user chose.
// Thread-safe; the checks touch the file system only where stated.
#pragma once

#include <filesystem>

namespace kestova::library {

std::filesystem::path sources_folder(const std::filesystem::path& thumbnails_folder);
std::filesystem::path covers_folder(const std::filesystem::path& thumbnails_folder);

// A picture saved from a download source: the extension is exactly jpg, png or webp (letter
// case counts), the canonical path names an existing regular file, and its folder is the
// canonical sources folder. Any failure to resolve: false.
bool is_source_image(const std::filesystem::path& path,
                     const std::filesystem::path& thumbnails_folder);

}  // namespace kestova::library
