/*
 * Shows web pages as QML items in a layer of the application window, one for each tab, and
 * connects them with the core in both directions. The core calls in through the C function table
 * filled by the PageViews constructor; the QML views call back into methods such as
 * loadingChanged, which pass events on through the PageReports functions. Views are kept by tab,
 * profiles by data folder and unanswered scripts by token. prepare_web_engine has to run before
 * the application object exists, install_page_views once there is a window, and createView before
 * other calls can affect a tab.
 */
#include "kestova/browser/page_views.hpp"

#include <QtCore/QLoggingCategory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtGui/QOpenGLContext>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstring>
#include <exception>

#include "kestova/core_client/corva_lib.hpp"

// Off unless asked for (QT_LOGGING_RULES): when a page view shows, for frame measurements.
Q_LOGGING_CATEGORY(kvPageViews, "kestova.browser.views", QtInfoMsg)

// Qt's own setter of the contexts' shared context, which QGuiApplication calls when it is built
// with Qt::AA_ShareOpenGLContexts; exported by Qt GUI without a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kestova::browser {
namespace {

const QString kQml = QStringLiteral("qrc:/Kestova/Browser/");

// With this set, createView reports the browser as unavailable before it loads anything of the web
// engine.
bool forced_off() { return qEnvironmentVariable("KESTOVA_TEST_WEBENGINE") == QLatin1String("off"); }

bool is_web(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::string utf8(const QString& s) { return s.toStdString(); }
QString text(const uint8_t* bytes, int32_t length) {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), std::max<int32_t>(length, 0));
}
// Leaves room for the terminator: with a capacity of 8, "unavailable" is cut to the 7 bytes
// "unavail" and the zero goes to index 7. An empty failure writes just the terminator.
void write_error(const QString& failure, char* error, int32_t capacity) {
    if (!error || capacity < 1) return;
    const QByteArray bytes = failure.toUtf8().left(capacity - 1);
    std::memcpy(error, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    error[bytes.size()] = '\0';
}

// A report to the core never throws into the web engine's signal delivery.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("browser: %s: %s", what, e.what());
    } catch (...) {
        qWarning("browser: %s failed", what);
    }
}

// The module with the web engine's request interceptor (page_requests.cpp): beside the program,
// as installed, else where the build made it (tests). Loaded with the first profile, so that the
// web engine's libraries stay unloaded until a page is shown; null (logged) when it cannot load.
struct PageRequests {
    // Both signatures must match the exported functions in page_requests.cpp, because the symbols
    // are resolved by name and cast without a type check.
    QObject* (*make)(QObject* receiver) = nullptr;
    bool (*set)(QObject* profile, QObject* interceptor) = nullptr;
};
const PageRequests* page_requests() {
    // Runs once in the process. A failed load is remembered as null too and is not tried again.
    static const PageRequests* loaded = [] () -> const PageRequests* {
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libkv_page_requests.so"));
        if (!library.load()) library.setFileName(QStringLiteral(KV_PAGE_REQUESTS_BUILT));
        // The first test skips this load when the copy beside the program was loaded above. The
        // QLibrary object is local, but its destructor does not unload the library, so the
        // resolved functions stay valid.
        if (!library.isLoaded() && !library.load()) {
            qWarning("browser: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        auto* r = new PageRequests;  // never unloaded: the profiles hold its interceptor to the end
        r->make = reinterpret_cast<QObject* (*)(QObject*)>(library.resolve("kv_page_requests_new"));
        r->set = reinterpret_cast<bool (*)(QObject*, QObject*)>(library.resolve("kv_page_requests_set"));
        if (!r->make || !r->set) {
            qWarning("browser: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        return r;
    }();
    return loaded;
}

// QWebEngineLoadingInfo::LoadStatus, as the views' QML passes it.
constexpr int kLoadStarted = 0;
constexpr int kLoadSucceeded = 2;

// The object whose table the core holds. It lets a destructor tell whether the registration is its
// own or already belongs to another object.
PageViews* registered = nullptr;

}  // namespace

// What QtWebEngineQuick::initialize() would do, without loading the web engine: the web engine,
// loaded later with the first page view, then shares the application's OpenGL context.
void prepare_web_engine() {
    // Qt reads this attribute while the application object is built, so setting it later has no
    // effect on the shared context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const auto api = QQuickWindow::graphicsApi();
    // OpenGL and Vulkan are left as chosen; another API is replaced by OpenGL. This has to happen
    // before the first Quick window is made.
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

namespace {

// Drawn by the software renderer, the application may start without OpenGL's shared contexts
// (loading OpenGL costs the start about 100 ms there, and nothing else draws with it); the web
// engine needs them, so they are made before its first page view.
// True once the contexts are there.
bool share_contexts_late() {
    // Also covers repeated calls: once a context has been made below, the second test finds it.
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) || QOpenGLContext::globalShareContext()) return true;
    // With another backend no context is made here, and createView answers "unavailable".
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software")) return false;
    // The application owns the context, which therefore outlives the views and is not made again
    // for later ones.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
        delete context;
        return false;  // no OpenGL at all: the browser is unavailable
    }
    qt_gl_set_global_share_context(context);
    return true;
}

}  // namespace

// The blank page has no host and would fail is_web, so it is let through by exact comparison;
// other about: addresses are refused.
bool may_navigate(const QUrl& url) { return is_web(url) || url == QUrl(QStringLiteral("about:blank")); }

PageReports PageReports::core() {
    // The core is looked up at each report and not here, so building the functions does not touch
    // the library.
    auto api = [] { return &ui::CorvaLib::instance().api(); };
    PageReports r;
    r.starting = [api](uint32_t tab, const std::string& url) { api()->browserPageStarting(tab, url); };
    r.loaded = [api](uint32_t tab, bool ok, bool back, bool forward) { api()->browserPageLoaded(tab, ok, back, forward); };
    r.source = [api](uint32_t tab, const std::string& url, bool back, bool forward) {
        api()->browserPageSource(tab, url, back, forward);
    };
    r.title = [api](uint32_t tab, const std::string& title) { api()->browserPageTitle(tab, title); };
    r.message = [api](uint32_t tab, const std::string& kind, const std::string& url, const std::string& detail) {
        api()->browserPageMessage(tab, kind, url, detail);
    };
    return r;
}

PageViews::PageViews(QQuickItem* layer, PageReports reports, QObject* parent)
    : QObject(parent), layer_(layer), reports_(std::move(reports)) {
    // The table carries this object's address as its context, so the object must stay in place
    // while the table is registered. The lambdas capture nothing and can therefore serve as plain
    // C function pointers.
    table_.context = this;
    table_.on_window_thread = [](void* c) { return static_cast<PageViews*>(c)->onWindowThread(); };
    // An empty string from createView means success; other text is copied into the caller's error
    // buffer and the function returns false. The navigate entry below works the same way.
    table_.create_view = [](void* c, uint32_t tab, const uint8_t* folder, int32_t length, char* error, int32_t capacity) {
        const QString failure = static_cast<PageViews*>(c)->createView(tab, text(folder, length));
        write_error(failure, error, capacity);
        return failure.isEmpty();
    };
    table_.close_view = [](void* c, uint32_t tab) { static_cast<PageViews*>(c)->closeView(tab); };
    table_.show_view = [](void* c, uint32_t tab, int32_t x, int32_t y, int32_t w, int32_t h) {
        static_cast<PageViews*>(c)->showView(tab, x, y, w, h);
    };
    table_.hide_view = [](void* c, uint32_t tab) { static_cast<PageViews*>(c)->hideView(tab); };
    table_.navigate = [](void* c, uint32_t tab, const uint8_t* url, int32_t length, char* error, int32_t capacity) {
        const QString failure = static_cast<PageViews*>(c)->navigate(tab, text(url, length));
        write_error(failure, error, capacity);
        return failure.isEmpty();
    };
    table_.act = [](void* c, uint32_t tab, int32_t action) { static_cast<PageViews*>(c)->act(tab, action); };
    table_.run_script = [](void* c, uint32_t tab, const uint8_t* script, int32_t length, kv_script_done_fn done,
                           void* token) {
        // The bytes handed to done belong to a QByteArray that lives only for the call, so the
        // receiver has to copy what it keeps.
        static_cast<PageViews*>(c)->runScript(tab, text(script, length), [done, token](bool ok, const QByteArray& json) {
            done(token, ok, reinterpret_cast<const uint8_t*>(json.constData()), static_cast<int32_t>(json.size()));
        });
    };
}

PageViews::~PageViews() {
    // Comes first, so that the core no longer holds the table while the views are taken down. It
    // is guarded because an exception must not leave a destructor.
    if (registered == this) guarded("unregistering the page views", [] { register_page_views(nullptr); });
    // Scripts still running answer now (a timer of this object would never fire), and the views
    // go before the profiles they use, which are children of this object.
    for (auto& [tab, v] : views_) {
        failScripts(tab, true);
        delete v.item.data();
    }
    views_.clear();
    // The profiles are children and are deleted after the members of this object, the interceptor
    // included. They must let go of it here, or they would point to a deleted object for a while.
    if (const PageRequests* requests = interceptor_ ? page_requests() : nullptr)
        for (QObject* p : std::as_const(profiles_)) requests->set(p, nullptr);
}

bool PageViews::onWindowThread() const { return layer_ && QThread::currentThread() == layer_->thread(); }

// Tabs with the same folder share one profile, and with it cookies and cache. Null means that the
// engine, the interceptor module or the QML profile could not be had; createView then reports
// "unavailable".
QObject* PageViews::profileFor(const QString& folder) {
    if (QObject* p = profiles_.value(folder)) return p;
    releaseProfiles();
    QQmlEngine* engine = qmlEngine(layer_);
    const PageRequests* requests = page_requests();
    if (!engine || !requests) return nullptr;
    // One interceptor serves all profiles and reports to this object, which is why mediaRequested
    // has to work out the tab itself.
    if (!interceptor_) interceptor_.reset(requests->make(this));
    QQmlComponent component(engine, QUrl(kQml + QStringLiteral("PageProfile.qml")));
    QObject* made = component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject*>(this)}});
    // The class is checked by name and the properties below are set by name, so that this code
    // needs no web engine header or library.
    QObject* profile = made && made->inherits("QQuickWebEngineProfile") ? made : nullptr;
    if (!profile) {
        for (const auto& e : component.errors()) qWarning("browser: %s", qPrintable(e.toString()));
        delete made;
        return nullptr;
    }
    profile->setParent(this);
    // A persistent profile: cookies, storage and cache stay in the folder between runs.
    profile->setProperty("offTheRecord", false);  // a profile made in QML starts in memory only
    // The last part of the folder's path: "/data/web1" gives "web1".
    profile->setProperty("storageName", QFileInfo(folder).fileName());
    profile->setProperty("persistentStoragePath", folder);
    profile->setProperty("cachePath", folder + QStringLiteral("/cache"));
    requests->set(profile, interceptor_.get());
    profiles_.insert(folder, profile);
    return profile;
}

// A profile stays while its folder does: a new tab after the last one closed reuses it. One whose
// folder was removed (a probe's) goes once no view uses it.
void PageViews::releaseProfiles() {
    for (auto it = profiles_.begin(); it != profiles_.end();) {
        const QString folder = it.key();
        const bool used = std::any_of(views_.begin(), views_.end(), [&](const auto& v) { return v.second.folder == folder; });
        if (used || QFileInfo::exists(folder)) {
            ++it;
            continue;
        }
        it.value()->deleteLater();  // after the views it served
        it = profiles_.erase(it);
    }
}

// Returns an empty string on success. On failure it emits unavailable() and returns "unavailable",
// leaving no view for the tab.
QString PageViews::createView(uint32_t tab, const QString& dataFolder) {
    if (forced_off() || !layer_ || !share_contexts_late()) {
        emit unavailable();
        return QStringLiteral("unavailable");
    }
    // A second call for the same tab replaces its view; scripts still waiting on the old one are
    // answered as failed.
    closeView(tab);
    QQmlEngine* engine = qmlEngine(layer_);
    // The component is compiled once and reused for later tabs.
    if (engine && !component_) component_ = new QQmlComponent(engine, QUrl(kQml + QStringLiteral("PageView.qml")), this);
    QObject* profile = engine ? profileFor(dataFolder) : nullptr;
    QObject* made = profile && component_->isReady()
                        ? component_->createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject*>(this)},
                                                                   {QStringLiteral("tab"), static_cast<int>(tab)},
                                                                   {QStringLiteral("profile"), QVariant::fromValue<QObject*>(profile)}},
                                                                  qmlContext(layer_))
                        : nullptr;
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        if (component_)
            for (const auto& e : component_->errors()) qWarning("browser: %s", qPrintable(e.toString()));
        delete made;
        emit unavailable();
        return QStringLiteral("unavailable");
    }
    // The QObject parent owns the item, while the item parent places it in the scene; one does not
    // imply the other. It stays hidden until showView gives it a place and size.
    item->setParent(layer_);
    item->setParentItem(layer_);
    item->setVisible(false);
    views_[tab] = {item, dataFolder};
    return {};
}

void PageViews::closeView(uint32_t tab) {
    auto it = views_.find(tab);
    if (it == views_.end()) return;
    // A copy, since erasing the entry ends the original. The entry goes first, so late signals
    // from the page find no view and are dropped.
    const View v = it->second;
    views_.erase(it);
    // The answers come from the event loop, not from inside this call. The item is likewise
    // deleted later, as it may be in the middle of delivering a signal.
    failScripts(tab, false);
    if (v.item) {
        v.item->setVisible(false);
        v.item->deleteLater();
    }
    countShown();
}

void PageViews::showView(uint32_t tab, int x, int y, int width, int height) {
    QQuickItem* item = view(tab);
    if (!item || !layer_) return;
    // The core gives device pixels, the scene uses logical ones: at a ratio of 2, x = 200 and
    // width = 800 become 100 and 400. The position is then mapped from the scene into the layer,
    // which need not start at the window's corner.
    const qreal ratio = layer_->window() ? layer_->window()->devicePixelRatio() : 1.0;
    item->setPosition(layer_->mapFromScene(QPointF(x / ratio, y / ratio)));
    item->setSize(QSizeF(width / ratio, height / ratio));
    item->setVisible(true);
    countShown();
    qCDebug(kvPageViews) << "page view shown" << tab;
}

void PageViews::hideView(uint32_t tab) {
    if (QQuickItem* item = view(tab)) item->setVisible(false);
    countShown();
}

void PageViews::countShown() {
    if (!layer_) return;
    // isVisible() tells whether the item really is visible, parents included, so views in a hidden
    // layer do not count. Call this after each change to the views or their visibility to keep the
    // property right.
    const auto shown = std::count_if(views_.begin(), views_.end(), [](const auto& v) { return v.second.item && v.second.item->isVisible(); });
    layer_->setProperty("shownViews", static_cast<int>(shown));
}

// An empty answer means only that the address was accepted; how the load went comes later through
// loadingChanged. A malformed address fails the strict parsing and is refused like "file:" or
// "ftp:".
QString PageViews::navigate(uint32_t tab, const QString& url) {
    QQuickItem* item = view(tab);
    if (!item) return QStringLiteral("no_view");
    const QUrl target(url, QUrl::StrictMode);
    if (!may_navigate(target)) return QStringLiteral("unsupported_address");
    item->setProperty("url", target);
    return {};
}

void PageViews::act(uint32_t tab, int action) {
    // The action number is the index, 0 for goBack to 3 for reload, so the order must match what
    // the core sends. Numbers outside that range are ignored.
    static const char* const kMethods[] = {"goBack", "goForward", "stop", "reload"};
    QQuickItem* item = view(tab);
    if (item && action >= 0 && action < 4) QMetaObject::invokeMethod(item, kMethods[action]);
}

void PageViews::runScript(uint32_t tab, const QString& script, ScriptDone done) {
    QQuickItem* item = view(tab);
    if (!item) {
        // Without a view the failure is still answered, but from the event loop, so the caller is
        // not called back before this function returns.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false, {}); });
        return;
    }
    const int token = nextToken_++;
    // Stored before the script is started, so that its answer finds the entry. The token is what
    // the QML view hands back to scriptFinished.
    scripts_[token] = {tab, std::move(done)};
    QMetaObject::invokeMethod(item, "scan", Q_ARG(QVariant, script), Q_ARG(QVariant, token));
}

void PageViews::scriptFinished(int token, const QVariant& value) {
    auto it = scripts_.find(token);
    // An unknown token belongs to a script already answered, or failed when its view closed.
    // Ignoring it keeps done from running twice.
    if (it == scripts_.end()) return;
    // Taken out of the map before it is called, because done may start another script and change
    // the map.
    const ScriptDone done = std::move(it->second.done);
    scripts_.erase(it);
    QVariant plain = value;
    // QML may hand over the value wrapped as a QJSValue, which has to become a plain variant
    // before it can be turned into JSON.
    if (plain.metaType() == QMetaType::fromType<QJSValue>()) plain = plain.value<QJSValue>().toVariant();
    if (!plain.isValid()) {  // undefined: the script threw
        done(false, {});
        return;
    }
    const QJsonValue json = QJsonValue::fromVariant(plain);
    QByteArray bytes;
    if (json.isArray()) bytes = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    else if (json.isObject()) bytes = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    else bytes = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    done(true, bytes);
}

// The callbacks are collected first and called after the loop, since one of them could change the
// map being walked. With now set they run inside this call, otherwise from the event loop.
void PageViews::failScripts(uint32_t tab, bool now) {
    std::vector<ScriptDone> failed;
    for (auto it = scripts_.begin(); it != scripts_.end();) {
        if (it->second.tab != tab) {
            ++it;
            continue;
        }
        failed.push_back(std::move(it->second.done));
        it = scripts_.erase(it);
    }
    for (auto& done : failed) {
        if (now) done(false, {});
        else QTimer::singleShot(0, this, [done = std::move(done)] { done(false, {}); });
    }
}

// Null for a tab without a view; the callers then do nothing or report a failure, so late calls
// for a closed tab do no harm.
QQuickItem* PageViews::view(uint32_t tab) const {
    auto it = views_.find(tab);
    return it == views_.end() ? nullptr : it->second.item;
}

// UINT32_MAX stands for no tab, which means that number cannot be used for a real one.
uint32_t PageViews::tabOf(const QObject* item) const {
    for (const auto& [tab, v] : views_)
        if (v.item == item) return tab;
    return UINT32_MAX;
}

void PageViews::navigationState(uint32_t tab, bool& back, bool& forward) const {
    QQuickItem* item = view(tab);
    back = item && item->property("canGoBack").toBool();
    forward = item && item->property("canGoForward").toBool();
}

void PageViews::navigationRequested(quint32, QObject* request) {
    if (!request) return;
    // The main frame shows web pages only: file:, data:, javascript: and the rest never start.
    if (request->property("isMainFrame").toBool() && !may_navigate(request->property("url").toUrl()))
        QMetaObject::invokeMethod(request, "reject");
}

void PageViews::newWindowRequested(quint32 tab, const QUrl& url) {
    // Nothing is opened here: the browser decides whether the address becomes a tab.
    if (!is_web(url) || !view(tab)) return;
    guarded("page new window", [&] { reports_.message(tab, "newTab", utf8(url.toString(QUrl::FullyEncoded)), ""); });
}

void PageViews::keyPressed(quint32 tab, const QString& name) {
    if (!view(tab)) return;
    guarded("page key", [&] { reports_.message(tab, "key", "", utf8(name)); });
}

// A start is reported with its address; a later status ends the load, and only kLoadSucceeded
// counts as ok. A stopped load is therefore reported like a failed one.
void PageViews::loadingChanged(quint32 tab, int status, const QUrl& url) {
    if (!view(tab)) return;
    if (status == kLoadStarted) {
        if (!may_navigate(url)) return;  // refused before it starts (navigationRequested)
        guarded("page starting", [&] { reports_.starting(tab, utf8(url.toString(QUrl::FullyEncoded))); });
        return;
    }
    bool back, forward;
    navigationState(tab, back, forward);
    const bool ok = status == kLoadSucceeded;
    guarded("page loaded", [&] { reports_.loaded(tab, ok, back, forward); });
}

void PageViews::sourceChanged(quint32 tab) {
    QQuickItem* item = view(tab);
    if (!item) return;
    bool back, forward;
    navigationState(tab, back, forward);
    // The address is read from the view, as the signal brings only the tab. It is sent fully
    // encoded, the form used for the other addresses reported here.
    const QString url = item->property("url").toUrl().toString(QUrl::FullyEncoded);
    guarded("page source", [&] { reports_.source(tab, utf8(url), back, forward); });
}

void PageViews::titleChanged(quint32 tab) {
    QQuickItem* item = view(tab);
    if (!item) return;
    const QString title = item->property("title").toString();
    guarded("page title", [&] { reports_.title(tab, utf8(title)); });
}

void PageViews::downloadRequested(QObject* download) {
    if (!download) return;
    const uint32_t tab = tabOf(download->property("view").value<QObject*>());
    const QString url = download->property("url").toUrl().toString(QUrl::FullyEncoded);
    // A download from an unknown view is not reported, but it is cancelled all the same.
    if (tab != UINT32_MAX) guarded("page download", [&] { reports_.message(tab, "download", utf8(url), ""); });
    QMetaObject::invokeMethod(download, "cancel");  // the downloads service fetches it, never the web engine
}

void PageViews::mediaRequested(const QUrl& firstParty, const QUrl& url, const QString& type) {
    // The profile's interceptor does not know the page: the request belongs to the view whose
    // page is on the request's site, the shown one first.
    if (!is_web(url)) return;
    const QString site = firstParty.host();
    auto on_site = [&](const View& v) {
        if (!v.item) return false;
        const QString host = v.item->property("url").toUrl().host();
        return !site.isEmpty() && (host == site || host.endsWith(QLatin1Char('.') + site));
    };
    uint32_t owner = UINT32_MAX;
    for (const auto& [tab, v] : views_) {
        if (!on_site(v)) continue;
        // The first match is kept unless a visible one follows, which ends the search. With tabs 1
        // and 3 on the site and 3 shown, the owner is first 1, then 3.
        if (owner == UINT32_MAX || v.item->isVisible()) owner = tab;
        if (v.item->isVisible()) break;
    }
    if (owner == UINT32_MAX) return;
    guarded("page request",
            [&] { reports_.message(owner, "request", utf8(url.toString(QUrl::FullyEncoded)), utf8(type)); });
}

void register_page_views(PageViews* views) {
    // The core gets a pointer into the object, not a copy, so the object must unregister before it
    // goes, as its destructor does. If this call throws, the line below is skipped and the old
    // registration stays on record.
    ui::CorvaLib::instance().setBrowserHost(views ? &views->table() : nullptr);
    registered = views;
}

// Returns null when the layer cannot be made. Otherwise the window owns the result, and the layer
// belongs to the window's content item.
PageViews* install_page_views(QQuickView* window, PageReports reports) {
    QQmlComponent component(window->engine(), QUrl(kQml + QStringLiteral("PageLayer.qml")));
    auto* layer = qobject_cast<QQuickItem*>(component.create(window->engine()->rootContext()));
    if (!layer) {
        for (const auto& e : component.errors()) qWarning("browser: %s", qPrintable(e.toString()));
        return nullptr;
    }
    layer->setParent(window->contentItem());
    layer->setParentItem(window->contentItem());
    auto* views = new PageViews(layer, std::move(reports), window);
    try {
        // If the core refuses, the views are still returned but are not recorded as registered, so
        // their destructor will not try to unregister them.
        register_page_views(views);
    } catch (const std::exception& e) {
        qWarning("browser: registering the page views: %s", e.what());
    }
    return views;
}

}  // namespace kestova::browser
