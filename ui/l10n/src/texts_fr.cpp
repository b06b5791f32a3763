/*
 * Supplies the French wording of the interface: a text identifier goes in and a fixed string comes
 * out through one switch. The lookup reads no object state and formats nothing, so entries holding
 * names in braces, such as {count}, leave with the braces intact and the caller has to substitute
 * them. Counted phrases are spread over separate identifiers for zero, one and other, which puts
 * the choice of the right form on the caller too. An identifier that matches no case yields an
 * empty view.
 */
#include "texts.hpp"

namespace kestova::l10n {

// The returned view points into a string literal, which lives as long as the program, so callers
// may keep it without copying. Accented letters and signs such as "…" take several bytes in UTF-8,
// so size() is not a count of visible characters.
std::string_view L10nFr::text(Text text) const {
    // There is no default label, which lets compilers that check enum switches warn when a new
    // identifier has no French entry. Adding a default would silence that warning and leave the
    // gap to show up as blank text at run time.
    switch (text) {
    case Text::appTitle: return "Kestova Media";
    case Text::windowMinimize: return "Réduire";
    case Text::windowMaximize: return "Agrandir";
    case Text::windowRestore: return "Restaurer";
    case Text::windowClose: return "Fermer";
    // Unlike the labels around it, this reads as a name for a session rather than an action, so it
    // has to make sense standing alone as a title.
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
    // Placeholders are named, whereas std::format accepts only positions, so filling them takes a
    // replacement by name. With count 3 this becomes "3 en cours"; the words do not vary with
    // number, so 1 gives a correct "1 en cours" and no separate singular is needed. The same holds
    // for downloadsQueued.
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
        // Adjacent literals are joined with nothing between them, so the space that ends each
        // piece is part of the sentence: "Kestova " followed by "Media" gives "Kestova Media".
        // Keep those spaces when rewrapping. Two values go in: with found 9 and supported 7 the
        // reader sees that the library is at schema 9 while this version stops at 7.
        return "Cette bibliothèque a été mise à jour par une version plus récente de Kestova "
               "Media : cette version ne peut pas l’ouvrir sans risque (schéma {found}, cette "
               "version s’arrête au schéma {supported}).\n\nVos données n’ont pas été modifiées. "
               "Installez la version la plus récente de Kestova Media.";
    case Text::databaseProblemUpgradeFailed:
        // The wording promises that the upgrade was rolled back and the data left as it was, so
        // this text fits only failures where that holds. The \n before "Détail" puts the backup
        // and the error detail on lines of their own.
        return "La mise à jour de votre bibliothèque a échoué. Elle a été annulée : vos données "
               "n’ont pas été modifiées.\n\nCopie de sauvegarde : {backup}\nDétail : {detail}\n\n"
               "Réinstallez la version précédente de Kestova Media pour continuer à utiliser "
               "cette bibliothèque.";
    case Text::databaseProblemBackup:
        // Covers the step before the upgrade: the copy failed, so the upgrade was not attempted.
        // That is why it speaks of free disk space and has no {backup} placeholder, unlike the
        // upgrade failure above.
        return "Kestova Media n’a pas pu copier votre bibliothèque avant de la mettre à jour : la "
               "mise à jour n’a pas été faite et vos données n’ont pas été modifiées.\n\nVérifiez "
               "l’espace libre sur le disque puis relancez Kestova Media.\nDétail : {detail}";
    case Text::databaseProblemOpen:
        return "La bibliothèque de Kestova Media n’a pas pu être ouverte.\n\nFichier : {path}\n"
               "Détail : {detail}";
    // Lowercase and feminine because it completes "Copie de sauvegarde : {backup}" in the upgrade
    // failure text, giving "Copie de sauvegarde : aucune". Rewording that line may require
    // changing the gender here.
    case Text::databaseProblemNoBackup: return "aucune";
    case Text::startupFailedTitle: return "Kestova Media n’a pas pu démarrer";
    case Text::startupFailedText:
        return "Une erreur est survenue au démarrage de Kestova Media.\n\nDétail : {detail}";
    case Text::startupFailedClose: return "Fermer";
    case Text::pageNotFoundTitle: return "Page introuvable";
    case Text::pageNotFoundText: return "Aucun écran ne correspond à l’adresse {location}.";
    case Text::screenPendingText: return "Cet écran n’est pas encore disponible : {location}";
    case Text::formatsRead:
        // The list of formats is plain text with no link to the decoder, so a change in what can
        // be played shows here only if this line is edited by hand, as well as its counterpart in
        // any other language.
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
        // This message and the one for libraryErrorMessage separate two situations: here the index
        // could not be opened and the user is told the media files are untouched, while the other
        // suggests a retry and copying the details, the action labelled by copyDetails.
        return "L'index de la bibliothèque n'a pas pu s'ouvrir. Vos fichiers ne sont pas touchés.";
    case Text::libraryErrorTitle: return "La bibliothèque ne s'ouvre pas";
    case Text::libraryErrorMessage:
        return "Rien n'a été modifié. Réessayez ; si cela continue, copiez les détails pour le support.";
    case Text::playbackMissingTitle: return "Fichier introuvable";
    case Text::playbackMissingMessage:
        // Says that the entry keeps its place in the library, so it describes a file that cannot
        // be reached, not one that has been removed from the list.
        return "Le fichier a été déplacé, renommé, ou son disque est débranché. Il garde sa place dans la bibliothèque.";
    case Text::playbackAccessTitle: return "Accès refusé";
    case Text::playbackAccessMessage:
        return "Le système ne laisse pas Kestova Media lire ce fichier. Les autres fichiers fonctionnent.";
    case Text::playbackFormatTitle: return "Format non pris en charge";
    case Text::playbackFormatMessage:
        return "Le moteur ne sait pas décoder ce fichier. Le fichier n'est pas modifié.";
    case Text::playbackDamagedTitle: return "Fichier endommagé";
    case Text::playbackDamagedMessage:
        // Differs from the format message by timing: here playback had begun and then stopped on
        // unreadable data, whereas playbackFormatMessage is for a file the engine cannot decode at
        // all.
        return "La lecture s'est arrêtée : une partie du fichier semble illisible. Le fichier n'est pas modifié.";
    case Text::playbackOtherTitle: return "Lecture impossible";
    case Text::playbackOtherMessage: return "Ce fichier n'a pas pu être lu. Rien n'a été modifié.";
    case Text::barShuffle: return "Aléatoire";
    case Text::barPrevious: return "Précédent";
    case Text::barPlay: return "Lecture";
    case Text::barPause: return "Pause";
    case Text::barNext: return "Suivant";
    // The three repeat labels name the current mode, not what a click will do, unlike barPlay and
    // barPause, which are single words for an action.
    case Text::barRepeatOff: return "Répéter : non";
    case Text::barRepeatAll: return "Répéter : tout";
    case Text::barRepeatOne: return "Répéter : ce titre";
    case Text::barPlaybackPosition: return "Position de lecture";
    case Text::barNothingPlaying: return "Rien en lecture";
    case Text::barOpenNowPlaying: return "Ouvrir En lecture";
    case Text::barLyrics: return "Paroles";
    case Text::barQueue: return "File d'attente";
    // The shortcut is written inside the label, so a new key binding means editing this text. Menu
    // entries instead keep their keys in separate identifiers such as menuPlayKey.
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
    // Language names stay in their own language, so that someone who cannot read French still
    // finds theirs. Only languageSystem, which names no language, is translated.
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    case Text::tracksTitle: return "Titres";
    case Text::favoritesTitle: return "Favoris";
    // French puts zero in the singular, so the plural pattern would read badly as "0 titres".
    // Hence three forms: 0 gives "Aucun titre", 1 gives "1 titre", and 12 put into {n} gives "12
    // titres".
    case Text::tracksCountZero: return "Aucun titre";
    case Text::tracksCountOne: return "1 titre";
    case Text::tracksCountOther: return "{n} titres";
    case Text::tracksFilterHint: return "Filtrer les titres";
    case Text::tracksPlayAll: return "Tout lire";
    case Text::chipAll: return "Tous";
    case Text::chipFavorites: return "Favoris";
    case Text::chipNeverPlayed: return "Jamais écoutés";
    case Text::chipHiRes: return "Hi-res";
    // Repeats the wording of navMissing and adds the count after a dot. Because the noun comes
    // first and stands as a heading, one pattern serves for all counts.
    case Text::chipMissing: return "Introuvables · {n}";
    case Text::chipAddedThisMonth: return "Ajoutés ce mois";
    case Text::columnNumber: return "#";
    case Text::columnTitle: return "Titre";
    case Text::columnArtist: return "Artiste";
    case Text::columnAlbum: return "Album";
    case Text::columnFormat: return "Format";
    case Text::columnDuration: return "Durée";
    case Text::sortBy: return "Trier par {column}";
    // A fragment, not a sentence: the leading comma and space let it follow another text directly.
    // Joined to sortBy with column "Durée", it reads "Trier par Durée, tri croissant". Trimming
    // the start would run the two together.
    case Text::sortAscending: return ", tri croissant";
    case Text::sortDescending: return ", tri décroissant";
    case Text::trackFileMissing: return "Fichier introuvable";
    case Text::trackLocate: return "Localiser";
    case Text::heartRemove: return "Retirer des favoris";
    case Text::heartAdd: return "Ajouter aux favoris";
    case Text::noFavoritesTitle: return "Aucun favori pour l'instant";
    // Names two screens by their visible labels; "Titres" is the text of navTracks. If that label
    // changes, this sentence must follow or it will send the user to a name that is not on screen.
    case Text::noFavoritesText: return "Touchez le cœur d'un titre, dans Titres ou En lecture, pour le retrouver ici.";
    case Text::noTracksTitle: return "Aucun titre pour l'instant";
    // Quotes the label returned for spaceGet, so the two have to be changed together.
    case Text::noTracksText: return "Ajoutez un dossier de musique ou téléchargez un titre depuis Zuroviz.";
    case Text::menuPlay: return "Lire";
    // Key names are localised as they are printed on French keyboards, "Entrée" here and "Suppr"
    // for menuRemoveKey. They are for display only and cannot serve as key identifiers.
    case Text::menuPlayKey: return "Entrée";
    case Text::menuLocate: return "Localiser…";
    case Text::menuPlayNext: return "Lire ensuite";
    case Text::menuPlayNextKey: return "Ctrl Entrée";
    case Text::menuAddToQueue: return "Ajouter à la file";
    case Text::menuAddToPlaylist: return "Ajouter à une playlist…";
    case Text::menuStartRadio: return "Radio de ce titre";
    case Text::menuEditTags: return "Modifier les tags";
    case Text::menuEditTagsKey: return "Ctrl I";
    case Text::menuShowFile: return "Afficher dans le gestionnaire de fichiers";
    case Text::menuRemove: return "Retirer…";
    case Text::menuRemoveKey: return "Suppr";
    // The singular leaves out the number, while the plural carries {n}. There is no zero form in
    // this group, so a caller should have at least one track before asking for either text.
    case Text::toastPlayNextOne: return "Le titre sera lu ensuite";
    case Text::toastPlayNextOther: return "Les {n} titres seront lus ensuite";
    case Text::toastQueuedOne: return "1 titre ajouté à la file";
    case Text::toastQueuedOther: return "{n} titres ajoutés à la file";
    case Text::removeTitleOne: return "Retirer ce fichier de la bibliothèque ?";
    case Text::removeTitleOther: return "Retirer ces {n} fichiers de la bibliothèque ?";
    case Text::removeText: return "Ils quittent la bibliothèque, les playlists et la reprise de lecture. Aucun fichier n'est supprimé du disque : s'ils réapparaissent, ouvrez-les pour les ajouter à nouveau.";
    case Text::cancel: return "Annuler";
    case Text::removeConfirm: return "Retirer";
    case Text::selectedOne: return "1 sélectionné";
    case Text::selectedOther: return "{n} sélectionnés";
    case Text::selectionAddTo: return "Ajouter à…";
    case Text::selectionClear: return "Désélectionner";
    case Text::playlistPickTitle: return "Ajouter à une playlist";
    case Text::playlistNew: return "Nouvelle playlist…";
    case Text::playlistNameHint: return "Nom de la playlist";
    case Text::playlistCreate: return "Créer";
    // Even the singular has a placeholder here, so substitution cannot be skipped when the count
    // is 1. The French quotation marks are already in the text; pass the bare playlist name, as in
    // "1 titre ajouté à « Route »".
    case Text::playlistAddedOne: return "1 titre ajouté à « {name} »";
    case Text::playlistAddedOther: return "{n} titres ajoutés à « {name} »";
    case Text::sheetGoToAlbum: return "Voir l'album";
    case Text::sheetGoToArtist: return "Voir l'artiste";
    case Text::sheetTrackInfo: return "Infos du morceau";
    case Text::radioStarted: return "Radio lancée : des titres proches suivent";
    case Text::radioEmpty: return "Pas assez de titres dans votre bibliothèque pour une radio";
    case Text::infoTitle: return "Titre";
    case Text::infoArtist: return "Artiste";
    case Text::infoAlbum: return "Album";
    case Text::infoFormat: return "Format";
    case Text::infoDuration: return "Durée";
    case Text::infoPlays: return "Écoutes";
    case Text::playsZero: return "aucune écoute";
    case Text::playsOne: return "1 écoute";
    // The placeholder is {count}, whereas the track and folder counts use {n}. Replacing the wrong
    // name leaves the braces visible to the user, so check the spelling for each identifier. The
    // lowercase forms suit a value shown after a label such as infoPlays.
    case Text::playsOther: return "{count} écoutes";
    case Text::infoFile: return "Fichier";
    case Text::kindMusic: return "Musique";
    case Text::kindVideo: return "Vidéo";
    case Text::kindFocus: return "Focus";
    case Text::folderRemove: return "Retirer ce dossier";
    // Extends the text of folderRemove with the path, so that otherwise identical buttons can be
    // told apart when several folders are listed.
    case Text::folderRemoveLabel: return "Retirer ce dossier {path}";
    case Text::folderCountZero: return "aucun fichier audio ou vidéo";
    case Text::folderCountOne: return "1 fichier audio ou vidéo";
    case Text::folderCountOther: return "{n} fichiers audio ou vidéo";
    case Text::scanHeading: return "{done} fichiers sur environ {total}";
    // French typography puts a space before the percent sign. The sign is in the text, so the
    // value must be the bare number: 42 gives "42 %".
    case Text::scanPercent: return "{percent} %";
    // These labels hold no placeholder and are fixed in the plural, so any figure has to be shown
    // beside them rather than inside them.
    case Text::statTracks: return "titres";
    case Text::statAlbums: return "albums";
    case Text::statVideos: return "vidéos";
    case Text::statUnreadable: return "illisibles";
    case Text::welcomeStepAppearance: return "Langue et apparence";
    case Text::welcomeStepFolders: return "Dossiers";
    case Text::welcomeStepScan: return "Analyse";
    case Text::welcomeHeadline: return "Votre musique, vos films et vos cours, au même endroit.";
    case Text::welcomeSubline: return "Tout reste sur cet ordinateur. Aucun compte, aucune donnée envoyée.";
    // Refers to the settings page by the text of navSettings, so renaming that page means changing
    // this line as well.
    case Text::welcomeFootnote: return "Lecture locale, sans télémétrie. Modifiable plus tard dans Réglages.";
    case Text::welcomeSkip: return "Passer";
    case Text::welcomeLanguage: return "Langue";
    case Text::welcomeTheme: return "Thème";
    case Text::welcomeThemeDark: return "Sombre";
    case Text::welcomeThemeLight: return "Clair";
    case Text::welcomeThemeSystem: return "Suivre le système";
    case Text::welcomeContinue: return "Continuer";
    case Text::welcomeFoldersTitle: return "Où sont vos fichiers ?";
    case Text::welcomeFoldersSubline: return "Kestova Media lit ces dossiers sans les modifier ni les déplacer. Les nouveaux fichiers apparaissent à chaque lancement.";
    case Text::welcomeAddFolder: return "Ajouter un dossier…";
    case Text::welcomeBack: return "Retour";
    case Text::foldersZero: return "aucun dossier";
    case Text::foldersOne: return "1 dossier";
    case Text::foldersOther: return "{n} dossiers";
    // {folders} expects a whole phrase, not a number, since no noun follows it. Choose among
    // foldersZero, foldersOne and foldersOther first, then insert the result: 3 folders and 1200
    // files give "3 dossiers · environ 1200 fichiers".
    case Text::foldersSummary: return "{folders} · environ {total} fichiers";
    case Text::welcomeScanButton: return "Analyser";
    case Text::welcomeScanTitle: return "Analyse de votre bibliothèque";
    case Text::welcomeScanSubline: return "Vous pouvez commencer à écouter : l'analyse continue en arrière-plan.";
    case Text::welcomeReadyNow: return "Déjà prêts";
    // Tells the user what still works without FFmpeg: titles, artists and albums are read, while
    // durations and thumbnails wait until it is installed. A change in what depends on it must be
    // reflected here.
    case Text::welcomeNoProber: return "FFmpeg n'est pas installé à côté de l'application : titres, artistes et albums sont lus ; durées et vignettes le seront quand il le sera.";
    case Text::welcomeEco: return "Analyse en arrière-plan, un fichier à la fois (mode éco).";
    case Text::welcomeStart: return "Commencer à écouter";
    case Text::tagEditTitle: return "Modifier les tags";
    case Text::tagFillFromName: return "Remplir depuis le nom du fichier";
    case Text::tagRenameChip: return "Renommer le fichier « Artiste - Titre »";
    case Text::tagLabelTitle: return "Titre";
    case Text::tagLabelArtist: return "Artiste";
    // Wording for works that have no performer in the musical sense. It sits beside the artist
    // label, as tagLabelSeries does beside the album and tagLabelLicense beside the comment, so a
    // form can pick the variant that suits the content.
    case Text::tagLabelDirector: return "Réalisateur / auteur";
    case Text::tagLabelAlbumArtist: return "Artiste de l’album";
    case Text::tagLabelAlbum: return "Album";
    case Text::tagLabelSeries: return "Série / collection";
    case Text::tagLabelYear: return "Année";
    case Text::tagLabelGenre: return "Genre";
    case Text::tagLabelTrackNo: return "N° de piste";
    case Text::tagLabelDiscNo: return "N° de disque";
    case Text::tagLabelComment: return "Commentaire";
    case Text::tagLabelLicense: return "Licence / commentaire";
    case Text::tagLyricsLabel: return "Paroles (facultatif)";
    case Text::tagLyricsHint: return "Collez le texte ou le contenu d’un fichier .lrc";
    case Text::tagWholeNumber: return "Nombre entier attendu";
    // The dot is part of the text, so {target} must come without its extension and {ext} without a
    // leading dot. "Artiste - Titre" and "flac" give "Artiste - Titre.flac"; passing ".flac" would
    // double the dot.
    case Text::tagRenameNote: return "Le fichier sera renommé : {target}.{ext}";
    case Text::tagQualityNote: return "Modifier un tag ne change pas la qualité audio ou vidéo.";
    case Text::tagNoCover: return "Aucune pochette";
    case Text::tagCoverBusy: return "Préparation de la pochette…";
    case Text::tagChooseImage: return "Choisir une image…";
    case Text::tagSourceThumbnail: return "Miniature de la source";
    case Text::tagNoSourceThumbnail: return "La source n’a pas fourni de miniature";
    // No unit follows {time}, so the value has to arrive already formatted, for instance "1:05".
    case Text::tagCaptureFrame: return "Capturer l’image à {time}";
    case Text::tagRemoveCover: return "Retirer la pochette";
    // The formats and the 1000 px limit are literal text, so a different limit in the image
    // handling would not appear here by itself. The note also says the cover applies at once,
    // unlike the tags, which have the tagSave button.
    case Text::tagCoverNote: return "JPEG, PNG, WebP, BMP ou GIF. Réduite à 1000 px et gardée dans la bibliothèque, appliquée tout de suite ; le fichier n’est pas modifié.";
    case Text::tagPictures: return "Images";
    case Text::tagWriteToFile: return "Écrire aussi dans le fichier (sinon : bibliothèque Kestova Media seulement)";
    case Text::tagLibraryOnlyNote: return "Ce format garde ses tags dans la bibliothèque Kestova Media seulement.";
    case Text::tagSave: return "Enregistrer";
    // Two success messages exist because saving can reach the file or stop at the library. The
    // choice must follow what was actually written, since the second one assures the user that the
    // file is unchanged.
    case Text::tagSavedToFile: return "Tags écrits dans le fichier.";
    case Text::tagSavedLibrary: return "Tags enregistrés dans la bibliothèque. Fichier inchangé.";
    case Text::tagCoverUpdated: return "Pochette mise à jour";
    case Text::tagCoverRemoved: return "Pochette retirée";
    case Text::tagErrorUnsupported: return "Ce type de fichier ne prend pas de tags : rien n’a été enregistré.";
    // Promises that nothing was saved at all, in the library included, so it does not fit a case
    // where the library was updated and only the file write failed.
    case Text::tagErrorWrite: return "Les tags n’ont pas pu être écrits dans le fichier : rien n’a été enregistré.";
    case Text::tagErrorInvalidName: return "Ce nom ne peut pas être utilisé.";
    case Text::tagErrorNotFound: return "Ce titre n’est plus dans la bibliothèque.";
    case Text::tagErrorCoverRefused: return "Cette image ne peut pas servir de pochette (format ou taille).";
    case Text::tagErrorOther: return "La bibliothèque n’a pas pu faire ce changement.";
    case Text::nowBack: return "Retour";
    case Text::nowShowVideo: return "Revoir la vidéo";
    case Text::nowNothingPlaying: return "Rien en lecture";
    case Text::nowAddFavorite: return "Ajouter aux favoris";
    case Text::nowRemoveFavorite: return "Retirer des favoris";
    case Text::nowSpeed: return "Vitesse";
    case Text::nowEqualizer: return "Égaliseur";
    case Text::nowRecord: return "Vinyle";
    case Text::nowShowCover: return "Afficher la pochette";
    case Text::nowShowRecord: return "Afficher le vinyle";
    case Text::nowWatchClip: return "Voir le clip";
    case Text::nowLyrics: return "Paroles";
    case Text::nowQueue: return "File";
    case Text::nowSound: return "Son";
    case Text::nowSleepTimer: return "Minuteur";
    case Text::nowEndOfTrack: return "Fin du titre";
    case Text::nowTimerOff: return "Désactiver le minuteur";
    // The trailing space is deliberate content: the remaining time is appended directly, giving
    // for example "Arrêt dans 12:30". Trimming it would glue the time to the word.
    case Text::nowStopsIn: return "Arrêt dans ";
    }
    // Reached when the value matches no case, for example an integer cast to the enum. The view is
    // empty and its data() is null, so test empty() before handing the pointer to code that
    // expects a C string.
    return {};
}

} // namespace kestova::l10n
