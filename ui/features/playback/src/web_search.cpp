/*
 * Provides a WebSearch that ignores the query and sends the router to /get/browser, logging a
 * standard exception instead of passing it to the caller.
 */
#include "kestova/playback/web_search.hpp"

#include <QtCore/QPointer>

#include "kestova/router/router.hpp"

namespace kestova::playback {

namespace {

// Without a browser: the route alone.
class RouteOnly final : public WebSearch {
public:
    explicit RouteOnly(state::Container& c) : container_(&c) {}
    void open(const QString&) override {
        try {
            if (container_) container_->read(router::routerProvider)->go(QStringLiteral("/get/browser"));
        } catch (const std::exception& e) {
            qWarning("web search: %s", e.what());
        }
    }

private:
    // Becomes null when the container is destroyed, so an open() after that does nothing instead
    // of following a dangling pointer.
    QPointer<state::Container> container_;
};

}  // namespace

const state::Provider<std::shared_ptr<WebSearch>> webSearchProvider =
    state::Provider<std::shared_ptr<WebSearch>>([](state::Ref ref) -> std::shared_ptr<WebSearch> {
        return std::make_shared<RouteOnly>(ref.container());
    }).named("webSearch");

}  // namespace kestova::playback
