// The phone browser's view model over the real browser controller, with the core's browser
// functions scripted (refusals as the core's error texts): what the frame shows for a snapshot,
// which refusals toast what, the favourite switch and the back action.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <functional>
#include <map>

#include "kestova/browser/browser_controller.hpp"
#include "kestova/browser/phone_browser.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"

namespace kestova::browser {
namespace {

// The core's browser as a script: each command answers the error text set for it, else works.
class ScriptedBrowser final : public BrowserApi {
public:
    api::BrowserSnapshot now;
    std::map<std::string, std::string> refusals;  // command → the core's error text
    std::vector<std::string> calls;
    std::vector<BrowserFavorite> favs;
    std::shared_ptr<state::Pipe<api::BrowserEvent>> pipe;

    void command(const std::string& name) {
        calls.push_back(name);
        if (auto it = refusals.find(name); it != refusals.end()) throw ui::CoreError(it->second);
    }
    QCoro::Task<bool> init() override { co_return true; }
    std::string navigate(const std::string& input) override {
        command("navigate " + input);
        return input;
    }
    void tabNew(const std::optional<std::string>&) override { command("tabNew"); }
    void nav(const std::string& action) override { command("nav " + action); }
    void cycle(int32_t) override { command("cycle"); }
    void tabClose(uint32_t id) override { command("tabClose " + std::to_string(id)); }
    void tabSelect(uint32_t id) override { command("tabSelect " + std::to_string(id)); }
    void tabHistory() override { command("tabHistory"); }
    api::BrowserSnapshot snapshot() override { return now; }
    state::Stream<api::BrowserEvent> events() override {
        auto [stream, feed] = state::Stream<api::BrowserEvent>::pipe();
        pipe = feed;
        return std::move(stream);
    }
    std::vector<BrowserFavorite> favorites() override { return favs; }
    std::vector<BrowserFavorite> favoriteToggle(const std::string& url, const std::string& title) override {
        command("favoriteToggle " + url);
        auto it = std::find_if(favs.begin(), favs.end(), [&](const BrowserFavorite& f) { return f.url == url; });
        if (it != favs.end())
            favs.erase(it);
        else
            favs.push_back({url, title});
        return favs;
    }
    std::vector<api::BrowserVisit> history(const std::string&, uint32_t) override { return {}; }
    void historyDelete(int64_t) override {}
    uint32_t historyClear() override { return 0; }
    void show(int32_t, int32_t, int32_t, int32_t) override {}
    void hide() override {}
    void scan() override {}

    // A new snapshot, as the core's event after a change.
    void publish(api::BrowserSnapshot s) {
        now = s;
        api::BrowserEvent e;
        e.snapshot = std::move(s);
        pipe->push(std::move(e));
    }
};

bool wait_until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

api::BrowserTab tab(uint32_t id, std::string kind, std::string url = {}, uint32_t media = 0, bool active = false) {
    api::BrowserTab t;
    t.id = id;
    t.kind = std::move(kind);
    t.url = std::move(url);
    t.mediaCount = media;
    t.active = active;
    return t;
}

api::BrowserSnapshot web_page(std::string url) {
    api::BrowserSnapshot s;
    s.kind = "web";
    s.url = url;
    s.title = "A page";
    s.canGoBack = true;
    api::DetectedMediaInfo clip;
    clip.kind = "video";
    clip.url = "http://127.0.0.1:9/clip.mp4";
    clip.host = "127.0.0.1";
    clip.name = "clip.mp4";
    api::DetectedMediaInfo song = clip;
    song.kind = "audio";
    song.url = "http://127.0.0.1:9/song.m4a";
    song.name = "song.m4a";
    s.media = {clip, song};
    s.tabs = {tab(1, "web", url, 2, true), tab(2, "start"), tab(3, "history")};
    return s;
}

api::BrowserSnapshot start_tab() {
    api::BrowserSnapshot s;
    s.kind = "start";
    s.tabs = {tab(1, "start", {}, 0, true)};
    return s;
}

struct Fixture {
    std::shared_ptr<ScriptedBrowser> core = std::make_shared<ScriptedBrowser>();
    std::unique_ptr<state::Container> container;
    PhoneBrowserModel model;
    QSignalSpy toasts{&model, &PhoneBrowserModel::toast};

    explicit Fixture(api::BrowserSnapshot first) {
        core->now = std::move(first);
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(browserApiProvider, std::shared_ptr<BrowserApi>(core)));
        overrides.push_back(state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/get/browser")));
        container = std::make_unique<state::Container>(std::move(overrides));
        model.setContainer(container.get());
        EXPECT_TRUE(wait_until([&] { return model.hasSnapshot(); }));
    }
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.back().at(0).toString(); }
    void publish(api::BrowserSnapshot s) {
        const auto url = s.url;
        core->publish(std::move(s));
        EXPECT_TRUE(wait_until([&] { return model.url() == QString::fromStdString(url); }));
    }
};

TEST(PhoneBrowserModel, FrameFollowsTheSnapshot) {
    Fixture f(web_page("https://a.test:8443/"));
    // An https address with a port and the bare path: host and port, nothing dimmed, the lock.
    EXPECT_EQ(f.model.addressIcon(), "lock");
    EXPECT_EQ(f.model.addressHost(), "a.test:8443");
    EXPECT_EQ(f.model.addressRest(), "");
    EXPECT_EQ(f.model.tabsLabel(), "3 open tabs");
    EXPECT_EQ(f.model.mediaCount(), 2);
    EXPECT_EQ(f.model.downloadLabel(), "Download · 2");
    EXPECT_TRUE(f.model.canBack());
    const QVariantList tabs = f.model.tabs();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].toMap()["label"].toString(), "a.test");  // no title: the host
    EXPECT_EQ(tabs[0].toMap()["detail"].toString(), "a.test · 2 media");
    EXPECT_EQ(tabs[1].toMap()["label"].toString(), "New tab");
    EXPECT_EQ(tabs[2].toMap()["label"].toString(), "History");
    EXPECT_EQ(tabs[0].toMap()["closeLabel"].toString(), "Close tab a.test");
    EXPECT_EQ(tabs[2].toMap()["closeLabel"].toString(), "Close tab History");
    EXPECT_TRUE(tabs[0].toMap()["active"].toBool());
    // The formats sheet starts on the video and knows the audio's own tab.
    EXPECT_EQ(f.model.formatsStart()["url"].toString(), "http://127.0.0.1:9/clip.mp4");
    EXPECT_EQ(f.model.startTabFor("http://127.0.0.1:9/song.m4a"), "audio");

    api::BrowserSnapshot query = web_page("http://b.test/watch?v=1");
    f.publish(query);
    EXPECT_EQ(f.model.addressIcon(), "globe");
    EXPECT_EQ(f.model.addressHost(), "b.test");
    EXPECT_EQ(f.model.addressRest(), "/watch?v=1");

    f.publish(start_tab());
    EXPECT_EQ(f.model.addressIcon(), "search");
    EXPECT_EQ(f.model.addressHost(), "");
    EXPECT_EQ(f.model.mediaCount(), 0);  // no download button, no media pill
    EXPECT_TRUE(f.model.candidates().isEmpty());
    EXPECT_EQ(f.model.tabsLabel(), "1 open tab");
    EXPECT_FALSE(f.model.canBack() || f.model.canForward() || f.model.canHome());
}

TEST(PhoneBrowserModel, RefusalsToastOnlyWhatTheyMean) {
    const QString limit = "12 tabs at most: close one to open another.";
    struct Case {
        const char* command;
        std::string refusal;  // empty: accepted
        bool opened;
        QString toast;
    };
    const Case cases[] = {
        {"tabNew", "", true, ""},
        {"tabNew", "too_many_tabs", false, limit},
        {"tabNew", "unavailable", false, ""},  // a log line, not the tab limit
        {"tabHistory", "too_many_tabs", false, limit},
        {"tabHistory", "no_view", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.refusal);
        Fixture f(start_tab());
        if (!c.refusal.empty()) f.core->refusals[c.command] = c.refusal;
        const bool opened = std::string(c.command) == "tabNew" ? f.model.newTab()
                                                               : (f.model.openHistory("favorites"), c.opened);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(f.lastToast(), c.toast);
        EXPECT_EQ(f.core->calls.back(), c.command);
        if (std::string(c.command) == "tabHistory") {
            EXPECT_EQ(f.model.section(), "favorites");
        }
    }
}

TEST(PhoneBrowserModel, TypedAddresses) {
    Fixture f(start_tab());
    for (const char* blank : {"", "   ", "\t"}) EXPECT_FALSE(f.model.submit(blank));
    EXPECT_TRUE(f.core->calls.empty());  // nothing reaches the core
    EXPECT_TRUE(f.model.submit(" http://a.test "));
    EXPECT_EQ(f.core->calls.back(), "navigate  http://a.test ");  // as typed
    f.core->refusals["navigate file:///etc/passwd"] = "unsupported_address";
    EXPECT_FALSE(f.model.submit("file:///etc/passwd"));
    EXPECT_EQ(f.lastToast(), "Only web pages (http, https) open in the browser.");
    // Another tab keeps no address to edit; a web page edits its own.
    EXPECT_EQ(f.model.editText(), "");
    f.publish(web_page("https://a.test/x"));
    EXPECT_EQ(f.model.editText(), "https://a.test/x");
}

TEST(PhoneBrowserModel, ANewTabEditsItsOwnAddressOnceItShows) {
    // The core takes the command before its snapshot shows the new tab: the field waits for it
    // and edits the new tab's empty address, not the page that was open.
    Fixture f(web_page("https://a.test/page.html"));
    QSignalSpy edits(&f.model, &PhoneBrowserModel::editRequested);
    ASSERT_TRUE(f.model.newTab());
    QCoreApplication::processEvents();
    EXPECT_EQ(edits.size(), 0);
    api::BrowserSnapshot fresh = start_tab();
    fresh.tabs = {tab(1, "web", "https://a.test/page.html"), tab(4, "start", {}, 0, true)};
    f.publish(fresh);
    ASSERT_TRUE(wait_until([&] { return edits.size() == 1; }));
    EXPECT_EQ(f.model.editText(), "");
    // The new tab's later snapshots edit nothing more.
    fresh.loading = true;
    f.core->publish(fresh);
    QCoreApplication::processEvents();
    EXPECT_EQ(edits.size(), 1);

    // A refused new tab, or a tab chosen before the new one showed: no edit follows.
    f.core->refusals["tabNew"] = "too_many_tabs";
    EXPECT_FALSE(f.model.newTab());
    f.core->refusals.clear();
    ASSERT_TRUE(f.model.newTab());
    f.model.selectTab(1);
    f.publish(web_page("https://a.test/page.html"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edits.size(), 1);
}

TEST(PhoneBrowserModel, FavouriteToggleToastsWhatHappened) {
    Fixture f(web_page("https://a.test/"));
    QVariantList rows = f.model.menuRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_FALSE(rows[1].toMap()["favorite"].toBool());
    f.model.toggleFavorite("https://a.test/", "A page");
    EXPECT_EQ(f.lastToast(), "Added to favorites");
    EXPECT_TRUE(f.model.menuRows()[1].toMap()["favorite"].toBool());
    f.model.toggleFavorite("https://a.test/", "A page");
    EXPECT_EQ(f.lastToast(), "Removed from favorites");
    // A refused toggle: no success message of either kind.
    f.core->refusals["favoriteToggle https://a.test/"] = "invalid_favorite";
    const auto before = f.toasts.size();
    f.model.toggleFavorite("https://a.test/", "A page");
    EXPECT_EQ(f.toasts.size(), before);
    EXPECT_FALSE(f.model.menuRows()[1].toMap()["favorite"].toBool());
}

TEST(PhoneBrowserModel, BackGoesOnePageBackOrLeaves) {
    Fixture f(web_page("https://a.test/"));
    auto router = f.container->read(router::routerProvider);
    f.model.back();
    EXPECT_EQ(f.core->calls.back(), "nav back");
    EXPECT_EQ(router->path(), "/get/browser");
    for (api::BrowserSnapshot s : {[] { auto w = web_page("https://b.test/"); w.canGoBack = false; return w; }(),
                                   start_tab()}) {
        router->go("/get/browser");
        f.publish(s);
        const auto calls = f.core->calls.size();
        f.model.back();
        EXPECT_EQ(f.core->calls.size(), calls);
        EXPECT_EQ(router->path(), "/get");
    }
}

TEST(PhoneBrowserModel, QuickDownloadFailureToastsAndClearsBusy) {
    // The downloads service cannot analyse here (no core is loaded): the attempt fails like an
    // analysis error, with the protected-item message, and the button is free again.
    Fixture f(web_page("https://a.test/"));
    QSignalSpy busy(&f.model, &PhoneBrowserModel::busyChanged);
    f.model.quickDownload();
    ASSERT_TRUE(wait_until([&] { return !f.toasts.isEmpty(); }));
    EXPECT_EQ(f.lastToast(), "This item may be protected or need a login. Try another item on the page.");
    EXPECT_EQ(busy.size(), 2);  // set, then cleared
    EXPECT_FALSE(f.model.busy());

    // A page without media has nothing to download: nothing starts.
    auto bare = web_page("https://b.test/");
    bare.media.clear();
    f.publish(bare);
    f.model.quickDownload();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.toasts.size(), 1);
    EXPECT_EQ(busy.size(), 2);
}

}  // namespace
}  // namespace kestova::browser

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
