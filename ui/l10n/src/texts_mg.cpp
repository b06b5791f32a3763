/*
 * Turns a text key into its Malagasy wording through one switch that returns string literals, so
 * there is no state and a returned view stays valid for the whole run. Callers reach it with
 * lookup_l10n(Language::mg) and get the raw template back. Names in braces, such as {count} or
 * {path}, are places whose values are put in afterwards by helpers such as fill, plural and
 * database_problem_text. The tests compare the place names of a text with those of its English
 * version, so a place can be moved within a sentence but not renamed, added or dropped here alone.
 */
#include "texts.hpp"

namespace kestova::l10n {

// The view points straight at a literal: nothing is copied or allocated, and the caller has
// nothing to free. Its size counts UTF-8 bytes, not letters, so "Foròny" has six letters but a
// size of 7. Keep the source in UTF-8, since "·", "…" and the « » quotes go out just as they are
// stored here.
std::string_view L10nMg::text(Text text) const {
    // The switch has no default label, so a compiler with switch warnings on can point at an
    // enumerator that has no case. Adding a default would silence that.
    switch (text) {
    // Other texts write the application name out in full instead of using a place for it. A new
    // name therefore has to be changed in each of those sentences too, not just here.
    case Text::appTitle: return "Kestova Media";
    case Text::windowMinimize: return "Ahenoy";
    case Text::windowMaximize: return "Halehibeazo";
    case Text::windowRestore: return "Averina";
    // Both test files expect this exact word: one through windowClose(), the other through a QML
    // binding after a switch to "mg". Rewording it means changing them as well.
    case Text::windowClose: return "Hidio";
    case Text::djSessionDefault: return "Fety";
    case Text::navHome: return "Fandraisana";
    case Text::navDownloads: return "Fisintonana";
    case Text::navBrowser: return "Mpitety tranonkala";
    case Text::navTorrents: return "Torrent";
    case Text::navHistory: return "Tantara";
    case Text::navPcTools: return "Fitaovana PC";
    case Text::navMusic: return "Mozika";
    case Text::navOnline: return "An-tserasera";
    case Text::navAlbums: return "Rakikira";
    case Text::navArtists: return "Mpanakanto";
    case Text::navTracks: return "Hira";
    case Text::navPlaylists: return "Lisitra";
    case Text::navDj: return "DJ fianakaviana";
    case Text::navFavorites: return "Tiako indrindra";
    case Text::navCinema: return "Sinema";
    case Text::navMovies: return "Sarimihetsika sy andian-tantara";
    case Text::navPersonalVideos: return "Horonan-tsariko";
    case Text::navFocus: return "Focus";
    case Text::navPodcasts: return "Podcast sy lesona";
    case Text::navAudiobooks: return "Boky azo henoina";
    case Text::navLibrary: return "Tahiry";
    case Text::navMissing: return "Tsy hita";
    case Text::navDuplicates: return "Mitovy roa";
    case Text::navSettings: return "Fikirana";
    // This is the name of a space in the interface, and noTracksText sends the reader there by the
    // same word. The test on this name looks for it as a whole word, with its capital, in two
    // other texts only, so a new name must be carried into noTracksText by hand.
    case Text::spaceGet: return "Haka";
    case Text::spaceListen: return "Hihaino";
    // There is one wording for all counts, because "mandeha" does not change with the number: 1
    // gives "1 mandeha" and 5 gives "5 mandeha".
    case Text::downloadsRunning: return "{count} mandeha";
    case Text::downloadsPausedOffline: return "Mijanona · tsy misy aterineto";
    case Text::downloadsAllPaused: return "Mijanona daholo";
    case Text::downloadsNone: return "Tsy misy fisintonana";
    case Text::downloadsQueued: return "{count} miandry";
    case Text::searchHint: return "Hitady hira, sarimihetsika, podcast…";
    case Text::searchClear: return "Fafao ny fikarohana";
    case Text::searchKeyHint: return "Ctrl K";
    case Text::databaseProblemTitle: return "Tsy nisokatra ny tahirinao";
    // Several keys hold this same word: windowClose, startupFailedClose and toastClose too. They
    // are separate entries, so changing one button leaves the others as they are.
    case Text::databaseProblemClose: return "Hidio";
    case Text::databaseProblemTooNew:
        // The compiler joins the adjacent literals into one text, so the space at the end of a
        // piece is what keeps two words apart. With found 11 and supported 10 the bracket reads
        // "(fandrafetana 11, mijanona amin'ny fandrafetana 10 ity kinova ity)". A test looks for
        // that wording, straight apostrophe included, so a curly one would break the match.
        return "Nohavaozin'ny kinova Kestova Media vaovao kokoa ity tahiry ity : tsy afaka "
               "manokatra azy tsy misy loza ity kinova ity (fandrafetana {found}, mijanona amin'ny "
               "fandrafetana {supported} ity kinova ity).\n\nTsy novaina ny angonao. Apetraho ny "
               "kinova Kestova Media farany.";
    case Text::databaseProblemUpgradeFailed:
        // An empty backup path shows as the databaseProblemNoBackup text, giving "Dika tahiry :
        // tsy misy". An empty detail just leaves nothing after "Antsipiriany : ". The two labels
        // and the line breaks after them are matched by a test.
        return "Tsy nahomby ny fanavaozana ny tahirinao. Nofoanana izy : tsy novaina ny angonao."
               "\n\nDika tahiry : {backup}\nAntsipiriany : {detail}\n\nApetraho indray ny kinova "
               "Kestova Media teo aloha raha te hampiasa ity tahiry ity ianao.";
    case Text::databaseProblemBackup:
        // This text has only {detail}: the copy itself failed, so there is no backup path to show.
        // It tells the reader that the upgrade was not done and the data did not change, so it
        // fits only a failure that comes before the upgrade starts.
        return "Tsy nahavita nandika ny tahirinao i Kestova Media talohan'ny nanavaozana azy : tsy "
               "natao ny fanavaozana ary tsy novaina ny angonao.\n\nHamarino ny toerana malalaka "
               "ao amin'ny kapila dia alefaso indray i Kestova Media.\nAntsipiriany : {detail}";
    case Text::databaseProblemOpen:
        // Codes that have no wording of their own end up here: the tests pass "something_else" and
        // get the English version of this text. That is why it shows both the path and the raw
        // detail, the only clues left for an unknown cause.
        return "Tsy nisokatra ny tahirin'ny Kestova Media.\n\nRakitra : {path}\nAntsipiriany : "
               "{detail}";
    // Stands in for {backup} in the middle of a line, hence the small first letter and no full
    // stop.
    case Text::databaseProblemNoBackup: return "tsy misy";
    case Text::startupFailedTitle: return "Tsy nahavita nanomboka i Kestova Media";
    case Text::startupFailedText:
        return "Nisy olana teo am-panombohana an'i Kestova Media.\n\nAntsipiriany : {detail}";
    case Text::startupFailedClose: return "Hidio";
    case Text::pageNotFoundTitle: return "Tsy hita ny pejy";
    case Text::pageNotFoundText: return "Tsy misy efijery mifanaraka amin'ny toerana {location}.";
    case Text::screenPendingText: return "Mbola tsy misy ity efijery ity : {location}";
    case Text::formatsRead:
        // The formats are fixed words, not places. Nothing updates this list when the set of
        // readable formats changes, so it has to be edited along with it.
        return "Endrika vakiana : MP3, M4A, FLAC, OGG, Opus, WAV, AAC, ary amin'ny horonan-tsary MP4, MKV, WebM, MOV, AVI.";
    case Text::libraryAddFolder: return "Hanampy lahatahiry…";
    case Text::libraryOpenFiles: return "Sokafy rakitra…";
    case Text::libraryDownloadsFootnote:
        return "Misintona amin'ny Kestova Media ve ianao ? Tonga eto ho azy ny rakitra azonao.";
    case Text::mediaFileTypeGroup: return "Rakitra feo sy horonan-tsary";
    case Text::artistUnknown: return "Mpanakanto tsy fantatra";
    case Text::copyDetails: return "Adikao ny antsipiriany";
    case Text::detailsCopied: return "Voadika ny antsipiriany";
    case Text::retry: return "Andramo indray";
    case Text::skipToNext: return "Mandehana amin'ny manaraka";
    case Text::libraryRepairTitle: return "Tahiry tokony amboarina";
    case Text::libraryRepairMessage:
        // The second sentence promises that the user's files were not touched. The playback and
        // library messages further down make similar promises, so reuse one of them only for a
        // failure where that holds.
        return "Tsy nisokatra ny fanondroana ny tahiry. Tsy nokasihina ny rakitrao.";
    case Text::libraryErrorTitle: return "Tsy misokatra ny tahiry";
    case Text::libraryErrorMessage:
        return "Tsy nisy novaina. Andramo indray ; raha mitohy, adikao ny antsipiriany ho an'ny fanampiana.";
    case Text::playbackMissingTitle: return "Tsy hita ny rakitra";
    case Text::playbackMissingMessage:
        // Moved, renamed and disconnected are given as possible causes side by side, because a
        // missing path looks the same in all three cases. The last sentence says that the entry
        // stays in the library, so a missing file must not be dropped from it while this message
        // is shown.
        return "Nafindra, novana anarana, na tsy mifandray ny kapila misy azy ny rakitra. Mitazona ny toerany ao amin'ny tahiry izy.";
    case Text::playbackAccessTitle: return "Tsy nahazo alalana";
    case Text::playbackAccessMessage:
        return "Tsy avelan'ny rafitra hamaky ity rakitra ity i Kestova Media. Mandeha tsara ny rakitra hafa.";
    case Text::playbackFormatTitle: return "Endrika tsy raisina";
    case Text::playbackFormatMessage:
        return "Tsy hain'ny motera ny mamaky ity rakitra ity. Tsy novaina ny rakitra.";
    case Text::playbackDamagedTitle: return "Rakitra simba";
    case Text::playbackDamagedMessage:
        return "Nijanona ny fandefasana : toa tsy azo vakiana ny ampahany amin'ny rakitra. Tsy novaina ny rakitra.";
    case Text::playbackOtherTitle: return "Tsy azo alefa";
    case Text::playbackOtherMessage: return "Tsy voavaky ity rakitra ity. Tsy nisy novaina.";
    case Text::barShuffle: return "Mifangaro";
    case Text::barPrevious: return "Teo aloha";
    case Text::barPlay: return "Alefa";
    case Text::barPause: return "Ijanona";
    case Text::barNext: return "Manaraka";
    // The three repeat texts name the mode after the colon: off, all, or this track. The mute and
    // unmute texts below work the other way round and name the action that a press would take.
    case Text::barRepeatOff: return "Averina : tsia";
    case Text::barRepeatAll: return "Averina : daholo";
    case Text::barRepeatOne: return "Averina : ity hira ity";
    case Text::barPlaybackPosition: return "Toerana amin'ny fandefasana";
    case Text::barNothingPlaying: return "Tsy misy mandeha";
    case Text::barOpenNowPlaying: return "Sokafy ny mandeha";
    case Text::barLyrics: return "Tononkira";
    case Text::barQueue: return "Filaharana";
    case Text::barMiniPlayer: return "Mpamaky kely (Ctrl M)";
    case Text::barMute: return "Vonoy ny feo";
    case Text::barUnmute: return "Avereno ny feo";
    case Text::barVolume: return "Feo";
    case Text::toastClose: return "Hidio";
    case Text::themeDark: return "Maizina";
    case Text::themeLight: return "Mazava";
    case Text::themeSystem: return "Rafitra";
    case Text::densityComfortable: return "Malalaka";
    case Text::densityCompact: return "Mifanakaiky";
    case Text::playColorCoral: return "Koraly";
    case Text::playColorRose: return "Mavokely";
    case Text::playColorAmber: return "Amber";
    case Text::playColorBlue: return "Manga";
    case Text::languageSystem: return "Rafitra";
    // Each language is written in its own language, so a reader who knows no Malagasy can still
    // find theirs in the list. Translating these names would take that away.
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    case Text::tracksTitle: return "Hira";
    case Text::favoritesTitle: return "Tiako indrindra";
    case Text::tracksCountZero: return "Tsy misy hira";
    // Malagasy puts the number after the noun and does not change the noun, so One and Other
    // differ only in the number. The 1 is written out here. In Malagasy a count of 0 takes the One
    // form when there is no zero form, and would then read "Hira 1"; tracksCountZero is what gives
    // an empty list its own words.
    case Text::tracksCountOne: return "Hira 1";
    case Text::tracksCountOther: return "Hira {n}";
    case Text::tracksFilterHint: return "Sivano ny hira";
    case Text::tracksPlayAll: return "Alefaso daholo";
    case Text::chipAll: return "Daholo";
    case Text::chipFavorites: return "Tiako indrindra";
    case Text::chipNeverPlayed: return "Mbola tsy nohenoina";
    case Text::chipHiRes: return "Hi-res";
    case Text::chipMissing: return "Tsy hita · {n}";
    case Text::chipAddedThisMonth: return "Nampidirina tamin'ity volana ity";
    case Text::columnNumber: return "#";
    case Text::columnTitle: return "Lohateny";
    case Text::columnArtist: return "Mpanakanto";
    case Text::columnAlbum: return "Rakikira";
    case Text::columnFormat: return "Endrika";
    case Text::columnDuration: return "Faharetany";
    // {column} takes a column heading: with columnTitle the text reads "Alaharo araka ny
    // Lohateny".
    case Text::sortBy: return "Alaharo araka ny {column}";
    // This is a tail and not a text on its own, so the leading comma and space belong to it. After
    // the example above it gives "Alaharo araka ny Lohateny, filaharana miakatra". Trimming it
    // would run the two parts together.
    case Text::sortAscending: return ", filaharana miakatra";
    case Text::sortDescending: return ", filaharana midina";
    case Text::trackFileMissing: return "Tsy hita ny rakitra";
    case Text::trackLocate: return "Tadiavo";
    case Text::heartRemove: return "Esory amin'ny tiako indrindra";
    case Text::heartAdd: return "Ampidiro amin'ny tiako indrindra";
    case Text::noFavoritesTitle: return "Mbola tsy misy tiako indrindra";
    // Names two parts of the interface, "Hira" and "Mandeha". "Hira" is the navTracks text, so the
    // two have to change together or the hint points to a name that is not on screen.
    case Text::noFavoritesText: return "Tsindrio ny fon'ny hira iray, ao amin'ny Hira na Mandeha, mba hahitanao azy eto.";
    case Text::noTracksTitle: return "Mbola tsy misy hira";
    case Text::noTracksText: return "Ampio lahatahiry mozika na misintona hira avy amin'ny Haka.";
    case Text::menuPlay: return "Alefa";
    // The key names in this menu are those of a French keyboard: "Entrée" here and "Suppr" for
    // removal. This agrees with how Malagasy is treated elsewhere, where intl_locale("mg") gives
    // "fr" for dates and numbers.
    case Text::menuPlayKey: return "Entrée";
    case Text::menuLocate: return "Tadiavo…";
    case Text::menuPlayNext: return "Alefaso manaraka";
    case Text::menuPlayNextKey: return "Ctrl Entrée";
    case Text::menuAddToQueue: return "Ampio ao amin'ny filaharana";
    case Text::menuAddToPlaylist: return "Ampio ao amin'ny lisitra…";
    case Text::menuStartRadio: return "Radio avy amin'ity hira ity";
    case Text::menuEditTags: return "Ovay ny marika";
    case Text::menuEditTagsKey: return "Ctrl I";
    case Text::menuShowFile: return "Asehoy ao amin'ny mpitantana rakitra";
    case Text::menuRemove: return "Esory…";
    case Text::menuRemoveKey: return "Suppr";
    case Text::toastPlayNextOne: return "Halefa manaraka ny hira";
    case Text::toastPlayNextOther: return "Halefa manaraka ireo hira {n}";
    case Text::toastQueuedOne: return "Hira 1 nampidirina tao amin'ny filaharana";
    case Text::toastQueuedOther: return "Hira {n} nampidirina tao amin'ny filaharana";
    case Text::removeTitleOne: return "Hesorina ao amin'ny tahiry ve ity rakitra ity ?";
    case Text::removeTitleOther: return "Hesorina ao amin'ny tahiry ve ireo rakitra {n} ireo ?";
    // One body serves both removeTitleOne and removeTitleOther, so it has no count in it. It
    // promises that no file is deleted from the disk, only taken out of the library, the playlists
    // and the resume list. Any action confirmed with this text has to keep to that.
    case Text::removeText: return "Miala ao amin'ny tahiry, ny lisitra ary ny fanohizana izy ireo. Tsy misy rakitra voafafa ao amin'ny kapila : raha miseho indray izy, sokafy hampidirina indray.";
    case Text::cancel: return "Foanana";
    case Text::removeConfirm: return "Esory";
    case Text::selectedOne: return "1 voafidy";
    case Text::selectedOther: return "{n} voafidy";
    case Text::selectionAddTo: return "Ampio ao amin'ny…";
    case Text::selectionClear: return "Foano ny safidy";
    case Text::playlistPickTitle: return "Ampio ao amin'ny lisitra";
    case Text::playlistNew: return "Lisitra vaovao…";
    case Text::playlistNameHint: return "Anaran'ny lisitra";
    case Text::playlistCreate: return "Foròny";
    case Text::playlistAddedOne: return "Hira 1 nampidirina tao amin'ny « {name} »";
    // {name} is typed by the user and may itself contain braces. When both values go into a single
    // fill call, a playlist called "{n}" with 3 tracks gives "Hira 3 nampidirina tao amin'ny « {n}
    // »", because fill does not look again at what it has put in. A second pass over the result
    // would replace that name.
    case Text::playlistAddedOther: return "Hira {n} nampidirina tao amin'ny « {name} »";
    case Text::sheetGoToAlbum: return "Jereo ny rakikira";
    case Text::sheetGoToArtist: return "Jereo ny mpanakanto";
    case Text::sheetTrackInfo: return "Momba ilay hira";
    case Text::radioStarted: return "Natomboka ny radio: manaraka ireo hira mitovitovy";
    case Text::radioEmpty: return "Tsy ampy ny hira ao amin'ny tranombokinao hanaovana radio";
    case Text::infoTitle: return "Lohateny";
    case Text::infoArtist: return "Mpanakanto";
    case Text::infoAlbum: return "Rakikira";
    case Text::infoFormat: return "Endrika";
    case Text::infoDuration: return "Faharetany";
    case Text::infoPlays: return "Fihainoana";
    case Text::playsZero: return "tsy mbola nohenoina";
    case Text::playsOne: return "fihainoana 1";
    // The place is called {count} here, while most of the other Other texts use {n}. A value
    // passed under the wrong name is not put in, and the braces would then show on screen, since
    // fill leaves a place without a value as it is.
    case Text::playsOther: return "fihainoana {count}";
    case Text::infoFile: return "Rakitra";
    case Text::kindMusic: return "Mozika";
    case Text::kindVideo: return "Horonan-tsary";
    case Text::kindFocus: return "Focus";
    case Text::folderRemove: return "Esory ity lahatahiry ity";
    // Has the same words as folderRemove plus the path, so that two folders in one list get
    // different labels.
    case Text::folderRemoveLabel: return "Esory ity lahatahiry ity {path}";
    case Text::folderCountZero: return "tsy misy rakitra feo na horonan-tsary";
    case Text::folderCountOne: return "rakitra feo na horonan-tsary 1";
    case Text::folderCountOther: return "rakitra feo na horonan-tsary {n}";
    // "eo ho eo" means "about" and goes with {total}, so the text presents the total as an
    // estimate: 40 of 200 reads "Rakitra 40 amin'ny 200 eo ho eo".
    case Text::scanHeading: return "Rakitra {done} amin'ny {total} eo ho eo";
    case Text::scanPercent: return "{percent} %";
    // These four have no place for a number and start with a small letter, as words to set beside
    // a figure shown on its own. They need no plural forms, because the Malagasy noun is the same
    // for 1 and for 500.
    case Text::statTracks: return "hira";
    case Text::statAlbums: return "rakikira";
    case Text::statVideos: return "horonan-tsary";
    case Text::statUnreadable: return "tsy azo vakiana";
    case Text::welcomeStepAppearance: return "Fiteny sy endrika";
    case Text::welcomeStepFolders: return "Lahatahiry";
    case Text::welcomeStepScan: return "Fandinihana";
    case Text::welcomeHeadline: return "Ny mozikanao, ny sarimihetsikanao ary ny lesonao, amin'ny toerana iray.";
    case Text::welcomeSubline: return "Mijanona ao amin'ity solosaina ity ny zava-drehetra. Tsy misy kaonty, tsy misy angona alefa.";
    // Sends the reader to "Fikirana", the navSettings text. Keep the two words the same.
    case Text::welcomeFootnote: return "Fandefasana eto an-toerana, tsy misy fanaraha-maso. Azo ovaina any aoriana ao amin'ny Fikirana.";
    case Text::welcomeSkip: return "Dinganina";
    case Text::welcomeLanguage: return "Fiteny";
    case Text::welcomeTheme: return "Loko ankapobeny";
    case Text::welcomeThemeDark: return "Maizina";
    case Text::welcomeThemeLight: return "Mazava";
    case Text::welcomeThemeSystem: return "Manaraka ny rafitra";
    case Text::welcomeContinue: return "Tohizo";
    case Text::welcomeFoldersTitle: return "Aiza ny rakitrao ?";
    case Text::welcomeFoldersSubline: return "Mamaky ireo lahatahiry ireo i Kestova Media nefa tsy manova na mamindra azy. Miseho isaky ny manomboka ny rakitra vaovao.";
    case Text::welcomeAddFolder: return "Hanampy lahatahiry…";
    case Text::welcomeBack: return "Hiverina";
    case Text::foldersZero: return "tsy misy lahatahiry";
    case Text::foldersOne: return "lahatahiry 1";
    case Text::foldersOther: return "lahatahiry {n}";
    // {folders} takes a finished phrase and not a bare number, since the sentence has no word for
    // folders of its own. Build it first from foldersZero, foldersOne or foldersOther: 3 folders
    // and 200 files give "lahatahiry 3 · rakitra 200 eo ho eo".
    case Text::foldersSummary: return "{folders} · rakitra {total} eo ho eo";
    case Text::welcomeScanButton: return "Diniho";
    case Text::welcomeScanTitle: return "Fandinihana ny tahirinao";
    case Text::welcomeScanSubline: return "Afaka manomboka mihaino ianao : mitohy ao ambadika ny fandinihana.";
    case Text::welcomeReadyNow: return "Efa vonona";
    // Says what still works without FFmpeg (title, artist and album) and what has to wait for it
    // (durations and thumbnails). If the split between the two changes, this sentence has to
    // follow.
    case Text::welcomeNoProber: return "Tsy voapetraka eo akaikin'ny rindranasa ny FFmpeg : vakiana ny lohateny, mpanakanto ary rakikira ; ny faharetany sy ny sary kely rehefa voapetraka izy.";
    case Text::welcomeEco: return "Fandinihana ao ambadika, rakitra iray isaky ny mandeha (fomba mitsitsy).";
    case Text::welcomeStart: return "Manomboka mihaino";
    case Text::tagEditTitle: return "Ovay ny marika";
    case Text::tagFillFromName: return "Fenoy avy amin'ny anaran'ny rakitra";
    // The words between the quotes show the pattern of the new file name, artist then title. They
    // repeat tagLabelArtist and tagLabelTitle, so the reader can match them with the fields of the
    // form.
    case Text::tagRenameChip: return "Ovay anarana ny rakitra « Mpanakanto - Lohateny »";
    case Text::tagLabelTitle: return "Lohateny";
    case Text::tagLabelArtist: return "Mpanakanto";
    case Text::tagLabelDirector: return "Mpitantana / mpanoratra";
    case Text::tagLabelAlbumArtist: return "Mpanakanton'ny rakikira";
    case Text::tagLabelAlbum: return "Rakikira";
    case Text::tagLabelSeries: return "Andian-tantara / fanangonana";
    case Text::tagLabelYear: return "Taona";
    case Text::tagLabelGenre: return "Karazany";
    case Text::tagLabelTrackNo: return "Laharan'ny hira";
    case Text::tagLabelDiscNo: return "Laharan'ny kapila";
    case Text::tagLabelComment: return "Fanamarihana";
    case Text::tagLabelLicense: return "Fahazoan-dalana / fanamarihana";
    case Text::tagLyricsLabel: return "Tononkira (tsy voatery)";
    case Text::tagLyricsHint: return "Apetaho ny lahatsoratra na ny votoatin'ny rakitra .lrc";
    case Text::tagWholeNumber: return "Isa feno no andrasana";
    // The dot stands in the text, so {ext} must come without one: "Artist - Title" and "mp3" give
    // "Artist - Title.mp3", while ".mp3" would give two dots.
    case Text::tagRenameNote: return "Hovana anarana ny rakitra : {target}.{ext}";
    case Text::tagQualityNote: return "Tsy manova ny kalitaon'ny feo na horonan-tsary ny fanovana marika.";
    case Text::tagNoCover: return "Tsy misy fonony";
    case Text::tagCoverBusy: return "Manomana ny fonony…";
    case Text::tagChooseImage: return "Misafidiana sary…";
    case Text::tagSourceThumbnail: return "Sary kelin'ny loharano";
    case Text::tagNoSourceThumbnail: return "Tsy nanome sary kely ny loharano";
    case Text::tagCaptureFrame: return "Alaivo ny sary amin'ny {time}";
    case Text::tagRemoveCover: return "Esory ny fonony";
    // The picture formats and the 1000 px are fixed words. A change to either limit in the code
    // that prepares covers does not show up here by itself.
    case Text::tagCoverNote: return "JPEG, PNG, WebP, BMP na GIF. Ahena ho 1000 px ary tazonina ao amin'ny tahiry, ampiharina avy hatrany ; tsy ovaina ny rakitra.";
    case Text::tagPictures: return "Sary";
    case Text::tagWriteToFile: return "Soraty ao amin'ny rakitra koa (raha tsy izany : ao amin'ny tahirin'ny Kestova Media ihany)";
    case Text::tagLibraryOnlyNote: return "Ao amin'ny tahirin'ny Kestova Media ihany no itazonan'ity endrika ity ny marika.";
    case Text::tagSave: return "Tehirizo";
    case Text::tagSavedToFile: return "Voasoratra ao amin'ny rakitra ny marika.";
    // The counterpart of tagSavedToFile, for tags that went into the library only. It says
    // outright that the file did not change, so choose between the two by what was really written
    // and not by what the user ticked.
    case Text::tagSavedLibrary: return "Voatahiry ao amin'ny tahiry ny marika. Tsy niova ny rakitra.";
    case Text::tagCoverUpdated: return "Nohavaozina ny fonony";
    case Text::tagCoverRemoved: return "Nesorina ny fonony";
    case Text::tagErrorUnsupported: return "Tsy mandray marika ity karazana rakitra ity : tsy nisy voatahiry.";
    // Like tagErrorUnsupported, this tells the user that nothing at all was saved. It is true only
    // if the library edit was given up together with the write to the file.
    case Text::tagErrorWrite: return "Tsy voasoratra tao amin'ny rakitra ny marika : tsy nisy voatahiry.";
    case Text::tagErrorInvalidName: return "Tsy azo ampiasaina ity anarana ity.";
    case Text::tagErrorNotFound: return "Tsy ao amin'ny tahiry intsony ity hira ity.";
    case Text::tagErrorCoverRefused: return "Tsy azo atao fonony ity sary ity (endrika na habe).";
    case Text::tagErrorOther: return "Tsy vitan'ny tahiry ity fanovana ity.";
    case Text::nowBack: return "Hiverina";
    case Text::nowShowVideo: return "Jereo indray ny horonan-tsary";
    case Text::nowNothingPlaying: return "Tsy misy mandeha";
    case Text::nowAddFavorite: return "Ampidiro amin'ny tiako indrindra";
    case Text::nowRemoveFavorite: return "Esory amin'ny tiako indrindra";
    case Text::nowSpeed: return "Hafainganana";
    case Text::nowEqualizer: return "Mpandanja feo";
    case Text::nowRecord: return "Kapila";
    case Text::nowShowCover: return "Asehoy ny fonony";
    case Text::nowShowRecord: return "Asehoy ho kapila";
    case Text::nowWatchClip: return "Jereo ny horonantsary";
    case Text::nowLyrics: return "Tononkira";
    case Text::nowQueue: return "Filaharana";
    case Text::nowSound: return "Feo";
    case Text::nowSleepTimer: return "Fameram-potoana";
    case Text::nowEndOfTrack: return "Fiafaran'ny hira";
    case Text::nowTimerOff: return "Ajanony ny fameram-potoana";
    // The space at the end is needed: there is no place in this text, so the remaining time has to
    // be added after it. Without the space the time would stick to the last word.
    case Text::nowStopsIn: return "Hijanona afaka ";
    }
    // Reached for a value that has no case above. The caller gets an empty view and no error, and
    // the test that walks through all the keys reports such a text as empty.
    return {};
}

} // namespace kestova::l10n
