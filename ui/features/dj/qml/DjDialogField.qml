// The text field of the mixer's dialogs: a filled dark field, one line, with a thin outline that
// lightens while focused, an optional label above and an optional error or counter line below.
// Enter sends `accepted`.
import QtQuick
import Kestova.Dj

Column {
    id: root

    property alias text: input.text
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    property string label
    property string error
    // Shows "<count> / <maximumLength>" at the right below the field.
    property bool counter: false
    property bool mono: false
    property real textSize: 13

    signal accepted()

    spacing: 6
    width: parent ? parent.width : 300

    function focusField() { input.forceActiveFocus(Qt.PopupFocusReason) }
    onActiveFocusChanged: if (activeFocus && !input.activeFocus) input.forceActiveFocus()

    DjText {
        visible: root.label !== ""
        djStyle: DjPro.cap()
        text: root.label
    }
    Rectangle {
        width: root.width
        height: 34
        radius: 3
        color: "#0d0d0d"
        border.color: input.activeFocus ? "#a8a8a8" : "#3a3a3a"
        TextInput {
            id: input
            objectName: "djDialogInput"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            focus: true
            selectByMouse: true
            color: "#e0e0e0"
            selectionColor: "#3a3a3a"
            font: root.mono ? DjPro.mono(root.textSize).font : DjPro.text(root.textSize).font
            Accessible.role: Accessible.EditableText
            Accessible.name: root.label
            Keys.onReturnPressed: root.accepted()
            Keys.onEnterPressed: root.accepted()
        }
    }
    Item {
        width: root.width
        height: Math.max(root.error !== "" ? errorText.implicitHeight : 0, root.counter ? countText.implicitHeight : 0)
        visible: height > 0
        DjText {
            id: errorText
            objectName: "djDialogError"
            width: parent.width - (root.counter ? countText.width + 8 : 0)
            visible: root.error !== ""
            wrapMode: Text.Wrap
            djStyle: DjPro.text(11.5, { c: DjPro.red })
            text: root.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        DjText {
            id: countText
            anchors.right: parent.right
            visible: root.counter
            djStyle: DjPro.mono(10.5, { c: "#8c8c8c" })
            text: input.length + " / " + input.maximumLength
        }
    }
}
