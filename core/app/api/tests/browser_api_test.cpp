// The browser calls through the C entries: before the indexer starts, then with a view table
// registered the way the UI registers its own, with the events arriving on their stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova/library/indexer.hpp"
#include "in_process_calls.hpp"
#include "kestova_bridge.h"

namespace {

namespace fs = std::filesystem;
namespace api = kestova::api;
using kestova::testing::Mailbox;
using namespace kestova::testing;

// The argument types are deduced, so the calls below spell them out (uint32_t{500},
// std::string("")) instead of passing bare literals.
template <class F, class... A>
Bytes call(A... args) {
    return call_sync<F>(args...);
}

// The UI's side, as plain C functions over one record.
struct FakeViews {
    // One line per recorded table call, in the order they came; hide_view, act and run_script
    // leave none.
    std::vector<std::string> log;
    // The completion and token of the latest run_script, kept so that the test can finish the
    // script itself.
    kv_script_done_fn done = nullptr;
    void* token = nullptr;
};
// Has static storage because the table's context points at it, and the table's functions capture
// nothing: they reach the record through that pointer alone.
FakeViews g_views;

kv_browser_host table() {
    kv_browser_host h{};
    h.context = &g_views;
    h.on_window_thread = [](void*) { return true; };
    h.create_view = [](void* c, uint32_t tab, const uint8_t* folder, int32_t n, char*, int32_t) {
        // The folder comes as a pointer and a length, so the string is built from both and needs
        // no terminating null.
        static_cast<FakeViews*>(c)->log.push_back("create " + std::to_string(tab) + " " +
                                                  std::string(reinterpret_cast<const char*>(folder), n));
        return true;
    };
    h.close_view = [](void* c, uint32_t tab) { static_cast<FakeViews*>(c)->log.push_back("close " + std::to_string(tab)); };
    h.show_view = [](void* c, uint32_t tab, int32_t, int32_t, int32_t w, int32_t) {
        // Only the tab and the width are logged: a view shown at 640 by 480 gives "show <id> 640".
        static_cast<FakeViews*>(c)->log.push_back("show " + std::to_string(tab) + " " + std::to_string(w));
    };
    h.hide_view = [](void*, uint32_t) {};
    h.navigate = [](void* c, uint32_t tab, const uint8_t* url, int32_t n, char* error, int32_t capacity) {
        std::string u(reinterpret_cast<const char*>(url), n);
        static_cast<FakeViews*>(c)->log.push_back("navigate " + std::to_string(tab) + " " + u);
        // An address containing "refused" plays the failed load: the message goes into the
        // caller's buffer, cut to its capacity, and false is returned. Other addresses succeed.
        if (u.find("refused") == std::string::npos) return true;
        std::snprintf(error, capacity, "net error -3");
        return false;
    };
    h.act = [](void*, uint32_t, int32_t) {};
    // Returns without completing the script, so the scan stays open until the test calls the
    // stored completion.
    h.run_script = [](void* c, uint32_t, const uint8_t*, int32_t, kv_script_done_fn done, void* token) {
        static_cast<FakeViews*>(c)->done = done;
        static_cast<FakeViews*>(c)->token = token;
    };
    return h;
}

// One long test, because its steps build on each other: the first errors can be seen only before
// start_indexer, and the later steps use the tabs and the table set up on the way.
TEST(BrowserApi, CallsBeforeTheIndexerAndWithTheViewsOfTheUi) {
    kv_set_post(&post_to_mailbox);
    EXPECT_EQ(error_of(call<api::fn::browserInit>(std::string("/nowhere"))), "indexer not started");
    EXPECT_EQ(error_of(call<api::fn::browserFavorites>()), "browser not initialized");
    EXPECT_EQ(error_of(call<api::fn::browserHistory>(std::string(""), uint32_t{500})), "browser not initialized");
    // The snapshot is no error even before browserInit.
    EXPECT_EQ(value_of<api::BrowserSnapshot>(call<api::fn::browserSnapshot>()).kind, "start");

    // mkdtemp replaces the X's in place, so it needs a writable string, and dir is taken from it
    // only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "kv-browser-api-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    ASSERT_TRUE(kestova::library::start_indexer((dir / "kestova.db").string(), dir / "data", std::nullopt));

    // The stream registration answers at once; events follow on the sink's port.
    const Bytes sink = api::encode(api::StreamSink{21});
    uint8_t* args = kv_args_new(static_cast<int32_t>(sink.size()));
    std::memcpy(args, sink.data(), sink.size());
    // Port 20 gets the answer of this call and port 21, encoded in the sink, gets the events, so
    // the two are read apart.
    kv_call_async(api::fn::browserEvents::id, 20, args, static_cast<int32_t>(sink.size()), static_cast<int32_t>(sink.size()));
    ASSERT_EQ(Mailbox::instance().wait(20), Bytes{0});

    // Without views the window cannot be found; the UI registers them at start-up.
    EXPECT_FALSE(value_of<bool>(call<api::fn::browserInit>((dir / "data").string())));
    EXPECT_EQ(error_of(call<api::fn::browserTabNew>(api::OptText("a.example"))), "window not found");
    const kv_browser_host views = table();
    kv_browser_set_host(&views);
    // The same call now answers true, since the table is there. The folder given here has no
    // effect: the view created below still gets the one under dir / "data".
    EXPECT_TRUE(value_of<bool>(call<api::fn::browserInit>(std::string("/ignored"))));

    // The tab that failed to load keeps its address and gets its view when the browser shows.
    g_views.log.clear();
    ASSERT_EQ(call<api::fn::browserShow>(int32_t{0}, int32_t{0}, int32_t{640}, int32_t{480}), Bytes{0});
    // The newest tab is the last one, here the a.example tab; its id is read, not assumed.
    const std::string id = std::to_string(value_of<api::BrowserSnapshot>(call<api::fn::browserSnapshot>()).tabs.back().id);
    // Must come before the resize, which would pad a shorter log with empty strings.
    ASSERT_GE(g_views.log.size(), 3u);
    g_views.log.resize(3);  // showing again after the view's own placement changes nothing
    EXPECT_EQ(g_views.log, (std::vector<std::string>{"create " + id + " " + (dir / "data" / "browser").string(),
                                                     "navigate " + id + " https://a.example/", "show " + id + " 640"}));

    // An address typed without a scheme gets https, and the call returns the completed address.
    EXPECT_EQ(value_of<std::string>(call<api::fn::browserNavigate>(std::string("b.example/x"))), "https://b.example/x");
    EXPECT_EQ(error_of(call<api::fn::browserNavigate>(std::string("refused.example"))), "net error -3");
    // This error cannot come from the table, whose navigate would accept the address, as it does
    // not contain "refused".
    EXPECT_EQ(error_of(call<api::fn::browserNavigate>(std::string("file:///etc/passwd"))), "unsupported_address");

    // The scan's value comes back through the table's completion and reaches the stream.
    ASSERT_EQ(call<api::fn::browserScan>(), Bytes{0});
    // Fatal on failure, because the next step calls through this pointer.
    ASSERT_TRUE(g_views.done);
    const std::string found = R"([["video","https://cdn.example/clip.mp4"]])";
    g_views.done(g_views.token, true, reinterpret_cast<const uint8_t*>(found.data()), static_cast<int32_t>(found.size()));
    auto events = Mailbox::instance().messages(21);
    ASSERT_FALSE(events.empty());
    // Earlier events may be on the port too; the last one shows the state after the scan.
    auto last = value_of<api::BrowserEvent>(events.back());
    ASSERT_TRUE(last.snapshot);
    ASSERT_EQ(last.snapshot->media.size(), 1u);
    EXPECT_EQ(last.snapshot->media[0].name, "clip.mp4");
    EXPECT_EQ(last.snapshot->tabs.size(), 2u);

    // The address is stored in its normal form, with a lower-case host and a final slash, and the
    // empty title is replaced by the host.
    auto favs = value_of<std::vector<api::BrowserFavorite>>(
        call<api::fn::browserFavoriteToggle>(std::string("https://A.example"), std::string("")));
    ASSERT_EQ(favs.size(), 1u);
    EXPECT_EQ(favs[0].url, "https://a.example/");
    EXPECT_EQ(favs[0].title, "a.example");
    // Deleting an id that the history does not hold is a success.
    EXPECT_EQ(call<api::fn::browserHistoryDelete>(int64_t{424242}), Bytes{0});

    // The probe view: opened through the same table, its media from its own page reports.
    ASSERT_TRUE(value_of<bool>(call<api::fn::webviewSpikeOpen>(std::string("https://p.example/"), int32_t{0}, int32_t{0},
                                                               int32_t{10}, int32_t{10})));
    // The report for tab 0 lands in the probe's list, where the .mpd address is classed as "Dash".
    ASSERT_EQ(call<api::fn::browserPageMessage>(uint32_t{0}, std::string("request"),
                                                std::string("https://p.example/v.mpd"), std::string("")),
              Bytes{0});
    auto probe = value_of<api::SpikeMediaList>(call<api::fn::webviewSpikeMedia>());
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0], (api::SpikeMediaEntry{"Dash", "https://p.example/v.mpd", std::nullopt}));
    EXPECT_EQ(call<api::fn::webviewSpikeClose>(), Bytes{0});

    // Withdraws the table while the local views still exists; opening a tab then fails as it did
    // before the registration.
    kv_browser_set_host(nullptr);
    EXPECT_EQ(error_of(call<api::fn::browserTabNew>(api::OptText("c.example"))), "window not found");
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the test.
    fs::remove_all(dir, ec);
}

}  // namespace
