/*
 * Counts listening time per day and per month, with the leading artists and tracks, and turns
 * these records into JSON text and back. The journal and the months are values: add() returns a
 * changed copy and leaves the original as it was. Their keys are zero-padded dates in local time,
 * so comparing text compares dates, and the trimming relies on that. Parsing skips entries it
 * cannot use and keeps the rest, and encoding drops the oldest entries when the text would exceed
 * its byte budget. The helpers in `stored` do the JSON work for both.
 */
#include "kestova/playback/listen_records.hpp"

#include <QtCore/QStringList>
#include <QtCore/QTime>

#include <algorithm>
#include <charconv>
#include <limits>

#include "kestova/playback/stored_json.hpp"

namespace kestova::playback {

// ---------------------------------------------------------------------------------------------
// Stored JSON

namespace stored {

namespace {

// Builds the value with its members in stored order. Members are appended without the ordered
// map's linear search for an earlier equal key (which makes large objects quadratic); a repeated
// key stays repeated and the readers' maps keep its last value. Nesting deeper than kMaxDepth
// stops the parse.
class OrderedBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit OrderedBuilder(Json& root) : root_(root) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
    bool string(string_t& v) override { return put(Json(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        // Held until place() moves it into the open object together with its value.
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The new value's place: the root, the end of the open array, or the open object's next member.
    Json* place(Json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        // Pointers into these vectors stay valid while on the stack: only the innermost open
        // container grows, and its parent gets no new element until the child has been closed and
        // popped.
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        auto& members = parent.get_ref<Json::object_t&>();
        members.Container::emplace_back(std::move(key_), std::move(v));
        return &members.Container::back().second;
    }
    bool put(Json v) {
        place(std::move(v));
        return true;
    }
    bool open(Json v) {
        // kMaxDepth containers may be open at once; one more ends the parse, and read() then gives
        // nothing.
        if (stack_.size() >= static_cast<std::size_t>(kMaxDepth)) return false;
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
    Json& root_;
    std::vector<Json*> stack_;
    string_t key_;
};

}  // namespace

// Missing, empty, malformed and too deeply nested text all give none. What was built up to an
// error is discarded.
std::optional<Json> read(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    Json root;
    OrderedBuilder builder(root);
    try {
        if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder)) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return root;
}

// Compact, and invalid UTF-8 is replaced instead of throwing, so one bad name cannot prevent a
// record from being saved.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString write(const Json& value) { return QString::fromStdString(dump(value)); }

// Writes as many members as fit in `budget` bytes. `wanted` lists indices into `members` by
// importance, while the output keeps the order of `members`.
QString write_within(const std::vector<std::pair<std::string, Json>>& members, bool object,
                     const std::vector<std::size_t>& wanted, std::size_t budget) {
    std::vector<std::string> pieces(members.size());
    std::vector<bool> kept(members.size(), false);
    std::size_t used = 2;  // the brackets
    for (std::size_t i : wanted) {
        // The name is dumped as a JSON string to get its quotes and escapes.
        std::string piece = object ? dump(Json(members[i].first)) + ':' : std::string();
        piece += dump(members[i].second);
        const std::size_t cost = piece.size() + (used > 2 ? 1 : 0);  // a comma before all but the first
        // Stops at the first piece that does not fit instead of trying smaller ones, so no less
        // wanted member survives a more wanted one. With a budget of 20, pieces of 8 and 9 bytes
        // take 2 + 8 + 1 + 9 = 20 and a third is left out.
        if (used + cost > budget) break;
        used += cost;
        pieces[i] = std::move(piece);
        kept[i] = true;
    }
    std::string out(1, object ? '{' : '[');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!kept[i]) continue;
        if (!first) out += ',';
        out += pieces[i];
        first = false;
    }
    out += object ? '}' : ']';
    return QString::fromStdString(out);
}

std::optional<int64_t> decimal(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus but no plus, so the plus is skipped by hand, and "+-5" has to be
    // refused here.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be one number that fits: "+", "12a", " 5" and overflowing values give
    // none.
    if (first == last || error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<int64_t> integer(const Json& value) {
    // Must come first: is_number_integer() is true for unsigned numbers as well, and a value above
    // the int64 maximum would come out negative. Numbers written with a fraction or an exponent,
    // such as 5.0, give none.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

bool time_in_range(int64_t ms) {
    constexpr int64_t kLimit = 8'640'000'000'000'000;  // 100,000,000 days
    return ms >= -kLimit && ms <= kLimit;
}

}  // namespace stored

namespace {

using stored::Json;

// A blank artist counts as none, so the time goes into the totals but to no name.
std::optional<QString> trimmed_artist(const std::optional<QString>& artist) {
    if (!artist) return std::nullopt;
    QString t = artist->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return clipped_record_text(t);
}

// The `n` entries with the largest values, largest first; unchanged when there are at most `n`.
template <class K>
void keep_top(OrderedMap<K, int64_t>& map, std::size_t n) {
    if (map.size() <= n) return;
    std::vector<std::pair<K, int64_t>> entries = map.entries();
    // The stable sort lets the entry that stands first win a tie: from A 30, B 50, C 30 with n =
    // 2, B and A remain. A map that is cut also ends up in this order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    entries.resize(n);
    map.assign(std::move(entries));
}

template <class K>
std::vector<std::pair<K, int64_t>> most_first(const OrderedMap<K, int64_t>& map) {
    std::vector<std::pair<K, int64_t>> entries = map.entries();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return entries;
}

// The zeros in front matter for the date keys: without them "2024-10" would sort before "2024-9".
QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

std::string utf8(const QString& s) { return s.toStdString(); }

Json artists_json(const ArtistSeconds& artists) {
    Json out = Json::object();
    for (const auto& [artist, seconds] : artists) out[utf8(artist)] = seconds;
    return out;
}

template <class K>
Json counts_json(const OrderedMap<K, int64_t>& map) {
    Json out = Json::object();
    for (const auto& [key, seconds] : map) out[std::to_string(key)] = seconds;
    return out;
}

// Entries of an object whose values are integers above 0; `key` turns the member name into the
// map's key or none (dropped).
template <class K, class KeyOf>
OrderedMap<K, int64_t> counts_of(const Json* value, KeyOf key) {
    OrderedMap<K, int64_t> out;
    if (!value || !value->is_object()) return out;
    for (const auto& [name, count] : value->items()) {
        const std::optional<int64_t> n = stored::integer(count);
        // Zero, negative and non-integer counts are dropped one by one; the rest of the object is
        // still read.
        if (!n || *n <= 0) continue;
        const std::optional<K> k = key(name);
        if (!k) continue;
        // Different names can give the same key, as "7" and "07" do for a day; the later one then
        // stands.
        out.set(*k, *n);
    }
    return out;
}

// Null when there is no such member; otherwise a pointer into `object`, valid only as long as that
// lives.
const Json* member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> artist_key(const std::string& name) { return clipped_record_text(QString::fromStdString(name)); }

// Indices of the keys of `map`, greatest key first: the newest days or months.
template <class V>
std::vector<std::size_t> newest_first(const OrderedMap<QString, V>& map) {
    // Sorts indices and not entries, so the caller can rank by date and still write in the map's
    // own order.
    std::vector<std::size_t> order(map.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto& entries = map.entries();
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].first > entries[b].first; });
    return order;
}

// The `n` entries with the greatest keys, in their order.
template <class V>
void keep_newest(OrderedMap<QString, V>& map, std::size_t n) {
    if (map.size() <= n) return;
    const std::vector<std::size_t> order = newest_first(map);
    std::vector<bool> kept(map.size(), false);
    for (std::size_t i = 0; i < n; ++i) kept[order[i]] = true;
    std::vector<std::pair<QString, V>> entries;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (kept[i]) entries.push_back(map.entries()[i]);
    map.assign(std::move(entries));
}

}  // namespace

QString clipped_record_text(const QString& text) {
    if (text.size() <= kRecordTextChars) return text;
    qsizetype n = kRecordTextChars;
    // The limit counts UTF-16 units. If the last unit kept is the first half of a surrogate pair,
    // it is dropped too, so no half character is stored.
    if (text[n - 1].isHighSurrogate()) --n;
    return text.left(n);
}

// ---------------------------------------------------------------------------------------------
// ListenJournal

QString ListenJournal::dayKey(const QDateTime& time) {
    // The day is that of local time, so the same instant can belong to different days in different
    // time zones.
    const QDate d = time.toLocalTime().date();
    return padded(d.year(), 4) + QLatin1Char('-') + padded(d.month(), 2) + QLatin1Char('-') + padded(d.day(), 2);
}

// Books all seconds on the day of `time`, even when the listening began before midnight. Less than
// one second changes nothing.
ListenJournal ListenJournal::add(const QDateTime& time, int64_t seconds, const std::optional<QString>& artist) const {
    if (seconds < 1) return *this;
    const QString key = dayKey(time);
    const ListenDay* old = days_.find(key);
    ListenDay day = old ? *old : ListenDay{};
    if (const std::optional<QString> name = trimmed_artist(artist)) {
        day.artists.slot(*name) += seconds;
        // An artist pushed out here loses the seconds counted so far, but the day's total keeps
        // them, so it can exceed the sum over the artists.
        keep_top(day.artists, kArtistsPerDay);
    }
    day.seconds += seconds;
    // The cut-off day itself is dropped. If kDays were 7, adding on 2024-03-10 would give the
    // cut-off 2024-03-03 and keep the 4th to the 10th, seven days.
    const QString cutOff = dayKey(time.addSecs(-int64_t(kDays) * 24 * 3600));
    std::vector<std::pair<QString, ListenDay>> kept;
    kept.reserve(days_.size() + 1);
    for (const auto& [k, d] : days_)
        if (k > cutOff && k <= key) kept.emplace_back(k, d);  // a day ahead of the clock would never age out
    OrderedMap<QString, ListenDay> next(std::move(kept));
    // Replaces the day's old entry, which the loop above has copied along with the others.
    next.set(key, std::move(day));
    return ListenJournal(std::move(next));
}

QString ListenJournal::encode() const {
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(days_.size());
    for (const auto& [key, day] : days_) {
        Json d = Json::object();
        d["s"] = day.seconds;
        d["a"] = artists_json(day.artists);
        members.emplace_back(utf8(key), std::move(d));
    }
    // Newest days are wanted first, so a record that is too large loses its oldest days.
    return stored::write_within(members, true, newest_first(days_), kRecordBytes);
}

ListenJournal ListenJournal::parse(const std::optional<QString>& text) {
    const std::optional<Json> json = stored::read(text);
    if (!json || !json->is_object()) return {};
    OrderedMap<QString, ListenDay> days;
    for (const auto& [key, value] : json->items()) {
        if (!value.is_object()) continue;
        ListenDay day;
        day.artists = counts_of<QString>(member(value, "a"), artist_key);
        const Json* s = member(value, "s");
        const std::optional<int64_t> seconds = s ? stored::integer(*s) : std::nullopt;
        // A day without a positive total is dropped even if its artists could be read; add() never
        // creates one.
        if (!seconds || *seconds < 1) continue;
        day.seconds = *seconds;
        keep_top(day.artists, kArtistsPerDay);
        days.set(QString::fromStdString(key), std::move(day));
    }
    keep_newest(days, kDays);
    return ListenJournal(std::move(days));
}

// Seven entries, oldest first and ending with today. Days without a record are present with 0
// seconds.
std::vector<DaySeconds> ListenJournal::lastDays(const QDateTime& now) const {
    std::vector<DaySeconds> out;
    const QDate today = now.toLocalTime().date();
    for (int back = 6; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        // Adding days to a date and asking for its start stays right across clock changes, where a
        // day is not 24 hours long or may not begin at 00:00.
        const QDateTime midnight = date.startOfDay();
        const ListenDay* day = days_.find(dayKey(midnight));
        out.push_back(DaySeconds{midnight, day ? day->seconds : 0});
    }
    return out;
}

// Sums the artists of the seven days of lastDays(). A tie goes to the artist met first, and
// without any named artist there is no result.
std::optional<ArtistTotal> ListenJournal::topArtist(const QDateTime& now) const {
    ArtistSeconds sums;
    for (const DaySeconds& d : lastDays(now)) {
        const ListenDay* day = days_.find(dayKey(d.date));
        if (!day) continue;
        for (const auto& [artist, seconds] : day->artists) sums.slot(artist) += seconds;
    }
    std::optional<ArtistTotal> best;
    for (const auto& [artist, seconds] : sums)
        if (!best || seconds > best->seconds) best = ArtistTotal{artist, seconds};
    return best;
}

// ---------------------------------------------------------------------------------------------
// ListenMonth

int ListenMonth::activeDays() const {
    // Counts days with time on them, as an entry alone does not prove any listening.
    return static_cast<int>(std::count_if(days.begin(), days.end(), [](const auto& d) { return d.second > 0; }));
}

std::vector<ArtistTotal> ListenMonth::topArtists() const {
    std::vector<ArtistTotal> out;
    for (auto& [artist, seconds] : most_first(artists)) out.push_back(ArtistTotal{artist, seconds});
    return out;
}

// Day of the month with its seconds. On a tie the day that stands first in the map wins; an empty
// month gives none.
std::optional<std::pair<int, int64_t>> ListenMonth::bestDay() const {
    std::optional<std::pair<int, int64_t>> best;
    for (const auto& d : days)
        if (!best || d.second > best->second) best = d;
    return best;
}

std::vector<std::pair<int64_t, int64_t>> ListenMonth::topTracks() const { return most_first(tracks); }

// ---------------------------------------------------------------------------------------------
// ListenMonths

QString ListenMonths::monthKey(const QDateTime& time) {
    const QDate d = time.toLocalTime().date();
    return padded(d.year(), 4) + QLatin1Char('-') + padded(d.month(), 2);
}

// Start of the month a key names. A month number outside 1 to 12 rolls over into the neighbouring
// years instead of failing.
std::optional<QDateTime> ListenMonths::monthOf(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 2) return std::nullopt;
    const std::optional<int64_t> year = stored::decimal(parts[0].toStdString());
    const std::optional<int64_t> month = stored::decimal(parts[1].toStdString());
    // These limits keep the arithmetic small and the year within an int.
    if (!year || !month || *year < -100000 || *year > 100000 || *month < -1200000 || *month > 1200000)
        return std::nullopt;
    // Months counted from year 0: "2024-14" gives 24301, which is year 2025 with remainder 1, so
    // February 2025. "2024-00" gives 24287, December 2023.
    const int64_t total = *year * 12 + (*month - 1);
    // Integer division rounds towards zero, so negative totals are rounded down by hand: −1 gives
    // year −1 and month 12.
    const int64_t y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int m = static_cast<int>(total - y * 12) + 1;
    return QDate(static_cast<int>(y), m, 1).startOfDay();
}

// Same scheme as ListenJournal::add, with the time booked on the day of the month, the artist and
// the track. Artist and track are optional and independent of each other.
ListenMonths ListenMonths::add(const QDateTime& time, int64_t seconds, const std::optional<QString>& artist,
                               std::optional<int64_t> track) const {
    if (seconds < 1) return *this;
    const QString key = monthKey(time);
    // A copy of the stored month, or an empty one for its first listening.
    ListenMonth month = (*this)[key];
    month.days.slot(time.toLocalTime().date().day()) += seconds;
    if (const std::optional<QString> name = trimmed_artist(artist)) {
        month.artists.slot(*name) += seconds;
        keep_top(month.artists, kArtistsPerMonth);
    }
    if (track) {
        month.tracks.slot(*track) += seconds;
        keep_top(month.tracks, kTracksPerMonth);
    }
    month.seconds += seconds;
    // Entries are erased from this copy while the loop below walks months_, so the iteration stays
    // valid.
    OrderedMap<QString, ListenMonth> next = months_;
    for (const auto& [k, m] : months_)
        if (k > key) next.erase(k);  // a month ahead of the clock would never age out
    next.set(key, std::move(month));
    // The limit is on the number of months stored, not on their age: when months without listening
    // lie between, older ones stay longer.
    if (next.size() > kMonths) {
        std::vector<QString> keys;
        for (const auto& [k, m] : next) keys.push_back(k);
        // Text order is date order, so the first keys are the oldest.
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < keys.size() - kMonths; ++i) next.erase(keys[i]);
    }
    return ListenMonths(std::move(next));
}

QString ListenMonths::encode() const {
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(months_.size());
    for (const auto& [key, month] : months_) {
        Json m = Json::object();
        m["s"] = month.seconds;
        m["d"] = counts_json(month.days);
        m["a"] = artists_json(month.artists);
        m["t"] = counts_json(month.tracks);
        members.emplace_back(utf8(key), std::move(m));
    }
    // As in the journal, the oldest months go first when the text is too long.
    return stored::write_within(members, true, newest_first(months_), kRecordBytes);
}

ListenMonths ListenMonths::parse(const std::optional<QString>& text) {
    const std::optional<Json> json = stored::read(text);
    if (!json || !json->is_object()) return {};
    OrderedMap<QString, ListenMonth> months;
    for (const auto& [key, value] : json->items()) {
        if (!value.is_object()) continue;
        const Json* s = member(value, "s");
        const std::optional<int64_t> seconds = s ? stored::integer(*s) : std::nullopt;
        // Unlike in the journal, a total of 0 or below is accepted here; keys() leaves such months
        // out.
        if (!seconds) continue;
        ListenMonth month;
        month.seconds = *seconds;
        month.days = counts_of<int>(member(value, "d"), [](const std::string& name) -> std::optional<int> {
            // The member name is the day of the month; names outside 1 to 31 are dropped.
            const std::optional<int64_t> n = stored::decimal(name);
            if (!n || *n < 1 || *n > 31) return std::nullopt;
            return static_cast<int>(*n);
        });
        month.tracks = counts_of<int64_t>(member(value, "t"), stored::decimal);
        month.artists = counts_of<QString>(member(value, "a"), artist_key);
        // Applied on reading too, so stored text with more entries than the limits allow is cut
        // down before use.
        keep_top(month.tracks, kTracksPerMonth);
        keep_top(month.artists, kArtistsPerMonth);
        months.set(QString::fromStdString(key), std::move(month));
    }
    keep_newest(months, kMonths);
    return ListenMonths(std::move(months));
}

// An unknown key gives an empty month and adds nothing to the record.
ListenMonth ListenMonths::operator[](const QString& key) const {
    const ListenMonth* m = months_.find(key);
    return m ? *m : ListenMonth{};
}

// Months with listening time, newest first.
std::vector<QString> ListenMonths::keys() const {
    std::vector<QString> out;
    for (const auto& [key, month] : months_)
        if (month.seconds > 0) out.push_back(key);
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

}  // namespace kestova::playback
