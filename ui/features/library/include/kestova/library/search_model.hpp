// The view model of the global search page ("/listen/search?q=").
//
// SearchModel: `query` is the route's "q"; the library search of the trimmed query is watched at
// once (the fields that set "q" debounce typing). `phase`: "prompt" (empty query), "error",
// "loading", "results" or "none". `chips`, `sections` and `best` are what the page draws; a new
// query returns the filter to "all".
//
// Online: the page's online section (a view of the online sources, which this module does not
// link) tells `onlineReady` and `onlineCount` (-1: none known yet). While online search is ready
// the results view shows even without a library hit, and the chips end with the online chip
// (its count, or "…" while unknown). `onlineQuery` is the trimmed query once it stood still for
// 700 ms since the page opened or the route's query last changed (empty until then): the online
// search runs for it only, so that typing starts no search per key.
//
// Rows: a hit {kind:"hit", section, index, id, title, subtitle, duration, cover, video, missing,
// playing} or a group {kind:"album"|"artist", name, subtitle, cover, seed}. openHit plays a
// music hit with all music hits as the queue (from its position); any other hit opens alone
// through the media opener. Failures are logged; nothing shows on the page.
//
// hitTitle / hitSubtitle: the texts of a hit in a language (cinema episodes by their series
// title, music by "Track · artist · album", cinema by kind, focus by kind and programme).
//
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>

#include "kestova/l10n/l10n.hpp"
#include "kestova/library/search_data.hpp"

namespace kestova::library {

QString hitTitle(const l10n::L10n& texts, const api::SearchHit& hit);
QString hitSubtitle(const l10n::L10n& texts, const api::SearchHit& hit);

class SearchModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantMap best READ best NOTIFY changed)
    Q_PROPERTY(bool onlineReady READ onlineReady WRITE setOnlineReady NOTIFY changed)
    Q_PROPERTY(int onlineCount READ onlineCount WRITE setOnlineCount NOTIFY changed)
    Q_PROPERTY(QString onlineQuery READ onlineQuery NOTIFY changed)

public:
    static constexpr int kAllLimit = 4;
    static constexpr int kSettleMs = 700;

    explicit SearchModel(QObject* parent = nullptr);
    ~SearchModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    QString query() const { return query_; }
    void setQuery(const QString& q);
    QString phase() const;
    QString error() const;
    QString filter() const;
    QString header() const;
    QString countLine() const;
    QVariantList chips() const;
    QVariantList sections() const;
    QVariantMap best() const;
    bool onlineReady() const { return onlineReady_; }
    void setOnlineReady(bool ready);
    int onlineCount() const { return onlineCount_; }
    void setOnlineCount(int count);
    QString onlineQuery() const { return settled_ == query_.trimmed() ? settled_ : QString(); }

    Q_INVOKABLE void setFilter(const QString& key);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openHit(const QString& section, int index);
    Q_INVOKABLE void openBest();
    Q_INVOKABLE void openGroup(const QString& kind, const QString& name);

    const SearchData* data() const { return data_.value(); }

signals:
    void changed();

private:
    state::Container* effective() const;
    void watchQuery();
    QVariantMap hitRow(const api::SearchHit& hit, const QString& section, int index) const;
    QCoro::Task<void> play(api::SearchHit hit, std::vector<api::SearchHit> list);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    QString query_;
    QString settled_;
    QTimer settle_;
    bool onlineReady_ = false;
    int onlineCount_ = -1;
    bool started_ = false;
    SearchFilter filter_ = SearchFilter::all;
    state::AsyncValue<SearchData> data_;
    std::optional<int64_t> playingId_;
    state::Subscription watch_;
    state::Subscription queueWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::library
