// Which pictures the application owns.
#include <kestova/library/covers.hpp>

#include <system_error>

namespace kestova::library {
namespace {

namespace fs = std::filesystem;

// `path` lies inside `folder`, comparing the components as written.
bool is_inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

}  // namespace

fs::path sources_folder(const fs::path& thumbnails_folder) { return thumbnails_folder / "sources"; }

fs::path covers_folder(const fs::path& thumbnails_folder) {
    fs::path folder = thumbnails_folder;
    if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
    return folder.parent_path() / "covers";
}

bool is_source_image(const fs::path& path, const fs::path& thumbnails_folder) {
    const fs::path ext = path.extension();
    if (ext != ".jpg" && ext != ".png" && ext != ".webp") return false;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec) || ec) return false;
    const fs::path sources = fs::canonical(sources_folder(thumbnails_folder), ec);
    if (ec) return false;
    return real.parent_path() == sources;
}

bool is_owned_thumbnail(const fs::path& path, const fs::path& thumbnails_folder) {
    if (is_inside(path, thumbnails_folder)) return !is_inside(path, sources_folder(thumbnails_folder));
    return is_inside(path, covers_folder(thumbnails_folder));
}

}  // namespace kestova::library
