/*
 * Answers each text key with its English wording. L10nTexts reads the whole set once through text
 * and copies it into the map that QML binds to, while C++ callers ask for single texts. Words in
 * braces are places that fill replaces by name, so a place renamed here without its callers would
 * appear on screen with its braces. Counted texts come as separate keys for one and other, some
 * with a zero form as well, and plural chooses among them.
 */
#include "texts.hpp"

namespace kestova::l10n {

// The views point to string literals, which exist for the whole run, so callers may keep them
// without copying. Their size counts bytes, not characters.
std::string_view L10nEn::text(Text text) const {
    switch (text) {
    case Text::appTitle: return "Kestova Media";
    case Text::windowMinimize: return "Minimize";
    case Text::windowMaximize: return "Maximize";
    case Text::windowRestore: return "Restore";
    case Text::windowClose: return "Close";
    case Text::djSessionDefault: return "Party";
    case Text::navHome: return "Home";
    case Text::navDownloads: return "Downloads";
    case Text::navBrowser: return "Browser";
    case Text::navTorrents: return "Torrents";
    case Text::navHistory: return "History";
    case Text::navPcTools: return "PC tools";
    case Text::navMusic: return "Music";
    case Text::navOnline: return "Online";
    case Text::navAlbums: return "Albums";
    case Text::navArtists: return "Artists";
    case Text::navTracks: return "Tracks";
    case Text::navPlaylists: return "Playlists";
    case Text::navDj: return "Ravevi DE";
    case Text::navFavorites: return "Favorites";
    case Text::navCinema: return "Cinema";
    case Text::navMovies: return "Movies & series";
    case Text::navPersonalVideos: return "Personal videos";
    case Text::navFocus: return "Focus";
    case Text::navPodcasts: return "Podcasts & courses";
    case Text::navAudiobooks: return "Audiobooks";
    case Text::navLibrary: return "Library";
    case Text::navMissing: return "Missing";
    case Text::navDuplicates: return "Duplicates";
    case Text::navSettings: return "Settings";
    case Text::spaceGet: return "Get";
    case Text::spaceListen: return "Listen";
    // The place is called count, while L10n::plural only supplies n. The number therefore has to
    // come through fill under the name count: 3 gives "3 downloading".
    case Text::downloadsRunning: return "{count} downloading";
    // The middle dot takes two bytes in UTF-8. The source must stay UTF-8, because the Qt side
    // decodes these texts with fromUtf8.
    case Text::downloadsPausedOffline: return "Paused · offline";
    case Text::downloadsAllPaused: return "All paused";
    case Text::downloadsNone: return "No downloads";
    case Text::downloadsQueued: return "{count} queued";
    case Text::searchHint: return "Search tracks, movies, podcasts…";
    case Text::searchClear: return "Clear the search";
    // Names a key combination for display; it has to agree with the shortcut that is really bound.
    case Text::searchKeyHint: return "Ctrl K";
    case Text::databaseProblemTitle: return "Your library was not opened";
    case Text::databaseProblemClose: return "Close";
    // database_problem_text fills both places with plain integers: found 12 and supported 9 give
    // "(schema 12, this version supports up to schema 9)". The pieces of the literal are joined
    // without a separator, so the space at the end of a piece is needed between words.
    case Text::databaseProblemTooNew:
        return "This library was updated by a newer version of Kestova Media: this version cannot "
               "open it safely (schema {found}, this version supports up to schema {supported})."
               "\n\nYour data was not changed. Install the latest version of Kestova Media.";
    // backup receives the path of the copy or, when there is none, the text of
    // databaseProblemNoBackup, giving "Backup copy: none". An empty detail leaves the line
    // "Details:" without content.
    case Text::databaseProblemUpgradeFailed:
        return "Updating your library failed. The update was rolled back: your data was not "
               "changed.\n\nBackup copy: {backup}\nDetails: {detail}\n\nReinstall the previous "
               "version of Kestova Media to keep using this library.";
    // Only detail is supplied for this text. A place for a backup path would stay unfilled, and
    // here the copy itself is what failed.
    case Text::databaseProblemBackup:
        return "Kestova Media could not copy your library before updating it: the update was not "
               "applied and your data was not changed.\n\nCheck the free disk space, then start "
               "Kestova Media again.\nDetails: {detail}";
    // Also used for codes that database_problem_text does not recognise, so the wording must stay
    // general and name no cause.
    case Text::databaseProblemOpen:
        return "The Kestova Media library could not be opened.\n\nFile: {path}\nDetails: {detail}";
    // Lower case because it is inserted after "Backup copy: " and does not stand alone.
    case Text::databaseProblemNoBackup: return "none";
    case Text::startupFailedTitle: return "Kestova Media could not start";
    case Text::startupFailedText:
        return "Something went wrong while starting Kestova Media.\n\nDetails: {detail}";
    case Text::startupFailedClose: return "Close";
    case Text::pageNotFoundTitle: return "Page not found";
    // The full stop follows the place directly, so the location is filled in without punctuation
    // of its own.
    case Text::pageNotFoundText: return "No screen has the location {location}.";
    case Text::screenPendingText: return "This screen is not available yet: {location}";
    case Text::formatsRead:
        // Written out by hand, not built from a table of formats; a change in what the application
        // reads has to be repeated here and in the other languages.
        return "Formats read: MP3, M4A, FLAC, OGG, Opus, WAV, AAC, and for video MP4, MKV, WebM, MOV, AVI.";
    case Text::libraryAddFolder: return "Add a folder…";
    case Text::libraryOpenFiles: return "Open files…";
    case Text::libraryDownloadsFootnote:
        return "Downloading with Kestova Media? What you get arrives here automatically.";
    case Text::mediaFileTypeGroup: return "Audio and video files";
    case Text::artistUnknown: return "Unknown artist";
    case Text::copyDetails: return "Copy the details";
    case Text::detailsCopied: return "Details copied";
    case Text::retry: return "Retry";
    case Text::skipToNext: return "Skip to next";
    case Text::libraryRepairTitle: return "Library needs repair";
    // Promises that the files are not touched. A repair that altered media files would make this
    // text untrue.
    case Text::libraryRepairMessage:
        return "The library index could not open. Your files are not touched.";
    case Text::libraryErrorTitle: return "The library does not open";
    case Text::libraryErrorMessage:
        return "Nothing was changed. Try again; if it keeps happening, copy the details for support.";
    // The playback problems come in pairs of a title and a message with the same key prefix; a
    // change to one half should be checked against the other.
    case Text::playbackMissingTitle: return "File not found";
    case Text::playbackMissingMessage:
        return "The file was moved, renamed, or its drive is unplugged. It keeps its place in the library.";
    case Text::playbackAccessTitle: return "Access denied";
    case Text::playbackAccessMessage:
        return "The system does not let Kestova Media read this file. Other files still work.";
    case Text::playbackFormatTitle: return "Format not supported";
    case Text::playbackFormatMessage:
        return "The engine cannot decode this file. The file is not changed.";
    case Text::playbackDamagedTitle: return "Damaged file";
    case Text::playbackDamagedMessage:
        return "Playback stopped: part of the file seems unreadable. The file is not changed.";
    // Names no cause, so it fits failures that the four pairs above do not describe.
    case Text::playbackOtherTitle: return "Cannot play";
    case Text::playbackOtherMessage: return "This file could not be played. Nothing was changed.";
    case Text::barShuffle: return "Shuffle";
    case Text::barPrevious: return "Previous";
    case Text::barPlay: return "Play";
    case Text::barPause: return "Pause";
    case Text::barNext: return "Next";
    // Each repeat state has its complete label instead of a shared "Repeat:" with a word appended,
    // so another language is free to order the words differently.
    case Text::barRepeatOff: return "Repeat: off";
    case Text::barRepeatAll: return "Repeat: all";
    case Text::barRepeatOne: return "Repeat: this track";
    case Text::barPlaybackPosition: return "Playback position";
    case Text::barNothingPlaying: return "Nothing playing";
    case Text::barOpenNowPlaying: return "Open Now playing";
    case Text::barLyrics: return "Lyrics";
    case Text::barQueue: return "Queue";
    // The shortcut is part of the label, so a change of the key binding must be repeated here.
    case Text::barMiniPlayer: return "Mini player (Ctrl M)";
    case Text::barMute: return "Mute";
    case Text::barUnmute: return "Unmute";
    case Text::barVolume: return "Volume";
    case Text::toastClose: return "Close";
    case Text::themeDark: return "Dark";
    case Text::themeLight: return "Light";
    case Text::themeSystem: return "System";
    case Text::densityComfortable: return "Comfortable";
    case Text::densityCompact: return "Compact";
    case Text::playColorCoral: return "Coral";
    case Text::playColorRose: return "Pink";
    case Text::playColorAmber: return "Amber";
    case Text::playColorBlue: return "Blue";
    case Text::languageSystem: return "System";
    // Written in the language itself, so a reader who does not understand the current interface
    // can still find it. The cedilla is another character that depends on UTF-8.
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    case Text::tracksTitle: return "Tracks";
    case Text::favoritesTitle: return "Favorites";
    // Because this form is not empty, plural uses it for 0 and shows "No tracks" instead of "0
    // tracks".
    case Text::tracksCountZero: return "No tracks";
    case Text::tracksCountOne: return "1 track";
    // plural formats the number before inserting it: 1234 gives "1,234 tracks". In English this
    // form also covers fractions such as 1.5.
    case Text::tracksCountOther: return "{n} tracks";
    case Text::tracksFilterHint: return "Filter tracks";
    case Text::tracksPlayAll: return "Play all";
    case Text::chipAll: return "All";
    case Text::chipFavorites: return "Favorites";
    case Text::chipNeverPlayed: return "Never played";
    case Text::chipHiRes: return "Hi-res";
    // The number stands after the dot and is not tied to a noun, so one text serves 1 and 20
    // alike: "Missing · 20".
    case Text::chipMissing: return "Missing · {n}";
    case Text::chipAddedThisMonth: return "Added this month";
    case Text::columnNumber: return "#";
    case Text::columnTitle: return "Title";
    case Text::columnArtist: return "Artist";
    case Text::columnAlbum: return "Album";
    case Text::columnFormat: return "Format";
    case Text::columnDuration: return "Duration";
    // column takes the label of a column as finished text: Album gives "Sort by Album".
    case Text::sortBy: return "Sort by {column}";
    // Starts with a comma and a space because it continues another text: after "Sort by Album" it
    // gives "Sort by Album, ascending". Trimming it would run the words together.
    case Text::sortAscending: return ", ascending";
    case Text::sortDescending: return ", descending";
    case Text::trackFileMissing: return "File not found";
    case Text::trackLocate: return "Locate";
    case Text::heartRemove: return "Remove from favorites";
    case Text::heartAdd: return "Add to favorites";
    case Text::noFavoritesTitle: return "No favorites yet";
    case Text::noFavoritesText: return "Tap the heart of a track, in Tracks or Now playing, to find it here.";
    case Text::noTracksTitle: return "No tracks yet";
    case Text::noTracksText: return "Add a music folder or download a track from Get.";
    case Text::menuPlay: return "Play";
    // The menu texts ending in Key name keys for display and must follow the real bindings.
    case Text::menuPlayKey: return "Enter";
    case Text::menuLocate: return "Locate…";
    case Text::menuPlayNext: return "Play next";
    case Text::menuPlayNextKey: return "Ctrl Enter";
    case Text::menuAddToQueue: return "Add to queue";
    case Text::menuAddToPlaylist: return "Add to a playlist…";
    case Text::menuStartRadio: return "Start radio";
    case Text::menuEditTags: return "Edit tags";
    case Text::menuEditTagsKey: return "Ctrl I";
    case Text::menuShowFile: return "Show in the file manager";
    case Text::menuRemove: return "Remove…";
    case Text::menuRemoveKey: return "Del";
    case Text::toastPlayNextOne: return "The track will play next";
    // There is no zero form for this message. With an empty zero, plural picks other for 0 and
    // would say "The 0 tracks will play next", so the message suits counts of 1 or more.
    case Text::toastPlayNextOther: return "The {n} tracks will play next";
    case Text::toastQueuedOne: return "1 track added to the queue";
    case Text::toastQueuedOther: return "{n} tracks added to the queue";
    case Text::removeTitleOne: return "Remove this file from the library?";
    case Text::removeTitleOther: return "Remove these {n} files from the library?";
    // Promises that no file is deleted from disk and that opening a file again adds it back. A
    // change to removal that breaks either promise must change this text as well.
    case Text::removeText: return "They leave the library, the playlists and resume points. No file is deleted from disk: if they turn up again, open them to add them back.";
    case Text::cancel: return "Cancel";
    case Text::removeConfirm: return "Remove";
    case Text::selectedOne: return "1 selected";
    case Text::selectedOther: return "{n} selected";
    case Text::selectionAddTo: return "Add to…";
    case Text::selectionClear: return "Clear selection";
    case Text::playlistPickTitle: return "Add to a playlist";
    case Text::playlistNew: return "New playlist…";
    case Text::playlistNameHint: return "Playlist name";
    case Text::playlistCreate: return "Create";
    case Text::playlistAddedOne: return "1 track added to “{name}”";
    // plural supplies only n and leaves {name} standing, so the name has to come through fill.
    // Giving both values in one fill call is the simplest order: a name inserted before plural
    // runs would be scanned too, and a playlist called {n} would turn into the number.
    case Text::playlistAddedOther: return "{n} tracks added to “{name}”";
    case Text::sheetGoToAlbum: return "Go to album";
    case Text::sheetGoToArtist: return "Go to artist";
    case Text::sheetTrackInfo: return "Track info";
    case Text::radioStarted: return "Radio started: similar tracks follow";
    case Text::radioEmpty: return "Not enough tracks in your library for a radio";
    case Text::infoTitle: return "Title";
    case Text::infoArtist: return "Artist";
    case Text::infoAlbum: return "Album";
    case Text::infoFormat: return "Format";
    case Text::infoDuration: return "Duration";
    case Text::infoPlays: return "Plays";
    case Text::playsZero: return "no plays";
    case Text::playsOne: return "1 play";
    // The place is count here, unlike the n of the track and folder counts, so plural alone would
    // leave it unfilled.
    case Text::playsOther: return "{count} plays";
    case Text::infoFile: return "File";
    case Text::kindMusic: return "Music";
    case Text::kindVideo: return "Video";
    case Text::kindFocus: return "Focus";
    case Text::folderRemove: return "Remove this folder";
    // The words of folderRemove followed by the path, which tells several folders apart.
    case Text::folderRemoveLabel: return "Remove this folder {path}";
    // Lower case, as are the folder counts further down, so these forms can stand inside a longer
    // line.
    case Text::folderCountZero: return "no audio or video files";
    case Text::folderCountOne: return "1 audio or video file";
    case Text::folderCountOther: return "{n} audio or video files";
    // The total is worded as an estimate, so it may differ from the final number of files: 120 and
    // 900 give "120 files of about 900".
    case Text::scanHeading: return "{done} files of about {total}";
    // The space and the sign belong to the text, so only the number is passed in: 45 gives "45 %".
    case Text::scanPercent: return "{percent} %";
    // These four labels have no place for a number and no singular; the figure has to be shown
    // apart from them.
    case Text::statTracks: return "tracks";
    case Text::statAlbums: return "albums";
    case Text::statVideos: return "videos";
    case Text::statUnreadable: return "unreadable";
    case Text::welcomeStepAppearance: return "Language and appearance";
    case Text::welcomeStepFolders: return "Folders";
    case Text::welcomeStepScan: return "Scan";
    case Text::welcomeHeadline: return "Your music, films and courses, in one place.";
    case Text::welcomeSubline: return "Everything stays on this computer. No account, no data sent.";
    case Text::welcomeFootnote: return "Local playback, no telemetry. Can be changed later in Settings.";
    case Text::welcomeSkip: return "Skip";
    case Text::welcomeLanguage: return "Language";
    case Text::welcomeTheme: return "Theme";
    case Text::welcomeThemeDark: return "Dark";
    case Text::welcomeThemeLight: return "Light";
    case Text::welcomeThemeSystem: return "Follow the system";
    case Text::welcomeContinue: return "Continue";
    case Text::welcomeFoldersTitle: return "Where are your files?";
    // States that the folders are only read. Features that write into files, such as tag editing,
    // need their own clear choice for this to hold.
    case Text::welcomeFoldersSubline: return "Kestova Media reads these folders without changing or moving anything. New files show up at each launch.";
    case Text::welcomeAddFolder: return "Add a folder…";
    case Text::welcomeBack: return "Back";
    case Text::foldersZero: return "no folders";
    case Text::foldersOne: return "1 folder";
    case Text::foldersOther: return "{n} folders";
    // Both places take finished text. A counted form from above fits the first: "3 folders" and
    // "1,200" give "3 folders · about 1,200 files". fill does not format, so grouping must be done
    // beforehand.
    case Text::foldersSummary: return "{folders} · about {total} files";
    case Text::welcomeScanButton: return "Scan";
    case Text::welcomeScanTitle: return "Scanning your library";
    case Text::welcomeScanSubline: return "You can start listening: the scan goes on in the background.";
    case Text::welcomeReadyNow: return "Ready now";
    // Lists what is read without FFmpeg and what has to wait for it; the list must match what the
    // scan does in each case.
    case Text::welcomeNoProber: return "FFmpeg is not installed next to the app: titles, artists and albums are read; durations and thumbnails will be once it is.";
    case Text::welcomeEco: return "Scanning in the background, one file at a time (eco mode).";
    case Text::welcomeStart: return "Start listening";
    case Text::tagEditTitle: return "Edit tags";
    case Text::tagFillFromName: return "Fill from file name";
    // Artist and Title are literal words here, showing the form of the new name. Without braces,
    // fill leaves them alone.
    case Text::tagRenameChip: return "Rename file “Artist - Title”";
    case Text::tagLabelTitle: return "Title";
    case Text::tagLabelArtist: return "Artist";
    case Text::tagLabelDirector: return "Director / author";
    case Text::tagLabelAlbumArtist: return "Album artist";
    case Text::tagLabelAlbum: return "Album";
    case Text::tagLabelSeries: return "Series / collection";
    case Text::tagLabelYear: return "Year";
    case Text::tagLabelGenre: return "Genre";
    case Text::tagLabelTrackNo: return "Track #";
    case Text::tagLabelDiscNo: return "Disc #";
    case Text::tagLabelComment: return "Comment";
    case Text::tagLabelLicense: return "License / comment";
    case Text::tagLyricsLabel: return "Lyrics (optional)";
    case Text::tagLyricsHint: return "Paste text or the content of an .lrc file";
    case Text::tagWholeNumber: return "Whole number expected";
    // The dot between the places belongs to the text, so ext comes without one: "Artist - Title"
    // and "mp3" give "Artist - Title.mp3", whereas ".mp3" would show two dots.
    case Text::tagRenameNote: return "File will be renamed: {target}.{ext}";
    case Text::tagQualityNote: return "Editing tags does not change audio or video quality.";
    case Text::tagNoCover: return "No cover";
    case Text::tagCoverBusy: return "Preparing the cover…";
    case Text::tagChooseImage: return "Choose an image…";
    case Text::tagSourceThumbnail: return "Source thumbnail";
    case Text::tagNoSourceThumbnail: return "The source gave no thumbnail";
    // The position must already be readable text such as 1:23, because fill inserts it unchanged.
    case Text::tagCaptureFrame: return "Capture frame at {time}";
    case Text::tagRemoveCover: return "Remove cover";
    // The accepted formats and the 1000 px are fixed words; they must be edited by hand when the
    // cover handling changes.
    case Text::tagCoverNote: return "JPEG, PNG, WebP, BMP or GIF. Resized to 1000 px and kept in the library, applied at once; the file is not changed.";
    case Text::tagPictures: return "Pictures";
    // This choice decides between the two outcomes reported by tagSavedToFile and tagSavedLibrary,
    // so the three texts should keep the same terms.
    case Text::tagWriteToFile: return "Also write to the file (otherwise: Kestova Media library only)";
    case Text::tagLibraryOnlyNote: return "This format keeps its tags in the Kestova Media library only.";
    case Text::tagSave: return "Save";
    case Text::tagSavedToFile: return "Tags written to the file.";
    case Text::tagSavedLibrary: return "Tags saved in the library. File unchanged.";
    case Text::tagCoverUpdated: return "Cover updated";
    case Text::tagCoverRemoved: return "Cover removed";
    // This text and the next say that the tags were not saved at all, so they fit only when the
    // library was left unchanged too.
    case Text::tagErrorUnsupported: return "Tags cannot be written into this file type; they were not saved.";
    case Text::tagErrorWrite: return "The tags could not be written into the file; they were not saved.";
    case Text::tagErrorInvalidName: return "This name cannot be used.";
    case Text::tagErrorNotFound: return "This item is no longer in the library.";
    case Text::tagErrorCoverRefused: return "This picture cannot be used as a cover (format or size).";
    // The general case, worded without a cause for failures that the tag errors above do not name.
    case Text::tagErrorOther: return "The library could not make this change.";
    }
    // Reached only when a number that is not a Text value was cast to Text; the caller then gets
    // an empty view.
    return {};
}

} // namespace kestova::l10n
