// The vertical fader, 44 wide and as high as it is made: the value runs from 1 at the top of the
// track to 0 at its bottom, 11 inside both ends. `centred` adds the centre mark and finer steps
// (1/120); `levelColor` fills the track under the cap. Without `changeAction` the cap is dull
// and the fader ignores pointer and keys.
import QtQuick
import Kestova.Dj

SliderFrame {
    id: root

    property bool centred: false
    // Undefined: no level.
    property var levelColor: undefined

    step: centred ? 1 / 120 : 0.02
    width: 44
    implicitWidth: width
    implicitHeight: 160

    DjVFaderFace {
        objectName: "djVFaderFace"
        anchors.fill: parent
        value: root.value
        focused: root.focused
        active: root.active
        centred: root.centred
        levelColor: root.levelColor === undefined || root.levelColor === null ? "transparent" : root.levelColor
    }
    MouseArea {
        objectName: "djVFaderDrag"
        anchors.fill: parent
        enabled: root.active
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        preventStealing: true
        onPressed: (mouse) => root.report(DjPro.vFaderValue(mouse.y, height))
        onPositionChanged: (mouse) => { if (pressed) root.report(DjPro.vFaderValue(mouse.y, height)) }
    }
}
