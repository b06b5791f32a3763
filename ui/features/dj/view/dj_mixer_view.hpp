// The mixer column between the two decks: the rules of its texts, the crossfader and the level
// meters, its view model DjMixerViewModel and the painted crossfader and meters.
//
// The column keeps no state: values come from the mixer's state and every change goes to the
// controller, which clamps again. The meters read one wave byte per deck at the playhead and
// repaint from the playheads without rebuilding the column. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <array>
#include <optional>

#include "dj_playheads_view.hpp"
#include "dj_view_model.hpp"
#include "kestova/dj/dj_analysis.hpp"
#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::dj {



// "TRANSITION" while a transition runs, else "MIXER".
QString djMixerHeader(const l10n::L10n& texts, const DjState& state);
// The side figures (A, B) of a crossfader position, each rounded on its own (half away from zero),
// so they may add up to 101.
std::pair<int, int> djSideFigures(double crossfader);
// "A 88 %, B 13 %".
QString djCrossfaderText(const l10n::L10n& texts, double crossfader);
// "simple fade 8 s", or the running transition's own length; "short transition 5 s" when it runs
// more than half a second shorter than the fade.
QString djFadeDescription(const l10n::L10n& texts, const DjState& state);
// The crossfader value under a pointer: the 14 px at each end map to the ends.
double djCrossfaderAt(double x, double width);
// The fade knob: its position for a fade length, and the whole seconds (2..20) a position sends.
double djFadePosition(double fadeSeconds);
int djFadeSecondsAt(double position);

// Lit segments (0..18) of a deck's meter: the wave's amplitude at the playhead × the deck's gain;
// 0 when not playing, without a wave, before 0 or past the last column.
int djMeterLit(bool playing, const DjWave* wave, double position, double gain);
// Segment j (0 at the bottom) of deck i's meter in an area w × h, and its colour.
QRectF djMeterSegment(int deck, int j, double w, double h);
QRgb djMeterColor(int deck, int j, int lit);

class DjMixerViewModel : public DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::dj::DjPlayheadsView* playheads READ playheads WRITE setPlayheads NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(bool transitioning READ transitioning NOTIFY changed)
    Q_PROPERTY(double volumeA READ volumeA NOTIFY changed)
    Q_PROPERTY(double volumeB READ volumeB NOTIFY changed)
    Q_PROPERTY(double master READ master NOTIFY changed)
    Q_PROPERTY(double fadePosition READ fadePosition NOTIFY changed)
    Q_PROPERTY(double crossfader READ crossfader NOTIFY changed)
    Q_PROPERTY(QString sideA READ sideA NOTIFY changed)
    Q_PROPERTY(QString sideB READ sideB NOTIFY changed)
    Q_PROPERTY(QString fadeDescription READ fadeDescription NOTIFY changed)
    Q_PROPERTY(QString crossfaderText READ crossfaderText NOTIFY changed)

public:
    explicit DjMixerViewModel(QObject* parent = nullptr);
    ~DjMixerViewModel() override;

    DjPlayheadsView* playheads() const { return playheads_; }
    void setPlayheads(DjPlayheadsView* p);
    QString header() const { return header_; }
    bool transitioning() const { return transitioning_; }
    double volumeA() const { return volume_[0]; }
    double volumeB() const { return volume_[1]; }
    double master() const { return master_; }
    double fadePosition() const { return djFadePosition(fadeSeconds_); }
    double crossfader() const { return crossfader_; }
    QString sideA() const { return sideA_; }
    QString sideB() const { return sideB_; }
    QString fadeDescription() const { return fadeDescription_; }
    QString crossfaderText() const { return crossfaderText_; }

    Q_INVOKABLE void setVolume(int deck, double value);
    Q_INVOKABLE void setMaster(double value);
    // A fade knob position; sends its whole seconds.
    Q_INVOKABLE void setFadePosition(double position);
    Q_INVOKABLE void setCrossfader(double value);
    Q_INVOKABLE void mixNow();
    // Value formats of the controls: "80" (faders, master), "8 s" (fade), "80 %" (fader values).
    Q_INVOKABLE QString percent(double value) const;
    Q_INVOKABLE QString fadeText(double position) const;
    Q_INVOKABLE QString crossfaderTextAt(double value) const;
    Q_INVOKABLE double crossfaderAt(double x, double width) const { return djCrossfaderAt(x, width); }

    // For the meters: what they draw of deck i.
    const DjWave* wave(int deck) const;
    double gain(int deck) const { return gains_[static_cast<std::size_t>(deck & 1)]; }
    bool deckPlaying(int deck) const { return playing_[static_cast<std::size_t>(deck & 1)]; }

signals:
    // A deck's wave arrived or went away (the meters repaint).
    void wavesChanged();

protected:
    void refresh() override;

private:
    void watchWaves(const DjState& s);
    QPointer<DjPlayheadsView> playheads_;
    QMetaObject::Connection language_;
    QString header_, sideA_, sideB_, fadeDescription_, crossfaderText_;
    bool transitioning_ = false;
    std::array<double, 2> volume_{1, 1};
    double master_ = 0.8, fadeSeconds_ = 8, crossfader_ = 0;
    std::array<double, 2> gains_{0, 0};
    std::array<bool, 2> playing_{false, false};
    std::array<std::optional<TrackId>, 2> waveTrack_;
    std::array<std::optional<DjWave>, 2> waves_;
    std::array<state::Subscription, 2> waveWatch_;
};

// Both decks' level meters, 18 segments each; repaints on each playheads notification while a
// deck plays and on each change of the column.
class DjMeterPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::dj::DjMixerViewModel* mixer READ mixer WRITE setMixer NOTIFY inputsChanged)
    Q_PROPERTY(kestova::dj::DjPlayheadsView* playheads READ playheads WRITE setPlayheads NOTIFY inputsChanged)

public:
    explicit DjMeterPainter(QQuickItem* parent = nullptr);
    DjMixerViewModel* mixer() const { return mixer_; }
    void setMixer(DjMixerViewModel* m);
    DjPlayheadsView* playheads() const { return playheads_; }
    void setPlayheads(DjPlayheadsView* p);
    void paint(QPainter* painter) override;
    // The lit segments of both decks as they would be painted now.
    std::array<int, 2> lit() const;

signals:
    void inputsChanged();

private:
    void onTick();
    QPointer<DjMixerViewModel> mixer_;
    QPointer<DjPlayheadsView> playheads_;
    QMetaObject::Connection tick_, mixerChanged_, wavesChanged_;
    std::array<int, 2> painted_{-1, -1};
};

// The crossfader's face: track halves in the deck colours (the favoured side brighter), centre
// mark, cap at the value and the letters A and B at the ends. Repaints when the value or the
// focus changes.
class DjCrossfaderPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY faceChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY faceChanged)

public:
    explicit DjCrossfaderPainter(QQuickItem* parent = nullptr);
    double value() const { return value_; }
    void setValue(double v);
    bool focused() const { return focused_; }
    void setFocused(bool f);
    void paint(QPainter* painter) override;
    static void draw(QPainter& p, double w, double h, double value, bool focused);
    // The value under a pointer at x on this face.
    Q_INVOKABLE double valueAt(double x) const { return djCrossfaderAt(x, width()); }

signals:
    void faceChanged();

private:
    double value_ = 0;
    bool focused_ = false;
};

}  // namespace kestova::dj
