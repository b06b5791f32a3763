// Tool components: the outside programs the app downloads itself (yt-dlp, FFmpeg with ffprobe,
// QuickJS-NG), their pinned records, their folders, the extractor's "active.json" and the look-ups
// the rest of the core calls.
//
// Layout under a root: <root>/<kind folder>/<first 16 characters of the digest>/<executable>.
// Two roots are searched: the secondary one (the tools folder shipped beside the program, only
// read) first, then the main one (the data folder's "components", where installations go).
//
// Integrity: a copy in the tools folder is used as shipped. A copy installed under the main root
// is downloaded code: `component_program` and `verified_extractor` compare its SHA-256 with the
// recorded digest (the record's own for a single-file download, the version folder's SHA256SUMS
// for an unpacked archive, active.json's for an updated extractor) before it is first run in this
// process, and again whenever the file changes.
//
// Threads: plain file-system queries, nothing cached but verified digests (under a lock); any
// thread. Failure: the look-ups answer "not found" and never fail; the verified forms answer an
// error naming the component.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/error.hpp"

namespace kestova::download {

enum class ComponentKind : std::uint8_t { extractor = 0, media_converter = 1, javascript_runtime = 2, vlc_library = 3 };

std::string_view component_folder_name(ComponentKind kind);  // "yt-dlp", "ffmpeg", "quickjs", "libvlc"
std::string_view component_tool_id(ComponentKind kind);      // "yt_dlp", "ffmpeg", "quickjs", "libvlc"

// The platform's program file name for a base name: "ffprobe" here, "ffprobe.exe" on Windows.
std::string executable_name(std::string_view base);

struct ComponentArtifact {
    enum class Type : std::uint8_t { executable, archive };
    Type type = Type::executable;
    std::string file_name;                          // executable: stored under this name
    bool (*entry_filter)(std::string_view) = nullptr;  // archive: which entries are kept
};

struct PinnedComponent {
    ComponentArtifact artifact;
    std::string name;
    std::string version;
    std::string licence;
    std::string download_address;
    std::string sha256;  // of the whole download, 64 lower-case hex characters
    std::string executable;
    std::uint64_t size = 0;
    ComponentKind kind = ComponentKind::extractor;
};

// The FFmpeg archive's entries that are kept: ffmpeg, ffprobe (platform names) and libraries.
bool ffmpeg_entry_filter(std::string_view file_name);

// yt-dlp, FFmpeg, QuickJS-NG, in the order of installation and of the tool list.
const std::vector<PinnedComponent>& pinned_components();
const PinnedComponent& pinned_component(ComponentKind kind);  // kinds 0 to 2

inline constexpr std::string_view kPinnedExtractorVersion = "2026.08.19";

struct ComponentRoots {
    std::filesystem::path main;
    std::optional<std::filesystem::path> secondary;
};

std::string digest_prefix16(std::string_view digest);
std::filesystem::path component_dir(const std::filesystem::path& root, const PinnedComponent& record);

// The first existing regular file (not a folder, not a symbolic link) of the secondary root's
// version folder, then the main root's; its content is not read.
std::optional<std::filesystem::path> find_component_executable(const ComponentRoots& roots,
                                                               const PinnedComponent& record);

// Dotted versions: 3 or 4 parts of 1 to 8 ASCII digits, the first above 2022.
std::optional<std::vector<std::uint32_t>> parse_dotted_version(std::string_view text);

struct ActiveYtDlp {
    std::string version;
    std::string sha256;
};
// The object {"version":…,"sha256":…} or the array [version, sha256]; other keys are skipped,
// a key given twice or a missing field refuses the text.
std::optional<ActiveYtDlp> parse_active_extractor(std::string_view json);
// One compact object, version first.
std::string encode_active_extractor(const ActiveYtDlp& active);

struct ActiveExtractor {
    std::string version;
    std::string sha256;
    std::filesystem::path program;
    std::vector<std::uint32_t> parsed_version;
};
// <main>/yt-dlp/active.json when valid, its program exists and its version is newer than pinned.
std::optional<ActiveExtractor> read_active_extractor(const std::filesystem::path& main_root);
std::string current_extractor_version(const std::filesystem::path& main_root);
std::optional<std::filesystem::path> locate_extractor(const ComponentRoots& roots);

// The FFmpeg program's path as text; ffprobe lies beside it.
std::optional<std::string> ffmpeg_executable(const ComponentRoots& roots);

// "KestovaMedia/0.1.12": what every HTTP request of the app sends as User-Agent.
std::string app_user_agent();

// ---- verified forms, for starting a process ------------------------------------------------------

// The file `file_name` (default: the record's executable) of the component found by
// `find_component_executable`, checked as described above. Errors: "<name> is not installed",
// "<name> failed its integrity check: <file> …".
Result<std::filesystem::path> component_program(const ComponentRoots& roots, const PinnedComponent& record,
                                                std::string_view file_name = {});
// The active extractor checked against active.json's digest, else the pinned one as above.
Result<std::filesystem::path> verified_extractor(const ComponentRoots& roots);

// Writes <dir>/SHA256SUMS listing every regular file of `dir` (sha256sum format), after an
// archive's download was verified and unpacked there and before the folder moves into place.
Status record_component_digests(const std::filesystem::path& dir);

// Lower-case hex SHA-256 of a file's content.
Result<std::string> file_sha256(const std::filesystem::path& path);

}  // namespace kestova::download
