// The listening records: how long the user listened per day (ListenJournal, the last 35 days with
// the artists heard each day) and per month (ListenMonths, the last 24 months with the days,
// artists and library tracks of each month).
//
// Both are immutable values: add() returns a new record and leaves the one it was called on as it
// was. Day and month keys follow the local calendar of the QDateTime given. The stored texts are
// one JSON object each (under "kv:listenJournal:v1" and "kv:listenMonths:v1"); parse() never
// fails: unreadable text gives the empty record and single malformed entries are dropped. The
// playback memory is the only writer; screens read through the accessors below.
//
// Threads: plain values, usable on any thread. Qt-light (QString, QDateTime).
#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>  // std::hash of QString
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestova::playback {

// Bytes of UTF-8 that one stored record of the playback memory (history, journal, monthly record)
// takes at most: a quarter of the playback-state store's limit per value. Records over it lose
// their oldest entries when they are encoded.
inline constexpr std::size_t kRecordBytes = 256 * 1024;
// Characters kept of a text taken from tags into a record (a title, an artist), so that the
// newest entry of a record always fits within kRecordBytes.
inline constexpr qsizetype kRecordTextChars = 512;
// `text` cut to kRecordTextChars characters (never inside a surrogate pair).
QString clipped_record_text(const QString& text);

// A map that keeps its insertion order (the stored records are written in it): set() on a new
// key appends, on a known key replaces the value in place. Small maps are searched in order;
// beyond kLinear entries lookups go through a hash index.
template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    static constexpr std::size_t kLinear = 16;

    OrderedMap() = default;
    explicit OrderedMap(std::vector<Entry> entries) { assign(std::move(entries)); }

    const V* find(const K& key) const {
        const std::size_t i = indexOf(key);
        return i == npos ? nullptr : &entries_[i].second;
    }
    bool contains(const K& key) const { return indexOf(key) != npos; }
    // The value of `key`, appended with `fallback` when missing.
    V& slot(const K& key, V fallback = V()) {
        std::size_t i = indexOf(key);
        if (i == npos) {
            i = entries_.size();
            entries_.emplace_back(key, std::move(fallback));
            if (!index_.empty()) {
                index_.emplace(key, i);
            } else if (entries_.size() > kLinear) {
                reindex();
            }
        }
        return entries_[i].second;
    }
    void set(const K& key, V value) { slot(key) = std::move(value); }
    void erase(const K& key) {
        const std::size_t i = indexOf(key);
        if (i == npos) return;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        index_.clear();
        if (entries_.size() > kLinear) reindex();
    }
    // Replaces every entry (of a repeated key the first place and the last value stay).
    void assign(std::vector<Entry> entries) {
        entries_ = std::move(entries);
        index_.clear();
        if (entries_.size() > kLinear && reindex()) return;
        if (entries_.size() <= kLinear && unique()) return;
        std::vector<Entry> all = std::move(entries_);  // a repeated key: merge in order
        entries_.clear();
        index_.clear();
        for (auto& [k, v] : all) set(k, std::move(v));
    }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    typename std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }
    bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t indexOf(const K& key) const {
        if (index_.empty()) {
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].first == key) return i;
            return npos;
        }
        auto it = index_.find(key);
        return it == index_.end() ? npos : it->second;
    }
    // False when a key is repeated.
    bool reindex() {
        index_.clear();
        index_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!index_.emplace(entries_[i].first, i).second) return false;
        return true;
    }
    bool unique() const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (entries_[j].first == entries_[i].first) return false;
        return true;
    }
    std::vector<Entry> entries_;
    std::unordered_map<K, std::size_t> index_;  // empty while the map is small
};

// Counts of seconds by artist text.
using ArtistSeconds = OrderedMap<QString, int64_t>;

struct ListenDay {
    int64_t seconds = 0;    // at least 1 when stored
    ArtistSeconds artists;  // each at least 1; at most 40
    bool operator==(const ListenDay&) const = default;
};

struct DaySeconds {
    QDateTime date;  // local midnight
    int64_t seconds = 0;
    bool operator==(const DaySeconds&) const = default;
};

struct ArtistTotal {
    QString artist;
    int64_t seconds = 0;
    bool operator==(const ArtistTotal&) const = default;
};

class ListenJournal {
public:
    static constexpr int kDays = 35;
    static constexpr std::size_t kArtistsPerDay = 40;

    ListenJournal() = default;
    explicit ListenJournal(OrderedMap<QString, ListenDay> days) : days_(std::move(days)) {}

    // "2025-03-07": the local date, year padded to 4 digits, month and day to 2.
    static QString dayKey(const QDateTime& time);
    // `seconds` more on the day of `time`, also credited to the trimmed `artist` (clipped) when it
    // is not blank; days up to and including the day 35 × 24 hours before `time`, and days after
    // it, drop out. Under one second: the same journal.
    ListenJournal add(const QDateTime& time, int64_t seconds, const std::optional<QString>& artist) const;
    // The stored text, at most kRecordBytes: the days with the smallest keys go first.
    QString encode() const;
    // At most 35 days (those with the greatest keys) of at most 40 artists each (the most heard;
    // names clipped).
    static ListenJournal parse(const std::optional<QString>& text);

    // Seven local dates from six days before `now` to the date of `now`, oldest first (0 seconds
    // for days without an entry).
    std::vector<DaySeconds> lastDays(const QDateTime& now) const;
    // The artist with the most seconds over those seven days, or none when none was credited. A
    // tie keeps the artist met first (oldest day first, then the day's order).
    std::optional<ArtistTotal> topArtist(const QDateTime& now) const;

    const OrderedMap<QString, ListenDay>& days() const noexcept { return days_; }
    const ListenDay* day(const QString& key) const { return days_.find(key); }
    bool operator==(const ListenJournal&) const = default;

private:
    OrderedMap<QString, ListenDay> days_;
};

struct ListenMonth {
    int64_t seconds = 0;
    OrderedMap<int, int64_t> days;       // day of the month 1..31 to seconds
    ArtistSeconds artists;               // at most 50
    OrderedMap<int64_t, int64_t> tracks;  // library id to seconds; at most 100

    // Days with seconds above 0.
    int activeDays() const;
    // Artists, most seconds first.
    std::vector<ArtistTotal> topArtists() const;
    // The (day of the month, seconds) with the most seconds, the first recorded among equals;
    // none when the month has no day.
    std::optional<std::pair<int, int64_t>> bestDay() const;
    // (library id, seconds), most seconds first.
    std::vector<std::pair<int64_t, int64_t>> topTracks() const;
    bool operator==(const ListenMonth&) const = default;
};

class ListenMonths {
public:
    static constexpr std::size_t kMonths = 24;
    static constexpr std::size_t kArtistsPerMonth = 50;
    static constexpr std::size_t kTracksPerMonth = 100;

    ListenMonths() = default;
    explicit ListenMonths(OrderedMap<QString, ListenMonth> months) : months_(std::move(months)) {}

    // "2025-03": the local year padded to 4 digits and the month to 2.
    static QString monthKey(const QDateTime& time);
    // The local start of the first day of a key's month: two integer parts split at "-" (year,
    // month; a month outside 1..12 rolls into the neighbouring years), else none.
    static std::optional<QDateTime> monthOf(const QString& key);
    // `seconds` more in the month and on the day of `time`, credited to the trimmed `artist`
    // (clipped) when not blank and to `track` when given; months after the month of `time` and
    // the oldest month keys beyond 24 go. Under one second: the same record.
    ListenMonths add(const QDateTime& time, int64_t seconds, const std::optional<QString>& artist,
                     std::optional<int64_t> track) const;
    // The stored text, at most kRecordBytes: the months with the smallest keys go first.
    QString encode() const;
    // At most 24 months (those with the greatest keys), each of at most 50 artists (names
    // clipped) and 100 tracks (the most heard) and of days 1 to 31 only.
    static ListenMonths parse(const std::optional<QString>& text);

    // The month of a key, or the empty month.
    ListenMonth operator[](const QString& key) const;
    // Keys of the months with seconds above 0, newest first.
    std::vector<QString> keys() const;
    const OrderedMap<QString, ListenMonth>& months() const noexcept { return months_; }
    bool operator==(const ListenMonths&) const = default;

private:
    OrderedMap<QString, ListenMonth> months_;
};

}  // namespace kestova::playback
