// Slots sharing one row by weight; the pressed slot widens by 15 % and the others give way, over
// 260 ms with an overshooting curve. `delegate` builds a slot: it gets `slotIndex` and calls
// `slotPressed(slotIndex, down)` from its MorphButton's pressedChange.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property var weights: [1.0, 1.65, 1.0]
    property real gap: 10
    property Component delegate
    property int pressedIndex: -1

    readonly property var widths: KvViews.morphSlotWidths(weights, gap, width, pressedIndex, KvMotion.reduced)

    function slotPressed(index, down) {
        if (down) pressedIndex = index
        else if (pressedIndex === index) pressedIndex = -1
    }

    Row {
        spacing: root.gap
        height: root.height
        Repeater {
            model: root.weights.length
            Loader {
                required property int index
                readonly property int slotIndex: index
                height: root.height
                width: root.widths[index] || 0
                Behavior on width {
                    NumberAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.overshoot }
                }
                sourceComponent: root.delegate
            }
        }
    }
}
