#include "kestova/app/tool_work.hpp"


#include "kestova/download/component_install.hpp"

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

}  // namespace kestova::app
