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
