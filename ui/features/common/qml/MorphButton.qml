// A button whose corners morph under the finger: `restRadius` at rest, `pressedRadius` while
// pressed, over 220 ms with an overshooting curve (at once with reduced motion); the content
// shrinks to 0.9 while pressed. Without an action (`actionable: false`) it is drawn at half alpha,
// neither morphs nor reports presses. `pressedChange` tells press and release.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: root

    property color color: KvTheme.colors.surfaceRaised
    property real restRadius: 20
    property real pressedRadius: 10
    default property alias content: holder.data

    signal pressedChange(bool down)

    readonly property bool down: actionable && pressed
    onDownChanged: pressedChange(down)

    pressScale: 1
    radius: down ? pressedRadius : restRadius
    Behavior on radius {
        enabled: !KvMotion.reduced
        NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.actionable ? root.color : Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.5)
        Behavior on color {
            enabled: !KvMotion.reduced
            ColorAnimation { duration: 220 }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
        scale: root.down && !KvMotion.reduced ? 0.9 : 1
        Behavior on scale {
            NumberAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot }
        }
    }
}
