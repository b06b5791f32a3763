// The cover that flies in: created right after the playback bar captured where its own cover
// stood, it moves and scales from there to its place over 320 ms; otherwise (no capture, reduced
// motion, not laid out) it stands in place. Only the first cover after a capture flies.
import QtQuick
import Kestova.Design
import Kestova.Covers
import Kestova.Playback

Item {
    id: root

    required property NowPlayingModel model
    property real side: 360
    property int seed: 0
    property string path: ""
    property real radius: 32
    property var colors: KvTheme.colors

    property rect origin: Qt.rect(0, 0, 0, 0)
    property real t: 1  // the flight's progress; 1 = in place

    width: side
    height: side

    Component.onCompleted: {
        origin = model.takeCoverOrigin(KvMotion.reduced)
        if (origin.width > 0) {
            t = 0
            cover.opacity = 0  // never flash in place before flying
            Qt.callLater(start)
        }
    }
    function start() {
        cover.opacity = 1
        if (root.width <= 0 || !root.visible) { t = 1; return }
        flight.start()
    }
    NumberAnimation {
        id: flight
        target: root; property: "t"; from: 0; to: 1
        duration: 320
        easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard
    }

    CoverArt {
        id: cover
        objectName: "nowCover"
        size: root.side
        radius: root.radius
        seed: root.seed
        path: root.path
        colors: root.colors
        transformOrigin: Item.TopLeft
        readonly property point target: root.t < 1 ? root.mapToItem(null, 0, 0) : Qt.point(0, 0)
        readonly property real scaleFrom: root.origin.width > 0 && root.side > 0 ? root.origin.width / root.side : 1
        x: root.t < 1 ? (root.origin.x - target.x) * (1 - root.t) : 0
        y: root.t < 1 ? (root.origin.y - target.y) * (1 - root.t) : 0
        scale: root.t < 1 ? scaleFrom + (1 - scaleFrom) * root.t : 1
    }
}
