// A read-only 14-high progress line whose played part waves while `waving` and visible.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property real value: 0
    property bool waving: false
    property color activeColor: KvTheme.colors.play
    property color inactiveColor: KvTheme.colors.border

    implicitHeight: 14
    height: 14
    implicitWidth: 200

    WaveMotion { id: wave; waving: root.waving && root.visible }

    SliderPainter {
        anchors.fill: parent
        value: root.value
        phase: wave.phase
        amplitude: wave.factor * 14 * 0.28
        thickness: 3.5
        activeColor: root.activeColor
        inactiveColor: root.inactiveColor
        thumbColor: "transparent"
    }
}
