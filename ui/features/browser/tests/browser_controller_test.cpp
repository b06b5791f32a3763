// The browser controller's start and event folding, and the favourites' toggle, over a scripted
// core seam (the real core needs the app's window: the app-level tests drive that).
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <stdexcept>

#include "kestova/browser/browser_controller.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/router/router.hpp"

using namespace kestova;
using namespace kestova::browser;

namespace {

// Stands in for the core: a test sets ready, the refuse flags, favs and first, then reads back
// what the controller did from opened and favoriteReads. Methods that no test here depends on do
// nothing or return an empty result.
struct ScriptedApi final : BrowserApi {
    bool ready = true;
    bool refuseTabs = false;
    bool refuseToggle = false;
    int favoriteReads = 0;
    std::vector<std::string> opened;
    std::vector<BrowserFavorite> favs;
    // Null until events() is called, so a test can push only after the controller has subscribed.
    std::shared_ptr<state::Pipe<api::BrowserEvent>> pipe;
    api::BrowserSnapshot first;

    bool initialised = false;
    QCoro::Task<bool> init() override {
        // Stays false when ready is false, so tabNew keeps throwing after a failed start.
        initialised = ready;
        co_return ready;
    }
    std::string navigate(const std::string& input) override { return input; }
    void tabNew(const std::optional<std::string>& url) override {
        // Checked before refuseTabs, and both throws come before the push, so opened lists only
        // the tabs that were really accepted. A caller that does not wait for init fails here.
        if (!initialised) throw ui::CoreError("browser not initialized");
        if (refuseTabs) throw ui::CoreError("too_many_tabs");
        // A tab asked for without an address is recorded as an empty string.
        opened.push_back(url.value_or(""));
    }
    void nav(const std::string&) override {}
    void cycle(int32_t) override {}
    void tabClose(uint32_t) override {}
    void tabSelect(uint32_t) override {}
    void tabHistory() override {}
    api::BrowserSnapshot snapshot() override { return first; }
    state::Stream<api::BrowserEvent> events() override {
        auto [stream, p] = state::Stream<api::BrowserEvent>::pipe();
        // Keeps the writing end for the test. A second call would replace it, and later pushes
        // would go to the newest stream alone.
        pipe = p;
        return stream;
    }
    std::vector<BrowserFavorite> favorites() override {
        ++favoriteReads;
        return favs;
    }
    std::vector<BrowserFavorite> favoriteToggle(const std::string& url, const std::string& title) override {
        // Thrown before favs is touched, so a refused toggle leaves the list as it was.
        if (refuseToggle) throw ui::CoreError("invalid_favorite");
        // The address alone decides whether an entry exists; the title is used only when adding.
        auto it = std::find_if(favs.begin(), favs.end(), [&](const BrowserFavorite& f) { return f.url == url; });
        if (it != favs.end()) {
            favs.erase(it);
        } else {
            favs.push_back({url, title});
        }
        return favs;
    }
    std::vector<api::BrowserVisit> history(const std::string&, uint32_t) override { return {}; }
    void historyDelete(int64_t) override {}
    uint32_t historyClear() override { return 0; }
    void show(int32_t, int32_t, int32_t, int32_t) override {}
    void hide() override {}
    void scan() override {}
};

struct Fixture {
    // Declared before container because the container's initializer reads it; members are
    // initialized in declaration order.
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    state::Container container{{state::overrideWithValue(browserApiProvider, std::shared_ptr<BrowserApi>(api))}};

    const BrowserState& state() { return container.read(browserProvider); }
    // True once availability is known, whether the browser runs or not. The first read builds the
    // provider and so begins the start; qWaitFor then runs the event loop so that it can finish.
    bool started() {
        container.read(browserProvider);
        return QTest::qWaitFor([&] { return state().available.has_value(); }, 5000);
    }
};

api::BrowserSnapshot snapshot(std::string url) {
    api::BrowserSnapshot s;
    s.kind = "web";
    s.url = std::move(url);
    // Reads s.url, not url, which has already been moved from.
    s.tabs = {api::BrowserTab{1, "web", "", s.url, 0, false, true}};
    return s;
}

}  // namespace

TEST(BrowserController, WithoutALoadedCoreTheBrowserIsUnavailable) {
    // CorvaLib is one instance for the whole process, so this states the precondition: with a
    // loaded core the result below would mean something else.
    ASSERT_FALSE(ui::CorvaLib::instance().initialized());
    state::Container container;
    container.read(browserProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(browserProvider).available.has_value(); }, 5000));
    // An optional without a value does not equal false, so this also proves that the start was
    // decided.
    EXPECT_EQ(container.read(browserProvider).available, false);
    EXPECT_FALSE(container.read(browserProvider).snapshot);
    EXPECT_TRUE(container.read(browserFavoritesProvider).empty());
}

TEST(BrowserController, FoldsEventsIntoStateAndSignals) {
    Fixture f;
    f.api->first = snapshot("https://a.example/");
    ASSERT_TRUE(f.started());
    EXPECT_EQ(f.state().available, true);
    EXPECT_EQ(f.state().snapshot->url, "https://a.example/");

    int heard = 0;  // new signals seen
    std::shared_ptr<const BrowserSignal> last;
    auto watch = f.container.watch(browserProvider, [&](const BrowserState& s) {
        // Compares pointers, not contents: a repeated key makes a new signal object and counts
        // again, while a state change that keeps the same signal does not.
        if (s.signal != last) ++heard;
        last = s.signal;
    });
    api::BrowserEvent key;
    key.signal = "Ctrl+T";
    f.api->pipe->push(key);
    f.api->pipe->push(key);
    EXPECT_EQ(heard, 2);  // the same key twice is two heard
    EXPECT_EQ(*f.state().signal->shortcut, QStringLiteral("Ctrl+T"));

    api::BrowserEvent both;
    // One event with two effects: the snapshot is replaced, and the download becomes a new signal
    // that carries a url and no shortcut, taking the place of the Ctrl+T signal.
    both.snapshot = snapshot("https://b.example/");
    both.download = "https://b.example/file.mp4";
    f.api->pipe->push(both);
    EXPECT_EQ(f.state().snapshot->url, "https://b.example/");
    EXPECT_FALSE(f.state().signal->shortcut);
    EXPECT_EQ(*f.state().signal->url, QStringLiteral("https://b.example/file.mp4"));
    EXPECT_EQ(heard, 3);

    // A page's new window opens a tab; at the tab limit nothing opens and nothing is reported.
    api::BrowserEvent popup;
    popup.newTab = "https://c.example/";
    f.api->pipe->push(popup);
    f.api->refuseTabs = true;
    f.api->pipe->push(popup);
    // Two popups were pushed but the second was refused, so one address is recorded, and heard
    // stays at 3 because neither made a signal.
    EXPECT_EQ(f.api->opened, std::vector<std::string>{"https://c.example/"});
    EXPECT_EQ(heard, 3);
    // Asked for directly, the same refusal does come back to the caller, as the failure text;
    // refuseTabs is still set here.
    const auto refused = f.container.notifier(browserProvider).tabNew();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QStringLiteral("too_many_tabs")));

    // "unavailable" with a snapshot: only the availability counts.
    api::BrowserEvent gone;
    gone.signal = "unavailable";
    gone.snapshot = snapshot("https://d.example/");
    f.api->pipe->push(gone);
    EXPECT_EQ(f.state().available, false);
    EXPECT_EQ(f.state().snapshot->url, "https://b.example/");
    EXPECT_EQ(heard, 3);
}

TEST(BrowserController, FavouritesFollowAvailabilityAndToggleHonestly) {
    Fixture f;
    // Filled before the start, so the empty list read next comes from the missing start and not
    // from an empty core.
    f.api->favs = {{"https://a.example/", "A"}};
    EXPECT_TRUE(f.container.read(browserFavoritesProvider).empty());  // not started yet
    ASSERT_TRUE(f.started());
    ASSERT_EQ(f.container.read(browserFavoritesProvider).size(), 1u);
    // Taken after the first real read, so the comparison below counts only reads caused by the
    // pushed event.
    const int reads = f.api->favoriteReads;

    auto& favorites = f.container.notifier(browserFavoritesProvider);
    api::BrowserEvent next;
    next.snapshot = snapshot("https://b.example/");
    f.api->pipe->push(next);
    EXPECT_EQ(f.api->favoriteReads, reads);  // a new snapshot does not read them again

    // The list goes from {a} to {a, b} here, then to {b} when a is toggled off; the refused c
    // leaves {b}, hence the size of 1 at the end.
    EXPECT_EQ(favorites.toggle(QStringLiteral("https://b.example/"), QStringLiteral("B")), FavoriteToggle::added);
    EXPECT_TRUE(favorites.has(QStringLiteral("https://b.example/")));
    EXPECT_EQ(favorites.toggle(QStringLiteral("https://a.example/"), QStringLiteral("A")), FavoriteToggle::removed);
    f.api->refuseToggle = true;
    // The core's exception does not reach the caller; it turns into unchanged.
    EXPECT_EQ(favorites.toggle(QStringLiteral("https://c.example/"), QStringLiteral("C")), FavoriteToggle::unchanged);
    EXPECT_EQ(f.container.read(browserFavoritesProvider).size(), 1u);
    EXPECT_FALSE(favorites.has(QStringLiteral("https://c.example/")));
}

// The lyrics view's web search on the browser's first use in a run: it goes to the browser, waits
// until the browser runs and then opens its tab; a browser that cannot start opens nothing.
TEST(BrowserWebSearch, WaitsForTheBrowserToRunThenOpensTheTab) {
    for (bool ready : {true, false}) {
        Fixture f;
        // Set before anything reads the browser provider, since init takes its answer from this
        // flag.
        f.api->ready = ready;
        auto search = makeBrowserWebSearch(f.container);
        search->open(QStringLiteral("https://search.example/?q=song"));
        EXPECT_EQ(f.container.read(router::routerProvider)->location(), QStringLiteral("/get/browser"));
        EXPECT_TRUE(f.api->opened.empty());  // the browser is still starting
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().available.has_value(); }, 5000));
        // Lets work queued by the change of availability run before the checks. Without it an
        // empty list in the failing case could merely mean that the tab had not been opened yet.
        QCoreApplication::processEvents();
        if (ready) {
            EXPECT_EQ(f.api->opened, std::vector<std::string>{"https://search.example/?q=song"});
            // No event loop runs between this call and the check, so the second tab must be opened
            // inside open() itself.
            search->open(QStringLiteral("https://search.example/?q=again"));  // running: at once
            EXPECT_EQ(f.api->opened.size(), 2u);
        } else {
            EXPECT_TRUE(f.api->opened.empty());
        }
    }
}

int main(int argc, char** argv) {
    // Must exist before the tests run: qWaitFor and processEvents need the application object to
    // deliver events.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
