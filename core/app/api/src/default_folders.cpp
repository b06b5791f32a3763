// The proposed output folders of screenshots, conversions and recordings, under the user's
// pictures and videos folders. Nothing is created.
#include "kestova/app/api/bodies.hpp"
#include "kestova/platform/user_folders.hpp"

namespace kestova::app::api {
namespace {

Text default_folder(platform::UserFolder base, std::initializer_list<const char*> pieces) {
    std::filesystem::path folder = platform::user_folder(base);
    for (const char* piece : pieces) folder /= piece;
    return folder.string();
}

}  // namespace

Text body(fn::captureDefaultDir) { return default_folder(platform::UserFolder::pictures, {"Kestova", "Captures"}); }

Text body(fn::converterDefaultDir) { return default_folder(platform::UserFolder::videos, {"Kestova", "Converti"}); }

Text body(fn::recorderDefaultDir) { return default_folder(platform::UserFolder::videos, {"Kestova"}); }

}  // namespace kestova::app::api
