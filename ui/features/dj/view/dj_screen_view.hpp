// The DJ screen's view model (DjScreenModel): the top bar, the message bar, the status bar with
// its display menu, and the two operations the screen hands down to the decks and the track
// browser — putting a track on a deck (with the replace question when that deck plays) and
// correcting a track's BPM. Tracks come from the views as a track id, or as an object or map with
// an "id" member. The dialogs are the view's; this model says which one to open and with which
// texts, and applies their values.
#pragma once

#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include "dj_screen_rules.hpp"
#include "dj_view_model.hpp"
#include "kestova/state/container.hpp"

namespace kestova::dj {

class DjScreenModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The fixed texts of the screen in the current language, by DjScreenText name ("back").
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool autoMix READ autoMix NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(double master READ master NOTIFY changed)
    Q_PROPERTY(QString masterFigure READ masterFigure NOTIFY changed)
    Q_PROPERTY(QString masterValueText READ masterValueText NOTIFY changed)
    Q_PROPERTY(bool showWaves READ showWaves NOTIFY changed)
    Q_PROPERTY(bool showJogs READ showJogs NOTIFY changed)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
    Q_PROPERTY(QString messageTag READ messageTag NOTIFY changed)
    Q_PROPERTY(QString messageText READ messageText NOTIFY changed)
    // "", "resumeParty", "resumeAuto" or "retryLoad".
    Q_PROPERTY(QString messageAction READ messageAction NOTIFY changed)
    Q_PROPERTY(QString messageActionLabel READ messageActionLabel NOTIFY changed)
    Q_PROPERTY(QString statusAudio READ statusAudio NOTIFY changed)
    Q_PROPERTY(QString statusPlayer READ statusPlayer NOTIFY changed)
    Q_PROPERTY(QString statusSaved READ statusSaved NOTIFY changed)
    Q_PROPERTY(bool ownsAudio READ ownsAudio NOTIFY changed)

public:
    explicit DjScreenModel(QObject* parent = nullptr);
    ~DjScreenModel() override;

    QVariantMap texts() const { return texts_; }
    bool autoMix() const { return djState().autoMix; }
    bool busy() const { return djState().busy; }
    double master() const { return djState().master; }
    QString masterFigure() const;
    QString masterValueText() const;
    bool showWaves() const { return djState().showWaves; }
    bool showJogs() const { return djState().showJogs; }
    bool hasMessage() const { return bar_.shown; }
    QString messageTag() const { return QString::fromStdString(bar_.tag); }
    QString messageText() const { return QString::fromStdString(bar_.text); }
    QString messageAction() const;
    QString messageActionLabel() const { return QString::fromStdString(bar_.actionLabel); }
    QString statusAudio() const { return QString::fromStdString(status_.audio); }
    QString statusPlayer() const { return QString::fromStdString(status_.player); }
    QString statusSaved() const { return QString::fromStdString(status_.saved); }
    bool ownsAudio() const { return owns_; }

    // {wide, veryWide} for the top bar's width and the text scale.
    Q_INVOKABLE QVariantMap topBar(double width, double textScale) const;

    // Putting a track on a deck: "unknown" (nothing to do), "missing" (the view shows the toast
    // with texts.missingFile), "ask" (the view opens the replace dialog with replaceTexts) or
    // "loaded" (the load was asked of the controller).
    Q_INVOKABLE QString load(int deck, const QVariant& track);
    Q_INVOKABLE QVariantMap replaceTexts(int deck, const QVariant& track) const;
    // The replace dialog's value: "queue" enqueues, "replace" replaces; anything else nothing.
    Q_INVOKABLE void replaceChosen(int deck, const QVariant& track, const QString& value);

    // The tempo dialog: its headline and first text, the value a typed text closes with ("" when
    // refused: the view shows texts.bpmError) and the value it closed with ("reset" removes the
    // correction; "" nothing).
    Q_INVOKABLE QString trackTitle(const QVariant& track) const;
    Q_INVOKABLE QString bpmInitialText(const QVariant& track) const;
    Q_INVOKABLE QString bpmValue(const QString& typed) const;
    Q_INVOKABLE void bpmChosen(const QVariant& track, const QString& value);

    // The bars' actions.
    Q_INVOKABLE void messageAct();
    Q_INVOKABLE void dismissMessage();
    // "waves" flips the wave strip; any other value the spinning decks.
    Q_INVOKABLE void display(const QString& value);
    Q_INVOKABLE void setAuto(bool on);
    Q_INVOKABLE void setMaster(double value);
    Q_INVOKABLE void pauseAll();
    Q_INVOKABLE void end();
    Q_INVOKABLE void go(const QString& location);

    static std::optional<TrackId> trackIdOf(const QVariant& track);

protected:
    void refresh() override;

private:
    l10n::Language language() const;
    void watchOwner();
    QVariantMap texts_;
    DjMessageBarView bar_;
    DjStatusTexts status_;
    bool owns_ = false;
    state::Subscription ownerWatch_;
    state::Container* ownerOf_ = nullptr;
};

}  // namespace kestova::dj
