// The numbered API: every function the UI can call in the core, declared once.
//
// Each row: number, name, kind, error channel, reply type, then the argument types in wire order.
// Numbers follow the alphabetical order of the names, later additions at the end, and never change. Kinds:
//   async  — queued on the core's worker pool, the reply is posted to the call's port;
//   sync   — answered on the calling (UI) thread, the reply is returned;
//   stream — an async registration whose one argument is the sink that later receives events.
// fallible functions may answer an error frame; infallible ones always answer a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/api/wire.hpp"

namespace kestova::api {

// The interface tag both sides compare before the first call; it changes with any layout.
inline constexpr int32_t kContentHash = static_cast<int32_t>(0x5E2C81A4u);

enum class CallKind { async, sync, stream };

using Text = std::string;
using OptText = std::optional<std::string>;
using Texts = std::vector<std::string>;
using Ids = std::vector<int64_t>;
// One entry of playbackSet: a key and its new value; an absent value deletes the key.
using PlaybackEntry = std::pair<std::string, std::optional<std::string>>;
using PlaybackEntries = std::vector<PlaybackEntry>;
// One media response seen by the experimental web view: kind name, address, size.
using SpikeMediaEntry = std::tuple<std::string, std::string, std::optional<uint64_t>>;
using SpikeMediaList = std::vector<SpikeMediaEntry>;

// The facts a prober handed to the core as a UI function answers about one media file.
struct ProbeFacts {
    std::optional<double> duration;  // seconds
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    std::optional<std::string> videoCodec;
    std::optional<std::string> audioCodec;
    std::optional<std::string> container;
    bool hasVideo{};
    std::optional<uint32_t> sampleRate;  // Hz
    std::optional<uint32_t> bitDepth;    // lossless audio only
    std::optional<uint32_t> bitRate;     // kbit/s
    KV_FIELDS(ProbeFacts, duration, width, height, videoCodec, audioCodec, container, hasVideo, sampleRate,
              bitDepth, bitRate);
};

// clang-format off
#define KV_API_FUNCTIONS(X) \
    X(1, appOpenDatabase, async, infallible, DatabaseOpen, Text /*data folder*/) \
    X(2, appShutdown, async, fallible, Unit) \
    X(3, browserCycle, sync, fallible, Unit, int32_t /*step: 1 or -1*/) \
    X(4, browserEvents, stream, fallible, Unit, StreamSink) \
    X(5, browserFavoriteToggle, sync, fallible, std::vector<BrowserFavorite>, Text /*url*/, Text /*title*/) \
    X(6, browserFavorites, sync, fallible, std::vector<BrowserFavorite>) \
    X(7, browserHide, sync, infallible, Unit) \
    X(8, browserHistory, sync, fallible, std::vector<BrowserVisit>, Text /*query*/, uint32_t /*limit*/) \
    X(9, browserHistoryClear, sync, fallible, uint32_t) \
    X(10, browserHistoryDelete, sync, fallible, Unit, int64_t /*visit id*/) \
    X(11, browserInit, sync, fallible, bool, Text /*data folder*/) \
    X(12, browserNav, sync, fallible, Unit, Text /*action*/) \
    X(13, browserNavigate, sync, fallible, Text, Text /*input*/) \
    X(14, browserPageLoaded, sync, infallible, Unit, uint32_t /*tab*/, bool /*succeeded*/, bool /*back*/, bool /*forward*/) \
    X(15, browserPageMessage, sync, infallible, Unit, uint32_t /*tab*/, Text /*kind*/, Text /*url*/, Text /*detail*/) \
    X(16, browserPageSource, sync, infallible, Unit, uint32_t /*tab*/, Text /*url*/, bool /*back*/, bool /*forward*/) \
    X(17, browserPageStarting, sync, infallible, Unit, uint32_t /*tab*/, Text /*url*/) \
    X(18, browserPageTitle, sync, infallible, Unit, uint32_t /*tab*/, Text /*title*/) \
    X(19, browserScan, sync, infallible, Unit) \
    X(20, browserShow, sync, fallible, Unit, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) \
    X(21, browserSnapshot, sync, infallible, BrowserSnapshot) \
    X(22, browserTabClose, sync, fallible, Unit, uint32_t /*tab*/) \
    X(23, browserTabHistory, sync, fallible, Unit) \
    X(24, browserTabNew, sync, fallible, Unit, OptText /*url*/) \
    X(25, browserTabSelect, sync, fallible, Unit, uint32_t /*tab*/) \
    X(26, captureDefaultDir, sync, infallible, Text) \
    X(27, captureEncode, async, fallible, Unit, Text /*source picture*/, Text /*output file*/, Text /*format*/) \
    X(28, cinemaItem, async, fallible, std::optional<CinemaItem>, Text /*db*/, int64_t /*media id*/) \
    X(29, cinemaLibrary, async, fallible, CinemaLibrary, Text /*db*/) \
    X(30, cinemaSeries, async, fallible, std::optional<SeriesDetail>, Text /*db*/, Text /*series*/) \
    X(31, converterAdd, async, fallible, std::vector<ConvertJob>, Text /*kind*/, Text /*variant*/, Texts /*inputs*/, ConvertOptions) \
    X(32, converterClear, async, infallible, Unit) \
    X(33, converterDefaultDir, sync, infallible, Text) \
    X(34, converterEvents, stream, fallible, Unit, StreamSink) \
    X(35, converterJobs, async, infallible, std::vector<ConvertJob>) \
    X(36, converterRemove, async, infallible, Unit, Text /*job id*/) \
    X(37, converterRunning, sync, infallible, bool) \
    X(38, converterStart, async, fallible, Unit, bool /*flag*/) \
    X(39, converterStop, async, infallible, Unit) \
    X(40, extensionSetEnabled, sync, fallible, ExtensionStatus, Text /*data folder*/, bool /*enabled*/) \
    X(41, extensionStatus, sync, infallible, ExtensionStatus, Text /*data folder*/) \
    X(42, extensionTest, async, infallible, bool, Text /*data folder*/) \
    X(43, focusEntry, async, fallible, std::optional<FocusItem>, Text /*db*/, int64_t /*media id*/) \
    X(44, focusLibrary, async, fallible, FocusLibrary, Text /*db*/) \
    X(45, focusProgram, async, fallible, std::vector<FocusItem>, Text /*db*/, Text /*program*/) \
    X(46, getAnalyze, async, fallible, Analysis, Text /*link*/) \
    X(47, getAnalyzePlaylist, async, fallible, Analysis, Text /*link*/) \
    X(48, getCheckLink, async, infallible, LinkCheck, Text /*typed text*/) \
    X(49, getClearHistory, async, fallible, uint32_t) \
    X(50, getEvents, stream, fallible, Unit, StreamSink) \
    X(51, getHistory, async, fallible, std::vector<HistoryInfo>, uint32_t /*limit*/) \
    X(52, getInstallTools, async, fallible, Unit) \
    X(53, getMoveTask, async, fallible, Unit, Text /*task id*/, uint32_t /*position*/) \
    X(54, getPauseAll, async, fallible, Unit, bool /*flag*/) \
    X(55, getPresetOffers, sync, fallible, PresetOffers) \
    X(56, getRegisterTools, async, fallible, Unit, Text, Text, Text, Text, Text, Text, Text, Text, Text, OptText, OptText) \
    X(57, getSetConcurrency, async, fallible, GetSettings, uint32_t /*concurrency*/) \
    X(58, getSetDownloadDir, async, fallible, GetSettings, Text /*folder*/) \
    X(59, getSetDownloadPrefs, async, fallible, GetSettings, uint32_t /*video height*/, Text /*audio*/, uint64_t /*speed limit*/, Text /*subtitles*/) \
    X(60, getSetResourceMode, async, fallible, GetSettings, Text /*mode*/) \
    X(61, getSettings, async, fallible, GetSettings) \
    X(62, getStart, async, fallible, Unit, Text /*default download folder*/) \
    X(63, getStartDownload, async, fallible, TaskInfo, StartRequest) \
    X(64, getStartPlaylist, async, fallible, uint32_t, WebPlaylistStart) \
    X(65, getTaskAction, async, fallible, Unit, Text /*task id*/, Text /*action*/) \
    X(66, getTasks, async, fallible, std::vector<TaskInfo>) \
    X(67, getTools, async, fallible, std::vector<ToolStatus>) \
    X(68, getUpdateYtdlp, async, fallible, YtDlpUpdate) \
    X(69, healthCheck, async, fallible, bool, int64_t /*media id*/) \
    X(70, healthCounts, async, fallible, HealthCounts) \
    X(71, healthDuplicates, async, fallible, std::vector<DuplicateSet>) \
    X(72, healthMissing, async, fallible, std::vector<MissingGroupInfo>) \
    X(73, healthRelocate, async, fallible, Unit, int64_t /*media id*/, Text /*new path*/) \
    X(74, healthRelocateFound, async, fallible, uint32_t, Ids /*media ids*/, Texts /*new paths*/) \
    X(75, healthRelocateIn, async, fallible, RelocateResult, Ids /*media ids*/, Text /*folder*/) \
    X(76, healthRemove, async, fallible, Unit, Ids /*media ids*/) \
    X(77, healthSetAside, async, fallible, Unit, int64_t /*kept*/, int64_t /*set aside*/, bool /*to recycle bin*/) \
    X(78, indexerCount, async, infallible, uint32_t, Text /*folder*/) \
    X(79, indexerGeneration, async, infallible, uint64_t) \
    X(80, indexerScan, async, fallible, ScanTotals, Texts /*folders*/) \
    X(81, indexerSetFocusFolders, async, infallible, Unit, Texts /*folders*/) \
    X(82, indexerSetProber, async, fallible, Unit, UiFunction /*prober*/) \
    X(83, indexerStart, async, fallible, Unit, Text /*db*/, Text /*data folder*/, OptText /*tools folder*/) \
    X(84, indexerStatus, async, fallible, IndexStatus, Text /*db*/) \
    X(85, indexerSyncListed, async, fallible, ScanTotals, Texts /*files*/) \
    X(86, initApp, async, infallible, Unit) \
    X(87, libraryAddFile, async, fallible, int64_t, Text /*db*/, Text /*file*/, Text /*title*/, bool /*video*/, uint64_t /*size*/) \
    X(88, libraryBpm, async, infallible, std::optional<double>, Text /*file*/) \
    X(89, libraryGroups, async, fallible, std::vector<LibraryGroup>, Text /*db*/, Text /*group kind*/) \
    X(90, libraryItem, async, fallible, std::optional<LibraryItem>, Text /*db*/, int64_t /*media id*/) \
    X(91, libraryItemByPath, async, fallible, std::optional<LibraryItem>, Text /*db*/, Text /*file*/) \
    X(92, libraryNotePlayed, async, fallible, Unit, Text /*db*/, int64_t /*media id*/) \
    X(93, librarySearch, async, fallible, SearchResults, Text /*db*/, Text /*query*/, uint32_t /*limit*/) \
    X(94, librarySetFavorite, async, fallible, Unit, Text /*db*/, int64_t /*media id*/, bool /*favourite*/) \
    X(95, librarySummary, async, fallible, LibrarySummary, Text /*db*/, uint32_t /*count*/) \
    X(96, libraryTracks, async, fallible, LibraryPage, Text /*db*/, Text /*search*/, bool /*favourites*/, OptText /*album*/, OptText /*artist*/, Text /*sort*/, bool /*reverse*/, std::optional<int64_t> /*added since*/, bool /*never played*/, bool /*high resolution*/, uint32_t /*offset*/, uint32_t /*limit*/) \
    X(97, lyricsFetch, async, infallible, OptText, Text /*choice id*/) \
    X(98, lyricsFind, async, infallible, std::optional<FoundLyrics>, LyricsQuery) \
    X(99, lyricsSearch, async, infallible, std::vector<LyricsChoice>, Text /*title*/, OptText /*artist*/, std::optional<double> /*duration*/) \
    X(100, onlineAvailable, sync, infallible, bool) \
    X(101, onlineLocal, async, fallible, std::vector<OnlineLocal>, Text /*db*/, Texts /*video ids*/) \
    X(102, onlineObtainOffers, sync, infallible, std::vector<OnlineOffer>) \
    X(103, onlineResolve, async, fallible, OnlineStreamInfo, Text /*video id*/, bool /*fresh*/, bool /*ahead*/) \
    X(104, onlineSearch, async, fallible, OnlineResults, Text /*query*/, uint32_t /*limit*/, bool /*background*/) \
    X(105, onlineThumbnail, async, infallible, OptText, Text /*address*/) \
    X(106, onlineWatchUrl, sync, infallible, OptText, Text /*video id*/) \
    X(107, playbackGet, async, fallible, OptText, Text /*db*/, Text /*key*/) \
    X(108, playbackSet, async, fallible, Unit, Text /*db*/, PlaybackEntries) \
    X(109, playlistAdd, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/, Ids /*media ids*/) \
    X(110, playlistCreate, async, fallible, PlaylistInfo, Text /*db*/, Text /*name*/, Ids /*media ids*/) \
    X(111, playlistDelete, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/) \
    X(112, playlistExportM3U, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/, Text /*file*/) \
    X(113, playlistGet, async, fallible, std::optional<PlaylistDetail>, Text /*db*/, int64_t /*playlist*/) \
    X(114, playlistImportM3U, async, fallible, ImportReport, Text /*db*/, Text /*file*/) \
    X(115, playlistMove, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/, uint32_t /*from*/, uint32_t /*to*/) \
    X(116, playlistRemove, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/, uint32_t /*position*/) \
    X(117, playlistRename, async, fallible, Unit, Text /*db*/, int64_t /*playlist*/, Text /*name*/) \
    X(118, playlistsList, async, fallible, std::vector<PlaylistInfo>, Text /*db*/) \
    X(119, recorderAbort, sync, infallible, Unit) \
    X(120, recorderDefaultDir, sync, infallible, Text) \
    X(121, recorderEvents, stream, fallible, Unit, StreamSink) \
    X(122, recorderPause, async, fallible, Unit) \
    X(123, recorderResume, async, fallible, Unit) \
    X(124, recorderSetMicMuted, sync, infallible, Unit, bool /*muted*/) \
    X(125, recorderStart, async, fallible, Unit, RecordOptions) \
    X(126, recorderStatus, sync, infallible, RecorderStatus) \
    X(127, recorderStop, async, fallible, Recording, Text /*file stem*/) \
    X(128, settingsGet, async, fallible, OptText, Text /*db*/, Text /*key*/) \
    X(129, settingsSet, async, fallible, Unit, Text /*db*/, Text /*key*/, Text /*JSON value*/) \
    X(130, sourceInfoPlaceholder, async, infallible, SourceInfo) \
    X(131, systemMediaButtons, stream, fallible, Unit, StreamSink) \
    X(132, systemMediaUpdate, sync, fallible, Unit, SystemMediaState) \
    X(133, tagsCover, async, fallible, LibraryItem, int64_t /*media id*/, Text /*mode*/, OptText /*picture*/, std::optional<double> /*seconds*/) \
    X(134, tagsGet, async, fallible, TagSheet, int64_t /*media id*/) \
    X(135, tagsSave, async, fallible, LibraryItem, int64_t /*media id*/, TagFields, bool /*write into file*/, OptText /*new name*/) \
    X(136, torrentsAction, async, fallible, Unit, Text /*torrent id*/, Text /*action*/) \
    X(137, torrentsDisable, async, fallible, Unit) \
    X(138, torrentsEnable, async, fallible, Unit, Text /*data folder*/) \
    X(139, torrentsLimits, async, fallible, Unit, uint64_t /*download*/, uint64_t /*upload*/) \
    X(140, torrentsList, async, fallible, TorrentSnapshot) \
    X(141, torrentsPreview, async, fallible, TorrentPreview, OptText /*magnet*/, OptText /*torrent file*/) \
    X(142, torrentsSharing, async, fallible, Unit, double /*ratio*/, uint32_t /*hours*/) \
    X(143, torrentsStart, async, fallible, Unit, Text /*source*/, std::vector<uint32_t> /*file indexes*/, bool /*sequential*/) \
    X(144, updatesAutoAllowed, async, infallible, bool) \
    X(145, updatesCancel, sync, infallible, Unit) \
    X(146, updatesCheck, async, fallible, std::optional<UpdateRelease>) \
    X(147, updatesDownload, async, fallible, UpdateRelease) \
    X(148, updatesInstall, async, fallible, Unit) \
    X(149, updatesPrefs, async, infallible, UpdatePrefsInfo) \
    X(150, updatesProgress, sync, infallible, uint64_t) \
    X(151, updatesSetPrefs, async, fallible, UpdatePrefsInfo, Text /*channel*/, bool /*auto download*/) \
    X(152, updatesStart, async, fallible, Unit, Text /*app version*/, Text /*cache folder*/, Text /*db*/) \
    X(153, updatesStatus, async, fallible, UpdateStatusInfo) \
    X(154, webviewSpikeClose, sync, infallible, Unit) \
    X(155, webviewSpikeMedia, sync, infallible, SpikeMediaList) \
    X(156, webviewSpikeOpen, sync, fallible, bool, Text /*url*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) \
    X(157, libraryGroupChanges, async, fallible, LibraryGroupChanges, Text /*db*/, Text /*group kind*/, uint64_t /*token of the last answer, 0 for none*/) \
    X(158, recorderRecover, async, fallible, std::vector<RecoveredRecording>, Text /*recordings folder*/, Text /*first word of the file names*/, Texts /*folders told lost, removed now*/)
// clang-format on

inline constexpr int32_t kFunctionCount = 158;

// One tag type per function: fn::libraryItem::id, ::name, ::kind, ::fallible, ::Reply, ::Args.
namespace fn {
#define KV_DECLARE_FUNCTION_TAG(Id, Name, Kind, Errors, ReplyType, ...)    \
    struct Name {                                                          \
        static constexpr int32_t id = Id;                                  \
        static constexpr std::string_view name = #Name;                    \
        static constexpr CallKind kind = CallKind::Kind;                   \
        static constexpr bool fallible = std::string_view(#Errors) == "fallible"; \
        using Reply = ReplyType;                                           \
        using Args = std::tuple<__VA_ARGS__>;                              \
    };
KV_API_FUNCTIONS(KV_DECLARE_FUNCTION_TAG)
#undef KV_DECLARE_FUNCTION_TAG
}  // namespace fn

#define KV_FUNCTION_TAG_NAME(Id, Name, ...) , fn::Name
namespace detail {
template <class First, class... Rest>
struct DropFirst {
    using type = TypeList<Rest...>;
};
}  // namespace detail
// The first entry is a placeholder so that the macro's leading commas line up.
using AllFunctions = detail::DropFirst<void KV_API_FUNCTIONS(KV_FUNCTION_TAG_NAME)>::type;
#undef KV_FUNCTION_TAG_NAME

// What each stream carries after its frame byte.
template <class F>
struct StreamEvent;
template <>
struct StreamEvent<fn::browserEvents> {
    using type = BrowserEvent;
};
template <>
struct StreamEvent<fn::converterEvents> {
    using type = ConvertJob;
};
template <>
struct StreamEvent<fn::getEvents> {
    using type = GetEvent;
};
template <>
struct StreamEvent<fn::recorderEvents> {
    using type = RecorderStatus;
};
template <>
struct StreamEvent<fn::systemMediaButtons> {
    using type = std::string;  // the name of the media key pressed
};

// A row of the table as plain data, for look-ups by number.
struct FunctionInfo {
    int32_t id;
    std::string_view name;
    CallKind kind;
    bool fallible;
};

namespace detail {
template <class... F>
constexpr std::array<FunctionInfo, sizeof...(F)> function_infos(TypeList<F...>) {
    return {FunctionInfo{F::id, F::name, F::kind, F::fallible}...};
}
}  // namespace detail

inline constexpr auto kFunctions = detail::function_infos(AllFunctions{});

// The row of a number, or null when the number is outside the table.
constexpr const FunctionInfo* find_function(int32_t id) noexcept {
    return id >= 1 && id <= kFunctionCount ? &kFunctions[static_cast<std::size_t>(id - 1)] : nullptr;
}

namespace detail {
constexpr bool table_is_well_formed() {
    std::size_t async = 0, sync = 0, stream = 0;
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        if (kFunctions[i].id != static_cast<int32_t>(i + 1)) return false;
        // The first 156 were numbered by name; later ones follow in the order they were added.
        if (i > 0 && i < 156 && !(kFunctions[i - 1].name < kFunctions[i].name)) return false;
        switch (kFunctions[i].kind) {
            case CallKind::async: ++async; break;
            case CallKind::sync: ++sync; break;
            case CallKind::stream: ++stream; break;
        }
    }
    return async == 112 && stream == 5 && sync == 41;
}
}  // namespace detail

static_assert(kFunctions.size() == static_cast<std::size_t>(kFunctionCount));
static_assert(detail::table_is_well_formed(),
              "numbers must run 1..158, 1..156 in alphabetical order: 112 async, 5 streams, 41 sync");

}  // namespace kestova::api
