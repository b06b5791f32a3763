/*
 * Keeps the user's smart playlists as JSON under one settings key, turns their rules into a
 * library query and a line of text, and publishes the list to the UI. The controller's build
 * returns a loading state and starts the read from a zero timer; save and remove wait at the
 * `loaded_` gate until that read has ended. They then change a copy of the current list and hand
 * it to write, which shows it first and stores it second. The tracks provider at the end runs the
 * query made from a set of rules.
 */
#include "kestova/playlists/smart_playlists.hpp"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include <algorithm>

#include "kestova/library/folders.hpp"
#include "kestova/library/library_rules.hpp"

Q_LOGGING_CATEGORY(kvSmart, "kestova.playlists.smart")

namespace kestova::playlists {

using l10n::Text;

namespace {

QJsonValue optional_number(const std::optional<int>& n) { return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null); }

// An integer among `allowed`, else none (14, 2.5, "30" and null all give none).
template <size_t N>
std::optional<int> one_of(const QJsonValue& v, const int (&allowed)[N]) {
    if (!v.isDouble()) return std::nullopt;
    // The comparison below is made on the double, since a conversion to int would turn 30.5 into
    // an allowed 30.
    const double d = v.toDouble();
    for (int a : allowed)
        if (d == a) return a;
    return std::nullopt;
}

// A missing key or a value of another kind gives an empty string, the same as a rule that was not
// set.
QString text_of(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
// Just a JSON true counts: 1 and "true" read as false, like a missing key.
bool flag_of(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() && v.toBool();
}

QString qt(const l10n::L10n& texts, Text key) { return library::qtext(texts.text(key)); }

}  // namespace

QJsonObject to_json(const SmartRules& r) {
    // QJsonObject keeps its keys sorted; the key order of the stored text is the encoder's, and
    // equality compares key by key, which the order does not change.
    QJsonObject o;
    o.insert(QStringLiteral("text"), r.text);
    o.insert(QStringLiteral("artist"), r.artist);
    o.insert(QStringLiteral("album"), r.album);
    o.insert(QStringLiteral("favorites"), r.favorites);
    o.insert(QStringLiteral("neverPlayed"), r.neverPlayed);
    o.insert(QStringLiteral("hiRes"), r.hiRes);
    // An unset number is written as null and not left out, so the object has the same ten keys
    // whatever the rules hold; one_of reads the null back as unset.
    o.insert(QStringLiteral("addedDays"), optional_number(r.addedDays));
    o.insert(QStringLiteral("sort"), QString::fromStdString(library::sort_key(r.sort)));
    o.insert(QStringLiteral("reverse"), r.reverse);
    o.insert(QStringLiteral("limit"), optional_number(r.limit));
    return o;
}

// Each field is read on its own, so a bad value costs that one rule: {"text":"x","addedDays":14}
// keeps the text and drops the days. A value that is no object gives the default rules.
SmartRules rules_from_json(const QJsonValue& value) {
    SmartRules r;
    if (!value.isObject()) return r;
    const QJsonObject o = value.toObject();
    r.text = text_of(o, "text");
    r.artist = text_of(o, "artist");
    r.album = text_of(o, "album");
    r.favorites = flag_of(o, "favorites");
    r.neverPlayed = flag_of(o, "neverPlayed");
    r.hiRes = flag_of(o, "hiRes");
    r.reverse = flag_of(o, "reverse");
    r.addedDays = one_of(o.value(QLatin1String("addedDays")), kSmartDays);
    r.limit = one_of(o.value(QLatin1String("limit")), kSmartLimits);
    const QJsonValue sort = o.value(QLatin1String("sort"));
    // Both a sort that is no string and a name that track_sort_of does not know, such as "bpm",
    // end as `added`.
    r.sort = (sort.isString() ? library::track_sort_of(sort.toString()) : std::nullopt).value_or(TrackSort::added);
    return r;
}

// Compares the JSON forms, so a rule missing from to_json would count neither here nor in
// state_key. A new rule has to be added there and in rules_from_json.
bool operator==(const SmartRules& a, const SmartRules& b) { return to_json(a) == to_json(b); }

std::string state_key(const SmartRules& rules) {
    return QJsonDocument(to_json(rules)).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject to_json(const SmartPlaylist& p) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), p.id);
    o.insert(QStringLiteral("name"), p.name);
    o.insert(QStringLiteral("rules"), to_json(p.rules));
    return o;
}

QJsonArray to_json(const std::vector<SmartPlaylist>& list) {
    QJsonArray a;
    for (const SmartPlaylist& p : list) a.append(to_json(p));
    return a;
}

// Keeps the order and skips entries without a string id and a string name; missing or malformed
// rules become the defaults. Since write stores the whole list, an entry skipped here is gone from
// the settings after the next successful save or remove.
std::vector<SmartPlaylist> smart_list_from_json(const QJsonValue& value) {
    std::vector<SmartPlaylist> out;
    if (!value.isArray()) return out;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject()) continue;
        const QJsonObject o = entry.toObject();
        const QJsonValue id = o.value(QLatin1String("id")), name = o.value(QLatin1String("name"));
        if (!id.isString() || !name.isString()) continue;
        out.push_back(SmartPlaylist{id.toString(), name.toString(), rules_from_json(o.value(QLatin1String("rules")))});
    }
    return out;
}

// Base 36 uses the digits 0-9 and a-z, so 35 gives "sz" and 36 gives "s10".
QString smart_id(int64_t micros) { return QStringLiteral("s") + QString::number(static_cast<qulonglong>(micros), 36); }

// The clock is read in milliseconds; the factor 1000 brings it to the microseconds that smart_id
// takes.
QString new_smart_id() { return smart_id(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000); }

// `now` is a parameter, so the result follows from the arguments alone. A blank artist or album
// stays unset in the query, while the search text is set even when it is empty.
ui::TracksQuery smart_query(const SmartRules& r, const QDateTime& now) {
    ui::TracksQuery q;
    q.favoritesOnly = r.favorites;
    // Rules without a limit still send a number, kSmartAllLimit, so the result stays bounded.
    q.limit = r.limit ? static_cast<uint32_t>(*r.limit) : kSmartAllLimit;
    q.offset = 0;
    q.search = r.text.trimmed().toStdString();
    const QString artist = r.artist.trimmed(), album = r.album.trimmed();
    if (!artist.isEmpty()) q.artist = artist.toStdString();
    if (!album.isEmpty()) q.album = album.toStdString();
    q.sort = library::sort_key(r.sort);
    q.reverse = r.reverse;
    // The cast comes before the multiplication because 30 days are 2,592,000,000 ms, more than a
    // 32-bit int holds.
    if (r.addedDays) q.addedSinceMs = now.toMSecsSinceEpoch() - static_cast<int64_t>(*r.addedDays) * 24 * 3600 * 1000;
    q.neverPlayed = r.neverPlayed;
    q.hiRes = r.hiRes;
    return q;
}

QString sort_label(const l10n::L10n& t, TrackSort sort) {
    switch (sort) {
        case TrackSort::title: return qt(t, Text::smartSortTitle);
        case TrackSort::artist: return qt(t, Text::smartArtist);
        case TrackSort::album: return qt(t, Text::smartAlbum);
        case TrackSort::format: return qt(t, Text::smartSortFormat);
        case TrackSort::duration: return qt(t, Text::smartSortDuration);
        case TrackSort::added: return qt(t, Text::smartSortAdded);
    }
    // Without a default case the compiler can warn when a new TrackSort has no label; a value
    // outside the enum ends here with an empty string.
    return {};
}

// The sort is the one part added without a condition, so default rules still give a line. The
// reverse flag is not told in it.
QString rules_line(const l10n::L10n& t, const SmartRules& r) {
    QStringList parts;
    const QString text = r.text.trimmed(), artist = r.artist.trimmed(), album = r.album.trimmed();
    if (!text.isEmpty()) parts << QStringLiteral("« ") + text + QStringLiteral(" »");
    if (!artist.isEmpty()) parts << artist;
    if (!album.isEmpty()) parts << album;
    if (r.favorites) parts << qt(t, Text::smartFavoritesOnly);
    if (r.neverPlayed) parts << qt(t, Text::smartNeverPlayed);
    if (r.hiRes) parts << qt(t, Text::smartHiRes);
    if (r.addedDays) parts << library::filled(t.text(Text::smartLastDays), {{"n", QString::number(*r.addedDays)}});
    parts << sort_label(t, r.sort);
    if (r.limit) parts << library::filled(t.text(Text::smartTracksN), {{"n", QString::number(*r.limit)}});
    return parts.join(QStringLiteral(" · "));
}

// The pointer leads into this state's own `list`, so it ends with the state or with the next
// change to that vector.
const SmartPlaylist* SmartState::find(const QString& id) const {
    auto it = std::find_if(list.begin(), list.end(), [&](const SmartPlaylist& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------------------------

SmartPlaylistsController::SmartPlaylistsController() = default;
// Coroutines hold their own copy of `alive_` and read this false after an await, before they would
// touch the members.
SmartPlaylistsController::~SmartPlaylistsController() { *alive_ = false; }

SmartState SmartPlaylistsController::build(state::Ref ref) {
    // A rebuild makes a new gate; a save or remove keeps waiting on the one it took when it was
    // called.
    loaded_ = std::make_shared<library::Gate>();
    // The read starts after this build has returned its state: a store that answers at once
    // must not have its list replaced by the loading state.
    std::weak_ptr<bool> alive = alive_;
    // The gate is captured by itself, so it can be opened without touching `this` when the
    // controller is gone.
    QTimer::singleShot(0, [this, alive, ref, gate = loaded_] {
        if (alive.lock() && ref.mounted()) {
            load(ref, gate);
        } else {
            // With load skipped, nothing else would open this gate, and a waiting save or remove
            // would hang.
            gate->open(std::make_exception_ptr(state::StateError("smart playlists: the list was rebuilt")));
        }
    });
    return SmartState{};
}

// Opens the gate after a failed read too; the list is then empty and `error` holds the text.
QCoro::Task<void> SmartPlaylistsController::load(state::Ref ref, std::shared_ptr<library::Gate> gate) {
    auto alive = alive_;
    SmartState next;
    next.loading = false;
    try {
        const library::SettingsAccess settings = ref.read(library::settingsAccessProvider);
        const QJsonValue stored = co_await settings.read(kSmartKey);
        next.list = smart_list_from_json(stored);
    } catch (const std::exception& e) {
        qCWarning(kvSmart) << "reading the smart playlists failed:" << e.what();
        next.error = QString::fromUtf8(e.what());
    }
    // The state is set before the gate opens, so that a waiting save copies the loaded list and
    // not the empty one from build.
    if (*alive && ref.mounted()) setState(std::move(next));
    gate->open();
}

// Shows the new list at once, then stores it. If the store fails, the caller gets the store's
// exception after the list has been put back.
QCoro::Task<void> SmartPlaylistsController::write(std::vector<SmartPlaylist> next) {
    auto alive = alive_;
    const SmartState before = state();
    SmartState shown = before;
    shown.list = next;
    setState(shown);
    const library::SettingsAccess settings = ref().read(library::settingsAccessProvider);
    std::exception_ptr failed;
    try {
        co_await settings.write(kSmartKey, QJsonValue(to_json(next)));
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // Only the list this write showed goes back; a newer change stays.
        if (*alive && state().list == next) setState(before);
        std::rethrow_exception(failed);
    }
}

QCoro::Task<void> SmartPlaylistsController::save(SmartPlaylist playlist) {
    const std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<library::Gate> gate = loaded_;
    library::Gate::Awaiter wait{gate};
    co_await wait;
    // The controller may have ended during the wait, and state() needs it; the call then returns
    // without an error and without a write.
    if (alive.expired()) co_return;
    // Copied after the wait: a copy taken before it would lack the stored entries, and writing it
    // would wipe them.
    std::vector<SmartPlaylist> next = state().list;
    auto it = std::find_if(next.begin(), next.end(), [&](const SmartPlaylist& p) { return p.id == playlist.id; });
    if (it != next.end()) {
        *it = std::move(playlist);
    } else {
        next.push_back(std::move(playlist));
    }
    co_await write(std::move(next));
}

QCoro::Task<void> SmartPlaylistsController::remove(QString id) {
    const std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<library::Gate> gate = loaded_;
    library::Gate::Awaiter wait{gate};
    co_await wait;
    if (alive.expired()) co_return;
    std::vector<SmartPlaylist> next = state().list;
    // An unknown id erases nothing, and the unchanged list is still written.
    std::erase_if(next, [&](const SmartPlaylist& p) { return p.id == id; });
    co_await write(std::move(next));
}

const state::NotifierProvider<SmartPlaylistsController> smartPlaylistsProvider =
    state::NotifierProvider<SmartPlaylistsController>().named("smartPlaylists");

const state::NotifierProvider<SelectedSmart> selectedSmartProvider =
    state::NotifierProvider<SelectedSmart>().named("selectedSmart");

const state::FutureFamily<std::vector<api::LibraryItem>, SmartRules> smartTracksProvider =
    state::FutureFamily<std::vector<api::LibraryItem>, SmartRules>(
        [](state::Ref ref, SmartRules rules) -> QCoro::Task<std::vector<api::LibraryItem>> {
            std::shared_ptr<ui::LibraryApi> api = ref.read(library::libraryApiProvider);
            // The clock is read when the provider runs, so the cut-off for recently added tracks
            // stays fixed until it runs again.
            ui::TracksQuery query = smart_query(rules, QDateTime::currentDateTime());
            const api::LibraryPage page = co_await api->tracks(std::move(query));
            co_return page.items;
        })
        .named("smartTracks");

}  // namespace kestova::playlists
