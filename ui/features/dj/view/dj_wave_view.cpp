/*
 * Turns the mixer's state into the waveform strip and the overview of a deck. Pure functions
 * reduce the state and the waves to two lanes, then lanes, size and playhead positions to an
 * ordered list of coloured layers, which djPaintLayers draws from the bottom up. DjWaveStripModel
 * keeps the lanes current: a new state or an arriving wave goes through rebuild() to setLanes(),
 * which signals only a real difference. The painters repaint when an input changes or a playhead
 * tick moved something, and keep in shown_ the positions they drew.
 */
#include "dj_wave_view.hpp"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <set>

#include "dj_style.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::dj {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QColor rgba(QRgb v) { return QColor::fromRgba(v); }
// The time the strip's width covers, with the playhead in the middle, so 12 s lie on either side;
// a strip of 960 px has 40 px per second.
constexpr double kStripSeconds = 24;
// Height in pixels of the beat row at the bottom of a lane: a bar tick fills it, the other beats
// take its upper half.
constexpr double kTickRow = 6;
// The strip's bars: one every 4 px, 3 px wide, so that the shape of a loud track (near the top
// most of the time) still reads as bars and not as one block.
constexpr double kBarPitch = 4;
constexpr double kBarWidth = 3;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Lanes and texts

DjLanes djWaveLanes(const DjState& state, const DjWaves& waves) {
    DjLanes lanes{};
    for (int k = 0; k < 2; ++k) {
        DjLane& lane = lanes[static_cast<std::size_t>(k)];
        lane.deck = k;
        // An absent or empty deck leaves its lane at the defaults with only the deck number set.
        if (!state.decks || static_cast<std::size_t>(k) >= state.decks->size()) continue;
        const DjDeck& deck = (*state.decks)[static_cast<std::size_t>(k)];
        if (!deck.item) continue;
        const TrackId id = deck.item->id;
        lane.loaded = true;
        lane.title = QString::fromStdString(deck.item->title);
        if (auto w = waves.find(id); w != waves.end()) lane.wave = w->second;
        if (auto a = state.analyses->find(id); a != state.analyses->end()) {
            lane.analysed = true;
            lane.peaks = a->second.waveform;
            lane.seconds = a->second.seconds;
            lane.bpm = a->second.bpm;
            lane.beatOffset = a->second.beatOffset;
        }
        // Must follow the analysis, because an override wins over the analysed tempo. It also
        // gives a tempo, and so beat ticks, to a track without an analysis.
        if (auto o = state.bpmOverrides->find(id); o != state.bpmOverrides->end()) lane.bpm = o->second;
    }
    return lanes;
}

QString djLaneCorner(const DjLane& lane) {
    const QString letter = lane.deck == 0 ? QStringLiteral("A") : QStringLiteral("B");
    return letter + QStringLiteral("  ") + (lane.loaded ? lane.title.toUpper() : QStringLiteral("\u2014"));
}

QString djWaveStripLabel(const DjLanes& lanes, const l10n::L10n& t) {
    std::string texts;
    for (const DjLane& lane : lanes) {
        std::string state;
        if (!lane.loaded) {
            state = std::string(t.djWaveEmpty());
        } else {
            state = lane.title.toStdString();
            if (!lane.analysed) state += ", " + std::string(t.djWavePending());
        }
        if (!texts.empty()) texts += ". ";
        texts += l10n::fill(t.djWaveLane(), {{"deck", lane.deck == 0 ? "A" : "B"}, {"state", state}});
    }
    return QString::fromStdString(l10n::fill(t.djWaveStripLabel(), {{"lanes", texts}}));
}

// ---------------------------------------------------------------------------------------------
// Painting the strip

std::pair<double, double> djLaneSample(const DjLane& lane, double t) {
    // Written as a negation so that NaN, which fails every ordering comparison, is turned away
    // together with negative times.
    if (!(t >= 0)) return {0, 0};
    if (lane.wave && !lane.wave->amplitude.empty()) {
        const DjWave& w = *lane.wave;
        // The two arrays may differ in length, so only columns present in both are read.
        const std::size_t n = std::min(w.amplitude.size(), w.treble.size());
        const double c = t * w.columnsPerSecond;
        const double fi = std::floor(c);
        if (n > 0 && fi < static_cast<double>(n)) {
            const auto i = static_cast<std::size_t>(fi);
            // The last column has no right neighbour and blends with itself. At 100 columns per
            // second, t = 0.125 gives c = 12.5, so columns 12 and 13 count half each.
            const std::size_t j = std::min(i + 1, n - 1);
            const double f = c - fi;
            return {(w.amplitude[i] * (1 - f) + w.amplitude[j] * f) / 255.0,
                    (w.treble[i] * (1 - f) + w.treble[j] * f) / 255.0};
        }
        // Beyond the wave's end there is silence; the coarser peaks are not consulted once a wave
        // exists.
        return {0, 0};
    }
    // Without a wave the analysis peaks are spread evenly over the track: with 101 peaks over 200
    // s, t = 25 gives 12.5, rounded to index 13. They carry no treble, so half the peak takes its
    // place.
    if (!lane.peaks.empty() && lane.seconds > 0 && t <= lane.seconds) {
        const double last = static_cast<double>(lane.peaks.size() - 1);
        // std::round rounds halves away from zero.
        const double index = std::clamp(std::round(t / lane.seconds * last), 0.0, last);
        const double a = lane.peaks[static_cast<std::size_t>(index)];
        return {a, a * 0.5};
    }
    return {0, 0};
}

// Takes the highest value of the whole stretch instead of a sample at one point, so a short peak
// inside a bar's time is not lost.
std::pair<double, double> djLaneBar(const DjLane& lane, double t0, double t1) {
    if (!(t0 >= 0) || !(t1 > t0)) return {0, 0};
    if (lane.wave && !lane.wave->amplitude.empty()) {
        const DjWave& w = *lane.wave;
        const std::size_t n = std::min(w.amplitude.size(), w.treble.size());
        // The columns that overlap [t0, t1).
        const double first = std::floor(t0 * w.columnsPerSecond);
        // Has to come before the clamp below: it ensures that from + 1 is at most n, and
        // std::clamp needs a lower bound not above the upper one. It also covers n = 0.
        if (first >= static_cast<double>(n)) return {0, 0};
        const auto from = static_cast<std::size_t>(first);
        // At least one column is read, even for a stretch narrower than a column. At 50 columns
        // per second, 1.0 s to 1.25 s reads columns 50 to 62, as the end 62.5 is rounded up to an
        // exclusive 63.
        const auto to = std::clamp(static_cast<std::size_t>(std::ceil(t1 * w.columnsPerSecond)), from + 1, n);
        std::uint8_t a = 0, b = 0;
        for (std::size_t i = from; i < to; ++i) {
            a = std::max(a, w.amplitude[i]);
            b = std::max(b, w.treble[i]);
        }
        return {a / 255.0, b / 255.0};
    }
    if (!lane.peaks.empty() && lane.seconds > 0 && t0 <= lane.seconds) {
        const double last = static_cast<double>(lane.peaks.size() - 1);
        const auto index = [&](double t) {
            return static_cast<std::size_t>(std::clamp(std::round(t / lane.seconds * last), 0.0, last));
        };
        double a = 0;
        // Both ends are included, so a stretch shorter than the spacing of the peaks still reads
        // one, and neighbouring bars may share it. The end is capped at the track's length.
        for (std::size_t i = index(t0), end = index(std::min(t1, lane.seconds)); i <= end; ++i)
            a = std::max(a, lane.peaks[i]);
        return {a, a * 0.5};
    }
    return {0, 0};
}

std::vector<DjTick> djLaneTicks(const DjLane& lane, double s, double width) {
    std::vector<DjTick> ticks;
    if (width <= 0) return ticks;
    // Pixels per second; t0 and t1 are the times at the left and right edge. With a width of 960
    // and s = 30, p is 40, t0 is 18 and t1 is 42.
    const double p = width / kStripSeconds;
    const double half = width / 2;
    const double t0 = s - half / p;
    const double t1 = s + half / p;
    const auto at = [&](double time) { return (time - s) * p + half; };
    if (lane.wave && !lane.wave->beats.empty()) {
        const auto& beats = lane.wave->beats;
        // Widened to whole milliseconds, the unit of the beats. Near the start of a track this is
        // 0 or less, where no beat can lie before the window and the search is skipped.
        const double from = std::floor(t0 * 1000);
        const double to = std::ceil(t1 * 1000);
        // Beats are in milliseconds, ascending; the first visible one by binary search.
        auto it = from <= 0 ? beats.begin()
                            : std::lower_bound(beats.begin(), beats.end(), from,
                                               [](std::uint32_t b, double v) { return b < v; });
        for (; it != beats.end() && *it <= to; ++it) {
            // The place in the whole beat list, not among the visible beats, decides the bar
            // ticks, so a beat does not change its kind while the strip scrolls.
            const auto index = static_cast<std::size_t>(it - beats.begin());
            ticks.push_back({at(*it / 1000.0), index % 4 == 0});
        }
        return ticks;
    }
    if (lane.bpm && *lane.bpm > 0) {
        const double period = 60.0 / *lane.bpm;
        const double o = lane.beatOffset.value_or(0);
        // An even grid from the tempo, starting at the first beat not before t0. At 120 BPM with
        // an offset of 0.1 the period is 0.5 s; for t0 = 18, v starts at ceil(35.8) = 36, which is
        // 18.1 s and a bar tick.
        for (double v = std::ceil((t0 - o) / period);; v += 1) {
            const double time = o + v * period;
            if (time > t1) break;
            // Beats before the track's start are stepped over and do not end the loop, since later
            // ones may still be in view.
            if (time < 0) continue;
            // Negative for beats before the offset; -4 % 4 is still 0, so bar ticks keep their
            // spacing there.
            const auto beat = static_cast<long long>(v);
            ticks.push_back({at(time), beat % 4 == 0});
        }
    }
    return ticks;
}

// Later layers cover earlier ones, so the order of the list matters; within a layer the rectangles
// come first, then the columns, then the triangles.
void djPaintLayers(QPainter& p, const DjLayers& layers) {
    p.save();
    p.setPen(Qt::NoPen);
    for (const DjLayer& layer : layers) {
        for (const QRectF& r : layer.rects) p.fillRect(r, layer.colour);
        if (!layer.columns.empty()) {
            // Column x spans top to bottom: one batch of vertical one-pixel lines, the pixels of the
            // outline through the column tops at a small part of a path fill's cost.
            std::vector<QLine> spans;
            spans.reserve(layer.columns.size());
            for (std::size_t x = 0; x < layer.columns.size(); ++x) {
                const auto [top, bottom] = layer.columns[x];
                if (bottom <= top) continue;
                const int y0 = static_cast<int>(std::lround(top));
                // The bottom is exclusive, hence the - 1, and the maximum keeps a column thinner
                // than a pixel visible. A top of 3.2 and a bottom of 7.9 fill rows 3 to 7.
                const int y1 = std::max(y0, static_cast<int>(std::lround(bottom)) - 1);
                spans.emplace_back(static_cast<int>(x), y0, static_cast<int>(x), y1);
            }
            // The inner save and restore keep this pen from outlining the triangles below and
            // bring back the caller's antialiasing. A pen of width 0 is one pixel wide at any
            // scale.
            p.save();
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(layer.colour, 0));
            p.drawLines(spans.data(), static_cast<int>(spans.size()));
            p.restore();
        }
        // Three points make a triangle; one or two left over at the end are ignored.
        for (std::size_t i = 0; i + 2 < layer.triangles.size(); i += 3) {
            const QPointF t[3] = {layer.triangles[i], layer.triangles[i + 1], layer.triangles[i + 2]};
            p.setBrush(layer.colour);
            p.drawPolygon(t, 3);
        }
    }
    p.restore();
}

DjLayers djStripLayers(double w, double h, const DjLanes& lanes, std::array<double, 2> positions) {
    DjLayers out;
    const QColor nearBlack = rgba(djgrey::nearBlack);
    const double L = h / 2;
    // Half the height of the wave area above the tick row. At h = 132 a lane has 66 px and half is
    // 30; a full-scale bar reaches half - 1 = 29 px from the centre line.
    const double half = (L - kTickRow) / 2;
    const double pps = w / kStripSeconds;
    for (const DjLane& lane : lanes) {
        const int k = lane.deck == 0 ? 0 : 1;
        const double top = k * L;
        const double y0 = top + half;
        const double s = positions[static_cast<std::size_t>(k)];
        out.push_back({nearBlack, {QRectF(0, top + L - kTickRow, w, kTickRow)}, {}, {}});
        // An empty deck keeps its dark tick row but gets no wave, faint line or ticks.
        if (!lane.loaded) continue;
        // One bar per stretch of the track's time (kBarPitch px of it), so that the bars move
        // with the track: its amplitude, and its treble over it, mirrored about the centre line.
        DjLayer amp{djDeckDim(k), {}, {}, {}}, tre{djDeckWave(k), {}, {}, {}};
        bool any = false;
        if (pps > 0) {
            const double span = kBarPitch / pps;
            // Bars sit on multiples of span counted from the track's start, not from the strip's
            // edge, so each covers the same audio and keeps its height while it scrolls. At 960 px
            // a span is 0.1 s, and s = 30 draws bars 180 to 420.
            const double from = std::max(0.0, std::floor((s - w / 2 / pps) / span));
            const double to = std::ceil((s + w / 2 / pps) / span);
            for (double i = from; i <= to; i += 1) {
                const double t = i * span;
                const auto [a, b] = djLaneBar(lane, t, t + span);
                if (!(a > 0)) continue;
                any = true;
                const double x = (t - s) * pps + w / 2;
                amp.rects.emplace_back(x, y0 - a * (half - 1), kBarWidth, 2 * a * (half - 1));
                if (b > 0) tre.rects.emplace_back(x, y0 - b * (half - 1), kBarWidth, 2 * b * (half - 1));
            }
        }
        if (any) {
            out.push_back(std::move(amp));
            // Treble goes after the amplitude, whose bars would otherwise cover it.
            out.push_back(std::move(tre));
        } else if (!lane.analysed) {
            // Marks a loaded track that has neither an analysis nor a wave to show here; an
            // analysed track that is silent in this window gets no line.
            QColor faint = djDeckDim(k);
            faint.setAlphaF(0.6f);
            out.push_back({faint, {QRectF(0, y0 - 0.5, w, 1)}, {}, {}});
        }
        DjLayer ticks{rgba(djgrey::darkGrey), {}, {}, {}};
        for (const DjTick& t : djLaneTicks(lane, s, w))
            ticks.rects.emplace_back(t.x - 0.5, top + L - kTickRow, 1, t.bar ? 6 : 3);
        if (!ticks.rects.empty()) out.push_back(std::move(ticks));
    }
    out.push_back({nearBlack, {QRectF(0, L - 0.5, w, 1)}, {}, {}});
    // Last, so that the playhead lies over both lanes. The middle is where a lane's own position
    // falls: t = s gives x = w / 2.
    out.push_back({rgba(djgrey::white), {QRectF(w / 2 - 0.5, 0, 1, h)}, {}, {}});
    return out;
}

void djPaintStrip(QPainter& p, double w, double h, const DjLanes& lanes, std::array<double, 2> positions) {
    djPaintLayers(p, djStripLayers(w, h, lanes, positions));
}

// ---------------------------------------------------------------------------------------------
// The overview

std::vector<double> djOverviewBars(const std::vector<double>& peaks) {
    std::vector<double> bars;
    const std::size_t n = peaks.size();
    if (n == 0) return bars;
    bars.reserve(kOverviewBars);
    for (int i = 0; i < kOverviewBars; ++i) {
        const auto first = static_cast<std::size_t>(std::floor(static_cast<double>(i) / kOverviewBars * n));
        std::size_t end = static_cast<std::size_t>(std::floor(static_cast<double>(i + 1) / kOverviewBars * n));
        // Gives each bar at least one peak when there are fewer peaks than bars, and keeps the
        // range inside the list. With half as many peaks as bars, bars 0 and 1 both show peak 0.
        end = std::min(std::max(end, first + 1), n);
        double peak = 0;
        for (std::size_t j = std::min(first, n); j < end; ++j) peak = std::max(peak, peaks[j]);
        bars.push_back(peak);
    }
    return bars;
}

DjLayers djOverviewLayers(double w, double h, int deck, const std::vector<double>& peaks, double duration,
                          double cue, double position) {
    DjLayers out;
    out.push_back({rgba(djgrey::nearBlack), {QRectF(0, 0, w, h)}, {}, {}});
    // The played share of the track, held between 0 and 1; a duration of 0 or less gives 0 and
    // avoids the division.
    const double g = duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 0;
    if (peaks.empty()) {
        out.push_back({djDeckDim(deck), {QRectF(0, h / 2 - 0.5, w, 1)}, {}, {}});
    } else {
        const std::vector<double> bars = djOverviewBars(peaks);
        const double q = w / kOverviewBars;
        // Leaves a gap of 0.6 px between bars but keeps them at least a pixel wide: q = 2 gives
        // 1.4, while below q = 1 the bars overlap.
        const double bw = std::max(q - 0.6, 1.0);
        DjLayer ahead{djDeckColor(deck), {}, {}, {}};
        QColor dimmed = djDeckColor(deck);
        dimmed.setAlphaF(0.45f);
        DjLayer played{dimmed, {}, {}, {}};
        for (int i = 0; i < kOverviewBars; ++i) {
            const double bh = std::max(bars[static_cast<std::size_t>(i)] * (h - 2), 1.0);
            // A bar is judged by its middle: it joins the dimmed, played ones once the progress
            // reaches that point.
            const bool beyond = (i + 0.5) / kOverviewBars > g;
            (beyond ? ahead : played).rects.emplace_back(i * q, (h - bh) / 2, bw, bh);
        }
        out.push_back(std::move(played));
        out.push_back(std::move(ahead));
    }
    if (duration > 0) {
        out.push_back({rgba(djgrey::white), {QRectF(g * w - 1, 0, 2, h)}, {}, {}});
        // The cue is held within the track, and its marker points down from the top edge. A cue of
        // 50 in a duration of 200 puts the tip at x = 100 on a width of 400.
        const double x = std::clamp(cue / duration, 0.0, 1.0) * w;
        out.push_back({rgba(kDjAmber), {}, {}, {QPointF(x - 4, 0), QPointF(x + 4, 0), QPointF(x, 6)}});
    }
    return out;
}

void djPaintOverview(QPainter& p, double w, double h, int deck, const std::vector<double>& peaks,
                     double duration, double cue, double position) {
    djPaintLayers(p, djOverviewLayers(w, h, deck, peaks, duration, cue, position));
}

// ---------------------------------------------------------------------------------------------
// DjWaveStripModel

DjWaveStripModel::DjWaveStripModel(QObject* parent) : DjViewModel(parent) {
    // The texts are read from the current language on each call, so a language change needs only
    // the signal and no new lanes.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &DjWaveStripModel::changed);
}

QString DjWaveStripModel::accessibleLabel() const {
    return djWaveStripLabel(lanes_, l10n::L10nQml::instance()->current());
}

QString DjWaveStripModel::syncOff() const { return qs(l10n::L10nQml::instance()->current().djWaveSyncOff()); }

void DjWaveStripModel::refresh() { takeState(djState()); }

void DjWaveStripModel::takeState(const DjState& state) {
    state_ = state;
    // Runs before rebuild() so that waves already available are part of the lanes built from this
    // state.
    watchWaves();
    rebuild();
}

void DjWaveStripModel::watchWaves() {
    std::set<std::int64_t> wanted;
    for (const DjDeck& d : *state_.decks)
        if (d.item) wanted.insert(d.item->id);
    // Members nobody watches any more are dropped by the container; so are their waves here.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (wanted.count(it->first)) { ++it; continue; }
        // Must precede erasing the watch, because the key is read through the iterator.
        waves_.erase(it->first);
        it = watches_.erase(it);
    }
    state::Container* c = effective();
    // Without a container the tracks stay unwatched, and the next state tries again.
    if (!c) return;
    for (const std::int64_t id : wanted) {
        if (watches_.count(id)) continue;
        const auto take = [this, id](const state::AsyncValue<std::optional<DjWave>>& v) {
            const std::optional<DjWave>* w = v.value();
            // A finished result without a wave removes the old one, while a result still loading
            // leaves it in place, so a reload does not drop the strip back to the peaks.
            if (w && *w) waves_[id] = std::make_shared<const DjWave>(**w);
            else if (!v.isLoading()) waves_.erase(id);
        };
        watches_.emplace(id, c->watch(djWaveProvider(id), [this, take](const auto& v) {
            take(v);
            rebuild();
        }));
        // Takes in what is already there; no rebuild() is needed here, as takeState() does one
        // next.
        take(c->read(djWaveProvider(id)));
    }
}

void DjWaveStripModel::rebuild() { setLanes(djWaveLanes(state_, waves_)); }

void DjWaveStripModel::setLanes(const DjLanes& next) {
    // State changes that leave the lanes as they were end here, without a new revision or the
    // signal on which the strip painter repaints.
    if (next == lanes_) return;
    lanes_ = next;
    ++revision_;
    emit lanesChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// The painters

DjPlayheadsPainter::DjPlayheadsPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
    // The strip's layers do not cover the wave area, so this colour is its background.
    setFillColor(rgba(djgrey::nearBlack));
}

void DjPlayheadsPainter::setPlayheads(DjPlayheadsView* p) {
    if (p == playheads_) return;
    // Unlinks the previous playheads first, or their ticks would go on causing repaints; null
    // leaves the painter unlinked.
    QObject::disconnect(headsLink_);
    playheads_ = p;
    // A step that moved nothing shown changes no pixel.
    if (p) headsLink_ = connect(p, &DjPlayheadsView::ticked, this, [this] {
        if (moved()) update();
    });
    changedInput();
}

void DjPlayheadsPainter::changedInput() {
    update();
    emit inputsChanged();
}

void DjPlayheadsPainter::paint(QPainter* painter) {
    djPaintLayers(*painter, layers());
    countPaint();
}

void DjPlayheadsPainter::countPaint() {
    ++paints_;
    emit painted();
}

DjStripPainter::DjStripPainter(QQuickItem* parent) : DjPlayheadsPainter(parent) {}

void DjStripPainter::setModel(DjWaveStripModel* m) {
    if (m == model_) return;
    QObject::disconnect(modelLink_);
    model_ = m;
    if (m) modelLink_ = connect(m, &DjWaveStripModel::lanesChanged, this, [this] { update(); });
    changedInput();
}

DjLayers DjStripPainter::layers() {
    static const DjLanes none{DjLane{0}, DjLane{1}};
    // Read once and then drawn from, so the positions kept are exactly those of this paint.
    shown_ = positions();
    return djStripLayers(width(), height(), model_ ? model_->lanes() : none, shown_);
}

DjOverviewPainter::DjOverviewPainter(QQuickItem* parent) : DjPlayheadsPainter(parent) { setImplicitHeight(18); }

void DjOverviewPainter::setDeck(int d) {
    if (d == deck_) return;
    deck_ = d;
    changedInput();
}

void DjOverviewPainter::setPeaks(const QList<double>& p) {
    std::vector<double> next(p.begin(), p.end());
    // Compared by content, so an equal list in a new object causes no repaint.
    if (next == peaks_) return;
    peaks_ = std::move(next);
    changedInput();
}

void DjOverviewPainter::setDuration(double d) {
    if (d == duration_) return;
    duration_ = d;
    changedInput();
}

void DjOverviewPainter::setCue(double c) {
    // Rounded to whole milliseconds so that smaller differences cause no repaint: 12.34567 becomes
    // 12.346. NaN and infinity become 0; NaN never equals itself and would pass the check below on
    // each call.
    const double whole = std::isfinite(c) ? std::round(c * 1000) / 1000 : 0;
    if (whole == cue_) return;
    cue_ = whole;
    changedInput();
}

DjLayers DjOverviewPainter::layers() {
    shown_ = seconds(deck_);
    return djOverviewLayers(width(), height(), deck_, peaks_, duration_, cue_, shown_);
}

}  // namespace kestova::dj
