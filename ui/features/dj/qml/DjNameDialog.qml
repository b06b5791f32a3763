// The dialog in which a party's name is typed: the example hint, a one-line field of at most 60
// characters with its counter, focused when it opens, Enter saves. It closes with the text
// trimmed of surrounding white space (possibly empty), or without a value on Cancel.
import QtQuick
import Kestova.Dj

DjDialog {
    id: dialog

    property string initialText
    // The session picker's texts (nameHint, cancel, save).
    property var texts: ({})

    body: texts.nameHint
    initialFocus: nameField

    function save() { dialog.close(nameField.text.trim()) }

    field: DjDialogField {
        id: nameField
        objectName: "djNameField"
        text: dialog.initialText
        maximumLength: 60
        counter: true
        onAccepted: dialog.save()
    }
    actions: [
        DjFlatButton {
            objectName: "djNameCancel"
            label: dialog.texts.cancel
            secondary: true
            tapAction: () => dialog.close(undefined)
        },
        DjFlatButton {
            objectName: "djNameSave"
            label: dialog.texts.save
            tapAction: () => dialog.save()
        }
    ]
}
