// Where the alarm's music comes from, and the app's services the alarm controller uses.
//
// The music of a source is one page of library tracks (favourites only for `favorites`, at most
// 200; 3000 otherwise) without videos or missing files. `mix` plays a fresh daily-mix pick (the
// taste store loaded first, the play history as recent plays); `favorites` and `all` play 50 of
// them shuffled; empty favourites fall back to the whole library. Every ring picks anew. Any
// failure gives no music.
//
// The built-in sound rings when no track can: a bell of three rising notes and a pause, made here
// as a WAV file (16-bit mono, 44.1 kHz) and written once to the app's cache folder.
#pragma once

#include <QtCore/QByteArray>

#include <vector>

#include "kestova/alarm/alarm_controller.hpp"
#include "kestova/api/records.hpp"
#include "kestova/playback/seeded_random.hpp"

namespace kestova::alarm {

inline constexpr int kFavoritesAsked = 200;
inline constexpr int kTracksAsked = 3000;
inline constexpr int kShuffledPlayed = 50;

// The tracks of a page that can wake someone: neither videos nor missing files, in page order.
std::vector<api::LibraryItem> alarm_playable(const std::vector<api::LibraryItem>& page);
// Up to 50 of the tracks, shuffled with the generator.
std::vector<api::LibraryItem> alarm_shuffled(std::vector<api::LibraryItem> tracks, playback::RandomBits& random);

// The built-in sound's WAV bytes, and its file (written when missing or different); none when it
// cannot be written.
QByteArray alarm_chime_wav();
std::optional<QString> alarm_sound_file(const QString& folder);

QCoro::Task<std::vector<playback::QueueEntry>> alarm_music(state::Container& container, AlarmSource source);
AlarmServices real_alarm_services(state::Container& container);

}  // namespace kestova::alarm
