// The motion of a wave: a phase running 0..2π every 1.4 s while waving, in steps at the player's
// pace (KvCycle), and an amplitude factor (0..1, eased in and out) that rises and falls in 400 ms.
// With reduced motion nothing moves and the factor is 0. A flat, stopped wave runs no animation
// and no steps.
import QtQuick
import Kestova.Design

QtObject {
    id: wave

    property bool waving: false
    readonly property real phase: cycle.value * 2 * Math.PI
    readonly property real factor: ampValue < 0.5 ? 2 * ampValue * ampValue
                                                   : 1 - Math.pow(-2 * ampValue + 2, 2) / 2
    readonly property bool reduced: KvMotion.reduced

    property real ampValue: 0
    property bool started: false

    property KvCycle cycle: KvCycle { objectName: "waveCycle"; period: 1400 }
    property NumberAnimation ampAnimation: NumberAnimation {
        target: wave; property: "ampValue"; duration: 400
        onFinished: if (!wave.waving && wave.ampValue === 0) wave.cycle.running = false
    }

    function sync(initial) {
        if (waving && !reduced) {
            cycle.running = true
            ampAnimation.stop()
            if (initial) {
                ampValue = 1
            } else {
                ampAnimation.to = 1
                ampAnimation.start()
            }
        } else if (initial || reduced) {
            ampAnimation.stop()
            ampValue = 0
            cycle.running = false
        } else {
            ampAnimation.stop()
            ampAnimation.to = 0
            ampAnimation.start()
        }
    }

    onWavingChanged: if (started) sync(false)
    onReducedChanged: if (started) sync(true)
    Component.onCompleted: { started = true; sync(true) }
}
