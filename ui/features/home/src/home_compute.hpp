// The computations behind homeProvider and phoneHomeProvider, over the sources they read, so that
// tests and benchmarks run them on a real core without the providers around them.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/core_client/stores.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/home/phone_home.hpp"

namespace kestova::home {

// One play of the history, as the home pages read it.
struct HistoryEntry {
    int64_t id = 0;
    bool video = false;
    QDateTime at;
};

struct HomeSources {
    std::shared_ptr<ui::LibraryApi> library;
    // Newest first; never fails (an error reads as the empty history).
    std::function<QCoro::Task<std::vector<HistoryEntry>>()> history;
    // The saved resume position; none when absent or on any error.
    std::function<QCoro::Task<std::optional<seconds>>(int64_t id)> savedPosition;
    CinemaLookup cinema;
    FocusLookup focus;
};

// The listening journal's figures at a time.
struct JournalFigures {
    std::vector<DaySeconds> days;
    std::optional<ArtistSeconds> topArtist;
};

struct PhoneSources : HomeSources {
    std::function<QDateTime()> now;
    std::function<QCoro::Task<JournalFigures>(QDateTime now)> journal;
    std::function<QString(QDateTime now)> dayKey;
    std::function<int(QDateTime now)> dayPart;
    // The playback store; a failing read or write is the caller's to ignore.
    std::function<QCoro::Task<std::optional<QString>>(QString key)> readStore;
    std::function<QCoro::Task<void>(QString key, QString text)> writeStore;
    // A fresh daily mix of the playable tracks (waits for the taste profile's load first).
    std::function<QCoro::Task<std::vector<api::LibraryItem>>(std::vector<api::LibraryItem> playable, QDateTime now,
                                                              int part, int64_t seed, std::vector<int64_t> historyIds)>
        picks;
};

QCoro::Task<HomeData> compute_home(HomeSources sources);
QCoro::Task<PhoneHome> compute_phone_home(PhoneSources sources);

// The daily mix of the playable tracks at `now`: the stored one when it may be reused, else new
// picks, which are then stored (a failing store is logged and ignored).
QCoro::Task<std::vector<api::LibraryItem>> daily_mix(const PhoneSources& sources,
                                                     const std::vector<api::LibraryItem>& playable,
                                                     const std::vector<HistoryEntry>& history, QDateTime now);

}  // namespace kestova::home
