// Placeholder rows while a list loads: a square, a bar of 50/60/70 % and a bar of 30 %. The rows
// are made when the skeleton shows (300 ms in): a list whose data comes sooner never makes them.
import QtQuick
import Kestova.Views

DelayedSkeleton {
    id: root

    property int count: 8
    property real rowHeight: 60
    property real inset: 16

    implicitHeight: count * rowHeight

    Column {
        x: root.inset
        width: root.width - 2 * root.inset
        Repeater {
            model: root.shown ? root.count : 0
            Item {
                required property int index
                width: parent.width
                height: root.rowHeight
                readonly property real side: root.rowHeight - 12
                readonly property real space: width - side - 12
                SkeletonBox { width: parent.side; height: parent.side; radius: 8; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    x: parent.side + 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SkeletonBox { height: 10; radius: 8; width: parent.parent.space * [0.5, 0.6, 0.7][index % 3] }
                    SkeletonBox { height: 8; radius: 8; width: parent.parent.space * 0.3 }
                }
            }
        }
    }
}
