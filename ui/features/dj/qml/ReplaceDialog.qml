// Asked before a track replaces the one playing on a deck: QUEUE IT (focused) closes with
// "queue", REPLACE AND CUT with "replace", Cancel without a value.
import QtQuick
import Kestova.Dj

DjDialog {
    id: dialog
    objectName: "djReplaceDialog"

    // The texts from DjScreenModel.replaceTexts.
    property var texts: ({})

    caption: texts.caption || ""
    headline: texts.headline || ""
    body: texts.body || ""
    initialFocus: queueButton
    actions: [
        DjFlatButton {
            objectName: "djReplaceCancel"
            label: dialog.texts.cancel || ""
            secondary: true
            tapAction: () => dialog.close(undefined)
        },
        DjFlatButton {
            id: queueButton
            objectName: "djReplaceQueue"
            label: dialog.texts.queue || ""
            tapAction: () => dialog.close("queue")
        },
        DjFlatButton {
            objectName: "djReplaceCut"
            label: dialog.texts.replace || ""
            textColor: DjPro.red
            tapAction: () => dialog.close("replace")
        }
    ]
}
