// A seek or volume slider whose played part waves while media plays: a pill thumb that grows while
// dragged, a gap around it, an optional buffered part and a stop dot at the end. With a known tempo
// the wave moves one period per beat and swells on each beat (more on every fourth).
// `moved` reports every new value; `moveEnded` the final value of a tap, key, step or drag.
// `interactive: false` is a slider without a change callback: no input, the played part at 40 %.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property real value: 0
    property bool interactive: true
    property color activeColor: KvTheme.colors.play
    property color inactiveColor: KvTheme.colors.border
    property string label
    property string valueText  // empty: the percentage
    property bool wavy: true
    property bool playing: false
    property real step: 0.05
    property real thickness: 4
    property real buffered: -1  // below 0: none
    property real bpm: 0        // 0: not known
    property real positionMs: -1

    signal moved(real fraction)
    signal moveEnded(real fraction)

    readonly property real shown: input.shown
    readonly property bool dragging: input.dragging
    readonly property bool focusHighlight: activeFocus && interactive && focusReason !== Qt.MouseFocusReason
    property int focusReason: Qt.OtherFocusReason

    implicitHeight: 24
    implicitWidth: 200
    activeFocusOnTab: interactive

    TrackBarInput {
        id: input
        value: root.value
        step: root.step
        interactive: root.interactive
        inset: 2
        reportDragStart: true
        onMoved: (f) => root.moved(f)
        onMoveEnded: (f) => root.moveEnded(f)
    }

    // Thumb emphasis while dragging, 120 ms on the standard curve (also with reduced motion).
    property real emphasis: dragging ? 1 : 0
    Behavior on emphasis { NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] } }

    WaveMotion {
        id: wave
        waving: root.wavy && root.playing && !root.dragging && root.visible
    }
    readonly property var beat: painter.beat(wave.phase, wave.factor, root.bpm, root.positionMs)

    SliderPainter {
        id: painter
        objectName: "sliderPainter"
        anchors.fill: parent
        value: root.shown
        buffered: root.buffered
        phase: root.beat.phase
        amplitude: root.beat.amplitude
        thickness: root.thickness
        activeColor: root.interactive ? root.activeColor : Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, root.activeColor.a * 0.4)
        inactiveColor: root.inactiveColor
        thumbColor: root.focusHighlight ? KvTheme.colors.accent : Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 1)
        thumbWidth: 4 + 2 * root.emphasis
        thumbHeight: root.height * (0.62 + 0.18 * root.emphasis)
    }

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: valueText !== "" ? valueText : KvViews.percent(shown)
    Accessible.focusable: interactive
    Accessible.onIncreaseAction: input.stepBy(1)
    Accessible.onDecreaseAction: input.stepBy(-1)

    onActiveFocusChanged: if (!activeFocus) focusReason = Qt.OtherFocusReason
    Keys.onPressed: (event) => {
        if (!root.interactive) return
        if (event.key === Qt.Key_Right || event.key === Qt.Key_Up) {
            input.stepBy(1)
            event.accepted = true
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Down) {
            input.stepBy(-1)
            event.accepted = true
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.interactive
        cursorShape: root.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        preventStealing: true
        property real pressX: 0
        property bool dragged: false
        onPressed: (m) => {
            pressX = m.x
            dragged = false
            root.focusReason = Qt.MouseFocusReason
            root.forceActiveFocus(Qt.MouseFocusReason)
        }
        onPositionChanged: (m) => {
            if (!pressed) return
            if (!dragged && Math.abs(m.x - pressX) >= Qt.styleHints.startDragDistance) {
                dragged = true
                input.dragStart(m.x, root.width)
                return
            }
            if (dragged) input.dragUpdate(m.x, root.width)
        }
        onReleased: (m) => {
            if (dragged) input.dragEnd()
            else input.tap(m.x, root.width)
            dragged = false
        }
        onCanceled: { if (dragged) input.dragCancel(); dragged = false }
    }
}
