/*
 * Keeps a copy of the browser provider's latest state for a QML phone view and passes the view's
 * actions on to that provider. subscribe() installs a watch, and read() copies the availability
 * and page snapshot and emits changed(); the getters compute their values from that copy. Tab and
 * navigation commands go to the provider's notifier and leave the copy alone, so their effect
 * shows up only through a later read(). Refusals end as a toast or a log line. The quick download
 * is a coroutine that can outlast the model, so it checks a shared alive flag after waiting.
 */
#include "kestova/browser/phone_browser.hpp"

#include <QtCore/QFile>
#include <QtQml/QQmlEngine>

#include "kestova/browser/browser_controller.hpp"
#include "kestova/browser/browser_screen.hpp"
#include "kestova/browser/candidates.hpp"
#include "kestova/browser/media_download.hpp"
#include "kestova/browser/phone_browser_rules.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"

namespace kestova::browser {
namespace {

// Looked up on each call rather than cached, so a label uses the texts that are current when it is
// built.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// The length is passed explicitly because a string_view need not end in a null byte.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString q(const std::string& text) { return QString::fromStdString(text); }

QString counted(std::string_view one, std::string_view other, double count) {
    return q(texts().plural({{}, one, other}, count));
}

QString media_text(uint32_t count) { return counted(texts().browserMediaOne(), texts().browserMediaOther(), count); }

}  // namespace

PhoneBrowserModel::PhoneBrowserModel(QObject* parent) : QObject(parent) {}

// A suspended download coroutine holds its own reference to this flag, so it can still read it
// after the model is gone and stop before touching any member.
PhoneBrowserModel::~PhoneBrowserModel() { *alive_ = false; }

void PhoneBrowserModel::setContainer(state::Container* container) {
    // Setting the same container again keeps the running watch and emits nothing.
    if (container_ == container) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

// Until QML has finished creating the object, only an explicitly set container is used; from here
// on the one attached to the engine will do as well.
void PhoneBrowserModel::componentComplete() {
    complete_ = true;
    subscribe();
}

// A container set explicitly wins; otherwise the one attached to this object's QML engine is used.
// The result can be null, so callers check it.
state::Container* PhoneBrowserModel::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void PhoneBrowserModel::subscribe() {
    // With a container set early this runs twice, once from setContainer() and again on
    // completion; the second run simply replaces the first watch.
    if (!complete_ && !container_) return;
    // Cancelled before the new lookup, so two watches never feed the model at once and no old one
    // survives if the lookup or the new watch fails.
    watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("phone browser: no state container");
        return;
    }
    try {
        watch_ = c->watch(browserProvider, [this](const BrowserState&) { read(); });
    } catch (...) {
        qWarning("phone browser: watching the browser failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    // Fills the model right away instead of waiting for the next change, and still does so when
    // setting up the watch threw.
    read();
}

// Without a container nothing changes and nothing is emitted. If reading the provider throws, the
// previous values stay in place and changed() still goes out.
void PhoneBrowserModel::read() {
    try {
        state::Container* c = effectiveContainer();
        if (!c) return;
        const BrowserState& s = c->read(browserProvider);
        available_ = s.available;
        snapshot_ = s.snapshot;
    } catch (...) {
        qWarning("phone browser: reading the browser failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    emit changed();
    // Checked after changed(), so whoever handles editRequested() already sees the new tab's data
    // in the getters.
    if (newTabEdit_.arrived(activeTab())) emit editRequested();
}

std::optional<uint32_t> PhoneBrowserModel::activeTab() const {
    return snapshot_ ? active_tab_id(*snapshot_) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// What the frame shows

QVariant PhoneBrowserModel::available() const { return available_ ? QVariant(*available_) : QVariant(); }
QString PhoneBrowserModel::kind() const { return snapshot_ ? q(snapshot_->kind) : QString(); }
// Also serves as the null check: getters that test web() first may dereference snapshot_ without
// testing it again.
bool PhoneBrowserModel::web() const { return snapshot_ && is_web(*snapshot_); }
bool PhoneBrowserModel::loading() const { return web() && snapshot_->loading; }
QString PhoneBrowserModel::url() const { return snapshot_ ? q(snapshot_->url) : QString(); }
QString PhoneBrowserModel::title() const { return snapshot_ ? q(snapshot_->title) : QString(); }
int PhoneBrowserModel::tabCount() const { return snapshot_ ? static_cast<int>(snapshot_->tabs.size()) : 0; }

QString PhoneBrowserModel::tabsLabel() const {
    return counted(texts().phoneBrowserTabsOne(), texts().phoneBrowserTabsOther(), tabCount());
}

QString PhoneBrowserModel::addressIcon() const {
    return address_icon_name(snapshot_ ? address_icon(*snapshot_) : AddressIcon::search);
}

QString PhoneBrowserModel::addressHost() const {
    return web() && !snapshot_->url.empty() ? splitAddress(url()).host : QString();
}

QString PhoneBrowserModel::addressRest() const {
    return web() && !snapshot_->url.empty() ? splitAddress(url()).rest : QString();
}

// Counts the same list that candidates() returns, so the number and the rows agree for a given
// snapshot.
int PhoneBrowserModel::mediaCount() const {
    return web() ? static_cast<int>(candidatesOf(*snapshot_).size()) : 0;
}

QString PhoneBrowserModel::mediaLabel() const { return media_text(static_cast<uint32_t>(mediaCount())); }

// The count is appended directly, so any space before it has to be part of the translated text.
QString PhoneBrowserModel::downloadLabel() const {
    return q(texts().phoneBrowserDownload()) + QString::number(mediaCount());
}

bool PhoneBrowserModel::canBack() const { return snapshot_ && phone_bar_buttons(*snapshot_).back; }
bool PhoneBrowserModel::canForward() const { return snapshot_ && phone_bar_buttons(*snapshot_).forward; }
bool PhoneBrowserModel::canHome() const { return snapshot_ && phone_bar_buttons(*snapshot_).home; }

void PhoneBrowserModel::setSection(const QString& section) {
    if (section_ == section) return;
    section_ = section;
    emit sectionChanged();
}

QVariantList PhoneBrowserModel::tabs() const {
    QVariantList out;
    if (!snapshot_) return out;
    for (const api::BrowserTab& tab : snapshot_->tabs) {
        const bool webTab = tab.kind == "web";
        const QString label = tabLabel(texts(), tab);
        // The id is narrowed to int for QML; selectTab() and closeTab() cast it back to uint32_t.
        out << QVariantMap{{QStringLiteral("id"), static_cast<int>(tab.id)},
                           {QStringLiteral("kind"), q(tab.kind)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("closeLabel"), tabCloseLabel(texts(), label)},
                           {QStringLiteral("detail"),
                            webTab ? phone_tab_detail(hostOf(q(tab.url)), tab.mediaCount, media_text(tab.mediaCount))
                                   : QString()},
                           {QStringLiteral("active"), tab.active}};
    }
    return out;
}

QVariantList PhoneBrowserModel::candidates() const {
    QVariantList out;
    if (!web()) return out;
    // The chip joins the translated kind and the label: a kind shown as "Video" with the label
    // "1080p" gives "Video · 1080p".
    for (const Candidate& c : candidatesOf(*snapshot_))
        out << QVariantMap{{QStringLiteral("url"), c.url},
                           {QStringLiteral("kind"), c.kind},
                           {QStringLiteral("label"), c.label},
                           {QStringLiteral("chip"), kind_label(texts(), c.kind) + QStringLiteral(" · ") + c.label}};
    return out;
}

// ---------------------------------------------------------------------------------------------
// Actions

void PhoneBrowserModel::leave() {
    try {
        if (state::Container* c = effectiveContainer())
            if (auto router = c->read(router::routerProvider)) router->go(QStringLiteral("/get"));
    } catch (...) {
        qWarning("phone browser: leaving failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void PhoneBrowserModel::back() {
    // Steps back within the page when phone_back() says so; in every other case, including before
    // the first snapshot, it leaves the browser.
    if (snapshot_ && phone_back(*snapshot_) == PhoneBack::pageBack) {
        nav(QStringLiteral("back"));
        return;
    }
    leave();
}

namespace {

// The answer of a command that opens a tab: toasts the tab limit, logs any other refusal.
bool opened(PhoneBrowserModel* model, const char* what, const CommandResult& failure) {
    // A CommandResult holds a value only when the command was refused, and that value is the
    // reason; empty means success.
    if (!failure) return true;
    if (is_tab_limit(*failure))
        emit model->toast(q(texts().browserTabLimit()));
    else
        qWarning("phone browser: %s refused: %s", what, qPrintable(*failure));
    return false;
}

}  // namespace

// The active tab is recorded before the command is sent, so that read() can compare against it
// even if the new state comes in while tabNew() is still running. A refusal drops the request,
// otherwise a later, unrelated tab change could open the address editor.
bool PhoneBrowserModel::newTab() {
    state::Container* c = effectiveContainer();
    if (!c) return false;
    newTabEdit_.asked(activeTab());
    if (opened(this, "new tab", c->notifier(browserProvider).tabNew())) return true;
    newTabEdit_.drop();
    return false;
}

void PhoneBrowserModel::openHistory(const QString& section) {
    // Set before the tab is requested, so the section is already right when the history tab
    // appears; it stays set if the request is refused.
    setSection(section);
    state::Container* c = effectiveContainer();
    if (!c) return;
    opened(this, "history tab", c->notifier(browserProvider).tabHistory());
}

QString PhoneBrowserModel::editText() const { return snapshot_ ? phone_edit_text(*snapshot_) : QString(); }

// True means the navigation was accepted, not that the page has loaded. Text that fails
// phone_submittable() is turned down silently, while any refusal by the notifier shows the same
// toast whatever its reason.
bool PhoneBrowserModel::submit(const QString& text) {
    if (!phone_submittable(text)) return false;
    state::Container* c = effectiveContainer();
    if (!c) return false;
    if (const CommandResult failure = c->notifier(browserProvider).navigate(text)) {
        emit toast(q(texts().browserWebOnly()));
        return false;
    }
    return true;
}

void PhoneBrowserModel::nav(const QString& action) {
    if (state::Container* c = effectiveContainer())
        if (const CommandResult failure = c->notifier(browserProvider).nav(action))
            qInfo("phone browser: %s failed: %s", qPrintable(action), qPrintable(*failure));
}

void PhoneBrowserModel::selectTab(int id) {
    // Choosing an existing tab ends the wait for a new one; without this the switch could be
    // mistaken for the new tab arriving.
    newTabEdit_.drop();
    if (state::Container* c = effectiveContainer())
        if (const CommandResult failure = c->notifier(browserProvider).tabSelect(static_cast<uint32_t>(id)))
            qInfo("phone browser: selecting a tab failed: %s", qPrintable(*failure));
}

void PhoneBrowserModel::closeTab(int id) {
    if (state::Container* c = effectiveContainer())
        if (const CommandResult failure = c->notifier(browserProvider).tabClose(static_cast<uint32_t>(id)))
            qInfo("phone browser: closing a tab failed: %s", qPrintable(*failure));
}

QVariantList PhoneBrowserModel::menuRows() const {
    QVariantList out;
    if (!snapshot_) return out;
    // Looked up once for the page and repeated on each row. It stays false for pages that are not
    // web pages and when the lookup throws, so the menu still opens.
    bool favorite = false;
    state::Container* c = effectiveContainer();
    if (c && web()) {
        try {
            favorite = c->notifier(browserFavoritesProvider).has(url());
        } catch (...) {
            qWarning("phone browser: reading the favourites failed: %s",
                     qPrintable(state::error_text(std::current_exception())));
        }
    }
    for (const PhoneMenuRow& row : phone_menu_rows(*snapshot_))
        out << QVariantMap{{QStringLiteral("name"), phone_menu_entry_name(row.entry)},
                           {QStringLiteral("enabled"), row.enabled},
                           {QStringLiteral("favorite"), favorite},
                           {QStringLiteral("url"), url()},
                           {QStringLiteral("title"), title()}};
    return out;
}

// The address and title come from the caller, as menuRows() puts them in each row, so the toggle
// applies to the page the menu was built for even if the snapshot has moved on.
void PhoneBrowserModel::toggleFavorite(const QString& url, const QString& title) {
    state::Container* c = effectiveContainer();
    if (!c || url.isEmpty()) return;
    switch (c->notifier(browserFavoritesProvider).toggle(url, title)) {
    case FavoriteToggle::added: emit toast(q(texts().browserAddedFavorite())); break;
    case FavoriteToggle::removed: emit toast(q(texts().browserRemovedFavorite())); break;
    case FavoriteToggle::unchanged: qWarning("phone browser: the favourite toggle was refused"); break;
    }
}

// Starts from the main candidate. Off the web the address is empty and the tab is "video"; a web
// page without a candidate also gives an empty address, with the tab chosen for an empty kind.
QVariantMap PhoneBrowserModel::formatsStart() const {
    if (!web()) return {{QStringLiteral("url"), QString()}, {QStringLiteral("tab"), QStringLiteral("video")}};
    const std::optional<Candidate> main = mainCandidate(candidatesOf(*snapshot_));
    return {{QStringLiteral("url"), main ? main->url : QString()},
            {QStringLiteral("tab"), formats_start_tab(main ? main->kind : QString())}};
}

// The address must match a candidate exactly, and the first match decides; an unknown one gets the
// tab for an empty kind.
QString PhoneBrowserModel::startTabFor(const QString& url) const {
    if (web())
        for (const Candidate& c : candidatesOf(*snapshot_))
            if (c.url == url) return formats_start_tab(c.kind);
    return formats_start_tab(QString());
}

void PhoneBrowserModel::quickDownload() {
    // busy_ lets one quick download run at a time. The coroutine runs up to its first wait as soon
    // as it is called and sets the flag in that stretch, so a second quick tap already finds it
    // set.
    if (busy_ || !web() || !mainCandidate(candidatesOf(*snapshot_))) return;
    downloads::run_logged(quickDownloadTask(), "phone quick download");
}

QCoro::Task<void> PhoneBrowserModel::quickDownloadTask() {
    const std::optional<Candidate> main = mainCandidate(candidatesOf(*snapshot_));
    // Becomes null by itself if the container is destroyed while the coroutine is suspended.
    QPointer<state::Container> c = effectiveContainer();
    if (!main || !c) co_return;
    busy_ = true;
    emit busyChanged();
    // A local copy is needed because alive_ itself is a member and cannot be read once the model
    // is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    const QString link = main->url;
    QString message;
    try {
        std::shared_ptr<downloads::GetApi> get = c->read(downloads::getApiProvider);
        const api::Analysis analysis = co_await get->analyze(link.toStdString());
        if (!*alive || !c) co_return;
        std::optional<api::FormatOffer> offer;
        if (analysis.status == api::AnalysisStatus::ready && analysis.media) {
            // The preferences as they are now; none while they load or when they failed.
            std::optional<api::GetSettings> settings;
            // Failing to read the preferences is caught here, so the download carries on with
            // empty settings instead of ending in the outer handler.
            try {
                if (const auto* read = c->read(downloads::getSettingsProvider).value()) settings = *read;
            } catch (...) {
                qInfo("phone browser: no download preferences: %s", qPrintable(state::error_text(std::current_exception())));
            }
            // Video comes first and audio is only the fallback: with no usable video offer and one
            // suitable audio offer, the audio is downloaded.
            offer = downloads::preferredFormat(analysis.media->videoOffers, settings, false);
            if (!offer) offer = downloads::preferredFormat(analysis.media->audioOffers, settings, true);
        }
        // Thrown so that an analysis that is not ready, or has no usable format, ends in the same
        // handler and toast as a failed request.
        if (!offer) throw std::runtime_error("no media or no format to download");
        const api::FormatOffer chosen = *offer;
        co_await startDownload(*c, texts(), *analysis.media, chosen, true);
        if (!*alive) co_return;
        message = q(l10n::fill(texts().browserAddedToQueue(), {{"quality", downloads::shortQuality(chosen).toStdString()}}));
    } catch (...) {
        // An exception can also arrive after the model is gone, so the flag is checked before any
        // member is used.
        if (!*alive) co_return;
        qInfo("phone browser: quick download failed: %s",
              qPrintable(downloads::log_safe(state::error_text(std::current_exception()))));
        message = q(texts().browserProtected());
    }
    // Success and caught failure both come through here. The flag is cleared before the toast, so
    // a handler of the toast can already start another download.
    busy_ = false;
    emit busyChanged();
    emit toast(message);
}

QString PhoneBrowserModel::linkedView(const QString& qrcUrl) const {
    // Dropping the first three characters turns the URL into a Qt resource path that QFile
    // understands: "qrc:/a/B.qml" becomes ":/a/B.qml". An existing resource gives back the URL
    // unchanged, anything else an empty string.
    return qrcUrl.startsWith(QLatin1String("qrc:/")) && QFile::exists(qrcUrl.mid(3)) ? qrcUrl : QString();
}

}  // namespace kestova::browser
