// The records and enumerations that cross between the UI and the core, each declared once.
//
// Field order is wire order (see wire.hpp for the byte encoding). Only order and types reach the
// wire; the names serve the code. Times are milliseconds since 1970 UTC unless said otherwise,
// durations are seconds, sizes are bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/wire.hpp"

namespace kestova::api {

// ---------------------------------------------------------------------------------------------
// Enumerations (each travels as the s32 index of its member)

KV_ENUM(AnalysisStatus, ready, noMedia, needsTools, playlist)
KV_ENUM(CinemaKind, film, episode, personal)
KV_ENUM(FocusKind, podcast, course, audiobook)
KV_ENUM(GetEventKind, progress, task, removed, retrying, history, toolProgress)
KV_ENUM(MissingCause, volumeAbsent, moved, notFound)
KV_ENUM(SearchSection, music, cinema, focus)

// ---------------------------------------------------------------------------------------------
// Library

// One media row as the screens show it.
struct LibraryItem {
    int64_t id{};
    std::string title;
    std::string path;
    bool video{};                         // true unless the row is audio
    std::optional<double> duration;       // seconds
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> quality;   // short label such as "FLAC 24/96" or "MP3 320"
    bool missing{};
    bool favorite{};
    std::optional<std::string> thumbnail; // cover or video picture path
    std::optional<uint32_t> trackNumber;
    uint32_t playCount{};
    std::optional<std::string> genre;
    std::optional<FocusKind> focusKind;   // an audio row the focus catalogue counts as spoken word
    KV_FIELDS(LibraryItem, id, title, path, video, duration, artist, album, quality, missing, favorite,
              thumbnail, trackNumber, playCount, genre, focusKind);
};

// One page of tracks.
struct LibraryPage {
    std::vector<LibraryItem> items;
    uint64_t total{};  // rows matching the filters, plus the fuzzy hits appended
    KV_FIELDS(LibraryPage, items, total);
};

// An album or artist group.
struct LibraryGroup {
    std::string name;
    std::optional<std::string> detail;  // album: its artist; artist: number of distinct albums
    uint64_t trackCount{};
    double totalDuration{};             // seconds
    std::optional<int32_t> year;
    std::optional<std::string> cover;
    int64_t lastAdded{};
    uint64_t plays{};
    uint64_t sizeBytes{};
    bool highResolution{};              // some row has a bit depth or a sample rate above 48000
    bool downloaded{};                  // some row came from a download
    bool compilation{};                 // album groups only
    KV_FIELDS(LibraryGroup, name, detail, trackCount, totalDuration, year, cover, lastAdded, plays,
              sizeBytes, highResolution, downloaded, compilation);
};

// What changed in the album or artist groups since an earlier answer (libraryGroupChanges).
// Merged into that answer by merge_group_changes (group_changes.hpp), it gives the full list.
struct LibraryGroupChanges {
    uint64_t token{};                  // names this answer to the next call
    bool full{};                       // `groups` is the full list: the earlier answer is not known (or too old)
    std::vector<LibraryGroup> groups;  // the groups added or changed since, in the list's order
    std::vector<std::string> removed;  // the names of the groups gone since
    KV_FIELDS(LibraryGroupChanges, token, full, groups, removed);
};

// Library totals.
struct LibrarySummary {
    int64_t schemaVersion{};  // the database's user_version
    uint64_t mediaCount{};    // present rows
    uint64_t audioCount{};
    uint64_t videoCount{};
    std::vector<LibraryItem> recent;  // newest first; empty unless asked for
    KV_FIELDS(LibrarySummary, schemaVersion, mediaCount, audioCount, videoCount, recent);
};

// Result of a folder scan or a listed sync.
struct ScanTotals {
    uint32_t added{};     // new rows
    uint32_t missing{};   // rows this call marked missing
    uint32_t restored{};  // missing rows found present again
    KV_FIELDS(ScanTotals, added, missing, restored);
};

// How far indexing has come; counters over the rows that are not missing.
struct IndexStatus {
    uint64_t total{};
    uint64_t tagsPending{};   // tags not read yet
    uint64_t probePending{};  // not probed yet
    uint64_t noDuration{};    // probed without a duration
    uint64_t audio{};
    uint64_t video{};
    uint64_t albums{};        // album groups of the library
    bool ffmpegFound{};       // the indexer runs and found FFmpeg when it started
    KV_FIELDS(IndexStatus, total, tagsPending, probePending, noDuration, audio, video, albums,
              ffmpegFound);
};

// The editable tags of a file; absent means no value.
struct TagFields {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> albumArtist;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    std::optional<uint32_t> trackNumber;
    std::optional<uint32_t> discNumber;
    std::optional<std::string> comment;
    std::optional<std::string> lyrics;
    KV_FIELDS(TagFields, title, artist, album, albumArtist, year, genre, trackNumber, discNumber,
              comment, lyrics);
};

// The tags of one row and what can be done with them.
struct TagSheet {
    TagFields fields;
    bool canWrite{};    // the file's tags can be written
    bool hasPicture{};  // a source picture is available
    KV_FIELDS(TagSheet, fields, canWrite, hasPicture);
};

// ---------------------------------------------------------------------------------------------
// Focus and cinema

// One part of a focus program.
struct FocusItem {
    LibraryItem item;
    FocusKind kind{};
    std::string program;
    uint32_t partNumber{};  // from 1, in listening order
    uint32_t partCount{};
    int64_t addedAt{};
    KV_FIELDS(FocusItem, item, kind, program, partNumber, partCount, addedAt);
};

// One focus program: a book, a podcast show or a course.
struct FocusProgram {
    std::string name;
    FocusKind kind{};
    std::optional<std::string> author;
    uint32_t partCount{};
    double totalDuration{};  // seconds
    std::optional<std::string> cover;
    int64_t lastAdded{};
    KV_FIELDS(FocusProgram, name, kind, author, partCount, totalDuration, cover, lastAdded);
};

// The whole focus catalogue.
struct FocusLibrary {
    std::vector<FocusProgram> programs;
    uint32_t podcasts{};  // program counts per kind
    uint32_t courses{};
    uint32_t audiobooks{};
    double totalDuration{};  // seconds
    KV_FIELDS(FocusLibrary, programs, podcasts, courses, audiobooks, totalDuration);
};

// One video of the cinema catalogue.
struct CinemaItem {
    LibraryItem item;
    CinemaKind kind{};
    std::optional<std::string> series;
    std::optional<uint32_t> season;
    std::optional<uint32_t> episode;
    std::optional<std::string> episodeTitle;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    int64_t addedAt{};
    std::optional<uint32_t> width;   // pixels
    std::optional<uint32_t> height;  // pixels
    std::optional<std::string> videoCodec;
    std::optional<std::string> poster;
    std::vector<std::string> subtitleLanguages;
    KV_FIELDS(CinemaItem, item, kind, series, season, episode, episodeTitle, year, genre, addedAt,
              width, height, videoCodec, poster, subtitleLanguages);
};

// One series in the catalogue.
struct SeriesSummary {
    std::string name;
    uint32_t seasonCount{};
    uint32_t episodeCount{};
    std::optional<std::string> poster;
    std::optional<std::string> thumbnail;  // of the first episode that has one
    std::optional<int32_t> year;
    int64_t lastAdded{};
    KV_FIELDS(SeriesSummary, name, seasonCount, episodeCount, poster, thumbnail, year, lastAdded);
};

// The whole cinema catalogue.
struct CinemaLibrary {
    std::vector<CinemaItem> films;
    std::vector<SeriesSummary> series;
    std::vector<CinemaItem> personal;  // personal videos
    KV_FIELDS(CinemaLibrary, films, series, personal);
};

// One series with its description, artwork and episodes.
struct SeriesDetail {
    std::string name;
    std::optional<std::string> poster;
    std::optional<std::string> backdrop;
    std::optional<std::string> plot;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    std::vector<CinemaItem> episodes;
    std::vector<std::string> subtitleLanguages;
    std::vector<std::string> subtitleFormats;
    std::optional<std::string> quality;  // such as "1080p h264"
    KV_FIELDS(SeriesDetail, name, poster, backdrop, plot, year, genre, episodes, subtitleLanguages,
              subtitleFormats, quality);
};

// ---------------------------------------------------------------------------------------------
// Search

// One hit of the library-wide search.
struct SearchHit {
    LibraryItem item;
    SearchSection section{};
    std::optional<CinemaItem> cinema;     // cinema hits
    std::optional<FocusKind> focusKind;   // focus hits
    std::optional<std::string> program;   // the focus program of a focus hit
    KV_FIELDS(SearchHit, item, section, cinema, focusKind, program);
};

// Answer of the library-wide search.
struct SearchResults {
    std::vector<SearchHit> hits;
    uint64_t total{};  // full-text matches plus the fuzzy hits appended
    KV_FIELDS(SearchResults, hits, total);
};

// ---------------------------------------------------------------------------------------------
// Library health

// The two numbers of the health screen.
struct HealthCounts {
    uint64_t missing{};        // rows marked missing
    uint32_t duplicateSets{};  // duplicate groups found now
    KV_FIELDS(HealthCounts, missing, duplicateSets);
};

// One version inside a duplicate set.
struct DuplicateVersion {
    LibraryItem item;
    uint64_t sizeBytes{};
    std::optional<std::string> format;  // codec, else file extension; lower case
    bool lossless{};
    std::optional<uint32_t> kbps;
    std::optional<uint32_t> height;     // picture height in pixels
    KV_FIELDS(DuplicateVersion, item, sizeBytes, format, lossless, kbps, height);
};

// A title held in several versions.
struct DuplicateSet {
    bool isVideo{};
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::vector<DuplicateVersion> versions;  // two or more, best first
    KV_FIELDS(DuplicateSet, isVideo, title, artist, album, versions);
};

// One missing row.
struct MissingFileInfo {
    int64_t id{};  // media row id
    std::string path;
    std::string title;
    bool isVideo{};
    std::optional<std::string> suggestedPath;  // moved groups: the matching present file
    KV_FIELDS(MissingFileInfo, id, path, title, isVideo, suggestedPath);
};

// Missing rows grouped by their likely cause.
struct MissingGroupInfo {
    MissingCause cause{};
    std::string key;                    // stable group key ("volume:…", "moved:…>…", "lost")
    std::string label;
    std::optional<std::string> detail;  // moved groups: the new folder
    std::vector<MissingFileInfo> files;
    KV_FIELDS(MissingGroupInfo, cause, key, label, detail, files);
};

// Outcome of relocating rows into a folder.
struct RelocateResult {
    uint32_t relocated{};
    uint32_t notFound{};
    KV_FIELDS(RelocateResult, relocated, notFound);
};

// ---------------------------------------------------------------------------------------------
// Playlists

// One playlist without its entries.
struct PlaylistInfo {
    int64_t id{};
    std::string name;
    uint32_t itemCount{};
    double totalDuration{};           // seconds
    std::vector<std::string> covers;  // at most four picture paths
    int64_t updatedAt{};
    KV_FIELDS(PlaylistInfo, id, name, itemCount, totalDuration, covers, updatedAt);
};

// One playlist with its entries in position order.
struct PlaylistDetail {
    PlaylistInfo info;
    std::vector<LibraryItem> items;
    KV_FIELDS(PlaylistDetail, info, items);
};

// Outcome of an M3U import.
struct ImportReport {
    PlaylistInfo playlist;
    uint32_t added{};
    uint32_t skipped{};  // links, files not in the library, entries over the limit
    KV_FIELDS(ImportReport, playlist, added, skipped);
};

// ---------------------------------------------------------------------------------------------
// Application

// Outcome of opening the library database.
struct DatabaseOpen {
    std::string code;  // empty on success, else "open", "too_new", "backup" or "upgrade_failed"
    std::string databasePath;
    int64_t schemaBefore{};
    int64_t schemaAfter{};
    int64_t foundSchema{};      // with "too_new"
    int64_t supportedSchema{};  // with "too_new"
    std::optional<std::string> backupPath;
    std::optional<std::string> detail;
    KV_FIELDS(DatabaseOpen, code, databasePath, schemaBefore, schemaAfter, foundSchema,
              supportedSchema, backupPath, detail);
};

// The now-playing state published to the system media controls.
struct SystemMediaState {
    bool active{};  // an item is loaded
    bool playing{};
    bool video{};
    std::string title;  // empty when absent, as are artist and album
    std::string artist;
    std::string album;
    std::optional<std::string> thumbnail;  // artwork image path
    bool canNext{};
    bool canPrevious{};
    uint64_t positionMs{};
    uint64_t durationMs{};
    KV_FIELDS(SystemMediaState, active, playing, video, title, artist, album, thumbnail, canNext,
              canPrevious, positionMs, durationMs);
};

// ---------------------------------------------------------------------------------------------
// Downloads

// One downloadable choice of format.
struct FormatOffer {
    std::string id;  // "original" for the unconverted file, else the format request as JSON
    std::string label;
    std::string detail;
    std::optional<uint64_t> sizeBytes;
    std::string extension;             // without the dot
    std::optional<std::string> badge;  // "Recommended" or "Best quality"
    KV_FIELDS(FormatOffer, id, label, detail, sizeBytes, extension, badge);
};

// One external tool of the downloads service.
struct ToolStatus {
    std::string id;  // "yt_dlp", "ffmpeg" or "quickjs"
    std::string name;
    std::string version;
    std::string license;
    uint64_t sizeBytes{};  // of the pinned release
    bool installed{};
    bool inToolsFolder{};  // found in the tools folder beside the runner
    KV_FIELDS(ToolStatus, id, name, version, license, sizeBytes, installed, inToolsFolder);
};

// One medium behind a link, with its offers.
struct MediaInfo {
    std::string url;  // the link the offers download
    std::string sourceHost;
    std::string engine;  // "http" or "ytdlp"
    std::string title;
    std::string uploader;
    std::optional<std::string> site;        // the extractor's name for the site
    std::optional<double> duration;         // seconds
    std::optional<std::string> uploadDate;  // eight digits, YYYYMMDD
    std::optional<std::string> license;
    std::optional<std::string> thumbnail;   // path of the stored thumbnail
    bool resumable{};                       // the server accepts byte ranges (direct files)
    bool ffmpegMissing{};
    std::vector<FormatOffer> videoOffers;
    std::vector<FormatOffer> audioOffers;
    std::vector<FormatOffer> subtitleOffers;
    KV_FIELDS(MediaInfo, url, sourceHost, engine, title, uploader, site, duration, uploadDate,
              license, thumbnail, resumable, ffmpegMissing, videoOffers, audioOffers,
              subtitleOffers);
};

// One entry of a web playlist.
struct WebPlaylistEntry {
    uint32_t index{};                 // 1-based position in the playlist
    std::optional<std::string> url;   // absent when the entry cannot be downloaded
    std::string title;
    std::optional<double> duration;   // seconds
    std::optional<std::string> thumbnail;  // picture address, not fetched
    KV_FIELDS(WebPlaylistEntry, index, url, title, duration, thumbnail);
};

// A playlist behind a link.
struct WebPlaylist {
    std::string url;
    std::string sourceHost;
    std::string title;
    std::string uploader;
    std::optional<std::string> site;
    std::optional<std::string> thumbnail;  // path of the stored thumbnail
    std::optional<uint64_t> count;         // entries the source reports
    bool truncated{};                      // only the first 200 entries are listed
    bool ffmpegMissing{};
    std::vector<WebPlaylistEntry> entries;
    std::vector<FormatOffer> videoOffers;
    std::vector<FormatOffer> audioOffers;
    KV_FIELDS(WebPlaylist, url, sourceHost, title, uploader, site, thumbnail, count, truncated,
              ffmpegMissing, entries, videoOffers, audioOffers);
};

// Answer of a link analysis.
struct Analysis {
    AnalysisStatus status{};
    std::optional<MediaInfo> media;  // with ready
    std::string reason;              // with noMedia: "network", "http:<status>", "unsupported", "other"
    std::string detail;              // with noMedia
    std::vector<ToolStatus> tools;   // with needsTools
    std::optional<WebPlaylist> playlist;  // with playlist
    KV_FIELDS(Analysis, status, media, reason, detail, tools, playlist);
};

// Verdict on a typed link.
struct LinkCheck {
    std::optional<std::string> url;    // normal form, when accepted
    std::optional<std::string> host;   // when accepted
    std::optional<std::string> error;  // link error code, when refused
    KV_FIELDS(LinkCheck, url, host, error);
};

// The fixed choices offered where no analysis exists.
struct PresetOffers {
    std::vector<FormatOffer> video;
    std::vector<FormatOffer> audio;
    bool ffmpegMissing{};
    KV_FIELDS(PresetOffers, video, audio, ffmpegMissing);
};

// The download preferences in effect.
struct GetSettings {
    std::string downloadDir;
    uint32_t concurrency{};         // as stored
    std::string resourceMode;       // "eco", "balanced" or "performance"
    uint32_t maxDownloads{};        // downloads that really run at once
    uint32_t parallelJobs{};
    uint32_t concurrencyMax{};      // always 8
    uint32_t defaultVideoHeight{};  // pixels
    std::string defaultAudio;       // "mp3-320", "mp3-256", "mp3-192", "mp3-128", "m4a" or "flac"
    uint64_t speedLimit{};          // bytes per second for all downloads together, 0 = none
    std::string subtitles;          // "fr", "en" or empty
    KV_FIELDS(GetSettings, downloadDir, concurrency, resourceMode, maxDownloads, parallelJobs,
              concurrencyMax, defaultVideoHeight, defaultAudio, speedLimit, subtitles);
};

// A request to download one medium.
struct StartRequest {
    std::string url;
    std::string title;
    bool audio{};
    std::string engine;                   // "http" or "ytdlp"
    std::optional<std::string> formatId;  // absent for the unconverted file
    std::string formatLabel;
    std::string extension;
    bool startNow{};                      // start at once, beyond the concurrency limit
    std::optional<std::string> thumbnail;
    KV_FIELDS(StartRequest, url, title, audio, engine, formatId, formatLabel, extension, startNow,
              thumbnail);
};

// One chosen entry of a web playlist.
struct WebPlaylistPick {
    uint32_t index{};
    std::string url;
    std::string title;  // may be empty
    std::optional<std::string> thumbnail;  // the entry's picture address
    KV_FIELDS(WebPlaylistPick, index, url, title, thumbnail);
};

// A request to download chosen entries of a web playlist.
struct WebPlaylistStart {
    std::string title;  // the playlist's title, also the folder name
    bool audio{};
    std::string formatId;  // the format request as JSON
    std::string formatLabel;
    std::string extension;
    bool inFolder{};  // put the files into a folder named after the playlist
    std::vector<WebPlaylistPick> picks;
    KV_FIELDS(WebPlaylistStart, title, audio, formatId, formatLabel, extension, inFolder, picks);
};

// One download task.
struct TaskInfo {
    std::string id;
    std::string url;
    std::string sourceHost;
    std::string title;
    bool audio{};
    std::string engine;  // "http" or "ytdlp"
    std::string formatLabel;
    std::string state;   // queued, analyzing, waiting, downloading, paused, processing, completed,
                         // failed or canceled
    int64_t position{};  // queue order
    std::string destDir;
    std::string fileName;
    std::optional<std::string> path;  // the finished file
    std::optional<uint64_t> totalBytes;
    uint64_t downloadedBytes{};
    bool supportsResume{};
    std::optional<std::string> errorCode;
    std::optional<std::string> errorMessage;
    std::optional<std::string> thumbnail;
    int64_t createdAt{};
    KV_FIELDS(TaskInfo, id, url, sourceHost, title, audio, engine, formatLabel, state, position,
              destDir, fileName, path, totalBytes, downloadedBytes, supportsResume, errorCode,
              errorMessage, thumbnail, createdAt);
};

// One finished download; a failed one has both flags false.
struct HistoryInfo {
    int64_t id{};
    std::string taskId;
    std::string url;
    std::string title;
    std::string sourceHost;
    std::string formatLabel;
    std::optional<uint64_t> totalBytes;
    uint64_t doneBytes{};
    bool completed{};
    bool canceled{};
    std::optional<std::string> reason;
    std::optional<std::string> finalPath;
    int64_t finishedAt{};
    KV_FIELDS(HistoryInfo, id, taskId, url, title, sourceHost, formatLabel, totalBytes, doneBytes,
              completed, canceled, reason, finalPath, finishedAt);
};

// One event of the download stream; fields the kind does not use are zero, false or absent.
// The stream may lose events: the core queues at most 256 task events on their way to the stream
// and drops newer ones while the queue is full, and nothing is kept while no sink is registered.
// The rows stay right: a client that meets a task id it does not know (or registers the stream
// anew) reads getTasks again.
struct GetEvent {
    GetEventKind kind{};
    std::string taskId;  // for toolProgress, the tool's name
    uint64_t downloaded{};
    std::optional<uint64_t> total;
    double bytesPerSec{};
    std::optional<uint64_t> etaSecs;
    bool supportsResume{};
    uint64_t retryInSecs{};
    bool offline{};
    std::optional<TaskInfo> task;
    std::optional<HistoryInfo> history;
    KV_FIELDS(GetEvent, kind, taskId, downloaded, total, bytesPerSec, etaSecs, supportsResume,
              retryInSecs, offline, task, history);
};

// Outcome of an extractor update.
struct YtDlpUpdate {
    bool updated{};       // a new version was installed by this call
    std::string version;  // the version now active
    KV_FIELDS(YtDlpUpdate, updated, version);
};

// ---------------------------------------------------------------------------------------------
// Lyrics and online listening

// What the automatic lyrics lookup is given.
struct LyricsQuery {
    std::string title;
    std::optional<std::string> artist;
    std::optional<double> duration;      // seconds
    std::optional<std::string> videoId;  // when the track is an online video
    KV_FIELDS(LyricsQuery, title, artist, duration, videoId);
};

// Lyrics found by the automatic lookup.
struct FoundLyrics {
    std::string lrc;     // LRC text when synced, else plain lines
    std::string source;  // "youtube", "lrclib" or "tononkira"
    bool synced{};
    KV_FIELDS(FoundLyrics, lrc, source, synced);
};

// One lyrics candidate for the user to choose.
struct LyricsChoice {
    std::string track;  // the candidate's title
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<double> duration;  // seconds
    std::string source;              // "lrclib" or "tononkira"
    std::optional<std::string> lrc;  // synced lyrics, lrclib candidates
    std::optional<std::string> url;  // song page to fetch, tononkira candidates
    KV_FIELDS(LyricsChoice, track, artist, album, duration, source, lrc, url);
};

// One online search hit.
struct OnlineTrack {
    std::string videoId;
    std::string title;
    std::optional<std::string> channel;
    double durationSecs{};
    std::optional<std::string> thumbnail;  // https address of a preview image
    KV_FIELDS(OnlineTrack, videoId, title, channel, durationSecs, thumbnail);
};

// Answer of an online search.
struct OnlineResults {
    std::string query;  // exactly as the caller passed it
    std::vector<OnlineTrack> tracks;
    KV_FIELDS(OnlineResults, query, tracks);
};

// An HTTP header needed to play a stream.
struct OnlineHeader {
    std::string name;
    std::string value;
    KV_FIELDS(OnlineHeader, name, value);
};

// What the player needs to play an online video's sound.
struct OnlineStreamInfo {
    std::string videoId;
    std::string url;  // the audio stream, https
    std::vector<OnlineHeader> headers;
    int64_t expiresAtMs{};  // when url stops working
    std::optional<double> durationSecs;
    std::optional<std::string> ext;
    std::optional<std::string> audioCodec;
    std::optional<double> bitrateKbps;
    std::optional<std::string> clipUrl;  // HLS manifest of the video clip
    KV_FIELDS(OnlineStreamInfo, videoId, url, headers, expiresAtMs, durationSecs, ext, audioCodec,
              bitrateKbps, clipUrl);
};

// A library copy of an online video.
struct OnlineLocal {
    std::string videoId;
    LibraryItem item;
    KV_FIELDS(OnlineLocal, videoId, item);
};

// One download choice for an online video.
struct OnlineOffer {
    std::string id;      // "original", "mp3-320" or "mp3-128"
    std::string format;  // the extractor format request as JSON text
    std::string label;
    std::string extension;
    KV_FIELDS(OnlineOffer, id, format, label, extension);
};

// ---------------------------------------------------------------------------------------------
// Embedded browser and browser extension

// Media found on a page.
struct DetectedMediaInfo {
    std::string kind;  // "video", "audio", "hls" or "dash"
    std::string url;
    std::string host;
    std::string name;  // last path segment as written in the URL; may be empty
    std::optional<uint64_t> sizeBytes;
    KV_FIELDS(DetectedMediaInfo, kind, url, host, name, sizeBytes);
};

// One open browser tab.
struct BrowserTab {
    uint32_t id{};
    std::string kind;  // "start", "web" or "history"
    std::string title;
    std::string url;
    uint32_t mediaCount{};
    bool loading{};
    bool active{};
    KV_FIELDS(BrowserTab, id, kind, title, url, mediaCount, loading, active);
};

// The browser state the UI shows: the active tab, then every tab.
struct BrowserSnapshot {
    std::string kind;  // of the active tab: "start", "web" or "history"
    std::string url;
    std::string title;
    bool loading{};
    bool canGoBack{};
    bool canGoForward{};
    std::vector<DetectedMediaInfo> media;
    bool streamSeen{};  // the page plays a "blob:" source, which only the page address can fetch
    std::vector<BrowserTab> tabs;
    KV_FIELDS(BrowserSnapshot, kind, url, title, loading, canGoBack, canGoForward, media, streamSeen,
              tabs);
};

// A command raised by a page; the core never sends one.
struct BrowserPageCommand {
    uint32_t tabId{};
    std::string name;
    std::string payload;
    KV_FIELDS(BrowserPageCommand, tabId, name, payload);
};

// One event of the browser stream.
struct BrowserEvent {
    std::optional<BrowserSnapshot> snapshot;
    std::optional<std::string> signal;    // "unavailable" or a shortcut name such as "Ctrl+T"
    std::optional<std::string> newTab;    // an address a page asked to open in a new window
    std::optional<std::string> download;  // the address of a download a page started
    std::optional<BrowserPageCommand> command;
    KV_FIELDS(BrowserEvent, snapshot, signal, newTab, download, command);
};

// One browser favourite.
struct BrowserFavorite {
    std::string url;
    std::string title;
    KV_FIELDS(BrowserFavorite, url, title);
};

// One browsing-history visit.
struct BrowserVisit {
    int64_t id{};
    std::string url;
    std::string title;
    int64_t visitedAt{};
    KV_FIELDS(BrowserVisit, id, url, title, visitedAt);
};

// Registration of the browser-extension host with the browsers.
struct ExtensionStatus {
    bool bridgeFound{};   // the host program lies next to the application
    bool chrome{};        // Chrome's key points at this manifest and the manifest is current
    bool edge{};          // the same for Edge
    bool otherInstall{};  // a key points at another manifest
    std::optional<std::string> extensionFolder;
    KV_FIELDS(ExtensionStatus, bridgeFound, chrome, edge, otherInstall, extensionFolder);
};

// ---------------------------------------------------------------------------------------------
// Converter and recorder

// Facts of a conversion input; 0 for what the probe did not give.
struct SourceInfo {
    uint64_t sizeBytes{};
    uint32_t width{};   // pixels
    uint32_t height{};  // pixels
    uint32_t kbps{};    // average bit rate of the whole file
    double duration{};  // seconds
    double totalDuration{};  // join jobs: sum over all inputs; otherwise equal to duration
    KV_FIELDS(SourceInfo, sizeBytes, width, height, kbps, duration, totalDuration);
};

// Settings of one converterAdd call, copied into every job it makes.
struct ConvertOptions {
    std::string quality;  // "source", "high", "medium" or "small"
    uint32_t height{};    // pixels, 0 keeps the source height
    uint32_t kbps{};      // audio bit rate: 0 (default), 128, 192, 256 or 320
    uint64_t fromMs{};    // start of a cut, 0 = from the beginning
    uint64_t toMs{};      // end of a cut, 0 = to the end
    std::string crop;     // "", "16:9", "4:3", "1:1" or "9:16"
    uint32_t frameEvery{};  // seconds between extracted frames: 0, 1, 5, 10 or 30
    uint32_t width{};     // image resize width in pixels: 0, 3840, 1920, 1280, 800 or 400
    std::string codec;    // video codec of a compression
    uint32_t targetMb{};  // target size of a compression, 0 = none
    std::string outDir;
    KV_FIELDS(ConvertOptions, quality, height, kbps, fromMs, toMs, crop, frameEvery, width, codec,
              targetMb, outDir);
};

// One conversion job.
struct ConvertJob {
    std::string id;
    std::vector<std::string> inputs;
    std::string name;      // file name of the first input
    std::string category;  // "video", "audio" or "image"
    std::string action;    // target format or operation
    SourceInfo source;     // of the first input
    std::string state;     // "waiting", "converting", "done", "failed" or "stopped"
    double progress{};     // percent
    std::optional<std::string> output;   // the finished file or frames folder
    std::optional<uint64_t> outputBytes;
    std::optional<std::string> error;    // at most 300 characters
    KV_FIELDS(ConvertJob, id, inputs, name, category, action, source, state, progress, output,
              outputBytes, error);
};

// What recorderStart records and where.
struct RecordOptions {
    std::string mode;  // "screen", "region" or "window"
    int32_t x{};       // desktop pixels; negative left of or above the primary monitor
    int32_t y{};
    uint32_t width{};
    uint32_t height{};
    std::string window;  // title of the window to record; empty for screen and region
    std::string format;  // "mp4", "mkv", "webm" or "gif"
    uint32_t fps{};      // 24, 30 or 60
    std::string quality;  // "medium", "high" or "original"
    bool systemAudio{};   // mix in the default output device's sound
    bool mic{};           // mix in the default microphone
    bool cursor{};        // draw the mouse pointer
    std::string folder;   // absolute folder of the final file
    KV_FIELDS(RecordOptions, mode, x, y, width, height, window, format, fps, quality, systemAudio,
              mic, cursor, folder);
};

// The recorder's state as the stream and the status call report it.
struct RecorderStatus {
    std::string state;  // "idle", "recording", "paused" or "finalizing"
    uint64_t elapsedMs{};
    bool micMuted{};
    KV_FIELDS(RecorderStatus, state, elapsedMs, micMuted);
};

// A finished recording.
struct Recording {
    std::string path;
    double duration{};  // seconds recorded
    uint64_t sizeBytes{};
    std::string format;
    KV_FIELDS(Recording, path, duration, sizeBytes, format);
};

// A recording folder that an earlier run left behind (it ended while recording), as
// recorderRecover found it.
struct RecoveredRecording {
    std::string folder;                  // the private folder it was in
    std::string outcome;                 // "saved", "lost" (nothing usable) or "failed" (the pieces stay)
    std::optional<Recording> recording;  // saved: the file made of its usable segments
    std::optional<std::string> error;    // failed: why the join did not succeed
    KV_FIELDS(RecoveredRecording, folder, outcome, recording, error);
};

// ---------------------------------------------------------------------------------------------
// Torrents

// One stored torrent with its live figures.
struct TorrentRow {
    std::string hash;
    std::string name;
    std::string folder;
    std::string state;  // checking, downloading, finished, paused, error or inactive
    uint64_t doneBytes{};
    uint64_t totalBytes{};
    uint64_t uploadedBytes{};
    double downloadRate{};  // bytes per second
    double uploadRate{};    // bytes per second
    uint32_t peers{};
    KV_FIELDS(TorrentRow, hash, name, folder, state, doneBytes, totalBytes, uploadedBytes,
              downloadRate, uploadRate, peers);
};

// Every torrent and the session's settings.
struct TorrentSnapshot {
    bool running{};  // a session is running
    std::vector<TorrentRow> torrents;
    uint64_t downloadLimit{};  // bytes per second, 0 when unlimited or no session runs
    uint64_t uploadLimit{};
    double ratio{};            // sharing stops at this upload ratio
    uint32_t hours{};          // or after this many hours of sharing
    KV_FIELDS(TorrentSnapshot, running, torrents, downloadLimit, uploadLimit, ratio, hours);
};

// One file of a torrent.
struct TorrentFile {
    uint32_t index{};  // among all files of the metadata, padding files included
    std::string path;
    uint64_t sizeBytes{};
    KV_FIELDS(TorrentFile, index, path, sizeBytes);
};

// A torrent read before it is started.
struct TorrentPreview {
    std::string hash;  // info hash, 40 lower-case hex digits
    std::string name;
    std::vector<TorrentFile> files;
    KV_FIELDS(TorrentPreview, hash, name, files);
};

// ---------------------------------------------------------------------------------------------
// Application updates

// A release newer than the running application.
struct UpdateRelease {
    std::string version;
    std::string notes;
    uint64_t sizeBytes{};  // of the installer
    KV_FIELDS(UpdateRelease, version, notes, sizeBytes);
};

// The update preferences.
struct UpdatePrefsInfo {
    std::string channel;  // "stable" or "beta"
    bool autoDownload{};
    KV_FIELDS(UpdatePrefsInfo, channel, autoDownload);
};

// The update engine's state.
struct UpdateStatusInfo {
    std::string currentVersion;
    std::optional<UpdateRelease> release;
    bool ready{};               // the installer is downloaded, verified and pending
    uint64_t downloadedBytes{};
    bool busy{};                // a download or an installation is running
    KV_FIELDS(UpdateStatusInfo, currentVersion, release, ready, downloadedBytes, busy);
};

// ---------------------------------------------------------------------------------------------

using AllRecords = TypeList<
    LibraryItem, LibraryPage, LibraryGroup, LibrarySummary, ScanTotals, IndexStatus, TagFields,
    TagSheet, FocusItem, FocusProgram, FocusLibrary, CinemaItem, SeriesSummary, CinemaLibrary,
    SeriesDetail, SearchHit, SearchResults, HealthCounts, DuplicateVersion, DuplicateSet,
    MissingFileInfo, MissingGroupInfo, RelocateResult, PlaylistInfo, PlaylistDetail, ImportReport,
    DatabaseOpen, SystemMediaState, FormatOffer, ToolStatus, MediaInfo, WebPlaylistEntry,
    WebPlaylist, Analysis, LinkCheck, PresetOffers, GetSettings, StartRequest, WebPlaylistPick,
    WebPlaylistStart, TaskInfo, HistoryInfo, GetEvent, YtDlpUpdate, LyricsQuery, FoundLyrics,
    LyricsChoice, OnlineTrack, OnlineResults, OnlineHeader, OnlineStreamInfo, OnlineLocal,
    OnlineOffer, DetectedMediaInfo, BrowserTab, BrowserSnapshot, BrowserPageCommand, BrowserEvent,
    BrowserFavorite, BrowserVisit, ExtensionStatus, SourceInfo, ConvertOptions, ConvertJob,
    RecordOptions, RecorderStatus, Recording, TorrentRow, TorrentSnapshot, TorrentFile,
    TorrentPreview, UpdateRelease, UpdatePrefsInfo, UpdateStatusInfo, LibraryGroupChanges, RecoveredRecording>;

using AllEnums = TypeList<AnalysisStatus, CinemaKind, FocusKind, GetEventKind, MissingCause, SearchSection>;

static_assert(AllRecords::size == 76);
static_assert(AllEnums::size == 6);

}  // namespace kestova::api
