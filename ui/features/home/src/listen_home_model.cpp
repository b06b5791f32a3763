/*
 * Feeds the listening home, the now panel beside it and the lyric peek with data for QML. None of
 * the three models subscribes before QML has completed it; from then on each copies what its
 * providers deliver into members and emits a signal that makes bindings read the getters again.
 * User actions run the other way, from an invokable to the queue, the library or the router, with
 * coroutines handed to run_logged(). The home also has a side path: its watches lead to check(),
 * which may send an empty library to the welcome page.
 */
#include "kestova/home/listen_home_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include "kestova/home/music_home_model.hpp"
#include "kestova/home/music_home_rules.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/lyrics_sources.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvListenHome, "kestova.home.listen")

namespace kestova::home {

using l10n::Text;
using library::qtext;

namespace {
// Looked up on each call, so a text built after languageChanged comes from the language that is
// current by then.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString str(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }
QString str(const std::optional<QString>& s) { return s.value_or(QString()); }

// Empty parts are dropped before joining, so a missing tag leaves no stray separator: "Ann" and
// "Blue" give "Ann · Blue", an empty artist and "Blue" give just "Blue".
QString join_set(std::initializer_list<QString> parts) {
    QStringList out;
    for (const QString& p : parts)
        if (!p.isEmpty()) out.push_back(p);
    return out.join(QStringLiteral(" · "));
}

// favorites breaks out to the return below the switch, so the function still returns a label for a
// value that matches no case.
QString list_label(AutoListKind kind) {
    switch (kind) {
    case AutoListKind::mostPlayed: return t(Text::homeListMostPlayed);
    case AutoListKind::recentlyAdded: return t(Text::homeListRecentlyAdded);
    case AutoListKind::favorites: break;
    }
    return t(Text::homeListFavorites);
}

// Only mostPlayed derives its subtitle from the tracks. A track without an artist is passed on as
// an empty optional, which leaves its treatment to artists_line.
QString list_subtitle(const AutoList& list) {
    switch (list.kind) {
    case AutoListKind::mostPlayed: {
        std::vector<std::optional<std::string>> artists;
        for (const auto& item : list.tracks) artists.push_back(item.artist);
        return artists_line(texts(), artists);
    }
    case AutoListKind::recentlyAdded: return t(Text::homeListRecentlyAddedSub);
    case AutoListKind::favorites: break;
    }
    return t(Text::homeListFavoritesSub);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Listen home

ListenHomeModel::ListenHomeModel(QObject* parent) : QObject(parent) {
    // The card texts are made inside resume() and lists() at each read, so emitting changed is
    // enough to have them built in the new language.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &ListenHomeModel::changed);
}

ListenHomeModel::~ListenHomeModel() = default;

// follow() looks the container up at the moment it turns the watches on, so this has to be set
// before completion to serve the first watches.
void ListenHomeModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}
void ListenHomeModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}
// Whole HomeLayout values are compared, so resizing within one layout sends no layoutChanged to
// QML.
void ListenHomeModel::setWindowWidth(double w) {
    if (w == width_) return;
    const HomeLayout was = home_layout(width_);
    width_ = w;
    if (was != home_layout(width_)) emit layoutChanged();
    // Before completion the container may not be set yet, so a width that arrives early is only
    // stored and componentComplete() starts the watches.
    if (complete_) follow(wide());
}
bool ListenHomeModel::narrow() const { return home_layout(width_).narrow; }
bool ListenHomeModel::wide() const { return home_layout(width_).wide; }
bool ListenHomeModel::nowPanel() const { return home_layout(width_).nowPanel; }
double ListenHomeModel::nowPanelWidth() const { return kNowPanelWidth; }
// isVisible() of a QQuickItem also takes its ancestors into account, so a page hidden by a parent
// counts as not shown. Without a host the answer is false.
bool ListenHomeModel::shown() const { return host_ && host_->isVisible(); }

void ListenHomeModel::componentComplete() {
    complete_ = true;
    follow(wide());
}

// The wide layout watches the home, the onboarding state, the launch flag and the queue; the
// narrow one reads none of them.
void ListenHomeModel::follow(bool on) {
    // setWindowWidth() calls this for each new width, and only a switch between wide and not wide
    // gets past this test.
    if (on == following_) return;
    following_ = on;
    // Leaving the wide layout drops the subscriptions but keeps data_ and error_, so a return to
    // it has the last known home until homeProvider delivers again.
    watches_.clear();
    if (!on) return;
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        watches_.push_back(c->watch(
            homeProvider,
            [this](const state::AsyncValue<HomeData>& v) {
                // A state without a value, such as a failed load, leaves the earlier data_ in
                // place, while error_ is replaced each time and so describes the latest state
                // only.
                if (const HomeData* d = v.value()) data_ = *d;
                error_ = v.hasError() ? v.errorText() : QString();
                emit changed();
                // Comes last because check() decides on the data_ and error_ stored just above.
                check();
            },
            true));
        // These three watches ignore their argument, since check() reads the current values
        // itself. Whichever condition settles last thus triggers a decision that sees them all.
        watches_.push_back(c->watch(library::onboardingProvider, [this](const library::OnboardingState&) { check(); }));
        watches_.push_back(c->watch(router::launchedWithMediaProvider, [this](bool) { check(); }));
        watches_.push_back(c->watch(playback::queueProvider, [this](const playback::QueueState&) { check(); }));
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "home data:" << e.what();
    }
}

// Decides in two steps: the provider values are weighed here, and the page is looked at again one
// event loop turn later, just before navigating. redirected_ is not reset in either step, so a
// model redirects once at most, and a load error holds the redirect back.
void ListenHomeModel::check() {
    state::Container* c = container_of(this, container_);
    if (!c || !data_ || error_.size() || redirected_ || scheduled_) return;
    try {
        const library::OnboardingState& onboarding = c->read(library::onboardingProvider);
        WelcomeCheck w;
        w.empty = data_->empty;
        // Until the onboarding state has loaded, WelcomeCheck keeps its default here, so a done
        // flag that was not read in yet is not taken for an answer.
        if (onboarding.loaded) w.onboardingDone = onboarding.done;
        w.launchedWithMedia = c->read(router::launchedWithMediaProvider);
        w.somethingCurrent = c->read(playback::queueProvider).current() != nullptr;
        if (!sends_to_welcome(w)) return;
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "welcome check:" << e.what();
        return;
    }
    // check() runs inside provider callbacks, so the navigation waits until they have returned.
    // The flag keeps several changes in the same turn from starting several timers.
    scheduled_ = true;
    QPointer<ListenHomeModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Cleared before the tests below, so that when one of them stops the redirect a later
        // change can schedule it again.
        self->scheduled_ = false;
        state::Container* c = container_of(self, self->container_);
        // During that turn the page may have been hidden, the window narrowed or the library
        // filled, and each of these cancels the redirect.
        if (!c || !self->shown() || !self->wide() || !self->empty()) return;
        try {
            // A person who already went elsewhere stays there: a page on its way out is still
            // shown, and the home's data can arrive after the route changed.
            const auto router = c->read(router::routerProvider);
            if (router->path() != QLatin1String("/listen")) return;
            // Set before go(), so changes caused by the navigation itself find check() already
            // closed.
            self->redirected_ = true;
            router->go(QStringLiteral("/welcome"));
        } catch (const std::exception& e) {
            qCWarning(kvListenHome) << "welcome redirect:" << e.what();
        }
    });
}

// resumeAt() and openAlbum() use the row number as an index into data_->resume, so each entry must
// give exactly one row, in the same order.
QVariantList ListenHomeModel::resume() const {
    QVariantList out;
    if (!data_) return out;
    const l10n::L10n& tx = texts();
    for (const ResumeItem& r : data_->resume) {
        const auto& item = r.item;
        QString subtitle;
        // A cinema item goes by its episode title instead of artist and album. A missing title
        // becomes an empty string, which the join below drops.
        if (r.cinema)
            subtitle = str(r.cinema->episodeTitle);
        else
            subtitle = join_set({str(item.artist), str(item.album)});
        // Joining a second time keeps the separators right: with an empty subtitle only the
        // remaining time is left, without a leading dot.
        subtitle = join_set({subtitle, remaining_text(tx, r.remaining())});
        out.push_back(QVariantMap{
            {QStringLiteral("title"), resumeTitle(tx, r)},
            {QStringLiteral("kind"), library::filled(tx.text(Text::homeResumeKind),
                                                     {{"kind", kind_label(tx, item.video, r.focus.has_value())}})},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("progress"), r.progress()},
            {QStringLiteral("resumeLabel"),
             library::filled(tx.text(Text::homeResumeAt),
                             {{"time", library::formatClock(std::chrono::milliseconds(r.position).count())}})},
            // A focus part belongs to its programme, which the focus player opens: its album tag
            // names no album page.
            {QStringLiteral("hasAlbum"), item.album.has_value() && !item.album->empty() && !r.focus},
            {QStringLiteral("video"), item.video},
            {QStringLiteral("cover"), str(item.thumbnail)},
            {QStringLiteral("seed"), id_seed(item.id)}});
    }
    return out;
}

QVariantList ListenHomeModel::lists() const {
    QVariantList out;
    if (!data_) return out;
    for (const AutoList& l : data_->lists) {
        QString cover;
        // The first non-empty thumbnail in track order becomes the cover: with unset, "" and
        // "a.jpg" the list gets "a.jpg". If no track has one, the cover stays empty.
        for (const auto& item : l.tracks)
            if (item.thumbnail && !item.thumbnail->empty()) {
                cover = QString::fromStdString(*item.thumbnail);
                break;
            }
        const QString label = list_label(l.kind);
        // The seed depends on the kind alone, so it survives a reload and differs between kinds:
        // kind number 0 gives 3, number 1 gives 10, number 2 gives 17.
        out.push_back(QVariantMap{
            {QStringLiteral("kind"), static_cast<int>(l.kind)},
            {QStringLiteral("label"), label},
            {QStringLiteral("subtitle"), list_subtitle(l)},
            {QStringLiteral("cover"), cover},
            {QStringLiteral("seed"), static_cast<int>(l.kind) * 7 + 3},
            {QStringLiteral("count"), QString::number(l.count)},
            {QStringLiteral("a11y"), library::filled(texts().text(Text::homePlayList), {{"label", label}})}});
    }
    return out;
}

void ListenHomeModel::retry() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        // Nothing is returned here: the fresh result arrives through the homeProvider watch made
        // in follow(), which also replaces error_.
        c->invalidate(homeProvider);
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "retry:" << e.what();
    }
}

void ListenHomeModel::resumeAt(int index) {
    state::Container* c = container_of(this, container_);
    // The index comes from QML and may stem from a list that has since been replaced, so it is
    // tested against the present data_.
    if (!c || !data_ || index < 0 || index >= static_cast<int>(data_->resume.size())) return;
    // resumeItem can ask later whether the page is still shown. The callback holds a QPointer
    // rather than this, so after the model is gone the answer is simply false.
    QPointer<ListenHomeModel> self(this);
    run_logged(resumeItem(*c, texts(), data_->resume[size_t(index)], [self] { return self && self->shown(); }),
               "resume");
}

void ListenHomeModel::openAlbum(int index) {
    state::Container* c = container_of(this, container_);
    if (!c || !data_ || index < 0 || index >= static_cast<int>(data_->resume.size())) return;
    const ResumeItem& r = data_->resume[size_t(index)];
    const auto& album = r.item.album;
    // Repeats the focus rule behind hasAlbum, so a call for a focus part opens nothing whatever
    // the card offered.
    if (!album || r.focus) return;
    try {
        open_group(*c, QStringLiteral("album"), QString::fromStdString(*album));
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "open album:" << e.what();
    }
}

void ListenHomeModel::playList(int index) {
    state::Container* c = container_of(this, container_);
    if (!c || !data_ || index < 0 || index >= static_cast<int>(data_->lists.size())) return;
    // The whole list from its first track, in the queue's shuffled order when shuffle is on.
    QPointer<state::Container> guard(c);
    // Container and tracks are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with the lambda object at the end of this statement.
    // The copied tracks also stay valid when a reload replaces data_.
    run_logged(
        [](QPointer<state::Container> g, std::vector<api::LibraryItem> tracks) -> QCoro::Task<void> {
            std::vector<playback::QueueEntry> entries;
            const QString unknown = t(Text::artistUnknown);
            for (const auto& item : tracks) entries.push_back(library::queueEntryOf(item, unknown));
            if (g) co_await g->notifier(playback::queueProvider).playAll(std::move(entries), 0);
        }(guard, data_->lists[size_t(index)].tracks),
        "play list");
}

void ListenHomeModel::go(const QString& location) {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        c->read(router::routerProvider)->go(location);
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "go:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Now panel

NowPanelModel::NowPanelModel(QObject* parent) : QObject(parent) {}
NowPanelModel::~NowPanelModel() = default;

void NowPanelModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void NowPanelModel::componentComplete() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        queueWatch_ = c->watch(playback::queueProvider, [this](const playback::QueueState& s) { take(s); }, true);
        playbackWatch_ = c->watch(
            playback::playbackProvider,
            [this](const state::AsyncValue<playback::PlaybackSnapshot>& v) {
                // Buffering counts as not playing, and so does a state that has no snapshot yet.
                const bool on = v.value() && v.value()->status == playback::PlaybackStatus::playing &&
                                !v.value()->buffering;
                // A snapshot carries the position too, so many of them leave this flag as it was,
                // and only a real switch is signalled.
                if (on == playing_) return;
                playing_ = on;
                emit playingChanged();
            },
            true);
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "now panel:" << e.what();
    }
}

// Rebuilds the current entry and the upcoming rows together and emits once at the end, so QML does
// not read a mix of two queue states. With nothing current, entry_ stays empty.
void NowPanelModel::take(const playback::QueueState& s) {
    entry_.clear();
    upcoming_.clear();
    // toggleFavorite() does nothing without this id, so favorite_ needs no reset when the queue
    // has no current entry.
    libraryId_.reset();
    if (const playback::QueueEntry* e = s.current()) {
        libraryId_ = e->libraryId;
        favorite_ = e->favorite;
        entry_ = QVariantMap{{QStringLiteral("title"), e->title},
                             {QStringLiteral("subtitle"), join_set({str(e->artist), str(e->album)})},
                             {QStringLiteral("cover"), str(e->cover)},
                             {QStringLiteral("seed"), id_seed(e->seed())},
                             {QStringLiteral("hasLibraryId"), e->libraryId.has_value()},
                             {QStringLiteral("favorite"), e->favorite},
                             {QStringLiteral("heartLabel"),
                              t(e->favorite ? Text::homeHeartRemove : Text::homeHeartAdd)}};
    }
    const auto next = s.upcoming();
    // At most three rows: with five entries waiting, indexes 0 to 2 are taken, with one waiting
    // only index 0. An entry of unknown duration gets an empty text rather than a zero time.
    for (size_t i = 0; i < next.size() && i < 3; ++i) {
        const auto& e = *next[i];
        upcoming_.push_back(QVariantMap{
            {QStringLiteral("title"), e.title},
            {QStringLiteral("artist"), str(e.artist)},
            {QStringLiteral("cover"), str(e.cover)},
            {QStringLiteral("seed"), id_seed(e.seed())},
            {QStringLiteral("duration"),
             e.duration ? library::formatClock(std::chrono::duration_cast<std::chrono::milliseconds>(*e.duration).count())
                        : QString()}});
    }
    emit changed();
}

void NowPanelModel::toggleFavorite() {
    state::Container* c = container_of(this, container_);
    if (!c || !libraryId_) return;
    QPointer<state::Container> guard(c);
    // The id and the wanted value are fixed now, so moving on to another track during the request
    // does not change which track is marked.
    run_logged(
        [](QPointer<state::Container> g, int64_t id, bool favorite) -> QCoro::Task<void> {
            // The library is written first. If that throws, the steps below are skipped and
            // run_logged() reports it, so the heart does not show a change that was not stored.
            co_await g->read(library::libraryApiProvider)->setFavorite(id, favorite);
            if (!g) co_return;
            // Queue entries carry their own favourite flag, so the queue has to be told separately
            // from the library.
            g->notifier(playback::queueProvider).markFavorite(id, favorite);
            library::refreshLibrary(*g);
        }(guard, *libraryId_, !favorite_),
        "favourite");
}

void NowPanelModel::playUpcoming(int index) {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    run_logged(c->notifier(playback::queueProvider).playUpcoming(index), "play upcoming");
}

void NowPanelModel::go(const QString& location) {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        c->read(router::routerProvider)->go(location);
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "go:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Lyric peek

LyricPeek lyric_peek(const playback::Lyrics* lyrics, std::chrono::milliseconds position) {
    // The default peek stands for nothing to show, both for missing lyrics and for lyrics without
    // lines.
    if (!lyrics || lyrics->lines.empty()) return {};
    const int i = lyrics->indexAt(position);
    LyricPeek out;
    out.shown = true;
    out.index = i;
    // Before the first line i is negative and dots stand in for the line. With i = -1 the next
    // index is 0, so the first line is already announced; on the last of 4 lines i + 1 is 4 and
    // next stays empty.
    out.line = i >= 0 ? lyrics->lines[static_cast<size_t>(i)].text : QStringLiteral("…");
    if (static_cast<size_t>(i + 1) < lyrics->lines.size()) out.next = lyrics->lines[static_cast<size_t>(i + 1)].text;
    return out;
}

LyricPeekModel::LyricPeekModel(QObject* parent) : QObject(parent) {}
LyricPeekModel::~LyricPeekModel() = default;

void LyricPeekModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit lineChanged();
}

void LyricPeekModel::componentComplete() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        lyricsWatch_ = c->watch(playback::currentLyricsProvider, [this](const auto&) { readLyrics(); });
        // The queue is watched beside the lyrics because a change of entry must take the old lines
        // away even before the new lookup has answered.
        queueWatch_ = c->watch(playback::queueProvider, [this](const auto&) { readLyrics(); });
        positionWatch_ = c->watch(playback::playbackProvider, [this](const auto&) { readPosition(); });
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "lyric peek:" << e.what();
    }
    // The position is read before the lyrics, so the first peek with lyrics is made for the actual
    // position and not for the initial one.
    readPosition();
    readLyrics();
}

// Only the answer for the entry the queue plays now counts: while the lookup runs again after a
// change of entry, the previous entry's lyrics are not shown.
void LyricPeekModel::readLyrics() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    // Stays null unless all conditions below hold, and also when a read throws, so a doubtful
    // state shows no lyrics.
    playback::LyricsRef lyrics;
    try {
        const playback::EntryRef entry = c->read(playback::queueProvider).currentRef();
        const state::AsyncValue<playback::CurrentLyrics>& value = c->read(playback::currentLyricsProvider);
        const playback::CurrentLyrics* current = value.value();
        if (entry && current && current->entry == entry && !value.hasError()) lyrics = current->lyrics;
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "lyric peek:" << e.what();
    }
    // Compares the references, not the text, and lets a change to null through, so that show() can
    // clear the peek.
    if (lyrics == lyrics_) return;
    lyrics_ = std::move(lyrics);
    show();
}

void LyricPeekModel::readPosition() {
    state::Container* c = container_of(this, container_);
    if (!c) return;
    try {
        const playback::PlaybackSnapshot s = playback::currentSnapshot(*c);
        position_ = std::chrono::duration_cast<std::chrono::milliseconds>(s.position);
    } catch (const std::exception& e) {
        qCWarning(kvListenHome) << "lyric peek:" << e.what();
        // The last known position stays in use when the snapshot cannot be read.
        return;
    }
    if (lyrics_) show();
}

void LyricPeekModel::show() {
    LyricPeek next = lyric_peek(lyrics_.get(), position_);
    // Positions within the same line give an equal peek, so lineChanged is emitted only when the
    // visible text or index really differs.
    if (next == peek_) return;
    peek_ = std::move(next);
    emit lineChanged();
}

}  // namespace kestova::home
