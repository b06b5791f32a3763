// The view models of the focus screens: the focus screen ("/listen/focus", "/listen/focus/books"),
// a programme's items (the side panel of the focus screen and "/listen/focus/program"), and the
// focus player ("/listen/focus/player") with its side panel of bookmarks, chapters and transcript.
//
// They hold what each screen shows as plain values built from the focus data's providers, and
// every change goes through the focus memory, the speech aids, the queue, the sleep timer or the
// engine. Every invokable catches and logs its failures; no exception reaches the event loop.
// Views show outside texts (titles, programme names, notes, transcripts) as plain text.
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
#include <vector>

#include "kestova/focus/focus_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::focus {

inline constexpr double kCompactBelow = 720;
inline constexpr double kSpeedSteps[] = {0.8, 1.0, 1.25, 1.5, 1.75, 2.0};

void openFocusPlayer(state::Container& container);
void openProgram(state::Container& container, const QString& name);

// What each focus view model shares: the container of the view's engine and whether the view is
// still shown.
class FocusViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
public:
    explicit FocusViewModel(QObject* parent = nullptr);
    ~FocusViewModel() override;
    void classBegin() override {}
    void componentComplete() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    double width() const { return width_; }
    void setWidth(double w);
    bool compact() const { return width_ < kCompactBelow; }
    // Back when the router can go back, else "/listen/focus".
    Q_INVOKABLE void leave();

signals:
    void changed();

protected:
    // The container given, else the one of the view's engine; once attached, the one attached to
    // (the engine may be tearing the view down when the model goes).
    state::Container* effective() const;
    // True while the view is on screen.
    std::function<bool()> shown() const;
    virtual void attach(state::Container&) = 0;
    virtual void relayout() {}
    std::vector<state::Subscription> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    void start();
    QPointer<state::Container> container_;
    QPointer<state::Container> attached_;
    QPointer<QQuickItem> host_;
    double width_ = 1280;
    bool complete_ = false;
};

class FocusScreenModel : public kestova::focus::FocusViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialFilter READ initialFilter WRITE setInitialFilter NOTIFY changed)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QVariantList filterOptions READ filterOptions NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)  // loading, error, empty, content
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList inProgress READ inProgress NOTIFY changed)
    Q_PROPERTY(QVariantList programs READ programs NOTIFY changed)
    Q_PROPERTY(QString panelName READ panelName NOTIFY changed)
    Q_PROPERTY(QString panelKind READ panelKind NOTIFY changed)
    Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY changed)
public:
    using FocusViewModel::FocusViewModel;
    QString initialFilter() const { return filter_name(initial_); }
    void setInitialFilter(const QString& name);
    QString filter() const { return filter_name(filter_); }
    void setFilter(const QString& name);
    QVariantList filterOptions() const;
    QString title() const;
    QString summary() const;
    QString phase() const;
    QString error() const;
    QVariantList inProgress() const { return inProgress_; }
    QVariantList programs() const { return programs_; }
    QString panelName() const { return panel_ ? QString::fromStdString(panel_->name) : QString(); }
    QString panelKind() const { return panel_ ? kindName(panel_->kind) : QString(); }
    bool hasPanel() const { return panel_.has_value(); }

    Q_INVOKABLE void tapProgram(const QString& name);
    Q_INVOKABLE void resume(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void push(const QString& location);

protected:
    void attach(state::Container& c) override;
    void relayout() override;

private:
    FocusFilter initial_ = FocusFilter::all;
    FocusFilter filter_ = FocusFilter::all;
    bool filterChosen_ = false;
    std::optional<QString> selected_;
    state::AsyncValue<api::FocusLibrary> library_;
    std::vector<api::FocusItem> progressItems_;
    WatchState listened_;
    FocusMemory memory_;
    QVariantList inProgress_, programs_;
    std::vector<api::FocusItem> shownProgress_;
    std::optional<api::FocusProgram> panel_;
};

class ProgramItemsModel : public kestova::focus::FocusViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)  // empty: from the catalogue
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    using FocusViewModel::FocusViewModel;
    QString name() const { return name_; }
    void setName(const QString& n);
    QString kind() const { return kind_; }
    void setKind(const QString& k);
    QString header() const;
    QVariantList rows() const { return rows_; }
    Q_INVOKABLE void play(int index);

protected:
    void attach(state::Container& c) override;
    void relayout() override;

private:
    void watchProgram(state::Container& c);
    QString name_, kind_;
    std::optional<api::FocusKind> catalogueKind_;
    std::vector<api::FocusItem> items_;
    WatchState listened_;
    std::optional<int64_t> currentId_;
    QVariantList rows_;
    state::Subscription programWatch_;
};

// A row's state in a programme: "done", "current" (the queue's entry, or the last listened when
// nothing is current), "started"; done wins for the icon.
struct ItemRowState {
    bool done = false, current = false, started = false;
};
std::vector<ItemRowState> item_row_states(const std::vector<api::FocusItem>& items, const WatchState& listened,
                                          std::optional<int64_t> currentId);

class FocusPlayerModel : public kestova::focus::FocusViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString albumLine READ albumLine NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(int seed READ seed NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool hasEngine READ hasEngine NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY positionChanged)
    Q_PROPERTY(bool seekable READ seekable NOTIFY changed)
    Q_PROPERTY(double barStep READ barStep NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY positionChanged)
    Q_PROPERTY(QString endsText READ endsText NOTIFY positionChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY positionChanged)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY changed)  // fractions 0..1 of the bar
    Q_PROPERTY(QVariantList speeds READ speeds NOTIFY changed)
    Q_PROPERTY(QString timerLabel READ timerLabel NOTIFY changed)
    Q_PROPERTY(bool timerOn READ timerOn NOTIFY changed)
    Q_PROPERTY(bool voiceBoostShown READ voiceBoostShown NOTIFY changed)
    Q_PROPERTY(bool voiceBoostOn READ voiceBoostOn NOTIFY changed)
    // The side panel.
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)  // bookmarks, chapters, text
    Q_PROPERTY(QVariantList bookmarks READ bookmarks NOTIFY changed)
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
public:
    explicit FocusPlayerModel(QObject* parent = nullptr);
    ~FocusPlayerModel() override;

    bool hasEntry() const { return entry_.has_value(); }
    QString headerLine() const;
    QString title() const { return entry_ ? entry_->title : QString(); }
    QString albumLine() const;
    QString cover() const { return entry_ && entry_->cover ? *entry_->cover : QString(); }
    int seed() const;
    bool playing() const { return snapshot_.status == playback::PlaybackStatus::playing; }
    bool hasEngine() const { return engine_ != nullptr; }
    double fraction() const;
    bool seekable() const { return duration().count() > 0; }
    double barStep() const;
    QString elapsedText() const;
    QString valueText() const;
    QString endsText() const;
    QString remainingText() const;
    QVariantList markers() const;
    QVariantList speeds() const;
    QString timerLabel() const;
    bool timerOn() const;
    bool voiceBoostShown() const { return engine_ && aids_.has_value(); }
    bool voiceBoostOn() const { return aids_ && aids_->voiceBoost; }
    QString tab() const { return tab_; }
    void setTab(const QString& t);
    QVariantList bookmarks() const;
    QVariantList chapters() const;
    QString transcript() const { return transcript_; }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void skip(int seconds);
    Q_INVOKABLE void seekFraction(double fraction);
    Q_INVOKABLE void seekSecond(double second);
    Q_INVOKABLE void setSpeed(double step);
    Q_INVOKABLE void addBookmark();
    Q_INVOKABLE void toggleTimer();
    Q_INVOKABLE void toggleVoiceBoost();
    Q_INVOKABLE void removeMark(double at);
    Q_INVOKABLE void saveNote(double at, const QString& text);
    Q_INVOKABLE void exportMarks();
    // A key press: true when the focus player took it (the rest goes on to the global shortcuts).
    Q_INVOKABLE bool key(int qtKey, int modifiers, bool autoRepeat);
    // "1:05" of a second.
    Q_INVOKABLE QString clockOf(double second) const;
    // The time shown "now"; tests move it.
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }
    // The position the view shows (between two snapshots it advances at the speed).
    std::chrono::microseconds position() const;

signals:
    void positionChanged();
    void transcriptChanged();
    // A 4-second message for the window ("Bookmarks saved: …").
    void notice(const QString& text);

protected:
    void attach(state::Container& c) override;

private:
    std::chrono::milliseconds duration() const;
    std::optional<QString> chapterTitleAt(int64_t second) const;
    void loadTranscript();
    std::optional<QString> programmeKey() const { return entry_ ? entry_->focusKey : std::nullopt; }

    std::optional<playback::QueueEntry> entry_;
    std::optional<api::FocusItem> item_;
    std::optional<QString> detail_;
    playback::PlaybackSnapshot snapshot_;
    QDateTime snapshotAt_;
    std::shared_ptr<playback::MediaEngine> engine_;
    FocusMemory memory_;
    std::optional<SpeechAids> aids_;
    playback::SleepTimer sleep_;
    QString tab_ = QStringLiteral("bookmarks");
    std::optional<int64_t> highlighted_;
    QString transcript_;
    QUrl transcriptFor_;
    QTimer tick_;
    std::function<QDateTime()> now_;
    state::Subscription playback_;
};

}  // namespace kestova::focus
