// The thin bar of a download: 4 px with round ends, the track in the border colour and `value`
// (0..1) filled in `color`; a negative or absent value (NaN) shows the moving indeterminate bar.
import QtQuick
import Kestova.Design

Item {
    id: bar
    property real value: NaN
    property color color: KvTheme.colors.accent
    readonly property bool indeterminate: isNaN(value) || value < 0

    implicitHeight: 4
    height: 4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: KvTheme.colors.border
        clip: true

        Rectangle {
            objectName: "progressFill"
            visible: !bar.indeterminate
            width: bar.indeterminate ? 0 : parent.width * Math.max(0, Math.min(1, bar.value))
            height: parent.height
            radius: height / 2
            color: bar.color
        }
        Rectangle {
            id: runner
            objectName: "progressRunner"
            visible: bar.indeterminate
            width: parent.width * 0.3
            height: parent.height
            radius: height / 2
            color: bar.color
            NumberAnimation on x {
                running: bar.indeterminate && bar.visible && !KvMotion.reduced
                from: -runner.width
                to: bar.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
