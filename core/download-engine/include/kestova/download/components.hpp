// Tool components: the outside programs the app runs (yt-dlp, FFmpeg with ffprobe, QuickJS-NG),
// their pinned records, their folders, the extractor's "active.json" and the look-ups the rest of
// the core calls.
//
// Records: on Windows the downloads of the pinned releases; on Linux the system's programs that
// the build copied into the tools folder (yt-dlp, and FFmpeg when both ffmpeg and ffprobe were
// there; nothing to download, no QuickJS-NG). A program missing at build time has no record, and
// the look-ups for it find nothing.
//
// Layout under a root: <root>/<kind folder>/<first 16 characters of the digest>/<executable>.
// Two roots are searched: the secondary one (the tools folder shipped beside the program, only
// read) first, then the main one (the data folder's "components", where installations go).
//
// Integrity: a file of a version folder has a known digest when the record pins it (the record's
// own digest for the program of a single-file download, a companion's for the files beside it)
// or when the folder's SHA256SUMS lists it (an unpacked archive). A program whose known digest
// does not match reads as not installed. `component_program` and `verified_extractor`, the forms
// used before a program runs, also refuse a copy under the main root whose digest is unknown; a
// copy in the tools folder without a known digest (an unpacked archive shipped with the app) is
// used as it is. A file's digest is computed once per process and again whenever its size,
// times or identity change (and at every look-up while its last change is less than
// kDigestSettleTime old, as file times advance in coarse steps).
//
// Threads: plain file-system queries, nothing cached but digest outcomes (under a lock, in an
// object that is never destroyed); any thread, also while the process exits. Failure: the
// look-ups answer "not found" and never fail; the verified forms answer an error naming the
// component.
#pragma once

#include <chrono>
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

// Another file of a version folder whose content is pinned (ffprobe beside ffmpeg on Linux).
struct PinnedFile {
    std::string file_name;
    std::string sha256;  // 64 lower-case hex characters
    std::uint64_t size = 0;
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
    std::vector<PinnedFile> companions;
};

// The FFmpeg archive's entries that are kept: ffmpeg, ffprobe (platform names) and libraries.
bool ffmpeg_entry_filter(std::string_view file_name);

// yt-dlp, FFmpeg, QuickJS-NG (those this platform has), in the order of installation and of the
// tool list.
const std::vector<PinnedComponent>& pinned_components();
// The record of a kind; none for kind 3 and for a kind this platform has no record of.
const PinnedComponent* pinned_component(ComponentKind kind);

// The version of the Windows extractor release.
inline constexpr std::string_view kPinnedExtractorVersion = "2026.08.19";
// The version of the extractor's record when it is a dotted version (on Linux the package's),
// else kPinnedExtractorVersion. An updated extractor must be newer than this.
std::string pinned_extractor_version();

// How old a file's last change must be before the outcome of its digest check is remembered.
inline constexpr std::chrono::milliseconds kDigestSettleTime{100};

struct ComponentRoots {
    std::filesystem::path main;
    std::optional<std::filesystem::path> secondary;
};

std::string digest_prefix16(std::string_view digest);
std::filesystem::path component_dir(const std::filesystem::path& root, const PinnedComponent& record);

// The first existing regular file (not a folder, not a symbolic link) of the secondary root's
// version folder, then the main root's, passing over one whose known digest does not match.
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
// <main>/yt-dlp/active.json when valid, its program exists and its version is newer than
// pinned_extractor_version().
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
// "<name> is incomplete: <file> is missing", "<name> failed its integrity check: <file> …".
Result<std::filesystem::path> component_program(const ComponentRoots& roots, const PinnedComponent& record,
                                                std::string_view file_name = {});
// The active extractor checked against active.json's digest, else the pinned one as above.
Result<std::filesystem::path> verified_extractor(const ComponentRoots& roots);

// Writes <dir>/SHA256SUMS listing every regular file of `dir` (sha256sum format), after an
// archive's download was verified and unpacked there and before the folder moves into place.
Status record_component_digests(const std::filesystem::path& dir);

// Lower-case hex SHA-256 of a file's content.
Result<std::string> file_sha256(const std::filesystem::path& path);
// Lower-case hex SHA-256 of some bytes.
std::string text_sha256(std::string_view bytes);

}  // namespace kestova::download
