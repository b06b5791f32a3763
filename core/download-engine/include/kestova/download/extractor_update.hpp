// Moving the extractor (yt-dlp) past its pinned version: the latest release of the extractor
// project is taken only when its checksum list carries a valid OpenPGP signature by the signer
// key built into the core, the downloaded program has the signed digest, and it starts and
// reports the release's version. It then becomes active through <main root>/yt-dlp/active.json
// (components.hpp); a release that fails any step is never used and the previous extractor stays.
//
// The signer key is a constant of the build (KV_EXTRACTOR_SIGNER_KEY_FILE and
// KV_EXTRACTOR_SIGNER_FINGERPRINT); a build without one has no extractor updates: an update
// answers at once Unsupported "updates are not available in this build" and sends no request.
// Only a signature made by that key (its primary key or one of its subkeys) counts.
// A program is run only right after its content matched the signed digest.
//
// The release asset taken is this platform's: "yt-dlp.exe" on Windows, "yt-dlp_linux" here; the
// program is stored as yt-dlp(.exe) in <main root>/yt-dlp/<first 16 hex of its digest>.
//
// Threads: `update` runs on the caller's executor (the downloads runtime), file work and the
// version test on the `blocking` pool; one update of an updater at a time, a second one waits for
// the first and then runs. The other functions are plain and may run on any thread
// (`fetch_latest_extractor_release` on any executor).
//
// Failure: a `DownloadError`; "rejected (X)" below is Unsupported "the yt-dlp update was
// rejected: X". On any failure active.json and the "ytdlp_checked_at" setting stay as they were.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::download {

inline constexpr std::string_view kExtractorCheckedAtKey = "ytdlp_checked_at";
inline constexpr std::size_t kReleaseAnswerCap = 1048576;
inline constexpr std::size_t kChecksumListCap = 65536;
inline constexpr std::size_t kSignatureCap = 16384;
inline constexpr std::uint64_t kExtractorSizeCap = 134217728;

// This platform's extractor file in a release.
std::string_view extractor_release_asset();

// The body of a GET sent with "Accept: application/vnd.github+json", at most `cap` bytes
// (Unsupported "the yt-dlp release file is too large" past it); Http (status) outside 200-299.
asio::awaitable<tl::expected<std::string, DownloadError>> fetch_latest_extractor_release(HttpClient& client,
                                                                                        const url::Url& address,
                                                                                        std::size_t cap);

// An ASCII-armored OpenPGP public key and the fingerprint of its primary key (40 lower-case hex).
struct SignerKey {
    std::string_view armored;
    std::string_view fingerprint;
};
const SignerKey& builtin_signer_key();

inline constexpr std::string_view kExtractorUpdatesUnavailable = "updates are not available in this build";

// Nothing when `signer` holds a key and its fingerprint, so that releases can be checked at all;
// else Unsupported kExtractorUpdatesUnavailable.
tl::expected<void, DownloadError> extractor_updates_available(const SignerKey& signer = builtin_signer_key());

// Nothing when `signature` is a valid detached signature over `list` by `signer`; else rejected
// with "signing key unreadable", "unexpected signing key", "signature unreadable" or
// "bad signature".
tl::expected<void, DownloadError> verify_checksum_signature(std::string_view list, std::string_view signature,
                                                            const SignerKey& signer = builtin_signer_key());

// The lower-cased digest of the first line "<64 hex><white space>[*…]<asset>" of a checksum list.
std::optional<std::string> find_extractor_checksum(std::string_view list,
                                                   std::string_view asset = extractor_release_asset());

// Writes `bytes` to active.json.part beside `active_json` and renames it over `active_json`.
tl::expected<void, DownloadError> save_active_extractor(const std::filesystem::path& active_json,
                                                        std::string_view bytes);

struct ExtractorUpdate {
    bool updated = false;
    std::string version;  // the new tag, or the version in use when nothing newer exists
    bool operator==(const ExtractorUpdate&) const = default;
};

// Where the extractor's releases are looked up and fetched: the code host's API address and its
// own address, without a trailing "/". The build's addresses unless changed (test runs point them
// at loopback); any thread.
struct ExtractorReleaseHosts {
    std::string api_base;
    std::string download_base;
};
ExtractorReleaseHosts extractor_release_hosts();
void set_extractor_release_hosts(ExtractorReleaseHosts hosts);

struct ExtractorUpdateOptions {
    std::shared_ptr<HttpClient> client;
    std::filesystem::path main_root;
    asio::any_io_executor blocking;
    std::string api_base;       // default: extractor_release_hosts()
    std::string download_base;  // default: extractor_release_hosts()
    SignerKey signer = builtin_signer_key();
    // Stores a settings value (a JSON text); its failures are the caller's to ignore.
    std::function<void(std::string_view key, const std::string& value)> store_setting;
    std::chrono::milliseconds version_test_limit{60000};
};

class ExtractorUpdater {
public:
    explicit ExtractorUpdater(ExtractorUpdateOptions options);
    ~ExtractorUpdater();

    asio::awaitable<tl::expected<ExtractorUpdate, DownloadError>> update();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestova::download
