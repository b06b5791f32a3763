// The client-side model of the embedded browser. The browser itself (tabs, page views, navigation,
// history, favourites, the media scan) lives in the core; this side mirrors the core's snapshot,
// folds its events into state and one-shot signals, and forwards commands.
//
// - BrowserApi: one operation per core browser function; CorvaBrowserApi calls the core client.
//   Every operation but init is a synchronous core call answered on the UI thread; a core failure
//   is thrown as ui::CoreError. init waits for the downloads service's start attempt and the data
//   folder, then answers browserInit; without a loaded core it answers false at once.
// - BrowserController (browserProvider): starts the browser once, on its first read, and lives
//   until the container goes. Commands never throw and never change the state themselves (the core
//   answers every change with an event carrying the new snapshot): each answers none on success,
//   else the failure's text (for the core's refusals it contains the core's code, for example
//   "too_many_tabs" or "unsupported_address").
// - FavoritesController (browserFavoritesProvider): the favourites, read again each time the
//   browser's availability changes (empty while it is not available or when the read fails).
// - splitAddress: an address cut into what the address bars show.
//
// Events, in the core's order: "unavailable" sets available false and nothing else of that event
// counts; a snapshot replaces the snapshot; a new-window address opens a tab (a refusal, such as
// the tab limit, is dropped); a key name or a download address becomes a new BrowserSignal.
//
// UI thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/playback/web_search.hpp"
#include "kestova/state/container.hpp"

namespace kestova::browser {

using BrowserFavorite = api::BrowserFavorite;

// A one-shot signal for the screen. Signals have no value equality: each event that carries a
// key name or a download address gives a new object, so equal signals in a row are two changes.
struct BrowserSignal {
    std::optional<QString> shortcut;  // "F5", "Ctrl+L", "Ctrl+T", "Ctrl+W", "Ctrl+H", "Ctrl+Tab", "Ctrl+Shift+Tab"
    std::optional<QString> url;       // the address of a download the page started
};

struct BrowserState {
    std::optional<bool> available;  // unset while starting
    std::optional<api::BrowserSnapshot> snapshot;
    std::shared_ptr<const BrowserSignal> signal;

    // Each given (non-null) argument replaces its field; no field goes back to unset.
    BrowserState copyWith(std::optional<bool> available = std::nullopt,
                          std::optional<api::BrowserSnapshot> snapshot = std::nullopt,
                          std::shared_ptr<const BrowserSignal> signal = nullptr) const;
    // Signals compare by identity.
    friend bool operator==(const BrowserState&, const BrowserState&) = default;
};

class BrowserApi {
public:
    virtual ~BrowserApi() = default;
    virtual QCoro::Task<bool> init() = 0;
    virtual std::string navigate(const std::string& input) = 0;  // the opened address
    virtual void tabNew(const std::optional<std::string>& url) = 0;
    virtual void nav(const std::string& action) = 0;
    virtual void cycle(int32_t step) = 0;
    virtual void tabClose(uint32_t id) = 0;
    virtual void tabSelect(uint32_t id) = 0;
    virtual void tabHistory() = 0;
    virtual api::BrowserSnapshot snapshot() = 0;
    virtual state::Stream<api::BrowserEvent> events() = 0;
    virtual std::vector<BrowserFavorite> favorites() = 0;
    virtual std::vector<BrowserFavorite> favoriteToggle(const std::string& url, const std::string& title) = 0;
    virtual std::vector<api::BrowserVisit> history(const std::string& query, uint32_t limit) = 0;
    virtual void historyDelete(int64_t id) = 0;
    virtual uint32_t historyClear() = 0;
    virtual void show(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void hide() = 0;
    virtual void scan() = 0;
};

// The core client's browser functions; keeps the container it was made with (for the downloads
// controller and the data folder that init waits for).
class CorvaBrowserApi final : public BrowserApi {
public:
    explicit CorvaBrowserApi(state::Container& container);
    QCoro::Task<bool> init() override;
    std::string navigate(const std::string& input) override;
    void tabNew(const std::optional<std::string>& url) override;
    void nav(const std::string& action) override;
    void cycle(int32_t step) override;
    void tabClose(uint32_t id) override;
    void tabSelect(uint32_t id) override;
    void tabHistory() override;
    api::BrowserSnapshot snapshot() override;
    state::Stream<api::BrowserEvent> events() override;
    std::vector<BrowserFavorite> favorites() override;
    std::vector<BrowserFavorite> favoriteToggle(const std::string& url, const std::string& title) override;
    std::vector<api::BrowserVisit> history(const std::string& query, uint32_t limit) override;
    void historyDelete(int64_t id) override;
    uint32_t historyClear() override;
    void show(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void hide() override;
    void scan() override;

private:
    QPointer<state::Container> container_;
};

// The answer of a command: none on success, else the failure's text.
using CommandResult = std::optional<QString>;

class BrowserController : public state::Notifier<BrowserState> {
public:
    BrowserState build(state::Ref ref) override;
    ~BrowserController() override;

    BrowserApi& api() const;

    CommandResult navigate(const QString& input);
    CommandResult tabNew(const std::optional<QString>& url = std::nullopt);
    CommandResult nav(const QString& action);  // "back", "forward", "reload", "stop", "home"
    CommandResult cycle(int step);             // 1 next, -1 previous
    CommandResult tabClose(uint32_t id);
    CommandResult tabSelect(uint32_t id);
    CommandResult tabHistory();

    // One event of the core's stream (public for tests).
    void apply(const api::BrowserEvent& event);

private:
    QCoro::Task<void> start();
    CommandResult guard(const std::function<void()>& action) const;

    state::Stream<api::BrowserEvent> events_;
    bool started_ = false;
};

// What a favourite toggle did; `unchanged` when the core refused it (the list stays as it was).
enum class FavoriteToggle { added, removed, unchanged };

class FavoritesController : public state::Notifier<std::vector<BrowserFavorite>> {
public:
    std::vector<BrowserFavorite> build(state::Ref ref) override;

    bool has(const QString& url) const;
    FavoriteToggle toggle(const QString& url, const QString& title);

private:
    std::vector<BrowserFavorite> read(const std::optional<bool>& available);

    state::Subscription availability_;
    std::optional<bool> available_;
};

inline const state::Provider<std::shared_ptr<BrowserApi>> browserApiProvider =
    state::Provider<std::shared_ptr<BrowserApi>>([](state::Ref ref) -> std::shared_ptr<BrowserApi> {
        return std::make_shared<CorvaBrowserApi>(ref.container());
    }).named("browserApi");
inline const state::NotifierProvider<BrowserController> browserProvider =
    state::NotifierProvider<BrowserController>().named("browser");
inline const state::NotifierProvider<FavoritesController> browserFavoritesProvider =
    state::NotifierProvider<FavoritesController>().named("browserFavorites");

// The player's web search (playback::webSearchProvider, given at start-up): goes to "/get/browser",
// then opens the address in a new tab through the browser controller once the browser is
// available; gives up when it turns out unavailable, and tries anyway after 5 s without an answer.
// A new search replaces one still waiting.
std::shared_ptr<playback::WebSearch> makeBrowserWebSearch(state::Container& container);
inline const state::Provider<std::shared_ptr<playback::WebSearch>> browserWebSearchProvider =
    state::Provider<std::shared_ptr<playback::WebSearch>>([](state::Ref ref) {
        return makeBrowserWebSearch(ref.container());
    }).named("browserWebSearch");

// The parts of an address that the address bars show.
struct AddressParts {
    QString host;  // with ":" and the port when it is not the scheme's default
    QString rest;  // the path ("" for "/"), then "?" and the query; the fragment is dropped
    bool secure = false;
    friend bool operator==(const AddressParts&, const AddressParts&) = default;
};
// An address that does not parse or has no host comes back whole as the host.
AddressParts splitAddress(const QString& address);

}  // namespace kestova::browser
