/*
 * Feeds QML with the library's album and artist groups: one list model for the whole collection
 * and one object for a single group's page. Both subscribe to providers of a state container once
 * componentComplete() has run; the watch callbacks store what arrives, and recompute() turns it
 * into rows and texts. User actions travel the other way, as provider updates, playback tasks or
 * navigation, and come back as changed state through the same watches. A new container, kind or
 * name after the start drops the subscriptions and sets them up again.
 */
#include "kestova/library/groups_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvGroupViews, "kestova.library.groupviews")

namespace kestova::library {

using l10n::Text;

namespace {

// Looked up on each call, so a text built after a language change is in the new language without
// anything being cached here.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString qs(const std::string& s) { return QString::fromStdString(s); }
const QString kSeparator = QStringLiteral(" · ");
const QString kDash = QStringLiteral("—");

// Runs an action; its failure is logged, never thrown into the event loop.
void run_logged(QCoro::Task<void> task, const char* what) {
    // The task and the label are parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension. The label is kept as a bare pointer, so callers must pass a string that outlives
    // the task, such as a literal.
    [](QCoro::Task<void> job, const char* w) -> QCoro::Task<void> {
        try {
            co_await job;
        } catch (const std::exception& e) {
            qCWarning(kvGroupViews) << w << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvGroupViews) << w << "failed";
        }
    }(std::move(task), what);
}

// Runs a synchronous handler; its failure is logged.
template <class F>
void guarded(const char* what, F&& f) {
    // Covers what throws before f returns. A coroutine that fails later is out of reach here,
    // which is why handlers that start one also pass it through run_logged().
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(kvGroupViews) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(kvGroupViews) << what << "failed";
    }
}

// An explicitly set container wins; otherwise the one attached to the object's QML engine is used.
// The result is null when the object has neither, so callers have to check it.
state::Container* attached_container(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// Lower-cased because it is compared with the lower-cased names in shownLower_. Empty means that
// nothing is current or that the entry has no artist.
QString current_artist(const playback::QueueState& q) {
    const playback::QueueEntry* e = q.current();
    return e && e->artist ? e->artist->toLower() : QString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GroupsModel

GroupsModel::GroupsModel(QObject* parent) : QAbstractListModel(parent) {
    // Row texts are built on demand in data(), so announcing every row is enough and the order
    // stays as it is. The check for an empty order matters because index(0) would be invalid
    // without rows.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit textsChanged();
        emit shownChanged();
        if (!order_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
    });
}

GroupsModel::~GroupsModel() { *alive_ = false; }

state::Container* GroupsModel::effective() const { return attached_container(this, container_); }

void GroupsModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit containerChanged();
    // Before the first start the container is merely stored and componentComplete() picks it up.
    // Afterwards started_ has to be cleared first, or start() would return at once and keep the
    // old subscriptions.
    if (started_) {
        started_ = false;
        start();
    }
}

void GroupsModel::setKind(const QString& kind) {
    // A name that is not a known kind counts as album.
    const GroupKind k = group_kind_of(kind).value_or(GroupKind::album);
    if (k == kind_) return;
    kind_ = k;
    emit kindChanged();
    emit textsChanged();
    if (started_) {
        started_ = false;
        start();
    }
}

void GroupsModel::setPhone(bool on) {
    if (phone_ == on) return;
    phone_ = on;
    emit phoneChanged();
    // The phone layout forces the name sort and ignores the filter, so the row order can change
    // with it.
    recompute();
}

void GroupsModel::componentComplete() { start(); }

void GroupsModel::start() {
    if (started_) return;
    // Without a container started_ stays false, so a later call can still do the work.
    state::Container* c = effective();
    if (!c) return;
    started_ = true;
    watches_.clear();
    guarded("groups", [&] {
        watches_.push_back(c->watch(
            groupsProvider(kind_),
            [this](const state::AsyncValue<SharedGroups>& v) {
                // An error counts only once loading has ended, so a retry clears the old message
                // while it runs.
                const QString error = v.hasError() && !v.isLoading() ? v.errorText() : QString();
                // Compared before the three fields are overwritten; afterwards the difference
                // would be lost.
                const bool flagsMoved = loading_ != v.isLoading() || hasValue_ != v.hasValue() || error_ != error;
                loading_ = v.isLoading();
                hasValue_ = v.hasValue();
                error_ = error;
                // A reload, or an answer that changed nothing, hands the same list again.
                if (v.value() && *v.value() && *v.value() == groups_) {
                    // The rows are untouched here, so views keep their scroll position and just
                    // the state around the list is announced.
                    if (flagsMoved) emit shownChanged();
                    return;
                }
                // The flags are already stored at this point, so whoever reacts to shownChanged()
                // from recompute() reads a matching viewState(). With no value the pointer is null
                // and the groups held so far stay.
                recompute(v.value());
            },
            true));
        // A changed sort arrives without a fresh list, so recompute() skips the in-place path and
        // reorders the rows through a reset.
        watches_.push_back(c->watch(groupViewsProvider, [this](const std::optional<GroupViews>&) { recompute(); }));
        // Playing marks exist for artists alone, so an album list need not follow the queue.
        if (kind_ == GroupKind::artist)
            watches_.push_back(c->watch(
                playback::queueProvider,
                [this](const playback::QueueState& q) {
                    const QString now = current_artist(q);
                    // Moving to another track by the same artist changes no mark, so no row is
                    // announced.
                    if (now == playingArtist_) return;
                    playingArtist_ = now;
                    playingChanged();
                },
                true));
    });
}

GroupView GroupsModel::view() const {
    state::Container* c = effective();
    if (!c) return default_view(kind_);
    // The default is filled in first, so it is what remains if reading the provider throws.
    GroupView v = default_view(kind_);
    guarded("group views", [&] { v = c->notifier(groupViewsProvider).view(kind_); });
    return v;
}

// The phone layout sorts by name whatever sort is stored; the stored choice is left alone and
// applies again on a wide layout.
GroupSort GroupsModel::effectiveSort() const { return phone_ ? GroupSort::name : view().sort; }

std::optional<AlbumFilter> GroupsModel::effectiveFilter() const {
    return kind_ == GroupKind::album && !phone_ ? filter_ : std::nullopt;
}

const std::vector<api::LibraryGroup>& GroupsModel::groups() const {
    // Stands in while no list has arrived, so callers get a valid reference and need no null
    // check. It is allocated once and never freed, which keeps it usable during static destruction
    // too.
    static const auto* none = new std::vector<api::LibraryGroup>();
    return groups_ ? *groups_ : *none;
}

// Rebuilds the rows, from a fresh list if one is given and otherwise from the list already held. A
// fresh list is first tried in place, since a reset makes views drop their delegates and position.
void GroupsModel::recompute(const SharedGroups* fresh) {
    if (fresh && *fresh && groups_ && updateInPlace(*fresh)) return;
    beginResetModel();
    // Replaced between beginResetModel() and endResetModel(), because order_ holds indexes into
    // this list and the two must not be seen out of step.
    if (fresh && *fresh) groups_ = *fresh;
    const auto& groups = this->groups();
    order_ = group_order(groups, effectiveSort(), effectiveFilter());
    // Inverse of order_: group index to row, with -1 for a group the filter hides. With three
    // groups and order_ {2, 0}, rowOf_ becomes {1, -1, 0}.
    rowOf_.assign(groups.size(), -1);
    for (std::size_t row = 0; row < order_.size(); ++row) rowOf_[static_cast<std::size_t>(order_[row])] = static_cast<int>(row);
    // Lower-cased names by row, parallel to order_, so that the playing mark needs no case
    // conversion on each data() call. It stays empty for albums.
    shownLower_.clear();
    if (kind_ == GroupKind::artist) {
        shownLower_.reserve(order_.size());
        for (int i : order_) shownLower_.push_back(qs(groups[static_cast<std::size_t>(i)].name).toLower());
    }
    endResetModel();
    emit shownChanged();
}

// Takes over a fresh list without a reset if no row would move, appear or vanish. Returning false
// leaves the model untouched and nothing announced, so recompute() can still do the full rebuild.
bool GroupsModel::updateInPlace(const SharedGroups& fresh) {
    const auto& was = groups();
    const auto& now = *fresh;
    if (was.size() != now.size() || rowOf_.size() != was.size()) return false;
    // Past this many, one reset costs less than the announcements.
    constexpr std::size_t kFewChanged = 64;
    const GroupSort sort = effectiveSort();
    const std::optional<AlbumFilter> filter = effectiveFilter();
    // Tells whether the active sort would see the two versions as equal. Names are compared
    // separately in the loop, hence the plain true for the name sort. A changed play count, for
    // example, blocks the in-place path under the plays sort but not under the year sort.
    const auto sameKey = [sort](const api::LibraryGroup& a, const api::LibraryGroup& b) {
        switch (sort) {
            case GroupSort::added: return a.lastAdded == b.lastAdded;
            case GroupSort::name: return true;
            case GroupSort::artist: return a.detail == b.detail;
            case GroupSort::year: return a.year == b.year;
            case GroupSort::plays: return a.plays == b.plays;
            case GroupSort::tracks: return a.trackCount == b.trackCount;
        }
        return false;
    };
    std::vector<int> changed;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (was[i] == now[i]) continue;
        // Groups are paired by position, so a differing name means another group or a new order.
        // The limit counts hidden groups as well: 64 changes still go through, the 65th gives up.
        if (was[i].name != now[i].name || !sameKey(was[i], now[i]) ||
            albumMatches(was[i], filter) != albumMatches(now[i], filter) || changed.size() >= kFewChanged)
            return false;
        changed.push_back(rowOf_[i]);
    }
    // From here on "was" must not be read, as it refers into the list just released. The swap
    // comes before the signals because views call data() while handling them.
    groups_ = fresh;
    for (int row : changed) {
        // A hidden group has row -1 and nothing to repaint.
        if (row >= 0) emit dataChanged(index(row), index(row));
    }
    // The summary and the cover count on the chips are derived from all groups, so they may have
    // changed even if no visible row did.
    emit shownChanged();
    return true;
}

void GroupsModel::playingChanged() {
    // Naming the role lets views refresh the mark without reading the other texts again.
    if (!order_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {PlayingRole});
}

// The order of the checks decides. An error wins even over groups still held, whereas loading
// shows only when there is nothing to display, so a reload keeps the rows visible. "filtered"
// means there are groups but the filter hides them all.
QString GroupsModel::viewState() const {
    if (!error_.isEmpty()) return QStringLiteral("error");
    if (loading_ && groups().empty()) return QStringLiteral("loading");
    if (groups().empty()) return QStringLiteral("empty");
    if (order_.empty()) return QStringLiteral("filtered");
    return list() ? QStringLiteral("list") : QStringLiteral("grid");
}

bool GroupsModel::list() const { return kind_ == GroupKind::album && !phone_ && view().list; }

QString GroupsModel::title() const { return t(kind_ == GroupKind::artist ? Text::navArtists : Text::navAlbums); }
QString GroupsModel::summary() const { return group_summary(texts(), kind_, groups()); }
QString GroupsModel::sortLabel() const { return library::sortLabel(texts(), effectiveSort()); }
QString GroupsModel::sortButtonLabel() const {
    return filled(texts().text(Text::groupSortButton), {{"label", sortLabel()}});
}

QVariantList GroupsModel::sorts() const {
    QVariantList out;
    // Marks the stored sort rather than the effective one, which the phone layout overrides.
    const GroupSort now = view().sort;
    for (GroupSort s : offered_sorts(kind_))
        out.push_back(QVariantMap{{QStringLiteral("key"), sort_name(s)},
                                  {QStringLiteral("label"), library::sortLabel(texts(), s)},
                                  {QStringLiteral("current"), s == now}});
    return out;
}

QVariantList GroupsModel::chips() const {
    if (kind_ != GroupKind::album || phone_) return {};
    // Counted over all groups, not the filtered rows, so tapping another chip does not change the
    // number.
    int noCover = 0;
    for (const auto& g : groups())
        if (!g.cover) ++noCover;
    auto chip = [](const QString& key, const QString& label, bool selected) {
        return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label},
                           {QStringLiteral("selected"), selected}};
    };
    QVariantList out{chip(QStringLiteral("all"), t(Text::chipAll), !filter_)};
    const std::pair<AlbumFilter, Text> named[] = {{AlbumFilter::lossless, Text::groupChipLossless},
                                                  {AlbumFilter::downloaded, Text::groupChipDownloaded},
                                                  {AlbumFilter::compilation, Text::groupChipCompilation}};
    for (const auto& [f, label] : named) out.push_back(chip(filter_name(f), t(label), filter_ == f));
    // With 3 of 12 albums lacking a cover the chip shows 3; with none lacking it is left out.
    if (noCover >= 1)
        out.push_back(chip(filter_name(AlbumFilter::noCover),
                           filled(texts().text(Text::groupChipNoCover), {{"count", QString::number(noCover)}}),
                           filter_ == AlbumFilter::noCover));
    return out;
}

QString GroupsModel::emptyTitle() const {
    return t(kind_ == GroupKind::artist ? Text::groupNoArtistsTitle : Text::groupNoAlbumsTitle);
}
QString GroupsModel::emptyText() const {
    return t(kind_ == GroupKind::artist ? Text::groupNoArtistsText : Text::groupNoAlbumsText);
}

void GroupsModel::setSort(const QString& name) {
    guarded("sort", [&] {
        const std::optional<GroupSort> s = group_sort_of(name);
        state::Container* c = effective();
        if (!s || !c) return;
        // The whole view is read, changed in one field and written back, so the list or grid
        // choice survives. No signal is emitted here: the watch on groupViewsProvider does the
        // refresh.
        GroupView v = view();
        v.sort = *s;
        run_logged(c->notifier(groupViewsProvider).set(kind_, v), "sort");
    });
}

void GroupsModel::setList(bool on) {
    guarded("view", [&] {
        state::Container* c = effective();
        if (!c) return;
        // Starts from the current view so that the stored sort is kept.
        GroupView v = view();
        v.list = on;
        run_logged(c->notifier(groupViewsProvider).set(kind_, v), "view");
    });
}

void GroupsModel::tapChip(const QString& key) {
    const std::optional<AlbumFilter> f = album_filter_of(key);
    // Tapping the active chip turns its filter off, and so does any key that names no filter. With
    // lossless active, a second tap on lossless gives no filter, while a tap on downloaded
    // switches over.
    filter_ = (!f || filter_ == f) ? std::nullopt : f;
    recompute();
}

void GroupsModel::retry() {
    guarded("retry", [&] {
        // The provider is only marked for a new query; its progress and result come in through the
        // watch set up in start().
        if (state::Container* c = effective()) c->invalidate(groupsProvider(kind_));
    });
}

void GroupsModel::open(int row) {
    guarded("open group", [&] {
        state::Container* c = effective();
        // Rows come from QML and may be stale after a reset, so the range is checked before
        // shownAt() uses the row.
        if (!c || row < 0 || row >= rowCount()) return;
        openGroup(*c, GroupKey{kind_, qs(shownAt(row).name)});
    });
}

void GroupsModel::play(int row) {
    guarded("play group", [&] {
        state::Container* c = effective();
        if (!c || row < 0 || row >= rowCount()) return;
        // A group is identified by kind and name, not by row, so reordering while the task runs
        // does not change what is played.
        run_logged(playGroup(*c, GroupKey{kind_, qs(shownAt(row).name)}), "play group");
    });
}

QVariantMap GroupsModel::grid(double width) const {
    const GroupGrid g = group_grid(kind_, width, phone_);
    return QVariantMap{{QStringLiteral("columns"), g.columns},       {QStringLiteral("tile"), g.tile},
                       {QStringLiteral("gap"), g.gap},               {QStringLiteral("rowSpacing"), g.rowSpacing},
                       {QStringLiteral("cellHeight"), g.cellHeight}, {QStringLiteral("sideMargin"), g.sideMargin},
                       {QStringLiteral("bottomMargin"), g.bottomMargin}};
}

int GroupsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

QHash<int, QByteArray> GroupsModel::roleNames() const {
    return {{NameRole, "name"},           {SubtitleRole, "subtitle"},       {CoverRole, "cover"}, {CoverUrlRole, "coverUrl"},
            {SeedRole, "seed"},           {YearTextRole, "yearText"},       {ArtistTextRole, "artistText"},
            {TracksTextRole, "tracksText"}, {DurationTextRole, "durationText"}, {LabelRole, "label"},
            {PlayLabelRole, "playLabel"}, {PlayingRole, "playing"}};
}

QString GroupsModel::subtitleOf(const api::LibraryGroup& g) const {
    // For artists the subtitle is the album count, left blank on a phone. For albums it is the
    // artist, followed by the year where one is known and the layout is wide.
    if (kind_ == GroupKind::artist) return phone_ ? QString() : albums_count_text(texts(), artist_album_count(g));
    const QString artist = g.detail ? qs(*g.detail) : t(Text::artistUnknown);
    if (phone_ || !g.year) return artist;
    return artist + kSeparator + QString::number(*g.year);
}

QVariant GroupsModel::data(const QModelIndex& index, int role) const {
    // Guards shownAt() against an index kept from a longer list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const api::LibraryGroup& g = shownAt(index.row());
    switch (role) {
        case NameRole: return qs(g.name);
        case SubtitleRole: return subtitleOf(g);
        case CoverRole: return g.cover ? qs(*g.cover) : QString();
        case CoverUrlRole: return g.cover ? cover_url(qs(*g.cover)) : QString();
        case SeedRole: return group_seed(qs(g.name));
        // The year and artist columns show a dash for a missing value, whereas the subtitle names
        // an unknown artist in words.
        case YearTextRole: return g.year ? QString::number(*g.year) : kDash;
        case ArtistTextRole: return g.detail ? qs(*g.detail) : kDash;
        case TracksTextRole:
            return counted(texts(), Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther,
                           signed_count(g.trackCount));
        case DurationTextRole: return durationWords(g.totalDuration);
        case LabelRole: return g.detail ? qs(g.name) + QStringLiteral(", ") + qs(*g.detail) : qs(g.name);
        case PlayLabelRole: return filled(texts().text(Text::groupPlayName), {{"name", qs(g.name)}});
        case PlayingRole:
            // Matches regardless of case, so a queue entry by "NORTH" marks the row "North". The
            // check for an empty artist keeps a group without a name from being marked when
            // nothing plays.
            return kind_ == GroupKind::artist && !playingArtist_.isEmpty() &&
                   static_cast<std::size_t>(index.row()) < shownLower_.size() &&
                   shownLower_[static_cast<std::size_t>(index.row())] == playingArtist_;
        default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// GroupPageModel

GroupPageModel::GroupPageModel(QObject* parent) : QObject(parent) {
    // The row maps hold finished texts, so a language change has to rebuild them; a signal alone
    // would show the old ones again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &GroupPageModel::recompute);
}

GroupPageModel::~GroupPageModel() = default;

state::Container* GroupPageModel::effective() const { return attached_container(this, container_); }

void GroupPageModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    if (started_) {
        started_ = false;
        start();
    }
    // Emitted after the restart, so bindings read the new state, and also before the first start,
    // when only the property itself has changed.
    emit changed();
}

void GroupPageModel::setKind(const QString& kind) {
    const GroupKind k = group_kind_of(kind).value_or(GroupKind::album);
    if (k == key_.kind) return;
    key_.kind = k;
    if (started_) {
        started_ = false;
        start();
    }
    emit changed();
}

void GroupPageModel::setName(const QString& name) {
    if (name == key_.name) return;
    key_.name = name;
    // The name is part of the key of the track query, so a different name needs new subscriptions.
    if (started_) {
        started_ = false;
        start();
    }
    emit changed();
}

void GroupPageModel::componentComplete() { start(); }

void GroupPageModel::start() {
    if (started_) return;
    state::Container* c = effective();
    if (!c) return;
    started_ = true;
    // The old watches go before the data is cleared, so none of them can write the previous
    // group's content back. currentId_ is kept, since the queue does not depend on the page's
    // group.
    watches_.clear();
    groups_.reset();
    albumGroups_.reset();
    tracks_.clear();
    tracksLoaded_ = false;
    guarded("group page", [&] {
        using Groups = state::AsyncValue<SharedGroups>;
        watches_.push_back(c->watch(
            groupsProvider(key_.kind),
            [this](const Groups& v) {
                // An answer without a value, as on a first load, leaves the groups held so far in
                // place.
                if (v.value()) groups_ = *v.value();
                recompute();
            },
            true));
        // An artist page also lists that artist's albums, which come from the album groups.
        if (key_.kind == GroupKind::artist)
            watches_.push_back(c->watch(
                groupsProvider(GroupKind::album),
                [this](const Groups& v) {
                    if (v.value()) albumGroups_ = *v.value();
                    recompute();
                },
                true));
        watches_.push_back(c->watch(
            groupTracksProvider(key_),
            [this](const state::AsyncValue<std::vector<api::LibraryItem>>& v) {
                // A failed query shows an empty list, not the message of a vanished group.
                tracks_ = v.value() && !v.hasError() ? *v.value() : std::vector<api::LibraryItem>();
                // Separates an empty list that is a real answer from one still being fetched or
                // one that failed.
                tracksLoaded_ = v.hasValue() && !v.hasError();
                recompute();
            },
            true));
        watches_.push_back(c->watch(
            playback::queueProvider,
            [this](const playback::QueueState& q) {
                const playback::QueueEntry* e = q.current();
                // An entry without a library id counts as nothing current, so going from one such
                // entry to another sends no signal.
                const std::optional<int64_t> now = e ? e->libraryId : std::nullopt;
                if (now == currentId_) return;
                currentId_ = now;
                emit currentChanged();
            },
            true));
    });
}

QVariantMap GroupPageModel::rowOf(const api::LibraryItem& item, int index, bool numbering, bool plays) const {
    // Albums show the tagged track number if there is one, other lists the position counted from
    // 1. At index 4 a track tagged 7 shows "7"; without a tag, or without numbering, it shows "5".
    const int number = numbering && item.trackNumber ? static_cast<int>(*item.trackNumber) : index + 1;
    // JavaScript numbers are doubles, so the id is handed over as one; whole numbers up to 2^53
    // keep their exact value.
    QVariantMap row{{QStringLiteral("id"), static_cast<double>(item.id)},
                    {QStringLiteral("index"), index},
                    {QStringLiteral("number"), QString::number(number)},
                    {QStringLiteral("title"), qs(item.title)},
                    {QStringLiteral("missing"), item.missing},
                    {QStringLiteral("favorite"), item.favorite},
                    {QStringLiteral("duration"), item.duration ? formatClock(duration_ms(*item.duration)) : QString()}};
    if (plays)
        row.insert(QStringLiteral("plays"),
                   counted(texts(), Text::playsZero, Text::playsOne, Text::playsOther, item.playCount));
    return row;
}

void GroupPageModel::recompute() {
    // Runs first because the most played rows below are built from its result. The group pointers
    // are null until their lists arrive.
    page_ = group_page(texts(), key_, groups_.get(), albumGroups_.get(), tracks_);
    const bool album = key_.kind == GroupKind::album;
    tracksList_.clear();
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i)
        tracksList_.push_back(rowOf(tracks_[static_cast<std::size_t>(i)], i, album, false));
    mostPlayedList_.clear();
    // page_.mostPlayed holds indexes into tracks_, so both must come from the same pass. With {7,
    // 2}, row 0 shows tracks_[7] as number 1 with index 0, and row 1 shows tracks_[2] as number 2.
    for (int j = 0; j < static_cast<int>(page_.mostPlayed.size()); ++j)
        mostPlayedList_.push_back(rowOf(tracks_[static_cast<std::size_t>(page_.mostPlayed[j])], j, false, true));
    emit changed();
}

QString GroupPageModel::overline() const {
    QString out = t(Text::groupAlbumOverline);
    if (page_.group && page_.group->year) out += kSeparator + QString::number(*page_.group->year);
    return out.toUpper();
}

QString GroupPageModel::artist() const {
    return key_.kind == GroupKind::album && page_.group && page_.group->detail ? qs(*page_.group->detail) : QString();
}

// A non-empty artist() implies that page_.group is set, so the order of the two tests protects the
// dereference. A compilation gets no link.
bool GroupPageModel::artistLink() const { return !artist().isEmpty() && !page_.group->compilation; }

QString GroupPageModel::backLabel() const {
    return t(key_.kind == GroupKind::artist ? Text::navArtists : Text::navAlbums);
}

QVariantList GroupPageModel::albums() const {
    QVariantList out;
    for (const auto& g : page_.albums)
        out.push_back(QVariantMap{{QStringLiteral("name"), qs(g.name)},
                                  {QStringLiteral("cover"), g.cover ? qs(*g.cover) : QString()},
                                  {QStringLiteral("seed"), group_seed(qs(g.name))},
                                  {QStringLiteral("subtitle"), g.year ? QString::number(*g.year) : QString()},
                                  {QStringLiteral("playLabel"),
                                   filled(texts().text(Text::groupPlayName), {{"name", qs(g.name)}})}});
    return out;
}

// The key is taken by value so that it can be moved into the task, which may still run after the
// page has switched to another group.
void GroupPageModel::runPlay(GroupKey key, bool shuffle, int start) {
    guarded("play group", [&] {
        if (state::Container* c = effective()) run_logged(playGroup(*c, std::move(key), shuffle, start), "play group");
    });
}

// A negative index starts at the first track.
void GroupPageModel::play(int index) { runPlay(key_, false, std::max(0, index)); }
void GroupPageModel::shuffle() { runPlay(key_, true, 0); }

void GroupPageModel::playMostPlayed(int row) {
    if (row < 0 || row >= static_cast<int>(page_.mostPlayed.size())) return;
    // Translates the row into an index of the full track list and plays the whole group from
    // there. With mostPlayed {7, 2}, row 1 starts at track index 2.
    runPlay(key_, false, page_.mostPlayed[static_cast<std::size_t>(row)]);
}

void GroupPageModel::openArtist() {
    guarded("open artist", [&] {
        state::Container* c = effective();
        // artist() is empty on an artist's own page, so this does nothing there.
        if (c && !artist().isEmpty()) openGroup(*c, GroupKey{GroupKind::artist, artist()});
    });
}

void GroupPageModel::back() {
    guarded("back", [&] {
        state::Container* c = effective();
        if (!c) return;
        // Goes to the fixed overview of the page's kind rather than back through the history, so
        // it leads to the same place however the page was reached.
        c->read(router::routerProvider)
            ->go(key_.kind == GroupKind::artist ? QStringLiteral("/listen/music/artists")
                                                : QStringLiteral("/listen/music/albums"));
    });
}

void GroupPageModel::openAlbum(const QString& name) {
    guarded("open album", [&] {
        if (state::Container* c = effective()) openGroup(*c, GroupKey{GroupKind::album, name});
    });
}

// Plays an album other than the page's own key, such as one listed on an artist page, from its
// first track.
void GroupPageModel::playAlbum(const QString& name) { runPlay(GroupKey{GroupKind::album, name}, false, 0); }

}  // namespace kestova::library
