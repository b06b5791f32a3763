// The Get space's routes as the app's table gives them, for tests that follow the screens' moves.
#pragma once

#include "kestova/router/router.hpp"

namespace kestova::downloads {

// Builds the table anew on each call, so every container gets one of its own. All six screens sit
// inside a single DesktopShell node.
inline router::RouteTable get_space_routes() {
    using router::Param;
    using router::RouteNode;
    // A location without a tab parameter gives "video" here and "active" on the downloads route;
    // url has no default.
    router::Route analysis = router::screen_route("/get/analysis", "GetAnalysisScreen",
                                                  {Param::text("url"), Param::text("tab", QStringLiteral("video"))});
    analysis.keyedByLocation = true;
    router::Route downloads = router::screen_route("/get/downloads", "DownloadsScreen", {Param::text("tab", QStringLiteral("active"))});
    downloads.keyedByLocation = true;
    // The two routes prepared above are moved into the list, so their keyedByLocation flags must
    // be set before this point.
    std::vector<RouteNode> screens{
        RouteNode::of(router::screen_route("/get", "GetHomeScreen")),
        RouteNode::of(std::move(analysis)),
        RouteNode::of(router::screen_route("/get/batch", "GetBatchScreen")),
        RouteNode::of(std::move(downloads)),
        RouteNode::of(router::screen_route("/get/history", "GetHistoryScreen")),
        RouteNode::of(router::screen_route("/listen/history", "HistoryScreen")),
    };
    std::vector<RouteNode> table;
    table.push_back(RouteNode::shellOf(QStringLiteral("DesktopShell"), std::move(screens)));
    return table;
}

}  // namespace kestova::downloads
