#include "kestova/app/downloads/downloads_http_context.hpp"

#include <asio/thread_pool.hpp>

#include "kestova/downloads/downloads_service.hpp"

namespace kestova::app::downloads {

Result<DownloadsHttpContext> downloads_http_context() {
    DownloadsHttpContext context;
    if (auto service = kestova::downloads::lookup_downloads_service()) {
        context.client = (*service)->http();
        context.runtime = (*service)->executor();
        context.blocking = (*service)->blocking_executor();
        context.thumbnail_sources = (*service)->sources_folder();
        context.runtime_owner = std::move(*service);
        return context;
    }
    // Immortal: workers may still be inside a call while the process exits.
    static auto* const runtime = new std::shared_ptr<asio::thread_pool>(std::make_shared<asio::thread_pool>(2));
    static auto* const client = new std::shared_ptr<download::HttpClient>(download::HttpClient::create());
    context.client = *client;
    context.runtime = (*runtime)->get_executor();
    context.blocking = context.runtime;
    context.runtime_owner = *runtime;
    return context;
}

}  // namespace kestova::app::downloads
