/*
 * Supplies the shared ground for the library's screens: where the database lies, the api that
 * reads it, and small conversions of sort orders, lengths and items. The api provider takes its
 * path from the path provider at each request for it, not once at creation.
 */
#include "kestova/library/library_data.hpp"

#include <QtCore/QDir>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::library {

// These names are also what track_sort_of() compares with, so a new sort needs an entry in both
// places.
std::string sort_key(TrackSort sort) {
    switch (sort) {
        case TrackSort::title: return "title";
        case TrackSort::artist: return "artist";
        case TrackSort::album: return "album";
        case TrackSort::format: return "format";
        case TrackSort::duration: return "duration";
        case TrackSort::added: return "added";
    }
    return "title";
}

// The inverse of sort_key(), found by trying each sort. The comparison is exact: "Title" gives
// nullopt.
std::optional<TrackSort> track_sort_of(const QString& name) {
    for (TrackSort s : {TrackSort::title, TrackSort::artist, TrackSort::album, TrackSort::format, TrackSort::duration,
                        TrackSort::added})
        if (name.toStdString() == sort_key(s)) return s;
    return std::nullopt;
}

const state::Provider<QString> dbPathProvider = state::Provider<QString>([](state::Ref ref) {
    const std::string opened = ref.watch(app::databasePathProvider);
    // A database already opened decides the path; only an empty one falls back to the default file
    // in the data directory.
    if (!opened.empty()) return QString::fromStdString(opened);
    return QDir(ref.watch(dataDirProvider)).filePath(QStringLiteral("kestova.db"));
}).named("dbPath");

const state::Provider<std::shared_ptr<ui::LibraryApi>> libraryApiProvider =
    state::Provider<std::shared_ptr<ui::LibraryApi>>([](state::Ref ref) -> std::shared_ptr<ui::LibraryApi> {
        // The closure may outlive the container, so it holds a guarded pointer and throws once the
        // container is gone.
        QPointer<state::Container> c(&ref.container());
        return std::make_shared<ui::CorvaLibraryApi>(ui::CorvaLib::instance(), [c]() -> std::string {
            if (!c) throw std::runtime_error("the state container is gone");
            return c->read(dbPathProvider).toStdString();
        });
    }).named("libraryApi");

// Rounds to the nearest millisecond, halves away from zero: 0.0625 s is 62.5 ms and gives 63.
int64_t duration_ms(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1000.0)); }

playback::QueueEntry queueEntryOf(const api::LibraryItem& item, const std::optional<QString>& unknownArtist) {
    return playback::queue_entry_of(item, unknownArtist);
}

// Works on a copy; the caller's item keeps its old mark.
api::LibraryItem withFavorite(const api::LibraryItem& item, bool favorite) {
    api::LibraryItem copy = item;
    copy.favorite = favorite;
    return copy;
}

}  // namespace kestova::library
