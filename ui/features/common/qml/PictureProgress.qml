// How much of a video was watched, as a bar across a picture's bottom: a pale track and, from the
// left, the play colour over `value` (clamped to 0..1) of the width.
import QtQuick
import Kestova.Design

Rectangle {
    id: bar
    property real value: 0
    readonly property real shown: Math.max(0, Math.min(1, value))

    implicitHeight: 4
    height: implicitHeight
    color: "#33F5F7FA"

    Rectangle {
        objectName: "progressFill"
        width: parent.width * bar.shown
        height: parent.height
        color: KvTheme.colors.play
    }
}
