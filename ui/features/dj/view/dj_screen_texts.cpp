/*
 * Holds the fixed wording of the DJ screen and of its notices in three languages and looks it up
 * by enumerator. Two constexpr tables carry the strings, one row per enumerator, and a row's
 * position equals the enumerator's numeric value. djScreenText() and djNoticeText() turn their
 * argument into an index, take that row and let pick() choose the column for the language. Nothing
 * searches or compares keys at run time: the two static_asserts have already proved the order
 * while compiling. Places such as "{name}" come back unfilled, and the views point into string
 * literals, so they outlive the call.
 */
#include "dj_screen_texts.hpp"

#include <array>

namespace kestova::dj {
namespace {

using T = DjScreenText;
// Rows are filled by position, so the strings must be written in the order English, French,
// Malagasy. Two swapped strings still compile and would show the wrong language, because the
// compile-time check looks at the keys alone.
struct Row {
    // Read by inOrder() only. The lookup goes by the row's position, and the key is what lets the
    // compiler prove that the position is the right one.
    T key;
    std::string_view en, fr, mg;
};

// One row per text, in the order of DjScreenText (checked at compile time below).
constexpr Row kRows[] = {
    {T::titleHalf, "RAVEVI DE", "RE ZIDERORU", "DJ FIANAKAVIANA"},
    {T::titleLabel, "Ravevi DE", "RE zideroru", "DJ fianakaviana"},
    {T::back, "‹ LISTEN", "‹ ÉCOUTER", "‹ HIHAINO"},
    {T::backLabel, "Back to Listen, the party goes on", "Revenir à Écouter, la soirée continue",
     "Hiverina amin'ny Hihaino, mitohy ny fety"},
    {T::sessionCaption, "SESSION", "SESSION", "FETY"},
    {T::manual, "MANUAL", "MANUEL", "TANANA"},
    {T::autoDj, "AUTO DJ", "AUTO DJ", "AUTO DJ"},
    {T::masterLabel, "Master volume", "Volume général", "Feo ankapobeny"},
    {T::percent, "{value} %", "{value} %", "{value} %"},
    {T::pauseAll, "PAUSE ALL", "TOUT SUSPENDRE", "AJANONY DAHOLO"},
    {T::end, "END", "TERMINER", "AMARANO"},
    {T::endLabel, "End the DJ session", "Terminer la session DJ", "Amarano ny fety DJ"},
    {T::tagPause, "PAUSE", "PAUSE", "MIJANONA"},
    {T::tagAuto, "AUTO DJ", "AUTO DJ", "AUTO DJ"},
    {T::tagDj, "DJ", "DJ", "DJ"},
    {T::resumeParty, "RESUME THE PARTY", "REPRENDRE LA SOIRÉE", "TOHIZO NY FETY"},
    {T::resumeAuto, "RESUME AUTO DJ", "REPRENDRE AUTO DJ", "TOHIZO NY AUTO DJ"},
    {T::retryLoad, "TRY AGAIN", "RÉESSAYER", "ANDRAMO INDRAY"},
    {T::closeMessage, "Close the message", "Fermer le message", "Hidio ny hafatra"},
    {T::audio, "AUDIO: {state}", "AUDIO : {state}", "FEO : {state}"},
    {T::audioDj, "DJ SESSION", "SESSION DJ", "FETY DJ"},
    {T::audioFree, "FREE", "LIBRE", "MALALAKA"},
    {T::player, "REGULAR PLAYER: {state}", "LECTEUR NORMAL : {state}", "MPAMAKY TSOTRA : {state}"},
    {T::playerSuspended, "SUSPENDED", "SUSPENDU", "MIATO"},
    {T::playerAvailable, "AVAILABLE", "DISPONIBLE", "VONONA"},
    {T::output, "OUTPUT: DEFAULT DEVICE", "SORTIE : PÉRIPHÉRIQUE PAR DÉFAUT", "FIVOAHANA : FITAOVANA MAHAZATRA"},
    {T::offline, "OFFLINE: OK", "HORS LIGNE : OK", "TSY AN-TSERASERA : OK"},
    {T::saved, "SAVED {time}", "SAUVEGARDE {time}", "VOATAHIRY {time}"},
    {T::neverSaved, "SAVED —", "SAUVEGARDE —", "VOATAHIRY —"},
    {T::displayFace, "DISPLAY ▾", "AFFICHAGE ▾", "FISEHOANA ▾"},
    {T::displayTooltip, "Display", "Affichage", "Fisehoana"},
    {T::displayWaves, "Waveforms", "Formes d’onde", "Endriky ny onjam-peo"},
    {T::displayJogs, "Spinning decks", "Platines tournantes", "Lovia mihodina"},
    {T::missingFile, "This file is missing.", "Ce fichier est manquant.", "Tsy hita ity rakitra ity."},
    {T::replaceCaption, "AUDIBLE DECK", "PLATINE AUDIBLE", "LOVIA RENESINA"},
    {T::replaceHeadline, "Replace the track on deck {letter}?", "Remplacer le morceau de la platine {letter} ?",
     "Hosoloina ve ny hira ao amin'ny lovia {letter} ?"},
    {T::replaceBody, "“{current}” is playing now. Replacing it with “{incoming}” cuts the music on this deck.",
     "«\u00a0{current}\u00a0» joue en ce moment. Le remplacer par «\u00a0{incoming}\u00a0» coupe la musique sur cette platine.",
     "Mandeha izao «\u00a0{current}\u00a0». Raha soloina «\u00a0{incoming}\u00a0» izy dia hitsahatra ny hira amin'ity lovia ity."},
    {T::replaceNoCurrent, "The current track", "Le morceau en cours", "Ny hira mandeha"},
    {T::replaceQueue, "QUEUE IT", "METTRE EN FILE", "AMPIDIRO AMIN’NY FILAHARANA"},
    {T::replaceCut, "REPLACE AND CUT", "REMPLACER ET COUPER", "SOLOY ARY TAPAHO"},
    {T::cancel, "CANCEL", "ANNULER", "FOANANA"},
    {T::bpmCaption, "CORRECT THE TEMPO", "CORRIGER LE TEMPO", "AHITSIO NY TEMPO"},
    {T::bpmBody, "This value is used for suggestions. It does not sync the beats.",
     "Cette valeur sert aux suggestions. Elle ne synchronise pas les battements.",
     "Ampiasaina amin'ny soso-kevitra ity sanda ity. Tsy mampifanaraka ny gadona izy."},
    {T::bpmLabel, "BPM, 30 to 300", "BPM, de 30 à 300", "BPM, 30 ka hatramin'ny 300"},
    {T::bpmError, "Enter a number between 30 and 300.", "Saisissez un nombre entre 30 et 300.",
     "Ampidiro isa eo anelanelan'ny 30 sy 300."},
    {T::bpmReset, "ANALYSED VALUE", "VALEUR ANALYSÉE", "SANDA NODINIHINA"},
    {T::save, "SAVE", "ENREGISTRER", "TEHIRIZO"},
    {T::pickerTooltip, "Saved parties", "Soirées enregistrées", "Fety voatahiry"},
    {T::menuNew, "New party…", "Nouvelle soirée…", "Fety vaovao…"},
    {T::menuRename, "Rename this party…", "Renommer cette soirée…", "Ovay anarana ity fety ity…"},
    {T::menuForget, "Forget “{name}”", "Oublier «\u00a0{name}\u00a0»", "Hadinoy «\u00a0{name}\u00a0»"},
    {T::askOpen, "Open the party “{name}”?", "Ouvrir la soirée «\u00a0{name}\u00a0» ?", "Hosokafana ve ny fety «\u00a0{name}\u00a0» ?"},
    {T::askStart, "Start “{name}”?", "Commencer «\u00a0{name}\u00a0» ?", "Hanomboka «\u00a0{name}\u00a0» ?"},
    {T::playingCaption, "MUSIC PLAYING", "MUSIQUE EN COURS", "MISY HIRA MANDEHA"},
    {T::playingBody, "The decks stop; the current party is saved.",
     "Les platines s’arrêtent ; la soirée actuelle est enregistrée.",
     "Mijanona ny lovia ; voatahiry ny fety ankehitriny."},
    {T::playingContinue, "CONTINUE", "CONTINUER", "TOHIZO"},
    {T::forgetCaption, "FORGET THIS PARTY?", "OUBLIER CETTE SOIRÉE ?", "HADINOINA VE ITY FETY ITY ?"},
    {T::forgetBody, "Its queue, history and settings are erased. Your music and your other parties are not touched.",
     "Sa file d’attente, son historique et ses réglages sont effacés. Vos musiques et vos autres soirées ne sont pas touchées.",
     "Voafafa ny laharam-piandrasany, ny tantarany ary ny fandrindrana azy. Tsy voakasika ny mozikanao sy ireo fety hafa."},
    {T::forgetConfirm, "FORGET", "OUBLIER", "HADINOY"},
    {T::newCaption, "NEW PARTY", "NOUVELLE SOIRÉE", "FETY VAOVAO"},
    {T::renameCaption, "RENAME", "RENOMMER", "OVAY ANARANA"},
    {T::nameHeadline, "Party name", "Nom de la soirée", "Anaran'ny fety"},
    {T::nameHint, "For example “Mialy’s wedding” or “Grandma’s birthday”.",
     "Par exemple «\u00a0Mariage de Mialy\u00a0» ou «\u00a0Anniversaire de Mamie\u00a0».",
     "Ohatra «\u00a0Fanambadian'i Mialy\u00a0» na «\u00a0Tsingerintaona nahaterahan'i Bebe\u00a0»."},
    {T::barTitle, "Ravevi DE · {title}", "RE zideroru · {title}", "DJ fianakaviana · {title}"},
    {T::barNoTrack, "Session paused", "Session en pause", "Mijanona ny fety"},
    {T::barPause, "Pause the party", "Suspendre la soirée", "Ajanony ny fety"},
    {T::barResume, "Resume the party", "Reprendre la soirée", "Tohizo ny fety"},
    {T::barEnd, "End the DJ session", "Terminer la session DJ", "Amarano ny fety DJ"},
};

// Proves that kRows[i] holds the enumerator whose value is i, for the whole table. It takes both
// tests: the loop finds a row that is swapped, doubled or left out in the middle, and the final
// comparison finds one left out at the end.
constexpr bool inOrder() {
    // T::back has the value 2, so its row must be kRows[2]. Were the row before it deleted,
    // T::back would sit at index 1, the comparison 2 != 1 would fail and the build would stop.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].key) != i) return false;
    // barEnd has the value 67, so the table must have 68 rows. This line has to name the last
    // enumerator: a text added after barEnd must replace it here, otherwise the count no longer
    // covers the whole enumeration.
    return static_cast<std::size_t>(T::barEnd) + 1 == std::size(kRows);
}
// Makes a slip in the order a build error. Without it every text after the slip would show its
// neighbour's wording, and the last enumerator could index past the end of the table.
static_assert(inOrder(), "one row per screen text, in the enumeration's order");

using N = DjNotice;
// Kept apart from Row because the key belongs to another enumeration. The three columns carry the
// same names as in Row, and pick() relies on that to serve both tables.
struct NoticeRow {
    N key;
    // Three notices hold the place "{detail}": actionFailed, audioError and unavailableSkipped.
    // The others are complete sentences, so a detail sent with one of them has no place to appear
    // in.
    std::string_view en, fr, mg;
};
// Follows the order in which DjNotice declares its values, so a new notice goes in at the same
// position in both. The fileMissing row has the same wording as T::missingFile in the first table;
// a change to one sentence should be made to the other too, or the same situation is described in
// two ways.
constexpr NoticeRow kNotices[] = {
    {N::libraryFailed, "Could not load the library or the session. Try again.",
     "Impossible de charger la bibliothèque ou la session. Réessayez.", "Tsy voavaky ny tahiry na ny fety. Andramo indray."},
    {N::bpmNotSaved, "The BPM correction could not be saved.", "La correction BPM n’a pas pu être sauvegardée.",
     "Tsy voatahiry ny fanitsiana BPM."},
    {N::sessionNotSaved, "The session could not be saved.", "La session n’a pas pu être sauvegardée.", "Tsy voatahiry ny fety."},
    {N::actionFailed, "Action failed: {detail}", "Action impossible : {detail}", "Tsy azo natao : {detail}"},
    {N::audioError, "Audio error on deck {detail}.", "Erreur audio sur la platine {detail}.",
     "Olana amin'ny feo ao amin'ny lovia {detail}."},
    {N::autoSuspended, "Auto DJ paused: you took over.", "Auto DJ suspendu : vous avez repris la main.",
     "Miato ny Auto DJ : ianao no mitantana."},
    {N::pauseDeckFirst, "Pause this deck before replacing its track.",
     "Mettez cette platine en pause avant de remplacer son morceau.",
     "Ajanony ity lovia ity alohan'ny hanoloana ny hirany."},
    {N::fileMissing, "This file is missing.", "Ce fichier est manquant.", "Tsy hita ity rakitra ity."},
    {N::artistExcluded, "This artist is left out of this party.", "Cet artiste est écarté de cette soirée.",
     "Nesorina tamin’ity fety ity io mpanakanto io."},
    {N::titleExcluded, "This track is left out of this party.", "Ce morceau est exclu de cette soirée.",
     "Nesorina tamin’ity fety ity io hira io."},
    {N::queueEmptyCompleting, "Empty queue: Auto DJ goes on with suggestions (AUTO COMPLETE).",
     "File vide : Auto DJ continue avec les suggestions (COMPLÉTER AUTO).",
     "Foana ny filaharana : mitohy amin’ny soso-kevitra ny Auto DJ (FENOY HO AZY)."},
    {N::addToQueue, "Add tracks to the queue.", "Ajoutez des morceaux à la file.", "Ampio hira ao amin'ny filaharana."},
    {N::endOfSelection, "End of the selection: Auto DJ goes back to manual.",
     "Fin de la sélection : Auto DJ repasse en manuel.", "Tapitra ny safidy : miverina amin’ny tanana ny Auto DJ."},
    {N::unavailableSkipped, "Unavailable track skipped: {detail}", "Morceau indisponible ignoré : {detail}",
     "Hira tsy misy navela : {detail}"},
    {N::queueIsEmpty, "The queue is empty.", "La file est vide.", "Foana ny filaharana."},
    {N::nextDeckPlaying, "The next deck is already playing. Use the crossfader.",
     "La platine suivante joue déjà. Utilisez le crossfader.", "Efa mandeha ny lovia manaraka. Ampiasao ny crossfader."},
    {N::pausedAuto, "Paused: Auto DJ and the transition are waiting.",
     "Pause générale : Auto DJ et la transition attendent.", "Mijanona daholo : miandry ny Auto DJ sy ny fandimbiasana."},
    {N::paused, "Everything paused.", "Pause générale.", "Mijanona daholo."},
    {N::analysisSuspended, "Analysis paused.", "Analyse suspendue.", "Miato ny fandinihana."},
    {N::ffmpegMissing, "BPM analysis unavailable: FFmpeg is missing from the Kestova tools.",
     "Analyse BPM indisponible : FFmpeg manque dans les outils Kestova.",
     "Tsy azo atao ny fandinihana BPM : tsy hita ao amin'ny fitaovana Kestova ny FFmpeg."},
    {N::focusRefused, "The audio output is busy (a call?): nothing plays.",
     "La sortie audio est occupée (un appel ?) : rien ne joue.",
     "Misy mampiasa ny fivoahan’ny feo (antso ?) : tsy misy mandeha."},
    {N::sessionSetAside, "The saved party could not be read: it was kept aside and this party is saved in its place.",
     "La soirée enregistrée n’a pas pu être lue : elle a été mise de côté et cette soirée est enregistrée à sa place.",
     "Tsy voavaky ilay fety voatahiry : natokana izy ary ity fety ity no voatahiry ho solony."},
    {N::prefsSetAside,
     "The saved DJ preferences could not be read: they were kept aside and the current ones are saved in their place.",
     "Les préférences DJ enregistrées n’ont pas pu être lues : elles ont été mises de côté et les préférences "
     "actuelles sont enregistrées à leur place.",
     "Tsy voavaky ireo safidy DJ voatahiry : natokana izy ireo ary ny safidy ankehitriny no voatahiry ho solony."},
    {N::bpmSetAside,
     "The saved BPM corrections could not be read: they were kept aside and the new ones are saved in their place.",
     "Les corrections BPM enregistrées n’ont pas pu être lues : elles ont été mises de côté et les nouvelles sont "
     "enregistrées à leur place.",
     "Tsy voavaky ireo fanitsiana BPM voatahiry : natokana izy ireo ary ny vaovao no voatahiry ho solony."},
};

// The same proof as inOrder(), for the notices. DjNotice is declared with the model and not beside
// this table, so a value inserted there shows up here as a failed build.
constexpr bool noticesInOrder() {
    for (std::size_t i = 0; i < std::size(kNotices); ++i)
        if (static_cast<std::size_t>(kNotices[i].key) != i) return false;
    // bpmSetAside must be the last notice for this count to hold: its value is 23 and the table
    // has 24 rows. A notice appended after it has to be named here instead.
    return static_cast<std::size_t>(N::bpmSetAside) + 1 == std::size(kNotices);
}
// Also guards the index that djNoticeText() uses, since that function does not test it again.
static_assert(noticesInOrder(), "one row per notice, in the enumeration's order");

// Works on any row type with members en, fr and mg, which is why the two tables can share it. The
// row is taken by reference and only a view is returned, so no text is copied.
template <class R>
std::string_view pick(const R& row, l10n::Language language) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a language is added. Such a language also needs a column in both row types.
    switch (language) {
    case l10n::Language::mg: return row.mg;
    case l10n::Language::fr: return row.fr;
    // English leaves the switch and shares the final return with any value that matches no case.
    // Every path therefore returns a text, and the fallback is English.
    case l10n::Language::en: break;
    }
    return row.en;
}

}  // namespace

// Constant-time lookup: T::percent has the value 8, so kRows[8] is read and its "{value} %"
// returned as it stands. The caller passes it through l10n::fill before showing it, as
// DjScreenModel::masterValueText() does.
std::string_view djScreenText(l10n::Language language, DjScreenText text) {
    // The argument must be a declared enumerator. A number cast to DjScreenText from elsewhere is
    // not covered by the compile-time proof.
    return pick(kRows[static_cast<std::size_t>(text)], language);
}

// Takes the notice alone, so the caller keeps the message's detail and puts it in afterwards. The
// index carries the same precondition as in djScreenText().
std::string_view djNoticeText(l10n::Language language, DjNotice notice) {
    return pick(kNotices[static_cast<std::size_t>(notice)], language);
}

}  // namespace kestova::dj
