/*
 * Backs a QML sound panel and a mini player with data from a state container. The sound model
 * watches several providers, and whichever one fires, a single read pass copies all values into
 * cached fields and emits changed, from which the getters answer. User actions go the other way:
 * they call a notifier, the media engine or the preferences and leave the cache alone, so a new
 * value shows up only once a watch or preference callback reports it. The mini player model
 * follows the same pattern with one provider. Both start watching when a container is set
 * explicitly or when QML completes the component, whichever comes first.
 */
#include "kestova/playback/sound_view_model.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::playback {

namespace {
// The length is passed along because a string_view need not end in a null byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const l10n::L10n& current_texts() { return l10n::L10nQml::instance()->current(); }
}  // namespace

// Whole gains lose their decimals and others keep one, with a plus sign added by hand since
// QString::number writes only the minus: 3.0 gives "+3", -2.5 gives "-2.5". Zero, NaN and infinity
// all give a plain "0", which also keeps non-finite values away from the integer cast.
QString db_text(double gain) {
    if (gain == 0 || !std::isfinite(gain)) return QStringLiteral("0");
    const QString number = gain == std::floor(gain) ? QString::number(static_cast<long long>(gain))
                                                    : QString::number(gain, 'f', 1);
    return gain > 0 ? QLatin1Char('+') + number : number;
}

// Maps a vertical position, with y growing downwards, to a gain: the top edge is +kMaxGain, the
// middle 0 and the bottom -kMaxGain. At y = 50 of height 200 the result is (0.5 - 0.25) * 2 = half
// of kMaxGain. Positions beyond the edges are clamped, so a drag may leave the area.
double gain_at(double y, double height) {
    // Written as a negation so that a NaN height is rejected too, along with zero and negative
    // ones.
    if (!(height > 0) || !std::isfinite(y)) return 0;
    return std::clamp((0.5 - y / height) * 2 * kMaxGain, -kMaxGain, kMaxGain);
}

QString preset_label(const l10n::L10n& t, EqPreset preset) {
    switch (preset) {
    case EqPreset::flat: return q(t.soundPresetFlat());
    case EqPreset::bass: return q(t.soundPresetBass());
    case EqPreset::voice: return q(t.soundPresetVoice());
    case EqPreset::rock: return q(t.soundPresetRock());
    case EqPreset::classic: return q(t.soundPresetClassic());
    case EqPreset::custom: return q(t.soundPresetCustom());
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return {};
}

// The meaning of route.name depends on the kind: for bluetooth it is shown as it is, while for an
// output it is an id to be looked up in the list.
QString output_name(const l10n::L10n& t, const AudioRoute& route,
                    const std::optional<std::vector<engine::AudioOutput>>& outputs) {
    switch (route.kind) {
    case AudioRouteKind::speaker: return q(t.soundPhoneSpeaker());
    case AudioRouteKind::wired: return q(t.soundWiredHeadphones());
    case AudioRouteKind::bluetooth: return route.name.isEmpty() ? q(t.soundBluetoothDevice()) : route.name;
    case AudioRouteKind::output: break;
    }
    if (route.name.isEmpty() || route.name == QLatin1String("auto")) return q(t.soundSystemDefault());
    if (outputs) {
        for (const auto& o : *outputs)
            if (o.id == route.name) return o.name;
    }
    // With no list yet, or an id that is not in it, the raw id is shown rather than nothing.
    return route.name;
}

// ---------------------------------------------------------------------------------------------

SoundViewModel::SoundViewModel(QObject* parent) : QObject(parent) {
    // The label getters fetch the texts on each call, so a language switch needs only the signal,
    // not a new read.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &SoundViewModel::changed);
}

// The callback left in the preferences object can outlive this model; it checks this flag before
// touching the model.
SoundViewModel::~SoundViewModel() { *alive_ = false; }

void SoundViewModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    subscribe();
}

void SoundViewModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* SoundViewModel::effective() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void SoundViewModel::subscribe() {
    // Until QML has completed the component, only an explicitly set container is used; the lookup
    // through the QML engine waits for completion.
    if (!complete_ && !container_) return;
    // Old watches go first, so a changed container cannot keep feeding this model.
    eqWatch_.cancel();
    snapshotWatch_.cancel();
    engineWatch_.cancel();
    outputsWatch_.cancel();
    state::Container* c = effective();
    if (!c) {
        qWarning("sound panel: no state container");
        return;
    }
    try {
        eqWatch_ = c->watch(equalizerProvider, [this](const EqualizerState&) { read(); });
        snapshotWatch_ = c->watch(playbackProvider, [this](const auto&) { read(); });
        engineWatch_ = c->watch(mediaEngineProvider, [this](const auto&) { read(); });
        outputsWatch_ = c->watch(audioOutputsProvider, [this](const auto&) { read(); });
        if (const auto& prefs = c->read(app::playbackPrefsProvider)) {
            // onChanged holds one callback, so the previous one is kept and called first;
            // replacing it outright would silence whoever set it.
            auto earlier = prefs->onChanged;
            std::weak_ptr<bool> alive = alive_;
            prefs->onChanged = [earlier, alive, this](const app::PlaybackPrefs& p) {
                if (earlier) earlier(p);
                if (auto a = alive.lock(); a && *a) read();
            };
        }
    } catch (...) {
        qWarning("sound panel: watching failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    // Fills the cache at once, even if setting up a watch failed above.
    read();
}

// Refreshes every cached field in one pass. If a provider throws midway, the fields already
// assigned keep their new values, the rest stay as they were, and changed is still emitted.
void SoundViewModel::read() {
    state::Container* c = effective();
    if (!c) return;
    try {
        eq_ = c->read(equalizerProvider);
        hasEngine_ = c->read(mediaEngineProvider) != nullptr;
        const auto latest = c->read(playbackProvider);
        // Without a playback snapshot the speed counts as normal, 1.0.
        rate_ = latest.value() ? latest.value()->speed : 1.0;
        const auto& outputs = c->read(audioOutputsProvider);
        // Keeps "no list available" (nullopt) distinct from a list that is empty.
        outputs_ = outputs.value() ? std::optional(*outputs.value()) : std::nullopt;
        const auto& prefs = c->read(app::playbackPrefsProvider);
        prefsLoaded_ = prefs && prefs->loaded();
        normalize_ = prefs && prefs->value().engine.normalize;
    } catch (...) {
        qWarning("sound panel: reading failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    emit changed();
}

QString SoundViewModel::outputName() const {
    return eq_.route ? output_name(current_texts(), *eq_.route, outputs_) : QString();
}

QVariantList SoundViewModel::gains() const {
    QVariantList out;
    for (double g : eq_.gains) out << g;
    return out;
}

QVariantList SoundViewModel::speeds() const {
    QVariantList out;
    for (double s : kSpeeds) out << s;
    return out;
}

QString SoundViewModel::presetLabel(int preset) const {
    // The index arrives from QML as a plain int, so it is checked before the cast to the enum.
    if (preset < 0 || preset >= kPresetCount) return {};
    return preset_label(current_texts(), static_cast<EqPreset>(preset));
}

// Shared wrapper for the setters: it finds the container, runs the action and logs whatever is
// thrown, so no exception travels back into QML. A missing container is thrown as an error to end
// up in the same log.
template <class F>
void SoundViewModel::act(const char* what, F f) {
    try {
        state::Container* c = effective();
        if (!c) throw std::runtime_error("no state container");
        f(*c);
    } catch (...) {
        qWarning("sound panel: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

void SoundViewModel::setEnabled(bool enabled) {
    act("equalizer switch", [&](state::Container& c) {
        run_logged(c.notifier(equalizerProvider).setEnabled(enabled), QStringLiteral("equalizer switch"));
    });
}

void SoundViewModel::setPerOutput(bool perOutput) {
    act("per-output switch", [&](state::Container& c) {
        run_logged(c.notifier(equalizerProvider).setPerOutput(perOutput), QStringLiteral("equalizer per output"));
    });
}

void SoundViewModel::setPreset(int preset) {
    if (preset < 0 || preset >= kPresetCount) return;
    act("preset", [&](state::Container& c) {
        run_logged(c.notifier(equalizerProvider).setPreset(static_cast<EqPreset>(preset)), QStringLiteral("equalizer preset"));
    });
}

void SoundViewModel::setGain(int band, double gain) {
    act("band", [&](state::Container& c) {
        run_logged(c.notifier(equalizerProvider).setGain(band, gain), QStringLiteral("equalizer band"));
    });
}

void SoundViewModel::setSpeed(double speed) {
    act("speed", [&](state::Container& c) {
        // Speed belongs to the media engine, not the equalizer; with no engine the request is
        // dropped silently.
        if (auto e = c.read(mediaEngineProvider)) run_logged(e->setSpeed(speed), QStringLiteral("speed"));
    });
}

void SoundViewModel::setNormalize(bool on) {
    act("normalization", [&](state::Container& c) {
        const auto& prefs = c.read(app::playbackPrefsProvider);
        if (!prefs) return;
        // Works on a copy of the whole preferences, so that saving changes this one field and
        // carries the others over.
        app::PlaybackPrefs p = prefs->value();
        p.engine.normalize = on;
        run_logged(prefs->save(p), QStringLiteral("normalization"));
    });
}

// ---------------------------------------------------------------------------------------------

MiniPlayerModel::MiniPlayerModel(QObject* parent) : QObject(parent) {}

void MiniPlayerModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    subscribe();
}

void MiniPlayerModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* MiniPlayerModel::effective() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void MiniPlayerModel::subscribe() {
    if (!complete_ && !container_) return;
    watch_.cancel();
    state::Container* c = effective();
    if (!c) return;
    try {
        watch_ = c->watch(
            miniPlayerProvider,
            [this](const MiniState& s) {
                // The callback is the only place that sets state_; unlike the sound model, there
                // is no separate read step.
                state_ = s;
                emit changed();
            },
            true);
    } catch (...) {
        qWarning("mini player: watching failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void MiniPlayerModel::setOnTop(bool onTop) {
    try {
        // A missing container is ignored here without a log entry, unlike in the sound model's
        // actions.
        if (state::Container* c = effective()) run_logged(c->notifier(miniPlayerProvider).setOnTop(onTop), "mini player: on top");
    } catch (...) {
        qWarning("mini player: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void MiniPlayerModel::leave() {
    try {
        if (state::Container* c = effective()) run_logged(c->notifier(miniPlayerProvider).leave(), "mini player: leave");
    } catch (...) {
        qWarning("mini player: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void MiniPlayerModel::startMove() {
    try {
        // Called directly, with no result handed to run_logged; only a thrown exception gets
        // logged.
        if (state::Container* c = effective()) c->notifier(miniPlayerProvider).startMove();
    } catch (...) {
        qWarning("mini player: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

}  // namespace kestova::playback
