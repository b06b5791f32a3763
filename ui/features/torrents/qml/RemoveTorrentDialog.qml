// "Remove torrent?": drawn in the window's top layer while open. Only "Remove" answers yes
// (`confirmed`); "Cancel", Escape and a press outside close it without an answer.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Item {
    id: root
    property bool open: false
    readonly property var t: L10n.texts
    signal confirmed()
    function close() { root.open = false }

    FocusScope {
        id: layer
        objectName: "removeTorrentDialog"
        parent: root.open && root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        visible: root.open
        z: 400000
        focus: root.open
        Keys.onEscapePressed: root.close()
        onVisibleChanged: if (visible) forceActiveFocus()

        Rectangle {
            anchors.fill: parent
            color: KvTheme.colors.scrim
            MouseArea { anchors.fill: parent; onClicked: root.close() }
        }
        Rectangle {
            id: panel
            anchors.centerIn: parent
            width: Math.min(440, layer.width - 32)
            height: column.implicitHeight + 48
            radius: 20
            color: KvTheme.colors.surfaceRaised
            border.color: KvTheme.colors.popupBorder
            MouseArea { anchors.fill: parent }
            Column {
                id: column
                x: 24; y: 24
                width: panel.width - 48
                spacing: 16
                KvText { width: parent.width; style: KvType.title; wrapMode: Text.Wrap; text: root.t.torrentRemoveTitle }
                KvText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    color: KvTheme.colors.textSecondary
                    text: root.t.torrentRemoveText
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TorrentButton { objectName: "removeCancel"; label: root.t.torrentsCancel; onTapped: root.close() }
                    TorrentButton {
                        objectName: "removeConfirm"
                        label: root.t.torrentRemove
                        tint: KvTheme.colors.warning
                        onTapped: { root.close(); root.confirmed() }
                    }
                }
            }
        }
    }
}
