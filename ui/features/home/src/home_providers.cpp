// homeProvider and phoneHomeProvider: the computations bound to the container's library, playback
// memory, taste profile and playback store.
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "home_compute.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/smart_queue.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/playback/taste.hpp"
#include "kestova/views/open_media.hpp"

// The category itself is defined in home_compute.cpp, so both files log under one name.
Q_DECLARE_LOGGING_CATEGORY(kvHome)

namespace kestova::home {

namespace {

// The taste profile as the smart queue's pickers read it.
class TasteView final : public playback::TasteReader {
public:
    // The view holds its own profile, so a picker reads one fixed state for the whole pick.
    explicit TasteView(playback::Taste taste) : taste_(std::move(taste)) {}
    bool has(int64_t id) const override { return taste_.has(id); }
    double score(int64_t id, const QDateTime& now) const override { return taste_.score(id, now); }
    std::optional<QDateTime> lastPlayed(int64_t id) const override { return taste_.lastPlayed(id); }
    double partShare(int64_t id, int part) const override { return taste_.partShare(id, part); }
    std::vector<std::pair<int64_t, double>> linksFrom(int64_t id) const override {
        std::vector<std::pair<int64_t, double>> out;
        // An id without links gives an empty list.
        if (const auto* links = taste_.links().find(id))
            for (const auto& [to, weight] : *links) out.emplace_back(to, weight);
        return out;
    }

private:
    playback::Taste taste_;
};

// What both providers watch: the current entry's id, the plays the memory noted, the library and
// the playback memory.
HomeSources home_sources(const state::Ref& ref) {
    // A change in a watched provider leads to a new computation; the cinema and focus lookups are
    // taken with read and do not cause one.
    ref.watch(currentLibraryIdProvider);
    // The new entry's play and the last position of the one before are written after the entry
    // changed: read again once they are.
    ref.watch(playback::playsNotedProvider);
    ref.watch(views::libraryRevisionProvider);
    std::shared_ptr<playback::PlaybackMemory> memory = ref.watch(playback::playbackMemoryProvider);
    HomeSources s;
    s.library = ref.watch(library::libraryApiProvider);
    s.cinema = ref.read(cinemaLookupProvider);
    s.focus = ref.read(focusLookupProvider);
    // The captured pointer keeps the memory alive while a read is suspended. The coroutine reaches
    // it through the closure, so the HomeSources holding this function must outlive the call; the
    // compute functions ensure that by owning their sources.
    s.history = [memory]() -> QCoro::Task<std::vector<HistoryEntry>> {
        std::vector<HistoryEntry> out;
        if (!memory) co_return out;
        try {
            const std::vector<playback::PlayEntry> history = co_await memory->history();
            out.reserve(history.size());
            for (const auto& e : history) out.push_back(HistoryEntry{e.id, is_video_kind(e.kind), e.at});
        } catch (...) {
            qCWarning(kvHome) << "play history unreadable:" << state::error_text(std::current_exception());
            // Entries copied before a failure are dropped: the caller gets the whole history or an
            // empty one.
            out.clear();
        }
        co_return out;
    };
    s.savedPosition = [memory](int64_t id) -> QCoro::Task<std::optional<seconds>> {
        if (!memory) co_return std::nullopt;
        try {
            // The task is awaited here rather than handed on, so a failing read throws inside this
            // try. The caller sees none: compute_home then skips the item, compute_phone_home
            // keeps it at 0.
            co_return co_await memory->savedPosition(id);
        } catch (...) {
            qCWarning(kvHome) << "saved position unreadable:" << state::error_text(std::current_exception());
        }
        co_return std::nullopt;
    };
    return s;
}

}  // namespace

const state::FutureProvider<HomeData> homeProvider =
    state::FutureProvider<HomeData>([](state::Ref ref) -> QCoro::Task<HomeData> {
        HomeSources sources = home_sources(ref);
        co_return co_await compute_home(std::move(sources));
    }).named("home");

const state::FutureProvider<PhoneHome> phoneHomeProvider =
    state::FutureProvider<PhoneHome>([](state::Ref ref) -> QCoro::Task<PhoneHome> {
        PhoneSources s;
        // Assigns only the base part; the functions PhoneSources adds are set below. One left
        // empty would throw std::bad_function_call when the computation calls it.
        static_cast<HomeSources&>(s) = home_sources(ref);
        // A read is enough here, since home_sources already watches this provider.
        std::shared_ptr<playback::PlaybackMemory> memory = ref.read(playback::playbackMemoryProvider);
        std::shared_ptr<playback::PlaybackStore> store = ref.read(playback::playbackStoreProvider);
        // Turns null when the container is destroyed, which may happen while the picks wait.
        QPointer<state::Container> container(&ref.container());
        s.now = [] { return QDateTime::currentDateTime(); };
        s.dayKey = [](QDateTime now) { return playback::ListenJournal::dayKey(now); };
        s.dayPart = [](QDateTime now) { return playback::dayPart(now); };
        s.journal = [memory](QDateTime now) -> QCoro::Task<JournalFigures> {
            JournalFigures f;
            // Without a memory, or after a failed read, this stays default-constructed and is
            // still asked for its days and top artist below.
            playback::ListenJournal journal;
            if (memory) {
                try {
                    journal = co_await memory->listenJournal();
                } catch (...) {
                    qCWarning(kvHome) << "listening journal unreadable:" << state::error_text(std::current_exception());
                }
            }
            for (const auto& d : journal.lastDays(now)) f.days.push_back(DaySeconds{d.date, d.seconds});
            if (auto top = journal.topArtist(now)) f.topArtist = ArtistSeconds{top->artist, top->seconds};
            co_return f;
        };
        // Errors pass through to daily_mix, which catches them. Without a store the read gives
        // none, so a new mix is picked, and the write does nothing.
        s.readStore = [store](QString key) -> QCoro::Task<std::optional<QString>> {
            if (!store) co_return std::nullopt;
            co_return co_await store->read(std::move(key));
        };
        s.writeStore = [store](QString key, QString text) -> QCoro::Task<void> {
            if (!store) co_return;
            playback::PlaybackBatch batch{{std::move(key), std::move(text)}};
            co_await store->write(std::move(batch));
        };
        s.picks = [container](std::vector<api::LibraryItem> playable, QDateTime now, int part, int64_t seed,
                              std::vector<int64_t> historyIds) -> QCoro::Task<std::vector<api::LibraryItem>> {
            if (!container) co_return std::vector<api::LibraryItem>{};
            // The profile is read only after its load, as scores taken earlier would miss what the
            // load brings. The wait can outlast the container, hence the second test of the
            // pointer.
            co_await container->notifier(playback::tasteProvider).loaded();
            if (!container) co_return std::vector<api::LibraryItem>{};
            const TasteView view(container->read(playback::tasteProvider));
            // The same seed starts the same number sequence on each run, so a repeated pick
            // differs only if its other inputs do: the tracks, the time, the history or the taste
            // profile.
            playback::SeededRandom random(static_cast<uint64_t>(seed));
            co_return playback::dailyMixPicks(playable, now, part, random, historyIds, view);
        };
        co_return co_await compute_phone_home(std::move(s));
    }).named("phoneHome");

}  // namespace kestova::home
