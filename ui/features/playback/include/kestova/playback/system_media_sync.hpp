// The UI side of the system media controls (the desktop's now-playing display and media keys).
//
// SystemMediaSync (systemMediaProvider) decides when the controls need new information, builds the
// state from the play queue and the engine, or from the DJ mixer while it owns the audio, and
// turns button presses into queue or DJ actions. Without the core client (systemMediaApiProvider
// gives none) it does nothing at all.
//
// Queue mode sends when the signature (entry identity, playing, hasNext, hasPrevious, whole
// seconds of the duration) changed, or, with an entry, when the position drifted more than 2 s
// from where the controls extrapolate it or 10 s passed while playing. A failed send is logged
// once per life of the synchroniser. DJ mode sends on every change and every second.
//
// Buttons: "play" and "pause" always reach the engine when it has something to play ("play"
// loads the current entry when nothing is loaded): the engine's status trails what was asked of
// the player, so a key right after the opposite one must not be judged by it. "next" or
// "previous" pressed again while the queue is still loading the entry of the last such press is
// taken into that press, so that a flood of presses moves the queue as fast as it loads rather
// than queueing thousands of loads.
//
// Threads: UI thread only. Button handlers and timers catch and log their failures.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kestova/api/records.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The core's system media service.
class SystemMediaApi {
public:
    virtual ~SystemMediaApi() = default;
    // The names of pressed buttons; a new call replaces the earlier stream.
    virtual state::Stream<std::string> buttons() = 0;
    // Publishes the state; throws the core's error.
    virtual void update(const api::SystemMediaState& state) = 0;
};
// The core client's service once it is initialised, else none.
extern const state::Provider<std::shared_ptr<SystemMediaApi>> systemMediaApiProvider;

// The signature of a queue-mode state: empty without an entry.
QString system_media_signature(const void* entry, bool playing, bool hasNext, bool hasPrevious,
                               microseconds duration);

struct SystemMediaSyncState {
    bool operator==(const SystemMediaSyncState&) const = default;
};

class SystemMediaSync : public state::Notifier<SystemMediaSyncState> {
public:
    ~SystemMediaSync() override;
    SystemMediaSyncState build(state::Ref ref) override;

    // Sends the state when needed.
    void sync();
    // Handles one button name.
    QCoro::Task<void> pressed(QString name);
    // Where the controls show the position at `now`.
    microseconds expected(const QDateTime& now) const;

private:
    void teardown();
    void syncQueue(SystemMediaApi& api);
    void syncDj(SystemMediaApi& api);

    std::shared_ptr<SystemMediaApi> api_;
    std::optional<QString> lastSignature_;
    QDateTime lastSentAt_ = QDateTime::fromMSecsSinceEpoch(0);
    microseconds lastPosition_{0};
    bool lastPlaying_ = false;
    bool errorLogged_ = false;
    struct SkipsUnderWay {
        bool next = false, previous = false;
    };
    std::shared_ptr<SkipsUnderWay> skips_ = std::make_shared<SkipsUnderWay>();
    state::Stream<std::string> buttons_;
    state::Subscription queueWatch_, playbackWatch_, ownerWatch_;
    std::unique_ptr<ClockTimer> tick_;
};
extern const state::NotifierProvider<SystemMediaSync> systemMediaProvider;

inline constexpr const char* kDjTitle = "RE zideroru";
inline constexpr const char* kDjAlbum = "Kestova Media · RE zideroru";

}  // namespace kestova::playback
