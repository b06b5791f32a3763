/*
 * Turns actions from QML into playlist edits, and the container's playlist state into rows, texts
 * and signals. An edit of a stored playlist runs as a detached coroutine through guarded() and
 * editPlaylists(); the invalidated providers load again and the models' watches bring the new data
 * back, so no model patches its own rows. The container is the one set as a property, else the one
 * attached to the QML engine. Objects can be destroyed while a task is suspended, so the
 * coroutines hold QPointers or a copy of alive_ and test them before they touch the object again.
 */
#include "kestova/playlists/playlist_models.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <random>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/track_queue.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playlists/playlist_rules.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvPlaylists, "kestova.playlists")

namespace kestova::playlists {

using l10n::Text;

namespace {

// Looked up again for each text, so after a language change the next read is already translated
// and the models need only emit their change signals.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return library::qtext(texts().text(key)); }

// Handlers are tried in order, so the one for CoreError stays first to give its message() rather
// than what(). The last handler covers thrown values that are no std::exception, so this function
// always yields some text.
QString error_text(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const ui::CoreError& c) {
        return QString::fromStdString(c.message());
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs an action's task; a failure goes to `failed` (and the log), never into the loop.
void guarded(QCoro::Task<void> task, const char* what, std::function<void(QString)> failed = {}) {
    // The lambda captures nothing and takes everything by value. Parameters are moved into the
    // coroutine frame, whereas captures would die with the temporary lambda at the end of this
    // statement, while the coroutine may still be suspended. The returned task is dropped; a QCoro
    // task runs on to its end without its handle.
    [](QCoro::Task<void> t, const char* w, std::function<void(QString)> f) -> QCoro::Task<void> {
        std::exception_ptr error;
        try {
            co_await t;
        } catch (...) {
            error = std::current_exception();
        }
        // Success is not reported from here: the task has emitted its own signals by then, and `f`
        // hears of failures only.
        if (!error) co_return;
        const QString text = error_text(error);
        qCWarning(kvPlaylists) << w << "failed:" << text;
        if (f) f(text);
    }(std::move(task), what, std::move(failed));
}

// An object that was not created by QML has no engine, so without a container set on it the answer
// is null, and callers must be ready for that.
state::Container* attached(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// QML numbers are doubles, so ids cross the border as doubles and are cut back here: 42.0 becomes
// 42, exact up to 2^53. Order and duplicates are kept, and a value that is no number becomes 0 and
// keeps its place in the list.
std::vector<int64_t> ids_of(const QVariantList& list) {
    std::vector<int64_t> ids;
    for (const QVariant& v : list) ids.push_back(static_cast<int64_t>(v.toDouble()));
    return ids;
}

FileDialogs& dialogs_slot() {
    static FileDialogs d;
    return d;
}

FileDialogs portal_dialogs() {
    FileDialogs d;
    d.open = [](QString label, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
        QVariantMap options = views::portal_type_group(label, extensions);
        const QStringList picked = co_await views::portal_open_file(label, std::move(options));
        // An empty result is treated as a cancelled dialog; otherwise the first path alone is
        // used.
        if (picked.isEmpty()) co_return std::nullopt;
        co_return picked.first();
    };
    d.save = [](QString label, QStringList extensions, QString suggested) -> QCoro::Task<std::optional<QString>> {
        QVariantMap options = views::portal_type_group(label, extensions);
        // In the file chooser portal this option is the file name that the save dialog starts
        // with.
        options.insert(QStringLiteral("current_name"), suggested);
        const QStringList picked = co_await views::portal_save_file(label, std::move(options));
        if (picked.isEmpty()) co_return std::nullopt;
        co_return picked.first();
    };
    return d;
}

// The sink is built on first use and returned by reference, which is what lets setPlaySink()
// replace it. The default keeps the queue's shared_ptr in its coroutine frame, so the queue lives
// until playAll() has ended.
PlaySink& play_sink() {
    static PlaySink sink = [](state::Container& c, std::vector<playback::QueueEntry> entries,
                              int start) -> QCoro::Task<void> {
        std::shared_ptr<library::TrackQueue> queue = c.read(library::trackQueueProvider);
        co_await queue->playAll(std::move(entries), start, true);
    };
    return sink;
}

// `picked` holds indexes into `items` and must be in range, as they are not checked here. The
// result follows the order of `picked`, so a start position counted in `picked` also fits the
// result: with {0, 2, 3} and start 1, playing begins at item 2.
std::vector<playback::QueueEntry> entries_of(const std::vector<api::LibraryItem>& items, const std::vector<int>& picked) {
    std::vector<playback::QueueEntry> out;
    const QString unknown = t(Text::artistUnknown);
    for (int i : picked) out.push_back(library::queueEntryOf(items[i], unknown));
    return out;
}

void start_play(state::Container* c, std::vector<playback::QueueEntry> entries, int start) {
    // Neither a missing container nor an empty queue reaches the sink, so a sink can count on at
    // least one entry.
    if (!c || entries.empty()) return;
    guarded(play_sink()(*c, std::move(entries), start), "play");
}

// Begins with the general record conversion and then sets what the views need. The id is a double
// so that it can go back unchanged through the double parameters of the actions. The line and the
// count text are made in the current language, so the map must be built again after a language
// change.
QVariantMap info_map(const api::PlaylistInfo& p) {
    QVariantMap m = ui::to_qml(p).toMap();
    m.insert(QStringLiteral("id"), static_cast<double>(p.id));
    m.insert(QStringLiteral("line"), playlist_line(texts(), p.itemCount, p.totalDuration));
    m.insert(QStringLiteral("countText"),
             library::counted(texts(), Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther, p.itemCount));
    QStringList covers;
    for (const auto& c : p.covers) covers << QString::fromStdString(c);
    m.insert(QStringLiteral("covers"), covers);
    return m;
}

// Without a container the answer is false, so callers that go on to navigate must check the
// container themselves.
bool is_desktop(state::Container* c) { return c && c->read(router::desktopShellProvider); }

// On the desktop the id only selects an entry of the playlists route, which shows the list and the
// detail together. On the phone the playlist is a page of its own, pushed so that back() can pop
// it.
void open_playlist_in(state::Container* c, int64_t id) {
    if (!c) return;
    const QString query = QString::number(id);
    auto router = c->read(router::routerProvider);
    if (is_desktop(c)) {
        router->go(router::build_location(QStringLiteral("/listen/music/playlists"), {{QStringLiteral("id"), query}}));
    } else {
        router->push(router::build_location(QStringLiteral("/listen/music/playlists/playlist"), {{QStringLiteral("id"), query}}));
    }
}

}  // namespace

// The members are replaced one by one. An empty member leaves whatever the slot holds at that
// moment, be it the portal's function or an earlier replacement.
void setFileDialogs(FileDialogs dialogs) {
    FileDialogs& slot = dialogs_slot();
    if (dialogs.open) slot.open = std::move(dialogs.open);
    if (dialogs.save) slot.save = std::move(dialogs.save);
}

const FileDialogs& fileDialogs() {
    FileDialogs& slot = dialogs_slot();
    // The portal functions are made only when a member is still empty, and then stay in the slot.
    // With both members replaced beforehand the portal is never set up.
    if (!slot.open || !slot.save) {
        FileDialogs portal = portal_dialogs();
        if (!slot.open) slot.open = portal.open;
        if (!slot.save) slot.save = portal.save;
    }
    return slot;
}

void setPlaySink(PlaySink sink) { play_sink() = std::move(sink); }

// ---------------------------------------------------------------------------------------------
// Actions

PlaylistActions::PlaylistActions(QObject* parent) : QObject(parent) {
    // The maps from playlists() carry finished texts, so a language change has to make QML read
    // the list again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &PlaylistActions::playlistsChanged);
}
// runExport() and runImport() hold copies of this pointer. False tells them that `this` is gone
// and that no member may be used any more.
PlaylistActions::~PlaylistActions() { *alive_ = false; }
state::Container* PlaylistActions::effective() const { return attached(this, container_); }

void PlaylistActions::setContainer(state::Container* c) {
    container_ = c;
    // The old watch must go before the signals. They make QML read playlists() again, and that
    // read calls watchList(), which would return early on a watch that is still active and stay
    // with the former container.
    listWatch_ = {};
    emit containerChanged();
    emit playlistsChanged();
}

void PlaylistActions::setHost(QQuickItem* h) {
    host_ = h;
    emit hostChanged();
}

void PlaylistActions::toast(const QString& message) {
    if (host_) views::show_kv_toast(host_, views::Toast{message});
}

void PlaylistActions::watchList() {
    // The getters call this at every read, so it must do nothing once a watch exists. If there is
    // no container yet, the next read simply tries again.
    if (listWatch_.active()) return;
    state::Container* c = effective();
    if (!c) return;
    listWatch_ = c->watch(playlistsProvider, [this](const auto&) { emit playlistsChanged(); });
}

QVariantList PlaylistActions::playlists() const {
    // The first read starts the subscription, hence the const_cast in a const getter. An object
    // whose list is never read, such as one used only for its actions, holds no watch.
    const_cast<PlaylistActions*>(this)->watchList();
    state::Container* c = effective();
    QVariantList out;
    if (!c) return out;
    // Before the first load there is no value and the list is empty; playlistsLoaded() tells that
    // apart from a library without playlists.
    if (const auto* list = c->read(playlistsProvider).value())
        for (const auto& p : *list) out.push_back(info_map(p));
    return out;
}

bool PlaylistActions::playlistsLoaded() const {
    const_cast<PlaylistActions*>(this)->watchList();
    state::Container* c = effective();
    return c && c->read(playlistsProvider).hasValue();
}

bool PlaylistActions::desktop() const { return is_desktop(effective()); }

void PlaylistActions::openPlaylist(double id) { open_playlist_in(effective(), static_cast<int64_t>(id)); }

void PlaylistActions::back() {
    state::Container* c = effective();
    if (!c) return;
    auto router = c->read(router::routerProvider);
    if (!router->pop()) router->go(QStringLiteral("/listen/music/playlists"));
}

QVariantList PlaylistActions::queueIds() const {
    QVariantList out;
    state::Container* c = effective();
    if (!c) return out;
    const playback::QueueState& q = c->read(playback::queueProvider);
    // Null entries and entries without a library id are both skipped. The result can therefore be
    // shorter than the queue, and its positions are not queue positions; a track queued twice
    // appears twice.
    for (const auto& e : q.entries)
        if (e && e->libraryId) out.push_back(static_cast<double>(*e->libraryId));
    return out;
}

void PlaylistActions::create(const QString& name, const QVariantList& ids) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<PlaylistActions> self(this);
    // A coroutine lambda without captures, called at once, for the same lifetime reason as in
    // guarded(): all it needs goes in as parameters. It does not touch `container` after its
    // co_await, because editPlaylists() does the invalidating under its own QPointer.
    guarded(
        [](state::Container& container, std::string n, std::vector<int64_t> list,
           QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            auto action = [n, list](std::shared_ptr<PlaylistApi> a) { return a->create(n, list); };
            // When this returns, the playlists provider has already been invalidated. The new
            // playlist comes straight from the core's answer, so the dialog can use it without
            // waiting for the list to load again.
            const api::PlaylistInfo info = co_await editPlaylists(container, action);
            if (me) {
                emit me->saveFinished(QVariant(info_map(info)), QString());
                emit me->actionFinished(QStringLiteral("create"));
            }
        }(*c, name.trimmed().toStdString(), ids_of(ids), self),
        "create playlist", [self](QString error) {
            if (!self) return;
            emit self->saveFinished(QVariant(), error);
            emit self->actionFinished(QStringLiteral("create"));
        });
}

void PlaylistActions::rename(double id, const QString& name) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<PlaylistActions> self(this);
    guarded(
        [](state::Container& container, int64_t pid, std::string n, QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            auto action = [pid, n](std::shared_ptr<PlaylistApi> a) { return a->rename(pid, n); };
            // With the id given, playlistProvider(pid) is invalidated as well, so an open playlist
            // takes on the new name together with the list.
            co_await editPlaylists(container, action, pid);
            if (me) {
                emit me->saveFinished(QVariant(), QString());
                emit me->actionFinished(QStringLiteral("rename"));
            }
        }(*c, static_cast<int64_t>(id), name.trimmed().toStdString(), self),
        "rename playlist", [self](QString error) {
            if (!self) return;
            emit self->saveFinished(QVariant(), error);
            emit self->actionFinished(QStringLiteral("rename"));
        });
}

void PlaylistActions::deletePlaylist(double id) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<PlaylistActions> self(this);
    guarded(
        [](state::Container& container, int64_t pid, QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            // The router is read after the wait, when the plain reference may no longer be valid,
            // so this coroutine needs a guard of its own beside the one in editPlaylists().
            QPointer<state::Container> guard(&container);
            auto action = [pid](std::shared_ptr<PlaylistApi> a) { return a->deletePlaylist(pid); };
            // A failed deletion throws out of the coroutine here. The navigation below is then
            // skipped and the user stays on the playlist, which still exists.
            co_await editPlaylists(container, action, pid);
            if (!me || !guard) co_return;
            auto router = guard->read(router::routerProvider);
            if (is_desktop(guard)) {
                router->go(QStringLiteral("/listen/music/playlists"));
            } else if (router->canPop()) {
                router->pop();
            }
            emit me->actionFinished(QStringLiteral("delete"));
        }(*c, static_cast<int64_t>(id), self),
        "delete playlist");
}

void PlaylistActions::addTo(double id, const QVariantList& ids, const QString& name) {
    state::Container* c = effective();
    if (!c || ids.isEmpty()) return;
    // The snack bar depends on the host view and not on this object: it still appears if the
    // object that started the addition is deleted during the wait while the view lives on.
    QPointer<QQuickItem> host(host_);
    guarded(
        [](state::Container& container, int64_t pid, std::vector<int64_t> list, QString title,
           QPointer<QQuickItem> h) -> QCoro::Task<void> {
            auto action = [pid, list](std::shared_ptr<PlaylistApi> a) { return a->add(pid, list); };
            co_await editPlaylists(container, action, pid);
            if (!h) co_return;
            // The number of ids sent chooses the text: one id takes the singular form, three ids
            // the other form with n = 3.
            const int n = static_cast<int>(list.size());
            const QString text = library::filled(texts().text(n == 1 ? Text::playlistAddedOne : Text::playlistAddedOther),
                                                 {{"n", QString::number(n)}, {"name", title}});
            views::show_kv_toast(h, views::Toast{text});
        }(*c, static_cast<int64_t>(id), ids_of(ids), name, host),
        "add to playlist");
}

void PlaylistActions::addOne(double id, double mediaId) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<PlaylistActions> self(this);
    const auto pid = static_cast<int64_t>(id);
    const auto media = static_cast<int64_t>(mediaId);
    guarded(
        [](state::Container& container, int64_t p, int64_t m, QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            std::vector<int64_t> one{m};
            auto action = [p, one](std::shared_ptr<PlaylistApi> a) { return a->add(p, one); };
            co_await editPlaylists(container, action, p);
            if (me) emit me->actionFinished(QStringLiteral("addOne"));
        }(*c, pid, media, self),
        "add a track", [self, mediaId](QString error) {
            if (!self) return;
            // The id goes back as the very double that QML passed in, so the dialog can find its
            // row by plain comparison.
            emit self->addFailed(mediaId);
            self->toast(library::filled(texts().text(Text::playlistFailed), {{"error", error}}));
            emit self->actionFinished(QStringLiteral("addOne"));
        });
}

int PlaylistActions::search(const QString& query) {
    state::Container* c = effective();
    // Tickets rise by one with each call, even when there is no container. Answers can arrive out
    // of order, so the caller compares tickets: after searches 4 and 5, a late answer with ticket
    // 4 belongs to the older text and can be dropped.
    const int ticket = ++tickets_;
    if (!c) return ticket;
    QPointer<PlaylistActions> self(this);
    ui::TracksQuery q;
    q.limit = 100;
    q.search = query.toStdString();
    q.sort = "title";
    guarded(
        [](std::shared_ptr<ui::LibraryApi> api, ui::TracksQuery tq, int tk, QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            const api::LibraryPage page = co_await api->tracks(std::move(tq));
            if (!me) co_return;
            QVariantList items;
            for (const auto& item : page.items) {
                QVariantMap m = ui::to_qml(item).toMap();
                // Set again as a double, as in info_map(), so that it can go straight back into
                // addOne().
                m.insert(QStringLiteral("id"), static_cast<double>(item.id));
                items.push_back(m);
            }
            emit me->searchFinished(tk, items);
        }(c->read(library::libraryApiProvider), std::move(q), ticket, self),
        "search tracks");
    return ticket;
}

void PlaylistActions::exportPlaylist(double id, const QString& name) {
    QPointer<PlaylistActions> self(this);
    guarded(runExport(static_cast<int64_t>(id), name), "export playlist", [self](QString error) {
        if (!self) return;
        self->toast(library::filled(texts().text(Text::playlistFailed), {{"error", error}}));
        emit self->actionFinished(QStringLiteral("export"));
    });
}

QCoro::Task<void> PlaylistActions::runExport(int64_t id, QString name) {
    // A member coroutine holds no more than a raw `this`. The copied shared_ptr outlives the
    // object, so the flag can still be read after a wait when the members cannot.
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    // Fetched before the dialog opens, so that this coroutine does not need the container after
    // the wait. If the container goes away meanwhile, the api's path function throws and the
    // failure is reported like any other.
    std::shared_ptr<PlaylistApi> api = c->read(playlistApiProvider);
    const QStringList extensions{QStringLiteral("m3u8")};
    const std::optional<QString> path =
        co_await fileDialogs().save(t(Text::playlistFileType), extensions, export_file_name(name));
    // A cancelled dialog ends the action quietly, with neither a snack bar nor actionFinished.
    if (!path || !*alive) co_return;
    // An export changes no stored playlist, so it calls the api directly; editPlaylists() would
    // make the lists load again for nothing.
    co_await api->exportM3u(id, path->toStdString());
    if (!*alive) co_return;
    toast(library::filled(texts().text(Text::playlistSaved), {{"path", *path}}));
    emit actionFinished(QStringLiteral("export"));
}

void PlaylistActions::importFile() {
    QPointer<PlaylistActions> self(this);
    guarded(runImport(), "import playlist", [self](QString error) {
        if (!self) return;
        self->toast(library::filled(texts().text(Text::playlistFailed), {{"error", error}}));
        emit self->actionFinished(QStringLiteral("import"));
    });
}

QCoro::Task<void> PlaylistActions::runImport() {
    auto alive = alive_;
    // Unlike the export, the import needs the container again after the dialog, so it is held in a
    // QPointer and tested together with the flag.
    QPointer<state::Container> c(effective());
    if (!c) co_return;
    const QStringList extensions{QStringLiteral("m3u"), QStringLiteral("m3u8")};
    const std::optional<QString> path = co_await fileDialogs().open(t(Text::playlistFileType), extensions);
    if (!path || !*alive || !c) co_return;
    const std::string file = path->toStdString();
    auto action = [file](std::shared_ptr<PlaylistApi> a) { return a->importM3u(file); };
    // The playlist's id is known only from the report, so none can be passed here and only the
    // list is invalidated.
    const api::ImportReport report = co_await editPlaylists(*c, action);
    if (!*alive) co_return;
    toast(library::filled(texts().text(Text::playlistImportReport),
                          {{"name", QString::fromStdString(report.playlist.name)},
                           {"added", QString::number(report.added)},
                           {"missing", QString::number(report.skipped)}}));
    // The container may have gone during the import, which clears `c`; open_playlist_in() then
    // does nothing.
    open_playlist_in(c, report.playlist.id);
    emit actionFinished(QStringLiteral("import"));
}

// The dialog works with plain numbers, so an unset addedDays or limit becomes 0, while a set one
// keeps its value, 30 staying 30. rules_from_qml() reverses this, and the two must keep the same
// keys and the same meaning of 0.
QVariantMap PlaylistActions::rules_to_qml(const SmartRules& r) {
    return QVariantMap{{QStringLiteral("text"), r.text},
                       {QStringLiteral("artist"), r.artist},
                       {QStringLiteral("album"), r.album},
                       {QStringLiteral("favorites"), r.favorites},
                       {QStringLiteral("neverPlayed"), r.neverPlayed},
                       {QStringLiteral("hiRes"), r.hiRes},
                       {QStringLiteral("addedDays"), r.addedDays ? QVariant(*r.addedDays) : QVariant(0)},
                       {QStringLiteral("sort"), QString::fromStdString(library::sort_key(r.sort))},
                       {QStringLiteral("reverse"), r.reverse},
                       {QStringLiteral("limit"), r.limit ? QVariant(*r.limit) : QVariant(0)}};
}

SmartRules PlaylistActions::rules_from_qml(const QVariantMap& m) {
    // The dialog's values go through the stored form's reading, so only allowed values pass.
    QJsonObject o = QJsonObject::fromVariantMap(m);
    for (const char* key : {"addedDays", "limit"})
        if (o.value(QLatin1String(key)).toDouble() == 0) o.insert(QLatin1String(key), QJsonValue::Null);
    return rules_from_json(o);
}

void PlaylistActions::saveSmart(const QString& existingId, const QString& name, const QVariantMap& rules) {
    const QString trimmed = name.trimmed();
    state::Container* c = effective();
    if (trimmed.isEmpty() || !c) return;
    SmartRules r = rules_from_qml(rules);
    // Trimming makes rules that differ only in outer spaces equal. They then share one state_key
    // and with it the tracks already loaded.
    r.text = r.text.trimmed();
    r.artist = r.artist.trimmed();
    r.album = r.album.trimmed();
    // Derived from the sort and not taken from the dialog: sorting by `added` sets it, every other
    // sort clears it, whatever the map held.
    r.reverse = r.sort == TrackSort::added;
    SmartPlaylist playlist{existingId.isEmpty() ? new_smart_id() : existingId, trimmed, r};
    QPointer<PlaylistActions> self(this);
    QPointer<state::Container> guard(c);
    guarded(
        [](QPointer<state::Container> g, SmartPlaylist p, QPointer<PlaylistActions> me) -> QCoro::Task<void> {
            // Copied first, because the playlist is moved into save() and the id is needed
            // afterwards.
            const QString id = p.id;
            co_await g->notifier(smartPlaylistsProvider).save(std::move(p));
            if (!g) co_return;
            // Reached only when the save succeeded, so the detail pane is not pointed at an entry
            // that was not stored. On the phone the selection is left alone.
            if (is_desktop(g)) g->notifier(selectedSmartProvider).set(id);
            if (me) emit me->smartSaveFinished(id, QString());
        }(guard, std::move(playlist), self),
        "save smart playlist", [self](QString error) {
            if (self) emit self->smartSaveFinished(QString(), error);
        });
}

void PlaylistActions::removeSmart(const QString& id) {
    state::Container* c = effective();
    if (!c) return;
    // The selection is dropped before the removal starts, so the detail pane no longer shows the
    // entry while it leaves the list.
    c->notifier(selectedSmartProvider).set(std::nullopt);
    guarded(c->notifier(smartPlaylistsProvider).remove(id), "remove smart playlist");
}

QVariantMap PlaylistActions::smartPlaylist(const QString& id) const {
    state::Container* c = effective();
    if (!c) return {};
    const SmartPlaylist* p = c->read(smartPlaylistsProvider).find(id);
    if (!p) return {};
    return QVariantMap{{QStringLiteral("id"), p->id}, {QStringLiteral("name"), p->name},
                       {QStringLiteral("rules"), rules_to_qml(p->rules)}};
}

QString PlaylistActions::lastDaysText(int days) const {
    return library::filled(texts().text(Text::smartLastDays), {{"n", QString::number(days)}});
}
QString PlaylistActions::tracksText(int n) const {
    return library::filled(texts().text(Text::smartTracksN), {{"n", QString::number(n)}});
}
QString PlaylistActions::countText(int n) const {
    return library::counted(texts(), std::nullopt, Text::playlistQueueSwitchOne,
                            Text::playlistQueueSwitchOther, n);
}

// ---------------------------------------------------------------------------------------------
// The page

PlaylistsScreenModel::PlaylistsScreenModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &PlaylistsScreenModel::changed);
}
state::Container* PlaylistsScreenModel::effective() const { return attached(this, container_); }

// QML calls this after the initial property values are set. Starting here and not in the setters
// means that the watches begin once, with the right container, instead of starting on the engine's
// and being replaced.
void PlaylistsScreenModel::componentComplete() {
    complete_ = true;
    start();
}

void PlaylistsScreenModel::setContainer(state::Container* c) {
    container_ = c;
    // start() does nothing while watches exist, so they are cleared first. Before completion the
    // start is left to componentComplete().
    watches_.clear();
    emit containerChanged();
    if (complete_) start();
}

void PlaylistsScreenModel::setRouteId(const QVariant& id) {
    routeId_ = id;
    emit changed();
}

void PlaylistsScreenModel::start() {
    state::Container* c = effective();
    if (!c || !watches_.empty()) return;
    // The three sources share one signal, so a change in one of them makes QML read all bound
    // properties again. The getters compute from the container each time and keep no copy that
    // could become stale.
    auto again = [this](const auto&) { emit changed(); };
    watches_.push_back(c->watch(playlistsProvider, again));
    watches_.push_back(c->watch(selectedSmartProvider, again));
    watches_.push_back(c->watch(smartPlaylistsProvider, again));
    emit changed();
}

QVariantList PlaylistsScreenModel::playlists() const {
    state::Container* c = effective();
    QVariantList out;
    if (!c) return out;
    if (const auto* list = c->read(playlistsProvider).value())
        for (const auto& p : *list) out.push_back(info_map(p));
    return out;
}

bool PlaylistsScreenModel::hasValue() const {
    state::Container* c = effective();
    return c && c->read(playlistsProvider).hasValue();
}
bool PlaylistsScreenModel::loading() const { return !hasValue(); }

// Finds the playlist of the route's id, else takes the first. `ok` stays false for an unset id or
// for text that is no number, and an id that is not in the list matches nothing; all of these end
// at the first entry. With playlists 5 and 8, route "8" gives 8, while "x" and "9" give 5. The
// pointer leads into the provider's list, so callers copy what they need at once and do not keep
// it.
const api::PlaylistInfo* PlaylistsScreenModel::current() const {
    state::Container* c = effective();
    if (!c) return nullptr;
    const auto* list = c->read(playlistsProvider).value();
    if (!list || list->empty()) return nullptr;
    bool ok = false;
    const qlonglong wanted = routeId_.isValid() && !routeId_.isNull() ? routeId_.toLongLong(&ok) : 0;
    if (ok)
        for (const auto& p : *list)
            if (p.id == wanted) return &p;
    return &list->front();
}

double PlaylistsScreenModel::currentId() const {
    const api::PlaylistInfo* p = current();
    return p ? static_cast<double>(p->id) : -1;
}
QString PlaylistsScreenModel::currentName() const {
    const api::PlaylistInfo* p = current();
    return p ? QString::fromStdString(p->name) : QString();
}

double PlaylistsScreenModel::chosenId() const { return selectedSmart().isEmpty() ? currentId() : -1; }

QVariantList PlaylistsScreenModel::smartRows() const {
    state::Container* c = effective();
    QVariantList out;
    if (!c) return out;
    for (const SmartPlaylist& p : c->read(smartPlaylistsProvider).list)
        out.push_back(QVariantMap{{QStringLiteral("id"), p.id},
                                  {QStringLiteral("name"), p.name},
                                  {QStringLiteral("line"), rules_line(texts(), p.rules)}});
    return out;
}

QString PlaylistsScreenModel::selectedSmart() const {
    state::Container* c = effective();
    if (!c) return {};
    // No selection comes out as the empty string, which chosenId() takes to mean that the regular
    // playlist is the one shown.
    return c->read(selectedSmartProvider).value_or(QString());
}

void PlaylistsScreenModel::selectSmart(const QString& id) {
    if (state::Container* c = effective()) c->notifier(selectedSmartProvider).set(id);
}
void PlaylistsScreenModel::clearSmart() {
    if (state::Container* c = effective()) c->notifier(selectedSmartProvider).set(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// One playlist

PlaylistViewModel::PlaylistViewModel(QObject* parent) : QAbstractListModel(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit changed();
        // SecondRole is the one role with a translated text, the unknown artist, so only that role
        // is reported. An empty list has no last row, hence the test. The head texts are covered
        // by changed().
        if (!items_.empty()) emit dataChanged(index(0), index(count() - 1), {SecondRole});
    });
}
PlaylistViewModel::~PlaylistViewModel() { *alive_ = false; }
state::Container* PlaylistViewModel::effective() const { return attached(this, container_); }

void PlaylistViewModel::componentComplete() {
    complete_ = true;
    start();
}
void PlaylistViewModel::setContainer(state::Container* c) {
    container_ = c;
    watches_.clear();
    emit containerChanged();
    if (complete_) start();
}
void PlaylistViewModel::setPlaylistId(double id) {
    const auto next = static_cast<int64_t>(id);
    if (next == id_) return;
    id_ = next;
    // The old watch and rows must go together with the old id. Rows left standing would belong to
    // the former playlist, while a move or removal made on them would be sent with the new id_.
    // Clearing hasValue_ also brings status() back to "loading".
    watches_.clear();
    beginResetModel();
    detail_.reset();
    items_.clear();
    hasValue_ = false;
    endResetModel();
    // The rows are already gone, so this emits no dataChanged, only selectedChanged if there was a
    // cursor.
    setSelected(std::nullopt);
    emit playlistIdChanged();
    emit changed();
    if (complete_) start();
}

void PlaylistViewModel::start() {
    state::Container* c = effective();
    if (!c || !watches_.empty()) return;
    watches_.push_back(c->watch(
        playlistProvider(id_), [this](const auto& v) { apply(v); }, true));
    watches_.push_back(c->watch(
        playback::queueProvider,
        [this](const playback::QueueState& q) {
            // The queue state also changes for reasons other than a new track, so the id is
            // compared and the rows are redrawn only when it differs. An empty queue or an entry
            // without a library id gives none, which takes the mark away.
            const playback::QueueEntry* e = q.current();
            const std::optional<int64_t> id = e ? e->libraryId : std::nullopt;
            if (id == playingId_) return;
            playingId_ = id;
            if (!items_.empty()) emit dataChanged(index(0), index(count() - 1), {PlayingRole});
        },
        true));
}

void PlaylistViewModel::apply(const state::AsyncValue<std::optional<api::PlaylistDetail>>& value) {
    // A reload that still carries the earlier value passes both tests, so the rows stay visible
    // while the playlist is read again after an edit.
    if (value.isLoading() && !value.hasValue()) return;
    if (!value.hasValue()) return;  // a failed first load leaves the view empty
    beginResetModel();
    hasValue_ = true;
    // The load has succeeded here, but the playlist itself can still be absent, as for an unknown
    // id. That leaves no rows and the status "none", which differs from "loading" through
    // hasValue_.
    detail_ = *value.value();
    items_ = detail_ ? detail_->items : std::vector<api::LibraryItem>{};
    endResetModel();
    // The new list can be shorter than the cursor allows. Cursor 4 in a list that now has 3
    // entries goes to 2, and in an empty list it is cleared. This runs after the reset so that
    // count() is the new count.
    if (selected_ && *selected_ >= count()) setSelected(count() > 0 ? std::optional<int>(count() - 1) : std::nullopt);
    emit changed();
}

void PlaylistViewModel::setSelected(std::optional<int> s) {
    if (s == selected_) return;
    const std::optional<int> before = selected_;
    // Stored before the signals go out, because a view answers dataChanged by reading
    // SelectedRole, which compares against this member.
    selected_ = s;
    // The old cursor can lie beyond the rows when the list has just shrunk: going from 4 to 2 in a
    // list of 3 reports row 2 only, since row 4 no longer exists.
    if (before && *before < count()) emit dataChanged(index(*before), index(*before), {SelectedRole});
    if (s && *s < count()) emit dataChanged(index(*s), index(*s), {SelectedRole});
    emit selectedChanged();
}

int PlaylistViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> PlaylistViewModel::roleNames() const {
    return {{MediaIdRole, "mediaId"}, {KeyRole, "rowKey"},     {TitleRole, "title"},       {SecondRole, "second"},
            {AlbumRole, "album"},     {DurationRole, "duration"}, {MissingRole, "missing"}, {CoverRole, "cover"},
            {SelectedRole, "selected"}, {PlayingRole, "playing"}};
}

QVariant PlaylistViewModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (row < 0 || row >= count()) return {};
    const api::LibraryItem& item = items_[row];
    switch (role) {
        case MediaIdRole: return static_cast<double>(item.id);
        // A playlist can hold the same track more than once, so the id alone would not tell rows
        // apart. Track 42 in rows 0 and 3 gives "42#0" and "42#3".
        case KeyRole: return QStringLiteral("%1#%2").arg(item.id).arg(row);
        case TitleRole: return QString::fromStdString(item.title);
        case SecondRole: return item.artist ? QString::fromStdString(*item.artist) : t(Text::artistUnknown);
        case AlbumRole: return item.album ? QString::fromStdString(*item.album) : QString();
        case DurationRole:
            return item.duration ? library::formatClock(library::duration_ms(*item.duration)) : QString();
        case MissingRole: return item.missing;
        case CoverRole: return item.thumbnail ? QString::fromStdString(*item.thumbnail) : QString();
        case SelectedRole: return selected_ == row;
        // Compared by track and not by position, so a track that is listed twice carries the
        // playing mark in both rows.
        case PlayingRole: return playingId_ && *playingId_ == item.id;
        default: return {};
    }
}

QString PlaylistViewModel::status() const {
    if (!hasValue_) return QStringLiteral("loading");
    return detail_ ? QStringLiteral("ready") : QStringLiteral("none");
}
QString PlaylistViewModel::name() const { return detail_ ? QString::fromStdString(detail_->info.name) : QString(); }
// The age is worked out at the moment of reading and no timer renews it; it moves on when
// changed() makes QML read it again.
QString PlaylistViewModel::overline() const {
    if (!detail_) return {};
    return (t(Text::playlistOverline) +
            ago(texts(), detail_->info.updatedAt, QDateTime::currentMSecsSinceEpoch()))
        .toUpper();
}
QString PlaylistViewModel::line() const {
    if (!detail_) return {};
    // The entry count and the missing count come from the loaded rows, while the duration is the
    // total that the core reports for the playlist.
    const int missing = static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i.missing; }));
    return playlist_line(texts(), static_cast<uint32_t>(items_.size()), detail_->info.totalDuration, missing);
}
QStringList PlaylistViewModel::covers() const {
    QStringList out;
    if (detail_)
        for (const auto& c : detail_->info.covers) out << QString::fromStdString(c);
    return out;
}

void PlaylistViewModel::select(int row) {
    if (row >= 0 && row < count()) setSelected(row);
}

// Translates the Qt key and leaves the decision to playlist_key(), which sees only the event, the
// entry count and the cursor. Other keys return false before that, so the caller can pass them on.
bool PlaylistViewModel::key(int key, int modifiers, bool autoRepeat) {
    KeyEvent e;
    e.alt = (modifiers & Qt::AltModifier) != 0;
    e.repeat = autoRepeat;
    switch (key) {
        case Qt::Key_Up: e.key = KeyEvent::Key::up; break;
        case Qt::Key_Down: e.key = KeyEvent::Key::down; break;
        case Qt::Key_Delete: e.key = KeyEvent::Key::del; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: e.key = KeyEvent::Key::enter; break;
        default: return false;
    }
    const KeyOutcome out = playlist_key(e, count(), selected_);
    // The outcome was fixed with the cursor as it stood before this line, so setting the cursor
    // first does not alter what is moved, removed or played. move() and removeAt() then place the
    // cursor themselves.
    if (out.select) setSelected(out.select);
    if (out.move) move(out.move->first, out.move->second);
    if (out.remove) removeAt(*out.remove);
    if (out.play) play(*out.play);
    return out.handled;
}

void PlaylistViewModel::move(int from, int to) {
    state::Container* c = effective();
    // Negative indexes must stop here, because the cast to uint32_t below would turn -1 into
    // 4294967295. A move onto its own place would change nothing and is not sent.
    if (!c || from == to || from < 0 || to < 0) return;
    // The cursor goes to the target at once, while the rows follow only when the invalidated
    // playlist has loaded again.
    setSelected(to);
    QPointer<PlaylistViewModel> self(this);
    // The id is fixed now, since setPlaylistId() may change id_ during the wait; the edit and the
    // invalidation both stay with the playlist in which the entry was moved.
    const int64_t pid = id_;
    guarded(
        [](state::Container& container, int64_t p, uint32_t f, uint32_t to2, QPointer<PlaylistViewModel> me) -> QCoro::Task<void> {
            auto action = [p, f, to2](std::shared_ptr<PlaylistApi> a) { return a->move(p, f, to2); };
            co_await editPlaylists(container, action, p);
            if (me) emit me->editFinished(QStringLiteral("move"), true);
        }(*c, pid, static_cast<uint32_t>(from), static_cast<uint32_t>(to), self),
        "move entry", [self](QString) {
            if (self) emit self->editFinished(QStringLiteral("move"), false);
        });
}

void PlaylistViewModel::step(int row, int stepBy) {
    if (const std::optional<int> target = step_target(row, stepBy, count())) move(row, *target);
}

void PlaylistViewModel::removeAt(int row) {
    state::Container* c = effective();
    if (!c || row < 0 || row >= count()) return;
    // Worked out from the count before the removal, since the row stays in items_ until the
    // reload. If the new list is shorter still, apply() corrects the cursor.
    setSelected(selection_after_remove(row, count()));
    QPointer<PlaylistViewModel> self(this);
    const int64_t pid = id_;
    guarded(
        [](state::Container& container, int64_t p, uint32_t at, QPointer<PlaylistViewModel> me) -> QCoro::Task<void> {
            auto action = [p, at](std::shared_ptr<PlaylistApi> a) { return a->remove(p, at); };
            co_await editPlaylists(container, action, p);
            if (me) emit me->editFinished(QStringLiteral("remove"), true);
        }(*c, pid, static_cast<uint32_t>(row), self),
        "remove entry", [self](QString) {
            if (self) emit self->editFinished(QStringLiteral("remove"), false);
        });
}

void PlaylistViewModel::play(int start) {
    if (items_.empty()) return;
    // The test for an empty list must come first: std::clamp needs an upper bound that is not
    // below the lower one, and count() - 1 would be -1. A start of 12 among 10 entries becomes 9.
    start = std::clamp(start, 0, count() - 1);
    const PlayPick pick = play_pick(items_, start);
    // pick.start counts within the picked entries and not in rows. With row 1 of four missing and
    // a start at row 3, the indexes are 0, 2 and 3 and the start is 2.
    start_play(effective(), entries_of(items_, pick.indexes), pick.start);
}

// ---------------------------------------------------------------------------------------------
// One smart playlist

SmartViewModel::SmartViewModel(QObject* parent) : QAbstractListModel(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit changed();
        if (!items_.empty()) emit dataChanged(index(0), index(count() - 1), {SecondRole});
    });
}
state::Container* SmartViewModel::effective() const { return attached(this, container_); }

void SmartViewModel::componentComplete() {
    complete_ = true;
    start();
}
void SmartViewModel::setContainer(state::Container* c) {
    container_ = c;
    listWatch_ = {};
    tracksWatch_ = {};
    emit containerChanged();
    if (complete_) start();
}
void SmartViewModel::setSmartId(const QString& id) {
    if (id == smartId_) return;
    smartId_ = id;
    emit smartIdChanged();
    if (complete_) {
        // start() returns early while the list watch is active, so it is dropped first. playlist_
        // still holds the former entry at this point; if the new one has equal rules, the tracks
        // already loaded are kept.
        listWatch_ = {};
        start();
    }
}

void SmartViewModel::start() {
    state::Container* c = effective();
    if (!c || listWatch_.active()) return;
    listWatch_ = c->watch(
        smartPlaylistsProvider,
        [this](const SmartState& s) {
            const SmartPlaylist* p = s.find(smartId_);
            // The tracks are read again only when the rules differ, so a new name changes the
            // title and leaves the rows in place. The first call finds no playlist_ and a removed
            // entry gives no `p`; both count as a change, and for a removed entry watchTracks()
            // then empties the list.
            const bool rulesChanged = !p || !playlist_ || !(p->rules == playlist_->rules);
            // Must be set before watchTracks(), which takes the rules from it.
            playlist_ = p ? std::optional<SmartPlaylist>(*p) : std::nullopt;
            if (rulesChanged) watchTracks();
            emit changed();
        },
        true);
}

void SmartViewModel::watchTracks() {
    // Dropped before the list is cleared, so that a late answer for the former rules cannot fill
    // the view of the new ones.
    tracksWatch_ = {};
    beginResetModel();
    items_.clear();
    loaded_ = false;
    endResetModel();
    state::Container* c = effective();
    if (!c || !playlist_) return;
    tracksWatch_ = c->watch(
        smartTracksProvider(playlist_->rules),
        [this](const state::AsyncValue<std::vector<api::LibraryItem>>& v) {
            beginResetModel();
            // Only a value without an error fills the rows. loaded_ is set together with them
            // inside the reset, so the status and the row count agree when changed() is emitted.
            loaded_ = v.hasValue() && !v.hasError();
            items_ = loaded_ ? *v.value() : std::vector<api::LibraryItem>{};
            endResetModel();
            emit changed();
        },
        true);
}

int SmartViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
QHash<int, QByteArray> SmartViewModel::roleNames() const {
    return {{TitleRole, "title"}, {SecondRole, "second"}, {MissingRole, "missing"}};
}
QVariant SmartViewModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (row < 0 || row >= count()) return {};
    const api::LibraryItem& item = items_[row];
    switch (role) {
        case TitleRole: return QString::fromStdString(item.title);
        case SecondRole: {
            QString s = item.artist ? QString::fromStdString(*item.artist) : t(Text::artistUnknown);
            // The album is added only when it is known, so a track without one shows the artist
            // alone, with no trailing separator.
            if (item.album) s += QStringLiteral(" · ") + QString::fromStdString(*item.album);
            return s;
        }
        case MissingRole: return item.missing;
        default: return {};
    }
}

QString SmartViewModel::status() const {
    // loaded_ separates a result that is still being read from an empty one, which gets the text
    // for zero tracks.
    if (!loaded_) return t(Text::smartReading);
    return library::counted(texts(), Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther, count()) +
           t(Text::smartUpdatesItself);
}
QString SmartViewModel::rulesLine() const { return playlist_ ? rules_line(texts(), playlist_->rules) : QString(); }

void SmartViewModel::play(int row, bool shuffle) {
    std::vector<int> kept;
    int start = 0;
    for (int i = 0; i < count(); ++i) {
        if (items_[i].missing) continue;
        // The size is taken before the row is appended and is thus the place the row will have in
        // the queue. With row 1 of four missing and row 3 tapped, `kept` holds 0 and 2, so the
        // start is 2. Row -1 matches nothing and leaves the start at 0, as does a tapped row that
        // is itself missing.
        if (i == row) start = static_cast<int>(kept.size());
        kept.push_back(i);
    }
    if (kept.empty()) return;
    std::vector<playback::QueueEntry> entries = entries_of(items_, kept);
    if (shuffle) {
        std::shuffle(entries.begin(), entries.end(), std::mt19937(std::random_device{}()));
        // After the shuffle the earlier start position would point at some other track, so playing
        // begins at the head of the new order.
        start = 0;
    }
    start_play(effective(), std::move(entries), start);
}

}  // namespace kestova::playlists
