/*
 * Keeps the equalizer's settings, hands them to the media engine and stores them, if wanted
 * separately for each audio output. A build starts from defaults and schedules restore(), and
 * routes that arrive before it ends wait in a queue. A user's change goes through commit(): state
 * first, then the engine, then the store. Coroutines that go on using the controller after a wait
 * first check the token of the build they began in, so one left over from an earlier build or a
 * destroyed controller stops.
 */
#include "kestova/playback/equalizer.hpp"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/stores.hpp"

namespace kestova::playback {

namespace {
const QString kEqualizerKey = QStringLiteral("equalizer");
const QString kOutputsKey = QStringLiteral("equalizerOutputs");

// Indexed by the value of EqPreset and written to the store, so the order must follow the enum and
// a renamed entry makes stored presets read back as custom.
constexpr std::array<const char*, kPresetCount> kPresetNames{"flat", "bass", "voice", "rock", "classic", "custom"};

Gains from_design(std::array<double, kBandCount> values) {
    Gains g{};
    for (int i = 0; i < kBandCount; ++i) g[i] = gain_from_design(values[i]);
    return g;
}

// One entry fewer than there are presets: custom has no gains of its own and must stay the last
// enumerator, since the others index this table directly.
const std::array<Gains, kPresetCount - 1>& preset_table() {
    static const std::array<Gains, kPresetCount - 1> table{
        from_design({50, 50, 50, 50, 50, 50}),  // flat
        from_design({78, 68, 52, 48, 50, 54}),  // bass
        from_design({40, 48, 66, 70, 58, 46}),  // voice
        from_design({70, 58, 44, 52, 64, 70}),  // rock
        from_design({60, 54, 50, 48, 56, 64}),  // classic
    };
    return table;
}

// std::clamp lets NaN through, so gains pass here before they are clamped. An infinite value
// becomes 0 as well, not the limit.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Call only from inside a catch block, as the text comes from the exception being handled.
void log_failure(const char* what) {
    qWarning("equalizer: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
}
}  // namespace

QString preset_name(EqPreset preset) { return QString::fromLatin1(kPresetNames[static_cast<size_t>(preset)]); }

std::optional<EqPreset> preset_from_name(const QString& name) {
    for (int i = 0; i < kPresetCount; ++i)
        if (name == QLatin1String(kPresetNames[i])) return static_cast<EqPreset>(i);
    return std::nullopt;
}

std::optional<Gains> preset_gains(EqPreset preset) {
    if (preset == EqPreset::custom) return std::nullopt;
    return preset_table()[static_cast<size_t>(preset)];
}

// Maps the design's 0 to 100 slider scale to −kMaxGain to kMaxGain in steps of 0.5. 50 gives 0,
// and 75 gives half of kMaxGain before rounding.
double gain_from_design(double value) { return std::round(((value - 50.0) / 50.0 * kMaxGain) * 2.0) / 2.0; }

// Nearest half step: 2.3 is doubled to 4.6, rounded to 5 and halved to 2.5.
double round_gain(double gain) { return std::round(finite_or_zero(gain) * 2.0) / 2.0; }

// ---------------------------------------------------------------------------------------------

EqualizerState EqualizerState::withSettingsOf(const EqualizerState& other) const {
    // Route, perOutput and supported stay those of this state, because they describe the present
    // situation and not a stored choice.
    EqualizerState s = *this;
    s.enabled = other.enabled;
    s.preset = other.preset;
    s.gains = other.gains;
    return s;
}

QJsonObject EqualizerState::toJson() const {
    QJsonArray list;
    for (double g : gains) list.append(g);
    return QJsonObject{{QStringLiteral("enabled"), enabled},
                       {QStringLiteral("preset"), preset_name(preset)},
                       {QStringLiteral("gains"), list}};
}

// Anything without exactly kBandCount numeric gains gives the default state as a whole, never a
// half-read one. Gains are clamped but not rounded to half steps.
EqualizerState EqualizerState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return {};
    const QJsonObject o = value.toObject();
    const QJsonValue gains = o.value(QStringLiteral("gains"));
    if (!gains.isArray()) return {};
    const QJsonArray list = gains.toArray();
    if (list.size() != kBandCount) return {};
    EqualizerState s;
    for (int i = 0; i < kBandCount; ++i) {
        if (!list[i].isDouble()) return {};
        s.gains[i] = std::clamp(finite_or_zero(list[i].toDouble()), -kMaxGain, kMaxGain);
    }
    // Only a literal true switches it on; a missing or differently typed member reads as off.
    s.enabled = o.value(QStringLiteral("enabled")) == QJsonValue(true);
    // An unknown preset name does not cost the user the gains: they are kept and shown as custom.
    s.preset = preset_from_name(o.value(QStringLiteral("preset")).toString()).value_or(EqPreset::custom);
    return s;
}

// ---------------------------------------------------------------------------------------------

void RoutesTable::save(const QString& key, const QJsonValue& value) {
    // Removing and appending makes the vector's order the order of saving, so the entries dropped
    // from the front beyond kMaxRoutes are those saved longest ago.
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
    entries_.emplace_back(key, value);
    while (entries_.size() > static_cast<size_t>(kMaxRoutes)) entries_.erase(entries_.begin());
}

// The pointer goes into entries_ and is valid only until the next save(). Looking up does not
// count as use for the order.
const QJsonValue* RoutesTable::find(const QString& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

QJsonObject RoutesTable::toJson(bool perOutput) const {
    QJsonObject routes;
    // QJsonObject sorts its members by key, so the order of saving has to be stored beside them.
    QJsonArray order;
    for (const auto& [key, value] : entries_) {
        routes.insert(key, value);
        order.append(key);
    }
    return QJsonObject{{QStringLiteral("perOutput"), perOutput},
                       {QStringLiteral("routes"), routes},
                       {QStringLiteral("order"), order}};
}

std::pair<bool, RoutesTable> RoutesTable::fromJson(const QJsonValue& value) {
    RoutesTable table;
    if (!value.isObject()) return {true, table};
    const QJsonObject o = value.toObject();
    // On unless a literal false is stored, so a first start remembers settings per output.
    const bool perOutput = o.value(QStringLiteral("perOutput")) != QJsonValue(false);
    const QJsonValue routes = o.value(QStringLiteral("routes"));
    if (!routes.isObject()) return {perOutput, table};
    const QJsonObject r = routes.toObject();
    // Routes named in "order" keep that order (least recent first); any others, whose recency is
    // unknown, count as older and come first, in key order.
    QSet<QString> ordered;
    QStringList recency;
    // With routes a, b, c and the order [c, a] the table becomes b, c, a. Names that are repeated,
    // not strings or without a route are skipped. The table is not cut to kMaxRoutes here; the
    // next save() does that.
    for (const QJsonValue& k : o.value(QStringLiteral("order")).toArray()) {
        const QString key = k.toString();
        if (!k.isString() || !r.contains(key) || ordered.contains(key)) continue;
        ordered.insert(key);
        recency << key;
    }
    for (auto it = r.begin(); it != r.end(); ++it)
        if (!ordered.contains(it.key())) table.entries_.emplace_back(it.key(), it.value());
    for (const QString& key : recency) table.entries_.emplace_back(key, r.value(key));
    return {perOutput, table};
}

// ---------------------------------------------------------------------------------------------

EqualizerController::EqualizerController() = default;

EqualizerController::~EqualizerController() {
    if (alive_) *alive_ = false;
}

EqualizerState EqualizerController::build(state::Ref ref) {
    // On a rebuild the same controller goes on living, so the old token is switched off to stop
    // the coroutines of the earlier build.
    if (alive_) *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    restoreDone_ = false;
    pendingRoutes_.clear();
    std::weak_ptr<bool> token = alive_;
    // Left to the event loop so that restore() finds the state this build returns. The weak token
    // also covers a controller destroyed before the timer fires, when `this` must not be touched.
    QTimer::singleShot(0, [this, token] {
        if (auto t = token.lock(); t && *t) run_logged(restore(), QStringLiteral("equalizer: restore"));
    });
    try {
        routeWatch_ = ref.container().watch(
            audioRouteProvider,
            [this, token](const state::AsyncValue<std::optional<AudioRoute>>& v) {
                auto t = token.lock();
                if (!t || !*t) return;
                if (const auto* route = v.value()) handleRoute(*route);
            },
            true);
    } catch (...) {
        log_failure("following the audio route");
    }
    ref.onDispose([token] {
        if (auto t = token.lock()) *t = false;
    });
    return EqualizerState{};
}

// No route leaves the last known one in place. Before restore() has ended a route is queued, since
// the table that decides its settings is not loaded yet.
void EqualizerController::handleRoute(const std::optional<AudioRoute>& route) {
    if (!route) return;
    if (!restoreDone_) {
        pendingRoutes_.push_back(*route);
        return;
    }
    run_logged(onRoute(*route), QStringLiteral("equalizer: route change"));
}

QCoro::Task<void> EqualizerController::setEnabled(bool enabled) {
    EqualizerState s = state();
    s.enabled = enabled;
    co_await commit(std::move(s));
}

// Custom has no gains to set, so choosing it changes nothing. Any other preset also switches the
// equalizer on.
QCoro::Task<void> EqualizerController::setPreset(EqPreset preset) {
    const std::optional<Gains> gains = preset_gains(preset);
    if (!gains) co_return;
    EqualizerState s = state();
    s.preset = preset;
    s.gains = *gains;
    s.enabled = true;
    co_await commit(std::move(s));
}

QCoro::Task<void> EqualizerController::setGain(int band, double gain) {
    if (band < 0 || band >= kBandCount) {
        qWarning("equalizer: no band %d", band);
        co_return;
    }
    EqualizerState s = state();
    // Rounded first, then clamped, so the result stays within ±kMaxGain.
    s.gains[band] = std::clamp(round_gain(gain), -kMaxGain, kMaxGain);
    s.preset = EqPreset::custom;
    s.enabled = true;
    co_await commit(std::move(s));
}

// Turning it on files the current settings under the current route at once. The engine is not
// involved, as the gains stay the same.
QCoro::Task<void> EqualizerController::setPerOutput(bool perOutput) {
    EqualizerState s = state();
    s.perOutput = perOutput;
    setState(std::move(s));
    co_await saveOutputs();
}

// The state is set before the first wait, so views show the change without waiting for the engine
// or the store. A failed write is logged and does not keep the outputs from being saved.
QCoro::Task<void> EqualizerController::commit(EqualizerState next) {
    std::shared_ptr<bool> token = alive_;
    setState(next);
    co_await apply();
    if (!alive(token)) co_return;
    const QJsonValue settings(next.toJson());
    if (!writesBlocked_) {
        try {
            std::shared_ptr<SettingsStore> store = ref().read(settingsStoreProvider);
            co_await store->write(kEqualizerKey, settings);
        } catch (...) {
            log_failure("writing the settings");
        }
        if (!alive(token)) co_return;
    }
    if (next.perOutput && next.route) co_await saveOutputs();
}

QCoro::Task<void> EqualizerController::apply() {
    std::shared_ptr<bool> token = alive_;
    std::shared_ptr<MediaEngine> engine;
    try {
        engine = ref().read(mediaEngineProvider);
    } catch (...) {
        log_failure("reading the engine");
    }
    if (!engine) {
        EqualizerState s = state();
        s.supported = false;
        setState(std::move(s));
        co_return;
    }
    std::optional<std::vector<double>> gains;
    // Switched off means no gains at all are passed, which is different from a list of zeros.
    if (state().enabled) gains = std::vector<double>(state().gains.begin(), state().gains.end());
    std::optional<bool> answer;
    try {
        answer = co_await engine->setEqualizer(std::move(gains));
    } catch (...) {
        log_failure("applying");
    }
    // A call that threw leaves `supported` as it was; only a real answer changes it.
    if (!alive(token) || !answer) co_return;
    // Read afresh, because the user may have moved a band during the wait and an older copy would
    // undo that.
    EqualizerState s = state();
    s.supported = *answer;
    setState(std::move(s));
}

QCoro::Task<void> EqualizerController::saveOutputs() {
    std::shared_ptr<bool> token = alive_;
    const EqualizerState s = state();
    // The table in memory is updated even when writing is blocked, so switching between outputs
    // still works for the rest of the run.
    if (s.perOutput && s.route) routes_.save(s.route->key(), s.toJson());
    if (writesBlocked_) co_return;
    const QJsonValue outputs(routes_.toJson(s.perOutput));
    try {
        std::shared_ptr<SettingsStore> store = ref().read(settingsStoreProvider);
        co_await store->write(kOutputsKey, outputs);
    } catch (...) {
        log_failure("writing the outputs");
    }
    (void)token;
}

QCoro::Task<void> EqualizerController::restore() {
    std::shared_ptr<bool> token = alive_;
    try {
        std::shared_ptr<SettingsStore> store = ref().read(settingsStoreProvider);
        const QJsonValue equalizer = co_await store->read(kEqualizerKey);
        if (!alive(token)) co_return;
        const QJsonValue outputs = co_await store->read(kOutputsKey);
        if (!alive(token)) co_return;
        auto [perOutput, table] = RoutesTable::fromJson(outputs);
        EqualizerState s = EqualizerState::fromJson(equalizer);
        s.perOutput = perOutput;
        // The stored JSON holds neither the route nor the engine's answer, so both are carried
        // over from the live state.
        s.route = state().route;
        s.supported = state().supported;
        routes_ = std::move(table);
        setState(std::move(s));
    } catch (...) {
        // Not the same as nothing stored: what is stored may be fine, so it is not overwritten.
        if (!alive(token)) co_return;
        // build() does not clear this flag, so it outlasts a rebuild.
        writesBlocked_ = true;
        log_failure("reading the stored settings (nothing will be written in this run)");
    }
    // Set after a failed read too; otherwise routes would be queued for ever.
    restoreDone_ = true;
    std::vector<AudioRoute> pending;
    pending.swap(pendingRoutes_);
    for (const AudioRoute& r : pending) run_logged(onRoute(r), QStringLiteral("equalizer: route change"));
    // Needed even with no route waiting, so that the engine gets the restored settings.
    co_await apply();
}

// Takes the route by value, because the coroutine can outlive the caller's list. A new route has
// three outcomes: with perOutput off only the route changes, an output not seen before takes over
// the current settings, and a known one brings its own back.
QCoro::Task<void> EqualizerController::onRoute(AudioRoute route) {
    std::shared_ptr<bool> token = alive_;
    if (state().route == route) co_return;
    EqualizerState s = state();
    s.route = route;
    if (!s.perOutput) {
        setState(std::move(s));
        co_return;
    }
    const QJsonValue* stored = routes_.find(route.key());
    if (!stored) {
        setState(std::move(s));
        co_await saveOutputs();
        co_return;
    }
    // `stored` is used before the first wait; a save() during one could move or remove the entry.
    s = s.withSettingsOf(EqualizerState::fromJson(*stored));
    setState(s);
    co_await apply();
    if (!alive(token)) co_return;
    if (!writesBlocked_) {
        try {
            std::shared_ptr<SettingsStore> store = ref().read(settingsStoreProvider);
            const QJsonValue settings(state().toJson());
            // The general settings follow the output's, so the next start begins with what was
            // last heard.
            co_await store->write(kEqualizerKey, settings);
        } catch (...) {
            log_failure("writing the settings");
        }
        if (!alive(token)) co_return;
    }
    // Saves the entry again unchanged in order to mark this output as the most recent.
    co_await saveOutputs();
}

const state::NotifierProvider<EqualizerController> equalizerProvider =
    state::NotifierProvider<EqualizerController>().named("equalizer");

// Watching this keeps the equalizer built, and with it the following of routes, without a view
// that shows it.
const state::Provider<bool> equalizerKeeperProvider = state::Provider<bool>([](state::Ref ref) {
                                                          ref.watch(equalizerProvider);
                                                          return true;
                                                      }).named("equalizerKeeper");

}  // namespace kestova::playback
