// The application's self-update: a signed manifest per channel on the update server, the
// installer of a newer release downloaded (with resume) into the local folder and verified
// against the size and SHA-256 the signed manifest names, and the installer started on request.
//
// Configuration: `updates_start` configures the engine once per process (application version,
// local folder, database path); every other call that needs it fails with "Updates not
// configured" until then. The update server's origin and the Ed25519 public key are constants of
// the build (KV_UPDATE_BASE_URL, KV_UPDATE_PUBLIC_KEY as 64 hex digits); a build without a key
// has no updates: a check or a download answers "update_unavailable: Updates are not available in
// this build" and sends no request at all. Tests give
// their own origin and key through `set_update_engine_options` in code, before the first call.
//
// Files, directly in the local folder: "kestova-update.exe" (the verified installer),
// "kestova-update.part" (while it downloads), "kestova-update.json" (the saved state, replaced
// through "kestova-update.json.tmp" and a rename).
//
// Threads: the asynchronous operations run on the engine's own runtime, one thread named
// "kestova-updates"; the calls below block their caller (a bridge worker) until their operation
// ended, and several may be in progress at once. `cancel_update` and `update_progress` return at
// once and may run on any thread (the UI's). A download and an installation exclude each other
// (and themselves): the second fails at once with "An update operation is already running".
//
// Failure: an `UpdateError`, whose text is its code, ": " and its message; the codes are
// "update", "update_network", "update_converting", "update_canceled" and "update_unavailable".
//
// The engine opens its files only when they are regular files, never following a link and never
// waiting on a pipe or a device put in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace kestova::update {

inline constexpr std::string_view kNotConfigured = "Updates not configured";
inline constexpr std::string_view kUnavailable = "Updates are not available in this build";

struct UpdateError {
    std::string code = "update";
    std::string message;

    std::string text() const { return code + ": " + message; }
    bool operator==(const UpdateError&) const = default;
};

template <class T>
using UpdateResult = tl::expected<T, UpdateError>;

inline tl::unexpected<UpdateError> update_fail(std::string message, std::string code = "update") {
    return tl::unexpected(UpdateError{std::move(code), std::move(message)});
}

enum class UpdateChannel { stable, beta };
std::string_view channel_text(UpdateChannel channel);

// ---- versions, hex, manifests ------------------------------------------------------------------

struct Version {
    uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// Three dot-separated unsigned decimal numbers ("01" reads as 1; no blanks, no leading "v").
UpdateResult<Version> parse_release_version(std::string_view text);
// Bytes of a text of hexadecimal pairs (either case).
UpdateResult<std::string> decode_hex(std::string_view text);

struct Release {
    std::string version;
    std::string notes;
    std::string url;
    std::string sha256;
    uint64_t size = 0;
    bool operator==(const Release&) const = default;
};

// What a check hands to the download: the release, the envelope as received, its channel.
struct Candidate {
    Release release;
    std::string envelope;
    UpdateChannel channel = UpdateChannel::stable;
};

// The release for this platform from a signed envelope fetched for `expected`.
UpdateResult<Release> check_update_manifest(std::string_view envelope, UpdateChannel expected);

// ---- saved state -------------------------------------------------------------------------------

struct Saved {
    std::string manifest;
    UpdateChannel channel = UpdateChannel::stable;
    std::optional<std::string> validator;
    bool ready = false;
    bool operator==(const Saved&) const = default;
};

// One compact JSON object with "manifest", "channel", "validator" and "ready" in that order.
std::string serialize_saved(const Saved& saved);
// The object (keys in any order, unknown keys skipped, "validator" optional) or the array form.
UpdateResult<Saved> parse_saved(std::string_view text);

// ---- running digest ----------------------------------------------------------------------------

// SHA-256 of an installer whose length must be `expected`.
class SizedDigest {
public:
    explicit SizedDigest(uint64_t expected);
    ~SizedDigest();
    SizedDigest(const SizedDigest&) = delete;
    SizedDigest& operator=(const SizedDigest&) = delete;

    // "Update size mismatch" once more bytes than expected arrived (those are not hashed).
    UpdateResult<void> feed(std::string_view bytes);
    // "Update checksum mismatch" on a wrong count or digest; decode_hex's errors for `sha256`.
    UpdateResult<void> finish(std::string_view sha256);
    uint64_t count() const noexcept { return count_; }

private:
    struct State;
    State* state_;
    uint64_t count_ = 0;
    uint64_t expected_;
};

// ---- the engine --------------------------------------------------------------------------------

struct UpdateEngineOptions {
    std::string base_url;    // origin of the update server, without a trailing "/"
    std::string public_key;  // the raw 32 bytes of the Ed25519 key
};
// The build's values until a test replaced them.
UpdateEngineOptions update_engine_options();
void set_update_engine_options(UpdateEngineOptions options);

struct UpdatePrefs {
    UpdateChannel channel = UpdateChannel::stable;
    bool auto_download = false;
};

struct UpdateStatus {
    std::string current_version;
    std::optional<Release> release;
    bool ready = false;
    uint64_t downloaded = 0;
    bool busy = false;
};

UpdateResult<void> updates_start(const std::string& app_version, const std::string& data_dir,
                                 const std::string& db_path);
// Never fails: (stable, false) without a configuration or a readable store.
UpdatePrefs read_update_prefs();
// Any channel text but exactly "beta" stores stable.
UpdateResult<UpdatePrefs> set_update_prefs(std::string_view channel, bool auto_download);

// The newest release of the channels followed, when it is newer than the application.
UpdateResult<std::optional<Candidate>> find_newer_release();
// Downloads and verifies the installer of the newer release; it becomes the pending release.
UpdateResult<Release> download_update();
// Fires the running download's cancellation, if any.
void cancel_update();
// Installer bytes the running or last download holds.
uint64_t update_progress();
// What an installation would interrupt, as the services doing media work report it.
struct MediaWorkReadings {
    std::function<bool()> converting;     // a conversion runs
    std::function<bool()> recorder_busy;  // the recorder is recording, paused or finalizing
    // Whether an open download task is post-processing; none when the downloads service is not
    // started or its task list cannot be read.
    std::function<std::optional<bool>()> download_processing;
};
// True when a conversion runs, the recorder is not idle or a download is post-processing; an
// unreadable task list counts as no download work.
bool media_work_running(const MediaWorkReadings& readings);
// Verifies the pending installer again and starts it, unless `media_work_running`.
UpdateResult<void> install_update(bool media_work_running);
UpdateResult<UpdateStatus> update_status();
// Whether an automatic download may start now: the preference is on, no battery saver, and a
// connection known to be unmetered.
bool auto_download_allowed();

}  // namespace kestova::update
