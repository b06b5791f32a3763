// Where Chromium-family browsers look for a native-messaging host, and how the app points them at
// its manifest.
//
// On Linux each browser reads the manifests of its per-user folder
// ~/.config/<browser>/NativeMessagingHosts/; the app places there "<host name>.json" as a symbolic
// link to its own manifest, so the link's target names the manifest in use. Places are listed in a
// fixed order (Chrome, Chromium, Edge) from $HOME; none when HOME is unset. Only the calling
// thread's file work; no state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/common/error.hpp"

namespace kestova::platform {

enum class HostBrowser { chrome, edge };  // Chromium counts as Chrome

struct NativeHostPlace {
    HostBrowser browser;
    std::filesystem::path entry;  // the file the browser reads
};

std::vector<NativeHostPlace> native_host_places(std::string_view host_name);

// What the entry names: the link's target as text; "" for an entry that is not a link (a file
// another installation wrote); none when there is no entry.
std::optional<std::string> read_native_host_place(const std::filesystem::path& entry);

// Makes the entry a link to `manifest`, creating its folders; an existing entry is replaced in one
// rename, so the browser sees the old or the new entry, never none.
Status point_native_host_place(const std::filesystem::path& entry, const std::filesystem::path& manifest);

// Removes the entry; errors (a missing entry included) are ignored.
void remove_native_host_place(const std::filesystem::path& entry);

}  // namespace kestova::platform
