// The sound panel's view model (SoundView.qml) and the mini player's (MiniPlayer.qml), and the
// label helpers that the players share.
//
// SoundViewModel shows the equalizer state, the playback preferences' normalisation flag, whether
// an engine exists and the current playback rate (1.0 without a snapshot); every control calls
// the equalizer controller, the engine or the preferences. It holds no state of its own: each
// change of those sources is shown at once (changed()).
//
// MiniPlayerModel gives the mini player its keep-on-top flag and its window actions; the entry,
// the transport and the position come from PlaybackBarModel.
//
// Both watch the state container that is set, else the one attached to their QML engine. UI
// thread only; every control catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/equalizer.hpp"
#include "kestova/playback/mini_player.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The shown gain of a band: "0", "+6.5", "-3", "+0.5".
QString db_text(double gain);
// The gain under a vertical coordinate y of a band area of height h: +12 at the top, -12 at the
// bottom, clamped; 0 for an area without height.
double gain_at(double y, double height);
QString preset_label(const l10n::L10n& texts, EqPreset preset);
// The name shown for a route; `outputs` is the engine's device list, none when not loaded.
QString output_name(const l10n::L10n& texts, const AudioRoute& route,
                    const std::optional<std::vector<engine::AudioOutput>>& outputs);

inline constexpr std::array<double, 6> kSpeeds{0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

class SoundViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool unsupported READ unsupported NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool hasRoute READ hasRoute NOTIFY changed)
    Q_PROPERTY(bool perOutput READ perOutput NOTIFY changed)
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
    Q_PROPERTY(int preset READ preset NOTIFY changed)
    Q_PROPERTY(QVariantList gains READ gains NOTIFY changed)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    Q_PROPERTY(double rate READ rate NOTIFY changed)
    Q_PROPERTY(bool hasEngine READ hasEngine NOTIFY changed)
    Q_PROPERTY(bool showNormalize READ showNormalize NOTIFY changed)
    Q_PROPERTY(bool normalize READ normalize NOTIFY changed)

public:
    explicit SoundViewModel(QObject* parent = nullptr);
    ~SoundViewModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);

    bool unsupported() const { return eq_.supported == std::optional<bool>(false); }
    bool on() const { return eq_.enabled; }
    bool hasRoute() const { return eq_.route.has_value(); }
    bool perOutput() const { return eq_.perOutput; }
    QString outputName() const;
    int preset() const { return static_cast<int>(eq_.preset); }
    QVariantList gains() const;
    QVariantList speeds() const;
    double rate() const { return rate_; }
    bool hasEngine() const { return hasEngine_; }
    bool showNormalize() const { return hasEngine_ && prefsLoaded_; }
    bool normalize() const { return normalize_; }

    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void setPerOutput(bool perOutput);
    Q_INVOKABLE void setPreset(int preset);
    Q_INVOKABLE void setGain(int band, double gain);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void setNormalize(bool on);

    Q_INVOKABLE QString speedLabel(double speed) const { return speed_label(speed); }
    Q_INVOKABLE QString dbText(double gain) const { return db_text(gain); }
    Q_INVOKABLE double gainAt(double y, double height) const { return gain_at(y, height); }
    Q_INVOKABLE double roundGain(double gain) const { return round_gain(gain); }
    Q_INVOKABLE QString presetLabel(int preset) const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    state::Container* effective() const;
    void subscribe();
    void read();
    template <class F>
    void act(const char* what, F f);

    QPointer<state::Container> container_;
    bool complete_ = false;
    EqualizerState eq_;
    double rate_ = 1.0;
    bool hasEngine_ = false;
    bool prefsLoaded_ = false;
    bool normalize_ = false;
    std::optional<std::vector<engine::AudioOutput>> outputs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    state::Subscription eqWatch_, snapshotWatch_, engineWatch_, outputsWatch_;
};

class MiniPlayerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool onTop READ onTop NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)

public:
    explicit MiniPlayerModel(QObject* parent = nullptr);
    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    bool onTop() const { return state_.onTop; }
    bool compact() const { return state_.compact; }

    Q_INVOKABLE void setOnTop(bool onTop);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void startMove();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    state::Container* effective() const;
    void subscribe();
    QPointer<state::Container> container_;
    bool complete_ = false;
    MiniState state_;
    state::Subscription watch_;
};

}  // namespace kestova::playback
