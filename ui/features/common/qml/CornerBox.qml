// A filled box whose top corners and bottom corners have their own radii.
import QtQuick

Item {
    id: root

    property real topRadius: 0
    property real bottomRadius: 0
    property color color: "transparent"

    clip: true
    Rectangle {  // the top half with its corners, reaching past the middle
        width: root.width
        height: Math.min(root.height, root.height / 2 + root.topRadius + 1)
        radius: root.topRadius
        color: root.color
    }
    Rectangle {
        width: root.width
        height: Math.min(root.height, root.height / 2 + root.bottomRadius + 1)
        y: root.height - height
        radius: root.bottomRadius
        color: root.color
    }
}
