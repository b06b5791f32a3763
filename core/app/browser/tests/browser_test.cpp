// The browser model against a fake view host and a real database file: tabs and their views,
// the stored tab list, favourites, history and the page reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "kestova/app/browser/browser.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::app::browser {
namespace {

namespace fs = std::filesystem;

class FakeHost : public ViewHost {
public:
    bool on_window_thread() override { return true; }
    Status create_view(uint32_t tab, const std::string& folder) override {
        if (refuse) return fail(refusal);
        ++created;
        this->folder = folder;
        views.insert(tab);
        return {};
    }
    void close_view(uint32_t tab) override { views.erase(tab); }
    void show_view(uint32_t tab, int32_t, int32_t, int32_t, int32_t) override { shown = tab; }
    void hide_view(uint32_t tab) override {
        if (shown == tab) shown = 0;
    }
    Status navigate(uint32_t tab, const std::string& url) override {
        loads.push_back({tab, url});
        return {};
    }
    void act(uint32_t tab, ViewAction a) override { acts.push_back({tab, a}); }
    void run_script(uint32_t tab, const std::string&, ScriptDone done) override { scripts[tab] = std::move(done); }

    bool refuse = false;
    std::string refusal = "view refused";
    int created = 0;
    std::string folder;
    std::set<uint32_t> views;
    uint32_t shown = 0;
    std::vector<std::pair<uint32_t, std::string>> loads;
    std::vector<std::pair<uint32_t, ViewAction>> acts;
    std::map<uint32_t, ScriptDone> scripts;
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kv-browser-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        dir_ = tmpl;
        connection_ = open();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::shared_ptr<library::LockedConnection> open() {
        auto c = storage::open_database((dir_ / "kestova.db").string());
        if (!c) ADD_FAILURE() << c.error().message();
        return std::make_shared<library::LockedConnection>(std::move(*c));
    }
    // A started browser over the test's database, showing its area.
    std::unique_ptr<Browser> started(std::shared_ptr<library::LockedConnection> c = nullptr) {
        auto b = std::make_unique<Browser>([this](const api::BrowserEvent& e) { events.push_back(e); },
                                           [this] { return now; });
        b->set_host(host);
        EXPECT_TRUE(b->init(c ? c : connection_, dir_.string()));
        return b;
    }
    std::optional<std::string> setting(std::string_view key) {
        return connection_->with([&](storage::Connection& c) {
            auto r = storage::read_setting_raw(c, std::string(key));
            return r ? *r : std::nullopt;
        });
    }
    void store(std::string_view key, const std::string& value) {
        connection_->with([&](storage::Connection& c) { ASSERT_TRUE(storage::upsert_setting(c, std::string(key), value)); });
    }
    int64_t history_rows() {
        return connection_->with([](storage::Connection& c) {
            auto st = c.prepare("SELECT COUNT(*) FROM browser_history");
            (void)st->step();
            return *st->integer(0);
        });
    }
    std::vector<std::string> kinds(const Browser& b) {
        std::vector<std::string> out;
        for (const auto& t : b.tabs()) out.emplace_back(tab_kind_text(t.kind));
        return out;
    }

    fs::path dir_;
    std::shared_ptr<library::LockedConnection> connection_;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::vector<api::BrowserEvent> events;
    int64_t now = 1'000'000'000;
};

TEST_F(BrowserTest, CallsBeforeInitAnswerNotInitialized) {
    Browser b(nullptr);
    EXPECT_EQ(b.favorites().error().text(), "browser not initialized");
    EXPECT_EQ(b.toggle_favorite("https://a.example/", "A").error().text(), "browser not initialized");
    EXPECT_EQ(b.history("", 500).error().text(), "browser not initialized");
    EXPECT_EQ(b.clear_history().error().text(), "browser not initialized");
    EXPECT_EQ(b.navigate("example.com").error().text(), "browser not initialized");
    EXPECT_EQ(b.snapshot().kind, "start");
    EXPECT_FALSE(b.init(nullptr, "/x"));
}

TEST_F(BrowserTest, RestoreTakesTwelveTabsAndFixesKindsAndActive) {
    SavedTabs saved;
    for (int i = 0; i < 15; ++i) saved.tabs.push_back({TabKind::web, "https://s" + std::to_string(i) + ".example/", "T"});
    saved.tabs[1] = {TabKind::web, "ftp://files.example/", "F"};
    saved.tabs[2] = {TabKind::history, "https://h.example/", "H"};
    saved.tabs[3] = {TabKind::web, "https://joe:pw@c.example/", "C"};
    saved.active = 20;
    store(kTabsKey, write_saved_tabs(saved));
    auto b = started();
    auto tabs = b->tabs();
    ASSERT_EQ(tabs.size(), 12u);
    EXPECT_EQ(kinds(*b)[1], "start");
    EXPECT_EQ(tabs[1].url, "");
    EXPECT_EQ(tabs[1].title, "");
    EXPECT_EQ(kinds(*b)[2], "history");
    EXPECT_EQ(tabs[2].url, "");
    EXPECT_EQ(tabs[3].url, "https://c.example/");
    EXPECT_EQ(b->active_id(), tabs[0].id);  // out of range: the first tab

    // A second init keeps the model and the data folder.
    b->tab_select(tabs[5].id);
    EXPECT_TRUE(b->init(connection_, "/elsewhere"));
    EXPECT_EQ(b->active_id(), tabs[5].id);
    EXPECT_EQ(b->tabs().size(), 12u);
}

TEST_F(BrowserTest, UnreadableOrMissingTabListStartsWithOneStartTab) {
    store(kTabsKey, R"({"tabs":[{"kind":"web","url":"https://a.example/"}]})");
    auto b = started();
    EXPECT_EQ(kinds(*b), std::vector<std::string>{"start"});
    EXPECT_EQ(b->active_id(), b->tabs()[0].id);
}

TEST_F(BrowserTest, TabListIsWrittenOnlyWhenItChanges) {
    auto b = started();
    ASSERT_TRUE(b->tab_new("a.example"));
    auto text = setting(kTabsKey);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"tabs":[{"kind":"start","url":"","title":""},{"kind":"web","url":"https://a.example/","title":""}],"active":1})");
    store(kTabsKey, "\"marker\"");
    ASSERT_TRUE(b->tab_select(b->active_id()));  // nothing visible changed
    EXPECT_EQ(setting(kTabsKey), "\"marker\"");
    ASSERT_TRUE(b->tab_select(b->tabs()[0].id));
    EXPECT_NE(setting(kTabsKey), "\"marker\"");
}

TEST_F(BrowserTest, TabCallsKeepTheLimitAndPickTheNextActiveTab) {
    auto b = started();
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(b->tab_new(std::nullopt));
    EXPECT_EQ(b->tab_new(std::nullopt).error().text(), "too_many_tabs");
    EXPECT_EQ(b->tab_history().error().text(), "too_many_tabs");
    EXPECT_EQ(b->tabs().size(), 12u);
    ASSERT_TRUE(b->tab_close(b->tabs()[0].id));
    ASSERT_TRUE(b->tab_history());
    const uint32_t history = b->active_id();
    ASSERT_TRUE(b->tab_select(b->tabs()[0].id));
    ASSERT_TRUE(b->tab_history());  // twelve tabs, one of them the history tab: it is selected
    EXPECT_EQ(b->active_id(), history);

    auto three = started();
    while (three->tabs().size() > 1) ASSERT_TRUE(three->tab_close(three->tabs()[0].id));
    ASSERT_TRUE(three->tab_new(std::nullopt));
    ASSERT_TRUE(three->tab_new(std::nullopt));
    auto ids = [&] {
        std::vector<uint32_t> out;
        for (const auto& t : three->tabs()) out.push_back(t.id);
        return out;
    };
    auto t = ids();
    ASSERT_TRUE(three->cycle(-1));  // from the last to the middle
    EXPECT_EQ(three->active_id(), t[1]);
    ASSERT_TRUE(three->tab_close(t[1]));  // the active middle tab: its right neighbour follows
    EXPECT_EQ(three->active_id(), t[2]);
    ASSERT_TRUE(three->tab_new(std::nullopt));
    t = ids();
    ASSERT_TRUE(three->tab_close(t[2]));  // the active last tab: the new last one
    EXPECT_EQ(three->active_id(), t[1]);
    ASSERT_TRUE(three->tab_select(t[0]));
    ASSERT_TRUE(three->cycle(-1));
    EXPECT_EQ(three->active_id(), t[1]);
    ASSERT_TRUE(three->cycle(13));
    EXPECT_EQ(three->active_id(), t[0]);
    ASSERT_TRUE(three->tab_close(t[0]));
    ASSERT_TRUE(three->tab_close(t[1]));  // the only tab: a new start tab with a new id
    ASSERT_EQ(three->tabs().size(), 1u);
    EXPECT_GT(three->active_id(), t[1]);
    EXPECT_EQ(three->active_id(), three->tabs()[0].id);
}

TEST_F(BrowserTest, ViewsFollowTheActiveWebTabWithinTheBudget) {
    auto b = started();
    ASSERT_TRUE(b->show(0, 0, 800, 0));
    ASSERT_TRUE(b->show(0, 0, 800, 600));
    EXPECT_EQ(host->created, 0);  // a start tab has no view
    ASSERT_TRUE(b->navigate("one.example"));
    const uint32_t first = b->active_id();
    EXPECT_EQ(host->shown, first);
    ASSERT_EQ(host->loads.size(), 1u);
    EXPECT_EQ(host->loads[0].second, "https://one.example/");
    EXPECT_EQ(host->folder, (dir_ / "browser").string());
    for (int i = 2; i <= 5; ++i) ASSERT_TRUE(b->tab_new("t" + std::to_string(i) + ".example"));
    // Five web tabs with views: the least recently activated one lost its view.
    EXPECT_EQ(host->views.size(), 4u);
    EXPECT_FALSE(host->views.count(first));
    EXPECT_FALSE(b->tab(first)->view_ready);
    ASSERT_TRUE(b->tab_select(first));  // made again, and the page loaded again
    EXPECT_TRUE(host->views.count(first));
    EXPECT_EQ(host->loads.back(), (std::pair<uint32_t, std::string>{first, "https://one.example/"}));
    EXPECT_EQ(host->shown, first);

    b->hide();
    EXPECT_EQ(host->shown, 0u);
    ASSERT_TRUE(b->show(0, 0, 800, 600));
    EXPECT_EQ(host->shown, first);
    ASSERT_TRUE(b->show(0, 0, 0, 600));  // a zero area hides
    EXPECT_EQ(host->shown, 0u);

    b->nav("back");
    b->nav("whatever");
    EXPECT_EQ(host->acts.back(), (std::pair<uint32_t, ViewAction>{first, ViewAction::reload}));
    b->nav("home");
    EXPECT_FALSE(host->views.count(first));
    EXPECT_EQ(b->snapshot().kind, "start");
    EXPECT_EQ(b->snapshot().url, "");
}

TEST_F(BrowserTest, HostFailuresAnswerTheirTexts) {
    auto b = started();
    b->set_host(nullptr);
    ASSERT_TRUE(b->show(0, 0, 10, 10));  // a start tab needs no view
    EXPECT_EQ(b->navigate("a.example").error().text(), "window not found");
    EXPECT_EQ(b->snapshot().url, "https://a.example/");  // the tab keeps its new address
    b->set_host(host);
    host->refuse = true;
    EXPECT_EQ(b->tab_new("b.example").error().text(), "view refused");
    EXPECT_EQ(b->tabs().size(), 2u);
    EXPECT_EQ(b->navigate("").error().text(), "not_a_web_address");
    EXPECT_EQ(b->snapshot().url, "https://b.example/");
    // Only a web engine that cannot start makes the browser unavailable.
    for (const auto& e : events) EXPECT_NE(e.signal, std::optional<std::string>("unavailable"));
    host->refusal = "unavailable";
    EXPECT_EQ(b->tab_new("c.example").error().text(), "unavailable");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().signal, std::optional<std::string>("unavailable"));
}

TEST_F(BrowserTest, CredentialsLoadButAreNeverKept) {
    auto b = started();
    ASSERT_TRUE(b->show(0, 0, 10, 10));
    auto opened = b->navigate("joe:secret@a.example/p");
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, "https://a.example/p");
    EXPECT_EQ(host->loads.back().second, "https://joe:secret@a.example/p");
    const uint32_t id = b->active_id();
    b->page_source(id, "https://joe:secret@a.example/q", false, false);
    b->page_completed(id, true, false, false);
    EXPECT_EQ(b->tab(id)->url, "https://a.example/q");
    auto saved = setting(kTabsKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("secret"), std::string::npos);
    auto visits = b->history("", 500);
    ASSERT_TRUE(visits);
    for (const auto& v : *visits) EXPECT_EQ(v.url.find("secret"), std::string::npos) << v.url;
    auto favs = b->toggle_favorite("https://joe:secret@a.example/q", "Q");
    ASSERT_TRUE(favs);
    EXPECT_EQ((*favs)[0].url, "https://a.example/q");
}

TEST_F(BrowserTest, OnlyWebPagesReachAView) {
    auto b = started();
    ASSERT_TRUE(b->show(0, 0, 10, 10));
    ASSERT_TRUE(b->navigate("a.example"));
    const uint32_t id = b->active_id();
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "mailto:a@b.example"}) {
        host->acts.clear();
        b->page_started(id, refused);
        EXPECT_EQ(b->tab(id)->url, "https://a.example/") << refused;
        ASSERT_EQ(host->acts.size(), 1u) << refused;
        EXPECT_EQ(host->acts[0].second, ViewAction::stop) << refused;
    }
    b->page_started(id, "about:blank");
    EXPECT_EQ(b->tab(id)->kind, TabKind::start);
    EXPECT_EQ(b->tab(id)->url, "");
    b->page_started(id, "https://b.example/");
    EXPECT_TRUE(b->tab(id)->loading);
    EXPECT_EQ(b->tab(id)->kind, TabKind::web);
}

TEST_F(BrowserTest, PageReportsFeedTitleHistoryMediaAndEvents) {
    auto b = started();
    ASSERT_TRUE(b->show(0, 0, 10, 10));
    ASSERT_TRUE(b->navigate("a.example"));
    const uint32_t id = b->active_id();
    b->page_title(id, std::string(400, 'x'));
    EXPECT_EQ(b->tab(id)->title.size(), 300u);
    b->page_completed(id, true, true, false);
    EXPECT_FALSE(b->tab(id)->loading);
    EXPECT_TRUE(b->tab(id)->can_go_back);
    ASSERT_TRUE(host->scripts.count(id));  // the active tab's page is scanned

    std::string scan = "[";
    for (int i = 0; i < 60; ++i) scan += std::string(i ? "," : "") + "[\"video\",\"https://m.example/v" + std::to_string(i) + ".mp4\"]";
    host->scripts[id](true, scan + "]");
    EXPECT_EQ(b->snapshot().media.size(), 50u);
    const std::size_t before = events.size();
    host->scripts[id](true, R"([["video"]])");  // unreadable: ignored
    host->scripts[id](false, "");
    EXPECT_EQ(events.size(), before);

    // An address change inside the page clears the media and records a visit without a title.
    b->page_source(id, "https://a.example/#/next", true, false);
    EXPECT_TRUE(b->snapshot().media.empty());
    b->page_title(id, "Next");
    auto visits = b->history("", 500);
    ASSERT_TRUE(visits);
    ASSERT_EQ(visits->size(), 2u);
    EXPECT_EQ((*visits)[0].url, "https://a.example/#/next");
    EXPECT_EQ((*visits)[0].title, "Next");

    b->page_message(id, "element", "blob:https://a.example/1", "video");
    EXPECT_TRUE(b->snapshot().streamSeen);
    b->page_message(id, "download", "https://a.example/f.zip", "");
    ASSERT_TRUE(events.back().download);
    EXPECT_EQ(*events.back().download, "https://a.example/f.zip");
    // A page's new window and the browser keys pressed in a page become events of their own.
    b->page_message(id, "newTab", "https://a.example/popup", "");
    EXPECT_EQ(events.back().newTab, std::optional<std::string>("https://a.example/popup"));
    EXPECT_FALSE(events.back().snapshot);
    for (const char* key : {"F5", "Ctrl+L", "Ctrl+T", "Ctrl+W", "Ctrl+H", "Ctrl+Tab", "Ctrl+Shift+Tab"}) {
        b->page_message(id, "key", "", key);
        EXPECT_EQ(events.back().signal, std::optional<std::string>(key));
    }
    const std::size_t n = events.size();
    b->page_message(id, "download", "ftp://a.example/f.zip", "");
    b->page_message(id, "newTab", "file:///etc/passwd", "");
    b->page_message(id, "key", "", "Ctrl+Shift+T");
    b->page_message(id, "key", "", "unavailable");  // a page never makes the browser unavailable
    b->page_message(999, "newTab", "https://a.example/x", "");
    b->page_title(999, "nobody");  // a tab without a view is ignored
    EXPECT_EQ(events.size(), n);
}

TEST_F(BrowserTest, HistoryMergesRepeatedVisitsAndKeepsTheNewest) {
    auto b = started();
    ASSERT_TRUE(b->show(0, 0, 10, 10));
    ASSERT_TRUE(b->navigate("a.example"));
    const uint32_t id = b->active_id();
    b->page_completed(id, true, false, false);
    now += 60'000;
    b->page_completed(id, true, false, false);
    auto one = b->history("", 500);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].visitedAt, now);
    b->page_source(id, "https://b.example/", false, false);
    now += 1;
    b->page_source(id, "https://a.example/", false, false);
    EXPECT_EQ(b->history("", 500)->size(), 3u);
    b->page_source(id, "https://" + std::string(2049 - 9, 'l') + ".example", false, false);
    EXPECT_EQ(b->history("", 500)->size(), 3u);
    b->page_source(id, "https://x.example/50%", false, false);
    b->page_source(id, "https://x.example/500", false, false);
    auto literal = b->history("50%", 500);
    ASSERT_EQ(literal->size(), 1u);
    EXPECT_EQ((*literal)[0].url, "https://x.example/50%");

    connection_->with([&](storage::Connection& c) {
        ASSERT_TRUE(c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                              "INSERT INTO browser_history (url, title, visited_at) SELECT 'https://o.example/' || i, '', i FROM n"));
    });
    b->page_source(id, "https://newest.example/", false, false);
    EXPECT_EQ(history_rows(), 10000);
    EXPECT_EQ(b->history("newest", 500)->size(), 1u);

    EXPECT_TRUE(b->delete_visit(987654));
    auto cleared = b->clear_history();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*cleared, 10000u);
}

TEST_F(BrowserTest, FavouritesToggleAtTheFrontAndStayBounded) {
    auto b = started();
    auto added = b->toggle_favorite("HTTPS://A.example", " \t\x01 ");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, (std::vector<Favorite>{{"https://a.example/", "a.example"}}));
    ASSERT_TRUE(b->toggle_favorite("https://b.example/", std::string(200, 'b')));
    EXPECT_EQ((*b->favorites())[0].title.size(), 120u);
    ASSERT_TRUE(b->toggle_favorite("https://a.example/", "A"));  // off
    auto back = b->toggle_favorite("https://a.example/", "A");   // on again, at the front
    EXPECT_EQ((*back)[0].url, "https://a.example/");
    EXPECT_EQ((*back)[1].url, "https://b.example/");
    for (const char* bad : {"ftp://a.example/", "a.example", "https://", "javascript:alert(1)"}) {
        EXPECT_EQ(b->toggle_favorite(bad, "x").error().text(), "invalid_favorite") << bad;
    }
    EXPECT_EQ(b->toggle_favorite("https://a.example/" + std::string(2048, 'p'), "x").error().text(), "invalid_favorite");
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(b->toggle_favorite("https://f" + std::to_string(i) + ".example/", "F"));
    auto full = b->favorites();
    ASSERT_EQ(full->size(), 48u);
    EXPECT_EQ(full->front().url, "https://f47.example/");
    EXPECT_EQ(full->back().url, "https://f0.example/");
    store(kFavoritesKey, R"([{"url":"u"}])");
    EXPECT_TRUE(b->favorites()->empty());
}

TEST_F(BrowserTest, ProbeViewGetsAPrivateFolderOfItsOwnAndCollectsMedia) {
    auto b = started();
    EXPECT_EQ(b->probe_open("file:///etc/passwd", 0, 0, 10, 10).error().text(), "unsupported_address");
    auto opened = b->probe_open("https://a.example/", 0, 0, 10, 10);
    ASSERT_TRUE(opened && *opened);
    const fs::path folder = host->folder;
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(host->shown, kProbeView);
    EXPECT_EQ(host->loads.back(), (std::pair<uint32_t, std::string>{kProbeView, "https://a.example/"}));
    b->page_message(kProbeView, "element", "https://m.example/a.mp4", "video");
    b->page_message(kProbeView, "request", "https://m.example/list.m3u8", "");
    ASSERT_EQ(b->probe_media().size(), 2u);
    EXPECT_EQ(b->probe_media()[1].kind, links::MediaKind::Hls);

    // Opening again starts afresh in another folder; closing removes it and keeps what was seen.
    ASSERT_TRUE(b->probe_open("https://b.example/", 0, 0, 10, 10));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NE(host->folder, folder.string());
    EXPECT_TRUE(b->probe_media().empty());
    b->page_message(kProbeView, "element", "https://m.example/b.mp4", "video");
    b->probe_close();
    EXPECT_FALSE(fs::exists(host->folder));
    EXPECT_FALSE(host->views.count(kProbeView));
    EXPECT_EQ(b->probe_media().size(), 1u);
    b->set_host(nullptr);
    EXPECT_EQ(b->probe_open("https://a.example/", 0, 0, 10, 10).error().text(), "window not found");
}

}  // namespace
}  // namespace kestova::app::browser
