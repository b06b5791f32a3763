// Focus listening's data: the core's catalogue of audiobooks, podcasts and courses, the listening
// memory (a speed per programme, bookmarks per file), the speech aids, the items in progress, and
// the hand-over of focus items to the play queue.
//
// - FocusApi (focusApiProvider): the catalogue, one programme's items in listening order, the focus
//   entry of one library id; each call reads the database path first; core errors reach the
//   caller unchanged.
// - FocusMemory: immutable; every change answers a new value. Stored under "kv:focus:v1" of the
//   playback-state store as {"rates": {key: speed}, "marks": {"<id>": [{"at": s, "note": t}]}},
//   read leniently (see parse) with the limits below.
// - FocusMemoryController (focusMemoryProvider): loads once on first use; every operation waits
//   for the load, derives the new memory from the one published last, publishes it at once and
//   then writes it. Writes of the key are chained and coalesced: one write at a time, and a write
//   whose turn comes after a newer memory was published stores that newer one, so an older memory
//   is never stored after a newer one and overtaken values are not written at all. Each operation
//   completes when a write holding its change (or a later one) ended; a failed write fails the
//   operations that waited on it, and the change stays published.
// - SpeechAidsController (speechAidsProvider): "focusSpeech" of the settings store, a flag on only
//   when stored as the JSON literal true; saved with the same chained writes.
// - focusSpeedProvider, focusSpeechProvider: watchers kept alive by the root view. The first sets
//   the engine speed to the programme's remembered speed whenever a focus entry becomes current
//   (and back to 1.0 when a non-focus entry follows a programme speed); the second hands the
//   engine the speech aids, on for focus entries only.
// - focusInProgressProvider: up to 5 present focus items with a resume position, most recent play
//   first (the audio watch state).
//
// UI thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/cinema/cinema_data.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {
class SerialQueue;
}

namespace kestova::focus {

using std::chrono::milliseconds;
using cinema::WatchState;

inline constexpr double kMinRate = 0.25, kMaxRate = 4.0;
inline constexpr std::size_t kMaxRates = 500, kMaxMarksPerFile = 200, kMaxMarkedFiles = 1000;
inline constexpr int kMaxNote = 200;
inline constexpr qint64 kMaxTranscriptBytes = 262144;

enum class FocusFilter { all, podcasts, courses, books };
bool passes(FocusFilter filter, api::FocusKind kind);
QString filter_name(FocusFilter filter);  // "all", "podcasts", "courses", "books"
std::optional<FocusFilter> filter_of(const QString& name);

// "<kind>:<programme in lower case>", the key of remembered speeds.
QString focusKeyOf(api::FocusKind kind, const QString& program);

struct Bookmark {
    int64_t at = 0;  // whole seconds
    std::optional<QString> note;
    bool operator==(const Bookmark&) const = default;
};

class FocusMemory {
public:
    using Rates = std::vector<std::pair<QString, double>>;                    // oldest first
    using Marks = std::vector<std::pair<int64_t, std::vector<Bookmark>>>;     // oldest first

    static FocusMemory parse(const std::optional<QString>& text);
    QString toJson() const;

    FocusMemory withRate(const QString& key, double rate) const;
    FocusMemory withMark(int64_t id, int64_t at) const;
    FocusMemory withoutMark(int64_t id, int64_t at) const;
    FocusMemory withNote(int64_t id, int64_t at, const QString& text) const;

    std::vector<Bookmark> marksOf(int64_t id) const;
    double rateFor(const QString& key) const;
    const Rates& rates() const { return rates_; }
    const Marks& marks() const { return marks_; }
    bool operator==(const FocusMemory&) const = default;

private:
    Rates rates_;
    Marks marks_;
};

struct SpeechAids {
    bool skipSilence = false;
    bool voiceBoost = false;
    static SpeechAids fromJson(const QJsonValue& stored);
    QJsonValue toJson() const;
    bool operator==(const SpeechAids&) const = default;
};

class FocusApi {
public:
    virtual ~FocusApi() = default;
    virtual QCoro::Task<api::FocusLibrary> library() = 0;
    virtual QCoro::Task<std::optional<api::FocusItem>> entry(int64_t id) = 0;
    virtual QCoro::Task<std::vector<api::FocusItem>> program(QString name) = 0;
};

class CorvaFocusApi final : public FocusApi {
public:
    explicit CorvaFocusApi(state::Container& container) : container_(&container) {}
    QCoro::Task<api::FocusLibrary> library() override;
    QCoro::Task<std::optional<api::FocusItem>> entry(int64_t id) override;
    QCoro::Task<std::vector<api::FocusItem>> program(QString name) override;

private:
    QPointer<state::Container> container_;
};

// Stores the newest of a series of values one write at a time (see the header comment).
class LatestWrite {
public:
    using Writer = std::function<QCoro::Task<void>()>;  // writes what is current when called
    LatestWrite();
    ~LatestWrite();
    // A new value was published: completes when a write that started after it has ended, and
    // fails with that write.
    QCoro::Task<void> changed(Writer write);

private:
    std::shared_ptr<library::SerialQueue> queue_;
    uint64_t published_ = 0, written_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct FocusMemoryState {
    std::optional<FocusMemory> memory;  // none until loaded
    bool operator==(const FocusMemoryState&) const = default;
    const FocusMemory& value() const;   // the empty memory until loaded
};

class FocusMemoryController : public state::Notifier<FocusMemoryState> {
public:
    FocusMemoryController();
    ~FocusMemoryController() override;
    FocusMemoryState build(state::Ref ref) override;
    QCoro::Task<FocusMemory> loaded();
    QCoro::Task<void> setRate(QString key, double rate);
    QCoro::Task<void> addMark(int64_t id, milliseconds position);
    QCoro::Task<void> removeMark(int64_t id, int64_t at);
    QCoro::Task<void> setNote(int64_t id, int64_t at, QString text);

private:
    QCoro::Task<void> change(std::function<FocusMemory(const FocusMemory&)> edit);
    std::shared_ptr<library::SerialQueue> load_;
    std::unique_ptr<LatestWrite> writes_;
};

struct SpeechAidsState {
    std::optional<SpeechAids> aids;  // none until loaded
    bool operator==(const SpeechAidsState&) const = default;
};

class SpeechAidsController : public state::Notifier<SpeechAidsState> {
public:
    SpeechAidsController();
    ~SpeechAidsController() override;
    SpeechAidsState build(state::Ref ref) override;
    QCoro::Task<void> save(SpeechAids aids);

private:
    std::shared_ptr<library::SerialQueue> load_;
    std::unique_ptr<LatestWrite> writes_;
};

extern const state::Provider<std::shared_ptr<FocusApi>> focusApiProvider;
extern const state::FutureProvider<api::FocusLibrary> focusLibraryProvider;
extern const state::FutureFamily<std::vector<api::FocusItem>, QString> focusProgramProvider;
extern const state::FutureProvider<WatchState> listenStateProvider;
extern const state::FutureProvider<std::vector<api::FocusItem>> focusInProgressProvider;
extern const state::NotifierProvider<FocusMemoryController> focusMemoryProvider;
extern const state::NotifierProvider<SpeechAidsController> speechAidsProvider;
extern const state::Provider<bool> focusSpeedProvider;
extern const state::Provider<bool> focusSpeechProvider;
// The focus item of the queue's current entry; none without one or for a non-focus item.
extern const state::FutureProvider<std::optional<api::FocusItem>> focusCurrentProvider;

playback::QueueEntry focusQueueEntry(const api::FocusItem& item);
// Plays the items in listening order from `start`, never shuffled.
QCoro::Task<void> playFocus(playback::QueueController& queue, std::vector<api::FocusItem> items, int start,
                            bool fromStart = false);
// Plays `item` with the rest of its programme (alone when the programme no longer lists it).
QCoro::Task<void> playFocusItem(state::Container& container, api::FocusItem item);
using cinema::focusDuration;
// The real time left at a speed; a speed of 0 or below (nothing loaded yet) counts as 1.
milliseconds leftAt(milliseconds duration, milliseconds position, double rate);

using ChapterTitleOf = std::function<std::optional<QString>(int64_t second)>;
using ClockOf = std::function<QString(int64_t second)>;
QString bookmarksText(const ChapterTitleOf& chapterTitle, const ClockOf& clock, const std::vector<Bookmark>& marks,
                      const QString& path, const QString& title);

// Texts.
QString shortDuration(milliseconds d, const l10n::L10n& t);
QString itemsCount(const l10n::L10n& t, api::FocusKind kind, int64_t count);
QString kindLabel(const l10n::L10n& t, api::FocusKind kind);
QString kindName(api::FocusKind kind);  // "podcast", "course", "audiobook"
// The focus summary: podcasts · courses · audiobooks (· hours from one hour up).
QString summaryLine(const l10n::L10n& t, const api::FocusLibrary& library);
// "1 h 00 left at 1,5×".
QString timeLeftText(const l10n::L10n& t, milliseconds left, double speed);

// Transcripts beside a media file: "<path without its extension>.txt", then ".vtt"; the
// extension is cut only within the file name. Only regular files are read, opened without
// following a link and without waiting (a FIFO or a device of that name is skipped at once);
// files above kMaxTranscriptBytes, unreadable or empty after cleaning are skipped. Blocks on the
// file system: the UI thread calls loadSidecarTranscriptAsync, which reads on a thread of its own
// and answers on the caller's thread.
std::optional<QString> loadSidecarTranscript(const QString& mediaPath);
QCoro::Task<std::optional<QString>> loadSidecarTranscriptAsync(QString mediaPath);
QString vttText(const QString& text);
QString transcriptBase(const QString& mediaPath);

// The bookmarks' suggested file name: "<title> - <word>.txt", the characters that cannot stand in
// a file name replaced by "_".
QString bookmarksFileName(const QString& title, const QString& word);
// The chosen save path with ".txt" appended unless it already ends so (any case).
QString withTxt(const QString& path);
// Writes `text` as UTF-8 to `path` through a temporary file beside it; false on failure. The
// asynchronous form writes on a thread of its own and answers on the caller's thread.
bool writeTextFile(const QString& path, const QString& text);
QCoro::Task<bool> writeTextFileAsync(QString path, QString text);

// Saves a text through the app's save dialog; none when cancelled, throws on failure.
using TextSaver = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName, QString text)>;
extern const state::Provider<TextSaver> textSaverProvider;

}  // namespace kestova::focus
