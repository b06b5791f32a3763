// The keyboard and accessibility frame of the knob and the faders: one node of the slider kind
// (label; value text from `valueFormat`, and the texts one step up and down; increase and decrease
// actions of one step), enabled and focusable (through Tab only; the pointer never moves the
// focus) exactly when `changeAction` (a function taking the new value) is given; then the slider
// keys work while it has the focus. The node's value is the value text, so that assistive
// technology speaks "8 s" rather than a fraction.
// It keeps no value: every change goes to `changeAction` and the caller's next value shows it.
import QtQuick
import Kestova.Dj

FocusScope {
    id: root

    property string label
    // A function from a value (0 to 1) to its display text.
    property var valueFormat: null
    property real value: 0
    property real step: 0.02
    property var changeAction: null

    readonly property bool active: typeof changeAction === "function"
    readonly property bool focused: activeFocus && active
    readonly property string valueText: format(value)
    readonly property string increasedValueText: format(DjPro.clamp01(value + step))
    readonly property string decreasedValueText: format(DjPro.clamp01(value - step))

    function format(v) {
        return typeof valueFormat === "function" ? String(valueFormat(v)) : String(Math.round(v * 100))
    }
    function report(v) {
        if (active) changeAction(DjPro.clamp01(v))
    }

    enabled: active
    activeFocusOnTab: active

    // The accessibility node: it holds the focus within the frame and reads its value as text.
    Item {
        id: node
        objectName: "djSliderNode"
        anchors.fill: parent
        focus: true
        property string value: root.valueText
        property string increasedValue: root.increasedValueText
        property string decreasedValue: root.decreasedValueText

        Accessible.role: Accessible.Slider
        Accessible.name: root.label
        Accessible.description: root.valueText
        Accessible.focusable: root.active
        Accessible.onIncreaseAction: root.report(root.value + root.step)
        Accessible.onDecreaseAction: root.report(root.value - root.step)

        Keys.onPressed: (event) => {
            if (!root.active) return
            const next = DjPro.sliderKey(event.key, event.modifiers, root.value, root.step)
            if (next === undefined) return
            event.accepted = true
            root.changeAction(next)
        }
    }
}
