// The texts of the DJ screen's bars, dialogs, session picker and session bar, and the notice texts,
// in English, French and Malagasy. A text that carries values holds named places ("{name}") that
// l10n::fill puts in. Texts shown in capitals are stored in capitals.
#pragma once

#include <string>
#include <string_view>

#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {

enum class DjScreenText {
    // top bar
    titleHalf, titleLabel, back, backLabel, sessionCaption, manual, autoDj, masterLabel, percent,
    pauseAll, end, endLabel,
    // message bar
    tagPause, tagAuto, tagDj, resumeParty, resumeAuto, retryLoad, closeMessage,
    // status bar and display menu
    audio, audioDj, audioFree, player, playerSuspended, playerAvailable, output, offline, saved,
    neverSaved, displayFace, displayTooltip, displayWaves, displayJogs, missingFile,
    // replace and tempo dialogs
    replaceCaption, replaceHeadline, replaceBody, replaceNoCurrent, replaceQueue, replaceCut, cancel,
    bpmCaption, bpmBody, bpmLabel, bpmError, bpmReset, save,
    // session picker and its dialogs
    pickerTooltip, menuNew, menuRename, menuForget, askOpen, askStart, playingCaption, playingBody,
    playingContinue, forgetCaption, forgetBody, forgetConfirm, newCaption, renameCaption,
    nameHeadline, nameHint,
    // session bar
    barTitle, barNoTrack, barPause, barResume, barEnd,
};

// The text with its places unfilled.
std::string_view djScreenText(l10n::Language language, DjScreenText text);
// The text of a notice; "{detail}" is the place of the message's detail.
std::string_view djNoticeText(l10n::Language language, DjNotice notice);

}  // namespace kestova::dj
