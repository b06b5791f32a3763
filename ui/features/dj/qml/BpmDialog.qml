// The tempo correction of one track: a monospaced field (30 to 300, a comma counts as a point)
// focused when it opens, Enter saves. Save closes with the number's text, ANALYSED VALUE with
// "reset", Cancel without a value; a refused text shows the error until a save succeeds.
import QtQuick
import Kestova.Dj

DjDialog {
    id: dialog
    objectName: "djBpmDialog"

    property DjScreenModel vm
    property string initialText
    property string error
    readonly property var t: vm ? vm.texts : ({})

    caption: t.bpmCaption || ""
    body: t.bpmBody || ""
    initialFocus: bpmField

    function save() {
        const value = dialog.vm.bpmValue(bpmField.text)
        if (value === "") dialog.error = dialog.t.bpmError
        else dialog.close(value)
    }

    field: DjDialogField {
        id: bpmField
        objectName: "djBpmField"
        text: dialog.initialText
        label: dialog.t.bpmLabel || ""
        error: dialog.error
        mono: true
        textSize: 14
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onAccepted: dialog.save()
    }
    actions: [
        DjFlatButton {
            objectName: "djBpmReset"
            label: dialog.t.bpmReset || ""
            secondary: true
            tapAction: () => dialog.close("reset")
        },
        DjFlatButton {
            objectName: "djBpmCancel"
            label: dialog.t.cancel || ""
            secondary: true
            tapAction: () => dialog.close(undefined)
        },
        DjFlatButton {
            objectName: "djBpmSave"
            label: dialog.t.save || ""
            tapAction: () => dialog.save()
        }
    ]
}
