// What the lyrics and online calls borrow from the downloads service for one call: its HTTP
// client, its asynchronous runtime, and its thumbnails folder's "sources".
//
// While the downloads service runs, these are the service's own (its runtime is the indexer's, kept
// by holding the service). Until it is started, the calls get the core's default: one HTTP
// client with the service's time-outs and user agent, and a runtime of two threads, both made on
// first use and kept for the life of the process (responses stay bound to the runtime that
// awaited them, so the runtime must outlive every client use). Any thread.
#pragma once

#include <filesystem>
#include <memory>

#include <asio/any_io_executor.hpp>

#include "kestova/common/error.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::app::downloads {

struct DownloadsHttpContext {
    std::shared_ptr<download::HttpClient> client;
    asio::any_io_executor runtime;
    asio::any_io_executor blocking;  // for file work; the runtime itself while no service runs
    std::shared_ptr<void> runtime_owner;  // keeps the runtime for the length of the call
    std::filesystem::path thumbnail_sources;  // empty while no service runs
};

Result<DownloadsHttpContext> downloads_http_context();

}  // namespace kestova::app::downloads
