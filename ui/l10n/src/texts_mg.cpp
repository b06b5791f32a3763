#include "texts.hpp"

namespace kestova::l10n {

std::string_view L10nMg::text(Text text) const {
    switch (text) {
    case Text::appTitle: return "Kestova Media";
    case Text::windowMinimize: return "Ahenoy";
    case Text::windowMaximize: return "Halehibeazo";
    case Text::windowRestore: return "Averina";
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
    case Text::spaceGet: return "Haka";
    case Text::spaceListen: return "Hihaino";
    case Text::downloadsRunning: return "{count} mandeha";
    case Text::downloadsPausedOffline: return "Mijanona · tsy misy aterineto";
    case Text::downloadsAllPaused: return "Mijanona daholo";
    case Text::downloadsNone: return "Tsy misy fisintonana";
    case Text::downloadsQueued: return "{count} miandry";
    case Text::searchHint: return "Hitady hira, sarimihetsika, podcast…";
    case Text::searchClear: return "Fafao ny fikarohana";
    case Text::searchKeyHint: return "Ctrl K";
    case Text::databaseProblemTitle: return "Tsy nisokatra ny tahirinao";
    case Text::databaseProblemClose: return "Hidio";
    case Text::databaseProblemTooNew:
        return "Nohavaozin'ny kinova Kestova Media vaovao kokoa ity tahiry ity : tsy afaka "
               "manokatra azy tsy misy loza ity kinova ity (fandrafetana {found}, mijanona amin'ny "
               "fandrafetana {supported} ity kinova ity).\n\nTsy novaina ny angonao. Apetraho ny "
               "kinova Kestova Media farany.";
    case Text::databaseProblemUpgradeFailed:
        return "Tsy nahomby ny fanavaozana ny tahirinao. Nofoanana izy : tsy novaina ny angonao."
               "\n\nDika tahiry : {backup}\nAntsipiriany : {detail}\n\nApetraho indray ny kinova "
               "Kestova Media teo aloha raha te hampiasa ity tahiry ity ianao.";
    case Text::databaseProblemBackup:
        return "Tsy nahavita nandika ny tahirinao i Kestova Media talohan'ny nanavaozana azy : tsy "
               "natao ny fanavaozana ary tsy novaina ny angonao.\n\nHamarino ny toerana malalaka "
               "ao amin'ny kapila dia alefaso indray i Kestova Media.\nAntsipiriany : {detail}";
    case Text::databaseProblemOpen:
        return "Tsy nisokatra ny tahirin'ny Kestova Media.\n\nRakitra : {path}\nAntsipiriany : "
               "{detail}";
    case Text::databaseProblemNoBackup: return "tsy misy";
    case Text::startupFailedTitle: return "Tsy nahavita nanomboka i Kestova Media";
    case Text::startupFailedText:
        return "Nisy olana teo am-panombohana an'i Kestova Media.\n\nAntsipiriany : {detail}";
    case Text::startupFailedClose: return "Hidio";
    case Text::pageNotFoundTitle: return "Tsy hita ny pejy";
    case Text::pageNotFoundText: return "Tsy misy efijery mifanaraka amin'ny toerana {location}.";
    case Text::screenPendingText: return "Mbola tsy misy ity efijery ity : {location}";
    case Text::formatsRead:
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
        return "Tsy nisokatra ny fanondroana ny tahiry. Tsy nokasihina ny rakitrao.";
    case Text::libraryErrorTitle: return "Tsy misokatra ny tahiry";
    case Text::libraryErrorMessage:
        return "Tsy nisy novaina. Andramo indray ; raha mitohy, adikao ny antsipiriany ho an'ny fanampiana.";
    case Text::playbackMissingTitle: return "Tsy hita ny rakitra";
    case Text::playbackMissingMessage:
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
    case Text::languageFrench: return "Français";
    case Text::languageEnglish: return "English";
    case Text::languageMalagasy: return "Malagasy";
    }
    return {};
}

} // namespace kestova::l10n
