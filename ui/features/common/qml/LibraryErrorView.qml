// The library did not load: a danger card, "Library needs repair" when the error speaks of a
// damaged index; Retry runs `retry`.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Item {
    id: root

    property string error  // the error's text form
    signal retry()

    readonly property bool damaged: KvViews.isDamagedLibrary(error)

    ErrorCard {
        width: Math.min(560, root.width - 48)
        anchors.centerIn: parent
        tone: "danger"
        title: root.damaged ? L10n.texts.libraryRepairTitle : L10n.texts.libraryErrorTitle
        message: root.damaged ? L10n.texts.libraryRepairMessage : L10n.texts.libraryErrorMessage
        detail: root.error
        actions: [{ label: L10n.texts.retry, primary: true, onTap: function() { root.retry() } }]
        copyLabel: L10n.texts.copyDetails
        copiedMessage: L10n.texts.detailsCopied
    }
}
