// The horizontal fader: a track 110 by 20; a press and every horizontal drag set the value from
// the pointer's x. Steps of 0.02 on the keys.
import QtQuick
import Kestova.Dj

SliderFrame {
    id: root

    step: 0.02
    width: 110
    height: 20
    implicitWidth: width
    implicitHeight: height

    DjHFaderFace {
        anchors.fill: parent
        value: root.value
        focused: root.focused
    }
    MouseArea {
        objectName: "djHFaderDrag"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        preventStealing: true
        onPressed: (mouse) => root.report(DjPro.hFaderValue(mouse.x, width))
        onPositionChanged: (mouse) => { if (pressed) root.report(DjPro.hFaderValue(mouse.x, width)) }
    }
}
