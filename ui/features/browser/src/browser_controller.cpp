// The browser's client-side model: the core seam, the controller and the favourites.
#include "kestova/browser/browser_controller.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <algorithm>
#include <chrono>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/router/router.hpp"

// Connects the UI to the browser in the core library and keeps what the core reports as observable
// state. CorvaBrowserApi passes calls on to the core. BrowserController starts it once, turns its
// events into new BrowserState values and gives command failures back as text instead of throwing.
// FavoritesController follows the availability in that state and holds the favourites list, while
// BrowserWebSearch waits for the same availability before it opens a tab. Work that resumes later
// (after an await, a timer or an event) first checks that its controller or container still
// exists.
Q_LOGGING_CATEGORY(kvBrowserModel, "kestova.browser")

namespace kestova::browser {

namespace {

ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }


}  // namespace

// ---------------------------------------------------------------------------------------------
// BrowserState

BrowserState BrowserState::copyWith(std::optional<bool> available, std::optional<api::BrowserSnapshot> snapshot,
                                    std::shared_ptr<const BrowserSignal> signal) const {
    // An argument left empty means "keep the old value", so this function can set a field but not
    // clear one. After copyWith(false), for example, the last snapshot and the last signal are
    // still in the state.
    BrowserState next = *this;
    if (available) next.available = available;
    if (snapshot) next.snapshot = std::move(snapshot);
    if (signal) next.signal = std::move(signal);
    return next;
}

// ---------------------------------------------------------------------------------------------
// CorvaBrowserApi

CorvaBrowserApi::CorvaBrowserApi(state::Container& container) : container_(&container) {}

// False means that the browser cannot be used: the library is not initialized, the container is
// gone, or the core's own init said no. BrowserController::start turns that answer into available
// = false.
QCoro::Task<bool> CorvaBrowserApi::init() {
    if (!ui::CorvaLib::instance().initialized()) co_return false;
    QPointer<state::Container> container = container_;
    if (!container) co_return false;
    // The browser is never created before the downloads service has made its start attempt.
    co_await container->notifier(downloads::downloadsProvider).started();
    // The container can be destroyed while the coroutine waits for the downloads service. The
    // QPointer is then null, so it is tested again before the data folder is read.
    if (!container) co_return false;
    const std::string folder = container->read(library::dataDirProvider).toStdString();
    co_return core().browserInit(folder);
}

std::string CorvaBrowserApi::navigate(const std::string& input) { return core().browserNavigate(input); }
void CorvaBrowserApi::tabNew(const std::optional<std::string>& url) { core().browserTabNew(url); }
void CorvaBrowserApi::nav(const std::string& action) { core().browserNav(action); }
void CorvaBrowserApi::cycle(int32_t step) { core().browserCycle(step); }
void CorvaBrowserApi::tabClose(uint32_t id) { core().browserTabClose(id); }
void CorvaBrowserApi::tabSelect(uint32_t id) { core().browserTabSelect(id); }
void CorvaBrowserApi::tabHistory() { core().browserTabHistory(); }
api::BrowserSnapshot CorvaBrowserApi::snapshot() { return core().browserSnapshot(); }
state::Stream<api::BrowserEvent> CorvaBrowserApi::events() { return core().browserEvents(); }
std::vector<BrowserFavorite> CorvaBrowserApi::favorites() { return core().browserFavorites(); }
std::vector<BrowserFavorite> CorvaBrowserApi::favoriteToggle(const std::string& url, const std::string& title) {
    return core().browserFavoriteToggle(url, title);
}
// The second parameter, the row limit, has no name because it is not passed on; a caller's value
// has no effect here.
std::vector<api::BrowserVisit> CorvaBrowserApi::history(const std::string& query, uint32_t) {
    return core().browserHistory(query);  // the client asks for the UI's 500 rows
}
void CorvaBrowserApi::historyDelete(int64_t id) { core().browserHistoryDelete(id); }
uint32_t CorvaBrowserApi::historyClear() { return core().browserHistoryClear(); }
void CorvaBrowserApi::show(int32_t x, int32_t y, int32_t width, int32_t height) {
    core().browserShow(x, y, width, height);
}
void CorvaBrowserApi::hide() { core().browserHide(); }
void CorvaBrowserApi::scan() { core().browserScan(); }

// ---------------------------------------------------------------------------------------------
// BrowserController

BrowserController::~BrowserController() { events_.cancel(); }

// Returns an empty state at once and leaves the real start to the event loop. started_ keeps a
// second build from starting the browser again.
BrowserState BrowserController::build(state::Ref ref) {
    ref.onDispose([this] { events_.cancel(); });
    if (!started_) {
        started_ = true;
        // After the first build has stored its state, so that a quick answer is not overwritten.
        QTimer::singleShot(0, [this, alive = lifetime()] {
            if (!alive.expired()) start();
        });
    }
    return {};
}

BrowserApi& BrowserController::api() const { return *ref().read(browserApiProvider); }

// Waits for init, then subscribes and publishes the first snapshot; a false answer or an exception
// ends in available = false. The local shared pointer keeps the api object alive across the await,
// and `alive` tells whether this controller still exists before any member is touched.
QCoro::Task<void> BrowserController::start() {
    const auto alive = lifetime();
    try {
        std::shared_ptr<BrowserApi> browser = ref().read(browserApiProvider);
        const bool ready = co_await browser->init();
        if (alive.expired()) co_return;
        if (!ready) {
            setState(state().copyWith(false));
            co_return;
        }
        // Listening begins before the snapshot is read, so that a change between the two steps is
        // not missed.
        events_ = browser->events();
        events_.listen([this, alive](const api::BrowserEvent& e) {
            if (!alive.expired()) apply(e);
        });
        setState(state().copyWith(true, browser->snapshot()));
    } catch (...) {
        // The exception may arrive after the controller was destroyed, so the catch branch needs
        // the same check before it uses the state.
        if (alive.expired()) co_return;
        qCWarning(kvBrowserModel).noquote() << "browser not started:" << state::error_text(std::current_exception());
        setState(state().copyWith(false));
    }
}

// Handles one core event in a fixed order: snapshot, requested tab, then signal. Whoever reacts to
// the signal therefore already finds the snapshot of the same event in the state. "unavailable"
// ends the handling early, and the rest of that event is dropped.
void BrowserController::apply(const api::BrowserEvent& event) {
    if (event.signal && *event.signal == "unavailable") {
        setState(state().copyWith(false));
        return;
    }
    if (event.snapshot) setState(state().copyWith(std::nullopt, *event.snapshot));
    if (event.newTab) {
        const std::string url = *event.newTab;
        // A refusal (the tab limit, for one) opens nothing and is not reported.
        (void)guard([this, &url] { api().tabNew(url); });
    }
    if (event.signal || event.download) {
        // A new object is made for each signal because watchers tell signals apart by pointer.
        // Pressing the same shortcut twice gives two pointers and runs twice, while a later
        // snapshot carries the old pointer along and runs nothing.
        auto signal = std::make_shared<BrowserSignal>();
        if (event.signal) signal->shortcut = QString::fromStdString(*event.signal);
        if (event.download) signal->url = QString::fromStdString(*event.download);
        setState(state().copyWith(std::nullopt, std::nullopt, std::move(signal)));
    }
}

// Runs the action at once, so lambdas may capture locals by reference. An empty result means
// success and a text is the failure, which is why callers write `if (failure)` for the refused
// case.
CommandResult BrowserController::guard(const std::function<void()>& action) const {
    try {
        action();
        return std::nullopt;
    } catch (...) {
        return state::error_text(std::current_exception());
    }
}

CommandResult BrowserController::navigate(const QString& input) {
    return guard([&] { api().navigate(input.toStdString()); });
}
CommandResult BrowserController::tabNew(const std::optional<QString>& url) {
    return guard([&] {
        // An absent address stays absent instead of becoming an empty string, so the api can tell
        // the two apart.
        std::optional<std::string> address;
        if (url) address = url->toStdString();
        api().tabNew(address);
    });
}
CommandResult BrowserController::nav(const QString& action) {
    return guard([&] { api().nav(action.toStdString()); });
}
CommandResult BrowserController::cycle(int step) {
    return guard([&] { api().cycle(step); });
}
CommandResult BrowserController::tabClose(uint32_t id) {
    return guard([&] { api().tabClose(id); });
}
CommandResult BrowserController::tabSelect(uint32_t id) {
    return guard([&] { api().tabSelect(id); });
}
CommandResult BrowserController::tabHistory() {
    return guard([&] { api().tabHistory(); });
}

// ---------------------------------------------------------------------------------------------
// FavoritesController

std::vector<BrowserFavorite> FavoritesController::build(state::Ref ref) {
    // Only the availability counts: a new snapshot does not read the favourites again.
    available_ = ref.read(browserProvider).available;
    // The callback runs for snapshots and signals too. Comparing with the kept answer lets it read
    // the favourites just when the availability changes, for example from unknown to true.
    availability_ = ref.container().watch(browserProvider, [this](const BrowserState& s) {
        if (s.available == available_) return;
        available_ = s.available;
        setState(read(available_));
    });
    ref.onDispose([this] { availability_.cancel(); });
    return read(available_);
}

std::vector<BrowserFavorite> FavoritesController::read(const std::optional<bool>& available) {
    // An optional without a value also differs from true, so both "still starting" and "not
    // available" give an empty list without asking the core.
    if (available != true) return {};
    try {
        return ref().read(browserApiProvider)->favorites();
    } catch (...) {
        qCWarning(kvBrowserModel).noquote() << "favorites not read:" << state::error_text(std::current_exception());
        return {};
    }
}

bool FavoritesController::has(const QString& url) const {
    const std::string u = url.toStdString();
    const auto& list = state();
    return std::any_of(list.begin(), list.end(), [&](const BrowserFavorite& f) { return f.url == u; });
}

FavoriteToggle FavoritesController::toggle(const QString& url, const QString& title) {
    // Has to be read before the toggle, because setState replaces the list that has() searches.
    // The result is worked out from this earlier answer: in the list before means removed,
    // otherwise added.
    const bool was = has(url);
    try {
        setState(ref().read(browserApiProvider)->favoriteToggle(url.toStdString(), title.toStdString()));
        return was ? FavoriteToggle::removed : FavoriteToggle::added;
    } catch (...) {
        qCWarning(kvBrowserModel).noquote() << "favorite not changed:" << state::error_text(std::current_exception());
        return FavoriteToggle::unchanged;
    }
}

// ---------------------------------------------------------------------------------------------
// The player's web search

namespace {

class BrowserWebSearch final : public playback::WebSearch {
public:
    explicit BrowserWebSearch(state::Container& c) : container_(&c) { limit_.setSingleShot(true); }

    // Shows the browser page, then opens the address according to the availability: true opens it
    // now, false opens nothing, and unknown waits for an answer or for the time limit. A new call
    // replaces a search that is still waiting.
    void open(const QString& address) override {
        if (!container_) return;
        waiting_.cancel();
        // Removes the timeout handler of an earlier call. Without this, handlers would add up on
        // the one timer and a timeout would open the older addresses as well.
        limit_.disconnect();
        try {
            container_->read(router::routerProvider)->go(QStringLiteral("/get/browser"));
            const std::optional<bool> available = container_->read(browserProvider).available;
            if (available) {
                if (*available) openTab(address);
                return;
            }
            // The first known answer ends the wait and stops the timer, so that the address is not
            // opened a second time at the limit.
            waiting_ = container_->watch(browserProvider, [this, address](const BrowserState& s) {
                if (!s.available) return;
                waiting_.cancel();
                limit_.stop();
                if (*s.available) openTab(address);
            });
            // After 5000 ms without an answer the tab is tried anyway; if the core refuses it,
            // openTab logs the failure.
            QObject::connect(&limit_, &QTimer::timeout, &limit_, [this, address] {
                waiting_.cancel();
                openTab(address);
            });
            limit_.start(kLimit);
        } catch (const std::exception& e) {
            qCWarning(kvBrowserModel) << "web search:" << e.what();
        }
    }

private:
    static constexpr std::chrono::milliseconds kLimit{5000};

    void openTab(const QString& address) {
        if (!container_) return;
        if (const CommandResult failure = container_->notifier(browserProvider).tabNew(address))
            qCWarning(kvBrowserModel).noquote() << "web search not opened:" << *failure;
    }

    QPointer<state::Container> container_;
    state::Subscription waiting_;
    QTimer limit_;
};

}  // namespace

std::shared_ptr<playback::WebSearch> makeBrowserWebSearch(state::Container& container) {
    return std::make_shared<BrowserWebSearch>(container);
}

// ---------------------------------------------------------------------------------------------
// splitAddress

namespace {

// -1 stands for a scheme without a known default, so an explicit port is then shown in the
// address.
int default_port(const QString& scheme) {
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) return 443;
    if (scheme == QLatin1String("ftp")) return 21;
    return -1;
}

}  // namespace

AddressParts splitAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return AddressParts{address, QString(), false};
    AddressParts parts;
    parts.host = url.host();
    const int port = url.port();
    if (port >= 0 && port != default_port(url.scheme())) parts.host += QLatin1Char(':') + QString::number(port);
    const QString path = url.path();
    if (path != QLatin1String("/")) parts.rest = path;
    if (url.hasQuery()) parts.rest += QLatin1Char('?') + url.query();
    parts.secure = url.scheme() == QLatin1String("https");
    return parts;
}

}  // namespace kestova::browser
