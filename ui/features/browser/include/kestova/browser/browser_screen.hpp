// The desktop browser screen's view models and the page host.
//
// BrowserScreenModel: the frame's state from browserProvider and browserFavoritesProvider (tabs,
// toolbar, address parts, the page's media candidates, where the panel and the strip go), the
// seven shortcuts (from the frame's keys and from the page's signals), the toasts of refusals, the
// periodic media scan (every 3 s while a web page shows) and the download addresses a page
// starts, which open the downloads' analysis route.
//
// PageHost: the rectangle over which the core places the active tab's page view. After every
// frame in which it moved, changed size or came back into view it hands its rectangle to the core
// (browserShow, physical pixels of the window: logical coordinates × the device pixel ratio,
// rounded half away from zero); a frame that changed nothing sends nothing. Hidden, made inactive
// (`active` false: its screen is no longer the router's current page, even while that page still
// plays its exit) or destroyed, it hides the page view, but only when it is the host that last
// showed it. It keeps the browser seam it first read, so that its teardown still reaches the page
// view after its QML context went.
//
// HistoryTabModel: the visits (browserHistory, 500 at most, the query as typed, 150 ms after the
// last change of the search), grouped by local day with their headings, the filtered favourites,
// removing one row and clearing.
//
// All take the container set, else the one attached to their QML engine. UI thread only; no
// action throws (failures are logged or shown as the screen's texts).
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/browser/browser_controller.hpp"
#include "kestova/browser/candidates.hpp"
#include "kestova/browser/new_tab_edit.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::browser {

// The candidate as the panel and the strip show it.
QVariantMap candidate_map(const l10n::L10n& texts, const Candidate& c);
// The name of a candidate kind ("Video" for any kind it does not know).
QString kind_label(const l10n::L10n& texts, const QString& kind);
// The start page's fixed sites (label, home page), in their order.
struct Site {
    const char* label;
    const char* address;
};
extern const std::array<Site, 8> kStartSites;

class BrowserScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)  // "starting", "ready", "failed"
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool isWeb READ isWeb NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // The active tab's place in `tabs`: the first marked active, else 0; -1 without tabs.
    Q_PROPERTY(int activeTabIndex READ activeTabIndex NOTIFY changed)
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY changed)
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY changed)
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY changed)
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY changed)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY changed)
    Q_PROPERTY(QString historySection READ historySection WRITE setHistorySection NOTIFY changed)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(QString addressUrl READ addressUrl NOTIFY changed)
    Q_PROPERTY(QString addressHost READ addressHost NOTIFY changed)
    Q_PROPERTY(QString addressRest READ addressRest NOTIFY changed)
    Q_PROPERTY(bool addressSecure READ addressSecure NOTIFY changed)
    // The start page's groups: [{ heading, items: [{ label, address }] }]; the heading is empty
    // for the sites alone.
    Q_PROPERTY(QVariantList startGroups READ startGroups NOTIFY changed)

public:
    explicit BrowserScreenModel(QObject* parent = nullptr);
    ~BrowserScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);

    QString status() const;
    bool hasSnapshot() const { return state_.snapshot.has_value(); }
    bool desktop() const { return desktop_; }
    QString kind() const;
    bool isWeb() const;
    QString url() const;
    QString title() const;
    bool loading() const;
    bool canGoBack() const;
    bool canGoForward() const;
    QVariantList tabs() const;
    int activeTabIndex() const;
    QVariantList candidates() const;
    int mediaCount() const { return static_cast<int>(candidates_.size()); }
    bool panelOpen() const { return panelOpen_; }
    void setPanelOpen(bool open);
    bool panelShown() const { return panelOpen_ && isWeb() && !candidates_.empty(); }
    bool stripShown() const { return !panelOpen_ && isWeb() && !candidates_.empty(); }
    QString historySection() const { return historySection_; }
    void setHistorySection(const QString& section);
    bool isFavorite() const;
    QString addressUrl() const { return isWeb() ? url() : QString(); }
    QString addressHost() const { return address_.host; }
    QString addressRest() const { return address_.rest; }
    bool addressSecure() const { return address_.secure; }
    QVariantList startGroups() const;

    // One of the seven shortcuts by name ("F5", "Ctrl+L", "Ctrl+T", "Ctrl+W", "Ctrl+H", "Ctrl+Tab",
    // "Ctrl+Shift+Tab"); any other name does nothing.
    Q_INVOKABLE void shortcut(const QString& name);
    Q_INVOKABLE void openHistory(const QString& section);
    Q_INVOKABLE void newTab();
    Q_INVOKABLE void selectTab(int id);
    Q_INVOKABLE void closeTab(int id);
    Q_INVOKABLE void nav(const QString& action);
    // The address field's submit: true when the browser took it (the field then gives up focus).
    Q_INVOKABLE bool submit(const QString& text);
    // Opens an address from the start page or the history tab.
    Q_INVOKABLE void open(const QString& address);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void togglePanel() { setPanelOpen(!panelOpen_); }
    // The start page and the history tab, once shown: no page view stays over them.
    Q_INVOKABLE void hidePage();
    // Tests and the screen: the periodic scan's one step.
    Q_INVOKABLE void scanNow();

signals:
    void changed();
    // The address field should enter editing (Ctrl+L, Ctrl+T, the new-tab button).
    void editRequested();

private:
    void take(const BrowserState& s);
    void handle(const BrowserSignal& signal);
    void toast(std::string_view message) const;
    BrowserController* controller() const;
    std::optional<uint32_t> activeTabId() const;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    BrowserState state_;
    std::vector<Candidate> candidates_;
    std::vector<BrowserFavorite> favorites_;
    AddressParts address_;
    bool desktop_ = true;
    bool panelOpen_ = false;
    NewTabEdit newTabEdit_;
    QString historySection_ = QStringLiteral("history");
    QTimer scan_;
    state::Subscription browserWatch_;
    state::Subscription favoritesWatch_;
};

class PageHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(int reports READ reports NOTIFY reported)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit PageHost(QQuickItem* parent = nullptr);
    ~PageHost() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    int reports() const { return reports_; }
    bool active() const { return active_; }
    void setActive(bool active);

    // The rectangle in physical pixels of a logical one at a device pixel ratio.
    static std::array<int32_t, 4> physical(const QRectF& logical, double ratio);
    // The host that last showed the page view (none at first).
    static PageHost* owner();

signals:
    void containerChanged();
    void reported();
    void activeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void afterFrame();
    void report();
    void hidePage();
    std::shared_ptr<BrowserApi> api();

    QPointer<state::Container> container_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frames_;
    std::shared_ptr<BrowserApi> api_;
    std::optional<std::array<int32_t, 4>> last_;
    int reports_ = 0;
    bool active_ = true;
};

class HistoryTabModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // [{ heading, rows: [{ id, title, url, host, time, removeLabel }] }]
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    // [{ title, url, host, removeLabel }]
    Q_PROPERTY(QVariantList favorites READ favorites NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool canClear READ canClear NOTIFY changed)
    Q_PROPERTY(int visitCount READ visitCount NOTIFY changed)

public:
    explicit HistoryTabModel(QObject* parent = nullptr);
    ~HistoryTabModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h) { host_ = h; }
    QString section() const { return section_; }
    void setSection(const QString& s);
    QString query() const { return query_; }
    bool loaded() const { return visits_.has_value(); }
    QVariantList days() const;
    QVariantList favorites() const;
    bool empty() const;
    QString emptyText() const;
    bool canClear() const { return (visits_ && !visits_->empty()) || !query_.isEmpty(); }
    int visitCount() const { return visits_ ? static_cast<int>(visits_->size()) : 0; }

    // The search field's text: the history is asked again 150 ms after the last change.
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void load();
    Q_INVOKABLE void removeVisit(double id);
    Q_INVOKABLE void removeFavorite(const QString& url, const QString& title);
    // After the confirmation: clears every visit, reads them again, toasts.
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    std::shared_ptr<BrowserApi> api() const;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    QString section_ = QStringLiteral("history");
    QString query_;
    QTimer debounce_;
    std::optional<std::vector<api::BrowserVisit>> visits_;
    std::vector<BrowserFavorite> allFavorites_;
    state::Subscription favoritesWatch_;
    bool complete_ = false;
};

}  // namespace kestova::browser
