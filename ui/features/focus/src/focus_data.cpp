/*
 * Reads the focus catalogue from the core library, keeps programme speeds, bookmarks and speech
 * aids in the stores, and carries them to the queue and the engine. Catalogue data goes from
 * CorvaFocusApi through the future providers to whoever watches them. The two controllers load
 * behind a serial queue, publish a change as state first and then store it through LatestWrite,
 * which lets one write cover several changes. Playing an item turns its programme into queue
 * entries with a focusKey; that key marks an entry as focus and selects its speed.
 * focusSpeedProvider and focusSpeechProvider return a plain true and matter for the watches and
 * hooks their bodies install. Transcript and bookmark files are handled on threads of their own.
 */
#include "kestova/focus/focus_data.hpp"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <qcoro/qcorofuture.h>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/stored_json.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/shell/global_shortcuts.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvFocus, "kestova.focus")

namespace kestova::focus {

namespace {

using Json = playback::stored::Json;
// Names under which the values are stored. Renaming one makes the values already stored
// unreachable, and the screens start from the defaults.
const QString kMemoryKey = QStringLiteral("kv:focus:v1");
const QString kSpeechKey = QStringLiteral("focusSpeech");

QString q(const std::string& s) { return QString::fromStdString(s); }

// An empty note becomes no note, so a Bookmark never holds an empty string through this path. The
// length limit counts UTF-16 units and is applied after trimming, so surrounding blanks don't use
// it up.
std::optional<QString> clean_note(const QString& text, bool trim) {
    QString t = trim ? text.trimmed() : text;
    if (t.isEmpty()) return std::nullopt;
    if (t.size() > kMaxNote) t.truncate(kMaxNote);
    return t;
}

// The value of a future provider once it has one (its error rethrown).
template <class T>
QCoro::Task<T> value_of(QPointer<state::Container> c, state::FutureProvider<T> p) {
    // The container is held weakly and checked before the first read and again after the wait,
    // because it can be destroyed while this coroutine is suspended.
    if (!c) throw std::runtime_error("the state container is gone");
    if (c->read(p).isLoading()) {
        auto gate = std::make_shared<library::Gate>();
        // The callback owns the gate together with this coroutine, and the isOpen test keeps it
        // from opening twice when the provider reports several settled values.
        state::Subscription s = c->watch(p, [gate](const state::AsyncValue<T>& v) {
            if (!v.isLoading() && !gate->isOpen()) gate->open();
        });
        // Asked again after subscribing: the load may have ended in between, and then there is
        // nothing to wait for.
        if (c->read(p).isLoading()) {
            library::Gate::Awaiter wait{gate};
            co_await wait;
        }
        if (!c) throw std::runtime_error("the state container is gone");
    }
    // An error counts as settled too, so a failed load ends the wait and is thrown here to the
    // caller.
    co_return c->read(p).requireValue();
}

// Marks are kept in ascending order of their second. The sort is stable, so marks read with the
// same second stay in their stored order.
void sort_marks(std::vector<Bookmark>& marks) {
    std::stable_sort(marks.begin(), marks.end(), [](const Bookmark& a, const Bookmark& b) { return a.at < b.at; });
}

}  // namespace

// ------------------------------------------------------------------------------------ kinds

bool passes(FocusFilter filter, api::FocusKind kind) {
    switch (filter) {
        case FocusFilter::all: return true;
        case FocusFilter::podcasts: return kind == api::FocusKind::podcast;
        case FocusFilter::courses: return kind == api::FocusKind::course;
        case FocusFilter::books: return kind == api::FocusKind::audiobook;
    }
    // Reached only by a value outside the enumerators; it then filters nothing out. With no
    // default label in the switch, the compiler can still warn about a newly added enumerator.
    return true;
}

QString filter_name(FocusFilter filter) {
    switch (filter) {
        case FocusFilter::all: return QStringLiteral("all");
        case FocusFilter::podcasts: return QStringLiteral("podcasts");
        case FocusFilter::courses: return QStringLiteral("courses");
        case FocusFilter::books: return QStringLiteral("books");
    }
    return QStringLiteral("all");
}

// The inverse of filter_name, found by comparing names, so the two can't drift apart in spelling.
// A new filter has to be added to this list as well, or its name is answered with nullopt.
std::optional<FocusFilter> filter_of(const QString& name) {
    for (FocusFilter f : {FocusFilter::all, FocusFilter::podcasts, FocusFilter::courses, FocusFilter::books})
        if (filter_name(f) == name) return f;
    return std::nullopt;
}

// These words are also the first half of focusKeyOf's keys, under which speeds are stored.
// Changing one loses the remembered speeds of that kind.
QString kindName(api::FocusKind kind) {
    switch (kind) {
        case api::FocusKind::podcast: return QStringLiteral("podcast");
        case api::FocusKind::course: return QStringLiteral("course");
        case api::FocusKind::audiobook: return QStringLiteral("audiobook");
    }
    return QStringLiteral("podcast");
}

// The name is lowered, so "Deep Talks" and "deep talks" of kind podcast share the key
// "podcast:deep talks" and one speed. The kind in front keeps a course and a podcast of the same
// name apart.
QString focusKeyOf(api::FocusKind kind, const QString& program) {
    return kindName(kind) + QLatin1Char(':') + program.toLower();
}

// ------------------------------------------------------------------------------------ memory

FocusMemory FocusMemory::parse(const std::optional<QString>& text) {
    // Parsing is tolerant entry by entry: a root that is no object gives an empty memory, and a
    // malformed rate, file or mark is skipped while its neighbours are kept.
    FocusMemory m;
    const std::optional<Json> root = playback::stored::read(text);
    if (!root || !root->is_object()) return m;
    if (auto r = root->find("rates"); r != root->end() && r->is_object()) {
        for (const auto& [key, value] : r->items()) {
            if (!value.is_number()) continue;
            const double rate = value.get<double>();
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused as well.
            if (!(rate >= kMinRate && rate <= kMaxRate)) continue;
            const QString k = q(key);
            // Keeps one entry for a key: the later value replaces the earlier one and moves to the
            // back.
            std::erase_if(m.rates_, [&](const auto& e) { return e.first == k; });
            m.rates_.emplace_back(k, rate);
        }
    }
    if (auto r = root->find("marks"); r != root->end() && r->is_object()) {
        for (const auto& [key, value] : r->items()) {
            // JSON object keys are strings, so the file id is read back from its decimal text. A
            // key that is no number drops the whole list under it.
            const std::optional<int64_t> id = playback::stored::decimal(key);
            if (!id || !value.is_array()) continue;
            std::vector<Bookmark> list;
            for (const Json& e : value) {
                if (!e.is_object()) continue;
                auto at = e.find("at");
                if (at == e.end() || !at->is_number()) continue;
                const double seconds = at->get<double>();
                // The upper bound stays below 2^53, where a double still holds whole seconds
                // exactly, and far within int64_t, so the cast below is defined. Negative,
                // infinite and NaN values are skipped.
                if (!(seconds >= 0) || !std::isfinite(seconds) || seconds > 9.0e15) continue;
                Bookmark b;
                // Marks live on whole seconds: a stored 12.9 becomes 12, the same rounding down
                // that addMark applies to a position.
                b.at = static_cast<int64_t>(std::floor(seconds));
                if (auto n = e.find("note"); n != e.end() && n->is_string())
                    b.note = clean_note(q(n->get<std::string>()), false);
                list.push_back(std::move(b));
            }
            // Sorted before it is cut, so a list over the limit keeps its earliest marks rather
            // than the first ones stored.
            sort_marks(list);
            if (list.size() > kMaxMarksPerFile) list.resize(kMaxMarksPerFile);
            // A file without a usable mark gets no entry, the same rule withoutMark keeps when the
            // last mark goes.
            if (list.empty()) continue;
            std::erase_if(m.marks_, [&](const auto& e) { return e.first == *id; });
            m.marks_.emplace_back(*id, std::move(list));
        }
    }
    return m;
}

// The counterpart of parse. A mark without a note has no "note" member at all, and ids are written
// as decimal strings because they serve as object keys.
QString FocusMemory::toJson() const {
    Json rates = Json::object();
    for (const auto& [key, rate] : rates_) rates[key.toStdString()] = rate;
    Json marks = Json::object();
    for (const auto& [id, list] : marks_) {
        Json items = Json::array();
        for (const Bookmark& b : list) {
            Json e = Json::object();
            e["at"] = b.at;
            if (b.note) e["note"] = b.note->toStdString();
            items.push_back(std::move(e));
        }
        marks[std::to_string(id)] = std::move(items);
    }
    Json root = Json::object();
    root["rates"] = std::move(rates);
    root["marks"] = std::move(marks);
    return playback::stored::write(root);
}

// The memory is a value: this and the other with functions change a copy and return it, so a state
// already published to watchers is never altered under them.
FocusMemory FocusMemory::withRate(const QString& key, double rate) const {
    FocusMemory m = *this;
    std::erase_if(m.rates_, [&](const auto& e) { return e.first == key; });
    // Speed 1.0 is what rateFor answers for an unknown key, so it is forgotten instead of stored;
    // 1.0005 counts as 1.0 too. Other rates go to the back, which leaves the one set longest ago
    // in front, and the loop below drops from there until the limit holds.
    if (std::fabs(rate - 1.0) > 0.001) m.rates_.emplace_back(key, rate);
    while (m.rates_.size() > kMaxRates) m.rates_.erase(m.rates_.begin());
    return m;
}

FocusMemory FocusMemory::withMark(int64_t id, int64_t at) const {
    std::vector<Bookmark> list = marksOf(id);
    // A full list refuses a new mark instead of pushing out an old one.
    if (list.size() >= kMaxMarksPerFile) return *this;
    // A second mark on the same second changes nothing, so the note of the first one survives and
    // a second identifies its mark for withoutMark and withNote.
    if (std::any_of(list.begin(), list.end(), [&](const Bookmark& b) { return b.at == at; })) return *this;
    list.push_back(Bookmark{at, std::nullopt});
    sort_marks(list);
    FocusMemory m = *this;
    // The file is taken out and put back at the end, so the files over the limit, dropped from the
    // front below, are those that have gone longest without a new mark.
    std::erase_if(m.marks_, [&](const auto& e) { return e.first == id; });
    m.marks_.emplace_back(id, std::move(list));
    while (m.marks_.size() > kMaxMarkedFiles) m.marks_.erase(m.marks_.begin());
    return m;
}

FocusMemory FocusMemory::withoutMark(int64_t id, int64_t at) const {
    FocusMemory m = *this;
    for (auto it = m.marks_.begin(); it != m.marks_.end(); ++it) {
        if (it->first != id) continue;
        std::erase_if(it->second, [&](const Bookmark& b) { return b.at == at; });
        // A file whose last mark goes is removed, so it no longer counts against the limit of
        // marked files. The erase invalidates the iterator, which is why the loop must end right
        // after it.
        if (it->second.empty()) m.marks_.erase(it);
        break;
    }
    return m;
}

// Sets a note only on a mark that exists and creates none. A text of blanks alone cleans to
// nullopt and so removes the note.
FocusMemory FocusMemory::withNote(int64_t id, int64_t at, const QString& text) const {
    FocusMemory m = *this;
    const std::optional<QString> note = clean_note(text, true);
    for (auto& [key, list] : m.marks_) {
        if (key != id) continue;
        for (Bookmark& b : list)
            if (b.at == at) b.note = note;
    }
    return m;
}

std::vector<Bookmark> FocusMemory::marksOf(int64_t id) const {
    for (const auto& [key, list] : marks_)
        if (key == id) return list;
    return {};
}

double FocusMemory::rateFor(const QString& key) const {
    for (const auto& [k, rate] : rates_)
        if (k == key) return rate;
    return 1.0;
}

// Only real JSON booleans count. A missing member, a number or a string leaves that aid off, as
// does a stored value that is no object.
SpeechAids SpeechAids::fromJson(const QJsonValue& stored) {
    SpeechAids a;
    if (!stored.isObject()) return a;
    const QJsonObject o = stored.toObject();
    a.skipSilence = o.value(QStringLiteral("skipSilence")).isBool() && o.value(QStringLiteral("skipSilence")).toBool();
    a.voiceBoost = o.value(QStringLiteral("voiceBoost")).isBool() && o.value(QStringLiteral("voiceBoost")).toBool();
    return a;
}

QJsonValue SpeechAids::toJson() const {
    return QJsonObject{{QStringLiteral("skipSilence"), skipSilence}, {QStringLiteral("voiceBoost"), voiceBoost}};
}

// ------------------------------------------------------------------------------------ the core

namespace {
// Throws while the core library isn't initialized. The callers are coroutines, so the error
// reaches whoever awaits them and not the place that started the call.
ui::CorvaLibApiImpl& ready() {
    if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
    return ui::CorvaLib::instance().api();
}
std::string db_of(const QPointer<state::Container>& c) {
    if (!c) throw std::runtime_error("the state container is gone");
    return c->read(library::dbPathProvider).toStdString();
}
}  // namespace

QCoro::Task<api::FocusLibrary> CorvaFocusApi::library() {
    // The path is copied into the coroutine before the first suspension; after it the container is
    // no longer needed, so it may go while the core is working.
    const std::string db = db_of(container_);
    co_return co_await ready().focusLibrary(db);
}

QCoro::Task<std::optional<api::FocusItem>> CorvaFocusApi::entry(int64_t id) {
    const std::string db = db_of(container_);
    co_return co_await ready().focusEntry(db, id);
}

QCoro::Task<std::vector<api::FocusItem>> CorvaFocusApi::program(QString name) {
    const std::string db = db_of(container_);
    const std::string n = name.toStdString();
    co_return co_await ready().focusProgram(db, n);
}

// ------------------------------------------------------------------------------------ writes

LatestWrite::LatestWrite() : queue_(std::make_shared<library::SerialQueue>()) {}
// Turns already queued share this flag and finish without touching the destroyed object. The queue
// itself is held by every caller suspended in it, so it outlives this object as long as needed.
LatestWrite::~LatestWrite() { *alive_ = false; }

// Waits until the store holds this change or a newer one. The writer must fetch the value when it
// runs, not when it is passed in, because one write stands for every change published up to its
// start.
QCoro::Task<void> LatestWrite::changed(Writer write) {
    // Example: change 1 is being written when 2 and 3 are published. The turn of 2 sees written_
    // 1, notes that it holds 3 and writes the newest value; the turn of 3 then finds written_ 3
    // and returns without writing.
    const uint64_t mine = ++published_;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<library::SerialQueue> queue = queue_;
    std::function<QCoro::Task<void>()> turn = [this, alive, mine, write]() -> QCoro::Task<void> {
        // A write that started after this change was published holds it (or a newer value).
        if (!*alive || written_ >= mine) co_return;
        // Taken before the write begins: a change published while it is under way may not be in it
        // and has to keep its own turn. If the write throws, written_ stays as it was and a later
        // turn writes again.
        const uint64_t holds = published_;
        co_await write();
        if (*alive) written_ = std::max(written_, holds);
    };
    co_await queue->run(std::move(turn));
}

// ------------------------------------------------------------------------------------ controllers

const FocusMemory& FocusMemoryState::value() const {
    static const FocusMemory* empty = new FocusMemory();
    return memory ? *memory : *empty;
}

FocusMemoryController::FocusMemoryController() = default;
FocusMemoryController::~FocusMemoryController() = default;

FocusMemoryState FocusMemoryController::build(state::Ref ref) {
    // A rebuild gets a fresh queue and writer. The new queue also serves as the identity of this
    // load, which the turn below compares with load_ to tell whether it is outdated.
    load_ = std::make_shared<library::SerialQueue>();
    writes_ = std::make_unique<LatestWrite>();
    const std::shared_ptr<playback::PlaybackStore> store = ref.read(playback::playbackStoreProvider);
    auto queue = load_;
    // A store that answers at once finishes the load inside this build: its value is then the
    // build's own (a state set while building would be lost).
    auto early = std::make_shared<std::optional<FocusMemoryState>>();
    auto building = std::make_shared<bool>(true);
    queue->run([this, alive = lifetime(), queue, store, early, building]() -> QCoro::Task<void> {
        FocusMemory memory;
        try {
            memory = FocusMemory::parse(co_await store->read(kMemoryKey));
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "focus memory not read:" << e.what();
        }
        // Three ways to end: while build is still running, the value goes back as its result;
        // later it is set as state; if the controller is gone or has been built again, it is
        // dropped, so an old load can't replace a newer state.
        if (*building)
            *early = FocusMemoryState{std::move(memory)};
        else if (!alive.expired() && queue == load_)
            setState(FocusMemoryState{std::move(memory)});
    });
    *building = false;
    // With the load still pending this is a state without a memory, which watchers can tell from a
    // memory that is loaded and empty.
    return early->value_or(FocusMemoryState{});
}

// Puts an empty turn behind the load in the same queue, so it comes back only when the load is
// over. If the controller is gone by then, the answer is an empty memory.
QCoro::Task<FocusMemory> FocusMemoryController::loaded() {
    const std::weak_ptr<const void> alive = lifetime();
    auto queue = load_;
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await queue->run(std::move(nothing));
    if (alive.expired()) co_return FocusMemory{};
    co_return state().value();
}

QCoro::Task<void> FocusMemoryController::change(std::function<FocusMemory(const FocusMemory&)> edit) {
    const std::weak_ptr<const void> alive = lifetime();
    // An edit made before the load is over would start from an empty memory, and the late load
    // would then replace it.
    co_await loaded();
    if (alive.expired()) co_return;
    // The state is read, edited and set without a suspension in between, so edits that overlap
    // build on one another. It is published before the write, and views need not wait for the
    // store.
    setState(FocusMemoryState{edit(state().value())});
    const std::shared_ptr<playback::PlaybackStore> store = ref().read(playback::playbackStoreProvider);
    LatestWrite::Writer write = [this, alive, store]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;
        // Takes the state as it is when the turn comes, which LatestWrite relies on to let this
        // one write cover later changes.
        playback::PlaybackBatch batch{{kMemoryKey, state().value().toJson()}};
        co_await store->write(std::move(batch));
    };
    co_await writes_->changed(std::move(write));
}

// The engine comes first, so the change is heard without waiting for the load or the store. A
// speed the engine refuses is logged and still remembered, and without an engine only the memory
// changes.
QCoro::Task<void> FocusMemoryController::setRate(QString key, double rate) {
    if (std::shared_ptr<playback::MediaEngine> engine = ref().read(playback::mediaEngineProvider)) {
        try {
            co_await engine->setSpeed(rate);
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "speed not set:" << e.what();
        }
    }
    std::function<FocusMemory(const FocusMemory&)> edit = [key, rate](const FocusMemory& m) { return m.withRate(key, rate); };
    co_await change(std::move(edit));
}

QCoro::Task<void> FocusMemoryController::addMark(int64_t id, milliseconds position) {
    // Cuts the position to its whole second and never below zero: 65900 ms gives 65, and -1500 ms
    // gives 0.
    const int64_t at = std::max<int64_t>(0, position.count() / 1000);
    std::function<FocusMemory(const FocusMemory&)> edit = [id, at](const FocusMemory& m) { return m.withMark(id, at); };
    co_await change(std::move(edit));
}

QCoro::Task<void> FocusMemoryController::removeMark(int64_t id, int64_t at) {
    std::function<FocusMemory(const FocusMemory&)> edit = [id, at](const FocusMemory& m) { return m.withoutMark(id, at); };
    co_await change(std::move(edit));
}

QCoro::Task<void> FocusMemoryController::setNote(int64_t id, int64_t at, QString text) {
    std::function<FocusMemory(const FocusMemory&)> edit = [id, at, text](const FocusMemory& m) { return m.withNote(id, at, text); };
    co_await change(std::move(edit));
}

SpeechAidsController::SpeechAidsController() = default;
SpeechAidsController::~SpeechAidsController() = default;

SpeechAidsState SpeechAidsController::build(state::Ref ref) {
    load_ = std::make_shared<library::SerialQueue>();
    writes_ = std::make_unique<LatestWrite>();
    const std::shared_ptr<playback::SettingsStore> store = ref.read(playback::settingsStoreProvider);
    auto queue = load_;
    auto early = std::make_shared<std::optional<SpeechAidsState>>();  // as for the memory
    auto building = std::make_shared<bool>(true);
    queue->run([this, alive = lifetime(), queue, store, early, building]() -> QCoro::Task<void> {
        SpeechAids aids;
        try {
            aids = SpeechAids::fromJson(co_await store->read(kSpeechKey));
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "speech aids not read:" << e.what();
        }
        if (*building)
            *early = SpeechAidsState{aids};
        else if (!alive.expired() && queue == load_)
            setState(SpeechAidsState{aids});
    });
    *building = false;
    return early->value_or(SpeechAidsState{});
}

// Replaces both aids at once instead of editing the state, so a caller changing one has to pass
// the other one's current value along. It waits for the load first, which could otherwise
// overwrite the saved choice.
QCoro::Task<void> SpeechAidsController::save(SpeechAids aids) {
    const std::weak_ptr<const void> alive = lifetime();
    auto queue = load_;
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await queue->run(std::move(nothing));
    if (alive.expired()) co_return;
    setState(SpeechAidsState{aids});
    const std::shared_ptr<playback::SettingsStore> store = ref().read(playback::settingsStoreProvider);
    LatestWrite::Writer write = [this, alive, store]() -> QCoro::Task<void> {
        // The state is read at write time for LatestWrite's sake. It can be without aids after a
        // rebuild whose load is still pending, and then there is nothing to write.
        if (alive.expired() || !state().aids) co_return;
        co_await store->write(kSpeechKey, state().aids->toJson());
    };
    co_await writes_->changed(std::move(write));
}

// ------------------------------------------------------------------------------------ providers

const state::Provider<std::shared_ptr<FocusApi>> focusApiProvider =
    state::Provider<std::shared_ptr<FocusApi>>([](state::Ref ref) -> std::shared_ptr<FocusApi> {
        return std::make_shared<CorvaFocusApi>(ref.container());
    }).named("focusApi");

const state::FutureProvider<api::FocusLibrary> focusLibraryProvider =
    state::FutureProvider<api::FocusLibrary>([](state::Ref ref) -> QCoro::Task<api::FocusLibrary> {
        const std::shared_ptr<FocusApi> focus = ref.watch(focusApiProvider);
        co_return co_await focus->library();
    }).named("focusLibrary");

const state::FutureFamily<std::vector<api::FocusItem>, QString> focusProgramProvider =
    state::FutureFamily<std::vector<api::FocusItem>, QString>(
        [](state::Ref ref, const QString& name) -> QCoro::Task<std::vector<api::FocusItem>> {
            const std::shared_ptr<FocusApi> focus = ref.watch(focusApiProvider);
            // The name arrives by reference and the coroutine may outlive what it refers to, so it
            // is copied before the first suspension.
            const QString n = name;
            co_return co_await focus->program(n);
        })
        .named("focusProgram");

namespace {
// Registered during static initialization, before any container exists, so the hook gets the
// container as an argument. After a library refresh it drops the catalogue and the programmes of
// every name.
const bool kRefreshHook = [] {
    library::add_library_refresh_hook(50, [](state::Container& c) {
        c.invalidate(focusLibraryProvider);
        c.invalidate(focusProgramProvider);
    });
    return true;
}();
}  // namespace

const state::FutureProvider<WatchState> listenStateProvider =
    state::FutureProvider<WatchState>([](state::Ref ref) -> QCoro::Task<WatchState> {
        const state::FutureProvider<WatchState> audio = cinema::playStateProvider(QStringLiteral("audio"));
        co_return co_await cinema::settled_value(ref, audio, cinema::Taken::source);
    }).named("listenState");

const state::FutureProvider<std::vector<api::FocusItem>> focusInProgressProvider =
    state::FutureProvider<std::vector<api::FocusItem>>([](state::Ref ref) -> QCoro::Task<std::vector<api::FocusItem>> {
        // Both dependencies are taken through ref, so new listening progress or another api builds
        // the list again.
        const std::shared_ptr<FocusApi> focus = ref.watch(focusApiProvider);
        const WatchState listened = co_await cinema::settled_value(ref, listenStateProvider);
        std::vector<api::FocusItem> kept;
        // Keeps the order of recent. Ids without a resume point are skipped before the catalogue
        // is asked, which saves a query each; ids that are no focus item or whose file is missing
        // fall out after it.
        for (int64_t id : listened.recent) {
            if (!listened.resumeOf(id)) continue;
            std::optional<api::FocusItem> item = co_await focus->entry(id);
            if (item && !item->item.missing) kept.push_back(std::move(*item));
            // Queries run one after another and stop at the fifth item kept, so a long history
            // costs no more lookups than needed.
            if (kept.size() >= 5) break;
        }
        co_return kept;
    }).named("focusInProgress");

const state::NotifierProvider<FocusMemoryController> focusMemoryProvider =
    state::NotifierProvider<FocusMemoryController>().named("focusMemory");
const state::NotifierProvider<SpeechAidsController> speechAidsProvider =
    state::NotifierProvider<SpeechAidsController>().named("speechAids");

const state::FutureProvider<std::optional<api::FocusItem>> focusCurrentProvider =
    state::FutureProvider<std::optional<api::FocusItem>>([](state::Ref ref) -> QCoro::Task<std::optional<api::FocusItem>> {
        const std::optional<int64_t> id = ref.watch(library::currentLibraryIdProvider);
        if (!id) co_return std::nullopt;
        const std::shared_ptr<FocusApi> focus = ref.watch(focusApiProvider);
        co_return co_await focus->entry(*id);
    }).named("focusCurrent");

namespace {

// Starts a task nobody waits for and logs its failure. The inner lambda captures nothing and takes
// its values as parameters: those are copied into the coroutine and survive the lambda object,
// which is gone as soon as this function returns. The text is kept as a bare pointer, so it must
// be a literal.
void run_logged(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << w << e.what();
        }
    }(std::move(task), what);
}

// What identifies the current entry for the speed. Comparing it lets queue changes that leave the
// current entry alone, such as appending, pass without resetting a speed the listener has just
// chosen.
struct CurrentEntry {
    bool present = false;
    QUrl uri;
    std::optional<QString> key;
    bool operator==(const CurrentEntry&) const = default;
};

CurrentEntry current_of(const playback::QueueState& s) {
    const playback::QueueEntry* e = s.current();
    if (!e) return {};
    return CurrentEntry{true, e->source.uri, e->focusKey};
}

}  // namespace

const state::Provider<bool> focusSpeedProvider = state::Provider<bool>([](state::Ref ref) {
    state::Container& c = ref.container();
    QPointer<state::Container> container(&c);
    struct Watcher {
        // The entry last seen, and whether the engine's speed was last set for a programme and so
        // has to be undone for ordinary music.
        CurrentEntry last;
        bool programmeSpeed = false;
    };
    auto w = std::make_shared<Watcher>();
    // The global speed shortcuts remember a focus entry's speed through the memory.
    shell::rememberedRateHook(c) = [container](QString key, double rate) -> QCoro::Task<void> {
        if (!container) co_return;
        co_await container->notifier(focusMemoryProvider).setRate(key, rate);
    };
    auto sub = std::make_shared<state::Subscription>(c.watch(playback::queueProvider, [w, container](const playback::QueueState& s) {
        const CurrentEntry now = current_of(s);
        if (now == w->last) return;
        w->last = now;
        // An empty queue is noted in last but leaves programmeSpeed alone: after a podcast at 1.5
        // and an emptied queue, the next ordinary track still brings the speed back to 1.0.
        if (!container || !now.present) return;
        std::shared_ptr<playback::MediaEngine> engine = container->read(playback::mediaEngineProvider);
        if (!engine) return;
        if (now.key) {
            w->programmeSpeed = true;
            // Waits for the memory to load, so an entry that starts right after launch gets its
            // stored speed and not the default. The values are passed as parameters for the reason
            // given at run_logged.
            run_logged([](QPointer<state::Container> c, std::shared_ptr<playback::MediaEngine> e, QString key) -> QCoro::Task<void> {
                if (!c) co_return;
                const FocusMemory memory = co_await c->notifier(focusMemoryProvider).loaded();
                co_await e->setSpeed(memory.rateFor(key));
            }(container, engine, *now.key), "programme speed not applied:");
        } else if (w->programmeSpeed) {
            // Reset once, on the change from a programme to an ordinary entry. From one ordinary
            // track to the next the speed stays as it is, since it wasn't set here.
            w->programmeSpeed = false;
            run_logged(engine->setSpeed(1.0), "speed not reset:");
        }
    }));
    // Library items opened elsewhere (search, history, home) that are focus items play with their
    // programme in the focus player.
    views::focus_opener_hook(c) = [container](api::LibraryItem item, std::function<bool()> shown) -> QCoro::Task<bool> {
        // False hands the item back to the caller, to be played as an ordinary track. That covers
        // a container that is gone, a failed lookup and an item that is no focus item.
        if (!container) co_return false;
        std::optional<api::FocusItem> focusItem;
        try {
            const std::shared_ptr<FocusApi> api = container->read(focusApiProvider);
            focusItem = co_await api->entry(item.id);
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "focus entry not read, the item plays as a track:" << e.what();
        }
        if (!container || !focusItem) co_return false;
        // The player opens only after the queue has been filled and only if the caller's view is
        // still on screen, so a slow start doesn't pull someone away from a page opened meanwhile.
        // An empty shown function means no navigation.
        co_await playFocusItem(*container, *focusItem);
        if (container && shown && shown())
            if (const std::shared_ptr<router::Router> r = container->read(router::routerProvider))
                r->push(QStringLiteral("/listen/focus/player"));
        co_return true;
    };
    // This closure is also what keeps the subscription alive after the body returns; assigning an
    // empty one ends the watch. The hooks are cleared because they belong to the container and not
    // to this provider.
    ref.onDispose([sub, container] {
        *sub = state::Subscription();
        if (container) {
            shell::rememberedRateHook(*container) = nullptr;
            views::focus_opener_hook(*container) = nullptr;
        }
    });
    return true;
}).named("focusSpeed");

const state::Provider<bool> focusSpeechProvider = state::Provider<bool>([](state::Ref ref) {
    state::Container& c = ref.container();
    QPointer<state::Container> container(&c);
    struct Watcher {
        // The pair last sent to the engine, skip silence first and voice boost second. It starts
        // empty, so the first pair is sent even when both are off.
        std::optional<std::pair<bool, bool>> applied;
        bool focus = false;
        SpeechAids aids;
    };
    auto w = std::make_shared<Watcher>();
    auto apply = [w, container] {
        if (!container) return;
        std::shared_ptr<playback::MediaEngine> engine = container->read(playback::mediaEngineProvider);
        // Returns before applied is noted, so with no engine yet the next queue or aids change
        // tries again.
        if (!engine) return;
        // The aids are meant for speech: on an entry without a focusKey both are asked off,
        // whatever the setting says, and they return with the next focus entry.
        const std::pair<bool, bool> want{w->focus && w->aids.skipSilence, w->focus && w->aids.voiceBoost};
        if (w->applied == want) return;
        w->applied = want;
        run_logged(engine->setSpeechAids(want.first, want.second), "speech aids not applied:");
    };
    auto queueSub = std::make_shared<state::Subscription>(c.watch(playback::queueProvider, [w, apply](const playback::QueueState& s) {
        const playback::QueueEntry* e = s.current();
        w->focus = e && e->focusKey;
        apply();
    }));
    auto aidsSub = std::make_shared<state::Subscription>(c.watch(speechAidsProvider, [w, apply](const SpeechAidsState& s) {
        w->aids = s.aids.value_or(SpeechAids{});
        apply();
    }));
    {
        // Takes over what is already there, for an entry that was current before the watches
        // began. Both fields are set before the single apply, so the engine isn't sent a
        // half-filled pair.
        const playback::QueueEntry* e = c.read(playback::queueProvider).current();
        w->focus = e && e->focusKey;
        w->aids = c.read(speechAidsProvider).aids.value_or(SpeechAids{});
        apply();
    }
    ref.onDispose([queueSub, aidsSub] {
        *queueSub = state::Subscription();
        *aidsSub = state::Subscription();
    });
    return true;
}).named("focusSpeech");

// ------------------------------------------------------------------------------------ queue

playback::QueueEntry focusQueueEntry(const api::FocusItem& item) {
    // Starts from the library's entry and replaces what differs for focus: the programme stands in
    // as artist and album, the entry is never treated as a video or an online one, and focusKey
    // ties it to the remembered speed.
    playback::QueueEntry e = library::queueEntryOf(item.item);
    const QString program = q(item.program);
    e.title = q(item.item.title);
    e.artist = program;
    e.album = program;
    e.isVideo = false;
    e.focusKey = focusKeyOf(item.kind, program);
    e.onlineVideoId.reset();
    return e;
}

QCoro::Task<void> playFocus(playback::QueueController& queue, std::vector<api::FocusItem> items, int start, bool fromStart) {
    std::vector<playback::QueueEntry> entries;
    entries.reserve(items.size());
    for (const api::FocusItem& i : items) entries.push_back(focusQueueEntry(i));
    co_await queue.playAll(std::move(entries), start, true, fromStart);
}

// Plays the item within its whole programme, so the following episodes or chapters are queued too.
// An unreadable programme isn't fatal: the list stays empty and the item plays alone.
QCoro::Task<void> playFocusItem(state::Container& container, api::FocusItem item) {
    QPointer<state::Container> c(&container);
    std::vector<api::FocusItem> list;
    try {
        const state::FutureProvider<std::vector<api::FocusItem>> program = focusProgramProvider(q(item.program));
        list = co_await value_of(c, program);
    } catch (const std::exception& e) {
        qCWarning(kvFocus) << "programme not read, the item plays alone:" << e.what();
    }
    if (!c) co_return;
    int start = -1;
    // The item is looked up by id, as its place in the programme isn't known beforehand. If an id
    // occurs twice, the last occurrence is taken.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].item.id == item.item.id) start = int(i);
    // Also the case when the programme was read but doesn't contain the item; playing it alone is
    // better than starting another one.
    if (start < 0) {
        list = {item};
        start = 0;
    }
    co_await playFocus(c->notifier(playback::queueProvider), std::move(list), start);
}

// Listening time left at the given speed: 60 minutes at position 15 and speed 1.5 leave 45 / 1.5 =
// 30 minutes. A position past the end gives zero, and a speed that is zero, negative or NaN counts
// as 1.0.
milliseconds leftAt(milliseconds duration, milliseconds position, double rate) {
    if (position > duration) return milliseconds(0);
    const double r = rate > 0 ? rate : 1.0;
    return milliseconds(std::llround(double((duration - position).count()) / r));
}

QString bookmarksText(const ChapterTitleOf& chapterTitle, const ClockOf& clock, const std::vector<Bookmark>& marks,
                      const QString& path, const QString& title) {
    // The title, the path and a blank line come first, then a line for each mark in the order
    // given. A mark with neither chapter nor note is just its time, and an empty chapterTitle
    // function simply adds no chapters.
    QStringList lines{title, path, QString()};
    for (const Bookmark& b : marks) {
        QStringList parts{clock(b.at)};
        if (std::optional<QString> c = chapterTitle ? chapterTitle(b.at) : std::nullopt) parts << *c;
        if (b.note) parts << *b.note;
        lines << parts.join(QStringLiteral(" · "));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ------------------------------------------------------------------------------------ texts

QString shortDuration(milliseconds d, const l10n::L10n&) { return library::short_duration(d.count() / 1000); }

// Podcast items are counted as episodes, course items as lessons and audiobook items as parts. No
// zero form is given here, unlike in summaryLine.
QString itemsCount(const l10n::L10n& t, api::FocusKind kind, int64_t count) {
    using l10n::Text;
    switch (kind) {
        case api::FocusKind::podcast: return library::counted(t, std::nullopt, Text::fcEpisodesOne, Text::fcEpisodesOther, count);
        case api::FocusKind::course: return library::counted(t, std::nullopt, Text::fcLessonsOne, Text::fcLessonsOther, count);
        case api::FocusKind::audiobook: return library::counted(t, std::nullopt, Text::fcPartsOne, Text::fcPartsOther, count);
    }
    return QString();
}

QString kindLabel(const l10n::L10n& t, api::FocusKind kind) { return library::focus_kind_label(t, kind); }

QString summaryLine(const l10n::L10n& t, const api::FocusLibrary& lib) {
    using l10n::Text;
    QStringList parts{
        library::counted(t, Text::fcPodcastsZero, Text::fcPodcastsOne, Text::fcPodcastsOther, lib.podcasts),
        library::counted(t, Text::fcCoursesZero, Text::fcCoursesOne, Text::fcCoursesOther, lib.courses),
        library::counted(t, Text::fcBooksZero, Text::fcBooksOne, Text::fcBooksOther, lib.audiobooks)};
    // Hours are named only from one full hour on, so a small library doesn't read as zero hours:
    // 3599 seconds add nothing, 7200 add 2.
    if (lib.totalDuration >= 3600)
        parts << library::filled(t.fcHours(), {{"n", QString::number(std::llround(lib.totalDuration / 3600))}});
    return parts.join(QStringLiteral(" · "));
}

// The time is shown as given; the speed only fills the label and doesn't divide the time again.
QString timeLeftText(const l10n::L10n& t, milliseconds left, double speed) {
    return library::filled(t.fcLeftAt(), {{"time", shortDuration(left, t)}, {"speed", playback::speed_label(speed)}});
}

// ------------------------------------------------------------------------------------ files

QString transcriptBase(const QString& mediaPath) {
    // The extension is cut within the file name only, and a leading dot names no extension.
    const qsizetype slash = std::max(mediaPath.lastIndexOf(QLatin1Char('/')), mediaPath.lastIndexOf(QLatin1Char('\\')));
    // Example: "/a/ep.01.mp3" gives "/a/ep.01", since only the last dot counts. "/a.b/talk" and
    // "/a/.talk" come back whole, because the dot lies in the folder or begins the name.
    const qsizetype dot = mediaPath.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1 && dot > 0) return mediaPath.left(dot);
    return mediaPath;
}

QString vttText(const QString& text) {
    // The pair comes first among the alternatives, so a CRLF is one break and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QStringList kept;
    for (QString line : text.split(lineBreak)) {
        line = line.trimmed();
        // Drops what isn't speech: blank lines, the header, the opening line of a note, timing
        // lines and cue numbers. A line of digits alone is taken as a cue number.
        if (line.isEmpty() || line.startsWith(QLatin1String("WEBVTT")) || line.startsWith(QLatin1String("NOTE")) ||
            line.contains(QLatin1String("-->")) || digits.match(line).hasMatch())
            continue;
        // Markup goes and the words inside it stay: "<i>Hello</i> there" becomes "Hello there".
        kept << line.remove(tag);
    }
    return kept.join(QLatin1Char('\n'));
}

namespace {

// The bytes of a regular file of at most `limit` bytes, opened without following a link and
// without waiting (a FIFO or a device named like a transcript is refused at once, not read).
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 limit) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Size and type are asked of the open descriptor and not of the path, so they describe the
    // very file that is read below even if the path is replaced meanwhile.
    struct stat st {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        // Read one byte past the limit: a file that grew after the size check is refused too.
        QByteArray read(limit + 1, Qt::Uninitialized);
        qint64 got = 0;
        bool failed = false;
        while (got < read.size()) {
            // A read may return less than asked for or be interrupted by a signal, so the loop
            // goes on until the end of the file (0), an error, or a full buffer.
            const ssize_t n = ::read(fd, read.data() + got, size_t(read.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += n;
        }
        // A partly read file is refused as a whole and not returned shortened. The buffer has room
        // for limit + 1 bytes, so a full one means the file is over the limit.
        if (!failed && got <= limit) {
            read.truncate(got);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

// Runs `work` on a thread of its own; the awaiting coroutine goes on on its own thread with the
// answer (or the exception) once the work is done.
template <class T, class Work>
QCoro::Task<T> onOwnThread(Work work) {
    // Shared, never moved: Qt 6.4's promise does not survive being moved from.
    const auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // The thread is detached and nothing can stop it, so the work must own all it uses and stay
    // away from the container and the views. It shares the promise, which therefore lives until
    // finish even if the waiting side is gone.
    std::thread([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            // An exception leaving a thread's function would end the process; stored in the
            // promise, it is thrown at the co_await instead.
            promise->setException(std::current_exception());
        }
        promise->finish();
    }).detach();
    const T answer = co_await future;
    co_return answer;
}

}  // namespace

std::optional<QString> loadSidecarTranscript(const QString& mediaPath) {
    const QString base = transcriptBase(mediaPath);
    // For "ep.mp3" this tries "ep.txt" and then "ep.vtt". A plain text wins, but one that is
    // unreadable, too large or blank lets the other have its turn.
    for (const char* ext : {"txt", "vtt"}) {
        const std::optional<QByteArray> bytes = readSmallRegularFile(base + QLatin1Char('.') + QLatin1String(ext), kMaxTranscriptBytes);
        if (!bytes) continue;
        const QString text = QString::fromUtf8(*bytes);  // malformed sequences become U+FFFD
        const QString out = qstrcmp(ext, "vtt") == 0 ? vttText(text) : text.trimmed();
        if (!out.isEmpty()) return out;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> loadSidecarTranscriptAsync(QString mediaPath) {
    // Named first: g++ 12 destroys a capturing lambda twice beside a co_await in one expression.
    auto load = [mediaPath] { return loadSidecarTranscript(mediaPath); };
    auto task = onOwnThread<std::optional<QString>>(std::move(load));
    co_return co_await std::move(task);
}

// Replaces the characters that file systems refuse in names, path separators included, after the
// name is put together, so the title and the word are both covered: "A/B: C" with the word "Marks"
// gives "A_B_ C - Marks.txt".
QString bookmarksFileName(const QString& title, const QString& word) {
    QString name = title + QStringLiteral(" - ") + word + QStringLiteral(".txt");
    for (QChar& ch : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(ch)) ch = QLatin1Char('_');
    return name;
}

// Compares without regard to case, so "notes.TXT" stays as it is, while "notes.v2" becomes
// "notes.v2.txt".
QString withTxt(const QString& path) {
    return path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".txt");
}

bool writeTextFile(const QString& path, const QString& text) {
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure partway
    // leaves an existing file with its old content.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QCoro::Task<bool> writeTextFileAsync(QString path, QString text) {
    auto write = [path, text] { return writeTextFile(path, text); };
    auto task = onOwnThread<bool>(std::move(write));
    co_return co_await std::move(task);
}

// Kept behind a provider, so the saving can be replaced as a whole. The function it holds has
// three outcomes: the path written, nullopt when no file was picked, and an exception when the
// write failed.
const state::Provider<TextSaver> textSaverProvider = state::Provider<TextSaver>([](state::Ref) -> TextSaver {
    return [](QString suggestedName, QString text) -> QCoro::Task<std::optional<QString>> {
        QVariantMap options = views::portal_type_group(QStringLiteral("Texte"), {QStringLiteral("txt")});
        options.insert(QStringLiteral("current_name"), suggestedName);
        const QStringList picked = co_await views::portal_save_file(suggestedName, std::move(options));
        if (picked.isEmpty()) co_return std::nullopt;
        // The name can be edited in the dialog, so the ending is ensured on what was picked, and
        // the path returned is the one really written.
        const QString path = withTxt(picked.first());
        // A folder on a stalled network share would hold the window: the write runs off it.
        const bool written = co_await writeTextFileAsync(path, text);
        if (!written) throw std::runtime_error("bookmarks not written: " + path.toStdString());
        co_return path;
    };
}).named("textSaver");

}  // namespace kestova::focus
