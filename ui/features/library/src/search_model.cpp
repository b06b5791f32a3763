/*
 * Presents a library search to QML as plain strings, lists and maps. setQuery and
 * componentComplete lead to watchQuery, whose callback stores the provider's answer in data_; the
 * getters compute their values from data_ and filter_ when they are read. The signal changed tells
 * QML to read them again. A filter changes which sections are shown without a new search. Rows
 * carry a section and an index, by which openHit finds the hit again and hands it to the track
 * queue or the media opener.
 */
#include "kestova/library/search_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/track_queue.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvSearch, "kestova.library.search")

namespace kestova::library {

using l10n::Text;

namespace {
// Asked for at each use instead of being stored, so that a getter read after a language change
// gives the new texts.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// These names go out to QML as chip keys and link targets and come back through setFilter, so both
// directions depend on them.
const char* section_name(SearchFilter f) {
    switch (f) {
        case SearchFilter::all: return "all";
        case SearchFilter::music: return "music";
        case SearchFilter::cinema: return "cinema";
        case SearchFilter::focus: return "focus";
        case SearchFilter::online: return "online";
    }
    // Reached just for a value outside the enum.
    return "all";
}
}  // namespace

// The presence of cinema details decides, not the section of the hit.
QString hitTitle(const l10n::L10n& tx, const api::SearchHit& hit) {
    return hit.cinema ? resume_title(tx, *hit.cinema) : q(hit.item.title);
}

// Joins the parts that are there with a dot between them. A music hit with an artist and no album
// gives the track word and the artist, with no trailing separator.
QString hitSubtitle(const l10n::L10n& tx, const api::SearchHit& hit) {
    QStringList parts;
    switch (hit.section) {
        case api::SearchSection::music:
            parts << qtext(tx.text(Text::searchTrackWord));
            if (hit.item.artist) parts << q(*hit.item.artist);
            if (hit.item.album) parts << q(*hit.item.album);
            break;
        case api::SearchSection::cinema:
            // An episode and a film have their own words; a cinema hit of another kind, or without
            // details, is labelled as personal.
            if (hit.cinema && hit.cinema->kind == api::CinemaKind::episode) {
                parts << qtext(tx.text(Text::searchSeriesWord)) << (hit.cinema->series ? q(*hit.cinema->series) : QString());
            } else if (hit.cinema && hit.cinema->kind == api::CinemaKind::film) {
                parts << qtext(tx.text(Text::searchFilmWord));
            } else {
                parts << qtext(tx.text(Text::searchPersonalWord));
            }
            break;
        case api::SearchSection::focus:
            if (hit.focusKind) parts << focus_kind_label(tx, *hit.focusKind);
            if (hit.program) parts << q(*hit.program);
            break;
    }
    return parts.join(QStringLiteral(" · "));
}

SearchModel::SearchModel(QObject* parent) : QObject(parent) {
    // The getters build translated texts on each read, so it is enough to have them read again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &SearchModel::changed);
    // A restart puts the timeout off, so settled_ follows the query once it has been still for
    // kSettleMs. The library search does not wait for this; watchQuery runs at once.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        settled_ = query_.trimmed();
        emit changed();
    });
}

// Tells a play() still under way that the model is gone. The flag is shared, so it can be read
// after this object has been destroyed.
SearchModel::~SearchModel() { *alive_ = false; }

// A container set by hand wins over the one attached to the QML engine. The result is null for an
// object without an engine, and the callers check for that.
state::Container* SearchModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// The watches are made in componentComplete and setQuery, so a container has to be set before them
// to be the one they use.
void SearchModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void SearchModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

void SearchModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    // The chips depend on the result, so a filter chosen for the old query could point to a
    // section that the new one does not have.
    filter_ = SearchFilter::all;
    // Before componentComplete the text is just stored, so that property values set during
    // creation do not start searches.
    if (started_) {
        settle_.start();
        watchQuery();
    }
    emit changed();
}

void SearchModel::setOnlineReady(bool ready) {
    if (ready == onlineReady_) return;
    onlineReady_ = ready;
    // The online filter is valid only while online search is ready; setFilter keeps the same rule
    // on the way in.
    if (!ready && filter_ == SearchFilter::online) filter_ = SearchFilter::all;
    emit changed();
}

void SearchModel::setOnlineCount(int count) {
    if (count == onlineCount_) return;
    onlineCount_ = count;
    emit changed();
}

void SearchModel::componentComplete() {
    started_ = true;
    settle_.start();
    if (state::Container* c = effective())
        queueWatch_ = c->watch(
            playback::queueProvider,
            [this](const playback::QueueState& s) {
                // Null when nothing is current. An entry without a library id also leaves
                // playingId_ empty, and then no row is marked as playing.
                const playback::QueueEntry* e = s.current();
                const std::optional<int64_t> id = e ? e->libraryId : std::nullopt;
                // The queue state also changes for other reasons, and those need no new rows.
                if (id == playingId_) return;
                playingId_ = id;
                emit changed();
            },
            true);
    watchQuery();
}

void SearchModel::watchQuery() {
    // The old subscription is dropped before anything else, so that an answer to the former query
    // cannot land in data_ afterwards.
    watch_ = {};
    // Emptied so that phase() reports loading instead of showing the hits of the former query.
    data_ = {};
    // The trimmed text is the provider's key, so "abc" and "abc " share one search. retry() has to
    // use the same form.
    const QString trimmed = query_.trimmed();
    if (trimmed.isEmpty()) return;
    state::Container* c = effective();
    if (!c) return;
    watch_ = c->watch(
        searchProvider(trimmed),
        [this](const state::AsyncValue<SearchData>& v) {
            data_ = v;
            emit changed();
        },
        true);
}

// The order of the checks matters: a blank query wins over any data, and an error counts only when
// no new attempt is running. A value already held stays visible while it is loaded again.
QString SearchModel::phase() const {
    if (query_.trimmed().isEmpty()) return QStringLiteral("prompt");
    if (data_.hasError() && !data_.isLoading()) return QStringLiteral("error");
    const SearchData* d = data_.value();
    if (!d) return QStringLiteral("loading");
    // With online search ready an empty library result still counts as results, so that the
    // sections and the online chip can be reached.
    return d->isEmpty() && !onlineReady_ ? QStringLiteral("none") : QStringLiteral("results");
}

QString SearchModel::error() const { return data_.hasError() ? data_.errorText() : QString(); }
QString SearchModel::filter() const { return QString::fromLatin1(section_name(filter_)); }

QString SearchModel::header() const {
    const QString trimmed = query_.trimmed();
    return trimmed.isEmpty() ? QString() : filled(texts().text(Text::searchHeader), {{"query", trimmed}});
}

QString SearchModel::countLine() const {
    const SearchData* d = data_.value();
    if (!d || query_.trimmed().isEmpty()) return QString();
    return counted(texts(), Text::searchCountZero, Text::searchCountOne, Text::searchCountOther, d->total());
}

// The chip for all is there as soon as a result is, even with a count of 0. Music, cinema and
// focus need at least one hit, and online needs onlineReady_.
QVariantList SearchModel::chips() const {
    QVariantList out;
    const SearchData* d = data_.value();
    if (!d) return out;
    // A count below 0 is not known yet.
    auto chip = [&](SearchFilter f, Text label, int64_t count) {
        out.push_back(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(section_name(f))},
                                  {QStringLiteral("label"), t(label)},
                                  {QStringLiteral("count"), count < 0 ? QStringLiteral("…") : QString::number(count)},
                                  {QStringLiteral("selected"), filter_ == f}});
    };
    chip(SearchFilter::all, Text::searchChipAll, d->total());
    if (d->musicCount() > 0) chip(SearchFilter::music, Text::searchChipMusic, d->musicCount());
    if (!d->cinema.empty()) chip(SearchFilter::cinema, Text::searchCinema, static_cast<int64_t>(d->cinema.size()));
    if (!d->focus.empty()) chip(SearchFilter::focus, Text::searchFocus, static_cast<int64_t>(d->focus.size()));
    if (onlineReady_) chip(SearchFilter::online, Text::searchOnline, onlineCount_);
    return out;
}

// The section and index lead openHit back to the hit. The id goes out as a double, the number type
// of QML, which is exact up to 2^53.
QVariantMap SearchModel::hitRow(const api::SearchHit& hit, const QString& section, int index) const {
    const l10n::L10n& tx = texts();
    return QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("hit")},
        {QStringLiteral("section"), section},
        {QStringLiteral("index"), index},
        {QStringLiteral("id"), static_cast<double>(hit.item.id)},
        {QStringLiteral("title"), hitTitle(tx, hit)},
        {QStringLiteral("subtitle"), hitSubtitle(tx, hit)},
        {QStringLiteral("duration"), hit.item.duration ? formatClock(duration_ms(*hit.item.duration)) : QString()},
        {QStringLiteral("cover"), hit.item.thumbnail ? q(*hit.item.thumbnail) : QString()},
        {QStringLiteral("video"), hit.item.video},
        {QStringLiteral("missing"), hit.item.missing},
        {QStringLiteral("playing"), playingId_ && *playingId_ == hit.item.id}};
}

QVariantList SearchModel::sections() const {
    QVariantList out;
    const SearchData* d = data_.value();
    if (!d) return out;
    const l10n::L10n& tx = texts();
    const bool all = filter_ == SearchFilter::all;
    // The short limit belongs to the view of all sections; a single filter lifts it to 1048576
    // rows.
    const std::size_t limit = all ? kAllLimit : 1048576;
    // An empty list makes no section. The link appears when rows were cut and names the full
    // count: were kAllLimit 4, 9 hits would give 4 rows and a link with 9.
    auto section = [&](const QString& key, Text title, SearchFilter target, std::size_t count, auto rowAt) {
        if (count == 0) return;
        QVariantList rows;
        for (std::size_t i = 0; i < count && i < limit; ++i) rows.push_back(rowAt(i));
        out.push_back(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("title"), qtext(tx.text(title))},
            {QStringLiteral("link"),
             all && count > kAllLimit ? filled(tx.text(Text::searchSeeAll), {{"n", QString::number(count)}}) : QString()},
            {QStringLiteral("linkFilter"), QString::fromLatin1(section_name(target))},
            {QStringLiteral("rows"), rows}});
    };
    // The detail of a group has two readings: for an album it is text to append, for an artist it
    // is a number of albums held as a string.
    auto group = [&](const api::LibraryGroup& g, bool album) {
        QString sub;
        if (album) {
            sub = qtext(tx.text(Text::searchAlbumWord));
            if (g.detail) sub += QStringLiteral(" · ") + q(*g.detail);
        } else {
            bool ok = false;
            // A detail that is not a number clears ok, and the count then falls back to 0.
            const qlonglong n = g.detail ? q(*g.detail).toLongLong(&ok) : 0;
            sub = qtext(tx.text(Text::searchArtistWord)) + QStringLiteral(" · ") +
                  counted(tx, Text::searchAlbumsZero, Text::searchAlbumsOne, Text::searchAlbumsOther, ok ? n : 0);
        }
        const QString name = q(g.name);
        return QVariantMap{{QStringLiteral("kind"), album ? QStringLiteral("album") : QStringLiteral("artist")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("subtitle"), sub},
                           {QStringLiteral("cover"), g.cover ? q(*g.cover) : QString()},
                           {QStringLiteral("seed"), group_seed(name)}};
    };
    // The music filter covers three sections: tracks, albums and artists. The links of all three
    // therefore lead to the same filter.
    if (all || filter_ == SearchFilter::music) {
        section(QStringLiteral("music"), Text::searchTracks, SearchFilter::music, d->music.size(),
                [&](std::size_t i) { return hitRow(d->music[i], QStringLiteral("music"), static_cast<int>(i)); });
        section(QStringLiteral("albums"), Text::searchAlbums, SearchFilter::music, d->albums.size(),
                [&](std::size_t i) { return group(d->albums[i], true); });
        section(QStringLiteral("artists"), Text::searchArtists, SearchFilter::music, d->artists.size(),
                [&](std::size_t i) { return group(d->artists[i], false); });
    }
    if (all || filter_ == SearchFilter::focus)
        section(QStringLiteral("focus"), Text::searchFocus, SearchFilter::focus, d->focus.size(),
                [&](std::size_t i) { return hitRow(d->focus[i], QStringLiteral("focus"), static_cast<int>(i)); });
    if (all || filter_ == SearchFilter::cinema)
        section(QStringLiteral("cinema"), Text::searchCinema, SearchFilter::cinema, d->cinema.size(),
                [&](std::size_t i) { return hitRow(d->cinema[i], QStringLiteral("cinema"), static_cast<int>(i)); });
    return out;
}

// The best hit belongs to the view of all sections; under any other filter the map is empty.
QVariantMap SearchModel::best() const {
    const SearchData* d = data_.value();
    if (!d || filter_ != SearchFilter::all) return {};
    const std::optional<api::SearchHit> top = d->best();
    if (!top) return {};
    // The empty section and the index -1 mark a row that openHit refuses; this one is opened with
    // openBest.
    QVariantMap row = hitRow(*top, QString(), -1);
    // Takes the title from the finished row, so that the label and the shown title agree.
    row.insert(QStringLiteral("playLabel"), filled(texts().text(Text::searchPlayLabel), {{"title", row["title"].toString()}}));
    return row;
}

// An unknown key, the current filter, and online while it is not ready change nothing and send no
// signal.
void SearchModel::setFilter(const QString& key) {
    for (SearchFilter f : {SearchFilter::all, SearchFilter::music, SearchFilter::cinema, SearchFilter::focus, SearchFilter::online})
        if (key == QLatin1String(section_name(f)) && f != filter_ && (f != SearchFilter::online || onlineReady_)) {
            filter_ = f;
            emit changed();
        }
}

void SearchModel::retry() {
    // Invalidates the same key that watchQuery watches, so the new answer arrives through the
    // existing subscription.
    if (state::Container* c = effective()) c->invalidate(searchProvider(query_.trimmed()));
}

void SearchModel::openHit(const QString& section, int index) {
    const SearchData* d = data_.value();
    if (!d || index < 0) return;
    // An unknown section gives null and is refused below, together with an index past the end.
    const std::vector<api::SearchHit>* list = section == QLatin1String("music")    ? &d->music
                                              : section == QLatin1String("focus")  ? &d->focus
                                              : section == QLatin1String("cinema") ? &d->cinema
                                                                                   : nullptr;
    if (!list || index >= static_cast<int>(list->size())) return;
    const api::SearchHit& hit = (*list)[static_cast<std::size_t>(index)];
    if (hit.item.missing) return;
    // A track takes the whole music list along as its queue; a focus or cinema hit is opened
    // alone.
    play(hit, section == QLatin1String("music") ? d->music : std::vector<api::SearchHit>{});
}

void SearchModel::openBest() {
    const SearchData* d = data_.value();
    if (!d) return;
    const std::optional<api::SearchHit> top = d->best();
    if (!top || top->item.missing) return;
    // The music list goes along in any case; play() uses it just when the hit itself is music.
    play(*top, d->music);
}

void SearchModel::openGroup(const QString& kind, const QString& name) {
    state::Container* c = effective();
    const std::optional<GroupKind> k = group_kind_of(kind);
    if (!c || !k) return;
    try {
        // The namespace is spelled out because the plain name would find this member function
        // instead.
        library::openGroup(*c, GroupKey{*k, name});
    } catch (const std::exception& e) {
        qCWarning(kvSearch) << "open group failed:" << e.what();
    }
}

// Both arguments are taken by value, so they stay in the coroutine while data_ is replaced by a
// newer answer.
QCoro::Task<void> SearchModel::play(api::SearchHit hit, std::vector<api::SearchHit> list) {
    // Started by a tap: the failure is logged inside, never thrown into the loop.
    try {
        state::Container* c = effective();
        if (!c) co_return;
        QPointer<state::Container> guard(c);
        if (hit.section == api::SearchSection::music && !list.empty()) {
            int start = 0;
            std::vector<playback::QueueEntry> entries;
            const QString unknown = t(Text::searchUnknownArtist);
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Finds the hit's place in the queue: with the ids 7, 9, 4 and the hit 9, start is
                // 1 and all three are queued. It stays 0 when the hit is not in the list.
                if (list[i].item.id == hit.item.id && start == 0) start = static_cast<int>(i);
                entries.push_back(queueEntryOf(list[i].item, unknown));
            }
            // The local shared pointer keeps the queue object alive until playAll has finished.
            const std::shared_ptr<TrackQueue> queue = c->read(trackQueueProvider);
            co_await queue->playAll(std::move(entries), start, false);
            co_return;
        }
        // The check below takes copies of the flag and of a guarded host pointer, not this, so it
        // can run after the model is gone.
        auto alive = alive_;
        QPointer<QQuickItem> host = host_;
        // Named first: g++ 12 destroys a capturing lambda in a co_await expression twice.
        std::function<bool()> shown = [alive, host] { return *alive && host && host->isVisible(); };
        // The callback answers false once the model is destroyed, or the host item is gone or
        // hidden.
        co_await views::open_media(*c, hit.item, false, shown);
    } catch (const std::exception& e) {
        qCWarning(kvSearch) << "open hit failed:" << e.what();
    }
}

}  // namespace kestova::library
