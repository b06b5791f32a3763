/*
 * Shapes the phone home snapshot into QML maps for the music home page, runs that page's actions,
 * and provides the container lookup, playback and navigation helpers that the home models share. A
 * snapshot from phoneHomeProvider is copied into home_, rebuild() turns it into view_, and changed
 * makes QML read it. Actions take a row index from QML and apply it to home_, so the rows in view_
 * must keep the order of the snapshot's lists. Exceptions end in the log: synchronous actions pass
 * through guarded(), coroutines through run_logged(). A coroutine that needs the container after a
 * suspension holds it in a QPointer and tests it first.
 */
#include "kestova/home/music_home_model.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>

#include "kestova/design/design_qml.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/home/home_screens.hpp"
#include "kestova/home/music_home_rules.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvMusicHome, "kestova.home.music")

namespace kestova::home {

using l10n::Text;
using library::qtext;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString str(const std::string& s) { return QString::fromStdString(s); }
QString str(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }
// A tag that is present but blank counts as missing too, so the card shows the unknown-artist text
// instead of an empty line.
QString artist_or_unknown(const std::optional<std::string>& a) {
    return a && !a->empty() ? QString::fromStdString(*a) : t(Text::artistUnknown);
}
// remove_if moves the kept items forward in their old order and erase cuts off the rest, so
// filtering does not disturb the play order.
std::vector<api::LibraryItem> present(std::vector<api::LibraryItem> items) {
    items.erase(std::remove_if(items.begin(), items.end(), [](const api::LibraryItem& i) { return i.missing; }),
                items.end());
    return items;
}
std::vector<playback::QueueEntry> entries_of(const std::vector<api::LibraryItem>& items) {
    std::vector<playback::QueueEntry> out;
    out.reserve(items.size());
    // Looked up once for the whole list, so all entries of one call use the same language.
    const QString unknown = t(Text::artistUnknown);
    for (const auto& item : items) out.push_back(library::queueEntryOf(item, unknown));
    return out;
}
// The caller supplies the title because resume cards use resumeTitle, while other rows show the
// item's own title.
QVariantMap item_card(const api::LibraryItem& item, const QString& title) {
    return QVariantMap{{QStringLiteral("title"), title},
                       {QStringLiteral("artist"), artist_or_unknown(item.artist)},
                       {QStringLiteral("cover"), str(item.thumbnail)},
                       {QStringLiteral("seed"), id_seed(item.id)},
                       {QStringLiteral("video"), item.video}};
}
// A group is addressed by its name and brings no number used here, so its seed is derived from the
// name.
QVariantMap group_card(const api::LibraryGroup& g) {
    return QVariantMap{{QStringLiteral("name"), str(g.name)},
                       {QStringLiteral("artist"), artist_or_unknown(g.detail)},
                       {QStringLiteral("cover"), str(g.cover)},
                       {QStringLiteral("seed"), name_seed(str(g.name))}};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared actions

int id_seed(int64_t id) { return static_cast<int>(id & 0x7fffffff); }

// Borrows the seed of a queue entry that has nothing but a title, so equal names give equal seeds.
// id_seed then keeps the low 31 bits, which makes the result non-negative: -1 becomes 2147483647
// and 2147483648 becomes 0.
int name_seed(const QString& name) {
    playback::QueueEntry e;
    e.title = name;
    return id_seed(e.seed());
}

// A container set on the object wins over the one attached to its QML engine. An object that
// belongs to no engine gets null, so callers have to test the result.
state::Container* container_of(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// Starts a task nobody waits for. The wrapper takes the task as a parameter and so keeps it in its
// own frame until it ends. The label is kept as a bare pointer across the suspension, so it must
// outlive the task, as a string literal does.
void run_logged(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> job, const char* w) -> QCoro::Task<void> {
        try {
            co_await job;
        } catch (const std::exception& e) {
            qCWarning(kvMusicHome) << w << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvMusicHome) << w << "failed";
        }
    }(std::move(task), what);
}

QCoro::Task<void> play_items(state::Container& c, std::vector<api::LibraryItem> items, bool shuffle, int start) {
    items = present(std::move(items));
    // Tested before the queue is touched: a list with nothing to play leaves both the running
    // queue and its shuffle setting alone.
    if (items.empty()) co_return;
    QPointer<state::Container> guard(&c);
    auto& queue = c.notifier(playback::queueProvider);
    // The queue offers a toggle here, so the present setting is compared first; toggling without
    // looking would switch a correct setting off. It comes before playAll so that the new list
    // starts under the wanted setting.
    if (c.read(playback::queueProvider).shuffle != shuffle) co_await queue.toggleShuffle();
    if (!guard) co_return;
    const int count = static_cast<int>(items.size());
    // The notifier is fetched again through the guard, since the reference above dates from before
    // the suspension. The start is clamped: with 4 items 7 becomes 3 and -1 becomes 0. The
    // emptiness test ensures count - 1 is not below 0, as std::clamp requires.
    co_await guard->notifier(playback::queueProvider).playAll(entries_of(items), std::clamp(start, 0, count - 1));
}

QCoro::Task<void> enqueue_items(state::Container& c, std::vector<api::LibraryItem> items) {
    items = present(std::move(items));
    if (items.empty()) co_return;
    co_await c.notifier(playback::queueProvider).enqueue(entries_of(items), false);
}

// kind and name are taken by value because they must stay valid in the coroutine after the
// caller's strings are gone.
QCoro::Task<void> play_group(state::Container& c, QString kind, QString name, bool shuffle, int start) {
    ui::TracksQuery q;
    // Bounds the request, so for a larger group start and shuffle work within the tracks of this
    // one page.
    q.limit = 500;
    if (kind == QLatin1String("artist"))
        q.artist = name.toStdString();
    else
        q.album = name.toStdString();
    QPointer<state::Container> guard(&c);
    api::LibraryPage page = co_await c.read(library::libraryApiProvider)->tracks(q);
    // The container may have gone while the library was answering, and an empty page leaves the
    // queue as it is.
    if (!guard || page.items.empty()) co_return;
    co_await play_items(*guard, std::move(page.items), shuffle, start);
}

// Any kind other than "artist" leads to the album page, the same rule by which play_group builds
// its query.
void open_group(state::Container& c, const QString& kind, const QString& name) {
    const QString path = kind == QLatin1String("artist") ? QStringLiteral("/listen/music/artists/artist")
                                                         : QStringLiteral("/listen/music/albums/album");
    const QString location = router::build_location(path, {{QStringLiteral("name"), name}});
    auto r = c.read(router::routerProvider);
    if (c.read(router::desktopShellProvider))
        r->go(location);
    else
        r->push(location);
}

void open_mix(state::Container& c, MixKind kind) {
    c.read(router::routerProvider)
        ->push(router::build_location(QStringLiteral("/listen/mix"), {{QStringLiteral("kind"), mix_kind_name(kind)}}));
}

// ---------------------------------------------------------------------------------------------
// Tile colours

HomeStyle::HomeStyle(QObject* parent) : QObject(parent) {
    // The colours are computed from the theme at each read, so passing its signal on is enough to
    // refresh them.
    connect(design::KvTheme::instance(), &design::KvTheme::changed, this, &HomeStyle::changed);
}

QColor HomeStyle::tile() const {
    const design::KvColors c = design::KvTheme::instance()->colors();
    return tile_color(c.dark, c.surface, c.background, c.text);
}

QColor HomeStyle::tileRaised() const {
    // Starts from tile() and moves a small part of the way towards the text colour, so the raised
    // tone follows the tile in dark and light themes alike.
    return home::blend(tile(), design::KvTheme::instance()->colors().text, 0.08);
}

// The namespace is needed: a plain blend would find this method again and call itself without end.
QColor HomeStyle::blend(const QColor& from, const QColor& to, double f) const { return home::blend(from, to, f); }

// ---------------------------------------------------------------------------------------------
// The page

MusicHomeModel::MusicHomeModel(QObject* parent) : QObject(parent) {
    // Connected to rebuild() and not to changed, because view_ stores finished texts that must be
    // made again in the new language.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &MusicHomeModel::rebuild);
}

MusicHomeModel::~MusicHomeModel() = default;

// componentComplete() makes the only watch, so the container must be set by then for the snapshot
// to come from it.
void MusicHomeModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}
void MusicHomeModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}
// wide_ and leadingCount_ enter only in items(), which computes its rows at each read, so changed
// is enough and view_ need not be rebuilt.
void MusicHomeModel::setWide(bool on) {
    if (on == wide_) return;
    wide_ = on;
    emit changed();
}
void MusicHomeModel::setLeadingCount(int n) {
    if (n == leadingCount_) return;
    leadingCount_ = n;
    emit changed();
}

bool MusicHomeModel::shown() const { return host_ && host_->isVisible(); }

void MusicHomeModel::componentComplete() {
    complete_ = true;
    state::Container* c = container_of(this, container_);
    if (!c) return;
    auto take = [this](const state::AsyncValue<PhoneHome>& v) {
        // A state without a value keeps the last snapshot, so the page still has its content while
        // error_ reports the failure.
        if (const PhoneHome* h = v.value()) home_ = *h;
        error_ = v.hasError() ? v.errorText() : QString();
        rebuild();
    };
    try {
        watch_ = c->watch(phoneHomeProvider, take, true);
    } catch (const std::exception& e) {
        qCWarning(kvMusicHome) << "home snapshot:" << e.what();
    }
}

QVariantList MusicHomeModel::items() const {
    QVariantList out;
    // No snapshot means no rows at all, rather than a layout of empty sections.
    if (!home_) return out;
    for (const PageItem& i : page_items(*home_, wide_, leadingCount_))
        out.push_back(QVariantMap{{QStringLiteral("kind"), i.kind},
                                  {QStringLiteral("gap"), i.gap},
                                  {QStringLiteral("leading"), i.leading}});
    return out;
}

// Clears view_ and fills it from home_ in one go, so no key of an older snapshot survives. Without
// a snapshot it stays empty, but changed is still emitted, which lets QML see a new error_.
void MusicHomeModel::rebuild() {
    view_.clear();
    if (home_) {
        const l10n::L10n& tx = texts();
        const PhoneHome& h = *home_;
        QVariantList resume;
        for (const auto& r : h.resume) resume.push_back(item_card(r.item, resumeTitle(tx, r)));
        view_[QStringLiteral("resume")] = resume;
        // The hero shows the first five resume cards, or fewer if there are fewer. Being the front
        // of the same list, its row numbers are valid for resume() as well.
        view_[QStringLiteral("hero")] = resume.mid(0, 5);

        QVariantList albums;
        for (const auto& g : h.recentAlbums) albums.push_back(group_card(g));
        view_[QStringLiteral("albums")] = albums;

        QVariantList pills;
        // At most five pills are shown, taken from the front of the list, so a pill's number is
        // also its place in mostPlayed, which playMostPlayed() starts from.
        for (size_t i = 0; i < h.mostPlayed.size() && i < 5; ++i) {
            const auto& item = h.mostPlayed[i];
            QVariantMap m = item_card(item, str(item.title));
            QString sub = artist_or_unknown(item.artist);
            // A count of 0 adds neither separator nor text, so an unplayed item shows only its
            // artist.
            if (item.playCount > 0) sub += QStringLiteral(" · ") + plays_text(tx, item.playCount);
            m[QStringLiteral("subtitle")] = sub;
            pills.push_back(m);
        }
        view_[QStringLiteral("mostPlayed")] = pills;

        QVariantList artists;
        for (const auto& g : h.artists) artists.push_back(group_card(g));
        view_[QStringLiteral("artists")] = artists;

        QVariantList tiles;
        // A key that matches none of the four names gets the mix title for the current part of the
        // day.
        for (const QString& key : quick_tiles(h)) {
            QString label = key == QLatin1String("online")      ? t(Text::homeTileOnline)
                            : key == QLatin1String("favorites") ? t(Text::homeTileFavorites)
                            : key == QLatin1String("recent")    ? t(Text::homeTileRecent)
                            : key == QLatin1String("mostPlayed") ? t(Text::homeTileMostPlayed)
                                                                 : mixTitle(tx, h.dayPart);
            tiles.push_back(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}});
        }
        view_[QStringLiteral("quickTiles")] = tiles;

        // Dashboard
        QVariantList cells;
        // Each slot is an index into dailyMix, and a negative one means no item: it still produces
        // a blank cell, so the collage keeps its number of cells.
        for (int i : collage_slots(h.dailyMix)) {
            if (i < 0)
                cells.push_back(QVariantMap{{QStringLiteral("cover"), QString()}, {QStringLiteral("seed"), 0}});
            else
                cells.push_back(QVariantMap{{QStringLiteral("cover"), str(h.dailyMix[size_t(i)].thumbnail)},
                                            {QStringLiteral("seed"), id_seed(h.dailyMix[size_t(i)].id)}});
        }
        view_[QStringLiteral("mix")] = QVariantMap{{QStringLiteral("title"), mixTitle(tx, h.dayPart)},
                                                   {QStringLiteral("line"), mix_line(tx, h.dailyMix)},
                                                   {QStringLiteral("slots"), cells},
                                                   {QStringLiteral("shown"), !h.dailyMix.empty()}};
        QVariantList fan;
        // The fan uses up to three covers, while playDiscover() plays from the whole list.
        for (size_t i = 0; i < h.discover.size() && i < 3; ++i)
            fan.push_back(QVariantMap{{QStringLiteral("cover"), str(h.discover[i].thumbnail)},
                                      {QStringLiteral("seed"), id_seed(h.discover[i].id)}});
        view_[QStringLiteral("discover")] = QVariantMap{{QStringLiteral("line"), never_played_text(tx, h.neverPlayedCount)},
                                                        {QStringLiteral("fan"), fan},
                                                        {QStringLiteral("shown"), !h.discover.empty()}};
        // The counts go out as double, the number type of QML, and formatCount() takes the same
        // type back.
        view_[QStringLiteral("counters")] = QVariantList{
            QVariantMap{{QStringLiteral("value"), double(h.neverPlayedCount)},
                        {QStringLiteral("label"), t(Text::homeCounterNeverPlayed)},
                        {QStringLiteral("route"), QStringLiteral("/listen/music/tracks")}},
            QVariantMap{{QStringLiteral("value"), double(h.favoriteCount)},
                        {QStringLiteral("label"), t(Text::homeCounterFavorites)},
                        {QStringLiteral("route"), QStringLiteral("/listen/music/favorites")}},
            QVariantMap{{QStringLiteral("value"), double(h.addedThisMonth)},
                        {QStringLiteral("label"), t(Text::homeCounterAdded)},
                        {QStringLiteral("route"), QStringLiteral("/listen/music/tracks")}}};
        // Without an album the value is an invalid QVariant, which QML sees as undefined.
        view_[QStringLiteral("randomAlbum")] = h.randomAlbum ? QVariant(group_card(*h.randomAlbum)) : QVariant();
        view_[QStringLiteral("today")] = minutes_text(tx, h.todaySeconds() / 60);
        // The artist and its library group are separate: a top artist may have no group, and then
        // the cover is empty and hasGroup is false, the case in which openTopArtist() does
        // nothing. With no top artist the key is missing from view_.
        if (h.topArtist) {
            const QString cover = h.topArtistGroup ? str(h.topArtistGroup->cover) : QString();
            view_[QStringLiteral("topArtist")] =
                QVariantMap{{QStringLiteral("name"), h.topArtist->name},
                            {QStringLiteral("minutes"), minutes_text(tx, h.topArtist->seconds / 60)},
                            {QStringLiteral("cover"), cover},
                            {QStringLiteral("seed"), name_seed(h.topArtist->name)},
                            {QStringLiteral("hasGroup"), h.topArtistGroup.has_value()}};
        }
        const int64_t total = h.weekSeconds();
        // Each bar carries the same maximum, so the bars can be scaled against one another.
        const int64_t max = week_max(h.days);
        const std::string locale = l10n::intl_locale(texts().localeName());
        QVariantList bars;
        // The last day of the list is marked as today: with 7 days, k = 6 gives 6 + 1 = 7, which
        // equals the size. The days must therefore come in order, oldest first.
        for (size_t k = 0; k < h.days.size(); ++k) {
            const auto& d = h.days[k];
            bars.push_back(QVariantMap{{QStringLiteral("seconds"), double(d.seconds)},
                                       {QStringLiteral("max"), double(max)},
                                       {QStringLiteral("today"), k + 1 == h.days.size()},
                                       {QStringLiteral("label"), weekday_label(locale, d.day)}});
        }
        // A week without listening gets a fixed zero text and sets hint, so QML can tell it apart
        // from a short week.
        view_[QStringLiteral("week")] = QVariantMap{
            {QStringLiteral("total"), total > 0 ? duration_words(double(total)) : QStringLiteral("0 min")},
            {QStringLiteral("hint"), total == 0},
            {QStringLiteral("bars"), bars}};

        QVariantList history;
        // Taken once before the loop, so all rows are measured against the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& p : h.recentPlays) {
            QVariantMap m = item_card(p.item, str(p.item.title));
            m[QStringLiteral("since")] = time_since_text(tx, now, p.at);
            history.push_back(m);
        }
        view_[QStringLiteral("history")] = history;
    }
    emit changed();
}

QString MusicHomeModel::formatCount(double value) const {
    return QString::fromStdString(l10n::format_number(l10n::intl_locale(texts().localeName()), value));
}

// ---------------------------------------------------------------------------------------------
// Actions

namespace {
// Runs a synchronous action, logging its failure instead of letting it reach the event loop.
template <class F>
void guarded(const char* what, F&& action) {
    // The action is finished when guarded() returns, so its lambda may capture locals by
    // reference. Coroutines belong in run_logged(), as what they throw after a suspension would no
    // longer pass through this try block.
    try {
        action();
    } catch (const std::exception& e) {
        qCWarning(kvMusicHome) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(kvMusicHome) << what << "failed";
    }
}
}  // namespace

void MusicHomeModel::retry() {
    // Only invalidates the provider; the new snapshot comes back through the watch made in
    // componentComplete().
    if (state::Container* c = container_of(this, container_)) guarded("retry", [c] { c->invalidate(phoneHomeProvider); });
}

void MusicHomeModel::go(const QString& location) {
    if (state::Container* c = container_of(this, container_))
        guarded("go", [c, &location] { c->read(router::routerProvider)->go(location); });
}

void MusicHomeModel::push(const QString& location) {
    if (state::Container* c = container_of(this, container_))
        guarded("push", [c, &location] { c->read(router::routerProvider)->push(location); });
}

void MusicHomeModel::resume(int index) {
    state::Container* c = container_of(this, container_);
    // The snapshot may have been replaced since QML drew the row, so the index is tested against
    // the present list.
    if (!c || !home_ || index < 0 || index >= static_cast<int>(home_->resume.size())) return;
    QPointer<MusicHomeModel> self(this);
    run_logged(resumeItem(*c, texts(), home_->resume[size_t(index)], [self] { return self && self->shown(); }),
               "resume");
}

void MusicHomeModel::enqueueResume() {
    state::Container* c = container_of(this, container_);
    if (!c || !home_) return;
    // Videos are left out and the audio items keep their order. If none remain, enqueue_items
    // returns without touching the queue.
    std::vector<api::LibraryItem> audio;
    for (const auto& r : home_->resume)
        if (!r.item.video) audio.push_back(r.item);
    run_logged(enqueue_items(*c, std::move(audio)), "add recently played");
}

void MusicHomeModel::openAlbum(int index) {
    state::Container* c = container_of(this, container_);
    if (!c || !home_ || index < 0 || index >= static_cast<int>(home_->recentAlbums.size())) return;
    guarded("open album", [&] { open_group(*c, QStringLiteral("album"), str(home_->recentAlbums[size_t(index)].name)); });
}

void MusicHomeModel::openArtist(int index) {
    state::Container* c = container_of(this, container_);
    if (!c || !home_ || index < 0 || index >= static_cast<int>(home_->artists.size())) return;
    guarded("open artist", [&] { open_group(*c, QStringLiteral("artist"), str(home_->artists[size_t(index)].name)); });
}

void MusicHomeModel::playMostPlayed(int start) {
    state::Container* c = container_of(this, container_);
    if (!c || !home_) return;
    // start goes on unchecked because play_items clamps it. Playback covers the whole mostPlayed
    // list, beyond the five pills shown.
    run_logged(play_items(*c, home_->mostPlayed, false, start), "play most played");
}

void MusicHomeModel::enqueueMostPlayed() {
    state::Container* c = container_of(this, container_);
    if (!c || !home_) return;
    run_logged(enqueue_items(*c, home_->mostPlayed), "add most played");
}

void MusicHomeModel::openMix(const QString& kind) {
    if (state::Container* c = container_of(this, container_)) guarded("open mix", [&] { open_mix(*c, mix_kind_of(kind)); });
}

void MusicHomeModel::playMix(bool shuffle) {
    state::Container* c = container_of(this, container_);
    if (!c || !home_) return;
    run_logged(play_items(*c, home_->dailyMix, shuffle), "play the mix");
}

void MusicHomeModel::playDiscover() {
    state::Container* c = container_of(this, container_);
    if (!c || !home_) return;
    // play_items sets the queue's own shuffle mode and does not restore it, so shuffle stays on
    // after this call, just as playMostPlayed() leaves it off.
    run_logged(play_items(*c, home_->discover, true), "play discover");
}

void MusicHomeModel::playRandomAlbum() {
    state::Container* c = container_of(this, container_);
    if (!c || !home_ || !home_->randomAlbum) return;
    // The snapshot holds only the album's group, not its tracks, so play_group fetches them by
    // name first.
    run_logged(play_group(*c, QStringLiteral("album"), str(home_->randomAlbum->name), false, 0), "play album");
}

void MusicHomeModel::openTopArtist() {
    state::Container* c = container_of(this, container_);
    if (!c || !home_ || !home_->topArtistGroup) return;
    guarded("open artist", [&] { open_group(*c, QStringLiteral("artist"), str(home_->topArtistGroup->name)); });
}

void MusicHomeModel::playHistory(int index) {
    state::Container* c = container_of(this, container_);
    if (!c || !home_ || index < 0 || index >= static_cast<int>(home_->recentPlays.size())) return;
    // A list of one: the chosen track alone is played, not the history rows that follow it.
    run_logged(play_items(*c, {home_->recentPlays[size_t(index)].item}), "play from history");
}

void MusicHomeModel::shuffleAll() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    QPointer<state::Container> guard(c);
    // The guard is passed as a parameter so that it lives in the coroutine's frame; a capture
    // would be gone with the lambda object once this statement ends.
    run_logged(
        [](QPointer<state::Container> g) -> QCoro::Task<void> {
            ui::TracksQuery q;
            q.limit = kPlayableLimit;
            // A QCoro task starts running at once, so the container tested above is still there
            // for this first use. After the request it has to be tested again.
            api::LibraryPage page = co_await g->read(library::libraryApiProvider)->tracks(q);
            if (!g) co_return;
            std::vector<api::LibraryItem> kept;
            // Missing items and videos are dropped before shuffling, so the random order is drawn
            // from playable audio only.
            for (auto& item : page.items)
                if (!item.missing && !item.video) kept.push_back(std::move(item));
            if (kept.empty()) co_return;
            // The clock gives a new seed for each millisecond, and so a new order from press to
            // press. The product fits easily: about 1.7e12 milliseconds times 1000 is 1.7e15, far
            // below the int64 limit of about 9.2e18.
            const int64_t seed = QDateTime::currentMSecsSinceEpoch() * 1000;
            // The list is already in random order when it arrives, and true also sets the queue's
            // shuffle mode.
            co_await play_items(*g, seededShuffle(kept, seed), true);
        }(guard),
        "shuffle all");
}

}  // namespace kestova::home
