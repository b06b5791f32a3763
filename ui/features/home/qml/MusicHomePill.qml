// One most-played track as a pill in its cover's palette: the cover, the title and the artist
// with the play count.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: root
    property var item: ({})
    height: 78
    radius: 999
    pressScale: 0.98
    semanticLabel: (item.title || "") + ", " + (item.subtitle || "")
    CoverSeedProvider { id: seeds; path: root.item.cover || "" }
    AnimatedCoverTones { id: tones; tones: seeds.tones }
    Rectangle { anchors.fill: parent; radius: height / 2; color: tones.current.card }
    CoverArt {
        id: cover
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        size: 56
        radius: 16
        seed: root.item.seed || 0
        path: root.item.cover || ""
    }
    Column {
        anchors.left: cover.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        HomeText { role: "cardTitle"; width: parent.width; color: tones.current.onCard; text: root.item.title || "" }
        HomeText { width: parent.width; color: tones.current.onCard; opacity: 0.78; text: root.item.subtitle || "" }
    }
}
