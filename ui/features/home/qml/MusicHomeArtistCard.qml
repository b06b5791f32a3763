// An artist card in its cover's palette: the cover fading out downward, the name at the bottom.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: root
    property var group: ({})
    radius: 32
    pressScale: 0.97
    semanticLabel: group.name || ""
    CoverSeedProvider { id: seeds; path: root.group.cover || "" }
    AnimatedCoverTones { id: tones; tones: seeds.tones }
    Item {
        anchors.fill: parent
        clip: true
        Rectangle { anchors.fill: parent; radius: 32; color: tones.current.card }
        CoverArt {
            size: root.width
            radius: 32
            seed: root.group.seed || 0
            path: root.group.cover || ""
        }
        // Opaque card colour from 92 % of the height, transparent above 55 %.
        Rectangle {
            anchors.fill: parent
            radius: 32
            gradient: Gradient {
                GradientStop { position: 0.55; color: Qt.rgba(tones.current.card.r, tones.current.card.g, tones.current.card.b, 0) }
                GradientStop { position: 0.92; color: tones.current.card }
            }
        }
    }
    HomeText {
        x: 20
        width: root.width - 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        role: "cardTitle"
        size: 21
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        color: tones.current.onCard
        text: root.group.name || ""
    }
}
