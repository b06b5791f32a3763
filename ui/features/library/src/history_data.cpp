/*
 * Turns the playback memory's record of plays into rows a screen can show, joining each play with
 * its library item and, where there is one, its cinema or focus details. The history provider does
 * the joining and runs again when the playing item, the count of clears or the count of noted
 * plays changes. Row methods then work out length, progress and whether the end was reached.
 * Details come from an adapter over the core library, which reads the database path from the state
 * container at the time of the call.
 */
#include "kestova/library/history_data.hpp"

#include <QtCore/QPointer>

#include <cmath>
#include <map>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/stores.hpp"

namespace kestova::library {

using l10n::Text;

// The length stored with the play wins; the item's own length is the fallback when the play has
// none (zero or less). Both are in seconds and are converted here. Callers must handle nullopt,
// which means that neither is known.
std::optional<int64_t> HistoryRow::durationMs() const {
    if (entry.duration > 0) return duration_ms(entry.duration);
    if (item.duration) return duration_ms(*item.duration);
    return std::nullopt;
}

// Either rule is enough: 5 seconds or less remaining, or 95 % played. Of 60 s, 55 s counts by the
// first rule (the second asks for 57); of 1000 s, 950 s counts by the second although 50 s remain.
// An unknown length (0) never counts as ended.
bool reachedEnd(const playback::PlayEntry& e) {
    const double d = e.duration;
    const double p = static_cast<double>(e.position);
    return d > 0 && (d - p <= 5 || p >= 0.95 * d);
}

bool HistoryRow::finished() const { return reachedEnd(entry); }

// A finished row shows a full bar even if playback stopped slightly short of the end. Without a
// known length the bar stays at 0, and the clamp keeps a position beyond the length at 1.
double HistoryRow::progress() const {
    if (finished()) return 1;
    const std::optional<int64_t> d = durationMs();
    if (!d || *d <= 0) return 0;
    return std::clamp(static_cast<double>(positionMs()) / static_cast<double>(*d), 0.0, 1.0);
}

// Local midnight of the given moment, so two times compare equal exactly when they fall on the
// same local date.
QDateTime dayOf(const QDateTime& time) { return QDateTime(time.toLocalTime().date(), QTime(0, 0)); }

QString day_label(const l10n::L10n& tx, const QDate& today, const QDate& day) {
    const qint64 days = day.daysTo(today);
    if (days == 0) return qtext(tx.text(Text::historyToday));
    if (days == 1) return qtext(tx.text(Text::historyYesterday));
    // Noon stands for the day because a daylight saving change can skip or repeat midnight in some
    // time zones. A day later than today gives a negative difference and is also written as a full
    // date.
    const int64_t noon = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
    QString text = QString::fromStdString(l10n::format_date(l10n::intl_locale(tx.localeName()), noon, "yMMMMEEEEd"));
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

namespace {

// Checked on each call, so a request made before the core library is initialized ends in a
// StateError instead of reaching the api.
ui::CorvaLibApiImpl& ready() {
    if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
    return ui::CorvaLib::instance().api();
}

class CorvaMediaKindsApi final : public MediaKindsApi {
public:
    explicit CorvaMediaKindsApi(state::Container& c) : container_(&c) {}
    QCoro::Task<std::optional<api::CinemaItem>> cinema(int64_t id) override {
        // Kept in a local of the coroutine, so the path stays alive for as long as the awaited
        // call runs.
        const std::string db = path();
        co_return co_await ready().cinemaItem(db, id);
    }
    QCoro::Task<std::optional<api::FocusItem>> focus(int64_t id) override {
        const std::string db = path();
        co_return co_await ready().focusEntry(db, id);
    }

private:
    std::string path() const {
        if (!container_) throw std::runtime_error("the state container is gone");
        return container_->read(dbPathProvider).toStdString();
    }
    // Does not own the container; the pointer turns null when the container is destroyed, which
    // path() reports as an exception.
    QPointer<state::Container> container_;
};

}  // namespace

const state::Provider<std::shared_ptr<MediaKindsApi>> mediaKindsApiProvider =
    state::Provider<std::shared_ptr<MediaKindsApi>>([](state::Ref ref) -> std::shared_ptr<MediaKindsApi> {
        return std::make_shared<CorvaMediaKindsApi>(ref.container());
    }).named("mediaKindsApi");

std::optional<int64_t> CurrentLibraryIdNotifier::build(state::Ref ref) {
    // Subscribed rather than watched: a queue change that keeps the id tells nobody.
    queue_ = ref.container().watch(playback::queueProvider, [this](const playback::QueueState& q) {
        const playback::QueueEntry* e = q.current();
        setState(e ? e->libraryId : std::nullopt);
    });
    // The subscription above handles later changes of the queue; the state to begin with is read
    // here. An empty queue, or an entry without a library id, gives nullopt.
    const playback::QueueEntry* e = ref.read(playback::queueProvider).current();
    return e ? e->libraryId : std::nullopt;
}

const state::NotifierProvider<CurrentLibraryIdNotifier> currentLibraryIdProvider =
    state::NotifierProvider<CurrentLibraryIdNotifier>().named("currentLibraryId");

const state::FutureProvider<std::vector<HistoryRow>> historyProvider =
    state::FutureProvider<std::vector<HistoryRow>>([](state::Ref ref) -> QCoro::Task<std::vector<HistoryRow>> {
        (void)ref.watch(currentLibraryIdProvider);
        (void)ref.watch(playback::playHistoryClearsProvider);
        // The new entry's play is written after the entry changed: read again once it is.
        (void)ref.watch(playback::playsNotedProvider);
        // The dependencies are all fetched before the first co_await, so they are registered
        // however far the reading gets.
        const std::shared_ptr<playback::PlaybackMemory> memory = ref.watch(playback::playbackMemoryProvider);
        const std::shared_ptr<ui::LibraryApi> library = ref.watch(libraryApiProvider);
        const std::shared_ptr<MediaKindsApi> kinds = ref.watch(mediaKindsApiProvider);
        const std::vector<playback::PlayEntry> entries = co_await memory->history();
        struct Found {
            std::optional<api::LibraryItem> item;
            std::optional<api::CinemaItem> cinema;
            std::optional<api::FocusItem> focus;
        };
        // One lookup per id for this run: plays of A, B, A cause two item lookups and give three
        // rows. An id without an item is remembered too, so it is not asked for again.
        std::map<int64_t, Found> found;
        std::vector<HistoryRow> rows;
        for (const playback::PlayEntry& e : entries) {
            auto it = found.find(e.id);
            if (it == found.end()) {
                Found f;
                f.item = co_await library->item(e.id);
                if (f.item && f.item->video) {
                    f.cinema = co_await kinds->cinema(e.id);
                } else if (f.item) {
                    f.focus = co_await kinds->focus(e.id);
                }
                it = found.emplace(e.id, std::move(f)).first;
            }
            const Found& f = it->second;
            // Plays whose item the library does not return get no row.
            if (!f.item) continue;
            HistoryRow row{e, *f.item, HistorySection::music, f.cinema, f.focus};
            // A video belongs to cinema even without a cinema record; a sound file belongs to
            // focus only if a focus record was found, otherwise to music.
            row.section = f.item->video ? HistorySection::cinema : f.focus ? HistorySection::focus : HistorySection::music;
            rows.push_back(std::move(row));
        }
        co_return rows;
    }).named("history");

QCoro::Task<void> clearHistory(state::Container& container) {
    // Through the playback memory's own queue of updates; its count of clears then brings every
    // view of the history up to date (this screen, the watched states of the cinema and focus).
    const std::shared_ptr<playback::PlaybackMemory> memory = container.read(playback::playbackMemoryProvider);
    co_await memory->clearHistory();
}

}  // namespace kestova::library
