// The desktop browser screen's view models and the page host.
#include "kestova/browser/browser_screen.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <cmath>

#include "kestova/browser/history_rules.hpp"
#include "kestova/browser/media_download.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"
#include "screen_support.hpp"

// Turns browser state into what the desktop screen shows, runs its commands and keeps the native
// page aligned with the QML layout. BrowserScreenModel watches the browser and the favourites,
// recomputes its derived values in take and sends commands through BrowserController. PageHost
// works separately: after a frame it reports its rectangle to the api, and one global owner
// decides which host may hide the page. HistoryTabModel reads visits on request and filters the
// favourites it watches. Container and host are expected to be set before componentComplete, where
// the models create their watches.
Q_LOGGING_CATEGORY(kvBrowserScreen, "kestova.browser.screen")
// Off unless asked for (QT_LOGGING_RULES): each shortcut as it runs, for frame measurements.
Q_LOGGING_CATEGORY(kvBrowserKeys, "kestova.browser.keys", QtInfoMsg)

namespace kestova::browser {

namespace {

using support::container_of;
using support::qs;
using support::texts;
QString qs(const std::string& s) { return QString::fromStdString(s); }

QString filled(std::string_view text, std::string_view place, const QString& value) {
    const std::string v = value.toStdString();
    return QString::fromStdString(l10n::fill(text, {{place, v}}));
}

// Searches inside the failure because it is an error text that may hold more than the code. No
// failure gives false.
bool too_many_tabs(const CommandResult& failure) {
    return failure && failure->contains(QLatin1String("too_many_tabs"));
}

}  // namespace

// The start page lists the sites in this order. The size in the type has to match the rows: one
// row too few leaves an empty entry at the end, and one too many does not compile.
const std::array<Site, 8> kStartSites = {{
    {"YouTube", "https://m.youtube.com/"},
    {"Google", "https://www.google.com/"},
    {"Wikimedia Commons", "https://commons.wikimedia.org/"},
    {"Internet Archive", "https://archive.org/"},
    {"Vimeo", "https://vimeo.com/"},
    {"Dailymotion", "https://www.dailymotion.com/"},
    {"SoundCloud", "https://soundcloud.com/"},
    {"Facebook", "https://m.facebook.com/"},
}};

// An unknown kind is labelled as video, so a new kind needs its own line here to be named
// correctly.
QString kind_label(const l10n::L10n& t, const QString& kind) {
    if (kind == QLatin1String("audio")) return qs(t.browserKindAudio());
    if (kind == QLatin1String("hls")) return qs(t.browserKindHls());
    if (kind == QLatin1String("dash")) return qs(t.browserKindDash());
    if (kind == QLatin1String("page")) return qs(t.browserKindPage());
    return qs(t.browserKindVideo());
}

// The detail line reads kind, host and size, joined by " · ". A candidate of unknown size ends
// after the host, without a trailing separator.
QVariantMap candidate_map(const l10n::L10n& t, const Candidate& c) {
    QString detail = kind_label(t, c.kind) + QStringLiteral(" · ") + c.host;
    if (c.size) detail += QStringLiteral(" · ") + downloads::formatBytes(*c.size, qs(t.localeName()));
    return QVariantMap{{QStringLiteral("url"), c.url},       {QStringLiteral("kind"), c.kind},
                       {QStringLiteral("label"), c.label},   {QStringLiteral("host"), c.host},
                       {QStringLiteral("detail"), detail}};
}

// ---------------------------------------------------------------------------------------------
// BrowserScreenModel

BrowserScreenModel::BrowserScreenModel(QObject* parent) : QObject(parent) {
    // The interval is set here, but the timer first runs in componentComplete.
    scan_.setInterval(3000);
    connect(&scan_, &QTimer::timeout, this, &BrowserScreenModel::scanNow);
    // Getters look up their texts when they are called, so emitting changed is enough to show the
    // new language; no stored text has to be rebuilt.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &BrowserScreenModel::changed);
}

BrowserScreenModel::~BrowserScreenModel() = default;

// Setting another container does not move the watches: componentComplete makes them once, with the
// container it finds then.
void BrowserScreenModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit changed();
}

void BrowserScreenModel::setHost(QQuickItem* h) {
    if (host_ == h) return;
    host_ = h;
    emit changed();
}

// Needs a container; without one neither the watches nor the scan timer start. An exception is
// logged and the timer starts all the same, which does no harm because scanNow returns while no
// web page is shown.
void BrowserScreenModel::componentComplete() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        desktop_ = c->read(router::desktopShellProvider);
        // A signal from before this screen existed is not run again.
        state_.signal = c->read(browserProvider).signal;
        browserWatch_ = c->watch(browserProvider, [this](const BrowserState& s) { take(s); }, true);
        favoritesWatch_ = c->watch(
            browserFavoritesProvider,
            [this](const std::vector<BrowserFavorite>& f) {
                favorites_ = f;
                emit changed();
            },
            true);
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "browser screen:" << e.what();
    }
    scan_.start();
}

// The order matters. The state and its derived values are stored first, then changed lets the view
// read them, then a pending new tab asks for editing, and the signal runs last. A shortcut such as
// Ctrl+W therefore acts on the tabs of the new state.
void BrowserScreenModel::take(const BrowserState& s) {
    // Kept before state_ is overwritten, as the comparison at the end needs the old pointer. Equal
    // pointers mean that the signal was only carried along with a new snapshot.
    const auto previous = state_.signal;
    state_ = s;
    candidates_ = s.snapshot ? candidatesOf(*s.snapshot) : std::vector<Candidate>{};
    address_ = splitAddress(addressUrl());
    emit changed();
    if (newTabEdit_.arrived(activeTabId())) emit editRequested();
    if (s.signal && s.signal != previous) handle(*s.signal);
}

std::optional<uint32_t> BrowserScreenModel::activeTabId() const {
    return state_.snapshot ? active_tab_id(*state_.snapshot) : std::nullopt;
}

// A signal can hold a shortcut, a page address to download, or both, so the two are tested
// independently.
void BrowserScreenModel::handle(const BrowserSignal& signal) {
    if (signal.shortcut) shortcut(*signal.shortcut);
    if (signal.url) {
        state::Container* c = container_of(this, container_);
        if (!c) return;
        try {
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(*signal.url));
            c->read(router::routerProvider)->go(QStringLiteral("/get/analysis?url=") + encoded);
        } catch (const std::exception& e) {
            qCWarning(kvBrowserScreen) << "page download:" << e.what();
        }
    }
}

// Null when there is no container or the provider throws, so callers test the pointer before use.
BrowserController* BrowserScreenModel::controller() const {
    state::Container* c = container_of(this, container_);
    if (!c) return nullptr;
    try {
        return &c->notifier(browserProvider);
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "browser:" << e.what();
        return nullptr;
    }
}

void BrowserScreenModel::toast(std::string_view message) const {
    views::Toast t;
    t.message = qs(message);
    // The toast is attached to the host item when there is one, else to the model itself. The
    // const_cast is needed because this method is const and the toast function gets a plain
    // QObject pointer.
    views::show_kv_toast(host_ ? static_cast<QObject*>(host_.data()) : const_cast<BrowserScreenModel*>(this), t);
}

// An unset availability is a third case besides true and false: the browser is still starting.
QString BrowserScreenModel::status() const {
    if (!state_.available) return QStringLiteral("starting");
    return *state_.available ? QStringLiteral("ready") : QStringLiteral("failed");
}
// This getter and the ones below answer with an empty text or false while there is no snapshot, so
// the view can bind to them from the beginning.
QString BrowserScreenModel::kind() const { return state_.snapshot ? qs(state_.snapshot->kind) : QString(); }
bool BrowserScreenModel::isWeb() const { return state_.snapshot && state_.snapshot->kind == "web"; }
QString BrowserScreenModel::url() const { return state_.snapshot ? qs(state_.snapshot->url) : QString(); }
QString BrowserScreenModel::title() const { return state_.snapshot ? qs(state_.snapshot->title) : QString(); }
bool BrowserScreenModel::loading() const { return state_.snapshot && state_.snapshot->loading; }
bool BrowserScreenModel::canGoBack() const { return state_.snapshot && state_.snapshot->canGoBack; }
bool BrowserScreenModel::canGoForward() const { return state_.snapshot && state_.snapshot->canGoForward; }

QVariantList BrowserScreenModel::tabs() const {
    QVariantList out;
    if (!state_.snapshot) return out;
    const auto& t = texts();
    for (const auto& tab : state_.snapshot->tabs) {
        const QString label = tabLabel(t, tab);
        out.push_back(QVariantMap{{QStringLiteral("id"), static_cast<int>(tab.id)},
                                  {QStringLiteral("kind"), qs(tab.kind)},
                                  {QStringLiteral("label"), label},
                                  {QStringLiteral("url"), qs(tab.url)},
                                  {QStringLiteral("mediaCount"), static_cast<int>(tab.mediaCount)},
                                  {QStringLiteral("loading"), tab.loading},
                                  {QStringLiteral("active"), tab.active},
                                  {QStringLiteral("closeLabel"), tabCloseLabel(t, label)}});
    }
    return out;
}

// Gives -1 without tabs, the position of the active tab, or 0 when no tab is marked active. With
// three tabs and the last one active the result is 2.
int BrowserScreenModel::activeTabIndex() const {
    if (!state_.snapshot || state_.snapshot->tabs.empty()) return -1;
    const auto& tabs = state_.snapshot->tabs;
    auto active = std::find_if(tabs.begin(), tabs.end(), [](const api::BrowserTab& t) { return t.active; });
    return active == tabs.end() ? 0 : static_cast<int>(active - tabs.begin());
}

// The maps are built anew on each call from the stored candidates, which brings labels and sizes
// into the current language.
QVariantList BrowserScreenModel::candidates() const {
    QVariantList out;
    const auto& t = texts();
    for (const auto& c : candidates_) out.push_back(candidate_map(t, c));
    return out;
}

void BrowserScreenModel::setPanelOpen(bool open) {
    if (panelOpen_ == open) return;
    panelOpen_ = open;
    emit changed();
}

void BrowserScreenModel::setHistorySection(const QString& section) {
    if (historySection_ == section) return;
    historySection_ = section;
    emit changed();
}

bool BrowserScreenModel::isFavorite() const {
    if (!isWeb()) return false;
    const std::string& u = state_.snapshot->url;
    return std::any_of(favorites_.begin(), favorites_.end(), [&](const BrowserFavorite& f) { return f.url == u; });
}

// Favourites come first as their own group, when there are some. The fixed sites get a heading
// just in that case; on their own they have nothing to be told apart from, and the heading stays
// empty.
QVariantList BrowserScreenModel::startGroups() const {
    const auto& t = texts();
    QVariantList groups;
    if (!favorites_.empty()) {
        QVariantList items;
        for (const auto& f : favorites_)
            items.push_back(QVariantMap{{QStringLiteral("label"), qs(f.title)}, {QStringLiteral("address"), qs(f.url)}});
        groups.push_back(QVariantMap{{QStringLiteral("heading"), qs(t.browserFavorites())}, {QStringLiteral("items"), items}});
    }
    QVariantList sites;
    for (const auto& s : kStartSites)
        sites.push_back(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(s.label)},
                                    {QStringLiteral("address"), QString::fromUtf8(s.address)}});
    groups.push_back(QVariantMap{{QStringLiteral("heading"), favorites_.empty() ? QString() : qs(t.browserSites())},
                                 {QStringLiteral("items"), sites}});
    return groups;
}

// Maps the shortcut names sent by the core to commands. Names not listed here do nothing.
void BrowserScreenModel::shortcut(const QString& name) {
    qCDebug(kvBrowserKeys).noquote() << "shortcut" << name;
    BrowserController* b = controller();
    if (!b) return;
    if (name == QLatin1String("Ctrl+L")) {
        emit editRequested();
    } else if (name == QLatin1String("Ctrl+T")) {
        newTab();
    } else if (name == QLatin1String("Ctrl+W")) {
        // This test must come before the index is used: without tabs activeTabIndex gives -1,
        // which the cast to size_t would turn into a huge index.
        if (!state_.snapshot || state_.snapshot->tabs.empty()) return;
        (void)b->tabClose(state_.snapshot->tabs[static_cast<std::size_t>(activeTabIndex())].id);
    } else if (name == QLatin1String("Ctrl+Tab")) {
        (void)b->cycle(1);
    } else if (name == QLatin1String("Ctrl+Shift+Tab")) {
        (void)b->cycle(-1);
    } else if (name == QLatin1String("Ctrl+H")) {
        openHistory(QStringLiteral("history"));
    } else if (name == QLatin1String("F5")) {
        (void)b->nav(QStringLiteral("reload"));
    }
}

void BrowserScreenModel::openHistory(const QString& section) {
    // The section is set before the tab is asked for, so the history view finds it when it
    // appears. It stays changed even if the tab is refused.
    setHistorySection(section);
    BrowserController* b = controller();
    if (!b) return;
    const CommandResult failure = b->tabHistory();
    if (too_many_tabs(failure)) {
        toast(texts().browserTabLimit());
    } else if (failure) {
        qCWarning(kvBrowserScreen).noquote() << "history tab:" << *failure;
    }
}

void BrowserScreenModel::newTab() {
    BrowserController* b = controller();
    if (!b) return;
    // The currently active tab is noted before the call, because a snapshot with the new tab may
    // arrive as soon as the core has the command.
    newTabEdit_.asked(activeTabId());
    const CommandResult failure = b->tabNew();
    if (too_many_tabs(failure)) {
        toast(texts().browserTabLimit());
    } else if (failure) {
        qCWarning(kvBrowserScreen).noquote() << "new tab:" << *failure;
    }
    // Refused, the field edits the tab that stays; opened, it edits the new tab once its
    // snapshot came (take).
    if (failure) {
        newTabEdit_.drop();
        emit editRequested();
    }
}

void BrowserScreenModel::selectTab(int id) {
    // Choosing another tab gives up a pending new-tab edit, so that the address field does not
    // begin editing on the tab just chosen.
    newTabEdit_.drop();
    if (BrowserController* b = controller()) (void)b->tabSelect(static_cast<uint32_t>(id));
}

void BrowserScreenModel::closeTab(int id) {
    if (BrowserController* b = controller()) (void)b->tabClose(static_cast<uint32_t>(id));
}

void BrowserScreenModel::nav(const QString& action) {
    if (BrowserController* b = controller()) (void)b->nav(action);
}

// True tells the field that the address was accepted. A refusal for an unsupported address also
// shows a toast; any other refusal just returns false.
bool BrowserScreenModel::submit(const QString& text) {
    BrowserController* b = controller();
    if (!b) return false;
    const CommandResult failure = b->navigate(text);
    if (!failure) return true;
    if (failure->contains(QLatin1String("unsupported_address"))) toast(texts().browserWebOnly());
    return false;
}

// Unlike submit, a refusal is only logged here, as there is no typed text to give back to the
// user.
void BrowserScreenModel::open(const QString& address) {
    BrowserController* b = controller();
    if (!b) return;
    if (const CommandResult failure = b->navigate(address))
        qCWarning(kvBrowserScreen).noquote() << "open:" << *failure;
}

void BrowserScreenModel::toggleFavorite() {
    state::Container* c = container_of(this, container_);
    if (!c || !isWeb()) return;
    try {
        // The toast follows the result of the toggle and not the star shown before it; an
        // unchanged result shows nothing.
        const FavoriteToggle done = c->notifier(browserFavoritesProvider).toggle(url(), title());
        if (done == FavoriteToggle::added) toast(texts().browserAddedFavorite());
        if (done == FavoriteToggle::removed) toast(texts().browserRemovedFavorite());
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "favorite:" << e.what();
    }
}

void BrowserScreenModel::hidePage() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        c->read(browserApiProvider)->hide();
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "hide:" << e.what();
    }
}

// Called by the timer every 3 seconds. It asks for a scan only while a web page is shown, and it
// logs failures at debug level because they could repeat with each tick.
void BrowserScreenModel::scanNow() {
    if (!isWeb()) return;
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        c->read(browserApiProvider)->scan();
    } catch (const std::exception& e) {
        qCDebug(kvBrowserScreen) << "scan:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// PageHost

namespace {
// The host that last placed the page, or null. There is one page but there can be several hosts,
// and this pointer keeps a host that is going away from hiding the page another one has already
// taken over.
PageHost* g_owner = nullptr;
}  // namespace

PageHost::PageHost(QQuickItem* parent) : QQuickItem(parent) {}

PageHost::~PageHost() { hidePage(); }

PageHost* PageHost::owner() { return g_owner; }

void PageHost::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    // The cached api belongs to the old container; dropping it makes the next api() call read from
    // the new one.
    api_.reset();
    emit containerChanged();
}

// Converts logical to physical pixels. At a ratio of 1.25, x = 10 becomes 12.5 and is rounded to
// 13, and a width of 100 becomes 125. Position and size are rounded independently.
std::array<int32_t, 4> PageHost::physical(const QRectF& r, double ratio) {
    auto px = [ratio](double v) { return static_cast<int32_t>(std::round(v * ratio)); };  // halves away from zero
    return {px(r.x()), px(r.y()), px(r.width()), px(r.height())};
}

// Deactivating hides the page at once. Activating only asks for a frame, because the page is shown
// from report, which runs after a frame.
void PageHost::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (!active_) hidePage();
    else if (window_) window_->update();  // the next frame shows the page again
    emit activeChanged();
}

// A found api is cached, but a missing container is not, so a later call tries again. Exceptions
// from the read pass through; the callers here catch them.
std::shared_ptr<BrowserApi> PageHost::api() {
    if (api_) return api_;
    state::Container* c = container_of(this, container_);
    if (!c) return nullptr;
    api_ = c->read(browserApiProvider);
    return api_;
}

void PageHost::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    // The connection to the former window has to go first, otherwise a host moved to another
    // window would keep reporting on the frames of both.
    QObject::disconnect(frames_);
    window_ = data.window;
    if (window_) {
        frames_ = connect(window_, &QQuickWindow::afterAnimating, this, &PageHost::afterFrame);
        try {
            (void)api();  // read now, while the QML context is there
        } catch (const std::exception& e) {
            qCWarning(kvBrowserScreen) << "page host:" << e.what();
        }
    } else {
        hidePage();
    }
}

// Runs on the GUI thread after the animations of a frame have advanced, so the geometry is that of
// the frame about to be drawn. Exceptions are caught here because they must not travel through
// Qt's signal code.
void PageHost::afterFrame() {
    try {
        report();
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "page rectangle:" << e.what();
    }
}

// Sends the rectangle to the browser when it changed or when this host does not own the page. An
// item without a size sends nothing, and a hidden or inactive one hides the page it had placed.
void PageHost::report() {
    if (!window_ || width() <= 0 || height() <= 0) return;
    if (!isVisible() || !active_) {
        if (last_) hidePage();
        return;
    }
    const QRectF logical = mapRectToItem(window_->contentItem(), QRectF(0, 0, width(), height()));
    const auto rect = physical(logical, window_->effectiveDevicePixelRatio());
    // The rectangle alone is not enough: if another host has placed the page since, this one must
    // send its rectangle again even though it is the same.
    if (last_ == rect && g_owner == this) return;
    auto browser = api();
    if (!browser) return;
    // Stored before the call, so a show that throws is logged once and not repeated on each frame
    // while the rectangle stays the same.
    last_ = rect;
    g_owner = this;
    ++reports_;
    browser->show(rect[0], rect[1], rect[2], rect[3]);
    emit reported();
}

// Hides the page just when this host owns it. Ownership is given up before the call, so it is
// released even if hiding throws.
void PageHost::hidePage() {
    if (g_owner == this) {
        g_owner = nullptr;
        try {
            if (auto browser = api()) browser->hide();
        } catch (const std::exception& e) {
            qCWarning(kvBrowserScreen) << "page hide:" << e.what();
        }
    }
    // Forgotten by a host that was not the owner too. With no remembered rectangle, the next
    // report sends it again even if nothing moved.
    last_.reset();
}

// ---------------------------------------------------------------------------------------------
// HistoryTabModel

HistoryTabModel::HistoryTabModel(QObject* parent) : QObject(parent) {
    // Each keystroke restarts this single-shot timer. Three letters typed 100 ms apart lead to one
    // load, 150 ms after the last.
    debounce_.setSingleShot(true);
    debounce_.setInterval(150);
    connect(&debounce_, &QTimer::timeout, this, &HistoryTabModel::load);
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &HistoryTabModel::changed);
}

HistoryTabModel::~HistoryTabModel() = default;

void HistoryTabModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit changed();
}

void HistoryTabModel::setSection(const QString& s) {
    if (section_ == s) return;
    section_ = s;
    emit changed();
}

std::shared_ptr<BrowserApi> HistoryTabModel::api() const {
    state::Container* c = container_of(this, container_);
    return c ? c->read(browserApiProvider) : nullptr;
}

// Favourites arrive through a watch and stay current, while visits are read by load and change
// only when it runs again. The first load is done here without the typing delay.
void HistoryTabModel::componentComplete() {
    complete_ = true;
    state::Container* c = container_of(this, container_);
    if (c) {
        try {
            favoritesWatch_ = c->watch(
                browserFavoritesProvider,
                [this](const std::vector<BrowserFavorite>& f) {
                    allFavorites_ = f;
                    emit changed();
                },
                true);
        } catch (const std::exception& e) {
            qCWarning(kvBrowserScreen) << "favorites:" << e.what();
        }
    }
    load();
}

// The new query filters the favourites at once, since their getter uses it directly. The visits
// follow when the timer fires.
void HistoryTabModel::search(const QString& text) {
    query_ = text;
    emit changed();
    debounce_.start();
}

// After this the visits are set in each case: a missing api or an exception gives an empty list,
// not the "not loaded yet" state that empty() treats differently.
void HistoryTabModel::load() {
    try {
        auto browser = api();
        visits_ = browser ? browser->history(query_.toStdString(), 500) : std::vector<api::BrowserVisit>{};
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "history:" << e.what();
        visits_ = std::vector<api::BrowserVisit>{};
    }
    emit changed();
}

QVariantList HistoryTabModel::days() const {
    QVariantList out;
    if (!visits_) return out;
    const auto& t = texts();
    // Read once for the whole list, so that the day headings are all worked out against the same
    // date, even around midnight.
    const QDate today = QDate::currentDate();
    for (const auto& day : visitsByDay(*visits_)) {
        QVariantList rows;
        for (const auto& v : day.visits) {
            const QString url = qs(v.url);
            const QString host = hostOf(url);
            // A visit without a title shows its host instead, and the label of its remove button
            // uses the same text.
            const QString title = v.title.empty() ? host : qs(v.title);
            // The id is passed as a double because that is the number type of JavaScript; whole
            // numbers up to 2^53 survive the way there and back through removeVisit.
            rows.push_back(QVariantMap{{QStringLiteral("id"), static_cast<double>(v.id)},
                                       {QStringLiteral("title"), title},
                                       {QStringLiteral("url"), url},
                                       {QStringLiteral("host"), host},
                                       {QStringLiteral("time"), QString::fromStdString(l10n::format_date(
                                                                    l10n::intl_locale(t.localeName()), v.visitedAt, "Hm"))},
                                       {QStringLiteral("removeLabel"), filled(t.browserRemoveVisit(), "name", title)}});
        }
        out.push_back(QVariantMap{{QStringLiteral("heading"), dayLabel(t, day.day, today).toUpper()},
                                  {QStringLiteral("rows"), rows}});
    }
    return out;
}

QVariantList HistoryTabModel::favorites() const {
    QVariantList out;
    const auto& t = texts();
    for (const auto& f : matchingFavorites(allFavorites_, query_)) {
        const QString title = qs(f.title);
        out.push_back(QVariantMap{{QStringLiteral("title"), title},
                                  {QStringLiteral("url"), qs(f.url)},
                                  {QStringLiteral("host"), hostOf(qs(f.url))},
                                  {QStringLiteral("removeLabel"), filled(t.browserRemoveFavoriteNamed(), "title", title)}});
    }
    return out;
}

// Before the first load the history is not called empty, so the empty text does not flash up while
// nothing has been read. Any section other than "history" is answered from the filtered
// favourites.
bool HistoryTabModel::empty() const {
    if (section_ == QLatin1String("history")) return visits_ && visits_->empty();
    return matchingFavorites(allFavorites_, query_).empty();
}

QString HistoryTabModel::emptyText() const {
    const auto& t = texts();
    // Trimmed, so a query of blanks counts as none and the section's own empty text is shown
    // instead of "nothing matches".
    const QString q = query_.trimmed();
    if (!q.isEmpty()) return filled(t.browserNothingMatches(), "query", q);
    return section_ == QLatin1String("history") ? qs(t.browserHistoryEmpty()) : qs(t.browserFavoritesEmpty());
}

// The list is read again even if the deletion failed, so it shows what the core still holds.
void HistoryTabModel::removeVisit(double id) {
    try {
        if (auto browser = api()) browser->historyDelete(static_cast<int64_t>(id));
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "history delete:" << e.what();
    }
    load();
}

// Removes by toggling, so it is meant for an address that is in the favourites; for another one
// the toggle would add it. No reload is needed, as the watch brings the new list.
void HistoryTabModel::removeFavorite(const QString& url, const QString& title) {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        (void)c->notifier(browserFavoritesProvider).toggle(url, title);
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "favorite remove:" << e.what();
    }
}

// No query is passed on, so clearing is not limited to the visits that the search currently shows.
void HistoryTabModel::clear() {
    try {
        if (auto browser = api()) browser->historyClear();
    } catch (const std::exception& e) {
        qCWarning(kvBrowserScreen) << "history clear:" << e.what();
    }
    load();
    views::Toast t;
    t.message = qs(texts().browserCleared());
    views::show_kv_toast(host_ ? static_cast<QObject*>(host_.data()) : this, t);
}

}  // namespace kestova::browser
