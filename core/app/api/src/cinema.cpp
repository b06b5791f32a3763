// The cinema catalogue calls, on the shared database slot. The slot's lock stays held for the
// whole call, the reads of artwork, tvshow.nfo and subtitle folders included.
#include <kestova/library/cinema_catalogue.hpp>

#include "kestova/app/api/bodies.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<CinemaLibrary> body(fn::cinemaLibrary, Text db) {
    return on_slot<CinemaLibrary>(db, [](storage::Connection& c) { return library::cinema_library(c); });
}

Result<std::optional<SeriesDetail>> body(fn::cinemaSeries, Text db, Text series) {
    return on_slot<std::optional<SeriesDetail>>(db, [&](storage::Connection& c) { return library::cinema_series(c, series); });
}

Result<std::optional<CinemaItem>> body(fn::cinemaItem, Text db, int64_t id) {
    return on_slot<std::optional<CinemaItem>>(db, [&](storage::Connection& c) { return library::cinema_item(c, id); });
}

}  // namespace kestova::app::api
