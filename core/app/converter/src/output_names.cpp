#include "kestova/converter/output_names.hpp"

#include <string>
#include <system_error>

namespace kestova::converter {

namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& path) {
    std::error_code ec;
    // A dangling link counts as taken too: nothing may be written through it.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::string naming_error_text(download::NamingError error) {
    return download::make_error_code(error).message();
}

tl::expected<fs::path, download::NamingError> unique_output_path(const fs::path& folder, std::string_view stem,
                                                                 std::optional<std::string_view> extension) {
    auto sanitized = download::sanitize_file_name(stem, extension ? *extension : std::string_view("d"));
    if (!sanitized) return tl::unexpected(sanitized.error());
    std::string name = std::move(*sanitized);
    if (!extension) {
        while (name.size() >= 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
    }
    if (!taken(folder / name)) return folder / name;

    std::string base = name;
    std::optional<std::string> ext;
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    const std::size_t budget = ext ? download::kMaxNameBytes - 1 - ext->size() : download::kMaxNameBytes;
    for (int i = 1; i <= kMaxDuplicates; ++i) {
        const std::string suffix = " (" + std::to_string(i) + ")";
        const std::size_t room = budget > suffix.size() ? budget - suffix.size() : 0;
        std::string candidate = std::string(download::utf8_prefix(base, room)) + suffix;
        if (ext) candidate += "." + *ext;
        if (!taken(folder / candidate)) return folder / candidate;
    }
    return tl::unexpected(download::NamingError::TooManyDuplicates);
}

}  // namespace kestova::converter
