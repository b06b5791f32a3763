// The DJ mixer's controller (djProvider): two decks on two audio-only engines, their transport and
// the mix gains; Auto DJ over the party's queue (or the suggestions) with its 80 ms clock; the
// party's history and exclusions; the sessions kept in the settings store; the library analysis
// run; and the app's audio output, which it claims from the app player before a deck plays and
// hands back in release() (it is the app's DjAudioOwner meanwhile).
//
// Deck work (loads, transport, Auto DJ steps) runs one action at a time on the action chain; a
// failing action posts actionFailed and the chain goes on, so chained operations never fail their
// caller. Settings writes run on the write chain. Saves are debounced by 250 ms and never run
// before the first restore has read and applied the stored sessions and preferences (a value
// written during start-up would otherwise replace the stored session). The restore asks the store
// again when a read fails (after 250 ms, then 1 s); a read that still fails fails the restore like
// a library that cannot be loaded, so a value that could not be read is never taken for empty or
// replaced. A stored value that was read and does not parse is kept aside under
// "<key>.aside.<ms>" before the first save replaces it, and the user is told once that copy is
// written (sessionSetAside for a party or the party list, prefsSetAside, bpmSetAside); a key that
// cannot be read again then is not replaced: that save fails (sessionNotSaved, bpmNotSaved) and the
// next one tries again. Without the library nothing is restored and nothing saved: the restore is
// tried again by itself (after 2 s, 5 s, 15 s, 30 s, then every minute) and by the libraryFailed
// notice's action (retryRestore, which also repeats a later reload that failed); once it succeeds,
// what changed meanwhile is saved, and a party started meanwhile stays current and is listed after
// the stored ones. The restored party's last save time (savedAt) is its time in the party list.
//
// Providers around it: the converter (djDecoderProvider), the analysis operation
// (djAnalyserProvider), the wave folder (djWaveDirProvider), each track's wave (djWaveProvider),
// the deck engines' factory (djEngineFactoryProvider) and the gain-to-volume curve
// (djVolumeCurveProvider).
//
// The library analysis run:
//
// The run analyses one file at a time (decks first, then tracks asked for again, the queue, the
// suggestions, the library in scope), reuses a stored analysis whose fingerprint (path, size,
// modification time, version, epoch) still matches and whose wave file exists, stores each new
// analysis under "dj.analysis.<id>" as {"fingerprint", "data"} and its wave in the cache, and
// trims the cache to 256 MiB when it ends. A failed track gets the marker "Analyse indisponible" in
// analysisErrors and the run goes on.
//
// Threads: UI thread only; decoding runs on the analysis worker's thread, wave files are read,
// written and trimmed on threads of their own. Every wait is followed by a check that the run is
// still current and the controller alive; a controller destroyed during a run drops its result.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestova/dj/dj_mix.hpp"
#include "kestova/dj/dj_model.hpp"
#include "kestova/dj/dj_worker.hpp"
#include "kestova/engine/media_engine.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"

namespace kestova::dj {

inline constexpr const char* kAnalysisFailed = "Analyse indisponible";
inline constexpr const char* kBpmRange = "Le BPM doit être compris entre 30 et 300.";
inline const QString kPrefsKey = QStringLiteral("dj.prefs.v1");
inline const QString kFirstSessionKey = QStringLiteral("dj.session.v1");
inline const QString kBpmOverridesKey = QStringLiteral("dj.bpmOverrides.v1");
QString djAnalysisKey(TrackId id);

// The converter found in the tools folder, else in the data folder's components; only a copy whose
// digest matches the build's pinned one is taken from a version folder named after that digest
// or from the components folder. Looked up once per container.
extern const state::FutureProvider<std::optional<std::string>> djDecoderProvider;
// The check djDecoderProvider applies to each converter found.
bool djDecoderTrusted(const std::filesystem::path& program, bool inToolsFolder);
extern const state::Provider<DjAnalyser> djAnalyserProvider;
extern const state::FutureProvider<std::optional<std::filesystem::path>> djWaveDirProvider;
extern const state::FutureFamily<std::optional<DjWave>, std::int64_t> djWaveProvider;
// The bytes the wave cache is trimmed to when a run ends (kWaveCacheLimit).
extern const state::Provider<std::uint64_t> djWaveCacheLimitProvider;
// False when the environment holds KESTOVA_NO_DJ_BACKGROUND (automated runs of the app).
extern const state::Provider<bool> djBackgroundAnalysisProvider;

// Makes a new deck engine at each call (a library player engine by default).
using DjEngineFactory = std::function<std::shared_ptr<engine::MediaEngine>()>;
extern const state::Provider<DjEngineFactory> djEngineFactoryProvider;
// The engine volume of a gain (djVolumeForGain by default).
extern const state::Provider<DjVolumeCurve> djVolumeCurveProvider;

// The settings key of a session: "dj.session.v1" for "default", else "dj.session.v1.<id>".
QString djSessionKey(const std::string& id);
inline const QString kSessionsKey = QStringLiteral("dj.sessions.v1");
// The name shown for a session: the name itself unless blank, else "Party" in the language.
std::string djSessionName(const l10n::L10n& texts, const std::string& name);

// The value of a future provider once it has settled; rethrows its error.
template <class T>
QCoro::Task<T> settledValue(QPointer<state::Container> c, state::FutureProvider<T> p);

class DjController : public QObject, public state::Notifier<DjState> {
    Q_OBJECT
    // The state for views that read it through the notifier; changes come with stateChanged().
    Q_PROPERTY(double crossfader READ crossfaderValue NOTIFY stateChanged)
    Q_PROPERTY(double masterGain READ masterValue NOTIFY stateChanged)
    Q_PROPERTY(double fadeSeconds READ fadeValue NOTIFY stateChanged)
    Q_PROPERTY(bool autoMix READ autoMixValue NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busyValue NOTIFY stateChanged)
    Q_PROPERTY(bool sessionPaused READ sessionPausedValue NOTIFY stateChanged)
    Q_PROPERTY(QString sessionId READ sessionIdValue NOTIFY stateChanged)
    Q_PROPERTY(QString sessionName READ sessionNameValue NOTIFY stateChanged)
    Q_PROPERTY(int queueLength READ queueLengthValue NOTIFY stateChanged)

public:
    DjController();
    ~DjController() override;
    DjState build(state::Ref ref) override;

    // --- decks, transport and mixer (chained ones never fail) ---
    // Loads the track paused on the deck, cued at its analysed start; a playing deck only with
    // `replace` (else pauseDeckFirst).
    QCoro::Task<void> load(int deck, api::LibraryItem item, bool replace = false);
    QCoro::Task<void> toggle(int deck);
    QCoro::Task<void> tempo(int deck, double speed);  // kept to 0.94..1.06
    QCoro::Task<void> seek(int deck, std::chrono::microseconds position);
    QCoro::Task<void> cue(int deck);
    void setCue(int deck);
    QCoro::Task<void> crossfade(double position);
    QCoro::Task<void> volume(int deck, double value);
    QCoro::Task<void> master(double gain);
    void fadeLength(double seconds);
    void setDisplay(std::optional<bool> jogs, std::optional<bool> waves);
    DjState dismissMessage();
    // Pauses every deck; Auto DJ stays on but frozen until toggleSession().
    QCoro::Task<void> pauseAll();
    // Pauses, switches Auto DJ off and gives the audio back to the app player.
    QCoro::Task<void> release();
    // A global shortcut's key while the mix owns the audio: the master, or the audible deck.
    QCoro::Task<void> shortcut(playback::DjAudioOwner::Shortcut key);

    // --- Auto DJ and the queue ---
    QCoro::Task<void> setAuto(bool on);
    QCoro::Task<void> next();
    QCoro::Task<void> toggleSession();
    void enqueue(const api::LibraryItem& track);
    void remove(int index);
    void move(int from, int to);
    void lockNext(bool on);
    void setComplement(bool on);
    void clearHistory();
    void exclude(const api::LibraryItem& track);
    void excludeArtist(const api::LibraryItem& track);

    // --- sessions ---
    QCoro::Task<void> newSession(std::string name);
    QCoro::Task<void> switchSession(std::string id);
    void renameSession(std::string name);
    QCoro::Task<void> deleteSession(std::string id);

    // --- the library analysis run ---
    // Starts a run unless one is in progress or the controller is gone; ends with the run.
    QCoro::Task<void> analyseLibrary();
    // Stops the current run at once and posts analysisSuspended.
    void cancelAnalysis();
    // Sets (none: clears) the scope, saves, restarts the run and waits for it.
    QCoro::Task<void> setAnalysisScope(std::optional<std::string> scope);
    // Raises the epoch, forgets every analysis and wave, saves and runs again.
    QCoro::Task<void> clearAnalysisCache();
    // Forgets one track's analysis and wave and puts it first in line.
    QCoro::Task<void> reanalyse(api::LibraryItem track);
    // Sets (none: removes) the user's BPM, 30 to 300; throws std::invalid_argument otherwise.
    QCoro::Task<void> correctBpm(TrackId id, std::optional<double> bpm);
    void setBackgroundAnalysis(bool enabled);

    // Loads the library; the first time also the sessions, the preferences and the BPM
    // corrections, then the current session; clears busy and starts the run.
    QCoro::Task<void> restore();
    // Writes the session 250 ms after the last call; before the first restore, once it is done.
    void save();
    // Tries the restore again now, unless one is running: the first one until it is done, then the
    // reload of the library (after a folder was added).
    Q_INVOKABLE void retryRestore();
    // Writes the session, the session list and the preferences now, on the write chain.
    QCoro::Task<void> writeNow();
    // Loads a track's beats from its wave file into the beat cache (at most 9 tracks).
    QCoro::Task<void> readBeats(TrackId id);

    const std::vector<std::pair<TrackId, std::vector<std::uint32_t>>>& beats() const noexcept { return beats_; }
    std::int64_t epoch() const noexcept { return epoch_; }
    bool analysisActive() const noexcept { return analysisActive_; }
    // Held by every running action and run: expires once the controller is gone and the last of
    // them has ended.
    std::weak_ptr<const void> work() const noexcept { return alive_; }
    const std::vector<TrackId>& analysisFirst() const noexcept { return analysisFirst_; }
    bool restored() const noexcept { return restored_; }
    // The deck engines, none before the first action that needs them.
    std::shared_ptr<engine::MediaEngine> engineOf(int deck) const;
    // Milliseconds of the planned start of the last Auto DJ transition on the outgoing track's
    // timeline, and the stopwatch reading at which the incoming deck was told to play.
    std::optional<double> lastPlannedMixOut() const noexcept { return plannedMixOut_; }
    // Whether the app's audio owner is this controller (the mix has the audio output).
    bool ownsAudio() const;

    // --- for QML (track ids of the mixer's library; results arrive in the state) ---
    Q_INVOKABLE void loadTrack(int deck, qint64 trackId, bool replace);
    Q_INVOKABLE void togglePlay(int deck);
    Q_INVOKABLE void setTempo(int deck, double speed);
    Q_INVOKABLE void seekTo(int deck, double seconds);
    Q_INVOKABLE void cueDeck(int deck);
    Q_INVOKABLE void markCue(int deck);
    Q_INVOKABLE void setCrossfader(double position);
    Q_INVOKABLE void setVolume(int deck, double value);
    Q_INVOKABLE void setMaster(double gain);
    Q_INVOKABLE void setFadeLength(double seconds);
    Q_INVOKABLE void setShown(bool jogs, bool waves);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void pauseEverything();
    Q_INVOKABLE void endSession();
    Q_INVOKABLE void switchAuto(bool on);
    Q_INVOKABLE void mixNow();
    Q_INVOKABLE void playPauseSession();
    Q_INVOKABLE void enqueueTrack(qint64 trackId);
    Q_INVOKABLE void removeAt(int index);
    Q_INVOKABLE void moveEntry(int from, int to);
    Q_INVOKABLE void lockFirst(bool on);
    Q_INVOKABLE void completeWithSuggestions(bool on);
    Q_INVOKABLE void forgetHistory();
    Q_INVOKABLE void leaveOut(qint64 trackId);
    Q_INVOKABLE void leaveOutArtist(qint64 trackId);
    Q_INVOKABLE void startSession(const QString& name);
    Q_INVOKABLE void openSession(const QString& id);
    Q_INVOKABLE void nameSession(const QString& name);
    Q_INVOKABLE void forgetSession(const QString& id);

    double crossfaderValue() const { return state().crossfader; }
    double masterValue() const { return state().master; }
    double fadeValue() const { return state().fadeSeconds; }
    bool autoMixValue() const { return state().autoMix; }
    bool busyValue() const { return state().busy; }
    bool sessionPausedValue() const { return state().sessionPaused; }
    QString sessionIdValue() const { return QString::fromStdString(state().sessionId); }
    QString sessionNameValue() const { return QString::fromStdString(state().sessionName); }
    int queueLengthValue() const { return static_cast<int>(state().queue->size()); }

signals:
    void stateChanged();

protected:
    void update(const DjStateChange& change);
    void post(DjNotice notice, std::optional<std::string> detail = {});
    // The next track of the run, or none.
    std::optional<api::LibraryItem> nextToAnalyse();
    int analysisCount() const;
    QCoro::Task<void> restartAnalysis();
    // Suggestions for the run's order in place of the last computed ones (none: those).
    std::optional<std::vector<api::LibraryItem>> lastSuggestions_;

private:
    class Owner;
    std::shared_ptr<playback::DjAudioOwner> makeOwner();
    enum class FileOutcome { done, stale };
    QCoro::Task<FileOutcome> analyseOne(api::LibraryItem track, std::int64_t run, std::string decoder,
                                        std::optional<std::filesystem::path> waveDir);
    void cancel();
    bool stale(std::int64_t run) const { return analysisRun_ != run; }
    QCoro::Task<void> waitForRunEnd();
    // Trims the wave cache to `limit` on a thread of its own; the next run starts after it.
    void startTrim(std::uint64_t limit);
    std::shared_ptr<library::Gate> trimmed_;  // the last trim's end, none before the first
    std::shared_ptr<playback::SettingsStore> store() const;

    // deck machinery
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> ensureEnginesAsync();
    // The load itself, for callers on the chain; `startAt` replaces the analysed start.
    QCoro::Task<void> loadOnDeck(int deck, api::LibraryItem item,
                                 std::optional<std::chrono::microseconds> startAt = std::nullopt);
    QCoro::Task<void> loadAction(int deck, api::LibraryItem item, bool replace);
    QCoro::Task<void> toggleAction(int deck);
    QCoro::Task<void> tempoAction(int deck, double speed);
    QCoro::Task<void> seekAction(int deck, std::chrono::microseconds position);
    QCoro::Task<void> pauseAllAction();
    QCoro::Task<void> autoOnAction(std::int64_t epoch);
    QCoro::Task<void> nextAction(std::int64_t epoch);
    QCoro::Task<void> resumeAction();
    QCoro::Task<void> pauseEnginesAction();
    const DjDeck& deckAt(int deck) const { return (*state().decks)[static_cast<std::size_t>(deck & 1)]; }
    void putDeck(int deck, DjDeck value);
    void setPrepared(std::optional<TrackId> id);
    QCoro::Task<void> gains();
    void onSnapshot(int deck, const engine::PlaybackSnapshot& s);
    QCoro::Task<void> claim();
    QCoro::Task<void> ready(int deck);
    void cancelAuto(bool manual = true);
    void publishToPlayer();
    std::int64_t nowMs() const;
    DjTime wallNow() const;
    std::optional<api::LibraryItem> itemById(TrackId id) const;

    // Auto DJ
    QCoro::Task<void> tick();
    QCoro::Task<void> startTransition(int outgoing, api::LibraryItem track, double seconds);
    std::optional<api::LibraryItem> candidate();
    void consume(const api::LibraryItem& track);
    void mark(int deck, TrackId id, DjHistoryStatus status);
    bool usable(const api::LibraryItem& item) const;

    // sessions
    QCoro::Task<void> leaveSession();
    DjState withSession(const DjState& s, const json::Value* value,
                        const std::map<TrackId, const api::LibraryItem*>& library);
    JsonOut sessionJson(const DjState& s) const;
    // Copies what a key of asideKeys_ holds to "<key>.aside.<ms>" and drops the key from the set;
    // true when a copy was written. Throws, keeping the key in the set, when the key cannot be
    // read: the caller must not write over it.
    QCoro::Task<bool> keepAside(std::shared_ptr<playback::SettingsStore> settings, QString key);
    QCoro::Task<void> firstRestore();
    void scheduleRestoreRetry();

    QPointer<state::Container> container_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<playback::DjAudioOwner> owner_;
    std::int64_t analysisRun_ = 0;
    bool analysisActive_ = false;
    std::set<TrackId> attempted_;
    std::vector<TrackId> analysisFirst_;
    std::optional<DjCancel> analysisCancel_;
    std::int64_t epoch_ = 0;
    bool restored_ = false;
    bool restoreScheduled_ = false;
    bool restoring_ = false;     // a restore is running
    bool saveWanted_ = false;    // a save was asked for before the first restore was done
    int restoreFailures_ = 0;    // failed first restores in a row
    QTimer restoreRetry_;
    // Keys whose stored text did not parse at the restore: kept aside before it is replaced.
    std::set<QString> asideKeys_;
    std::vector<std::pair<TrackId, std::vector<std::uint32_t>>> beats_;
    library::SerialQueue saveChain_;
    QTimer saveTimer_;
    // The library's ids and the scope's tracks, kept while the library and the scope stay the
    // same; the cursor passes over tracks the run has taken.
    const void* libraryIndexOf_ = nullptr;
    std::set<TrackId> libraryIds_;
    const void* tracksOf_ = nullptr;
    std::optional<std::string> tracksScope_;
    Frozen<std::vector<api::LibraryItem>> tracks_;
    std::size_t tracksCursor_ = 0;
    // The run's results not yet in the state. Quick outcomes (a stored analysis still valid, a
    // missing file) come many to the millisecond, and each publication copies the maps of the
    // whole library: they are published together, at most every kPublishEvery, before a real
    // analysis starts, for a track on a deck, and when the run ends.
    struct PendingResults {
        std::map<TrackId, DjAnalysis> analyses;
        std::map<TrackId, std::string> errors;
        int analysed = -1;  // the run's count to publish, -1: unchanged
    };
    PendingResults pending_;
    QElapsedTimer published_;
    void publishResults(DjStateChange change = {});
    // The run's total, counted again only when what it counts changes.
    struct TotalOf {
        const void* decks = nullptr;
        const void* queue = nullptr;
        const void* library = nullptr;
        std::optional<std::string> scope;
        std::vector<TrackId> first;
        bool operator==(const TotalOf&) const = default;
    };
    std::optional<std::pair<TotalOf, int>> total_;
    int runTotal();

    // decks and Auto DJ
    std::vector<std::shared_ptr<engine::MediaEngine>> engines_;
    std::vector<state::Stream<engine::PlaybackSnapshot>> subscriptions_;
    library::SerialQueue chain_;
    std::unique_ptr<playback::ClockTimer> tickTimer_;
    std::unique_ptr<playback::ClockTimer> autosaveTimer_;
    bool ticking_ = false;
    std::int64_t autoEpoch_ = 0;
    std::optional<std::int64_t> transitionStart_;  // stopwatch ms
    int transitionFrom_ = 0;
    double transitionLength_ = 8.0;
    std::optional<TrackId> preparedId_;
    std::set<int> resumeDecks_;
    std::array<std::optional<std::int64_t>, 2> entryIds_{};
    std::array<bool, 2> counted_{false, false};
    // Audible play since the deck's load: milliseconds heard and the stopwatch of the last report
    // that found the deck playing above the audible volume.
    std::array<std::int64_t, 2> heardMs_{0, 0};
    std::array<std::optional<std::int64_t>, 2> heardSince_{};
    std::int64_t lastEntryId_ = 0;
    bool pausedAuto_ = false;
    std::optional<double> pausedElapsed_;
    DjPlayheads heads_;
    std::optional<double> plannedMixOut_;
};

extern const state::NotifierProvider<DjController> djProvider;

template <class T>
QCoro::Task<T> settledValue(QPointer<state::Container> c, state::FutureProvider<T> p) {
    if (!c) throw state::StateError("dj: the state container is gone");
    co_await library::untilSettled(*c, p);
    if (!c) throw state::StateError("dj: the state container is gone");
    T value = c->read(p).requireValue();
    co_return value;
}

}  // namespace kestova::dj
