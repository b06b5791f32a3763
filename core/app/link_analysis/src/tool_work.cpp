#include "kestova/app/tool_work.hpp"

#include <cstdint>

#include "kestova/download/component_install.hpp"
#include "kestova/json/json.hpp"

namespace kestova::app {

namespace dl = kestova::download;

asio::awaitable<tl::expected<void, std::string>> install_tools(const ToolWorkContext& context) {
    for (const auto& record : context.records) {
        if (dl::find_component_executable(context.roots, record)) continue;
        // One installer per component, so that a failure names the component it stopped at.
        dl::ComponentInstallOptions options;
        options.client = context.client;
        options.roots = context.roots;
        options.records = {record};
        options.blocking = context.blocking;
        options.progress_interval = context.progress_interval;
        if (context.progress) {
            options.progress = [&context](const std::string& name, dl::ComponentProgress p) {
                context.progress(name, p.received, p.expected);
            };
        }
        dl::ComponentInstaller installer(std::move(options));
        auto installed = co_await installer.install_missing();
        if (!installed) co_return tl::unexpected(record.name + ": " + installed.error().text());
    }
    co_return tl::expected<void, std::string>{};
}

api::GetEvent tool_progress_event(const std::string& name, uint64_t received, uint64_t expected) {
    api::GetEvent event;
    event.kind = api::GetEventKind::toolProgress;
    event.taskId = name;
    event.downloaded = received;
    event.total = expected;
    return event;
}

asio::awaitable<tl::expected<dl::ExtractorUpdate, dl::DownloadError>> update_extractor(
    dl::ExtractorUpdateOptions options) {
    dl::ExtractorUpdater updater(std::move(options));
    co_return co_await updater.update();
}

bool extractor_check_due(std::optional<std::string> stored, int64_t now_millis) {
    int64_t checked = 0;
    if (stored) {
        if (auto value = json::parse(*stored)) {
            if (const auto* u = value->get_if<std::uint64_t>()) {
                checked = *u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(*u);
            } else if (const auto* i = value->get_if<std::int64_t>()) {
                checked = *i;
            }
        }
    }
    // A time ahead of the clock (set back since) counts as recent.
    return now_millis >= checked && now_millis - checked >= kExtractorCheckInterval;
}

}  // namespace kestova::app
