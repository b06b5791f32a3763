/*
 * One macro list of keys is expanded three times below: into the values of an enum, into their
 * number, and into one accessor method per key, so the three cannot drift apart. Locale names from
 * the system or a stored code are first turned into a language, the language into a shared text
 * object, and that object then answers by key. A text with named places goes through the fill step
 * before it is shown, and a counted text also goes through the plural rule. Locale names meant for
 * dates and numbers take a separate path, because Malagasy is formatted there as French.
 */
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
// A forward declaration is enough because this header only names the type in a reference parameter
// of database_problem_text, so files that only want texts do not pull in the API's headers. Code
// that builds an answer or reads its members needs the full definition. The declaration has to
// stay in kestova::api: declared in another namespace it would be a different type, and the
// function would no longer accept the real answer. Holding the struct by value here, or using a
// member in an inline function, would also need the full definition.
struct DatabaseOpen;
}

namespace kestova::l10n {

// There is no value for "follow the system", since that is a preference and not a language:
// choose_language settles it and hands back one of these three. With nothing stored and the system
// list "de-DE", "mg-MG", "fr-FR", German is passed over and the result is mg, as the user's order
// counts and not the order here. A new value needs its own texts, a plural rule, a locale name,
// and a decision in intl_locale on which locale formats its dates and numbers. Codes such as "fr"
// are what parse_language reads, not the numbers of these values.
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
    /* downloads list, labels and shared download views */                                   \
    X(dlTitle)                                                                                  \
    X(dlTabActive)                                                                              \
    X(dlTabDone)                                                                                \
    X(dlTabFailed)                                                                              \
    X(dlSummaryRunning)                                                                         \
    X(dlSummaryPaused)                                                                          \
    X(dlSummaryIdle)                                                                            \
    X(dlPauseAll)                                                                               \
    X(dlResumeAll)                                                                              \
    X(dlEmpty)                                                                                  \
    X(dlResumesAt)                                                                              \
    X(dlPausedOffline)                                                                          \
    X(dlRetrying)                                                                               \
    X(dlDownloading)                                                                            \
    X(dlStarting)                                                                               \
    X(dlProcessing)                                                                             \
    X(dlFinalizing)                                                                             \
    X(dlConverting)                                                                             \
    X(dlStep)                                                                                   \
    X(dlPausedRestart)                                                                          \
    X(dlPaused)                                                                                 \
    X(dlFailedDisk)                                                                             \
    X(dlFailedFolder)                                                                           \
    X(dlFailed)                                                                                 \
    X(dlFreeSpace)                                                                              \
    X(dlChooseFolder)                                                                           \
    X(dlReadingFormats)                                                                         \
    X(dlQueued)                                                                                 \
    X(dlRetryTask)                                                                              \
    X(dlResumeTask)                                                                             \
    X(dlStartNowTask)                                                                           \
    X(dlCannotPause)                                                                            \
    X(dlPauseTask)                                                                              \
    X(dlRestartTask)                                                                            \
    X(dlOpenFolder)                                                                             \
    X(dlRemoveTask)                                                                             \
    X(dlCancelTask)                                                                             \
    X(dlReorderTask)                                                                            \
    X(dlCancelTitle)                                                                            \
    X(dlCancelText)                                                                             \
    X(dlKeepDownloading)                                                                        \
    X(dlCancelConfirm)                                                                          \
    X(dlDone)                                                                                   \
    X(dlPlayTask)                                                                               \
    X(dlShowInFolder)                                                                           \
    X(dlMoreOptions)                                                                            \
    X(dlDiskFull)                                                                               \
    X(dlNoSpace)                                                                                \
    X(dlNotWritable)                                                                            \
    X(dlBack)                                                                                   \
    X(downloadsNotInLibrary)                                                                    \
    X(downloadsFolderRefused)                                                                   \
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
    X(soundEqualizer)                                                                             \
    X(soundUnsupported)                                                                           \
    X(soundAppliedToAll)                                                                          \
    X(soundPerOutput)                                                                             \
    X(soundSetFor)                                                                                \
    X(soundPresetFlat)                                                                            \
    X(soundPresetBass)                                                                            \
    X(soundPresetVoice)                                                                           \
    X(soundPresetRock)                                                                            \
    X(soundPresetClassic)                                                                         \
    X(soundPresetCustom)                                                                          \
    X(soundSpeed)                                                                                 \
    X(soundNormalization)                                                                         \
    X(soundNormalizationNote)                                                                     \
    X(soundPhoneSpeaker)                                                                          \
    X(soundWiredHeadphones)                                                                       \
    X(soundBluetoothDevice)                                                                       \
    X(soundSystemDefault)                                                                         \
    X(miniKeepOnTop)                                                                              \
    X(miniStopKeepingOnTop)                                                                       \
    X(miniRestore)                                                                                \
    X(playlistsListTitle)                                                                      \
    X(playlistsNew)                                                                            \
    X(playlistsImport)                                                                         \
    X(playlistsExport)                                                                         \
    X(playlistsEmptyTitle)                                                                     \
    X(playlistsEmptyText)                                                                      \
    X(playlistEntriesZero)                                                                     \
    X(playlistEntriesOne)                                                                      \
    X(playlistEntriesOther)                                                                    \
    X(playlistMissingOne)                                                                      \
    X(playlistMissingOther)                                                                    \
    X(playlistAgoNow)                                                                          \
    X(playlistAgoMinutes)                                                                      \
    X(playlistAgoHours)                                                                        \
    X(playlistAgoDaysOne)                                                                      \
    X(playlistAgoDaysOther)                                                                    \
    X(playlistOverline)                                                                        \
    X(playlistPlay)                                                                            \
    X(playlistAddTracks)                                                                       \
    X(playlistEmpty)                                                                           \
    X(playlistKeyboardHint)                                                                    \
    X(playlistMoveUp)                                                                          \
    X(playlistMoveDown)                                                                        \
    X(playlistRemoveEntry)                                                                     \
    X(playlistMissingFile)                                                                     \
    X(playlistMoreOptions)                                                                     \
    X(playlistRename)                                                                          \
    X(playlistDeleteMenu)                                                                      \
    X(playlistBack)                                                                            \
    X(playlistAddToTitle)                                                                      \
    X(playlistNewEllipsis)                                                                     \
    X(playlistNewTitle)                                                                        \
    X(playlistName)                                                                            \
    X(playlistQueueSwitchOne)                                                                  \
    X(playlistQueueSwitchOther)                                                                \
    X(playlistSmartSwitch)                                                                     \
    X(playlistCreateAction)                                                                    \
    X(playlistSave)                                                                            \
    X(playlistDeleteQuestion)                                                                  \
    X(playlistDeleteText)                                                                      \
    X(playlistDelete)                                                                          \
    X(playlistSearchHint)                                                                      \
    X(playlistAdded)                                                                           \
    X(playlistClose)                                                                           \
    X(playlistFileType)                                                                        \
    X(playlistSaved)                                                                           \
    X(playlistFailed)                                                                          \
    X(playlistImportReport)                                                                    \
    X(smartNewTitle)                                                                           \
    X(smartEditRules)                                                                          \
    X(smartContains)                                                                           \
    X(smartContainsHint)                                                                       \
    X(smartArtist)                                                                             \
    X(smartAlbum)                                                                              \
    X(smartAny)                                                                                \
    X(smartFavoritesOnly)                                                                      \
    X(smartNeverPlayed)                                                                        \
    X(smartHiRes)                                                                              \
    X(smartAdded)                                                                              \
    X(smartAnyTime)                                                                            \
    X(smartLastDays)                                                                           \
    X(smartSortBy)                                                                             \
    X(smartSortTitle)                                                                          \
    X(smartSortFormat)                                                                         \
    X(smartSortDuration)                                                                       \
    X(smartSortAdded)                                                                          \
    X(smartNumberOfTracks)                                                                     \
    X(smartAll)                                                                                \
    X(smartTracksN)                                                                            \
    X(smartSectionTitle)                                                                       \
    X(smartUpdatesItself)                                                                      \
    X(smartReading)                                                                            \
    X(smartPlayAll)                                                                            \
    X(smartShuffle)                                                                            \
    X(smartDelete)                                                                             \
    X(smartNoTracksTitle)                                                                      \
    X(smartNoTracksText)                                                                       \
    X(smartDeleteText)                                                                         \
    X(shortcutPlayPause)                                                                          \
    X(shortcutPrevious)                                                                           \
    X(shortcutNext)                                                                               \
    X(shortcutSeekBack)                                                                           \
    X(shortcutSeekForward)                                                                        \
    X(shortcutVolumeUp)                                                                           \
    X(shortcutVolumeDown)                                                                         \
    X(shortcutMute)                                                                               \
    X(shortcutSearch)                                                                             \
    X(shortcutBack)                                                                               \
    X(shortcutForward)                                                                            \
    X(shortcutToggleSidebar)                                                                      \
    X(shortcutNowPlaying)                                                                         \
    X(shortcutFullscreen)                                                                         \
    X(shortcutSubtitles)                                                                          \
    X(shortcutAudioTrack)                                                                         \
    X(shortcutFrameStep)                                                                          \
    X(shortcutBookmark)                                                                           \
    X(shortcutLyrics)                                                                             \
    X(shortcutMiniPlayer)                                                                         \
    X(shortcutSpeedDown)                                                                          \
    X(shortcutSpeedUp)                                                                            \
    X(shortcutNone)                                                                               \
    X(shortcutShiftWord)                                                                          \
    X(shortcutSpaceWord)                                                                          \
    X(settingsTitle)                                                                              \
    X(settingsBack)                                                                               \
    X(settingsGeneral)                                                                            \
    X(settingsAppearance)                                                                         \
    X(settingsPlayback)                                                                           \
    X(settingsCapture)                                                                            \
    X(settingsLibrary)                                                                            \
    X(settingsDownloads)                                                                          \
    X(settingsExtension)                                                                          \
    X(settingsShortcuts)                                                                          \
    X(settingsData)                                                                               \
    X(settingsUpdates)                                                                            \
    X(settingsAbout)                                                                              \
    X(settingsShortcutsTitle)                                                                     \
    X(settingsNotYet)                                                                             \
    X(extensionIntro)                                                                             \
    X(extensionNoBridge)                                                                          \
    X(extensionAccept)                                                                            \
    X(extensionAcceptDescription)                                                                 \
    X(extensionGettingStarted)                                                                    \
    X(extensionInstall)                                                                           \
    X(extensionInstallDescription)                                                                \
    X(extensionOpenFolder)                                                                        \
    X(extensionConnectStep)                                                                       \
    X(extensionConnected)                                                                         \
    X(extensionOtherInstall)                                                                      \
    X(extensionNotConnected)                                                                      \
    X(extensionConnect)                                                                           \
    X(extensionDisconnect)                                                                        \
    X(extensionTestStep)                                                                          \
    X(extensionNotTested)                                                                         \
    X(extensionTestSucceeded)                                                                     \
    X(extensionTestFailed)                                                                        \
    X(extensionTest)                                                                              \
    X(extensionClosing)                                                                           \
    X(extensionChangeFailed)                                                                      \
    X(extensionWorks)                                                                             \
    X(extensionNoAnswer)                                                                          \
    X(settingsLanguage)                                                                           \
    X(settingsLanguageSystem)                                                                     \
    X(settingsLanguageDescription)                                                                \
    X(settingsTour)                                                                               \
    X(settingsTourStart)                                                                          \
    X(settingsTourDescription)                                                                    \
    X(settingsTheme)                                                                              \
    X(settingsThemeDark)                                                                          \
    X(settingsThemeLight)                                                                         \
    X(settingsThemeSystem)                                                                        \
    X(settingsPlayColor)                                                                          \
    X(settingsColorCoral)                                                                         \
    X(settingsColorRose)                                                                          \
    X(settingsColorAmber)                                                                         \
    X(settingsColorBlue)                                                                          \
    X(settingsDensity)                                                                            \
    X(settingsDensityDescription)                                                                 \
    X(settingsDensityComfortable)                                                                 \
    X(settingsDensityCompact)                                                                     \
    X(settingsTextSize)                                                                           \
    X(settingsTextSizeDescription)                                                                \
    X(settingsReduceMotion)                                                                       \
    X(settingsReduceMotionDescription)                                                            \
    X(settingsReduceTransparency)                                                                 \
    X(settingsReduceTransparencyDescription)                                                      \
    X(settingsCoverBackdrop)                                                                      \
    X(settingsCoverBackdropDescription)                                                           \
    X(settingsGroupEngine)                                                                        \
    X(settingsGroupContinuity)                                                                    \
    X(settingsGroupVideo)                                                                         \
    X(settingsEngine)                                                                             \
    X(settingsEngineBuiltIn)                                                                      \
    X(settingsEngineDescription)                                                                  \
    X(settingsAudioOutput)                                                                        \
    X(settingsAudioOutputDefault)                                                                 \
    X(settingsAudioOutputDescription)                                                             \
    X(settingsExclusive)                                                                          \
    X(settingsExclusiveDescription)                                                               \
    X(settingsResume)                                                                             \
    X(settingsResumeDescription)                                                                  \
    X(settingsAlarm)                                                                              \
    X(settingsAlarmDescription)                                                                   \
    X(settingsOff)                                                                                \
    X(settingsSmartShuffle)                                                                       \
    X(settingsSmartShuffleDescription)                                                            \
    X(settingsAutoplay)                                                                           \
    X(settingsAutoplayDescription)                                                                \
    X(settingsGapless)                                                                            \
    X(settingsGaplessDescription)                                                                 \
    X(settingsCrossfade)                                                                          \
    X(settingsCrossfadeDescription)                                                               \
    X(settingsCrossfadeExclusive)                                                                 \
    X(settingsNormalize)                                                                          \
    X(settingsNormalizeDescription)                                                               \
    X(settingsHardwareDecoding)                                                                   \
    X(settingsHardwareDecodingDescription)                                                        \
    X(settingsSubtitles)                                                                          \
    X(settingsSubtitlesNone)                                                                      \
    X(settingsSubtitlesDescription)                                                               \
    X(settingsSidecar)                                                                            \
    X(settingsSidecarDescription)                                                                 \
    X(settingsFollowedFolders)                                                                    \
    X(settingsFoldersCaption)                                                                     \
    X(settingsNoFolders)                                                                          \
    X(settingsAddFolder)                                                                          \
    X(settingsScanNow)                                                                            \
    X(settingsLibraryHealth)                                                                      \
    X(settingsMissingFiles)                                                                       \
    X(settingsNothingMissing)                                                                     \
    X(settingsMissingOne)                                                                         \
    X(settingsMissingOther)                                                                       \
    X(settingsDuplicates)                                                                         \
    X(settingsDuplicatesZero)                                                                     \
    X(settingsDuplicatesOne)                                                                      \
    X(settingsDuplicatesOther)                                                                    \
    X(settingsShow)                                                                               \
    X(settingsDataFolder)                                                                         \
    X(settingsDataFolderDescription)                                                              \
    X(settingsOpenFolder)                                                                         \
    X(settingsPlayHistory)                                                                        \
    X(settingsPlayHistoryDescription)                                                             \
    X(settingsClearHistory)                                                                       \
    X(settingsClearHistoryConfirm)                                                                \
    X(settingsClearHistoryAction)                                                                 \
    X(settingsCancel)                                                                             \
    X(settingsAboutLine)                                                                          \
    X(settingsVersion)                                                                            \
    X(settingsLicense)                                                                            \
    X(settingsComponentLicenses)                                                                  \
    X(settingsComponentLicensesDescription)                                                       \
    X(settingsMakerDescription)                                                                   \
    X(settingsDeveloper)                                                                          \
    X(settingsDeveloperCredit)                                                                    \
    X(missingTitle)                                                                               \
    X(missingSubtitleOne)                                                                         \
    X(missingSubtitleOther)                                                                       \
    X(missingEmptyTitle)                                                                          \
    X(missingEmptyText)                                                                           \
    X(missingHiddenOne)                                                                           \
    X(missingHiddenOther)                                                                         \
    X(missingShowAll)                                                                             \
    X(missingDriveTitle)                                                                          \
    X(missingDriveSubOne)                                                                         \
    X(missingDriveSubOther)                                                                       \
    X(missingDriveBadge)                                                                          \
    X(missingRelocate)                                                                            \
    X(missingHide)                                                                                \
    X(missingMovedTitle)                                                                          \
    X(missingMovedSubOne)                                                                         \
    X(missingMovedSubOther)                                                                       \
    X(missingMovedBadge)                                                                          \
    X(missingUpdatePaths)                                                                         \
    X(missingIgnore)                                                                              \
    X(missingLostTitleOne)                                                                        \
    X(missingLostTitleOther)                                                                      \
    X(missingLostSubOne)                                                                          \
    X(missingLostSubOther)                                                                        \
    X(missingLostBadge)                                                                           \
    X(missingLocate)                                                                              \
    X(missingSearchFolder)                                                                        \
    X(missingRemove)                                                                              \
    X(missingMore)                                                                                \
    X(missingRemoveTitleOne)                                                                      \
    X(missingRemoveTitleOther)                                                                    \
    X(missingRemoveText)                                                                          \
    X(missingRemoveConfirm)                                                                       \
    X(missingUpdatedZero)                                                                         \
    X(missingUpdatedOne)                                                                          \
    X(missingUpdatedOther)                                                                        \
    X(missingFoundZero)                                                                           \
    X(missingFoundOne)                                                                            \
    X(missingFoundOther)                                                                          \
    X(missingStillOne)                                                                            \
    X(missingStillOther)                                                                          \
    X(missingPickerLabel)                                                                         \
    X(missingLocated)                                                                             \
    X(missingLocateFailed)                                                                        \
    X(missingSkipNext)                                                                            \
    X(missingSkipStopped)                                                                         \
    X(missingSkipLocate)                                                                          \
    X(dupTitle)                                                                                   \
    X(dupSummaryOne)                                                                              \
    X(dupSummaryOther)                                                                            \
    X(dupKeepBest)                                                                                \
    X(dupVersions)                                                                                \
    X(dupKeep)                                                                                    \
    X(dupHide)                                                                                    \
    X(dupRecycle)                                                                                 \
    X(dupFooter)                                                                                  \
    X(dupHideOne)                                                                                 \
    X(dupHideOther)                                                                               \
    X(dupHiddenOne)                                                                               \
    X(dupHiddenOther)                                                                             \
    X(dupRecycleTitle)                                                                            \
    X(dupRecycleText)                                                                             \
    X(dupRecycleConfirm)                                                                          \
    X(dupRecycled)                                                                                \
    X(dupEmptyTitle)                                                                              \
    X(dupEmptyText)                                                                               \
    X(dupProberNote)                                                                              \
    X(searchBack)                                                                                 \
    X(searchPrompt)                                                                               \
    X(searchNoResultTitle)                                                                        \
    X(searchNoResultText)                                                                         \
    X(searchHeader)                                                                               \
    X(searchCountZero)                                                                            \
    X(searchCountOne)                                                                             \
    X(searchCountOther)                                                                           \
    X(searchChipAll)                                                                              \
    X(searchChipMusic)                                                                            \
    X(searchCinema)                                                                               \
    X(searchFocus)                                                                                \
    X(searchOnline)                                                                               \
    X(searchTracks)                                                                               \
    X(searchAlbums)                                                                               \
    X(searchArtists)                                                                              \
    X(searchSeeAll)                                                                               \
    X(searchMoreResults)                                                                          \
    X(searchNoOnline)                                                                             \
    X(searchTranscripts)                                                                          \
    X(searchFuture)                                                                               \
    X(searchTopResult)                                                                            \
    X(searchPlay)                                                                                 \
    X(searchPlayLabel)                                                                            \
    X(searchTrackWord)                                                                            \
    X(searchSeriesWord)                                                                           \
    X(searchFilmWord)                                                                             \
    X(searchPersonalWord)                                                                         \
    X(searchAlbumWord)                                                                            \
    X(searchArtistWord)                                                                           \
    X(searchAlbumsZero)                                                                           \
    X(searchAlbumsOne)                                                                            \
    X(searchAlbumsOther)                                                                          \
    X(searchUnknownArtist)                                                                        \
    X(searchKindPodcast)                                                                          \
    X(searchKindCourse)                                                                           \
    X(searchKindAudiobook)                                                                        \
    X(searchEpisodeTitle)                                                                         \
    X(historyTitle)                                                                               \
    X(historySubtitle)                                                                            \
    X(historyAll)                                                                                 \
    X(historyMusic)                                                                               \
    X(historyCinema)                                                                              \
    X(historyFocus)                                                                               \
    X(historyClear)                                                                               \
    X(historyEmptyTitle)                                                                          \
    X(historyEmptyText)                                                                           \
    X(historyToday)                                                                               \
    X(historyYesterday)                                                                           \
    X(historySeries)                                                                              \
    X(historyFilm)                                                                                \
    X(historyPersonal)                                                                            \
    X(historyFinished)                                                                            \
    X(historyPositionOf)                                                                          \
    X(historyPlayAgain)                                                                           \
    X(historyResume)                                                                              \
    X(historyPlayAgainLabel)                                                                      \
    X(historyResumeLabel)                                                                         \
    X(historyDialogTitle)                                                                         \
    X(historyDialogText)                                                                          \
    X(historyDialogConfirm)                                                                       \
    X(groupAlbumsZero)                                                                            \
    X(groupAlbumsOne)                                                                             \
    X(groupAlbumsOther)                                                                           \
    X(groupArtistsZero)                                                                           \
    X(groupArtistsOne)                                                                            \
    X(groupArtistsOther)                                                                          \
    X(groupArtistsGrouped)                                                                        \
    X(groupSortAdded)                                                                             \
    X(groupSortName)                                                                              \
    X(groupSortArtist)                                                                            \
    X(groupSortYear)                                                                              \
    X(groupSortPlays)                                                                             \
    X(groupSortTracks)                                                                            \
    X(groupSortButton)                                                                            \
    X(groupViewGrid)                                                                              \
    X(groupViewList)                                                                              \
    X(groupChipLossless)                                                                          \
    X(groupChipDownloaded)                                                                        \
    X(groupChipCompilation)                                                                       \
    X(groupChipNoCover)                                                                           \
    X(groupPlayName)                                                                              \
    X(groupNoAlbumsTitle)                                                                         \
    X(groupNoAlbumsText)                                                                          \
    X(groupNoArtistsTitle)                                                                        \
    X(groupNoArtistsText)                                                                         \
    X(groupFilterEmptyTitle)                                                                      \
    X(groupFilterEmptyText)                                                                       \
    X(groupGone)                                                                                  \
    X(groupAlbumOverline)                                                                         \
    X(groupPlayedOnce)                                                                            \
    X(groupPlayedOther)                                                                           \
    X(groupMostPlayed)                                                                            \
    X(groupTracksHeading)                                                                         \
    X(groupAlbumsHeading)                                                                         \
    X(groupUnitKb)                                                                                \
    X(groupUnitMb)                                                                                \
    X(groupUnitGb)                                                                                \
    X(tourStep0Title)                                                                             \
    X(tourStep0Text)                                                                              \
    X(tourStep1Title)                                                                             \
    X(tourStep1Text)                                                                              \
    X(tourStep2Title)                                                                             \
    X(tourStep2Text)                                                                              \
    X(tourStep3Title)                                                                             \
    X(tourStep3Text)                                                                              \
    X(tourStep4Title)                                                                             \
    X(tourStep4Text)                                                                              \
    X(tourStep5Title)                                                                             \
    X(tourStep5Text)                                                                              \
    X(tourStep6Title)                                                                             \
    X(tourStep6Text)                                                                              \
    X(tourStep7Title)                                                                             \
    X(tourStep7Text)                                                                              \
    X(tourSkip)                                                                                   \
    X(tourBack)                                                                                   \
    X(tourNext)                                                                                   \
    X(tourDone)                                                                                   \
    X(shortcutSearchHint)                                                                         \
    X(shortcutRestore)                                                                            \
    X(shortcutCancel)                                                                             \
    X(shortcutReplace)                                                                            \
    X(shortcutGroupPlayback)                                                                      \
    X(shortcutGroupNavigation)                                                                    \
    X(shortcutGroupVideo)                                                                         \
    X(shortcutGroupFocus)                                                                         \
    X(shortcutPressKey)                                                                           \
    X(shortcutRemoveKey)                                                                          \
    X(shortcutHelp)                                                                               \
    X(shortcutConflict)                                                                           \
    X(homeAutoListsTitle)                                                                         \
    X(homeResumeKind)                                                                             \
    X(homeKindCinema)                                                                             \
    X(homeKindFocus)                                                                              \
    X(homeKindMusic)                                                                              \
    X(homeRemainingZero)                                                                          \
    X(homeRemainingOne)                                                                           \
    X(homeRemainingOther)                                                                         \
    X(homeResumeAt)                                                                               \
    X(homeOpenAlbum)                                                                              \
    X(homeListMostPlayed)                                                                         \
    X(homeListRecentlyAdded)                                                                      \
    X(homeListFavorites)                                                                          \
    X(homeArtistsMore)                                                                            \
    X(homeListRecentlyAddedSub)                                                                   \
    X(homeListFavoritesSub)                                                                       \
    X(homePlayList)                                                                               \
    X(homeNowPlaying)                                                                             \
    X(homeOpenNowPlaying)                                                                         \
    X(homeNowHint)                                                                                \
    X(homeHeartRemove)                                                                            \
    X(homeHeartAdd)                                                                               \
    X(homeUpNext)                                                                                 \
    X(homeFullQueue)                                                                              \
    X(homeTitleWide)                                                                              \
    X(homeTitleNarrow)                                                                            \
    X(homeSearchPill)                                                                             \
    X(homeSettings)                                                                               \
    X(homeRecentlyPlayed)                                                                         \
    X(homeRecentlyAdded)                                                                          \
    X(homeMostPlayed)                                                                             \
    X(homeYourArtists)                                                                            \
    X(homeHistory)                                                                                \
    X(homeAddAll)                                                                                 \
    X(homeSeeAll)                                                                                 \
    X(homeTileOnline)                                                                             \
    X(homeTileFavorites)                                                                          \
    X(homeTileRecent)                                                                             \
    X(homeTileMostPlayed)                                                                         \
    X(homeJustNow)                                                                                \
    X(homeMinutesAgo)                                                                             \
    X(homeHoursAgo)                                                                               \
    X(homeDaysAgoOne)                                                                             \
    X(homeDaysAgoOther)                                                                           \
    X(homeShuffleAll)                                                                             \
    X(homeTracksZero)                                                                             \
    X(homeTracksOne)                                                                              \
    X(homeTracksOther)                                                                            \
    X(homeShufflePlay)                                                                            \
    X(homePlayAll)                                                                                \
    X(homeToDiscover)                                                                             \
    X(homeNeverPlayedOne)                                                                         \
    X(homeNeverPlayedOther)                                                                       \
    X(homeCounterNeverPlayed)                                                                     \
    X(homeCounterFavorites)                                                                       \
    X(homeCounterAdded)                                                                           \
    X(homeTileRandomAlbum)                                                                        \
    X(homeTileToday)                                                                              \
    X(homeMinutesOne)                                                                             \
    X(homeMinutesOther)                                                                           \
    X(homeArtistOfWeek)                                                                           \
    X(homeLast7Days)                                                                              \
    X(homeSeeMonth)                                                                               \
    X(homeWeekHint)                                                                               \
    X(homeRecapTitle)                                                                             \
    X(homeRecapSubtitle)                                                                          \
    X(homeRecapDaysZero)                                                                          \
    X(homeRecapDaysOne)                                                                           \
    X(homeRecapDaysOther)                                                                         \
    X(homeRecapBusiestDay)                                                                        \
    X(homeRecapArtists)                                                                           \
    X(homeRecapTracks)                                                                            \
    X(homeRecapPlayTop)                                                                           \
    X(homeRecapEmptyTitle)                                                                        \
    X(homeRecapEmptyText)                                                                         \
    X(homeEmptyTitle)                                                                             \
    X(homeEmptyText)                                                                              \
    X(homeEmptyGetMusic)                                                                          \
    X(homeEmptySeeTracks)                                                                         \
    X(homeResumeSeason)                                                                           \
    X(homeResumeEpisode)                                                                          \
    X(homeMixNight)                                                                               \
    X(homeMixMorning)                                                                             \
    X(homeMixAfternoon)                                                                           \
    X(homeMixEvening)                                                                             \
    X(homeMixDiscover)                                                                            \
    X(homeMixMostPlayed)                                                                          \
    X(homeMixEmptyText)                                                                           \
    X(homeMixBack)                                                                                \
    X(homeMixPlay)                                                                                \
    X(homeMixShuffle)                                                                             \
    X(homeMixMore)                                                                                \
    X(queueNow)                                                                                   \
    X(queueUpNext)                                                                                \
    X(queueClear)                                                                                 \
    X(queueNothingNext)                                                                           \
    X(queueRemove)                                                                                \
    X(queueSimilarTitle)                                                                          \
    X(queueAddAll)                                                                                \
    X(queueAddOne)                                                                                \
    X(queueSaveAsPlaylist)                                                                        \
    X(lyricsClickLine)                                                                            \
    X(lyricsFindOther)                                                                            \
    X(lyricsDelete)                                                                               \
    X(lyricsNone)                                                                                 \
    X(lyricsSearch)                                                                               \
    X(lyricsSearchWeb)                                                                            \
    X(lyricsImport)                                                                               \
    X(lyricsTitleField)                                                                           \
    X(lyricsArtistField)                                                                          \
    X(lyricsNoneFound)                                                                            \
    X(lyricsSynced)                                                                               \
    X(lyricsText)                                                                                 \
    X(lyricsSearchButton)                                                                         \
    X(lyricsFileEmpty)                                                                            \
    X(lyricsWebWord)                                                                              \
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
    X(mobileOpenNowPlaying)                                                                       \
    X(phoneCollapse)                                                                              \
    X(phoneMoreOptions)                                                                           \
    X(phoneShowLyrics)                                                                            \
    X(phoneGet)                                                                                   \
    X(phoneStartRadio)                                                                            \
    X(phoneMusicAlarm)                                                                            \
    X(phoneOn)                                                                                    \
    X(phoneOff)                                                                                   \
    X(phonePlaybackSpeed)                                                                         \
    X(phoneBack10)                                                                                \
    X(phoneForward10)                                                                             \
    X(phoneGoToAlbum)                                                                             \
    X(phoneGoToArtist)                                                                            \
    X(phoneTrackInfo)                                                                             \
    X(phoneShare)                                                                                 \
    X(phoneShareRefused)                                                                          \
    X(phoneLibraryTitle)                                                                          \
    X(phoneSortTitle)                                                                             \
    /* online search, tiles, problems and obtaining */                                        \
    X(onlineTitle)                                                                            \
    X(onlineBack)                                                                             \
    X(onlineHint)                                                                             \
    X(onlineNoResult)                                                                         \
    X(onlineMore)                                                                             \
    X(onlineNewReleases)                                                                      \
    X(onlineBasedOn)                                                                          \
    X(onlineRecent)                                                                           \
    X(onlineClear)                                                                            \
    X(onlineRemove)                                                                           \
    X(onlineSeeAll)                                                                           \
    X(onlineUnknownArtist)                                                                    \
    X(onlineWatchClip)                                                                        \
    X(onlineOffline)                                                                          \
    X(onlineToolsTitle)                                                                       \
    X(onlineNetworkTitle)                                                                     \
    X(onlineSlowTitle)                                                                        \
    X(onlineBlockedTitle)                                                                     \
    X(onlineBlockedHint)                                                                      \
    X(onlineFailedTitle)                                                                      \
    X(onlineFailedHint)                                                                       \
    X(onlineInstallTools)                                                                     \
    X(onlineRetry)                                                                            \
    X(onlineSeeTracks)                                                                        \
    X(onlineGetting)                                                                          \
    X(onlineGetFailed)                                                                        \
    X(onlineView)                                                                             \
    X(onlineGetTitle)                                                                         \
    X(onlineAlways)                                                                           \
    X(onlineCancel)                                                                           \
    X(onlineGet)                                                                              \
    X(onlineGettingShort)                                                                     \
    X(onlineAddedOffline)                                                                     \
    X(onlineListening)                                                                        \
    X(onlineAutoObtain)                                                                       \
    X(onlineWifiOnly)                                                                         \
    X(onlineLookUpLyrics)                                                                     \
    X(onlineGetFormat)                                                                        \
    X(onlineAsk)                                                                              \
    X(onlineOriginal)                                                                         \
    X(onlineMp3High)                                                                          \
    X(onlineMp3Low)                                                                           \
    /* new keys go above this line, each ending in a backslash */

enum class Text : int {
// The trailing comma after each name is allowed at the end of an enum, so the last key needs no
// special case. X(appTitle) becomes "appTitle," with the value 0, X(windowMinimize) becomes 1, and
// so on without gaps, which lets a value cast to int serve as an index below kTextCount. The
// numbers follow the order of the list, so a key put in or moved in the middle shifts all keys
// after it. Anything that outlives one build should therefore keep the name from text_key and not
// the number.
#define KV_L10N_ENUM(name) name,
    // The list may hold only block comments. Lines ending in a backslash are joined before
    // comments are removed, so a "//" comment would swallow every key after it, while a block
    // comment simply becomes a space. The list ends at the first line without a backslash, and a
    // key placed after that line would no longer belong to the macro. A key listed twice stops the
    // build here, as an enum cannot define a name twice. The enum is scoped, so short keys such as
    // retry and cancel do not spill into the namespace.
    KV_L10N_TEXTS(KV_L10N_ENUM)
#undef KV_L10N_ENUM
};

// The sum is written by the preprocessor: each key adds "+1", so a list of three keys would read 0
// +1 +1 +1 and give 3. The leading 0 keeps the expression valid even for an empty list, and the
// semicolon that ends it stands alone after the #undef, because a directive needs its own line.
// Valid keys run from 0 to kTextCount - 1. As a compile-time constant it can size an array or be
// checked in a static_assert, and it grows with the list without being edited by hand.
inline constexpr int kTextCount = 0
#define KV_L10N_COUNT(name) +1
    KV_L10N_TEXTS(KV_L10N_COUNT)
#undef KV_L10N_COUNT
    ;

// The key of a text as QML and logs name it ("windowClose").
std::string_view text_key(Text text);
// The way back from a name to its key, for callers that hold the name only as a string at run
// time. The result is optional because the enum has no spare value for "unknown": Text{0} is
// already appTitle, a real text. Callers must therefore test it before they pass it to L10n::text.
// Names are the spellings used in the list, so renaming a key is caught by the compiler in C++
// code that uses it, but not where the name is written as a string, such as in QML.
std::optional<Text> text_of_key(std::string_view key);

// The forms of one counted text; "{n}" stands for the formatted count. An empty zero form means
// none is given.
struct PluralForms {
    // Emptiness is the only sign that this form is absent, so a text that is meant to show nothing
    // at 0 cannot be expressed here; the caller has to handle that case itself. With no zero form,
    // a count of 0 takes the other form in English and the one form in French and Malagasy. The
    // keys show both cases: playsZero, playsOne and playsOther fill all three fields, whereas
    // toastPlayNextOne and toastPlayNextOther have no partner for 0 and leave this field empty.
    // The views own nothing, so the texts must outlive the struct.
    std::string_view zero;
    // In English this form is used for exactly 1, but in French and Malagasy it also serves 0 when
    // the zero form is empty. A French or Malagasy text without a zero form should therefore
    // contain "{n}" and not a written-out 1, or a count of 0 would be shown as 1. An English text
    // may spell the number out, as no other count reaches it there.
    std::string_view one;
    // This form takes the counts left over by the other two, including fractions and negative
    // numbers: 2, 1.5 and -1 all land here in each of the three languages. In English it must also
    // read well with 0 if no zero form is given, as in "0 tracks". It should not be left empty,
    // because an empty text has a special meaning only in the zero field. The struct is filled by
    // position, so swapping this field with the one before it would compile and show the wrong
    // grammar.
    std::string_view other;
};
// The rule's answer is kept apart from the texts, so the rule can be used and tested without any
// strings. The three values match the three fields of PluralForms, and code that maps one to the
// other has to cover each of them. The value zero is a valid answer only if the caller said that a
// zero form exists; otherwise a 0 is answered with one or other, depending on the language, and
// never leads to an empty text.
enum class PluralForm { zero, one, other };
// The caller says whether a zero form exists, which for a PluralForms means that its zero field is
// not empty. Worked through for a count of 0: with a zero form the answer is zero in any language;
// without one it is other in English and one in French and Malagasy. For 1 the answer is one and
// for 2 it is other, whatever the language and the flag. The count is a double and is matched
// exactly, so 0.5 and 1.5 take other and are not rounded to a neighbour first.
PluralForm plural_form(Language language, double count, bool has_zero_form);

// Puts values into the named places of a text; places without a value stay as they are. A value
// is put in as it is: places inside it are not filled.
using TextValue = std::pair<std::string_view, std::string_view>;
// With found = 9 and supported = 7, "{found} > {supported}" gives "9 > 7"; with only found given
// it gives "9 > {supported}", so a forgotten value shows up on screen and raises no error. Pass
// all values in one call. File paths and error details may contain braces themselves, and a second
// call over the result would treat a "{detail}" inside a path as a place and fill it. The result
// owns its characters, so the views in the values need to live only until the call returns.
std::string fill(std::string_view text, std::span<const TextValue> values);
// This overload lets a caller write the pairs in braces right at the call, which std::span does
// not accept from a braced list before C++26. Use the span overload when the values are collected
// at run time. The pairs are views: a temporary string given as a value lives until the end of the
// full expression that contains the call, which is long enough here. A pair stored in a variable
// first does not extend that life, so its string must be kept in a variable of its own.
inline std::string fill(std::string_view text, std::initializer_list<TextValue> values) {
    // The span is built explicitly so that the call goes to the other overload. Passing the list
    // on as it is would match this very function again and recurse without end. The list's begin()
    // is a pointer to const TextValue, which is why the element type of the span is const. Nothing
    // is copied: the span looks at the list's own array, which lives as long as the call. An empty
    // list gives a span of size 0, so the text comes back with its places unfilled.
    return fill(text, std::span<const TextValue>(values.begin(), values.size()));
}

// A language implements only the two pure virtual questions, which language it is and what the
// text of a key is; the accessors and helpers are not virtual and are shared by all languages.
// Adding a key thus changes no signature that a language overrides. Callers get a const reference
// from lookup_l10n and do not own the object, so they should hold it as a reference or pointer.
// Switching the interface language means looking up another object, not changing this one, and a
// reference taken earlier keeps answering in the old language.
class L10n {
public:
    // The destructor is virtual because a language's object is used through this base class:
    // deleting a derived object through a base pointer with a non-virtual destructor is undefined
    // behaviour. It does not mean that callers may delete what lookup_l10n returns, since the same
    // object is handed to every caller. The class is abstract, so an L10n cannot be held or copied
    // by value either.
    virtual ~L10n() = default;
    // The answer has to agree with the texts that the same object gives, because the plural rule
    // and the number format depend on the language. An object with French texts that answered en
    // here would pick the other form for a count of 0 with no zero form, where French needs the
    // one form. It would also group digits the English way inside a French sentence. It must not
    // change during the object's life, as threads may read it without a lock.
    virtual Language language() const = 0;
    // The accessors below all end in this call, so it has to answer for every value from 0 to
    // kTextCount - 1. It returns a view that the accessors pass straight on, so an implementation
    // must return characters that outlive the call, such as a string literal, and never a view of
    // a local string. Named places come back unfilled: the text of databaseProblemTooNew still
    // holds {found} and {supported} and has to go through fill. Call it directly when the key is
    // known only at run time, for example from text_of_key.
    virtual std::string_view text(Text text) const = 0;

    // "en", "fr" or "mg".
    std::string_view localeName() const;

// X(windowClose) becomes a method windowClose() that returns text(Text::windowClose). A mistyped
// name is then a compile error, where a mistyped string key would be noticed only at run time. The
// method is not virtual itself, but the call to text inside it is, so the same accessor answers in
// the language of the object it is called on. The helper macro is undefined right after its use
// and does not leak into files that include this header, while KV_L10N_TEXTS stays defined and can
// be expanded elsewhere.
#define KV_L10N_ACCESSOR(name)                                                                    \
    std::string_view name() const { return text(Text::name); }
    // Each key becomes a member of this class, which limits how keys may be named. A key called
    // language or localeName would clash with the method of that name and stop the build, and a
    // C++ keyword such as delete cannot be a key at all; that is a reason for longer names such as
    // playlistDelete. The accessors take no arguments, so keys with places or counts, such as
    // tracksCountOther, return the raw pattern. Use fill or plural to get the finished sentence
    // from them.
    KV_L10N_TEXTS(KV_L10N_ACCESSOR)
#undef KV_L10N_ACCESSOR

    // The counted text for `count`, with the count formatted in this language's number format.
    std::string plural(const PluralForms& forms, double count) const;
};

// The object of a language; the same object for every call.
const L10n& lookup_l10n(Language language);

// This gives the interface locale, which is not yet the one for formatting. For Malagasy the name
// is "mg", and intl_locale turns it into "fr" before a date or number is formatted; "en" and "fr"
// pass through unchanged. Handing "mg" directly to format_number or format_date skips that step,
// so dates and numbers would no longer follow French as the rest of the interface expects. The
// names are also the codes that parse_language accepts, whereas a system name such as
// "fr_FR.UTF-8" must first be cut down by language_code.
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
