#include "kestova/app/tool_work.hpp"

#include <algorithm>

#include "kestova/download/component_install.hpp"

namespace kestova::app {

namespace dl = kestova::download;

namespace {

// Nothing when every needed tool has a record to install it from, or (the extractor) an active
// update; else the failure naming the first that has neither.
tl::expected<void, std::string> needed_tools_recorded(const ToolWorkContext& context) {
    for (const NeededTool& tool : kNeededTools) {
        const bool recorded = std::any_of(context.records.begin(), context.records.end(),
                                          [&](const dl::PinnedComponent& r) { return r.kind == tool.kind; });
        if (recorded) continue;
        if (tool.kind == dl::ComponentKind::extractor && dl::read_active_extractor(context.roots.main)) continue;
        return tl::unexpected(std::string(tool.name) + ": " + std::string(kNotInThisBuild));
    }
    return {};
}

}  // namespace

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
    // A tool this build shipped no copy of (a program missing when it was built) stays missing:
    // the run must not pass for having installed it.
    co_return needed_tools_recorded(context);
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
