// A small dark dialog centred in its layer: an optional title, a message and a row of buttons
// (the children), right-aligned.
import QtQuick
import Kestova.ToolsStyle

Rectangle {
    id: dialog
    property string title
    property string message
    default property alias buttons: buttonRow.data

    anchors.centerIn: parent
    width: Math.min(440, parent.width - 32)
    height: column.implicitHeight + 48
    radius: 12
    color: "#1E1F22"
    border.color: "#3A3B40"
    MouseArea { anchors.fill: parent }
    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 12
        TkText {
            visible: dialog.title !== ""
            width: parent.width
            tk: Tk.text(16, { weight: 600 })
            text: dialog.title
            wrapMode: Text.WordWrap
        }
        TkText {
            width: parent.width
            tk: Tk.text(13, { c: "#B4B6BB", height: 1.3 })
            text: dialog.message
            wrapMode: Text.WordWrap
        }
        Item {
            width: parent.width
            height: buttonRow.implicitHeight + 8
            Row {
                id: buttonRow
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8
            }
        }
    }
}
