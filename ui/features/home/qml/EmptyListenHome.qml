// The home with nothing played and an empty library: an icon, a title and a text, then "Get music"
// (to "/get") and "See tracks" (to "/listen/music/tracks").
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Item {
    id: root
    objectName: "emptyListenHome"
    readonly property var t: L10n.texts

    HomeActions { id: actions }

    Column {
        width: Math.min(460, root.width - 48)
        anchors.centerIn: parent
        spacing: 12
        KvIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: KvIcons.regular(0xE2A6)  // headphones
            size: 48
            color: KvTheme.colors.textFaint
        }
        KvText {
            width: parent.width
            style: KvType.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.t.homeEmptyTitle
        }
        KvText {
            width: parent.width
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.t.homeEmptyText
        }
        Item { width: 1; height: 6 }
        Flow {
            id: pills
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, getPill.implicitWidth + seePill.implicitWidth + spacing)
            spacing: 10
            PillButton {
                size: "medium"
                fill: colors.play
                ink: colors.onPlay
                hoverColor: "transparent"
                id: getPill
                objectName: "emptyGetMusic"
                icon: KvIcons.regular(0xE20C)  // download
                label: root.t.homeEmptyGetMusic
                width: Math.min(implicitWidth, pills.width)
                onTapped: actions.go("/get")
            }
            PillButton {
                size: "medium"
                filled: false
                outlineFill: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.06)
                borderColor: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.16)
                hoverColor: "transparent"
                id: seePill
                objectName: "emptySeeTracks"
                label: root.t.homeEmptySeeTracks
                width: Math.min(implicitWidth, pills.width)
                onTapped: actions.go("/listen/music/tracks")
            }
        }
    }
}
