/*
 * Holds the models behind the focus views: the library screen, a programme's item list and the
 * player. start() in the shared base finds a container and calls attach(), where a model copies
 * provider values into members and subscribes to later changes. For the two list models,
 * relayout() then turns those members into finished rows, so it has to run before changed()
 * whenever an input of the rows is replaced. User actions go back to providers, the router or the
 * media engine, mostly as coroutines started through run_logged(). A model or container can vanish
 * while such a coroutine waits, so they carry weak handles and check them again afterwards.
 */
#include "kestova/focus/focus_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QLocale>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/keymap.hpp"
#include "kestova/state/later.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvFocus)

namespace kestova::focus {

using namespace std::chrono;

namespace {

// Looked up anew on each call, so text built after a language change is in the new language. Rows
// that already hold finished strings stay as they were until relayout() runs.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A seed for a placeholder tone from a name.
int tone_seed(const QString& name) { return int(qHash(name) & 0x7fffffff); }

// Starts the task and returns without waiting; exceptions derived from std::exception end up in
// the log, not with the caller. The inner lambda has no captures on purpose: the closure is a
// temporary that is gone once the first suspension returns, whereas its parameters live in the
// coroutine frame. Only the pointer `what` is kept, so pass a string literal.
void run_logged(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << w << e.what();
        }
    }(std::move(task), what);
}

template <class T>
const T* value_or_null(const state::AsyncValue<T>& v) {
    return v.value();
}

}  // namespace

void openFocusPlayer(state::Container& container) {
    if (const std::shared_ptr<router::Router> r = container.read(router::routerProvider))
        r->push(QStringLiteral("/listen/focus/player"));
}

void openProgram(state::Container& container, const QString& name) {
    if (const std::shared_ptr<router::Router> r = container.read(router::routerProvider))
        r->push(router::build_location(QStringLiteral("/listen/focus/program"), {{QStringLiteral("name"), name}}));
}

// ------------------------------------------------------------------------------------ base

FocusViewModel::FocusViewModel(QObject* parent) : QObject(parent) {
    // Rows contain translated strings, so they are rebuilt before QML is told to read them again.
    // The virtual relayout() is reached later through the signal, not during construction, so the
    // derived version runs.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        relayout();
        emit changed();
    });
}

// alive_ is shared with callbacks that can outlive the model. Clearing the flag matters even
// though the pointer is released here too, because a copy held by a shown() callback keeps the
// flag itself in existence.
FocusViewModel::~FocusViewModel() { *alive_ = false; }

// A container set explicitly wins, then the one start() attached to, and the QML engine is asked
// last. Remembering the attached one keeps later calls on the container whose values the model is
// showing.
state::Container* FocusViewModel::effective() const {
    if (container_) return container_;
    if (attached_) return attached_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// Before componentComplete() the container is only stored, so setting properties during QML
// creation does not attach early. After that, a new container restarts the model at once.
void FocusViewModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
    if (complete_) start();
}

void FocusViewModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

void FocusViewModel::setWidth(double w) {
    if (w == width_) return;
    // The layout mode is compared across the change, so dragging a window edge rebuilds the rows
    // only when compact() flips, not for each new width.
    const bool was = compact();
    width_ = w;
    if (was != compact()) relayout();
    emit changed();
}

void FocusViewModel::componentComplete() {
    complete_ = true;
    start();
}

// Can run again when the container changes. Old subscriptions go first, and attached_ is emptied
// before effective() is asked, since otherwise the previous container would be found again.
// relayout() comes after attach() because attach() may fill the members without building the rows.
void FocusViewModel::start() {
    watches_.clear();
    attached_.clear();
    state::Container* c = effective();
    attached_ = c;
    if (c) attach(*c);
    relayout();
    emit changed();
}

// Returns a check that can still be called after the model is destroyed: it captures the flag and
// the host, not `this`, and tests the flag first. The host is the one set at the time of this
// call. Without a host the answer is false, so nothing navigates.
std::function<bool()> FocusViewModel::shown() const {
    return [alive = alive_, host = host_] { return *alive && host && host->isVisible(); };
}

void FocusViewModel::leave() {
    state::Container* c = effective();
    if (!c) return;
    const std::shared_ptr<router::Router> r = c->read(router::routerProvider);
    if (!r) return;
    // With nothing to go back to, for instance when the page was the first location opened, the
    // focus list takes the place of the current page.
    if (r->canPop())
        r->pop();
    else
        r->go(QStringLiteral("/listen/focus"));
}

// ------------------------------------------------------------------------------------ focus screen

void FocusScreenModel::setInitialFilter(const QString& name) {
    // An unknown name means all. The initial filter is applied only until the user picks one;
    // after that it still steers title() but leaves the list alone.
    initial_ = filter_of(name).value_or(FocusFilter::all);
    if (!filterChosen_) filter_ = initial_;
    relayout();
    emit changed();
}

void FocusScreenModel::setFilter(const QString& name) {
    const std::optional<FocusFilter> f = filter_of(name);
    // Picking the filter that is already active still counts the first time, because it fixes the
    // choice. With initial "books", setFilter("books") sets filterChosen_, and a later
    // setInitialFilter("all") then no longer changes the list. Unknown names are ignored.
    if (!f || (*f == filter_ && filterChosen_)) return;
    filter_ = *f;
    filterChosen_ = true;
    relayout();
    emit changed();
}

QVariantList FocusScreenModel::filterOptions() const {
    const auto& t = texts();
    return {QVariantMap{{"value", "all"}, {"label", q(t.fcAll())}},
            QVariantMap{{"value", "podcasts"}, {"label", q(t.fcPodcasts())}},
            QVariantMap{{"value", "courses"}, {"label", q(t.fcCourses())}},
            QVariantMap{{"value", "books"}, {"label", q(t.fcAudiobooks())}}};
}

// Follows the initial filter rather than the current one, so the heading stays put while the user
// switches between filters.
QString FocusScreenModel::title() const {
    const auto& t = texts();
    if (compact()) return q(t.navFocus());
    return q(initial_ == FocusFilter::books ? t.fcAudiobooks() : t.navPodcasts());
}

QString FocusScreenModel::summary() const {
    const api::FocusLibrary* lib = library_.value();
    // An AsyncValue can carry an error and an older value together, so the error is tested
    // separately and hides the summary.
    return lib && !library_.hasError() ? summaryLine(texts(), *lib) : QString();
}

QString FocusScreenModel::error() const { return library_.hasError() ? library_.errorText() : QString(); }

QString FocusScreenModel::phase() const {
    // An error counts only once loading has ended, so a retry with no earlier value shows
    // "loading" instead of the old error. "empty" refers to the whole library: a filter that
    // matches nothing still gives "content".
    if (library_.hasError() && !library_.isLoading()) return QStringLiteral("error");
    const api::FocusLibrary* lib = library_.value();
    if (!lib) return QStringLiteral("loading");
    return lib->programs.empty() ? QStringLiteral("empty") : QStringLiteral("content");
}

// Each source is handled in two steps: watch() delivers later changes, and a read picks up the
// value already there. The reads do not call relayout(), since start() does so once after attach()
// returns.
void FocusScreenModel::attach(state::Container& c) {
    watches_.push_back(c.watch(focusLibraryProvider, [this](const state::AsyncValue<api::FocusLibrary>& v) {
        library_ = v;
        relayout();
        emit changed();
    }));
    library_ = c.read(focusLibraryProvider);
    watches_.push_back(c.watch(focusInProgressProvider, [this](const state::AsyncValue<std::vector<api::FocusItem>>& v) {
        // A failed load empties the list instead of keeping items from an earlier result.
        progressItems_ = v.value() && !v.hasError() ? *v.value() : std::vector<api::FocusItem>{};
        relayout();
        emit changed();
    }));
    if (const auto* v = c.read(focusInProgressProvider).value()) progressItems_ = *v;
    watches_.push_back(c.watch(listenStateProvider, [this](const state::AsyncValue<WatchState>& v) {
        listened_ = v.value() ? *v.value() : WatchState{};
        relayout();
        emit changed();
    }));
    if (const auto* v = c.read(listenStateProvider).value()) listened_ = *v;
    watches_.push_back(c.watch(focusMemoryProvider, [this](const FocusMemoryState& s) {
        memory_ = s.value();
        relayout();
        emit changed();
    }));
    memory_ = c.read(focusMemoryProvider).value();
}

// Rebuilds the rows and the side panel from the cached members alone. They are cleared first, so a
// library that is missing or has failed leaves the screen without rows, in-progress ones included.
void FocusScreenModel::relayout() {
    const auto& t = texts();
    programs_.clear();
    inProgress_.clear();
    shownProgress_.clear();
    panel_.reset();
    const api::FocusLibrary* lib = library_.hasError() ? nullptr : library_.value();
    if (!lib) return;
    // Holds pointers into the value inside library_, so it must not outlive this call or a change
    // of library_. What is kept for later, panel_ and the rows, is copied out.
    std::vector<const api::FocusProgram*> filtered;
    for (const api::FocusProgram& p : lib->programs)
        if (passes(filter_, p.kind)) filtered.push_back(&p);
    for (const api::FocusItem& i : progressItems_)
        if (passes(filter_, i.kind)) shownProgress_.push_back(i);
    // The side panel's programme: the chosen one, else that of the newest item in progress, else
    // the first of the list.
    auto named = [&](const std::string& name) -> const api::FocusProgram* {
        for (const api::FocusProgram* p : filtered)
            if (p->name == name) return p;
        return nullptr;
    };
    // The lookup covers only programmes that pass the filter. A selection hidden by the filter
    // therefore falls through to the next candidate, but selected_ keeps its name and takes effect
    // again once the filter lets it through.
    const api::FocusProgram* panel = selected_ ? named(selected_->toStdString()) : nullptr;
    if (!panel && !shownProgress_.empty()) panel = named(shownProgress_.front().program);
    if (!panel && !filtered.empty()) panel = filtered.front();
    // The compact layout has no side panel, so panel_ stays empty there and no programme row is
    // marked as selected below.
    if (panel && !compact()) panel_ = *panel;

    for (const api::FocusItem& i : shownProgress_) {
        const QString program = q(i.program);
        // The speed is remembered per kind and programme, not per item, so parts of one programme
        // share it.
        const double speed = memory_.rateFor(focusKeyOf(i.kind, program));
        const milliseconds position = listened_.resumeOf(i.item.id).value_or(0ms);
        const std::optional<milliseconds> length = focusDuration(i.item);
        double progress = 0;
        // A position of 900000 ms in an item of 3600000 ms gives 0.25. The clamp covers a stored
        // position beyond the length, and the test avoids dividing by zero: an unknown or zero
        // length leaves the bar at 0.
        if (length && length->count() > 0)
            progress = std::clamp(double(position.count()) / double(length->count()), 0.0, 1.0);
        QVariantMap row{{"id", qint64(i.item.id)},
                        {"title", q(i.item.title)},
                        {"caption", kindLabel(t, i.kind) + QStringLiteral(" · ") + program},
                        {"cover", i.item.thumbnail ? q(*i.item.thumbnail) : QString()},
                        {"seed", tone_seed(program)},
                        {"progress", progress},
                        {"left", length ? timeLeftText(t, leftAt(*length, position, speed), speed) : QString()}};
        inProgress_.push_back(row);
    }
    for (const api::FocusProgram* p : filtered) {
        const QString name = q(p->name);
        QStringList caption{kindLabel(t, p->kind)};
        // Left out when the author is also the programme's name, so the caption does not say the
        // same thing twice.
        if (p->author && *p->author != p->name) caption << q(*p->author);
        caption << itemsCount(t, p->kind, p->partCount);
        // totalDuration is a fractional number of seconds and is rounded before formatting, so
        // 1799.6 counts as 1800 seconds. The selected flag compares with panel_, not selected_, so
        // a programme shown by default is marked too.
        programs_.push_back(QVariantMap{
            {"name", name},
            {"caption", caption.join(QStringLiteral(" · "))},
            {"cover", p->cover ? q(*p->cover) : QString()},
            {"seed", tone_seed(name)},
            {"duration", shortDuration(seconds(std::llround(p->totalDuration)), t)},
            {"selected", panel_ && panel_->name == p->name}});
    }
}

void FocusScreenModel::tapProgram(const QString& name) {
    state::Container* c = effective();
    if (!c) return;
    // A narrow window opens the programme as its own page. A wide one only moves the selection,
    // and relayout() then updates the panel and the selected flags together.
    if (compact()) {
        openProgram(*c, name);
        return;
    }
    selected_ = name;
    relayout();
    emit changed();
}

void FocusScreenModel::resume(int index) {
    state::Container* c = effective();
    // The index comes from the view and is checked because the list may have shrunk since.
    // shownProgress_ is filled in the same order as the rows of inProgress_, which is what lets
    // one index serve both.
    if (!c || index < 0 || index >= int(shownProgress_.size())) return;
    QPointer<state::Container> container(c);
    // Copied, because a provider change can rebuild shownProgress_ while playback is starting.
    const api::FocusItem item = shownProgress_[std::size_t(index)];
    const std::function<bool()> isShown = shown();
    run_logged([](QPointer<state::Container> c, api::FocusItem item, std::function<bool()> isShown) -> QCoro::Task<void> {
        if (!c) co_return;
        co_await playFocusItem(*c, item);
        // The container is tested again after the wait, and the player opens only if the view is
        // still visible, so a user who has moved on is not pulled back. If starting throws, this
        // line is not reached.
        if (c && isShown()) openFocusPlayer(*c);
    }(container, item, isShown), "focus item not resumed:");
}

void FocusScreenModel::retry() {
    // Nothing is fetched directly here; the new state comes in through the watch set up in
    // attach().
    if (state::Container* c = effective()) c->invalidate(focusLibraryProvider);
}

void FocusScreenModel::push(const QString& location) {
    if (state::Container* c = effective())
        if (const std::shared_ptr<router::Router> r = c->read(router::routerProvider)) r->push(location);
}

// ------------------------------------------------------------------------------------ programme

std::vector<ItemRowState> item_row_states(const std::vector<api::FocusItem>& items, const WatchState& listened,
                                          std::optional<int64_t> currentId) {
    // The result runs parallel to items: entry i describes items[i].
    std::vector<ItemRowState> out(items.size());
    std::optional<int64_t> current = currentId;
    // Takes the first id in the recent list that belongs to this programme. With recent ids 9, 4,
    // 7 and items 4 and 7, id 9 is passed over and 4 becomes current. A given currentId that
    // matches no item skips this search, and no row is current.
    if (!current) {
        // The item of this programme played most recently stands in for the current entry.
        for (int64_t id : listened.recent) {
            if (std::any_of(items.begin(), items.end(), [&](const api::FocusItem& i) { return i.item.id == id; })) {
                current = id;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int64_t id = items[i].item.id;
        out[i].done = listened.isSeen(id);
        out[i].current = current && *current == id;
        out[i].started = listened.resumeOf(id).has_value();
    }
    return out;
}

void ProgramItemsModel::setName(const QString& n) {
    if (n == name_) return;
    name_ = n;
    // Without a container the name is only stored, and attach() subscribes with it later.
    if (state::Container* c = effective()) watchProgram(*c);
    emit changed();
}

void ProgramItemsModel::setKind(const QString& k) {
    if (k == kind_) return;
    kind_ = k;
    emit changed();
}

QString ProgramItemsModel::header() const {
    // The kind named by kind_ wins, then the one found in the library, then podcast. A kind_ that
    // matches none of the three names leaves the fallback in place.
    api::FocusKind kind = catalogueKind_.value_or(api::FocusKind::podcast);
    for (api::FocusKind k : {api::FocusKind::podcast, api::FocusKind::course, api::FocusKind::audiobook})
        if (kindName(k) == kind_) kind = k;
    return kindLabel(texts(), kind) + QStringLiteral(" · ") + name_;
}

void ProgramItemsModel::watchProgram(state::Container& c) {
    // Emptied first so that the previous programme's items are not listed under the new name while
    // the new ones load.
    items_.clear();
    const state::FutureProvider<std::vector<api::FocusItem>> p = focusProgramProvider(name_);
    // Kept apart from watches_ because it is replaced whenever the name changes, while the other
    // subscriptions stay as they are.
    programWatch_ = c.watch(p, [this](const state::AsyncValue<std::vector<api::FocusItem>>& v) {
        items_ = v.value() && !v.hasError() ? *v.value() : std::vector<api::FocusItem>{};
        relayout();
        emit changed();
    });
    if (const auto* v = c.read(p).value()) items_ = *v;
    relayout();
}

void ProgramItemsModel::attach(state::Container& c) {
    watchProgram(c);
    watches_.push_back(c.watch(listenStateProvider, [this](const state::AsyncValue<WatchState>& v) {
        listened_ = v.value() ? *v.value() : WatchState{};
        relayout();
        emit changed();
    }));
    if (const auto* v = c.read(listenStateProvider).value()) listened_ = *v;
    auto currentOf = [](const playback::QueueState& s) -> std::optional<int64_t> {
        // An empty result has two meanings here: nothing is current, or the current entry does not
        // come from the library. Code that must tell them apart has to look at the entry itself.
        const playback::QueueEntry* e = s.current();
        return e ? e->libraryId : std::nullopt;
    };
    watches_.push_back(c.watch(playback::queueProvider, [this, currentOf](const playback::QueueState& s) {
        const std::optional<int64_t> id = currentOf(s);
        // Queue changes that leave the current item alone are dropped. An empty id with an entry
        // present is let through, because currentId_ cannot tell that case from an empty queue.
        // relayout() reads the queue itself instead of relying on currentId_.
        if (id == currentId_ && (id || !s.current())) return;
        currentId_ = id;
        relayout();
        emit changed();
    }));
    currentId_ = currentOf(c.read(playback::queueProvider));
    // With nothing current in the queue, a non-library entry still counts as something current.
    watches_.push_back(c.watch(focusLibraryProvider, [this](const state::AsyncValue<api::FocusLibrary>& v) {
        // Reset before the search so that a programme no longer in the library loses its kind and
        // header() uses its fallback. The first programme with a matching name decides.
        catalogueKind_.reset();
        if (const api::FocusLibrary* lib = v.value())
            for (const api::FocusProgram& p : lib->programs)
                if (q(p.name) == name_) {
                    catalogueKind_ = p.kind;
                    break;
                }
        emit changed();
    }, true));
}

void ProgramItemsModel::relayout() {
    rows_.clear();
    state::Container* c = effective();
    const playback::QueueEntry* current = c ? c->read(playback::queueProvider).current() : nullptr;
    // A current entry that is no library item still is current: nothing of the list stands in.
    const std::optional<int64_t> currentId = current ? std::optional<int64_t>(current->libraryId.value_or(-1)) : std::nullopt;
    const std::vector<ItemRowState> states = item_row_states(items_, listened_, currentId);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const api::FocusItem& f = items_[i];
        const std::optional<milliseconds> length = focusDuration(f.item);
        QString icon = QStringLiteral("none");
        // Done takes precedence, so a finished item that is playing again keeps the done icon; its
        // "current" field still marks it.
        if (states[i].done)
            icon = QStringLiteral("done");
        else if (states[i].current || states[i].started)
            icon = QStringLiteral("play");
        rows_.push_back(QVariantMap{{"title", q(f.item.title)},
                                    {"icon", icon},
                                    {"current", states[i].current},
                                    {"missing", f.item.missing},
                                    {"duration", length ? library::formatClock(length->count()) : QString()}});
    }
}

void ProgramItemsModel::play(int index) {
    state::Container* c = effective();
    // An item whose file is missing is refused here, just like an index out of range.
    if (!c || index < 0 || index >= int(items_.size()) || items_[std::size_t(index)].item.missing) return;
    QPointer<state::Container> container(c);
    const std::function<bool()> isShown = shown();
    // The whole list goes along with the index, not just the chosen item. It is passed as a copy,
    // so a change to items_ during the wait does not affect what is played.
    run_logged([](QPointer<state::Container> c, std::vector<api::FocusItem> items, int index,
                  std::function<bool()> isShown) -> QCoro::Task<void> {
        if (!c) co_return;
        co_await playFocus(c->notifier(playback::queueProvider), std::move(items), index);
        if (c && isShown()) openFocusPlayer(*c);
    }(container, items_, index, isShown), "programme not played:");
}

// ------------------------------------------------------------------------------------ player

FocusPlayerModel::FocusPlayerModel(QObject* parent) : FocusViewModel(parent) {
    now_ = [] { return QDateTime::currentDateTime(); };
    tick_.setInterval(250);
    // Four times a second only positionChanged is emitted, which spares QML from reading the
    // bookmark, chapter and speed lists again on every tick.
    connect(&tick_, &QTimer::timeout, this, [this] { emit positionChanged(); });
}

// The deferred callback captures nothing of the model, which no longer exists when it runs.
FocusPlayerModel::~FocusPlayerModel() {
    // The in-progress lists reload when the user comes back. The container attached to, not the
    // engine's: by now the engine may have let go of the view's context. On a later turn: the
    // container may be in the middle of a change now.
    state::change_later(effective(), [](state::Container& c) { c.invalidate(listenStateProvider); });
}

void FocusPlayerModel::attach(state::Container& c) {
    QPointer<state::Container> container(&c);
    engine_ = c.read(playback::mediaEngineProvider);
    // Serves both as the watch callback and for the first value, so both take the same path.
    // Entries are compared as a whole, and a queue change that leaves the current entry equal has
    // no effect.
    auto onQueue = [this](const playback::QueueState& s) {
        const playback::QueueEntry* e = s.current();
        std::optional<playback::QueueEntry> next = e ? std::optional<playback::QueueEntry>(*e) : std::nullopt;
        if (next == entry_) return;
        entry_ = std::move(next);
        loadTranscript();
        emit changed();
        emit positionChanged();
    };
    watches_.push_back(c.watch(playback::queueProvider, onQueue));
    onQueue(c.read(playback::queueProvider));
    watches_.push_back(c.watch(playback::playbackProvider, [this](const state::AsyncValue<playback::PlaybackSnapshot>& v) {
        // Without a value the last snapshot stays, so the player does not jump back to an idle
        // state in between.
        if (const playback::PlaybackSnapshot* s = v.value()) {
            snapshot_ = *s;
            snapshotAt_ = now_();
        }
        // The timer stops while buffering as well, since there is no progress to show then.
        if (playing() && !snapshot_.buffering)
            tick_.start();
        else
            tick_.stop();
        emit changed();
        emit positionChanged();
    }));
    // Taken from the engine directly, so the view starts with the real state before the first
    // playback notification. Without an engine an idle snapshot stands in.
    snapshot_ = engine_ ? engine_->current() : engine::idle_snapshot();
    snapshotAt_ = now_();
    if (playing()) tick_.start();
    auto onItem = [this](const state::AsyncValue<std::optional<api::FocusItem>>& v) {
        item_ = v.value() && !v.hasError() ? *v.value() : std::nullopt;
        emit changed();
    };
    watches_.push_back(c.watch(focusCurrentProvider, onItem));
    onItem(c.read(focusCurrentProvider));
    // Finds the author of the programme that item_ belongs to, so item_ has to be set beforehand;
    // that is why onItem runs first below.
    auto onLibrary = [this](const state::AsyncValue<api::FocusLibrary>& v) {
        detail_.reset();
        if (const api::FocusLibrary* lib = v.value(); lib && item_)
            for (const api::FocusProgram& p : lib->programs)
                if (p.name == item_->program) {
                    if (p.author) detail_ = q(*p.author);
                    break;
                }
        emit changed();
    };
    watches_.push_back(c.watch(focusLibraryProvider, onLibrary));
    // The author depends on the current item as well as on the library, so a change of item
    // repeats the lookup even if the library stays the same.
    watches_.push_back(c.watch(focusCurrentProvider, [onLibrary, container](const auto&) {
        if (container) onLibrary(container->read(focusLibraryProvider));
    }));
    onLibrary(c.read(focusLibraryProvider));
    watches_.push_back(c.watch(focusMemoryProvider, [this](const FocusMemoryState& s) {
        memory_ = s.value();
        emit changed();
    }));
    memory_ = c.read(focusMemoryProvider).value();
    watches_.push_back(c.watch(speechAidsProvider, [this](const SpeechAidsState& s) {
        aids_ = s.aids;
        emit changed();
    }));
    aids_ = c.read(speechAidsProvider).aids;
    watches_.push_back(c.watch(playback::sleepTimerProvider, [this](const playback::SleepTimer& s) {
        sleep_ = s;
        emit changed();
    }));
    sleep_ = c.read(playback::sleepTimerProvider);
}

// The length reported by playback comes first, then the one stored with the queue entry. Zero
// means unknown, and callers must test for it before dividing.
milliseconds FocusPlayerModel::duration() const {
    if (snapshot_.duration >= 1us) return duration_cast<milliseconds>(snapshot_.duration);
    if (entry_ && entry_->duration) return duration_cast<milliseconds>(*entry_->duration);
    return 0ms;
}

microseconds FocusPlayerModel::position() const {
    microseconds p = engine_ ? engine_->current().position : snapshot_.position;
    // The later of the two positions counts, but only if both belong to the same source: 12.0 s
    // from the engine and 12.2 s in the snapshot give 12.2 s. Without the source check, the
    // position of the previous track could show up on the next one.
    if (engine_ && engine_->current().source == snapshot_.source) p = std::max(p, snapshot_.position);
    return std::max(0us, p);
}

QString FocusPlayerModel::headerLine() const {
    if (!item_) return QString();
    QString line = library::filled(texts().fcPartOf(), {{"kind", kindLabel(texts(), item_->kind)},
                                                         {"part", QString::number(item_->partNumber)},
                                                         {"parts", QString::number(item_->partCount)}});
    if (detail_) line += QStringLiteral(" · ") + *detail_;
    return line.toUpper();
}

QString FocusPlayerModel::albumLine() const {
    if (!entry_) return QString();
    QStringList parts;
    if (entry_->album) parts << *entry_->album;
    if (duration().count() > 0) parts << shortDuration(duration(), texts());
    return parts.join(QStringLiteral(" · "));
}

int FocusPlayerModel::seed() const {
    if (!entry_) return 0;
    // The album is preferred, so entries sharing an album get the same placeholder tone; the title
    // is used when the album is absent or empty.
    return tone_seed(entry_->album && !entry_->album->isEmpty() ? *entry_->album : entry_->title);
}

double FocusPlayerModel::fraction() const {
    const milliseconds d = duration();
    if (d.count() <= 0) return 0;
    return std::clamp(double(duration_cast<milliseconds>(position()).count()) / double(d.count()), 0.0, 1.0);
}

double FocusPlayerModel::barStep() const {
    const milliseconds d = duration();
    // One step is ten seconds expressed as a fraction of the length: about 0.017 for ten minutes,
    // and capped at 1 for anything shorter than ten seconds. An unknown length uses a fixed 0.05.
    return d.count() > 0 ? std::min(1.0, 10000.0 / double(d.count())) : 0.05;
}

QString FocusPlayerModel::elapsedText() const { return library::formatClock(duration_cast<milliseconds>(position()).count()); }

QString FocusPlayerModel::valueText() const {
    return elapsedText() + QStringLiteral(" / ") + library::formatClock(duration().count());
}

QString FocusPlayerModel::endsText() const {
    const milliseconds left = leftAt(duration(), duration_cast<milliseconds>(position()), snapshot_.speed);
    const QDateTime end = now_().addMSecs(left.count());
    const QString time = QString::fromStdString(
        l10n::format_date(l10n::L10nQml::instance()->intlLocale().toStdString(), end.toMSecsSinceEpoch(), "Hm"));
    // A speed of zero or less is shown as 1.0, the same substitute toggleTimer() uses.
    return library::filled(texts().fcEndsAt(), {{"time", time}, {"speed", playback::speed_label(snapshot_.speed > 0 ? snapshot_.speed : 1.0)}});
}

QString FocusPlayerModel::remainingText() const {
    // While the length is unknown the remaining time reads 0:00 rather than a negative time.
    const int64_t left = std::max<int64_t>(0, duration().count() - duration_cast<milliseconds>(position()).count());
    // This is time in the recording, not listening time: with 90 seconds left at double speed it
    // still shows 90 seconds. The sign is the typographic minus, not a hyphen.
    return QChar(0x2212) + library::formatClock(left);
}

QVariantList FocusPlayerModel::markers() const {
    QVariantList out;
    const milliseconds d = duration();
    if (!entry_ || !entry_->libraryId || d.count() <= 0) return out;
    // Bookmarks are stored in seconds and the length is in milliseconds: a mark at 90 in a
    // recording of 600000 ms lies at 0.15. The clamp keeps marks beyond the end on the bar.
    for (const Bookmark& b : memory_.marksOf(*entry_->libraryId))
        out << std::clamp(double(b.at) * 1000.0 / double(d.count()), 0.0, 1.0);
    return out;
}

QVariantList FocusPlayerModel::speeds() const {
    QVariantList out;
    for (double step : kSpeedSteps) {
        const QString label = playback::speed_label(step);
        // Speeds are floating-point numbers, so a step counts as selected within 0.01 rather than
        // on exact equality.
        out << QVariantMap{{"value", step},
                           {"label", label},
                           {"semantic", q(texts().fcSpeed()) + QLatin1Char(' ') + label},
                           {"selected", std::fabs(snapshot_.speed - step) < 0.01}};
    }
    return out;
}

QString FocusPlayerModel::timerLabel() const {
    return q(snapshot_.chapters.empty() ? texts().fcTimerFile() : texts().fcTimerChapter());
}

bool FocusPlayerModel::timerOn() const { return sleep_.endsAt.has_value() || sleep_.atEndOfTrack; }

void FocusPlayerModel::setTab(const QString& t) {
    if (t == tab_) return;
    tab_ = t;
    // The transcript is read only when its tab is opened; loadTranscript() returns at once if it
    // has already handled this address.
    if (tab_ == QLatin1String("text")) loadTranscript();
    emit changed();
}

std::optional<QString> FocusPlayerModel::chapterTitleAt(int64_t second) const {
    // A negative index means that no chapter covers this second. A chapter may also have no title,
    // so an empty result covers both cases.
    const int i = snapshot_.chapterAt(microseconds(second * 1'000'000));
    if (i < 0) return std::nullopt;
    return snapshot_.chapters[std::size_t(i)].title;
}

// Fractions of a second are cut off, not rounded: 65.9 is shown as 65 seconds.
QString FocusPlayerModel::clockOf(double second) const { return library::formatClock(int64_t(second) * 1000); }

QVariantList FocusPlayerModel::bookmarks() const {
    QVariantList out;
    if (!entry_ || !entry_->libraryId) return out;
    const auto& t = texts();
    for (const Bookmark& b : memory_.marksOf(*entry_->libraryId)) {
        // Matched by second, against the value addBookmark() leaves behind after adding a mark.
        const bool lit = highlighted_ && *highlighted_ == b.at;
        const QString clock = clockOf(double(b.at));
        out << QVariantMap{{"at", double(b.at)},
                           {"clock", clock},
                           {"chapter", chapterTitleAt(b.at).value_or(q(t.fcBookmark()))},
                           {"note", b.note.value_or(QString())},
                           {"hasNote", b.note.has_value()},
                           {"highlighted", lit},
                           {"semantic", q(t.fcBookmark()) + QLatin1Char(' ') + clock}};
    }
    return out;
}

QVariantList FocusPlayerModel::chapters() const {
    QVariantList out;
    const auto& t = texts();
    const int current = snapshot_.chapterAt(position());
    for (std::size_t i = 0; i < snapshot_.chapters.size(); ++i) {
        const auto& ch = snapshot_.chapters[i];
        const QString number = QString::number(i + 1);
        const bool titled = ch.title && !ch.title->isEmpty();
        // Chapter starts are in microseconds. A start of 90500000 becomes 90.5 seconds here, the
        // unit seekSecond() takes, and 90500 milliseconds for the clock text.
        const double start = double(ch.start.count()) / 1e6;
        out << QVariantMap{{"start", start},
                           {"clock", library::formatClock(ch.start.count() / 1000)},
                           {"title", titled ? *ch.title : q(t.fcChapters()) + QLatin1Char(' ') + number},
                           {"semantic", titled ? *ch.title : q(t.fcEpisode()) + number},
                           {"current", int(i) == current}};
    }
    return out;
}

void FocusPlayerModel::loadTranscript() {
    const QUrl address = entry_ ? entry_->source.uri : QUrl();
    // Queue changes call this too, so an address already dealt with is not read again.
    if (address == transcriptFor_) return;
    transcriptFor_ = address;
    transcript_.clear();
    emit transcriptChanged();
    if (!address.isLocalFile() || tab_ != QLatin1String("text")) {
        // Forgetting the address is what lets the call from setTab() get past the comparison
        // above. A remote address with the text tab open stays remembered, with an empty
        // transcript.
        if (tab_ != QLatin1String("text")) transcriptFor_ = QUrl();  // loaded when the tab opens
        return;
    }
    // Read off the UI thread: a FIFO or a stalled network folder there never holds the window.
    std::weak_ptr<bool> alive = alive_;
    run_logged([](FocusPlayerModel* self, std::weak_ptr<bool> alive, QUrl address, QString path) -> QCoro::Task<void> {
        const std::optional<QString> text = co_await loadSidecarTranscriptAsync(path);
        const std::shared_ptr<bool> live = alive.lock();
        // `self` is a plain pointer and must not be touched before the flag has been checked. The
        // address comparison drops a slow result when another entry has become current in the
        // meantime.
        if (!live || !*live || self->transcriptFor_ != address || !text) co_return;
        self->transcript_ = *text;
        emit self->transcriptChanged();
    }(this, alive, address, address.toLocalFile()), "transcript not loaded:");
}

void FocusPlayerModel::togglePlay() {
    if (state::Container* c = effective()) run_logged(c->notifier(playback::queueProvider).togglePlay(), "play/pause failed:");
}

void FocusPlayerModel::skip(int secs) {
    if (!engine_) return;
    // From 5 s, skip(-10) lands on 0; from 595 s of 600, skip(30) lands on 600. An engine duration
    // of zero means unknown, and then there is no upper limit.
    microseconds target = engine_->current().position + seconds(secs);
    if (target < 0us) target = 0us;
    const microseconds d = engine_->current().duration;
    if (d > 0us && target > d) target = d;
    run_logged(engine_->seek(target), "skip failed:");
}

void FocusPlayerModel::seekFraction(double f) {
    const milliseconds d = duration();
    // A fraction means nothing without a length, so the call is dropped while the length is
    // unknown. Otherwise 0.25 of 600000 ms seeks to 150000 ms.
    if (!engine_ || d.count() <= 0) return;
    run_logged(engine_->seek(milliseconds(std::llround(std::clamp(f, 0.0, 1.0) * double(d.count())))), "seek failed:");
}

void FocusPlayerModel::seekSecond(double second) {
    if (!engine_) return;
    run_logged(engine_->seek(milliseconds(std::llround(second * 1000))), "seek failed:");
}

void FocusPlayerModel::setSpeed(double step) {
    state::Container* c = effective();
    if (!c) return;
    // With a programme key the speed is stored in the focus memory, and the engine is not
    // addressed here. Without one there is nothing to store it under, so it goes straight to the
    // engine.
    if (const std::optional<QString> key = programmeKey())
        run_logged(c->notifier(focusMemoryProvider).setRate(*key, step), "speed not remembered:");
    else if (engine_)
        run_logged(engine_->setSpeed(step), "speed not set:");
}

void FocusPlayerModel::addBookmark() {
    state::Container* c = effective();
    if (!c || !engine_ || !entry_ || !entry_->libraryId) return;
    // Position and id are taken before the wait, so the mark belongs to the moment of the request
    // even if another entry starts while it is being stored.
    const milliseconds at = duration_cast<milliseconds>(engine_->current().position);
    const int64_t id = *entry_->libraryId;
    std::weak_ptr<bool> alive = alive_;
    run_logged([](FocusPlayerModel* self, std::weak_ptr<bool> alive, QPointer<state::Container> c, int64_t id,
                  milliseconds at) -> QCoro::Task<void> {
        if (!c) co_return;
        try {
            co_await c->notifier(focusMemoryProvider).addMark(id, at);
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "bookmark not stored:" << e.what();
        }
        const std::shared_ptr<bool> live = alive.lock();
        if (!live || !*live) co_return;
        // Whole seconds, the unit bookmarks() compares with: 83900 ms gives 83. The tab is set
        // directly because only the text tab needs the loading that setTab() does.
        self->highlighted_ = std::max<int64_t>(0, at.count() / 1000);
        self->tab_ = QStringLiteral("bookmarks");
        emit self->changed();
    }(this, alive, QPointer<state::Container>(c), id, at), "bookmark failed:");
}

void FocusPlayerModel::toggleTimer() {
    state::Container* c = effective();
    if (!c) return;
    auto& timer = c->notifier(playback::sleepTimerProvider);
    if (timerOn()) {
        timer.cancel();
        return;
    }
    // Read once, so the chapter lookup and the remaining time refer to the same position.
    const microseconds at = position();
    const int i = snapshot_.chapterAt(at);
    // Before the first chapter the index is -1, so the timer aims at the start of chapter 0. In
    // the last chapter, or without chapters, the end of the track is used instead.
    if (!snapshot_.chapters.empty() && i + 1 < int(snapshot_.chapters.size())) {
        const double speed = snapshot_.speed > 0 ? snapshot_.speed : 1.0;
        // Time in the recording is converted to real time: 90 seconds left in the chapter at speed
        // 1.5 give a timer of 60 seconds.
        const double ms = double(duration_cast<milliseconds>(snapshot_.chapters[std::size_t(i + 1)].start - at).count());
        timer.after(milliseconds(std::llround(ms / speed)));
    } else {
        timer.atEndOfTrack();
    }
}

void FocusPlayerModel::toggleVoiceBoost() {
    state::Container* c = effective();
    // Until the settings have arrived there is nothing to base a change on, and saving then would
    // overwrite the other settings with defaults. aids_ is not changed here; the watch on
    // speechAidsProvider sets it.
    if (!c || !aids_) return;
    SpeechAids next = *aids_;
    next.voiceBoost = !next.voiceBoost;
    run_logged(c->notifier(speechAidsProvider).save(next), "speech aids not saved:");
}

void FocusPlayerModel::removeMark(double at) {
    state::Container* c = effective();
    if (!c || !entry_ || !entry_->libraryId) return;
    // QML hands back the "at" value of a bookmark row as a double; it is a whole number of
    // seconds, so the conversion finds the same mark.
    run_logged(c->notifier(focusMemoryProvider).removeMark(*entry_->libraryId, int64_t(at)), "bookmark not removed:");
}

void FocusPlayerModel::saveNote(double at, const QString& text) {
    state::Container* c = effective();
    if (!c || !entry_ || !entry_->libraryId) return;
    run_logged(c->notifier(focusMemoryProvider).setNote(*entry_->libraryId, int64_t(at), text), "note not saved:");
}

void FocusPlayerModel::exportMarks() {
    state::Container* c = effective();
    if (!c || !entry_ || !entry_->libraryId) return;
    const auto& t = texts();
    const QString path = entry_->source.uri.isLocalFile() ? entry_->source.uri.toLocalFile() : entry_->source.uri.toString();
    // These callbacks use the model directly. That works because the text is complete before the
    // coroutine starts, so neither is passed on to it.
    ChapterTitleOf chapter = [this](int64_t s) { return chapterTitleAt(s); };
    ClockOf clock = [this](int64_t s) { return clockOf(double(s)); };
    const QString text = bookmarksText(chapter, clock, memory_.marksOf(*entry_->libraryId), path, entry_->title);
    const QString name = bookmarksFileName(entry_->title, q(t.fcBookmarks()));
    const TextSaver saver = c->read(textSaverProvider);
    // Translated up front, so the coroutine needs nothing from the model except to emit the
    // notice.
    const QString saved = q(t.fcSaved()), failed = q(t.fcSaveFailed());
    std::weak_ptr<bool> alive = alive_;
    run_logged([](FocusPlayerModel* self, std::weak_ptr<bool> alive, TextSaver saver, QString name, QString text,
                  QString saved, QString failed) -> QCoro::Task<void> {
        QString message;
        try {
            const std::optional<QString> at = co_await saver(name, text);
            // No path and no exception means nothing was saved and nothing failed, so no notice
            // appears.
            if (!at) co_return;
            message = saved + *at;
        } catch (const std::exception& e) {
            qCWarning(kvFocus) << "bookmarks not exported:" << e.what();
            message = failed;
        }
        const std::shared_ptr<bool> live = alive.lock();
        if (live && *live) emit self->notice(message);
    }(this, alive, saver, name, text, saved, failed), "export failed:");
}

// The result tells the caller whether the key was used up. Without a current entry nothing is, not
// even Escape.
bool FocusPlayerModel::key(int qtKey, int modifiers, bool autoRepeat) {
    if (!entry_) return false;
    if (qtKey == Qt::Key_Escape) {
        // A held Escape leaves only once, but its repeats still count as handled, so they do not
        // reach the page underneath. The bookmark key below works the same way, while the seek
        // keys do repeat when held.
        if (!autoRepeat) leave();
        return true;
    }
    state::Container* c = effective();
    if (!c) return false;
    const shell::Keymap& keymap = c->notifier(shell::keymapProvider).current();
    const auto action = keymap.actionFor(qtKey, modifiers, {shell::ShortcutScope::focus, shell::ShortcutScope::global});
    if (!action) return false;
    switch (*action) {
        case shell::ShortcutAction::bookmark:
            if (!autoRepeat) addBookmark();
            return true;
        case shell::ShortcutAction::seekBack: skip(-10); return true;
        case shell::ShortcutAction::seekForward: skip(30); return true;
        // Other actions, such as those of the global scope, are reported as unhandled so that the
        // caller can pass them on.
        default: return false;
    }
}

}  // namespace kestova::focus
