// A layer over the whole window while `open`: a dimmed back (optional) that closes the layer when
// pressed (unless told not to), and the content placed by its owner. Lives in the window's top item so no card clips it.
import QtQuick

Item {
    id: root
    property bool open: false
    property bool dim: true
    // False for a layer whose content holds the user's work: a press beside it then keeps it.
    property bool closesOnOutsidePress: true
    default property alias content: holder.data
    readonly property Item area: layer
    signal dismissed()

    Item {
        id: layer
        parent: root.open && root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        visible: root.open
        z: 400000
        focus: root.open
        Keys.onEscapePressed: root.dismissed()
        Rectangle {
            anchors.fill: parent
            color: root.dim ? "#8A000000" : "transparent"
        }
        MouseArea {
            anchors.fill: parent
            onPressed: if (root.closesOnOutsidePress) root.dismissed()
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
}
