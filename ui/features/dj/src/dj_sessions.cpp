// The mixer's persistence: the restore at start, the debounced save of the current session with
// the session list and the preferences, and the sessions themselves (new, open, rename, forget).
#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>

#include "kestova/api/music_rows.hpp"
#include "kestova/common/text.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_core.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvDj)

namespace kestova::dj {

using std::chrono::milliseconds;

// The session with the id default keeps the bare key; an id of 1700 gets that key followed by
// .1700. The result names where a session is stored, so changing the form would leave stored
// sessions unfound.
QString djSessionKey(const std::string& id) {
    if (id == "default") return kFirstSessionKey;
    return kFirstSessionKey + QLatin1Char('.') + QString::fromStdString(id);
}

std::string djSessionName(const l10n::L10n& texts, const std::string& name) {
    if (!text::trim_white(name).empty()) return name;
    return std::string(texts.djSessionDefault());
}

namespace {

constexpr std::uint32_t kPage = 250;

// A null or non-object parent gives null, so calls can be chained and passed to the readers
// without checks in between.
const json::Value* member(const json::Value* object, std::string_view key) {
    return object && object->is_object() ? object->find(key) : nullptr;
}

// A JSON number, finite, clamped; anything else gives the default.
double number(const json::Value* v, double fallback, double low, double high) {
    const std::optional<double> n = jsonNumber(v);
    if (!n || !std::isfinite(*n)) return fallback;
    return std::clamp(*n, low, high);
}

// The two differ on a missing or mistyped value: exactlyTrue() reads it as false, notFalse() as
// true. Which one is used thus sets the default of a stored flag.
bool exactlyTrue(const json::Value* v) { return v && v->get_if<bool>() && *v->get_if<bool>(); }
bool notFalse(const json::Value* v) { return !(v && v->get_if<bool>() && !*v->get_if<bool>()); }

const json::Array* list(const json::Value* v) { return v ? v->get_if<json::Array>() : nullptr; }

std::set<TrackId> ids(const json::Value* v) {
    std::set<TrackId> out;
    if (const json::Array* a = list(v))
        for (const json::Value& e : *a)
            if (auto id = jsonInteger(&e)) out.insert(*id);
    return out;
}

using LibraryIndex = std::map<TrackId, const api::LibraryItem*>;

// Keeps the stored order and repeated ids, unlike ids(). A track that has left the library is
// dropped without a word.
std::vector<api::LibraryItem> items(const json::Value* v, const LibraryIndex& library) {
    std::vector<api::LibraryItem> out;
    if (const json::Array* a = list(v))
        for (const json::Value& e : *a)
            if (auto id = jsonInteger(&e))
                if (auto it = library.find(*id); it != library.end()) out.push_back(*it->second);
    return out;
}

// A missing id or a track no longer in the library gives an empty deck, and the stored cue, speed
// and volume are ignored with it.
DjDeck restoreDeck(const json::Value* value, const LibraryIndex& library) {
    DjDeck deck;
    const std::optional<std::int64_t> id = jsonInteger(member(value, "id"));
    if (!id) return deck;
    auto it = library.find(*id);
    if (it == library.end()) return deck;
    const api::LibraryItem& item = *it->second;
    const double length = item.duration ? std::round(*item.duration * 1000) : 0;
    // Positions are held within the track: a length of 200.5 s gives a bound of 200500 ms, so a
    // stored 300000 becomes 200500. With no known length the bound is 24 hours.
    const double bound = length >= 1 ? length : 86400000.0;
    deck.item = item;
    deck.volume = number(member(value, "volume"), 1, 0, 1);
    deck.cue = milliseconds(std::llround(number(member(value, "cueMs"), 0, 0, bound)));
    engine::PlaybackSnapshot s = engine::idle_snapshot();
    // A restored deck comes back paused whatever it was doing, as deckJson() stores no status.
    s.status = engine::PlaybackStatus::paused;
    s.position = milliseconds(std::llround(number(member(value, "positionMs"), 0, 0, bound)));
    s.duration = milliseconds(static_cast<std::int64_t>(length));
    s.speed = number(member(value, "speed"), 1, 0.94, 1.06);
    s.volume = 1.0;
    s.source = std::nullopt;
    deck.snapshot = s;
    return deck;
}

JsonOut deckJson(const DjDeck& d) {
    using std::chrono::duration_cast;
    // restoreDeck() reads these keys by name. An empty deck stores a null id, which restores as an
    // empty deck.
    return JsonOut::object({
        {"id", d.item ? JsonOut(static_cast<std::int64_t>(d.item->id)) : JsonOut()},
        {"positionMs", static_cast<std::int64_t>(duration_cast<milliseconds>(d.snapshot.position).count())},
        {"cueMs", static_cast<std::int64_t>(d.cue.count())},
        {"speed", d.snapshot.speed},
        {"volume", d.volume},
    });
}

JsonOut idList(const std::set<TrackId>& s) {
    JsonOut::List out;
    for (TrackId id : s) out.emplace_back(static_cast<std::int64_t>(id));
    return JsonOut(std::move(out));
}

std::optional<json::Value> parsed(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return parseJson(text->toStdString());
}

LibraryIndex indexOf(const std::vector<api::LibraryItem>& library) {
    LibraryIndex index;
    // The index points into the vector, which must outlive it and not change meanwhile. Of two
    // items with one id, emplace keeps the first.
    for (const api::LibraryItem& item : library) index.emplace(item.id, &item);
    return index;
}

}  // namespace

// Lays a stored session over s; restoring, opening and starting a session all go through here. A
// null or non-object value acts as a session with no fields, so each field takes its default. The
// session's id and name, the library and the bpm overrides come from s and must be set there by
// the caller. It also resets lastEntryId_, so the result has to become the current state for the
// two to agree.
DjState DjController::withSession(const DjState& s, const json::Value* value, const LibraryIndex& library) {
    const json::Value* v = value && value->is_object() ? value : nullptr;
    std::vector<DjHistoryEntry> history;
    lastEntryId_ = 0;
    // Entries that fail to parse or whose track is gone are skipped. lastEntryId_ ends as the
    // highest id kept, or 0 when none is.
    if (const json::Array* a = list(member(v, "history")))
        for (const json::Value& e : *a)
            if (auto entry = DjHistoryEntry::fromJson(e); entry && library.count(entry->track)) {
                lastEntryId_ = std::max(lastEntryId_, entry->id);
                history.push_back(*entry);
            }
    std::vector<api::LibraryItem> queue = items(member(v, "queue"), library);
    const json::Array* decks = list(member(v, "decks"));
    // There are two decks whatever was stored, since djDeckGains() and listView() index 0 and 1
    // without a check.
    std::vector<DjDeck> restored(2);
    for (std::size_t i = 0; i < 2; ++i)
        restored[i] = restoreDeck(decks && decks->size() > i ? &(*decks)[i] : nullptr, library);
    DjArtists artists;
    if (const json::Array* a = list(member(v, "excludedArtists")))
        for (const json::Value& e : *a)
            if (const std::string* t = jsonText(&e)) {
                std::string key = text::unicode_lower(text::trim_white(*t));
                if (!key.empty()) artists.insert(std::move(key));
            }
    const std::string* scope = jsonText(member(v, "analysisScope"));

    DjStateChange c;
    // Must come before the queue is moved away below, and holds only when some stored queue item
    // is still in the library.
    c.lockedNext = !queue.empty() && exactlyTrue(member(v, "lockedNext"));
    c.history = freeze(std::move(history));
    c.queue = freeze(std::move(queue));
    c.decks = freeze(std::move(restored));
    c.crossfader = number(member(v, "crossfader"), 0, 0, 1);
    c.played = freeze(ids(member(v, "played")));
    c.excluded = freeze(ids(member(v, "excluded")));
    c.excludedArtists = freeze(std::move(artists));
    c.master = number(member(v, "master"), 0.8, 0, 1);
    c.complement = exactlyTrue(member(v, "complement"));
    // s may still carry the scope of the session being left, and an empty field in a change means
    // unchanged, so the absence of a scope has to be said with the flag.
    if (scope && !scope->empty()) {
        c.analysisScope = *scope;
    } else {
        c.clearAnalysisScope = true;
    }
    c.fadeSeconds = number(member(v, "fade"), 8, 2, 20);
    // What was under way is not carried over: a session opens with auto mix off and with no
    // transition, prepared value or message.
    c.autoMix = false;
    c.transitioning = false;
    c.clearTransitionSeconds = true;
    c.clearPrepared = true;
    c.sessionPaused = false;
    c.autoSuspended = false;
    c.clearMessage = true;
    return s.copy(c);
}

// The counterpart of withSession(): a key added here has no effect on a restore until it is read
// there. The name is written too, but opening a session takes its name from the session list.
JsonOut DjController::sessionJson(const DjState& s) const {
    JsonOut::List queue, history, decks;
    for (const api::LibraryItem& item : *s.queue) queue.emplace_back(static_cast<std::int64_t>(item.id));
    // Stores the last 200 entries: with 230 in the state the loop starts at index 30.
    const std::size_t from = s.history->size() > 200 ? s.history->size() - 200 : 0;
    for (std::size_t i = from; i < s.history->size(); ++i) history.push_back((*s.history)[i].toJson());
    for (const DjDeck& d : *s.decks) decks.push_back(deckJson(d));
    JsonOut::List artists;
    for (const std::string& a : *s.excludedArtists) artists.emplace_back(a);
    return JsonOut::object({
        {"name", s.sessionName},
        {"queue", JsonOut(std::move(queue))},
        {"lockedNext", s.lockedNext},
        {"played", idList(*s.played)},
        {"excluded", idList(*s.excluded)},
        {"excludedArtists", JsonOut(std::move(artists))},
        {"history", JsonOut(std::move(history))},
        {"master", s.master},
        {"complement", s.complement},
        {"analysisScope", s.analysisScope ? JsonOut(*s.analysisScope) : JsonOut()},
        {"fade", s.fadeSeconds},
        {"crossfader", s.crossfader},
        {"decks", JsonOut(std::move(decks))},
    });
}

// ---------------------------------------------------------------------------------------------
// Restoring

void DjController::retryRestore() {
    // Also after a later reload failed (a folder was added): that one loads the library again.
    if (!*alive_ || restoring_) return;
    restoreRetry_.stop();
    playback::run_logged(restore(), QStringLiteral("dj: restoring"));
}

void DjController::scheduleRestoreRetry() {
    // Sooner first: a library that was busy at start is usually back within seconds.
    static constexpr int kDelaysMs[] = {2000, 5000, 15000, 30000, 60000};
    // The first failure waits 2 s, the fifth and later ones 60 s; max() keeps a count of 0 from
    // wrapping below the first slot.
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(restoreFailures_, 1)) - 1,
                                                 std::size(kDelaysMs) - 1);
    restoreRetry_.start(kDelaysMs[at]);
}

// Loads the library and the stored values, then publishes them as one new state. After a success
// restored_ is set, and a later call only replaces the library. A failure leaves the library and
// the session as they were, sets a message and, until the first success, schedules another try.
QCoro::Task<void> DjController::restore() {
    // The coroutine can outlive the controller. This copy of the flag stays valid, and it has to
    // be checked after a wait before a member is touched.
    std::shared_ptr<bool> token = alive_;
    // Marks the restore as running for as long as its frame lives.
    struct Running {
        DjController* self;
        std::shared_ptr<bool> alive;
        explicit Running(DjController* s) : self(s), alive(s->alive_) { self->restoring_ = true; }
        // A destructor covers all the exits, early returns and exceptions alike. It asks its own
        // copy of the flag because the frame may end after the controller is gone.
        ~Running() {
            if (*alive) self->restoring_ = false;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    const Running running(this);
    QPointer<state::Container> c = container_;
    // A store that fails for a moment (a locked database) is asked again before the restore
    // gives up on a key. A read that still fails fails the restore, as a failed library load
    // does: it is tried again later, and nothing stored is taken for unreadable meanwhile.
    const std::vector<milliseconds> retries{milliseconds(250), milliseconds(1000)};
    using Read = std::optional<QString>;
    const auto readKey = [&](std::shared_ptr<playback::SettingsStore> settings, QString key) -> QCoro::Task<Read> {
        // Up to three reads, with waits of 250 and 1000 ms between them. The wait stands outside
        // the catch block because C++ allows no co_await in a handler.
        for (std::size_t attempt = 0;; ++attempt) {
            try {
                Read r = co_await settings->readText(key);
                co_return r;
            } catch (...) {
                if (!*token || attempt >= retries.size()) {
                    qCWarning(kvDj) << "reading" << key << "failed:" << state::error_text(std::current_exception());
                    throw;
                }
            }
            co_await QCoro::sleepFor(retries[attempt]);
        }
    };
    try {
        std::shared_ptr<ui::LibraryApi> api = c->read(library::libraryApiProvider);
        std::vector<api::LibraryItem> items;
        for (std::size_t attempt = 0;; ++attempt) {
            bool failed = false;
            try {
                // A new attempt starts from the first page; without this the pages read before the
                // failure would be in the list twice.
                items.clear();
                // At most 40 pages of 250 are asked for. A short page ends the loop, counted
                // before the music filter, so a full page with no music in it does not stop the
                // loading.
                for (std::uint32_t offset = 0; offset < 10000; offset += kPage) {
                    ui::TracksQuery query;
                    query.limit = kPage;
                    query.offset = offset;
                    const api::LibraryPage page = co_await api->tracks(query);
                    if (!*token) co_return;
                    for (const api::LibraryItem& item : page.items)
                        if (api::is_music(item)) items.push_back(item);
                    if (page.items.size() < kPage) break;
                }
            } catch (...) {
                if (!*token) co_return;
                if (attempt >= retries.size()) throw;
                failed = true;
            }
            if (!failed) break;
            co_await QCoro::sleepFor(retries[attempt]);
            if (!*token) co_return;
        }
        std::shared_ptr<playback::SettingsStore> settings = store();
        const Read listRead = co_await readKey(settings, kSessionsKey);
        if (!*token) co_return;
        const Read prefsRead = co_await readKey(settings, kPrefsKey);
        if (!*token) co_return;
        const Read overridesRead = co_await readKey(settings, kBpmOverridesKey);
        if (!*token) co_return;
        const std::optional<QString>& listText = listRead;
        const std::optional<QString>& prefsText = prefsRead;
        const std::optional<QString>& overridesText = overridesRead;
        // A repeat run takes over the library alone, so the session in use is not replaced by the
        // stored one.
        if (restored_) {
            DjStateChange change;
            change.library = freeze(std::move(items));
            change.busy = false;
            // The notice of a failed earlier reload has done its work.
            if (state().message && state().message->notice == DjNotice::libraryFailed) change.clearMessage = true;
            update(change);
            playback::run_logged(analyseLibrary(), QStringLiteral("dj: analysing the library"));
            co_return;
        }
        // A stored value that was read and does not parse is copied aside before the first
        // write over it, so that the evening goes on being saved.
        const auto unreadable = [](const Read& r) {
            // deleteSession() writes the text null, so that counts as nothing stored. JSON that is
            // not an object counts as unreadable as well.
            if (!r || *r == QStringLiteral("null")) return false;
            const std::optional<json::Value> v = parseJson(r->toStdString());
            return !v || !v->is_object();
        };
        for (const auto& [key, read] : {std::pair{kSessionsKey, &listRead}, std::pair{kPrefsKey, &prefsRead},
                                        std::pair{kBpmOverridesKey, &overridesRead}})
            if (unreadable(*read)) asideKeys_.insert(key);

        const std::optional<json::Value> listValue = parsed(listText);
        std::vector<DjSessionInfo> sessions;
        if (const json::Array* a = list(member(listValue ? &*listValue : nullptr, "list")))
            for (const json::Value& e : *a)
                if (auto info = DjSessionInfo::fromJson(e)) sessions.push_back(*info);
        std::string current = "default";
        if (const std::string* id = jsonText(member(listValue ? &*listValue : nullptr, "current"))) current = *id;
        std::string name;
        // The list's time of the current party is when it was last saved.
        std::optional<DjTime> savedAt;
        // A current id that the list does not know falls back to default, with an empty name and
        // no save time.
        auto listed = std::find_if(sessions.begin(), sessions.end(), [&](const auto& i) { return i.id == current; });
        if (listed != sessions.end()) {
            name = listed->name;
            if (listed->updated.time_since_epoch().count() > 0) savedAt = listed->updated;
        } else {
            current = "default";
        }
        // Parties started while the store could not be read (the first restore failed) stay:
        // listed after the stored ones, and the current one when the user is in one of them.
        const DjState before = state();
        std::vector<DjSessionInfo> meanwhile;
        for (const DjSessionInfo& i : *before.sessions)
            if (std::none_of(sessions.begin(), sessions.end(), [&](const auto& k) { return k.id == i.id; }))
                meanwhile.push_back(i);
        const bool inMeanwhile = std::any_of(meanwhile.begin(), meanwhile.end(),
                                             [&](const auto& i) { return i.id == before.sessionId; });
        Read sessionRead;
        // The live session is not in the stored list, so nothing is read for it; withSession() is
        // skipped below and its queue and decks stay as they are.
        if (inMeanwhile) {
            current = before.sessionId;
            name = before.sessionName;
            savedAt = std::nullopt;
        } else {
            sessionRead = co_await readKey(settings, djSessionKey(current));
            if (!*token) co_return;
            if (unreadable(sessionRead)) asideKeys_.insert(djSessionKey(current));
        }
        const std::optional<json::Value> session = parsed(sessionRead);
        const std::optional<json::Value> prefs = parsed(prefsText);
        const json::Value* p = prefs && prefs->is_object() ? &*prefs : nullptr;
        epoch_ = std::max<std::int64_t>(0, jsonInteger(member(p, "epoch")).value_or(0));
        // Comes after the lookup above, since adding may invalidate listed, and before the live
        // sessions are appended, so that default is added when the store had no sessions.
        if (sessions.empty()) sessions.push_back(DjSessionInfo{"default", "", wallNow()});
        sessions.insert(sessions.end(), meanwhile.begin(), meanwhile.end());

        std::map<TrackId, double> overrides;
        const std::optional<json::Value> stored = parsed(overridesText);
        if (stored && stored->is_object()) {
            if (const auto* members = stored->get_if<json::Object>()) {
                for (const auto& [key, value] : *members) {
                    // A number of at most 18 characters fits in 64 bits, so stoll() below cannot
                    // overflow. The key -12 passes; a lone minus sign and 12a do not.
                    const bool decimal = !key.empty() && key.size() <= 18 && key != "-" &&
                                         std::all_of(key.begin() + (key[0] == '-' ? 1 : 0), key.end(),
                                                     [](char ch) { return ch >= '0' && ch <= '9'; });
                    const auto bpm = jsonNumber(&value);
                    if (decimal && bpm && std::isfinite(*bpm) && *bpm >= 30 && *bpm <= 300)
                        overrides[std::stoll(key)] = *bpm;
                }
            }
        }

        DjStateChange base;
        base.library = freeze(std::move(items));
        base.sessionId = current;
        base.sessionName = name;
        base.sessions = freeze(std::move(sessions));
        if (savedAt) base.savedAt = savedAt;
        // Earlier versions kept the background preference in the session.
        base.backgroundAnalysis = notFalse(p ? member(p, "backgroundAnalysis")
                                             : member(session ? &*session : nullptr, "backgroundAnalysis"));
        base.showWaves = notFalse(member(p, "showWaves"));
        base.showJogs = notFalse(member(p, "showJogs"));
        DjState next = state().copy(base);
        if (!inMeanwhile) next = withSession(next, session ? &*session : nullptr, indexOf(*next.library));
        DjStateChange last;
        last.bpmOverrides = freeze(std::move(overrides));
        last.busy = false;
        // The notice of a failed earlier try has done its work.
        if (next.message && next.message->notice == DjNotice::libraryFailed) last.clearMessage = true;
        setState(next.copy(last));
        // Saves may run from here on: what they write now starts from the stored session. The
        // user hears of an unreadable value once its copy aside is written, at the first save.
        restored_ = true;
        restoreFailures_ = 0;
        restoreRetry_.stop();
        update(DjStateChange{});
        // save() and writeNow() left this mark when they were called before the restore was done.
        if (saveWanted_) {
            saveWanted_ = false;
            save();
        }
    } catch (...) {
        if (!*token) co_return;
        qCWarning(kvDj) << "restoring failed:" << state::error_text(std::current_exception());
        DjStateChange change;
        change.busy = false;
        change.message = DjMessage{DjNotice::libraryFailed, std::nullopt};
        update(change);
        // A failed reload after the first success is not retried by the timer; the session already
        // loaded stays in use.
        if (!restored_) {
            ++restoreFailures_;
            scheduleRestoreRetry();
        }
        co_return;
    }
    playback::run_logged(analyseLibrary(), QStringLiteral("dj: analysing the library"));
}

// ---------------------------------------------------------------------------------------------
// Saving

void DjController::save() {
    if (!*alive_) return;
    if (!restored_) {
        // Remembered, not dropped: restore() calls save() again once the stored session is in
        // place.
        saveWanted_ = true;
        return;
    }
    saveTimer_.start();
}

// Turns the current state into three texts at once and writes them as one step of saveChain_. All
// three come from the snapshot s, so later changes cannot make the session, the list and the
// preferences disagree.
QCoro::Task<void> DjController::writeNow() {
    std::shared_ptr<bool> token = alive_;
    if (!*token) co_return;
    if (!restored_) {
        // Written once the first restore is done; before, it would replace the stored party.
        saveWanted_ = true;
        co_return;
    }
    saveTimer_.stop();
    const DjState s = state();
    const DjTime now = wallNow();
    std::vector<DjSessionInfo> sessions = *s.sessions;
    auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& i) { return i.id == s.sessionId; });
    // The list entry takes the current name and time here; this is how renameSession() reaches the
    // list.
    if (it != sessions.end()) {
        *it = DjSessionInfo{s.sessionId, s.sessionName, now};
    } else {
        sessions.push_back(DjSessionInfo{s.sessionId, s.sessionName, now});
    }
    JsonOut::List listed;
    for (const DjSessionInfo& i : sessions) listed.push_back(i.toJson());
    const QString sessionKey = djSessionKey(s.sessionId);
    const QString sessionText = QString::fromStdString(sessionJson(s).dump());
    const QString listText = QString::fromStdString(
        JsonOut::object({{"current", s.sessionId}, {"list", JsonOut(std::move(listed))}}).dump());
    const QString prefsText = QString::fromStdString(JsonOut::object({{"backgroundAnalysis", s.backgroundAnalysis},
                                                                      {"showWaves", s.showWaves},
                                                                      {"showJogs", s.showJogs},
                                                                      {"epoch", epoch_}})
                                                         .dump());
    std::shared_ptr<playback::SettingsStore> settings = store();
    auto frozenList = freeze(std::move(sessions));
    // Captures copies of the texts, so the step writes the state as it was when writeNow() was
    // called, however long it waits in the chain.
    std::function<QCoro::Task<void>()> step = [=, this]() -> QCoro::Task<void> {
        try {
            // Every copy aside first: a key that is still unreadable stops the save before
            // anything is replaced.
            const bool partyKept = co_await keepAside(settings, sessionKey);
            const bool listKept = co_await keepAside(settings, kSessionsKey);
            const bool prefsKept = co_await keepAside(settings, kPrefsKey);
            if (!*token) co_return;
            if (partyKept || listKept) post(DjNotice::sessionSetAside);
            else if (prefsKept) post(DjNotice::prefsSetAside);
            // The session goes first and the list that names it as current second. If the first
            // write fails, the stored list still points to what it did before.
            co_await settings->writeText(sessionKey, sessionText);
            co_await settings->writeText(kSessionsKey, listText);
            co_await settings->writeText(kPrefsKey, prefsText);
            if (!*token) co_return;
            DjStateChange change;
            change.savedAt = wallNow();
            change.sessions = frozenList;
            update(change);
        } catch (...) {
            if (*token) {
                qCWarning(kvDj) << "the session was not saved:" << state::error_text(std::current_exception());
                post(DjNotice::sessionNotSaved);
            }
        }
    };
    co_await saveChain_.run(std::move(step));
}

// Copies an unreadable stored value to a key of its own before a save replaces it. The result is
// true just when a copy was written. A failed read or write throws with the key still in
// asideKeys_, which makes the next save try again.
QCoro::Task<bool> DjController::keepAside(std::shared_ptr<playback::SettingsStore> settings, QString key) {
    if (!asideKeys_.count(key)) co_return false;
    std::shared_ptr<bool> token = alive_;
    std::optional<QString> text;
    try {
        text = co_await settings->readText(key);
    } catch (...) {
        // Without a copy nothing may replace it: this save stops, the next one tries again.
        qCWarning(kvDj) << key << "is still unreadable and is kept:" << state::error_text(std::current_exception());
        throw;
    }
    if (!*token) co_return false;
    bool kept = false;
    // The value is read afresh and may be gone by now; then there is nothing to copy and the key
    // is simply released.
    if (text && *text != QStringLiteral("null")) {
        // Kept as it was when it is JSON, else as a JSON text. A failed write leaves the key to
        // be kept aside at the next save (this one stops before replacing it).
        const QString copy =
            parseJson(text->toStdString()) ? *text : QString::fromStdString(JsonOut(text->toStdString()).dump());
        const QString aside = key + QStringLiteral(".aside.") + QString::number(wallNow().time_since_epoch().count());
        co_await settings->writeText(aside, copy);
        if (!*token) co_return false;
        kept = true;
    }
    // Only after the copy is written: released earlier, a failed write would let the next save
    // replace the value without one.
    asideKeys_.erase(key);
    co_return kept;
}

// ---------------------------------------------------------------------------------------------
// Sessions

QCoro::Task<void> DjController::pauseEnginesAction() {
    std::shared_ptr<bool> token = alive_;
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        // A handle of its own keeps the engine alive across the wait, even if engines_ changes.
        std::shared_ptr<engine::MediaEngine> e = engines_[i];
        co_await e->pause();
        if (!*token) co_return;
    }
}

// Brings the current session to rest and saves it before another takes its place. The order
// matters: the engines pause before the state is written, and writeNow() files the state under its
// present session id, so callers change the id only after this returns.
QCoro::Task<void> DjController::leaveSession() {
    std::shared_ptr<bool> token = alive_;
    cancelAuto(false);
    std::function<QCoro::Task<void>()> action = [this] { return pauseEnginesAction(); };
    co_await runAction(std::move(action));
    if (!*token) co_return;
    resumeDecks_.clear();
    setPrepared(std::nullopt);
    entryIds_ = {};
    counted_ = {false, false};
    co_await writeNow();
    if (!*token) co_return;
    std::function<QCoro::Task<void>()> drained = []() -> QCoro::Task<void> { co_return; };
    co_await saveChain_.run(std::move(drained));
}

QCoro::Task<void> DjController::newSession(std::string name) {
    std::shared_ptr<bool> token = alive_;
    // The id is the creation time in milliseconds, raised until no listed session has it.
    std::int64_t stamp = wallNow().time_since_epoch().count();
    const auto taken = [&](std::int64_t v) {
        const std::string id = std::to_string(v);
        return std::any_of(state().sessions->begin(), state().sessions->end(), [&](const auto& i) { return i.id == id; });
    };
    while (taken(stamp)) ++stamp;
    const std::string id = std::to_string(stamp);
    co_await leaveSession();
    if (!*token) co_return;
    const std::string trimmed(text::trim_white(name));
    DjStateChange change;
    change.sessions = freeze([&] {
        // Built from the list as it is after leaveSession(), because the save in there puts a new
        // list into the state.
        std::vector<DjSessionInfo> list = *state().sessions;
        list.push_back(DjSessionInfo{id, trimmed, wallNow()});
        return list;
    }());
    change.sessionId = id;
    change.sessionName = trimmed;
    const DjState named = state().copy(change);
    // Only these two settings are carried over. With master 0.6 and fade 12, withSession() finds
    // those two fields and uses defaults for the others it reads, so the queue, history and decks
    // come out empty. The empty library index is enough, as there are no ids to look up.
    const json::Value fresh = *parseJson(JsonOut::object({{"master", named.master}, {"fade", named.fadeSeconds}}).dump());
    setState(withSession(named, &fresh, {}));
    update(DjStateChange{});
    co_await writeNow();
    if (!*token) co_return;
    playback::run_logged(restartAnalysis(), QStringLiteral("dj: analysing the library"));
}

QCoro::Task<void> DjController::switchSession(std::string id) {
    std::shared_ptr<bool> token = alive_;
    if (id == state().sessionId) co_return;
    auto listed = std::find_if(state().sessions->begin(), state().sessions->end(), [&](const auto& i) { return i.id == id; });
    if (listed == state().sessions->end()) co_return;
    // Copied before the wait: leaveSession() saves, which replaces the list that listed points
    // into.
    const std::string name = listed->name;
    co_await leaveSession();
    if (!*token) co_return;
    std::shared_ptr<playback::SettingsStore> settings = store();
    const std::optional<QString> text = co_await settings->readText(djSessionKey(id));
    if (!*token) co_return;
    const std::optional<json::Value> session = parsed(text);
    DjStateChange change;
    change.sessionId = id;
    change.sessionName = name;
    const DjState named = state().copy(change);
    setState(withSession(named, session ? &*session : nullptr, indexOf(*named.library)));
    update(DjStateChange{});
    co_await writeNow();
    if (!*token) co_return;
    playback::run_logged(restartAnalysis(), QStringLiteral("dj: analysing the library"));
}

void DjController::renameSession(std::string name) {
    const std::string trimmed(text::trim_white(name));
    // A blank name is ignored here, unlike in newSession(), so a given name cannot be cleared.
    if (trimmed.empty()) return;
    DjStateChange change;
    change.sessionName = trimmed;
    update(change);
    save();
}

QCoro::Task<void> DjController::deleteSession(std::string id) {
    std::shared_ptr<bool> token = alive_;
    // The session in use cannot be deleted; the writeNow() below would put it back into the list
    // and the store anyway.
    if (id == state().sessionId) co_return;
    std::vector<DjSessionInfo> list;
    for (const DjSessionInfo& i : *state().sessions)
        if (i.id != id) list.push_back(i);
    DjStateChange change;
    change.sessions = freeze(std::move(list));
    update(change);
    std::shared_ptr<playback::SettingsStore> settings = store();
    const QString key = djSessionKey(id);
    std::function<QCoro::Task<void>()> forget = [settings, key]() -> QCoro::Task<void> {
        // The key is overwritten with the text null, which restore() reads as nothing stored.
        co_await settings->writeText(key, QStringLiteral("null"));
    };
    co_await saveChain_.run(std::move(forget));
    if (!*token) co_return;
    // Stores the shortened list, which the state has held since the update above; without it the
    // session could be listed again after a restart.
    co_await writeNow();
}

}  // namespace kestova::dj
