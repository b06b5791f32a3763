// The vinyl turntable: platter well, turning record with the cover as its label, a still glare,
// the spindle and a tone arm that follows the progress (VinylRules). Lengths are in a 372 × 372
// design square scaled by side ÷ 372. The record and the glare are painted once; the turning is a
// rotation of the painted record, so only the arm is ever repainted.
import QtQuick
import Kestova.Design
import Kestova.Covers
import Kestova.Playback
import "VinylPaint.js" as VinylPaint

Item {
    id: root

    property real side: 372
    property int seed: 0
    property string path: ""
    property bool playing: false
    property real progress: 0
    property color baseColor: "#2A2F35"  // the palette's raised-surface tone
    property bool recordHidden: false
    property var colors: KvTheme.colors  // the tokens the label's placeholder is made for

    readonly property real k: side / 372
    readonly property real targetAngle: VinylRules.armAngle(playing, progress)
    readonly property bool turning: playing && visible && !KvMotion.reduced
    property real armAngle: targetAngle
    readonly property real turn: spin.value  // 0..1, one revolution

    width: side
    height: side

    Component.onCompleted: armAngle = targetAngle  // first build: in place, no swing
    // The arm swings when it is lifted, set down or sent elsewhere by a seek; the creep of the
    // progress while playing (a tenth of a degree now and then) moves it in place, so that
    // playing never animates it between the player's reports.
    onTargetAngleChanged: {
        if (KvMotion.reduced || (!swing.running && Math.abs(targetAngle - armAngle) < 1)) {
            swing.stop()
            armAngle = targetAngle
            return
        }
        swing.from = armAngle
        swing.to = targetAngle
        swing.restart()
    }
    NumberAnimation {
        id: swing
        target: root; property: "armAngle"
        duration: 600
        easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard
    }

    // One revolution every 4 s, in steps at the player's pace; stopping keeps the angle, starting
    // goes on from it.
    KvCycle {
        id: spin
        objectName: "recordCycle"
        period: 4000
        running: root.turning
    }

    // 1. platter well
    Rectangle {
        x: 0; y: 14 * root.k
        width: 344 * root.k; height: width
        radius: width / 2
        color: "#38000000"
        border.width: 1
        border.color: "#0DFFFFFF"
    }

    Item {
        id: record
        visible: !root.recordHidden
        x: 4 * root.k; y: 18 * root.k
        width: 336 * root.k; height: width

        CoverShadow {
            anchors.fill: parent
            radius: width / 2
            blurRadius: 24
            offsetY: 10
            color: "#4D000000"
        }
        // 2. record, turning clockwise
        Canvas {
            id: disc
            objectName: "recordDisc"
            anchors.fill: parent
            rotation: root.turn * 360
            renderStrategy: Canvas.Cooperative
            onWidthChanged: requestPaint()
            onPaint: VinylPaint.record(getContext("2d"), width, height)
        }
        // 3. still glare
        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onPaint: VinylPaint.sheen(getContext("2d"), width, height)
        }
    }

    // 4. label: the cover as a disc, 0.4 of the record, not turning
    Rectangle {
        visible: !root.recordHidden
        x: 104.8 * root.k - 2; y: 118.8 * root.k - 2
        width: 134.4 * root.k + 4; height: width
        radius: width / 2
        color: "#59000000"
        CoverArt {
            x: 2; y: 2
            size: 134.4 * root.k
            radius: size / 2
            seed: root.seed
            path: root.path
            colors: root.colors
        }
    }

    // 5. spindle
    Rectangle {
        visible: !root.recordHidden
        x: 166.12 * root.k; y: 180.12 * root.k
        width: 11.76 * root.k; height: width
        radius: width / 2
        color: "#FF101418"
        border.width: 2
        border.color: "#2EFFFFFF"
    }

    // 6. tone arm, on a canvas that reaches past the square's top and right edges so that the
    // counterweight and the base are not cut off
    Canvas {
        id: arm
        objectName: "toneArm"
        readonly property real pad: 40 * root.k
        x: 0; y: -pad
        width: root.width + pad
        height: root.height + pad
        property real angle: root.armAngle
        property color base: root.baseColor
        onAngleChanged: requestPaint()
        onBaseChanged: requestPaint()
        onWidthChanged: requestPaint()
        onPaint: VinylPaint.arm(getContext("2d"), root.k, pad, angle, base)
    }
}
