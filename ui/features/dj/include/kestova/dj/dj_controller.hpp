// The DJ mixer's controller (djProvider) as far as the library analysis needs it: the library and
// the preferences restored at start, the analysis run over the library in order of urgency with
// its pause, restart, scope, cache clear and single-track re-analysis, the user's BPM corrections,
// the background preference, the beat cache of the decks' tracks and the preference writes on the
// write chain. The providers around it: the converter (djDecoderProvider), the analysis operation
// (djAnalyserProvider), the wave folder (djWaveDirProvider) and each track's wave (djWaveProvider).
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

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestova/dj/dj_model.hpp"
#include "kestova/dj/dj_worker.hpp"
#include "kestova/library/folders.hpp"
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
// False when the environment holds KESTOVA_NO_DJ_BACKGROUND (automated runs of the app).
extern const state::Provider<bool> djBackgroundAnalysisProvider;

// The value of a future provider once it has settled; rethrows its error.
template <class T>
QCoro::Task<T> settledValue(QPointer<state::Container> c, state::FutureProvider<T> p);

class DjController : public state::Notifier<DjState> {
public:
    DjController();
    ~DjController() override;
    DjState build(state::Ref ref) override;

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

    // Loads the library (and, the first time, the preferences and BPM corrections), clears busy and
    // starts the run.
    QCoro::Task<void> restore();
    // Writes the preferences 250 ms after the last call.
    void save();
    // Writes the preferences now, on the write chain.
    QCoro::Task<void> writeNow();
    // Loads a track's beats from its wave file into the beat cache (at most 9 tracks).
    QCoro::Task<void> readBeats(TrackId id);

    const std::vector<std::pair<TrackId, std::vector<std::uint32_t>>>& beats() const noexcept { return beats_; }
    std::int64_t epoch() const noexcept { return epoch_; }
    bool analysisActive() const noexcept { return analysisActive_; }
    const std::vector<TrackId>& analysisFirst() const noexcept { return analysisFirst_; }

protected:
    void update(const DjStateChange& change) { setState(state().copy(change)); }
    void post(DjNotice notice, std::optional<std::string> detail = {});
    // The next track of the run, or none.
    std::optional<api::LibraryItem> nextToAnalyse();
    int analysisCount() const;
    QCoro::Task<void> restartAnalysis();
    // The latest suggestions (none before the first), a source of the run's order.
    std::optional<std::vector<api::LibraryItem>> lastSuggestions_;

private:
    enum class FileOutcome { done, stale };
    QCoro::Task<FileOutcome> analyseOne(api::LibraryItem track, std::int64_t run, std::string decoder,
                                        std::optional<std::filesystem::path> waveDir);
    void cancel();
    bool stale(std::int64_t run) const { return analysisRun_ != run; }
    QCoro::Task<void> waitForRunEnd();
    void startTrim(std::uint64_t limit);
    std::shared_ptr<playback::SettingsStore> store() const;

    QPointer<state::Container> container_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::int64_t analysisRun_ = 0;
    bool analysisActive_ = false;
    std::set<TrackId> attempted_;
    std::vector<TrackId> analysisFirst_;
    std::optional<DjCancel> analysisCancel_;
    std::int64_t epoch_ = 0;
    bool restored_ = false;
    bool restoreScheduled_ = false;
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
};

extern const state::NotifierProvider<DjController> djProvider;

template <class T>
QCoro::Task<T> settledValue(QPointer<state::Container> c, state::FutureProvider<T> p) {
    if (!c) throw state::StateError("dj: the state container is gone");
    if (c->read(p).isLoading()) {
        auto gate = std::make_shared<library::Gate>();
        state::Subscription watch = c->watch(p, [gate](const state::AsyncValue<T>& v) {
            if (!v.isLoading() && !gate->isOpen()) gate->open();
        });
        if (!c->read(p).isLoading() && !gate->isOpen()) gate->open();
        library::Gate::Awaiter wait{gate};
        co_await wait;
    }
    if (!c) throw state::StateError("dj: the state container is gone");
    T value = c->read(p).requireValue();
    co_return value;
}

}  // namespace kestova::dj
