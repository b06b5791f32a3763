// The rotary knob: the 50 by 50 face, the label in capitals under it and the value text. A
// vertical drag anywhere on the face moves the value: 160 of upward movement sweep the range.
import QtQuick
import Kestova.Dj

SliderFrame {
    id: root

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Where the current drag started: the value then and the pointer's height on the screen.
    property real _startValue: 0
    property real _startY: 0

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 50
            height: 50
            DjKnobFace {
                objectName: "djKnobFace"
                anchors.fill: parent
                value: root.value
                focused: root.focused
            }
            MouseArea {
                objectName: "djKnobDrag"
                anchors.fill: parent
                cursorShape: Qt.SizeVerCursor
                preventStealing: true
                onPressed: (mouse) => {
                    root._startValue = root.value
                    root._startY = mapToGlobal(mouse.x, mouse.y).y
                }
                onPositionChanged: (mouse) => {
                    if (pressed)
                        root.report(DjPro.knobDragValue(root._startValue, root._startY, mapToGlobal(mouse.x, mouse.y).y))
                }
            }
        }
        Item { width: 1; height: 4 }
        DjText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 66
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 4
            minimumPixelSize: 5
            djStyle: DjPro.cap()
            text: root.label.toUpperCase()
            Accessible.ignored: true
        }
        Item { width: 1; height: 2 }
        DjText {
            objectName: "djKnobValue"
            anchors.horizontalCenter: parent.horizontalCenter
            djStyle: DjPro.mono(10.5)
            text: root.format(root.value)
            Accessible.ignored: true
        }
    }
}
