// The session controls outside the decks: the session picker of the DJ screen's top bar
// (DjSessionPickerModel) and the session bar that the desktop shell shows on the other screens
// while the mix owns the audio (DjSessionBarModel). The picker's dialogs are the view's; the
// model gives their texts and applies their values.
#pragma once

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "dj_screen_rules.hpp"
#include "dj_view_model.hpp"

namespace kestova::dj {

class DjSessionPickerModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString sessionName READ sessionName NOTIFY changed)
    // One map per menu row: {value, label, enabled, checked, grey, divider}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit DjSessionPickerModel(QObject* parent = nullptr);
    QString name() const;
    QString sessionName() const { return QString::fromStdString(djState().sessionName); }
    QVariantList entries() const { return entries_; }
    bool playing() const { return djState().playing(); }
    QVariantMap texts() const { return texts_; }

    Q_INVOKABLE QString openQuestion(const QString& id) const;
    Q_INVOKABLE QString startQuestion(const QString& name) const;
    Q_INVOKABLE QString forgetHeadline(const QString& id) const;

    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void create(const QString& name);
    Q_INVOKABLE void rename(const QString& name);
    Q_INVOKABLE void forget(const QString& id);

protected:
    void refresh() override;

private:
    l10n::Language language() const;
    QVariantList entries_;
    QVariantMap texts_;
};

class DjSessionBarModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString toggleTip READ toggleTip NOTIFY changed)
    Q_PROPERTY(QString endTip READ endTip NOTIFY changed)

public:
    explicit DjSessionBarModel(QObject* parent = nullptr);
    QString title() const { return QString::fromStdString(view_.title); }
    bool playing() const { return view_.playing; }
    QString toggleTip() const { return QString::fromStdString(view_.toggleTip); }
    QString endTip() const;

    // Plays or pauses the whole mix through the current audio owner (nothing without one).
    Q_INVOKABLE void toggle();
    // Ends the mix's hold on the audio: decks paused, Auto DJ off, session saved, owner cleared.
    Q_INVOKABLE void end();
    Q_INVOKABLE void open();

protected:
    void refresh() override;

private:
    l10n::Language language() const;
    DjSessionBarView view_;
};

}  // namespace kestova::dj
