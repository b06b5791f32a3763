// One automatic list of the listen home: its cover with a count badge and a play button shown on
// hover, the label and the subtitle; the whole card plays the list.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: root
    property var list: ({})
    readonly property int glyph: list.kind === 0 ? KvIcons.regular(0xE242)
                               : list.kind === 1 ? KvIcons.regular(0xE3D4) : KvIcons.regular(0xE2A8)
    implicitHeight: column.implicitHeight + 24
    pressScale: 0.98
    radius: 16
    semanticLabel: list.a11y || ""
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        y: root.hovered && !KvMotion.reduced ? -3 : 0
        radius: 16
        color: root.hovered ? KvTheme.colors.surfaceRaised : KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
        Behavior on y { NumberAnimation { duration: 80 } }
        Behavior on color { ColorAnimation { duration: 80 } }
        Column {
            id: column
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Item {
                width: parent.width
                height: width
                CoverArt {
                    size: parent.width
                    radius: 12
                    seed: root.list.seed || 0
                    path: root.list.cover || ""
                }
                Rectangle {
                    x: 8
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    height: 26
                    width: badge.implicitWidth + 16
                    radius: 13
                    color: Qt.rgba(0, 0, 0, 0.62)
                    Row {
                        id: badge
                        anchors.centerIn: parent
                        spacing: 5
                        KvIcon { icon: root.glyph; size: 13; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        KvText {
                            objectName: "listCount"
                            style: KvType.captionStrong
                            color: "white"
                            text: root.list.count || ""
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    width: 40
                    height: 40
                    radius: 20
                    color: KvTheme.colors.play
                    opacity: root.hovered ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 80 } }
                    KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE3D0); size: 18; color: KvTheme.colors.onPlay }
                }
            }
            KvText {
                width: parent.width
                style: KvType.labelStrong
                elide: Text.ElideRight
                text: root.list.label || ""
            }
            KvText {
                width: parent.width
                style: KvType.caption
                color: KvTheme.colors.textMuted
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: root.list.subtitle || ""
            }
        }
    }
}
