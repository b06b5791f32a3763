// The embedded browser's calls, on the process's one browser model, and the entry through which
// the UI registers the page views it serves (kv_browser_set_host).
//
// Every call but browserEvents (app.cpp) runs on the UI thread. The model outlives every caller:
// it is never destroyed, so a script completion that arrives late still finds it.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kestova/app/api/bodies.hpp"
#include "kestova/app/browser/browser.hpp"
#include "kestova/bridge/fatal.hpp"
#include "kestova/bridge/sink_slots.hpp"
#include "kestova/common/text.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova_bridge.h"

namespace kestova::app::api {
namespace {

using browser::Browser;

// The static local builds the model on the first call, whichever call that is, and later calls get
// the same object; the pointer is never deleted, so no destructor runs at exit. The callback looks
// up the browser_events slot for each event instead of keeping a sink, so the model does not
// depend on browserEvents having been called before it is created.
Browser& the_browser() {
    static auto* b = new Browser([](const BrowserEvent& event) {
        bridge::sink_slot(bridge::Stream::browser_events).emit(event);
    });
    return *b;
}

// Takes the list by value so that the strings can be moved out of it; the order is kept and an
// empty list gives an empty reply.
std::vector<BrowserFavorite> to_wire(std::vector<browser::Favorite> list) {
    std::vector<BrowserFavorite> out;
    for (auto& f : list) out.push_back({std::move(f.url), std::move(f.title)});
    return out;
}

// Both favorites calls answer through here: an error is passed on unchanged, and a list is
// converted to the reply type.
Result<std::vector<BrowserFavorite>> favorites_reply(Result<std::vector<browser::Favorite>> r) {
    if (!r) return fail(std::move(r.error()));
    return to_wire(std::move(*r));
}

// A Status carries no value on success, while the function table needs a reply type, so success
// becomes an empty Unit and the error text moves across as it is.
Result<Unit> unit_reply(Status s) {
    if (!s) return fail(std::move(s.error()));
    return Unit{};
}

// The UI's table of view functions behind the model's host interface.
class TableHost : public browser::ViewHost {
public:
    // Copies the table, so the caller's struct may go away once kv_browser_set_host returns. The
    // functions and the context it points to must stay valid for as long as the model can use this
    // host.
    explicit TableHost(const kv_browser_host& table) : t_(table) {}

    bool on_window_thread() override { return t_.on_window_thread(t_.context); }
    Status create_view(uint32_t tab, const std::string& folder) override {
        // Zero-filled, so a view function that fails without writing a reason leaves an empty
        // text, which failure_text replaces with its general message.
        char error[kErrorBytes] = {};
        // Strings cross as a pointer and a byte count into the caller's std::string. They are only
        // good during the call, so the UI side must copy what it wants to keep.
        if (t_.create_view(t_.context, tab, bytes(folder), size(folder), error, kErrorBytes)) return {};
        return fail(failure_text(error));
    }
    void close_view(uint32_t tab) override { t_.close_view(t_.context, tab); }
    void show_view(uint32_t tab, int32_t x, int32_t y, int32_t w, int32_t h) override {
        t_.show_view(t_.context, tab, x, y, w, h);
    }
    void hide_view(uint32_t tab) override { t_.hide_view(t_.context, tab); }
    Status navigate(uint32_t tab, const std::string& url) override {
        char error[kErrorBytes] = {};
        if (t_.navigate(t_.context, tab, bytes(url), size(url), error, kErrorBytes)) return {};
        return fail(failure_text(error));
    }
    void act(uint32_t tab, browser::ViewAction action) override {
        // The action crosses as its enum number, so renumbering ViewAction changes what the UI
        // side receives.
        t_.act(t_.context, tab, static_cast<int32_t>(action));
    }
    void run_script(uint32_t tab, const std::string& script, browser::ScriptDone done) override {
        // The completion moves to the heap because C can only carry a plain pointer. script_done
        // takes ownership back, so the UI must call it exactly once per script: without the call
        // the token leaks, and a second call would use freed memory.
        auto* token = new browser::ScriptDone(std::move(done));
        t_.run_script(t_.context, tab, bytes(script), size(script), &script_done, token);
    }

private:
    // The same number is the capacity told to the view functions and the bound for reading the
    // buffer back, so the two must change together.
    static constexpr int32_t kErrorBytes = 512;
    static const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
    static int32_t size(const std::string& s) { return static_cast<int32_t>(s.size()); }
    static std::string failure_text(const char* error) {
        // strnlen stops at the end of the buffer, so a message that fills all 512 bytes without a
        // terminating zero is still read within bounds.
        std::string text(error, strnlen(error, kErrorBytes));
        // A message cut at the buffer's end can stop inside a character. If "é" (C3 A9) loses its
        // second byte, the text is no longer valid UTF-8, and the general message replaces the
        // whole of it.
        return text.empty() || !text::valid_utf8(text) ? "the page view failed" : text;
    }
    // Static so that it fits a C function pointer; the token stands in for the object. The
    // unique_ptr frees the completion after it has run, and a null token is ignored.
    static void script_done(void* token, bool ok, const uint8_t* json, int32_t length) {
        std::unique_ptr<browser::ScriptDone> done(static_cast<browser::ScriptDone*>(token));
        if (!done) return;
        // The bytes are copied before the completion runs. A failed script, a null pointer and a
        // length of zero or less all give an empty string, so a negative length never reaches the
        // string constructor.
        std::string value = ok && json && length > 0 ? std::string(reinterpret_cast<const char*>(json), length) : "";
        (*done)(ok, value);
    }
    kv_browser_host t_;
};

}  // namespace

Result<bool> body(fn::browserInit, Text data_folder) {
    Browser& b = the_browser();
    // A repeated call skips the indexer and passes no connection, so it cannot fail for want of an
    // indexer; init decides the answer for a model that is already set up.
    if (b.initialized()) return b.init(nullptr, data_folder);
    auto handle = library::indexer_handle();
    if (!handle) return fail(std::move(handle.error()));
    return b.init(handle->connection, data_folder);
}

Result<Unit> body(fn::browserShow, int32_t x, int32_t y, int32_t width, int32_t height) {
    return unit_reply(the_browser().show(x, y, width, height));
}
Unit body(fn::browserHide) {
    the_browser().hide();
    return {};
}
Result<Unit> body(fn::browserTabNew, OptText url) { return unit_reply(the_browser().tab_new(url)); }
Result<Unit> body(fn::browserTabClose, uint32_t tab) { return unit_reply(the_browser().tab_close(tab)); }
Result<Unit> body(fn::browserTabSelect, uint32_t tab) { return unit_reply(the_browser().tab_select(tab)); }
Result<Unit> body(fn::browserTabHistory) { return unit_reply(the_browser().tab_history()); }
Result<Unit> body(fn::browserCycle, int32_t step) { return unit_reply(the_browser().cycle(step)); }
Result<Text> body(fn::browserNavigate, Text input) { return the_browser().navigate(input); }
// Answers success whatever the action was; nothing from the model's nav is turned into an error
// here.
Result<Unit> body(fn::browserNav, Text action) {
    the_browser().nav(action);
    return Unit{};
}
Unit body(fn::browserScan) {
    the_browser().scan();
    return {};
}
BrowserSnapshot body(fn::browserSnapshot) { return the_browser().snapshot(); }

Result<std::vector<BrowserFavorite>> body(fn::browserFavorites) { return favorites_reply(the_browser().favorites()); }
Result<std::vector<BrowserFavorite>> body(fn::browserFavoriteToggle, Text url, Text title) {
    return favorites_reply(the_browser().toggle_favorite(url, title));
}
Result<std::vector<BrowserVisit>> body(fn::browserHistory, Text query, uint32_t limit) {
    return the_browser().history(query, limit);
}
Result<uint32_t> body(fn::browserHistoryClear) { return the_browser().clear_history(); }
Result<Unit> body(fn::browserHistoryDelete, int64_t id) { return unit_reply(the_browser().delete_visit(id)); }

// TableHost::navigate has no completion to call, so the outcome of a load comes back from the UI
// through this separate call. The calls below bring in the page's other events in the same way.
Unit body(fn::browserPageLoaded, uint32_t tab, bool succeeded, bool back, bool forward) {
    the_browser().page_completed(tab, succeeded, back, forward);
    return {};
}
Unit body(fn::browserPageMessage, uint32_t tab, Text kind, Text url, Text detail) {
    the_browser().page_message(tab, kind, url, detail);
    return {};
}
Unit body(fn::browserPageSource, uint32_t tab, Text url, bool back, bool forward) {
    the_browser().page_source(tab, url, back, forward);
    return {};
}
Unit body(fn::browserPageStarting, uint32_t tab, Text url) {
    the_browser().page_started(tab, url);
    return {};
}
Unit body(fn::browserPageTitle, uint32_t tab, Text title) {
    the_browser().page_title(tab, title);
    return {};
}

Result<bool> body(fn::webviewSpikeOpen, Text url, int32_t x, int32_t y, int32_t width, int32_t height) {
    return the_browser().probe_open(url, x, y, width, height);
}
SpikeMediaList body(fn::webviewSpikeMedia) {
    SpikeMediaList out;
    for (const auto& c : the_browser().probe_media()) {
        // The kind travels as a word that clients compare, so the spelling is part of the
        // interface. Audio, Hls and Dash have their own words, and every other kind is sent as
        // "Video".
        const char* word = c.kind == links::MediaKind::Audio ? "Audio"
                           : c.kind == links::MediaKind::Hls ? "Hls"
                           : c.kind == links::MediaKind::Dash ? "Dash"
                                                             : "Video";
        out.emplace_back(word, c.url, c.size);
    }
    return out;
}
Unit body(fn::webviewSpikeClose) {
    the_browser().probe_close();
    return {};
}

}  // namespace kestova::app::api

extern "C" KV_EXPORT void kv_browser_set_host(const kv_browser_host* host) {
    using namespace kestova;
    if (!host) {
        // A null table detaches the UI: the model is left without a host, but it stays alive and
        // can be given a new one later.
        app::api::the_browser().set_host(nullptr);
        return;
    }
    // TableHost calls these pointers without testing them, so a gap must stop the process here
    // rather than at some later click. The context is not tested, since it is only handed back to
    // the UI. A function added to the table belongs in this check too.
    if (!host->on_window_thread || !host->create_view || !host->close_view || !host->show_view || !host->hide_view ||
        !host->navigate || !host->act || !host->run_script) {
        bridge::fatal("kv_browser_set_host: a view function is missing");
    }
    app::api::the_browser().set_host(std::make_shared<app::api::TableHost>(*host));
}
