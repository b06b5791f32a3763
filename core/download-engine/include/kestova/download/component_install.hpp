// Installing the pinned tool components that the look-ups do not find.
//
// A run downloads each missing component into <main root>/.staging/<16 hex>.download while it
// counts and hashes it against the record's size and digest, unpacks it into
// <main root>/.staging/<16 hex>, and renames that folder to its version folder
// (<main root>/<kind folder>/<16 hex>). A version folder only ever appears complete, so the
// look-ups of components.hpp see either no component or a whole one. The secondary root is never
// written. Unpacked programs get mode 0755; an unpacked archive's folder gets its SHA256SUMS
// before it moves into place.
//
// Archives: only regular entries lying directly in a folder named "bin" (case-sensitive) whose
// file name the record's filter accepts are taken, flat, under their stored file name; the
// bytes read of an entry may not pass its declared size.
//
// Threads: `install_missing` runs on the caller's executor (the downloads runtime), its file work
// and unpacking on the `blocking` pool; one run of an installer at a time (a second one waits
// for the first to finish). `unpack_component` blocks.
//
// Failure: the run stops at the first failing component with its `DownloadError`; components
// installed before it stay installed, and nothing already installed is touched.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::download {

struct ComponentProgress {
    std::uint64_t received = 0;
    std::uint64_t expected = 0;  // the record's size
};

struct ComponentInstallOptions {
    std::shared_ptr<HttpClient> client;
    ComponentRoots roots;
    std::vector<PinnedComponent> records = pinned_components();  // installed in this order
    asio::any_io_executor blocking;
    // Called with the record's name at most every `progress_interval` while a download streams,
    // and once when its body ends.
    std::function<void(const std::string& name, ComponentProgress)> progress;
    std::chrono::milliseconds progress_interval{500};
};

// Space asked for beyond three times a component's size.
inline constexpr std::uint64_t kInstallSpaceMargin = 209715200;

class ComponentInstaller {
public:
    explicit ComponentInstaller(ComponentInstallOptions options);
    ~ComponentInstaller();

    asio::awaitable<tl::expected<void, DownloadError>> install_missing();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Copies an executable download to <unpack folder>/<file name>, or takes the accepted entries of
// an archive download into the unpack folder. Errors: the converted file-system error, or Io with
// the ZIP reader's message for a damaged archive.
tl::expected<void, DownloadError> unpack_component(const PinnedComponent& record,
                                                   const std::filesystem::path& download_file,
                                                   const std::filesystem::path& unpack_folder);

}  // namespace kestova::download
