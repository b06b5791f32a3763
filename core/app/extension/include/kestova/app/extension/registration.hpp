// Registration of the browser-extension host with the browsers, its status and the connection
// test.
//
// The manifest lives in the data folder ("browser-bridge/org.kestova.media.bridge.json") and names
// the host program `kestova-browser-bridge` of the application folder by its absolute path. Each
// browser's native-messaging place (platform/native_host.hpp) is a link to that manifest. Nothing is
// cached: every call reads the current state, and reading the status repairs a manifest that a
// place points at but that names an old host path (after the application folder moved) or was
// edited by hand.
//
// The application folder is a parameter so that tests can give their own; the API bodies pass the
// folder of the running program. Status and enabling run on the UI thread; the test blocks its
// worker for at most `wait` plus the time to end the host.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <kestova/api/records.hpp>
#include <kestova/common/error.hpp>

namespace kestova::app::extension {

inline constexpr std::string_view kHostName = "org.kestova.media.bridge";
inline constexpr std::string_view kHostProgram = "kestova-browser-bridge";
inline constexpr std::string_view kExtensionId = "kembcdlbgbcnnchcnbdhbmbhbejnedjf";

std::filesystem::path native_host_manifest_path(const std::filesystem::path& data_dir);
// The host program when it is a regular file in the application folder.
std::optional<std::filesystem::path> find_bridge_executable(const std::filesystem::path& app_dir);
// The manifest for the host program at `host_path`, byte for byte.
std::string manifest_text(const std::string& host_path);

// The status; rewrites the manifest when a place points at it and it is not current.
api::ExtensionStatus apply_native_host_registration(const std::filesystem::path& app_dir,
                                                    const std::filesystem::path& data_dir);

// Enabling writes the manifest and points every place at it ("bridge_missing" without the host
// program; a file error's text otherwise, what was written before stays). Disabling removes only
// the places that point at this manifest, then the manifest; it never fails.
Result<api::ExtensionStatus> set_extension_enabled(const std::filesystem::path& app_dir,
                                                   const std::filesystem::path& data_dir, bool enabled);

// Starts the host with a ping and answers whether it replied {"ok":true} within `wait`. False
// without the host program or without a browser pointed at this manifest; at most a few KiB of the
// host's output are read.
bool test_extension(const std::filesystem::path& app_dir, const std::filesystem::path& data_dir,
                    std::chrono::milliseconds wait = std::chrono::seconds(5));

// The folder of the running program.
std::filesystem::path application_dir();

}  // namespace kestova::app::extension
