/*
 * Connects the library's lists to the playback queue: it plays a list, adds entries to the running
 * queue or starts a radio from one track. Everything ends in the queue notifier's playAll,
 * including enqueue, which rebuilds the whole list around the current entry. The container is held
 * weakly, and without it the actions do nothing.
 */
#include "kestova/library/track_queue.hpp"

#include <QtCore/QPointer>

#include "kestova/library/library_data.hpp"

namespace kestova::library {

namespace {

class PlaybackQueue final : public TrackQueue {
public:
    explicit PlaybackQueue(state::Container& c) : container_(&c) {}

    QCoro::Task<void> playAll(std::vector<playback::QueueEntry> entries, int start, bool inOrder) override {
        if (entries.empty() || !container_) co_return;
        co_await container_->notifier(playback::queueProvider).playAll(std::move(entries), start, inOrder, false);
    }

    QCoro::Task<void> enqueue(std::vector<playback::QueueEntry> entries, bool next) override {
        if (entries.empty() || !container_) co_return;
        const playback::QueueState& now = container_->read(playback::queueProvider);
        const playback::QueueEntry* current = now.current();
        // With no current entry there is no place to insert at, so the new entries become the
        // queue and start from the first.
        if (!current) {
            co_await playAll(std::move(entries), 0, true);
            co_return;
        }
        // Rebuilt in play order with the current entry kept in place.
        std::vector<playback::QueueEntry> list;
        // The order holds indexes into the entries. With entries A, B, C and the order 2, 0, 1,
        // the list becomes C, A, B, and position 1 is A in both.
        for (int i : now.order) list.push_back(*now.entries[static_cast<std::size_t>(i)]);
        const int position = now.position;
        // Both places lie behind the current entry, so position still names it afterwards. In C,
        // A, B with A current, X goes in as C, A, X, B for next, or last otherwise.
        const auto at = next ? list.begin() + position + 1 : list.end();
        list.insert(at, entries.begin(), entries.end());
        co_await container_->notifier(playback::queueProvider).playAll(std::move(list), position, true, false);
    }

    QCoro::Task<int> startRadio(playback::QueueEntry seed, QString unknownArtist) override {
        // The seed needs a library id, by which it is left out of its own results below.
        if (!seed.libraryId || !container_) co_return 0;
        std::shared_ptr<ui::LibraryApi> api = container_->read(libraryApiProvider);
        ui::TracksQuery q;
        // Room for the seed and up to 25 picks; the loop below keeps the same bound.
        q.limit = 26;
        // The label for an unknown artist is no real name, so a seed that carries it falls through
        // to its album.
        if (seed.artist && *seed.artist != unknownArtist) {
            q.artist = seed.artist->toStdString();
        } else if (seed.album) {
            q.album = seed.album->toStdString();
        } else {
            co_return 0;
        }
        const api::LibraryPage page = co_await api->tracks(q);
        std::vector<playback::QueueEntry> entries{seed};
        for (const auto& item : page.items)
            if (item.id != *seed.libraryId && !item.missing && entries.size() < 26)
                entries.push_back(queueEntryOf(item, unknownArtist));
        // Counted before the entries are moved away, and without the seed. With 0 picks the
        // present queue is left untouched.
        const int picks = static_cast<int>(entries.size()) - 1;
        // The container may have gone during the wait, so it is tested again.
        if (picks > 0 && container_) co_await playAll(std::move(entries), 0, true);
        co_return picks;
    }

    void markFavorite(int64_t, bool) override {}

    std::optional<int64_t> currentId() const override {
        if (!container_) return std::nullopt;
        const playback::QueueEntry* e = container_->read(playback::queueProvider).current();
        return e ? e->libraryId : std::nullopt;
    }

private:
    QPointer<state::Container> container_;
};

}  // namespace

const state::Provider<std::shared_ptr<TrackQueue>> trackQueueProvider =
    state::Provider<std::shared_ptr<TrackQueue>>([](state::Ref ref) -> std::shared_ptr<TrackQueue> {
        return std::make_shared<PlaybackQueue>(ref.container());
    }).named("trackQueue");

}  // namespace kestova::library
