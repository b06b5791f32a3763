// The cover of a playlist: one cover under four, else the first four in a two-by-two grid.
import QtQuick
import Kestova.Covers

Item {
    id: root
    property var covers: []
    property real size: 44
    property int seed: 0
    readonly property real cornerRadius: size > 80 ? 16 : 8

    width: size
    height: size

    CoverArt {
        visible: root.covers.length < 4
        size: root.size
        radius: root.cornerRadius
        seed: root.seed
        path: root.covers.length > 0 ? root.covers[0] : ""
    }
    Item {
        visible: root.covers.length >= 4
        anchors.fill: parent
        clip: true
        Grid {
            columns: 2
            Repeater {
                model: root.covers.length >= 4 ? 4 : 0
                CoverArt {
                    required property int index
                    size: root.size / 2
                    // The outer corners carry the mosaic's rounding.
                    radius: root.cornerRadius / 2
                    seed: root.seed + index
                    path: root.covers[index]
                }
            }
        }
    }
}
