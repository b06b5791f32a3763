// One online result as a discover card: a 16:9 cover with the length on a dark badge (and the
// "Offline" mark for a library copy), the title in up to two lines and the artist.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views

Pressable {
    id: card
    property var track: ({})
    readonly property var t: L10n.texts
    signal play()

    height: column.implicitHeight
    radius: 8
    semanticLabel: track.title || ""
    onTapped: card.play()

    Column {
        id: column
        width: parent.width
        spacing: 6
        Item {
            width: parent.width
            height: width * 9 / 16
            CoverArt {
                anchors.fill: parent
                size: parent.width
                aspect: 16 / 9
                radius: 8
                seed: card.track.seed || 0
                path: card.track.cover || ""
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                width: badge.implicitWidth + 10
                height: badge.implicitHeight + 4
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.8)
                KvText {
                    id: badge
                    anchors.centerIn: parent
                    style: KvType.monoStyle(12, 500)
                    color: "#F2F2F2"
                    text: card.track.duration || ""
                }
            }
            KvIcon {
                visible: !!card.track.offline
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 6
                icon: KvIcons.fill(0xE184)
                size: 20
                color: KvTheme.colors.accent
            }
        }
        KvText {
            width: parent.width
            style: KvType.labelStrong
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: card.track.current ? KvTheme.colors.playText : KvTheme.colors.text
            text: card.track.title || ""
        }
        KvText {
            width: parent.width
            style: KvType.caption
            maximumLineCount: 1
            elide: Text.ElideRight
            color: KvTheme.colors.textMuted
            text: card.track.artist || ""
        }
    }
}
