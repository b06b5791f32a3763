// The keyboard and accessibility frame of the knob and the faders: one node of the slider kind
// (label, value text from `valueFormat`, increase and decrease actions of one step), enabled and
// focusable (through Tab only; the pointer never moves the focus) exactly when `changeAction` (a
// function taking the new value) is given; then the slider keys work while it has the focus.
// It keeps no value: every change goes to `changeAction` and the caller's next value shows it.
import QtQuick
import Kestova.Dj

Item {
    id: root

    property string label
    // A function from a value (0 to 1) to its display text.
    property var valueFormat: null
    property real value: 0
    property real step: 0.02
    property var changeAction: null

    readonly property bool active: typeof changeAction === "function"
    readonly property bool focused: activeFocus && active
    // Read by assistive technology as the slider's range.
    readonly property real minimumValue: 0
    readonly property real maximumValue: 1
    readonly property real stepSize: step

    function format(v) {
        return typeof valueFormat === "function" ? String(valueFormat(v)) : String(Math.round(v * 100))
    }
    function report(v) {
        if (active) changeAction(DjPro.clamp01(v))
    }

    enabled: active
    activeFocusOnTab: active

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: format(value)
    Accessible.focusable: active
    Accessible.onIncreaseAction: report(value + step)
    Accessible.onDecreaseAction: report(value - step)

    Keys.onPressed: (event) => {
        if (!active) return
        const next = DjPro.sliderKey(event.key, event.modifiers, value, step)
        if (next === undefined) return
        event.accepted = true
        changeAction(next)
    }
}
