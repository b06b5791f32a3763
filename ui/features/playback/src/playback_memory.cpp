/*
 * Remembers what was played: the history, the resume position of each library entry, and the
 * listening time by journal and month. Engine snapshots drive a listening clock and periodic
 * saves, while started() closes the previous entry, judges it for the taste record and sets up the
 * next one. Changes to the stored keys are read-modify-write jobs on one serial queue, and the
 * starts of entries run on a second one. Coroutines copy what they need before waiting and test a
 * shared alive flag afterwards, because the memory or its container may go in the meantime. Store
 * failures are logged and playback carries on.
 */
#include "kestova/playback/playback_memory.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cmath>

#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/playback/stored_json.hpp"
#include "playback_memory_queue.hpp"

namespace kestova::playback {

using namespace std::chrono_literals;

namespace {

const QString kHistoryKey = QStringLiteral("kv:playHistory:v1");
const QString kJournalKey = QStringLiteral("kv:listenJournal:v1");
const QString kMonthsKey = QStringLiteral("kv:listenMonths:v1");
const QString kResumeKey = QStringLiteral("kv:resume");
// Six hours: starting the newest history entry again within this span adds no second entry.
constexpr int64_t kDedupeMs = 6LL * 3600 * 1000;
// Serves twice: as the distance between position saves, and as the margin at either end of a track
// within which no resume position is kept.
constexpr auto kSaveStep = 5s;
constexpr auto kJournalTick = 30s;
constexpr int64_t kLinkWindowMs = 20LL * 60 * 1000;

void warn(const char* what) {
    qWarning("playback memory: %s: %s", what, qPrintable(state::error_text(std::current_exception())));
}

// A number that is a whole value a 64-bit integer holds exactly enough for ids and times.
std::optional<int64_t> whole(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The bound lies just below 2^53, about 9.007e15, up to which a double represents each integer
    // exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15) return std::nullopt;
    return v.toInteger();
}

// `seconds` of listening added to the stored journal and monthly record, as two batch entries.
void add_listening(PlaybackBatch& batch, const std::optional<QString>& journal, const std::optional<QString>& months,
                   const QDateTime& now, int64_t seconds, const std::optional<QString>& artist,
                   std::optional<int64_t> track) {
    // Both records get the same time and the same seconds, and they travel in one batch, so they
    // cannot disagree about a stretch of listening.
    batch.emplace_back(kJournalKey, ListenJournal::parse(journal).add(now, seconds, artist).encode());
    batch.emplace_back(kMonthsKey, ListenMonths::parse(months).add(now, seconds, artist, track).encode());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The history

PlayEntry PlayEntry::withPosition(int64_t seconds) const {
    PlayEntry e = *this;
    e.position = seconds;
    return e;
}

QJsonObject PlayEntry::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), static_cast<qint64>(id));
    o.insert(QStringLiteral("title"), title);
    // Any kind other than "video" is written as "audio", and fromJson reads it by the same rule.
    o.insert(QStringLiteral("kind"), kind == QLatin1String("video") ? kind : QStringLiteral("audio"));
    o.insert(QStringLiteral("at"), static_cast<qint64>(at.toMSecsSinceEpoch()));
    o.insert(QStringLiteral("position"), static_cast<qint64>(position));
    o.insert(QStringLiteral("duration"), duration);
    return o;
}

// Id, title and time are required, and an element lacking one of them is rejected. Kind, position
// and duration fall back to a default instead.
std::optional<PlayEntry> PlayEntry::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<int64_t> id = whole(o.value(QLatin1String("id")));
    const QJsonValue title = o.value(QLatin1String("title"));
    const QJsonValue at = o.value(QLatin1String("at"));
    if (!id || !title.isString() || !at.isDouble()) return std::nullopt;
    const double atMs = std::trunc(at.toDouble());
    // Finiteness is tested first, and the clamp keeps the cast defined, since converting a double
    // beyond the 64-bit range is undefined behaviour.
    if (!std::isfinite(atMs) || !stored::time_in_range(static_cast<int64_t>(std::clamp(atMs, -9e18, 9e18))))
        return std::nullopt;
    PlayEntry e;
    e.id = *id;
    e.title = title.toString();
    e.kind = o.value(QLatin1String("kind")).toString() == QLatin1String("video") ? QStringLiteral("video")
                                                                                  : QStringLiteral("audio");
    e.at = QDateTime::fromMSecsSinceEpoch(static_cast<int64_t>(atMs));
    const QJsonValue position = o.value(QLatin1String("position"));
    // Floors to whole seconds, so 12.9 is read as 12. The clamp again protects the cast.
    if (position.isDouble() && std::isfinite(position.toDouble()))
        e.position = static_cast<int64_t>(std::clamp(std::floor(position.toDouble()), -9e15, 9e15));
    const QJsonValue duration = o.value(QLatin1String("duration"));
    if (duration.isDouble()) e.duration = duration.toDouble();
    return e;
}

// Absent, empty or malformed text gives an empty history. In a valid array an unusable element is
// dropped by itself and the others survive.
std::vector<PlayEntry> parseHistory(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    std::vector<PlayEntry> out;
    for (const QJsonValue& v : doc.array())
        if (std::optional<PlayEntry> e = PlayEntry::fromJson(v)) out.push_back(std::move(*e));
    return out;
}

QString encodeHistory(const std::vector<PlayEntry>& list) {
    // Written here rather than through QJsonDocument, which drops the fraction of 215.0.
    std::vector<std::pair<std::string, stored::Json>> elements;
    // Indexes into elements, newest first. They simply count up, because notePlayed keeps the
    // newest entry at the front of the list.
    std::vector<std::size_t> newestFirst;
    elements.reserve(list.size());
    for (const PlayEntry& e : list) {
        stored::Json o = stored::Json::object();
        o["id"] = e.id;
        o["title"] = clipped_record_text(e.title).toStdString();
        o["kind"] = e.kind == QLatin1String("video") ? "video" : "audio";
        o["at"] = static_cast<int64_t>(e.at.toMSecsSinceEpoch());
        o["position"] = e.position;
        // JSON has no form for NaN or infinity, so such a duration is written as 0.0.
        o["duration"] = std::isfinite(e.duration) ? e.duration : 0.0;
        newestFirst.push_back(elements.size());
        elements.emplace_back(std::string(), std::move(o));
    }
    return stored::write_within(elements, false, newestFirst, kRecordBytes);
}

std::vector<PlayEntry> notePlayed(const std::vector<PlayEntry>& list, const PlayEntry& entry) {
    // Only the front entry is compared. If A started at 10:00, a start of A at 15:59 returns the
    // list unchanged and one at 16:00 adds an entry. Playing A, B, A within an hour gives three
    // entries.
    if (!list.empty() && list.front().id == entry.id &&
        list.front().at.msecsTo(entry.at) < kDedupeMs)
        return list;
    std::vector<PlayEntry> out;
    out.reserve(std::min<std::size_t>(list.size() + 1, kHistoryLimit));
    out.push_back(entry);
    for (const PlayEntry& e : list) {
        // The new entry is already in, so a full list loses its last and oldest one.
        if (out.size() >= static_cast<std::size_t>(kHistoryLimit)) break;
        out.push_back(e);
    }
    return out;
}

// Changes the first entry with this id, which is its latest play, and leaves older plays of the
// same track alone. An unknown id returns the list as it was, and a negative position is stored as
// 0.
std::vector<PlayEntry> noteStopped(const std::vector<PlayEntry>& list, int64_t id, int64_t seconds) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != id) continue;
        std::vector<PlayEntry> out = list;
        out[i] = list[i].withPosition(std::max<int64_t>(seconds, 0));
        return out;
    }
    return list;
}

QString positionKey(int64_t id) { return QStringLiteral("kv:position:") + QString::number(id); }

std::optional<QString> resumeValue(microseconds position, microseconds duration) {
    // For a track of 180 s, positions of 4 s and 176 s give none, 5 s gives "5" and 90.7 s gives
    // "90". A position equal to the duration, as saved at the end, therefore gives none.
    if (position < kSaveStep || duration - position < kSaveStep) return std::nullopt;
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(position).count());
}

// ---------------------------------------------------------------------------------------------
// PlaybackMemory

struct PlaybackMemory::Writes {
    detail::SerialQueue queue;   // every read-modify-write of the stored keys
    detail::SerialQueue starts;  // the starts of entries
};

PlaybackMemory::PlaybackMemory(state::Ref ref)
    : container_(&ref.container()), writes_(std::make_shared<Writes>()), alive_(std::make_shared<bool>(true)) {
    clock_ = ref.read(clockProvider);
    try {
        engine_ = ref.read(mediaEngineProvider);
    } catch (...) {
        // Without an engine no snapshots arrive, so there are no clock and no position saves from
        // them, but started() still records plays in the history.
        warn("no engine");
    }
    if (!engine_) return;
    snapshots_ = engine_->snapshots();
    std::weak_ptr<bool> alive = alive_;
    snapshots_.listen([this, alive](const PlaybackSnapshot& s) {
        // The flag is tested before this is touched, so a snapshot delivered after disposal is
        // ignored.
        if (auto a = alive.lock(); a && *a) onSnapshot(s);
    });
}

PlaybackMemory::~PlaybackMemory() {
    *alive_ = false;
    snapshots_.cancel();
}

void PlaybackMemory::dispose() {
    // The container goes, and with it the store: updates still waiting stop at their next step.
    *alive_ = false;
    snapshots_.cancel();
    timer_.reset();
}

QCoro::Task<void> PlaybackMemory::idle() {
    std::shared_ptr<Writes> w = writes_;
    // Starts go first because they put jobs on the other queue. In the opposite order that queue
    // could fill again after the wait.
    co_await w->starts.idle();
    co_await w->queue.idle();
}

std::shared_ptr<PlaybackStore> PlaybackMemory::store() const { return container_->read(playbackStoreProvider); }

// ---- reading

// The stored text of `key` (none when absent), or none for a failed read (logged under `what`).
QCoro::Task<std::optional<std::optional<QString>>> PlaybackMemory::readKey(QString key, const char* what) const {
    // A reader may hold this memory past its container (a home still computing when its
    // container goes): the store went with the container, so there is nothing to read.
    if (!*alive_) co_return std::nullopt;
    try {
        const std::shared_ptr<PlaybackStore> s = store();
        std::optional<QString> text = co_await s->read(std::move(key));
        co_return std::optional<std::optional<QString>>(std::move(text));
    } catch (...) {
        warn(what);
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<PlayEntry>> PlaybackMemory::history() {
    const auto text = co_await readKey(kHistoryKey, "reading the history");
    co_return text ? parseHistory(*text) : std::vector<PlayEntry>{};
}

QCoro::Task<void> PlaybackMemory::clearHistory() {
    std::shared_ptr<Writes> w = writes_;
    std::weak_ptr<bool> alive = alive_;
    state::Container* container = container_;
    // Clearing runs as a queued job, so it cannot fall between the read and the write of a save,
    // which would bring the old list back.
    std::function<QCoro::Task<void>()> job = [this, alive]() -> QCoro::Task<void> {
        if (auto a = alive.lock(); !a || !*a) co_return;
        const std::shared_ptr<PlaybackStore> s = store();
        PlaybackBatch batch;
        batch.emplace_back(kHistoryKey, QStringLiteral("[]"));
        co_await s->write(std::move(batch));
    };
    co_await w->queue.run(std::move(job));
    // Listeners are told only after the write. The container pointer was copied before the wait
    // and is used only while the flag still holds.
    if (auto a = alive.lock(); a && *a) container->notifier(playHistoryClearsProvider).add();
}

QCoro::Task<std::optional<std::chrono::seconds>> PlaybackMemory::savedPosition(int64_t id) {
    const auto text = co_await readKey(positionKey(id), "reading a position");
    if (!text || !*text) co_return std::nullopt;
    const std::optional<int64_t> seconds = stored::decimal((*text)->toStdString());
    // An absent, unreadable or non-decimal value, zero and negative numbers all mean starting from
    // the beginning.
    if (!seconds || *seconds <= 0) co_return std::nullopt;
    co_return std::chrono::seconds(*seconds);
}

QCoro::Task<bool> PlaybackMemory::resumeEnabled() {
    const auto text = co_await readKey(kResumeKey, "reading the resume setting");
    // Only the exact text "0" switches resuming off. A missing key or a failed read leaves it on.
    co_return !(text && *text && **text == QLatin1String("0"));
}

QCoro::Task<ListenJournal> PlaybackMemory::listenJournal() {
    const auto text = co_await readKey(kJournalKey, "reading the journal");
    co_return text ? ListenJournal::parse(*text) : ListenJournal{};
}

QCoro::Task<ListenMonths> PlaybackMemory::listenMonths() {
    const auto text = co_await readKey(kMonthsKey, "reading the monthly record");
    co_return text ? ListenMonths::parse(*text) : ListenMonths{};
}

QCoro::Task<std::optional<microseconds>> PlaybackMemory::startFor(EntryRef entry) {
    // Entries without a library id have no position key, so they have no start of their own.
    if (!entry || !entry->libraryId) co_return std::nullopt;
    const int64_t id = *entry->libraryId;
    if (!co_await resumeEnabled()) co_return std::nullopt;
    const std::optional<std::chrono::seconds> at = co_await savedPosition(id);
    if (!at) co_return std::nullopt;
    co_return std::chrono::duration_cast<microseconds>(*at);
}

// ---- the listening clock

int64_t PlaybackMemory::elapsedMs() const {
    // Adds the stretches already closed to the one still running, if there is one. Monotonic time
    // keeps a change of the wall clock out of the sum.
    return elapsedMs_ + (runningSinceMs_ ? clock_->monotonicMs() - *runningSinceMs_ : 0);
}

// Peeks at the whole seconds takeHeard would return, without resetting anything. With 700 ms
// elapsed and 400 ms carried over it gives 1.
int64_t PlaybackMemory::pendingSeconds() const { return (elapsedMs() + carryMs_) / 1000; }

// Takes the whole seconds out of the clock and keeps the rest. With 31500 ms elapsed and 700 ms
// carried it returns 32 and carries 200.
int64_t PlaybackMemory::takeHeard() {
    const int64_t elapsed = elapsedMs();
    // Only the new time is added for judging, as the carried milliseconds were counted here by an
    // earlier call.
    heardMs_ += elapsed;
    const int64_t total = elapsed + carryMs_;
    elapsedMs_ = 0;
    // A running clock goes on from now, otherwise the seconds just taken would be counted again.
    if (runningSinceMs_) runningSinceMs_ = clock_->monotonicMs();
    carryMs_ = total % 1000;
    return total / 1000;
}

void PlaybackMemory::startClock() {
    // Leaves elapsedMs_ alone, so time after a pause adds to the time before it.
    runningSinceMs_ = clock_->monotonicMs();
    timer_.reset();
    std::weak_ptr<bool> alive = alive_;
    timer_ = clock_->start(kJournalTick, true, [this, alive] {
        if (auto a = alive.lock(); a && *a) run_logged(writeJournal(), QStringLiteral("playback memory: journal tick"));
    });
}

void PlaybackMemory::stopClock() {
    // The running stretch must be folded in before its start is cleared, or it would be lost.
    elapsedMs_ = elapsedMs();
    runningSinceMs_.reset();
    timer_.reset();
}

void PlaybackMemory::syncClock(const PlaybackSnapshot& s) {
    // Buffering does not count as listening, even while the status is playing.
    const bool run = clocked_ && s.status == PlaybackStatus::playing && !s.buffering;
    const bool running = runningSinceMs_.has_value();
    // Acts on changes only. Repeated snapshots in the playing state must not restart the clock,
    // which would drop the stretch since its start.
    if (run && !running) {
        startClock();
    } else if (!run && running) {
        stopClock();
        run_logged(writeJournal(), QStringLiteral("playback memory: listening time"));
    }
}

// ---- snapshots

void PlaybackMemory::onSnapshot(const PlaybackSnapshot& s) {
    try {
        // Ignores a snapshot that still belongs to another source, so it cannot save its position
        // under the current id. One without a source passes.
        if (s.source && currentSource_ && s.source->uri != *currentSource_) return;
        const std::optional<PlaybackSnapshot> previous = std::exchange(lastSnapshot_, s);
        syncClock(s);
        // The judged_ flag keeps repeated ended snapshots from reporting the same finish more than
        // once.
        if (s.status == PlaybackStatus::ended && currentId_ && tasted_ && !judged_) finishedNow(*currentId_);
        if (!currentId_ || s.duration == 0us) return;
        if (s.status == PlaybackStatus::ended) {
            // Saves the duration as the position, for which resumeValue gives none, so a finished
            // track keeps no resume point.
            run_logged(save(s.duration, s.duration), QStringLiteral("playback memory: saving the end"));
        } else if (previous && previous->status == PlaybackStatus::playing && s.status != PlaybackStatus::playing) {
            run_logged(save(s.position, s.duration), QStringLiteral("playback memory: saving a stop"));
        } else if (s.position - lastSaved_ >= kSaveStep || lastSaved_ - s.position >= kSaveStep) {
            run_logged(save(s.position, s.duration), QStringLiteral("playback memory: saving the position"));
        }
    } catch (...) {
        warn("a snapshot failed");
    }
}

// ---- writes

QCoro::Task<void> PlaybackMemory::writeJournal() {
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> w = writes_;
    // Artist and track are copied now, because the next entry may have replaced them by the time
    // the job gets its turn.
    const std::optional<QString> artist = artist_;
    const std::optional<int64_t> track = tasted_ ? currentId_ : std::nullopt;
    auto job = [this, alive, artist, track]() -> QCoro::Task<void> {
        if (!*alive || pendingSeconds() < 1) co_return;
        const std::shared_ptr<PlaybackStore> s = store();
        std::optional<QString> journal, months;
        try {
            journal = co_await s->read(kJournalKey);
            // Each wait on the store is followed by this test, since everything after it uses
            // members of the memory.
            if (!*alive) co_return;  // the store goes with the container
            months = co_await s->read(kMonthsKey);
        } catch (...) {
            warn("reading the listening records (the seconds wait for the next write)");
            co_return;
        }
        if (!*alive) co_return;
        // Taken only after both reads have succeeded, so a failed read leaves the seconds on the
        // clock. Time that passed during the reads is included.
        const int64_t seconds = takeHeard();
        if (seconds < 1) co_return;
        PlaybackBatch batch;
        add_listening(batch, journal, months, clock_->now(), seconds, artist, track);
        try {
            co_await s->write(std::move(batch));
        } catch (...) {
            warn("writing the listening records");
        }
    };
    try {
        co_await w->queue.run(std::move(job));
    } catch (...) {
        warn("listening time");
    }
}

QCoro::Task<void> PlaybackMemory::save(microseconds position, microseconds duration) {
    if (!currentId_) co_return;
    // Set before the job is queued, so snapshots arriving while it waits measure from this save
    // and do not ask for another one straight away.
    lastSaved_ = position;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> w = writes_;
    const int64_t id = *currentId_;
    const std::optional<QString> artist = artist_;
    const std::optional<int64_t> track = tasted_ ? currentId_ : std::nullopt;
    const std::optional<QString> resume = resumeValue(position, duration);
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(position).count();
    auto job = [this, alive, id, artist, track, resume, seconds]() -> QCoro::Task<void> {
        if (!*alive) co_return;
        const std::shared_ptr<PlaybackStore> s = store();
        // Decided once, before the reads. If less than a second is pending, the listening records
        // are neither read nor written in this job.
        const bool listened = pendingSeconds() >= 1;
        std::optional<QString> history, journal, months;
        try {
            history = co_await s->read(kHistoryKey);
            if (listened) {
                if (!*alive) co_return;  // the store goes with the container
                journal = co_await s->read(kJournalKey);
                if (!*alive) co_return;
                months = co_await s->read(kMonthsKey);
            }
        } catch (...) {
            warn("reading before a save (nothing written)");
            // Without the old history the new text could not be built, and writing a shorter one
            // would erase the stored plays.
            co_return;
        }
        if (!*alive) co_return;
        // The resume position is a batch of its own: the store refuses a batch whole, and a record
        // it refuses must not take the position down with it.
        PlaybackBatch position;
        position.emplace_back(positionKey(id), resume);
        try {
            co_await s->write(std::move(position));
        } catch (...) {
            warn("writing a position");
        }
        if (!*alive) co_return;
        PlaybackBatch batch;
        batch.emplace_back(kHistoryKey, encodeHistory(noteStopped(parseHistory(history), id, seconds)));
        // The flag is used again rather than a fresh look at the clock. Had a full second built up
        // only during the history read, journal and months would be unread, and adding to them
        // would replace the stored records with nearly empty ones.
        if (listened) {
            const int64_t heard = takeHeard();
            if (heard >= 1) add_listening(batch, journal, months, clock_->now(), heard, artist, track);
        }
        try {
            co_await s->write(std::move(batch));
        } catch (...) {
            warn("writing the history and listening records");
        }
    };
    try {
        co_await w->queue.run(std::move(job));
    } catch (...) {
        warn("a save");
    }
}

QCoro::Task<void> PlaybackMemory::flush() {
    // Dropped with the container like any other start: what it needs after a wait is copied
    // first, and `this` is not touched once the memory may be gone.
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> w = writes_;
    // A library entry of known length is saved, which writes its listening time as well. Other
    // clocked entries, such as online audio, have no id to save under and write only their
    // listening time.
    if (currentId_ && lastSnapshot_ && lastSnapshot_->duration > 0us) {
        const PlaybackSnapshot last = *lastSnapshot_;
        co_await save(last.position, last.duration);
    } else if (clocked_) {
        // Stopping first closes the running stretch, so the write that follows takes all of it.
        stopClock();
        co_await writeJournal();
    }
    if (!*alive) co_return;
    co_await w->queue.idle();
}

// ---- judging

void PlaybackMemory::finishedNow(int64_t id) {
    judged_ = true;
    const QDateTime now = clock_->now();
    std::optional<int64_t> previous;
    // A finish less than 20 minutes after the previous one is linked to it: 10:00 and 10:19 are
    // linked, 10:00 and 10:20 are not.
    if (lastFinishedId_ && lastFinishedAt_ && lastFinishedAt_->msecsTo(now) < kLinkWindowMs) previous = lastFinishedId_;
    lastFinishedId_ = id;
    lastFinishedAt_ = now;
    run_logged(container_->notifier(tasteProvider).finished(id, previous), QStringLiteral("playback memory: taste"));
}

void PlaybackMemory::judge(bool skipped) {
    if (!currentId_ || !tasted_ || judged_) return;
    // heardMs_ holds what takeHeard has already moved to the records, and elapsedMs() adds what is
    // still on the clock. This is time actually heard, so seeking ahead does not raise it.
    const int64_t heard = heardMs_ + elapsedMs();
    int64_t length = 0;
    if (entryDuration_ && *entryDuration_ > 0us) {
        length = std::chrono::duration_cast<std::chrono::milliseconds>(*entryDuration_).count();
    } else if (lastSnapshot_) {
        // The length the engine reported stands in when the entry came without a duration of its
        // own.
        length = std::chrono::duration_cast<std::chrono::milliseconds>(lastSnapshot_->duration).count();
    }
    // Hearing 80 percent counts as finished even if the user then skipped on: 160 s of a 200 s
    // track is enough.
    if (length > 0 && static_cast<double>(heard) >= 0.8 * static_cast<double>(length)) {
        finishedNow(*currentId_);
        return;
    }
    if (!skipped) return;
    // A skip counts below half the length, but at most 30 s: 20 s for a track of 40 s, 30 s for
    // one of 200 s or of unknown length. Skipping the 200 s track after 90 s is neither a finish
    // nor a skip, and nothing is reported.
    const double threshold = length <= 0 ? 30000.0 : std::min(0.5 * static_cast<double>(length), 30000.0);
    if (static_cast<double>(heard) < threshold) {
        judged_ = true;
        run_logged(container_->notifier(tasteProvider).skipped(*currentId_), QStringLiteral("playback memory: taste"));
    }
}

// ---- the start of an entry

QCoro::Task<void> PlaybackMemory::started(EntryRef entry, bool skipped) {
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> w = writes_;
    // Named: g++ 12 destroys a temporary closure of a co_await expression twice.
    auto job = [this, alive, entry, skipped]() -> QCoro::Task<void> {
        if (*alive) co_await begin(entry, skipped);
    };
    try {
        // Starts run one after another, so quick changes of track cannot mix the steps of two
        // begin() calls.
        co_await w->starts.run(std::move(job));
    } catch (...) {
        warn("the start of an entry");
    }
}

QCoro::Task<void> PlaybackMemory::begin(EntryRef entry, bool skipped) {
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<Writes> w = writes_;
    // Must come before the fields below are overwritten, because the previous entry's position and
    // listening time are saved from them.
    co_await flush();
    if (!*alive || !entry) co_return;
    // Judges the previous entry and so needs its id, length and heard time, which the next lines
    // replace.
    judge(skipped);

    tasted_ = entry->isLibraryAudio();
    entryDuration_ = entry->duration;
    heardMs_ = 0;
    judged_ = false;
    if (tasted_)
        run_logged(container_->notifier(tasteProvider).started(*entry->libraryId),
                   QStringLiteral("playback memory: taste"));
    currentId_ = entry->libraryId;
    currentSource_ = entry->source.uri;
    lastSaved_ = 0us;
    lastSnapshot_.reset();
    // The whole seconds were handed to the writes in flush. What is left on the clock is dropped,
    // so that it is not credited to the next artist.
    runningSinceMs_.reset();
    elapsedMs_ = 0;
    carryMs_ = 0;
    timer_.reset();
    clocked_ = false;
    artist_.reset();

    // Starts the clock at once when the engine already plays this entry (it moved on by itself).
    auto followEngine = [this, entry] {
        // The artist lookup may have taken a while, so the entry must still be the current one
        // before the clock follows it.
        if (!engine_ || currentSource_ != entry->source.uri) return;
        const PlaybackSnapshot now = engine_->current();
        if (now.source && now.source->uri == entry->source.uri) syncClock(now);
    };

    if (entry->libraryId) {
        const int64_t id = *entry->libraryId;
        if (!entry->isVideo && !entry->focusKey) {
            // Set before the lookup, so a playing snapshot that arrives meanwhile can already
            // start the clock. A failed lookup only leaves the artist empty.
            clocked_ = true;
            std::optional<QString> artist;
            try {
                const std::shared_ptr<LibraryApi> library = container_->read(libraryApiProvider);
                const std::optional<api::LibraryItem> item = co_await library->item(id);
                if (item && item->artist) artist = QString::fromStdString(*item->artist);
            } catch (...) {
                warn("looking up the artist");
            }
            if (!*alive) co_return;
            // The artist is stored only if source and id still match, otherwise the time of
            // another entry would go under this name.
            if (currentSource_ == entry->source.uri && currentId_ == id) {
                artist_ = artist;
                followEngine();
            }
        }
        PlayEntry play;
        play.id = id;
        play.title = entry->title;
        play.kind = entry->isVideo ? QStringLiteral("video") : QStringLiteral("audio");
        play.at = clock_->now();
        // Goes through whole milliseconds to keep the fraction: 215500 ms becomes 215.5. An
        // unknown duration is recorded as 0.
        play.duration =
            entry->duration ? static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(*entry->duration).count()) / 1000.0 : 0.0;
        auto job = [this, alive, play]() -> QCoro::Task<void> {
            const std::shared_ptr<PlaybackStore> s = store();
            std::optional<QString> text;
            try {
                text = co_await s->read(kHistoryKey);
            } catch (...) {
                warn("reading the history (nothing written)");
                co_return;
            }
            if (!*alive) co_return;
            // The list before the change is kept to tell afterwards whether the play was new.
            const std::vector<PlayEntry> before = parseHistory(text);
            const std::vector<PlayEntry> after = notePlayed(before, play);
            PlaybackBatch batch;
            batch.emplace_back(kHistoryKey, encodeHistory(after));
            try {
                co_await s->write(std::move(batch));
            } catch (...) {
                warn("writing the history");
            }
            // An unchanged size and front mean that notePlayed took this for a repeat, so the
            // library does not count it. The size alone would not do, since a full history keeps
            // its size when a new play pushes out the oldest.
            if (after.size() == before.size() && (after.empty() || after.front() == before.front())) co_return;
            if (!*alive) co_return;
            try {
                const std::shared_ptr<LibraryApi> library = container_->read(libraryApiProvider);
                co_await library->notePlayed(play.id);
            } catch (...) {
                warn("counting a play");
            }
        };
        try {
            co_await w->queue.run(std::move(job));
        } catch (...) {
            warn("the history");
        }
        // Comes after the history job, so whoever reads the history again on this signal does so
        // after the write was attempted.
        if (*alive) container_->notifier(playsNotedProvider).add();
    } else if (entry->onlineVideoId && !entry->isVideo) {
        clocked_ = true;
        artist_ = entry->artist;
        followEngine();
    }
}

const state::Provider<std::shared_ptr<PlaybackMemory>> playbackMemoryProvider =
    state::Provider<std::shared_ptr<PlaybackMemory>>([](state::Ref ref) {
        auto memory = std::make_shared<PlaybackMemory>(ref);
        std::weak_ptr<PlaybackMemory> weak = memory;
        // Disposal stops the subscription and the timer even if someone else still holds the
        // memory. The weak pointer keeps this callback from prolonging its life.
        ref.onDispose([weak] {
            if (auto m = weak.lock()) m->dispose();
        });
        return memory;
    }).named("playbackMemory");

}  // namespace kestova::playback
