#pragma once
// The two read-only views of the decks' audio:
// - the wave strip (`DjWaveStrip.qml`): one lane per deck (A above, B below), a detailed wave
//   scrolling around the fixed playhead in the middle (24 seconds across) as bars that follow the
//   track's time (each the loudest of its stretch, like the overview's), beat ticks under it, and
//   the deck letter and title in the lane's corner. `DjWaveStripModel` builds the two lanes
//   from the mixer state and the wave cache (`djWaveProvider`, watched per track); `DjStripPainter`
//   draws them at the playheads' positions.
// - the overview (`DjOverview.qml`, 18 high): the whole track's peaks in 150 bars, the played part
//   dimmed, the playhead and the cue marker, drawn by `DjOverviewPainter`; a press and a drag seek.
// The painters repaint only when what they show changes: a new lane, or a playheads step that
// moved their deck. The drawing itself is in plain functions so that it can be checked on an image.
// UI thread only.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dj_playheads_view.hpp"
#include "dj_view_model.hpp"
#include "kestova/dj/dj_analysis.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

class QPainter;

namespace kestova::dj {

// One deck's lane of the strip.
struct DjLane {
    int deck = 0;
    QString title;
    std::shared_ptr<const DjWave> wave;  // none while loading, failed, missing or without a track
    std::vector<double> peaks;           // the analysis overview, 0..1
    double seconds = 0;                  // the analysed length
    std::optional<double> bpm;           // the correction first, else the analysis
    std::optional<double> beatOffset;
    bool loaded = false;
    bool analysed = false;
    // Same content; the wave by identity.
    bool operator==(const DjLane&) const = default;
};
using DjLanes = std::array<DjLane, 2>;
// Waves at hand by track id.
using DjWaves = std::map<std::int64_t, std::shared_ptr<const DjWave>>;

DjLanes djWaveLanes(const DjState& state, const DjWaves& waves);
// "A  TITLE" (upper-cased) or "B  —" for an empty deck.
QString djLaneCorner(const DjLane& lane);
// "Waveforms. Deck A: <title>. Deck B: empty. Sync off." in the given language.
QString djWaveStripLabel(const DjLanes& lanes, const l10n::L10n& texts);

// The amplitude and treble (0..1) the lane shows at time t (seconds).
std::pair<double, double> djLaneSample(const DjLane& lane, double t);
// The largest amplitude and treble (0..1) of the lane over [t0, t1): of the wave's columns that
// overlap it, else of the analysis peaks there (the treble at half); 0 before the start and past
// the end. The strip draws one bar per such stretch.
std::pair<double, double> djLaneBar(const DjLane& lane, double t0, double t1);
struct DjTick {
    double x;
    bool bar;  // every fourth beat: a long tick
    bool operator==(const DjTick&) const = default;
};
// The beat ticks of a lane for a strip `width` wide around position s.
std::vector<DjTick> djLaneTicks(const DjLane& lane, double s, double width);
// What a view draws, in paint order: batches of one colour, each made of rectangles, of a shape
// given per pixel column (column x spans top to bottom; neighbouring columns are joined by
// straight edges) and of triangles. The scene graph draws them; djPaintLayers draws the same on
// a QPainter (the reference the tests look at).
struct DjLayer {
    QColor colour;
    std::vector<QRectF> rects;
    std::vector<std::pair<double, double>> columns;
    std::vector<QPointF> triangles;  // three points each
};
using DjLayers = std::vector<DjLayer>;
void djPaintLayers(QPainter& p, const DjLayers& layers);

// The whole strip in a box of w × h with the decks at `positions` (seconds).
DjLayers djStripLayers(double w, double h, const DjLanes& lanes, std::array<double, 2> positions);
void djPaintStrip(QPainter& p, double w, double h, const DjLanes& lanes, std::array<double, 2> positions);

inline constexpr int kOverviewBars = 150;
// The peak of each of the 150 bars (empty without peaks).
std::vector<double> djOverviewBars(const std::vector<double>& peaks);
DjLayers djOverviewLayers(double w, double h, int deck, const std::vector<double>& peaks, double duration,
                          double cue, double position);
void djPaintOverview(QPainter& p, double w, double h, int deck, const std::vector<double>& peaks,
                     double duration, double cue, double position);

// The strip's lanes and texts from the mixer state. Rebuilds its lanes when a deck's track, an
// analysis, a correction or a delivered wave changes them.
class DjWaveStripModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cornerA READ cornerA NOTIFY changed)
    Q_PROPERTY(QString cornerB READ cornerB NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(QString syncOff READ syncOff NOTIFY changed)

public:
    explicit DjWaveStripModel(QObject* parent = nullptr);
    const DjLanes& lanes() const { return lanes_; }
    QString cornerA() const { return djLaneCorner(lanes_[0]); }
    QString cornerB() const { return djLaneCorner(lanes_[1]); }
    QString accessibleLabel() const;
    QString syncOff() const;
    // Counts the rebuilds that changed a lane.
    int revision() const { return revision_; }
    // Tests and benchmarks: lanes, or a mixer state, handed in without a controller (the waves
    // of the state's decks are still watched in the container).
    void setLanes(const DjLanes& lanes);
    void takeState(const DjState& state);

signals:
    void lanesChanged();

protected:
    void refresh() override;

private:
    void watchWaves();
    void rebuild();
    DjState state_;
    DjLanes lanes_{};
    DjWaves waves_;
    std::map<std::int64_t, state::Subscription> watches_;
    int revision_ = 0;
};

// What the two painters share: their layers painted into the item's image (with software GL this
// costs far less than handing thousands of one-pixel triangles to the rasteriser), the playheads
// they follow, repainting on a step only when `moved()` says that what they show has moved, and a
// count of their paints.
class DjPlayheadsPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kestova::dj::DjPlayheadsView* playheads READ playheads WRITE setPlayheads NOTIFY inputsChanged)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
    explicit DjPlayheadsPainter(QQuickItem* parent = nullptr);
    DjPlayheadsView* playheads() const { return playheads_; }
    void setPlayheads(DjPlayheadsView* p);
    int paints() const { return paints_; }
signals:
    void inputsChanged();
    void painted();
protected:
    virtual bool moved() const = 0;
    // The layers for the current size.
    virtual DjLayers layers() = 0;
public:
    void paint(QPainter* painter) override;
protected:
    double seconds(int deck) const { return playheads_ ? playheads_->seconds(deck) : 0; }
    // Repaints and tells QML that an input changed.
    void changedInput();
    void countPaint();
private:
    QPointer<DjPlayheadsView> playheads_;
    QMetaObject::Connection headsLink_;
    int paints_ = 0;
};

class DjStripPainter : public kestova::dj::DjPlayheadsPainter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::dj::DjWaveStripModel* model READ model WRITE setModel NOTIFY inputsChanged)
public:
    explicit DjStripPainter(QQuickItem* parent = nullptr);
    DjWaveStripModel* model() const { return model_; }
    void setModel(DjWaveStripModel* m);
protected:
    bool moved() const override { return positions() != shown_; }
    DjLayers layers() override;
private:
    std::array<double, 2> positions() const { return {seconds(0), seconds(1)}; }
    QPointer<DjWaveStripModel> model_;
    QMetaObject::Connection modelLink_;
    std::array<double, 2> shown_{-1, -1};
};

class DjOverviewPainter : public kestova::dj::DjPlayheadsPainter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int deck READ deck WRITE setDeck NOTIFY inputsChanged)
    Q_PROPERTY(QList<double> peaks READ peaks WRITE setPeaks NOTIFY inputsChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputsChanged)
    // Seconds; taken to the whole millisecond.
    Q_PROPERTY(double cue READ cue WRITE setCue NOTIFY inputsChanged)
public:
    explicit DjOverviewPainter(QQuickItem* parent = nullptr);
    int deck() const { return deck_; }
    void setDeck(int d);
    QList<double> peaks() const { return QList<double>(peaks_.begin(), peaks_.end()); }
    void setPeaks(const QList<double>& p);
    double duration() const { return duration_; }
    void setDuration(double d);
    double cue() const { return cue_; }
    void setCue(double c);
protected:
    bool moved() const override { return seconds(deck_) != shown_; }
    DjLayers layers() override;
private:
    int deck_ = 0;
    std::vector<double> peaks_;
    double duration_ = 0;
    double cue_ = 0;
    double shown_ = -1;
};

}  // namespace kestova::dj
