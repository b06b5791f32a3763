#include "texts.hpp"

namespace kestova::l10n {

std::string_view L10nFr::text(Text text) const {
    switch (text) {
    case Text::appTitle: return "Kestova Media";
    case Text::windowMinimize: return "Réduire";
    case Text::windowMaximize: return "Agrandir";
    case Text::windowRestore: return "Restaurer";
    case Text::windowClose: return "Fermer";
    case Text::djSessionDefault: return "Soirée";
    case Text::navHome: return "Accueil";
    case Text::navDownloads: return "Téléchargements";
    case Text::navBrowser: return "Navigateur";
    case Text::navTorrents: return "Torrents";
    case Text::navHistory: return "Historique";
    case Text::navPcTools: return "Outils PC";
    case Text::navMusic: return "Musique";
    case Text::navOnline: return "En ligne";
    case Text::navAlbums: return "Albums";
    case Text::navArtists: return "Artistes";
    case Text::navTracks: return "Titres";
    case Text::navPlaylists: return "Playlists";
    case Text::navDj: return "RE zideroru";
    case Text::navFavorites: return "Favoris";
    case Text::navCinema: return "Cinéma";
    case Text::navMovies: return "Films & séries";
    case Text::navPersonalVideos: return "Vidéos perso";
    case Text::navFocus: return "Focus";
    case Text::navPodcasts: return "Podcasts & cours";
    case Text::navAudiobooks: return "Livres audio";
    case Text::navLibrary: return "Bibliothèque";
    case Text::navMissing: return "Introuvables";
    case Text::navDuplicates: return "Doublons";
    case Text::navSettings: return "Réglages";
    case Text::spaceGet: return "Zuroviz";
    case Text::spaceListen: return "Écouter";
    case Text::downloadsRunning: return "{count} en cours";
    case Text::downloadsPausedOffline: return "En pause · hors ligne";
    case Text::downloadsAllPaused: return "Tout en pause";
    case Text::downloadsNone: return "Aucun téléchargement";
    case Text::downloadsQueued: return "{count} en attente";
    case Text::searchHint: return "Rechercher titres, films, podcasts…";
    case Text::searchClear: return "Effacer la recherche";
    case Text::searchKeyHint: return "Ctrl K";
    case Text::databaseProblemTitle: return "Votre bibliothèque n’a pas été ouverte";
    case Text::databaseProblemClose: return "Fermer";
    case Text::databaseProblemTooNew:
        return "Cette bibliothèque a été mise à jour par une version plus récente de Kestova "
               "Media : cette version ne peut pas l’ouvrir sans risque (schéma {found}, cette "
               "version s’arrête au schéma {supported}).\n\nVos données n’ont pas été modifiées. "
               "Installez la version la plus récente de Kestova Media.";
    case Text::databaseProblemUpgradeFailed:
        return "La mise à jour de votre bibliothèque a échoué. Elle a été annulée : vos données "
               "n’ont pas été modifiées.\n\nCopie de sauvegarde : {backup}\nDétail : {detail}\n\n"
               "Réinstallez la version précédente de Kestova Media pour continuer à utiliser "
               "cette bibliothèque.";
    case Text::databaseProblemBackup:
        return "Kestova Media n’a pas pu copier votre bibliothèque avant de la mettre à jour : la "
               "mise à jour n’a pas été faite et vos données n’ont pas été modifiées.\n\nVérifiez "
               "l’espace libre sur le disque puis relancez Kestova Media.\nDétail : {detail}";
    case Text::databaseProblemOpen:
        return "La bibliothèque de Kestova Media n’a pas pu être ouverte.\n\nFichier : {path}\n"
               "Détail : {detail}";
    case Text::databaseProblemNoBackup: return "aucune";
    case Text::startupFailedTitle: return "Kestova Media n’a pas pu démarrer";
    case Text::startupFailedText:
        return "Une erreur est survenue au démarrage de Kestova Media.\n\nDétail : {detail}";
    case Text::startupFailedClose: return "Fermer";
    case Text::pageNotFoundTitle: return "Page introuvable";
    case Text::pageNotFoundText: return "Aucun écran ne correspond à l’adresse {location}.";
    case Text::screenPendingText: return "Cet écran n’est pas encore disponible : {location}";
    case Text::formatsRead:
        return "Formats lus : MP3, M4A, FLAC, OGG, Opus, WAV, AAC, et en vidéo MP4, MKV, WebM, MOV, AVI.";
    case Text::libraryAddFolder: return "Ajouter un dossier…";
    case Text::libraryOpenFiles: return "Ouvrir des fichiers…";
    case Text::libraryDownloadsFootnote:
        return "Vous téléchargez avec Kestova Media ? Les fichiers obtenus arrivent ici automatiquement.";
    case Text::mediaFileTypeGroup: return "Fichiers audio et vidéo";
    case Text::artistUnknown: return "Artiste inconnu";
    case Text::copyDetails: return "Copier les détails";
    case Text::detailsCopied: return "Détails copiés";
    case Text::retry: return "Réessayer";
    case Text::skipToNext: return "Passer au suivant";
    case Text::libraryRepairTitle: return "Bibliothèque à réparer";
    case Text::libraryRepairMessage:
        return "L'index de la bibliothèque n'a pas pu s'ouvrir. Vos fichiers ne sont pas touchés.";
    case Text::libraryErrorTitle: return "La bibliothèque ne s'ouvre pas";
    case Text::libraryErrorMessage:
        return "Rien n'a été modifié. Réessayez ; si cela continue, copiez les détails pour le support.";
    case Text::playbackMissingTitle: return "Fichier introuvable";
    case Text::playbackMissingMessage:
        return "Le fichier a été déplacé, renommé, ou son disque est débranché. Il garde sa place dans la bibliothèque.";
    case Text::playbackAccessTitle: return "Accès refusé";
    case Text::playbackAccessMessage:
        return "Le système ne laisse pas Kestova Media lire ce fichier. Les autres fichiers fonctionnent.";
    case Text::playbackFormatTitle: return "Format non pris en charge";
    case Text::playbackFormatMessage:
        return "Le moteur ne sait pas décoder ce fichier. Le fichier n'est pas modifié.";
    case Text::playbackDamagedTitle: return "Fichier endommagé";
    case Text::playbackDamagedMessage:
        return "La lecture s'est arrêtée : une partie du fichier semble illisible. Le fichier n'est pas modifié.";
    case Text::playbackOtherTitle: return "Lecture impossible";
    case Text::playbackOtherMessage: return "Ce fichier n'a pas pu être lu. Rien n'a été modifié.";
    case Text::barShuffle: return "Aléatoire";
    case Text::barPrevious: return "Précédent";
    case Text::barPlay: return "Lecture";
    case Text::barPause: return "Pause";
    case Text::barNext: return "Suivant";
    case Text::barRepeatOff: return "Répéter : non";
    case Text::barRepeatAll: return "Répéter : tout";
    case Text::barRepeatOne: return "Répéter : ce titre";
    case Text::barPlaybackPosition: return "Position de lecture";
    case Text::barNothingPlaying: return "Rien en lecture";
    case Text::barOpenNowPlaying: return "Ouvrir En lecture";
    case Text::barLyrics: return "Paroles";
    case Text::barQueue: return "File d'attente";
    case Text::barMiniPlayer: return "Mini-lecteur (Ctrl M)";
    case Text::barMute: return "Couper le son";
    case Text::barUnmute: return "Rétablir le son";
    case Text::barVolume: return "Volume";
    case Text::toastClose: return "Fermer";
    case Text::themeDark: return "Sombre";
    case Text::themeLight: return "Clair";
    case Text::themeSystem: return "Système";
    case Text::densityComfortable: return "Confortable";
    case Text::densityCompact: return "Compacte";
    case Text::playColorCoral: return "Corail";
    case Text::playColorRose: return "Rose";
    case Text::playColorAmber: return "Ambre";
    case Text::playColorBlue: return "Bleu";
    case Text::languageSystem: return "Système";
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    }
    return {};
}

} // namespace kestova::l10n
