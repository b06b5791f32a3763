// A cover card tinted with its cover's palette: the cover, the title and the subtitle.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: root
    property string title
    property string subtitle
    property string cover
    property int seed: 0
    width: 150
    pressScale: 0.97
    radius: 22
    semanticLabel: title + ", " + subtitle
    CoverSeedProvider { id: seeds; path: root.cover }
    AnimatedCoverTones { id: tones; tones: seeds.tones }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: tones.current.card
    }
    Column {
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6
        CoverArt {
            size: parent.width
            radius: 14
            seed: root.seed
            path: root.cover
        }
        HomeText {
            role: "cardTitle"
            size: 15
            width: parent.width
            color: tones.current.onCard
            text: root.title
        }
        HomeText {
            width: parent.width
            size: 13
            color: tones.current.onCard
            opacity: 0.78
            text: root.subtitle
        }
    }
}
