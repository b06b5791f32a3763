// Which lyrics belong to the entry the queue plays, and the cache that keeps chosen and found ones.
//
// currentLyricsProvider answers, in this order: the choice made in this run for that very entry
// object (ChosenLyrics), a sidecar LRC file beside a local file, then, for audio and online entries
// without a focus key, the lyrics cache and the core's online lookup (loadOnlineLyrics). Its value
// names the entry it was computed for, so a display can keep showing the lyrics of the same entry
// while a run is in flight.
//
// Cache: one file per key, <data folder>/lyrics/<key>.lrc, UTF-8, either the kept form ("[re:label]"
// line, "[plain]" line for plain lyrics, then the text) or "[none]" (known to have none). Keys of an
// entry: "v-<online id>" when the id matches [A-Za-z0-9_-]{1,64}, then the title key (a hash of the
// folded title, so tracks with equal folded titles share a file). Files are written to a temporary
// file and renamed over the old one (QSaveFile): a kill or a failed write leaves the old file whole.
// The cache does nothing (no file access) while the core client is not initialised.
//
// Online: the core's lyricsSearch, lyricsFetch and lyricsFind. While the core has no lyrics
// service they answer nothing, which reads as "no lyrics found". An online miss is remembered per
// key for the run (the missed set); keepLyrics clears it.
//
// UI thread only. Operations that are started by the user catch and log; loadOnlineLyrics never
// fails outwards.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kestova/playback/lyrics_model.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// ---- keys and the kept form

// "t-" + the FNV-1a 64 hash of the lower-cased title's letters and numbers, as signed hexadecimal.
QString lyricsTitleKey(const QString& title);
// Whether an online id may name a cache file.
bool lyrics_id_usable(const QString& id);
// The cache keys of an entry, in the order they are read and written.
std::vector<QString> lyrics_keys_of(const QueueEntry& entry);
// The label of a source key of the core ("youtube" -> "YouTube", ...; others unchanged).
QString lyrics_source_label(const QString& sourceKey);
// The kept form of a lyrics text. Line breaks in the label become spaces; a synced text whose
// first line is "[plain]" gets a blank line before it, so that it never reads back as plain.
QString lyrics_kept_text(const QString& text, const QString& label, bool synced);
// Lyrics of a kept text (kept = true), or none. Throws LrcOffsetError.
LyricsRef parse_kept_lyrics(const QString& text);

// ---- the cache

class LyricsCache {
public:
    virtual ~LyricsCache() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString text) = 0;
};

// Writes `bytes` to `path` through a temporary file renamed over it; `beforeCommit` runs after the
// bytes were written and before the rename. False on any failure (the old file is then untouched).
bool save_lyrics_file(const QString& path, const QByteArray& bytes, const std::function<void()>& beforeCommit = {});

class FileLyricsCache final : public LyricsCache {
public:
    // `folder`: the lyrics folder (created when missing); `ready`: whether the core client is
    // initialised (the cache does nothing before).
    FileLyricsCache(QString folder, std::function<bool()> ready);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString text) override;
    QString pathOf(const QString& key) const;  // empty for a key that cannot name a file

private:
    QString folder_;
    std::function<bool()> ready_;
};

// ---- the online lookup

struct LyricsResult {  // a search candidate
    QString track;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<milliseconds> duration;
    QString source;  // the core's source key
    std::optional<QString> lrc;
    std::optional<QString> url;
};
struct LyricsFindQuery {
    QString title;
    std::optional<QString> artist;
    std::optional<milliseconds> duration;
    std::optional<QString> videoId;
};
struct LyricsFound {
    QString lrc;
    QString source;
    bool synced = false;
};

class OnlineLyricsApi {
public:
    virtual ~OnlineLyricsApi() = default;
    virtual QCoro::Task<std::vector<LyricsResult>> search(QString title, std::optional<QString> artist,
                                                          std::optional<milliseconds> duration) = 0;
    virtual QCoro::Task<std::optional<QString>> fetch(QString url) = 0;
    virtual QCoro::Task<std::optional<LyricsFound>> find(LyricsFindQuery query) = 0;
};

// The core's lyrics functions. Before the core client is initialised: an empty list and nothing.
// The downloads service is not awaited: the downloads controller that starts it is not part of
// the app yet. Core errors reach the caller.
class CorvaOnlineLyricsApi final : public OnlineLyricsApi {
public:
    QCoro::Task<std::vector<LyricsResult>> search(QString title, std::optional<QString> artist,
                                                  std::optional<milliseconds> duration) override;
    QCoro::Task<std::optional<QString>> fetch(QString url) override;
    QCoro::Task<std::optional<LyricsFound>> find(LyricsFindQuery query) override;
};

// ---- providers

// The sidecar reader, replaceable.
using LyricsLoader = std::function<QCoro::Task<LyricsRef>(QString mediaPath)>;
extern const state::Provider<LyricsLoader> lyricsLoaderProvider;
// The lyrics folder: "lyrics" in the app's data folder.
extern const state::Provider<QString> lyricsFolderProvider;
extern const state::Provider<std::shared_ptr<LyricsCache>> lyricsCacheProvider;
extern const state::Provider<std::shared_ptr<OnlineLyricsApi>> onlineLyricsApiProvider;
// Whether lyrics may be looked up online: the "lyrics" flag of the "online.settings" setting;
// true when the setting is absent, unreadable or cannot be read yet.
extern const state::FutureProvider<bool> onlineLyricsAllowedProvider;
// Keys whose online lookup found nothing in this run.
extern const state::Provider<std::shared_ptr<std::set<QString>>> lyricsMissedProvider;

// The choice made in this run (only keepLyrics and forgetLyrics set it).
struct ChosenLyricsState {
    EntryRef entry;
    LyricsRef lyrics;
    bool operator==(const ChosenLyricsState&) const = default;
};
class ChosenLyrics : public state::Notifier<ChosenLyricsState> {
public:
    ChosenLyricsState build(state::Ref) override { return {}; }
    void set(EntryRef entry, LyricsRef lyrics) { setState({std::move(entry), std::move(lyrics)}); }
};
extern const state::NotifierProvider<ChosenLyrics> chosenLyricsProvider;

struct CurrentLyrics {
    EntryRef entry;   // the entry the answer belongs to; none without a current entry
    LyricsRef lyrics; // none: no lyrics
    bool operator==(const CurrentLyrics&) const = default;
};
extern const state::FutureProvider<CurrentLyrics> currentLyricsProvider;

// ---- operations

// The cached or online lyrics of the entry; `online` allows the network. Never fails.
QCoro::Task<LyricsRef> loadOnlineLyrics(state::Container& container, EntryRef entry, bool online);
// Keeps a text with its source label for the entry: every key's file, the missed set, the choice.
QCoro::Task<void> keepLyrics(state::Container& container, EntryRef entry, QString text, QString label, bool synced);
// Marks the entry as having no lyrics ("[none]" under every key; the choice holds nothing).
QCoro::Task<void> forgetLyrics(state::Container& container, EntryRef entry);

}  // namespace kestova::playback
