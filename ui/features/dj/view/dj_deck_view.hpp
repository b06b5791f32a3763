// One deck's panel: the rules that turn the mixer's state into what the panel shows (status,
// gain, confidence, the Auto DJ outlook and the figures), its view model DjDeckViewModel and the
// painted jog disc DjJogPainter.
//
// The rules are pure functions of the state and the smoothed positions; the view model holds no
// state of its own beyond the last texts it built: every action goes to the controller, and the
// moving parts (time left, position, Auto DJ line) are rebuilt on each playheads notification
// without touching the rest of the panel. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dj_playheads_view.hpp"
#include "dj_view_model.hpp"
#include "kestova/dj/dj_mix.hpp"
#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {



// What a text is drawn in; the view maps each to its colour of the mixer's palette.
enum class DjTone { dim, light, nearWhite, amber, red, deck };

// Signal colours of the panels (ARGB).
inline constexpr std::uint32_t kDjSignalAmber = 0xFFE8B04B;
inline constexpr std::uint32_t kDjSignalRed = 0xFFF07070;

// The colour of a tone for a deck (0 A, else B).
QColor djToneColor(DjTone tone, int deck);

// The first rule that applies: empty, error (the engine reports one), preparing (loading), playing
// (audible above a gain of 0.02, else muted), prepared for Auto DJ (preparing), loaded.
DjDeckStatus djDeckStatus(const DjState& state, int deck);
// The deck's gain: crossfader side × channel volume × master × loudness correction.
double djGain(const DjState& state, int deck);
QString djStatusWord(const l10n::L10n& texts, DjDeckStatus status);
DjTone djStatusTone(DjDeckStatus status);

struct DjToned {
    QString text;
    DjTone tone = DjTone::nearWhite;
};
// The confidence box: an error text wins, then no analysis (pending), then a BPM with a confidence
// of at least 0.5 (reliable), else uncertain.
DjToned djConfidence(const l10n::L10n& texts, const DjAnalysis* analysis, const std::string* error);
// A deck's smoothed position in seconds (the playheads' seconds).
using DjSeconds = std::function<double(int)>;
// The deck's one-line Auto DJ outlook.
QString djAutoLine(const l10n::L10n& texts, const DjState& state, int deck, const DjSeconds& seconds);

// Figures of the panel ("—" stands for a missing value).
// The playing BPM: the effective BPM × the deck's speed, two decimals.
QString djPlayingBpm(const DjState& state, int deck);
// The snapshot's duration in whole milliseconds, as seconds.
double djDeckLength(const DjDeck& deck);
// Time left by djTime with tenths; "—" without a track or a length.
QString djTimeLeft(const DjDeck& deck, double position);
// Red while playing with a length and less than 20 s left.
bool djTimeLeftWarns(const DjDeck& deck, double position);
// "1:05/4:12"; empty without a track.
QString djPositionLength(const DjDeck& deck, double position);
struct DjBpmBox {
    QString value;
    bool corrected = false;
};
// The user's correction, else the analysed BPM, one decimal.
DjBpmBox djBpmBox(const DjState& state, int deck);
// The cue by djTime; "—" without a track.
QString djCueTime(const DjDeck& deck);
// "+0.0%", "−2.5%" (a real minus sign) for a speed.
QString djTempoReadout(double speed);
// The tempo fader's value text for a fader position: "+1.5 %".
QString djTempoFaderText(double position);
// Fader position of a speed (0.94 bottom, 1.06 top) and the speed of a position.
double djTempoPosition(double speed);
double djSpeedAt(double position);
// Progress of the jog's ring, 0 without a length.
double djJogProgress(double position, double length);

// The panel of one deck, for DjDeckView.qml.
class DjDeckViewModel : public DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int deck READ deck WRITE setDeck NOTIFY changed)
    Q_PROPERTY(kestova::dj::DjPlayheadsView* playheads READ playheads WRITE setPlayheads NOTIFY changed)
    Q_PROPERTY(QString letter READ letter NOTIFY changed)
    Q_PROPERTY(QColor deckColor READ deckColor NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool audible READ audible NOTIFY changed)
    Q_PROPERTY(qint64 trackId READ trackId NOTIFY changed)
    Q_PROPERTY(QString artistPart READ artistPart NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString tabLabel READ tabLabel NOTIFY changed)
    Q_PROPERTY(QString playingBpm READ playingBpm NOTIFY changed)
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY changed)
    Q_PROPERTY(QString bpmValue READ bpmValue NOTIFY changed)
    Q_PROPERTY(QString bpmCaption READ bpmCaption NOTIFY changed)
    Q_PROPERTY(QString confidenceWord READ confidenceWord NOTIFY changed)
    Q_PROPERTY(QColor confidenceColor READ confidenceColor NOTIFY changed)
    Q_PROPERTY(QString cueTime READ cueTime NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString tempoReadout READ tempoReadout NOTIFY changed)
    Q_PROPERTY(double tempoPosition READ tempoPosition NOTIFY changed)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY changed)
    Q_PROPERTY(bool autoOn READ autoOn NOTIFY changed)
    Q_PROPERTY(bool showJogs READ showJogs NOTIFY changed)
    Q_PROPERTY(double lengthSeconds READ lengthSeconds NOTIFY changed)
    Q_PROPERTY(double cueSeconds READ cueSeconds NOTIFY changed)
    // The analysis waveform (0..1 each, empty without analysis); notifies only when it changes.
    Q_PROPERTY(QList<double> peaks READ peaks NOTIFY peaksChanged)
    // The moving parts, rebuilt on every playheads notification.
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY moved)
    Q_PROPERTY(bool timeLeftWarns READ timeLeftWarns NOTIFY moved)
    Q_PROPERTY(QString positionLength READ positionLength NOTIFY moved)
    Q_PROPERTY(QString autoLine READ autoLine NOTIFY moved)

public:
    explicit DjDeckViewModel(QObject* parent = nullptr);
    ~DjDeckViewModel() override;

    int deck() const { return deck_; }
    void setDeck(int deck);
    DjPlayheadsView* playheads() const { return playheads_; }
    void setPlayheads(DjPlayheadsView* p);

    QString letter() const { return deck_ == 0 ? QStringLiteral("A") : QStringLiteral("B"); }
    QColor deckColor() const { return djToneColor(DjTone::deck, deck_); }
    bool loaded() const { return loaded_; }
    bool loading() const { return loading_; }
    bool playing() const { return playing_; }
    bool audible() const { return status_ == DjDeckStatus::audible; }
    qint64 trackId() const { return trackId_; }
    QString artistPart() const { return artistPart_; }
    QString title() const { return title_; }
    QString tabLabel() const { return tabLabel_; }
    QString playingBpm() const { return playingBpm_; }
    QString statusWord() const { return statusWord_; }
    QColor statusColor() const { return djToneColor(djStatusTone(status_), deck_); }
    QString stateLabel() const { return stateLabel_; }
    QString bpmValue() const { return bpmValue_; }
    QString bpmCaption() const { return bpmCaption_; }
    QString confidenceWord() const { return confidence_; }
    QColor confidenceColor() const { return djToneColor(confidenceTone_, deck_); }
    QString cueTime() const { return cueTime_; }
    double speed() const { return speed_; }
    QString tempoReadout() const { return djTempoReadout(speed_); }
    double tempoPosition() const { return djTempoPosition(speed_); }
    bool resetEnabled() const { return loaded_ && speed_ != 1.0; }
    bool autoOn() const { return autoOn_; }
    bool showJogs() const { return showJogs_; }
    double lengthSeconds() const { return length_; }
    double cueSeconds() const { return cueSeconds_; }
    QList<double> peaks() const { return peaks_; }
    QString timeLeft() const { return timeLeft_; }
    bool timeLeftWarns() const { return timeLeftWarns_; }
    QString positionLength() const { return positionLength_; }
    QString autoLine() const { return autoLine_; }

    // Actions on the controller for this deck (nothing without a track, as the controls).
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void cue();
    Q_INVOKABLE void storeCue();
    Q_INVOKABLE void seek(double seconds);
    // A tempo fader position 0..1 (clamped) → speed 0.94..1.06.
    Q_INVOKABLE void setTempoPosition(double position);
    Q_INVOKABLE void resetTempo();
    // The tempo fader's value format.
    Q_INVOKABLE QString tempoFaderText(double position) const;

signals:
    void moved();
    void peaksChanged();

protected:
    void refresh() override;

private:
    void move();
    const l10n::L10n& texts() const;

    int deck_ = 0;
    QPointer<DjPlayheadsView> playheads_;
    QMetaObject::Connection tick_;
    QMetaObject::Connection language_;
    DjDeckStatus status_ = DjDeckStatus::empty;
    bool loaded_ = false, loading_ = false, playing_ = false, autoOn_ = false, showJogs_ = true;
    qint64 trackId_ = 0;
    QString artistPart_, title_, tabLabel_, playingBpm_, statusWord_, stateLabel_, bpmValue_, bpmCaption_,
        confidence_, cueTime_;
    DjTone confidenceTone_ = DjTone::dim;
    double speed_ = 1.0, length_ = 0, cueSeconds_ = 0;
    QList<double> peaks_;
    QString timeLeft_, positionLength_, autoLine_;
    bool timeLeftWarns_ = false;
};

// The jog disc of a deck: its progress ring, ticks, grooves, label and a marker that turns with the
// deck's position (33 turns a minute). Repaints on each playheads notification only when what it
// draws changed, and whenever the deck, the length or the loaded flag change.
class DjJogPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int deck READ deck WRITE setDeck NOTIFY inputsChanged)
    Q_PROPERTY(kestova::dj::DjPlayheadsView* playheads READ playheads WRITE setPlayheads NOTIFY inputsChanged)
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY inputsChanged)
    Q_PROPERTY(bool loaded READ loaded WRITE setLoaded NOTIFY inputsChanged)
    // The position the marker stands for now, in seconds (0 points it up).
    Q_PROPERTY(double position READ position NOTIFY inputsChanged)

public:
    explicit DjJogPainter(QQuickItem* parent = nullptr);
    double position() const;
    int deck() const { return deck_; }
    void setDeck(int deck);
    DjPlayheadsView* playheads() const { return playheads_; }
    void setPlayheads(DjPlayheadsView* p);
    double length() const { return length_; }
    void setLength(double seconds);
    bool loaded() const { return loaded_; }
    void setLoaded(bool loaded);

    void paint(QPainter* painter) override;
    // Draws the disc for a position into a square of side `side` at the painter's origin.
    static void draw(QPainter& p, double side, int deck, double position, double length, bool loaded);
    static void drawRim(QPainter& p, double side, int deck, double position, double length, bool loaded);
    static void drawFace(QPainter& p, double side, int deck);
    static void drawMarker(QPainter& p, double side, double position, bool loaded);

signals:
    void inputsChanged();

private:
    void onTick();
    int deck_ = 0;
    QPointer<DjPlayheadsView> playheads_;
    QMetaObject::Connection tick_;
    double length_ = 0;
    bool loaded_ = false;
    double painted_ = -1;
    QImage face_;
    double faceSide_ = -1;
    int faceDeck_ = -1;
};

}  // namespace kestova::dj
