// The catalogue lookups and the current entry's id that the home providers watch.
#include "kestova/home/home_data.hpp"
#include "kestova/focus/focus_data.hpp"
#include "kestova/playback/playback_state.hpp"

namespace kestova::home {

const state::Provider<CinemaLookup> cinemaLookupProvider = state::Provider<CinemaLookup>([](state::Ref) {
    return CinemaLookup([](int64_t) -> QCoro::Task<std::optional<api::CinemaItem>> { co_return std::nullopt; });
}).named("homeCinemaLookup");

namespace {
// The api by value: the lookup may be replaced while an answer is on its way.
QCoro::Task<std::optional<api::FocusItem>> focus_entry(std::shared_ptr<focus::FocusApi> api, int64_t id) {
    co_return co_await api->entry(id);
}
}  // namespace

const state::Provider<FocusLookup> focusLookupProvider = state::Provider<FocusLookup>([](state::Ref ref) {
    std::shared_ptr<focus::FocusApi> api = ref.watch(focus::focusApiProvider);
    return FocusLookup([api](int64_t id) { return focus_entry(api, id); });
}).named("homeFocusLookup");

namespace {
// Follows the queue and tells its watchers only when the current library id changed.
class CurrentIdNotifier : public state::Notifier<std::optional<int64_t>> {
public:
    std::optional<int64_t> build(state::Ref ref) override {
        auto& container = ref.container();
        watch_ = container.watch(playback::queueProvider, [this](const playback::QueueState& s) {
            setState(idOf(s));
        });
        return idOf(container.read(playback::queueProvider));
    }

private:
    static std::optional<int64_t> idOf(const playback::QueueState& s) {
        const playback::QueueEntry* e = s.current();
        return e ? e->libraryId : std::nullopt;
    }
    state::Subscription watch_;
};
const state::NotifierProvider<CurrentIdNotifier> currentIdNotifier =
    state::NotifierProvider<CurrentIdNotifier>().named("homeCurrentIdNotifier");
}  // namespace

const state::Provider<std::optional<int64_t>> currentLibraryIdProvider =
    state::Provider<std::optional<int64_t>>([](state::Ref ref) { return ref.watch(currentIdNotifier); })
        .named("homeCurrentLibraryId");

}  // namespace kestova::home
