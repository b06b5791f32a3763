/*
 * Holds the sleep timer, the audio-only mode and a few providers for optional platform features.
 * The sleep timer either counts down on the shared clock and then pauses playback, or waits for
 * the end of the track by switching the engine's repeat off and having the queue prepare again.
 * Audio-only mode switches the engine's video and ends when the queue loses its current entry; the
 * page helpers change that mode first and navigate afterwards.
 */
#include <QtCore/QDebug>

#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

namespace kestova::playback {

// ---------------------------------------------------------------------------------------------
// Sleep timer

SleepTimer SleepTimerController::build(state::Ref ref) {
    ref.onDispose([this] { timer_.reset(); });
    return SleepTimer{};
}

void SleepTimerController::after(std::chrono::milliseconds duration) {
    // Dropping the old timer first leaves one countdown at a time. The published end time comes
    // from the same clock that runs the timer: started at 22:00 with 1,800,000 ms, it reads 22:30.
    timer_.reset();
    std::shared_ptr<Clock> clock = ref().read(clockProvider);
    timer_ = clock->start(duration, false, [this] { fire(); });
    setState(SleepTimer{clock->now().addMSecs(duration.count()), false});
}

void SleepTimerController::fire() {
    timer_.reset();
    // The DJ decks and the media engine are separate players and either may be absent, so each is
    // paused on its own. The default state then shows that no timer is set.
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider))
        run_logged(dj->pauseAll(), QStringLiteral("sleep timer: pausing the DJ decks"));
    if (std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider))
        run_logged(e->pause(), QStringLiteral("sleep timer: pausing"));
    setState(SleepTimer{});
}

void SleepTimerController::atEndOfTrack() {
    // This mode has no countdown, so a running one is dropped. The new state is set before
    // prepareNext is called, so that code reading the timer from there finds the end-of-track
    // flag.
    timer_.reset();
    if (std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider))
        run_logged(e->setRepeatMode(RepeatSetting::off), QStringLiteral("sleep timer: repeat off"));
    setState(SleepTimer{std::nullopt, true});
    run_logged(ref().container().notifier(queueProvider).prepareNext(), QStringLiteral("sleep timer: preparing"));
}

void SleepTimerController::cancel() {
    timer_.reset();
    // Copied before setState overwrites it, since it is needed again below. If the queue's repeat
    // is one, the engine gets that mode back, because atEndOfTrack had switched it off; for other
    // repeat settings no mode is sent.
    const bool endOfTrack = state().atEndOfTrack;
    if (endOfTrack && ref().read(queueProvider).repeat == RepeatSetting::one) {
        if (std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider))
            run_logged(e->setRepeatMode(RepeatSetting::one), QStringLiteral("sleep timer: repeat one"));
    }
    setState(SleepTimer{});
    if (endOfTrack)
        run_logged(ref().container().notifier(queueProvider).prepareNext(), QStringLiteral("sleep timer: preparing"));
}

const state::NotifierProvider<SleepTimerController> sleepTimerProvider =
    state::NotifierProvider<SleepTimerController>().named("sleepTimer");

// ---------------------------------------------------------------------------------------------
// Audio-only mode

bool AudioOnly::build(state::Ref ref) {
    // Only whether the queue has a current entry matters: losing it ends audio-only mode.
    queueWatch_ = ref.container().watch(queueProvider, [this](const QueueState& q) {
        // A change from one track to another leaves the mode alone, as there is still a current
        // entry.
        if (!q.current() && state()) run_logged(set(false), QStringLiteral("audio-only: off"));
    });
    ref.onDispose([this] { queueWatch_.cancel(); });
    return false;
}

QCoro::Task<void> AudioOnly::set(bool value) {
    // Setting the present value again does not reach the engine. Otherwise the state changes
    // before the engine is awaited, so readers see the new mode while the switch is still running.
    // Without an engine just the state changes.
    if (value == state()) co_return;
    setState(value);
    if (std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider)) co_await e->setVideoEnabled(!value);
}

const state::NotifierProvider<AudioOnly> audioOnlyProvider = state::NotifierProvider<AudioOnly>().named("audioOnly");

namespace {
void open_page(state::Container& container, const QString& desktop, const QString& phone) {
    const std::shared_ptr<router::Router>& r = container.read(router::routerProvider);
    if (!r) return;
    if (container.read(router::desktopShellProvider)) {
        r->go(desktop);
    } else {
        r->replace(phone);
    }
}
}  // namespace

QCoro::Task<void> listenOnly(state::Container& container) {
    // The container can be destroyed while the switch is awaited; the QPointer is then null and no
    // page is opened.
    QPointer<state::Container> c(&container);
    co_await container.notifier(audioOnlyProvider).set(true);
    if (c) open_page(*c, QStringLiteral("/now"), QStringLiteral("/player"));
}

QCoro::Task<void> showVideoAgain(state::Container& container) {
    QPointer<state::Container> c(&container);
    // The mode has to be off before the page opens, since opensVideoPage answers false while it is
    // on.
    co_await container.notifier(audioOnlyProvider).set(false);
    if (c) open_page(*c, QStringLiteral("/listen/cinema/watch"), QStringLiteral("/listen/cinema/watch"));
}

bool opensVideoPage(const state::Ref& ref, const QueueEntry& entry) {
    // Watches the mode, so a provider calling this follows later changes; the overload below reads
    // it once. For an entry that is not video the mode is not looked at, and no dependency arises.
    return entry.isVideo && !ref.watch(audioOnlyProvider);
}

bool opensVideoPage(state::Container& container, const QueueEntry& entry) {
    return entry.isVideo && !container.read(audioOnlyProvider);
}

// The API providers yield a null pointer by default, and the two bool providers below turn that
// into false, so callers can test for the feature without handling the pointer.
const state::Provider<std::shared_ptr<AutoLibraryApi>> autoLibraryApiProvider =
    state::Provider<std::shared_ptr<AutoLibraryApi>>([](state::Ref) { return std::shared_ptr<AutoLibraryApi>(); })
        .named("autoLibraryApi");
const state::Provider<std::shared_ptr<HomeWidgetApi>> homeWidgetApiProvider =
    state::Provider<std::shared_ptr<HomeWidgetApi>>([](state::Ref) { return std::shared_ptr<HomeWidgetApi>(); })
        .named("homeWidgetApi");
const state::Provider<bool> autoLibraryProvider =
    state::Provider<bool>([](state::Ref ref) { return ref.watch(autoLibraryApiProvider) != nullptr; })
        .named("autoLibrary");
const state::Provider<bool> homeWidgetProvider =
    state::Provider<bool>([](state::Ref ref) { return ref.watch(homeWidgetApiProvider) != nullptr; })
        .named("homeWidget");

}  // namespace kestova::playback
