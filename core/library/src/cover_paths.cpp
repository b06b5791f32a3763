// The folders of the application's pictures, and which pictures came from download sources.
#include <kestova/library/covers.hpp>

#include <system_error>

namespace kestova::library {

namespace fs = std::filesystem;

fs::path sources_folder(const fs::path& thumbnails_folder) { return thumbnails_folder / "sources"; }

fs::path covers_folder(const fs::path& thumbnails_folder) {
    fs::path folder = thumbnails_folder;
    // "/data/thumbs/" has an empty last component, and its parent is "/data/thumbs". Without this
    // step the result would be "/data/thumbs/covers" instead of "/data/covers".
    if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
    return folder.parent_path() / "covers";
}

bool is_source_image(const fs::path& path, const fs::path& thumbnails_folder) {
    const fs::path ext = path.extension();
    if (ext != ".jpg" && ext != ".png" && ext != ".webp") return false;
    std::error_code ec;
    // Resolving links and ".." first means the real file must lie directly in the real sources
    // folder; a file in a subfolder does not count, and a missing file or folder answers false.
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec) || ec) return false;
    const fs::path sources = fs::canonical(sources_folder(thumbnails_folder), ec);
    if (ec) return false;
    return real.parent_path() == sources;
}

}  // namespace kestova::library
