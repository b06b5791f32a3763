// The frame of the playlists dialogs: a scrim, then a panel with the title, the content and the
// actions at the bottom. Escape or a tap outside dismisses it (no answer).
import QtQuick
import Kestova.Design
import Kestova.Views

FocusScope {
    id: root
    property string title
    property real contentWidth: 440
    default property alias content: body.data
    property alias buttons: actionRow.data
    signal dismissed()

    anchors.fill: parent
    z: 300
    Keys.onEscapePressed: root.dismissed()

    Rectangle {
        anchors.fill: parent
        color: KvTheme.colors.scrim
        MouseArea { anchors.fill: parent; onClicked: root.dismissed() }
    }
    Rectangle {
        id: panel
        objectName: "dialogPanel"
        anchors.centerIn: parent
        width: Math.min(root.contentWidth + 48, root.width - 32)
        height: Math.min(column.implicitHeight + 48, root.height - 32)
        radius: 20
        color: KvTheme.colors.surfaceRaised
        border.width: 1
        border.color: KvTheme.colors.popupBorder
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 24; y: 24
            width: panel.width - 48
            spacing: 16
            KvText { width: parent.width; style: KvType.title; text: root.title; wrapMode: Text.Wrap }
            Item {
                id: body
                width: parent.width
                height: childrenRect.height
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                spacing: 8
            }
        }
    }
}
