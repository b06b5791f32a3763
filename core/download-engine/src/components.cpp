/*
 * Locates helper programs in digest-named folders under one or two roots and compares their
 * content with SHA-256 digests. Pinned records, built once per process, give a program's name,
 * digest and folder; a newer extractor described by active.json in the main root goes before the
 * pinned one. Look-ups pass through find_component_executable, and component_program and
 * verified_extractor turn a failed one into an error message. Digest outcomes are shared between
 * threads in one cache. record_component_digests writes the list that later look-ups consult for
 * files whose record holds no digest, so it has to run once a folder is filled.
 */
#include "kestova/download/components.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "kestova/json/json.hpp"
#include "kestova/platform/files.hpp"
#ifndef _WIN32
#include "kestova/download/shipped_tools.hpp"
#endif

#ifndef KV_COMPONENT_HOST
// A value defined by the build wins over this one, as with the macros below. They are used by the
// Windows records alone; elsewhere the records come from shipped_tools.hpp.
#define KV_COMPONENT_HOST "https://github.com"
#endif
#ifndef KV_FFMPEG_BUILDS_ADDRESS
#define KV_FFMPEG_BUILDS_ADDRESS ""
#endif
#ifndef KV_YTDLP_SHA256
#define KV_YTDLP_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
#endif
#ifndef KV_FFMPEG_SHA256
#define KV_FFMPEG_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
#endif
#ifndef KV_QUICKJS_SHA256
#define KV_QUICKJS_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
#endif

namespace fs = std::filesystem;

namespace kestova::download {

namespace {

constexpr std::string_view kProductName = "KestovaMedia";
constexpr std::string_view kProductVersion = "0.1.12";
// Written by record_component_digests and read back by listed_digest, inside each component folder
// that has one.
constexpr std::string_view kDigestList = "SHA256SUMS";

#ifdef _WIN32
constexpr std::string_view kExecutableSuffix = ".exe";
#else
constexpr std::string_view kExecutableSuffix = "";
#endif

// Uses lstat, so a symbolic link is refused even when it points to a regular file. A missing or
// unreadable path also gives false.
bool is_regular_file_no_link(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Accepts both letter cases, so a digest that passes still has to be lowered before it is compared
// as text.
bool is_hex64(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Changes ASCII letters only and ignores the locale; other bytes pass through unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Compares the paths as text, without resolving links. For folder /a/b, /a/b/c gives "c" and is
// under it, while /a/x gives "../x" and is not. The folder itself gives "." and counts as under.
bool is_under(const fs::path& path, const fs::path& folder) {
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// The first differing part decides. When one version is a prefix of the other, the shorter is the
// older: 2026.8.19 against 2026.8.19.1 gives -1.
int compare_versions(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// What a file's content was checked against, and when: its identity, size and times at the
// check, and the digest it was compared with.
struct Fingerprint {
    dev_t dev;
    ino_t ino;
    off_t size;
    std::int64_t mtime_ns;
    // The change time moves on even when a program writes new content and then puts the old
    // modification time back.
    std::int64_t ctime_ns;
    std::string digest;
    bool operator==(const Fingerprint&) const = default;
};

// Gives nothing for a missing file or anything but a regular file. The digest is stored in lower
// case, so the same digest in another letter case still equals a remembered fingerprint.
std::optional<Fingerprint> fingerprint(const fs::path& p, std::string_view digest) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Fingerprint{st.st_dev, st.st_ino, st.st_size,
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                       static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                       lower(digest)};
}

// The outcomes of this process's digest checks by path: a file is read again only when its
// fingerprint changed. Never destroyed: look-ups may run on other threads while the process exits.
struct DigestChecks {
    struct Outcome {
        // The file's state when it was read, including the digest it was compared with; asking
        // about another digest therefore misses the cache.
        Fingerprint checked;
        // Mismatches are remembered too, so a bad file is not read again on each look-up.
        bool matched;
    };
    // Guards by_path. It is held for the look-up and the insertion but not while a file is read,
    // so two threads may hash the same file at once and the later one stores its outcome.
    std::mutex mutex;
    std::map<std::string, Outcome> by_path;
};

DigestChecks& digest_checks() {
    static auto* checks = new DigestChecks;
    return *checks;
}

// Nothing when the file's content has the digest `expected`; else why not ("is missing",
// "does not match its recorded digest", …).
std::optional<std::string> digest_problem(const fs::path& file, std::string_view expected) {
    // Has to be taken before the file is read: comparing it with a second fingerprint after the
    // read is what reveals a change in between.
    const auto before = fingerprint(file, expected);
    if (!before) return "is missing";
    const std::string mismatch = "does not match its recorded digest";
    DigestChecks& checks = digest_checks();
    {
        std::lock_guard lock(checks.mutex);
        auto it = checks.by_path.find(file.string());
        if (it != checks.by_path.end() && it->second.checked == *before) {
            if (it->second.matched) return std::nullopt;
            return mismatch;
        }
    }
    auto digest = file_sha256(file);
    if (!digest) return "cannot be read: " + digest.error().message();
    // Changed while it was read: refuse rather than trust a mix, and remember nothing.
    if (fingerprint(file, expected) != before) return "changed while it was checked";
    // Both sides are lower case here: file_sha256 produces lower-case hex and fingerprint lowered
    // the expected digest.
    const bool matched = *digest == before->digest;
    // File times advance in coarse steps: a file changed within the last moments could change
    // again without a new time, so its outcome is not kept until its times are older.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const std::int64_t settled_ns = std::chrono::nanoseconds(kDigestSettleTime).count();
    // The later of the two times counts. A file dated ahead of the clock gives a negative age, so
    // its outcome is not stored and the next call reads it again.
    if (now_ns - std::max(before->mtime_ns, before->ctime_ns) > settled_ns) {
        std::lock_guard lock(checks.mutex);
        checks.by_path.insert_or_assign(file.string(), DigestChecks::Outcome{*before, matched});
    }
    if (!matched) return mismatch;
    return std::nullopt;
}

// Turns the reason from digest_problem into an error that names the component and the file, such
// as "yt-dlp failed its integrity check: yt-dlp is missing".
Status verify_file(const fs::path& file, std::string_view expected, const std::string& component) {
    if (auto problem = digest_problem(file, expected)) {
        return fail(component + " failed its integrity check: " + file.filename().string() + " " + *problem);
    }
    return {};
}

// Returns the digest of the first line whose name matches exactly. When the list cannot be opened
// the loop reads no line, and the result is the same as for an unlisted file.
std::optional<std::string> listed_digest(const fs::path& dir, std::string_view file_name) {
    std::ifstream in(dir / kDigestList);
    for (std::string line; std::getline(in, line);) {
        // The shortest usable line has 67 characters: 64 hex digits, a space, a mode character and
        // a name of one character.
        if (line.size() < 67 || !is_hex64(std::string_view(line).substr(0, 64)) || line[64] != ' ') continue;
        // The name starts at offset 66, after the digest and two separator characters. The second
        // may be a space or an asterisk, the text and binary marks of sha256sum.
        std::string_view name = std::string_view(line).substr(66);
        if ((line[65] == ' ' || line[65] == '*') && name == file_name) return line.substr(0, 64);
    }
    return std::nullopt;
}

// The digest that `file_name` in a version folder `dir` of `record` must have, when one is known.
std::optional<std::string> known_digest(const PinnedComponent& record, const fs::path& dir, std::string_view file_name) {
    // The record's digest belongs to what is downloaded. That is the program itself only for the
    // executable type; for an archive it is the archive's digest, so the program inside has to be
    // looked up in the folder's list.
    if (record.artifact.type == ComponentArtifact::Type::executable && file_name == record.executable) {
        return record.sha256;
    }
    for (const auto& companion : record.companions) {
        if (companion.file_name == file_name) return companion.sha256;
    }
    return listed_digest(dir, file_name);
}

PinnedComponent make_record(ComponentArtifact artifact, std::string name, std::string version, std::string licence,
                            std::string address, std::string sha256, std::string executable, std::uint64_t size,
                            ComponentKind kind) {
    // The last member, the companions, starts empty; a caller adds them afterwards.
    return PinnedComponent{std::move(artifact), std::move(name),    std::move(version),
                           std::move(licence),  std::move(address), std::move(sha256),
                           std::move(executable), size,             kind, {}};
}

#ifdef _WIN32
std::vector<PinnedComponent> platform_records() {
    const std::string host = KV_COMPONENT_HOST;
    std::vector<PinnedComponent> r;
    r.push_back(make_record({ComponentArtifact::Type::executable, executable_name("yt-dlp"), nullptr}, "yt-dlp",
                            std::string(kPinnedExtractorVersion),
                            "Unlicense (bundled Python runtime under its own licenses)",
                            host + "/yt-dlp/yt-dlp/releases/download/2026.08.19/yt-dlp.exe", KV_YTDLP_SHA256,
                            executable_name("yt-dlp"), 17840399, ComponentKind::extractor));
    // This digest covers the zip as a whole. The filter picks the entries to keep, and the digests
    // of the unpacked files come from the folder's list.
    r.push_back(make_record({ComponentArtifact::Type::archive, {}, &ffmpeg_entry_filter}, "FFmpeg",
                            "n8.1.2-50-g1a748fe2cd (LGPL, shared)", "LGPL-3.0-or-later",
                            std::string(KV_FFMPEG_BUILDS_ADDRESS) +
                                "/autobuild-2026-08-31-13-27/ffmpeg-n8.1.2-50-g1a748fe2cd-win64-lgpl-shared-8.1.zip",
                            KV_FFMPEG_SHA256, executable_name("ffmpeg"), 70835150, ComponentKind::media_converter));
    r.push_back(make_record({ComponentArtifact::Type::executable, executable_name("qjs"), nullptr}, "QuickJS-NG",
                            "0.17.0", "MIT",
                            host + "/quickjs-ng/quickjs/releases/download/v0.17.0/qjs-windows-x86_64.exe",
                            KV_QUICKJS_SHA256, executable_name("qjs"), 2151363, ComponentKind::javascript_runtime));
    return r;
}
#else
// The system's programs that the build copied into the tools folder: each record's "download"
// is the program itself, and ffprobe is pinned beside ffmpeg.
std::vector<PinnedComponent> platform_records() {
    using shipped::Program;
    // The address stays empty because there is nothing to fetch. The executable name serves both
    // as the artifact's file name and as the program to look for.
    auto record = [](const Program& p, std::string name, std::string licence, std::string executable,
                     ComponentKind kind) {
        return make_record({ComponentArtifact::Type::executable, executable, nullptr}, std::move(name),
                           std::string(p.version), std::move(licence), {}, std::string(p.sha256), executable, p.size,
                           kind);
    };
    std::vector<PinnedComponent> r;
    if (shipped::kYtDlp.present) {
        r.push_back(record(shipped::kYtDlp, "yt-dlp", "Unlicense", executable_name("yt-dlp"), ComponentKind::extractor));
    }
    // Both programs must be present. With ffprobe absent there is no FFmpeg record at all, and
    // look-ups report the converter as not installed.
    if (shipped::kFfmpeg.present && shipped::kFfprobe.present) {
        r.push_back(record(shipped::kFfmpeg, "FFmpeg", "GPL-2.0-or-later", executable_name("ffmpeg"),
                           ComponentKind::media_converter));
        // Adds to the record pushed just above, so the two statements must stay together.
        // known_digest finds ffprobe through this entry.
        r.back().companions.push_back(
            {executable_name("ffprobe"), std::string(shipped::kFfprobe.sha256), shipped::kFfprobe.size});
    }
    return r;
}
#endif

}  // namespace

// These names are part of the paths on disk: changing one makes copies installed under the old
// name impossible to find.
std::string_view component_folder_name(ComponentKind kind) {
    switch (kind) {
        case ComponentKind::extractor: return "yt-dlp";
        case ComponentKind::media_converter: return "ffmpeg";
        case ComponentKind::javascript_runtime: return "quickjs";
        case ComponentKind::vlc_library: return "libvlc";
    }
    return "";
}

// Differs from the folder name for the extractor, which has an underscore here and a hyphen there,
// so the two are not interchangeable.
std::string_view component_tool_id(ComponentKind kind) {
    switch (kind) {
        case ComponentKind::extractor: return "yt_dlp";
        case ComponentKind::media_converter: return "ffmpeg";
        case ComponentKind::javascript_runtime: return "quickjs";
        case ComponentKind::vlc_library: return "libvlc";
    }
    return "";
}

std::string executable_name(std::string_view base) { return std::string(base) + std::string(kExecutableSuffix); }

// Expects a bare file name: "bin/ffmpeg" would not match, although the ".dll" test looks only at
// the ending. Letter case is ignored.
bool ffmpeg_entry_filter(std::string_view file_name) {
    const std::string name = lower(file_name);
    return name == executable_name("ffmpeg") || name == executable_name("ffprobe") ||
           (name.size() >= 4 && name.compare(name.size() - 4, 4, ".dll") == 0);
}

const std::vector<PinnedComponent>& pinned_components() {
    // Never destroyed: look-ups may run on other threads while the process exits.
    static const auto* records = new std::vector<PinnedComponent>(platform_records());
    return *records;
}

// Null when this platform has no record of the kind. The pointer leads into the list that lives as
// long as the process, so callers may keep it.
const PinnedComponent* pinned_component(ComponentKind kind) {
    for (const auto& r : pinned_components()) {
        if (r.kind == kind) return &r;
    }
    return nullptr;
}

// A record whose version is not in the dotted date form cannot be compared with an active one, so
// the constant stands in for it.
std::string pinned_extractor_version() {
    const auto* record = pinned_component(ComponentKind::extractor);
    if (record && parse_dotted_version(record->version)) return record->version;
    return std::string(kPinnedExtractorVersion);
}

std::string digest_prefix16(std::string_view digest) { return std::string(digest.substr(0, 16)); }

// The folder is named after the first 16 digits of the record's digest. A record with another
// digest therefore looks in another folder, and copies of different builds do not overwrite each
// other.
fs::path component_dir(const fs::path& root, const PinnedComponent& record) {
    return root / std::string(component_folder_name(record.kind)) / digest_prefix16(record.sha256);
}

// Tries the secondary root first. A copy there that is missing or has the wrong content does not
// end the search; the main root is tried next.
std::optional<fs::path> find_component_executable(const ComponentRoots& roots, const PinnedComponent& record) {
    auto usable = [&](const fs::path& root) -> std::optional<fs::path> {
        const fs::path dir = component_dir(root, record);
        fs::path p = dir / record.executable;
        if (!is_regular_file_no_link(p)) return std::nullopt;
        // A copy that is not what its digest says is not this component.
        const auto expected = known_digest(record, dir, record.executable);
        // digest_problem returns a reason when something is wrong, so a value here means the copy
        // is rejected. A file with no known digest passes this step, and component_program decides
        // about that case itself.
        if (expected && digest_problem(p, *expected)) return std::nullopt;
        return p;
    };
    if (roots.secondary) {
        if (auto p = usable(*roots.secondary)) return p;
    }
    return usable(roots.main);
}

// Accepts three or four numeric parts with a first part above 2022. "2026.08.19" gives {2026, 8,
// 19}, so leading zeros do not matter in a comparison, while "0.17.0" gives nothing.
std::optional<std::vector<std::uint32_t>> parse_dotted_version(std::string_view text) {
    std::vector<std::uint32_t> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Eight digits at most keep the value within 32 bits: 99999999 is the largest. An empty
        // part, from a doubled or trailing dot, is refused.
        if (part.empty() || part.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 3 || parts.size() > 4 || parts[0] <= 2022) return std::nullopt;
    return parts;
}

// Reads two shapes: an object with "version" and "sha256", or an array of exactly those two
// strings in that order. Repeated keys are refused, so it is never unclear which value counts. The
// content of the strings is checked by read_active_extractor.
std::optional<ActiveYtDlp> parse_active_extractor(std::string_view text) {
    const auto doc = json::parse(text, {.duplicate_keys = json::DuplicateKeys::refuse});
    if (!doc) return std::nullopt;
    const json::Value* version = nullptr;
    const json::Value* sha = nullptr;
    if (doc->is_object()) {
        version = doc->find("version");
        sha = doc->find("sha256");
    } else if (const auto* pair = doc->get_if<json::Array>(); pair && pair->size() == 2) {
        version = &(*pair)[0];
        sha = &(*pair)[1];
    }
    if (!version || !sha || !version->is_string() || !sha->is_string()) return std::nullopt;
    return ActiveYtDlp{*version->get_if<std::string>(), *sha->get_if<std::string>()};
}

// Writes the object shape that parse_active_extractor reads.
std::string encode_active_extractor(const ActiveYtDlp& active) {
    return "{\"version\":" + json::quote(active.version) + ",\"sha256\":" + json::quote(active.sha256) + "}";
}

// Gives the extractor chosen in active.json, or nothing when any step fails, upon which callers
// use the pinned one. The program's content is not hashed here; verified_extractor does that.
std::optional<ActiveExtractor> read_active_extractor(const fs::path& main_root) {
    const fs::path folder = main_root / std::string(component_folder_name(ComponentKind::extractor));
    std::ifstream in(folder / "active.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    auto active = parse_active_extractor(text.str());
    if (!active) return std::nullopt;
    auto parsed = parse_dotted_version(active->version);
    // Must come before the path is built: once the digest is known to be 64 hex digits, its prefix
    // cannot contain a separator or "..".
    if (!parsed || !is_hex64(active->sha256)) return std::nullopt;
    const fs::path program = folder / digest_prefix16(active->sha256) / executable_name("yt-dlp");
    if (!is_regular_file_no_link(program)) return std::nullopt;
    // Only a strictly newer version replaces the pinned one. With 2026.08.19 pinned, an active
    // 2026.08.19 is ignored, and an app that pins a later version overtakes an older active.json.
    if (compare_versions(*parsed, *parse_dotted_version(pinned_extractor_version())) <= 0) return std::nullopt;
    return ActiveExtractor{active->version, active->sha256, program, *parsed};
}

std::string current_extractor_version(const fs::path& main_root) {
    if (auto active = read_active_extractor(main_root)) return active->version;
    return pinned_extractor_version();
}

// A valid active.json decides on its own; the roots are searched for the pinned program only
// without one.
std::optional<fs::path> locate_extractor(const ComponentRoots& roots) {
    if (auto active = read_active_extractor(roots.main)) return active->program;
    const auto* record = pinned_component(ComponentKind::extractor);
    if (!record) return std::nullopt;
    return find_component_executable(roots, *record);
}

std::optional<std::string> ffmpeg_executable(const ComponentRoots& roots) {
    const auto* record = pinned_component(ComponentKind::media_converter);
    if (!record) return std::nullopt;
    auto found = find_component_executable(roots, *record);
    if (!found) return std::nullopt;
    return found->string();
}

std::string app_user_agent() { return std::string(kProductName) + "/" + std::string(kProductVersion); }

namespace {

// Two digits per byte, high half first: 0xAF becomes "af". Digest comparisons rely on the lower
// case.
std::string lower_hex(const unsigned char* bytes, unsigned int size) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2u);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 15]);
    }
    return out;
}

}  // namespace

// Hashes in blocks of 64 KiB, so memory use does not grow with the file. A read error leaves the
// loop rather than the function, so the descriptor and the context are released on that path too.
Result<std::string> file_sha256(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(path.string() + ": " + std::strerror(errno));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::array<unsigned char, 1 << 16> buf;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            // A signal interrupted the read before it delivered data; trying again loses nothing.
            if (errno == EINTR) continue;
            // Kept aside because the calls that follow may overwrite errno before the message is
            // built.
            err = errno;
            break;
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    if (err != 0) return fail(path.string() + ": " + std::strerror(err));
    return lower_hex(md, len);
}

std::string text_sha256(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return lower_hex(md, len);
}

// Returns one file of an installed component, checked against its digest. An empty file_name means
// the main executable; another name, such as ffprobe, is looked for beside it in the same folder.
Result<fs::path> component_program(const ComponentRoots& roots, const PinnedComponent& record,
                                   std::string_view file_name) {
    const auto found = find_component_executable(roots, record);
    if (!found) return fail(record.name + " is not installed");
    const std::string wanted = file_name.empty() ? record.executable : std::string(file_name);
    const fs::path dir = found->parent_path();
    const fs::path program = dir / wanted;
    if (!is_regular_file_no_link(program)) return fail(record.name + " is incomplete: " + wanted + " is missing");
    const auto expected = known_digest(record, dir, wanted);
    if (!expected) {
        // Without a known digest the root decides: a file under the secondary root is accepted,
        // one under the main root is refused.
        if (roots.secondary && is_under(program, *roots.secondary)) return program;  // shipped with the app
        return fail(record.name + " failed its integrity check: " + wanted + " has no recorded digest");
    }
    // The main executable was already compared during the search. Repeating it costs little once
    // its outcome is in the cache.
    if (auto ok = verify_file(program, *expected, record.name); !ok) return tl::unexpected(std::move(ok.error()));
    return program;
}

Result<fs::path> verified_extractor(const ComponentRoots& roots) {
    if (auto active = read_active_extractor(roots.main)) {
        // A mismatch is returned as an error and does not fall back to the pinned program, so a
        // damaged active copy is reported instead of being silently replaced.
        if (auto ok = verify_file(active->program, active->sha256, "yt-dlp"); !ok) {
            return tl::unexpected(std::move(ok.error()));
        }
        return active->program;
    }
    const auto* record = pinned_component(ComponentKind::extractor);
    if (!record) return fail("yt-dlp is not installed");
    return component_program(roots, *record);
}

// Hashes the regular files directly in the folder and writes their digests as one list. An error
// before the write leaves an existing list as it was.
Status record_component_digests(const fs::path& dir) {
    std::error_code ec;
    std::string list;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The list is left out because writing it would change its own digest. Links and
        // subfolders are left out as well.
        if (name != kDigestList && is_regular_file_no_link(entry.path())) names.push_back(name);
    }
    if (ec) return fail("could not list " + dir.string() + ": " + ec.message());
    // Directory order is unspecified; sorting gives the same list for the same files.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto digest = file_sha256(dir / name);
        if (!digest) return tl::unexpected(std::move(digest.error()));
        // Two spaces put the name at offset 66, where listed_digest looks for it.
        list += *digest + "  " + name + "\n";
    }
    const fs::path target = dir / kDigestList;
    if (auto written = platform::write_file_atomically(target, list); !written)
        return fail("could not write " + target.string() + ": " + written.error().message());
    return {};
}

}  // namespace kestova::download
