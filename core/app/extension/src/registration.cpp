/*
 * Builds the host's manifest, writes it to the data folder, points the browsers' places at it and
 * derives the status from what is then on disk. Disabling and a successful enabling end in
 * apply_native_host_registration, and the connection test starts with it, so they work from a
 * fresh reading. manifest_text serves both the writing and the comparison, which is how a stale
 * manifest is noticed.
 */
#include "kestova/app/extension/registration.hpp"

#include <cstdint>
#include <system_error>

#include <kestova/json/json.hpp>
#include <kestova/platform/files.hpp>
#include <kestova/platform/native_host.hpp>
#include <kestova/platform/process.hpp>

namespace kestova::app::extension {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReplyCap = 4096;

bool regular_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Whether the manifest holds exactly the text for `host`. It is read as a regular file without
// following a link and without waiting (a FIFO there is no manifest), and never beyond that text's
// size; anything else is rewritten.
bool manifest_is_current(const fs::path& manifest, const fs::path& host) {
    const std::string expected = manifest_text(host.string());
    const auto bytes = platform::read_regular_file(manifest, expected.size());
    return bytes && *bytes == expected;
}

Status write_manifest(const fs::path& manifest, const fs::path& host) {
    std::error_code error;
    fs::create_directories(manifest.parent_path(), error);
    if (error) return fail(error.message());
    return platform::write_file_atomically(manifest, manifest_text(host.string()));
}

// A reply is four length bytes and then JSON, so {"ok":true} arrives as 4 + 11 = 15 bytes. Fewer
// than five bytes hold no JSON, and the check also keeps substr(4) within the text.
bool ok_reply(const std::string& output) {
    if (output.size() < 5) return false;
    auto value = json::parse(std::string_view(output).substr(4));
    if (!value) return false;
    const auto* ok = value->find("ok");
    return ok && ok->get_if<bool>() && *ok->get_if<bool>();
}

}  // namespace

// Places are compared with this path as text, so data_dir has to be spelled the same way in each
// call; another spelling of the same folder would count as another installation.
fs::path native_host_manifest_path(const fs::path& data_dir) {
    return data_dir / "browser-bridge" / (std::string(kHostName) + ".json");
}

std::optional<fs::path> find_bridge_executable(const fs::path& app_dir) {
    const fs::path host = app_dir / kHostProgram;
    // With an empty folder, which application_dir answers on failure, the joined path would be
    // relative and looked up in the working directory.
    if (app_dir.empty() || !regular_file(host)) return std::nullopt;
    return host;
}

// The path is quoted as JSON, so a quote or backslash in a folder name stays valid. Changing a
// byte of this text makes manifests already written stale, and the next status read rewrites one
// that a place points at.
std::string manifest_text(const std::string& host_path) {
    return "{\n"
           "  \"allowed_origins\": [\n"
           "    \"chrome-extension://" + std::string(kExtensionId) + "/\"\n"
           "  ],\n"
           "  \"description\": \"Kestova Media browser connection\",\n"
           "  \"name\": \"" + std::string(kHostName) + "\",\n"
           "  \"path\": " + json::quote(host_path) + ",\n"
           "  \"type\": \"stdio\"\n"
           "}";
}

api::ExtensionStatus apply_native_host_registration(const fs::path& app_dir, const fs::path& data_dir) {
    const fs::path manifest = native_host_manifest_path(data_dir);
    const std::string manifest_str = manifest.string();
    const auto host = find_bridge_executable(app_dir);
    const auto places = platform::native_host_places(kHostName);

    std::vector<std::optional<std::string>> values;
    bool any_ours = false;
    for (const auto& place : places) {
        values.push_back(platform::read_native_host_place(place.entry));
        any_ours = any_ours || values.back() == manifest_str;
    }
    bool current = false;
    if (host) {
        // Written only when a place points here, so reading the status never registers anything by
        // itself. A failed write is not reported; the second check then leaves current false and
        // the browsers show as off.
        if (any_ours && !manifest_is_current(manifest, *host)) (void)write_manifest(manifest, *host);
        current = manifest_is_current(manifest, *host);
    }

    api::ExtensionStatus status;
    status.bridgeFound = host.has_value();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const bool ours = values[i] == manifest_str;
        bool& flag = places[i].browser == platform::HostBrowser::chrome ? status.chrome : status.edge;
        // Several places can share one flag, and one good place is enough to set it.
        flag = flag || (ours && current);
        status.otherInstall = status.otherInstall || (values[i] && !ours);
    }
    const fs::path folder = app_dir / "browser-extension";
    if (!app_dir.empty() && regular_file(folder / "manifest.json")) status.extensionFolder = folder.string();
    return status;
}

Result<api::ExtensionStatus> set_extension_enabled(const fs::path& app_dir, const fs::path& data_dir, bool enabled) {
    const fs::path manifest = native_host_manifest_path(data_dir);
    const auto places = platform::native_host_places(kHostName);
    if (enabled) {
        const auto host = find_bridge_executable(app_dir);
        if (!host) return fail("bridge_missing");
        // The manifest comes first, so that no place is pointed at a file that is not there yet.
        if (auto written = write_manifest(manifest, *host); !written) return fail(written.error());
        for (const auto& place : places) {
            if (auto pointed = platform::point_native_host_place(place.entry, manifest); !pointed)
                return fail(pointed.error());
        }
    } else {
        for (const auto& place : places) {
            if (platform::read_native_host_place(place.entry) == manifest.string())
                platform::remove_native_host_place(place.entry);
        }
        std::error_code ignored;
        // A manifest already gone is no failure. With no place pointing here, the status read
        // below does not write it back.
        fs::remove(manifest, ignored);
    }
    return apply_native_host_registration(app_dir, data_dir);
}

bool test_extension(const fs::path& app_dir, const fs::path& data_dir, std::chrono::milliseconds wait) {
    const auto status = apply_native_host_registration(app_dir, data_dir);
    if (!status.bridgeFound || !(status.chrome || status.edge)) return false;
    platform::ProcessSpec spec;
    spec.program = *find_bridge_executable(app_dir);
    spec.stdin_mode = platform::Stdio::pipe;
    spec.stdout_mode = platform::Stdio::pipe;
    spec.below_normal_priority = false;
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return false;
    const std::string_view body = R"({"ping":true})";
    // The request has the same form as the reply: the length as four bytes in the machine's byte
    // order, here 13, then the 13 bytes of body.
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string request(reinterpret_cast<const char*>(&size), sizeof size);
    request += body;
    // A host that ended early shows in its missing reply.
    (void)job->write_stdin(request);
    job->close_stdin();
    auto output = job->read_outputs(kReplyCap, platform::Deadline::after(wait));
    // The host is ended even after a good reply; that is why the wait without a limit below
    // returns.
    job->kill();
    (void)job->wait(platform::Deadline::never());
    return output && ok_reply(output->stdout_bytes);
}

fs::path application_dir() {
    std::error_code error;
    const auto self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

}  // namespace kestova::app::extension
