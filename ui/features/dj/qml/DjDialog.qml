// The mixer's dialog frame: a dark box 440 wide in the window's top layer, announced as a dialog,
// with the caption strip (amber), the headline, the body, an optional field and the actions in a
// row aligned to the right that wraps. It closes once with a value (`closed(value)`); Escape and
// a press outside close it without one (undefined), which the callers treat as Cancel.
// Open it with open(); the item named by `initialFocus` takes the keyboard focus.
import QtQuick
import Kestova.Dj

Item {
    id: dialog

    property string caption
    property string headline
    property string body
    // The action buttons, in reading order.
    property list<Item> actions
    // The text field, when the dialog has one (shown below the body).
    property Item field: null
    property Item initialFocus: null
    readonly property bool opened: layer.visible

    signal closed(var value)

    function open() {
        layer.visible = true
        Qt.callLater(() => { (initialFocus ? initialFocus : box).forceActiveFocus(Qt.PopupFocusReason) })
    }
    function close(value) {
        if (!layer.visible) return
        layer.visible = false
        dialog.closed(value)
    }

    Component.onCompleted: {
        // The flow lays its children out from the right: the last action goes in first.
        for (let i = actions.length - 1; i >= 0; --i) actions[i].parent = actionRow
        if (field) field.parent = fieldSlot
    }

    Item {
        id: layer
        objectName: "djDialogLayer"
        parent: dialog.Window.window ? dialog.Window.window.contentItem : dialog
        anchors.fill: parent
        visible: false
        z: 600000

        Rectangle { anchors.fill: parent; color: "#99000000" }
        // Outside the box: a press closes without a value; nothing underneath gets the pointer.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPressed: dialog.close(undefined)
            onWheel: (wheel) => { wheel.accepted = true }
        }

        FocusScope {
            id: box
            objectName: "djDialog"
            width: 440
            height: column.height
            anchors.centerIn: parent
            Accessible.role: Accessible.Dialog
            Accessible.name: dialog.headline
            Keys.onEscapePressed: dialog.close(undefined)

            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "#161616"
                border.color: "#333333"
            }
            MouseArea { anchors.fill: parent }

            Column {
                id: column
                width: parent.width

                Rectangle {
                    width: parent.width
                    height: 32
                    radius: 4
                    color: "#1c1c1c"
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#333333" }
                    DjText {
                        objectName: "djDialogCaption"
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        djStyle: DjPro.cap(DjPro.amber, 10)
                        text: dialog.caption
                    }
                }
                Item { width: 1; height: 14 }
                DjText {
                    objectName: "djDialogHeadline"
                    x: 16
                    width: parent.width - 32
                    wrapMode: Text.Wrap
                    djStyle: DjPro.text(16, { weight: 700, c: "#ffffff" })
                    text: dialog.headline
                }
                Item { width: 1; height: 8; visible: dialog.body !== "" }
                DjText {
                    objectName: "djDialogBody"
                    x: 16
                    width: parent.width - 32
                    visible: dialog.body !== ""
                    wrapMode: Text.Wrap
                    djStyle: DjPro.text(12.5, { c: "#a8a8a8" })
                    text: dialog.body
                }
                Item { width: 1; height: 12; visible: dialog.field !== null }
                Item {
                    id: fieldSlot
                    x: 16
                    width: parent.width - 32
                    height: childrenRect.height
                    visible: dialog.field !== null
                }
                Item { width: 1; height: 18 }
                Flow {
                    id: actionRow
                    x: 16
                    width: parent.width - 32
                    spacing: 8
                    layoutDirection: Qt.RightToLeft
                }
                Item { width: 1; height: 16 }
            }
        }
    }
}
