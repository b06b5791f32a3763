// Three bouncing bars that mark the playing track, in a size × size square. They move while
// `playing` is true, they are visible and motion is not reduced, four steps a second; stopped,
// they keep the heights of that moment and go on from there when they start again.
import QtQuick
import Kestova.Design

Item {
    id: bars
    property color color: KvTheme.colors.play
    property bool playing: false
    property real size: 16

    // The bars' cycle, 0 → 1 in 900 ms, repeating, in steps at the player's pace.
    readonly property real t: cycle.value
    readonly property bool moving: playing && visible && !KvMotion.reduced
    readonly property real barWidth: 0.24 * size
    readonly property real gap: (size - 3 * barWidth) / 2

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    KvCycle {
        id: cycle
        objectName: "playingBarsCycle"
        period: 900
        running: bars.moving
    }

    Repeater {
        model: 3
        Rectangle {
            objectName: "playingBar"
            required property int index
            x: index * (bars.barWidth + bars.gap)
            width: bars.barWidth
            // 35 % to 100 % of the size, the three out of step
            height: (0.35 + 0.65 * Math.abs(0.5 + 0.5 * Math.sin(2 * Math.PI * bars.t + 2.1 * index))) * bars.size
            y: bars.size - height
            radius: 0.12 * bars.size
            color: bars.color
            antialiasing: true
        }
    }
}
