#pragma once
// The UI's texts in English, French and Malagasy, the choice of the interface language, the plural
// rule of counted texts, and date and number formats.
//
// Contract:
// - `L10n` is the one interface of every user-visible text; `lookup_l10n` hands out one object per
//   language. The objects are immutable and may be read from any thread.
// - A text that carries values holds named places ("{found}"); `fill` puts the values in. Each
//   language may place them differently, but every language has the same places for a text.
// - Counted texts pick their form with `plural_form`: exactly 0 takes the zero form where one is
//   given, exactly 1 the one form, any other count the other form; in French and Malagasy 0 takes
//   the one form when no zero form is given.
// - Dates and numbers are formatted through ICU with `intl_locale` of the interface locale, so a
//   Malagasy interface formats them in French. The formatters never throw; a value ICU cannot
//   format gives the empty text.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kestova::api {
struct DatabaseOpen;
}

namespace kestova::l10n {

enum class Language { en, fr, mg };

// Every fixed text of the interface, named after its use. Later screens add their keys here; the
// compiler then asks every language for its version.
#define KV_L10N_TEXTS(X)                                                                          \
    X(appTitle)                                                                                   \
    X(windowMinimize)                                                                             \
    X(windowMaximize)                                                                             \
    X(windowRestore)                                                                              \
    X(windowClose)                                                                                \
    X(djSessionDefault)                                                                           \
    /* desktop frame: sidebar, downloads card, search field */                                    \
    X(navHome)                                                                                    \
    X(navDownloads)                                                                               \
    X(navBrowser)                                                                                 \
    X(navTorrents)                                                                                \
    X(navHistory)                                                                                 \
    X(navPcTools)                                                                                 \
    X(navMusic)                                                                                   \
    X(navOnline)                                                                                  \
    X(navAlbums)                                                                                  \
    X(navArtists)                                                                                 \
    X(navTracks)                                                                                  \
    X(navPlaylists)                                                                               \
    X(navDj)                                                                                      \
    X(navFavorites)                                                                               \
    X(navCinema)                                                                                  \
    X(navMovies)                                                                                  \
    X(navPersonalVideos)                                                                          \
    X(navFocus)                                                                                   \
    X(navPodcasts)                                                                                \
    X(navAudiobooks)                                                                              \
    X(navLibrary)                                                                                 \
    X(navMissing)                                                                                 \
    X(navDuplicates)                                                                              \
    X(navSettings)                                                                                \
    X(spaceGet)                                                                                   \
    X(spaceListen)                                                                                \
    X(downloadsRunning)                                                                           \
    X(downloadsPausedOffline)                                                                     \
    X(downloadsAllPaused)                                                                         \
    X(downloadsNone)                                                                              \
    X(downloadsQueued)                                                                            \
    X(searchHint)                                                                                 \
    X(searchClear)                                                                                \
    X(searchKeyHint)                                                                              \
    /* database-problem screen */                                                                 \
    X(databaseProblemTitle)                                                                       \
    X(databaseProblemClose)                                                                       \
    X(databaseProblemTooNew)        /* {found} {supported} */                                     \
    X(databaseProblemUpgradeFailed) /* {backup} {detail} */                                       \
    X(databaseProblemBackup)        /* {detail} */                                                \
    X(databaseProblemOpen)          /* {path} {detail} */                                         \
    X(databaseProblemNoBackup)                                                                    \
    /* start-up failure before the main view could show */                                        \
    X(startupFailedTitle)                                                                         \
    X(startupFailedText) /* {detail} */                                                           \
    X(startupFailedClose)                                                                         \
    /* a location that matches no route, a screen that is not there yet */                        \
    X(pageNotFoundTitle)                                                                          \
    X(pageNotFoundText) /* {location} */                                                          \
    X(screenPendingText) /* {location} */                                                         \
    /* shared views: state views, opening media, playback bar, toasts */                          \
    X(formatsRead)                                                                                \
    X(libraryAddFolder)                                                                           \
    X(libraryOpenFiles)                                                                           \
    X(libraryDownloadsFootnote)                                                                   \
    X(mediaFileTypeGroup)                                                                         \
    X(artistUnknown)                                                                              \
    X(copyDetails)                                                                                \
    X(detailsCopied)                                                                              \
    X(retry)                                                                                      \
    X(skipToNext)                                                                                 \
    X(libraryRepairTitle)                                                                         \
    X(libraryRepairMessage)                                                                       \
    X(libraryErrorTitle)                                                                          \
    X(libraryErrorMessage)                                                                        \
    X(playbackMissingTitle)                                                                       \
    X(playbackMissingMessage)                                                                     \
    X(playbackAccessTitle)                                                                        \
    X(playbackAccessMessage)                                                                      \
    X(playbackFormatTitle)                                                                        \
    X(playbackFormatMessage)                                                                      \
    X(playbackDamagedTitle)                                                                       \
    X(playbackDamagedMessage)                                                                     \
    X(playbackOtherTitle)                                                                         \
    X(playbackOtherMessage)                                                                       \
    X(barShuffle)                                                                                 \
    X(barPrevious)                                                                                \
    X(barPlay)                                                                                    \
    X(barPause)                                                                                   \
    X(barNext)                                                                                    \
    X(barRepeatOff)                                                                               \
    X(barRepeatAll)                                                                               \
    X(barRepeatOne)                                                                               \
    X(barPlaybackPosition)                                                                        \
    X(barNothingPlaying)                                                                          \
    X(barOpenNowPlaying)                                                                          \
    X(barLyrics)                                                                                  \
    X(barQueue)                                                                                   \
    X(barMiniPlayer)                                                                              \
    X(barMute)                                                                                    \
    X(barUnmute)                                                                                  \
    X(barVolume)                                                                                  \
    X(toastClose)                                                                                 \
    /* names of the stored preferences' values */                                                 \
    X(themeDark)                                                                                  \
    X(themeLight)                                                                                 \
    X(themeSystem)                                                                                \
    X(densityComfortable)                                                                         \
    X(densityCompact)                                                                             \
    X(playColorCoral)                                                                             \
    X(playColorRose)                                                                              \
    X(playColorAmber)                                                                             \
    X(playColorBlue)                                                                              \
    X(languageSystem)                                                                             \
    X(languageFrench)                                                                             \
    X(languageEnglish)                                                                            \
    X(languageMalagasy)                                                                           \
    /* library screens: tracks, welcome, folders, sheets, tag editor */                           \
    X(tracksTitle)                                                                                \
    X(favoritesTitle)                                                                             \
    X(tracksCountZero)                                                                            \
    X(tracksCountOne)                                                                             \
    X(tracksCountOther)                                                                           \
    X(tracksFilterHint)                                                                           \
    X(tracksPlayAll)                                                                              \
    X(chipAll)                                                                                    \
    X(chipFavorites)                                                                              \
    X(chipNeverPlayed)                                                                            \
    X(chipHiRes)                                                                                  \
    X(chipMissing)                                                                                \
    X(chipAddedThisMonth)                                                                         \
    X(columnNumber)                                                                               \
    X(columnTitle)                                                                                \
    X(columnArtist)                                                                               \
    X(columnAlbum)                                                                                \
    X(columnFormat)                                                                               \
    X(columnDuration)                                                                             \
    X(sortBy)                                                                                     \
    X(sortAscending)                                                                              \
    X(sortDescending)                                                                             \
    X(trackFileMissing)                                                                           \
    X(trackLocate)                                                                                \
    X(heartRemove)                                                                                \
    X(heartAdd)                                                                                   \
    X(noFavoritesTitle)                                                                           \
    X(noFavoritesText)                                                                            \
    X(noTracksTitle)                                                                              \
    X(noTracksText)                                                                               \
    X(menuPlay)                                                                                   \
    X(menuPlayKey)                                                                                \
    X(menuLocate)                                                                                 \
    X(menuPlayNext)                                                                               \
    X(menuPlayNextKey)                                                                            \
    X(menuAddToQueue)                                                                             \
    X(menuAddToPlaylist)                                                                          \
    X(menuStartRadio)                                                                             \
    X(menuEditTags)                                                                               \
    X(menuEditTagsKey)                                                                            \
    X(menuShowFile)                                                                               \
    X(menuRemove)                                                                                 \
    X(menuRemoveKey)                                                                              \
    X(toastPlayNextOne)                                                                           \
    X(toastPlayNextOther)                                                                         \
    X(toastQueuedOne)                                                                             \
    X(toastQueuedOther)                                                                           \
    X(removeTitleOne)                                                                             \
    X(removeTitleOther)                                                                           \
    X(removeText)                                                                                 \
    X(cancel)                                                                                     \
    X(removeConfirm)                                                                              \
    X(selectedOne)                                                                                \
    X(selectedOther)                                                                              \
    X(selectionAddTo)                                                                             \
    X(selectionClear)                                                                             \
    X(playlistPickTitle)                                                                          \
    X(playlistNew)                                                                                \
    X(playlistNameHint)                                                                           \
    X(playlistCreate)                                                                             \
    X(playlistAddedOne)                                                                           \
    X(playlistAddedOther)                                                                         \
    X(sheetGoToAlbum)                                                                             \
    X(sheetGoToArtist)                                                                            \
    X(sheetTrackInfo)                                                                             \
    X(radioStarted)                                                                               \
    X(radioEmpty)                                                                                 \
    X(infoTitle)                                                                                  \
    X(infoArtist)                                                                                 \
    X(infoAlbum)                                                                                  \
    X(infoFormat)                                                                                 \
    X(infoDuration)                                                                               \
    X(infoPlays)                                                                                  \
    X(playsZero)                                                                                  \
    X(playsOne)                                                                                   \
    X(playsOther)                                                                                 \
    X(infoFile)                                                                                   \
    X(kindMusic)                                                                                  \
    X(kindVideo)                                                                                  \
    X(kindFocus)                                                                                  \
    X(folderRemove)                                                                               \
    X(folderRemoveLabel)                                                                          \
    X(folderCountZero)                                                                            \
    X(folderCountOne)                                                                             \
    X(folderCountOther)                                                                           \
    X(scanHeading)                                                                                \
    X(scanPercent)                                                                                \
    X(statTracks)                                                                                 \
    X(statAlbums)                                                                                 \
    X(statVideos)                                                                                 \
    X(statUnreadable)                                                                             \
    X(welcomeStepAppearance)                                                                      \
    X(welcomeStepFolders)                                                                         \
    X(welcomeStepScan)                                                                            \
    X(welcomeHeadline)                                                                            \
    X(welcomeSubline)                                                                             \
    X(welcomeFootnote)                                                                            \
    X(welcomeSkip)                                                                                \
    X(welcomeLanguage)                                                                            \
    X(welcomeTheme)                                                                               \
    X(welcomeThemeDark)                                                                           \
    X(welcomeThemeLight)                                                                          \
    X(welcomeThemeSystem)                                                                         \
    X(welcomeContinue)                                                                            \
    X(welcomeFoldersTitle)                                                                        \
    X(welcomeFoldersSubline)                                                                      \
    X(welcomeAddFolder)                                                                           \
    X(welcomeBack)                                                                                \
    X(foldersZero)                                                                                \
    X(foldersOne)                                                                                 \
    X(foldersOther)                                                                               \
    X(foldersSummary)                                                                             \
    X(welcomeScanButton)                                                                          \
    X(welcomeScanTitle)                                                                           \
    X(welcomeScanSubline)                                                                         \
    X(welcomeReadyNow)                                                                            \
    X(welcomeNoProber)                                                                            \
    X(welcomeEco)                                                                                 \
    X(welcomeStart)                                                                               \
    X(tagEditTitle)                                                                               \
    X(tagFillFromName)                                                                            \
    X(tagRenameChip)                                                                              \
    X(tagLabelTitle)                                                                              \
    X(tagLabelArtist)                                                                             \
    X(tagLabelDirector)                                                                           \
    X(tagLabelAlbumArtist)                                                                        \
    X(tagLabelAlbum)                                                                              \
    X(tagLabelSeries)                                                                             \
    X(tagLabelYear)                                                                               \
    X(tagLabelGenre)                                                                              \
    X(tagLabelTrackNo)                                                                            \
    X(tagLabelDiscNo)                                                                             \
    X(tagLabelComment)                                                                            \
    X(tagLabelLicense)                                                                            \
    X(tagLyricsLabel)                                                                             \
    X(tagLyricsHint)                                                                              \
    X(tagWholeNumber)                                                                             \
    X(tagRenameNote)                                                                              \
    X(tagQualityNote)                                                                             \
    X(tagNoCover)                                                                                 \
    X(tagCoverBusy)                                                                               \
    X(tagChooseImage)                                                                             \
    X(tagSourceThumbnail)                                                                         \
    X(tagNoSourceThumbnail)                                                                       \
    X(tagCaptureFrame)                                                                            \
    X(tagRemoveCover)                                                                             \
    X(tagCoverNote)                                                                               \
    X(tagPictures)                                                                                \
    X(tagWriteToFile)                                                                             \
    X(tagLibraryOnlyNote)                                                                         \
    X(tagSave)                                                                                    \
    X(tagSavedToFile)                                                                             \
    X(tagSavedLibrary)                                                                            \
    X(tagCoverUpdated)                                                                            \
    X(tagCoverRemoved)                                                                            \
    X(tagErrorUnsupported)                                                                        \
    X(tagErrorWrite)                                                                              \
    X(tagErrorInvalidName)                                                                        \
    X(tagErrorNotFound)                                                                           \
    X(tagErrorCoverRefused)                                                                       \
    X(tagErrorOther)                                                                              \
    X(nowBack)                                                                                    \
    X(nowShowVideo)                                                                               \
    X(nowNothingPlaying)                                                                          \
    X(nowAddFavorite)                                                                             \
    X(nowRemoveFavorite)                                                                          \
    X(nowSpeed)                                                                                   \
    X(nowEqualizer)                                                                               \
    X(nowRecord)                                                                                  \
    X(nowShowCover)                                                                               \
    X(nowShowRecord)                                                                              \
    X(nowWatchClip)                                                                               \
    X(nowLyrics)                                                                                  \
    X(nowQueue)                                                                                   \
    X(nowSound)                                                                                   \
    X(nowSleepTimer)                                                                              \
    X(nowEndOfTrack)                                                                              \
    X(nowTimerOff)                                                                                \
    X(nowStopsIn)                                                                                 \
    /* new keys go above this line, each ending in a backslash */

enum class Text : int {
#define KV_L10N_ENUM(name) name,
    KV_L10N_TEXTS(KV_L10N_ENUM)
#undef KV_L10N_ENUM
};

inline constexpr int kTextCount = 0
#define KV_L10N_COUNT(name) +1
    KV_L10N_TEXTS(KV_L10N_COUNT)
#undef KV_L10N_COUNT
    ;

// The key of a text as QML and logs name it ("windowClose").
std::string_view text_key(Text text);
std::optional<Text> text_of_key(std::string_view key);

// The forms of one counted text; "{n}" stands for the formatted count. An empty zero form means
// none is given.
struct PluralForms {
    std::string_view zero;
    std::string_view one;
    std::string_view other;
};
enum class PluralForm { zero, one, other };
PluralForm plural_form(Language language, double count, bool has_zero_form);

// Puts values into the named places of a text; places without a value stay as they are. A value
// is put in as it is: places inside it are not filled.
using TextValue = std::pair<std::string_view, std::string_view>;
std::string fill(std::string_view text, std::span<const TextValue> values);
inline std::string fill(std::string_view text, std::initializer_list<TextValue> values) {
    return fill(text, std::span<const TextValue>(values.begin(), values.size()));
}

class L10n {
public:
    virtual ~L10n() = default;
    virtual Language language() const = 0;
    virtual std::string_view text(Text text) const = 0;

    // "en", "fr" or "mg".
    std::string_view localeName() const;

#define KV_L10N_ACCESSOR(name)                                                                    \
    std::string_view name() const { return text(Text::name); }
    KV_L10N_TEXTS(KV_L10N_ACCESSOR)
#undef KV_L10N_ACCESSOR

    // The counted text for `count`, with the count formatted in this language's number format.
    std::string plural(const PluralForms& forms, double count) const;
};

// The object of a language; the same object for every call.
const L10n& lookup_l10n(Language language);

std::string_view locale_name(Language language);

// The language code of a locale name ("fr-CA", "fr_FR.UTF-8@euro" → "fr"), lower-cased, legacy
// codes mapped to their current form; empty when the name has none ("C", "POSIX", "").
std::string language_code(std::string_view locale);

// A stored or given language: only exactly "en", "fr" or "mg" count.
std::optional<Language> parse_language(std::string_view code);

// The interface language: the stored preference when it names a supported language; otherwise the
// system's preferred locales in the user's order, the first whose language is supported (an
// exact supported locale or one of a supported language with a region); English when none is.
Language choose_language(std::optional<std::string_view> stored,
                         std::span<const std::string> system_preferred);

// The language of code that has no view: the system locale's language when supported, else French.
Language app_locale(std::string_view system_locale);

// The locale handed to date and number formatting: "fr" for "mg" and "mg_<country>", the name
// unchanged otherwise.
std::string intl_locale(std::string_view name);

// Number with the pattern (default grouping "#,##0") in the locale's symbols.
std::string format_number(std::string_view intl_locale_name, double value,
                          std::string_view pattern = "#,##0");

// A date from milliseconds since 1970 by an ICU skeleton ("E", "MMMMEEEEd", "yMMMd"), in the given
// time zone id ("UTC", "Europe/Paris"), or the system's when empty.
std::string format_date(std::string_view intl_locale_name, int64_t epoch_ms,
                        std::string_view skeleton, std::string_view time_zone = {});

// The explanation of a database-problem answer in the language of `texts`.
std::string database_problem_text(const L10n& texts, const api::DatabaseOpen& answer);

} // namespace kestova::l10n
