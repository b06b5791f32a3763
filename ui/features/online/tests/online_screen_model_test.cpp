// The online screen's view model over a scripted online API: the phases, "More results" with the
// earlier results kept, the limit reset by a new query, typing by route replacement, the
// prefetch of the first results, and the problem of a failed search. The library search page's
// online section over the same API: its rows and link under each filter, its count for the chip,
// its problem line and retry.
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_screen_model.hpp"
#include "kestova/online/online_search_section.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"
#include "memory_settings.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::online;
namespace test = kestova::ui::testing;

namespace {

using kestova::online::testing::MemorySettings;

struct Script {
    std::vector<std::pair<QString, int>> searches;  // (query, limit)
    std::optional<QString> failWith;
    bool hold = false;  // searches wait for release
    int results = -1;   // results per search; below 0: as many as the limit
    std::vector<QString> resolved;
};

class ScriptedApi final : public OnlineApi {
public:
    ScriptedApi(state::Container& c, std::shared_ptr<Script> s) : OnlineApi(c), s_(std::move(s)) {}
    QCoro::Task<std::vector<api::OnlineTrack>> search(QString query, int limit, bool background) override {
        if (background) co_return std::vector<api::OnlineTrack>{};
        s_->searches.emplace_back(query, limit);
        if (s_->failWith) throw ui::CoreError(s_->failWith->toStdString());
        while (s_->hold) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        std::vector<api::OnlineTrack> out;
        for (int i = 0; i < (s_->results < 0 ? limit : s_->results); ++i) {
            api::OnlineTrack t;
            t.videoId = QStringLiteral("id%1").arg(i, 9, 10, QLatin1Char('0')).toStdString();
            t.title = "T" + std::to_string(i);
            t.durationSecs = 100;
            out.push_back(std::move(t));
        }
        co_return out;
    }
    QCoro::Task<std::map<QString, api::LibraryItem>> local(QStringList ids) override {
        std::map<QString, api::LibraryItem> out;
        if (!ids.isEmpty()) out[ids.front()] = api::LibraryItem{};  // the first result has a copy
        co_return out;
    }
    bool available() override { return true; }

private:
    std::shared_ptr<Script> s_;
};

class CountingStreams final : public playback::OnlineStreams {
public:
    explicit CountingStreams(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    QCoro::Task<playback::MediaSource> resolve(playback::MediaSource source, QString id, bool, bool ahead, bool) override {
        if (ahead) s_->resolved.push_back(id);
        co_return source;
    }
    std::shared_ptr<Script> s_;
};

// A view model `Model` on a container whose online API is scripted.
template <class Model>
struct On {
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::unique_ptr<state::Container> c;
    Model vm;
    explicit On(OnlineStatus status = OnlineStatus::ready) {
        test::app();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        const auto s = script;
        const state::Provider<std::shared_ptr<OnlineApi>> api([s](state::Ref ref) -> std::shared_ptr<OnlineApi> {
            return std::make_shared<ScriptedApi>(ref.container(), s);
        });
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWith(onlineApiProvider, api),
            state::overrideWithValue(onlineStatusProvider, status),
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(std::make_shared<MemorySettings>())),
            state::overrideWithValue(playback::onlineStreamsProvider, std::shared_ptr<playback::OnlineStreams>(std::make_shared<CountingStreams>(s)))});
        vm.setContainer(c.get());
        vm.componentComplete();
    }
    bool phase(const char* p) { return test::spin_until([&] { return vm.phase() == QLatin1String(p); }); }
};
using Screen = On<OnlineScreenModel>;
using Section = On<OnlineSearchSectionModel>;

}  // namespace

TEST(OnlineScreenModel, MoreResultsKeepsTheListAndANewQueryStartsOver) {
    Screen s;
    EXPECT_EQ(s.vm.phase(), QStringLiteral("discover"));
    s.vm.setQuery(QStringLiteral("abc"));
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.vm.tiles().size(), 20);
    EXPECT_TRUE(s.vm.moreShown());
    // Prefetch of the first three results once, without the one that has a library copy.
    ASSERT_TRUE(test::spin_until([&] { return s.script->resolved.size() == 2; }));
    EXPECT_EQ(s.script->resolved, (std::vector<QString>{"id000000001", "id000000002"}));
    EXPECT_TRUE(s.vm.tiles()[0].toMap().value("offline").toBool());

    s.script->hold = true;
    s.vm.more();
    EXPECT_EQ(s.vm.phase(), QStringLiteral("results"));  // the 20 stay, with the spinner
    EXPECT_EQ(s.vm.tiles().size(), 20);
    EXPECT_TRUE(s.vm.loadingMore());
    EXPECT_FALSE(s.vm.moreShown());
    s.script->hold = false;
    ASSERT_TRUE(test::spin_until([&] { return s.vm.tiles().size() == 30; }));
    EXPECT_FALSE(s.vm.moreShown());
    EXPECT_FALSE(s.vm.loadingMore());
    EXPECT_EQ(s.script->resolved.size(), 2u);  // not again for the same query

    s.script->hold = true;
    s.vm.setQuery(QStringLiteral("other"));
    EXPECT_EQ(s.vm.phase(), QStringLiteral("loading"));  // a new query starts from the skeleton
    s.script->hold = false;
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.script->searches.back(), std::make_pair(QStringLiteral("other"), 20));
}

TEST(OnlineScreenModel, TypingReplacesTheRouteAndSubmittingRecordsTheSearch) {
    Screen s;
    auto router = s.c->read(router::routerProvider);
    router->go(QStringLiteral("/listen/online"));
    const size_t pages = router->pages().size();
    s.vm.type(QStringLiteral("  abc "));
    ASSERT_TRUE(test::spin_until([&] { return router->location() == QStringLiteral("/listen/online?q=abc"); }));
    EXPECT_EQ(router->pages().size(), pages);  // replaced, not pushed
    s.vm.setQuery(QStringLiteral("abc"));
    s.vm.submit(QStringLiteral("a b"));
    EXPECT_EQ(router->location(), QStringLiteral("/listen/online?q=a+b"));
    ASSERT_TRUE(test::spin_until([&] { return s.vm.recent() == QStringList{"a b"}; }));
}

TEST(OnlineScreenModel, AFailedSearchShowsItsProblemAndACanceledOneNone) {
    Screen s;
    s.script->failWith = QStringLiteral("network: offline");
    s.vm.setQuery(QStringLiteral("abc"));
    ASSERT_TRUE(s.phase("problem"));
    EXPECT_EQ(s.vm.problem().value("kind").toString(), QStringLiteral("network"));
    EXPECT_EQ(s.vm.problem().value("actions").toList().size(), 2);
    s.script->failWith = QStringLiteral("canceled: ");
    s.vm.setQuery(QStringLiteral("def"));
    ASSERT_TRUE(test::spin_until([&] { return s.script->searches.size() == 2 && s.vm.phase() != QLatin1String("problem"); }));
    EXPECT_EQ(s.vm.phase(), QStringLiteral("loading"));
}

// Offline, the core names the extractor's failure to reach the site a network failure: the page
// says there is no connection and offers Retry and the library's tracks, not an update of the
// extractor.
TEST(OnlineScreenModel, OfflineTheCoresNetworkFailureShowsNoConnection) {
    Screen s;
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    s.script->failWith = QStringLiteral(
        "network: ERROR: [youtube:search] abc: Unable to download API page: <urlopen error [Errno -2] Name or "
        "service not known> (caused by URLError(gaierror(-2, 'Name or service not known')))");
    s.vm.setQuery(QStringLiteral("abc"));
    ASSERT_TRUE(s.phase("problem"));
    const QVariantMap p = s.vm.problem();
    EXPECT_EQ(p.value("kind").toString(), QStringLiteral("network"));
    EXPECT_EQ(p.value("title").toString(), QStringLiteral("No connection"));
    EXPECT_EQ(p.value("hint").toString(), QString());
    const QVariantList actions = p.value("actions").toList();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap().value("label").toString(), QStringLiteral("Retry"));
    EXPECT_EQ(actions[1].toMap().value("label").toString(), QStringLiteral("See my tracks"));
    EXPECT_EQ(actions[1].toMap().value("action").toString(), QStringLiteral("tracks"));

    // Retry searches again.
    s.script->failWith.reset();
    s.vm.act(QStringLiteral("retry"));
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.script->searches.size(), 2u);
}

// Under the all filter the section shows 4 rows and "See all (n)", which asks the page for the
// online filter; under the online filter every row and "More results", which opens the online
// search screen. The count feeds the page's chip: unknown until the settled query's answer, and
// unknown again for a new query.
TEST(OnlineSearchSection, RowsAndLinkFollowTheFilterAndTheCountTheQuery) {
    Section s;
    EXPECT_TRUE(s.vm.ready());
    EXPECT_EQ(s.vm.phase(), QStringLiteral("placeholder"));  // no settled query yet
    EXPECT_EQ(s.vm.count(), -1);
    EXPECT_TRUE(s.script->searches.empty());

    s.script->results = 12;
    s.vm.setQuery(QStringLiteral(" abc "));
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.script->searches.back(), std::make_pair(QStringLiteral("abc"), 20));
    EXPECT_EQ(s.vm.count(), 12);
    EXPECT_EQ(s.vm.tiles().size(), 4);
    EXPECT_EQ(s.vm.link(), QStringLiteral("See all (12)"));
    QStringList wanted;
    QObject::connect(&s.vm, &OnlineSearchSectionModel::filterWanted, [&](const QString& f) { wanted << f; });
    s.vm.followLink();
    EXPECT_EQ(wanted, QStringList{"online"});

    s.vm.setAll(false);
    EXPECT_EQ(s.vm.tiles().size(), 12);
    EXPECT_EQ(s.vm.link(), QStringLiteral("More results"));
    auto router = s.c->read(router::routerProvider);
    s.vm.followLink();
    EXPECT_EQ(router->location(), QStringLiteral("/listen/online?q=abc"));

    // Four results or fewer under all: no link; none at all: the caption.
    s.vm.setAll(true);
    s.script->results = 4;
    s.script->hold = true;
    s.vm.setQuery(QStringLiteral("four"));
    EXPECT_EQ(s.vm.count(), -1);
    EXPECT_EQ(s.vm.phase(), QStringLiteral("placeholder"));
    s.script->hold = false;
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.vm.link(), QString());
    s.script->results = 0;
    s.vm.setQuery(QStringLiteral("none"));
    ASSERT_TRUE(s.phase("empty"));
    EXPECT_EQ(s.vm.count(), 0);
    EXPECT_EQ(s.vm.emptyText(), QStringLiteral("No online result for “none”"));
}

// A failed search shows its problem line in the section, a canceled one the placeholder rows;
// Retry searches the same query again. With online search not ready nothing is searched.
TEST(OnlineSearchSection, AFailureIsItsProblemLineAndRetrySearchesAgain) {
    Section s;
    s.script->failWith = QStringLiteral("network: offline");
    s.vm.setQuery(QStringLiteral("abc"));
    ASSERT_TRUE(s.phase("problem"));
    EXPECT_EQ(s.vm.problem().value("kind").toString(), QStringLiteral("network"));
    EXPECT_EQ(s.vm.count(), -1);
    s.script->failWith.reset();
    s.vm.act(QStringLiteral("retry"));
    ASSERT_TRUE(s.phase("results"));
    EXPECT_EQ(s.script->searches.size(), 2u);
    EXPECT_EQ(s.vm.count(), 20);

    s.script->failWith = QStringLiteral("canceled: ");
    s.vm.setQuery(QStringLiteral("def"));
    ASSERT_TRUE(test::spin_until([&] { return s.script->searches.size() == 3; }));
    test::spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(s.vm.phase(), QStringLiteral("placeholder"));

    Section off(OnlineStatus::noTools);
    off.vm.setQuery(QStringLiteral("abc"));
    EXPECT_FALSE(off.vm.ready());
    test::spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(off.script->searches.empty());
}
