#include "texts.hpp"

namespace kestova::l10n {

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
    case Text::downloadsRunning: return "{count} downloading";
    case Text::downloadsPausedOffline: return "Paused · offline";
    case Text::downloadsAllPaused: return "All paused";
    case Text::downloadsNone: return "No downloads";
    case Text::downloadsQueued: return "{count} queued";
    case Text::searchHint: return "Search tracks, movies, podcasts…";
    case Text::searchClear: return "Clear the search";
    case Text::searchKeyHint: return "Ctrl K";
    case Text::databaseProblemTitle: return "Your library was not opened";
    case Text::databaseProblemClose: return "Close";
    case Text::databaseProblemTooNew:
        return "This library was updated by a newer version of Kestova Media: this version cannot "
               "open it safely (schema {found}, this version supports up to schema {supported})."
               "\n\nYour data was not changed. Install the latest version of Kestova Media.";
    case Text::databaseProblemUpgradeFailed:
        return "Updating your library failed. The update was rolled back: your data was not "
               "changed.\n\nBackup copy: {backup}\nDetails: {detail}\n\nReinstall the previous "
               "version of Kestova Media to keep using this library.";
    case Text::databaseProblemBackup:
        return "Kestova Media could not copy your library before updating it: the update was not "
               "applied and your data was not changed.\n\nCheck the free disk space, then start "
               "Kestova Media again.\nDetails: {detail}";
    case Text::databaseProblemOpen:
        return "The Kestova Media library could not be opened.\n\nFile: {path}\nDetails: {detail}";
    case Text::databaseProblemNoBackup: return "none";
    case Text::startupFailedTitle: return "Kestova Media could not start";
    case Text::startupFailedText:
        return "Something went wrong while starting Kestova Media.\n\nDetails: {detail}";
    case Text::startupFailedClose: return "Close";
    case Text::pageNotFoundTitle: return "Page not found";
    case Text::pageNotFoundText: return "No screen has the location {location}.";
    case Text::screenPendingText: return "This screen is not available yet: {location}";
    case Text::formatsRead:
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
    case Text::libraryRepairMessage:
        return "The library index could not open. Your files are not touched.";
    case Text::libraryErrorTitle: return "The library does not open";
    case Text::libraryErrorMessage:
        return "Nothing was changed. Try again; if it keeps happening, copy the details for support.";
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
    case Text::playbackOtherTitle: return "Cannot play";
    case Text::playbackOtherMessage: return "This file could not be played. Nothing was changed.";
    case Text::barShuffle: return "Shuffle";
    case Text::barPrevious: return "Previous";
    case Text::barPlay: return "Play";
    case Text::barPause: return "Pause";
    case Text::barNext: return "Next";
    case Text::barRepeatOff: return "Repeat: off";
    case Text::barRepeatAll: return "Repeat: all";
    case Text::barRepeatOne: return "Repeat: this track";
    case Text::barPlaybackPosition: return "Playback position";
    case Text::barNothingPlaying: return "Nothing playing";
    case Text::barOpenNowPlaying: return "Open Now playing";
    case Text::barLyrics: return "Lyrics";
    case Text::barQueue: return "Queue";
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
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    }
    return {};
}

} // namespace kestova::l10n
