// The crossfader: 38 high across the width it is given. A press or a horizontal drag sets the
// value under the pointer (the 14 px at each end map to the ends); with the keyboard focus (taken
// through Tab only) Left and Right move it by 0.05, Home to A and End to B. Every change goes to
// `changeAction`; the control keeps no value.
import QtQuick
import Kestova.L10n
import Kestova.Dj

FocusScope {
    id: root

    property real value: 0
    property var changeAction: null
    // The value as read out ("A 88 %, B 13 %"), and as it would read one step either way.
    property string valueText
    property string increasedValueText
    property string decreasedValueText

    readonly property bool active: typeof changeAction === "function"

    implicitHeight: 38
    height: 38
    activeFocusOnTab: active

    function report(v) {
        if (active) changeAction(Math.max(0, Math.min(1, v)))
    }

    // The accessibility node: it holds the focus within the control and reads its value as text.
    Item {
        objectName: "djCrossfaderNode"
        anchors.fill: parent
        focus: true
        property string value: root.valueText
        property string increasedValue: root.increasedValueText
        property string decreasedValue: root.decreasedValueText

        Accessible.role: Accessible.Slider
        Accessible.name: L10n.texts.djMixCrossfader
        Accessible.description: root.valueText
        Accessible.focusable: root.active
        Accessible.onIncreaseAction: root.report(root.value + 0.05)
        Accessible.onDecreaseAction: root.report(root.value - 0.05)

        Keys.onPressed: (event) => {
            if (!root.active || event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier) return
            let next
            switch (event.key) {
            case Qt.Key_Left: next = root.value - 0.05; break
            case Qt.Key_Right: next = root.value + 0.05; break
            case Qt.Key_Home: next = 0; break
            case Qt.Key_End: next = 1; break
            default: return
            }
            event.accepted = true
            root.report(next)
        }
    }

    DjCrossfaderPainter {
        id: face
        objectName: "djCrossfaderFace"
        anchors.fill: parent
        value: root.value
        focused: root.activeFocus
    }
    MouseArea {
        objectName: "djCrossfaderDrag"
        anchors.fill: parent
        enabled: root.active
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: (mouse) => root.report(face.valueAt(mouse.x))
        onPositionChanged: (mouse) => { if (pressed) root.report(face.valueAt(mouse.x)) }
    }
}
