// The shared pieces of the library's phone layouts: the sort rule of the phone sort sheet, the
// sizes of the phone grid and group page, the library counts of the tab strip and the remembered
// choice between the phone tracks list and grid.
//
// - Sort: choosing the current sort again flips its direction; another sort starts in its own
//   natural direction (title, artist, album, format ascending; duration and recently added
//   descending, newest and longest first), which is what the core gives without `reverse`.
// - libraryCountsProvider: (tracks, albums, artists), kept for the app's life. It watches the
//   library API and both group lists, so every library refresh computes it again. Absent (nullopt)
//   while a group list is still loading; any failure fails the provider (the tabs show labels).
// - phoneTracksGridProvider (PhoneTracksGrid): true for the grid. Read once from the settings key
//   "phoneTracksGrid" (a JSON boolean; anything else is false); set() publishes at once, then
//   writes (a failed write is logged and the choice stays for this run).
//
// Rules are functions of their inputs; providers are for the UI thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

struct SortChoice {
    TrackSort sort = TrackSort::title;
    bool reverse = false;
    bool operator==(const SortChoice&) const = default;
};
// Whether a sort, with the core's `reverse` flag, lists its values ascending.
bool sort_ascending(TrackSort sort, bool reverse);
// The sort after `chosen` was picked while `now` was in effect.
SortChoice choose_sort(SortChoice now, TrackSort chosen);
// The sorts of the phone sort sheet, in order (the format sort is not offered).
const std::vector<TrackSort>& phone_sorts();

// Tile width of the three-column phone grid in a width `width` (20 a side, 10 between).
double phone_tile_width(double width);
// Hero height of a phone group page: 0.95 × the window width, at most 420.
double phone_hero_height(double windowWidth);
// Number of row `index`: the item's track number, else its position from 1.
int phone_track_number(const api::LibraryItem& item, int index);
// The group page's meta line: an album's year and the details, " · " between; an artist's
// details alone.
QString phone_meta_line(bool album, std::optional<int32_t> year, const QString& details);

struct LibraryCounts {
    int64_t tracks = 0;
    int64_t albums = 0;
    int64_t artists = 0;
    bool operator==(const LibraryCounts&) const = default;
};
extern const state::FutureProvider<std::optional<LibraryCounts>> libraryCountsProvider;

bool phone_tracks_grid_of(const QJsonValue& stored);

class PhoneTracksGrid : public state::Notifier<std::optional<bool>> {
public:
    ~PhoneTracksGrid() override;
    std::optional<bool> build(state::Ref ref) override;
    QCoro::Task<void> set(bool grid);

private:
    QCoro::Task<void> load(state::Ref ref);
    std::shared_ptr<bool> alive_;
};
extern const state::NotifierProvider<PhoneTracksGrid> phoneTracksGridProvider;

}  // namespace kestova::library
