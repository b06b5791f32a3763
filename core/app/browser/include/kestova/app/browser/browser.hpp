// The embedded browser's model: the open tabs, the active tab, the browser area, the favourites
// and the visits, and the rules that change them. The page views themselves are the UI's
// (view_host.hpp); this side decides when a tab has one, which one is shown and what it loads.
//
// Order of calls: `init` (browserInit) restores the saved tabs once and takes the indexer's
// database connection; every other call except `snapshot` needs it. From then on 1 to 12 tabs
// are open and one of them is active after every call and every page report.
//
// Threads: the calls and page reports come on the UI thread, which also owns the views. The model
// sits behind one mutex that is held only for short steps and never while the host, the event
// sink or the database connection is called. The database connection is the indexer's, shared
// with its threads under its own lock, taken for one settings or history step at a time.
//
// Addresses: only http and https pages (and about:blank) reach a view. An address typed with a
// user name or password loads with them, but tabs, the saved tab list, history and favourites
// keep it without them.
//
// Failures answer their texts: "browser not initialized", "window not found" (no host
// registered), "too_many_tabs", "invalid_favorite", "not_a_web_address", "unsupported_address",
// the host's and the database's own texts. Stored values that cannot be read count as absent;
// database errors of the tab list and the history writes are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/app/browser/view_host.hpp"
#include "kestova/common/error.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/links/media_requests.hpp"

namespace kestova::app::browser {

enum class TabKind : uint8_t { start = 0, web = 1, history = 2 };
std::string_view tab_kind_text(TabKind kind) noexcept;

inline constexpr std::size_t kMaxTabs = 12;
inline constexpr std::size_t kKeptViews = 3;  // besides the active tab's
inline constexpr std::size_t kMaxFavorites = 48;
inline constexpr std::size_t kMaxTitleChars = 300;
inline constexpr std::size_t kMaxFavoriteTitleChars = 120;
inline constexpr std::size_t kMaxFavoriteUrlBytes = 2048;
inline constexpr std::size_t kMaxHistoryUrlBytes = 2048;
inline constexpr int64_t kMaxHistoryRows = 10000;
inline constexpr int64_t kSameVisitMillis = 1'799'999;
inline constexpr std::size_t kMaxInputBytes = 4096;
inline constexpr std::size_t kMaxPageUrlBytes = 4096;
inline constexpr std::size_t kMaxScanPairs = 50;
inline constexpr uint32_t kProbeView = 0;  // never a tab's id
inline constexpr std::string_view kTabsKey = "browser.tabs";
inline constexpr std::string_view kFavoritesKey = "browser.favorites";
inline constexpr std::string_view kSearchPage = "https://www.google.com/search";

struct TabRecord {
    std::string url;    // without user name and password
    std::string title;  // at most kMaxTitleChars characters
    links::MediaCandidates media;
    uint64_t activated = 0;
    uint32_t id = 0;
    bool view_ready = false;
    bool loading = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    TabKind kind = TabKind::start;
    // The address as typed, credentials included, for the view that is about to be created;
    // never stored.
    std::optional<std::string> pending_load;
};

struct Favorite {
    std::string url, title;
    bool operator==(const Favorite&) const = default;
};

// ---- address rules (pure) ----------------------------------------------------------------------

// Starts with "http://" or "https://" (exact bytes).
bool is_http_url(std::string_view text) noexcept;
// `text` with the user name and password of its address removed; unchanged when it has none or
// does not parse.
std::string without_credentials(std::string_view text);

struct AddressTarget {
    std::string load;    // what the view loads
    std::string stored;  // what the tab, history and favourites keep
};
// The address-bar text as the page to load: an http(s) address, a host name made into one, or a
// search. Errors: "not_a_web_address", "unsupported_address".
Result<AddressTarget> resolve_address_input(std::string_view input);

// The saved tab list and the favourites in their stored JSON forms.
struct SavedTab {
    TabKind kind = TabKind::start;
    std::string url, title;
};
struct SavedTabs {
    std::vector<SavedTab> tabs;
    uint64_t active = 0;
};
std::string write_saved_tabs(const SavedTabs& saved);
std::optional<SavedTabs> read_saved_tabs(std::string_view text);
std::string write_favorites(const std::vector<Favorite>& list);
std::vector<Favorite> read_favorites(std::string_view text);  // empty when unreadable

// The page scan script: the video and audio sources of the page as [[kind, address], ...].
extern const std::string_view kScanScript;

// ---- the model -----------------------------------------------------------------------------------

class Browser {
public:
    using EventSink = std::function<void(const api::BrowserEvent&)>;
    using Clock = std::function<int64_t()>;  // ms since 1970

    explicit Browser(EventSink sink, Clock clock = {});
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // The UI's views; null unregisters them.
    void set_host(std::shared_ptr<ViewHost> host);

    // browserInit: the first call restores the tabs from `connection` and keeps it; later calls
    // change nothing. Answers whether a host is registered and this is its window's thread.
    bool init(std::shared_ptr<library::LockedConnection> connection, const std::string& data_folder);
    bool initialized() const;

    Status show(int32_t x, int32_t y, int32_t width, int32_t height);
    void hide();
    Status tab_new(const std::optional<std::string>& input);
    Status tab_close(uint32_t id);
    Status tab_select(uint32_t id);
    Status tab_history();
    Status cycle(int32_t step);
    Result<std::string> navigate(std::string_view input);
    void nav(std::string_view action);
    void scan();
    api::BrowserSnapshot snapshot() const;

    Result<std::vector<Favorite>> favorites();
    Result<std::vector<Favorite>> toggle_favorite(std::string_view url, std::string_view title);
    Result<std::vector<api::BrowserVisit>> history(std::string_view query, uint32_t limit);
    Result<uint32_t> clear_history();
    Status delete_visit(int64_t id);

    // Page reports of a tab's view; a tab without a view, or an address over 4,096 bytes, is
    // ignored.
    void page_started(uint32_t tab, const std::string& url);
    void page_source(uint32_t tab, const std::string& url, bool can_go_back, bool can_go_forward);
    void page_completed(uint32_t tab, bool succeeded, bool can_go_back, bool can_go_forward);
    void page_title(uint32_t tab, const std::string& title);
    // kind "download", "element" (detail: the element kind), "request", "newTab" (a page asked for
    // a new window at the address: an http(s) one becomes a newTab event) or "key" (detail: one
    // of the seven browser key names, pressed while the page had the keyboard: a signal event).
    void page_message(uint32_t tab, const std::string& kind, const std::string& url, const std::string& detail);
    // The value of the page scan script, as JSON.
    void scan_result(uint32_t tab, bool ok, const std::string& json);

    // The stand-alone probe view, beside the tabs: shown over the rectangle with a profile folder
    // of its own (private, made afresh, removed on close) and fed by the page reports of view
    // kProbeView. Opening again replaces it. Errors: "window not found", "unsupported_address"
    // (only an http(s) address opens), the host's texts.
    Result<bool> probe_open(const std::string& url, int32_t x, int32_t y, int32_t width, int32_t height);
    std::vector<links::MediaCandidate> probe_media() const;
    void probe_close();

    // A copy of one tab, for tests and the views; absent when no tab has the id.
    std::optional<TabRecord> tab(uint32_t id) const;
    std::vector<TabRecord> tabs() const;
    uint32_t active_id() const;

private:
    struct Model;
    Result<std::shared_ptr<library::LockedConnection>> database() const;
    std::shared_ptr<ViewHost> host() const;
    Result<bool> ensure_tab_view(uint32_t id);
    void close_tab_view(uint32_t id);
    void apply_budget();
    void apply_views();
    void emit(api::BrowserEvent event);
    void emit_snapshot();
    void save_tabs();
    void add_history_visit(const std::string& url, const std::string& title);
    void update_history_title(const std::string& url, const std::string& title);
    void scan_page_media(uint32_t id);
    void finish_tab_change();  // apply_views, snapshot, save_tabs
    template <class F>
    bool with_viewed_tab(uint32_t id, F&& f);

    EventSink sink_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::unique_ptr<Model> model_;
    mutable std::mutex slot_mutex_;
    std::shared_ptr<library::LockedConnection> connection_;
    std::string data_folder_;
    std::shared_ptr<ViewHost> host_;
};

}  // namespace kestova::app::browser
