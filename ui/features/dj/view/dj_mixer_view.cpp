/*
 * Turns the mixer's state into header, fade and crossfader texts, meter levels and the painted
 * meter and crossfader. The free functions hold the arithmetic, so that view model and painters
 * share one geometry and one rounding. The view model copies the state in refresh() and watches
 * one wave entry per deck. The meter painter combines that wave, the gain and the playhead
 * position into lit segments, and repaints when the mixer, a wave or the lit count changes. User
 * actions go to the controller, and the cached values follow only with the next refresh().
 */
#include "dj_mixer_view.hpp"

#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

#include "dj_deck_view.hpp"
#include "dj_playheads_view.hpp"
#include "dj_style.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_mix.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::dj {

using l10n::L10n;
using l10n::Text;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString filled(const L10n& texts, Text key, std::initializer_list<l10n::TextValue> values) {
    return q(l10n::fill(texts.text(key), values));
}

std::string whole(double v) { return std::to_string(std::lround(v)); }

const L10n& current() { return l10n::L10nQml::instance()->current(); }

}  // namespace

QString djMixerHeader(const L10n& texts, const DjState& state) {
    return q(state.transitioning ? texts.djMixTransition() : texts.djMixHeader());
}

// Percentages for A and B: 0.3 gives 70 and 30. NaN counts as 0, fully on A, because std::clamp
// would let it through to the rounding.
std::pair<int, int> djSideFigures(double crossfader) {
    const double x = std::isnan(crossfader) ? 0.0 : std::clamp(crossfader, 0.0, 1.0);
    return {static_cast<int>(std::lround((1 - x) * 100)), static_cast<int>(std::lround(x * 100))};
}

QString djCrossfaderText(const L10n& texts, double crossfader) {
    const auto [a, b] = djSideFigures(crossfader);
    return filled(texts, Text::djMixCrossfaderValue, {{"a", std::to_string(a)}, {"b", std::to_string(b)}});
}

QString djFadeDescription(const L10n& texts, const DjState& state) {
    if (!state.transitioning || !state.transitionSeconds)
        return filled(texts, Text::djMixSimpleFade, {{"seconds", whole(state.fadeSeconds)}});
    const double t = *state.transitionSeconds;
    // A transition at most half a second shorter than the set fade still reads as the simple fade.
    // With a fade of 8 s, 7.5 s is simple and shown as 8, while 7.4 s is short and shown as 7.
    return filled(texts, t >= state.fadeSeconds - 0.5 ? Text::djMixSimpleFade : Text::djMixShortTransition,
                  {{"seconds", whole(t)}});
}

// Inverse of the cap position in DjCrossfaderPainter::draw(): the travel starts 14 px in from each
// edge. At a width of 228 the travel is 200 px, so x = 114 gives 0.5. An item too narrow for any
// travel snaps to the side of its middle that was hit.
double djCrossfaderAt(double x, double width) {
    const double usable = width - 28;
    if (!(usable > 0)) return x < width / 2 ? 0.0 : 1.0;
    return std::clamp((x - 14) / usable, 0.0, 1.0);
}

// The fader spans 2 to 20 s, so 11 s sits at 0.5. djFadeSecondsAt() reverses this in whole
// seconds; the constants 2 and 18 must stay the same in both and in fadeText().
double djFadePosition(double fadeSeconds) { return std::clamp((fadeSeconds - 2) / 18, 0.0, 1.0); }

int djFadeSecondsAt(double position) {
    return static_cast<int>(std::lround(std::clamp(position, 0.0, 1.0) * 18 + 2));
}

int djMeterLit(bool playing, const DjWave* wave, double position, double gain) {
    // Written as a negated comparison so that a NaN position is refused along with negative ones,
    // before the cast to an unsigned index.
    if (!playing || !wave || wave->amplitude.empty() || !(position >= 0)) return 0;
    const auto c = static_cast<std::size_t>(std::floor(position * wave->columnsPerSecond));
    if (c >= wave->amplitude.size()) return 0;
    const double level = wave->amplitude[c] / 255.0 * std::max(0.0, gain);
    return std::clamp(static_cast<int>(std::lround(level * 18)), 0, 18);
}

// Segment 0 is at the bottom. The two 8 px columns stand 4 px either side of the middle, and the 1
// px taken off top and bottom leaves a 2 px gap between neighbours: at a height of 180, segment 0
// runs from 171 to 179.
QRectF djMeterSegment(int deck, int j, double w, double h) {
    const double left = deck == 0 ? w / 2 - 12 : w / 2 + 4;
    const double top = h - (j + 1) * h / 18 + 1;
    const double bottom = h - j * h / 18 - 1;
    return QRectF(left, top, 8, bottom - top);
}

// With 14 lit, segments 0 to 11 take the deck's colour, 12 and 13 amber, and 14 to 17 stay dark.
// Red starts at segment 15.
QRgb djMeterColor(int deck, int j, int lit) {
    if (j >= lit) return djgrey::veryDarkGrey;
    if (j < 12) return djDeckColor(deck).rgba();
    if (j < 15) return kDjSignalAmber;
    return kDjSignalRed;
}

// ---------------------------------------------------------------------------------------------
// DjMixerViewModel

DjMixerViewModel::DjMixerViewModel(QObject* parent) : DjViewModel(parent) {
    // The texts are cached, so they must be rebuilt in the new language before changed() makes the
    // bindings read them again.
    language_ = connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        refresh();
        emit changed();
    });
}

DjMixerViewModel::~DjMixerViewModel() { disconnect(language_); }

void DjMixerViewModel::setPlayheads(DjPlayheadsView* p) {
    if (p == playheads_) return;
    playheads_ = p;
    emit changed();
}

void DjMixerViewModel::refresh() {
    const L10n& t = current();
    const DjState& s = djState();
    header_ = djMixerHeader(t, s);
    transitioning_ = s.transitioning;
    for (int i = 0; i < 2; ++i) {
        const DjDeck& d = (*s.decks)[static_cast<std::size_t>(i)];
        volume_[static_cast<std::size_t>(i)] = d.volume;
        playing_[static_cast<std::size_t>(i)] = d.snapshot.status == engine::PlaybackStatus::playing;
    }
    gains_ = djDeckGains(s);
    master_ = s.master;
    fadeSeconds_ = s.fadeSeconds;
    crossfader_ = s.crossfader;
    const auto [a, b] = djSideFigures(s.crossfader);
    sideA_ = filled(t, Text::djMixSide, {{"letter", "A"}, {"percent", std::to_string(a)}});
    sideB_ = filled(t, Text::djMixSide, {{"letter", "B"}, {"percent", std::to_string(b)}});
    fadeDescription_ = djFadeDescription(t, s);
    crossfaderText_ = djCrossfaderText(t, s.crossfader);
    watchWaves(s);
}

// Keeps one watch per deck on its track's wave entry; a new track drops the old watch.
void DjMixerViewModel::watchWaves(const DjState& s) {
    state::Container* c = effective();
    for (std::size_t i = 0; i < 2; ++i) {
        const DjDeck& d = (*s.decks)[i];
        const std::optional<TrackId> id = d.item ? std::optional<TrackId>(d.item->id) : std::nullopt;
        // Keeps the running watch while the track is unchanged, since refresh() comes here on
        // every state change. The same track is watched again only if its watch is no longer
        // active and there is a container.
        if (id == waveTrack_[i] && (waveWatch_[i].active() || !id || !c)) continue;
        waveWatch_[i].cancel();
        waveTrack_[i] = id;
        const bool had = waves_[i].has_value();
        // Cleared before the new watch starts, so that the meter never reads the previous track's
        // wave at the new track's position.
        waves_[i].reset();
        if (id && c) {
            QPointer<DjMixerViewModel> self(this);
            waveWatch_[i] = c->watch(
                djWaveProvider(*id),
                [self, i](const state::AsyncValue<std::optional<DjWave>>& v) {
                    if (!self) return;
                    const std::optional<DjWave>* w = v.value();
                    // An error, an entry with no value yet and a track without a wave all end the
                    // same way: wave() returns null and the meter stays dark.
                    if (!v.hasError() && w && *w) self->waves_[i] = **w;
                    else self->waves_[i].reset();
                    emit self->wavesChanged();
                },
                true);
        } else if (had) {
            // With no new watch to report the change, the loss of the old wave has to be announced
            // here.
            emit wavesChanged();
        }
    }
}

// The mask keeps the index within the two decks. The pointer refers into waves_, so it must not be
// kept past the next wave change.
const DjWave* DjMixerViewModel::wave(int deck) const {
    const auto& w = waves_[static_cast<std::size_t>(deck & 1)];
    return w ? &*w : nullptr;
}

void DjMixerViewModel::setVolume(int deck, double value) {
    if (controller()) controller()->setVolume(deck == 0 ? 0 : 1, std::clamp(value, 0.0, 1.0));
}
void DjMixerViewModel::setMaster(double value) {
    if (controller()) controller()->setMaster(std::clamp(value, 0.0, 1.0));
}
void DjMixerViewModel::setFadePosition(double position) {
    if (controller()) controller()->setFadeLength(djFadeSecondsAt(position));
}
void DjMixerViewModel::setCrossfader(double value) {
    if (controller()) controller()->setCrossfader(std::clamp(value, 0.0, 1.0));
}
void DjMixerViewModel::mixNow() {
    // Checks the flag copied at the last refresh(), so a request during a transition is dropped.
    if (controller() && !transitioning_) controller()->mixNow();
}

QString DjMixerViewModel::percent(double value) const { return QString::number(std::lround(value * 100)); }
QString DjMixerViewModel::fadeText(double position) const {
    return QString::number(std::lround(position * 18 + 2)) + QStringLiteral(" s");
}
QString DjMixerViewModel::crossfaderTextAt(double value) const { return djCrossfaderText(current(), value); }

// ---------------------------------------------------------------------------------------------
// DjMeterPainter

DjMeterPainter::DjMeterPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void DjMeterPainter::setMixer(DjMixerViewModel* m) {
    if (m == mixer_) return;
    // The old mixer's connections go first; otherwise it would keep repainting this meter after
    // being replaced.
    disconnect(mixerChanged_);
    disconnect(wavesChanged_);
    mixer_ = m;
    if (m) {
        mixerChanged_ = connect(m, &DjViewModel::changed, this, [this] { update(); });
        wavesChanged_ = connect(m, &DjMixerViewModel::wavesChanged, this, [this] { update(); });
    }
    update();
    emit inputsChanged();
}

void DjMeterPainter::setPlayheads(DjPlayheadsView* p) {
    if (p == playheads_) return;
    disconnect(tick_);
    playheads_ = p;
    if (p) tick_ = connect(p, &DjPlayheadsView::ticked, this, &DjMeterPainter::onTick);
    update();
    emit inputsChanged();
}

// Both meters are dark without a mixer. Without playheads the position counts as 0, so a playing
// deck shows its first column.
std::array<int, 2> DjMeterPainter::lit() const {
    std::array<int, 2> out{0, 0};
    if (!mixer_) return out;
    for (int i = 0; i < 2; ++i) {
        const double p = playheads_ ? playheads_->seconds(i) : 0.0;
        out[static_cast<std::size_t>(i)] = djMeterLit(mixer_->deckPlaying(i), mixer_->wave(i), p, mixer_->gain(i));
    }
    return out;
}

// A frame in which no meter changes draws nothing.
void DjMeterPainter::onTick() {
    if (lit() != painted_) update();
}

void DjMeterPainter::paint(QPainter* painter) {
    // Remembers what is being drawn, which onTick() compares with the next frame, and colours both
    // columns from that one reading.
    painted_ = lit();
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 18; ++j) {
            painter->setBrush(QColor::fromRgba(djMeterColor(i, j, painted_[static_cast<std::size_t>(i)])));
            painter->drawRect(djMeterSegment(i, j, width(), height()));
        }
}

// ---------------------------------------------------------------------------------------------
// DjCrossfaderPainter

DjCrossfaderPainter::DjCrossfaderPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void DjCrossfaderPainter::setValue(double v) {
    if (v == value_) return;
    value_ = v;
    update();
    emit faceChanged();
}

void DjCrossfaderPainter::setFocused(bool f) {
    if (f == focused_) return;
    focused_ = f;
    update();
    emit faceChanged();
}

void DjCrossfaderPainter::paint(QPainter* painter) { draw(*painter, width(), height(), value_, focused_); }

void DjCrossfaderPainter::draw(QPainter& p, double w, double h, double value, bool focused) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double x = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    const double y = h / 2;
    // The groove's length matches the travel in djCrossfaderAt(); changing the 14 px margin in one
    // place alone would part the cap from the pointer.
    const double length = w - 28;
    const double middle = 14 + length / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(djgrey::veryDarkGrey));
    p.drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
    QPen frame(QColor::fromRgba(focused ? djgrey::lightGrey : djgrey::darkerGrey), 0);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
    p.setPen(Qt::NoPen);
    QColor a = djDeckColor(0);
    // Each half of the groove fades with its side's share but never below a quarter: at 0, A is
    // opaque and B at 0.25; in the middle both are at 0.625.
    a.setAlphaF(static_cast<float>((1 - x) * 0.75 + 0.25));
    QColor b = djDeckColor(1);
    b.setAlphaF(static_cast<float>(x * 0.75 + 0.25));
    p.fillRect(QRectF(14, y - 2, length / 2, 4), a);
    p.fillRect(QRectF(middle, y - 2, w - 14 - middle, 4), b);
    p.fillRect(QRectF(middle - 0.5, y - 7, 1, 14), QColor::fromRgba(djgrey::midGrey));
    // The cap is 26 px wide and centred on the value, so at either end it stops 1 px short of the
    // edge. It is painted after the groove to cover it, and before the letters, which stay
    // readable on top.
    const QRectF cap(14 + length * x - 13, y - 10, 26, 20);
    QLinearGradient shade(cap.topLeft(), cap.topRight());
    shade.setColorAt(0, QColor::fromRgba(djgrey::darkGrey));
    shade.setColorAt(1, QColor::fromRgba(djgrey::darkerGrey));
    p.setBrush(shade);
    p.drawRoundedRect(cap, 2, 2);
    p.fillRect(QRectF(cap.center().x() - 0.5, cap.top() + 4, 1, cap.height() - 8), QColor::fromRgba(djgrey::nearWhite));
    const DjTextStyle style = djText(10, QColor::fromRgba(djgrey::nearWhite), 0, 700);
    p.setFont(style.font);
    const double lineHeight = 10 * 1.25;
    p.setPen(djDeckColor(0));
    p.drawText(QRectF(3, y - lineHeight / 2, 10, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("A"));
    p.setPen(djDeckColor(1));
    p.drawText(QRectF(w - 10, y - lineHeight / 2, 10, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("B"));
}

}  // namespace kestova::dj
