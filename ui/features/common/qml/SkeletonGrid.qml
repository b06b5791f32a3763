// Placeholder tiles while a grid loads: two rows of 2 to 8 columns, each a cover and two bars.
// The tiles are made when the skeleton shows (300 ms in): a screen whose data comes sooner never
// makes them. Its height is the two rows' from the start.
import QtQuick
import Kestova.Views

DelayedSkeleton {
    id: root

    property real aspectRatio: 1.0
    property real tileWidth: 160
    property real inset: 20

    readonly property var grid: KvViews.skeletonGrid(width, tileWidth, inset)
    implicitHeight: root.shown ? flow.implicitHeight : 2 * (root.grid.tileWidth / root.aspectRatio + 34) + 18

    Flow {
        id: flow
        x: root.inset
        width: root.width - 2 * root.inset
        spacing: 18
        Repeater {
            model: root.shown ? root.grid.columns * 2 : 0
            Column {
                width: root.grid.tileWidth
                SkeletonBox { width: parent.width; height: parent.width / root.aspectRatio; radius: 12 }
                Item { width: 1; height: 10 }
                SkeletonBox { width: parent.width * 0.75; height: 10; radius: 8 }
                Item { width: 1; height: 6 }
                SkeletonBox { width: parent.width * 0.5; height: 8; radius: 8 }
            }
        }
    }
}
