/*
 * Supplies QML with two models: one mirrors the lyrics, current line and playback snapshot of the
 * playing entry, the other searches online for lyrics and stores the picked result. The panel
 * watches container providers, reads the state afresh on each callback and emits signals when
 * something differs. Edits go the other way, through keepLyrics and forgetLyrics on the container.
 * Tasks that suspend hold QPointers, and the search dialog adds a session token, so late answers
 * are dropped. The panel subscribes once it has a container or is complete; the dialog needs
 * begin, then search, then pick.
 */
#include "kestova/playback/lyrics_view_model.hpp"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

#include <exception>

#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/web_search.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::playback {

namespace {

// Call it from inside a catch block: elsewhere std::current_exception() is null and there is no
// error to describe.
QString failure() { return state::error_text(std::current_exception()); }

// Catches what f throws before it returns. An exception inside a coroutine started by f is kept in
// its task instead, which is why tasks are also handed to run_logged with a label of their own.
template <class F>
void logged(const char* what, F f) {
    try {
        f();
    } catch (...) {
        qWarning("lyrics: %s failed: %s", what, qPrintable(failure()));
    }
}

// A container set explicitly wins. The QPointer turns null when that container is destroyed, and
// the lookup then falls back to the one attached to the object's QML engine, so the result can be
// null and can change between calls.
state::Container* container_of(const QPointer<state::Container>& set, const QObject* self) {
    if (set) return set;
    return state::Container::attachedTo(qmlEngine(self));
}

}  // namespace

// Yields nullopt for a missing artist, a blank one and the caller's placeholder text, so none of
// them ends up as a search word. The comparison is made after trimming: with the placeholder
// "Unknown", " Unknown " counts as no artist.
std::optional<QString> known_artist(const QueueEntry& entry, const QString& unknownArtist) {
    if (!entry.artist) return std::nullopt;
    const QString artist = entry.artist->trimmed();
    if (artist.isEmpty() || artist == unknownArtist) return std::nullopt;
    return artist;
}

// Title "A&B" without a known artist and the word "lyrics" give q=A%26B%20lyrics. Encoding the
// joined words keeps an ampersand in a title from starting a new query parameter, and leaves pure
// ASCII, so fromLatin1 loses nothing.
QString lyrics_web_search_address(const QueueEntry& entry, const QString& unknownArtist, const QString& lyricsWord) {
    QStringList words{entry.title};
    if (auto artist = known_artist(entry, unknownArtist)) words.append(*artist);
    words.append(lyricsWord);
    const QByteArray q = QUrl::toPercentEncoding(words.join(u' '));
    return QStringLiteral("https://duckduckgo.com/?q=") + QString::fromLatin1(q);
}

// A file name may legally hold line breaks on some systems; dropping them keeps the label on one
// line. "/music/a\nb.lrc" becomes "ab.lrc".
QString lyrics_import_label(const QString& path) {
    QString name = QFileInfo(path).fileName();
    name.remove(u'\r');
    name.remove(u'\n');
    return name;
}

// ---------------------------------------------------------------------------------------------
// The panel

LyricsViewModel::LyricsViewModel(QObject* parent) : QObject(parent) {}
LyricsViewModel::~LyricsViewModel() { *alive_ = false; }

// Setting the same container again is a no-op, so existing watches are not torn down. A new one is
// subscribed to at once, even before componentComplete.
void LyricsViewModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void LyricsViewModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* LyricsViewModel::effectiveContainer() const { return container_of(container_, this); }

void LyricsViewModel::subscribe() {
    // Until the component is complete, an unset container may still be assigned by a later
    // property binding, so the fallback to the engine's container has to wait.
    if (!complete_ && !container_) return;
    // The old watches go before the new container is looked up. Even if none is found, callbacks
    // from the previous container no longer reach this object.
    lyrics_watch_.cancel();
    snapshot_watch_.cancel();
    queue_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("lyrics: no state container; the panel stays empty");
        return;
    }
    // The callbacks ignore the value they are given, because the lyrics, the queue entry and the
    // loading state must be judged together. The queue is watched too, since a new current entry
    // can change the mode while the lyrics value stays the same.
    logged("watching the lyrics", [&] {
        lyrics_watch_ = c->watch(currentLyricsProvider, [this](const auto&) { readLyrics(); });
        queue_watch_ = c->watch(queueProvider, [this](const auto&) { readLyrics(); });
        snapshot_watch_ = c->watch(playbackProvider, [this](const auto&) { readSnapshot(); });
    });
    // Fills the panel without waiting for the first change. Repeated reads cost little, as both
    // methods return early when nothing differs.
    readLyrics();
    readSnapshot();
}

void LyricsViewModel::readLyrics() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    logged("reading the lyrics", [&] {
        EntryRef entry = c->read(queueProvider).currentRef();
        const state::AsyncValue<CurrentLyrics>& value = c->read(currentLyricsProvider);
        QString mode;
        LyricsRef lyrics;
        const CurrentLyrics* current = value.value();
        // "loading" is shown unless the value still held belongs to the current entry. A repeated
        // lookup for the same song thus keeps its lyrics on screen, while a change of song does
        // not leave the previous song's text there.
        if (value.isLoading() && !(current && current->entry == entry)) {
            mode = QStringLiteral("loading");
        } else if (value.hasError() && !value.isLoading()) {
            qInfo("lyrics: lookup ended in an error: %s", qPrintable(value.errorText()));
            mode = QStringLiteral("none");
        } else if (current && current->lyrics) {
            lyrics = current->lyrics;
            mode = lyrics->synced ? QStringLiteral("synced") : QStringLiteral("plain");
        } else {
            mode = QStringLiteral("none");
        }
        if (mode == mode_ && lyrics == lyrics_ && entry == entry_) return;
        // Must be worked out before lyrics is moved into lyrics_. The rows are rebuilt just for
        // different lyrics; a change of mode or entry alone emits lyricsChanged with the rows as
        // they were.
        const bool linesDiffer = lyrics != lyrics_;
        mode_ = mode;
        lyrics_ = std::move(lyrics);
        entry_ = std::move(entry);
        if (linesDiffer) {
            lines_.clear();
            if (lyrics_) {
                for (const LyricLine& line : lyrics_->lines)
                    lines_.append(QVariantMap{{QStringLiteral("text"), line.text},
                                              {QStringLiteral("startMs"), double(line.start.count())}});
            }
        }
        emit lyricsChanged();
        // New lyrics start from the line of the current position.
        const int index = lyrics_ && lyrics_->synced ? lyrics_->indexAt(milliseconds(qint64(positionMs()))) : -1;
        // Plain or absent lyrics have the index -1, meaning no line is highlighted. The signal
        // follows lyricsChanged, so the view already has the new rows when it is asked to
        // highlight one.
        if (index != index_) {
            index_ = index;
            emit currentIndexChanged();
        }
    });
}

void LyricsViewModel::readSnapshot() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    logged("reading the snapshot", [&] {
        PlaybackSnapshot next = currentSnapshot(*c);
        // Stops the signal when the provider fires without a real change in the snapshot.
        if (next == snapshot_) return;
        snapshot_ = std::move(next);
        emit snapshotChanged();
    });
}

void LyricsViewModel::setPosition(double ms) {
    // Written as !(ms >= 0) rather than ms < 0 so that NaN is rejected as well: each comparison
    // with NaN is false, and converting it to qint64 would be undefined.
    if (!lyrics_ || !lyrics_->synced || !(ms >= 0)) return;
    const int index = lyrics_->indexAt(milliseconds(qint64(ms)));
    if (index == index_) return;
    index_ = index;
    emit currentIndexChanged();
}

// An index out of range is ignored, as the view may still hold a row of earlier lyrics. The line's
// start goes from milliseconds to the engine's microseconds: 12500 ms becomes 12500000 µs.
void LyricsViewModel::seekToLine(int index) {
    if (!lyrics_ || index < 0 || index >= int(lyrics_->lines.size())) return;
    const milliseconds start = lyrics_->lines[size_t(index)].start;
    logged("seeking to a line", [&] {
        state::Container* c = effectiveContainer();
        if (!c) return;
        if (auto engine = c->read(mediaEngineProvider)) run_logged(engine->seek(microseconds(start)), "lyrics seek");
    });
}

void LyricsViewModel::forget() {
    if (!entry_) return;
    state::Container* c = effectiveContainer();
    if (!c) return;
    logged("deleting lyrics", [&] {
        // The lambda captures nothing and takes its data as parameters, because parameters are
        // kept in the coroutine frame while captures would vanish with the lambda object. The
        // provider is invalidated after the deletion has finished; done earlier, the new lookup
        // could find the old text again.
        auto task = [](state::Container& c, EntryRef entry) -> QCoro::Task<void> {
            co_await forgetLyrics(c, entry);
            c.invalidate(currentLyricsProvider);
        };
        run_logged(task(*c, entry_), "delete lyrics");
    });
}

void LyricsViewModel::searchWeb(const QString& unknownArtist, const QString& lyricsWord) {
    if (!entry_) return;
    state::Container* c = effectiveContainer();
    if (!c) return;
    const QString address = lyrics_web_search_address(*entry_, unknownArtist, lyricsWord);
    // The browser opens the tab once it runs (on its first use in a run it is still starting).
    logged("web search", [&] { c->read(webSearchProvider)->open(address); });
}

void LyricsViewModel::importFile(const QString& fileTypeLabel) {
    if (!entry_) return;
    // The panel can be destroyed while the file picker is open, so the task holds a QPointer and
    // checks it before touching the model. A cancelled picker gives an empty list, and of several
    // files the first is taken.
    auto task = [](QPointer<LyricsViewModel> self, QString label) -> QCoro::Task<void> {
        const QStringList extensions{QStringLiteral("lrc"), QStringLiteral("txt")};
        const QStringList picked = co_await views::pick_media_files(label, extensions);
        if (!self || picked.isEmpty()) co_return;
        co_await self->importTask(picked.first());
    };
    logged("import", [&] { run_logged(task(this, fileTypeLabel), "lyrics import"); });
}

void LyricsViewModel::importPath(const QString& path) {
    if (!entry_) return;
    logged("import", [&] { run_logged(importTask(path), "lyrics import"); });
}

QCoro::Task<void> LyricsViewModel::importTask(QString path) {
    // The entry is fixed here, as entry_ follows the queue and may name another song by the time
    // the text is stored.
    const EntryRef entry = entry_;
    state::Container* c = effectiveContainer();
    if (!entry || !c) co_return;
    QPointer<state::Container> container(c);
    QPointer<LyricsViewModel> self(this);
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    const std::optional<QString> text = read_lyrics_file(local);
    if (!text) co_return;  // unreadable or over 512 KiB: no message
    bool synced = false;
    try {
        synced = parseLrc(*text) != nullptr;
    } catch (const LrcOffsetError&) {
        co_return;  // an offset beyond 64 bits: the import ends without a message
    }
    // Timed parsing comes first, and plain parsing is tried just for text without usable
    // timestamps. The parsers serve as a check here: what gets stored is the raw text with the
    // synced flag.
    if (!synced && !parsePlainLyrics(*text)) {
        if (self) emit self->importHadNoLyrics();
        co_return;
    }
    if (!container) co_return;
    co_await keepLyrics(*container, entry, *text, lyrics_import_label(local), synced);
}

// ---------------------------------------------------------------------------------------------
// The search dialog

LyricsSearchModel::LyricsSearchModel(QObject* parent) : QObject(parent) {}
LyricsSearchModel::~LyricsSearchModel() = default;

void LyricsSearchModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
}

state::Container* LyricsSearchModel::effectiveContainer() const { return container_of(container_, this); }

void LyricsSearchModel::begin(const QString& unknownArtist, const QString& syncedWord, const QString& textWord) {
    // The token is compared by address and its value is not read here. A waiting task holds its
    // own reference to the old token, so that address cannot be reused for a new session in the
    // meantime.
    session_ = std::make_shared<int>(0);
    busy_ = false;
    searched_ = false;
    picking_ = -1;
    results_.clear();
    rows_.clear();
    synced_word_ = syncedWord;
    text_word_ = textWord;
    // Reset first, so a failing read leaves it null and search and pick then do nothing. Once set,
    // the entry stays the same for this dialog even if the queue moves on.
    entry_ = nullptr;
    logged("opening the search", [&] {
        if (state::Container* c = effectiveContainer()) entry_ = c->read(queueProvider).currentRef();
    });
    artist_ = entry_ ? known_artist(*entry_, unknownArtist).value_or(QString()) : QString();
    emit begun();
    emit stateChanged();
}

void LyricsSearchModel::close() {
    session_ = std::make_shared<int>(0);  // answers of the closed dialog are dropped
    busy_ = false;
    picking_ = -1;
    emit stateChanged();
}

void LyricsSearchModel::search(const QString& title, const QString& artist) {
    const QString t = title.trimmed();
    // One search at a time: busy_ is cleared by searchTask when its session is still current, or
    // by begin and close.
    if (t.isEmpty() || busy_ || !entry_) return;
    busy_ = true;
    emit stateChanged();
    const QString a = artist.trimmed();
    logged("search", [&] {
        run_logged(searchTask(t, a.isEmpty() ? std::nullopt : std::optional<QString>(a), session_), "lyrics search");
    });
}

QCoro::Task<void> LyricsSearchModel::searchTask(QString title, std::optional<QString> artist, std::shared_ptr<int> session) {
    QPointer<LyricsSearchModel> self(this);
    std::vector<LyricsResult> found;
    try {
        state::Container* c = effectiveContainer();
        // Thrown into the handler below, so a missing container ends like a failed search and
        // busy_ is still cleared.
        if (!c) throw std::runtime_error("no state container");
        const std::shared_ptr<OnlineLyricsApi> api = c->read(onlineLyricsApiProvider);
        const std::optional<milliseconds> duration =
            entry_->duration ? std::optional<milliseconds>(std::chrono::duration_cast<milliseconds>(*entry_->duration))
                             : std::nullopt;
        found = co_await api->search(title, artist, duration);
    } catch (...) {
        qInfo("lyrics: search failed: %s", qPrintable(failure()));
        found.clear();
    }
    // A stale answer must leave busy_ alone too, since by now it may belong to a search of the new
    // session.
    if (!self || session != self->session_) co_return;
    self->busy_ = false;
    self->searched_ = true;
    self->results_ = std::move(found);
    self->setRows();
}

// Row i describes results_[i]; pick relies on this, so filter or sort both or neither. The signal
// at the end also announces the busy_ and searched_ changes made by searchTask.
void LyricsSearchModel::setRows() {
    rows_.clear();
    for (const LyricsResult& r : results_) {
        QStringList parts;
        if (r.artist) parts.append(*r.artist);
        parts.append(lyrics_source_label(r.source));
        parts.append(r.lrc ? synced_word_ : text_word_);
        rows_.append(QVariantMap{{QStringLiteral("track"), r.track},
                                 {QStringLiteral("detail"), parts.join(QStringLiteral(" · "))},
                                 {QStringLiteral("hasDuration"), r.duration.has_value()},
                                 {QStringLiteral("durationMs"), r.duration ? double(r.duration->count()) : 0.0}});
    }
    emit stateChanged();
}

void LyricsSearchModel::pick(int index) {
    // picking_ is set while a text is being downloaded, which blocks a second pick until that one
    // ends.
    if (index < 0 || index >= int(results_.size()) || picking_ >= 0 || !entry_) return;
    logged("pick", [&] { run_logged(pickTask(index, session_), "lyrics pick"); });
}

QCoro::Task<void> LyricsSearchModel::pickTask(int index, std::shared_ptr<int> session) {
    QPointer<LyricsSearchModel> self(this);
    // A copy, because begin can clear results_ while the fetch is suspended.
    const LyricsResult result = results_[size_t(index)];
    const EntryRef entry = entry_;
    state::Container* c = effectiveContainer();
    if (!c) co_return;
    QPointer<state::Container> container(c);
    std::optional<QString> text = result.lrc;
    // Decided before the fetch: text that came with the result as lrc is synced, text downloaded
    // from its url is treated as plain.
    const bool synced = result.lrc.has_value();
    if (!text && result.url) {
        picking_ = index;
        emit stateChanged();
        try {
            text = co_await c->read(onlineLyricsApiProvider)->fetch(*result.url);
        } catch (...) {
            qInfo("lyrics: fetching a result failed: %s", qPrintable(failure()));
            text.reset();
        }
        if (!self || session != self->session_) co_return;
        self->picking_ = -1;
        emit self->stateChanged();
    }
    if (!text || !container) co_return;
    co_await keepLyrics(*container, entry, *text, lyrics_source_label(result.source), synced);
    // Closing the dialog during the fetch discards the pick, but once keepLyrics has begun it just
    // suppresses this signal.
    if (self && session == self->session_) emit self->finished();
}

}  // namespace kestova::playback
