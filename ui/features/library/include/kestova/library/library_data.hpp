// The UI's one door to the library: where the data folder and the database are, the library
// operations as providers, and the two conversions every screen uses.
//
// - dataDirProvider: the app's data folder (app::dataDirProvider).
// - dbPathProvider: the opened database's path (start-up overrides app::databasePathProvider), else
//   "kestova.db" in the data folder.
// - libraryApiProvider: the LibraryApi over the core client; every call reads dbPathProvider then.
// - favoritesCountProvider, libraryStatsProvider: the sidebar's figures (defined with the frame's
//   providers of the same names, so one invalidation reaches every reader).
// - queueEntryOf: a library item as a play-queue entry; its duration rounded to whole milliseconds
//   (halves away from zero), the artist replaced by `unknownArtist` only when the item has none.
// - withFavorite: a copy with only the favourite flag changed.
//
// UI thread only. Failures of the core reach the caller unchanged (CoreError).
#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <string>

#include "kestova/api/records.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

enum class TrackSort { title, artist, album, format, duration, added };
// The sort key text of the core ("title", "artist", ...).
std::string sort_key(TrackSort sort);
std::optional<TrackSort> track_sort_of(const QString& name);

using app::dataDirProvider;
extern const state::Provider<QString> dbPathProvider;
extern const state::Provider<std::shared_ptr<ui::LibraryApi>> libraryApiProvider;
using shell::favoritesCountProvider;
using shell::libraryStatsProvider;

playback::QueueEntry queueEntryOf(const api::LibraryItem& item, const std::optional<QString>& unknownArtist = std::nullopt);
api::LibraryItem withFavorite(const api::LibraryItem& item, bool favorite);

// Whole milliseconds of a duration in seconds, halves away from zero.
int64_t duration_ms(double seconds);

}  // namespace kestova::library
