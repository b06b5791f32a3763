/*
 * Finds a converter, analyses the library's tracks one at a time and keeps the results, the waves
 * and the user's tempo corrections. A run in analyseLibrary() asks nextToAnalyse() for a track,
 * hands it to analyseOne(), and gathers results in pending_ until publishResults() copies them
 * into the state. Raising analysisRun_ makes the run in progress stale; whoever wants a new one
 * must wait for the old one to end, because only one may be active. Coroutines hold a copy of
 * alive_ and check it after each wait before touching the controller again.
 */
#include "kestova/dj/dj_controller.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "kestova/api/music_rows.hpp"
#include "kestova/dj/dj_suggestions.hpp"
#include "kestova/dj/dj_wave_cache.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/stores.hpp"
#ifndef _WIN32
#include "kestova/download/shipped_tools.hpp"
#endif

Q_LOGGING_CATEGORY(kvDj, "kestova.dj")

namespace fs = std::filesystem;

namespace kestova::dj {

// The settings key of one track's stored analysis; id 42 gives "dj.analysis.42". reanalyse()
// overwrites the same key that analyseOne() reads.
QString djAnalysisKey(TrackId id) { return QStringLiteral("dj.analysis.") + QString::number(id); }

namespace {

// How long quick results of an analysis run may wait to be published together, in milliseconds.
constexpr qint64 kPublishEvery = 250;

// ---------------------------------------------------------------------------------------------
// The converter's integrity

std::string sha256Of(const fs::path& file) {
    // A file that cannot be opened or read gives an empty string, which can never equal the 64
    // characters listedDigest() returns.
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return hash.result().toHex().toStdString();
}

// The digests a components version folder lists for its files ("<hex>  <name>" lines).
std::optional<std::string> listedDigest(const fs::path& program) {
    std::ifstream sums(program.parent_path() / "SHA256SUMS");
    std::string line;
    while (std::getline(sums, line)) {
        // The shortest usable line has 64 digest characters, one separator and a one-letter name,
        // hence 66. With two spaces before "ffmpeg", substr(64) gives "  ffmpeg", and the trimming
        // below leaves "ffmpeg". A '*' before the name and a carriage return at the end are
        // dropped too.
        if (line.size() < 66) continue;
        std::string name = line.substr(64);
        while (!name.empty() && (name.front() == ' ' || name.front() == '*')) name.erase(0, 1);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        if (name == program.filename().string()) return line.substr(0, 64);
    }
    // Reached when no line names the program, and also when the list could not be opened, since
    // getline then fails at once.
    return std::nullopt;
}

}  // namespace

// Decides whether a converter found on disk may be used. A tools copy outside the pinned folder
// passes unchecked, and one inside it must match the pinned size and digest. A components copy may
// match the pinned digest or the one its own folder lists. On Windows every program passes.
bool djDecoderTrusted(const fs::path& program, bool inToolsFolder) {
#ifndef _WIN32
    const auto& pinned = download::shipped::kFfmpeg;
    // The pinned folder is recognised by its name, which is the first 16 characters of the pinned
    // digest.
    const std::string prefix = pinned.present ? std::string(pinned.sha256.substr(0, 16)) : std::string();
    const bool pinnedFolder = pinned.present && program.parent_path().filename() == prefix;
    // The tools folder ships with the program: a copy there is checked when its folder names a
    // pinned digest, and used as it is otherwise (an unpacked archive of the installation).
    if (inToolsFolder && !pinnedFolder) return true;
    // With an error code a missing or unreadable file is simply turned down; the other overload
    // would throw.
    std::error_code ec;
    const auto size = fs::file_size(program, ec);
    if (ec) return false;
    // The size is compared first, so a file of the wrong length is turned down without being read
    // and hashed.
    if (pinnedFolder && size == pinned.size && sha256Of(program) == pinned.sha256) return true;
    if (inToolsFolder) return false;
    // The components folder is written by installations: only a copy whose digest is known.
    const auto listed = listedDigest(program);
    // The listed digest may be in capitals while sha256Of() gives lower case, so it is lowered
    // before the comparison.
    return listed && QString::fromStdString(*listed).toLower().toStdString() == sha256Of(program);
#else
    (void)program;
    (void)inToolsFolder;
    return true;
#endif
}

// ---------------------------------------------------------------------------------------------
// Providers

const state::FutureProvider<std::optional<std::string>> djDecoderProvider =
    state::FutureProvider<std::optional<std::string>>([](state::Ref ref) -> QCoro::Task<std::optional<std::string>> {
        // The data folder is optional here: if reading its provider throws, components stays empty
        // and the search goes on with the tools folder alone. An empty result makes
        // analyseLibrary() post ffmpegMissing.
        const fs::path tools = library::toolsDir().toStdString();
        std::optional<fs::path> components;
        try {
            components = fs::path(ref.read(library::dataDirProvider).toStdString()) / "components";
        } catch (const std::exception& e) {
            qCWarning(kvDj) << "no data folder for the converter's components:" << e.what();
        }
        const std::optional<fs::path> found = findDjDecoder(tools, components, djDecoderTrusted);
        if (!found) co_return std::nullopt;
        co_return found->string();
    }).named("djDecoder");

// Handing the analyser out through a provider lets analyseOne() look it up at run time instead of
// calling analyseFile() directly.
const state::Provider<DjAnalyser> djAnalyserProvider = state::Provider<DjAnalyser>([](state::Ref) -> DjAnalyser {
    return [](std::string decoder, std::string path, std::optional<DjCancel> cancel) {
        return analyseFile(std::move(decoder), std::move(path), std::move(cancel));
    };
}).named("djAnalyser");

const state::FutureProvider<std::optional<fs::path>> djWaveDirProvider =
    state::FutureProvider<std::optional<fs::path>>([](state::Ref) -> QCoro::Task<std::optional<fs::path>> {
        co_return djWaveDir();
    }).named("djWaveDir");

// Reads one track's stored wave away from the calling thread. No wave folder and a file system
// error both give an empty value; other exceptions pass on to the reader. The value must be
// invalidated whenever the file changes, as analyseOne(), reanalyse() and clearAnalysisCache() do.
const state::FutureFamily<std::optional<DjWave>, std::int64_t> djWaveProvider =
    state::FutureFamily<std::optional<DjWave>, std::int64_t>(
        [](state::Ref ref, const std::int64_t& id) -> QCoro::Task<std::optional<DjWave>> {
            QPointer<state::Container> c(&ref.container());
            const std::optional<fs::path> dir = co_await settledValue(c, djWaveDirProvider);
            if (!dir) co_return std::nullopt;
            const fs::path path = djWavePath(*dir, id);
            try {
                std::function<std::optional<DjWave>()> read = [path] { return readWaveFile(path); };
                std::optional<DjWave> wave = co_await runOffThread(std::move(read));
                co_return wave;
            } catch (const fs::filesystem_error&) {
                co_return std::nullopt;
            }
        })
        .named("djWave");

// The presence of the variable switches background analysis off, whatever its value: setting it to
// "0" does so too.
const state::Provider<bool> djBackgroundAnalysisProvider = state::Provider<bool>([](state::Ref) {
    return !qEnvironmentVariableIsSet("KESTOVA_NO_DJ_BACKGROUND");
}).named("djBackgroundAnalysis");

const state::Provider<std::uint64_t> djWaveCacheLimitProvider =
    state::Provider<std::uint64_t>([](state::Ref) { return kWaveCacheLimit; }).named("djWaveCacheLimit");

const state::NotifierProvider<DjController> djProvider = state::NotifierProvider<DjController>().named("dj");

// ---------------------------------------------------------------------------------------------
// The controller

DjController::DjController() : heads_([this] { return nowMs(); }) {
    owner_ = makeOwner();
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(250);
    // The timer is also the context object of its connection, so the connection ends with the
    // timer and cannot call into a destroyed controller.
    QObject::connect(&saveTimer_, &QTimer::timeout, &saveTimer_, [this] {
        playback::run_logged(writeNow(), QStringLiteral("dj: saving"));
    });
    restoreRetry_.setSingleShot(true);
    QObject::connect(&restoreRetry_, &QTimer::timeout, &restoreRetry_, [this] { retryRestore(); });
}

DjController::~DjController() {
    // Waiting actions are skipped and running ones stop at their next check; the file in progress
    // is analysed to its end and its result dropped.
    *alive_ = false;
    // Both counters go up so that work holding an older number sees itself outdated, in addition
    // to the alive_ flag.
    ++analysisRun_;
    ++autoEpoch_;
    saveTimer_.stop();
    restoreRetry_.stop();
    tickTimer_.reset();
    autosaveTimer_.reset();
    for (auto& sub : subscriptions_) sub.cancel();
    for (auto& e : engines_) e->dispose();
    // The audio owner is cleared only while it is still this controller; if another one has taken
    // over, its claim must stay.
    if (container_ && owner_ && container_->exists(playback::djAudioOwnerProvider) &&
        container_->read(playback::djAudioOwnerProvider) == owner_)
        container_->notifier(playback::djAudioOwnerProvider).clear();
}

DjState DjController::build(state::Ref ref) {
    container_ = &ref.container();
    // build() may run again on the same controller, and the flag keeps the restore to a single
    // time. The zero timer puts it off until control is back in the event loop, after the initial
    // state has been returned, so restore() does not work on a state that build() has yet to
    // deliver.
    if (!restoreScheduled_) {
        restoreScheduled_ = true;
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, &saveTimer_, [this, alive] {
            if (alive.lock() && *alive.lock()) playback::run_logged(restore(), QStringLiteral("dj: restoring"));
        });
    }
    return DjState{};
}

std::shared_ptr<playback::SettingsStore> DjController::store() const {
    if (!container_) throw state::StateError("dj: the state container is gone");
    return container_->read(playback::settingsStoreProvider);
}

// ---------------------------------------------------------------------------------------------
// The run

int DjController::analysisCount() const {
    // Counts distinct ids, so a track in several places counts once. With 7 on a deck, 7 and 9 in
    // the queue and 9 and 12 in the scope, the set is {7, 9, 12} and the count is 3.
    const DjState& s = state();
    std::set<TrackId> ids;
    for (const DjDeck& d : *s.decks)
        if (d.item) ids.insert(d.item->id);
    ids.insert(analysisFirst_.begin(), analysisFirst_.end());
    for (const api::LibraryItem& item : *s.queue) ids.insert(item.id);
    const auto tracks = s.analysisTracks();
    for (const api::LibraryItem& item : *tracks)
        if (api::is_music(item)) ids.insert(item.id);
    return static_cast<int>(ids.size());
}

// The count walks every list, so it is kept together with what it was made from and redone only
// when one of those inputs differs. Decks, queue and library are compared by address, which relies
// on a change installing a new object and never editing the old one in place.
int DjController::runTotal() {
    const DjState& s = state();
    TotalOf of{s.decks.get(), s.queue.get(), s.library.get(), s.analysisScope, analysisFirst_};
    if (!total_ || !(total_->first == of)) total_.emplace(std::move(of), analysisCount());
    return total_->second;
}

// Moves everything in pending_ into the state as one update, on top of what the caller already put
// in change. The maps in the state are shared and frozen, so each is copied, altered and swapped
// in whole; doing this once per batch rather than per track saves copies of large maps.
void DjController::publishResults(DjStateChange change) {
    if (!pending_.analyses.empty()) {
        auto analyses = std::make_shared<std::map<TrackId, DjAnalysis>>(*state().analyses);
        for (auto& [id, analysis] : pending_.analyses) (*analyses)[id] = std::move(analysis);
        change.analyses = Frozen<std::map<TrackId, DjAnalysis>>(std::move(analyses));
    }
    if (!pending_.analyses.empty() || !pending_.errors.empty()) {
        auto errors = std::make_shared<std::map<TrackId, std::string>>(*state().analysisErrors);
        // A fresh analysis removes the track's earlier error. New errors go in afterwards, and a
        // failure leaves an earlier analysis in place.
        for (const auto& entry : pending_.analyses) errors->erase(entry.first);
        for (auto& [id, error] : pending_.errors) (*errors)[id] = std::move(error);
        change.analysisErrors = Frozen<std::map<TrackId, std::string>>(std::move(errors));
    }
    // A negative count means there is no progress to report, and the state keeps its numbers. The
    // total never falls below the count: if the lists shrink to 3 tracks after 5 were analysed, 5
    // of 5 is published.
    if (pending_.analysed >= 0) {
        change.analysed = pending_.analysed;
        change.analysisTotal = std::max(runTotal(), pending_.analysed);
    }
    pending_ = {};
    published_.start();
    update(change);
}

// Picks the next track by urgency: loaded decks, tracks asked for again, the queue, the latest
// suggestions, then the rest of the chosen scope. It is asked anew after each file, so a track
// loaded on a deck during a run goes next. Only music that is in the library and was not yet
// attempted in this run qualifies; an empty result ends the run.
std::optional<api::LibraryItem> DjController::nextToAnalyse() {
    const DjState& s = state();
    // The id set is rebuilt only when the state holds another library object, which keeps the
    // membership test below cheap for each candidate.
    if (libraryIndexOf_ != s.library.get()) {
        libraryIds_.clear();
        for (const api::LibraryItem& item : *s.library) libraryIds_.insert(item.id);
        libraryIndexOf_ = s.library.get();
    }
    const auto acceptable = [&](const api::LibraryItem& item) {
        return libraryIds_.count(item.id) && api::is_music(item) && !attempted_.count(item.id);
    };
    for (const DjDeck& d : *s.decks)
        if (d.item && acceptable(*d.item)) return d.item;
    for (TrackId id : analysisFirst_) {
        if (!libraryIds_.count(id) || attempted_.count(id)) continue;
        for (const api::LibraryItem& item : *s.library)
            if (item.id == id && api::is_music(item)) return item;
    }
    for (const api::LibraryItem& item : *s.queue)
        if (acceptable(item)) return item;
    if (lastSuggestions_) {
        for (const api::LibraryItem& item : *lastSuggestions_)
            if (acceptable(item)) return item;
    } else if (const auto suggested = djLastSuggestions()) {
        for (const DjSuggestion& sug : *suggested)
            if (acceptable(sug.track)) return sug.track;
    }
    // The scope's list and the cursor belong together: a new library or scope replaces the list
    // and starts again at 0. Otherwise the cursor carries on where it stood, so a run does not
    // walk past the same finished tracks for each file.
    if (tracksOf_ != s.library.get() || tracksScope_ != s.analysisScope || !tracks_) {
        tracks_ = s.analysisTracks();
        tracksOf_ = s.library.get();
        tracksScope_ = s.analysisScope;
        tracksCursor_ = 0;
    }
    // Tracks before the cursor were taken or are not music; taken ones only leave the set through a
    // re-analysis, which puts them first in line.
    while (tracksCursor_ < tracks_->size()) {
        const api::LibraryItem& item = (*tracks_)[tracksCursor_];
        if (acceptable(item)) return item;
        ++tracksCursor_;
    }
    return std::nullopt;
}

// Ends only the file being analysed. Callers raise analysisRun_ first, so that the run finds
// itself stale when the analyser returns and does not move on to the next track.
void DjController::cancel() {
    if (analysisCancel_ && !analysisCancel_->completed()) analysisCancel_->complete();
}

// Runs until no track is left, the run goes stale or the controller is destroyed. A call during an
// active run returns at once and starts nothing, which is why restartAnalysis() waits first.
QCoro::Task<void> DjController::analyseLibrary() {
    if (analysisActive_ || !*alive_) co_return;
    std::shared_ptr<bool> token = alive_;
    QPointer<state::Container> c = container_;
    analysisActive_ = true;
    const std::int64_t run = ++analysisRun_;
    std::exception_ptr failure;
    try {
        // The last run's trim ends before this run finds or writes waves: it never deletes a
        // wave this run counted on or wrote.
        if (std::shared_ptr<library::Gate> trim = trimmed_; trim && !trim->isOpen()) {
            library::Gate::Awaiter wait{trim};
            co_await wait;
            if (!*token) co_return;
        }
        const std::optional<std::string> decoder = co_await settledValue(c, djDecoderProvider);
        if (*token && !stale(run)) {
            if (!decoder) {
                post(DjNotice::ffmpegMissing);
            } else {
                const std::optional<fs::path> waveDir = co_await settledValue(c, djWaveDirProvider);
                if (*token && !stale(run)) {
                    // Each run considers every track again. That stays cheap for unchanged ones,
                    // since analyseOne() takes their stored result instead of calling the
                    // analyser.
                    attempted_.clear();
                    tracks_.reset();
                    total_.reset();
                    DjStateChange start;
                    start.analysing = true;
                    start.analysed = 0;
                    start.analysisTotal = runTotal();
                    update(start);
                    published_.start();
                    int analysed = 0;
                    while (*token && !stale(run)) {
                        const std::optional<api::LibraryItem> next = nextToAnalyse();
                        if (!next) break;
                        // Marked before the wait, so a file that fails is not offered again in
                        // this run. The request in analysisFirst_ is used up at the same moment.
                        attempted_.insert(next->id);
                        if (auto it = std::find(analysisFirst_.begin(), analysisFirst_.end(), next->id);
                            it != analysisFirst_.end())
                            analysisFirst_.erase(it);
                        const FileOutcome outcome = co_await analyseOne(*next, run, *decoder, waveDir);
                        if (!*token || outcome == FileOutcome::stale) break;
                        // Failures count as progress too, because analyseOne() reports them as
                        // done.
                        pending_.analysed = ++analysed;
                        const bool onDeck = std::any_of(state().decks->begin(), state().decks->end(),
                                                        [&](const DjDeck& d) { return d.item && d.item->id == next->id; });
                        // A result for a loaded track shows at once, while others wait for the
                        // interval. Results arriving 100, 200 and 260 ms after the last
                        // publication go out together with the third.
                        if (onDeck || published_.elapsed() >= kPublishEvery) publishResults();
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*token) co_return;  // disposed: nothing is stored or trimmed
    // Cleared on failure as well, otherwise waitForRunEnd() would wait forever and no later run
    // could start.
    analysisActive_ = false;
    if (!stale(run)) {
        // Only a run that is still current reports analysing as false. A stale one leaves that
        // flag alone, since whoever replaced it has already set it or is about to start anew.
        DjStateChange end;
        end.analysing = false;
        publishResults(end);
    } else {
        // What was analysed before the run went stale still holds; its count belongs to the run.
        pending_.analysed = -1;
        if (!pending_.analyses.empty() || !pending_.errors.empty()) publishResults();
    }
    std::uint64_t limit = kWaveCacheLimit;
    if (container_) limit = container_->read(djWaveCacheLimitProvider);
    startTrim(limit);
    // Rethrown last, so that a failed run still publishes its results and starts the trim.
    if (failure) std::rethrow_exception(failure);
}

// Trims the wave folder on a thread of its own and lets the next run know through trimmed_ when it
// is finished.
void DjController::startTrim(std::uint64_t limit) {
    // The folder was looked up when the run started; a run that never got that far trims nothing.
    std::optional<fs::path> dir;
    // value() gives what is already known without waiting; if it is null or reading throws, dir
    // stays empty and no gate is made.
    try {
        if (container_)
            if (const auto* known = container_->read(djWaveDirProvider).value()) dir = *known;
    } catch (...) {
    }
    if (!dir) return;
    // The next run waits for this gate before it looks at or writes any wave.
    auto gate = std::make_shared<library::Gate>();
    trimmed_ = gate;
    // The detached thread may outlive the controller, so it captures copies and the shared gate,
    // never this.
    std::thread([folder = *dir, limit, gate] {
        try {
            trimWaveCache(folder, limit);
        } catch (...) {
            // trimming failures are ignored
        }
        // Posted after a failed trim as well, or the next run would wait at the gate without end.
        // The queued call opens it on the application object's thread rather than on this one.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [gate] { gate->open(); }, Qt::QueuedConnection);
    }).detach();
}

// Handles one file and leaves its result or error in pending_. The stored analysis is reused while
// its fingerprint still matches and, if there is a wave folder, the wave file is whole. A result
// of stale means nothing was recorded and the run must stop; done covers failure as well as
// success.
QCoro::Task<DjController::FileOutcome> DjController::analyseOne(api::LibraryItem track, std::int64_t run,
                                                                std::string decoder,
                                                                std::optional<fs::path> waveDir) {
    std::shared_ptr<bool> token = alive_;
    QPointer<state::Container> c = container_;
    const auto isStale = [&] { return !*token || stale(run); };
    try {
        struct stat st {};
        // stat() follows links, so a link to a regular file is accepted while a folder or a pipe
        // is not. The exception ends in the handler below and becomes the track's error.
        if (::stat(track.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw fs::filesystem_error("Fichier absent", fs::path(track.path),
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        // Seconds and nanoseconds become whole milliseconds: 12 s and 345678901 ns give 12345.
        // Including epoch_ in the fingerprint lets clearAnalysisCache() outdate every stored
        // analysis without touching its settings entry.
        const std::int64_t modifiedMs =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        const std::string fingerprint =
            analysisFingerprint(track.path, static_cast<std::uint64_t>(st.st_size), modifiedMs, epoch_);
        std::shared_ptr<playback::SettingsStore> settings = store();
        const QString key = djAnalysisKey(track.id);
        const std::optional<QString> text = co_await settings->readText(key);
        if (isStale()) co_return FileOutcome::stale;
        std::optional<fs::path> wavePath;
        if (waveDir) wavePath = djWavePath(*waveDir, track.id);

        std::optional<json::Value> entry;
        if (text) entry = parseJson(text->toStdString());
        bool valid = false;
        // Points into entry, which therefore has to stay alive and unchanged until fromJson() has
        // read it.
        const json::Value* data = nullptr;
        if (entry && entry->is_object()) {
            const std::string* stored = jsonText(entry->find("fingerprint"));
            data = entry->find("data");
            // Only a whole wave file of its own counts as the stored wave: one cut short or
            // emptied (a disk fault), a link or a pipe there reads as absent, so the track is
            // analysed again and its wave written over it.
            const auto waveWhole = [&] {
                try {
                    return waveFileWhole(*wavePath);
                } catch (const fs::filesystem_error&) {
                    return false;
                }
            };
            // The "null" written by reanalyse() is no JSON object and so never gets here, which
            // forces a new analysis. Without a wave folder the fingerprint and data alone decide.
            valid = stored && *stored == fingerprint && data && data->is_object() && (!wavePath || waveWhole());
        }
        std::optional<DjAnalysis> analysis;
        if (valid) {
            analysis = DjAnalysis::fromJson(*data);
            if (!analysis) throw std::runtime_error("the stored analysis is malformed");
        } else {
            // A real analysis takes a while: what came before it shows meanwhile.
            if (!pending_.analyses.empty() || !pending_.errors.empty() || pending_.analysed >= 0) publishResults();
            DjCancel signal;
            // Kept in the member so that cancel() can complete it while the analyser is at work.
            analysisCancel_ = signal;
            const DjAnalyser analyser = c->read(djAnalyserProvider);
            DjAnalysisResult result = co_await analyser(decoder, track.path, signal);
            if (isStale()) co_return FileOutcome::stale;
            if (wavePath) {
                try {
                    const fs::path target = *wavePath;
                    const DjWave wave = result.wave;
                    std::function<bool()> write = [target, wave] {
                        writeWaveFile(target, wave);
                        return true;
                    };
                    co_await runOffThread(std::move(write));
                    if (isStale()) co_return FileOutcome::stale;
                    // The file has changed under its readers: the provider's value and the cached
                    // beats are dropped. The beats must go first, because readBeats() returns
                    // early for a track it still finds in beats_.
                    if (c) c->invalidate(djWaveProvider(track.id));
                    beats_.erase(std::remove_if(beats_.begin(), beats_.end(),
                                                [&](const auto& e) { return e.first == track.id; }),
                                 beats_.end());
                    for (const DjDeck& d : *state().decks)
                        if (d.item && d.item->id == track.id)
                            playback::run_logged(readBeats(track.id), QStringLiteral("dj: reading beats"));
                } catch (const fs::filesystem_error& e) {
                    // A wave that cannot be written costs only the wave: the analysis is still
                    // stored and published below.
                    qCWarning(kvDj) << "the wave of track" << track.id << "was not written:" << e.what();
                }
            }
            // The same two members that the check above reads back on the next run.
            const std::string stored =
                JsonOut::object({{"fingerprint", fingerprint}, {"data", result.analysis.toJson()}}).dump();
            co_await settings->writeText(key, QString::fromStdString(stored));
            analysis = std::move(result.analysis);
        }
        if (isStale()) co_return FileOutcome::stale;
        // Keeps a track from being both analysed and failed within one batch.
        pending_.errors.erase(track.id);
        pending_.analyses[track.id] = std::move(*analysis);
        co_return FileOutcome::done;
    } catch (...) {
        // An exception caused by cancelling is no failure of the track, so a stale run records no
        // error for it.
        if (isStale()) co_return FileOutcome::stale;
        qCInfo(kvDj) << "track" << track.id << "was not analysed:" << state::error_text(std::current_exception());
    }
    pending_.errors[track.id] = kAnalysisFailed;
    co_return FileOutcome::done;
}

// Shows the suspension at once, though the run itself ends a little later, when its current wait
// returns.
void DjController::cancelAnalysis() {
    ++analysisRun_;
    cancel();
    DjStateChange change;
    change.analysing = false;
    change.message = DjMessage{DjNotice::analysisSuspended, std::nullopt};
    update(change);
}

// Looks every 50 ms and also returns when the controller is destroyed, so callers check their
// token again afterwards.
QCoro::Task<void> DjController::waitForRunEnd() {
    std::shared_ptr<bool> token = alive_;
    while (*token && analysisActive_) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
}

QCoro::Task<void> DjController::restartAnalysis() {
    std::shared_ptr<bool> token = alive_;
    // The order matters: outdate the run, release its current file, wait for its end, then start.
    // Without the wait, analyseLibrary() would see an active run and return.
    ++analysisRun_;
    cancel();
    co_await waitForRunEnd();
    if (!*token) co_return;
    co_await analyseLibrary();
}

QCoro::Task<void> DjController::setAnalysisScope(std::optional<std::string> scope) {
    DjStateChange change;
    // Clearing has a flag of its own, since a change with no scope set leaves the scope as it is.
    if (scope) {
        change.analysisScope = scope;
    } else {
        change.clearAnalysisScope = true;
    }
    update(change);
    save();
    co_await restartAnalysis();
}

QCoro::Task<void> DjController::clearAnalysisCache() {
    std::shared_ptr<bool> token = alive_;
    QPointer<state::Container> c = container_;
    ++analysisRun_;
    cancel();
    co_await waitForRunEnd();
    if (!*token) co_return;
    // Raised only after the old run has ended, so that run cannot store an analysis under the new
    // epoch.
    ++epoch_;
    beats_.clear();
    DjStateChange change;
    change.analyses = freeze(std::map<TrackId, DjAnalysis>{});
    change.analysisErrors = freeze(std::map<TrackId, std::string>{});
    update(change);
    const std::optional<fs::path> dir = co_await settledValue(c, djWaveDirProvider);
    if (!*token) co_return;
    if (dir) {
        const fs::path folder = *dir;
        // Uses a limit of 0 in place of the run's usual one, and is awaited so that the new run
        // does not write waves while the folder is being emptied.
        std::function<bool()> trim = [folder] {
            trimWaveCache(folder, 0);
            return true;
        };
        co_await runOffThread(std::move(trim));
        if (!*token) co_return;
        if (c) c->invalidate(djWaveProvider);
    }
    co_await writeNow();
    if (!*token) co_return;
    co_await analyseLibrary();
}

// Forgets everything kept about one track, then puts it first in line. A run in progress picks it
// up after its current file; otherwise a new run is started.
QCoro::Task<void> DjController::reanalyse(api::LibraryItem track) {
    std::shared_ptr<bool> token = alive_;
    QPointer<state::Container> c = container_;
    std::shared_ptr<playback::SettingsStore> settings = store();
    co_await settings->writeText(djAnalysisKey(track.id), QStringLiteral("null"));
    if (!*token) co_return;
    const std::optional<fs::path> dir = co_await settledValue(c, djWaveDirProvider);
    if (!*token) co_return;
    if (dir) {
        // The error code keeps a wave that was never written, or cannot be removed, from ending
        // the request.
        std::error_code ec;
        fs::remove(djWavePath(*dir, track.id), ec);
    }
    beats_.erase(std::remove_if(beats_.begin(), beats_.end(), [&](const auto& e) { return e.first == track.id; }),
                 beats_.end());
    auto analyses = std::make_shared<std::map<TrackId, DjAnalysis>>(*state().analyses);
    analyses->erase(track.id);
    auto errors = std::make_shared<std::map<TrackId, std::string>>(*state().analysisErrors);
    errors->erase(track.id);
    DjStateChange change;
    change.analyses = Frozen<std::map<TrackId, DjAnalysis>>(std::move(analyses));
    change.analysisErrors = Frozen<std::map<TrackId, std::string>>(std::move(errors));
    update(change);
    if (c) c->invalidate(djWaveProvider(track.id));
    // Removed before it is inserted, so asking twice leaves one entry, at the front.
    analysisFirst_.erase(std::remove(analysisFirst_.begin(), analysisFirst_.end(), track.id), analysisFirst_.end());
    analysisFirst_.insert(analysisFirst_.begin(), track.id);
    // An active run skips attempted tracks, so the mark has to go for this one to be taken again.
    attempted_.erase(track.id);
    if (!analysisActive_) playback::run_logged(analyseLibrary(), QStringLiteral("dj: analysing the library"));
}

// Sets a track's tempo, or with an empty value removes the correction. 30 and 300 are themselves
// accepted. NaN would pass both comparisons, hence the isfinite() test. The state changes first,
// so the new value shows before the write has finished.
QCoro::Task<void> DjController::correctBpm(TrackId id, std::optional<double> bpm) {
    if (bpm && (!std::isfinite(*bpm) || *bpm < 30 || *bpm > 300)) throw std::invalid_argument(kBpmRange);
    std::shared_ptr<bool> token = alive_;
    auto overrides = std::make_shared<std::map<TrackId, double>>(*state().bpmOverrides);
    if (bpm) {
        (*overrides)[id] = *bpm;
    } else {
        overrides->erase(id);
    }
    JsonOut::Members members;
    for (const auto& [track, value] : *overrides) members.emplace_back(std::to_string(track), value);
    const std::string text = JsonOut::object(std::move(members)).dump();
    DjStateChange change;
    change.bpmOverrides = Frozen<std::map<TrackId, double>>(std::move(overrides));
    update(change);
    std::shared_ptr<playback::SettingsStore> settings = store();
    // The text is fixed now, so each queued step writes the corrections as they stood at its call.
    // The step owns its store and touches the controller only after checking the token.
    std::function<QCoro::Task<void>()> step = [settings, text, token, this]() -> QCoro::Task<void> {
        try {
            const bool kept = co_await keepAside(settings, kBpmOverridesKey);
            co_await settings->writeText(kBpmOverridesKey, QString::fromStdString(text));
            if (kept && *token) post(DjNotice::bpmSetAside);
        } catch (...) {
            if (*token) post(DjNotice::bpmNotSaved);
        }
    };
    co_await saveChain_.run(std::move(step));
}

void DjController::setBackgroundAnalysis(bool enabled) {
    DjStateChange change;
    change.backgroundAnalysis = enabled;
    update(change);
    save();
}

// Fills the small beat cache from the stored wave. A missing folder or wave, or a file system
// error, leaves the cache as it was.
QCoro::Task<void> DjController::readBeats(TrackId id) {
    std::shared_ptr<bool> token = alive_;
    QPointer<state::Container> c = container_;
    const auto cached = [&] {
        return std::any_of(beats_.begin(), beats_.end(), [&](const auto& e) { return e.first == id; });
    };
    if (cached()) co_return;
    const std::optional<fs::path> dir = co_await settledValue(c, djWaveDirProvider);
    if (!*token || !dir) co_return;
    std::optional<DjWave> wave;
    try {
        const fs::path path = djWavePath(*dir, id);
        std::function<std::optional<DjWave>()> read = [path] { return readWaveFile(path); };
        wave = co_await runOffThread(std::move(read));
    } catch (const fs::filesystem_error&) {
        co_return;
    }
    // Checked a second time because another call for the same track may have filled the cache
    // during the waits.
    if (!*token || !wave || cached()) co_return;
    // The oldest entry leaves once nine are held, so the cache never grows beyond nine tracks.
    if (beats_.size() > 8) beats_.erase(beats_.begin());
    beats_.emplace_back(id, std::move(wave->beats));
}

// A provider that does not exist yet means that nobody owns the audio, so it is not read in that
// case.
bool DjController::ownsAudio() const {
    return container_ && owner_ && container_->exists(playback::djAudioOwnerProvider) &&
           container_->read(playback::djAudioOwnerProvider) == owner_;
}

}  // namespace kestova::dj
