// The page views of the embedded browser, as the core sees them.
//
// The views are toolkit objects, so they live in the UI: at start-up the UI registers a host
// (kv_browser_set_host) that creates, shows, hides, navigates and closes one view per web tab
// inside the main window and runs the page-scan script. The browser model calls it on the UI
// thread only, never while it holds its own lock. Page events travel back through the page
// report calls (browserPageStarting and its siblings) and the script's completion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestova/common/error.hpp"

namespace kestova::app::browser {

enum class ViewAction : int32_t { back = 0, forward = 1, stop = 2, reload = 3 };

// Called once with the script's JSON value, or with ok false when the script failed.
using ScriptDone = std::function<void(bool ok, const std::string& json)>;

class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Whether the calling thread owns the window the views live in.
    virtual bool on_window_thread() = 0;
    // A new, hidden, blank view for the tab, keeping its profile in `data_folder`; the failure
    // text otherwise, "unavailable" when the web engine itself cannot start (the browser then
    // sends the signal event "unavailable").
    virtual Status create_view(uint32_t tab, const std::string& data_folder) = 0;
    virtual void close_view(uint32_t tab) = 0;
    // Places the view over the rectangle (pixels of the window's client area) and shows it.
    virtual void show_view(uint32_t tab, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void hide_view(uint32_t tab) = 0;
    virtual Status navigate(uint32_t tab, const std::string& url) = 0;
    virtual void act(uint32_t tab, ViewAction action) = 0;
    virtual void run_script(uint32_t tab, const std::string& script, ScriptDone done) = 0;
};

}  // namespace kestova::app::browser
