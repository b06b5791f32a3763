// The wave strip: one lane per deck (A above, B below) with the detailed wave's bars scrolling
// around the fixed playhead in the middle, beat ticks under it and the deck letter and title in the
// lane's corner. It reads the mixer state itself; `playheads` moves it.
import QtQuick
import Kestova.Dj

Rectangle {
    id: root

    property DjPlayheads playheads: null

    readonly property real laneHeight: height > 0 ? height / 2 : 64

    color: DjPro.nearBlack
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: strip.accessibleLabel

    DjWaveStripModel {
        id: strip
    }

    DjStripPainter {
        objectName: "djStripPainter"
        anchors.fill: parent
        model: strip
        playheads: root.playheads
    }

    Repeater {
        model: 2
        Rectangle {
            required property int index
            y: index * root.laneHeight
            width: Math.min(cornerText.implicitWidth + 8, Math.max(0, root.width / 2 - 8))
            height: cornerText.implicitHeight + 2
            color: Qt.rgba(DjPro.nearBlack.r, DjPro.nearBlack.g, DjPro.nearBlack.b, 0.7)
            DjText {
                id: cornerText
                objectName: "djLaneCorner" + parent.index
                x: 4
                y: 1
                width: parent.width - 8
                elide: Text.ElideRight
                maximumLineCount: 1
                djStyle: DjPro.mono(10, { c: DjPro.lightGrey })
                text: parent.index === 0 ? strip.cornerA : strip.cornerB
                Accessible.ignored: true
            }
        }
    }

    // Over deck B's wave on a backing of its own, opaque: no bar of the wave shows through it.
    Rectangle {
        objectName: "djSyncOffBacking"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: syncOff.implicitWidth + 10
        height: syncOff.implicitHeight + 4
        color: DjPro.nearBlack
        DjText {
            id: syncOff
            objectName: "djSyncOff"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            djStyle: DjPro.mono(9.5, { c: DjPro.dimGrey })
            text: strip.syncOff
            Accessible.ignored: true
        }
    }
}
