// The session controls outside the decks: the session picker of the DJ screen's top bar
// (DjSessionPickerModel) and the session bar that the desktop shell shows on the other screens
// while the mix owns the audio (DjSessionBarModel). The picker's dialogs are the view's; the
// model runs their flow: which dialog asks next, and what its value changes.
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
    Q_PROPERTY(QString dialog READ dialog NOTIFY flowChanged)
    Q_PROPERTY(QString dialogCaption READ dialogCaption NOTIFY flowChanged)
    Q_PROPERTY(QString dialogHeadline READ dialogHeadline NOTIFY flowChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY flowChanged)

public:
    explicit DjSessionPickerModel(QObject* parent = nullptr);
    QString name() const;
    QString sessionName() const { return QString::fromStdString(djState().sessionName); }
    QVariantList entries() const { return entries_; }
    bool playing() const { return djState().playing(); }
    QVariantMap texts() const { return texts_; }

    // The dialog the flow of the chosen menu value asks with now: "" (none), "name", "playing" or
    // "forget", with its caption, headline and the name field's first text.
    QString dialog() const;
    QString dialogCaption() const { return QString::fromStdString(flow_.dialog().caption); }
    QString dialogHeadline() const { return QString::fromStdString(flow_.dialog().headline); }
    QString dialogText() const { return QString::fromStdString(flow_.dialog().initialText); }

    // A menu value chosen; the flow asks through `dialog` or applies it at once.
    Q_INVOKABLE void choose(const QString& value);
    // The open dialog's value: undefined for Cancel, Escape or a click outside, the name dialog's
    // text, or the music-playing and forget dialogs' flag.
    Q_INVOKABLE void answer(const QVariant& value);

signals:
    void flowChanged();

protected:
    void refresh() override;

private:
    l10n::Language language() const;
    void apply(const DjSessionAction& action);
    QVariantList entries_;
    QVariantMap texts_;
    DjSessionFlow flow_;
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
