// The view model of the history screen ("/listen/history").
//
// HistoryModel follows historyProvider; `filter` is "" (all), "music", "cinema" or "focus" and
// lives as long as the screen. `phase`: "loading", "error", "empty" (no line after filtering) or
// "list"; `lines` the day headers and lines in history order (history_lines). open() plays a line
// from its saved position or from the start; clear() empties the history (after the screen's
// dialog). Failures are logged; a failed clearing leaves the history as it was.
//
// history_lines: a header before the first line and before every line whose day differs from the
// previous line's, labelled by day_label against `today`; lines carry their texts, progress and
// the index of their row.
//
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>

#include "kestova/library/history_data.hpp"

namespace kestova::library {

QVariantList history_lines(const l10n::L10n& texts, const std::vector<HistoryRow>& rows,
                           std::optional<HistorySection> filter, const QDate& today);

class HistoryModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)

public:
    explicit HistoryModel(QObject* parent = nullptr);
    ~HistoryModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    QString filter() const;
    void setFilter(const QString& f);
    QString phase() const;
    QString error() const;
    bool hasRows() const;
    QVariantList lines() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void open(int row, bool fromStart);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    state::Container* effective() const;
    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::optional<HistorySection> filter_;
    state::AsyncValue<std::vector<HistoryRow>> rows_;
    state::Subscription watch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::library
