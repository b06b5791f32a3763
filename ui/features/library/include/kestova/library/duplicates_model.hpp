// The view model of the duplicates screen.
//
// DuplicatesModel: follows duplicatesProvider; keeps the keep choices and the busy flag of "hide
// all"; `sets` as the cards draw them ({key, title, detail, versionsText, cover, seed, versions:
// [{id, path, quality, size, kept, label}]}). hideAll sets the versions aside one at a time with
// the recycle flag off and stops at the first failure; recycle sets one aside with the flag on.
// Either toasts what happened: the count, the count and the error text when a call failed after
// some succeeded, or the error text alone; never a success form for a run that hid nothing.
//
// UI thread only; no exception leaves a slot or a task.
#pragma once

#include "kestova/library/health_models.hpp"

namespace kestova::library {

// The toast after hiding duplicates.
QString hidden_text(const l10n::L10n& texts, int64_t count, const QString& error);

class DuplicatesModel : public kestova::library::HealthScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList sets READ sets NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasChoices READ hasChoices NOTIFY changed)
    Q_PROPERTY(QString hideLabel READ hideLabel NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    using HealthScreenModel::HealthScreenModel;
    void componentComplete() override;
    QString phase() const override;
    QString error() const override;
    QString summary() const;
    QVariantList sets() const;
    bool busy() const { return busy_; }
    bool hasChoices() const { return !choices_.empty(); }
    QString hideLabel() const;
    QString emptyText() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void keep(const QString& key, double id);
    Q_INVOKABLE void keepBest();
    Q_INVOKABLE void hideAll();
    // After the recycle dialog said yes.
    Q_INVOKABLE void recycle(double keptId, double versionId);

    const KeepChoices& choices() const { return choices_; }

private:
    QCoro::Task<void> runHideAll(std::vector<api::DuplicateSet> sets);
    QCoro::Task<void> runRecycle(int64_t kept, int64_t id);
    void watchProber();

    state::AsyncValue<std::vector<api::DuplicateSet>> sets_;
    KeepChoices choices_;
    bool busy_ = false;
    std::optional<bool> readable_;
    state::Subscription prober_;
};

}  // namespace kestova::library
