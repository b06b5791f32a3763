#include "kestova/app/downloads/downloads_http_context.hpp"

#include "kestova/downloads/downloads_service.hpp"

namespace kestova::app::downloads {

Result<DownloadsHttpContext> downloads_http_context() {
    // Without the running service there is no context: the callers answer their empty results
    // and send nothing.
    auto service = kestova::downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    DownloadsHttpContext context;
    context.client = (*service)->http();
    context.runtime = (*service)->executor();
    context.blocking = (*service)->blocking_executor();
    context.thumbnail_sources = (*service)->sources_folder();
    context.runtime_owner = std::move(*service);
    return context;
}

}  // namespace kestova::app::downloads
