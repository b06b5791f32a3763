/*
 * A list model of the library's tracks that knows the total row count and loads items page by
 * page. A view's reads in data() call want(), which queues the page; pump() starts one fetch at a
 * time, and fetch() stores the answer and pumps again. A new generation_ makes answers in flight
 * void: reload() then empties the list, while refresh() keeps the rows and marks their pages
 * stale. The actions work on copies of the chosen items, taken from loaded pages, and many
 * continue in coroutines that test alive_ before they touch the model.
 */
#include "kestova/library/tracks_model.hpp"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <iterator>
#include <set>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/health_models.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/library/track_queue.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvTracks, "kestova.library.tracks")

namespace kestova::library {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString opt(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// Runs an action's task; its failure is logged, never thrown into the loop.
void logged(QCoro::Task<void> task, const char* what) {
    // The lambda captures nothing: task and label are parameters, which live in the coroutine,
    // while captures would die with the temporary lambda. The label is kept as a bare pointer, so
    // it has to outlast the task, as a string literal does.
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qCWarning(kvTracks) << w << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvTracks) << w << "failed";
        }
    }(std::move(task), what);
}
}  // namespace

TracksModel::TracksModel(QObject* parent) : QAbstractListModel(parent) {
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &TracksModel::applyFilterNow);
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit textsChanged();
        // The artist label may be the translated text for an unknown artist, so this role changes
        // with the language. An empty list has no last row to name.
        if (total_ > 0) emit dataChanged(index(0), index(total_ - 1), {ArtistLabelRole});
    });
}

// Coroutines hold a copy of this flag and stop when it turns false, before they use the destroyed
// model.
TracksModel::~TracksModel() { *alive_ = false; }

state::Container* TracksModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void TracksModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit containerChanged();
}

void TracksModel::setHost(QQuickItem* host) {
    if (host == host_) return;
    host_ = host;
    emit hostChanged();
}

void TracksModel::setFavoritesOnly(bool on) {
    if (on == favoritesOnly_) return;
    favoritesOnly_ = on;
    emit favoritesOnlyChanged();
    // The router hands a page its route values once the page is built, after this model started
    // with the default mode: the list is read again in the route's mode (an answer in flight for
    // the other mode is dropped by the reload's generation).
    if (started_) reload();
}

void TracksModel::componentComplete() { start(); }

void TracksModel::start() {
    if (started_) return;
    // Set before reload(), which calls start() itself while the flag is down; otherwise the two
    // would call each other without end.
    started_ = true;
    watchState();
    reload();
}

void TracksModel::watchState() {
    state::Container* c = effective();
    if (!c) return;
    watches_.push_back(c->watch(
        playback::queueProvider,
        [this](const playback::QueueState& q) {
            const playback::QueueEntry* e = q.current();
            const std::optional<int64_t> id = e ? e->libraryId : std::nullopt;
            // Most changes of a queue need not touch the current track, so the rows are told just
            // when the id differs.
            if (id == playingId_) return;
            playingId_ = id;
            if (total_ > 0) emit dataChanged(index(0), index(total_ - 1), {PlayingRole});
        },
        true));
    watches_.push_back(c->watch(
        shell::healthCountsProvider,
        [this](const state::AsyncValue<std::optional<api::HealthCounts>>& v) {
            const auto* counts = v.value();
            // Counts that are not there yet give 0, and a larger number is capped because the
            // property is an int.
            const int missing = counts && *counts ? static_cast<int>(std::min<uint64_t>((*counts)->missing, INT32_MAX)) : 0;
            if (missing == missingCount_) return;
            missingCount_ = missing;
            emit missingCountChanged();
        },
        true));
    // The library's change events (the indexer's scans, removals, tag edits elsewhere): the list
    // follows them without a reset, so the rows on screen and the selection stay.
    watches_.push_back(c->watch(views::libraryRevisionProvider, [this](const int&) { refresh(); }));
}

void TracksModel::refresh() {
    if (!started_) return;
    ++generation_;  // an answer in flight was read before the change
    // Frees the slot at once instead of waiting for the old fetch, which finds another generation_
    // when it returns and leaves this state alone.
    running_.reset();
    waiting_.clear();
    stale_.clear();
    // The pages stay in place, so the rows go on showing their old items until the new ones
    // arrive.
    for (const auto& [page, items] : pages_) stale_.insert(page);
    // An empty list has no row a view would read again: its first page is asked here. Otherwise
    // the view reads its rows again and each stale page it shows is fetched anew.
    if (total_ == 0)
        want(0);
    else
        emit dataChanged(index(0), index(total_ - 1));
}

// ---------------------------------------------------------------------------------------------
// Rows

int TracksModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : total_; }

int TracksModel::loadedCount() const noexcept {
    int n = 0;
    for (const auto& [page, items] : pages_) n += static_cast<int>(items.size());
    return n;
}

// Null means that the row is outside the list or not loaded. Were kPageSize 100, row 250 would be
// item 50 of page 2. The pointer leads into pages_ and must not be kept across a change of the
// page.
const api::LibraryItem* TracksModel::itemAt(int row) const {
    if (row < 0 || row >= total_) return nullptr;
    auto it = pages_.find(row / kPageSize);
    if (it == pages_.end()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(row % kPageSize);
    return i < it->second.size() ? &it->second[i] : nullptr;
}

// Searches the loaded pages one item after another; an id on a page that is not loaded gives no
// row.
std::optional<int> TracksModel::rowOf(int64_t id) const {
    for (const auto& [page, items] : pages_)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id) return page * kPageSize + static_cast<int>(i);
    return std::nullopt;
}

QVariant TracksModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= total_) return {};
    const int page = row / kPageSize;
    // Reading a row is what loads its page. A stale page is asked for again while its old items
    // are still returned.
    if (!pages_.count(page) || stale_.count(page)) want(page);
    // Near the end of a page the next one is asked for early, if the list goes that far. With a
    // page size of 100 and a look-ahead of 20, rows 80 to 99 would ask for the following page.
    if (row % kPageSize >= kPageSize - kLookAhead && (page + 1) * kPageSize < total_ && !pages_.count(page + 1))
        want(page + 1);
    const api::LibraryItem* item = itemAt(row);
    switch (role) {
        // These two roles are answered before the test for a missing item, since they have a
        // meaning for a row still loading.
        case LoadedRole: return item != nullptr;
        case CursorRole: return selection_.cursor == row;
        default: break;
    }
    // A row still loading gives empty strings and the id -1, so that a delegate can be built
    // before its data is there.
    if (!item) return role == ItemIdRole ? QVariant(-1.0) : QVariant(QString());
    switch (role) {
        case ItemIdRole: return static_cast<double>(item->id);
        case TitleRole: return QString::fromStdString(item->title);
        case ArtistRole: return opt(item->artist);
        case ArtistLabelRole: return item->artist ? QString::fromStdString(*item->artist) : t(Text::artistUnknown);
        case AlbumRole: return opt(item->album);
        case FormatRole: return opt(item->quality);
        case DurationRole: return item->duration ? formatClock(duration_ms(*item->duration)) : QString();
        case FavoriteRole: return item->favorite;
        case MissingRole: return item->missing;
        case CoverRole: return opt(item->thumbnail);
        case ChosenRole: return selection_.chosen.count(item->id) > 0;
        // Compares with an optional: while nothing from the library plays it is empty and equals
        // no id.
        case PlayingRole: return playingId_ == item->id;
        case VideoRole: return item->video;
        default: return {};
    }
}

QHash<int, QByteArray> TracksModel::roleNames() const {
    return {{ItemIdRole, "itemId"},   {LoadedRole, "loaded"},     {TitleRole, "title"},
            {ArtistRole, "artist"},   {ArtistLabelRole, "artistLabel"}, {AlbumRole, "album"},
            {FormatRole, "format"},   {DurationRole, "duration"}, {FavoriteRole, "favorite"},
            {MissingRole, "missing"}, {CoverRole, "cover"},       {ChosenRole, "chosen"},
            {PlayingRole, "playing"}, {CursorRole, "isCursor"},   {VideoRole, "video"}};
}

// ---------------------------------------------------------------------------------------------
// Paging

ui::TracksQuery TracksModel::queryFor(int page) const {
    // Reads the filter, sort and chip as they are now. Page numbers make sense just for one such
    // setting, which is why a change to them goes through reload().
    ui::TracksQuery q;
    q.favoritesOnly = favoritesOnly_;
    q.limit = kPageSize;
    // Page 3 with a page size of 100 would start at offset 300.
    q.offset = static_cast<uint32_t>(page * kPageSize);
    q.search = query_.toStdString();
    q.sort = sort_key(sort_);
    q.reverse = reverse_;
    q.neverPlayed = quick_ == Quick::neverPlayed;
    q.hiRes = quick_ == Quick::hiRes;
    if (quick_ == Quick::addedThisMonth) {
        const QDate today = QDate::currentDate();
        // Local midnight on the first day of the current month: on the 17th of May this is the 1st
        // of May, 00:00. It is worked out anew for each query.
        q.addedSinceMs = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    return q;
}

void TracksModel::want(int page) const {
    // data() is const and has to ask for pages, so this method is const too and drops the const
    // for the scheduling state.
    auto* self = const_cast<TracksModel*>(this);
    if (running_ == page) return;
    if (!waiting_.empty() && waiting_.back() == page) return;  // asked again by the same row's roles
    // A repeated wish moves to the back, where pump() takes from: with 1, 2, 3 waiting, asking for
    // 1 gives 2, 3, 1.
    std::erase(waiting_, page);
    // Beyond kWaitingPages the oldest wishes are dropped. Such a page is asked for again when a
    // view next reads one of its rows.
    waiting_.push_back(page);
    while (static_cast<int>(waiting_.size()) > kWaitingPages) waiting_.pop_front();
    // Asked from data(): start on the next turn so a view's layout is never re-entered.
    if (self->pumpQueued_) return;
    // One queued call serves all pages asked for in this turn.
    self->pumpQueued_ = true;
    // The model is the context of the call, so Qt drops it if the model is destroyed first.
    QMetaObject::invokeMethod(self, [self] {
        self->pumpQueued_ = false;
        self->pump();
    }, Qt::QueuedConnection);
}

void TracksModel::pump() {
    if (running_ || waiting_.empty()) return;
    const int page = waiting_.back();  // the latest wish first: what is on screen now
    waiting_.pop_back();
    // The page may have been loaded since it was asked for; the next wish is tried instead.
    if (pages_.count(page) && !stale_.count(page)) return pump();
    // Set before fetch() is called, because the coroutine runs at once up to its first wait and
    // clears this itself when it ends.
    running_ = page;
    logged(fetch(page, generation_), "page");
}

QCoro::Task<void> TracksModel::fetch(int page, int generation) {
    auto alive = alive_;
    state::Container* c = effective();
    std::exception_ptr failure;
    std::optional<api::LibraryPage> answer;
    ++pageRequests_;
    try {
        // Thrown inside the try block so that a missing container ends in error_ like a failed
        // query.
        if (!c) throw std::runtime_error("no state container");
        std::shared_ptr<ui::LibraryApi> api = c->read(libraryApiProvider);
        answer = co_await api->tracks(queryFor(page));
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may be gone after the wait. The local copy of the flag can still be read, the
    // members cannot.
    if (!*alive) co_return;
    // An answer of an older generation is dropped whole and does not pump either, since refresh()
    // and reload() have already freed the slot.
    if (generation == generation_) {
        running_.reset();
        const int totalBefore = total_;
        if (failure) {
            // A failure records its text and leaves the rows and the total as they were.
            error_ = state::error_text(failure);
        } else {
            const int total = static_cast<int>(std::min<uint64_t>(answer->total, INT32_MAX));
            const int first = page * kPageSize;
            if (total > total_) {
                // The total and the page change between the begin and end calls, so a view that
                // reads the new rows on the signal finds the page in place. A first answer with a
                // total of 250 inserts rows 0 to 249.
                beginInsertRows({}, total_, total - 1);
                total_ = total;
                pages_[page] = std::move(answer->items);
                stale_.erase(page);
                endInsertRows();
            } else {
                if (total < total_) {
                    beginRemoveRows({}, total, total_ - 1);
                    total_ = total;
                    // Pages that begin at or past the new total are dropped. With a page size of
                    // 100 and a total of 150, page 2 goes because it starts at 200, and page 1
                    // stays.
                    std::erase_if(pages_, [&](const auto& p) { return p.first * kPageSize >= total; });
                    endRemoveRows();
                }
                pages_[page] = std::move(answer->items);
                stale_.erase(page);
                const int last = std::min(total_, first + kPageSize) - 1;
                // Nothing is told when the page now lies past the end: page 2 of a list cut to 150
                // rows has first 200 and last 149.
                if (first <= last) emit dataChanged(index(first), index(last));
            }
        }
        emit listChanged();
        if (total_ != totalBefore) emit textsChanged();  // the count text follows the total
        // The slot is free again, after a failure too, so the next waiting page can start.
        pump();
    }
}

void TracksModel::reload() {
    // Before the start there is nothing to empty; start() does the first load with the settings
    // made so far.
    if (!started_) {
        start();
        return;
    }
    // Makes an answer still on its way void, so that rows of the old filter or sort cannot enter
    // the new list.
    ++generation_;
    beginResetModel();
    pages_.clear();
    stale_.clear();
    total_ = 0;
    endResetModel();
    waiting_.clear();
    running_.reset();
    error_.clear();
    selection_.clear();
    // The emptied list has no rows that a view could read, so the first page is asked for here.
    // This must follow the clearing above: with page 0 still marked as running, want() would
    // return at once.
    want(0);
    emit listChanged();
    emit selectionChanged();
    emit textsChanged();
}

// Holds the text back until typing has paused for kDebounceMs; each further call starts the wait
// again.
void TracksModel::setFilter(const QString& text) {
    pendingFilter_ = text;
    debounce_.start();
}

void TracksModel::applyFilterNow() {
    // A direct call applies the text at once, and the stopped timer then does not load the list a
    // second time.
    debounce_.stop();
    query_ = pendingFilter_.trimmed();
    reload();
}

QString TracksModel::quick() const {
    switch (quick_) {
        case Quick::neverPlayed: return QStringLiteral("neverPlayed");
        case Quick::hiRes: return QStringLiteral("hiRes");
        case Quick::addedThisMonth: return QStringLiteral("addedThisMonth");
        case Quick::none: break;
    }
    return QString();
}

// Tells whether a chip is shown as on. The chip for missing files leads to another page, so it is
// never on here.
bool TracksModel::chipOn(const QString& chip) const {
    if (chip == QLatin1String("all")) return !favoritesOnly_ && quick_ == Quick::none;
    if (chip == QLatin1String("favorites")) return favoritesOnly_;
    if (chip == QLatin1String("missing")) return false;
    return chip == quick();
}

// Tells whether a tap would do something: the chip for all needs a filter or the favourites mode
// to leave, and favourites cannot be entered twice.
bool TracksModel::chipActive(const QString& chip) const {
    if (chip == QLatin1String("all")) return favoritesOnly_ || quick_ != Quick::none;
    if (chip == QLatin1String("favorites")) return !favoritesOnly_;
    return true;
}

void TracksModel::go(const QString& location) {
    if (state::Container* c = effective()) c->read(router::routerProvider)->go(location);
}

// Favourites and missing files are routes, so these taps navigate and return without a reload. The
// quick filters change this list in place.
void TracksModel::tapChip(const QString& chip) {
    if (!chipActive(chip)) return;
    if (chip == QLatin1String("all")) {
        if (favoritesOnly_) return go(QStringLiteral("/listen/music/tracks"));
        quick_ = Quick::none;
    } else if (chip == QLatin1String("favorites")) {
        return go(QStringLiteral("/listen/music/favorites"));
    } else if (chip == QLatin1String("missing")) {
        return go(QStringLiteral("/listen/library/missing"));
    } else {
        const Quick wanted = chip == QLatin1String("neverPlayed") ? Quick::neverPlayed
                             : chip == QLatin1String("hiRes")     ? Quick::hiRes
                             : chip == QLatin1String("addedThisMonth") ? Quick::addedThisMonth
                                                                       : Quick::none;
        // A second tap takes the filter off again: hiRes, then none. A tap on another chip
        // replaces it, so at most one quick filter is on.
        quick_ = quick_ == wanted ? Quick::none : wanted;
    }
    reload();
}

void TracksModel::setSort(const QString& column) {
    const std::optional<TrackSort> s = track_sort_of(column);
    // An unknown column leaves the order and the list as they are.
    if (!s) return;
    const SortChoice next = choose_sort({sort_, reverse_}, *s);
    sort_ = next.sort;
    reverse_ = next.reverse;
    reload();
}

QString TracksModel::countText() const {
    return counted(texts(), Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther, total_);
}

QString TracksModel::emptyView() const {
    switch (empty_tracks(favoritesOnly_, query_, quick_ != Quick::none)) {
        case EmptyTracks::noMatch: return QStringLiteral("noMatch");
        case EmptyTracks::favorites: return QStringLiteral("favorites");
        case EmptyTracks::library: break;
    }
    return QStringLiteral("library");
}

QString TracksModel::noMatchTitle() const {
    const QString chip = quick_ == Quick::neverPlayed ? t(Text::chipNeverPlayed)
                         : quick_ == Quick::hiRes     ? t(Text::chipHiRes)
                         : quick_ == Quick::addedThisMonth ? t(Text::chipAddedThisMonth)
                                                           : QString();
    return no_match_title(texts(), query_, chip);
}

QString TracksModel::selectedText() const {
    return counted(texts(), std::nullopt, Text::selectedOne, Text::selectedOther, chosenCount());
}

// ---------------------------------------------------------------------------------------------
// Selection and keys

TrackSelection::IdAt TracksModel::idAt() const {
    // Lets the selection, which is driven by rows, store ids. A row that is not loaded has no id
    // to give. The function holds this model's address, so it must not outlive it.
    return [this](int row) -> std::optional<int64_t> {
        const api::LibraryItem* item = itemAt(row);
        return item ? std::optional<int64_t>(item->id) : std::nullopt;
    };
}

void TracksModel::selectionTouched(const TrackSelection& before) {
    // Only the rows whose chosen or cursor mark changed are told; a large change tells them all.
    std::vector<int64_t> ids;
    // Gives the ids that are in one of the two sets but not in both: {1, 2, 3} against {2, 3, 4}
    // leaves 1 and 4. Both inputs have to be sorted.
    std::set_symmetric_difference(before.chosen.begin(), before.chosen.end(), selection_.chosen.begin(),
                                  selection_.chosen.end(), std::back_inserter(ids));
    // Finding a row by id walks the loaded pages, so for more than 64 changes one signal for the
    // whole list takes its place.
    if (ids.size() > 64) {
        if (total_ > 0) emit dataChanged(index(0), index(total_ - 1), {ChosenRole, CursorRole});
    } else {
        std::set<int> rows;
        for (int64_t id : ids)
            if (auto r = rowOf(id)) rows.insert(*r);
        // Both the old and the new cursor row are told, even if no id was chosen or dropped.
        if (before.cursor) rows.insert(*before.cursor);
        if (selection_.cursor) rows.insert(*selection_.cursor);
        for (int r : rows)
            if (r >= 0 && r < total_) emit dataChanged(index(r), index(r), {ChosenRole, CursorRole});
    }
    emit selectionChanged();
    emit textsChanged();
}

void TracksModel::pointerDown(int row, bool ctrl, bool shift) { selection_.pointerDown(row, ctrl, shift); }

void TracksModel::click(int row) {
    if (row < 0 || row >= total_) return;
    // The copy is what selectionTouched() compares with, so it has to be taken before the
    // selection changes.
    const TrackSelection before = selection_;
    selection_.click(row, idAt());
    selectionTouched(before);
}

void TracksModel::moveCursor(int row, bool shift) {
    const TrackSelection before = selection_;
    selection_.moveCursor(row, shift, total_, idAt());
    selectionTouched(before);
}

void TracksModel::clearSelection() {
    const TrackSelection before = selection_;
    // The cursor stays, and with nothing chosen chosenItems() then falls back to the cursor's row.
    selection_.chosen.clear();
    selectionTouched(before);
}

// Returns true when the key was used, so the caller can pass the others on. Without loaded rows no
// key is taken.
bool TracksModel::key(int key, int modifiers) {
    if (loadedCount() == 0) return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Also true for a cursor on a loaded row with nothing chosen, so Enter and Delete work without
    // an explicit choice.
    const bool chosen = !chosenItems().empty();
    switch (key) {
        case Qt::Key_Down:
            // Without a cursor both arrow keys go to the first row.
            moveCursor(selection_.cursor ? *selection_.cursor + 1 : 0, shift);
            return true;
        case Qt::Key_Up:
            moveCursor(selection_.cursor ? *selection_.cursor - 1 : 0, shift);
            return true;
        case Qt::Key_A:
            if (!ctrl) return false;
            {
                const TrackSelection before = selection_;
                // Choosing everything covers the loaded pages; rows never read by a view have no
                // known id yet.
                for (const auto& [page, items] : pages_)
                    for (const auto& item : items) selection_.chosen.insert(item.id);
                selectionTouched(before);
            }
            return true;
        case Qt::Key_Escape:
            if (selection_.chosen.empty()) return false;
            clearSelection();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!chosen) return false;
            if (ctrl) {
                // With Ctrl held, Enter puts the chosen tracks next in the queue instead of
                // playing them.
                enqueue(true);
            } else if (selection_.chosen.size() < 2) {
                play(selection_.cursor.value_or(0));
            } else {
                playChosen();
            }
            return true;
        case Qt::Key_I:
            if (!ctrl || chosenItems().size() != 1) return false;
            editTags();
            return true;
        case Qt::Key_Delete:
            if (!chosen) return false;
            remove();
            return true;
        case Qt::Key_Menu:
        case Qt::Key_F10:
            // F10 opens the menu just together with Shift, while the menu key needs no modifier.
            if (key == Qt::Key_F10 && !shift) return false;
            if (!selection_.cursor) return false;
            emit menuRequested(*selection_.cursor);
            return true;
        default:
            return false;
    }
}

std::vector<api::LibraryItem> TracksModel::chosenItems() const {
    std::vector<api::LibraryItem> out;
    // Nothing chosen means the cursor's row, if it is loaded; the actions rely on this.
    if (selection_.chosen.empty()) {
        if (selection_.cursor)
            if (const api::LibraryItem* item = itemAt(*selection_.cursor)) out.push_back(*item);
        return out;
    }
    // The pages are sorted because the order in which the container yields them is not relied on
    // as list order. The result holds copies, so it stays valid when the list reloads.
    std::vector<int> pages;
    for (const auto& [page, items] : pages_) pages.push_back(page);
    std::sort(pages.begin(), pages.end());
    for (int page : pages)
        for (const auto& item : pages_.at(page))
            if (selection_.chosen.count(item.id)) out.push_back(item);
    return out;
}

QVariantList TracksModel::openMenu(int row) {
    const api::LibraryItem* clicked = itemAt(row);
    if (!clicked) return {};
    // A menu opened outside the selection first clicks that row, while one opened on a chosen row
    // keeps the whole selection. The clicked pointer is not used after this.
    if (!selection_.chosen.count(clicked->id)) click(row);
    const std::vector<api::LibraryItem> chosen = chosenItems();
    const api::LibraryItem* single = chosen.size() == 1 ? &chosen.front() : nullptr;
    QVariantList out;
    // The act is the key that run() acts on, so both lists of names have to agree. A divider has
    // an empty act, which run() ignores.
    auto entry = [&out](const char* act, QString label, QString hint = {}, const char* style = "") {
        out.push_back(QVariantMap{{QStringLiteral("act"), QString::fromLatin1(act)},
                                  {QStringLiteral("label"), label},
                                  {QStringLiteral("hint"), hint},
                                  {QStringLiteral("style"), QString::fromLatin1(style)}});
    };
    auto divider = [&entry] { entry("", QString(), QString(), "divider"); };
    // A single missing file keeps the same act under another label, because play() starts the
    // locate flow for such a row.
    entry("play", single && single->missing ? t(Text::menuLocate) : t(Text::menuPlay), t(Text::menuPlayKey), "accent");
    entry("playNext", t(Text::menuPlayNext), t(Text::menuPlayNextKey));
    entry("queue", t(Text::menuAddToQueue));
    entry("playlist", t(Text::menuAddToPlaylist));
    // A radio needs one seed that is a track with its file present.
    if (single && !single->video && !single->missing) entry("radio", t(Text::menuStartRadio));
    if (single) {
        divider();
        entry("tags", t(Text::menuEditTags), t(Text::menuEditTagsKey));
        entry("reveal", t(Text::menuShowFile));
    }
    divider();
    entry("remove", t(Text::menuRemove), t(Text::menuRemoveKey), "danger");
    return out;
}

// ---------------------------------------------------------------------------------------------
// Actions

void TracksModel::run(const QString& act) {
    if (act == QLatin1String("play")) playChosen();
    else if (act == QLatin1String("playNext")) enqueue(true);
    else if (act == QLatin1String("radio")) radio();
    else if (act == QLatin1String("queue")) enqueue(false);
    else if (act == QLatin1String("playlist")) addToPlaylist();
    else if (act == QLatin1String("tags")) editTags();
    else if (act == QLatin1String("reveal")) reveal();
    else if (act == QLatin1String("remove")) remove();
}

QString TracksModel::unknownArtist() const { return t(Text::artistUnknown); }

// Leaves missing files out, so the result can be shorter than the input and even empty.
std::vector<playback::QueueEntry> TracksModel::entries(const std::vector<api::LibraryItem>& items) const {
    std::vector<playback::QueueEntry> out;
    const QString unknown = unknownArtist();
    for (const auto& item : items)
        if (!item.missing) out.push_back(queueEntryOf(item, unknown));
    return out;
}

void TracksModel::toast(const QString& text) {
    // A sink, when set, takes the text instead of the screen. Without a sink or a host the text is
    // dropped.
    if (toastSink_) return toastSink_(text);
    if (host_) views::show_kv_toast(host_, views::Toast{text});
}

QCoro::Task<void> TracksModel::runPlay(std::vector<playback::QueueEntry> list, int start, bool inOrder) {
    state::Container* c = effective();
    if (!c) co_return;
    std::shared_ptr<TrackQueue> queue = c->read(trackQueueProvider);
    co_await queue->playAll(std::move(list), start, inOrder);
    emit actionFinished(QStringLiteral("play"));
}

void TracksModel::play(int row) {
    const api::LibraryItem* item = itemAt(row);
    if (!item) return;
    if (item->missing) {
        // The locate flow refreshes the library itself; the list is not reloaded here.
        if (state::Container* c = effective()) logged(locateMissing(*c, host_, item->id), "locate");
        return;
    }
    // Every loaded row in list order; the start is this row's place among them.
    std::vector<playback::QueueEntry> list;
    int start = 0;
    std::vector<int> pages;
    for (const auto& [page, items] : pages_) pages.push_back(page);
    std::sort(pages.begin(), pages.end());
    const QString unknown = unknownArtist();
    for (int page : pages)
        for (const auto& it : pages_.at(page)) {
            // Pages not loaded leave gaps, so the start can differ from the row: with a page size
            // of 100 and full pages 0 and 2 loaded, row 250 starts at 150.
            if (it.id == item->id) start = static_cast<int>(list.size());
            list.push_back(queueEntryOf(it, unknown));
        }
    logged(runPlay(std::move(list), start, false), "play");
}

void TracksModel::playChosen() {
    const std::vector<api::LibraryItem> chosen = chosenItems();
    if (chosen.size() == 1) {
        // A single item is played through its row, so it starts inside the loaded list and a
        // missing file is handled there.
        if (auto row = rowOf(chosen.front().id)) play(*row);
        return;
    }
    std::vector<playback::QueueEntry> list = entries(chosen);
    // Empty when every chosen file is missing.
    if (list.empty()) return;
    logged(runPlay(std::move(list), 0, true), "play");
}

QCoro::Task<void> TracksModel::runEnqueue(bool next) {
    auto alive = alive_;
    // Taken before the first wait, so a later change of the selection does not alter what is
    // queued.
    std::vector<playback::QueueEntry> list = entries(chosenItems());
    state::Container* c = effective();
    if (list.empty() || !c) co_return;
    // Counted before the list is moved away. Missing files are not in it, so the message names
    // what was really queued.
    const int n = static_cast<int>(list.size());
    std::shared_ptr<TrackQueue> queue = c->read(trackQueueProvider);
    co_await queue->enqueue(std::move(list), next);
    if (!*alive) co_return;
    toast(next ? counted(texts(), std::nullopt, Text::toastPlayNextOne, Text::toastPlayNextOther, n)
               : counted(texts(), std::nullopt, Text::toastQueuedOne, Text::toastQueuedOther, n));
    emit actionFinished(QStringLiteral("enqueue"));
}

void TracksModel::enqueue(bool next) { logged(runEnqueue(next), "enqueue"); }

QCoro::Task<void> TracksModel::runRadio(playback::QueueEntry seed) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    std::shared_ptr<TrackQueue> queue = c->read(trackQueueProvider);
    const int picks = co_await queue->startRadio(std::move(seed), unknownArtist());
    if (!*alive) co_return;
    // Zero picks means that no other track was found and no radio was started.
    toast(t(picks > 0 ? Text::radioStarted : Text::radioEmpty));
    emit actionFinished(QStringLiteral("radio"));
}

void TracksModel::radio() {
    const std::vector<api::LibraryItem> chosen = chosenItems();
    if (chosen.size() != 1) return;
    logged(runRadio(queueEntryOf(chosen.front(), unknownArtist())), "radio");
}

void TracksModel::reveal() {
    const std::vector<api::LibraryItem> chosen = chosenItems();
    if (chosen.size() != 1) return;
    if (!revealInFileManager(QString::fromStdString(chosen.front().path)))
        qCWarning(kvTracks) << "no file manager could show the file";
}

void TracksModel::addToPlaylist() {
    QVariantList ids;
    // Ids travel to QML as doubles, the same form as in ItemIdRole.
    for (const auto& item : chosenItems()) ids.push_back(static_cast<double>(item.id));
    if (!ids.isEmpty()) emit addToPlaylistRequested(ids);
}

void TracksModel::editTags() {
    const std::vector<api::LibraryItem> chosen = chosenItems();
    if (chosen.size() != 1) return;
    // The item leaves as a map and comes back through replaceItem() in the same form.
    emit editTagsRequested(ui::to_qml(chosen.front()).toMap());
}

void TracksModel::replaceItem(const QVariantMap& map) {
    api::LibraryItem item;
    try {
        item = ui::from_qml<api::LibraryItem>(map, "item");
    } catch (const std::exception& e) {
        qCWarning(kvTracks) << "not a library item:" << e.what();
        return;
    }
    // Done before the row is looked up, since the groups may change even when the item is not on a
    // loaded page.
    if (state::Container* c = effective()) invalidateGroups(*c);
    const std::optional<int> row = rowOf(item.id);
    if (!row) return;
    // The same split of a row into page and offset as in itemAt(); rowOf() has just found the item
    // there, so both exist.
    pages_[*row / kPageSize][static_cast<std::size_t>(*row % kPageSize)] = std::move(item);
    emit dataChanged(index(*row), index(*row));
}

// Asks for a confirmation and removes nothing itself; confirmRemove() does the work.
void TracksModel::remove() {
    const std::vector<api::LibraryItem> chosen = chosenItems();
    if (chosen.empty()) return;
    const int n = static_cast<int>(chosen.size());
    emit removeRequested(counted(texts(), std::nullopt, Text::removeTitleOne, Text::removeTitleOther, n),
                         t(Text::removeText));
}

QCoro::Task<void> TracksModel::runRemove(std::vector<int64_t> ids) {
    auto alive = alive_;
    std::vector<int64_t> list = std::move(ids);
    co_await ui::CorvaLib::instance().api().healthRemove(list);
    if (!*alive) co_return;
    // The favourites count, the health counts and the groups all depend on the removed items and
    // are computed anew.
    if (state::Container* c = effective()) {
        c->invalidate(favoritesCountProvider);
        c->invalidate(shell::healthCountsProvider);
        invalidateGroups(*c);
    }
    // The removal shifts the rows behind it, so the list is loaded again, which also clears the
    // selection.
    reload();
    emit actionFinished(QStringLiteral("remove"));
}

void TracksModel::confirmRemove() {
    std::vector<int64_t> ids;
    // Reads the selection at the moment of confirming, with the cursor's row standing in when
    // nothing is chosen.
    for (const auto& item : chosenItems()) ids.push_back(item.id);
    if (!ids.empty()) logged(runRemove(std::move(ids)), "remove");
}

QCoro::Task<void> TracksModel::runFavorite(int64_t id, bool favorite) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    // The container can go away during the wait, independently of the model, so it has its own
    // guard.
    QPointer<state::Container> guard(c);
    std::shared_ptr<ui::LibraryApi> api = c->read(libraryApiProvider);
    co_await api->setFavorite(id, favorite);
    // Comes before the test of the alive flag, so that the count and the queue are updated even
    // when the model has gone meanwhile.
    if (guard) {
        guard->invalidate(favoritesCountProvider);
        guard->read(trackQueueProvider)->markFavorite(id, favorite);
    }
    if (!*alive) co_return;
    // The list may have reloaded meanwhile: the row is found again by its id, and only replaced
    // when it is still there.
    if (const std::optional<int> row = rowOf(id)) {
        api::LibraryItem& slot = pages_[*row / kPageSize][static_cast<std::size_t>(*row % kPageSize)];
        slot = withFavorite(slot, favorite);
        emit dataChanged(index(*row), index(*row), {FavoriteRole});
    }
    emit actionFinished(QStringLiteral("favorite"));
}

void TracksModel::toggleFavorite(int row) {
    const api::LibraryItem* item = itemAt(row);
    if (!item) return;
    // Asks for the opposite of the mark held in the row now. The row itself changes after the core
    // has accepted it.
    logged(runFavorite(item->id, !item->favorite), "favourite");
}

}  // namespace kestova::library
