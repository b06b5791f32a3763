#include "kestova/app/downloads/downloads_http_context.hpp"

#include <asio/thread_pool.hpp>

namespace kestova::app::downloads {

Result<DownloadsHttpContext> downloads_http_context() {
    // Immortal: workers may still be inside a call while the process exits.
    static auto* const runtime = new std::shared_ptr<asio::thread_pool>(std::make_shared<asio::thread_pool>(2));
    static auto* const client = new std::shared_ptr<download::HttpClient>(download::HttpClient::create());
    DownloadsHttpContext context;
    context.client = *client;
    context.runtime = (*runtime)->get_executor();
    context.runtime_owner = *runtime;
    return context;
}

}  // namespace kestova::app::downloads
