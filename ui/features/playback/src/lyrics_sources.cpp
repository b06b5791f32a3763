/*
 * Decides which lyrics belong to the current queue entry and keeps them on disk.
 * currentLyricsProvider tries the user's choice, then a file beside the media, then
 * loadOnlineLyrics, which reads the cache before it asks the online service. Cached text has a
 * small header that lyrics_kept_text writes and parse_kept_lyrics reads back, so the two must
 * change together. keepLyrics and forgetLyrics write the cache first and set chosenLyricsProvider
 * last, so that a run started by the new choice already finds the new text. A shared set of missed
 * keys holds back repeated lookups.
 */
#include "kestova/playback/lyrics_sources.hpp"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>

#include <cstdint>
#include <exception>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/playback/queue_controller.hpp"

namespace kestova::playback {

namespace {

QString from_std(const std::string& s) { return QString::fromStdString(s); }
std::optional<QString> from_std(const std::optional<std::string>& s) {
    return s ? std::optional<QString>(QString::fromStdString(*s)) : std::nullopt;
}
std::optional<std::string> to_std(const std::optional<QString>& s) {
    return s ? std::optional<std::string>(s->toStdString()) : std::nullopt;
}
// Whole milliseconds as seconds, as the core takes lengths.
std::optional<double> seconds_of(std::optional<milliseconds> d) {
    return d ? std::optional<double>(double(d->count()) / 1000.0) : std::nullopt;
}
// duration_cast drops the rest instead of rounding: 1999999 microseconds give 1999 ms.
std::optional<milliseconds> whole_ms(std::optional<microseconds> d) {
    return d ? std::optional<milliseconds>(std::chrono::duration_cast<milliseconds>(*d)) : std::nullopt;
}

// Works only inside a catch block, where std::current_exception has something to give.
QString error_text() { return state::error_text(std::current_exception()); }

// Spaces, punctuation, symbols and combining marks are neither. Taking char32_t lets characters
// outside the basic plane be judged whole and not as two surrogates.
bool is_letter_or_number(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

// The second line of a kept text that marks plain lyrics.
bool is_plain_marker(QStringView line) { return line.trimmed() == QLatin1String("[plain]"); }

// Writes one text under every key, one write after the other.
QCoro::Task<void> write_all(std::shared_ptr<LyricsCache> cache, std::vector<QString> keys, QString text) {
    // The coroutine takes its arguments by value, so they live in its frame while a write is
    // awaited. A write that throws ends the loop, and the keys after it are not written.
    for (const QString& key : keys) co_await cache->write(key, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys and the kept form

QString lyricsTitleKey(const QString& title) {
    // Only lower-cased letters and numbers count, so "Hello, World!" and "hello world" share one
    // key.
    QString folded;
    for (char32_t c : title.toLower().toUcs4())
        if (is_letter_or_number(c)) folded.append(QString::fromUcs4(&c, 1));
    // 64-bit FNV-1a over the UTF-8 bytes; unsigned arithmetic makes the wrap in the multiplication
    // well defined. The result names cache files, so any change to the folding or the hash leaves
    // existing files unfound.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (char byte : folded.toUtf8()) {
        hash ^= uint8_t(byte);
        hash *= 0x100000001b3ULL;
    }
    const int64_t value = int64_t(hash);
    // The hash is written as a signed number in hex, with ~hash + 1 as the magnitude of a negative
    // one: a hash of all one bits is -1 and gives "t--1", while a hash of 1 gives "t-1".
    const QString digits = QString::number(value < 0 ? (~hash + 1) : hash, 16);
    return (value < 0 ? QStringLiteral("t--") : QStringLiteral("t-")) + digits;
}

// The id becomes part of a cache key and so of a file name. An id that does not fit is left out by
// lyrics_keys_of, and the entry then goes by its title alone.
bool lyrics_id_usable(const QString& id) {
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return usable.match(id).hasMatch();
}

// The order matters: loadOnlineLyrics takes the first key that yields something, so text kept for
// the exact video goes before text kept for the title. The title key is always present, so the
// list is never empty.
std::vector<QString> lyrics_keys_of(const QueueEntry& entry) {
    std::vector<QString> keys;
    if (entry.onlineVideoId && lyrics_id_usable(*entry.onlineVideoId)) keys.push_back(QStringLiteral("v-") + *entry.onlineVideoId);
    keys.push_back(lyricsTitleKey(entry.title));
    return keys;
}

QString lyrics_source_label(const QString& sourceKey) {
    if (sourceKey == QLatin1String("youtube")) return QStringLiteral("YouTube");
    if (sourceKey == QLatin1String("lrclib")) return QStringLiteral("LRCLIB");
    if (sourceKey == QLatin1String("tononkira")) return QStringLiteral("Tononkira");
    return sourceKey;
}

// Builds what the cache stores. Plain text "A\nB" with the label "LRCLIB" becomes
// "[re:LRCLIB]\n[plain]\nA\nB"; synced text follows the header directly.
QString lyrics_kept_text(const QString& text, const QString& label, bool synced) {
    // The header is one line whatever the label holds: a line break in it would move the
    // "[plain]" marker off the second line (or add lines to the lyrics).
    QString header = label;
    header.replace(u'\r', u' ').replace(u'\n', u' ');
    QString kept = QStringLiteral("[re:") + header + QStringLiteral("]\n");
    if (!synced) {
        kept += QStringLiteral("[plain]\n");
    } else if (is_plain_marker(QStringView(text).left(text.indexOf(u'\n')))) {
        // An LRC text that opens with the marker line itself: a blank line before it keeps it
        // from being read as the marker (LRC rules skip both lines).
        kept += u'\n';
    }
    return kept + text;
}

// Undoes lyrics_kept_text. Text without a "[re:" line is still read, as LRC without a source. The
// result is null when the parser finds no lyrics, and an offset beyond 64 bits throws as in
// parseLrc.
LyricsRef parse_kept_lyrics(const QString& text) {
    const QStringList lines = text.split(u'\n');
    std::optional<QString> label;
    // split gives at least one item even for empty text, so first() has something to return.
    const QString first = lines.first().trimmed();
    // The 5 is the four characters of "[re:" plus the closing bracket: "[re:X]" has size 6, so
    // mid(4, 1) is "X".
    if (first.startsWith(QLatin1String("[re:")) && first.endsWith(u']')) label = first.mid(4, first.size() - 5);
    LyricsRef parsed;
    if (lines.size() >= 2 && is_plain_marker(lines[1])) {
        parsed = parsePlainLyrics(lines.mid(2).join(u'\n'), label);
    } else {
        // The whole text goes in, header included; parseLrc skips the header because it is not a
        // time stamp.
        parsed = parseLrc(text, label);
    }
    if (!parsed) return nullptr;
    // The flag is set on a copy, which leaves the parser's result as it was.
    auto kept = std::make_shared<Lyrics>(*parsed);
    kept->kept = true;
    return kept;
}

// ---------------------------------------------------------------------------------------------
// The cache

bool save_lyrics_file(const QString& path, const QByteArray& bytes, const std::function<void()>& beforeCommit) {
    // QSaveFile writes to a temporary file, so a failure on any path here leaves an existing file
    // at path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Runs when the new bytes are written but the old file is still in place.
    if (beforeCommit) beforeCommit();
    return file.commit();  // flushes to disk, then renames over the old file
}

FileLyricsCache::FileLyricsCache(QString folder, std::function<bool()> ready)
    : folder_(std::move(folder)), ready_(std::move(ready)) {}

// The pattern allows "-" after the prefix because keys of negative hashes start with "t--", and
// its 64 characters match the longest id lyrics_id_usable lets through. An empty path means the
// key was refused.
QString FileLyricsCache::pathOf(const QString& key) const {
    // Keys are made by lyrics_keys_of; anything else never names a file.
    static const QRegularExpression safe(QStringLiteral("^[tv]-[A-Za-z0-9_-]{1,64}$"));
    if (!safe.match(key).hasMatch()) return {};
    return folder_ + u'/' + key + QStringLiteral(".lrc");
}

QCoro::Task<std::optional<QString>> FileLyricsCache::read(QString key) {
    // ready_ is asked on every call, so the cache starts to work as soon as it says yes. Until
    // then a read is a miss and a write does nothing.
    if (!ready_ || !ready_()) co_return std::nullopt;
    const QString path = pathOf(key);
    if (path.isEmpty()) co_return std::nullopt;
    // A file that is absent, unreadable or over the size limit is a plain miss to the caller.
    const std::optional<QByteArray> bytes = read_bounded_file(path);
    if (!bytes) co_return std::nullopt;
    co_return QString::fromUtf8(*bytes);
}

QCoro::Task<void> FileLyricsCache::write(QString key, QString text) {
    if (!ready_ || !ready_()) co_return;
    const QString path = pathOf(key);
    if (path.isEmpty()) {
        qWarning("lyrics cache: refused key %s", qPrintable(key));
        co_return;
    }
    // The folder is made on demand, since QSaveFile does not create it. A failure is only logged:
    // the caller cannot tell that nothing was kept.
    if (!QDir().mkpath(folder_) || !save_lyrics_file(path, text.toUtf8()))
        qWarning("lyrics cache: writing %s failed", qPrintable(key));
}

// ---------------------------------------------------------------------------------------------
// The online lookup

QCoro::Task<std::vector<LyricsResult>> CorvaOnlineLyricsApi::search(QString title, std::optional<QString> artist,
                                                                    std::optional<milliseconds> duration) {
    std::vector<LyricsResult> results;
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) co_return results;
    // These named copies live in the coroutine frame until the search returns, so they outlast the
    // wait however the call takes its arguments.
    const std::string query = title.toStdString();
    const std::optional<std::string> who = to_std(artist);
    const std::optional<double> seconds = seconds_of(duration);
    const std::vector<api::LyricsChoice> choices = co_await lib.api().lyricsSearch(query, who, seconds);
    for (const api::LyricsChoice& c : choices) {
        LyricsResult r;
        r.track = from_std(c.track);
        r.artist = from_std(c.artist);
        r.album = from_std(c.album);
        // The duration is set only when the core's value converts to a length.
        if (auto ms = ui::lyrics_length_ms(c.duration)) r.duration = milliseconds(*ms);
        r.source = from_std(c.source);
        r.lrc = from_std(c.lrc);
        r.url = from_std(c.url);
        results.push_back(std::move(r));
    }
    co_return results;
}

QCoro::Task<std::optional<QString>> CorvaOnlineLyricsApi::fetch(QString url) {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    // The caller gets the same empty result for a library that is not ready and for an address
    // without text.
    if (!lib.initialized()) co_return std::nullopt;
    const std::string address = url.toStdString();
    const std::optional<std::string> text = co_await lib.api().lyricsFetch(address);
    co_return from_std(text);
}

QCoro::Task<std::optional<LyricsFound>> CorvaOnlineLyricsApi::find(LyricsFindQuery query) {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) co_return std::nullopt;
    api::LyricsQuery q;
    q.title = query.title.toStdString();
    q.artist = to_std(query.artist);
    q.duration = seconds_of(query.duration);
    q.videoId = to_std(query.videoId);
    const std::optional<api::FoundLyrics> found = co_await lib.api().lyricsFind(q);
    if (!found) co_return std::nullopt;
    co_return LyricsFound{from_std(found->lrc), from_std(found->source), found->synced};
}

// ---------------------------------------------------------------------------------------------
// Providers

const state::Provider<LyricsLoader> lyricsLoaderProvider =
    state::Provider<LyricsLoader>([](state::Ref) -> LyricsLoader { return &loadSidecarLyrics; }).named("lyricsLoader");

const state::Provider<QString> lyricsFolderProvider =
    state::Provider<QString>([](state::Ref) { return app::app_data_dir() + QStringLiteral("/lyrics"); })
        .named("lyricsFolder");

const state::Provider<std::shared_ptr<LyricsCache>> lyricsCacheProvider =
    state::Provider<std::shared_ptr<LyricsCache>>([](state::Ref ref) -> std::shared_ptr<LyricsCache> {
        // Initialization is checked through a callback at each access and not once here, so a
        // cache made early works later without being rebuilt.
        return std::make_shared<FileLyricsCache>(ref.watch(lyricsFolderProvider),
                                                 [] { return ui::CorvaLib::instance().initialized(); });
    }).named("lyricsCache");

const state::Provider<std::shared_ptr<OnlineLyricsApi>> onlineLyricsApiProvider =
    state::Provider<std::shared_ptr<OnlineLyricsApi>>([](state::Ref) -> std::shared_ptr<OnlineLyricsApi> {
        return std::make_shared<CorvaOnlineLyricsApi>();
    }).named("onlineLyricsApi");

// Only a stored false turns the lookup off. No database path, a library that is not ready, a
// missing or non-boolean flag and a failed read all give true.
const state::FutureProvider<bool> onlineLyricsAllowedProvider =
    state::FutureProvider<bool>([](state::Ref ref) -> QCoro::Task<bool> {
        const std::string db = ref.watch(app::databasePathProvider);
        ui::CorvaLib& lib = ui::CorvaLib::instance();
        if (db.empty() || !lib.initialized()) co_return true;
        try {
            ui::CorvaSettingsStore store(lib, db);
            const QJsonValue settings = co_await store.read(QStringLiteral("online.settings"));
            // toObject gives an empty object for any other kind of value, so odd settings end in
            // the default below.
            const QJsonValue flag = settings.toObject().value(QStringLiteral("lyrics"));
            co_return flag.isBool() ? flag.toBool() : true;
        } catch (...) {
            qWarning("lyrics: reading the online settings failed: %s", qPrintable(error_text()));
            co_return true;
        }
    }).named("onlineLyricsAllowed");

// Holds the keys for which a lookup brought nothing. It lives in memory only, and its readers
// share one set through the pointer: loadOnlineLyrics adds to it and keepLyrics removes from it.
const state::Provider<std::shared_ptr<std::set<QString>>> lyricsMissedProvider =
    state::Provider<std::shared_ptr<std::set<QString>>>([](state::Ref) {
        return std::make_shared<std::set<QString>>();
    }).named("lyricsMissed");

// Holds the entry and lyrics last set by keepLyrics or forgetLyrics. currentLyricsProvider watches
// it, which is how a choice reaches the display.
const state::NotifierProvider<ChosenLyrics> chosenLyricsProvider =
    state::NotifierProvider<ChosenLyrics>().named("chosenLyrics");

const state::FutureProvider<CurrentLyrics> currentLyricsProvider =
    state::FutureProvider<CurrentLyrics>([](state::Ref ref) -> QCoro::Task<CurrentLyrics> {
        // Everything watched is read before the first wait; later only the container is used.
        const EntryRef entry = ref.watch(queueProvider).currentRef();
        const ChosenLyricsState chosen = ref.watch(chosenLyricsProvider);
        if (!entry) co_return CurrentLyrics{};
        // A choice made for another entry is ignored, and so is one with null lyrics, as
        // forgetLyrics sets; both go on to the file and the cache.
        if (chosen.entry == entry && chosen.lyrics) co_return CurrentLyrics{entry, chosen.lyrics};
        const bool resolving = entry->onlineVideoId ? ref.watch(onlineResolvingProvider) : false;
        // While the setting is still loading it counts as allowed; being watched, it starts a new
        // run when its value arrives.
        const state::AsyncValue<bool>& allowedValue = ref.watch(onlineLyricsAllowedProvider);
        const bool allowed = allowedValue.hasValue() ? *allowedValue.value() : true;
        const LyricsLoader loader = ref.read(lyricsLoaderProvider);
        state::Container& container = ref.container();

        if (entry->source.uri.scheme() == QLatin1String("file") && loader) {
            // An error other than a file-system one (an LRC offset beyond 64 bits) fails the run.
            if (LyricsRef side = co_await loader(entry->source.uri.toLocalFile())) co_return CurrentLyrics{entry, side};
        }
        // Such entries can only get lyrics from a file beside the media: they reach neither the
        // cache nor the online service.
        if ((entry->isVideo && !entry->onlineVideoId) || entry->focusKey) co_return CurrentLyrics{entry, nullptr};
        // Empty for now: onlineResolvingProvider is watched above, so its change starts a new run
        // that goes on to the lookup.
        if (resolving) co_return CurrentLyrics{entry, nullptr};
        LyricsRef found = co_await loadOnlineLyrics(container, entry, allowed);
        co_return CurrentLyrics{entry, found};
    }).named("currentLyrics");

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<LyricsRef> loadOnlineLyrics(state::Container& container, EntryRef entry, bool online) {
    try {
        const std::shared_ptr<LyricsCache> cache = container.read(lyricsCacheProvider);
        const std::shared_ptr<OnlineLyricsApi> api = container.read(onlineLyricsApiProvider);
        const std::shared_ptr<std::set<QString>> missed = container.read(lyricsMissedProvider);
        const std::vector<QString> keys = lyrics_keys_of(*entry);
        for (const QString& key : keys) {
            const std::optional<QString> text = co_await cache->read(key);
            if (!text) continue;
            // The marker forgetLyrics writes. It ends the search at once, before later keys and
            // the online service.
            if (text->trimmed() == QLatin1String("[none]")) co_return LyricsRef{};
            // Kept text that yields no lyrics is passed over in favour of the next key.
            if (LyricsRef kept = parse_kept_lyrics(*text)) co_return kept;
        }
        // Checked after the cache, so kept lyrics still show when online lookup is turned off.
        if (!online) co_return LyricsRef{};
        // One missed key is enough, so an entry that shares only its title with a missed one is
        // not looked up either.
        for (const QString& key : keys)
            if (missed->count(key)) co_return LyricsRef{};
        LyricsFindQuery query{entry->title, entry->artist, whole_ms(entry->duration), entry->onlineVideoId};
        std::optional<LyricsFound> found;
        // A failed lookup is caught here and not by the outer handler, so that it is treated like
        // an empty answer and its keys are marked as missed.
        try {
            found = co_await api->find(query);
        } catch (...) {
            qInfo("lyrics: online lookup failed: %s", qPrintable(error_text()));
        }
        if (!found) {
            missed->insert(keys.begin(), keys.end());
            co_return LyricsRef{};
        }
        const QString kept = lyrics_kept_text(found->lrc, lyrics_source_label(found->source), found->synced);
        co_await write_all(cache, keys, kept);
        // Parses the kept form and not the raw answer, so this first result has the same label and
        // kept flag as a later read from the cache.
        co_return parse_kept_lyrics(kept);
    } catch (...) {
        qWarning("lyrics: lookup failed: %s", qPrintable(error_text()));
        co_return LyricsRef{};
    }
}

// Unlike in loadOnlineLyrics, an exception from a cache write reaches the caller, and then the
// choice is not set.
QCoro::Task<void> keepLyrics(state::Container& container, EntryRef entry, QString text, QString label, bool synced) {
    const std::shared_ptr<LyricsCache> cache = container.read(lyricsCacheProvider);
    const std::shared_ptr<std::set<QString>> missed = container.read(lyricsMissedProvider);
    const std::vector<QString> keys = lyrics_keys_of(*entry);
    const QString kept = lyrics_kept_text(text, label, synced);
    co_await write_all(cache, keys, kept);
    // The entry has lyrics now, so an earlier miss must no longer hold back a lookup under its
    // keys.
    for (const QString& key : keys) missed->erase(key);
    LyricsRef lyrics;
    // Text that fails to parse stays in the cache, and the choice is still set, with null lyrics.
    try {
        lyrics = parse_kept_lyrics(kept);
    } catch (...) {
        qWarning("lyrics: the kept text does not parse: %s", qPrintable(error_text()));
    }
    container.notifier(chosenLyricsProvider).set(std::move(entry), std::move(lyrics));
}

QCoro::Task<void> forgetLyrics(state::Container& container, EntryRef entry) {
    const std::shared_ptr<LyricsCache> cache = container.read(lyricsCacheProvider);
    // Writes a marker instead of deleting the files, because a missing file would lead to a new
    // online lookup.
    co_await write_all(cache, lyrics_keys_of(*entry), QStringLiteral("[none]"));
    // Null lyrics make currentLyricsProvider look again; it then meets the marker, unless a file
    // beside the media supplies lyrics first.
    container.notifier(chosenLyricsProvider).set(std::move(entry), nullptr);
}

}  // namespace kestova::playback
