/*
 * Turns the cinema providers into the rows, labels and actions that the QML screens bind to.
 * CinemaViewModel holds what the three screens share: componentComplete starts the watches, and a
 * provider change or a new width leads through relayout to CinemaRows, which alters just the rows
 * that differ. The cinema screen's grids carry a kind and an index range, and their tiles are made
 * when the view asks for them. Playing fills the queue and then opens the player if the screen is
 * still visible. Marks go to SeenMarks and come back through the watched state.
 */
#include "kestova/cinema/cinema_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/reveal.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvCinema)

namespace kestova::cinema {

using l10n::Text;

namespace {

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return library::qtext(texts().text(key)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString opt(const std::optional<std::string>& s) { return s ? q(*s) : QString(); }

QVariantMap option(const QString& value, const QString& label) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

QVariantMap row(const QString& type, double height) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("height"), height}};
}

// The height is the space above, 24 for the title and the space below: 22 and 12 give 58. `above`
// is passed on as well, so the view can place the title inside the row.
QVariantMap header_row(const QString& title, double above, double below) {
    QVariantMap r = row(QStringLiteral("header"), above + 24 + below);
    r.insert(QStringLiteral("title"), title);
    r.insert(QStringLiteral("above"), above);
    return r;
}

// The rows of a grid of `tiles` with the measures of `g`; rows are 18 apart.
void grid_rows(QVariantList& rows, const QVariantList& tiles, const GridMeasure& g, double aspect) {
    // Seven tiles in three columns give rows of 3, 3 and 1. The spacing of 18 is part of the
    // height of each row but the last. The measure must have at least one column, or the loop
    // would not advance.
    for (int i = 0; i < tiles.size(); i += g.columns) {
        QVariantMap r = row(QStringLiteral("grid"), g.rowHeight + (i + g.columns < tiles.size() ? 18 : 0));
        r.insert(QStringLiteral("tiles"), tiles.mid(i, g.columns));
        r.insert(QStringLiteral("tile"), g.tile);
        r.insert(QStringLiteral("gap"), g.gap);
        r.insert(QStringLiteral("aspect"), aspect);
        rows.push_back(r);
    }
}

// The same rows for `count` tiles of `kind` that the list's tile source makes when shown.
void named_grid_rows(QVariantList& rows, const QString& kind, int count, const GridMeasure& g, double aspect) {
    // Eight items in three columns give `first` 0, 3, 6 and `count` 3, 3, 2, while `slots` stays 3
    // so that a short last row still knows the full column count. CinemaRows::data adds the tiles
    // for such a range when the row is read.
    for (int i = 0; i < count; i += g.columns) {
        QVariantMap r = row(QStringLiteral("grid"), g.rowHeight + (i + g.columns < count ? 18 : 0));
        r.insert(QStringLiteral("kind"), kind);
        r.insert(QStringLiteral("first"), i);
        r.insert(QStringLiteral("count"), std::min(g.columns, count - i));
        r.insert(QStringLiteral("slots"), g.columns);
        r.insert(QStringLiteral("tile"), g.tile);
        r.insert(QStringLiteral("gap"), g.gap);
        r.insert(QStringLiteral("aspect"), aspect);
        rows.push_back(r);
    }
}

// Builds a tile with neutral progress, badge and dimming, which the callers overwrite where they
// have a value. The mask keeps the low 31 bits of the seed, so it fits an int and is not negative.
QVariantMap tile(const QString& kind, int index, const QString& title, const QString& subtitle, const QString& picture,
                 int64_t seed) {
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("index"), index},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("picture"), picture},
            {QStringLiteral("seed"), static_cast<int>(seed & 0x7fffffff)},
            {QStringLiteral("progress"), 0.0},
            {QStringLiteral("badge"), QString()},
            {QStringLiteral("dimmed"), false}};
}

// Carries the whole item, so that VideoMenuModel can decode it again without a lookup in the
// catalogue. The id goes as a double, the number type of QML's JavaScript.
QVariantMap menu_item(const api::CinemaItem& item, const WatchState& state) {
    return {{QStringLiteral("cinema"), ui::to_qml(item)},
            {QStringLiteral("seen"), state.isSeen(item.item.id)},
            {QStringLiteral("id"), static_cast<double>(item.item.id)}};
}

}  // namespace

// ---------------------------------------------------------------------------------- the rows

QVariant CinemaRows::data(const QModelIndex& index, int role) const {
    // Rows are finished on first read and kept in made_, indexed like rows_. A size that no longer
    // matches means the rows have changed, and the whole cache is started again.
    if (role != Qt::UserRole + 1 || !index.isValid() || index.row() >= rows_.size()) return {};
    const auto i = static_cast<std::size_t>(index.row());
    if (made_.size() != static_cast<std::size_t>(rows_.size())) made_.assign(static_cast<std::size_t>(rows_.size()), QVariant());
    if (made_[i].isValid()) return made_[i];
    QVariantMap row = rows_[index.row()].toMap();
    // Rows with `first` name their tiles by range; the tile source makes them now. Other rows
    // bring their content with them and pass through as they are.
    if (tiles_ && row.contains(QStringLiteral("first")))
        row.insert(QStringLiteral("tiles"), tiles_(row.value(QStringLiteral("kind")).toString(),
                                                   row.value(QStringLiteral("first")).toInt(),
                                                   row.value(QStringLiteral("count")).toInt()));
    made_[i] = row;
    return made_[i];
}

// Reads through data(), so the rows come out as the view would get them, with named tiles made and
// cached.
QVariantList CinemaRows::shownRows() const {
    QVariantList out;
    for (int i = 0; i < rows_.size(); ++i) out.push_back(data(index(i), Qt::UserRole + 1));
    return out;
}

// Finds the common start and end of the old and new rows and replaces what lies between, so the
// view keeps the rest. `contentChanged` is for rows that compare equal although the items behind
// their range differ. Returns false when the view had nothing to learn.
bool CinemaRows::setRows(const QVariantList& rows, bool contentChanged) {
    const int before = static_cast<int>(rows_.size()), after = static_cast<int>(rows.size());
    int head = 0;
    while (head < before && head < after && rows_[head] == rows[head]) ++head;
    // The tail stops where the head ended, so no row is counted twice: from A, A to A the head is
    // 1, the tail 0 and one row is removed. From A, B, C, D to A, X, Y, D both are 1, with two
    // rows removed and two inserted.
    int tail = 0;
    while (tail < before - head && tail < after - head && rows_[before - 1 - tail] == rows[after - 1 - tail]) ++tail;
    const bool same = head == before && head == after;
    if (same && (!contentChanged || before == 0)) return false;
    if (contentChanged) made_.clear();
    // Nothing in common, which includes a list that was empty before: a reset replaces everything
    // in one go.
    if (!same && head + tail == 0) {
        beginResetModel();
        rows_ = rows;
        made_.clear();
        endResetModel();
        return true;
    }
    if (!same) {
        // The cache goes by row number, and the rows behind the change are about to shift.
        made_.clear();
        const int removed = before - head - tail, added = after - head - tail;
        if (removed > 0) {
            // Qt requires the begin call before the rows change and the end call after. Removal
            // comes first, so that both steps can count from `head`.
            beginRemoveRows(QModelIndex(), head, head + removed - 1);
            rows_.erase(rows_.begin() + head, rows_.begin() + head + removed);
            endRemoveRows();
        }
        if (added > 0) {
            beginInsertRows(QModelIndex(), head, head + added - 1);
            for (int i = 0; i < added; ++i) rows_.insert(head + i, rows[head + i]);
            endInsertRows();
        }
    }
    // Kept rows whose named tiles may show something else are told; the view rebinds those it shows.
    if (contentChanged && !rows_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    return true;
}

// ------------------------------------------------------------------------------- operations

void openPlayer(state::Container& container) {
    const std::shared_ptr<router::Router> r = container.read(router::routerProvider);
    if (!r) return;
    r->push(QStringLiteral("/listen/cinema/watch"));
}

// The desktop shell goes to the page, other shells push it. SeriesModel::back deals with both, as
// it pops where it can and goes to the cinema screen otherwise.
void openSeries(state::Container& container, const QString& name) {
    const std::shared_ptr<router::Router> r = container.read(router::routerProvider);
    if (!r) return;
    const QString location = router::build_location(QStringLiteral("/listen/cinema/series"), {{QStringLiteral("name"), name}});
    if (container.read(router::desktopShellProvider)) {
        r->go(location);
    } else {
        r->push(location);
    }
}

// An episode is played as part of its series, so that the other episodes stand in the queue around
// it. If the series is not found or does not contain the episode, the video plays alone.
QCoro::Task<void> playVideo(state::Container& container, api::CinemaItem item, bool fromStart) {
    QPointer<state::Container> c(&container);
    EpisodeLabel label = [](const api::CinemaItem& i) { return episodeTitle(texts(), i); };
    if (item.kind == api::CinemaKind::episode && item.series) {
        const state::FutureProvider<std::optional<api::SeriesDetail>> p = seriesProvider(q(*item.series));
        std::optional<api::SeriesDetail> detail;
        // Uses the series page's data if already loaded, else asks the catalogue directly. It is
        // copied out, because the provider's value can be replaced while this coroutine waits.
        if (const auto* v = container.read(p).value()) {
            detail = *v;
        } else {
            const std::shared_ptr<CinemaApi> api = container.read(cinemaApiProvider);
            detail = co_await api->series(q(*item.series));
        }
        // The container may have been destroyed while the series was being read; the reference
        // passed in must not be used after that point, the QPointer can be.
        if (!c) co_return;
        if (detail) {
            const auto& eps = detail->episodes;
            auto it = std::find_if(eps.begin(), eps.end(),
                                   [&](const api::CinemaItem& e) { return e.item.id == item.item.id; });
            if (it != eps.end()) {
                co_await playVideos(*c, eps, static_cast<int>(it - eps.begin()), fromStart, label);
                co_return;
            }
        }
    }
    std::vector<api::CinemaItem> one{std::move(item)};
    co_await playVideos(*c, std::move(one), 0, fromStart, label);
}

namespace {
// Videos opened from elsewhere (History, search, the home pages) play as the cinema plays them.
const bool kVideoOpener = [] {
    views::set_video_opener([](state::Container& container, api::LibraryItem item, bool fromStart) -> QCoro::Task<bool> {
        QPointer<state::Container> c(&container);
        std::optional<api::CinemaItem> video;
        try {
            const std::shared_ptr<CinemaApi> api = container.read(cinemaApiProvider);
            video = co_await api->item(item.id);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "the video's catalogue entry was not read, it plays alone:" << e.what();
        }
        // False tells the caller that the video was not played here, because the catalogue does
        // not know it or could not be read.
        if (!c || !video) co_return false;
        co_await playVideo(*c, std::move(*video), fromStart);
        co_return true;
    });
    return true;
}();
}  // namespace

// Gathers the positions from which frame_time picks a picture: the engine's when this video is the
// current queue entry, else the saved one. The saved position is also read when the engine still
// stands at zero or has none to give.
QCoro::Task<milliseconds> frameTimeOf(state::Container& container, api::CinemaItem item) {
    const playback::QueueEntry* current = container.read(playback::queueProvider).current();
    // Worked out before the wait below, so that `current`, a pointer into the queue's state, is
    // not used after it.
    const bool isCurrent = current && current->libraryId == item.item.id;
    std::optional<milliseconds> playing;
    if (isCurrent) {
        if (const std::shared_ptr<playback::MediaEngine> engine = container.read(playback::mediaEngineProvider))
            playing = std::chrono::duration_cast<milliseconds>(engine->current().position);
    }
    std::optional<milliseconds> saved;
    if (!(isCurrent && playing && playing->count() > 0)) {
        if (const std::shared_ptr<playback::PlaybackMemory> memory = container.read(playback::playbackMemoryProvider)) {
            const std::optional<std::chrono::seconds> s = co_await memory->savedPosition(item.item.id);
            if (s) saved = std::chrono::duration_cast<milliseconds>(*s);
        }
    }
    co_return frame_time(item, isCurrent, playing, saved);
}

// ------------------------------------------------------------------------------- base model

CinemaViewModel::CinemaViewModel(QObject* parent) : QObject(parent) {
    // The rows contain translated texts that can change while the row ranges stay equal, so the
    // content is flagged as changed. With `this` as context, the connection ends with the model.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        contentDirty_ = true;
        relayout();
        emit changed();
    });
}

// Coroutines may still hold the function from shown() with its shared copy of this flag; from here
// on that function answers false.
CinemaViewModel::~CinemaViewModel() { *alive_ = false; }

// A container set explicitly wins over the one attached to the QML engine. Without either the
// result is null, and the callers then do nothing.
state::Container* CinemaViewModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// The watches start in componentComplete, so the container has to be set by then. A later one is
// used by the actions, which call effective() each time, but does not move running watches.
void CinemaViewModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void CinemaViewModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

// A new width can change the number of columns, not the items, so the content flag stays as it is
// and rows that come out equal are left alone.
void CinemaViewModel::setWidth(double w) {
    if (w == width_) return;
    width_ = w;
    relayout();
    emit changed();
}

// Called by QML once the properties have their first values, so container, width and name are
// known before something is watched. The initial values are read by watch(), which is why the
// layout comes after it.
void CinemaViewModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    watch(*c);
    relayout();
    emit changed();
}

void CinemaViewModel::watchState(state::Container& c) {
    watches_.push_back(c.watch(
        watchStateProvider,
        [this](const state::AsyncValue<WatchState>& v) {
            // An error or an absent value counts as an empty state, so the screens show no
            // progress instead of failing. An equal state returns early and saves a layout.
            WatchState next = v.value() && !v.hasError() ? *v.value() : WatchState{};
            if (next == watched_) return;
            watched_ = std::move(next);
            contentDirty_ = true;
            relayout();
            emit changed();
        },
        false));
    // The callback handles later changes; the value at hand is fetched here, without a layout,
    // because the caller lays out afterwards.
    const auto& v = c.read(watchStateProvider);
    watched_ = v.value() && !v.hasError() ? *v.value() : WatchState{};
}

void CinemaViewModel::push(const QString& location) {
    state::Container* c = effective();
    if (!c) return;
    if (const std::shared_ptr<router::Router> r = c->read(router::routerProvider)) r->push(location);
}

// The returned function captures the flag and the host, not the model, so it can be called after
// the model is destroyed. Without a host it answers false, and the player is then not opened.
std::function<bool()> CinemaViewModel::shown() const {
    QPointer<QQuickItem> host = host_;
    auto alive = alive_;
    return [alive, host] { return *alive && host && host->isVisible(); };
}

// Queues the given list from `start` and opens the player afterwards. With `episodes` set, the
// titles in the queue are the episode labels.
void CinemaViewModel::play(std::vector<api::CinemaItem> items, int start, bool fromStart, bool episodes) {
    state::Container* c = effective();
    if (!c || items.empty()) return;
    // The lambda is a temporary, and captures would go with it while the coroutine is suspended.
    // Parameters are copied into the coroutine's own frame, so everything it needs is passed that
    // way.
    [](QPointer<state::Container> c, std::vector<api::CinemaItem> items, int start, bool fromStart, bool episodes,
       std::function<bool()> shown) -> QCoro::Task<void> {
        try {
            EpisodeLabel label;
            if (episodes) label = [](const api::CinemaItem& i) { return episodeTitle(texts(), i); };
            co_await playVideos(*c, std::move(items), start, fromStart, label);
            // The user may have left the screen while the queue was being filled; the video then
            // plays without the player opening over another page.
            if (c && shown()) openPlayer(*c);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "playing failed:" << e.what();
        }
    }(QPointer<state::Container>(c), std::move(items), start, fromStart, episodes, shown());
}

// Unlike play(), it takes a single item and leaves the queue to playVideo, which brings the rest
// of the series for an episode.
void CinemaViewModel::playOne(api::CinemaItem item, bool fromStart) {
    state::Container* c = effective();
    if (!c) return;
    [](QPointer<state::Container> c, api::CinemaItem item, bool fromStart, std::function<bool()> shown) -> QCoro::Task<void> {
        try {
            co_await playVideo(*c, std::move(item), fromStart);
            if (c && shown()) openPlayer(*c);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "playing failed:" << e.what();
        }
    }(QPointer<state::Container>(c), std::move(item), fromStart, shown());
}

// ----------------------------------------------------------------------------- cinema screen

CinemaModel::CinemaModel(QObject* parent) : CinemaViewModel(parent) {
    // The source captures `this`, which holds as long as rows_ does, since rows_ is a member of
    // the model.
    rows_.setTileSource([this](const QString& kind, int first, int count) { return tiles(kind, first, count); });
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &CinemaModel::optionsChanged);
}

QString CinemaModel::filter() const {
    switch (filter_) {
        case CinemaFilter::all: return QStringLiteral("all");
        case CinemaFilter::films: return QStringLiteral("films");
        case CinemaFilter::series: return QStringLiteral("series");
    }
    return QStringLiteral("all");
}

// An unknown name falls back to everything. The content is flagged because the same index range
// can stand for other items under the new filter.
void CinemaModel::setFilter(const QString& f) {
    const CinemaFilter next = f == QLatin1String("films")    ? CinemaFilter::films
                              : f == QLatin1String("series") ? CinemaFilter::series
                                                             : CinemaFilter::all;
    if (next == filter_) return;
    filter_ = next;
    contentDirty_ = true;
    relayout();
    emit changed();
}

QString CinemaModel::sort() const { return sort_ == CinemaSort::added ? QStringLiteral("added") : QStringLiteral("title"); }

void CinemaModel::setSort(const QString& s) {
    const CinemaSort next = s == QLatin1String("added") ? CinemaSort::added : CinemaSort::title;
    if (next == sort_) return;
    // Sorting leaves the counts and thus the row ranges equal; without the flag, setRows would
    // find no difference and the old order would stay on screen.
    sort_ = next;
    contentDirty_ = true;
    relayout();
    emit changed();
}

// An error takes precedence over a value kept from an earlier load. "empty" looks at films and
// series only, so a library with nothing but personal videos is empty on this screen.
QString CinemaModel::phase() const {
    if (const auto* lib = library_.value(); lib && !library_.hasError())
        return lib->films.empty() && lib->series.empty() ? QStringLiteral("empty") : QStringLiteral("content");
    if (library_.hasError()) return QStringLiteral("error");
    return QStringLiteral("loading");
}

QString CinemaModel::error() const { return library_.hasError() ? library_.errorText() : QString(); }

QString CinemaModel::countLine() const {
    const auto* lib = library_.value();
    if (!lib) return {};
    return filmsCount(texts(), static_cast<int64_t>(lib->films.size())) + QStringLiteral(" · ") +
           seriesCount(texts(), static_cast<int64_t>(lib->series.size()));
}

QVariantList CinemaModel::filterOptions() const {
    return {option(QStringLiteral("all"), t(Text::cinAll)), option(QStringLiteral("films"), t(Text::cinFilms)),
            option(QStringLiteral("series"), t(Text::cinSeries))};
}

QVariantList CinemaModel::sortOptions() const {
    return {option(QStringLiteral("title"), t(Text::cinSortTitle)), option(QStringLiteral("added"), t(Text::cinSortAdded))};
}

// Library, resume row and watch state arrive independently, and each lays the screen out again
// when it changes. What is there already is read right away, for the layout in componentComplete.
void CinemaModel::watch(state::Container& c) {
    watches_.push_back(c.watch(
        cinemaLibraryProvider,
        [this](const state::AsyncValue<api::CinemaLibrary>& v) {
            library_ = v;
            contentDirty_ = true;
            relayout();
            emit changed();
        },
        false));
    library_ = c.read(cinemaLibraryProvider);
    watches_.push_back(c.watch(
        cinemaResumeProvider,
        [this](const state::AsyncValue<std::vector<api::CinemaItem>>& v) {
            resumeAll_ = v.value() && !v.hasError() ? *v.value() : std::vector<api::CinemaItem>{};
            contentDirty_ = true;
            relayout();
            emit changed();
        },
        false));
    const auto& r = c.read(cinemaResumeProvider);
    resumeAll_ = r.value() && !r.hasError() ? *r.value() : std::vector<api::CinemaItem>{};
    watchState(c);
}

// Rebuilds the three item lists and the rows together. They must stay in step, because tiles(),
// activate() and menuItem() use the indexes in the rows to reach into these lists. While loading
// or after an error, lists and rows are empty.
void CinemaModel::relayout() {
    QVariantList out;
    resume_.clear();
    films_.clear();
    series_.clear();
    const auto* lib = library_.value();
    if (lib && !library_.hasError()) {
        const l10n::L10n& tx = texts();
        const bool ph = phone();
        const double m = side();
        const double inner = std::max(0.0, width() - 2 * m);
        resume_ = resume_for(resumeAll_, filter_);
        // Outside the phone layout the row has three places and no more are filled; the phone
        // keeps the full list.
        if (!ph && resume_.size() > 3) resume_.resize(3);
        if (filter_ != CinemaFilter::films) series_ = sorted_series(lib->series, sort_);
        if (filter_ != CinemaFilter::series) films_ = sorted_films(lib->films, sort_);
        const WatchState& state = watched();

        if (!resume_.empty()) {
            out.push_back(header_row(t(Text::cinResume), 0, 12));
            QVariantList tiles;
            for (int i = 0; i < static_cast<int>(resume_.size()); ++i) {
                const api::CinemaItem& c = resume_[static_cast<std::size_t>(i)];
                // The resume list and the watch state come from different providers and may
                // briefly disagree, so a video without a position counts from zero.
                const milliseconds at = state.resumeOf(c.item.id).value_or(milliseconds(0));
                QVariantMap tl = tile(QStringLiteral("resume"), i, resumeTitle(tx, c), resumeLine(tx, c, at),
                                      opt(c.item.thumbnail), c.item.id);
                tl.insert(QStringLiteral("progress"), progressOf(c, state));
                tl.insert(QStringLiteral("badge"), remainingBadge(tx, c, at).value_or(QString()));
                tiles.push_back(tl);
            }
            // Three tiles with two gaps of 16 share the width: 1232 gives (1232 − 32) / 3 = 400,
            // and a height of 400 × 9 / 16 + 46 = 271. The phone's fixed 181 follows the same sum
            // for a width of 240: 135 + 46.
            const double slot = ph ? 240 : (inner - 32) / 3;
            QVariantMap r = row(QStringLiteral("resume"), ph ? 181 : slot * 9 / 16 + 46);
            r.insert(QStringLiteral("tiles"), tiles);
            r.insert(QStringLiteral("tile"), slot);
            r.insert(QStringLiteral("slots"), 3);
            r.insert(QStringLiteral("gap"), ph ? 12 : 16);
            out.push_back(r);
        }
        const GridMeasure g = cinema_grid(inner, ph);
        if (!series_.empty()) {
            out.push_back(header_row(t(Text::cinSeries), 22, 12));
            named_grid_rows(out, QStringLiteral("series"), static_cast<int>(series_.size()), g, 2.0 / 3.0);
        }
        if (!films_.empty()) {
            out.push_back(header_row(t(Text::cinFilms), 22, 12));
            named_grid_rows(out, QStringLiteral("film"), static_cast<int>(films_.size()), g, 2.0 / 3.0);
        }
        // The filter can leave nothing although the library has items, for instance series only
        // while films are chosen; a note then takes the place of the grid.
        if (series_.empty() && films_.empty()) {
            QVariantMap r = row(QStringLiteral("note"), 40 + 24);
            r.insert(QStringLiteral("text"), t(Text::cinNothing));
            out.push_back(r);
        }
        out.push_back(row(QStringLiteral("end"), 28));
    }
    // Takes the flag and clears it in one step, so that one content change is announced once and a
    // following change of width is not treated as one.
    const bool content = std::exchange(contentDirty_, false);
    if (rows_.setRows(out, content)) emit rowsChanged();
}

// Called through CinemaRows::data when a grid row is first read, so films and series off screen
// cost nothing yet. The end is capped by the size of the current list.
QVariantList CinemaModel::tiles(const QString& kind, int first, int count) const {
    QVariantList out;
    const l10n::L10n& tx = texts();
    const WatchState& state = watched();
    const bool series = kind == QLatin1String("series");
    const int size = static_cast<int>(series ? series_.size() : films_.size());
    for (int i = first; i < std::min(size, first + count); ++i) {
        if (series) {
            const api::SeriesSummary& s = series_[static_cast<std::size_t>(i)];
            const QString name = q(s.name);
            out.push_back(tile(QStringLiteral("series"), i, name, seasonCount(tx, s.seasonCount),
                               s.poster ? q(*s.poster) : opt(s.thumbnail), placeholder_seed(name)));
        } else {
            const api::CinemaItem& f = films_[static_cast<std::size_t>(i)];
            const QString title = q(f.item.title);
            QVariantMap tl = tile(QStringLiteral("film"), i, title, filmSubtitle(tx, f),
                                  f.poster ? q(*f.poster) : opt(f.item.thumbnail), placeholder_seed(title));
            tl.insert(QStringLiteral("progress"), progressOf(f, state));
            tl.insert(QStringLiteral("dimmed"), f.item.missing);
            out.push_back(tl);
        }
    }
    return out;
}

// The reload arrives through the watch on the same provider, so there is nothing to lay out here.
void CinemaModel::retry() {
    if (state::Container* c = effective()) c->invalidate(cinemaLibraryProvider);
}

// A film starts the whole list as shown, in its current filter and order, with the others around
// it in the queue. A resume tile plays on its own terms through playOne and goes on from the saved
// position.
void CinemaModel::activate(const QString& kind, int index) {
    state::Container* c = effective();
    if (!c || index < 0) return;
    if (kind == QLatin1String("series")) {
        if (index < static_cast<int>(series_.size())) openSeries(*c, q(series_[static_cast<std::size_t>(index)].name));
    } else if (kind == QLatin1String("resume")) {
        if (index < static_cast<int>(resume_.size())) playOne(resume_[static_cast<std::size_t>(index)], false);
    } else if (kind == QLatin1String("film")) {
        if (index < static_cast<int>(films_.size())) play(films_, index, false, false);
    }
}

// Films and resume tiles have a menu; for a series, an unknown kind or an index out of range the
// map is empty.
QVariantMap CinemaModel::menuItem(const QString& kind, int index) const {
    const std::vector<api::CinemaItem>* list = kind == QLatin1String("resume") ? &resume_
                                               : kind == QLatin1String("film") ? &films_
                                                                               : nullptr;
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return {};
    return menu_item((*list)[static_cast<std::size_t>(index)], watched());
}

// ------------------------------------------------------------------- personal videos screen

PersonalVideosModel::PersonalVideosModel(QObject* parent) : CinemaViewModel(parent) {}

QString PersonalVideosModel::phase() const {
    if (const auto* lib = library_.value(); lib && !library_.hasError())
        return lib->personal.empty() ? QStringLiteral("empty") : QStringLiteral("content");
    if (library_.hasError()) return QStringLiteral("error");
    return QStringLiteral("loading");
}

QString PersonalVideosModel::error() const { return library_.hasError() ? library_.errorText() : QString(); }

QString PersonalVideosModel::countLine() const {
    const auto* lib = library_.value();
    return lib ? videosCount(texts(), static_cast<int64_t>(lib->personal.size())) : QString();
}

void PersonalVideosModel::watch(state::Container& c) {
    watches_.push_back(c.watch(
        cinemaLibraryProvider,
        [this](const state::AsyncValue<api::CinemaLibrary>& v) {
            library_ = v;
            relayout();
            emit changed();
        },
        false));
    library_ = c.read(cinemaLibraryProvider);
    watchState(c);
}

// Puts the finished tiles into the rows instead of ranges. A change to a tile thus makes its row
// unequal, and setRows notices it without a content flag.
void PersonalVideosModel::relayout() {
    QVariantList out;
    const auto* lib = library_.value();
    if (lib && !library_.hasError()) {
        const l10n::L10n& tx = texts();
        const std::string locale = l10n::intl_locale(tx.localeName());
        const WatchState& state = watched();
        QVariantList tiles;
        for (int i = 0; i < static_cast<int>(lib->personal.size()); ++i) {
            const api::CinemaItem& v = lib->personal[static_cast<std::size_t>(i)];
            QVariantMap tl = tile(QStringLiteral("personal"), i, q(v.item.title),
                                  q(l10n::format_date(locale, v.addedAt, "yMMMd")), opt(v.item.thumbnail), v.item.id);
            tl.insert(QStringLiteral("progress"), progressOf(v, state));
            // The badge shows the length and stays empty when the duration is unknown.
            if (auto length = focusDuration(v.item)) tl.insert(QStringLiteral("badge"), library::formatClock(length->count()));
            tl.insert(QStringLiteral("dimmed"), v.item.missing);
            tiles.push_back(tl);
        }
        const double inner = std::max(0.0, width() - 2 * side());
        grid_rows(out, tiles, personal_grid(inner, phone()), 16.0 / 9.0);
        out.push_back(row(QStringLiteral("end"), 24));
    }
    if (rows_.setRows(out)) emit rowsChanged();
}

void PersonalVideosModel::retry() {
    if (state::Container* c = effective()) c->invalidate(cinemaLibraryProvider);
}

void PersonalVideosModel::activate(int index) {
    const auto* lib = library_.value();
    if (!lib || index < 0 || index >= static_cast<int>(lib->personal.size())) return;
    // play() takes the list by value, so the queue is filled from a copy even if library_ is
    // replaced meanwhile.
    play(lib->personal, index, false, false);
}

QVariantMap PersonalVideosModel::menuItem(int index) const {
    const auto* lib = library_.value();
    if (!lib || index < 0 || index >= static_cast<int>(lib->personal.size())) return {};
    return menu_item(lib->personal[static_cast<std::size_t>(index)], watched());
}

// ------------------------------------------------------------------------------ series page

SeriesModel::SeriesModel(QObject* parent) : CinemaViewModel(parent) {}

void SeriesModel::setName(const QString& n) {
    if (n == name_) return;
    name_ = n;
    // A chosen season belongs to the series before; the new one starts with its own default.
    chosen_.reset();
    // Filled watches mean that componentComplete has run, and the new name needs a new watch.
    // Before that, componentComplete will set it up with whatever name is current.
    if (state::Container* c = effective(); c && !watches_.empty()) watch(*c);
    emit changed();
}

// Runs again for each new name: the watch on the series is replaced, while the one on the watch
// state is the same for each series and is added just the first time.
void SeriesModel::watch(state::Container& c) {
    const state::FutureProvider<std::optional<api::SeriesDetail>> p = seriesProvider(name_);
    seriesWatch_ = c.watch(
        p,
        [this](const state::AsyncValue<std::optional<api::SeriesDetail>>& v) {
            series_ = v;
            emit changed();
        },
        false);
    series_ = c.read(p);
    if (watches_.empty()) watchState(c);
}

// Looks through two layers, the loading state and the optional inside it, and gives null unless a
// series is really there. The pointer leads into series_ and holds until that is replaced.
const api::SeriesDetail* SeriesModel::detail() const {
    const auto* v = series_.value();
    return v && *v && !series_.hasError() ? &**v : nullptr;
}

QString SeriesModel::phase() const {
    if (series_.hasError()) return QStringLiteral("error");
    // A finished load without a series means that the catalogue has none of this name, which the
    // page tells apart from loading and from an error.
    if (const auto* v = series_.value()) return *v ? QStringLiteral("content") : QStringLiteral("gone");
    return QStringLiteral("loading");
}

QString SeriesModel::error() const { return series_.hasError() ? series_.errorText() : QString(); }

std::optional<NextEpisode> SeriesModel::next() const {
    const api::SeriesDetail* d = detail();
    return d ? nextEpisode(*d, watched()) : std::nullopt;
}

// The episodes of the shown season, which depends on the user's choice and the next episode. The
// indexes that QML passes to playEpisode and menuItem count in this list, not in the whole series.
std::vector<api::CinemaItem> SeriesModel::shownEpisodes() const {
    const api::SeriesDetail* d = detail();
    if (!d) return {};
    return season_episodes(*d, shown_season(*d, chosen_, next()));
}

bool SeriesModel::allSeen() const {
    const api::SeriesDetail* d = detail();
    // Without this test an empty series would count as seen, since all_of is true for an empty
    // range.
    if (!d || d->episodes.empty()) return false;
    return std::all_of(d->episodes.begin(), d->episodes.end(),
                       [this](const api::CinemaItem& e) { return watched().isSeen(e.item.id); });
}

QVariantMap SeriesModel::header() const {
    const api::SeriesDetail* d = detail();
    if (!d) return {};
    const l10n::L10n& tx = texts();
    const int seasons = static_cast<int>(seasons_of(*d).size());
    QString poster = opt(d->poster);
    // A series without a poster borrows the picture of its first episode.
    if (poster.isEmpty() && !d->episodes.empty()) poster = opt(d->episodes.front().item.thumbnail);
    QVariantMap h{{QStringLiteral("name"), q(d->name)},
                  {QStringLiteral("overline"), series_overline(tx, *d, seasons)},
                  {QStringLiteral("plot"), opt(d->plot)},
                  {QStringLiteral("poster"), poster},
                  {QStringLiteral("backdrop"), opt(d->backdrop)},
                  {QStringLiteral("seed"), placeholder_seed(q(d->name))},
                  {QStringLiteral("subtitles"), subtitles_chip(*d)},
                  {QStringLiteral("quality"), opt(d->quality)},
                  {QStringLiteral("playLabel"), QString()},
                  {QStringLiteral("fromStart"), false}};
    if (const std::optional<NextEpisode> n = next()) {
        h.insert(QStringLiteral("playLabel"), play_button_label(tx, *n));
        // Starting over is offered only when the play button would resume somewhere; otherwise
        // both would do the same.
        h.insert(QStringLiteral("fromStart"), n->resumeAt.has_value());
    }
    return h;
}

QVariantList SeriesModel::seasons() const {
    const api::SeriesDetail* d = detail();
    if (!d) return {};
    const int shown = shown_season(*d, chosen_, next());
    QVariantList out;
    for (int s : seasons_of(*d))
        out.push_back(QVariantMap{{QStringLiteral("number"), s},
                                  {QStringLiteral("label"), library::filled(texts().text(Text::serSeason), {{"n", QString::number(s)}})},
                                  {QStringLiteral("selected"), s == shown}});
    return out;
}

QString SeriesModel::caption() const {
    const std::vector<api::CinemaItem> eps = shownEpisodes();
    const int64_t w = std::count_if(eps.begin(), eps.end(), [this](const api::CinemaItem& e) { return watched().isSeen(e.item.id); });
    return library::filled(texts().text(Text::serWatchedOf),
                           {{"w", QString::number(w)}, {"n", QString::number(eps.size())}});
}

QString SeriesModel::markLabel() const {
    const std::vector<api::CinemaItem> eps = shownEpisodes();
    const auto w = std::count_if(eps.begin(), eps.end(), [this](const api::CinemaItem& e) { return watched().isSeen(e.item.id); });
    // With 7 of 10 seen the label offers to mark the season, with 10 of 10 to unmark it.
    // markSeason uses the same comparison, and the two must stay alike for the button to do what
    // it says.
    return t(w < static_cast<std::ptrdiff_t>(eps.size()) ? Text::serMarkSeason : Text::serUnmarkSeason);
}

QString SeriesModel::seriesMarkLabel() const { return t(allSeen() ? Text::serUnmarkSeries : Text::serMarkSeries); }

QVariantList SeriesModel::episodes() const {
    const l10n::L10n& tx = texts();
    const WatchState& state = watched();
    // Computed once before the loop, as next() goes through the whole series on each call.
    const std::optional<NextEpisode> n = next();
    QVariantList out;
    int i = 0;
    for (const api::CinemaItem& e : shownEpisodes()) {
        const EpisodeStatus status = episode_status(tx, e, state);
        const bool seen = state.isSeen(e.item.id);
        const std::optional<milliseconds> length = focusDuration(e.item);
        out.push_back(QVariantMap{
            {QStringLiteral("index"), i++},
            {QStringLiteral("title"), episodeTitle(tx, e)},
            {QStringLiteral("status"), status.text},
            {QStringLiteral("warning"), status.warning},
            {QStringLiteral("picture"), opt(e.item.thumbnail)},
            {QStringLiteral("seed"), static_cast<int>(e.item.id & 0x7fffffff)},
            {QStringLiteral("seen"), seen},
            {QStringLiteral("progress"), seen || state.resumeOf(e.item.id) ? progressOf(e, state) : 0.0},
            {QStringLiteral("showProgress"), seen || state.resumeOf(e.item.id).has_value()},
            {QStringLiteral("duration"), length ? library::formatClock(length->count()) : QString()},
            {QStringLiteral("next"), n && n->episode.item.id == e.item.id},
            {QStringLiteral("missing"), e.item.missing}});
    }
    return out;
}

int SeriesModel::columns() const { return episode_columns(width() - 2 * side(), phone()); }

void SeriesModel::chooseSeason(int season) {
    // Without a choice so far, chosen_ is empty and differs from each number, so the first tap
    // counts even on the season already shown.
    if (chosen_ == season) return;
    chosen_ = season;
    emit changed();
}

// Queues the whole series and starts at the next episode, found again by id because NextEpisode
// holds the item and not its place.
void SeriesModel::playNext(bool fromStart) {
    const api::SeriesDetail* d = detail();
    const std::optional<NextEpisode> n = next();
    if (!d || !n) return;
    const auto& eps = d->episodes;
    auto it = std::find_if(eps.begin(), eps.end(), [&](const api::CinemaItem& e) { return e.item.id == n->episode.item.id; });
    if (it != eps.end()) play(eps, static_cast<int>(it - eps.begin()), fromStart, true);
}

void SeriesModel::playEpisode(int index) {
    const api::SeriesDetail* d = detail();
    const std::vector<api::CinemaItem> shown = shownEpisodes();
    if (!d || index < 0 || index >= static_cast<int>(shown.size())) return;
    const api::CinemaItem& e = shown[static_cast<std::size_t>(index)];
    if (e.item.missing) return;  // a missing episode's row does not play
    const auto& eps = d->episodes;
    // The index is one within the season, whereas the queue takes the whole series so that it runs
    // on into the next season. If ten episodes of season 1 come first, index 0 of season 2 is
    // place 10.
    auto it = std::find_if(eps.begin(), eps.end(), [&](const api::CinemaItem& x) { return x.item.id == e.item.id; });
    if (it != eps.end()) play(eps, static_cast<int>(it - eps.begin()), false, true);
}

// Returns before the marks are set. The page updates when the new marks have passed through the
// watch state back to the callback in watchState.
void SeriesModel::mark(std::vector<api::CinemaItem> episodes, bool seen) {
    state::Container* c = effective();
    if (!c || episodes.empty()) return;
    std::vector<int64_t> ids;
    for (const auto& e : episodes) ids.push_back(e.item.id);
    [](QPointer<state::Container> c, std::vector<int64_t> ids, bool seen) -> QCoro::Task<void> {
        try {
            if (c) co_await c->notifier(seenMarksProvider).mark(std::move(ids), seen);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "marking failed:" << e.what();
        }
    }(QPointer<state::Container>(c), std::move(ids), seen);
}

void SeriesModel::markSeason() {
    const std::vector<api::CinemaItem> eps = shownEpisodes();
    const auto w = std::count_if(eps.begin(), eps.end(), [this](const api::CinemaItem& e) { return watched().isSeen(e.item.id); });
    mark(eps, w < static_cast<std::ptrdiff_t>(eps.size()));
}

void SeriesModel::markSeries() {
    const api::SeriesDetail* d = detail();
    // One unseen episode is enough to mark the entire series; only a fully seen one is unmarked.
    if (d) mark(d->episodes, !allSeen());
}

void SeriesModel::revealFirst() {
    const api::SeriesDetail* d = detail();
    state::Container* c = effective();
    if (!d || !c || d->episodes.empty()) return;
    // A file manager that does not start is said to the user, as the other reveal actions do.
    QObject* view = host() ? static_cast<QObject*>(host()) : this;
    playback::run_logged(views::revealOrSay(*c, view, q(d->episodes.front().item.path), true),
                         QStringLiteral("show in the file manager"));
}

// A page reached without history, as after go(), has nothing to pop and leads to the cinema screen
// instead.
void SeriesModel::back() {
    state::Container* c = effective();
    if (!c) return;
    const std::shared_ptr<router::Router> r = c->read(router::routerProvider);
    if (!r) return;
    if (r->canPop()) {
        r->pop();
    } else {
        r->go(QStringLiteral("/listen/cinema"));
    }
}

QVariantMap SeriesModel::menuItem(int index) const {
    const std::vector<api::CinemaItem> shown = shownEpisodes();
    if (index < 0 || index >= static_cast<int>(shown.size())) return {};
    return menu_item(shown[static_cast<std::size_t>(index)], watched());
}

// ------------------------------------------------------------------------------- video menu

VideoMenuModel::VideoMenuModel(QObject* parent) : QObject(parent) {}
VideoMenuModel::~VideoMenuModel() { *alive_ = false; }

state::Container* VideoMenuModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void VideoMenuModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

// An item that cannot be decoded gives a menu without entries and a log line. A negative value
// stands for a dividing line, not for an action.
QVariantList VideoMenuModel::entries(const QVariantMap& cinema, bool seen) const {
    QVariantList out;
    try {
        const auto item = ui::from_qml<api::CinemaItem>(cinema, "cinema");
        for (const MenuEntry& e : video_menu_entries(texts(), item, seen))
            out.push_back(QVariantMap{{QStringLiteral("value"), e.value},
                                      {QStringLiteral("label"), e.label},
                                      {QStringLiteral("divider"), e.value < 0}});
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "video menu:" << e.what();
    }
    return out;
}

// Carries out the entry with the given value: 1 switches the seen mark, 2 asks for the tag editor,
// 3 shows the file. The last two need the file and do nothing for a missing one. `seen` is the
// present state, so the mark gets its opposite.
void VideoMenuModel::choose(int value, const QVariantMap& cinema, bool seen) {
    state::Container* c = effective();
    if (!c) return;
    api::CinemaItem item;
    try {
        item = ui::from_qml<api::CinemaItem>(cinema, "cinema");
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "video menu:" << e.what();
        return;
    }
    QPointer<state::Container> pc(c);
    QPointer<VideoMenuModel> self(this);
    if (value == 1) {
        [](QPointer<state::Container> c, int64_t id, bool seen) -> QCoro::Task<void> {
            try {
                std::vector<int64_t> ids{id};
                if (c) co_await c->notifier(seenMarksProvider).mark(std::move(ids), seen);
            } catch (const std::exception& e) {
                qCWarning(kvCinema) << "marking failed:" << e.what();
            }
        }(pc, item.item.id, !seen);
    } else if (value == 2 && !item.item.missing) {
        [](QPointer<state::Container> c, QPointer<VideoMenuModel> self, api::CinemaItem item) -> QCoro::Task<void> {
            try {
                if (!c) co_return;
                const milliseconds frame = co_await frameTimeOf(*c, item);
                // Reading the position may take a while, and the menu can be gone by then, so both
                // pointers are tested again. The time is sent in seconds: 90500 ms becomes 90.5.
                if (self && c) emit self->editTagsRequested(ui::to_qml(item.item).toMap(), frame.count() / 1000.0);
            } catch (const std::exception& e) {
                qCWarning(kvCinema) << "tag editor not opened:" << e.what();
            }
        }(pc, self, item);
    } else if (value == 3 && !item.item.missing) {
        playback::run_logged(views::revealOrSay(*c, this, q(item.item.path), true),
                             QStringLiteral("show in the file manager"));
    }
}

void VideoMenuModel::tagsEdited(const QVariant& result) {
    state::Container* c = effective();
    // An invalid, null or empty result means that nothing was changed, so the catalogue is not
    // read again.
    if (!c || !result.isValid() || result.isNull()) return;
    if (result.canConvert<QVariantMap>() && result.toMap().isEmpty()) return;
    // The edited video can appear on the cinema screens and on a series page, which have separate
    // providers, so both are read again.
    c->invalidate(cinemaLibraryProvider);
    c->invalidate(seriesProvider);
}

}  // namespace kestova::cinema
