// The start tab: the app's mark, a heading and a hint, the favourites and the sites as tiles, and
// the notice about what may be downloaded. Calls `shown` once after its first frame, so that no
// page view stays over it.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views

Flickable {
    id: page
    objectName: "browserStartPage"
    property var groups: []
    property bool compact: false
    signal open(string address)
    signal shown()
    readonly property var t: L10n.texts

    contentWidth: width
    contentHeight: column.height + 64
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    Component.onCompleted: Qt.callLater(page.shown)

    Rectangle { parent: page; anchors.fill: parent; z: -1; color: KvTheme.colors.background }

    Column {
        id: column
        y: 40
        width: page.width
        spacing: 14

        KestovaLogo { anchors.horizontalCenter: parent.horizontalCenter; width: 56; height: 56 }
        KvText {
            anchors.horizontalCenter: parent.horizontalCenter
            style: KvType.titleLg
            text: page.t.browserStartHeading
        }
        KvText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(320, page.width - 32)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            text: page.compact ? page.t.browserStartHintCompact : page.t.browserStartHint
        }
        Repeater {
            model: page.groups
            Column {
                id: group
                required property var modelData
                width: column.width
                spacing: 10
                Item { width: 1; height: 8 }
                KvText {
                    visible: group.modelData.heading !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: KvType.overline
                    color: KvTheme.colors.textMuted
                    text: group.modelData.heading.toUpperCase()
                }
                Flow {
                    readonly property real tileWidth: page.compact ? 84 : 180
                    readonly property int perRow: Math.max(1, Math.floor((Math.min(720, page.width - 32) + spacing) / (tileWidth + spacing)))
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(group.modelData.items.length, perRow) * (tileWidth + spacing) - spacing
                    spacing: 12
                    Repeater {
                        model: group.modelData.items
                        Pressable {
                            id: tile
                            required property var modelData
                            width: parent.tileWidth
                            height: 100
                            radius: 14
                            hoverColor: KvTheme.colors.hover
                            semanticLabel: modelData.label
                            tooltip: modelData.address
                            onTapped: page.open(modelData.address)
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 16
                                spacing: 8
                                Item {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 48
                                    height: 48
                                    BrandBadge { id: badge; anchors.fill: parent; address: tile.modelData.address }
                                    Rectangle {
                                        visible: !badge.hasMark
                                        anchors.fill: parent
                                        radius: 24
                                        color: KvTheme.colors.surfaceRaised
                                        border.width: 1
                                        border.color: KvTheme.colors.border
                                        KvText {
                                            anchors.centerIn: parent
                                            style: KvType.heading
                                            text: tile.modelData.label.length > 0 ? tile.modelData.label.charAt(0).toUpperCase() : ""
                                        }
                                    }
                                }
                                KvText {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    style: KvType.label
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    text: tile.modelData.label
                                }
                            }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 8 }
        KvText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(520, page.width - 32)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.caption
            color: KvTheme.colors.textMuted
            text: page.t.browserOwnMedia
        }
    }
}
