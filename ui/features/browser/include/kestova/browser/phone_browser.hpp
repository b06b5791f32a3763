// The phone browser's view model: what the compact browser frame, its bars and its sheets show
// for the browser state, and the actions behind their buttons.
//
// - It watches browserProvider (reading it creates the browser) and publishes the snapshot as
//   plain properties; `changed` follows every new state.
// - Commands go through BrowserController and never throw. A refused new tab or history tab
//   toasts "12 tabs at most: close one to open another." only when the core said too many tabs;
//   any other refusal is a log line. A refused address toasts "Only web pages (http, https) open
//   in the browser." and the typed text stays.
// - The favourite toggle toasts "Added to favorites" or "Removed from favorites" after what the
//   core did; a refused toggle toasts nothing (a log line).
// - quickDownload analyses the main candidate, picks the preferred format and starts it; one at a
//   time (`busy`), every failure toasts the protected-item text, busy is always cleared.
// - The page view itself is placed by the page's PageHost, as on the desktop.
//
// Toasts go out as `toast(message)`; the view shows them. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/browser/new_tab_edit.hpp"
#include "kestova/state/container.hpp"


namespace kestova::browser {

class PhoneBrowserModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    // null while the browser starts, then true or false.
    Q_PROPERTY(QVariant available READ available NOTIFY changed)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool web READ web NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY changed)
    Q_PROPERTY(QString tabsLabel READ tabsLabel NOTIFY changed)
    // "lock", "globe" or "search".
    Q_PROPERTY(QString addressIcon READ addressIcon NOTIFY changed)
    // The address as the bar shows it: host (normal colour) and rest (dimmed); both empty
    // without an address.
    Q_PROPERTY(QString addressHost READ addressHost NOTIFY changed)
    Q_PROPERTY(QString addressRest READ addressRest NOTIFY changed)
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY changed)
    Q_PROPERTY(QString mediaLabel READ mediaLabel NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(bool canBack READ canBack NOTIFY changed)
    Q_PROPERTY(bool canForward READ canForward NOTIFY changed)
    Q_PROPERTY(bool canHome READ canHome NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    // { id, kind, label, detail, active } per tab, in the snapshot's order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // { url, kind, label, chip } per candidate of a web page (chip: the kind's name · the label).
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY changed)

public:
    explicit PhoneBrowserModel(QObject* parent = nullptr);
    ~PhoneBrowserModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);

    QVariant available() const;
    bool hasSnapshot() const { return snapshot_.has_value(); }
    QString kind() const;
    bool web() const;
    bool loading() const;
    QString url() const;
    QString title() const;
    int tabCount() const;
    QString tabsLabel() const;
    QString addressIcon() const;
    QString addressHost() const;
    QString addressRest() const;
    int mediaCount() const;
    QString mediaLabel() const;
    QString downloadLabel() const;
    bool canBack() const;
    bool canForward() const;
    bool canHome() const;
    bool busy() const { return busy_; }
    QString section() const { return section_; }
    void setSection(const QString& section);
    QVariantList tabs() const;
    QVariantList candidates() const;

    // The system back action: one page back when the page can go back, else to "/get".
    Q_INVOKABLE void back();
    // Leaves the browser for "/get".
    Q_INVOKABLE void leave();
    // A new start tab; true when it opened. The address bar then edits once the snapshot shows
    // the new tab (editRequested), with that tab's own address.
    Q_INVOKABLE bool newTab();
    Q_INVOKABLE void openHistory(const QString& section);
    // The text the address field starts editing with.
    Q_INVOKABLE QString editText() const;
    // Opens a typed text; true when it opened (editing ends), false when it was blank or refused.
    Q_INVOKABLE bool submit(const QString& text);
    Q_INVOKABLE void nav(const QString& action);
    Q_INVOKABLE void selectTab(int id);
    Q_INVOKABLE void closeTab(int id);
    // The menu sheet's rows for the snapshot of now: { name, enabled, favorite } plus the page's
    // url and title, which the favourite row toggles.
    Q_INVOKABLE QVariantList menuRows() const;
    Q_INVOKABLE void toggleFavorite(const QString& url, const QString& title);
    Q_INVOKABLE void quickDownload();
    // The candidate the formats sheet starts with: { url, tab } (url empty without one).
    Q_INVOKABLE QVariantMap formatsStart() const;
    // The analysis tab for a candidate of the current page.
    Q_INVOKABLE QString startTabFor(const QString& url) const;
    // `qrcUrl` when that view of another module is linked in, else the empty text.
    Q_INVOKABLE QString linkedView(const QString& qrcUrl) const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void changed();
    void busyChanged();
    void sectionChanged();
    void toast(const QString& message);
    // The address field enters editing: a new tab asked here is now the snapshot's active tab.
    void editRequested();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void read();
    std::optional<uint32_t> activeTab() const;
    QCoro::Task<void> quickDownloadTask();

    QPointer<state::Container> container_;
    bool complete_ = false;
    state::Subscription watch_;
    std::optional<bool> available_;
    std::optional<api::BrowserSnapshot> snapshot_;
    NewTabEdit newTabEdit_;
    bool busy_ = false;
    QString section_ = QStringLiteral("history");
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::browser
