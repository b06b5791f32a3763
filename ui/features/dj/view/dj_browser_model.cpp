/*
 * Gathers the mixer's state and the container's folder and playlist watches into cached entries,
 * from which the row getters build their maps when they are read. refresh takes in mixer changes:
 * it attaches the watches, rebuilds on a new library and then updates the analysis panel. rebuild
 * fills genres_ and folders_, asks for a folder check and hands over to rebuildIds, which works
 * out the table's tracks and keeps the watch on the shown playlist. User actions either change the
 * browser's own fields and notify, or go to the controller, whose effects show when refresh next
 * reads the state.
 */
#include "dj_browser_model.hpp"

#include <exception>

#include "dj_folder_presence.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playlists/playlist_data.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::dj {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kOpenFolderIcon = 0xE256;

// The map keys are the field names the view looks up by text, so renaming one here breaks the rows
// without a compile error.
QVariantMap sourceRow(const l10n::L10n& texts, const char* kind, const QString& key, const std::string& name,
                      int count, bool selected, bool notConnected) {
    return QVariantMap{
        {QStringLiteral("kind"), QString::fromLatin1(kind)},
        {QStringLiteral("key"), key},
        {QStringLiteral("name"), q(djSourceRowName(texts, name, notConnected))},
        {QStringLiteral("count"), count},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("notConnected"), notConnected},
        {QStringLiteral("label"), q(djSourceRowLabel(texts, name, count, notConnected))},
    };
}

}  // namespace

DjBrowserModel::DjBrowserModel(QObject* parent) : DjViewModel(parent) {
    setPresence(&DjFolderPresence::shared());
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        // The figures hold no text, so a new language would compare as equal; clearing the flag
        // makes refresh build the panel's texts again. The rows take their texts when read and
        // need only the signal.
        analysisKnown_ = false;
        refresh();
        emit sourcesChanged();
    });
}

DjBrowserModel::~DjBrowserModel() {
    // The presence object may outlive this one. Cutting the link here keeps its callback from
    // reaching folders_ during destruction, as QObject would disconnect only after the members
    // have gone.
    QObject::disconnect(presenceLink_);
}

const l10n::L10n& DjBrowserModel::texts() const { return l10n::L10nQml::instance()->current(); }

// Null is allowed and makes folders count as connected. Entries already in folders_ keep their
// flag until the next rebuild or the next changed signal.
void DjBrowserModel::setPresence(DjFolderPresence* presence) {
    QObject::disconnect(presenceLink_);
    presence_ = presence;
    if (presence_)
        presenceLink_ = connect(presence_, &DjFolderPresence::changed, this, [this] {
            // Only the online flags are brought up to date here. No new check is requested, so an
            // answer cannot set off another look-up.
            const auto online = [this](const std::string& p) { return presence_ ? presence_->online(p) : true; };
            bool differs = false;
            for (DjFolderEntry& f : folders_) {
                const bool now = online(f.path);
                differs = differs || now != f.online;
                f.online = now;
            }
            if (differs) emit sourcesChanged();
        });
}

QString DjBrowserModel::sourceKind() const {
    switch (source_.kind) {
    case DjSource::Kind::all: return QStringLiteral("all");
    case DjSource::Kind::playlist: return QStringLiteral("playlist");
    case DjSource::Kind::genre: return QStringLiteral("genre");
    case DjSource::Kind::folder: return QStringLiteral("folder");
    }
    return QStringLiteral("all");
}

// The counterpart of selectSource: kind and key read here can be passed back to it. Playlist 42
// gives "42", all music an empty key.
QString DjBrowserModel::sourceKey() const {
    switch (source_.kind) {
    case DjSource::Kind::all: return {};
    case DjSource::Kind::playlist: return QString::number(source_.playlist);
    case DjSource::Kind::genre:
    case DjSource::Kind::folder: return q(source_.text);
    }
    return {};
}

QVariantMap DjBrowserModel::allRow() const {
    return sourceRow(texts(), "all", {}, std::string(texts().djSrcAllMusic()),
                     static_cast<int>(djState().library->size()), source_ == DjSource::all(), false);
}

// Rows are built anew on each read, with the selection taken from source_, so a change to
// playlists_ or source_ shows only once sourcesChanged is emitted.
QVariantList DjBrowserModel::playlistRows() const {
    QVariantList rows;
    for (const DjPlaylistEntry& p : djPlaylistEntries(playlists_))
        rows.push_back(sourceRow(texts(), "playlist", QString::number(p.id), p.name, p.count,
                                 source_ == DjSource::playlistOf(p.id), false));
    return rows;
}

QVariantList DjBrowserModel::folderRows() const {
    QVariantList rows;
    for (const DjFolderEntry& f : folders_)
        rows.push_back(sourceRow(texts(), "folder", q(f.path), f.label, f.count,
                                 source_ == DjSource::folderOf(f.path), !f.online));
    return rows;
}

QVariantList DjBrowserModel::genreRows() const {
    QVariantList rows;
    for (const DjGenreEntry& g : genres_)
        rows.push_back(sourceRow(texts(), "genre", q(g.name), g.name, g.count, source_ == DjSource::genreOf(g.name),
                                 false));
    return rows;
}

QString DjBrowserModel::addLabel() const {
    return q(std::string(adding_ ? texts().djSrcAdding() : texts().djSrcAddFolder()));
}

QVariantList DjBrowserModel::scopeItems() const {
    QVariantList items;
    for (const DjScopeItem& item : djScopeMenu(texts(), folders_, genres_))
        items.push_back(QVariantMap{{QStringLiteral("text"), q(item.text)},
                                    {QStringLiteral("value"), q(item.value)},
                                    {QStringLiteral("dim"), item.dim},
                                    {QStringLiteral("divider"), item.divider}});
    return items;
}

void DjBrowserModel::attach(state::Container* c) {
    // refresh calls this each time it runs; an unchanged container must keep its watches instead
    // of opening them again.
    if (c == attached_) return;
    attached_ = c;
    watches_.clear();
    playlistWatch_.reset();
    // Forgetting the watched id makes the next rebuildIds see a difference, and so open the
    // playlist's watch in the new container even though the source is the same.
    playlistWatched_.reset();
    if (!c) return;
    // The callbacks belong to the container's watches and test this pointer first, in case the
    // model has gone.
    QPointer<DjBrowserModel> self(this);
    watches_.push_back(c->watch(
        library::libraryFoldersProvider,
        [self](const library::FoldersState& s) {
            // A list still loading or failed counts as the last one known.
            if (!self || !s.loaded || !s.error.isEmpty()) return;
            std::vector<DjWatchedFolder> folders;
            for (const library::WatchedFolder& f : s.folders)
                folders.push_back({f.path.toStdString(), f.kind == library::FolderKind::music});
            self->watched_ = std::move(folders);
            self->rebuild();
        },
        true));
    watches_.push_back(c->watch(
        playlists::playlistsProvider,
        [self](const state::AsyncValue<std::vector<api::PlaylistInfo>>& v) {
            // With no value at hand, the playlists last received stay in the column.
            if (!self || !v.value()) return;
            self->playlists_ = *v.value();
            emit self->sourcesChanged();
        },
        true));
}

void DjBrowserModel::refresh() {
    // Without a controller the container is treated as absent, which drops the watches.
    state::Container* c = controller() ? effective() : nullptr;
    attach(c);
    const DjState& s = djState();
    // Compared by identity, so a deck report that leaves the library alone costs no rebuild.
    // libraryOf_ is set first, so the stored library already matches when rebuild sends its
    // signals.
    if (s.library != libraryOf_) {
        libraryOf_ = s.library;
        rebuild();
    }

    // The counts are taken again only if one of their three inputs was replaced. The figures below
    // also read the rest of the state, so they are worked out on each call.
    if (!analysisKnown_ || s.library != countsLibrary_ || s.analyses != countsAnalyses_ ||
        s.analysisScope != countsScope_) {
        counts_ = djAnalysisCounts(s);
        countsLibrary_ = s.library;
        countsAnalyses_ = s.analyses;
        countsScope_ = s.analysisScope;
    }
    const DjAnalysisFigures figures = djAnalysisFigures(s, counts_);
    const QString scope = q(djScopeLabel(texts(), s.analysisScope));
    // The figures are compared by value, so new counts that come to the same result send no
    // signal. analysisKnown_ is false before the first pass and after a language change, which
    // forces one.
    if (!analysisKnown_ || !(figures == figures_) || scope != scopeLabel_ || s.backgroundAnalysis != background_) {
        analysisKnown_ = true;
        figures_ = figures;
        analysisTexts_ = djAnalysisTexts(texts(), figures);
        scopeLabel_ = scope;
        background_ = s.backgroundAnalysis;
        emit analysisChanged();
    }
}

// The order matters: folders_ must be filled before checkFolders collects its paths, and the ids
// are settled before sourcesChanged makes the view read again.
void DjBrowserModel::rebuild() {
    const auto& library = *djState().library;
    genres_ = djGenreEntries(library);
    // The answer comes from what presence_ already knows. The check started below reports later
    // through its changed signal, which corrects the flags.
    const auto online = [this](const std::string& p) { return presence_ ? presence_->online(p) : true; };
    folders_ = djFolderEntries(library, watched_, online);
    checkFolders();
    rebuildIds();
    emit sourcesChanged();
}

// Also run on source, search and filter changes, so that using the browser is enough to notice a
// drive that was plugged in or removed.
void DjBrowserModel::checkFolders() {
    if (!presence_) return;
    std::vector<std::string> paths;
    for (const DjFolderEntry& f : folders_) paths.push_back(f.path);
    presence_->check(paths);
}

// Runs in two steps: first the playlist watch is matched to the source, then the ids are derived.
// A report from the watch calls this again; the wanted id is then unchanged, so only the second
// step runs.
void DjBrowserModel::rebuildIds() {
    // The shown playlist is watched only while it is the source.
    const std::optional<std::int64_t> wanted =
        source_.kind == DjSource::Kind::playlist ? std::optional<std::int64_t>(source_.playlist) : std::nullopt;
    if (wanted != playlistWatched_) {
        playlistWatch_.reset();
        // Dropped together with the watch, so the former playlist's tracks cannot appear under the
        // new source.
        playlist_.reset();
        playlistWatched_ = wanted;
        // Without a container the wanted id is still noted. attach clears it later, and the next
        // call then opens the watch.
        if (wanted && attached_) {
            QPointer<DjBrowserModel> self(this);
            const std::int64_t id = *wanted;
            playlistWatch_ = attached_->watch(
                playlists::playlistProvider(id),
                [self, id](const state::AsyncValue<std::optional<api::PlaylistDetail>>& v) {
                    // A report for a playlist that is no longer the watched one is ignored, since
                    // it would overwrite playlist_ with the wrong tracks.
                    if (!self || self->playlistWatched_ != id) return;
                    // Before its first value (loading, failed) the table gets nothing; a reload
                    // keeps the last value.
                    self->playlist_ = v.value() ? *v.value() : std::nullopt;
                    self->rebuildIds();
                },
                false);
            // Reading the present value directly lets this same call build the ids from it,
            // without waiting for a report.
            const auto& now = attached_->read(playlists::playlistProvider(id));
            if (now.value()) playlist_ = *now.value();
        }
    }
    const std::vector<TrackId> ids = djSourceTracks(source_, *djState().library, playlist_);
    QList<qint64> list(ids.begin(), ids.end());
    // The order counts in this comparison: the same tracks in a new order do notify the table.
    if (list != sourceIds_) {
        sourceIds_ = std::move(list);
        emit sourceIdsChanged();
    }
}

void DjBrowserModel::selectSource(const QString& kind, const QString& key) {
    // Any kind not matched below, "all" included, leaves this default source, the one a new
    // browser starts with.
    DjSource next;
    if (kind == QLatin1String("playlist")) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        // A playlist key that is not a whole number, such as "" or "12x", leaves the present
        // source in place.
        if (!ok) return;
        next = DjSource::playlistOf(id);
    } else if (kind == QLatin1String("genre")) {
        next = DjSource::genreOf(key.toStdString());
    } else if (kind == QLatin1String("folder")) {
        next = DjSource::folderOf(key.toStdString());
    }
    source_ = next;
    checkFolders();
    rebuildIds();
    emit sourcesChanged();
}

void DjBrowserModel::setQuery(const QString& text) {
    if (text == query_) return;
    query_ = text;
    checkFolders();
    emit filtersChanged();
}

void DjBrowserModel::setFilters(bool closeTempo, bool notPlayed, bool analysed) {
    if (closeTempo == closeTempo_ && notPlayed == unplayed_ && analysed == analysedOnly_) return;
    closeTempo_ = closeTempo;
    unplayed_ = notPlayed;
    analysedOnly_ = analysed;
    checkFolders();
    emit filtersChanged();
}

QCoro::Task<void> DjBrowserModel::addFolderAsync() {
    // The view or the container can go away during any co_await, so both are held weakly and
    // tested again after each wait before use.
    QPointer<DjBrowserModel> self(this);
    QPointer<state::Container> c(effective());
    if (!c || adding_) co_return;
    const std::optional<QString> picked = co_await library::pickFolder(*c, library::FolderKind::music);
    // An empty result from the picker ends the addition before any state has changed.
    if (!self || !c || !picked) co_return;
    const std::string path = picked->toStdString();
    adding_ = true;
    emit sourcesChanged();
    // The exception is held back so that adding_ is cleared and the source updated even after a
    // failed scan; otherwise the add button would stay in its busy state.
    std::exception_ptr failure;
    try {
        co_await library::scanFolders(*c);
        // restore reloads the mixer's library after the scan, so it must come before the tracks of
        // the folder are counted below.
        if (c) co_await c->notifier(djProvider).restore();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        adding_ = false;
        const int count = djTracksInFolder(*djState().library, path);
        source_ = DjSource::folderOf(path);
        rebuildIds();
        emit sourcesChanged();
        views::Toast toast;
        toast.message = q(djFolderAddedText(texts(), count, djFolderLabel(path)));
        toast.icon = kOpenFolderIcon;
        if (toastSink_)
            toastSink_(toast.message);
        else
            views::show_kv_toast(this, std::move(toast));
    }
    // Rethrown last, and also when the model has gone, so a caller awaiting the task still learns
    // of the failure.
    if (failure) std::rethrow_exception(failure);
}

void DjBrowserModel::addFolder() {
    // addFolderAsync makes the same test, as it can also be called directly.
    if (adding_) return;
    playback::run_logged(addFolderAsync(), QStringLiteral("dj: add a folder"));
}

void DjBrowserModel::toggleAnalysis() {
    DjController* dj = controller();
    if (!dj) return;
    if (djState().analysing)
        dj->cancelAnalysis();
    else
        playback::run_logged(dj->analyseLibrary(), QStringLiteral("dj: analyse"));
}

void DjBrowserModel::setScope(const QString& value) {
    DjController* dj = controller();
    if (!dj) return;
    // No scope is an empty optional, not an empty string, so the menu's "" has to be translated.
    std::optional<std::string> scope;
    if (!value.isEmpty()) scope = value.toStdString();
    playback::run_logged(dj->setAnalysisScope(std::move(scope)), QStringLiteral("dj: analysis scope"));
}

void DjBrowserModel::clearAnalysisCache() {
    if (DjController* dj = controller())
        playback::run_logged(dj->clearAnalysisCache(), QStringLiteral("dj: clear the analysis cache"));
}

void DjBrowserModel::toggleBackground() {
    // background_ is left alone here; refresh copies the new value from the state and notifies.
    if (DjController* dj = controller()) dj->setBackgroundAnalysis(!djState().backgroundAnalysis);
}

}  // namespace kestova::dj
