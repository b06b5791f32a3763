// The embedded browser's page views: one QtWebEngine view per web tab, laid in an overlay layer of
// the main window, served to the core as its page-view host (kv_browser_host).
//
// The core decides which tab has a view, which one is shown and what it loads; this side creates
// the views, places the shown one at the rectangle the core gives (pixels of the window, divided
// by the device pixel ratio) and reports what each page does back through the page-report calls:
// load started, finished or failed, address and title changes, media requests, downloads, the
// page scan's value.
//
// Safety: a view's main frame loads only http(s) pages and about:blank; any other navigation is
// refused before it starts. A page's new-window request opens nothing (an http(s) address is
// reported as "newTab", and the browser opens it as a tab). A download is reported and
// cancelled: nothing is written. The browser's seven keys pressed while a page has the keyboard
// (F5 with or without Shift, Ctrl+L, Ctrl+T, Ctrl+W, Ctrl+H, Ctrl+Tab, Ctrl+Shift+Tab) never reach
// the page: they are reported as "key" with their name. Every other key goes to the page.
//
// Threads: the UI thread only, which owns the window; the core calls the table from its
// synchronous browser calls made on this thread. Failures answer texts: "unavailable" when the
// web engine cannot start (KESTOVA_TEST_WEBENGINE=off forces it), "no_view" for a tab without a
// view, "unsupported_address" for a load that is not a web page.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kestova_bridge.h"

class QQuickItem;
class QQuickView;
class QQmlComponent;

namespace kestova::browser {

// Before the application object exists: sets up the shared graphics contexts the web engine needs
// (loaded later, with the first page view: until then no web engine library is in the process).
void prepare_web_engine();

// What the views tell the core; `core()` sends each report through the core client.
struct PageReports {
    std::function<void(uint32_t tab, const std::string& url)> starting;
    std::function<void(uint32_t tab, bool succeeded, bool back, bool forward)> loaded;
    std::function<void(uint32_t tab, const std::string& url, bool back, bool forward)> source;
    std::function<void(uint32_t tab, const std::string& title)> title;
    // kind "request" (detail: the resource type), "download", "newTab" or "key" (detail: its name).
    std::function<void(uint32_t tab, const std::string& kind, const std::string& url, const std::string& detail)> message;
    static PageReports core();
};

// Whether a main-frame navigation to `url` may start: http(s) pages and about:blank.
bool may_navigate(const QUrl& url);

class PageViews : public QObject {
    Q_OBJECT

public:
    using ScriptDone = std::function<void(bool ok, const QByteArray& json)>;

    // `layer` is the overlay item the views live in; it must belong to a window and a QML engine.
    PageViews(QQuickItem* layer, PageReports reports, QObject* parent = nullptr);
    ~PageViews() override;

    // The table for kv_browser_set_host; valid while this object lives.
    const kv_browser_host& table() const { return table_; }

    bool onWindowThread() const;
    // An empty text on success, else the failure.
    QString createView(uint32_t tab, const QString& dataFolder);
    void closeView(uint32_t tab);
    void showView(uint32_t tab, int x, int y, int width, int height);
    void hideView(uint32_t tab);
    QString navigate(uint32_t tab, const QString& url);
    void act(uint32_t tab, int action);
    // `done` runs once, later, on this thread (ok false when the script failed or the view went).
    void runScript(uint32_t tab, const QString& script, ScriptDone done);

    QQuickItem* view(uint32_t tab) const;

    // From the views' QML.
    Q_INVOKABLE void navigationRequested(quint32 tab, QObject* request);
    Q_INVOKABLE void newWindowRequested(quint32 tab, const QUrl& url);
    Q_INVOKABLE void keyPressed(quint32 tab, const QString& name);
    Q_INVOKABLE void loadingChanged(quint32 tab, int status, const QUrl& url);
    Q_INVOKABLE void sourceChanged(quint32 tab);
    Q_INVOKABLE void titleChanged(quint32 tab);
    Q_INVOKABLE void downloadRequested(QObject* download);
    Q_INVOKABLE void scriptFinished(int token, const QVariant& value);

    // A media request seen by the profile's interceptor, for the view whose page it serves (web
    // addresses only).
    Q_INVOKABLE void mediaRequested(const QUrl& firstParty, const QUrl& url, const QString& type);

signals:
    void unavailable();

private:
    struct View {
        QPointer<QQuickItem> item;
        QString folder;
    };
    QObject* profileFor(const QString& folder);
    void releaseProfiles();
    uint32_t tabOf(const QObject* item) const;
    void navigationState(uint32_t tab, bool& back, bool& forward) const;
    void failScripts(uint32_t tab, bool now);
    void countShown();  // the layer's `shownViews`: how many page views are on screen

    QPointer<QQuickItem> layer_;
    PageReports reports_;
    kv_browser_host table_{};
    QQmlComponent* component_ = nullptr;
    std::unique_ptr<QObject> interceptor_;  // made by the web engine's module with the first profile
    std::map<uint32_t, View> views_;
    QHash<QString, QObject*> profiles_;  // QQuickWebEngineProfile
    uint32_t shown_ = 0;
    bool hasShown_ = false;
    struct Script {
        uint32_t tab;
        ScriptDone done;
    };
    std::map<int, Script> scripts_;
    int nextToken_ = 1;
};

// Registers `views` as the core's page-view host (null unregisters). Throws the client's
// StateError before the core client is initialised.
void register_page_views(PageViews* views);

// Lays the page layer over the window's content and registers its views with the core; the views
// live as long as the window; their reports go to the core unless given. Null (logged) when the layer cannot be made.
PageViews* install_page_views(QQuickView* window, PageReports reports = PageReports::core());

}  // namespace kestova::browser
