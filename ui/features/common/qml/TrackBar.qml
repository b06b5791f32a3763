// A thin seekable bar with a knob. `moved` reports while dragging and on a tap, arrow key or
// accessibility step; `moveEnded` when a drag ends and on a tap, key or step (see TrackBarInput).
// `interactive: false` is a bar without a change callback: it ignores taps, drags, keys and
// accessibility actions, keeps its knob at radius 6 and the default cursor.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property real value: 0
    property bool interactive: true
    property color color: KvTheme.colors.play
    property color trackColor: KvTheme.colors.border
    property color knobColor: KvTheme.colors.text
    property string semanticLabel
    property string semanticValue
    property real step: 0.05
    property real buffered: -1  // below 0: none
    property real thickness: 4

    signal moved(real fraction)
    signal moveEnded(real fraction)

    readonly property real shown: input.shown
    readonly property bool dragging: input.dragging
    readonly property bool hovered: mouse.containsMouse
    readonly property bool focused: activeFocus && interactive
    readonly property bool active: interactive && (hovered || focused || input.dragging)

    // Not shortened by reduced motion.
    property real t: active ? 1 : 0
    Behavior on t { NumberAnimation { duration: 80 } }
    readonly property real knobRadius: 6 + t
    readonly property real knobX: KvViews.knobCentre(shown, width, knobRadius)

    implicitHeight: 20
    implicitWidth: 200
    activeFocusOnTab: interactive

    TrackBarInput {
        id: input
        value: root.value
        step: root.step
        interactive: root.interactive
        onMoved: (f) => root.moved(f)
        onMoveEnded: (f) => root.moveEnded(f)
    }

    Accessible.role: Accessible.Slider
    Accessible.name: semanticLabel
    Accessible.description: semanticValue
    Accessible.focusable: interactive
    Accessible.onIncreaseAction: input.stepBy(1)
    Accessible.onDecreaseAction: input.stepBy(-1)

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

    readonly property real centre: height / 2

    Rectangle {  // track
        x: 0; y: root.centre - root.thickness / 2; width: root.width; height: root.thickness; radius: root.thickness / 2
        color: root.trackColor
    }
    Rectangle {  // buffered part, 35 % toward white
        visible: root.buffered > root.shown
        x: 0; y: root.centre - root.thickness / 2; height: root.thickness; radius: root.thickness / 2
        width: Math.min(Math.max(root.buffered, 0), 1) * root.width
        color: Qt.rgba(root.trackColor.r + (1 - root.trackColor.r) * 0.35,
                       root.trackColor.g + (1 - root.trackColor.g) * 0.35,
                       root.trackColor.b + (1 - root.trackColor.b) * 0.35, root.trackColor.a)
    }
    Rectangle {  // elapsed part
        visible: root.shown * root.width > 0
        x: 0; y: root.centre - root.thickness / 2; height: root.thickness; radius: root.thickness / 2
        width: root.shown * root.width
        color: root.color
    }
    Rectangle {  // focus ring
        visible: root.focused
        width: (root.knobRadius + 3) * 2; height: width; radius: width / 2
        x: root.knobX - width / 2; y: root.centre - height / 2
        color: "transparent"
        border.width: 2
        border.color: KvTheme.accent
    }
    Rectangle {  // soft shadow under the knob
        width: root.knobRadius * 2 + 2; height: width; radius: width / 2
        x: root.knobX - width / 2; y: root.centre + 1 - height / 2
        color: "#33000000"
    }
    Rectangle {
        width: root.knobRadius * 2; height: width; radius: width / 2
        x: root.knobX - width / 2; y: root.centre + 1 - height / 2
        color: "#55000000"
    }
    Rectangle {  // knob
        objectName: "trackBarKnob"
        width: root.knobRadius * 2; height: width; radius: width / 2
        x: root.knobX - width / 2; y: root.centre - height / 2
        color: root.knobColor
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.interactive
        cursorShape: root.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        preventStealing: true
        property real pressX: 0
        property bool dragged: false
        onPressed: (m) => { pressX = m.x; dragged = false }
        onPositionChanged: (m) => {
            if (!pressed) return
            if (!dragged && Math.abs(m.x - pressX) >= Qt.styleHints.startDragDistance) {
                dragged = true
                input.dragStart(m.x, root.width)
            }
            if (dragged) input.dragUpdate(m.x, root.width)
        }
        onReleased: (m) => {
            if (dragged) input.dragEnd()
            else input.tap(m.x, root.width)
            dragged = false
        }
        onCanceled: { if (dragged) input.dragEnd(); dragged = false }
    }
}
