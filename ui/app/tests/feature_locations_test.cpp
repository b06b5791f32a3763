// The locations that features build find their screen in the app's own table, and their texts come
// back unchanged through its parser.
#include <gtest/gtest.h>

#include "kestova/app/app_routes.hpp"
#include "kestova/downloads/history_rules.hpp"
#include "kestova/downloads/link_entry_rules.hpp"
#include "kestova/library/groups.hpp"

namespace kestova::router {
namespace {

// An unfinished download is retried by its link and not by its task id, whether the state lookup
// finds nothing or "completed". The link mixes &, =, #, a space and é, which must all come back
// from the location.
TEST(FeatureLocations, TryAgainOpensTheAnalysisOfTheSameLink) {
    api::HistoryInfo e;
    e.taskId = "t1";
    e.url = "https://example.org/v?a=1&b=é #x";
    e.title = "T";
    e.sourceHost = "example.org";
    e.completed = false;
    for (const std::optional<QString>& state : {std::optional<QString>(), std::optional<QString>("completed")}) {
        const auto again = downloads::historyRetry(e, [&](const QString&) { return state; });
        EXPECT_FALSE(again.taskId);
        const auto m = match(appRoutes(true), again.location);
        EXPECT_EQ(m.params.value("url").toString().toStdString(), e.url) << again.location.toStdString();
    }
}

TEST(FeatureLocations, AnalysisLocationRoundTrips) {
    const auto table = appRoutes(true);
    // Characters that a query parser could take as its own: a bare & would cut the value short,
    // and decoding once too often would turn %20 into a space and %25 into %.
    const QString links[] = {
        QStringLiteral("https://example.com/watch?v=1&list=2#t=30"),
        QStringLiteral("https://example.com/a+b%20c=d?x=%25&y=a=b"),
        QStringLiteral("https://exämple.com/vidéo/日本 語?q=ü ö"),
        QStringLiteral("https://example.com/?a=1;b=2&c"),
    };
    for (const QString& link : links) {
        const QString location = downloads::analysis_location(link, QStringLiteral("audio"));
        // A bare # would start a fragment, so the #t=30 of the first link has to be escaped inside
        // the location.
        EXPECT_FALSE(location.contains(QLatin1Char('#'))) << location.toStdString();
        const Match m = match(table, location);
        // Stops the test here, as the next line dereferences the route.
        ASSERT_NE(m.route, nullptr) << location.toStdString();
        EXPECT_EQ(m.route->screen, QStringLiteral("GetAnalysisScreen"));
        EXPECT_EQ(m.params.value(QStringLiteral("url")).toString(), link);
        EXPECT_EQ(m.params.value(QStringLiteral("tab")).toString(), QStringLiteral("audio"));
    }
}

TEST(FeatureLocations, GroupNamesSurviveTheLocation) {
    using library::GroupKey;
    using library::GroupKind;
    const RouteTable routes = appRoutes(true);
    // The slash in AC/DC must not split the path, the album name carries query and escape
    // characters, and an empty name must still reach the screen.
    for (const GroupKey& key : {GroupKey{GroupKind::album, "Rock & Roll? #1 100%"}, GroupKey{GroupKind::artist, "AC/DC"},
                               GroupKey{GroupKind::artist, ""}}) {
        const Match m = match(routes, library::group_location(key));
        ASSERT_TRUE(m.route) << m.error.toStdString();
        EXPECT_EQ(m.route->screen, "GroupScreen");
        // The kind comes from the matched route's fixed values and the name from the parsed
        // parameters, so this also proves that album and artist locations reach the right route.
        EXPECT_EQ(m.route->fixed.value("kind").toString(), library::group_kind_name(key.kind));
        EXPECT_EQ(m.params.value("name").toString(), key.name);
    }
}

}  // namespace
}  // namespace kestova::router
