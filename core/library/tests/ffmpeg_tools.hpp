// The FFmpeg component laid out in a tools folder as the component look-up expects it:
// <tools>/ffmpeg/<digest prefix>/{ffmpeg,ffprobe}, copies of the system's programs (the ones the
// build pinned).
#pragma once

#include <filesystem>
#include <stdexcept>

#include <kestova/download/components.hpp>

#include "media_fixtures.hpp"

namespace kestova::library::testing {

// Copies /usr/bin/ffmpeg and /usr/bin/ffprobe into the FFmpeg version folder under `root`
// (replacing what is there) and answers that folder.
inline std::filesystem::path lay_out_ffmpeg(const std::filesystem::path& root) {
    const auto* record = download::pinned_component(download::ComponentKind::media_converter);
    if (!record) throw std::runtime_error("no FFmpeg record: ffmpeg or ffprobe was missing when the core was built");
    const std::filesystem::path folder = download::component_dir(root, *record);
    std::filesystem::create_directories(folder);
    for (const char* name : {"ffmpeg", "ffprobe"})
        std::filesystem::copy_file(std::filesystem::path("/usr/bin") / name, folder / download::executable_name(name),
                                   std::filesystem::copy_options::overwrite_existing);
    return folder;
}

// A tools folder with the FFmpeg component, made once per process.
inline const std::filesystem::path& ffmpeg_tools_folder() {
    static const TempDir dir;
    static const bool laid_out = (lay_out_ffmpeg(dir.path()), true);
    (void)laid_out;
    return dir.path();
}

}  // namespace kestova::library::testing
