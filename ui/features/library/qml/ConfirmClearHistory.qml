// The one question asked before the play history is cleared, by the history screen and by the
// settings' data section alike: "Clear history?", what is forgotten and what is kept. The asker
// clears on `confirmed`.
import QtQuick
import Kestova.L10n

ConfirmDialog {
    readonly property var texts: L10n.texts
    cancelLabel: texts.cancel
    confirmLabel: texts.historyDialogConfirm
    function open() { ask(texts.historyDialogTitle, texts.historyDialogText) }
}
