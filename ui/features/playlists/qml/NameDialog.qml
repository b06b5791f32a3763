// The name dialog of a new or renamed playlist. `save(name, withQueue)` starts the save; the
// owner calls finish(result) when it succeeded (the dialog closes with the result) or fail(error)
// when it did not (busy ends, the error shows and the dialog stays open). With the smart switch
// on, create closes the dialog and asks for the rules dialog instead (smartRequested).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

DialogFrame {
    id: dialog
    objectName: "nameDialog"
    property bool create: true
    property string initialName: ""
    property var queueIds: []
    property bool hasSmart: false
    property var save: null          // function(name, withQueue)
    property bool withQueue: queueIds.length > 0
    property bool smart: false
    property bool busy: false
    property string error: ""
    readonly property var t: L10n.texts
    signal closed(var result)
    signal smartRequested(string name)

    title: create ? t.playlistNewTitle : t.playlistRename
    onDismissed: closed(null)
    Component.onCompleted: field.input.forceActiveFocus()

    function trySave() {
        const name = field.text.trim()
        if (name.length === 0 || busy) return
        if (smart && hasSmart) { closed(null); smartRequested(name); return }
        busy = true
        error = ""
        save(name, withQueue)
    }
    function finish(result) { closed(result) }
    function fail(message) { busy = false; error = message }

    Column {
        width: parent.width
        spacing: 10
        KvText { style: KvType.captionStrong; color: KvTheme.colors.textMuted; text: dialog.t.playlistName }
        FieldBox {
            id: field
            objectName: "nameField"
            width: parent.width
            text: dialog.initialName
            onAccepted: dialog.trySave()
        }
        SwitchRow {
            objectName: "queueSwitch"
            width: parent.width
            visible: dialog.create && dialog.queueIds.length > 0 && !dialog.smart
            label: L10n.texts.plural("", L10n.texts.playlistQueueSwitchOne, L10n.texts.playlistQueueSwitchOther,
                                     dialog.queueIds.length)
            checked: dialog.withQueue
            onToggled: (on) => dialog.withQueue = on
        }
        SwitchRow {
            objectName: "smartSwitch"
            width: parent.width
            visible: dialog.create && dialog.hasSmart
            label: dialog.t.playlistSmartSwitch
            checked: dialog.smart
            onToggled: (on) => dialog.smart = on
        }
        KvText {
            objectName: "nameError"
            width: parent.width
            visible: dialog.error.length > 0
            color: KvTheme.colors.danger
            wrapMode: Text.Wrap
            text: dialog.error
        }
    }
    buttons: [
        PillButton { filled: false; label: dialog.t.cancel; onTapped: dialog.closed(null) },
        PillButton {
            objectName: "nameSave"
            label: dialog.create ? dialog.t.playlistCreateAction : dialog.t.playlistSave
            actionable: !dialog.busy
            onTapped: dialog.trySave()
        }
    ]
}
