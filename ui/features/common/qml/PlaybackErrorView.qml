// The engine's error as a danger card titled by the kind of problem; "Skip to next" while the
// queue has a next entry. `state` is a PlaybackErrorState.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

ErrorCard {
    id: root

    required property PlaybackErrorState state

    readonly property string problem: state.problem
    width: Math.min(520, parent ? parent.width : 520)
    tone: "danger"
    title: problem === "missing" ? L10n.texts.playbackMissingTitle
         : problem === "access" ? L10n.texts.playbackAccessTitle
         : problem === "format" ? L10n.texts.playbackFormatTitle
         : problem === "damaged" ? L10n.texts.playbackDamagedTitle : L10n.texts.playbackOtherTitle
    message: problem === "missing" ? L10n.texts.playbackMissingMessage
           : problem === "access" ? L10n.texts.playbackAccessMessage
           : problem === "format" ? L10n.texts.playbackFormatMessage
           : problem === "damaged" ? L10n.texts.playbackDamagedMessage : L10n.texts.playbackOtherMessage
    detail: state.detail
    actions: state.hasNext ? [{ label: L10n.texts.skipToNext, primary: true,
                                onTap: function() { root.state.next() } }] : []
    copyLabel: L10n.texts.copyDetails
    copiedMessage: L10n.texts.detailsCopied
}
