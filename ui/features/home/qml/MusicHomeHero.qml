// The hero: a pager of the first resume items, 320 px high; covers slide slower than the pages.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Item {
    id: root
    objectName: "hero"
    property var items: []
    signal resumeRequested(int index)
    readonly property real page: {
        const p = pager.width > 0 ? (pager.contentX - pager.originX) / pager.width : 0
        return isFinite(p) ? p : 0
    }
    implicitHeight: 320

    ListView {
        id: pager
        x: 20
        width: root.width - 40
        height: 320
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.items
        delegate: Pressable {
            id: card
            required property var modelData
            required property int index
            readonly property real d: Math.max(-1, Math.min(1, root.page - index))
            width: pager.width
            height: 320
            radius: 32
            pressScale: 0.98
            semanticLabel: modelData.title
            onTapped: root.resumeRequested(index)
            Item {
                anchors.fill: parent
                clip: true
                Rectangle { anchors.fill: parent; radius: 32; color: "black" }
                CoverArt {
                    size: card.width
                    aspect: card.width / card.height
                    seed: card.modelData.seed
                    path: card.modelData.cover
                    scale: 1.15
                    x: card.d * card.width * 0.25
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.45; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
                    }
                }
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 22
                anchors.right: badge.left
                anchors.rightMargin: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                KvText { width: parent.width; style: KvType.title; size: 22; color: "white"; elide: Text.ElideRight; text: card.modelData.title }
                KvText { width: parent.width; style: KvType.body; size: 16; color: Qt.rgba(1, 1, 1, 0.85); elide: Text.ElideRight; text: card.modelData.artist }
            }
            Rectangle {
                id: badge
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                width: 60; height: 60; radius: 30
                color: "#EFF2F3EF"
                KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE3D0); size: 24; color: "#1C1B1F" }
            }
        }
    }
    // The page dots: one per page, the current one 19 px wide, growing and shrinking with a swipe.
    Rectangle {
        objectName: "heroDots"
        visible: root.items.length >= 2
        x: 20 + 14
        y: 14
        width: dots.implicitWidth + 20
        height: 7 + 16
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.35)
        Row {
            id: dots
            anchors.centerIn: parent
            spacing: 5
            Repeater {
                model: root.items.length
                Rectangle {
                    required property int index
                    readonly property real t: Math.max(0, Math.min(1, 1 - Math.abs(root.page - index)))
                    width: 7 + 12 * t
                    height: 7
                    radius: 4
                    color: Qt.rgba(1, 1, 1, 0.5 + 0.5 * t)
                }
            }
        }
    }
}
