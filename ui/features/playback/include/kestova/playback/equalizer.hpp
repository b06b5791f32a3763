// The six-band graphic equalizer that acts on all audio playback, with one setting per output.
//
// EqualizerController (equalizerProvider) holds the state and hands the gains to the current
// media engine (six gains in dB when on, nothing when off). It keeps the settings in the settings
// store: "equalizer" holds the current settings {"enabled", "preset", "gains"}; "equalizerOutputs"
// holds {"perOutput", "routes": {route key: settings}, "order": [route keys]}. The store keeps JSON
// objects with their members sorted by name, so the recency of the routes is written out in
// "order" (least recently saved first); at most 20 routes are kept, and saving a 21st drops the
// one saved longest ago. A stored value without a usable "order" is read in key order.
//
// Reading is lenient: a value that is not an object, or whose "gains" is not a list of exactly six
// numbers, gives the defaults (off, flat, zeros); a gain is clamped to -12..+12 dB and a gain that
// is not finite counts as 0 dB; an unknown preset name reads as custom. A store read that FAILS is
// not the same as an absent value: the defaults stay in use, the failure is logged, and the
// controller writes neither key for the rest of the run, so that good stored settings are never
// replaced by defaults.
//
// Order of events: the build gives the defaults at once and schedules the restore on the next
// turn of the event loop; routes (audioRouteProvider) are handled only after the restore. Every
// operation sets the state before its first wait; operations are not serialised.
//
// Failures: store writes and engine calls never fail an operation (logged); without an engine, or
// with one that cannot equalise, `supported` turns false and the settings are still kept.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/playback/audio_routes.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

inline constexpr int kBandCount = 6;
inline constexpr double kMaxGain = 12.0;
inline constexpr int kMaxRoutes = 20;
inline constexpr std::array<int, kBandCount> kBandHz{60, 230, 910, 3600, 7000, 14000};

using Gains = std::array<double, kBandCount>;

enum class EqPreset { flat, bass, voice, rock, classic, custom };
inline constexpr int kPresetCount = 6;

QString preset_name(EqPreset preset);
std::optional<EqPreset> preset_from_name(const QString& name);
// The gains of a preset; none for custom.
std::optional<Gains> preset_gains(EqPreset preset);
// A design value 0..100 (50 = 0 dB) as a gain in 0.5 dB steps.
double gain_from_design(double value);
// A gain in 0.5 dB steps, halves away from zero; a gain that is not finite gives 0.
double round_gain(double gain);

struct EqualizerState {
    bool enabled = false;
    EqPreset preset = EqPreset::flat;
    Gains gains{};
    std::optional<bool> supported;  // none: not known yet
    bool perOutput = true;
    std::optional<AudioRoute> route;

    // A copy with enabled, preset and gains of `other`.
    EqualizerState withSettingsOf(const EqualizerState& other) const;
    QJsonObject toJson() const;
    static EqualizerState fromJson(const QJsonValue& value);
    bool operator==(const EqualizerState&) const = default;
};

// The per-output settings: route key → stored settings, least recently saved first.
class RoutesTable {
public:
    // Moves `key` to the end with `value`; drops the oldest entries beyond kMaxRoutes.
    void save(const QString& key, const QJsonValue& value);
    const QJsonValue* find(const QString& key) const;
    const std::vector<std::pair<QString, QJsonValue>>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }

    // The "equalizerOutputs" value and its reading (see the header comment).
    QJsonObject toJson(bool perOutput) const;
    // perOutput (true unless stored as false) and the table; a non-object gives (true, empty).
    static std::pair<bool, RoutesTable> fromJson(const QJsonValue& value);

private:
    std::vector<std::pair<QString, QJsonValue>> entries_;
};

class EqualizerController : public state::Notifier<EqualizerState> {
public:
    EqualizerController();
    ~EqualizerController() override;
    EqualizerState build(state::Ref ref) override;

    QCoro::Task<void> setEnabled(bool enabled);
    QCoro::Task<void> setPreset(EqPreset preset);   // custom: nothing
    QCoro::Task<void> setGain(int band, double gain);  // a band outside 0..5: nothing
    QCoro::Task<void> setPerOutput(bool perOutput);

    // Whether the start-up restore has run; routes that came before it are handled after it.
    bool restoreDone() const noexcept { return restoreDone_; }
    bool writesBlocked() const noexcept { return writesBlocked_; }
    const RoutesTable& routes() const { return routes_; }

private:
    QCoro::Task<void> commit(EqualizerState next);
    QCoro::Task<void> apply();
    QCoro::Task<void> saveOutputs();
    QCoro::Task<void> writeSettings();
    QCoro::Task<void> restore();
    QCoro::Task<void> onRoute(AudioRoute route);
    void handleRoute(const std::optional<AudioRoute>& route);
    bool alive(const std::shared_ptr<bool>& token) const { return token && *token; }

    RoutesTable routes_;
    bool restoreDone_ = false;
    bool writesBlocked_ = false;  // a store read failed: nothing is written this run
    std::vector<AudioRoute> pendingRoutes_;  // arrived before the restore
    std::shared_ptr<bool> alive_;
    state::Subscription routeWatch_;
};

extern const state::NotifierProvider<EqualizerController> equalizerProvider;
// Keeps the controller alive from start-up (watched by the root).
extern const state::Provider<bool> equalizerKeeperProvider;

}  // namespace kestova::playback
