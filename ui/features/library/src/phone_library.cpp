/*
 * Holds the phone layout's rules for sorting, sizes and labels, the counts shown for the library,
 * and the remembered choice between grid and list. The counts wait for the album and artist lists
 * before asking the api for the number of tracks. The grid choice starts out unknown, is filled in
 * by a read of the settings store, and is written back when the user changes it; a choice made by
 * hand wins over a read still under way.
 */
#include "kestova/library/phone_library.hpp"

#include <QtCore/QLoggingCategory>

#include <algorithm>

#include "kestova/library/groups.hpp"
#include "kestova/playback/stores.hpp"

Q_LOGGING_CATEGORY(kvPhoneLibrary, "kestova.library.phone")

namespace kestova::library {
namespace {

const QString kGridKey = QStringLiteral("phoneTracksGrid");

// The length of a group list, or nullopt while it loads; a failure is rethrown.
std::optional<int64_t> length_of(const state::AsyncValue<SharedGroups>& groups) {
    // Only a first load counts as waiting. A reload that still has a value or an error goes on to
    // requireValue().
    if (groups.isLoading() && !groups.hasValue() && !groups.hasError()) return std::nullopt;
    return static_cast<int64_t>(groups.requireValue()->size());
}

}  // namespace

// Duration and date added start out descending, the others ascending, and reverse flips either.
// Title without reverse is false == false, so ascending; duration without reverse is true ==
// false, so descending.
bool sort_ascending(TrackSort sort, bool reverse) {
    const bool naturallyDescending = sort == TrackSort::duration || sort == TrackSort::added;
    return naturallyDescending == reverse;
}

// Choosing the current sort again flips its direction; another sort starts in its natural one.
SortChoice choose_sort(SortChoice now, TrackSort chosen) {
    if (chosen == now.sort) return {chosen, !now.reverse};
    return {chosen, false};
}

const std::vector<TrackSort>& phone_sorts() {
    static const std::vector<TrackSort> sorts{TrackSort::title, TrackSort::artist, TrackSort::album, TrackSort::added,
                                              TrackSort::duration};
    return sorts;
}

// Three tiles share what is left after 60 units: a width of 390 gives 110 each. Widths under 60
// give 0, not a negative size.
double phone_tile_width(double width) { return std::max(0.0, (width - 60.0) / 3.0); }

// Grows with the window up to 420: a width of 360 gives 342, and from about 442 on the cap holds.
double phone_hero_height(double windowWidth) { return std::min(0.95 * std::max(0.0, windowWidth), 420.0); }

// Without a stored number the place in the list is used; index counts from 0, so the first row
// shows 1.
int phone_track_number(const api::LibraryItem& item, int index) {
    return item.trackNumber ? static_cast<int>(*item.trackNumber) : index + 1;
}

QString phone_meta_line(bool album, std::optional<int32_t> year, const QString& details) {
    QStringList parts;
    if (album && year) parts << QString::number(*year);
    if (!details.isEmpty()) parts << details;
    return parts.join(QStringLiteral(" · "));
}

const state::FutureProvider<std::optional<LibraryCounts>> libraryCountsProvider =
    state::FutureProvider<std::optional<LibraryCounts>>(
        [](state::Ref ref) -> QCoro::Task<std::optional<LibraryCounts>> {
            std::shared_ptr<ui::LibraryApi> api = ref.watch(libraryApiProvider);
            // Both lists are watched before either is tested, so an answer from one or the other
            // runs this again.
            const std::optional<int64_t> albums = length_of(ref.watch(groupsProvider(GroupKind::album)));
            const std::optional<int64_t> artists = length_of(ref.watch(groupsProvider(GroupKind::artist)));
            // Computed again by the watches once both lists have answered.
            if (!albums || !artists) co_return std::nullopt;
            ui::TracksQuery query;
            // Only the page's total is used, so a single track is enough to ask for.
            query.limit = 1;
            query.offset = 0;
            api::LibraryPage page = co_await api->tracks(std::move(query));
            co_return LibraryCounts{static_cast<int64_t>(page.total), *albums, *artists};
        })
        .named("libraryCounts");

// Anything but a stored true, such as a missing or wrongly typed value, means the list.
bool phone_tracks_grid_of(const QJsonValue& stored) { return stored.isBool() && stored.toBool(); }

// The flag does not exist until build() has run, hence the test.
PhoneTracksGrid::~PhoneTracksGrid() {
    if (alive_) *alive_ = false;
}

std::optional<bool> PhoneTracksGrid::build(state::Ref ref) {
    // Ends a load left over from an earlier build, which holds the old flag. The new flag must
    // exist before load() starts, because load() copies it first.
    if (alive_) *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    [](QCoro::Task<void> load) -> QCoro::Task<void> {
        try {
            co_await load;
        } catch (const std::exception& e) {
            qCWarning(kvPhoneLibrary) << "tracks grid choice:" << e.what();
        }
    }(load(ref));
    // Nullopt means not known yet, which load() relies on to see whether a choice was made
    // meanwhile.
    return std::nullopt;
}

QCoro::Task<void> PhoneTracksGrid::load(state::Ref ref) {
    // A copy in the coroutine's frame, because this object may be gone after the await; the flag
    // is therefore tested before any member is touched.
    auto alive = alive_;
    QJsonValue stored;
    try {
        std::shared_ptr<playback::SettingsStore> store = ref.read(playback::settingsStoreProvider);
        stored = co_await store->read(kGridKey);
    } catch (const std::exception& e) {
        qCWarning(kvPhoneLibrary) << "tracks grid choice not read:" << e.what();
        // A failed read goes on as a missing value, so the state still settles, on the list.
        stored = QJsonValue();
    }
    // A choice made while the read ran wins over the stored one.
    if (!*alive || !ref.mounted() || state().has_value()) co_return;
    setState(phone_tracks_grid_of(stored));
}

QCoro::Task<void> PhoneTracksGrid::set(bool grid) {
    // The state changes before the write, so the screen follows at once and a load still running
    // sees that a choice exists. If the write fails, the choice holds for the current state but is
    // not remembered.
    setState(grid);
    try {
        std::shared_ptr<playback::SettingsStore> store = ref().read(playback::settingsStoreProvider);
        co_await store->write(kGridKey, QJsonValue(grid));
    } catch (const std::exception& e) {
        qCWarning(kvPhoneLibrary) << "tracks grid choice not stored:" << e.what();
    }
}

const state::NotifierProvider<PhoneTracksGrid> phoneTracksGridProvider =
    state::NotifierProvider<PhoneTracksGrid>().named("phoneTracksGrid");

}  // namespace kestova::library
