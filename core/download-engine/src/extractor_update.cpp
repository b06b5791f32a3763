/*
 * Brings the yt-dlp program up to date from its release pages. ExtractorUpdater::update serializes
 * its calls and leaves the work to run_update, which compares versions, fetches the checksum list
 * with its signature, and takes the program's digest from the list only after the signature was
 * verified. The program is downloaded into a staging folder, compared with the digest, moved into
 * a folder named after it and started once as a test. Writing active.json is the last step, so a
 * failure before it leaves the earlier choice in force.
 */
#include "kestova/download/extractor_update.hpp"

#include <cerrno>
#include <exception>
#include <fstream>

#include <sys/stat.h>

#include "kestova/download/components.hpp"
#include "kestova/download/http_rules.hpp"
#include "kestova/json/json.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/storage/database.hpp"
#include "setting_slot.hpp"
#include "tool_transfer.hpp"

#ifndef KV_COMPONENT_HOST
// A build may define these two hosts itself. They are merely the starting values of release_slot,
// which can be changed at run time.
#define KV_COMPONENT_HOST "https://github.com"
#endif
#ifndef KV_COMPONENT_API_HOST
#define KV_COMPONENT_API_HOST "https://api.github.com"
#endif

namespace fs = std::filesystem;

namespace kestova::download {

namespace {

using Status = tl::expected<void, DownloadError>;

DownloadError rejected(std::string reason) {
    return DownloadError::unsupported("the yt-dlp update was rejected: " + reason);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the Unicode white-space character at the start of `s` (UTF-8), 0 when none.
std::size_t white_space_at(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == ' ' || (b >= 0x09 && b <= 0x0d)) return 1;
    // substr shortens itself at the end of the text, so a truncated sequence compares unequal
    // instead of being read past its end.
    auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
    if (starts("\xc2\x85") || starts("\xc2\xa0")) return 2;
    if (starts("\xe1\x9a\x80") || starts("\xe2\x80\xa8") || starts("\xe2\x80\xa9") || starts("\xe2\x80\xaf") ||
        starts("\xe2\x81\x9f") || starts("\xe3\x80\x80")) {
        return 3;
    }
    if (starts("\xe2\x80") && s.size() >= 3) {
        const auto c = static_cast<unsigned char>(s[2]);
        if (c >= 0x80 && c <= 0x8a) return 3;  // U+2000 to U+200A
    }
    return 0;
}

// Malformed JSON, an answer that is not an object and a missing or non-string tag all give
// nullopt, which run_update reports as one error.
std::optional<std::string> tag_of(std::string_view answer) {
    const auto doc = json::parse(answer);
    if (!doc || !doc->is_object()) return std::nullopt;
    const json::Value* tag = doc->find("tag_name");
    if (!tag || !tag->is_string()) return std::nullopt;
    return *tag->get_if<std::string>();
}

// Reports no parse error of its own: text that is not a valid address becomes a
// default-constructed Url, which is passed on to the request.
url::Url address_or_empty(const std::string& text) {
    auto parsed = url::parse(text);
    return parsed ? *parsed : url::Url{};
}

}  // namespace

std::string_view extractor_release_asset() {
#ifdef _WIN32
    return "yt-dlp.exe";
#else
    return "yt-dlp_linux";
#endif
}

// Reads a small file into memory; run_update uses it for the release answer, the checksum list and
// the signature, each with its own cap.
asio::awaitable<tl::expected<std::string, DownloadError>> fetch_latest_extractor_release(HttpClient& client,
                                                                                        const url::Url& address,
                                                                                        std::size_t cap) {
    using Out = tl::expected<std::string, DownloadError>;
    HttpHeaders accept;
    accept.emplace_back("Accept", "application/vnd.github+json");
    auto response = co_await detail::get_ok(client, address, std::move(accept));
    if (!response) co_return Out(tl::unexpect, std::move(response.error()));
    std::string body;
    std::string piece;
    for (;;) {
        auto more = co_await (*response)->read(piece);
        if (!more) co_return Out(tl::unexpect, download_error_from_http(more.error()));
        if (!*more) break;
        // Checked before appending, so `body` never exceeds `cap`; a body of exactly `cap` bytes
        // is accepted.
        if (body.size() + piece.size() > cap) {
            co_return Out(tl::unexpect, DownloadError::unsupported("the yt-dlp release file is too large"));
        }
        body += piece;
    }
    co_return body;
}

// Expects lines of a digest, white space, optional asterisks and a file name, such as "<64 hex
// digits>  *yt-dlp.exe". The name must match to the end of the line. A line that does not fit is
// skipped and the search goes on, so the first valid match wins.
std::optional<std::string> find_extractor_checksum(std::string_view list, std::string_view asset) {
    while (!list.empty()) {
        const auto end = list.find('\n');
        // For a last line without a line break `end` is npos, and substr then takes all that is
        // left.
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t split = 0;
        std::size_t width = 0;
        for (; split < line.size(); ++split) {
            // `width` keeps the byte length of the separator found, since Unicode white space can
            // take up to 3 bytes. Without a separator, `split` reaches the end and the line is
            // skipped.
            if ((width = white_space_at(line.substr(split))) != 0) break;
        }
        if (split == line.size()) continue;
        const std::string_view digest = line.substr(0, split);
        std::string_view rest = line.substr(split + width);
        while (const std::size_t w = white_space_at(rest)) rest.remove_prefix(w);
        while (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);
        if (rest != asset || digest.size() != 64) continue;
        std::string out;
        for (char c : digest) {
            // A character that is not hexadecimal leaves `out` shorter than 64, and the length
            // test below then rejects the line. Upper-case digits are lowered because the callers
            // compare digests as plain strings.
            if (!is_hex(c)) break;
            out.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        if (out.size() == 64) return out;
    }
    return std::nullopt;
}

// Writes a sibling file first and renames it over the old one, so a reader finds either the old
// content or the new, not a half-written file. "active.json" is written as "active.json.part".
tl::expected<void, DownloadError> save_active_extractor(const fs::path& active_json, std::string_view bytes) {
    fs::path temp = active_json;
    temp.replace_extension("json.part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return tl::unexpected(download_error_from_io(std::error_code(errno, std::generic_category())));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The write may only have filled the stream's buffer; flushing before the check brings a
        // full disk to light here. The enclosing block then closes the file ahead of the rename.
        out.flush();
        if (!out) return tl::unexpected(download_error_from_io(std::error_code(EIO, std::generic_category())));
    }
    std::error_code ec;
    fs::rename(temp, active_json, ec);
    if (ec) return tl::unexpected(download_error_from_io(ec));
    return {};
}

struct ExtractorUpdater::State {
    explicit State(ExtractorUpdateOptions o) : options(std::move(o)) {}
    ExtractorUpdateOptions options;
    detail::SerialLock lock;
};

namespace {

SettingSlot<ExtractorReleaseHosts>& release_slot() {
    // Immortal: read by workers until the process ends.
    static auto* const slot = new SettingSlot<ExtractorReleaseHosts>(
        ExtractorReleaseHosts{KV_COMPONENT_API_HOST, KV_COMPONENT_HOST});
    return *slot;
}

}  // namespace

ExtractorReleaseHosts extractor_release_hosts() { return release_slot().get(); }

// Affects updaters constructed afterwards. An existing one copied its hosts in its constructor and
// keeps them.
void set_extractor_release_hosts(ExtractorReleaseHosts hosts) { release_slot().set(std::move(hosts)); }

ExtractorUpdater::ExtractorUpdater(ExtractorUpdateOptions options) {
    const auto hosts = extractor_release_hosts();
    // Hosts given in the options take precedence; each empty one is filled in from the
    // process-wide setting on its own.
    if (options.api_base.empty()) options.api_base = hosts.api_base;
    if (options.download_base.empty()) options.download_base = hosts.download_base;
    state_ = std::make_unique<State>(std::move(options));
}

// Defaulted here, where State is a complete type, because deleting it through a smart pointer
// requires that.
ExtractorUpdater::~ExtractorUpdater() = default;

namespace {

// Starts the program once with "--ignore-config --version" and checks that it answers `tag`.
Status test_program(const fs::path& program, const std::string& tag, std::chrono::milliseconds limit) {
    platform::ProcessSpec spec;
    spec.program = program;
    spec.arguments = {"--ignore-config", "--version"};
    spec.stdout_mode = platform::Stdio::pipe;
    spec.stderr_mode = platform::Stdio::pipe;
    // The output is capped at 65536 bytes and the run at `limit`, so a program that hangs or
    // floods its pipes ends as a rejection.
    auto done = platform::run_to_completion(spec, 65536, platform::Deadline::after(limit), limit);
    if (!done) {
        switch (done.error().kind) {
            case platform::ReadFailure::timed_out: return tl::unexpected(rejected("the new version did not start"));
            case platform::ReadFailure::too_large:
                return tl::unexpected(rejected("the new version did not start correctly"));
            case platform::ReadFailure::io: return tl::unexpected(DownloadError::io(done.error().error.message()));
        }
    }
    std::string out = platform::decode_utf8_lossy(done->outputs.stdout_bytes);
    const auto first = out.find_first_not_of(" \t\r\n\f\v");
    const auto last = out.find_last_not_of(" \t\r\n\f\v");
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    // Needs both a successful exit and the exact tag text once surrounding white space is trimmed.
    // "2025.01.02\n" matches the tag "2025.01.02", while "2025.1.2" does not, even if both would
    // parse to the same version.
    if (!done->status.success() || out != tag) return tl::unexpected(rejected("the new version did not start correctly"));
    return {};
}

// lstat does not follow a symbolic link, so a link to a regular file gives false, as does a
// missing path.
bool is_regular_no_link(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

asio::awaitable<tl::expected<ExtractorUpdate, DownloadError>> run_update(const ExtractorUpdateOptions& o) {
    using Out = tl::expected<ExtractorUpdate, DownloadError>;
    // Read at the start of each run, and so after update has taken its lock: a caller that waited
    // for another update sees the version that one installed.
    const std::string current = current_extractor_version(o.main_root);

    const url::Url latest = address_or_empty(o.api_base + "/repos/yt-dlp/yt-dlp/releases/latest");
    auto answer = co_await fetch_latest_extractor_release(*o.client, latest, kReleaseAnswerCap);
    if (!answer) co_return Out(tl::unexpect, std::move(answer.error()));
    const auto tag = tag_of(*answer);
    if (!tag) co_return Out(tl::unexpect, DownloadError::unsupported("unexpected answer from GitHub"));
    const auto tag_version = parse_dotted_version(*tag);
    const auto current_version = parse_dotted_version(current);
    if (!tag_version || !current_version) {
        co_return Out(tl::unexpect, DownloadError::unsupported("the yt-dlp release name is not a version"));
    }
    // Only a strictly newer release goes on. An equal or older one is a success that reports false
    // and the current version, without fetching anything more.
    if (!(*current_version < *tag_version)) co_return ExtractorUpdate{false, current};

    // The tag is digits and dots only, so it is safe inside the address.
    const std::string base = o.download_base + "/yt-dlp/yt-dlp/releases/download/" + *tag;
    const url::Url list_address = address_or_empty(base + "/SHA2-256SUMS");
    const url::Url signature_address = address_or_empty(base + "/SHA2-256SUMS.sig");
    auto list = co_await fetch_latest_extractor_release(*o.client, list_address, kChecksumListCap);
    if (!list) co_return Out(tl::unexpect, std::move(list.error()));
    auto signature = co_await fetch_latest_extractor_release(*o.client, signature_address, kSignatureCap);
    if (!signature) co_return Out(tl::unexpect, std::move(signature.error()));
    // Works on the list's bytes as received; decoding them first could alter them and break the
    // signature. The digest is looked up after this step, so everything that follows rests on a
    // verified list.
    if (auto verified = verify_checksum_signature(*list, *signature, o.signer); !verified) {
        co_return Out(tl::unexpect, std::move(verified.error()));
    }
    const auto digest = find_extractor_checksum(platform::decode_utf8_lossy(*list));
    if (!digest) co_return Out(tl::unexpect, rejected("the release has no Windows executable"));

    const fs::path folder = o.main_root / std::string(component_folder_name(ComponentKind::extractor));
    const std::string prefix = digest_prefix16(*digest);
    // The digest prefix in the folder name normally gives each build a folder of its own, so the
    // program in use is not overwritten by its successor.
    const fs::path final_folder = folder / prefix;
    const fs::path program = final_folder / executable_name("yt-dlp");

    // A program left by an earlier update is used only when it still has the signed digest.
    auto already_there = [&]() -> tl::expected<bool, DownloadError> {
        // The type test comes first, so a link or a missing file is never hashed. A false answer
        // leads to a fresh download.
        return is_regular_no_link(program) && file_sha256(program) == *digest;
    };
    const auto present = co_await detail::blocking_step<bool>(o.blocking, already_there);
    if (!present) co_return Out(tl::unexpect, present.error());
    if (!*present) {
        const fs::path staging = folder / ("." + prefix + ".part");
        // Clears what an interrupted run may have left under the same name. Staging sits beside
        // the final folder, so the move into place is a plain rename within one parent.
        detail::remove_tree(staging);
        // The part folder holds an unverified program: it goes on every way out but its move
        // into place.
        struct PartFolder {
            fs::path path;
            ~PartFolder() {
                if (!path.empty()) detail::remove_tree(path);
            }
        } part_folder{staging};
        if (auto made = detail::create_folders(staging); !made) co_return Out(tl::unexpect, std::move(made.error()));
        const url::Url program_address = address_or_empty(base + "/" + std::string(extractor_release_asset()));
        auto response = co_await detail::get_ok(*o.client, program_address);
        if (!response) co_return Out(tl::unexpect, std::move(response.error()));
        // The file gets its local executable name already here, whatever the release asset is
        // called, since the whole folder is later renamed as it is.
        const fs::path staged = staging / executable_name("yt-dlp");
        auto streamed = co_await detail::stream_body_to_file(**response, staged, kExtractorSizeCap, {});
        // The response is released as soon as the body has been read or has failed, before the
        // outcome is examined.
        response->reset();
        if (!streamed) {
            if (streamed.error().too_large) co_return Out(tl::unexpect, rejected("the executable is too large"));
            co_return Out(tl::unexpect, std::move(streamed.error().error));
        }
        // Compared before the file is made executable or leaves staging. On a mismatch the return
        // destroys part_folder, which removes the download.
        if (streamed->sha256 != *digest) {
            co_return Out(tl::unexpect, rejected("the executable does not match the signed digest"));
        }
        auto place = [&]() -> Status {
            std::error_code ec;
            fs::permissions(staged, fs::perms(0755), ec);
            if (ec) return tl::unexpected(download_error_from_io(ec));
            // Renaming a directory onto one that is not empty fails, so the old folder has to go
            // first. This is reached only when the program in it was absent or failed the digest
            // check, so no usable copy is lost.
            detail::remove_tree(final_folder);
            fs::rename(staging, final_folder, ec);
            if (ec) return tl::unexpected(download_error_from_io(ec));
            return {};
        };
        auto placed = co_await detail::blocking_step<void>(o.blocking, place);
        if (!placed) co_return Out(tl::unexpect, std::move(placed.error()));
        part_folder.path.clear();  // it is the program's folder now
    }

    const std::string version = *tag;
    const auto limit = o.version_test_limit;
    auto test = [program, version, limit] { return test_program(program, version, limit); };
    // A program that was already present is tested too. If the test fails, its folder stays but
    // active.json is untouched; the next update finds the program by its digest, skips the
    // download and tests it again.
    auto tested = co_await detail::blocking_step<void>(o.blocking, test);
    if (!tested) co_return Out(tl::unexpect, std::move(tested.error()));
    if (auto saved = save_active_extractor(folder / "active.json", encode_active_extractor({*tag, *digest})); !saved) {
        co_return Out(tl::unexpect, std::move(saved.error()));
    }
    co_return ExtractorUpdate{true, *tag};
}

}  // namespace

// Checking a signature takes both the signer's key and its fingerprint; if either is missing,
// updates are reported as unavailable.
tl::expected<void, DownloadError> extractor_updates_available(const SignerKey& signer) {
    if (signer.armored.empty() || signer.fingerprint.empty()) {
        return tl::unexpected(DownloadError::unsupported(std::string(kExtractorUpdatesUnavailable)));
    }
    return {};
}

asio::awaitable<tl::expected<ExtractorUpdate, DownloadError>> ExtractorUpdater::update() {
    // The coroutine works through this reference across its suspensions, so the updater must
    // outlive a running update.
    State& s = *state_;
    if (auto available = extractor_updates_available(s.options.signer); !available) {
        co_return tl::unexpected(std::move(available.error()));
    }
    // Held until the coroutine ends, so two updates of the same updater cannot work in the same
    // staging folder. The availability check above needs no lock and fails without waiting.
    auto guard = co_await s.lock.acquire();
    auto result = co_await run_update(s.options);
    // Finding nothing newer counts as a completed check and stores the time as well. After a
    // failure the earlier time stays. Storing is optional: without a callback this step is
    // skipped.
    if (result && s.options.store_setting) {
        s.options.store_setting(kExtractorCheckedAtKey, std::to_string(storage::now_millis()));
    }
    co_return result;
}

}  // namespace kestova::download
