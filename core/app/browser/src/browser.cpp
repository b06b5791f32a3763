// The browser model and its calls.
#include "kestova/app/browser/browser.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kestova/common/text.hpp"
#include "kestova/json/json.hpp"
#include "kestova/storage/browser_history_store.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/url/url.hpp"

namespace kestova::app::browser {

namespace {

constexpr std::string_view kNotInitialized = "browser not initialized";
// What a host answers when its web engine cannot start.
constexpr std::string_view kUnavailable = "unavailable";

std::string_view media_kind_text(links::MediaKind kind) {
    switch (kind) {
        case links::MediaKind::Audio: return "audio";
        case links::MediaKind::Hls: return "hls";
        case links::MediaKind::Dash: return "dash";
        default: return "video";
    }
}

// Cuts by scalars and not by bytes, so a multi-byte character is not split at the limit.
std::string cut(std::string_view s, std::size_t chars) { return std::string(text::first_scalars(s, chars)); }

// The keys the browser takes from a page that has the keyboard.
bool is_browser_key(std::string_view name) {
    for (std::string_view key : {"F5", "Ctrl+L", "Ctrl+T", "Ctrl+W", "Ctrl+H", "Ctrl+Tab", "Ctrl+Shift+Tab"})
        if (name == key) return true;
    return false;
}

// Clears what depends on a live view but leaves kind, address and title, so a web tab can load its
// page again in a later view. It neither locks nor closes the view: callers hold mutex_ and tell
// the host after letting go of it.
void reset_view_state(TabRecord& t) {
    t.view_ready = t.loading = t.can_go_back = t.can_go_forward = false;
    t.pending_load.reset();
    links::clear_media_candidates(t.media);
}

}  // namespace

// Yields an array of [kind, address] pairs, the shape scan_result insists on. currentSrc comes
// first because it is the source the element actually chose; a source element has none and falls
// back to src. closest('audio') labels a source inside an audio element as audio too.
const std::string_view kScanScript =
    "(()=>{const r=[];for(const e of document.querySelectorAll('video, audio, video source, audio source'))"
    "{const s=e.currentSrc||e.src;if(typeof s==='string'&&s.length>0){r.push([e.closest('audio')?'audio':"
    "'video',s.slice(0,4096)]);if(r.length>=50)break;}}return r;})()";

// The state guarded by mutex_. These methods take no lock themselves, so the caller must hold it.
// The host, connection and data folder are guarded by slot_mutex_ instead, and the two locks are
// not held together. Calls to the host, the sink and the database happen after mutex_ is released.
struct Browser::Model {
    std::vector<TabRecord> tabs;
    // The text of the last save, which lets save_tabs skip a write that would change nothing.
    std::optional<std::string> last_saved_tabs;
    // Grows with each activation, so a higher number in a tab means more recent use. A tab that
    // was never active keeps its initial value.
    uint64_t activation_counter = 0;
    bool visible = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Zero means no tab, since the first id handed out is 1. After a close it can briefly name an
    // erased tab; tab_close picks the next one under the same lock.
    uint32_t active_id = 0;
    uint32_t next_id = 0;
    // Set while a probe is open. page_message drops probe reports when it is empty, and
    // probe_close uses it to learn whether there is anything to close.
    std::optional<std::filesystem::path> probe_folder;
    links::MediaCandidates probe_media;

    // The pointer goes into the vector, so it is good only while the lock is held and until a tab
    // is added or erased.
    TabRecord* find(uint32_t id) {
        for (auto& t : tabs) {
            if (t.id == id) return &t;
        }
        return nullptr;
    }
    TabRecord* active() { return find(active_id); }
    // Adds the tab at the end without making it active. Ids count upwards and closed tabs do not
    // give theirs back, so a late report for a closed tab finds no record instead of reaching a
    // newer tab.
    uint32_t push_tab(TabKind kind) {
        TabRecord t;
        t.id = ++next_id;
        t.kind = kind;
        tabs.push_back(std::move(t));
        return next_id;
    }
    void activate(TabRecord& t) {
        t.activated = ++activation_counter;
        active_id = t.id;
    }
    void push_active(TabKind kind) { activate(*find(push_tab(kind))); }
};

// An empty clock is replaced by the storage clock, so clock_ can be called without a check; the
// sink may be empty and is tested in emit.
Browser::Browser(EventSink sink, Clock clock)
    : sink_(std::move(sink)), clock_(clock ? std::move(clock) : Clock(&storage::now_millis)),
      model_(std::make_unique<Model>()) {}

// Defined here because destroying the unique_ptr needs the complete Model type.
Browser::~Browser() = default;

void Browser::set_host(std::shared_ptr<ViewHost> host) {
    std::lock_guard hold(slot_mutex_);
    host_ = std::move(host);
}

// Hands out a shared owner, so a host replaced by set_host during a call stays alive until that
// call is over.
std::shared_ptr<ViewHost> Browser::host() const {
    std::lock_guard hold(slot_mutex_);
    return host_;
}

Result<std::shared_ptr<library::LockedConnection>> Browser::database() const {
    std::lock_guard hold(slot_mutex_);
    if (!connection_) return fail(std::string(kNotInitialized));
    return connection_;
}

bool Browser::initialized() const {
    std::lock_guard hold(slot_mutex_);
    return connection_ != nullptr;
}

// ---- start-up and the stored tab list ------------------------------------------------------------

bool Browser::init(std::shared_ptr<library::LockedConnection> connection, const std::string& data_folder) {
    // Only the first call with a connection loads the tab list. Later calls leave the tabs alone
    // and just answer the question at the end.
    if (!initialized() && connection) {
        std::optional<SavedTabs> saved;
        connection->with([&](storage::Connection& c) {
            if (auto raw = storage::read_setting_raw(c, std::string(kTabsKey)); raw && *raw) saved = read_saved_tabs(**raw);
        });
        {
            std::lock_guard hold(mutex_);
            Model& m = *model_;
            m.tabs.clear();
            if (saved) {
                for (std::size_t i = 0; i < saved->tabs.size() && i < kMaxTabs; ++i) {
                    const SavedTab& s = saved->tabs[i];
                    bool web = s.kind == TabKind::web && is_http_url(s.url);
                    // A stored web tab whose address is not http or https comes back as a start
                    // tab with no address or title. Start and history tabs keep their kind.
                    const TabKind kind = s.kind == TabKind::web ? (web ? TabKind::web : TabKind::start) : s.kind;
                    TabRecord& t = *m.find(m.push_tab(kind));
                    if (web) {
                        t.url = without_credentials(s.url);
                        t.title = cut(s.title, kMaxTitleChars);
                    }
                }
                // The stored active value is an index, and it still fits because tabs are restored
                // in their saved order. If it points past the restored tabs, for example 5 with
                // three tabs, the first tab is chosen below.
                if (saved->active < m.tabs.size()) m.activate(m.tabs[saved->active]);
            }
            // From here on there is at least one tab and one of them is active; tab_close keeps
            // this true.
            if (m.tabs.empty()) m.push_active(TabKind::start);
            else if (!m.active()) m.activate(m.tabs.front());
        }
        // The connection is stored last, so initialized() turns true only once the tabs are in
        // place.
        std::lock_guard hold(slot_mutex_);
        connection_ = std::move(connection);
        data_folder_ = (std::filesystem::path(data_folder) / "browser").string();
    }
    // False when no host is registered yet, or when the call comes from a thread that does not own
    // the window.
    auto h = host();
    return h && h->on_window_thread();
}

void Browser::save_tabs() {
    std::string text;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        SavedTabs saved;
        for (std::size_t i = 0; i < m.tabs.size(); ++i) {
            const TabRecord& t = m.tabs[i];
            // Tabs of other kinds are saved without an address. Web addresses had their
            // credentials removed before they reached the record, so none are written here.
            saved.tabs.push_back({t.kind, t.kind == TabKind::web ? t.url : std::string(), cut(t.title, kMaxTitleChars)});
            if (t.id == m.active_id) saved.active = i;
        }
        text = write_saved_tabs(saved);
        // Page reports call this often, mostly with nothing new. Comparing and remembering the
        // text under one lock keeps two callers from both taking it as new.
        if (m.last_saved_tabs == text) return;
        m.last_saved_tabs = text;
    }
    auto db = database();
    if (!db) return;
    (*db)->with([&](storage::Connection& c) { (void)storage::upsert_setting(c, std::string(kTabsKey), text); });
}

// ---- events ----------------------------------------------------------------------------------------

void Browser::emit(api::BrowserEvent event) {
    // Runs the sink directly on the calling thread. Callers must not hold mutex_, so that a sink
    // may ask for snapshot() or tabs() while it handles the event.
    if (sink_) sink_(event);
}

void Browser::emit_snapshot() {
    api::BrowserEvent e;
    e.snapshot = snapshot();
    emit(std::move(e));
}

// Copies everything under the lock, so the event built from it holds no references into the model.
// The media list describes the active tab alone; the other tabs give just a count.
api::BrowserSnapshot Browser::snapshot() const {
    std::lock_guard hold(mutex_);
    Model& m = *model_;
    api::BrowserSnapshot s;
    // Stands when no tab is active, as before init.
    s.kind = "start";
    if (const TabRecord* a = m.active()) {
        s.kind = tab_kind_text(a->kind);
        s.url = a->url;
        s.title = a->title;
        s.loading = a->loading;
        s.canGoBack = a->can_go_back;
        s.canGoForward = a->can_go_forward;
        for (const auto& c : a->media.items) {
            s.media.push_back({std::string(media_kind_text(c.kind)), c.url, c.host, c.name, c.size});
        }
        s.streamSeen = a->media.saw_blob;
    }
    for (const TabRecord& t : m.tabs) {
        s.tabs.push_back({t.id, std::string(tab_kind_text(t.kind)), t.title, t.url,
                          static_cast<uint32_t>(t.media.items.size()), t.loading, t.id == m.active_id});
    }
    return s;
}

// ---- views -----------------------------------------------------------------------------------------

Result<bool> Browser::ensure_tab_view(uint32_t id) {
    {
        // The result tells the caller who loads the page: false means the view already existed and
        // nothing was loaded, true means it was made here and the tab's address was sent to it. No
        // lock is held during create_view, so the tab is looked up again afterwards.
        std::lock_guard hold(mutex_);
        const TabRecord* t = model_->find(id);
        if (t && t->view_ready) return false;
    }
    auto h = host();
    if (!h) return fail("window not found");
    std::string folder;
    {
        std::lock_guard hold(slot_mutex_);
        folder = data_folder_;
    }
    if (folder.empty()) return fail(std::string(kNotInitialized));
    if (auto made = h->create_view(id, folder); !made) {
        // The host's web engine cannot start: the UI shows the browser as unavailable.
        if (made.error().text() == kUnavailable) {
            api::BrowserEvent e;
            e.signal = std::string(kUnavailable);
            emit(std::move(e));
        }
        return fail(std::move(made.error()));
    }
    std::optional<std::string> load;
    {
        std::lock_guard hold(mutex_);
        TabRecord* t = model_->find(id);
        if (t) {
            t->view_ready = true;
            load = t->pending_load ? std::move(t->pending_load) : std::optional<std::string>(t->url);
            t->pending_load.reset();
        }
    }
    if (!load) {  // the tab went while its view was made
        h->close_view(id);
        return true;
    }
    // A tab without an address has an empty string here, fails the test and keeps its blank view.
    if (is_http_url(*load)) (void)h->navigate(id, *load);
    // The budget goes first, so that apply_views no longer sees the views it closed.
    apply_budget();
    apply_views();
    emit_snapshot();
    return true;
}

// Limits how many live views remain: the active tab's view is exempt, and of the others the
// kKeptViews most recently used stay. A tab that loses its view keeps its address and loads again
// when it is next selected.
void Browser::apply_budget() {
    std::vector<uint32_t> closing;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        std::vector<TabRecord*> viewed;
        for (auto& t : m.tabs) {
            if (t.view_ready && t.id != m.active_id) viewed.push_back(&t);
        }
        if (viewed.size() <= kKeptViews) return;
        std::stable_sort(viewed.begin(), viewed.end(),
                         [](const TabRecord* a, const TabRecord* b) { return a->activated < b->activated; });
        // The list runs from least to most recently used, and the loop stops with kKeptViews left.
        // With five entries and room for three, it closes entries 0 and 1.
        for (std::size_t i = 0; i + kKeptViews < viewed.size(); ++i) {
            // The view is marked gone under the lock before the host closes it, so reports it
            // still sends are turned away by with_viewed_tab.
            reset_view_state(*viewed[i]);
            closing.push_back(viewed[i]->id);
        }
    }
    if (auto h = host()) {
        for (uint32_t id : closing) h->close_view(id);
    }
}

void Browser::close_tab_view(uint32_t id) {
    {
        std::lock_guard hold(mutex_);
        TabRecord* t = model_->find(id);
        // Testing and clearing view_ready under one lock means that of two callers just one closes
        // the view.
        if (!t || !t->view_ready) return;
        reset_view_state(*t);
    }
    if (auto h = host()) h->close_view(id);
}

// Brings the host in line with the model: the active web tab's view is shown if the browser area
// is visible, and the other views are hidden. It makes no views, so a caller that needs one runs
// ensure_tab_view first.
void Browser::apply_views() {
    auto h = host();
    if (!h) return;
    std::vector<uint32_t> viewed;
    // Zero matches no tab id, so if it stays zero every view is hidden.
    uint32_t shown = 0;
    int32_t x, y, w, ht;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        for (const auto& t : m.tabs) {
            if (t.view_ready) viewed.push_back(t.id);
        }
        const TabRecord* a = m.active();
        if (m.visible && a && a->kind == TabKind::web) shown = a->id;
        x = m.x, y = m.y, w = m.width, ht = m.height;
    }
    for (uint32_t id : viewed) {
        if (id == shown) h->show_view(id, x, y, w, ht);
        else h->hide_view(id);
    }
}

// The views are moved before the event goes out, so a UI that reacts to the snapshot finds them
// already in place.
void Browser::finish_tab_change() {
    apply_views();
    emit_snapshot();
    save_tabs();
}

Status Browser::tab_select(uint32_t id) {
    uint32_t show_id = 0;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        // An unknown id changes nothing here, but the rest still runs, so the call then just
        // refreshes the current tab.
        if (TabRecord* t = m.find(id)) m.activate(*t);
        const TabRecord* a = m.active();
        // A web view is made only while the browser area is visible. For a tab chosen while it is
        // hidden, show() makes the view later.
        if (m.visible && a && a->kind == TabKind::web) show_id = a->id;
    }
    if (show_id) {
        if (auto made = ensure_tab_view(show_id); !made) return fail(std::move(made.error()));
    }
    finish_tab_change();
    return {};
}

Status Browser::show(int32_t x, int32_t y, int32_t width, int32_t height) {
    // An empty rectangle counts as hiding, and the last real position is kept.
    if (width < 1 || height < 1) {
        hide();
        return {};
    }
    uint32_t web = 0;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        m.visible = true;
        m.x = x, m.y = y, m.width = width, m.height = height;
        if (const TabRecord* a = m.active(); a && a->kind == TabKind::web) web = a->id;
    }
    if (web) {
        if (auto made = ensure_tab_view(web); !made) return fail(std::move(made.error()));
    }
    apply_views();
    return {};
}

// The views stay alive with their pages and are only taken off the screen, so a later show() does
// not load them again.
void Browser::hide() {
    {
        std::lock_guard hold(mutex_);
        model_->visible = false;
    }
    apply_views();
}

// ---- tabs --------------------------------------------------------------------------------------------

Status Browser::tab_new(const std::optional<std::string>& input) {
    {
        // The limit is checked and the tab added under one lock, so two calls cannot both take the
        // last place.
        std::lock_guard hold(mutex_);
        if (model_->tabs.size() >= kMaxTabs) return fail("too_many_tabs");
        model_->push_active(TabKind::start);
    }
    if (!input) {
        finish_tab_change();
        return {};
    }
    // navigate works on the active tab, which is the start tab just added. It turns it into a web
    // tab and finishes the change itself.
    if (auto r = navigate(*input); !r) return fail(std::move(r.error()));
    return {};
}

Status Browser::tab_close(uint32_t id) {
    // Must come before the record is erased, since close_tab_view finds the view through the
    // record.
    close_tab_view(id);
    uint32_t active;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        auto it = std::find_if(m.tabs.begin(), m.tabs.end(), [&](const TabRecord& t) { return t.id == id; });
        if (it != m.tabs.end()) {
            std::size_t p = static_cast<std::size_t>(it - m.tabs.begin());
            m.tabs.erase(it);
            // The list is not left empty: closing the last tab opens a start tab. Closing the
            // active one selects the tab that moved into its place, or the new last one. Of three
            // tabs, closing index 0 selects the old index 1, and closing index 2 selects index 1.
            // Closing another tab leaves the selection alone.
            if (m.tabs.empty()) m.push_active(TabKind::start);
            else if (id == m.active_id) m.activate(m.tabs[std::min(p, m.tabs.size() - 1)]);
        }
        active = m.active_id;
    }
    // Goes through tab_select because the neighbour may have no view yet and must get one if it is
    // a web tab.
    return tab_select(active);
}

// Keeps a single history tab: an open one is selected and not doubled, which works even when the
// tab limit is reached.
Status Browser::tab_history() {
    uint32_t existing = 0;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        for (const auto& t : m.tabs) {
            if (t.kind == TabKind::history) {
                existing = t.id;
                break;
            }
        }
        if (!existing) {
            if (m.tabs.size() >= kMaxTabs) return fail("too_many_tabs");
            m.push_active(TabKind::history);
        }
    }
    if (existing) return tab_select(existing);
    finish_tab_change();
    return {};
}

Status Browser::cycle(int32_t step) {
    uint32_t target;
    {
        std::lock_guard hold(mutex_);
        Model& m = *model_;
        auto it = std::find_if(m.tabs.begin(), m.tabs.end(), [&](const TabRecord& t) { return t.id == m.active_id; });
        // Also covers the empty list before init, which would make the remainder below divide by
        // zero.
        if (it == m.tabs.end()) return {};
        const int64_t n = static_cast<int64_t>(m.tabs.size());
        // A remainder in C++ keeps the sign of its left side, hence the correction on the next
        // line. With three tabs, step -1 from index 0 gives -1 and then 2, and step 1 from index 2
        // gives 0. The 64-bit sum cannot overflow for a 32-bit step.
        int64_t p = ((it - m.tabs.begin()) + static_cast<int64_t>(step)) % n;
        if (p < 0) p += n;
        target = m.tabs[static_cast<std::size_t>(p)].id;
    }
    return tab_select(target);
}

// ---- navigation --------------------------------------------------------------------------------------

Result<std::string> Browser::navigate(std::string_view input) {
    // Input that cannot be resolved returns here, before the tab is touched, so its current page
    // stays.
    auto target = resolve_address_input(input);
    if (!target) return fail(std::move(target.error()));
    uint32_t id;
    {
        std::lock_guard hold(mutex_);
        TabRecord* a = model_->active();
        if (!a) return fail(std::string(kNotInitialized));
        a->kind = TabKind::web;
        a->url = target->stored;
        a->title.clear();
        a->loading = true;
        links::clear_media_candidates(a->media);
        // Left for ensure_tab_view, which sends it to a newly made view. The record's url has no
        // credentials, so this is where they wait until the load.
        a->pending_load = target->load;
        id = a->id;
    }
    auto created = ensure_tab_view(id);
    if (!created) return fail(std::move(created.error()));
    // The view existed already, so ensure_tab_view loaded nothing and the page is sent from here.
    // The waiting load is dropped first; otherwise it would be used again if the tab later got a
    // new view.
    if (!*created) {
        {
            std::lock_guard hold(mutex_);
            if (TabRecord* t = model_->find(id)) t->pending_load.reset();
        }
        if (auto h = host()) {
            if (auto r = h->navigate(id, target->load); !r) return fail(std::move(r.error()));
        }
    }
    finish_tab_change();
    return target->stored;
}

void Browser::nav(std::string_view action) {
    uint32_t id;
    bool viewed;
    {
        std::lock_guard hold(mutex_);
        const TabRecord* a = model_->active();
        if (!a) return;
        id = a->id;
        viewed = a->view_ready;
    }
    if (action == "home") {
        close_tab_view(id);
        {
            std::lock_guard hold(mutex_);
            if (TabRecord* a = model_->find(id)) {
                // close_tab_view returns early for a tab without a view, and such a tab may still
                // hold a waiting load or the loading mark from navigate. This clears them in that
                // case too.
                reset_view_state(*a);
                a->url.clear();
                a->title.clear();
                a->kind = TabKind::start;
            }
        }
        finish_tab_change();
        return;
    }
    auto h = host();
    if (!viewed || !h) return;
    // Words other than back, forward and stop mean reload; "home" was dealt with above.
    ViewAction what = action == "back"      ? ViewAction::back
                      : action == "forward" ? ViewAction::forward
                      : action == "stop"    ? ViewAction::stop
                                            : ViewAction::reload;
    h->act(id, what);
}

void Browser::scan() {
    uint32_t id = 0;
    {
        std::lock_guard hold(mutex_);
        const TabRecord* a = model_->active();
        if (a && a->view_ready && a->kind == TabKind::web) id = a->id;
    }
    if (id) scan_page_media(id);
}

// Starts the scan and returns without its result; the candidates reach the tab through
// scan_result. The completion carries the id and not a record pointer, because tabs may be added,
// moved or closed in the meantime.
void Browser::scan_page_media(uint32_t id) {
    {
        std::lock_guard hold(mutex_);
        const TabRecord* t = model_->find(id);
        if (!t || !t->view_ready) return;
    }
    if (auto h = host()) {
        h->run_script(id, std::string(kScanScript), [this, id](bool ok, const std::string& json) { scan_result(id, ok, json); });
    }
}

// ---- favourites and history ------------------------------------------------------------------------

Result<std::vector<Favorite>> Browser::favorites() {
    auto db = database();
    if (!db) return fail(std::move(db.error()));
    return (*db)->with([&](storage::Connection& c) {
        auto raw = storage::read_setting_raw(c, std::string(kFavoritesKey));
        return raw && *raw ? read_favorites(**raw) : std::vector<Favorite>{};
    });
}

Result<std::vector<Favorite>> Browser::toggle_favorite(std::string_view url_text, std::string_view title) {
    if (url_text.size() > kMaxFavoriteUrlBytes) return fail("invalid_favorite");
    auto u = url::parse(url_text);
    if (!u || (u->scheme != "http" && u->scheme != "https") || u->host.empty()) return fail("invalid_favorite");
    // Trimmed twice because removing control characters can leave white space at an edge that was
    // inside the text before. A title with nothing left is replaced by the host name.
    std::string name = cut(text::trim_white(text::drop_controls(text::trim_white(title))), kMaxFavoriteTitleChars);
    if (name.empty()) name = u->host;
    // Credentials go before the address is compared and stored, so the same page with and without
    // them is one favourite.
    u->username.clear();
    u->password.clear();
    Favorite f{u->href(), std::move(name)};
    auto db = database();
    if (!db) return fail(std::move(db.error()));
    // Held from reading the list to writing it, so that two toggles at once cannot overwrite each
    // other's change.
    auto guard = (*db)->lock();
    std::vector<Favorite> list;
    if (auto raw = storage::read_setting_raw(*guard, std::string(kFavoritesKey)); raw && *raw) list = read_favorites(**raw);
    auto same = std::find_if(list.begin(), list.end(), [&](const Favorite& e) { return e.url == f.url; });
    // A listed address is taken out; otherwise the new one goes to the front, and anything over
    // kMaxFavorites falls off the end, which is the oldest.
    if (same != list.end()) {
        list.erase(same);
    } else {
        list.insert(list.begin(), std::move(f));
        if (list.size() > kMaxFavorites) list.resize(kMaxFavorites);
    }
    if (auto w = storage::upsert_setting(*guard, std::string(kFavoritesKey), write_favorites(list)); !w) {
        return fail(w.error().message());
    }
    return list;
}

void Browser::add_history_visit(const std::string& url_text, const std::string& title) {
    auto db = database();
    if (!db || url_text.empty() || url_text.size() > kMaxHistoryUrlBytes) return;
    const std::string url = without_credentials(url_text);
    const int64_t now = clock_();
    const std::string clean = storage::clean_history_text(title);
    (*db)->with([&](storage::Connection& c) {
        auto newest = c.prepare("SELECT id, url, visited_at FROM browser_history ORDER BY visited_at DESC, id DESC LIMIT 1");
        if (!newest) return;
        if (auto row = newest->step(); row && *row) {
            auto id = newest->integer(0);
            auto last_url = newest->text(1);
            auto at = newest->integer(2);
            // Only the newest row is compared. Reloading a page within kSameVisitMillis renews its
            // row, while visiting A, B and A again gives three rows even within that time.
            if (id && last_url && at && *last_url == url && now - *at <= kSameVisitMillis) {
                const int64_t visit = *id;
                // Ends the select before the same connection writes; the id was copied out first.
                newest->reset();
                (void)storage::touch_history_visit(c, visit, now, clean);
                return;
            }
        }
        newest->reset();
        // The old rows are trimmed after the insert, so the new visit counts towards
        // kMaxHistoryRows. Rows with equal times are ranked by id, the later one first.
        if (!c.execute("INSERT INTO browser_history (url, title, visited_at) VALUES (?1, ?2, ?3)", url, clean, now)) return;
        (void)c.execute("DELETE FROM browser_history WHERE id NOT IN (SELECT id FROM browser_history "
                        "ORDER BY visited_at DESC, id DESC LIMIT ?1)",
                        kMaxHistoryRows);
    });
}

void Browser::update_history_title(const std::string& url, const std::string& title) {
    auto db = database();
    if (!db) return;
    const std::string clean = storage::clean_history_text(title);
    // An empty title must not replace one already recorded. Otherwise just the newest visit to the
    // address is changed, and earlier ones keep the title they had.
    if (clean.empty()) return;
    (*db)->with([&](storage::Connection& c) {
        (void)c.execute("UPDATE browser_history SET title = ?2 WHERE id = (SELECT id FROM browser_history "
                        "WHERE url = ?1 ORDER BY visited_at DESC, id DESC LIMIT 1)",
                        without_credentials(url), clean);
    });
}

Result<std::vector<api::BrowserVisit>> Browser::history(std::string_view query, uint32_t limit) {
    const std::string q = cut(query, 200);
    auto db = database();
    if (!db) return fail(std::move(db.error()));
    auto rows = (*db)->with(
        [&](storage::Connection& c) { return storage::search_browser_history(c, q, std::min<uint32_t>(limit, 500)); });
    if (!rows) return fail(rows.error().message());
    std::vector<api::BrowserVisit> out;
    for (auto& r : *rows) out.push_back({r.id, std::move(r.url), std::move(r.title), r.visited_at});
    return out;
}

Result<uint32_t> Browser::clear_history() {
    auto db = database();
    if (!db) return fail(std::move(db.error()));
    auto n = (*db)->with([](storage::Connection& c) { return storage::clear_browser_history(c); });
    if (!n) return fail(n.error().message());
    return static_cast<uint32_t>(*n);
}

Status Browser::delete_visit(int64_t id) {
    auto db = database();
    if (!db) return fail(std::move(db.error()));
    auto n = (*db)->with([&](storage::Connection& c) { return storage::delete_history_visit(c, id); });
    if (!n) return fail(n.error().message());
    return {};
}

// ---- page reports ------------------------------------------------------------------------------------

// Runs `f(TabRecord&)` under the lock when the tab has a view; answers whether it ran.
template <class F>
bool Browser::with_viewed_tab(uint32_t id, F&& f) {
    // The lock is held while f runs, so f must not call anything that takes mutex_ or reaches the
    // host or sink. Callers copy out what they need and act on it after this returns.
    std::lock_guard hold(mutex_);
    TabRecord* t = model_->find(id);
    if (!t || !t->view_ready) return false;
    f(*t);
    return true;
}

void Browser::page_started(uint32_t tab, const std::string& url) {
    if (url.size() > kMaxPageUrlBytes) return;
    const bool blank = url == "about:blank";
    if (!blank && !is_http_url(url)) {
        // Only web pages reach a view: whatever the page tried to open is stopped.
        bool viewed = with_viewed_tab(tab, [](TabRecord&) {});
        // The empty function above only asks whether the tab has a view. The stop is sent once the
        // lock is free again.
        if (auto h = host(); h && viewed) h->act(tab, ViewAction::stop);
        return;
    }
    // A blank page turns the tab back into a start tab with no address. For a web page the title
    // and media of the page before are dropped at once, so they do not show beside the new
    // address.
    bool changed = with_viewed_tab(tab, [&](TabRecord& t) {
        t.kind = blank ? TabKind::start : TabKind::web;
        t.url = blank ? std::string() : without_credentials(url);
        t.loading = !blank;
        t.title.clear();
        links::clear_media_candidates(t.media);
    });
    if (changed) emit_snapshot();
}

void Browser::page_source(uint32_t tab, const std::string& url, bool can_go_back, bool can_go_forward) {
    if (url.size() > kMaxPageUrlBytes || !is_http_url(url)) return;
    const std::string stored = without_credentials(url);
    bool moved = false;
    bool viewed = with_viewed_tab(tab, [&](TabRecord& t) {
        t.can_go_back = can_go_back;
        t.can_go_forward = can_go_forward;
        // In an ordinary load page_started has already stored the address, so nothing has moved
        // and page_completed records the visit. A difference here means the address changed
        // without that, as when a page rewrites its own, and the visit is recorded now with an
        // empty title that page_title can fill in.
        if (t.url != stored) {
            t.url = stored;
            links::clear_media_candidates(t.media);
            moved = true;
        }
    });
    if (!viewed) return;
    if (moved) {
        add_history_visit(stored, "");
        save_tabs();
    }
    emit_snapshot();
}

void Browser::page_completed(uint32_t tab, bool succeeded, bool can_go_back, bool can_go_forward) {
    std::string url, title;
    bool active = false;
    bool viewed = with_viewed_tab(tab, [&](TabRecord& t) {
        t.loading = false;
        t.can_go_back = can_go_back;
        t.can_go_forward = can_go_forward;
        url = t.url;
        title = t.title;
        // Reads the field directly because the active_id() method would lock mutex_ again.
        active = t.id == model_->active_id;
    });
    if (!viewed) return;
    // A failed load ends the loading state but leaves no visit. The copies made under the lock are
    // used here, since the history write takes the database lock.
    if (succeeded && is_http_url(url)) add_history_visit(url, title);
    emit_snapshot();
    save_tabs();
    if (active) scan_page_media(tab);
}

void Browser::page_title(uint32_t tab, const std::string& title) {
    std::string url;
    // Cut before it is stored, so the record, the snapshot and the history get the same text.
    const std::string kept = cut(title, kMaxTitleChars);
    if (!with_viewed_tab(tab, [&](TabRecord& t) {
            t.title = kept;
            url = t.url;
        })) {
        return;
    }
    if (is_http_url(url)) update_history_title(url, kept);
    emit_snapshot();
    save_tabs();
}

void Browser::page_message(uint32_t tab, const std::string& kind, const std::string& url, const std::string& detail) {
    if (url.size() > kMaxPageUrlBytes) return;
    // The probe view has no tab record, so its reports are kept in probe_media and cause no event.
    // Reports that arrive after probe_close are dropped.
    if (tab == kProbeView) {
        std::lock_guard hold(mutex_);
        if (!model_->probe_folder) return;
        if (kind == "element") links::note_media_request(model_->probe_media, detail, url);
        else if (kind == "request") links::note_media_fetch(model_->probe_media, url, links::request_resource_of(detail));
        return;
    }
    bool changed = false;
    bool download = false;
    bool newTab = false;
    bool key = false;
    bool viewed = with_viewed_tab(tab, [&](TabRecord& t) {
        // Downloads and new tabs are passed on only for http and https addresses, and keys only if
        // is_browser_key lists them. Other kinds are ignored. The events themselves are sent after
        // the lock is released.
        if (kind == "download") download = is_http_url(url);
        else if (kind == "newTab") newTab = is_http_url(url);
        else if (kind == "key") key = is_browser_key(detail);
        else if (kind == "element") changed = links::note_media_request(t.media, detail, url);
        else if (kind == "request") changed = links::note_media_fetch(t.media, url, links::request_resource_of(detail));
    });
    if (!viewed) return;
    if (download || newTab || key) {
        api::BrowserEvent e;
        if (download) e.download = url;
        if (newTab) e.newTab = url;
        if (key) e.signal = detail;
        emit(std::move(e));
    }
    if (changed) emit_snapshot();
}

void Browser::scan_result(uint32_t tab, bool ok, const std::string& text) {
    if (!ok) return;
    auto v = json::parse(text);
    const auto* list = v ? v->get_if<json::Array>() : nullptr;
    if (!list) return;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const json::Value& p : *list) {
        const auto* pair = p.get_if<json::Array>();
        // One malformed entry discards the whole result. Entries past kMaxScanPairs are still
        // checked but not kept.
        if (!pair || pair->size() != 2 || !(*pair)[0].is_string() || !(*pair)[1].is_string()) return;
        if (pairs.size() < kMaxScanPairs) pairs.emplace_back(*(*pair)[0].get_if<std::string>(), *(*pair)[1].get_if<std::string>());
    }
    bool changed = false;
    {
        std::lock_guard hold(mutex_);
        TabRecord* t = model_->find(tab);
        // The tab may have been closed while the script ran.
        if (!t) return;
        // The call stands left of the || so that it runs for each pair; the other way round, the
        // first change would skip the rest.
        for (const auto& [kind, address] : pairs) changed = links::note_media_request(t->media, kind, address) || changed;
    }
    if (changed) emit_snapshot();
}

// ---- the probe view ------------------------------------------------------------------------------

Result<bool> Browser::probe_open(const std::string& url, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Closing the previous probe first means at most one exists. Its candidates are cleared here
    // and not in probe_close, so probe_media can still be read after the probe closes.
    probe_close();
    {
        std::lock_guard hold(mutex_);
        links::clear_media_candidates(model_->probe_media);
    }
    auto h = host();
    if (!h) return fail("window not found");
    if (!is_http_url(url) || !links::parse_media_url(url)) return fail("unsupported_address");
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestova-view-probe-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's in tmpl, so the path is
    // read from tmpl afterwards.
    if (!mkdtemp(tmpl.data())) return fail(std::string("probe folder: ") + std::strerror(errno));
    const std::filesystem::path folder = tmpl;
    {
        std::lock_guard hold(mutex_);
        // Recorded before the view is made, so that page_message accepts its first reports and
        // probe_close can remove the folder if a later step fails.
        model_->probe_folder = folder;
    }
    if (auto made = h->create_view(kProbeView, folder.string()); !made) {
        probe_close();
        return fail(std::move(made.error()));
    }
    h->show_view(kProbeView, x, y, width, height);
    if (auto r = h->navigate(kProbeView, url); !r) {
        probe_close();
        return fail(std::move(r.error()));
    }
    return true;
}

std::vector<links::MediaCandidate> Browser::probe_media() const {
    std::lock_guard hold(mutex_);
    return model_->probe_media.items;
}

void Browser::probe_close() {
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard hold(mutex_);
        // Taking the folder out under the lock lets just one caller do the cleanup; a second one
        // finds nothing and returns.
        folder = std::exchange(model_->probe_folder, std::nullopt);
    }
    if (!folder) return;
    // The view is closed before its folder is deleted, because it keeps its profile there.
    if (auto h = host()) h->close_view(kProbeView);
    std::error_code ec;
    // The error_code form does not throw when a file cannot be removed; the result is ignored.
    std::filesystem::remove_all(*folder, ec);
}

// ---- reading -------------------------------------------------------------------------------------------

std::optional<TabRecord> Browser::tab(uint32_t id) const {
    std::lock_guard hold(mutex_);
    // Returns a copy, which stays valid after the lock is released but does not follow later
    // changes.
    if (const TabRecord* t = model_->find(id)) return *t;
    return std::nullopt;
}

std::vector<TabRecord> Browser::tabs() const {
    std::lock_guard hold(mutex_);
    return model_->tabs;
}

uint32_t Browser::active_id() const {
    std::lock_guard hold(mutex_);
    return model_->active_id;
}

}  // namespace kestova::app::browser
