/*
 * Derives what a deck shows from the mixer's state and paints its turning record. The free
 * functions at the top compute texts, tones and positions from the state they are given and keep
 * nothing. DjDeckViewModel stores their results along two paths: refresh for state changes and
 * move for playhead ticks, so a tick recomputes only the texts that depend on the position.
 * DjJogPainter listens to the same ticks but asks for a repaint only when its position differs
 * from the painted one. Both take positions from DjPlayheadsView and count as zero without it.
 */
#include "dj_deck_view.hpp"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "dj_playheads_view.hpp"
#include "dj_style.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::dj {

using l10n::L10n;
using l10n::Text;

namespace {

const QString kMissing = QStringLiteral("\u2014");

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString filled(const L10n& texts, Text key, std::initializer_list<l10n::TextValue> values) {
    return q(l10n::fill(texts.text(key), values));
}

std::string_view letterOf(int deck) { return deck == 0 ? "A" : "B"; }

// Fixed-point text of a value, independent of the process locale.
std::string fixed(double value, int decimals) {
    char buffer[64];
    // to_chars writes no closing zero, so the text's end is taken from r.ptr. With two decimals,
    // 123.456 becomes "123.46".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

// The mask turns any int into 0 or 1, so an odd index means the second deck and an even one the
// first.
const DjDeck& deckOf(const DjState& state, int deck) { return (*state.decks)[static_cast<std::size_t>(deck & 1)]; }

bool isPlaying(const DjDeck& d) { return d.snapshot.status == engine::PlaybackStatus::playing; }

// Seconds rounded to the nearest millisecond (what the time texts show).
double toMillis(double seconds) { return static_cast<double>(std::llround(seconds * 1000.0)) / 1000.0; }

bool isPrepared(const DjState& state, const DjDeck& d) {
    // An empty deck is never prepared, and a prepared id matters only if it is the track on this
    // deck.
    return state.prepared && d.item && *state.prepared == d.item->id;
}

}  // namespace

// The deck index matters for DjTone::deck alone; the other tones look the same on both decks.
QColor djToneColor(DjTone tone, int deck) {
    switch (tone) {
    case DjTone::dim: return QColor::fromRgba(djgrey::dimGrey);
    case DjTone::light: return QColor::fromRgba(djgrey::lightGrey);
    case DjTone::nearWhite: return QColor::fromRgba(djgrey::nearWhite);
    case DjTone::amber: return QColor::fromRgba(kDjSignalAmber);
    case DjTone::red: return QColor::fromRgba(kDjSignalRed);
    case DjTone::deck: return djDeckColor(deck);
    }
    return QColor::fromRgba(djgrey::nearWhite);
}

double djGain(const DjState& state, int deck) { return djDeckGains(state)[static_cast<std::size_t>(deck & 1)]; }

// The order of the tests sets the precedence: an error hides loading, and loading hides playback.
// A prepared track counts as preparing only until it plays; from then on its gain decides.
DjDeckStatus djDeckStatus(const DjState& state, int deck) {
    const DjDeck& d = deckOf(state, deck);
    if (!d.item) return DjDeckStatus::empty;
    if (d.snapshot.error) return DjDeckStatus::error;
    if (d.loading) return DjDeckStatus::preparing;
    // The gain must exceed 0.02: a deck playing at exactly 0.02 is still muted, so a crossfader
    // almost at its end does not mark both decks audible.
    if (isPlaying(d)) return djGain(state, deck) > 0.02 ? DjDeckStatus::audible : DjDeckStatus::muted;
    if (isPrepared(state, d)) return DjDeckStatus::preparing;
    return DjDeckStatus::loaded;
}

QString djStatusWord(const L10n& texts, DjDeckStatus status) {
    switch (status) {
    case DjDeckStatus::empty: return q(texts.djDeckStatusEmpty());
    case DjDeckStatus::loaded: return q(texts.djDeckStatusLoaded());
    case DjDeckStatus::preparing: return q(texts.djDeckStatusPreparing());
    case DjDeckStatus::muted: return q(texts.djDeckStatusMuted());
    case DjDeckStatus::audible: return q(texts.djDeckStatusAudible());
    case DjDeckStatus::error: return q(texts.djDeckStatusError());
    }
    return {};
}

DjTone djStatusTone(DjDeckStatus status) {
    switch (status) {
    case DjDeckStatus::empty: return DjTone::dim;
    case DjDeckStatus::loaded:
    case DjDeckStatus::muted: return DjTone::light;
    case DjDeckStatus::preparing: return DjTone::amber;
    case DjDeckStatus::audible: return DjTone::deck;
    case DjDeckStatus::error: return DjTone::red;
    }
    return DjTone::light;
}

// An error outranks an analysis that is also present. A confidence of 0.8 without a tempo is still
// uncertain, because both are required.
DjToned djConfidence(const L10n& texts, const DjAnalysis* analysis, const std::string* error) {
    if (error) return {q(texts.djDeckUnavailable()), DjTone::red};
    if (!analysis) return {q(texts.djDeckPending()), DjTone::dim};
    if (analysis->bpm && analysis->confidence >= 0.5) return {q(texts.djDeckReliable()), DjTone::nearWhite};
    return {q(texts.djDeckUncertain()), DjTone::amber};
}

double djDeckLength(const DjDeck& deck) {
    // The cast cuts off fractions of a millisecond: 1.2349 s becomes 1.234.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deck.snapshot.duration).count();
    return static_cast<double>(ms) / 1000.0;
}

// Picks one line by precedence: automatic mixing off, a running transition, the live deck's
// countdown, the preloaded deck's countdown, then whether anything can follow. Both countdowns
// name the same moment, worked out from the live deck, whichever deck the line is for.
QString djAutoLine(const L10n& texts, const DjState& state, int deck, const DjSeconds& seconds) {
    if (!state.autoMix) return q(texts.djDeckManual());
    const DjDeck& d = deckOf(state, deck);
    const double length = state.transitionSeconds.value_or(state.fadeSeconds);
    const std::string n = std::to_string(std::lround(length));
    const bool prepared = isPrepared(state, d);
    if (state.transitioning) {
        // A transition up to half a second shorter than the set fade still counts as full. With a
        // fade of 8 s, 7.5 s is full and 7.4 s is short.
        const bool full = !state.transitionSeconds || *state.transitionSeconds >= state.fadeSeconds - 0.5;
        const std::string_view kind = full ? texts.djDeckKindFade() : texts.djDeckKindShort();
        // During a transition the prepared track is the one coming in, so the other deck must be
        // going out.
        return filled(texts, prepared ? Text::djDeckIn : Text::djDeckOut, {{"kind", kind}, {"seconds", n}});
    }
    const int live = djAudibleDeck(state.crossfader);
    const DjDeck& liveDeck = deckOf(state, live);
    // Stays empty while the live deck has no known length; the line then shows a dash as its time.
    std::optional<double> t;
    if (const double dLen = djDeckLength(liveDeck); dLen > 0) {
        // The clamp keeps a speed of zero from dividing the remaining time by zero.
        const double speed = std::clamp(liveDeck.snapshot.speed, 0.1, 4.0);
        // Track time becomes real time, then the fade is taken off, as the change has to start
        // that much earlier. With 200 s of track at 100 s, speed 1.25 and a fade of 8 s: 100 /
        // 1.25 - 8 = 72 s. Past that point it stays at zero.
        t = std::max(0.0, (dLen - seconds(live)) / speed - state.fadeSeconds);
    }
    const QString tText = t ? djTime(toMillis(*t)) : kMissing;
    const std::string tUtf8 = tText.toStdString();
    // An empty live deck falls through to the queue texts, since there is no track to mix out of.
    if (deck == live && d.item) return filled(texts, Text::djDeckOutIn, {{"time", tUtf8}});
    if (prepared) return filled(texts, Text::djDeckPreloaded, {{"time", tUtf8}});
    if (!state.queue->empty() || state.complement) return q(texts.djDeckPreparingNext());
    return q(texts.djDeckQueueEmpty());
}

QString djPlayingBpm(const DjState& state, int deck) {
    const DjDeck& d = deckOf(state, deck);
    if (!d.item) return kMissing;
    const auto bpm = state.effectiveBpm(d.item->id);
    if (!bpm) return kMissing;
    // The tempo is scaled by the deck's speed: 120 at speed 1.03 reads "123.60". djBpmBox shows
    // the unscaled value.
    return QString::fromStdString(fixed(*bpm * d.snapshot.speed, 2));
}

// Counts track time and ignores the speed, unlike the countdown in djAutoLine. A position past the
// end gives zero, not a negative time.
QString djTimeLeft(const DjDeck& deck, double position) {
    const double length = djDeckLength(deck);
    if (!deck.item || !(length > 0)) return kMissing;
    return djTime(toMillis(std::max(0.0, length - position)), true);
}

// Warns below 20 s, not at exactly 20 s, and only while playing, so a deck paused near its end
// stays quiet.
bool djTimeLeftWarns(const DjDeck& deck, double position) {
    const double length = djDeckLength(deck);
    return isPlaying(deck) && length > 0 && std::max(0.0, length - position) < 20.0;
}

QString djPositionLength(const DjDeck& deck, double position) {
    if (!deck.item) return {};
    return djTime(toMillis(position)) + QLatin1Char('/') + djTime(djDeckLength(deck));
}

// A correction by hand outranks the analysis and sets the flag that changes the caption. An
// analysis without a tempo gives the same dash as none at all.
DjBpmBox djBpmBox(const DjState& state, int deck) {
    const DjDeck& d = deckOf(state, deck);
    if (!d.item) return {kMissing, false};
    if (auto it = state.bpmOverrides->find(d.item->id); it != state.bpmOverrides->end())
        return {QString::fromStdString(fixed(it->second, 1)), true};
    if (auto it = state.analyses->find(d.item->id); it != state.analyses->end() && it->second.bpm)
        return {QString::fromStdString(fixed(*it->second.bpm, 1)), false};
    return {kMissing, false};
}

QString djCueTime(const DjDeck& deck) {
    if (!deck.item) return kMissing;
    // The cue is stored in milliseconds: a count of 1500 is passed on as 1.5 s.
    return djTime(static_cast<double>(deck.cue.count()) / 1000.0);
}

namespace {
// "+" for p ≥ 0 (also −0.04 rounds to "−0.0": the sign follows p, not its text), else U+2212.
QString signedPercent(double p, const char* suffix) {
    const QString sign = p >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    return sign + QString::fromStdString(fixed(std::fabs(p), 1)) + QLatin1String(suffix);
}
}  // namespace

// Speed 1.03 reads "+3.0%".
QString djTempoReadout(double speed) { return signedPercent((speed - 1.0) * 100.0, "%"); }

// Fader position 0 stands for 6 percent slower, 0.5 for "+0.0 %" and 1 for "+6.0 %". The position
// is not clamped here, as it is in djSpeedAt.
QString djTempoFaderText(double position) { return signedPercent((position * 0.12 - 0.06) * 100.0, " %"); }

// The inverse of djSpeedAt within 0.94 to 1.06: speed 1.0 lies in the middle, at 0.5. A speed
// outside that range rests at the nearer end. The range is written out in three functions, which
// must change together.
double djTempoPosition(double speed) { return std::clamp((speed - 0.94) / 0.12, 0.0, 1.0); }

double djSpeedAt(double position) { return std::clamp(position, 0.0, 1.0) * 0.12 + 0.94; }

double djJogProgress(double position, double length) {
    // An unknown length of zero gives no progress instead of a division by zero.
    return length > 0 ? std::clamp(position / length, 0.0, 1.0) : 0.0;
}

// ---------------------------------------------------------------------------------------------
// DjDeckViewModel

DjDeckViewModel::DjDeckViewModel(QObject* parent) : DjViewModel(parent) {
    // refresh stores the new texts but does not emit changed itself, so the signal has to follow
    // it here and in setDeck.
    language_ = connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        refresh();
        emit changed();
    });
}

DjDeckViewModel::~DjDeckViewModel() {
    disconnect(tick_);
    disconnect(language_);
}

const L10n& DjDeckViewModel::texts() const { return l10n::L10nQml::instance()->current(); }

// Any index other than 0 becomes deck 1, before the comparison, so 1 and 5 count as the same deck.
void DjDeckViewModel::setDeck(int deck) {
    deck = deck == 0 ? 0 : 1;
    if (deck == deck_) return;
    deck_ = deck;
    refresh();
    emit changed();
}

void DjDeckViewModel::setPlayheads(DjPlayheadsView* p) {
    if (p == playheads_) return;
    // The old source must be cut off first, or its ticks would go on calling move beside the new
    // one's.
    disconnect(tick_);
    playheads_ = p;
    if (p) tick_ = connect(p, &DjPlayheadsView::ticked, this, &DjDeckViewModel::move);
    move();
    emit changed();
}

// Recomputes all stored values from the state and ends with move, because the moving texts depend
// on the state as well as on the position.
void DjDeckViewModel::refresh() {
    const L10n& t = texts();
    const DjState& s = djState();
    const DjDeck& d = deckOf(s, deck_);
    const std::string_view letter = letterOf(deck_);
    status_ = djDeckStatus(s, deck_);
    loaded_ = d.item.has_value();
    loading_ = d.loading;
    playing_ = isPlaying(d);
    autoOn_ = s.autoMix;
    showJogs_ = s.showJogs;
    trackId_ = d.item ? d.item->id : 0;
    const std::string artist = d.item && d.item->artist ? *d.item->artist : std::string();
    // The dash belongs to the artist part, so a track without an artist shows its title with no
    // leading separator.
    artistPart_ = artist.empty() ? QString() : QString::fromStdString(artist) + QStringLiteral(" \u2013 ");
    title_ = d.item ? QString::fromStdString(d.item->title) : QString();
    const QString tab = filled(t, Text::djDeckTab, {{"letter", letter}});
    tabLabel_ = audible() ? filled(t, Text::djDeckTabAudible, {{"label", tab.toStdString()}}) : tab;
    playingBpm_ = djPlayingBpm(s, deck_);
    statusWord_ = djStatusWord(t, status_);
    stateLabel_ = filled(t, Text::djDeckStateLabel, {{"letter", letter}, {"status", statusWord_.toStdString()}});
    const DjBpmBox box = djBpmBox(s, deck_);
    bpmValue_ = box.value;
    bpmCaption_ = q(box.corrected ? t.djDeckBpmCorrected() : t.djDeckBpmOriginal());
    // These pointers lead into the state's maps and are used only within this call; null means
    // there is no entry for the track.
    const DjAnalysis* analysis = nullptr;
    const std::string* error = nullptr;
    if (d.item) {
        if (auto it = s.analyses->find(d.item->id); it != s.analyses->end()) analysis = &it->second;
        if (auto it = s.analysisErrors->find(d.item->id); it != s.analysisErrors->end()) error = &it->second;
    }
    QList<double> peaks;
    if (analysis) {
        peaks.reserve(static_cast<qsizetype>(analysis->waveform.size()));
        for (double v : analysis->waveform) peaks.append(v);
    }
    // The waveform has its own signal, sent only when the values differ, so that other deck
    // changes do not make it redraw. A deck without an analysis gets an empty list.
    if (peaks != peaks_) {
        peaks_ = std::move(peaks);
        emit peaksChanged();
    }
    const DjToned c = djConfidence(t, analysis, error);
    confidence_ = c.text;
    confidenceTone_ = c.tone;
    cueTime_ = djCueTime(d);
    cueSeconds_ = static_cast<double>(d.cue.count()) / 1000.0;
    speed_ = d.snapshot.speed;
    length_ = djDeckLength(d);
    move();
}

void DjDeckViewModel::move() {
    const DjState& s = djState();
    const DjDeck& d = deckOf(s, deck_);
    const QPointer<DjPlayheadsView> heads = playheads_;
    // The lambda holds a weak pointer and answers zero without a playhead source, so the texts can
    // be built before one is set.
    const DjSeconds seconds = [heads](int i) { return heads ? heads->seconds(i) : 0.0; };
    const double position = seconds(deck_);
    QString timeLeft = djTimeLeft(d, position), positionLength = djPositionLength(d, position),
            autoLine = djAutoLine(texts(), s, deck_, seconds);
    const bool warns = djTimeLeftWarns(d, position);
    // A step that changes none of the moving texts redraws nothing.
    if (timeLeft == timeLeft_ && positionLength == positionLength_ && autoLine == autoLine_ && warns == timeLeftWarns_)
        return;
    timeLeft_ = std::move(timeLeft);
    positionLength_ = std::move(positionLength);
    autoLine_ = std::move(autoLine);
    timeLeftWarns_ = warns;
    emit moved();
}

void DjDeckViewModel::toggle() {
    // Play is refused while the track is still loading; the cue, seek and tempo calls below ask
    // only for a loaded track.
    if (controller() && loaded_ && !loading_) controller()->togglePlay(deck_);
}
void DjDeckViewModel::cue() {
    if (controller() && loaded_) controller()->cueDeck(deck_);
}
void DjDeckViewModel::storeCue() {
    if (controller() && loaded_) controller()->markCue(deck_);
}
void DjDeckViewModel::seek(double seconds) {
    if (controller() && loaded_) controller()->seekTo(deck_, seconds);
}
void DjDeckViewModel::setTempoPosition(double position) {
    // djSpeedAt clamps the position, so dragging past the fader's ends gives at most 0.94 or 1.06.
    if (controller() && loaded_) controller()->setTempo(deck_, djSpeedAt(position));
}
void DjDeckViewModel::resetTempo() {
    if (controller() && loaded_) controller()->setTempo(deck_, 1.0);
}
QString DjDeckViewModel::tempoFaderText(double position) const { return djTempoFaderText(position); }

// ---------------------------------------------------------------------------------------------
// DjJogPainter

namespace {
constexpr QRgb kJogLabel[2] = {0xFF1F3A3C, 0xFF3A2620};
}

DjJogPainter::DjJogPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void DjJogPainter::setDeck(int deck) {
    deck = deck == 0 ? 0 : 1;
    if (deck == deck_) return;
    deck_ = deck;
    update();
    emit inputsChanged();
}

void DjJogPainter::setPlayheads(DjPlayheadsView* p) {
    if (p == playheads_) return;
    disconnect(tick_);
    playheads_ = p;
    if (p) tick_ = connect(p, &DjPlayheadsView::ticked, this, &DjJogPainter::onTick);
    update();
    emit inputsChanged();
}

void DjJogPainter::setLength(double seconds) {
    if (seconds == length_) return;
    length_ = seconds;
    update();
    emit inputsChanged();
}

void DjJogPainter::setLoaded(bool loaded) {
    if (loaded == loaded_) return;
    loaded_ = loaded;
    update();
    emit inputsChanged();
}

double DjJogPainter::position() const { return playheads_ ? playheads_->seconds(deck_) : 0.0; }

// A frame of a paused deck draws nothing: the position did not move.
void DjJogPainter::onTick() {
    // The comparison is with the last painted position, not the last tick, so movement since then
    // still leads to a repaint.
    if (position() != painted_) update();
}

void DjJogPainter::paint(QPainter* painter) {
    // Read once, so that the drawn frame and the value onTick compares with are the same.
    painted_ = position();
    const double side = std::min(width(), height());
    painter->save();
    // Centres the square drawing: an item of 300 by 200 gets a side of 200, moved 50 to the right.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    draw(*painter, side, deck_, painted_, length_, loaded_);
    painter->restore();
}

// Paints from the outside in, each disc covering the middle of what came before, so the order of
// the steps must stay. Pen and brush are left changed; paint restores them.
void DjJogPainter::draw(QPainter& p, double side, int deck, double position, double length, bool loaded) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double r = side / 2;
    const QPointF c(r, r);
    auto disc = [&](double radius, QRgb colour) {
        // Small items make some radii negative: with a side of 30, r - 19 is -4, and that disc is
        // left out.
        if (radius <= 0) return;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour));
        p.drawEllipse(c, radius, radius);
    };
    disc(r, djgrey::darkerGrey);
    if (loaded) {
        const double progress = djJogProgress(position, length);
        if (progress > 0) {
            QPen ring(djDeckColor(deck), 3.0);
            ring.setCapStyle(Qt::FlatCap);
            p.setPen(ring);
            p.setBrush(Qt::NoBrush);
            // The pen is 3 wide and centred on its path, so this radius makes the ring fill r - 3
            // to r, just outside the next disc. The arc starts at twelve o'clock, and its negative
            // span runs clockwise: progress 0.25 gives -1440, a quarter turn.
            const double rr = r - 1.5;
            // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
            p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), 90 * 16,
                      -static_cast<int>(std::lround(progress * 360.0 * 16.0)));
        }
    }
    disc(r - 3, djgrey::nearBlack);
    QPen tick(QColor::fromRgba(djgrey::darkGrey), 1.6);
    tick.setCapStyle(Qt::FlatCap);
    p.setPen(tick);
    // 72 marks, 5 degrees apart, make the full circle.
    for (int i = 0; i < 72; ++i) {
        const double a = i * 5.0 * std::numbers::pi / 180.0;
        // With y pointing down, this measures the angle clockwise from twelve o'clock: i = 18 is
        // 90 degrees and points to three o'clock.
        const QPointF dir(std::sin(a), -std::cos(a));
        p.drawLine(c + dir * (r - 9), c + dir * (r - 17));
    }
    disc(r - 19, djgrey::nearBlack);
    p.setPen(QPen(QColor::fromRgba(djgrey::veryDarkGrey), 1.0));
    p.setBrush(Qt::NoBrush);
    // Circles every 4 units, ending more than 3 outside the label. With r = 100 they run from 73
    // down to 41, nine in all; a small record gets none.
    for (double g = r - 27; g > 3 + 0.36 * r; g -= 4) p.drawEllipse(c, g, g);
    disc(0.36 * r, kJogLabel[deck == 0 ? 0 : 1]);
    disc(4, djgrey::nearBlack);
    p.save();
    p.translate(c);
    // The angle follows the track position, so seeking turns the record too. 10 s give 1980
    // degrees, which fmod reduces to 180, half a turn.
    p.rotate(std::fmod(position * 198.0, 360.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(loaded ? djgrey::white : djgrey::dimGrey));
    // The marker is drawn pointing up in the turned coordinates and reaches from r - 21 inwards to
    // r - 39, so at position zero it stands at twelve o'clock.
    const double top = -(r - 21);
    p.drawRoundedRect(QRectF(-2, top, 4, 18), 1, 1);
    p.restore();
}

}  // namespace kestova::dj
