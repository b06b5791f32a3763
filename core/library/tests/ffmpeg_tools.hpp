// The FFmpeg component laid out in a tools folder as the component look-up expects it:
// <tools>/ffmpeg/<digest prefix>/{ffmpeg,ffprobe}, copies of the system's programs.
#pragma once

#include <filesystem>

#include <kestova/download/components.hpp>

#include "media_fixtures.hpp"

namespace kestova::library::testing {

inline const std::filesystem::path& ffmpeg_tools_folder() {
    static const TempDir dir;
    static const bool laid_out = [] {
        const auto& record = download::pinned_component(download::ComponentKind::media_converter);
        const std::filesystem::path folder = download::component_dir(dir.path(), record);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file("/usr/bin/ffmpeg", folder / record.executable);
        std::filesystem::copy_file("/usr/bin/ffprobe", folder / download::executable_name("ffprobe"));
        return true;
    }();
    (void)laid_out;
    return dir.path();
}

}  // namespace kestova::library::testing
